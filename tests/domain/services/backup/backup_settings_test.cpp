#include "domain/services/backup/backup_settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "platform/preferences.h"
#include "support/test_env.h"

namespace backup_settings_test {

namespace {

class BackupSettingsTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        ASSERT_TRUE(m_root.isValid());
        async::take(settings.init());
    }
    // A fake program (not executable: only existence counts).
    QString touch(const QString &path) {
        const QString full = m_root.path() + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return full;
    }
    QString mkdir(const QString &path) {
        QDir().mkpath(m_root.path() + path);
        return m_root.path() + path;
    }
    QString at(const QString &path) const { return m_root.path() + path; }

    QString mysqlDump() { return async::take(settings.resolvedMysqlDump()); }
    QString pgDump() { return async::take(settings.resolvedPgDump()); }
    QString mysqlClient() { return async::take(settings.resolvedMysqlClient()); }
    QString psqlClient() { return async::take(settings.resolvedPsqlClient()); }

    QTemporaryDir m_root;
    BackupSettings settings{m_root.path()};
};

TEST_F(BackupSettingsTest, OnlyTheExactNameSelectsTheProgramsAndNothingIsKeptBeforeInit) {
    const std::pair<std::optional<QString>, BackupMethod> cases[] = {
        {QString("cliTool"), BackupMethod::cliTool},      {QString("nativeQuery"), BackupMethod::nativeQuery},
        {QString(""), BackupMethod::nativeQuery},         {QString("CLITOOL"), BackupMethod::nativeQuery},
        {QString("cliTool "), BackupMethod::nativeQuery}, {std::nullopt, BackupMethod::nativeQuery},
    };
    for (const auto &[stored, expected] : cases) {
        if (stored)
            Preferences::instance().setString("backup_method", *stored);
        else
            Preferences::instance().remove("backup_method");
        EXPECT_EQ(settings.method(), expected) << (stored ? stored->toStdString() : "(missing)");
    }

    BackupSettings early(m_root.path());
    Preferences::instance().setString("backup_method", "cliTool");
    Preferences::instance().setString("backup_mysqldump_path", "/x/mysqldump");
    EXPECT_EQ(early.method(), BackupMethod::nativeQuery);
    EXPECT_EQ(early.mysqlDumpPath(), "");
    early.setMethod(BackupMethod::nativeQuery);
    early.setPgDumpPath("/y/pg_dump");
    EXPECT_EQ(Preferences::instance().getString("backup_method"), std::optional<QString>("cliTool"));
    EXPECT_FALSE(Preferences::instance().contains("backup_pgdump_path"));

    settings.setMethod(BackupMethod::cliTool);
    settings.setMysqlDumpPath("/a/mysqldump");
    settings.setPgDumpPath("/b/pg_dump");
    EXPECT_EQ(settings.method(), BackupMethod::cliTool);
    EXPECT_EQ(settings.mysqlDumpPath(), "/a/mysqldump");
    EXPECT_EQ(settings.pgDumpPath(), "/b/pg_dump");
}

TEST_F(BackupSettingsTest, NothingFoundGivesTheBareNames) {
    EXPECT_EQ(mysqlDump(), "mysqldump");
    EXPECT_EQ(pgDump(), "pg_dump");
    EXPECT_EQ(mysqlClient(), "mysql");
    EXPECT_EQ(psqlClient(), "psql");
    EXPECT_EQ(async::take(settings.detectMysqlDump()), "");
    EXPECT_EQ(async::take(settings.detectPgDump()), "");
}

TEST_F(BackupSettingsTest, MysqlDumpPrefersStoredPathThenPackageFoldersThenCandidates) {
    touch("/usr/bin/mysqldump");
    EXPECT_EQ(mysqlDump(), at("/usr/bin/mysqldump"));
    touch("/usr/local/bin/mysqldump"); // earlier in the list than /usr/bin
    EXPECT_EQ(mysqlDump(), at("/usr/local/bin/mysqldump"));
    touch("/opt/homebrew/bin/mysqldump");
    EXPECT_EQ(mysqlDump(), at("/opt/homebrew/bin/mysqldump"));
    touch("/usr/local/opt/mariadb@10.6/bin/mysqldump"); // any package-folder hit beats every candidate
    EXPECT_EQ(mysqlDump(), at("/usr/local/opt/mariadb@10.6/bin/mysqldump"));
    touch("/opt/homebrew/opt/mysql@8.0/bin/mysqldump"); // the first package folder comes first
    EXPECT_EQ(mysqlDump(), at("/opt/homebrew/opt/mysql@8.0/bin/mysqldump"));
    EXPECT_EQ(async::take(settings.detectMysqlDump()), at("/opt/homebrew/opt/mysql@8.0/bin/mysqldump"));

    settings.setMysqlDumpPath("/nowhere/mysqldump");
    EXPECT_EQ(mysqlDump(), at("/opt/homebrew/opt/mysql@8.0/bin/mysqldump")) << "a missing stored path is passed over";
    const QString mine = touch("/home/me/tools/mysqldump");
    settings.setMysqlDumpPath("  " + mine + " \t");
    EXPECT_EQ(mysqlDump(), mine);
    EXPECT_EQ(async::take(settings.detectMysqlDump()), at("/opt/homebrew/opt/mysql@8.0/bin/mysqldump"))
        << "detection ignores the stored path";
}

