// The backup screen's command-line dump: its command text, and runs of it through bash with
// stand-in programs and with the harness's mysqldump and pg_dump against its servers.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/io/cli_backup.h"
#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/io/db_io_scratch.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/session_roads.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "platform/process_runner.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace cli_backup_test {

namespace {

using cli_backup::LogType;
using db_cli::Family;

struct Logged {
    QStringList lines;
    cli_backup::LogFn fn() {
        return [this](const QString &t, LogType type) {
            lines << (type == LogType::error ? "E " : type == LogType::warn ? "W " : type == LogType::success ? "S " : "I ") + t;
        };
    }
    QString text() const { return lines.join('\n'); }
};

ConnectionProfile profileOf(const QString &engine, const QString &dbName = {}) {
    ConnectionProfile p("id1", "Shop", engine, "db.example", engine == "PostgreSQL" ? 5432 : 3306, "app'user", "s3cr'et $pw");
    if (!dbName.isEmpty()) p.dbName = dbName;
    return p;
}

cli_backup::Inputs inputsOf(const ConnectionProfile &p, const QString &db, const QString &dir) {
    cli_backup::Inputs in;
    in.profile = p;
    in.selectedDb = db;
    in.outputDir = dir;
    in.local = QDateTime(QDate(2026, 3, 4), QTime(5, 6));
    return in;
}

// Runs the plan's local command as the screen starts it; answers the exit code.
int runLocal(const cli_backup::Plan &plan, QString *stdErr = nullptr) {
    const ProcessResult r = ProcessRunner::runSync("/bin/bash", {"-c", "set -o pipefail; " + cli_backup::localCommand(plan)},
                                                   {.environment = plan.environment, .timeoutMs = 120000});
    if (stdErr) *stdErr = r.stdErr;
    return r.exitCode;
}

// The command text of every switch combination and name rule, without any server.
TEST(CliBackupCommand, OptionsQuotingAndTargets) {
    struct Case {
        const char *what;
        QString engine;
        QString profileDb;
        QString chosen;
        bool structure, data;
        QStringList tables;
        bool compress;
        QString expected;
    };
    const QString pgConn = " -h 'db.example' -p 5432 -U 'app'\\''user'";
    const QString myConn = " -h 'db.example' -P 3306 -u 'app'\\''user'";
    const Case cases[] = {
        {"pg, everything",
         "PostgreSQL",
         "",
         "shop",
         true,
         true,
         {},
         false,
         "'/x/pg_dump'" + pgConn + " -d 'dbname='\\''shop'\\'' connect_timeout=15' -f '/out/shop_2026-03-04_05-06.sql.partial'"},
        // Both off: pg_dump gets both flags and refuses them itself.
        {"pg, both off",
         "PostgreSQL",
         "",
         "shop",
         false,
         false,
         {},
         true,
         "'/x/pg_dump'" + pgConn +
             " --schema-only --data-only -d 'dbname='\\''shop'\\'' connect_timeout=15' | gzip > "
             "'/out/shop_2026-03-04_05-06.sql.gz.partial'"},
        // A profile that names its database dumps the chosen schema of it.
        {"pg, schema of the profile's database",
         "PostgreSQL",
         "appdb",
         "Sales",
         true,
         true,
         {"Order*", "a'b"},
         false,
         "'/x/pg_dump'" + pgConn +
             " -t '\"Sales\".\"Order*\"' -t '\"Sales\".\"a'\\''b\"' -d 'dbname='\\''appdb'\\'' connect_timeout=15' -f "
             "'/out/Sales_2026-03-04_05-06.sql.partial'"},
        {"pg, whole schema",
         "PostgreSQL",
         "appdb",
         "public",
         false,
         true,
         {},
         false,
         "'/x/pg_dump'" + pgConn +
             " --data-only -n '\"public\"' -d 'dbname='\\''appdb'\\'' connect_timeout=15' -f "
             "'/out/public_2026-03-04_05-06.sql.partial'"},
        // A name holding "=" stays the database's name inside the connection string.
        {"pg, name with = and quote",
         "PostgreSQL",
         "",
         "x host=evil'\\",
         true,
         true,
         {},
         false,
         "'/x/pg_dump'" + pgConn +
             " -d 'dbname='\\''x host=evil\\'\\''\\\\'\\'' connect_timeout=15' -f '/out/x "
             "host=evil'\\''\\_2026-03-04_05-06.sql.partial'"},
        {"mysql, everything",
         "MariaDB",
         "",
         "shop",
         true,
         true,
         {},
         false,
         "'/x/mysqldump'" + myConn +
             " --routines --triggers --events --single-transaction --skip-lock-tables --no-tablespaces 'shop' > "
             "'/out/shop_2026-03-04_05-06.sql.partial'"},
        {"mysql, data only, two tables",
         "MySQL",
         "",
         "shop",
         false,
         true,
         {"a'b", "c d"},
         true,
         "'/x/mysqldump'" + myConn +
             " --no-create-info --single-transaction --skip-lock-tables --no-tablespaces 'shop' 'a'\\''b' 'c d' | gzip > "
             "'/out/shop_2026-03-04_05-06.sql.gz.partial'"},
        {"mysql, structure only",
         "MariaDB",
         "",
         "shop",
         true,
         false,
         {},
         false,
         "'/x/mysqldump'" + myConn +
             " --no-data --routines --triggers --events --single-transaction --skip-lock-tables --no-tablespaces 'shop' > "
             "'/out/shop_2026-03-04_05-06.sql.partial'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        cli_backup::Inputs in = inputsOf(profileOf(c.engine, c.profileDb), c.chosen, "/out");
        in.includeStructure = c.structure;
        in.includeData = c.data;
        in.selectedTables = c.tables;
        in.compress = c.compress;
        const cli_backup::Plan plan = cli_backup::plan(in, c.engine == "PostgreSQL" ? "/x/pg_dump" : "/x/mysqldump", {});
        EXPECT_EQ(cli_backup::localCommand(plan), c.expected);
        EXPECT_EQ(plan.environment.value(c.engine == "PostgreSQL" ? "PGPASSWORD" : "MYSQL_PWD"), "s3cr'et $pw");
        EXPECT_TRUE(plan.environment.value("PATH").startsWith("/opt/homebrew/bin:"));
    }
}

TEST(CliBackupCommand, NamesThatWouldBeOptionsAreRefused) {
    const struct {
        QString engine;
        QString db;
        QStringList tables;
        QString refused;
    } cases[] = {
        {"MariaDB", "-e", {}, "-e"},
        {"MariaDB", "shop", {"ok", "--where=1"}, "--where=1"},
        {"MariaDB", "shop", {"a-b"}, ""},
        // pg_dump's names never stand as words of their own.
        {"PostgreSQL", "-d", {"-t"}, ""},
    };
    for (const auto &c : cases) {
        cli_backup::Inputs in = inputsOf(profileOf(c.engine), c.db, "/out");
        in.selectedTables = c.tables;
        const cli_backup::Plan plan = cli_backup::plan(in, "prog", {});
        EXPECT_EQ(db_cli::refusedDumpName(plan.family, plan.dump).value_or(QString()), c.refused) << c.db;
        if (c.refused.isEmpty()) {
            EXPECT_NO_THROW(cli_backup::localCommand(plan));
        } else {
            EXPECT_THROW(cli_backup::localCommand(plan), AppException);
        }
    }
}

TEST(CliBackupCommand, RemoteScriptAssignsThePasswordAndNamesTheBareProgram) {
    ConnectionProfile p = profileOf("PostgreSQL");
    p.useSsh = true;
    p.sshHost = "jump";
    const cli_backup::Plan pg = cli_backup::plan(inputsOf(p, "shop", "/out"), "/local/pg_dump", {});
    EXPECT_TRUE(pg.overSsh);
    EXPECT_EQ(pg.toolPath, "pg_dump");
    EXPECT_EQ(db_cli::backupRemoteScript(pg.family, pg.target, pg.dump),
              "PGPASSWORD='s3cr'\\''et $pw' pg_dump -h 'db.example' -p 5432 -U 'app'\\''user' -d 'dbname='\\''shop'\\'' "
              "connect_timeout=15'");
    p.engine = "MariaDB";
    p.port = 3306;
    const cli_backup::Plan my = cli_backup::plan(inputsOf(p, "shop", "/out"), "/local/mysqldump", {});
    EXPECT_EQ(db_cli::backupRemoteScript(my.family, my.target, my.dump),
              "MYSQL_PWD='s3cr'\\''et $pw' mysqldump -h 'db.example' -P 3306 -u 'app'\\''user' --routines --triggers --events "
              "--single-transaction --skip-lock-tables --no-tablespaces 'shop'");
    // Read by a sh from its standard input, as the remote side reads it, the words arrive
    // unchanged (the program stands in as a function).
    const QByteArray script = "pg_dump() { printf '%s\\n' \"$PGPASSWORD\" \"$@\"; }\n" +
                              db_cli::backupRemoteScript(pg.family, pg.target, pg.dump).toUtf8() + "\n";
    const ProcessResult r = ProcessRunner::runSync("sh", {"-s"}, {.standardInput = script, .timeoutMs = 10000});
    EXPECT_EQ(r.stdOut, "s3cr'et $pw\n-h\ndb.example\n-p\n5432\n-U\napp'user\n-d\ndbname='shop' connect_timeout=15\n")
        << r.stdErr;
}

TEST(CliBackupCommand, DerivedValuesAndBanner) {
    ConnectionProfile p = profileOf("MariaDB", "fromProfile");
    EXPECT_EQ(cli_backup::databaseOf(p, "chosen"), "chosen");
    EXPECT_EQ(cli_backup::databaseOf(p, ""), "fromProfile");
    p.dbName.reset();
    EXPECT_EQ(cli_backup::databaseOf(p, ""), "database");
    p.useSsh = true;
    EXPECT_FALSE(cli_backup::overSsh(p)) << "SSH without a host";
    p.sshHost = "jump";
    p.sshPort = 2222;
    p.sshUsername = "ops";
    EXPECT_TRUE(cli_backup::overSsh(p));
    const cli_backup::Plan plan = cli_backup::plan(inputsOf(p, "shop", "/out"), "/x/mysqldump", {});
    EXPECT_EQ(cli_backup::bannerLines(plan).join('\n'),
              "🔐 Backup via SSH + CLI Tool\nEngine : MariaDB\nHost   : db.example:3306\n"
              "DB     : shop\nOutput : /out/shop_2026-03-04_05-06.sql");
    EXPECT_EQ(cli_backup::sshLine(p), "SSH    : ops@jump:2222");
    EXPECT_FALSE(cli_backup::bannerLines(plan).join('\n').contains("s3cr"));
}

// The login of this entry: a key pair, else the SSH password, else nothing; never the
// database password.
TEST(CliBackupCommand, SshCredentialRule) {
    struct Case {
        const char *what;
        bool useKey;
        QString key, sshPassword, sshHost, sshUser;
        QString host, user, password, privateKey;
        SshPasswordUse use;
    } cases[] = {
        {"key", true, "/k/id", "pw", "jump", "ops", "jump", "ops", "", "/k/id", SshPasswordUse::never},
        {"key switched on but empty", true, "", "pw", "jump", "", "jump", "root", "pw", "", SshPasswordUse::whenNotEmpty},
        {"password", false, "/k/id", "pw", "", "ops", "db.example", "ops", "pw", "", SshPasswordUse::whenNotEmpty},
        {"nothing", false, "", "", "jump", "", "jump", "root", "", "", SshPasswordUse::never},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ConnectionProfile p = profileOf("MariaDB");
        p.useSsh = true;
        p.useSshKey = c.useKey;
        p.sshPrivateKey = c.key;
        p.sshKeyPassphrase = "phrase";
        p.sshPassword = c.sshPassword;
        p.sshHost = c.sshHost;
        p.sshUsername = c.sshUser;
        p.sshPort = 2200;
        const SshConnectParams s = cli_backup::sshParams(p);
        EXPECT_EQ(s.host, c.host);
        EXPECT_EQ(s.port, 2200);
        EXPECT_EQ(s.username, c.user);
        EXPECT_EQ(s.password, c.password);
        EXPECT_EQ(s.privateKey, c.privateKey);
        EXPECT_EQ(s.passwordUse, c.use);
        EXPECT_EQ(s.keyPassphrase, c.privateKey.isEmpty() ? "" : "phrase");
        EXPECT_EQ(s.connectTimeoutSeconds, 15);
    }
}

// Stand-in dump programs in a folder of their own.
class FakeDump : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString program(const QString &name, const QByteArray &body) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/bash\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    cli_backup::Plan planFor(const QString &engine, const QString &tool, bool compress) {
        cli_backup::Inputs in = inputsOf(profileOf(engine), "shop", dir.filePath("out"));
        in.compress = compress;
        QDir().mkpath(in.outputDir);
        return cli_backup::plan(in, tool, db_cli::processEnvironment());
    }
    QTemporaryDir dir;
};

TEST_F(FakeDump, ExitCodesEmptyFilesAndThePartialName) {
    struct Case {
        const char *what;
        QByteArray body; // empty: a program that does not exist
        bool compress;
        int exitCode;
        QString log;
        bool final, partial;
    } cases[] = {
        {"missing program", "", false, 127,
         "E ❌ Backup GAGAL — exit code 127 (file mungkin tidak lengkap, JANGAN dipakai).\nW   ⚠ Binary tidak ditemukan: %1\n"
         "W   → Coba atur path CLI di tombol ⚙ Path CLI, atau ganti ke Native Query.",
         false, true}, // the shell's redirection made the (empty) partial file
        {"exit 0, nothing written", "exit 0\n", false, 0,
         "E ❌ Exit code 0 tapi file KOSONG/tidak ada — backup GAGAL.\nW   → Cek kredensial/hak akses DB, atau coba mode Native "
         "Query.",
         false, true},
        // pipefail: gzip succeeds on the half-written output, the dump's code fails the run.
        {"fails behind gzip", "echo half; exit 3\n", true, 3,
         "E ❌ Backup GAGAL — exit code 3 (file mungkin tidak lengkap, JANGAN dipakai).", false, true},
        {"fails plain", "echo half; exit 2\n", false, 2,
         "E ❌ Backup GAGAL — exit code 2 (file mungkin tidak lengkap, JANGAN dipakai).", false, true},
        {"succeeds", "echo '-- dump'\n", true, 0, "S ✅ Selesai! Exit code: 0\nS 💾 File: %2 (%3)", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString tool = c.body.isEmpty() ? dir.filePath("no/such/mysqldump") : program("dump", c.body);
        const cli_backup::Plan plan = planFor("MariaDB", tool, c.compress);
        QFile::remove(plan.outputPath);
        QFile::remove(plan.partialPath);
        const int code = runLocal(plan);
        EXPECT_EQ(code, c.exitCode);
        Logged log;
        const std::optional<QString> done = cli_backup::finish(plan, code, log.fn());
        EXPECT_EQ(done.has_value(), c.final);
        EXPECT_EQ(QFile::exists(plan.outputPath), c.final);
        EXPECT_EQ(QFile::exists(plan.partialPath), c.partial);
        const QString size = native_backup::formatBytes(QFileInfo(plan.outputPath).size());
        EXPECT_EQ(log.text(), QString(c.log).replace("%1", tool).replace("%2", plan.outputPath).replace("%3", size));
    }
    // The compressed success is gzip.
    const cli_backup::Plan ok = planFor("MariaDB", program("dump", "echo '-- dump'\n"), true);
    ASSERT_EQ(runLocal(ok), 0);
    ASSERT_TRUE(cli_backup::finish(ok, 0, [](const QString &, LogType) {}));
    EXPECT_EQ(ProcessRunner::runSync("gunzip", {"-c", ok.outputPath}).stdOut, "-- dump\n");
}

// While a dump runs, no process on the machine holds the password in its arguments.
TEST_F(FakeDump, ThePasswordIsInNoArgumentList) {
    const QString tool = program("slow dump", "echo \"pw=${MYSQL_PWD}\"; sleep 3\n");
    const cli_backup::Plan plan = planFor("MariaDB", tool, true);
    QFile::remove(plan.partialPath);
    QString argsSeen;
    QThread *watcher = QThread::create([&] {
        QThread::msleep(1000);
        argsSeen = ProcessRunner::runSync("ps", {"-eo", "args"}).stdOut;
    });
    watcher->start();
    EXPECT_EQ(runLocal(plan), 0);
    watcher->wait();
    delete watcher;
    EXPECT_TRUE(argsSeen.contains("slow dump")) << "the dump was running when the list was read";
    EXPECT_FALSE(argsSeen.contains("s3cr'et")) << argsSeen.toStdString();
    EXPECT_EQ(ProcessRunner::runSync("gunzip", {"-c", plan.partialPath}).stdOut, "pw=s3cr'et $pw\n");
}

// Real dumps of the harness's servers, restored by the engines' clients.
class ServerDump : public ::testing::TestWithParam<const char *> {};

TEST_P(ServerDump, PlainAndCompressedDumpsRestore) {
    const QString engine = GetParam();
    IO_SCRATCH(source, engine);
    IO_SCRATCH(copy, engine);
    source->exec("CREATE TABLE " + source->table("it's") + " (id INT PRIMARY KEY, note VARCHAR(40))");
    source->exec("INSERT INTO " + source->table("it's") + " VALUES (1, 'O''Brien'), (2, NULL)");
    const Family family = *db_cli::familyFor(engine);
    QTemporaryDir dir;
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress ? "gz" : "plain");
        if (compress) copy->exec("DROP TABLE " + copy->table("it's"));
        cli_backup::Inputs in = inputsOf(source->profile, source->database, dir.path());
        in.compress = compress;
        in.selectedTables = {"it's"};
        const cli_backup::Plan plan = cli_backup::plan(in, db_cli::dumpName(family), db_cli::processEnvironment());
        QString err;
        const int code = runLocal(plan, &err);
        ASSERT_EQ(code, 0) << err.toStdString();
        Logged log;
        ASSERT_TRUE(cli_backup::finish(plan, code, log.fn())) << log.text();
        const QString restore = db_cli::localRestoreCommand(family, db_cli::clientName(family), db_cli::targetOf(copy->profile),
                                                            {copy->database, plan.outputPath});
        const ProcessResult r = ProcessRunner::runSync(
            "/bin/bash", {"-c", restore},
            {.environment = db_cli::childEnvironment(db_cli::processEnvironment(), family, copy->profile.password),
             .timeoutMs = 120000});
        ASSERT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
        EXPECT_EQ(testpeers::cells(copy->query("SELECT id, note FROM " + copy->table("it's") + " ORDER BY id"), {"id", "note"}),
                  "1,O'Brien | 2,NULL");
    }
}

