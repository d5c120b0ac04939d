#pragma once
// The two texts a saved request keeps besides its URL, as the REST client reads and writes
// them: the body text (raw text, or a Postman v2.1 request-body object, optionally carrying a
// "_postman_auth" object) and the method a tab opens with. Widget-free: the screen turns the
// result into a tab, and the reader is fuzzed.
//
// Reading never fails: what does not read as a body object is the raw body itself. When an
// object stops reading part way (a "raw" that is no text, a parameter list that is no array),
// the authentication read so far stays and the stored text becomes the raw body.
//
// Writing keeps what a tab holds besides raw text: a raw body without authentication is the
// trimmed text as it is; anything else (another body kind, or any authentication) is the body
// object that reading gives back, so saving and opening again returns the same tab.
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"

namespace RestStoredRequest {

struct Row {
    bool enabled = true;
    QString key;
    QString value;
    QString description;
    bool isFile = false;
    std::optional<QString> fileName; // a File row: the name after the last "/" of "src"
};

struct Auth {
    QString authType = QStringLiteral("No Auth");
    QString authToken;
    QString authUser;
    QString authPass;
    QString apiKeyName = QStringLiteral("X-API-Key");
    QString apiKeyValue;
    QString apiKeyAddTo = QStringLiteral("header");
    QString authOAuthToken;
    QString authDigestUser;
    QString authDigestPass;
    // Read and written beyond the Postman mapping, so a save keeps them.
    std::optional<QString> authJwtAlgorithm;
    std::optional<QString> authJwtPayload;
    QString authDigestRealm;
};

struct Body {
    QString bodyType = QStringLiteral("none");
    QString rawBody;
    QString rawSubType = QStringLiteral("JSON");
    std::optional<QList<Row>> formRows; // none: the tab's default single empty row
    Auth auth;
};

// The body and authentication of a stored body text.
Body readBody(const QString &stored);
// The value of a Postman auth parameter: the first object element of the array under `type`
// whose "key" is `key`; its "value" as text; or, as v2.0 keeps them, the member `key` of an object.
// No element or null: "". Throws std::runtime_error when the list is neither array nor object.
QString postmanParam(const Json &auth, const std::string &type, const char *key);
// The body text to store for a tab's body kind, sub-type, raw text, form rows and authentication.
QString writeBody(const QString &bodyType, const QString &rawSubType, const QString &rawText, const QList<Row> &formRows,
                  const Auth &auth);
// The method a saved request opens with: one of the seven the picker offers, else "GET".
QString openedMethod(const QString &method);

} // namespace RestStoredRequest
