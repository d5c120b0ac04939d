// The databases' own programs through the command lines the explorer composes: dumps and
// restores on this machine and on the harness's SSH server, failures reported as failures;
// and the CSV and JSON table export and import.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/db_cli_runner.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/io/db_io_scratch.h"
#include "domain/services/db/io/sql_dump_export.h"
#include "domain/services/db/io/sql_dump_import.h"
#include "domain/services/db/io/table_io_jobs.h"
#include "domain/services/db/session_roads.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "platform/process_runner.h"
#include "support/test_env.h"

namespace db_cli_roundtrip_test {

namespace {

using namespace db_cli;
using iotest::Scratch;

QString showRows(const Rows &rows) {
    QStringList out;
    for (const Row &r : rows) {
        QStringList parts;
        for (const auto &[k, v] : r.entries()) parts << k + "=" + (v.isNull() ? QString("NULL") : v.toString());
        out << parts.join(", ");
    }
    return out.join("\n");
}

void fill(const Scratch &db) {
    db.exec("CREATE TABLE " + db.table("items") + " (id INT PRIMARY KEY, name VARCHAR(200), code VARCHAR(20), note TEXT)");
    db.exec("INSERT INTO " + db.table("items") +
            " (id, name, code, note) VALUES "
            "(1, 'O''Reilly, \"quoted\"', '007', 'two\nlines'), (2, '', NULL, 'cr\ronly'), "
            "(3, 'plain', '123456789012345678', NULL)");
    if (db.engine == "MariaDB")
        db.exec("INSERT INTO " + db.table("items") + " VALUES (4, 'C:\\\\dir', 'x', _utf8mb4'Grüße 🚀')");
    else
        db.exec("INSERT INTO " + db.table("items") + " VALUES (4, 'C:\\dir', 'x', 'Grüße 🚀')");
}

const char *kItems = "SELECT id, name, code, note FROM %1 ORDER BY id";

ProcessResult bash(const QString &command, const QMap<QString, QString> &env) {
    return ProcessRunner::runSync("/bin/bash", {"-c", command}, {.environment = env, .timeoutMs = 120000});
}

Target targetOf(const Scratch &db) {
    Target t = db_cli::targetOf(db.profile);
    return t;
}

class CommandLineRoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(CommandLineRoundTrip, DumpAndRestoreLocally) {
    const QString engine = GetParam();
    IO_SCRATCH(source, engine);
    IO_SCRATCH(copy, engine);
    fill(*source);
    const Family family = *familyFor(engine);
    QTemporaryDir dir;
    for (bool compress : {false, true}) {
        if (compress) copy->exec("DROP TABLE " + copy->table("items"));
        const QString file = db_io::sqlDumpPath(dir.path(), source->database, compress ? "gz" : "plain", compress);
        const QString dump =
            localDumpCommand(family, dumpName(family), targetOf(*source), {source->database, {}, false, false, compress}, file);
        ProcessResult r = bash(dump, childEnvironment(processEnvironment(), family, source->profile.password));
        ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
        ASSERT_TRUE(QFile::exists(file));
        const QString restore = localRestoreCommand(family, clientName(family), targetOf(*copy), {copy->database, file});
        r = bash(restore, childEnvironment(processEnvironment(), family, copy->profile.password));
        ASSERT_EQ(r.exitCode, 0) << restore.toStdString() << "\n" << r.stdErr.toStdString();
        EXPECT_EQ(showRows(copy->query(QString(kItems).arg(copy->table("items")))),
                  showRows(source->query(QString(kItems).arg(source->table("items")))));
    }
}

TEST_P(CommandLineRoundTrip, AFailingRestoreFailsAndStopsThere) {
    const QString engine = GetParam();
    IO_SCRATCH(db, engine);
    const Family family = *familyFor(engine);
    QTemporaryDir dir;
    const QString file = dir.filePath("broken.sql");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE before_error (a INT);\nTHIS IS NOT SQL;\nCREATE TABLE after_error (a INT);\n");
    f.close();
    for (bool compressed : {false, true}) {
        QString path = file;
        if (compressed) {
            ASSERT_EQ(ProcessRunner::runSync("gzip", {"-kf", file}).exitCode, 0);
            path += ".gz";
        }
        const ProcessResult r = bash(localRestoreCommand(family, clientName(family), targetOf(*db), {db->database, path}),
                                     childEnvironment(processEnvironment(), family, db->profile.password));
        EXPECT_NE(r.exitCode, 0) << r.stdErr.toStdString();
        const QString exists = engine == "MariaDB"
                                   ? "SELECT COUNT(*) AS n FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + db->database +
                                         "' AND TABLE_NAME = 'after_error'"
                                   : "SELECT COUNT(*) AS n FROM pg_tables WHERE tablename = 'after_error'";
        EXPECT_EQ(db->query(exists).first().text("n"), "0") << "the restore stopped at the failure";
        db->exec("DROP TABLE " + db->table("before_error"));
    }
    // A damaged archive fails the pipe even though the loader reads an empty input happily.
    const QString bad = dir.filePath("bad.sql.gz");
    QFile b(bad);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("not gzip");
    b.close();
    const ProcessResult r = bash(localRestoreCommand(family, clientName(family), targetOf(*db), {db->database, bad}),
                                 childEnvironment(processEnvironment(), family, db->profile.password));
    EXPECT_NE(r.exitCode, 0);
}

// A mysqldump or pg_dump file restored by the built-in import, as when no client is installed.
TEST_P(CommandLineRoundTrip, ProgramDumpsLoadThroughTheNativeImport) {
    const QString engine = GetParam();
    IO_SCRATCH(source, engine);
    IO_SCRATCH(copy, engine);
    fill(*source);
    const Family family = *familyFor(engine);
    QTemporaryDir dir;
    const QString file = dir.filePath("prog.sql");
    ProcessResult r = bash(localDumpCommand(family, dumpName(family), targetOf(*source), {source->database}, file),
                           childEnvironment(processEnvironment(), family, source->profile.password));
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
    QStringList log;
    const auto imported =
        sql_dump::runImport(*copy->session, {engine, copy->database, file}, [&](const QString &l) { log << l; });
    EXPECT_FALSE(imported.error) << log.join('\n');
    EXPECT_EQ(showRows(copy->query(QString(kItems).arg(copy->table("items")))),
              showRows(source->query(QString(kItems).arg(source->table("items")))));
}

// The native dump's views restore whatever the order of their names: aa reads zz, which reads
// a table (on PostgreSQL through a function of the schema), into an empty database by the
// engine's own client and by the native import.
TEST_P(CommandLineRoundTrip, NativeDumpViewsRestoreInDependencyOrder) {
    const QString engine = GetParam();
    IO_SCRATCH(source, engine);
    IO_SCRATCH(byClient, engine);
    IO_SCRATCH(byImport, engine);
    source->exec("CREATE TABLE " + source->table("base") + " (id INT PRIMARY KEY, v VARCHAR(20))");
    source->exec("INSERT INTO " + source->table("base") + " VALUES (1, 'one'), (2, 'two')");
    if (engine == "PostgreSQL") {
        source->exec("CREATE FUNCTION twice(x int) RETURNS int LANGUAGE sql IMMUTABLE AS $$ SELECT x * 2 $$");
        source->exec("CREATE VIEW zz AS SELECT id, twice(id) AS d, v FROM base");
    } else {
        source->exec("CREATE VIEW " + source->table("zz") + " AS SELECT id, id * 2 AS d, v FROM " + source->table("base"));
    }
    source->exec("CREATE VIEW " + source->table("aa") + " AS SELECT d, v FROM " + source->table("zz") + " WHERE id = 2");
    const QString expected = "d=4, v=two";
    ASSERT_EQ(showRows(source->query("SELECT d, v FROM " + source->table("aa"))), expected);

    QTemporaryDir dir;
    const QString file = dir.filePath("views.sql");
    QStringList log;
    const auto exported = sql_dump::runExport(*source->session, {engine, "h", 1, source->database, file},
                                              [&](const QString &l) { log << l; });
    ASSERT_FALSE(exported.error) << log.join('\n').toStdString();
    QFile dump(file);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());

