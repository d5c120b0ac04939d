#pragma once
// The GraphQL client's state and operations, without a widget: the request being edited, the
// last response, the schema, history, saved queries and remembered endpoints, and everything
// the screen's buttons, menu and shortcut run. GraphqlClientScreen draws it and redraws on
// changed().
//
// Preference entries (this screen is their only reader and writer):
//   "graphql_endpoints_v1"  string list, newest first, at most 20
//   "graphql_history_v1"    JSON array of GqlHistoryItem, newest first, at most 40
//   "graphql_saved_v1"      JSON array of GqlSavedQuery, protected (SecureStore)
//   "graphql_last_v1"       JSON object {url, query, vars, operationName, headers}, protected
//   "graphql_schemas_v1"    JSON object endpoint → introspection body, no limit
// History, saved and last go through StoredList: an unreadable value is copied to key +
// "_unreadable_backup" before anything replaces it, and a plain value of a protected entry is
// written again protected. Where SecureStore cannot protect, nothing is written: one debug line
// and the real message as a snack. Until the start-up load has finished (storeReady()) every
// write is skipped. The schema cache is read once and then held here (its only writer).
//
// Network: one POST through RestExchange (libcurl; at most 5 redirects, Authorization,
// Proxy-Authorization and Cookie dropped on another origin; TLS checks on; no cookie jar),
// the whole exchange limited to exchangeLimitMs (30 s): a timer aborts it. The body text is
// decoded by the charset of Content-Type, else as UTF-8. No header value or token is logged.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/utils/json.h"
#include "domain/services/security/stored_list.h"
#include "presentation/screens/graphql_client/graphql_support.h"

class CodeTextController;
class RestExchange;

struct GqlHistoryItem {
    QString url;
    QString query;
    QString vars = QStringLiteral("{}");
    QString response;
    int status = 0;
    int ms = 0;
    QDateTime time;
    Json toJson() const;
    static GqlHistoryItem fromJson(const Json &j); // throws AppException on a wrong kind
};

struct GqlSavedQuery {
    QString name = QStringLiteral("Untitled");
    QString url;
    QString query;
    QString vars = QStringLiteral("{}");
    QList<QPair<QString, QString>> headers;
    Json toJson() const;
    static GqlSavedQuery fromJson(const Json &j);
};

struct GqlHeaderRow {
    QString key;
    QString value;
};

class GraphqlClientState : public QObject {
    Q_OBJECT
public:
    static constexpr int kHistoryLimit = 40;
    static constexpr int kEndpointLimit = 20;
    // Characters of a response a history item keeps: forty whole 10 MB answers would make the
    // preference file, which is read again on every access, hundreds of megabytes.
    static constexpr int kHistoryResponseChars = 256 * 1024;
    static const QString kStartQuery;
    static const QString kStartVariables;

    explicit GraphqlClientState(QObject *parent = nullptr);
    ~GraphqlClientState() override;

    // ---- the request being edited ----
    QString endpointText;
    CodeTextController *query() const { return m_query; }
    CodeTextController *variables() const { return m_variables; }
    QList<GqlHeaderRow> headerRows;

    // ---- the last response ----
    bool sending = false;
    bool introspecting = false;
    std::optional<Json> responseValue; // the body decoded, or the body text as a JSON string
    std::optional<QString> responseText;
    QList<QPair<QString, QString>> responseHeaders;
    QList<Json> errors;
    std::optional<int> status;
    qint64 elapsedMs = 0;
    qint64 size = 0;
    std::optional<QString> errorText;

    std::optional<QString> selectedOperation;
    QStringList operations;
    std::optional<QString> variablesError;
    std::optional<GqlSchema> schema;
    QList<GqlHistoryItem> history;
    QList<GqlSavedQuery> saved;
    QStringList endpoints;

    bool storeReady() const { return m_storeReady; }
    // Finishes when the start-up load has ended.
    QFuture<void> loaded() const { return m_loaded; }
    // The whole-exchange limit; tests shorten it.
    int exchangeLimitMs = 30000;

    // ---- operations ----
    QFuture<void> _loadPersisted();
    void _addHeader(const QString &name = {}, const QString &value = {}, bool persist = true);
    void removeHeader(int index);
    QFuture<void> _persistLast();
    QFuture<void> _persistHistory();
    QFuture<void> _persistSaved();
    void _persistEndpoints();
    void _recomputeOperations();
    void _validateVars();
    QList<QPair<QString, QString>> _builtHeaders() const;
    // Content-Type: application/json first, then _builtHeaders (exact "Content-Type" replaces).
    QList<QPair<QString, QString>> sentHeaders() const;
    QString _buildBody() const;
    QFuture<void> _send();
    void _rememberEndpoint(const QString &url);
    static std::optional<Json> _tryDecode(const QString &text) { return graphql::tryDecode(text); }

    QFuture<void> _runIntrospection();
    QFuture<void> _cacheSchema(const QString &endpoint, const QString &body);
    void _loadCachedSchema(const QString &endpoint);

    void _prettifyQuery();
    static QString prettify(const QString &text);
    QString _buildCurl() const;
    void _setBearer(const QString &token);
    void clearResponse();
    void applyHistory(const GqlHistoryItem &item);
    QFuture<void> clearHistory();
    void _applySaved(const GqlSavedQuery &query);
    // Saves the request under the trimmed name (a blank name does nothing); "Query saved" on success.
    QFuture<void> saveQuery(const QString &name);
    QFuture<void> deleteSaved(int index);

    // The typed work differs from the last request written.
    bool hasUnsavedWork() const;
    // The typed work is dropped: the stored last request stays as it is.
    void forgetUnsavedWork() { noteWritten(); }

Q_SIGNALS:
    void changed();
    // The header rows were added, removed or replaced (the screen makes its row fields again).
    void headerRowsReset();
    void snack(const QString &message);
    // A schema was read by an introspection: the screen opens the explorer.
    void openDocs();

private:
    struct Answer {
        int status = 0;
        QList<QPair<QString, QString>> headers;
        QString body;
    };
    struct Post {
        std::optional<Answer> answer;
        QString error;
    };
    QFuture<Post> post(const QString &body);
    QFuture<void> persistSaved(const QString &successSnack);
    Json lastRequest() const;
    void noteWritten();
    void writeFailed(const QString &key, const std::exception_ptr &error);
    Json &schemaCache();

    CodeTextController *m_query;
    CodeTextController *m_variables;
    StoredList<GqlHistoryItem> m_historyList;
    StoredList<GqlSavedQuery> m_savedList;
    StoredList<Json> m_lastList;
    bool m_storeReady = false;
    QFuture<void> m_loaded;
    std::optional<Json> m_schemaCache;
    struct Written {
        QString query, vars;
        QList<QPair<QString, QString>> headers;
    } m_written;
};
