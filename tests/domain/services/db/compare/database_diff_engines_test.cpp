// DatabaseDiffService against the harness's MariaDB and PostgreSQL and SQLite files: compare two
// databases made here, apply the script with the engine's own command-line client (a reader of
// the script independent of ours), and compare again.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "domain/services/db/base_session.h"
#include "domain/services/db/compare/database_diff_service.h"
#include "domain/services/db/session_pool.h"
#include "support/await.h"
#include "support/compare_schemas.h"
#include "support/manual_pool_timers.h"
#include "support/sql_engines.h"
#include "support/test_env.h"

namespace database_diff_engines_test {

namespace {

using testawait::await;

class DatabaseDiffEngines : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        WF_OPEN_ENGINE(s, GetParam());
        WF_OPEN_ENGINE(t, GetParam());
        src = s;
        tgt = t;
        srcProfile = *src->profile;
        srcProfile.id = "diff-src";
        tgtProfile = *tgt->profile;
        tgtProfile.id = "diff-tgt";
    }
    void TearDown() override {
        if (pool) await(pool->disposeAll());
        for (auto &e : {src, tgt})
            if (e) testenv::closeEngine(*e);
    }

    SchemaDiffResult compare() { return await(DatabaseDiffService::compareSchema(srcProfile, src->database, tgtProfile, tgt->database, pool.get())); }
    TableDataDiffResult compareData(const QString &targetTable, int limit = 500) {
        return await(DatabaseDiffService::compareTableData(limit, "id", srcProfile, tgtProfile, src->database, tgt->database, "people",
                                                           targetTable, pool.get()));
    }

    // Runs the script with the engine's client, continuing after failed statements; the
    // client's messages, one per failed statement.
    QStringList apply(const QString &script) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QString program;
        QStringList args;
        if (src->dialect == SqlDialect::mySql) {
            const auto server = testenv::server("mariadb");
            env.insert("MYSQL_PWD", server->password);
            program = "mariadb";
            args = {"--force", "--default-character-set=utf8mb4", "-h", server->host, "-P", QString::number(server->port), "-u", server->user};
        } else if (src->dialect == SqlDialect::postgreSql) {
            const auto server = testenv::server("postgres");
            env.insert("PGPASSWORD", server->password);
            program = "psql";
            args = {"-X", "-q", "-h", server->host, "-p", QString::number(server->port), "-U", server->user, "-d", "postgres", "-f", "-"};
        } else {
            program = "sqlite3";
            args = {tgtProfile.host};
        }
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForStarted(10000)) << program.toStdString();
        p.write(script.toUtf8());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        QStringList errors;
        static const QRegularExpression failure(QStringLiteral("^(psql:.*ERROR|ERROR|Parse error|Runtime error|Error)"));
        for (const QString &line : QString::fromUtf8(p.readAllStandardError()).split('\n'))
            if (failure.match(line).hasMatch()) errors << line.trimmed();
        return errors;
    }

    static QString remaining(const SchemaDiffResult &r, bool withOrder) { return testenv::remainingDifferences(r, withOrder); }

    void makeSchemas() { testenv::makeCompareSchemas(*src, *tgt); }

    std::shared_ptr<testenv::SqlEngine> src, tgt;
    ConnectionProfile srcProfile{"", "", "", "", 0, "", ""}, tgtProfile = srcProfile;
    std::shared_ptr<testenv::ManualPoolTimers> timers = std::make_shared<testenv::ManualPoolTimers>();
    std::unique_ptr<SessionPool> pool = std::make_unique<SessionPool>(SessionPool::SessionMaker{}, timers);
};

