#pragma once
// Engines are identified by their display names, compared exactly and case-sensitively.
#include <QString>
#include <QStringList>

namespace EngineNames {

inline const QString mysql = QStringLiteral("MySQL");
inline const QString postgresql = QStringLiteral("PostgreSQL");
inline const QString mongodb = QStringLiteral("MongoDB");
inline const QString redis = QStringLiteral("Redis");
inline const QString sqlite = QStringLiteral("SQLite");
inline const QString mssql = QStringLiteral("MSSQL");
inline const QString firestore = QStringLiteral("Firestore");
inline const QString cockroachdb = QStringLiteral("CockroachDB");
inline const QString supabase = QStringLiteral("Supabase");
inline const QString sshOnly = QStringLiteral("SSH Only");
inline const QString restApi = QStringLiteral("REST API");
inline const QString ftp = QStringLiteral("FTP");
inline const QString sftp = QStringLiteral("SFTP");
// Not offered by the connection form; the database tools treat it like MySQL.
inline const QString mariadb = QStringLiteral("MariaDB");
// Known only to the engine filters of the connections list.
inline const QString oracle = QStringLiteral("Oracle");
inline const QString clickhouse = QStringLiteral("ClickHouse");

enum class EngineKind {
    MySqlProtocol,
    PostgresFamily,
    Document,
    KeyValue,
    DatabaseFile,
    SqlServer,
    Firestore,
    SshHost,
    RestApi,
    FtpServer,
    SftpServer,
    MySqlFamily
};

struct EngineInfo {
    QString name;
    EngineKind kind;
    bool offeredByForm;
};

// Every engine name the system knows, the connection form's thirteen first, in the form's order.
inline const QList<EngineInfo> &table() {
    static const QList<EngineInfo> t = {
        {mysql, EngineKind::MySqlProtocol, true},     {postgresql, EngineKind::PostgresFamily, true},
        {mongodb, EngineKind::Document, true},        {redis, EngineKind::KeyValue, true},
        {sqlite, EngineKind::DatabaseFile, true},     {mssql, EngineKind::SqlServer, true},
        {firestore, EngineKind::Firestore, true},     {cockroachdb, EngineKind::PostgresFamily, true},
        {supabase, EngineKind::PostgresFamily, true}, {sshOnly, EngineKind::SshHost, true},
        {restApi, EngineKind::RestApi, true},         {ftp, EngineKind::FtpServer, true},
        {sftp, EngineKind::SftpServer, true},         {mariadb, EngineKind::MySqlFamily, false},
    };
    return t;
}

// The names the connection form offers, in its order.
inline QStringList formEngines() {
    QStringList out;
    for (const auto &e : table())
        if (e.offeredByForm) out << e.name;
    return out;
}

inline bool isPostgresFamily(const QString &engine) {
    return engine == postgresql || engine == cockroachdb || engine == supabase;
}
inline bool isMySqlFamily(const QString &engine) { return engine == mysql || engine == mariadb; }

} // namespace EngineNames
