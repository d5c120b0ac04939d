#include "domain/services/db_chat/db_chat_connection.h"

#include <QTimer>

#include "core/utils/app_exception.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db_chat/db_chat_async.h"
#include "domain/services/sql_editor/query_editor_rules.h"
#include "platform/preferences.h"

int DbChatConnection::timeoutSetting() {
    return qMax(1, Preferences::instance().getInt(QString::fromLatin1(kTimeoutKey), kDefaultTimeoutSeconds));
}

DbChatConnection::DbChatConnection(ConnectionProfile profile, QString database, SessionMaker maker, QObject *parent)
    : QObject(parent), m_profile(std::move(profile)), m_database(std::move(database)), m_maker(std::move(maker)) {
    if (!m_maker) m_maker = [](const QString &engine) { return SessionFactory::create(engine); };
}

DbChatConnection::~DbChatConnection() { close(); }

void DbChatConnection::close() {
    if (!m_session) return;
    const std::shared_ptr<BaseSession> session = std::move(m_session);
    m_session.reset();
    m_connecting = QFuture<void>();
    // A statement still running (a long sleep) is stopped rather than waited for.
    if (*m_ticket) (void)session->cancelStatement(*m_ticket);
    *m_ticket = 0;
    QFuture<void> disposing;
    try {
        disposing = session->dispose();
    } catch (...) {
        return;
    }
    // The session lives until its dispose has ended, and is let go on the GUI thread.
    async::ended(disposing).then(qApp, [session] {});
}

QFuture<void> DbChatConnection::open() {
    if (m_session) return m_connecting;
    m_timeoutSeconds = timeoutSetting();
    ConnectionProfile target = m_profile;
    std::unique_ptr<BaseSession> made;
    try {
        made = m_maker(target.engine);
    } catch (const std::exception &e) {
        return async::failed(displayMessage(e));
    }
    if (!made) return async::failed(QString(session_messages::notConnectedToDatabase));
    m_session = std::move(made);
    const SqlDialect dialect = m_session->dialect();
    const bool noDatabase = !target.dbName || target.dbName->isEmpty();
    // PostgreSQL without a database in the profile lists databases: connect to the chosen one.
    // With one, the chat's name is a schema of it.
    if (dialect == SqlDialect::postgreSql && !m_database.isEmpty()) {
        if (noDatabase)
            target.dbName = m_database;
        else
            m_searchPath = true;
    }
    // The client's own wait a little past the server's limit, so the server's message wins.
    m_session->setStatementTimeout(m_timeoutSeconds + 5);
    m_connecting = m_session->connect(target);
    return m_connecting;
}

QStringList DbChatConnection::setupStatements() const {
    QStringList out;
    const SqlDialect dialect = m_session->dialect();
    if (const std::optional<QString> mode = QueryEditorRules::readOnlyModeStatement(dialect, true)) out << *mode;
    if (dialect == SqlDialect::mySql && !m_database.isEmpty())
        out << QueryEditorRules::schemaStatement(QueryEditorRules::SchemaStep::use, m_database);
    if (dialect == SqlDialect::postgreSql) {
        out << QStringLiteral("SET statement_timeout = %1").arg(qint64(m_timeoutSeconds) * 1000);
        if (m_searchPath) out << QueryEditorRules::schemaStatement(QueryEditorRules::SchemaStep::searchPath, m_database);
    }
    return out;
}

namespace {

struct DbChatRun {
    std::shared_ptr<BaseSession> session;
    std::shared_ptr<QPromise<Rows>> promise;
    QStringList setup;
    QString sql;
    int timeoutSeconds = 0;
    std::shared_ptr<quint64> ticket; // of the query once sent
};

void dbChatFailRun(const DbChatRun &run, std::exception_ptr error) {
    run.promise->setException(error);
    run.promise->finish();
}

void dbChatQuery(QObject *context, const DbChatRun &run) {
    const BaseSession::StatementCall call = run.session->startStatement(run.sql);
    *run.ticket = call.ticket;
    // SQLite has no server limit: the statement is interrupted when the time is up.
    QTimer *timer = nullptr;
    if (run.session->dialect() == SqlDialect::sqlite) {
        timer = new QTimer(context);
        timer->setSingleShot(true);
        const std::shared_ptr<BaseSession> session = run.session;
        const quint64 ticket = call.ticket;
        QObject::connect(timer, &QTimer::timeout, context, [session, ticket] { (void)session->cancelStatement(ticket); });
        timer->start(run.timeoutSeconds * 1000);
    }
    const QFuture<Rows> rows = call.rows;
    const QPointer<QTimer> guard(timer);
    async::ended(rows).then([run, rows, guard] {
        QMetaObject::invokeMethod(
            qApp,
            [run, rows, guard] {
                if (guard) guard->deleteLater();
                if (const std::exception_ptr error = db_chat::failureOf(rows)) return dbChatFailRun(run, error);
                run.promise->addResult(rows.result());
                run.promise->finish();
            },
            Qt::QueuedConnection);
    });
}

// The setup statements one after another, then the query. A failing read-only mode stops the
// run: the query never goes out without it. The MySQL time-out has two names (MariaDB, MySQL).
void dbChatStep(QObject *context, DbChatRun run) {
    if (run.setup.isEmpty()) return dbChatQuery(context, run);
    const QString statement = run.setup.takeFirst();
    const QFuture<Rows> sent = run.session->queryData(statement);
    const bool optional = statement.contains(QLatin1String("max_"));
    async::ended(sent).then([context = QPointer<QObject>(context), run, sent, optional, statement]() mutable {
        QMetaObject::invokeMethod(
            qApp,
            [context, run, sent, optional, statement]() mutable {
                const std::exception_ptr error = db_chat::failureOf(sent);
                if (error && !optional) return dbChatFailRun(run, error);
                if (!error && statement.contains(QLatin1String("max_statement_time")) && !run.setup.isEmpty() &&
                    run.setup.first().contains(QLatin1String("max_execution_time")))
                    run.setup.removeFirst();
                if (!context) return dbChatFailRun(run, std::make_exception_ptr(AppException(QStringLiteral("closed"))));
                dbChatStep(context, run);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

QFuture<Rows> DbChatConnection::run(const QString &sql) {
    const QFuture<void> connecting = open();
    auto promise = async::startedPromise<Rows>();
    const std::shared_ptr<BaseSession> session = m_session;
    db_chat::after(this, connecting, [this, promise, session, sql](QFuture<void> done) {
        if (const std::exception_ptr error = db_chat::failureOf(done)) {
            if (m_session == session) close();
            promise->setException(error);
            promise->finish();
            return;
        }
        if (m_session != session) {
            promise->setException(std::make_exception_ptr(AppException(QStringLiteral("closed"))));
            promise->finish();
            return;
        }
        DbChatRun run;
        run.session = session;
        run.promise = promise;
        run.sql = sql;
        run.timeoutSeconds = m_timeoutSeconds;
        run.ticket = m_ticket;
        run.setup = setupStatements();
        if (session->dialect() == SqlDialect::mySql)
            run.setup << QStringLiteral("SET SESSION max_statement_time = %1").arg(m_timeoutSeconds)
                      << QStringLiteral("SET SESSION max_execution_time = %1").arg(qint64(m_timeoutSeconds) * 1000);
        dbChatStep(this, run);
    });
    return promise->future();
}
