#pragma once
// Postman Collection files (v2.0 and v2.1 JSON) in and out of the API workspace. Widget-free
// and storage-free: records and bytes in, records and text out. The reader is fuzzed.
//
// Reading keeps the stored forms the REST client opens (RestStoredRequest): a request's body
// text is its Postman "body" object copied key by key, plus "_postman_auth" (Postman's rule: the
// request's own auth, else its nearest folder's, else the collection's; "noauth" at the first
// of these found means none), "{}" when nothing is left; auth parameters kept as a v2.0 object
// of name to value are read as v2.1 rows. Its headers text is the "header" array as in the file
// ("[]" when absent); a header whose name or value holds a line break is named in the draft.
// Descriptions, scripts, example responses and the parts of a structured URL other than "raw"
// (path variables among them) are not read.
//
// Writing keeps what it writes, so an exported file reads back whole (here and in Postman): the
// stored header array as it is and the object form as key/value rows; a stored body object as
// the body with its "_postman_auth" as the request's "auth"; any other text as a raw body;
// sub-folders nested at every depth.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "domain/models/api_collection.h"
#include "domain/models/saved_response.h"

namespace PostmanCollection {

inline const char *const kSchema = "https://schema.getpostman.com/json/collection/v2.1.0/collection.json";
inline const char *const kExporterId = "Wrenfold";

// One request found in a file, with the names of its folders from the top joined by " / ".
struct Entry {
    QString name;
    QString folder;
    Json request;
    Json folderAuth; // the nearest folder's auth object, null when no folder has one
};

struct Draft {
    QString name;
    QString method;
    QString url;
    QString folder;
    QString body;
    QString headers;
    bool selected = true;
    QStringList lineBreakHeaders; // headers the client will refuse to send (a CR or LF in them)
    // "no body", "raw • N chars", "form-data • N fields", "urlencoded • N fields", another
    // mode's name, or "body" when the text does not read.
    QString bodyPreview() const;
};

struct File {
    QString collectionName;
    QList<Json> variables; // the "variable" objects whose "key" is not empty
    QList<Draft> drafts;   // in the order found, depth first
};

// Why a file did not read: no top-level "item", no request in it, or anything else (the text
// is not JSON, a value of an unexpected type, arrays and objects nested more than 256 deep)
// with the reason in message().
class ReadError : public AppException {
public:
    enum class Kind { notPostman, noRequests, unreadable };
    ReadError(Kind kind, QString message) : AppException(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }
    void raise() const override { throw *this; }
    ReadError *clone() const override { return new ReadError(*this); }

private:
    Kind m_kind;
};

// A member's value as text: a string as it is, null as the empty text, anything else in its
// compact JSON form (numbers and booleans as written).
QString valueText(const Json &value);
// The path of a folder inside `path`: its name alone at the top, else path + " / " + name.
QString subFolderPath(const QString &path, const QString &name);

// Appends one entry per request of an "item" array, depth first. Throws ReadError (unreadable)
// for an element or member of the wrong type.
void extractRequests(const Json &items, QList<Entry> &out, const QString &folderPath, const Json &folderAuth = Json());
// An auth object with every kind's parameters as v2.1 rows [{"key", "value", "type"}] (v2.0 keeps
// them as an object of name to value); anything else unchanged.
Json v21Auth(const Json &auth);
Draft makeDraft(const Entry &entry, const Json &collectionAuth);
// The whole file; throws ReadError.
File read(const QByteArray &bytes);
// The variables as environment variables (key, value and description as text, enabled unless
// "disabled" is true), those with an empty key left out.
QList<EnvVariable> environmentVariables(const QList<Json> &variables);

// What an import of the selected drafts adds to the workspace, before the store gives the
// records ids of their own: one request per selected draft, one folder per distinct " / " prefix of their
// folder paths (parents first, ids "0", "1", ... that the requests and sub-folders point to).
struct ImportRecords {
    QList<ApiFolder> folders;
    QList<ApiRequest> requests;
};
ImportRecords importRecords(const QList<Draft> &drafts);

// The collection's name with everything but ASCII letters, digits, "_", "-" and white space
// removed, each space then "_": no path separator or dot can come from a name.
QString fileNameBase(const QString &name);
// Local time as ISO 8601 to the second, ":" as "-" (2025-03-04T09-15-30).
QString fileTimeStamp(const QDateTime &time);

// A request item {"name", "request": {"method", "url", "header", ["auth",] ["body"]}}.
Json requestItem(const ApiRequest &request);
// One collection as a v2.1 file: "info" (with "description" when asked), the root requests by
// name, then the top-level folders in stored order, each with its requests by name before its
// sub-folders. `folders` and `requests` may hold other collections' records.
// `variables` (the environment the import made of the collection's variables) go into
// "variable" when there are any.
Json collectionFile(const ApiCollection &collection, const QList<ApiFolder> &folders, const QList<ApiRequest> &requests,
                    bool withDescription = true, const std::function<void(Json &item, const ApiRequest &)> &decorate = {},
                    const QList<EnvVariable> &variables = {});

// Every collection at once: one collection object, else {"collections": [...]}; request items
// carry "response" with the saved responses of their method and URL, and the saved responses
// no written request matches go into a last "_Saved Responses" collection. Null when there is
// neither a collection nor a saved response.
Json workspaceFile(const QList<ApiCollection> &collections, const QList<ApiFolder> &folders,
                   const QList<ApiRequest> &requests, const QList<SavedResponse> &savedResponses);

} // namespace PostmanCollection
