#include "domain/services/cleaner/cleaner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/l10n/app_strings.h"
#include "domain/services/cleaner/scanner_service.h"

namespace {

constexpr int kTrashBatch = 30;

QThreadPool *cleanPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

QString lastComponent(const QString &path) { return path.section(QLatin1Char('/'), -1); }

// A trailing "/" makes the system follow a link to a folder: "link/" would empty its target.
QString withoutTrailingSlash(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return path;
}

bool lexists(const QString &path) {
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

void fail(CleanOutcome &out, const QString &path, const QString &why) {
    out.failures << path + QStringLiteral(": ") + why;
    out.failedPaths << path;
}

QString trashFiles() { return ScannerService::_join({ScannerService::trashRoot(), QStringLiteral("files")}); }
QString trashInfo() { return ScannerService::_join({ScannerService::trashRoot(), QStringLiteral("info")}); }

bool sameEntry(const struct stat &a, const QString &protectedPath) {
    struct stat b;
    return ::stat(QFile::encodeName(protectedPath).constData(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the folder `name` of parentFd with everything below it; links are removed, never
// followed. The first failure's reason goes to `why`; the rest is still removed.
bool removeTreeAt(int parentFd, const char *name, int &why) {
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        why = errno;
        return false;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        why = errno;
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent *e = ::readdir(dir)) {
        const char *n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st;
            isDir = ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir) {
            ok = removeTreeAt(fd, n, why) && ok;
        } else if (::unlinkat(fd, n, 0) != 0) {
            if (ok) why = errno;
            ok = false;
        }
    }
    ::closedir(dir);
    if (::unlinkat(parentFd, name, AT_REMOVEDIR) != 0) {
        if (ok) why = errno;
        ok = false;
    }
    return ok;
}

// Writes Trash/info/NAME.trashinfo, created exclusively: it claims the name.
bool writeTrashInfo(const QString &infoPath, const QString &original, QString &why) {
    QFile f(infoPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        why = f.errorString();
        return false;
    }
    const QByteArray text = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(original, "/") + "\nDeletionDate=" +
                            QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
    if (f.write(text) != text.size() || !f.flush()) {
        why = f.errorString();
        f.close();
        f.remove();
        return false;
    }
    return true;
}

} // namespace

QString Cleaner::refusalOf(const QString &path) {
    const QString clean = QDir::cleanPath(path);
    const QString home = QDir::cleanPath(ScannerService::home());
    const QString trash = QDir::cleanPath(ScannerService::trashRoot());
    const QStringList trashFolders{trash, trashFiles(), trashInfo()};
    if (clean == QLatin1String("/")) return AppStrings::of(QStringLiteral("maccln_refuse_root"));
    if (clean == home) return AppStrings::of(QStringLiteral("maccln_refuse_home"));
    if (trashFolders.contains(clean)) return AppStrings::of(QStringLiteral("maccln_refuse_trash"));
    // The same folder reached by another name (a link among its parents, "/" spelt "//.").
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        if (sameEntry(st, QStringLiteral("/"))) return AppStrings::of(QStringLiteral("maccln_refuse_root"));
        if (sameEntry(st, home)) return AppStrings::of(QStringLiteral("maccln_refuse_home"));
        for (const QString &t : trashFolders)
            if (sameEntry(st, t)) return AppStrings::of(QStringLiteral("maccln_refuse_trash"));
    }
    return {};
}

CleanOutcome Cleaner::_manualTrash(const QStringList &paths) {
    CleanOutcome out;
    for (const QString &path : paths) {
        if (!lexists(path)) continue;
        if (const QString why = refusalOf(path); !why.isEmpty()) {
            fail(out, path, why);
            continue;
        }
        const QString files = trashFiles();
        const QString info = trashInfo();
        if (!QDir().mkpath(files) || !QDir().mkpath(info)) {
            fail(out, path, errnoText(errno));
            continue;
        }
        const QString name = lastComponent(withoutTrailingSlash(path));
        QString target = name;
        for (int n = 1; lexists(ScannerService::_join({files, target})) ||
                        lexists(ScannerService::_join({info, target + QStringLiteral(".trashinfo")}));
             ++n)
            target = name + QLatin1Char('_') + QString::number(n);
        const QString infoPath = ScannerService::_join({info, target + QStringLiteral(".trashinfo")});
        QString why;
        if (!writeTrashInfo(infoPath, QDir::cleanPath(path), why)) {
            fail(out, path, why);
            continue;
        }
        // rename(2) moves a folder as a folder and a link as itself, within one volume only.
        if (::rename(QFile::encodeName(withoutTrailingSlash(path)).constData(), QFile::encodeName(ScannerService::_join({files, target})).constData()) !=
            0) {
            const int code = errno;
            QFile::remove(infoPath);
            fail(out, path, errnoText(code));
        }
    }
    return out;
}

CleanOutcome Cleaner::moveToTrashNow(const QStringList &paths, const CleanProgress &onProgress) {
    CleanOutcome out;
    const int total = int(paths.size());
    // Qt 6.4 makes the Trash only inside an existing data folder, and when it cannot make one
    // moves the files into the working folder's "files": it gets the paths only once the
    // Trash is there.
    const bool qtTrash = total > 0 && QDir().mkpath(ScannerService::trashRoot()) && QFileInfo(ScannerService::trashRoot()).isDir();
    // A path on the home Trash's own file system is renamed in directly, with the same info
    // file Qt writes: Qt reads the mount table twice for every path, which made 1,000 files
    // twice as slow as gio. Qt keeps the other volumes (their .Trash-UID folders).
    struct stat trashStat;
    const bool trashDevice = qtTrash && ::stat(QFile::encodeName(ScannerService::trashRoot()).constData(), &trashStat) == 0;
    for (int i = 0; i < total; i += kTrashBatch) {
        const QStringList batch = paths.mid(i, kTrashBatch);
        QStringList kept;
        for (const QString &p : batch)
            if (lexists(p)) kept << p;
        const QString label = lastComponent(kept.isEmpty() ? batch.first() : kept.first());
        if (onProgress) onProgress(i, total, label);
        if (kept.isEmpty()) continue;
        for (const QString &p : kept) {
            if (const QString why = refusalOf(p); !why.isEmpty()) {
                fail(out, p, why);
                continue;
            }
            struct stat st;
            const bool sameDevice =
                trashDevice && ::lstat(QFile::encodeName(p).constData(), &st) == 0 && st.st_dev == trashStat.st_dev;
            if (!sameDevice && qtTrash && QFile::moveToTrash(p)) continue;
            const CleanOutcome manual = _manualTrash({p});
            out.failures << manual.failures;
            out.failedPaths << manual.failedPaths;
        }
        if (onProgress) onProgress(std::min(i + int(kept.size()), total), total, label);
    }
    return out;
}

CleanOutcome Cleaner::deletePermanentNow(const QStringList &paths, const CleanProgress &onProgress) {
    CleanOutcome out;
    const int total = int(paths.size());
    const QString files = trashFiles();
    for (int i = 0; i < total; ++i) {
        const QString &path = paths.at(i);
        if (onProgress) onProgress(i, total, lastComponent(path));
        const QByteArray native = QFile::encodeName(withoutTrailingSlash(path));
        struct stat st;
        if (path.isEmpty() || ::lstat(native.constData(), &st) != 0) continue;
        if (const QString why = refusalOf(path); !why.isEmpty()) {
            fail(out, path, why);
            continue;
        }
        int code = 0;
        const bool removed = S_ISDIR(st.st_mode) ? removeTreeAt(AT_FDCWD, native.constData(), code)
                                                 : (::unlink(native.constData()) == 0 || ((code = errno), false));
        if (!removed) {
            fail(out, path, errnoText(code));
            continue;
        }
        const QString clean = QDir::cleanPath(path);
        if (clean.section(QLatin1Char('/'), 0, -2) == files)
            QFile::remove(ScannerService::_join({trashInfo(), lastComponent(clean) + QStringLiteral(".trashinfo")}));
    }
    if (onProgress) onProgress(total, total, QString());
    return out;
}

QFuture<CleanOutcome> Cleaner::moveToTrash(const QStringList &paths, CleanProgress onProgress) {
    return QtConcurrent::run(cleanPool(), [=] { return moveToTrashNow(paths, onProgress); });
}

QFuture<CleanOutcome> Cleaner::deletePermanent(const QStringList &paths, CleanProgress onProgress) {
    return QtConcurrent::run(cleanPool(), [=] { return deletePermanentNow(paths, onProgress); });
}

QString humanSize(qint64 bytes) {
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    const int decimals = unit == 0 || value >= 100 ? 0 : 1;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[unit]);
}
