#pragma once
// BaseSession over an HTTP JSON API: the query editor's text is a request ("METHOD path" on
// the first line, an optional JSON body below) and the JSON answer is flattened into rows.
// The five HTTP methods show as databases, a fixed list of common endpoints as tables.
//
// The session's authentication and custom headers go only to the base URL's origin; an
// absolute URL to another origin is sent with the plain JSON headers, and redirects that
// carry the credentials stay on the origin.
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>

#include "core/utils/json.h"
#include "domain/services/db/base_session.h"

class QNetworkAccessManager;

class RestApiSession : public BaseSession {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    RestApiSession() = default;
    ~RestApiSession() override;

    // The limit of a request in milliseconds (30 s; the probe of connect 10 s).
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
    QFuture<Rows> getViews(const QString &database) override;
    QFuture<Rows> getTableSchema(const QString &database, const QString &table) override;
    QFuture<Rows> getTableIndexes(const QString &database, const QString &table) override;
    QFuture<Rows> getForeignKeys(const QString &database, const QString &table) override;
    QFuture<QString> getTableComment(const QString &database, const QString &table) override;
    QFuture<Rows> getTableData(const QString &database, const QString &table, int limit,
                               const TableDataOptions &options = {}) override;
    QFuture<Rows> queryData(const QString &sql) override;
    QFuture<void> executeRawSql(const QString &sql, const std::optional<QString> &database = std::nullopt) override;
    QFuture<qint64> insertRow(const QString &database, const QString &table, const Row &values) override;
    QFuture<qint64> updateRow(const QString &database, const QString &table, const Row &where, const Row &changes) override;
    QFuture<qint64> deleteRow(const QString &database, const QString &table, const Row &where) override;
    QFuture<void> createDatabase(const QString &name, const QString &charset = QStringLiteral("utf8mb4"),
                                 const QString &collation = QString()) override;
    QFuture<void> dropDatabase(const QString &name) override;

    QString baseUrl() const;
    Headers headers() const;

    // Pieces, public for tests.
    // The headers of a profile: the JSON pair, the authentication, then the custom headers.
    static Headers headersFor(const ConnectionProfile &profile);
    // True when url has the scheme, host and port of base.
    static bool sameOrigin(const QUrl &url, const QUrl &base);
    // The rows of an answer.
    static Rows shapeAnswer(int status, const QByteArray &contentType, const QString &body);
    // One JSON value as text: null "null", objects and arrays as JSON cut to 120 characters.
    static QString flattenValue(const Json &value);

private:
    QNetworkAccessManager *http();

    mutable QMutex m_mutex;
    QString m_baseUrl;
    Headers m_headers;
    QPointer<QNetworkAccessManager> m_http;
    std::atomic<int> m_timeoutMs{30000};
};
