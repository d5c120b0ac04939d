#pragma once
// One open request of the REST client (TabSnapshot) and one key/value row of its parameter,
// header or form table (FormRow). Tabs live only as long as the screen; a tab is linked to a
// saved request only by sourceRequestId and sourceCollectionId.
//
// Stored names: authType "No Auth", "Bearer Token", "Basic Auth", "JWT Bearer", "API Key",
// "Digest Auth", "OAuth 1.0", "OAuth 2.0" (also the labels); bodyType "none", "raw", "formData",
// "urlencoded", "binary"; rawSubType "JSON", "Text", "XML", "HTML"; reqTab "params", "headers",
// "body", "auth".
//
// A row owns its two editors (keyCtrl, valueCtrl) and releases them with itself. The editors
// copy typed changes into key and value (the table does it); text set on an editor from code
// leaves the field alone. A row counts (for sending, the query text and the strip's badges)
// when it is enabled and its key is not empty.
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "domain/services/rest_client/rest_response.h"

class CodeTextController;

struct FormRow {
    explicit FormRow(const QString &initKey = {}, const QString &initValue = {}, const QString &initDescription = {});
    ~FormRow();
    FormRow(const FormRow &) = delete;
    FormRow &operator=(const FormRow &) = delete;

    bool enabled = true;
    QString key;
    QString value;
    QString type = QStringLiteral("Text"); // "Text" or "File" (form-data only)
    std::optional<QString> filePath;
    std::optional<QString> fileName;
    QString description;
    std::unique_ptr<CodeTextController> keyCtrl;
    std::unique_ptr<CodeTextController> valueCtrl;

    bool counts() const { return enabled && !key.isEmpty(); }
};

// Rows keep their address while the list changes, so an editor can hold on to its row.
using FormRows = std::vector<std::unique_ptr<FormRow>>;

namespace FormRowLists {
FormRows oneEmptyRow();
// "Content-Type" and "Accept" = "application/json", then an empty row.
FormRows defaultHeaderRows();
// Header rows from a stored headers text: a non-empty JSON array of {"key", "value",
// "description", "disabled"} objects (elements without a key give no row) or a non-empty JSON
// object of name → value, each followed by an empty row; anything else the default rows.
FormRows headerRowsFromStored(const QString &headersText);
// The enabled rows with a key as one JSON object text, key → value as typed, a later row of
// the same key winning; "{}" when there is none.
QString headersObjectText(const FormRows &rows);
int countOf(const FormRows &rows);
} // namespace FormRowLists

struct TabSnapshot {
    // The named constructor arguments; omitted ones take the defaults.
    struct Args {
        QString method = QStringLiteral("GET");
        QString url;
        QString bodyType = QStringLiteral("raw");
        QString rawSubType = QStringLiteral("JSON");
        std::optional<QString> rawBody;      // default "{\n  \n}"
        std::optional<FormRows> formRows;    // default one empty row
        std::optional<FormRows> headerRows;  // default the two JSON rows and an empty row
        QString authType = QStringLiteral("No Auth");
        QString authToken;
        QString authUser;
        QString authPass;
        QString apiKeyName = QStringLiteral("X-API-Key");
        QString apiKeyValue;
        QString apiKeyAddTo = QStringLiteral("header");
        std::optional<QString> sourceRequestId;
        std::optional<QString> sourceCollectionId;
    };
    static const QString kDefaultRawBody;
    static const QString kDefaultJwtPayload;
    static const QString kNewRequestName; // "New Request"

    explicit TabSnapshot(QString name);
    TabSnapshot(QString name, Args args);
    TabSnapshot(const TabSnapshot &) = delete;
    TabSnapshot &operator=(const TabSnapshot &) = delete;

    // Creation time in microseconds since the epoch; never the id of an earlier tab, even when
    // two tabs are made within one microsecond (the editor maps are keyed by it).
    static QString freshId();

    QString id;
    QString name;
    QString method;
    QString url;
    QString bodyType;
    QString rawSubType;
    QString rawBody;
    FormRows formRows;
    FormRows headerRows;
    FormRows paramRows;
    QString authType;
    QString authToken;
    QString authUser;
    QString authPass;
    QString apiKeyName;
    QString apiKeyValue;
    QString apiKeyAddTo;
    QString authJwtAlgorithm = QStringLiteral("HS256");
    QString authJwtPayload = kDefaultJwtPayload;
    QString authOAuthToken;
    QString authOAuthAddTo = QStringLiteral("header");
    QString authDigestUser;
    QString authDigestPass;
    QString authDigestRealm;
    std::optional<RestResponse> response;
    qint64 responseTimeUs = 0;
    QString errorMsg;
    bool isLoading = false;
    QString reqTab = QStringLiteral("body");
    std::optional<QString> sourceRequestId;
    std::optional<QString> sourceCollectionId;
};

namespace RestKinds {
const QStringList &authTypes();
const QStringList &bodyTypes();
const QStringList &rawSubTypes();
const QStringList &methods(); // the seven of the method picker
} // namespace RestKinds
