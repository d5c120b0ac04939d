#include "domain/services/db/io/sqlite_file_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <sqlite3.h>
#include <zlib.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/db/io/native_backup_format.h"
#include "platform/durable_file.h"

namespace sqlite_file {

namespace {

const QByteArray kSqliteHeader("SQLite format 3\0", 16);

QString sqliteFailure(sqlite3 *db, const char *what) {
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
}

// Streams the file's bytes (inflated when `gunzip`) to `sink`; stops once `sink` answers false.
void streamBackupFile(const QString &path, bool gunzip, const std::function<bool(const char *, qsizetype)> &sink) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) throw AppException(in.errorString() + QStringLiteral(": ") + path);
    z_stream z{};
    if (gunzip && inflateInit2(&z, 15 + 16) != Z_OK) throw AppException(QStringLiteral("zlib: inflateInit2"));
    struct End {
        z_stream &z;
        bool on;
        ~End() {
            if (on) inflateEnd(&z);
        }
    } end{z, gunzip};
    QByteArray out(1 << 16, Qt::Uninitialized);
    bool ended = false;
    for (;;) {
        QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError) throw AppException(in.errorString());
            if (gunzip && !ended) throw AppException(QStringLiteral("gzip: stream berakhir sebelum selesai"));
            return;
        }
        if (!gunzip) {
            if (!sink(chunk.constData(), chunk.size())) return;
            continue;
        }
        z.next_in = reinterpret_cast<Bytef *>(chunk.data());
        z.avail_in = uInt(chunk.size());
        while (z.avail_in > 0) {
            if (ended) {
                if (inflateReset(&z) != Z_OK) throw AppException(QStringLiteral("gzip: reset"));
                ended = false;
            }
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = uInt(out.size());
            const int rc = inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw AppException(QStringLiteral("gzip: ") + QString::fromUtf8(z.msg ? z.msg : "data error"));
            if (!sink(out.constData(), out.size() - qsizetype(z.avail_out))) return;
            if (rc == Z_STREAM_END) ended = true;
            if (rc == Z_BUF_ERROR && z.avail_out != 0) break;
        }
    }
}

QByteArray headerBytes(const QString &path, bool gunzip) {
    QByteArray head;
    streamBackupFile(path, gunzip, [&](const char *data, qsizetype n) {
        head.append(data, std::min<qsizetype>(n, 16 - head.size()));
        return head.size() < 16;
    });
    return head;
}

} // namespace

QString backupName(const QString &host, const QDateTime &local, bool compress) {
    QString name = QString(host).replace(u'\\', u'/').section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0) name.truncate(dot);
    return name + u'_' + local.toString(QStringLiteral("yyyy-MM-dd_HH-mm")) +
           (compress ? QStringLiteral(".sqlite.gz") : QStringLiteral(".sqlite"));
}

QString safetyCopyPath(const QString &target, const QDateTime &local) {
    const QString base = target + QStringLiteral(".bak-") + local.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QString path = base;
    for (int n = 1; QFileInfo::exists(path); ++n) path = base + u'-' + QString::number(n);
    return path;
}

bool hasSqliteHeader(const QByteArray &first) { return first.startsWith(kSqliteHeader); }

