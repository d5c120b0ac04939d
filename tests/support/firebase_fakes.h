#pragma once
// Firebase on loopback for tests: a service account whose RSA key `openssl genpkey` makes at
// test time, and a token endpoint that verifies every assertion with the key's public half
// before it hands out a token. Nothing here reaches Google.
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <memory>
#include <optional>
#include <string>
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

// A Google API error answer.
inline HttpAnswer apiError(int status, const char *code, const char *message) {
    Json e = Json::object();
    e["error"] = Json{{"code", status}, {"message", message}, {"status", code}};
    return {status, QByteArray::fromStdString(e.dump())};
}

// A small in-memory Firestore behind the REST v1 paths of the default database of any project:
// typed documents per collection in insertion order, pages with tokens, runQuery with the six
// field filters on plain and dotted paths, PATCH replacing all fields (creating the document
// when it is missing), createDocument with a generated id, and delete. `failWith` answers
// every Firestore request with that error; `silent` never answers.
class FakeFirestore {
public:
    struct Doc {
        QString id;
        Json fields = Json::object();
    };
    QList<QPair<QString, QList<Doc>>> collections;
    std::optional<HttpAnswer> failWith;
    bool silent = false;
    int generated = 0;

    QList<Doc> &collection(const QString &id) {
        for (auto &c : collections)
            if (c.first == id) return c.second;
        collections.append({id, {}});
        return collections.last().second;
    }
    const Doc *find(const QString &coll, const QString &id) {
        for (const Doc &d : collection(coll))
            if (d.id == id) return &d;
        return nullptr;
    }
    // Adds `count` documents "<prefix>01".. with an integer field n.
    void fill(const QString &coll, int count, const QString &prefix = "d") {
        for (int i = 1; i <= count; ++i)
            collection(coll).append({QString("%1%2").arg(prefix).arg(i, 2, 10, QChar('0')), Json{{"n", Json{{"integerValue", std::to_string(i)}}}}});
    }

    bool handles(const HttpExchange &ex) const { return ex.path.startsWith("/v1/projects/"); }

