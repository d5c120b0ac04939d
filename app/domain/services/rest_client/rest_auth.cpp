#include "domain/services/rest_client/rest_auth.h"

#include <QRandomGenerator>
#include <algorithm>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>

#include "core/utils/app_exception.h"

namespace {

using EvpKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using EvpMdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

QByteArray hmac(const EVP_MD *md, const QByteArray &key, const QByteArray &data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(md, key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
              size_t(data.size()), out, &length))
        throw AppException(QStringLiteral("JWT signing failed"));
    return QByteArray(reinterpret_cast<const char *>(out), int(length));
}

QByteArray rs256(const QString &pem, const QByteArray &data) {
    const QByteArray keyText = pem.trimmed().toUtf8();
    Bio bio(BIO_new_mem_buf(keyText.constData(), int(keyText.size())), &BIO_free);
    EvpKey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA)
        throw AppException(QStringLiteral("RS256 needs an RSA private key in PEM form as the secret"));
    EvpMdCtx ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size())) != 1)
        throw AppException(QStringLiteral("JWT signing failed"));
    QByteArray signature(qsizetype(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size())) != 1)
        throw AppException(QStringLiteral("JWT signing failed"));
    signature.resize(qsizetype(length));
    return signature;
}

// The digest of the algorithm's hash (the "-sess" suffix already removed), as lower-case hex.
QByteArray digestHash(const QString &baseAlgorithm, const QByteArray &data) {
    const EVP_MD *md = nullptr;
    if (baseAlgorithm == QLatin1String("MD5"))
        md = EVP_md5();
    else if (baseAlgorithm == QLatin1String("SHA-256"))
        md = EVP_sha256();
    else if (baseAlgorithm == QLatin1String("SHA-512-256"))
        md = EVP_sha512_256();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!md || EVP_Digest(data.constData(), size_t(data.size()), out, &length, md, nullptr) != 1)
        throw AppException(QStringLiteral("Digest algorithm not supported: ") + baseAlgorithm);
    return QByteArray(reinterpret_cast<const char *>(out), int(length)).toHex();
}

QString baseAlgorithmOf(const QString &algorithm) {
    QString upper = algorithm.toUpper();
    if (upper.endsWith(QLatin1String("-SESS"))) upper.chop(5);
    return upper;
}

// Reads auth-params from `at`: name=token or name="quoted", separated by commas. Stops before
// a token that is not followed by "=" (the scheme of the next challenge).
struct ParamReader {
    const QString &s;
    int at = 0;

    void skipSpaceAndCommas() {
        while (at < s.size() && (s[at].isSpace() || s[at] == QLatin1Char(','))) ++at;
    }
    QString token() {
        const int start = at;
        while (at < s.size() && !s[at].isSpace() && s[at] != QLatin1Char('=') && s[at] != QLatin1Char(',')) ++at;
        return s.mid(start, at - start);
    }
    QString value() {
        if (at < s.size() && s[at] == QLatin1Char('"')) {
            QString out;
            for (++at; at < s.size() && s[at] != QLatin1Char('"'); ++at) {
                if (s[at] == QLatin1Char('\\') && at + 1 < s.size()) ++at;
                out += s[at];
            }
            if (at < s.size()) ++at;
            return out;
        }
        const int start = at;
        while (at < s.size() && s[at] != QLatin1Char(',') && !s[at].isSpace()) ++at;
        return s.mid(start, at - start);
    }
};