    const Family family = *familyFor(engine);
    const QString restore = localRestoreCommand(family, clientName(family), targetOf(*byClient), {byClient->database, file});
    const ProcessResult r = bash(restore, childEnvironment(processEnvironment(), family, byClient->profile.password));
    ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString() << "\n--- dump:\n" << text.toStdString();
    EXPECT_EQ(showRows(byClient->query("SELECT d, v FROM " + byClient->table("aa"))), expected);

    QStringList importLog;
    const auto imported =
        sql_dump::runImport(*byImport->session, {engine, byImport->database, file}, [&](const QString &l) { importLog << l; });
    EXPECT_EQ(imported.failed, 0) << importLog.join('\n').toStdString() << "\n--- dump:\n" << text.toStdString();
    EXPECT_EQ(showRows(byImport->query("SELECT d, v FROM " + byImport->table("aa"))), expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, CommandLineRoundTrip, ::testing::Values("MariaDB", "PostgreSQL"));

// The harness's sshd stands in for the database host: the programs run there and reach the
// servers on its loopback.
class SshRoundTrip : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previousKnownHosts = KnownHostsStore::instance()->filePath();
        KnownHostsStore::setInstanceFile(dir.filePath("known_hosts.json"));
        previousPrompt = HostKeyPrompt::defaultInstance();
        HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
        db_io::setRevealHandler([](const QString &) {});
    }
    void TearDown() override {
        db_io::setRevealHandler({});
        KnownHostsStore::setInstanceFile(previousKnownHosts);
        HostKeyPrompt::setDefaultInstance(previousPrompt);
    }
    static ConnectionProfile viaSsh(ConnectionProfile p, const testenv::Server &ssh) {
        sessiontest::routeThroughSsh(p, ssh);
        return p;
    }
    // Runs a blocking job off the UI thread, as the dialogs do (the host-key question needs it).
    static bool runJob(std::function<bool()> job) {
        bool failed = true;
        const QFuture<void> f = db_io::runJob([&] { failed = job(); });
        EXPECT_TRUE(async::waitFor(f, 180000));
        return failed;
    }
    QTemporaryDir dir;
    QString previousKnownHosts;
    std::shared_ptr<HostKeyPrompt> previousPrompt;
};

