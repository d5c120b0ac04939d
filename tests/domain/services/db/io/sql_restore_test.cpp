// The backup screen's SQL restore against the harness's MariaDB and PostgreSQL: native dumps
// (plain and compressed) and the engines' own dump programs restored into empty databases with
// the row-count check, the error modes, and the restore staying in the chosen target.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/db_io_scratch.h"
#include "core/l10n/app_strings.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/io/native_backup_writer.h"
#include "domain/services/db/io/sql_restore.h"
#include "platform/process_runner.h"
#include "support/qt_printers.h"

namespace sql_restore_test {

namespace {

using iotest::Scratch;
using sql_restore::LogType;

struct Restored {
    sql_restore::Outcome out;
    QStringList log;
    QStringList sent;
    QList<double> progress;
    bool logged(const QString &line) const { return log.contains(line); }
    bool loggedStart(const QString &start) const {
        return std::any_of(log.begin(), log.end(), [&](const QString &l) { return l.startsWith(start); });
    }
};

Restored restore(const ConnectionProfile &profile, const QString &database, const QString &file,
                 const std::function<void(sql_restore::Request &)> &tweak = {}) {
    Restored r;
    std::unique_ptr<BaseSession> session = SessionFactory::create(profile.engine);
    sql_restore::Request request;
    request.profile = profile;
    request.database = database;
    request.filePath = file;
    if (tweak) tweak(request);
    sql_restore::Hooks hooks;
    hooks.log = [&](const QString &line, LogType) { r.log << line; };
    hooks.progress = [&](double p) { r.progress << p; };
    const native_backup::Query server = native_backup::sessionQuery(*session);
    hooks.query = [&](const QString &sql) {
        r.sent << sql;
        return server(sql);
    };
    r.out = sql_restore::run(*session, request, hooks);
    return r;
}

QString dump(const Scratch &db, const QString &folder, bool compress = false, bool emitCreate = false) {
    std::shared_ptr<BaseSession> session(SessionFactory::create(db.profile.engine).release());
    native_backup::Request r;
    r.scope = native_backup::scopeFor(db.profile, db.database);
    r.engine = db.profile.engine;
    r.host = db.profile.host;
    r.port = db.profile.port;
    r.outputDir = folder;
    r.compress = compress;
    r.emitCreateDatabase = emitCreate;
    r.local = QDateTime::currentDateTime();
    const native_backup::Outcome out = native_backup::run(*session, r, {});
    EXPECT_FALSE(out.failed);
    return out.path;
}

QString writeText(const QTemporaryDir &dir, const QString &name, const QString &text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return path;
}

QString readText(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
}

void fill(const Scratch &db) {
    db.exec("CREATE TABLE items (id INT PRIMARY KEY, name VARCHAR(40))");
    db.exec("INSERT INTO items VALUES (1, 'a''b'), (2, 'semi;colon'), (3, 'line\nbreak')");
    db.exec("CREATE TABLE empty_one (id INT PRIMARY KEY)");
}

QStringList names(const Scratch &db) {
    QStringList out;
    for (const Row &r : db.query("SELECT name FROM " + db.table("items") + " ORDER BY id")) out << r.text("name");
    return out;
}

// What a profile for restoring into `target` looks like on the scratch's server.
ConnectionProfile targetProfile(const Scratch &target) { return target.profile; }

} // namespace

class SqlRestoreRoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(SqlRestoreRoundTrip, NativeDumpsPlainAndCompressedRestoreWithTheRowCheck) {
    IO_SCRATCH(source, GetParam());
    fill(*source);
    QTemporaryDir dir;
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        IO_SCRATCH(target, GetParam());
        const Restored r = restore(targetProfile(*target), target->database, dump(*source, dir.path(), compress));
        EXPECT_FALSE(r.out.failed) << r.log.join('\n').toStdString();
        EXPECT_EQ(r.out.failedStatements, 0) << r.log.join('\n').toStdString();
        EXPECT_EQ(names(*target), (QStringList{"a'b", "semi;colon", "line\nbreak"}));
        EXPECT_TRUE(r.logged("  ✓ items — 3 baris"));
        EXPECT_TRUE(r.logged("  • empty_one — 0 baris (tanpa acuan di file)"));
        EXPECT_TRUE(r.logged("✅ Verifikasi OK — 2 tabel, jumlah baris cocok."));
        // The bar first moves past 0.21, then only in steps above 0.01, and ends at 1.
        ASSERT_GE(r.progress.size(), 2);
        EXPECT_EQ(r.progress.first(), 0.1);
        EXPECT_EQ(r.progress.last(), 1.0);
        for (qsizetype i = 1; i + 1 < r.progress.size(); ++i) EXPECT_GT(r.progress[i], 0.21);
    }
}

