#pragma once
// Documentation of one API collection: OpenAPI 3.0.0 as JSON or YAML, Markdown and a
// standalone HTML page. Every operation is static, synchronous and pure: records in, text out,
// no storage, network or files, and none throws.
//
// Requests are documented as written: environment variables are never replaced; a derived
// path or server template writes {{name}} as {name}. Every text from the collection is
// outside input, so each output quotes it for its own syntax: the HTML escapes it (_esc), the
// YAML quotes it (_yamlScalar, _yamlKey), the cURL text single-quotes it.
//
// The underscore members are the readers every export shares (a request's URL, its stored
// header and body texts, its cURL text); they are public so their tests can hold them to
// their rules, and nothing else calls them.
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/utils/json.h"
#include "domain/models/api_collection.h"
#include "domain/models/saved_response.h"

class RestApiDocService {
public:
    // OpenAPI 3.0.0: the requests in the order given, the examples matched to them by
    // requestId (examples of other requests are ignored).
    static QString openApiJson(const ApiCollection &collection, const QList<SavedResponse> &examples,
                               const QList<ApiRequest> &requests);
    static QString openApiYaml(const ApiCollection &collection, const QList<SavedResponse> &examples,
                               const QList<ApiRequest> &requests);
    // Folders: the top-level folders followed by their sub-folders, in the caller's order.
    // `now` is the generation time printed in the summary ("yyyy-MM-dd HH:mm").
    static QString markdown(const ApiCollection &collection, const QList<SavedResponse> &examples,
                            const QList<ApiFolder> &folders, const QList<ApiRequest> &requests,
                            const QDateTime &now = QDateTime::currentDateTime());
    static QString html(const ApiCollection &collection, const QList<SavedResponse> &examples,
                        const QList<ApiFolder> &folders, const QList<ApiRequest> &requests,
                        const QDateTime &now = QDateTime::currentDateTime());

    // --- readers shared by the exports ---

    struct KV {
        QString key, value, description;
        bool operator==(const KV &o) const { return key == o.key && value == o.value && description == o.description; }
    };
    struct UrlParts {
        QString server;         // scheme and authority, or a leading variable; empty when neither
        QString path;           // begins with "/", variables in single braces
        QList<KV> query;        // in order, descriptions empty
        QStringList pathParams; // each once, in the order of the three passes
    };
    struct ParsedBody {
        QString mode = QStringLiteral("none"); // none, raw, formdata, urlencoded, binary
        QString raw;
        QString contentType = QStringLiteral("application/json");
        QList<KV> fields;
        bool isEmpty() const { return mode == QLatin1String("none") || (mode == QLatin1String("raw") && raw.trimmed().isEmpty()); }
    };

    static UrlParts _splitUrl(const QString &url);
    // Form decoding ("+" is a space, %XX are UTF-8 bytes); a text not valid in that form
    // comes back unchanged.
    static QString _safeDecode(const QString &component);
    // The list form (rows with "key", "value", "description", "disabled") or the object form.
    static QList<KV> _parseHeaders(const QString &text);
    // A Postman body object, other JSON as a raw "application/json" body, anything else as a
    // raw "text/plain" body; a member of a surprising type falls back to the plain text.
    static ParsedBody _parseBody(const QString &text);
    static QString _langToMime(const QString &language);
    // One command over continuation lines, every single-quoted word with ' as '\''.
    static QString _curl(const ApiRequest &request);
    static QStringList _collectServers(const QList<ApiRequest> &requests);
    static QString _normServer(const QString &server);
    // Two-space JSON, or the text unchanged when it is not JSON.
    static QString _pretty(const QString &text);
    static QString _esc(const QString &text);
    // A Markdown table cell's text: "|" as "\|", each line break as "<br>", so the row stays one row.
    static QString _mdCell(const QString &text);

    // --- the OpenAPI tree and its YAML writer ---

    static Json _buildOpenApi(const ApiCollection &collection, const QList<SavedResponse> &examples,
                              const QList<ApiRequest> &requests);
    // A new identifier for the document, added to `used`.
    static QString _operationId(const QString &method, const QString &pathTemplate, QSet<QString> &used);
    static Json _schemaFor(const Json &value);
    static QStringList _serverVars(const QString &server);
    static void _writeYaml(std::string &out, const Json &value, int level);
    static void _writeYamlList(std::string &out, const Json &list, int level);
    static std::string _yamlScalar(const Json &value);
    static std::string _yamlKey(const std::string &key);
    // Written keys longer than this many bytes go in the explicit "? key" form (YAML allows an
    // in-line key of at most 1,024 characters).
    static constexpr size_t kYamlInlineKeyLimit = 1000;
    static std::string _yamlQuote(const std::string &text);
};