TEST_P(SshRoundTrip, ExportAndImportOnTheServer) {
    const QString engine = GetParam();
    WF_REQUIRE_SERVER(ssh, "sshd");
    IO_SCRATCH(source, engine);
    IO_SCRATCH(copy, engine);
    fill(*source);
    for (bool compress : {false, true}) {
        if (compress) copy->exec("DROP TABLE " + copy->table("items"));
        const QString file = db_io::sqlDumpPath(dir.path(), source->database, compress ? "gz" : "plain", compress);
        QStringList log;
        const bool exportFailed = runJob([&] {
            return runSshExport({viaSsh(source->profile, ssh), {source->database, {}, false, false, compress}, file},
                                [&](const QString &l) { log << l; });
        });
        ASSERT_FALSE(exportFailed) << log.join('\n');
        EXPECT_TRUE(log.contains("✅ Export selesai.")) << log.join('\n');
        for (const QString &l : log) EXPECT_FALSE(l.contains(source->profile.password)) << l;
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_FALSE(QFile::exists(file + ".partial"));

        log.clear();
        const bool importFailed = runJob([&] {
            return runSshImport({viaSsh(copy->profile, ssh), copy->database, file}, [&](const QString &l) { log << l; });
        });
        ASSERT_FALSE(importFailed) << log.join('\n');
        EXPECT_EQ(log.last(), "✅ Import selesai di server — data tersimpan di " + copy->database + ".");
        EXPECT_EQ(showRows(copy->query(QString(kItems).arg(copy->table("items")))),
                  showRows(source->query(QString(kItems).arg(source->table("items")))));
    }
}

TEST_P(SshRoundTrip, FailuresOnTheServerAreFailures) {
    const QString engine = GetParam();
    WF_REQUIRE_SERVER(ssh, "sshd");
    IO_SCRATCH(db, engine);
    const QString broken = dir.filePath("broken.sql");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE before_error (a INT);\nTHIS IS NOT SQL;\nCREATE TABLE after_error (a INT);\n");
    f.close();
    QStringList log;
    EXPECT_TRUE(runJob([&] {
        return runSshImport({viaSsh(db->profile, ssh), db->database, broken}, [&](const QString &l) { log << l; });
    }));
    EXPECT_TRUE(log.last().startsWith("❌ Import GAGAL (exit code ")) << log.join('\n');

    // A dump of a database that does not exist leaves no file.
    log.clear();
    const QString file = dir.filePath("missing.sql");
    EXPECT_TRUE(runJob([&] {
        return runSshExport({viaSsh(db->profile, ssh), {"no_such_db_here", {"t"}, false, false, false}, file},
                            [&](const QString &l) { log << l; });
    }));
    EXPECT_TRUE(log.last().startsWith("❌ Export GAGAL (exit code ")) << log.join('\n');
    EXPECT_FALSE(QFile::exists(file));

    // A wrong SSH password is an exception of the connection.
    log.clear();
    ConnectionProfile wrong = viaSsh(db->profile, ssh);
    wrong.useSshKey = false;
    wrong.sshPassword = ssh.password + "-no";
    EXPECT_TRUE(runJob([&] { return runSshImport({wrong, db->database, broken}, [&](const QString &l) { log << l; }); }));
    EXPECT_TRUE(log.last().startsWith("❌ Exception: ")) << log.join('\n');
}

