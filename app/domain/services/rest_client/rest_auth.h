#pragma once
// The credentials the REST client computes itself: Basic, JSON Web Tokens (RFC 7519 in the
// compact JWS form, HS256/HS384/HS512 by HMAC and RS256 by RSASSA-PKCS1-v1_5 over an RSA
// private key given as PEM text) and HTTP Digest (RFC 7616: the challenge read from
// WWW-Authenticate, the answer for one request). Nothing here sends anything; the JWT secret
// and the Digest password only ever enter a hash.
#include <QByteArray>
#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUrl>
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

// OAuth 1.0 (RFC 5849) with HMAC-SHA1 and an empty token secret.
// Percent-encoding of section 3.6: letters, digits and -._~ stay, every other UTF-8 byte %XX.
QByteArray oauthEncode(const QString &text);
// Every name=value of an encoded query or form body, decoded ("+" is a space), repeats kept.
QList<QPair<QString, QString>> decodeAllPairs(const QByteArray &encoded);
// The signature base string (section 3.4.1): method, base URI (lower-case scheme and host,
// default port dropped, no query or fragment) and the sorted encoded parameters.
QByteArray oauth1BaseString(const QByteArray &method, const QUrl &url, const QList<QPair<QString, QString>> &params);
// base64 of HMAC-SHA1 keyed with encode(consumer secret) "&" (section 3.4.2), not yet encoded.
QByteArray oauth1Signature(const QByteArray &baseString, const QString &consumerSecret);
struct OAuth1Input {
    QString consumerKey;
    QString consumerSecret;
    QString token;
    QString timestamp; // Unix seconds
    QString nonce;     // Unix microseconds
};
// The Authorization value: OAuth oauth_consumer_key="…",oauth_token="…",
// oauth_signature_method="HMAC-SHA1",oauth_timestamp="…",oauth_nonce="…",oauth_version="1.0",
// oauth_signature="…", every value percent-encoded. `params` are the request's own
// query and form parameters.
QString oauth1Header(const OAuth1Input &in, const QByteArray &method, const QUrl &url,
                     const QList<QPair<QString, QString>> &params);

} // namespace RestAuth
