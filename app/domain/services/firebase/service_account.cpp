#include "domain/services/firebase/service_account.h"

#include <QUrl>
#include <algorithm>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"

namespace ServiceAccounts {
namespace {

using PKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The key of the PEM text, or null. OpenSSL's own error queue is left alone: its lines can
// quote the input.
PKeyPtr readKey(const QString &pem) {
    const QByteArray bytes = pem.toUtf8();
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())), &BIO_free);
    if (!bio) return {nullptr, &EVP_PKEY_free};
    // No pass phrase: an encrypted key is refused rather than prompting on the terminal.
    auto noPassword = [](char *, int, int, void *) -> int { return 0; };
    PKeyPtr key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr), &EVP_PKEY_free);
    if (key && EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) key.reset();
    return key;
}

QString textOf(const Json &o, const char *key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool hasText(const Json &o, const char *key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string();
}

QByteArray base64Url(const QByteArray &bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

QStringList firebaseScopes() {
    return {QStringLiteral("https://www.googleapis.com/auth/datastore"), QStringLiteral("https://www.googleapis.com/auth/identitytoolkit"),
            QStringLiteral("https://www.googleapis.com/auth/firebase.messaging")};
}

ServiceAccountCredentials fromJsonString(const QString &jsonString) {
    const Json o = Json::parse(jsonString.toStdString(), nullptr, false);
    if (!o.is_object()) throw AppException(QStringLiteral("The service-account text is not a JSON object."));
    const auto type = o.find("type");
    const QString typeText = type == o.end()  ? QStringLiteral("null")
                             : type->is_string() ? QString::fromStdString(type->get<std::string>())
                                                 : QString::fromStdString(type->dump());
    // Shown in the message: cut short, so no long value of the file (its key, say) is repeated.
    const QString shownType = typeText.size() > 64 ? typeText.left(64) + QStringLiteral("…") : typeText;
    if (type == o.end() || !type->is_string() || typeText != QLatin1String("service_account"))
        throw AppException(QStringLiteral("The given credentials are not of type service_account (was: ") + shownType +
                           QStringLiteral(")."));
    if (!hasText(o, "client_id") || !hasText(o, "private_key") || !hasText(o, "client_email"))
        throw AppException(QStringLiteral("The given credentials do not contain all the fields: client_id, private_key and client_email."));
    ServiceAccountCredentials c;
    c.clientId = textOf(o, "client_id");
    c.clientEmail = textOf(o, "client_email");
    c.privateKey = textOf(o, "private_key");
    c.projectId = textOf(o, "project_id");
    if (hasText(o, "quota_project_id")) c.quotaProjectId = textOf(o, "quota_project_id");
    return c;
}

void checkPrivateKey(const QString &pem) {
    if (!readKey(pem)) throw AppException(QStringLiteral("The private key of the service account is not a PEM RSA private key."));
}

QByteArray assertion(const ServiceAccountCredentials &credentials, const QStringList &scopes, const QString &audience,
                     qint64 nowSecs) {
    PKeyPtr key = readKey(credentials.privateKey);
    if (!key) throw AppException(QStringLiteral("The private key of the service account is not a PEM RSA private key."));
    Json header = Json::object();
    header["alg"] = "RS256";
    header["typ"] = "JWT";
    Json claims = Json::object();
    claims["iss"] = credentials.clientEmail;
    claims["scope"] = scopes.join(QLatin1Char(' '));
    claims["aud"] = audience;
    claims["iat"] = nowSecs;
    claims["exp"] = nowSecs + 3600;
    const QByteArray signingInput = base64Url(QByteArray::fromStdString(header.dump())) + '.' +
                                    base64Url(QByteArray::fromStdString(claims.dump()));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(signingInput.constData()),
                       size_t(signingInput.size())) != 1)
        throw AppException(QStringLiteral("The assertion could not be signed with the service account's key."));
    QByteArray signature(qsizetype(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(signingInput.constData()), size_t(signingInput.size())) != 1)
        throw AppException(QStringLiteral("The assertion could not be signed with the service account's key."));
    signature.truncate(qsizetype(length));
    return signingInput + '.' + base64Url(signature);
}

QByteArray tokenRequestBody(const QByteArray &assertion) {
    // Form encoding: every byte but the unreserved ones percent-encoded.
    return "grant_type=" + QUrl::toPercentEncoding(QStringLiteral("urn:ietf:params:oauth:grant-type:jwt-bearer")) +
           "&assertion=" + QUrl::toPercentEncoding(QString::fromLatin1(assertion));
}

ServiceAccountToken readTokenAnswer(const QByteArray &body, qint64 nowSecs) {
    const Json o = Json::parse(body.toStdString(), nullptr, false);
    const auto token = o.is_object() ? o.find("access_token") : o.end();
    if (!o.is_object() || token == o.end() || !token->is_string() || token->get<std::string>().empty())
        throw AppException(QStringLiteral("The token service answered without an access token."));
    qint64 expiresIn = 3600;
    const auto expires = o.find("expires_in");
    if (expires != o.end() && expires->is_number_integer()) expiresIn = expires->get<qint64>();
    if (expires != o.end() && expires->is_number_float()) expiresIn = qint64(expires->get<double>());
    return {QString::fromStdString(token->get<std::string>()), nowSecs + std::clamp<qint64>(expiresIn, 0, 365LL * 86400)};
}

QString errorText(int status, const QByteArray &body) {
    QString out = QStringLiteral("HTTP ") + QString::number(status);
    const Json o = Json::parse(body.toStdString(), nullptr, false);
    if (!o.is_object()) return out;
    const auto error = o.find("error");
    if (error == o.end()) return out;
    QString code, message;
    if (error->is_object()) {
        code = textOf(*error, "status");
        message = textOf(*error, "message");
    } else if (error->is_string()) {
        code = QString::fromStdString(error->get<std::string>());
        message = textOf(o, "error_description");
    }
    if (!code.isEmpty()) out += QLatin1Char(' ') + code;
    if (!message.isEmpty()) out += QStringLiteral(": ") + message;
    return out;
}

} // namespace ServiceAccounts