TEST_F(BackupSettingsTest, PackageFolderScanMatchesNamePrefixesOfFoldersAndLinks) {
    mkdir("/opt/homebrew/opt");
    touch("/opt/homebrew/opt/homebrew-mysql/bin/mysqldump"); // mysql only further on
    touch("/opt/homebrew/opt/notes-file");                   // not a folder
    touch("/opt/homebrew/opt/MYSQL-Server/bin/mysqldump");   // capitals match
    touch("/opt/homebrew/opt/mariadb/bin/other");            // no such program inside
    mkdir("/opt/homebrew/opt/mysql-broken/bin/mysqldump");   // a folder, not a file
    touch("/cellar/mariadb-11/bin/mysqldump");
    mkdir("/usr/local/opt");
    ASSERT_TRUE(QFile::link(at("/cellar/mariadb-11"), at("/usr/local/opt/mariadb-link")));
    EXPECT_EQ(settings.scanPackageFolders("mysqldump"),
              QStringList({at("/opt/homebrew/opt/MYSQL-Server/bin/mysqldump"), at("/usr/local/opt/mariadb-link/bin/mysqldump")}));
}

TEST_F(BackupSettingsTest, MysqlClientFollowsTheStoredDumpPathWithEveryOccurrenceReplaced) {
    touch("/usr/bin/mysql");
    EXPECT_EQ(mysqlClient(), at("/usr/bin/mysql"));
    touch("/opt/homebrew/opt/mariadb/bin/mysql");
    EXPECT_EQ(mysqlClient(), at("/opt/homebrew/opt/mariadb/bin/mysql"));

    const QString dump = touch("/srv/mysqldump-8/bin/mysqldump");
    settings.setMysqlDumpPath(dump);
    EXPECT_EQ(mysqlClient(), at("/opt/homebrew/opt/mariadb/bin/mysql")) << "no client beside the stored dump";
    const QString client = touch("/srv/mysql-8/bin/mysql");
    EXPECT_EQ(mysqlClient(), client);
}

TEST_F(BackupSettingsTest, PgDumpAndPsqlFollowTheResolvedDump) {
    touch("/usr/bin/pg_dump");
    touch("/opt/homebrew/bin/psql");
    touch("/usr/local/bin/pg_dump");
    touch("/usr/local/bin/psql");
    EXPECT_EQ(pgDump(), at("/usr/local/bin/pg_dump"));
    EXPECT_EQ(psqlClient(), at("/usr/local/bin/psql")) << "beside the resolved pg_dump, before earlier candidates";
    EXPECT_EQ(async::take(settings.detectPgDump()), at("/usr/local/bin/pg_dump"));

    const QString mine = touch("/home/me/pg_dump-16/pg_dump");
    settings.setPgDumpPath(" " + mine);
    EXPECT_EQ(pgDump(), mine);
    EXPECT_EQ(psqlClient(), at("/opt/homebrew/bin/psql")) << "nothing beside it: the candidates";
    const QString psql = touch("/home/me/psql-16/psql");
    EXPECT_EQ(psqlClient(), psql);
}

TEST_F(BackupSettingsTest, PsqlWithBareDumpOnlyLooksAtTheCandidates) {
    touch("/opt/homebrew/opt/mysql/bin/psql"); // package folders are not scanned for psql
    EXPECT_EQ(psqlClient(), "psql");
    touch("/usr/bin/psql");
    EXPECT_EQ(pgDump(), "pg_dump");
    EXPECT_EQ(psqlClient(), at("/usr/bin/psql"));
}

TEST_F(BackupSettingsTest, DebianPostgresVersionsComeAfterTheCandidatesNewestFirst) {
    touch("/usr/lib/postgresql/9.6/bin/pg_dump");
    touch("/usr/lib/postgresql/15/bin/pg_dump");
    touch("/usr/lib/postgresql/15/bin/psql");
    touch("/usr/lib/postgresql/9.6/bin/psql");
    EXPECT_EQ(pgDump(), at("/usr/lib/postgresql/15/bin/pg_dump"));
    EXPECT_EQ(psqlClient(), at("/usr/lib/postgresql/15/bin/psql"));
    touch("/opt/local/bin/pg_dump");
    EXPECT_EQ(pgDump(), at("/opt/local/bin/pg_dump"));
}

} // namespace

} // namespace backup_settings_test
