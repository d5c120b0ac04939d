#pragma once
// The database chat's question pipeline: the schema text (read once through the caller's
// session), the query request, the read-only guard, the query on the chat's own read-only
// connection, and the summary request. One question at a time; the turns live as long as the
// pipeline. Destroying the pipeline ends a question in flight at its next await without a
// change or a message.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/ai_message.h"
#include "domain/models/ai_provider_config.h"

class BaseSession;
class DbChatConnection;

enum class DbChatStep { writing, running, summarizing, done, error };

struct DbChatTurn {
    QString question;
    std::optional<QString> sql;
    std::optional<QString> explain;
    QStringList columns;
    Rows rows;
    std::optional<QString> summary;
    std::optional<QString> error;
    DbChatStep step = DbChatStep::writing;
};

class DbChatPipeline : public QObject {
    Q_OBJECT
public:
    using ConfigSource = std::function<AiProviderConfig()>;
    using Sender = std::function<QFuture<QString>(const AiProviderConfig &, const QList<AiMessage> &, const QString &system)>;

    // session: the caller's, for the schema reads only. connection: where the queries run.
    DbChatPipeline(std::shared_ptr<BaseSession> session, QString database, QString engine, DbChatConnection *connection,
                   ConfigSource config, QObject *parent = nullptr, Sender send = {});
    ~DbChatPipeline() override;

    static inline const QString kMissingKey = QStringLiteral("Atur API Key AI di Settings dulu.");

    void ask(const QString &text);
    void retry(int turnIndex);

    const QList<std::shared_ptr<DbChatTurn>> &turns() const { return m_turns; }
    bool busy() const { return m_busy; }
    std::optional<QString> schemaCache() const { return m_schemaCache; }
    QString dialect() const;
    DbChatConnection *connection() const { return m_connection; }

signals:
    // The turns or the busy flag changed.
    void changed();
    // A turn was added or changed its stage: the list goes to its end.
    void scrollRequested();
    // A question was taken: the input is cleared.
    void questionTaken();
    // No API key: the snack bar shows this text.
    void snackRequested(const QString &text);

private:
    QFuture<QString> buildSchemaContext();
    void readTables(std::shared_ptr<QPromise<QString>> promise, std::shared_ptr<QStringList> names, int next,
                    std::shared_ptr<QString> text);
    void afterSchema(const std::shared_ptr<DbChatTurn> &turn, const QString &schema);
    void afterSql(const std::shared_ptr<DbChatTurn> &turn, const AiProviderConfig &config, const QString &answer);
    void afterRows(const std::shared_ptr<DbChatTurn> &turn, const AiProviderConfig &config, const Rows &rows);
    void fail(const std::shared_ptr<DbChatTurn> &turn, const QString &message);

    std::shared_ptr<BaseSession> m_session;
    QString m_database;
    QString m_engine;
    DbChatConnection *m_connection;
    ConfigSource m_config;
    Sender m_send;
    QList<std::shared_ptr<DbChatTurn>> m_turns;
    std::optional<QString> m_schemaCache;
    bool m_busy = false;
};
