// The SQLite file backup and restore on files in temporary folders: the names, a live WAL
// database with an open writer, the compressed round trip, and every refusal and failure
// leaving the old database whole.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "core/l10n/app_strings.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/io/sqlite_file_backup.h"
#include "support/failing_file_system.h"
#include "support/qt_printers.h"

namespace sqlite_file_backup_test {

namespace {

using sqlite_file::LogType;

const QDateTime kAt(QDate(2026, 3, 5), QTime(14, 7, 9));

struct Log {
    QStringList lines;
    QList<double> progress;
    sqlite_file::LogFn fn() {
        return [this](const QString &l, LogType) { lines << l; };
    }
    sqlite_file::ProgressFn bar() {
        return [this](double p) { progress << p; };
    }
};

// An open database handle for the test to write through.
struct Db {
    sqlite3 *db = nullptr;
    explicit Db(const QString &path) { sqlite3_open(QFile::encodeName(path).constData(), &db); }
    ~Db() { sqlite3_close_v2(db); }
    void exec(const char *sql) const { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db); }
    int count(const char *table) const {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QByteArray("SELECT COUNT(*) FROM ") + table;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) return -1;
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }
};

int rowsIn(const QString &path, const char *table) { return Db(path).count(table); }

QString makeDb(const QString &path, int rows) {
    Db d(path);
    d.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
    for (int i = 0; i < rows; ++i) d.exec("INSERT INTO t (v) VALUES ('x')");
    return path;
}

} // namespace

TEST(SqliteFileBackup, FileNames) {
    const struct {
        const char *host;
        bool compress;
        const char *name;
    } cases[] = {
        {"/data/app.db", true, "app_2026-03-05_14-07.sqlite.gz"},
        {"/data/backup.tar.db", false, "backup.tar_2026-03-05_14-07.sqlite"},
        {"C:\\Users\\me\\shop.sqlite3", false, "shop_2026-03-05_14-07.sqlite"},
        {"/data/noext", false, "noext_2026-03-05_14-07.sqlite"},
    };
    for (const auto &c : cases) EXPECT_EQ(sqlite_file::backupName(c.host, kAt, c.compress), c.name) << c.host;
}

TEST(SqliteFileBackup, WalDatabaseWithAnOpenWriterIsCopiedWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("live.db");
    Db writer(path);
    writer.exec("PRAGMA journal_mode=WAL");
    writer.exec("PRAGMA wal_autocheckpoint=0");
    writer.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
    for (int i = 0; i < 50; ++i) writer.exec("INSERT INTO t (v) VALUES ('committed, not checkpointed')");
    ASSERT_TRUE(QFileInfo(path + "-wal").size() > 0);
    for (bool compress : {false, true}) {
        SCOPED_TRACE(compress);
        Log log;
        const sqlite_file::BackupOutcome out = sqlite_file::runBackup(path, dir.filePath("out"), compress, kAt, log.fn(), log.bar());
        ASSERT_FALSE(out.failed) << log.lines.join('\n').toStdString();
        EXPECT_EQ(log.progress, (QList<double>{0.1, 0.4, 0.95}));
        EXPECT_TRUE(log.lines.contains("✅ Selesai! Database SQLite berhasil di-backup."));
        // The copy restores into a new target: no safety copy, 0.05 → 0.5 → 1.0.
        const QString target = dir.filePath(compress ? "restored_gz.db" : "restored.db");
        Log back;
        const sqlite_file::RestoreOutcome r = sqlite_file::runRestore(target, out.path, kAt, back.fn(), back.bar());
        ASSERT_FALSE(r.failed) << back.lines.join('\n').toStdString();
        EXPECT_TRUE(r.safetyCopy.isEmpty());
        EXPECT_EQ(back.progress, (QList<double>{0.05, 0.5, 1.0}));
        EXPECT_EQ(rowsIn(target, "t"), 50);
    }
}