INSTANTIATE_TEST_SUITE_P(Engines, SshRoundTrip, ::testing::Values("MariaDB", "PostgreSQL"));

class TableFilesRoundTrip : public ::testing::TestWithParam<const char *> {};

// Dates and timestamps in a CSV export read as the engine's own client writes them
// (mariadb -B, psql --csv in UTC), not in the sessions' common form.
TEST_P(TableFilesRoundTrip, CsvDatesAndTimesReadAsTheClientWritesThem) {
    const QString engine = GetParam();
    if (engine == "SQLite") GTEST_SKIP() << "SQLite keeps dates as the texts it was given";
    IO_SCRATCH(db, engine);
    const bool pg = engine == "PostgreSQL";
    if (pg) {
        db->exec("CREATE TABLE times (id int PRIMARY KEY, d date, ts timestamp, ts3 timestamp(3), tz timestamptz, t time)");
        db->exec("INSERT INTO times VALUES (1, '2024-01-02', '2024-01-02 03:04:05', '2024-01-02 03:04:05.5', "
                 "'2024-01-02 03:04:05.25+00', '03:04:05'), (2, '1999-12-31', '1999-12-31 23:59:59.123456', "
                 "'1999-12-31 00:00:00', '1999-12-31 22:00:00-02', '00:00:00')");
    } else {
        db->exec("CREATE TABLE " + db->table("times") + " (id INT PRIMARY KEY, d DATE, dt DATETIME, dt3 DATETIME(3), t TIME)");
        db->exec("INSERT INTO " + db->table("times") +
                 " VALUES (1, '2024-01-02', '2024-01-02 03:04:05', '2024-01-02 03:04:05.5', '03:04:05'), "
                 "(2, '1999-12-31', '1999-12-31 23:59:59', '1999-12-31 00:00:00', '-101:00:00')");
    }
    QTemporaryDir dir;
    QStringList log;
    table_io::ExportRequest r{db->dialect(), db->database, {"times"}, "csv", dir.path(), "2026-03-05T14-07-09"};
    ASSERT_EQ(table_io::runExport(*db->session, r, [&](const QString &l) { log << l; }, {}).exported, 1) << log.join('\n');
    QFile file(db_io::tableFilePath(dir.path(), db->database, "times", "2026-03-05T14-07-09", "csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList ours = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ours.removeFirst(); // the header

    const Family family = *familyFor(engine);
    QMap<QString, QString> env = childEnvironment(processEnvironment(), family, db->profile.password);
    const Target t = targetOf(*db);
    QStringList args;
    if (pg) {
        env.insert("PGTZ", "UTC");
        args = {"-h", t.host, "-p", QString::number(t.port), "-U", t.user, "-d", db->pgDatabase, "--csv", "-t",
                "-c", "SELECT * FROM times ORDER BY id"};
    } else {
        args = {"-h", t.host, "-P", QString::number(t.port), "-u", t.user, "-B", "-N", "-e", "SELECT * FROM times ORDER BY id",
                db->database};
    }
    const ProcessResult client = ProcessRunner::runSync(clientName(family), args, {.environment = env, .timeoutMs = 60000});
    ASSERT_EQ(client.exitCode, 0) << client.stdErr.toStdString();
    QStringList theirs = client.stdOut.split('\n', Qt::SkipEmptyParts);
    if (!pg)
        for (QString &line : theirs) line.replace('\t', ',');
    EXPECT_EQ(ours, theirs);
}

TEST_P(TableFilesRoundTrip, CsvAndJsonExportImportKeepEveryValue) {
    const QString engine = GetParam();
    IO_SCRATCH(source, engine);
    IO_SCRATCH(copy, engine);
    fill(*source);
    source->exec("CREATE TABLE " + source->table("empty_one") + " (id INT PRIMARY KEY)");
    copy->exec("CREATE TABLE " + copy->table("items") + " (id INT PRIMARY KEY, name VARCHAR(200), code VARCHAR(20), note TEXT)");
    QTemporaryDir dir;
    for (const QString format : {"csv", "json"}) {
        QStringList log;
        table_io::ExportRequest r{source->dialect(), source->database,     {"items", "empty_one", "no_such"}, format,
                                  dir.path(),        "2026-03-05T14-07-09"};
        r.pageSize = 3;
        qint64 finished = 0;
        const auto exported = table_io::runExport(
            *source->session, r, [&](const QString &l) { log << l; }, [&](qint64 n) { finished = n; });
        EXPECT_EQ(exported.exported, 2);
        EXPECT_EQ(finished, 2);
        EXPECT_TRUE(exported.hasErrors) << "the missing table fails alone";
        EXPECT_TRUE(log.contains("⚠ Selesai dengan beberapa error.")) << log.join('\n');
        const QString file = db_io::tableFilePath(dir.path(), source->database, "items", r.stamp, format);
        const QString empty = db_io::tableFilePath(dir.path(), source->database, "empty_one", r.stamp, format);
        EXPECT_FALSE(QFile::exists(db_io::tableFilePath(dir.path(), source->database, "no_such", r.stamp, format)))
            << "a failed table leaves no file under its name";
        QFile e(empty);
        ASSERT_TRUE(e.open(QIODevice::ReadOnly));
        EXPECT_EQ(e.readAll(), format == "csv" ? QByteArray() : QByteArray("[]"));

        copy->exec("DELETE FROM " + copy->table("items"));
        log.clear();
        // The table comes from the user's choice, whatever the file is called.
        const auto imported =
            table_io::runImport(*copy->session, {copy->database, "items", file, format}, [&](const QString &l) { log << l; });
        ASSERT_FALSE(imported.failed) << log.join('\n');
        EXPECT_EQ(imported.inserted, 4);
        EXPECT_EQ(showRows(copy->query(QString(kItems).arg(copy->table("items")))),
                  showRows(source->query(QString(kItems).arg(source->table("items")))))
            << format.toStdString();
    }
    // The first refused row stops the import; the rows before it stay.
    const QString csv = dir.filePath("dup.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("id,name\r\n100,a\r\n101,b,extra\r\n1,dup\r\n102,c\r\n");
    f.close();
    QStringList log;
    const auto r =
        table_io::runImport(*copy->session, {copy->database, "items", csv, "csv"}, [&](const QString &l) { log << l; });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.inserted, 1);
    EXPECT_TRUE(log.contains("⚠ 1 baris dilewati (jumlah kolom tidak sama dengan header)")) << log.join('\n');
    EXPECT_TRUE(log.last().startsWith("❌ Gagal: ")) << log.join('\n');
    EXPECT_EQ(copy->query("SELECT name FROM " + copy->table("items") + " WHERE id = 100").first().text("name"), "a");
}

INSTANTIATE_TEST_SUITE_P(Engines, TableFilesRoundTrip, ::testing::Values("MariaDB", "PostgreSQL", "SQLite"));

TEST(TableFilesImport, EmptyAndMalformedFiles) {
    IO_SCRATCH(db, "SQLite");
    db->exec("CREATE TABLE t (a TEXT, b TEXT)");
    QTemporaryDir dir;
    const struct {
        const char *name;
        QByteArray content;
        QString last;
        qint64 inserted;
    } cases[] = {
        {"empty.csv", "", "❌ Gagal: File CSV kosong", 0},
        {"header.csv", "a,b\r\n\r\n", "❌ Gagal: File CSV kosong", 0},
        {"object.json", "{\"a\": 1}", "✅ 0 baris berhasil diinsert!", 0},
        {"mixed.json", "[{\"a\": \"x\"}, {\"b\": null}, {\"a\": \"y\", \"b\": \"z\"}]", "✅ 3 baris berhasil diinsert!", 3},
        {"bad.json", "[{\"a\": 1}, 2]", "❌ Gagal: Elemen JSON bukan objek: 2", 0},
        {"many.csv",
         [] {
             QByteArray b = "a,b\n";
             for (int i = 0; i < 120; ++i) b += QByteArray::number(i) + ",x\n";
             return b;
         }(),
         "✅ 120 baris berhasil diinsert!", 120},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        QStringList log;
        const auto r = table_io::runImport(*db->session, {db->database, "t", path, QString(c.name).section('.', 1)},
                                           [&](const QString &l) { log << l; });
        EXPECT_EQ(log.last(), c.last) << c.name << "\n" << log.join('\n');
        EXPECT_EQ(r.inserted, c.inserted) << c.name;
        if (QString(c.name) == "many.csv") {
            EXPECT_TRUE(log.contains("  ✔ 50 / 120...") && log.contains("  ✔ 100 / 120...")) << log.join('\n');
        }
    }
    EXPECT_EQ(db->query("SELECT COUNT(*) AS n FROM t WHERE b IS NULL").first().text("n"), "2")
        << "JSON null and missing keys are NULL";
}

} // namespace

} // namespace db_cli_roundtrip_test
