#pragma once
// A database session that answers every call at once with nothing, and counts connects and
// disposes; for tests of screens and registries that only hold sessions. It speaks the
// dialect it is made with (MySQL unless told) and claims the capabilities of that dialect's
// session class; script statements are recorded and go through.
#include <QStringList>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"

class StubSession : public BaseSession {
public:
    explicit StubSession(SqlDialect speaks = SqlDialect::mySql) : m_dialect(speaks) {}

    SqlDialect dialect() const override { return m_dialect; }
    SessionCapabilities capabilities() const override {
        SessionCapabilities c;
        c.queryEditor = m_dialect != SqlDialect::noSql;
        c.transactionalDdl = m_dialect == SqlDialect::postgreSql || m_dialect == SqlDialect::sqlite;
        c.events = m_dialect == SqlDialect::mySql;
        c.browsesAllDatabases = browsesAll;
        return c;
    }
    QFuture<void> connect(const ConnectionProfile &) override {
        ++connects;
        setState(SessionState::connected);
        return async::ready();
    }
    QFuture<void> dispose() override {
        ++disposes;
        setState(SessionState::disposed);
        if (failDispose) return async::failed(QStringLiteral("dispose failed"));
        return async::ready();
    }
    QFuture<QStringList> getDatabases() override { return async::ready(QStringList{}); }
    QFuture<Rows> getTables(const QString &) override { return async::ready(Rows{}); }
    QFuture<Rows> getTableSchema(const QString &, const QString &) override { return async::ready(Rows{}); }
    QFuture<Rows> getTableIndexes(const QString &, const QString &) override { return async::ready(Rows{}); }
    QFuture<Rows> getForeignKeys(const QString &, const QString &) override { return async::ready(Rows{}); }
    QFuture<Rows> getTableData(const QString &, const QString &, int, const TableDataOptions &) override {
        return async::ready(Rows{});
    }
    QFuture<Rows> queryData(const QString &) override { return async::ready(Rows{}); }
    QFuture<void> executeRawSql(const QString &, const std::optional<QString> &) override { return async::ready(); }
    QFuture<qint64> insertRow(const QString &, const QString &, const Row &) override { return async::ready(qint64(0)); }
    QFuture<qint64> updateRow(const QString &, const QString &, const Row &, const Row &) override {
        return async::ready(qint64(0));
    }
    QFuture<qint64> deleteRow(const QString &, const QString &, const Row &) override { return async::ready(qint64(0)); }
    QFuture<void> createDatabase(const QString &, const QString &, const QString &) override { return async::ready(); }
    QFuture<void> dropDatabase(const QString &) override { return async::ready(); }

    int connects = 0;
    int disposes = 0;
    bool failDispose = false;
    bool browsesAll = false;
    QStringList scriptStatements;

protected:
    void executeScriptStatement(const QString &sql, const std::optional<QString> &) override { scriptStatements << sql; }

private:
    SqlDialect m_dialect;
};
