#pragma once
// The credentials the REST client computes itself: Basic, JSON Web Tokens (RFC 7519 in the
// compact JWS form, HS256/HS384/HS512 by HMAC and RS256 by RSASSA-PKCS1-v1_5 over an RSA
// private key given as PEM text) and HTTP Digest (RFC 7616: the challenge read from
// WWW-Authenticate, the answer for one request). Nothing here sends anything; the JWT secret
// and the Digest password only ever enter a hash.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace RestAuth {

// base64url without "=" fill.
QByteArray base64Url(const QByteArray &bytes);
// "Basic " + base64 (with fill) of the UTF-8 of user ":" password.
QString basicValue(const QString &user, const QString &password);

// The token: base64url({"alg":…,"typ":"JWT"}) "." base64url(payload bytes) "." signature.
// Throws AppException for an unknown algorithm or an RS256 secret that is not an RSA private key.
QByteArray jwt(const QString &algorithm, const QString &secret, const QString &payload);

struct DigestChallenge {
    QString realm;
    QString nonce;
    std::optional<QString> opaque;
    QString algorithm = QStringLiteral("MD5"); // as named, MD5 when the challenge names none
    QStringList qop;                           // offered qualities, lower-cased
};
// The first Digest challenge of a WWW-Authenticate value (several challenges may be joined by
// commas); none when there is no Digest challenge with a nonce.
std::optional<DigestChallenge> parseDigestChallenge(const QString &wwwAuthenticate);
// MD5, SHA-256 and SHA-512-256, each also as "-sess".
bool digestAlgorithmSupported(const QString &algorithm);
// The Authorization value for one request: qop "auth" when offered (nonce count 00000001 and
// the given client nonce), the legacy form without qop otherwise. `target` is the request's
// path and query as sent.
QString digestAuthorization(const DigestChallenge &challenge, const QString &user, const QString &password,
                            const QByteArray &method, const QByteArray &target, const QByteArray &clientNonce);
// 16 random bytes as hex.
QByteArray freshClientNonce();

} // namespace RestAuth