// The PostgreSQL profile without a database dumps the chosen database whole.
TEST(ServerDumpPg, AProfileWithoutADatabaseDumpsTheChosenDatabase) {
    IO_SCRATCH(source, "PostgreSQL");
    source->exec("CREATE SCHEMA other");
    source->exec("CREATE TABLE other.t (id INT)");
    source->exec("CREATE TABLE public.u (id INT)");
    ConnectionProfile server = source->profile;
    server.dbName.reset();
    QTemporaryDir dir;
    const cli_backup::Plan plan =
        cli_backup::plan(inputsOf(server, source->pgDatabase, dir.path()), "pg_dump", db_cli::processEnvironment());
    QString err;
    ASSERT_EQ(runLocal(plan, &err), 0) << err.toStdString();
    ASSERT_TRUE(cli_backup::finish(plan, 0, [](const QString &, LogType) {}));
    QFile f(plan.outputPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sql = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(sql.contains("CREATE TABLE other.t")) << "every schema of the database";
    EXPECT_TRUE(sql.contains("CREATE TABLE public.u"));
    // With the database in the profile the chosen schema alone is dumped.
    const cli_backup::Plan one =
        cli_backup::plan(inputsOf(source->profile, "other", dir.path()), "pg_dump", db_cli::processEnvironment());
    ASSERT_EQ(runLocal(one, &err), 0) << err.toStdString();
    QFile g(one.partialPath);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QString schemaSql = QString::fromUtf8(g.readAll());
    EXPECT_TRUE(schemaSql.contains("CREATE TABLE other.t"));
    EXPECT_FALSE(schemaSql.contains("CREATE TABLE public.u"));
}

TEST(ServerDumpPg, BothSwitchesOffFailsWithTheExitCodeLine) {
    IO_SCRATCH(source, "PostgreSQL");
    QTemporaryDir dir;
    cli_backup::Inputs in = inputsOf(source->profile, source->database, dir.path());
    in.includeData = in.includeStructure = false;
    const cli_backup::Plan plan = cli_backup::plan(in, "pg_dump", db_cli::processEnvironment());
    const int code = runLocal(plan);
    EXPECT_NE(code, 0);
    Logged log;
    EXPECT_FALSE(cli_backup::finish(plan, code, log.fn()));
    EXPECT_TRUE(log.text().startsWith("E ❌ Backup GAGAL — exit code ")) << log.text();
    EXPECT_FALSE(QFile::exists(plan.outputPath));
}

INSTANTIATE_TEST_SUITE_P(Engines, ServerDump, ::testing::Values("MariaDB", "PostgreSQL"));

// Against an endpoint that accepts and never answers: pg_dump stops at its connect limit,
// the MySQL check stops at the session's.
TEST(CliBackupLimits, ASilentDatabaseEndsAtTheConnectLimit) {
    testpeers::SilentServer silent;
    ASSERT_TRUE(silent.isListening());
    const cli_backup::Limits saved = cli_backup::limits();
    cli_backup::setLimits({2, 5000, 3000});
    QTemporaryDir dir;
    ConnectionProfile pg("s", "s", "PostgreSQL", "127.0.0.1", silent.serverPort(), "u", "p");
    const cli_backup::Plan plan = cli_backup::plan(inputsOf(pg, "db", dir.path()), "pg_dump", db_cli::processEnvironment());
    QElapsedTimer t;
    t.start();
    const int code = runLocal(plan);
    EXPECT_NE(code, 0);
    EXPECT_LT(t.elapsed(), 15000);
    ConnectionProfile my("s", "s", "MariaDB", "127.0.0.1", silent.serverPort(), "u", "p");
    t.restart();
    EXPECT_ANY_THROW(cli_backup::checkMysqlReachable(my));
    EXPECT_LT(t.elapsed(), 15000);
    cli_backup::setLimits(saved);
}

// The dump on the harness's sshd, which reaches the database servers on its loopback.
class SshDump : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = cli_backup::limits();
    }
    void TearDown() override { cli_backup::setLimits(saved); }
    // The profile through sshd: by the encrypted RSA key and its passphrase, or by password.
    ConnectionProfile viaSsh(ConnectionProfile p, const testenv::Server &ssh, bool key) {
        p.useSsh = true;
        p.sshHost = ssh.host;
        p.sshPort = ssh.port;
        p.sshUsername = ssh.user;
        p.useSshKey = key;
        if (key) {
            const QString copy = dir.filePath("client_rsa_enc");
            QFile::remove(copy);
            QFile::copy(QFileInfo(ssh.extra).absolutePath() + "/client_rsa", copy);
            QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            const ProcessResult r = ProcessRunner::runSync("ssh-keygen", {"-q", "-p", "-f", copy, "-P", "", "-N", "phrase one"});
            EXPECT_EQ(r.exitCode, 0) << r.stdErr.toStdString();
            p.sshPrivateKey = copy;
            p.sshKeyPassphrase = "phrase one";
        } else {
            p.sshPassword = ssh.password;
        }
        return p;
    }
    // Runs the dump off the UI thread, as the screen does; the exit code and the log.
    int run(const ConnectionProfile &p, const cli_backup::Plan &plan, Logged &log) {
        int code = -2;
        const auto fn = log.fn();
        QMutex mutex;
        const QFuture<void> f = db_io::runJob([&] {
            code = cli_backup::runSsh(p, plan,
                                      [&](const QString &t, LogType type) {
                                          QMutexLocker lock(&mutex);
                                          fn(t, type);
                                      },
                                      {});
        });
        EXPECT_TRUE(async::waitFor(f, 120000));
        return code;
    }
    cli_backup::Plan planOf(const ConnectionProfile &p, const QString &db, bool compress) {
        cli_backup::Inputs in = inputsOf(p, db, dir.path());
        in.compress = compress;
        in.local = QDateTime::currentDateTime().addSecs(++counter * 60);
        return cli_backup::plan(in, "unused", db_cli::processEnvironment());
    }
    QTemporaryDir dir;
    cli_backup::Limits saved;
    int counter = 0;
};