QString quoted(const QString &text) {
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

QByteArray RestAuth::base64Url(const QByteArray &bytes) {
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString RestAuth::basicValue(const QString &user, const QString &password) {
    return QStringLiteral("Basic ") + QString::fromLatin1((user + QLatin1Char(':') + password).toUtf8().toBase64());
}

QByteArray RestAuth::jwt(const QString &algorithm, const QString &secret, const QString &payload) {
    const QByteArray header = QByteArrayLiteral("{\"alg\":\"") + algorithm.toUtf8() + QByteArrayLiteral("\",\"typ\":\"JWT\"}");
    const QByteArray input = base64Url(header) + '.' + base64Url(payload.toUtf8());
    QByteArray signature;
    if (algorithm == QLatin1String("HS256"))
        signature = hmac(EVP_sha256(), secret.toUtf8(), input);
    else if (algorithm == QLatin1String("HS384"))
        signature = hmac(EVP_sha384(), secret.toUtf8(), input);
    else if (algorithm == QLatin1String("HS512"))
        signature = hmac(EVP_sha512(), secret.toUtf8(), input);
    else if (algorithm == QLatin1String("RS256"))
        signature = rs256(secret, input);
    else
        throw AppException(QStringLiteral("Unknown JWT algorithm: ") + algorithm);
    return input + '.' + base64Url(signature);
}

std::optional<RestAuth::DigestChallenge> RestAuth::parseDigestChallenge(const QString &wwwAuthenticate) {
    ParamReader r{wwwAuthenticate};
    while (r.at < wwwAuthenticate.size()) {
        r.skipSpaceAndCommas();
        const QString scheme = r.token();
        if (scheme.isEmpty()) {
            ++r.at;
            continue;
        }
        if (r.at < wwwAuthenticate.size() && wwwAuthenticate[r.at] == QLatin1Char('=')) {
            // A parameter of a challenge we are not reading.
            ++r.at;
            r.value();
            continue;
        }
        const bool digest = scheme.compare(QLatin1String("Digest"), Qt::CaseInsensitive) == 0;
        DigestChallenge challenge;
        bool hasNonce = false;
        for (;;) {
            r.skipSpaceAndCommas();
            const int mark = r.at;
            const QString name = r.token().toLower();
            if (name.isEmpty() || r.at >= wwwAuthenticate.size() || wwwAuthenticate[r.at] != QLatin1Char('=')) {
                r.at = mark; // the next challenge's scheme
                break;
            }
            ++r.at;
            const QString value = r.value();
            if (!digest) continue;
            if (name == QLatin1String("realm"))
                challenge.realm = value;
            else if (name == QLatin1String("nonce")) {
                challenge.nonce = value;
                // An empty nonce cannot be answered: the challenge counts as having none.
                hasNonce = !value.isEmpty();
            } else if (name == QLatin1String("opaque"))
                challenge.opaque = value;
            else if (name == QLatin1String("algorithm"))
                challenge.algorithm = value;
            else if (name == QLatin1String("qop"))
                for (const QString &q : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) challenge.qop << q.trimmed().toLower();
        }
        if (digest && hasNonce) return challenge;
    }
    return std::nullopt;
}

bool RestAuth::digestAlgorithmSupported(const QString &algorithm) {
    const QString base = baseAlgorithmOf(algorithm);
    return base == QLatin1String("MD5") || base == QLatin1String("SHA-256") || base == QLatin1String("SHA-512-256");
}

QString RestAuth::digestAuthorization(const DigestChallenge &challenge, const QString &user, const QString &password,
                                      const QByteArray &method, const QByteArray &target, const QByteArray &clientNonce) {
    const QString base = baseAlgorithmOf(challenge.algorithm);
    const bool sess = challenge.algorithm.toUpper().endsWith(QLatin1String("-SESS"));
    const QByteArray nonce = challenge.nonce.toUtf8();
    QByteArray ha1 = digestHash(base, user.toUtf8() + ':' + challenge.realm.toUtf8() + ':' + password.toUtf8());
    if (sess) ha1 = digestHash(base, ha1 + ':' + nonce + ':' + clientNonce);
    const QByteArray ha2 = digestHash(base, method + ':' + target);
    const bool qopAuth = challenge.qop.contains(QLatin1String("auth"));
    const QByteArray nc = QByteArrayLiteral("00000001");
    const QByteArray response = qopAuth ? digestHash(base, ha1 + ':' + nonce + ':' + nc + ':' + clientNonce + ":auth:" + ha2)
                                        : digestHash(base, ha1 + ':' + nonce + ':' + ha2);
    QStringList parts;
    parts << QStringLiteral("username=") + quoted(user) << QStringLiteral("realm=") + quoted(challenge.realm)
          << QStringLiteral("nonce=") + quoted(challenge.nonce) << QStringLiteral("uri=") + quoted(QString::fromLatin1(target))
          << QStringLiteral("algorithm=") + challenge.algorithm
          << QStringLiteral("response=") + quoted(QString::fromLatin1(response));
    if (challenge.opaque) parts << QStringLiteral("opaque=") + quoted(*challenge.opaque);
    if (qopAuth)
        parts << QStringLiteral("qop=auth") << QStringLiteral("nc=") + QString::fromLatin1(nc)
              << QStringLiteral("cnonce=") + quoted(QString::fromLatin1(clientNonce));
    return QStringLiteral("Digest ") + parts.join(QStringLiteral(", "));
}

QByteArray RestAuth::freshClientNonce() {
    QByteArray bytes(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return bytes.toHex();
}

QByteArray RestAuth::oauthEncode(const QString &text) {
    return text.toUtf8().toPercentEncoding(QByteArray("-._~"));
}

QList<QPair<QString, QString>> RestAuth::decodeAllPairs(const QByteArray &encoded) {
    QList<QPair<QString, QString>> out;
    const auto decode = [](QByteArray part) {
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray &part : encoded.split('&')) {
        if (part.isEmpty()) continue;
        const int eq = part.indexOf('=');
        out.append({decode(eq < 0 ? part : part.left(eq)), eq < 0 ? QString() : decode(part.mid(eq + 1))});
    }
    return out;
}

QByteArray RestAuth::oauth1BaseString(const QByteArray &method, const QUrl &url, const QList<QPair<QString, QString>> &params) {
    const QString scheme = url.scheme().toLower();
    QByteArray base = scheme.toUtf8() + "://" + url.host(QUrl::FullyEncoded).toLower().toUtf8();
    const int port = url.port();
    if (port >= 0 && !((scheme == QLatin1String("http") && port == 80) || (scheme == QLatin1String("https") && port == 443)))
        base += ':' + QByteArray::number(port);
    const QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    base += path.isEmpty() ? QByteArray("/") : path;

    QList<QPair<QByteArray, QByteArray>> encoded;
    for (const auto &[name, value] : params) encoded.append({oauthEncode(name), oauthEncode(value)});
    std::sort(encoded.begin(), encoded.end());
    QByteArrayList joined;
    for (const auto &[name, value] : encoded) joined << name + '=' + value;
    return method.toUpper() + '&' + base.toPercentEncoding("-._~") + '&' +
           joined.join('&').toPercentEncoding("-._~");
}

QByteArray RestAuth::oauth1Signature(const QByteArray &baseString, const QString &consumerSecret) {
    return hmac(EVP_sha1(), oauthEncode(consumerSecret) + '&', baseString).toBase64();
}

QString RestAuth::oauth1Header(const OAuth1Input &in, const QByteArray &method, const QUrl &url,
                               const QList<QPair<QString, QString>> &params) {
    const QList<QPair<QString, QString>> oauth = {
        {QStringLiteral("oauth_consumer_key"), in.consumerKey},   {QStringLiteral("oauth_token"), in.token},
        {QStringLiteral("oauth_signature_method"), QStringLiteral("HMAC-SHA1")},
        {QStringLiteral("oauth_timestamp"), in.timestamp},       {QStringLiteral("oauth_nonce"), in.nonce},
        {QStringLiteral("oauth_version"), QStringLiteral("1.0")}};
    const QByteArray signature = oauth1Signature(oauth1BaseString(method, url, params + oauth), in.consumerSecret);
    QStringList parts;
    // Encoded as RFC 5849 section 3.5.1 asks, so a key or token with "%", "+" or a quote reads back intact.
    for (const auto &[name, value] : oauth) parts << name + QStringLiteral("=\"") + QString::fromLatin1(oauthEncode(value)) + QLatin1Char('"');
    parts << QStringLiteral("oauth_signature=\"") + QString::fromLatin1(oauthEncode(QString::fromLatin1(signature))) +
                 QLatin1Char('"');
    return QStringLiteral("OAuth ") + parts.join(QLatin1Char(','));
}
