#pragma once
// The chat's own connection for the queries the AI writes. The keyword guard cannot see a
// SELECT that calls a function which writes, kills a backend or sleeps, so the query runs on a
// connection of its own, opened from the caller's profile, in the engine's read-only session
// mode and with a statement time-out; the caller's session only serves the schema reads.
//
// Before every query the connection is put in read-only mode again (a function can turn it
// off) and given its time-out: MySQL family SET SESSION max_statement_time (MariaDB) or
// max_execution_time (MySQL), PostgreSQL statement_timeout, SQLite an interrupt of the running
// statement when the time is up. Dialects without a read-only mode (MongoDB, Firestore, the
// REST API session) rely on the text guard alone.
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"

class BaseSession;

class DbChatConnection : public QObject {
    Q_OBJECT
public:
    // The preference of the time-out in seconds, 30 when unset.
    static constexpr const char *kTimeoutKey = "db_chat_statement_timeout_seconds";
    static constexpr int kDefaultTimeoutSeconds = 30;
    static int timeoutSetting();

    using SessionMaker = std::function<std::unique_ptr<BaseSession>(const QString &engine)>;

    // database: the database (or PostgreSQL schema) the chat was opened for.
    DbChatConnection(ConnectionProfile profile, QString database, SessionMaker maker = {}, QObject *parent = nullptr);
    ~DbChatConnection() override;

    // Opens the connection at the first call; fails with the engine's text.
    QFuture<Rows> run(const QString &sql);
    // Disposes the connection; a later run opens a new one.
    void close();
    bool isOpen() const { return m_session != nullptr; }
    // The session in use (tests).
    std::shared_ptr<BaseSession> session() const { return m_session; }

private:
    QFuture<void> open();
    // The setup statements sent before each query, in order.
    QStringList setupStatements() const;

    ConnectionProfile m_profile;
    QString m_database;
    SessionMaker m_maker;
    int m_timeoutSeconds = kDefaultTimeoutSeconds;
    std::shared_ptr<BaseSession> m_session;
    QFuture<void> m_connecting;
    std::shared_ptr<quint64> m_ticket = std::make_shared<quint64>(0); // the query in flight
    bool m_searchPath = false; // PostgreSQL schema mode: the schema goes on the search path
};