TEST_P(SshDump, KeyAndPasswordProfilesPlainAndCompressed) {
    const QString engine = GetParam();
    WF_REQUIRE_SERVER(ssh, "sshd");
    IO_SCRATCH(source, engine);
    source->exec("CREATE TABLE " + source->table("remote_t") + " (id INT PRIMARY KEY, note VARCHAR(40))");
    source->exec("INSERT INTO " + source->table("remote_t") + " VALUES (7, 'O''Brien')");
    sessiontest::HostKeyScope hostKeys(true);
    for (bool key : {true, false}) {
        if (!key && ssh.password.isEmpty()) continue; // an sshd without root takes keys only
        for (bool compress : {false, true}) {
            SCOPED_TRACE(std::string(key ? "key" : "password") + (compress ? ", gz" : ", plain"));
            const ConnectionProfile p = viaSsh(source->profile, ssh, key);
            const cli_backup::Plan plan = planOf(p, source->database, compress);
            Logged log;
            const int code = run(p, plan, log);
            ASSERT_EQ(code, 0) << log.text();
            ASSERT_TRUE(cli_backup::finish(plan, code, log.fn())) << log.text();
            const QString sql = compress ? ProcessRunner::runSync("gunzip", {"-c", plan.outputPath}).stdOut : [&] {
                QFile f(plan.outputPath);
                return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            }();
            EXPECT_TRUE(sql.contains("remote_t")) << sql.left(400).toStdString();
            EXPECT_TRUE(sql.contains("O''Brien") || sql.contains("O\\'Brien") || sql.contains("O'Brien"));
        }
    }
    // One question for the first contact, answered yes; the key is remembered.
    EXPECT_EQ(hostKeys.prompt->questions().size(), 1);
}

