#pragma once
// A scratch database on one of the harness's SQL engines, for screen tests that run against
// real servers: MariaDB (a database of its own), PostgreSQL (a schema of its own) and SQLite
// (a temporary file). Each test gets fresh names, so tests may run in parallel.
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/sql_dialect.h"
#include "support/test_env.h"

class BaseSession;

namespace testenv {

struct SqlEngine {
    QString name; // "mariadb", "postgres", "sqlite"
    SqlDialect dialect = SqlDialect::mySql;
    std::shared_ptr<BaseSession> session;
    QString database; // what the screens are given: database, schema or file name
    std::unique_ptr<QTemporaryDir> dir;
    std::optional<ConnectionProfile> profile; // what the session was connected with

    QString q(const QString &identifier) const;
    // The table as the engine's statements name it.
    QString table(const QString &name) const;
    void exec(const QString &sql) const;
    Rows query(const QString &sql) const;
    // One value as text; "NULL" for NULL.
    QString value(const QString &sql) const;
    // Type names of the engine for the common test columns.
    QString autoKey() const;  // an auto-numbered integer primary key column definition
    QString dateTime() const; // a wall-clock date-time type
};

// Connects and makes the scratch database; none when the engine's server is not running
// (the caller skips, or fails on CI). Compiled engines: "mariadb", "sqlite", and "postgres"
// once its session class exists.
std::optional<std::shared_ptr<SqlEngine>> openEngine(const QString &name, QString *whyNot);
void closeEngine(SqlEngine &engine);

} // namespace testenv

// Opens the engine into `var` (a std::shared_ptr<testenv::SqlEngine>), skipping or failing
// as WF_REQUIRE_SERVER does.
#define WF_OPEN_ENGINE(var, name)                                                                                                \
    QString var##_why;                                                                                                           \
    auto var##_opt = testenv::openEngine(name, &var##_why);                                                                      \
    if (!var##_opt) {                                                                                                            \
        if (testenv::onCi() && !var##_why.startsWith("unavailable")) FAIL() << var##_why.toStdString();                          \
        GTEST_SKIP() << var##_why.toStdString();                                                                                 \
    }                                                                                                                            \
    std::shared_ptr<testenv::SqlEngine> var = *var##_opt