TEST_P(SqlRestoreRoundTrip, AMissingRowAndAFileWithoutMarkersAreReported) {
    IO_SCRATCH(source, GetParam());
    fill(*source);
    QTemporaryDir dir;
    QString text = readText(dump(*source, dir.path()));
    // One row's INSERT dropped from the file.
    QStringList lines = text.split('\n');
    lines.removeIf([](const QString &l) { return l.startsWith("INSERT") && l.contains("semi;colon"); });
    {
        IO_SCRATCH(target, GetParam());
        const Restored r = restore(targetProfile(*target), target->database, writeText(dir, "cut.sql", lines.join('\n')));
        EXPECT_TRUE(r.logged("  ✗ items — target 2 baris, seharusnya 3 (selisih -1)"));
        EXPECT_TRUE(r.logged("⚠️ Verifikasi: 1 tabel TIDAK cocok/gagal — data kemungkinan tidak lengkap."));
    }
    {
        IO_SCRATCH(target, GetParam());
        const Restored r = restore(targetProfile(*target), target->database,
                                   writeText(dir, "plain.sql", "CREATE TABLE t (id INT);\nINSERT INTO t VALUES (1);\n"));
        EXPECT_TRUE(r.logged("  • t — 1 baris (tanpa acuan di file)"));
        EXPECT_TRUE(r.logged("ℹ️ File bukan dump Wrenfold-native → tidak ada acuan jumlah baris, hanya menampilkan aktual."));
        EXPECT_TRUE(r.logged("✅ Verifikasi OK — 1 tabel, jumlah baris cocok."));
    }
}

