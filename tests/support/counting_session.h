#pragma once
// A real session with every queryData call counted and timed (the statements a screen sends).
#include <QElapsedTimer>
#include <QStringList>
#include <memory>

#include "domain/services/db/base_session.h"

class CountingSession : public BaseSession {
public:
    explicit CountingSession(std::shared_ptr<BaseSession> inner) : m_inner(std::move(inner)) { clock.start(); }
    SqlDialect dialect() const override { return m_inner->dialect(); }
    SessionCapabilities capabilities() const override { return m_inner->capabilities(); }
    QFuture<void> connect(const ConnectionProfile &p) override { return m_inner->connect(p); }
    QFuture<void> dispose() override { return m_inner->dispose(); }
    QFuture<QStringList> getDatabases() override { return m_inner->getDatabases(); }
    QFuture<Rows> getTables(const QString &d) override { return m_inner->getTables(d); }
    QFuture<Rows> getTableSchema(const QString &d, const QString &t) override { return m_inner->getTableSchema(d, t); }
    QFuture<Rows> getTableIndexes(const QString &d, const QString &t) override { return m_inner->getTableIndexes(d, t); }
    QFuture<Rows> getForeignKeys(const QString &d, const QString &t) override { return m_inner->getForeignKeys(d, t); }
    QFuture<Rows> getTableData(const QString &d, const QString &t, int l, const TableDataOptions &o) override {
        return m_inner->getTableData(d, t, l, o);
    }
    QFuture<Rows> queryData(const QString &sql) override {
        statements << sql;
        times << clock.elapsed();
        return m_inner->queryData(sql);
    }
    QFuture<void> executeRawSql(const QString &sql, const std::optional<QString> &d) override { return m_inner->executeRawSql(sql, d); }
    QFuture<qint64> insertRow(const QString &d, const QString &t, const Row &v) override { return m_inner->insertRow(d, t, v); }
    QFuture<qint64> updateRow(const QString &d, const QString &t, const Row &w, const Row &c) override {
        return m_inner->updateRow(d, t, w, c);
    }
    QFuture<qint64> deleteRow(const QString &d, const QString &t, const Row &w) override { return m_inner->deleteRow(d, t, w); }
    QFuture<void> createDatabase(const QString &n, const QString &c, const QString &o) override {
        return m_inner->createDatabase(n, c, o);
    }
    QFuture<void> dropDatabase(const QString &n) override { return m_inner->dropDatabase(n); }

    QStringList statements;
    QList<qint64> times;
    QElapsedTimer clock;

private:
    std::shared_ptr<BaseSession> m_inner;
};

