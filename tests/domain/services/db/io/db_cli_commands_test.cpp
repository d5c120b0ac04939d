#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/db_cli_runner.h"
#include "platform/process_runner.h"

namespace db_cli_commands_test {

namespace {

using namespace db_cli;

ProcessResult bash(const QString &command, const QMap<QString, QString> &env = {}) {
    return ProcessRunner::runSync("/bin/bash", {"-c", command}, {.environment = env, .timeoutMs = 30000});
}

const QStringList kHostile = {"plain",       "it's", "two words", "$HOME",     "`id`",   "a;rm -rf x",
                              "back\\slash", "'",    "''",        "new\nline", "\"dq\"", QString::fromUtf8("ünï ☃")};

TEST(DbCliQuoting, EveryValueReachesTheProgramUnchanged) {
    for (const QString &v : kHostile) {
        const ProcessResult r = bash("printf '%s' " + sh(v));
        EXPECT_EQ(r.exitCode, 0) << v.toStdString();
        EXPECT_EQ(r.stdOut, v) << v.toStdString();
    }
    EXPECT_EQ(shSingleQuote("a'b"), "a'\\''b");
}

TEST(DbCliQuoting, BenignWarnings) {
    EXPECT_TRUE(isBenignDbWarning("mysql: Deprecated program name. It will be removed in a future release"));
    EXPECT_TRUE(isBenignDbWarning("WARNING: option --ssl-verify-server-cert is disabled"));
    EXPECT_TRUE(isBenignDbWarning("mysqldump: [Warning] Using a password on the command line interface can be insecure."));
    EXPECT_FALSE(isBenignDbWarning("ERROR 1045 (28000): Access denied"));
}

// The outcome of a remote run: only a reported 0 without an "ERROR " line succeeds; a run
// the server reported no status for (killed, channel closed early) is a failure.
TEST(DbCliQuoting, RemoteOutcome) {
    struct Case {
        int exitCode;
        const char *stdErr;
        bool ok;
    };
    const Case cases[] = {
        {0, "", true},
        {0, "mysql: [Warning] Using a password on the command line interface can be insecure.", true},
        {0, "ERROR 1064 (42000) at line 2: You have an error in your SQL syntax", false},
        {3, "psql:<stdin>:2: ERROR:  syntax error", false},
        {1, "", false},
        {-1, "", false},
        {-1, "gone", false},
    };
    for (const Case &c : cases) EXPECT_EQ(remoteRunSucceeded(c.exitCode, c.stdErr), c.ok) << c.exitCode << " " << c.stdErr;
}

// A stand-in for mysqldump and pg_dump: prints its arguments one per line (to the file after
// -f when given) and exits with $FAKE_RC.
class FakeProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        program = dir.filePath("fake dump's");
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/bash\nout=/dev/stdout\nargs=(\"$@\")\nfor ((i=0;i<${#args[@]};i++)); do\n"
                "  [ \"${args[$i]}\" = -f ] && out=\"${args[$((i+1))]}\"\ndone\n"
                "printf '%s\\n' \"$@\" > \"$out\"\nif [ -n \"$MYSQL_PWD$PGPASSWORD\" ]; then echo \"pw=$MYSQL_PWD$PGPASSWORD\" "
                ">> \"$out\"; fi\n"
                "exit ${FAKE_RC:-0}\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString("<missing>");
    }
    QTemporaryDir dir;
    QString program;
};

TEST_F(FakeProgram, DumpArgumentsAreQuotedAndThePasswordStaysInTheEnvironment) {
    const Target t{"db host's", 3307, "us'er $x", "pa'ss word", ""};
    const struct {
        const char *what;
        Family family;
        DumpRequest request;
        QStringList args;
    } cases[] = {
        {"mysqldump, all tables",
         Family::mysql,
         {"sh op", {}, false, false, false},
         {"-h", "db host's", "-P", "3307", "-u", "us'er $x", "--routines", "--triggers", "--events", "--single-transaction",
          "--skip-lock-tables", "--no-tablespaces", "sh op"}},
        {"mysqldump, no data, no DDL, two tables",
         Family::mysql,
         {"shop", {"a b", "o'k"}, true, true, false},
         {"-h", "db host's", "-P", "3307", "-u", "us'er $x", "--no-data", "--no-create-info", "--single-transaction",
          "--skip-lock-tables", "--no-tablespaces", "shop", "a b", "o'k"}},
        {"pg_dump of a whole database",
         Family::postgres,
         {"app", {}, false, false, false},
         {"-h", "db host's", "-p", "3307", "-U", "us'er $x", "-d", "dbname='app' connect_timeout=15"}},
        {"pg_dump tables of a listing by schema.table",
         Family::postgres,
         {"app", {"sales.Orders", "x"}, true, true, false},
         {"-h", "db host's", "-p", "3307", "-U", "us'er $x", "--schema-only", "--data-only", "-t", "\"sales\".\"Orders\"", "-t",
          "\"x\"", "-d", "dbname='app' connect_timeout=15"}},
    };
    for (const auto &c : cases) {
        const QString file = dir.filePath(QString("out %1.sql").arg(int(c.family)));
        const QString cmd = localDumpCommand(c.family, program, t, c.request, file);
        EXPECT_FALSE(cmd.contains("pa'ss") || cmd.contains("pa'\\''ss")) << c.what;
        const ProcessResult r = bash(cmd, childEnvironment(processEnvironment(), c.family, t.password));
        ASSERT_EQ(r.exitCode, 0) << c.what << ": " << r.stdErr.toStdString();
        const QStringList expected = QStringList(c.args)
                                     << (c.family == Family::postgres ? QStringList{"-f", file + ".partial"} : QStringList{});
        QString want = expected.join('\n') + "\npw=pa'ss word\n";
        EXPECT_EQ(read(file), want) << c.what;
        EXPECT_FALSE(QFile::exists(file + ".partial")) << c.what;
    }
}

TEST_F(FakeProgram, AFailedDumpLeavesNoFileAndItsExitCode) {
    const Target t{"h", 1, "u", "p", "app"};
    for (bool compress : {false, true}) {
        for (Family family : {Family::mysql, Family::postgres}) {
            const QString file = dir.filePath(QString("fail%1%2.sql").arg(compress).arg(int(family)));
            QFile::remove(file);
            QMap<QString, QString> env = childEnvironment(processEnvironment(), family, t.password);
            env.insert("FAKE_RC", "3");
            const ProcessResult r = bash(localDumpCommand(family, program, t, {"s", {}, false, false, compress}, file), env);
            // With compress the dump's failure inside the pipe still fails the command.
            EXPECT_EQ(r.exitCode, 3) << "compress " << compress;
            EXPECT_FALSE(QFile::exists(file)) << "compress " << compress;
            EXPECT_FALSE(QFile::exists(file + ".partial")) << "compress " << compress;
        }
    }
    // The schema of a database named in the profile goes to -n; compressed output through gzip.
    const QString gz = dir.filePath("ok.sql.gz");
    const ProcessResult ok = bash(localDumpCommand(Family::postgres, program, t, {"sales", {}, false, false, true}, gz),
                                  childEnvironment(processEnvironment(), Family::postgres, t.password));
    ASSERT_EQ(ok.exitCode, 0) << ok.stdErr.toStdString();
    const ProcessResult unzip = bash("gunzip -c " + sh(gz));
    EXPECT_EQ(unzip.stdOut, "-h\nh\n-p\n1\n-U\nu\n-n\n\"sales\"\n-d\ndbname='app' connect_timeout=15\npw=p\n");
}

TEST(DbCliCommands, RestoreCommandsStopAtTheFirstFailure) {
    const Target noDb{"h", 5432, "u", "secret", ""};
    const Target withDb{"h", 5432, "u", "secret", "app"};
    const QString pgNew = localRestoreCommand(Family::postgres, "/usr/bin/psql", noDb, {"new db", "/d/x.sql.gz"});
    EXPECT_TRUE(pgNew.startsWith("set -o pipefail; '/usr/bin/psql' -h 'h' -p 5432 -U 'u' -d postgres -c "
                                 "'CREATE DATABASE \"new db\"' 2>/dev/null; gunzip -c '/d/x.sql.gz' | sed -E "
                                 "'s/^CREATE SCHEMA ([^ ;]+);$/CREATE SCHEMA IF NOT EXISTS \\1;/' | "))
        << pgNew.toStdString();
    EXPECT_TRUE(pgNew.endsWith("'/usr/bin/psql' -v ON_ERROR_STOP=1 -h 'h' -p 5432 -U 'u' -d 'new db'"));
    EXPECT_EQ(localRestoreCommand(Family::postgres, "psql", withDb, {"ignored", "/d/x.sql"}),
              "set -o pipefail; sed -E 's/^CREATE SCHEMA ([^ ;]+);$/CREATE SCHEMA IF NOT EXISTS \\1;/' '/d/x.sql' | "
              "'psql' -v ON_ERROR_STOP=1 -h 'h' -p 5432 -U 'u' -d 'app'");
    EXPECT_EQ(localRestoreCommand(Family::mysql, "mysql", {"h", 3306, "u", "secret", ""}, {"shop", "/d/shop.sql"}),
              "set -o pipefail; 'mysql' -h 'h' -P 3306 -u 'u' -e 'CREATE DATABASE IF NOT EXISTS `shop`' && sed -E "
              "'s/_uca1400_[A-Za-z0-9_]+_(ci|cs)/_unicode_ci/g' '/d/shop.sql' | 'mysql' -h 'h' -P 3306 -u 'u' "
              "--default-character-set=utf8mb4 'shop'");
    for (const QString &cmd : {pgNew, remoteRestoreCommand(Family::mysql, noDb, {"shop", "/x"}),
                               remoteDumpCommand(Family::postgres, withDb, {"s", {}, false, false, true})})
        EXPECT_FALSE(cmd.contains("secret")) << cmd.toStdString();
    EXPECT_EQ(remoteStdinPrefix(Family::mysql, noDb, {"sh`op", "/x"}),
              QByteArray("secret\0CREATE DATABASE IF NOT EXISTS `sh``op`;\nUSE `sh``op`;\n", 61));
    EXPECT_EQ(remoteStdinPrefix(Family::postgres, noDb, {"x", "/x"}), QByteArray("secret\0", 7));

    QString sql = "COLLATE utf8mb4_uca1400_ai_ci, utf8mb4_uca1400_as_cs";
    EXPECT_TRUE(rewriteUca1400(sql));
    EXPECT_EQ(sql, "COLLATE utf8mb4_unicode_ci, utf8mb4_unicode_ci");
    EXPECT_EQ(pgScope(withDb, "sales").schema, "sales");
    EXPECT_EQ(pgScope(noDb, "sales").database, "sales");
    EXPECT_EQ(familyFor("SQLite"), std::nullopt);
    EXPECT_EQ(familyFor("CockroachDB"), Family::postgres);
}

// The remote commands run under a POSIX login shell with stand-ins for the clients on PATH:
// the password arrives through standard input up to a NUL byte, the rest goes to the client.
TEST(DbCliCommands, RemoteCommandsReadThePasswordFromTheirInput) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    for (const QString name : {"mysql", "psql", "mysqldump"}) {
        QFile f(bin.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/bash\nprintf '%s|' \"$(basename \"$0\")\" \"$@\"; printf 'pw=[%s]|' \"$MYSQL_PWD$PGPASSWORD\"; cat\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QMap<QString, QString> env{{"PATH", bin.path() + ":/usr/bin:/bin"}};
    auto run = [&](const QString &command, const QByteArray &input) {
        return ProcessRunner::runSync("/bin/sh", {"-c", command}, {.environment = env, .standardInput = input});
    };
    const Target t{"h", 1, "u", "pa'ss\nword", ""};
    const RestoreRequest shop{"sh op", "/x.sql"};
    ProcessResult r = run(remoteRestoreCommand(Family::mysql, t, shop),
                          remoteStdinPrefix(Family::mysql, t, shop) + "SELECT 'x_uca1400_ai_ci';");
    EXPECT_EQ(r.stdOut, "mysql|-h|h|-P|1|-u|u|--default-character-set=utf8mb4|pw=[pa'ss\nword]|"
                        "CREATE DATABASE IF NOT EXISTS `sh op`;\nUSE `sh op`;\nSELECT 'x_unicode_ci';");
    r = run(remoteRestoreCommand(Family::postgres, t, shop),
            remoteStdinPrefix(Family::postgres, t, shop) + "CREATE SCHEMA s;\nSQL");
    EXPECT_EQ(r.stdOut, "psql|-h|h|-p|1|-U|u|-d|postgres|-c|CREATE DATABASE \"sh op\"|pw=[pa'ss\nword]|"
                        "psql|-v|ON_ERROR_STOP=1|-h|h|-p|1|-U|u|-d|sh op|pw=[pa'ss\nword]|CREATE SCHEMA IF NOT EXISTS s;\nSQL");
    r = run(remoteDumpCommand(Family::mysql, t, {"shop", {"t"}, false, true, false}), QByteArray("secret\0", 7));
    EXPECT_EQ(r.stdOut, "mysqldump|-h|h|-P|1|-u|u|--no-create-info|--single-transaction|--skip-lock-tables|"
                        "--no-tablespaces|shop|t|pw=[secret]|");
    // Without the NUL-ended password the command does not run the client at all.
    r = run(remoteDumpCommand(Family::mysql, t, {"shop", {}, false, false, false}), "no terminator");
    EXPECT_EQ(r.exitCode, 90);
    EXPECT_EQ(r.stdOut, "");
}

} // namespace

} // namespace db_cli_commands_test
