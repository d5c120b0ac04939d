#pragma once
// Empty scratch databases on the harness's servers for the import and export tests: a
// MariaDB database, a PostgreSQL database (used through its "public" schema, as a profile
// that names a database lists it) and an SQLite file. Names are fresh per test.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "support/test_env.h"

// Texts in failure messages.
[[maybe_unused]] static std::ostream &operator<<(std::ostream &os, const QString &s) { return os << s.toStdString(); }

namespace iotest {

inline QString freshName(const char *prefix) {
    return QString::fromLatin1(prefix) + QString::number(QRandomGenerator::global()->generate64(), 36);
}

template <typename T> T wait(QFuture<T> f, int timeoutMs = 60000) {
    if (!async::waitFor(f, timeoutMs)) throw std::runtime_error("future did not finish in time");
    return async::take(f);
}

struct Scratch {
    QString engine; // "MariaDB", "PostgreSQL", "SQLite"
    ConnectionProfile profile{QString(), QString(), QString(), QString(), 0, QString(), QString()};
    std::shared_ptr<BaseSession> session;
    QString database; // what the explorer lists: a database, the schema "public", the file name
    QString pgDatabase;
    std::shared_ptr<QTemporaryDir> dir;
    std::optional<testenv::Server> server;

    SqlDialect dialect() const {
        return engine == "PostgreSQL" ? SqlDialect::postgreSql : engine == "SQLite" ? SqlDialect::sqlite : SqlDialect::mySql;
    }
    QString q(const QString &name) const { return BaseSession::quoteIdentifier(name, dialect()); }
    // The table as statements name it (the MariaDB database prefixed).
    QString table(const QString &name) const { return engine == "MariaDB" ? q(database) + "." + q(name) : q(name); }
    void exec(const QString &sql) const { wait(session->queryData(sql)); }
    Rows query(const QString &sql) const { return wait(session->queryData(sql)); }
};

inline std::shared_ptr<BaseSession> connect(const ConnectionProfile &p) {
    std::shared_ptr<BaseSession> s(SessionFactory::create(p.engine).release());
    wait(s->connect(p));
    return s;
}

// The harness server of an engine; none (with the reason) when it is not running.
inline std::optional<testenv::Server> serverFor(const QString &engine) {
    if (engine == "MariaDB") return testenv::server("mariadb");
    if (engine == "PostgreSQL") return testenv::server("postgres");
    return testenv::Server{};
}

inline void dropScratch(Scratch &s) {
    if (s.session) wait(s.session->dispose());
    s.session.reset();
    if (s.engine == "MariaDB") {
        auto admin =
            connect(ConnectionProfile("a", "a", "MariaDB", s.server->host, s.server->port, s.server->user, s.server->password));
        wait(admin->queryData("DROP DATABASE IF EXISTS " + BaseSession::quoteIdentifier(s.database, SqlDialect::mySql)));
        wait(admin->dispose());
    } else if (s.engine == "PostgreSQL") {
        auto admin = connect(
            ConnectionProfile("a", "a", "PostgreSQL", s.server->host, s.server->port, s.server->user, s.server->password));
        wait(admin->executeRawSql("DROP DATABASE IF EXISTS " +
                                  BaseSession::quoteIdentifier(s.pgDatabase, SqlDialect::postgreSql) + " WITH (FORCE)"));
        wait(admin->dispose());
    }
}

// An empty scratch database of the engine, or none when its server is missing.
inline std::shared_ptr<Scratch> makeScratch(const QString &engine) {
    auto server = serverFor(engine);
    if (!server) return nullptr;
    auto s = std::shared_ptr<Scratch>(new Scratch, [](Scratch *p) {
        try {
            dropScratch(*p);
        } catch (const std::exception &e) {
            ADD_FAILURE() << "cleanup: " << e.what();
        }
        delete p;
    });
    s->engine = engine;
    s->server = server;
    if (engine == "MariaDB") {
        s->database = freshName("wfio_");
        s->profile =
            ConnectionProfile(freshName("p"), "io", "MariaDB", server->host, server->port, server->user, server->password);
        s->session = connect(s->profile);
        s->exec("CREATE DATABASE " + s->q(s->database) + " CHARACTER SET utf8mb4");
        s->exec("USE " + s->q(s->database)); // the tests' own queries name tables bare
    } else if (engine == "PostgreSQL") {
        s->pgDatabase = freshName("wfio_");
        auto admin =
            connect(ConnectionProfile("a", "a", "PostgreSQL", server->host, server->port, server->user, server->password));
        wait(admin->executeRawSql("CREATE DATABASE " + BaseSession::quoteIdentifier(s->pgDatabase, SqlDialect::postgreSql)));
        wait(admin->dispose());
        s->profile =
            ConnectionProfile(freshName("p"), "io", "PostgreSQL", server->host, server->port, server->user, server->password);
        s->profile.dbName = s->pgDatabase;
        s->session = connect(s->profile);
        s->database = "public";
    } else {
        s->dir = std::make_shared<QTemporaryDir>();
        const QString path = s->dir->filePath("scratch.db");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot create the SQLite file");
        file.close();
        s->profile = ConnectionProfile(freshName("p"), "io", "SQLite", path, 0, "", "");
        s->session = connect(s->profile);
        s->database = "scratch.db";
    }
    return s;
}

} // namespace iotest

// Opens a scratch database of `engine` into `var`, skipping (locally) or failing (CI) when
// the server is not running.
#define IO_SCRATCH(var, engine)                                                                                                  \
    auto var = iotest::makeScratch(engine);                                                                                      \
    if (!var) {                                                                                                                  \
        if (testenv::onCi()) FAIL() << "test server for " << engine << " is not running";                                        \
        GTEST_SKIP() << "test server for " << engine << " is not running";                                                       \
    }