    HttpAnswer answer(const HttpExchange &ex) {
        if (silent) return HttpAnswer{.silent = true};
        if (failWith) return *failWith;
        const QString marker = "/databases/(default)/documents";
        const qsizetype at = ex.path.indexOf(marker);
        if (at < 0) return apiError(404, "NOT_FOUND", "No such database.");
        m_root = ex.path.mid(4, at - 4 + marker.size()); // "projects/<p>/databases/(default)/documents"
        const QString rest = ex.path.mid(at + marker.size());
        if (rest == ":listCollectionIds" && ex.method == "POST") {
            Json ids = Json::array();
            for (const auto &c : collections)
                if (!c.second.isEmpty()) ids.push_back(c.first.toStdString());
            return ok(Json{{"collectionIds", ids}});
        }
        if (rest == ":runQuery" && ex.method == "POST") return runQuery(Json::parse(ex.body.toStdString()));
        const QStringList parts = rest.mid(1).split('/');
        if (parts.size() == 1 && ex.method == "GET") return list(parts[0], ex.query);
        if (parts.size() == 1 && ex.method == "POST") {
            const QString id = QString("gen%1").arg(++generated);
            collection(parts[0]).append({id, Json::parse(ex.body.toStdString()).value("fields", Json::object())});
            return ok(docJson(parts[0], collection(parts[0]).last()));
        }
        if (parts.size() == 2 && ex.method == "PATCH") {
            const Json fields = Json::parse(ex.body.toStdString()).value("fields", Json::object());
            for (Doc &d : collection(parts[0]))
                if (d.id == parts[1]) {
                    d.fields = fields;
                    return ok(docJson(parts[0], d));
                }
            collection(parts[0]).append({parts[1], fields});
            return ok(docJson(parts[0], collection(parts[0]).last()));
        }
        if (parts.size() == 2 && ex.method == "DELETE") {
            collection(parts[0]).removeIf([&](const Doc &d) { return d.id == parts[1]; });
            return ok(Json::object());
        }
        return apiError(400, "INVALID_ARGUMENT", "Unsupported request.");
    }

private:
    static HttpAnswer ok(const Json &body) { return {200, QByteArray::fromStdString(body.dump())}; }
    Json docJson(const QString &coll, const Doc &d) const {
        Json o = Json::object();
        o["name"] = (m_root + "/" + coll + "/" + d.id).toStdString();
        o["fields"] = d.fields;
        o["createTime"] = "2024-01-01T00:00:00Z";
        o["updateTime"] = "2024-01-01T00:00:00Z";
        return o;
    }
    HttpAnswer list(const QString &coll, const QUrlQuery &query) {
        const int size = query.queryItemValue("pageSize").toInt();
        const int from = query.queryItemValue("pageToken").mid(4).toInt(); // "page<offset>"
        const QList<Doc> &docs = collection(coll);
        Json out = Json::object();
        Json page = Json::array();
        for (qsizetype i = from; i < docs.size() && i < from + size; ++i) page.push_back(docJson(coll, docs[i]));
        if (!page.empty()) out["documents"] = page;
        if (from + size < docs.size()) out["nextPageToken"] = QString("page%1").arg(from + size).toStdString();
        return ok(out);
    }
    // A value as a number for comparing, or none.
    static std::optional<double> number(const Json &v) {
        if (v.contains("integerValue")) return std::stod(v["integerValue"].get<std::string>());
        if (v.contains("doubleValue")) return v["doubleValue"].get<double>();
        return std::nullopt;
    }
    static int compare(const Json &a, const Json &b, bool *comparable) {
        *comparable = true;
        const auto x = number(a), y = number(b);
        if (x && y) return *x < *y ? -1 : *x > *y ? 1 : 0;
        if (a.begin().key() != b.begin().key()) {
            *comparable = false;
            return 0;
        }
        return a.begin().value() < b.begin().value() ? -1 : a.begin().value() == b.begin().value() ? 0 : 1;
    }
    static const Json *at(const Json &fields, const QString &path) {
        const Json *cur = &fields;
        const QStringList keys = path.split('.');
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const std::string k = keys[i].toStdString();
            if (!cur->contains(k)) return nullptr;
            cur = &(*cur)[k];
            if (i + 1 < keys.size()) {
                if (!cur->contains("mapValue")) return nullptr;
                cur = &(*cur)["mapValue"]["fields"];
            }
        }
        return cur;
    }
    HttpAnswer runQuery(const Json &body) {
        const Json &q = body["structuredQuery"];
        const QString coll = QString::fromStdString(q["from"][0]["collectionId"].get<std::string>());
        const Json &f = q["where"]["fieldFilter"];
        const QString path = QString::fromStdString(f["field"]["fieldPath"].get<std::string>());
        const std::string op = f["op"].get<std::string>();
        const Json &want = f["value"];
        Json out = Json::array();
        for (const Doc &d : collection(coll)) {
            const Json *v = at(d.fields, path);
            if (!v) continue;
            bool match = false;
            if (op == "ARRAY_CONTAINS") {
                if (v->contains("arrayValue"))
                    for (const Json &e : (*v)["arrayValue"].value("values", Json::array())) {
                        bool comparable = false;
                        match = match || (compare(e, want, &comparable) == 0 && comparable);
                    }
            } else {
                bool comparable = false;
                const int c = compare(*v, want, &comparable);
                match = comparable && ((op == "EQUAL" && c == 0) || (op == "LESS_THAN" && c < 0) || (op == "GREATER_THAN" && c > 0) ||
                                       (op == "LESS_THAN_OR_EQUAL" && c <= 0) || (op == "GREATER_THAN_OR_EQUAL" && c >= 0));
            }
            if (match) out.push_back(Json{{"document", docJson(coll, d)}, {"readTime", "2024-01-01T00:00:00Z"}});
        }
        if (out.empty()) out.push_back(Json{{"readTime", "2024-01-01T00:00:00Z"}});
        return ok(out);
    }
    QString m_root;
};

// Identity Toolkit's downloadAccount and Cloud Messaging's send, recording what they get.
class FakeAuthAndMessaging {
public:
    Json users = Json::array();
    std::optional<HttpAnswer> failWith;
    QList<HttpExchange> downloads;
    QList<HttpExchange> sends;

    bool handles(const HttpExchange &ex) const {
        return ex.path == "/identitytoolkit/v3/relyingparty/downloadAccount" || ex.path.endsWith("/messages:send");
    }
    HttpAnswer answer(const HttpExchange &ex) {
        const bool download = ex.path.endsWith("downloadAccount");
        (download ? downloads : sends).append(ex);
        if (failWith) return *failWith;
        if (!download) return {200, R"({"name":"projects/shop-test/messages/0:1"})"};
        // As the service: maxResults users at most, else all of them here.
        const Json request = Json::parse(ex.body.toStdString(), nullptr, false);
        const std::size_t max = request.is_object() ? request.value("maxResults", users.size()) : users.size();
        Json out = Json::object();
        Json page = Json::array();
        for (std::size_t i = 0; i < users.size() && i < max; ++i) page.push_back(users[i]);
        if (!page.empty()) out["users"] = page;
        if (users.size() > max) out["nextPageToken"] = "more";
        return {200, QByteArray::fromStdString(out.dump())};
    }
};

} // namespace firebasefakes