TEST(SqliteFileBackup, BackupChecks) {
    QTemporaryDir dir;
    const struct {
        QString host, folder, line;
    } cases[] = {
        {dir.filePath("a.db"), "", "Pilih folder output terlebih dahulu"},
        {"", dir.path(), "❌ Profil SQLite tidak menyimpan file path (host kosong)."},
        {dir.filePath("none.db"), dir.path(), "❌ File database SQLite tidak ditemukan: " + dir.filePath("none.db")},
    };
    for (const auto &c : cases) {
        Log log;
        EXPECT_TRUE(sqlite_file::runBackup(c.host, c.folder, false, kAt, log.fn(), log.bar()).failed);
        EXPECT_EQ(log.lines, QStringList{c.line});
        EXPECT_TRUE(log.progress.isEmpty());
    }
}

TEST(SqliteFileRestore, ReplacesTheTargetKeepingASafetyCopyThatNeverOverwrites) {
    QTemporaryDir dir;
    const QString target = makeDb(dir.filePath("app.db"), 2);
    const QString backup = makeDb(dir.filePath("backup.db"), 7);
    // Leftovers of the old database's log must not be replayed onto the new file.
    QFile(target + "-wal").open(QIODevice::WriteOnly);
    const QString taken = target + ".bak-2026-03-05_14-07-09";
    QFile(taken).open(QIODevice::WriteOnly);
    QFile(taken + "-1").open(QIODevice::WriteOnly);
    Log log;
    const sqlite_file::RestoreOutcome r = sqlite_file::runRestore(target, backup, kAt, log.fn(), log.bar());
    ASSERT_FALSE(r.failed) << log.lines.join('\n').toStdString();
    EXPECT_EQ(r.safetyCopy, taken + "-2");
    EXPECT_EQ(QFileInfo(taken).size(), 0);
    EXPECT_EQ(rowsIn(r.safetyCopy, "t"), 2);
    EXPECT_EQ(rowsIn(target, "t"), 7);
    EXPECT_FALSE(QFile::exists(target + "-wal"));
    EXPECT_EQ(log.progress, (QList<double>{0.05, 0.2, 0.5, 1.0}));
    EXPECT_TRUE(log.lines.contains("🛟 Membuat salinan aman DB lama: " + r.safetyCopy));
    EXPECT_TRUE(log.lines.contains("✅ Restore berhasil! Database SQLite dipulihkan ke " + target));
}

TEST(SqliteFileRestore, RefusalsAndFailuresLeaveTheOldDatabaseWhole) {
    QTemporaryDir dir;
    const QString target = makeDb(dir.filePath("app.db"), 3);
    const QString backup = makeDb(dir.filePath("backup.db"), 9);
    QFile text(dir.filePath("notes.sql"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("CREATE TABLE x (a);");
    text.close();
    ASSERT_TRUE(native_backup::gzipFile(text.fileName(), dir.filePath("notes.sql.gz")).isEmpty());
    QFile corrupt(dir.filePath("broken.db.gz"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("\x1f\x8b\x08\x00garbage");
    corrupt.close();

    const struct {
        const char *name;
        QString file;
        QString target;
        bool writeFails;
        QString line;
    } cases[] = {
        {"not SQLite", text.fileName(), target, false, AppStrings::of("dbbackup_sqlite_not_database").arg(text.fileName())},
        {"compressed, not SQLite", dir.filePath("notes.sql.gz"), target, false,
         AppStrings::of("dbbackup_sqlite_not_database").arg(dir.filePath("notes.sql.gz"))},
        {"corrupt gzip", corrupt.fileName(), target, false, {}},
        {"missing backup", dir.filePath("none.db"), target, false, "❌ File backup tidak ditemukan: " + dir.filePath("none.db")},
        {"no target path", backup, "", false, "❌ Profil SQLite tidak menyimpan file path target (host kosong)."},
        {"the write fails", backup, target, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<testfs::FailingFileSystem> fs;
        if (c.writeFails) {
            fs.emplace();
            fs->writeLimit = 1000;
        }
        Log log;
        EXPECT_TRUE(sqlite_file::runRestore(c.target, c.file, kAt, log.fn(), log.bar()).failed);
        if (!c.line.isEmpty()) EXPECT_TRUE(log.lines.contains(c.line)) << log.lines.join('\n').toStdString();
        else EXPECT_TRUE(log.lines.last().startsWith("❌ Error: ")) << log.lines.join('\n').toStdString();
        EXPECT_EQ(rowsIn(target, "t"), 3);
        // No temporary file stays beside the target.
        EXPECT_TRUE(QDir(dir.path()).entryList({"*.restore"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

} // namespace sqlite_file_backup_test
