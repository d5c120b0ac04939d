// SQL and dump jobs against the harness's MariaDB and PostgreSQL, with the Debian mysqldump,
// pg_dump, gzip and bash: the pool reference given back, the file names, retention and the
// failure texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "domain/services/backup/backup_settings.h"
#include "domain/services/db/io/cli_backup.h"
#include "domain/services/db/io/db_io_scratch.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/task_scheduler/task_scheduler_service.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace task_scheduler_jobs_test {

namespace {

using testawait::await;
using testawait::failureOf;
using testawait::spinUntil;

class JobsTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        saved = cli_backup::limits();
        TaskSchedulerService::Deps d;
        d.lockFolder = lockDir.path();
        d.pool = &pool;
        d.backupSettings = &settings;
        service = std::make_unique<TaskSchedulerService>(d);
    }
    void TearDown() override {
        cli_backup::setLimits(saved);
        service.reset();
        await(pool.disposeAll());
        testenv::PreferencesTest::TearDown();
    }
    void resolveTo(const std::optional<ConnectionProfile> &p) {
        service->profileResolver = [p](const QString &id) -> std::optional<ConnectionProfile> {
            if (p && p->id == id) return p;
            return std::nullopt;
        };
    }
    ScheduledJob dumpJob(const ConnectionProfile &p, const QString &database, bool compress, int retention = 7) {
        ScheduledJob j;
        j.id = "dump";
        j.name = "dump";
        j.type = ScheduledJobType::backupDb;
        j.connectionId = p.id;
        j.database = database;
        j.outputDir = out.path();
        j.compress = compress;
        j.retention = retention;
        return j;
    }
    QStringList files() const { return QDir(out.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir lockDir, out;
    SessionPool pool;
    BackupSettings settings;
    cli_backup::Limits saved;
    std::unique_ptr<TaskSchedulerService> service;
};

TEST_F(JobsTest, SqlJobsOnMariaDbThroughThePool) {
    IO_SCRATCH(db, "MariaDB");
    db->exec("CREATE TABLE t (id INT)");
    db->exec("INSERT INTO t VALUES (1), (2), (3)");
    ScheduledJob job;
    job.id = "sql";
    job.connectionId = db->profile.id;
    job.payload = "  SELECT * FROM " + db->table("t") + "  ";
    resolveTo(db->profile);
    EXPECT_EQ(await(service->_runSql(job)), "OK — 3 baris (io)");
    EXPECT_EQ(pool.holderCount(db->profile.id), 0);

    job.payload = "SELECT * FROM " + db->table("missing");
    EXPECT_FALSE(failureOf(service->_runSql(job)).isEmpty());
    EXPECT_EQ(pool.holderCount(db->profile.id), 0);

    // The runner's checks, as the run records them.
    struct Case {
        const char *what;
        std::function<void(ScheduledJob &)> change;
        QString message;
    };
    const Case cases[] = {
        {"no statement", [](ScheduledJob &j) { j.payload = "  "; }, "Error: Exception: SQL kosong"},
        {"no connection", [](ScheduledJob &j) { j.connectionId.reset(); }, "Error: Exception: Belum ada koneksi dipilih"},
        {"no resolver", [this](ScheduledJob &) { service->profileResolver = nullptr; },
         "Error: Exception: Profile resolver belum di-set"},
        {"deleted profile", [this](ScheduledJob &) { resolveTo(std::nullopt); },
         "Error: Exception: Koneksi tidak ditemukan (mungkin sudah dihapus)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resolveTo(db->profile);
        ScheduledJob j = job;
        j.payload = "SELECT 1";
        c.change(j);
        await(service->addJob(j));
        await(service->runNow(j.id));
        EXPECT_EQ(service->runs().first().message, c.message);
        EXPECT_FALSE(service->runs().first().ok);
        await(service->deleteJob(j.id));
    }
}

// A profile of each kind: MariaDB, PostgreSQL naming its database, PostgreSQL naming none.
class DumpJobs : public JobsTest, public ::testing::WithParamInterface<const char *> {
protected:
    // The profile and the job's database for the parameter.
    std::pair<ConnectionProfile, QString> target(iotest::Scratch &db) {
        const QString kind = GetParam();
        if (kind == "PostgreSQL-no-db") {
            ConnectionProfile p = db.profile;
            p.dbName.reset();
            return {p, db.pgDatabase};
        }
        return {db.profile, kind == "MariaDB" ? db.database : QString()};
    }
    QString engineOf() const { return QString(GetParam()).startsWith("PostgreSQL") ? "PostgreSQL" : "MariaDB"; }
};

TEST_P(DumpJobs, PlainAndCompressedWithRetention) {
    IO_SCRATCH(db, engineOf());
    db->exec("CREATE TABLE t (id INT)");
    db->exec("INSERT INTO t VALUES (42)");
    const auto [profile, database] = target(*db);
    resolveTo(profile);
    const QString name = database.isEmpty() ? *profile.dbName : database;

    // Four older dumps, a partial file of a failed run, and a database whose name begins alike.
    const QStringList older = {name + "_2026-01-01_00-00-00.sql", name + "_2026-01-02_00-00-00.sql.gz",
                               name + "_2026-01-03_00-00-00.sql", name + "_2026-01-04_00-00-00.sql"};
    const QStringList others = {name + "_archive_2026-01-01_00-00-00.sql", name + "_2026-01-05_00-00-00.sql.partial"};
    QDateTime stamp = QDateTime::currentDateTime().addDays(-10);
    for (const QString &f : older + others) {
        QFile file(out.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.flush(); // the close must not write again, which would move the time
        stamp = stamp.addSecs(3600);
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    const SchedulerOutcome plain = await(service->_runBackup(dumpJob(profile, database, false, 2)), 120000);
    ASSERT_TRUE(plain.ok) << plain.message.toStdString();
    EXPECT_TRUE(plain.message.startsWith("OK — " + out.path() + "/" + name + "_")) << plain.message.toStdString();
    EXPECT_TRUE(plain.message.endsWith(", 3 lama dihapus")) << plain.message.toStdString();
    QStringList left = files();
    for (const QString &f : others) EXPECT_TRUE(left.contains(f)) << f.toStdString();
    EXPECT_TRUE(left.contains(older.last()));
    EXPECT_EQ(left.size(), 4) << left.join(' ').toStdString();
    QString fresh;
    for (const QString &f : left)
        if (!others.contains(f) && f != older.last()) fresh = f;
    QFile dump(out.filePath(fresh));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    EXPECT_TRUE(dump.readAll().contains("42"));

    // A second later: a compressed dump, a real gzip file.
    QThread::sleep(1);
    const SchedulerOutcome gz = await(service->_runBackup(dumpJob(profile, database, true, 0)), 120000);
    ASSERT_TRUE(gz.ok) << gz.message.toStdString();
    EXPECT_FALSE(gz.message.contains("lama dihapus"));
    const QString gzPath = gz.message.section(" (", 0, 0).mid(QString("OK — ").size());
    EXPECT_TRUE(gzPath.endsWith(".sql.gz"));
    QFile gzFile(gzPath);
    ASSERT_TRUE(gzFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(gzFile.read(2) == QByteArray("\x1f\x8b", 2));
}

TEST_P(DumpJobs, FailuresAndTheirTexts) {
    IO_SCRATCH(db, engineOf());
    auto [profile, database] = target(*db);

    // The dump program found through the settings exits 127 without a word.
    const QString fake = out.filePath("silent-dump");
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexit 127\n");
    }
    QFile::setPermissions(fake, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    await(settings.init());
    await(engineOf() == "PostgreSQL" ? settings.setPgDumpPath(fake) : settings.setMysqlDumpPath(fake));
    resolveTo(profile);
    const SchedulerOutcome missing = await(service->_runBackup(dumpJob(profile, database, false)), 60000);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, "Backup GAGAL (exit 127) — binary tidak ditemukan: " + fake);
    EXPECT_TRUE(files().filter(".sql").isEmpty()) << files().join(' ').toStdString();
    await(engineOf() == "PostgreSQL" ? settings.setPgDumpPath(QString()) : settings.setMysqlDumpPath(QString()));

    // A wrong password: the error output, cut to 300 characters.
    profile.password = "wrong-password";
    resolveTo(profile);
    const SchedulerOutcome refused = await(service->_runBackup(dumpJob(profile, database, false)), 60000);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.startsWith("Backup GAGAL (exit ")) << refused.message.toStdString();
    EXPECT_LE(refused.message.size(), QString("Backup GAGAL (exit -1) — ").size() + 301);
    EXPECT_TRUE(files().filter(QRegularExpression("\\.sql(\\.gz)?$")).isEmpty());

    // An SSH-tunnelled profile is never dumped.
    profile.useSsh = true;
    profile.sshHost = "bastion.example";
    resolveTo(profile);
    EXPECT_EQ(await(service->_runBackup(dumpJob(profile, database, false))).message,
              "Koneksi SSH-tunneled belum didukung di scheduler backup (v1). Gunakan koneksi direct-reachable.");
}

INSTANTIATE_TEST_SUITE_P(Profiles, DumpJobs, ::testing::Values("MariaDB", "PostgreSQL", "PostgreSQL-no-db"),
                         [](const auto &info) {
                             QString n = info.param;
                             return n.remove('-').toStdString();
                         });

// A PostgreSQL profile that names its database: the job's field names a schema of it (its
// file carries the schema's name); the database's own name dumps the whole database.
TEST_F(JobsTest, PostgresJobsNameASchemaOfTheProfilesDatabase) {
    IO_SCRATCH(db, "PostgreSQL");
    db->exec("CREATE SCHEMA sales");
    db->exec("CREATE TABLE sales.orders (id INT)");
    db->exec("CREATE TABLE public.notes (id INT)");
    resolveTo(db->profile);
    const struct {
        QString database;
        QString prefix;
        bool orders, notes;
    } cases[] = {{"sales", "sales_", true, false}, {db->pgDatabase, db->pgDatabase + "_", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.database.toStdString());
        const SchedulerOutcome o = await(service->_runBackup(dumpJob(db->profile, c.database, false, 0)), 120000);
        ASSERT_TRUE(o.ok) << o.message.toStdString();
        const QString path = o.message.section(" (", 0, 0).mid(QString("OK — ").size());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith(c.prefix)) << path.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_EQ(text.contains("orders"), c.orders);
        EXPECT_EQ(text.contains("notes"), c.notes);
    }
}

TEST_F(JobsTest, DumpChecksInOrder) {
    ConnectionProfile my("m", "m", "MariaDB", "127.0.0.1", 1, "u", "p");
    ConnectionProfile lite("l", "l", "SQLite", "/tmp/x.db", 0, "", "");
    struct Case {
        const char *what;
        ConnectionProfile profile;
        std::function<void(ScheduledJob &)> change;
        QString message;
    };
    const Case cases[] = {
        {"no connection", my, [](ScheduledJob &j) { j.connectionId.reset(); }, "Belum ada koneksi dipilih"},
        {"deleted", my, [](ScheduledJob &j) { j.connectionId = "gone"; }, "Koneksi tidak ditemukan (mungkin sudah dihapus)"},
        {"no database", my, [](ScheduledJob &j) { j.database = " "; }, "Nama database belum diisi"},
        {"no folder", my, [](ScheduledJob &j) { j.outputDir = " "; }, "Folder output belum dipilih"},
        {"engine", lite, [](ScheduledJob &) {}, "Engine \"SQLite\" tidak didukung untuk backup terjadwal"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resolveTo(c.profile);
        ScheduledJob j = dumpJob(c.profile, "shop", false);
        c.change(j);
        const SchedulerOutcome o = await(service->_runBackup(j));
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.message, c.message);
    }
    service->profileResolver = nullptr;
    EXPECT_EQ(await(service->_runBackup(dumpJob(my, "shop", false))).message, "Profile resolver belum di-set");
}

// A port that accepts and never answers: the dump fails at the (shortened) connect limit.
TEST_F(JobsTest, ASilentServerEndsAtTheConnectLimit) {
    testpeers::SilentServer silent;
    ASSERT_TRUE(silent.isListening());
    cli_backup::setLimits({2, 5000, 3000});
    for (const char *engine : {"PostgreSQL", "MariaDB"}) {
        SCOPED_TRACE(engine);
        ConnectionProfile p("s", "s", engine, "127.0.0.1", silent.serverPort(), "u", "p");
        resolveTo(p);
        QElapsedTimer t;
        t.start();
        const SchedulerOutcome o = await(service->_runBackup(dumpJob(p, "db", false)), 30000);
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.message.startsWith("Backup GAGAL (exit ")) << o.message.toStdString();
        EXPECT_LT(t.elapsed(), 15000);
    }
}

TEST(SchedulerRetention, CountsOnlyDumpsOfThePrefix) {
    QTemporaryDir dir;
    const QStringList names = {"shop_2026-01-01_00-00-00.sql",  "shop_2026-01-02_00-00-00.sql.gz",
                               "shop_2026-01-03_00-00-00.sql",  "shop_archive_2026-01-01_00-00-00.sql",
                               "shop_2026-01-04.sql",           "shop_2026-01-05_00-00-00.sql.partial",
                               "xshop_2026-01-01_00-00-00.sql"};
    QDateTime t = QDateTime::currentDateTime().addDays(-1);
    for (const QString &n : names) {
        QFile f(dir.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        t = t.addSecs(60);
        f.setFileTime(t, QFileDevice::FileModificationTime);
    }
    QDir(dir.path()).mkdir("shop_2026-01-06_00-00-00.sql");
    EXPECT_EQ(TaskSchedulerService::_applyRetention(dir.path(), "shop_", 0), 0);
    EXPECT_EQ(TaskSchedulerService::_applyRetention(dir.filePath("none"), "shop_", 1), 0);
    EXPECT_EQ(TaskSchedulerService::_applyRetention(dir.path(), "shop_", 3), 0);
    EXPECT_EQ(TaskSchedulerService::_applyRetention(dir.path(), "shop_", 1), 2);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_FALSE(left.contains("shop_2026-01-01_00-00-00.sql"));
    EXPECT_FALSE(left.contains("shop_2026-01-02_00-00-00.sql.gz"));
    EXPECT_TRUE(left.contains("shop_2026-01-03_00-00-00.sql"));
    EXPECT_EQ(left.size(), names.size() - 2 + 1);
}

} // namespace

} // namespace task_scheduler_jobs_test