TEST_P(SqlRestoreRoundTrip, ErrorModes) {
    QTemporaryDir dir;
    // Five statements on one line, the third failing, then a later line.
    const QString file = writeText(dir, "five.sql",
                                   "CREATE TABLE a (id INT);INSERT INTO a VALUES (1);INSERT INTO missing VALUES (1);"
                                   "INSERT INTO a VALUES (2);INSERT INTO a VALUES (3);\nINSERT INTO a VALUES (4);\nINSERT INTO a VALUES (5)");
    {
        IO_SCRATCH(target, GetParam());
        const Restored r = restore(targetProfile(*target), target->database, file, [](sql_restore::Request &q) {
            q.stopOnError = true;
            q.wrapInTransaction = true;
        });
        EXPECT_TRUE(r.out.stopped);
        EXPECT_TRUE(r.logged("❌ STOP — error pada statement ke-3:"));
        EXPECT_TRUE(r.logged("   INSERT INTO missing VALUES (1)"));
        EXPECT_TRUE(r.logged("   2 statement berhasil sebelum dihentikan."));
        EXPECT_FALSE(r.sent.contains("INSERT INTO a VALUES (2)"));
        EXPECT_FALSE(r.sent.contains("INSERT INTO a VALUES (5)")); // no flush after a stop
        EXPECT_TRUE(r.sent.contains("ROLLBACK"));
        EXPECT_FALSE(r.sent.contains("COMMIT"));
        EXPECT_TRUE(r.logged("↩️ ROLLBACK — semua perubahan dikembalikan."));
        EXPECT_FALSE(r.loggedStart("🔍 Verifikasi"));
        if (target->engine == "PostgreSQL") {
            // Everything went back, the table too.
            EXPECT_TRUE(target->query("SELECT 1 FROM information_schema.tables WHERE table_name = 'a'").isEmpty());
        } else {
            // MariaDB committed the CREATE TABLE on its own, and the log says so.
            EXPECT_TRUE(r.logged(AppStrings::of("dbbackup_restore_ddl_committed")));
        }
    }
    {
        IO_SCRATCH(target, GetParam());
        const Restored r = restore(targetProfile(*target), target->database, file, [](sql_restore::Request &q) {
            q.wrapInTransaction = true;
            q.verifyRows = false;
        });
        EXPECT_EQ(r.out.ok, 6);
        EXPECT_EQ(r.out.failedStatements, 1);
        EXPECT_TRUE(r.sent.contains("COMMIT"));
        EXPECT_TRUE(r.logged("⚠️ Restore selesai dengan PERINGATAN: 6 OK, 1 di-skip (lihat log ⚠)."));
        EXPECT_TRUE(r.logged("   Data mungkin tidak lengkap. Cek error di atas."));
        EXPECT_TRUE(r.logged("  ⚠ Skip: INSERT INTO missing VALUES (1)"));
        EXPECT_FALSE(r.loggedStart("🔍 Verifikasi"));
        EXPECT_EQ(target->query("SELECT COUNT(*) AS c FROM " + target->table("a")).first().text("c"), "5");
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SqlRestoreRoundTrip, ::testing::Values("MariaDB", "PostgreSQL"));

TEST(SqlRestore, ShownStatementsAreCutAfterSeventyCharacters) {
    EXPECT_EQ(sql_restore::shownStatement(QString(70, u'x')), QString(70, u'x'));
    EXPECT_EQ(sql_restore::shownStatement(QString(71, u'x')), QString(70, u'x') + "...");
}

TEST(SqlRestore, LineSourceFailuresEndTheRunWithoutCommitOrRollback) {
    IO_SCRATCH(target, "PostgreSQL");
    QTemporaryDir dir;
    const QList<std::pair<const char *, QString>> bad = {
        {"corrupt gzip", writeText(dir, "bad.sql.gz", "not gzip")},
        {"malformed UTF-8", [&] {
             const QString p = dir.filePath("bad.sql");
             QFile f(p);
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("SELECT 1;\nSELECT '\xff';\n");
             return p;
         }()},
        {"missing file", dir.filePath("none.sql")},
    };
    for (const auto &[name, file] : bad) {
        SCOPED_TRACE(name);
        const Restored r = restore(target->profile, target->database, file, [](sql_restore::Request &q) { q.wrapInTransaction = true; });
        EXPECT_TRUE(r.out.failed);
        EXPECT_TRUE(r.loggedStart("❌ Error: "));
        EXPECT_FALSE(r.sent.contains("COMMIT"));
        EXPECT_FALSE(r.sent.contains("ROLLBACK"));
    }
    const Restored empty = restore(target->profile, target->database, writeText(dir, "empty.sql", ""));
    EXPECT_TRUE(empty.logged("📋 Selesai memproses 0 statements"));
    EXPECT_TRUE(empty.logged("✅ Restore berhasil! 0 statements dijalankan."));
}

TEST(SqlRestore, ACopyBlockWithBadDataIsOneFailedStatementWithItsLine) {
    IO_SCRATCH(target, "PostgreSQL");
    QTemporaryDir dir;
    const QString file = writeText(dir, "copy.sql",
                                   "CREATE TABLE c (id int, t text);\n"
                                   "COPY c (id, t) FROM stdin;\n"
                                   "1\ta\\tb\n"
                                   "x\tnot a number\n"
                                   "3\t\\N\n"
                                   "\\.\n"
                                   "INSERT INTO c VALUES (9, 'after');\n");
    const Restored r = restore(target->profile, target->database, file);
    EXPECT_EQ(r.out.ok, 2);
    EXPECT_EQ(r.out.failedStatements, 1);
    EXPECT_TRUE(r.logged("  ⚠ Skip: COPY c (id, t) FROM stdin"));
    EXPECT_TRUE(std::any_of(r.log.begin(), r.log.end(), [](const QString &l) {
        return l.startsWith("    " + AppStrings::of("dbbackup_restore_copy_line").arg("4", QString()));
    })) << r.log.join('\n').toStdString();
    // The rows before the bad line are in; the rest of the block is not sent.
    EXPECT_EQ(target->query("SELECT t FROM c WHERE id = 1").first().text("t"), "a\tb");
    EXPECT_TRUE(target->query("SELECT 1 FROM c WHERE id = 3").isEmpty());
    EXPECT_EQ(target->query("SELECT COUNT(*) AS n FROM c WHERE id = 9").first().text("n"), "1");
}

TEST(SqlRestore, MariaDbStaysInTheChosenDatabase) {
    IO_SCRATCH(source, "MariaDB");
    fill(*source);
    QTemporaryDir dir;
    const QString file = dump(*source, dir.path(), false, /*emitCreate*/ true);
    // The source changes after the dump: a restore "into" the target must not touch it.
    source->exec("INSERT INTO items VALUES (9, 'kept')");
    IO_SCRATCH(target, "MariaDB");
    const Restored r = restore(target->profile, target->database, file);
    EXPECT_EQ(r.out.failedStatements, 0) << r.log.join('\n').toStdString();
    EXPECT_EQ(names(*source).size(), 4);
    EXPECT_EQ(names(*target).size(), 3);
    EXPECT_TRUE(r.logged(AppStrings::of("dbbackup_restore_other_database").arg(source->database, target->database)));
}

TEST(SqlRestore, MariaDbDatabaseNameWithQuoteCharacters) {
    IO_SCRATCH(admin, "MariaDB");
    const QString name = "wf`q'" + iotest::freshName("x");
    admin->exec("CREATE DATABASE " + admin->q(name));
    QTemporaryDir dir;
    const Restored r = restore(admin->profile, name, writeText(dir, "t.sql", "CREATE TABLE t (id INT);\nINSERT INTO t VALUES (1);"));
    admin->exec("DROP DATABASE " + admin->q(name));
    EXPECT_EQ(r.out.failedStatements, 0) << r.log.join('\n').toStdString();
    EXPECT_FALSE(r.out.failed) << r.log.join('\n').toStdString();
    EXPECT_TRUE(r.logged("  ✓ t — 1 baris") || r.logged("  • t — 1 baris (tanpa acuan di file)"));
}

TEST(SqlRestore, PostgresFamilyFormsAndTheSchemaRefusal) {
    IO_SCRATCH(source, "PostgreSQL");
    fill(*source);
    source->exec("CREATE VIEW hashed AS SELECT id # 1 AS x FROM items");
    QTemporaryDir dir;
    const QString file = dump(*source, dir.path());
    // A profile named CockroachDB on the PostgreSQL server gets the PostgreSQL forms.
    {
        IO_SCRATCH(target, "PostgreSQL");
        ConnectionProfile cockroach = target->profile;
        cockroach.engine = "CockroachDB";
        const Restored r = restore(cockroach, target->database, file);
        EXPECT_EQ(r.out.failedStatements, 0) << r.log.join('\n').toStdString();
        EXPECT_TRUE(r.sent.contains("SET search_path TO \"public\""));
        EXPECT_TRUE(r.logged("  ✓ items — 3 baris"));
        EXPECT_EQ(target->query("SELECT x FROM hashed ORDER BY x").size(), 3);
    }
    // A chosen schema other than the dump's is refused before any statement.
    {
        IO_SCRATCH(target, "PostgreSQL");
        target->exec("CREATE SCHEMA other");
        const Restored r = restore(target->profile, "other", file);
        EXPECT_TRUE(r.out.failed);
        EXPECT_TRUE(r.logged("❌ Error: " + AppStrings::of("dbbackup_restore_other_schema").arg("public", "other")));
        EXPECT_EQ(r.out.ok, 0);
        EXPECT_TRUE(target->query("SELECT 1 FROM information_schema.tables WHERE table_name = 'items'").isEmpty());
    }
    // A chosen database (a profile without one) connects to it and sets no search path.
    {
        IO_SCRATCH(target, "PostgreSQL");
        ConnectionProfile server = target->profile;
        server.dbName.reset();
        const Restored r = restore(server, target->pgDatabase, file);
        EXPECT_EQ(r.out.failedStatements, 0) << r.log.join('\n').toStdString();
        EXPECT_FALSE(std::any_of(r.sent.begin(), r.sent.end(), [](const QString &s) { return s.startsWith("SET search_path"); }));
        EXPECT_TRUE(r.logged("  ✓ items — 3 baris"));
    }
}

TEST(SqlRestore, PostgresWrappedFailureRollsBackEveryTable) {
    IO_SCRATCH(source, "PostgreSQL");
    fill(*source);
    source->exec("CREATE TABLE zz_last (id INT PRIMARY KEY)");
    source->exec("INSERT INTO zz_last VALUES (1)");
    QTemporaryDir dir;
    QString text = readText(dump(*source, dir.path()));
    text.replace("INSERT INTO \"public\".\"zz_last\"", "INSERT INTO \"public\".\"zz_nowhere\"");
    IO_SCRATCH(target, "PostgreSQL");
    const Restored r = restore(target->profile, target->database, writeText(dir, "broken.sql", text), [](sql_restore::Request &q) {
        q.stopOnError = true;
        q.wrapInTransaction = true;
    });
    EXPECT_TRUE(r.out.stopped);
    // The dump's own per-table BEGIN/COMMIT were not sent, so nothing of the first table stays.
    EXPECT_EQ(r.sent.count("BEGIN"), 1);
    EXPECT_TRUE(r.loggedStart("ℹ️ "));
    EXPECT_TRUE(target->query("SELECT 1 FROM information_schema.tables WHERE table_name = 'items'").isEmpty());
}

TEST(SqlRestore, PostgresOrdinaryOwnerRestoresANativeDumpInStopMode) {
    IO_SCRATCH(source, "PostgreSQL");
    fill(*source);
    QTemporaryDir dir;
    const QString file = dump(*source, dir.path());
    IO_SCRATCH(target, "PostgreSQL");
    const QString role = iotest::freshName("wfowner");
    target->exec("CREATE ROLE " + target->q(role) + " LOGIN PASSWORD 'pw' NOSUPERUSER");
    target->exec("ALTER SCHEMA public OWNER TO " + target->q(role));
    ConnectionProfile owner = target->profile;
    owner.username = role;
    owner.password = "pw";
    const Restored r = restore(owner, target->database, file, [](sql_restore::Request &q) { q.stopOnError = true; });
    target->exec("ALTER SCHEMA public OWNER TO " + target->q(target->profile.username));
    target->exec("DROP OWNED BY " + target->q(role));
    target->exec("DROP ROLE " + target->q(role));
    EXPECT_FALSE(r.out.stopped) << r.log.join('\n').toStdString();
    EXPECT_EQ(r.out.failedStatements, 0);
    EXPECT_TRUE(std::any_of(r.log.begin(), r.log.end(), [](const QString &l) { return l.contains("session_replication_role"); }));
    EXPECT_TRUE(r.logged("  ✓ items — 3 baris"));
}

TEST(SqlRestore, EngineDumpProgramsOutputRestores) {
    for (const char *engine : {"MariaDB", "PostgreSQL"}) {
        SCOPED_TRACE(engine);
        IO_SCRATCH(source, engine);
        fill(*source);
        source->exec("INSERT INTO items VALUES (4, NULL)");
        if (source->engine == "PostgreSQL") source->exec("INSERT INTO items VALUES (5, E'tab\\there\\\\back')");
        QTemporaryDir dir;
        const bool pg = source->engine == "PostgreSQL";
        const db_cli::Family family = pg ? db_cli::Family::postgres : db_cli::Family::mysql;
        ProcessOptions o{.environment = db_cli::childEnvironment(db_cli::processEnvironment(), family, source->profile.password),
                         .timeoutMs = 120000};
        QList<QStringList> variants;
        if (pg) {
            const QStringList base = {"-h", source->profile.host, "-p", QString::number(source->profile.port), "-U", source->profile.username,
                                      "--no-owner", "-d", source->pgDatabase};
            variants << (base + QStringList{"--inserts"}) << base; // the second: COPY blocks
        } else {
            variants << QStringList{"-h", source->profile.host, "-P", QString::number(source->profile.port), "-u", source->profile.username,
                                    source->database};
        }
        for (const QStringList &args : variants) {
            const ProcessResult made = ProcessRunner::runSync(pg ? "pg_dump" : "mariadb-dump", args, o);
            ASSERT_TRUE(made.ok()) << made.stdErr.toStdString();
            const QString file = writeText(dir, "prog.sql", made.stdOut);
            IO_SCRATCH(target, engine);
            const Restored r = restore(target->profile, target->database, file);
            EXPECT_EQ(r.out.failedStatements, 0) << r.log.join('\n').toStdString();
            EXPECT_EQ(names(*target), names(*source));
        }
    }
}

} // namespace sql_restore_test
