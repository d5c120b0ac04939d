#pragma once
// A Google service account as the Firebase manager's token source reads it, and the pieces of
// the OAuth2 service-account flow that need no network: the credential checks, the RS256
// assertion (a JWT signed with the account's PEM key through OpenSSL's EVP calls), the token
// service's answer and the error text of a Google API answer.
//
// Secrets: no failure text, debug line or value here ever holds the file's text or its key.
// The private key lives only in ServiceAccountCredentials::privateKey and in what signs.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

struct ServiceAccountCredentials {
    QString clientId;
    QString clientEmail;
    QString privateKey; // PEM text
    QString projectId;  // empty when the file has none (the token source does not need it)
    std::optional<QString> quotaProjectId;
};

struct ServiceAccountToken {
    QString accessToken;
    qint64 expiresAtSecs = 0; // epoch seconds
};

namespace ServiceAccounts {

// The three scopes of the Firebase manager, in this order: Firestore, Identity Toolkit, Cloud
// Messaging.
QStringList firebaseScopes();

// Reads a service-account file's text. Fails (AppException) with
// "The given credentials are not of type service_account (was: <type>)." or
// "The given credentials do not contain all the fields: client_id, private_key and client_email."
// and, for text that is no JSON object, with a message naming neither the text nor the key.
ServiceAccountCredentials fromJsonString(const QString &jsonString);

// Checks that the PEM text holds an RSA private key; fails with a message without the key.
void checkPrivateKey(const QString &pem);

// The signed assertion: header {"alg":"RS256","typ":"JWT"}, claims iss, scope (the scopes joined
// by blanks), aud, iat and exp one hour later.
QByteArray assertion(const ServiceAccountCredentials &credentials, const QStringList &scopes, const QString &audience,
                     qint64 nowSecs);

// The form body of the token request.
QByteArray tokenRequestBody(const QByteArray &assertion);

// A token service's answer (status 200): "access_token" and "expires_in" (seconds).
ServiceAccountToken readTokenAnswer(const QByteArray &body, qint64 nowSecs);

// The failure text of an answer with an error status: "HTTP <status>", then the endpoint's
// error status and message when its body names them (Google APIs' {"error":{"status","message"}}
// or the token service's {"error","error_description"}).
QString errorText(int status, const QByteArray &body);

} // namespace ServiceAccounts
