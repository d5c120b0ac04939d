#pragma once
// Firebase on loopback for tests: a service account whose RSA key `openssl genpkey` makes at
// test time, and a token endpoint that verifies every assertion with the key's public half
// before it hands out a token. Nothing here reaches Google.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QUrlQuery>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "core/utils/json.h"
#include "domain/services/firebase/firebase_auth_client.h"
#include "support/loopback_http_server.h"

namespace firebasefakes {

struct Account {
    QString privateKeyPem;
    QString publicKeyPem;
    QString json; // the service-account file's text
};

inline QString runOpenssl(const QStringList &args, const QString &dir) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString::fromLocal8Bit(p.readAllStandardError());
    return {};
}

inline QString readText(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A key pair in `dir` and a service-account file's text around it; `extra` keys are added or
// replace the defaults (a null value removes the key).
inline Account makeAccount(const QString &dir, const Json &extra = Json::object()) {
    static QString keyDir;
    static Account keys;
    // One key per run is enough; making it takes a moment.
    if (keys.privateKeyPem.isEmpty() || keyDir != dir) {
        runOpenssl({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", "sa.pem"}, dir);
        runOpenssl({"pkey", "-in", "sa.pem", "-pubout", "-out", "sa.pub"}, dir);
        keys.privateKeyPem = readText(dir + "/sa.pem");
        keys.publicKeyPem = readText(dir + "/sa.pub");
        keyDir = dir;
    }
    Json o = Json::object();
    o["type"] = "service_account";
    o["project_id"] = "shop-test";
    o["private_key_id"] = "k1";
    o["private_key"] = keys.privateKeyPem.toStdString();
    o["client_email"] = "robot@shop-test.iam.gserviceaccount.com";
    o["client_id"] = "1234567890";
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (it.value().is_null())
            o.erase(it.key());
        else
            o[it.key()] = it.value();
    }
    Account a = keys;
    a.json = QString::fromStdString(o.dump(2));
    return a;
}

inline QByteArray unbase64Url(const QByteArray &b) {
    return QByteArray::fromBase64(b, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
}

// True when `jwt`'s RS256 signature checks out with the PEM public key.
inline bool signatureHolds(const QByteArray &jwt, const QString &publicKeyPem) {
    const qsizetype cut = jwt.lastIndexOf('.');
    if (cut < 0) return false;
    const QByteArray input = jwt.left(cut);
    const QByteArray signature = unbase64Url(jwt.mid(cut + 1));
    const QByteArray pem = publicKeyPem.toUtf8();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.constData()), size_t(signature.size()),
                            reinterpret_cast<const unsigned char *>(input.constData()), size_t(input.size())) == 1;
}

struct Jwt {
    Json header;
    Json claims;
};
inline Jwt decode(const QByteArray &jwt) {
    const QList<QByteArray> parts = jwt.split('.');
    if (parts.size() != 3) return {};
    return {Json::parse(unbase64Url(parts[0]).toStdString(), nullptr, false), Json::parse(unbase64Url(parts[1]).toStdString(), nullptr, false)};
}

// The token endpoint at "/token": a form POST whose assertion is signed by the account's key
// gets "tok-<n>" for `expiresIn` seconds; anything else a 400 with the token service's error.
class TokenEndpoint {
public:
    explicit TokenEndpoint(QString publicKeyPem) : m_publicKey(std::move(publicKeyPem)) {}
    int expiresIn = 3600;
    int issued = 0;
    QList<QByteArray> assertions;

    HttpAnswer answer(const HttpExchange &ex) {
        const QUrlQuery form(QString::fromUtf8(ex.body));
        const QByteArray assertion = form.queryItemValue("assertion", QUrl::FullyDecoded).toUtf8();
        assertions << assertion;
        if (ex.method != "POST" || form.queryItemValue("grant_type", QUrl::FullyDecoded) != "urn:ietf:params:oauth:grant-type:jwt-bearer" ||
            !ex.header("Content-Type").startsWith("application/x-www-form-urlencoded"))
            return {400, R"({"error":"unsupported_grant_type","error_description":"Invalid grant_type."})"};
        if (!signatureHolds(assertion, m_publicKey)) return {400, R"({"error":"invalid_grant","error_description":"Invalid JWT Signature."})"};
        Json body = Json::object();
        body["access_token"] = QString("tok-%1").arg(++issued).toStdString();
        body["expires_in"] = expiresIn;
        body["token_type"] = "Bearer";
        return {200, QByteArray::fromStdString(body.dump())};
    }

private:
    QString m_publicKey;
};

// Endpoints of every Firebase host at `server`, with short limits.
inline FirebaseEndpoints endpointsAt(const LoopbackHttpServer &server, int idleMs = 2000, int deadlineMs = 5000) {
    FirebaseEndpoints e;
    const QString base = server.baseUrl();
    e.token = QUrl(base + "/token");
    e.firestore = QUrl(base + "/");
    e.googleApis = QUrl(base + "/");
    e.messaging = QUrl(base + "/");
    e.idleMs = idleMs;
    e.deadlineMs = deadlineMs;
    return e;
}

} // namespace firebasefakes
