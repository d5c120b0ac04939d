#pragma once
// BaseSession over the Firestore REST interface (v1) with an API key: read-only browsing.
// Root collections are tables, each document one row naming the document. The profile's
// host is the project id, its password the API key, its dbName the database id.
#include <QMutex>
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>

#include "domain/services/db/base_session.h"

class QNetworkAccessManager;

class FirestoreSession : public BaseSession {
public:
    FirestoreSession() = default;
    ~FirestoreSession() override;

    // The limit of every request in milliseconds (10 s).
    void setRequestTimeoutMs(int ms) { m_timeoutMs = ms; }

    SqlDialect dialect() const override { return SqlDialect::noSql; }
    // The query editor stays open to it (REST API request lines; Firestore answers a hint).
    SessionCapabilities capabilities() const override {
        SessionCapabilities c;
        c.queryEditor = true;
        return c;
    }

    QFuture<void> connect(const ConnectionProfile &profile) override;
    QFuture<void> dispose() override;

    QFuture<QStringList> getDatabases() override;
    QFuture<Rows> getTables(const QString &database) override;
    QFuture<Rows> getTableSchema(const QString &database, const QString &collection) override;
    QFuture<Rows> getTableIndexes(const QString &database, const QString &collection) override;
    QFuture<Rows> getForeignKeys(const QString &database, const QString &collection) override;
    QFuture<Rows> getTableData(const QString &database, const QString &collection, int limit,
                               const TableDataOptions &options = {}) override;
    QFuture<Rows> queryData(const QString &sql) override;
    QFuture<void> executeRawSql(const QString &sql, const std::optional<QString> &database = std::nullopt) override;
    QFuture<qint64> insertRow(const QString &database, const QString &collection, const Row &values) override;
    QFuture<qint64> updateRow(const QString &database, const QString &collection, const Row &where, const Row &changes) override;
    QFuture<qint64> deleteRow(const QString &database, const QString &collection, const Row &where) override;
    QFuture<void> createDatabase(const QString &name, const QString &charset = QStringLiteral("utf8mb4"),
                                 const QString &collation = QString()) override;
    QFuture<void> dropDatabase(const QString &name) override;

    // endpoint + "/v1/projects/<project>/databases/<database>/documents"
    QString baseUrl() const;
    // The text of an HTTP error answer: "Firestore: HTTP 403 — <message of the answer>".
    static QString statusText(int status, const QByteArray &body);

private:
    struct Settings {
        QString projectId;
        QString apiKey;
        QString databaseId = QStringLiteral("(default)");
    };
    Settings settings() const;

    mutable QMutex m_mutex;
    Settings m_settings;
    QPointer<QNetworkAccessManager> m_http;
    std::atomic<int> m_timeoutMs{10000};
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
};