void snapshot(const QString &from, const QString &to) {
    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    struct Close {
        sqlite3 *&a, *&b;
        ~Close() {
            sqlite3_close_v2(a);
            sqlite3_close_v2(b);
        }
    } closer{src, dst};
    if (sqlite3_open_v2(QFile::encodeName(from).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw AppException(sqliteFailure(src, "sqlite open"));
    sqlite3_busy_timeout(src, 15000);
    if (sqlite3_open_v2(QFile::encodeName(to).constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw AppException(sqliteFailure(dst, "sqlite open"));
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) throw AppException(sqliteFailure(dst, "sqlite backup"));
    int rc;
    do {
        rc = sqlite3_backup_step(b, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) throw AppException(sqliteFailure(dst, "sqlite backup"));
    // The copy is one plain file: no log of its own beside it.
    sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
}

BackupOutcome runBackup(const QString &host, const QString &outputDir, bool compress, const QDateTime &local, const LogFn &log,
                        const ProgressFn &progress) {
    BackupOutcome out;
    out.failed = true;
    if (outputDir.isEmpty()) {
        log(QStringLiteral("Pilih folder output terlebih dahulu"), LogType::error);
        return out;
    }
    if (host.isEmpty()) {
        log(QStringLiteral("❌ Profil SQLite tidak menyimpan file path (host kosong)."), LogType::error);
        return out;
    }
    if (!QFileInfo(host).isFile()) {
        log(QStringLiteral("❌ File database SQLite tidak ditemukan: ") + host, LogType::error);
        return out;
    }
    const QString name = backupName(host, local, compress);
    const QString path = outputDir + u'/' + name;
    progress(0.1);
    log(native_backup::logRule(), LogType::info);
    log(QStringLiteral("🗄 SQLite File Backup (copy)"), LogType::info);
    log(QStringLiteral("Source : ") + host, LogType::info);
    log(QStringLiteral("Output : ") + path, LogType::info);
    log(native_backup::logRule(), LogType::info);
    const QString temp = outputDir + QStringLiteral("/.") + name + u'.' + QUuid::createUuid().toString(QUuid::Id128) +
                         QStringLiteral(".tmp");
    try {
        if (!QDir().mkpath(outputDir)) throw AppException(QStringLiteral("Tidak bisa membuat folder: ") + outputDir);
        log(QStringLiteral("📂 Menyalin file database..."), LogType::info);
        progress(0.4);
        snapshot(host, temp);
        QFile::remove(path);
        if (compress) {
            const QString error = native_backup::gzipFile(temp, path);
            if (!error.isEmpty()) throw AppException(error);
        } else if (!QFile::rename(temp, path)) {
            throw AppException(QStringLiteral("Tidak bisa menulis ") + path);
        }
        QFile::remove(temp);
        progress(0.95);
        log(QStringLiteral("💾 File: ") + path + QStringLiteral(" (") + native_backup::formatBytes(QFileInfo(path).size()) + u')',
            LogType::info);
        log(QStringLiteral("✅ Selesai! Database SQLite berhasil di-backup."), LogType::success);
        out.failed = false;
        out.path = path;
    } catch (const std::exception &e) {
        QFile::remove(temp);
        log(QStringLiteral("❌ Error: ") + displayMessage(e), LogType::error);
    }
    return out;
}

RestoreOutcome runRestore(const QString &target, const QString &file, const QDateTime &local, const LogFn &log,
                          const ProgressFn &progress) {
    RestoreOutcome out;
    out.failed = true;
    progress(0.05);
    log(native_backup::logRule(), LogType::info);
    log(QStringLiteral("🗄 SQLite Restore (file copy)"), LogType::info);
    log(QStringLiteral("File  : ") + file, LogType::info);
    log(QStringLiteral("Target: ") + target, LogType::info);
    DurableFile::FileSystem &fs = DurableFile::currentFileSystem();
    QString temp;
    try {
        if (target.isEmpty()) {
            log(QStringLiteral("❌ Profil SQLite tidak menyimpan file path target (host kosong)."), LogType::error);
            return out;
        }
        if (!QFileInfo(file).isFile()) {
            log(QStringLiteral("❌ File backup tidak ditemukan: ") + file, LogType::error);
            return out;
        }
        const bool gunzip = file.endsWith(QLatin1String(".gz"));
        if (!hasSqliteHeader(headerBytes(file, gunzip))) {
            log(AppStrings::of("dbbackup_sqlite_not_database").arg(file), LogType::error);
            return out;
        }
        if (QFileInfo::exists(target)) {
            const QString copy = safetyCopyPath(target, local);
            progress(0.2);
            log(QStringLiteral("🛟 Membuat salinan aman DB lama: ") + copy, LogType::info);
            snapshot(target, copy);
            out.safetyCopy = copy;
        }
        progress(0.5);
        log(QStringLiteral("📂 Memulihkan file database..."), LogType::info);
        const QFileInfo info(target);
        temp = info.absolutePath() + QStringLiteral("/.") + info.fileName() + u'.' +
               QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".restore");
        QString why;
        std::unique_ptr<QFileDevice> dev = fs.create(temp, {}, why);
        if (!dev) throw AppException(why);
        streamBackupFile(file, gunzip, [&](const char *data, qsizetype n) {
            if (dev->write(data, n) != n) throw AppException(dev->errorString());
            return true;
        });
        if (!fs.commit(*dev, why)) throw AppException(why);
        dev->close();
        dev.reset();
        if (!fs.rename(temp, target, why)) throw AppException(why);
        temp.clear();
        // A log left by the old database would be replayed onto the new file.
        fs.remove(target + QStringLiteral("-wal"));
        fs.remove(target + QStringLiteral("-shm"));
        fs.syncFolder(info.absolutePath());
        progress(1.0);
        log(native_backup::logRule(), LogType::info);
        log(QStringLiteral("✅ Restore berhasil! Database SQLite dipulihkan ke ") + target, LogType::success);
        out.failed = false;
    } catch (const std::exception &e) {
        if (!temp.isEmpty()) fs.remove(temp);
        log(QStringLiteral("❌ Error: ") + displayMessage(e), LogType::error);
    }
    return out;
}

} // namespace sqlite_file
