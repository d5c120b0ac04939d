#pragma once
// The harness servers and source tables of the dump benchmarks (the explorer's dump and the
// backup screen's): an engine read from the variables env.sh sets, sessions on it, and tables
// of six columns (an id key, codes, texts that need escaping, decimals, date-times and NULLs)
// made once in a database of the benchmark's own and kept for later runs.
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/session_factory.h"

namespace dump_bench {

template <typename T> T await(QFuture<T> f) {
    if (!async::waitFor(f, 1800000)) throw std::runtime_error("timed out");
    return async::take(f);
}
inline void await(QFuture<void> f) {
    if (!async::waitFor(f, 1800000)) throw std::runtime_error("timed out");
    async::take(f);
}

struct Engine {
    QString name;    // "MariaDB", "PostgreSQL"
    QString envName; // "MARIADB", "POSTGRES"
    QString host, user, password;
    int port = 0;
    QString error;

    ConnectionProfile profile(const QString &database = QString()) const {
        ConnectionProfile p(QStringLiteral("bench"), QStringLiteral("bench"), name, host, port, user, password);
        if (!database.isEmpty()) p.dbName = database;
        return p;
    }
    bool pg() const { return name == QLatin1String("PostgreSQL"); }
    QString passwordVariable() const { return pg() ? QStringLiteral("PGPASSWORD") : QStringLiteral("MYSQL_PWD"); }
};

// The harness server of the engine; e.error when its variables are missing.
inline void readServer(Engine &e) {
    const QByteArray prefix = "WF_TEST_" + e.envName.toLatin1();
    const QString port = qEnvironmentVariable(prefix + "_PORT");
    if (port.isEmpty()) {
        e.error = QString::fromLatin1(prefix) + QStringLiteral("_* not set: source the harness env.sh");
        return;
    }
    e.host = qEnvironmentVariable(prefix + "_HOST", QStringLiteral("127.0.0.1"));
    e.port = port.toInt();
    e.user = qEnvironmentVariable(prefix + "_USER");
    e.password = qEnvironmentVariable(prefix + "_PASSWORD");
}

inline std::shared_ptr<BaseSession> open(const Engine &e, const QString &database = QString()) {
    std::shared_ptr<BaseSession> s(SessionFactory::create(e.name).release());
    if (auto *my = dynamic_cast<DatabaseSession *>(s.get())) my->setStatementTimeout(1800);
    await(s->connect(e.profile(database)));
    return s;
}

inline qint64 count(BaseSession &s, const QString &table) {
    const Rows n = await(s.queryData(QStringLiteral("SELECT COUNT(*) AS n FROM ") + table));
    return n.isEmpty() ? -1 : n.first().text(QStringLiteral("n")).toLongLong();
}

// "--name=value" among the arguments: the value, else empty.
inline QString argument(const QStringList &arguments, const QString &name) {
    for (const QString &a : arguments)
        if (a.startsWith(name)) return a.mid(name.size());
    return {};
}

using Tables = std::vector<std::pair<QString, qint64>>; // name, rows

// The tables in `database` (MariaDB) or in the public schema of the database (PostgreSQL),
// each made again only when its row count differs.
inline void prepareSource(const Engine &e, const QString &database, const Tables &tables) {
    if (!e.pg()) {
        auto s = open(e);
        await(s->queryData(QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + database + QStringLiteral(" CHARACTER SET utf8mb4")));
        for (const auto &[table, rows] : tables) {
            const QString full = database + u'.' + table;
            qint64 have = -1;
            try {
                have = count(*s, full);
            } catch (const std::exception &) {}
            if (have == rows) continue;
            await(s->queryData(QStringLiteral("DROP TABLE IF EXISTS ") + full));
            await(s->queryData(QStringLiteral("CREATE TABLE ") + full +
                               QStringLiteral(" (id INT PRIMARY KEY, code VARCHAR(16) NOT NULL, name VARCHAR(64) NOT NULL, "
                                              "amount DECIMAL(14,2), created DATETIME(3), note TEXT)")));
            await(s->queryData(QStringLiteral("INSERT INTO ") + full +
                               QStringLiteral(" SELECT seq, LPAD(seq, 8, '0'), CONCAT('O''Reilly \\\\ ', seq), seq / 100, "
                                              "TIMESTAMP '2024-01-01 00:00:00.125' + INTERVAL seq SECOND, "
                                              "IF(seq % 10 = 0, NULL, REPEAT('ab;', seq % 17)) FROM ") +
                               database + QStringLiteral(".seq_1_to_") + QString::number(rows)));
        }
        await(s->dispose());
        return;
    }
    {
        auto admin = open(e);
        const Rows have =
            await(admin->queryData(QStringLiteral("SELECT 1 AS x FROM pg_database WHERE datname = '") + database + u'\''));
        if (have.isEmpty()) await(admin->executeRawSql(QStringLiteral("CREATE DATABASE ") + database));
        await(admin->dispose());
    }
    auto s = open(e, database);
    for (const auto &[table, rows] : tables) {
        qint64 have = -1;
        try {
            have = count(*s, table);
        } catch (const std::exception &) {}
        if (have == rows) continue;
        await(s->executeRawSql(QStringLiteral("DROP TABLE IF EXISTS ") + table));
        await(s->executeRawSql(QStringLiteral("CREATE TABLE ") + table +
                               QStringLiteral(" (id integer PRIMARY KEY, code varchar(16) NOT NULL, name varchar(64) NOT NULL, "
                                              "amount numeric(14,2), created timestamptz, note text)")));
        await(s->executeRawSql(QStringLiteral("INSERT INTO ") + table +
                               QStringLiteral(" SELECT g, lpad(g::text, 8, '0'), 'O''Reilly \\ ' || g, g / 100.0, "
                                              "timestamptz '2024-01-01 00:00:00.125+07' + g * interval '1 second', "
                                              "CASE WHEN g % 10 = 0 THEN NULL ELSE repeat('ab;', g % 17) END "
                                              "FROM generate_series(1, ") +
                               QString::number(rows) + QStringLiteral(") AS g")));
    }
    await(s->dispose());
}

} // namespace dump_bench
