// The backup screen's native writer against the harness's MariaDB and PostgreSQL: the file
// byte for byte, paging, verification, restoring with the engines' own clients, the files it
// leaves, and what a chosen PostgreSQL name stands for.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/db_io_scratch.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/io/native_backup_writer.h"
#include "domain/services/db/io/sql_dump_format.h"
#include "platform/process_runner.h"
#include "support/qt_printers.h"

namespace native_backup_writer_test {

namespace {

using iotest::Scratch;
using iotest::wait;
using native_backup::LogType;

const QDateTime kAt(QDate(2026, 3, 5), QTime(14, 7, 9));

struct Dump {
    native_backup::Outcome out;
    QStringList log;
    QStringList sent;
    QList<double> progress;
    QString text; // the result file, inflated when compressed
};

using Tweak = std::function<void(native_backup::Request &)>;
// Sees every statement; may answer in place of the server.
using Filter = std::function<Rows(const QString &sql, const native_backup::Query &server)>;

Dump backup(const ConnectionProfile &profile, const QString &chosen, const QString &folder, const Tweak &tweak = {},
           const Filter &filter = {}) {
    Dump run;
    std::shared_ptr<BaseSession> session(SessionFactory::create(profile.engine).release());
    native_backup::Request r;
    r.scope = native_backup::scopeFor(profile, chosen);
    r.engine = profile.engine;
    r.host = profile.host;
    r.port = profile.port;
    r.outputDir = folder;
    r.local = kAt;
    if (tweak) tweak(r);
    native_backup::Hooks hooks;
    hooks.log = [&](const QString &line, LogType) { run.log << line; };
    hooks.progress = [&](double p) { run.progress << p; };
    const native_backup::Query server = native_backup::sessionQuery(*session);
    hooks.query = [&](const QString &sql) {
        run.sent << sql;
        return filter ? filter(sql, server) : server(sql);
    };
    run.out = native_backup::run(*session, r, hooks);
    if (!run.out.path.isEmpty()) {
        if (run.out.path.endsWith(".gz")) {
            run.text = ProcessRunner::runSync("gzip", {"-dc", run.out.path}, {.timeoutMs = 60000}).stdOut;
        } else {
            QFile f(run.out.path);
            if (f.open(QIODevice::ReadOnly)) run.text = QString::fromUtf8(f.readAll());
        }
    }
    return run;
}

QStringList header(const Scratch &db, const QString &database) {
    return native_backup::headerLines({db.profile.host, db.profile.port, db.engine, database, kAt});
}

QString lines(const QStringList &l) { return l.join('\n') + '\n'; }

// Runs a client of the engine on `database` with the file as input; gives its error text.
QString restoreWithClient(const Scratch &db, const QString &database, const QString &file) {
    const bool pg = db.engine == "PostgreSQL";
    using namespace db_cli;
    const Family family = pg ? Family::postgres : Family::mysql;
    const QMap<QString, QString> env = childEnvironment(processEnvironment(), family, db.profile.password);
    QStringList args;
    ProcessOptions o{.environment = env, .timeoutMs = 120000};
    if (pg) {
        args = {"-h", db.profile.host, "-p", QString::number(db.profile.port), "-U", db.profile.username, "-d", database,
                "-v", "ON_ERROR_STOP=1", "-q", "-f", file};
    } else {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return "cannot read " + file;
        o.standardInput = f.readAll();
        args = {"-h", db.profile.host, "-P", QString::number(db.profile.port), "-u", db.profile.username, database};
    }
    const ProcessResult r = ProcessRunner::runSync(pg ? "psql" : "mariadb", args, o);
    return r.ok() ? QString() : r.stdErr + r.stdOut + " (exit " + QString::number(r.exitCode) + ")";
}

} // namespace

TEST(NativeBackupWriter, MariaDbFileByteForByte) {
    IO_SCRATCH(db, "MariaDB");
    db->exec("CREATE TABLE `q``t` (id INT PRIMARY KEY, txt TEXT, bin VARBINARY(8), dt DATETIME(3), dt6 DATETIME(6), "
             "UNIQUE KEY u_txt (txt(10)), CHECK (id > 0))");
    db->exec("INSERT INTO `q``t` VALUES (1, CONCAT('a''b\\\\c', CHAR(13, 10, 26 USING utf8mb4)), X'00FF', "
             "'2024-03-01 10:20:30.500', '2024-03-01 10:20:30.500001'), (2, NULL, NULL, NULL, NULL), "
             "(3, CONCAT('n', CHAR(0 USING utf8mb4)), X'', NULL, NULL)");
    db->exec("CREATE TABLE nokey (a INT)");
    db->exec("INSERT INTO nokey VALUES (7), (8)");
    db->exec("CREATE VIEW v AS SELECT id FROM `q``t`");
    QTemporaryDir dir;
    for (const bool create : {false, true}) {
        const Dump run = backup(db->profile, db->database, dir.path(), [&](native_backup::Request &r) { r.emitCreateDatabase = create; });
        ASSERT_FALSE(run.out.failed) << run.log.join('\n');
        EXPECT_EQ(QFileInfo(run.out.path).fileName(), db->database + "_2026-03-05_14-07.sql");
        auto ddl = [&](const QString &t) { return db->query("SHOW CREATE TABLE " + db->q(t)).first().text("Create Table"); };
        const QString view = sql_dump::withoutDatabaseQualifier(
            db->query("SELECT VIEW_DEFINITION FROM information_schema.views WHERE TABLE_SCHEMA = DATABASE()").first().text(
                "VIEW_DEFINITION"),
            db->database);
        QStringList expected = header(*db, db->database);
        expected << native_backup::preambleLines(SqlDialect::mySql, db->database, create);
        expected << "-- ----------------------------" << "-- Table structure for nokey" << "-- ----------------------------"
                 << "DROP TABLE IF EXISTS `nokey`;" << ddl("nokey") + ";" << ""
                 << "-- ----------------------------" << "-- Records of nokey" << "-- Wrenfold rows: nokey = 2"
                 << "-- ----------------------------" << "BEGIN;" << "INSERT INTO `nokey` (`a`) VALUES ('7');"
                 << "INSERT INTO `nokey` (`a`) VALUES ('8');" << "COMMIT;" << ""
                 << "-- ----------------------------" << "-- Table structure for q`t" << "-- ----------------------------"
                 << "DROP TABLE IF EXISTS `q``t`;" << ddl("q`t") + ";" << ""
                 << "-- ----------------------------" << "-- Records of q`t" << "-- Wrenfold rows: q`t = 3"
                 << "-- ----------------------------" << "BEGIN;"
                 << "INSERT INTO `q``t` (`id`, `txt`, `bin`, `dt`, `dt6`) VALUES ('1', 'a\\'b\\\\c\\r\\n\\Z', 0x00ff, "
                    "'2024-03-01 10:20:30.500', '2024-03-01 10:20:30.500001');"
                 << "INSERT INTO `q``t` (`id`, `txt`, `bin`, `dt`, `dt6`) VALUES ('2', NULL, NULL, NULL, NULL);"
                 // the session hands a text holding NUL over as bytes
                 << "INSERT INTO `q``t` (`id`, `txt`, `bin`, `dt`, `dt6`) VALUES ('3', 0x6e00, '', NULL, NULL);"
                 << "COMMIT;" << ""
                 << "" << "-- " + QString(60, '=') << "-- Views (1)" << "-- " + QString(60, '=') << "DROP VIEW IF EXISTS `v`;"
                 << "CREATE VIEW `v` AS " + view + ";" << "" << "" << "SET FOREIGN_KEY_CHECKS = 1;";
        EXPECT_EQ(run.text, lines(expected)) << "create database: " << create;
        EXPECT_EQ(run.log.last(), "✅ Selesai! 2 tabel di-export, semua terverifikasi lengkap");
        // a table without a key is read in one statement
        EXPECT_TRUE(run.sent.contains("SELECT * FROM " + db->q(db->database) + ".`nokey`"));
        QFile::remove(run.out.path);
    }
}

TEST(NativeBackupWriter, PostgresFileByteForByte) {
    IO_SCRATCH(db, "PostgreSQL");
    db->exec("CREATE TABLE \"q\"\"t\" (id int PRIMARY KEY, txt text, bin bytea, ts timestamp(6), "
             "CONSTRAINT u_txt UNIQUE (txt), CONSTRAINT c_id CHECK (id > 0))");
    db->exec("INSERT INTO \"q\"\"t\" VALUES (1, 'a''b\\c' || chr(13) || chr(10) || chr(26), '\\x00ff', "
             "'2024-03-01 10:20:30.500001'), (2, NULL, NULL, NULL)");
    db->exec("CREATE TABLE nokey (a int REFERENCES \"q\"\"t\" (id))");
    db->exec("CREATE INDEX nokey_a ON nokey (a)");
    db->exec("INSERT INTO nokey VALUES (1), (2)");
    db->exec("CREATE VIEW v AS SELECT id FROM \"q\"\"t\"");
    QTemporaryDir dir;
    const Dump run = backup(db->profile, "public", dir.path());
    ASSERT_FALSE(run.out.failed) << run.log.join('\n');
    const QString view = db->query("SELECT definition FROM pg_views WHERE viewname = 'v'").first().text("definition").trimmed();
    const QString fk = db->query("SELECT pg_get_constraintdef(oid) AS d FROM pg_constraint WHERE contype = 'f'").first().text("d");
    const QString h56 = "-- " + QString(56, '-');
    QStringList expected = header(*db, "public");
    expected << native_backup::preambleLines(SqlDialect::postgreSql, "public", false);
    expected << h56 << "-- Table structure for \"public\".\"nokey\"" << h56 << "DROP TABLE IF EXISTS \"public\".\"nokey\" CASCADE;"
             << "CREATE TABLE \"public\".\"nokey\" (" << "  \"a\" integer" << ");" << ""
             << "-- ----------------------------" << "-- Records of nokey" << "-- Wrenfold rows: nokey = 2"
             << "-- ----------------------------" << "BEGIN;" << "INSERT INTO \"public\".\"nokey\" (\"a\") VALUES ('1');"
             << "INSERT INTO \"public\".\"nokey\" (\"a\") VALUES ('2');" << "COMMIT;" << ""
             << h56 << "-- Table structure for \"public\".\"q\"\"t\"" << h56
             << "DROP TABLE IF EXISTS \"public\".\"q\"\"t\" CASCADE;" << "CREATE TABLE \"public\".\"q\"\"t\" ("
             << "  \"id\" integer NOT NULL," << "  \"txt\" text," << "  \"bin\" bytea,"
             << "  \"ts\" timestamp(6) without time zone," << "  PRIMARY KEY (\"id\"),"
             << "  CONSTRAINT \"u_txt\" UNIQUE (\"txt\")," << "  CONSTRAINT \"c_id\" CHECK ((id > 0))" << ");" << ""
             << "-- ----------------------------" << "-- Records of q\"t" << "-- Wrenfold rows: q\"t = 2"
             << "-- ----------------------------" << "BEGIN;"
             << "INSERT INTO \"public\".\"q\"\"t\" (\"id\", \"txt\", \"bin\", \"ts\") VALUES ('1', E'a''b\\\\c\r\n" + QString(QChar(26)) +
                    "', E'\\\\x00ff', '2024-03-01 10:20:30.500001Z');"
             << "INSERT INTO \"public\".\"q\"\"t\" (\"id\", \"txt\", \"bin\", \"ts\") VALUES ('2', NULL, NULL, NULL);"
             << "COMMIT;" << ""
             << "" << "-- " + QString(60, '=') << "-- Views (1)" << "-- " + QString(60, '=')
             << "DROP VIEW IF EXISTS \"public\".\"v\" CASCADE;" << "CREATE VIEW \"public\".\"v\" AS " + view << ""
             << "" << "-- " + QString(60, '=') << "-- Constraints & Indexes (di-apply setelah load data)" << "-- " + QString(60, '=')
             << "CREATE INDEX nokey_a ON public.nokey USING btree (a);"
             << "ALTER TABLE \"public\".\"nokey\" ADD CONSTRAINT \"nokey_a_fkey\" " + fk + ";" << ""
             << "" << "SET session_replication_role = 'origin';";
    EXPECT_EQ(run.text, lines(expected));
    EXPECT_TRUE(run.sent.contains("SELECT * FROM \"public\".\"nokey\" ORDER BY ctid LIMIT 2500 OFFSET 0"));
}

TEST(NativeBackupWriter, PagesAtTheBordersAndLogsProgress) {
    IO_SCRATCH(db, "MariaDB");
    struct Case {
        int rows;
        QList<int> after; // the key each page statement starts after, 0: the first page
        QStringList progress;
    };
    const Case cases[] = {
        {0, {}, {}},
        {2499, {0, 2499}, {}},
        {2500, {0, 2500}, {}},
        {2501, {0, 2500, 2501}, {"    ... exported 2501 / 2501 rows"}},
        {12600,
         {0, 2500, 5000, 7500, 10000, 12500, 12600},
         {"    ... exported 5000 / 12600 rows", "    ... exported 10000 / 12600 rows", "    ... exported 12600 / 12600 rows"}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        db->exec("DROP TABLE IF EXISTS t");
        db->exec("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(8))");
        db->exec("SET SESSION max_recursive_iterations = 20000");
        if (c.rows > 0)
            db->exec("INSERT INTO t WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < " +
                     QString::number(c.rows) + ") SELECT n, 'x' FROM s");
        const Dump run = backup(db->profile, db->database, dir.path());
        ASSERT_FALSE(run.out.failed) << run.log.join('\n');
        QList<int> after;
        for (const QString &sql : run.sent)
            if (sql.startsWith("SELECT * FROM")) {
                EXPECT_TRUE(sql.endsWith(" ORDER BY `id` LIMIT 2500")) << sql;
                after << (sql.contains(" WHERE `id` > ") ? sql.section(' ', -6, -6).toInt() : 0);
            }
        EXPECT_EQ(after, c.after) << c.rows;
        EXPECT_EQ(run.log.filter("... exported"), c.progress) << c.rows;
        EXPECT_EQ(run.text.count("\nINSERT INTO `t`"), c.rows);
        EXPECT_EQ(run.log.last(), "✅ Selesai! 1 tabel di-export, semua terverifikasi lengkap");
        EXPECT_DOUBLE_EQ(run.progress.first(), 0.05);
        EXPECT_NEAR(*std::max_element(run.progress.begin(), run.progress.end()), 0.9, 1e-9);
        EXPECT_DOUBLE_EQ(run.progress.last(), 0);
    }
}

// Pages start after the last key where the key's text compares as the column does; any other
// key keeps OFFSET pages. Either way every row is written once, in key order.
TEST(NativeBackupWriter, PagesAfterTheLastKeyOrByOffset) {
    struct Case {
        QString engine;
        QString create;    // table t
        QString insert;    // its five rows, given out of key order
        QString pageTwo;   // the second page statement, after "SELECT * FROM <t>"
        QStringList order; // the first value of each INSERT line, in the file's order
    };
    const Case cases[] = {
        {"MariaDB",
         "CREATE TABLE t (a INT, b VARCHAR(8), PRIMARY KEY (a, b))",
         "INSERT INTO t VALUES (2, 'z'), (1, 'c\\\\'), (1, 'B'), (2, 'O''x'), (1, 'a')",
         " WHERE ((`a` > 1) OR (`a` = 1 AND `b` > 'B')) ORDER BY `a`, `b` LIMIT 2",
         {"'1'", "'1'", "'1'", "'2'", "'2'"}},
        {"MariaDB",
         "CREATE TABLE t (a VARCHAR(8) PRIMARY KEY)",
         "INSERT INTO t VALUES ('b'), ('O''x'), ('a\\\\'), ('A b'), ('c')",
         " WHERE `a` > 'a\\\\' ORDER BY `a` LIMIT 2",
         {"'A b'", "'a\\\\'", "'b'", "'c'", "'O\\'x'"}},
        {"MariaDB",
         "CREATE TABLE t (a DOUBLE PRIMARY KEY)",
         "INSERT INTO t VALUES (0.3), (0.1), (0.5), (0.2), (0.4)",
         " ORDER BY `a` LIMIT 2 OFFSET 2",
         {"'0.1'", "'0.2'", "'0.3'", "'0.4'", "'0.5'"}},
        {"PostgreSQL",
         "CREATE TABLE t (a int, b text, PRIMARY KEY (a, b))",
         "INSERT INTO t VALUES (2, 'z'), (1, 'c\\'), (1, 'b'), (2, 'O''x'), (1, 'a')",
         " WHERE (\"a\", \"b\") > (1, 'b') ORDER BY \"a\", \"b\" LIMIT 2",
         {"'1'", "'1'", "'1'", "'2'", "'2'"}},
        {"PostgreSQL",
         "CREATE TABLE t (a timestamp PRIMARY KEY)",
         "INSERT INTO t SELECT timestamp '2024-01-01' + g * interval '1 hour' FROM generate_series(5, 1, -1) g",
         " ORDER BY \"a\" LIMIT 2 OFFSET 2",
         {"'2024-01-01 01", "'2024-01-01 02", "'2024-01-01 03", "'2024-01-01 04", "'2024-01-01 05"}},
    };
    for (const Case &c : cases) {
        IO_SCRATCH(db, c.engine);
        const bool pg = c.engine == "PostgreSQL";
        db->exec(c.create);
        db->exec(c.insert);
        QTemporaryDir dir;
        const Dump run = backup(db->profile, pg ? "public" : db->database, dir.path(), [](native_backup::Request &r) {
            r.pageSize = 2;
            r.includeStructure = false;
        });
        ASSERT_FALSE(run.out.failed) << run.log.join('\n');
        QStringList pages;
        const QString from = pg ? "SELECT * FROM \"public\".\"t\"" : "SELECT * FROM `" + db->database + "`.`t`";
        for (const QString &sql : run.sent)
            if (sql.startsWith(from)) pages << sql.mid(from.size());
        ASSERT_EQ(pages.size(), 4) << c.create << '\n' << pages.join('\n');
        EXPECT_EQ(pages[1], c.pageTwo) << c.create;
        QStringList values, inserts;
        for (const QString &line : run.text.split('\n'))
            if (line.startsWith("INSERT INTO")) {
                inserts << line;
                const QString v = line.section(" VALUES (", 1);
                values << v.left(qMin(v.indexOf(", ") < 0 ? v.size() - 2 : v.indexOf(", "), c.order.value(values.size()).size()));
            }
        EXPECT_EQ(values, c.order) << c.create << '\n' << inserts.join('\n');
        EXPECT_EQ(QSet<QString>(inserts.begin(), inserts.end()).size(), 5) << c.create;
        EXPECT_EQ(run.log.last(), "✅ Selesai! 1 tabel di-export, semua terverifikasi lengkap") << c.create;
    }
}

TEST(NativeBackupWriter, ProblemsGiveTheirReasonsInTheVerdict) {
    IO_SCRATCH(db, "MariaDB");
    db->exec("CREATE TABLE b (id INT PRIMARY KEY)");
    db->exec("CREATE TABLE a (id INT PRIMARY KEY)");
    db->exec("INSERT INTO a VALUES (1), (2), (3)");
    db->exec("INSERT INTO b VALUES (1)");
    QTemporaryDir dir;
    // A page that loses a row (the first page of table a).
    auto hideRow = [](bool noSnapshot) -> Filter {
        return [noSnapshot](const QString &sql, const native_backup::Query &server) {
            if (noSnapshot && sql.startsWith("START TRANSACTION")) throw AppException("no snapshot here");
            Rows rows = server(sql);
            if (sql.contains(".`a` ORDER BY")) rows.removeFirst();
            return rows;
        };
    };
    struct Case {
        bool noSnapshot;
        QString reason;
    };
    for (const Case &c : {Case{false, "kemungkinan bug pagination atau tipe data tak terurut"},
                          Case{true, "data mungkin berubah saat backup (snapshot tidak aktif)"}}) {
        const Dump run = backup(db->profile, db->database, dir.path(), {}, hideRow(c.noSnapshot));
        ASSERT_FALSE(run.out.failed);
        EXPECT_EQ(run.out.problems, QStringList({"Tabel `a`: ditulis 2 dari 3 baris — " + c.reason}));
        EXPECT_TRUE(run.log.contains("  ❌ `a`: 2 / 3 baris tertulis — TIDAK LENGKAP"));
        EXPECT_TRUE(run.log.contains(QString::fromUtf8("⚠\xEF\xB8\x8F BACKUP TIDAK LENGKAP — 1/2 tabel OK, 1 masalah:")))
            << run.log.join('\n');
        EXPECT_EQ(run.log.contains("🔒 Snapshot konsisten aktif — data tidak berubah selama backup"), !c.noSnapshot);
        // the incomplete file is still complete in itself and under its final name
        EXPECT_TRUE(run.out.path.endsWith(".sql"));
        EXPECT_TRUE(run.text.endsWith("SET FOREIGN_KEY_CHECKS = 1;\n"));
    }

    // An empty structure answer with data off: no table counts complete.
    const Dump empty = backup(
        db->profile, db->database, dir.path(), [](native_backup::Request &r) { r.includeData = false; },
        [](const QString &sql, const native_backup::Query &server) {
            return sql.startsWith("SHOW CREATE TABLE") && sql.endsWith(".`b`") ? Rows() : server(sql);
        });
    EXPECT_TRUE(empty.log.contains("  ⚠ DDL kosong (b) — tabel mungkin tidak akan dibuat saat restore"));
    EXPECT_TRUE(empty.log.contains(QString::fromUtf8("⚠\xEF\xB8\x8F BACKUP TIDAK LENGKAP — 0/2 tabel OK, 1 masalah:")))
        << empty.log.join('\n');

    // A filter keeps the session's list order, whatever order it was chosen in.
    const Dump filtered = backup(db->profile, db->database, dir.path(), [](native_backup::Request &r) {
        r.selectedTables = {"b", "a"};
    });
    EXPECT_EQ(filtered.log.filter("  → "), QStringList({"  → a (1/2)", "  → b (2/2)"}));
    EXPECT_TRUE(filtered.log.contains("🎯 Filter tabel aktif: 2 dari 2 tabel"));

    // No table left: the file still has its header and trailer.
    const Dump none = backup(db->profile, db->database, dir.path(), [](native_backup::Request &r) { r.selectedTables = {"zz"}; });
    EXPECT_EQ(none.log.last(), "✅ Selesai! 0 tabel di-export, semua terverifikasi lengkap");
    EXPECT_TRUE(none.text.startsWith("/*\n Wrenfold Premium Dump SQL\n"));
}

TEST(NativeBackupWriter, FailedRunsLeaveNoFileAndCompressionKeepsTheSqlOnFailure) {
    IO_SCRATCH(db, "MariaDB");
    db->exec("CREATE TABLE a (id INT PRIMARY KEY)");
    db->exec("CREATE TABLE b (id INT PRIMARY KEY)");
    db->exec("INSERT INTO a VALUES (1)");
    QTemporaryDir dir;
    const QString folder = dir.filePath("nested/out");

    // Cancelled inside the first table's rows, after the header: nothing under any name.
    int tables = 0;
    std::shared_ptr<BaseSession> session(SessionFactory::create("MariaDB").release());
    native_backup::Request r;
    r.scope = native_backup::scopeFor(db->profile, db->database);
    r.engine = "MariaDB";
    r.outputDir = folder;
    r.local = kAt;
    QStringList log;
    native_backup::Hooks hooks;
    hooks.log = [&](const QString &line, LogType) {
        log << line;
        if (line.startsWith("  → ")) ++tables;
    };
    hooks.cancelled = [&] { return tables >= 1; };
    const native_backup::Outcome failed = native_backup::run(*session, r, hooks);
    EXPECT_TRUE(failed.failed);
    EXPECT_TRUE(log.last().startsWith("❌ Error: ")) << log.join('\n');
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList());

    // Compressed: the ".gz" passes gzip -t and inflates to the plain dump.
    const Dump plain = backup(db->profile, db->database, folder);
    QFile::remove(plain.out.path);
    const Dump gz = backup(db->profile, db->database, folder, [](native_backup::Request &q) { q.compress = true; });
    ASSERT_TRUE(gz.out.path.endsWith(".sql.gz"));
    EXPECT_TRUE(ProcessRunner::runSync("gzip", {"-t", gz.out.path}, {.timeoutMs = 30000}).ok());
    EXPECT_EQ(gz.text, plain.text);
    EXPECT_TRUE(gz.log.contains("Output : " + folder + "/" + db->database + "_2026-03-05_14-07.sql"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({QFileInfo(gz.out.path).fileName()}));
    QFile::remove(gz.out.path);

    // A ".gz" that cannot be made (a folder in its place) keeps the ".sql".
    ASSERT_TRUE(QDir(folder).mkdir(db->database + "_2026-03-05_14-07.sql.gz"));
    const Dump kept = backup(db->profile, db->database, folder, [](native_backup::Request &q) { q.compress = true; });
    EXPECT_TRUE(kept.out.path.endsWith(".sql")) << kept.out.path;
    EXPECT_FALSE(kept.log.filter("⚠ Gagal kompres — memakai file .sql: ").isEmpty());
}

TEST(NativeBackupWriter, PostgresDumpRestoresWithSequencesAndIdentity) {
    IO_SCRATCH(db, "PostgreSQL");
    IO_SCRATCH(copy, "PostgreSQL");
    db->exec("CREATE TABLE parent (id serial PRIMARY KEY, name text)");
    db->exec("CREATE TABLE child (id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY, parent int REFERENCES parent (id), "
             "note text)");
    db->exec("CREATE TABLE later (id int GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, v text)");
    db->exec("INSERT INTO parent (name) VALUES ('a'), ('b'), ('c')");
    db->exec("INSERT INTO child (parent, note) VALUES (1, 'x'), (3, 'y')");
    db->exec("INSERT INTO later (v) VALUES ('p'), ('q')");
    db->exec("CREATE VIEW kids AS SELECT c.id, p.name FROM child c JOIN parent p ON p.id = c.parent");
    QTemporaryDir dir;
    const Dump run = backup(db->profile, "public", dir.path());
    ASSERT_FALSE(run.out.failed) << run.log.join('\n');
    ASSERT_EQ(restoreWithClient(*copy, copy->pgDatabase, run.out.path), "") << run.text;
    for (const QString &t : QStringList{"parent", "child", "later", "kids"}) {
        const QString sum = "SELECT count(*)::text || ':' || coalesce(md5(string_agg(x::text, ',' ORDER BY x::text)), '') AS s FROM " + t + " x";
        EXPECT_EQ(copy->query(sum).first().text("s"), db->query(sum).first().text("s")) << t;
    }
    copy->exec("INSERT INTO parent (name) VALUES ('d')");
    copy->exec("INSERT INTO child (parent, note) VALUES (2, 'z')");
    copy->exec("INSERT INTO later (v) VALUES ('r')");
    EXPECT_EQ(copy->query("SELECT max(id)::text AS m FROM parent").first().text("m"), "4");
    EXPECT_EQ(copy->query("SELECT max(id)::text AS m FROM child").first().text("m"), "3");
    EXPECT_EQ(copy->query("SELECT max(id)::text AS m FROM later").first().text("m"), "3");
    EXPECT_EQ(copy->query("SELECT pg_get_serial_sequence('parent', 'id') AS s").first().text("s"), "public.parent_id_seq");
}

TEST(NativeBackupWriter, MariaDbDumpRestoresAndViewsStayViews) {
    IO_SCRATCH(db, "MariaDB");
    IO_SCRATCH(copy, "MariaDB");
    db->exec("CREATE TABLE parent (id INT AUTO_INCREMENT PRIMARY KEY, name TEXT)");
    db->exec("CREATE TABLE child (id INT AUTO_INCREMENT PRIMARY KEY, parent INT, FOREIGN KEY (parent) REFERENCES parent (id))");
    db->exec("INSERT INTO parent (name) VALUES ('a'), ('b'), ('it''s \\\\')");
    db->exec("INSERT INTO child (parent) VALUES (1), (3)");
    db->exec("CREATE VIEW kids AS SELECT c.id, p.name FROM child c JOIN parent p ON p.id = c.parent");
    QTemporaryDir dir;
    const Dump run = backup(db->profile, db->database, dir.path());
    ASSERT_FALSE(run.out.failed) << run.log.join('\n');
    EXPECT_FALSE(run.text.contains("Records of kids"));
    EXPECT_EQ(run.log.filter("  → "), QStringList({"  → child (1/2)", "  → parent (2/2)"}));
    ASSERT_EQ(restoreWithClient(*copy, copy->database, run.out.path), "");
    for (const QString &t : QStringList{"parent", "child", "kids"}) {
        const QString sum = "SELECT CONCAT(COUNT(*), ':', COALESCE(MD5(GROUP_CONCAT(CONCAT_WS('|', id, name) ORDER BY id)), '')) AS s "
                            "FROM " ;
        const QString cols = t == QLatin1String("child") ? "SELECT CONCAT(COUNT(*), ':', COALESCE(MD5(GROUP_CONCAT(CONCAT_WS('|', id, parent) ORDER BY id)), '')) AS s FROM " : sum;
        EXPECT_EQ(copy->query(cols + t).first().text("s"), db->query(cols + t).first().text("s")) << t;
    }
    EXPECT_EQ(copy->query("SELECT TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'kids'")
                  .first()
                  .text("TABLE_TYPE"),
              "VIEW");
    copy->exec("INSERT INTO parent (name) VALUES ('d')");
    EXPECT_EQ(copy->query("SELECT MAX(id) AS m FROM parent").first().text("m"), "4");
}

TEST(NativeBackupWriter, PostgresNameIsASchemaOrADatabaseByTheProfile) {
    IO_SCRATCH(db, "PostgreSQL");
    db->exec("CREATE SCHEMA sales");
    db->exec("CREATE TABLE sales.orders (id int PRIMARY KEY)");
    db->exec("CREATE TABLE sales.items (id int PRIMARY KEY)");
    db->exec("CREATE TABLE public.notes (id int PRIMARY KEY)");
    db->exec("INSERT INTO sales.orders VALUES (1), (2)");
    QTemporaryDir dir;
    ConnectionProfile browseAll = db->profile;
    browseAll.dbName.reset();
    struct Case {
        ConnectionProfile profile;
        QString chosen;
        QStringList tables;
    };
    const Case cases[] = {
        {db->profile, "sales", {"items", "orders"}},
        {browseAll, db->pgDatabase, {"public.notes", "sales.items", "sales.orders"}},
    };
    for (const Case &c : cases) {
        const native_backup::Scope scope = native_backup::scopeFor(c.profile, c.chosen);
        auto session = iotest::connect(scope.connectAs);
        EXPECT_EQ(native_backup::listTables(*session, native_backup::sessionQuery(*session), scope), c.tables) << c.chosen;
        wait(session->dispose());
        const Dump all = backup(c.profile, c.chosen, dir.path());
        EXPECT_EQ(all.log.filter("  → ").size(), c.tables.size()) << all.log.join('\n');
        EXPECT_EQ(all.log.last(), "✅ Selesai! " + QString::number(c.tables.size()) + " tabel di-export, semua terverifikasi lengkap");
        const QString orders = c.tables.last();
        const Dump one = backup(c.profile, c.chosen, dir.path(), [&](native_backup::Request &r) { r.selectedTables = {orders}; });
        EXPECT_EQ(one.log.filter("  → "), QStringList({"  → " + orders + " (1/1)"}));
        EXPECT_TRUE(one.text.contains("INSERT INTO \"sales\".\"orders\" (\"id\") VALUES ('2');"));
        QFile::remove(one.out.path);
    }
}

} // namespace native_backup_writer_test
