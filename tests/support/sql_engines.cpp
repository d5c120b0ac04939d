#include "support/sql_engines.h"

#include <QFile>
#include <QRandomGenerator>
#include <stdexcept>

#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "support/test_env.h"

namespace testenv {

namespace {

template <typename T> T await(QFuture<T> f) {
    if (!async::waitFor(f, 30000)) throw std::runtime_error("database call did not finish in time");
    return async::take(f);
}

QString scratchName(const char *prefix) {
    return QStringLiteral("%1_%2")
        .arg(QString::fromLatin1(prefix))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

} // namespace

QString SqlEngine::q(const QString &identifier) const {
    return BaseSession::quoteIdentifier(identifier, dialect == SqlDialect::mySql ? SqlDialect::mySql : dialect);
}

QString SqlEngine::table(const QString &name) const { return BaseSession::qualifiedTable(dialect, database, name); }

void SqlEngine::exec(const QString &sql) const { await(session->executeRawSql(sql, database)); }

Rows SqlEngine::query(const QString &sql) const { return await(session->queryData(sql)); }

QString SqlEngine::value(const QString &sql) const {
    const Rows rows = query(sql);
    if (rows.isEmpty() || rows.first().isEmpty()) return QStringLiteral("<no row>");
    const QVariant v = rows.first().entries().first().second;
    return v.isNull() || !v.isValid() ? QStringLiteral("NULL") : BaseSession::valueText(v);
}

QString SqlEngine::autoKey() const {
    switch (dialect) {
    case SqlDialect::postgreSql: return QStringLiteral("SERIAL PRIMARY KEY");
    case SqlDialect::sqlite: return QStringLiteral("INTEGER PRIMARY KEY");
    default: return QStringLiteral("INT AUTO_INCREMENT PRIMARY KEY");
    }
}

QString SqlEngine::dateTime() const {
    switch (dialect) {
    case SqlDialect::postgreSql: return QStringLiteral("TIMESTAMP");
    default: return QStringLiteral("DATETIME");
    }
}

std::optional<std::shared_ptr<SqlEngine>> openEngine(const QString &name, QString *whyNot) {
    auto engine = std::make_shared<SqlEngine>();
    engine->name = name;
    try {
        if (name == QLatin1String("sqlite")) {
            engine->dialect = SqlDialect::sqlite;
            engine->dir = std::make_unique<QTemporaryDir>();
            const QString path = engine->dir->filePath(QStringLiteral("scratch.db"));
            QFile(path).open(QIODevice::WriteOnly); // an empty file is an empty database
            engine->session = SessionFactory::create(QStringLiteral("SQLite"));
            engine->profile = ConnectionProfile("p-sqlite", "scratch", "SQLite", path, 0, "", "");
            await(engine->session->connect(*engine->profile));
            engine->database = QStringLiteral("scratch.db");
            return engine;
        }
        if (name == QLatin1String("mariadb")) {
            const auto server = testenv::server("mariadb");
            if (!server) {
                *whyNot = QStringLiteral("test server mariadb is not running (start it with scripts/test.sh)");
                return std::nullopt;
            }
            engine->dialect = SqlDialect::mySql;
            engine->session = SessionFactory::create(QStringLiteral("MariaDB"));
            engine->profile =
                ConnectionProfile("p-maria", "scratch", "MariaDB", server->host, server->port, server->user, server->password);
            await(engine->session->connect(*engine->profile));
            engine->database = scratchName("wf_data");
            await(engine->session->createDatabase(engine->database));
            return engine;
        }
        if (name == QLatin1String("postgres")) {
            const auto server = testenv::server("postgres");
            if (!server) {
                *whyNot = QStringLiteral("test server postgres is not running (start it with scripts/test.sh)");
                return std::nullopt;
            }
            if (!SessionFactory::hasCreator(SessionKind::postgreSql)) {
                *whyNot = QStringLiteral("unavailable: no PostgreSQL session class in this build");
                return std::nullopt;
            }
            engine->dialect = SqlDialect::postgreSql;
            engine->session = SessionFactory::create(QStringLiteral("PostgreSQL"));
            ConnectionProfile profile("p-pg", "scratch", "PostgreSQL", server->host, server->port, server->user,
                                      server->password);
            profile.dbName = QStringLiteral("postgres");
            engine->profile = profile;
            await(engine->session->connect(profile));
            engine->database = scratchName("wf_data");
            await(engine->session->executeRawSql(QStringLiteral("CREATE SCHEMA ") + engine->q(engine->database)));
            return engine;
        }
    } catch (const std::exception &e) {
        *whyNot = QStringLiteral("cannot open %1: %2").arg(name, QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    *whyNot = QStringLiteral("unavailable: unknown engine ") + name;
    return std::nullopt;
}

void closeEngine(SqlEngine &engine) {
    if (!engine.session) return;
    try {
        if (engine.dialect == SqlDialect::mySql)
            await(engine.session->executeRawSql(QStringLiteral("DROP DATABASE IF EXISTS ") + engine.q(engine.database)));
        else if (engine.dialect == SqlDialect::postgreSql)
            await(engine.session->executeRawSql(QStringLiteral("DROP SCHEMA IF EXISTS ") + engine.q(engine.database) +
                                                QStringLiteral(" CASCADE")));
    } catch (...) {}
    await(engine.session->dispose());
    engine.session.reset();
}

} // namespace testenv