TEST_P(DatabaseDiffEngines, SchemaScriptAppliedByTheEngineClientReadsBack) {
    makeSchemas();
    const bool pg = src->dialect == SqlDialect::postgreSql, lite = src->dialect == SqlDialect::sqlite;
    const SchemaDiffResult before = compare();
    const QString script = DatabaseDiffService::generateAlterScript(before, tgtProfile.engine, tgt->database);
    const QString beforeText = remaining(before, true);
    EXPECT_TRUE(beforeText.contains("orders:src")) << beforeText.toStdString();
    EXPECT_TRUE(beforeText.contains("legacy:tgt")) << beforeText.toStdString();
    if (!lite) {
        EXPECT_TRUE(beforeText.contains("Users:src") && beforeText.contains("users:tgt")) << beforeText.toStdString();
    }
    EXPECT_TRUE(beforeText.contains("label=Default,Order")) << beforeText.toStdString();
    EXPECT_TRUE(beforeText.contains("qty=Null")) << beforeText.toStdString();

    // Only what the Parts expect to fail may fail: a re-created index (or key) while the old one
    // exists, and the primary-key index of a new PostgreSQL table.
    const QStringList errors = apply(script);
    for (const QString &e : errors)
        EXPECT_TRUE(e.contains("ix_items") || e.contains("fk_owner") || e.contains("orders_pkey") || e.contains("Duplicate key name") ||
                    e.contains("errno: 121") || e.contains("Duplicate"))
            << e.toStdString() << "\n" << script.toStdString();

    // Left by design: the commented drops; the index and key that could not be re-created while
    // the old ones exist (on MariaDB the columns' MUL keys follow the index); the sequence name
    // in a new PostgreSQL serial column's default, which names its own schema; SQLite's notes.
    const QString kept = remaining(compare(), false);
    const QString pgSerial = pg ? "  orders[id=Default]" : "";
    const QString expectKept = testenv::leftByCompareScript(src->dialect);
    EXPECT_EQ(kept.toStdString(), expectKept.toStdString()) << script.toStdString();

    QString uncommented = script;
    uncommented.replace(QRegularExpression("^-- (DROP|ALTER TABLE .* DROP )", QRegularExpression::MultilineOption), "\\1");
    apply(uncommented);
    // SQLite refuses to drop a column an index still uses; the index drop comes later in the
    // script, so that column stays until the script runs again.
    const QString after = remaining(compare(), false);
    EXPECT_EQ(after.toStdString(),
              (lite ? "items[gone=tgt label=Default memo=Default price=Type qty=Null fk_0=on_delete]" : pg ? pgSerial.trimmed() : QString())
                  .toStdString())
        << uncommented.toStdString();
    if (lite) {
        apply(uncommented);
        EXPECT_EQ(remaining(compare(), false).toStdString(), "items[label=Default memo=Default price=Type qty=Null fk_0=on_delete]");
    }
    if (pg) {
        EXPECT_EQ(tgt->value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'public' AND table_name IN ('orders', 'legacy', 'Users')"), "0")
            << "only the target schema changes";
        // Other engine names of the PostgreSQL family read and write the same.
        for (const char *name : {"Supabase", "CockroachDB"}) {
            ConnectionProfile s = srcProfile, t = tgtProfile;
            s.engine = t.engine = QString::fromLatin1(name);
            s.id = QString("s-") + name;
            t.id = QString("t-") + name;
            const SchemaDiffResult r = await(DatabaseDiffService::compareSchema(s, src->database, t, tgt->database, pool.get()));
            EXPECT_EQ(r.targetDialect, SqlDialect::postgreSql) << name;
            EXPECT_EQ(remaining(r, true), remaining(compare(), true)) << name;
        }
    }
}

TEST_P(DatabaseDiffEngines, DataSyncAppliedByTheEngineClientLeavesNoDifference) {
    const QString blob = src->dialect == SqlDialect::postgreSql ? "BYTEA" : "BLOB";
    for (auto &e : {src, tgt})
        for (const char *name : {"people", "people_copy"})
            e->exec("CREATE TABLE " + e->table(name) + " (id INT PRIMARY KEY, name VARCHAR(100), score DECIMAL(10,2), at " + e->dateTime() +
                    ", data " + blob + ")");
    const QString bytes = src->dialect == SqlDialect::postgreSql ? "'\\x00ff10'" : "X'00ff10'";
    const QStringList texts{"'it''s'", "'back\\slash'", "'semi;colon -- dash'", "'line\nbreak'", "'ünïcödé ✓'", "NULL", "''", "'same'", "'x'", "'y'"};
    for (int i = 1; i <= 10; ++i) {
        QString text = texts[i - 1];
        if (src->dialect == SqlDialect::mySql) text.replace("\\", "\\\\");
        src->exec(QString("INSERT INTO %1 VALUES (%2, %3, %4.50, '2024-01-0%5 03:04:05', %6)")
                      .arg(src->table("people")).arg(i).arg(text).arg(i).arg(i % 9 + 1).arg(i == 4 ? bytes : "NULL"));
    }
    tgt->exec("INSERT INTO " + tgt->table("people_copy") + " VALUES (6, '', 6.50, '2024-01-07 03:04:05', NULL)"); // null against ''
    tgt->exec("INSERT INTO " + tgt->table("people_copy") + " VALUES (8, 'same', 8.50, '2024-01-09 03:04:05', NULL)");
    tgt->exec("INSERT INTO " + tgt->table("people_copy") + " VALUES (9, 'changed', 9.50, '2024-01-01 03:04:05', NULL)");
    tgt->exec("INSERT INTO " + tgt->table("people_copy") + " VALUES (11, 'gone', 1.00, NULL, NULL)");
    tgt->exec("INSERT INTO " + tgt->table("people") + " VALUES (1, 'untouched', 0, NULL, NULL)");

    const TableDataDiffResult before = compareData("people_copy");
    QStringList keys;
    for (const RowDiff &d : before.rows) keys << d.pk;
    EXPECT_EQ(keys.join(","), "1,10,11,2,3,4,5,6,7,8,9");
    EXPECT_EQ(before.sameCount, 2) << "6 (null against empty text) and 8";
    EXPECT_EQ(before.differentCount, 1);
    EXPECT_EQ(before.onlyInSourceCount, 7);
    EXPECT_EQ(before.onlyInTargetCount, 1);

    const TableDataDiffResult partial = compareData("people_copy", 3);
    EXPECT_TRUE(partial.truncated);
    EXPECT_FALSE(DatabaseDiffService::generateDataSyncScript(partial, tgtProfile.engine, "id", true, true, true, tgt->database).contains("DELETE FROM"));

    const QString script = DatabaseDiffService::generateDataSyncScript(before, tgtProfile.engine, "id", true, true, true, tgt->database);
    EXPECT_EQ(apply(script).join('\n').toStdString(), "") << script.toStdString();
    const TableDataDiffResult after = compareData("people_copy");
    EXPECT_EQ(after.sameCount, 10) << script.toStdString();
    EXPECT_EQ(after.rows.size(), 10);
    EXPECT_EQ(tgt->value("SELECT name FROM " + tgt->table("people") + " WHERE id = 1"), "untouched") << "the source-named table is not written";
    EXPECT_EQ(tgt->value("SELECT COUNT(*) FROM " + tgt->table("people")), "1");
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseDiffEngines, ::testing::Values("mariadb", "postgres", "sqlite"));

} // namespace

} // namespace database_diff_engines_test