TEST_P(SshDump, HostKeysAndCredentialsAreChecked) {
    const QString engine = GetParam();
    WF_REQUIRE_SERVER(ssh, "sshd");
    IO_SCRATCH(source, engine);
    const ConnectionProfile keyed = viaSsh(source->profile, ssh, true);
    struct Case {
        const char *what;
        bool accept;
        bool bogusStored;
        bool noCredential;
        const char *message;
    } cases[] = {
        {"first contact declined", false, false, false, "E ❌ "},
        {"changed key", true, true, false, "E ❌ Host key SSH untuk "},
        {"no credential", true, false, true, "E ❌ "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        sessiontest::HostKeyScope hostKeys(c.accept);
        if (c.bogusStored) {
            ASSERT_TRUE(KnownHostsStore::instance()->remember(ssh.host, ssh.port, "ssh-ed25519",
                                                              "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
        }
        ConnectionProfile p = keyed;
        if (c.noCredential) {
            p.useSshKey = false;
            p.sshPassword = QString();
        }
        const cli_backup::Plan plan = planOf(p, source->database, false);
        Logged log;
        EXPECT_EQ(run(p, plan, log), -1);
        EXPECT_TRUE(log.text().startsWith(c.message)) << log.text();
        EXPECT_FALSE(log.text().contains("phrase one"));
        EXPECT_FALSE(QFile::exists(plan.outputPath));
        EXPECT_FALSE(QFile::exists(plan.partialPath)) << "nothing is written before the login";
        if (c.bogusStored) {
            EXPECT_TRUE(hostKeys.prompt->questions().isEmpty());
        }
    }
}

TEST_P(SshDump, ARemoteFailureKeepsOnlyThePartialFile) {
    const QString engine = GetParam();
    WF_REQUIRE_SERVER(ssh, "sshd");
    IO_SCRATCH(source, engine);
    sessiontest::HostKeyScope hostKeys(true);
    ConnectionProfile p = viaSsh(source->profile, ssh, true);
    p.password = "not-the-password";
    const cli_backup::Plan plan = planOf(p, source->database, true);
    Logged log;
    const int code = run(p, plan, log);
    EXPECT_GT(code, 0) << log.text();
    EXPECT_FALSE(cli_backup::finish(plan, code, log.fn()));
    EXPECT_TRUE(log.text().contains("E ❌ Backup GAGAL — exit code ")) << log.text();
    EXPECT_TRUE(log.text().contains("W ⚠ ")) << "the program's error output is logged";
    EXPECT_FALSE(log.text().contains("not-the-password"));
    EXPECT_FALSE(QFile::exists(plan.outputPath));
    EXPECT_TRUE(QFile::exists(plan.partialPath));
}

INSTANTIATE_TEST_SUITE_P(Engines, SshDump, ::testing::Values("MariaDB", "PostgreSQL"));

// The limits of the SSH route against an endpoint that accepts and never answers.
TEST(CliBackupSshLimits, SilentEndpoints) {
    WF_REQUIRE_SERVER(ssh, "sshd");
    testpeers::SilentServer silent;
    ASSERT_TRUE(silent.isListening());
    const cli_backup::Limits saved = cli_backup::limits();
    cli_backup::setLimits({2, 5000, 3000});
    sessiontest::HostKeyScope hostKeys(true);
    QTemporaryDir dir;
    const auto runOff = [](const ConnectionProfile &p, const cli_backup::Plan &plan, Logged &log) {
        int code = -2;
        const auto fn = log.fn();
        const QFuture<void> f = db_io::runJob([&] { code = cli_backup::runSsh(p, plan, fn, {}); });
        // The silent server accepts on this thread's event loop.
        EXPECT_TRUE(testawait::spinUntil([&] { return f.isFinished(); }, 60000));
        return code;
    };
    // As the SSH host: the connect limit.
    ConnectionProfile asHost("s", "s", "MariaDB", "127.0.0.1", 3306, "u", "db-secret");
    asHost.useSsh = true;
    asHost.sshHost = "127.0.0.1";
    asHost.sshPort = silent.serverPort();
    asHost.sshPassword = "pw";
    QElapsedTimer t;
    t.start();
    Logged first;
    cli_backup::Inputs in = inputsOf(asHost, "db", dir.path());
    EXPECT_EQ(runOff(asHost, cli_backup::plan(in, "x", {}), first), -1);
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_TRUE(first.text().startsWith("E ❌ ")) << first.text();

    // A remote mysqldump pointed at it: the silence limit ends it, and while it waits no
    // process holds the database password in its arguments.
    ConnectionProfile remote("s", "s", "MariaDB", "127.0.0.1", silent.serverPort(), "u", "db-secret-2");
    remote.useSsh = true;
    remote.sshHost = ssh.host;
    remote.sshPort = ssh.port;
    remote.sshUsername = ssh.user;
    remote.useSshKey = true;
    remote.sshPrivateKey = ssh.extra;
    QString argsSeen;
    QThread *watcher = QThread::create([&] {
        QThread::msleep(1500);
        argsSeen = ProcessRunner::runSync("ps", {"-eo", "args"}).stdOut;
    });
    watcher->start();
    t.restart();
    Logged second;
    const cli_backup::Plan plan = cli_backup::plan(inputsOf(remote, "db", dir.path()), "x", {});
    EXPECT_EQ(runOff(remote, plan, second), -1);
    watcher->wait();
    delete watcher;
    EXPECT_GE(t.elapsed(), 2500);
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_TRUE(second.text().contains("E ❌ No output from mysqldump within 3 seconds — stopped.")) << second.text();
    EXPECT_TRUE(argsSeen.contains("mysqldump")) << "the remote dump was waiting when the list was read";
    EXPECT_FALSE(argsSeen.contains("db-secret-2"));
    cli_backup::setLimits(saved);
}

} // namespace

} // namespace cli_backup_test
