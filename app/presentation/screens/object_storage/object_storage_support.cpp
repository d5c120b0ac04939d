#include "presentation/screens/object_storage/object_storage_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"

namespace ObjectStorage {

QString fmtSize(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    const QString number = value < 100 ? QString::number(value, 'f', 1) : QString::number(value, 'f', 0);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString fmtDate(const std::optional<QDateTime> &time) {
    if (!time || !time->isValid()) return {};
    return time->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

QString fileIcon(const QString &name) {
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    static const QList<QPair<QStringList, const char *>> table = {
        {{"png", "jpg", "jpeg", "gif", "webp", "svg", "avif"}, "image"},
        {{"mp4", "mov", "webm", "mkv"}, "movie"},
        {{"mp3", "wav", "ogg", "flac"}, "audio_file"},
        {{"zip", "gz", "tar", "rar", "7z"}, "folder_zip"},
        {{"pdf"}, "picture_as_pdf"},
        {{"sql", "db", "sqlite"}, "storage"},
        {{"json", "xml", "yml", "yaml"}, "data_object"},
        {{"js", "ts", "dart", "php", "py", "go", "rs", "java"}, "code"},
    };
    if (!ext.isEmpty())
        for (const auto &[exts, icon] : table)
            if (exts.contains(ext)) return QString::fromLatin1(icon);
    return QStringLiteral("insert_drive_file");
}

QString defaultLocalPath() {
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) home = qEnvironmentVariable("USERPROFILE");
    if (!home.isEmpty() && QFileInfo(home).isDir()) {
        const QString downloads = QDir(home).filePath(QStringLiteral("Downloads"));
        return QFileInfo(downloads).isDir() ? downloads : home;
    }
    return QDir::currentPath();
}

QList<LocalEntry> readLocal(const QString &folder) {
    QDir dir(folder);
    if (!dir.exists() || !QFileInfo(folder).isReadable()) throw AppException(tr_("os_local_read_failed"));
    // System entries too: broken links and sockets are listed like the file system reports them.
    const QFileInfoList infos =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    QList<LocalEntry> out;
    out.reserve(infos.size());
    for (const QFileInfo &info : infos) {
        if (info.fileName().startsWith(QLatin1Char('.'))) continue;
        out.append({info.filePath(), info.fileName(), info.isDir()});
    }
    return out;
}

qint64 statSize(const QString &path) {
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : 0;
}

QDateTime epochLocal() { return QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::LocalTime); }

QDateTime statDate(const QString &path) {
    const QFileInfo info(path);
    if (!info.exists()) return epochLocal();
    const QDateTime t = info.lastModified();
    return t.isValid() ? t : epochLocal();
}

namespace {

// Folders before files whatever the direction; within a kind by `less`, reversed for descending.
template <typename T, typename IsFolder, typename Less>
void objectStorageSort(QList<T> &list, bool ascending, IsFolder isFolder, Less less) {
    std::stable_sort(list.begin(), list.end(), [&](const T &a, const T &b) {
        const bool fa = isFolder(a), fb = isFolder(b);
        if (fa != fb) return fa;
        return ascending ? less(a, b) : less(b, a);
    });
}

bool objectStorageMatches(const QString &name, const QString &filter) {
    return filter.isEmpty() || name.toLower().contains(filter.toLower());
}

} // namespace

QList<LocalEntry> shownLocal(const QList<LocalEntry> &entries, const QString &filter, SortBy by, bool ascending) {
    QList<LocalEntry> out;
    for (const LocalEntry &e : entries)
        if (objectStorageMatches(e.name, filter)) out.append(e);
    auto folder = [](const LocalEntry &e) { return e.isFolder; };
    switch (by) {
    case SortBy::name:
        objectStorageSort(out, ascending, folder,
                          [](const LocalEntry &a, const LocalEntry &b) { return a.name.toLower() < b.name.toLower(); });
        break;
    case SortBy::size:
        objectStorageSort(out, ascending, folder,
                          [](const LocalEntry &a, const LocalEntry &b) { return statSize(a.path) < statSize(b.path); });
        break;
    case SortBy::date:
        objectStorageSort(out, ascending, folder,
                          [](const LocalEntry &a, const LocalEntry &b) { return statDate(a.path) < statDate(b.path); });
        break;
    }
    return out;
}

QList<S3Entry> shownRemote(const QList<S3Entry> &entries, const QString &prefix, const QString &filter, SortBy by,
                           bool ascending) {
    struct Named {
        S3Entry entry;
        QString lower;
    };
    QList<Named> named;
    const QString wanted = filter.toLower();
    for (const S3Entry &e : entries) {
        QString lower = e.nameUnder(prefix).toLower();
        if (wanted.isEmpty() || lower.contains(wanted)) named.append({e, std::move(lower)});
    }
    auto folder = [](const Named &n) { return n.entry.isFolder; };
    const QDateTime epoch = epochLocal();
    auto timeOf = [&epoch](const Named &n) { return n.entry.lastModified.value_or(epoch); };
    switch (by) {
    case SortBy::name:
        objectStorageSort(named, ascending, folder, [](const Named &a, const Named &b) { return a.lower < b.lower; });
        break;
    case SortBy::size:
        objectStorageSort(named, ascending, folder, [](const Named &a, const Named &b) { return a.entry.size < b.entry.size; });
        break;
    case SortBy::date:
        objectStorageSort(named, ascending, folder, [&timeOf](const Named &a, const Named &b) { return timeOf(a) < timeOf(b); });
        break;
    }
    QList<S3Entry> out;
    out.reserve(named.size());
    for (Named &n : named) out.append(std::move(n.entry));
    return out;
}

QList<S3Bucket> shownBuckets(const QList<S3Bucket> &buckets, const QString &filter) {
    QList<S3Bucket> out;
    for (const S3Bucket &b : buckets)
        if (objectStorageMatches(b.name, filter)) out.append(b);
    return out;
}

bool newLocalFolder(const QString &folder, const QString &name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) return false;
    const QString target = QDir(folder).filePath(trimmed);
    if (QFileInfo(target).isDir()) return true;
    if (!QDir().mkdir(target)) throw AppException(QStringLiteral("Tidak bisa membuat folder ") + target);
    return true;
}

void deleteLocal(const QStringList &paths) {
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isDir())
            QFile::remove(path); // a link goes itself, never its target
        else
            QDir(path).removeRecursively();
    }
}

QString deleteQuestion(int count) {
    return tr_("os_delete_confirm") + QLatin1Char(' ') + QString::number(count) + QStringLiteral(" item?");
}

namespace {
void osCollectFolder(const QString &folder, const QString &keyBase, QList<QPair<QString, QString>> &into) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &e : entries) {
        if (e.isSymLink()) continue;
        if (e.isDir())
            osCollectFolder(e.filePath(), keyBase + e.fileName() + QLatin1Char('/'), into);
        else if (e.isFile())
            into.append({e.filePath(), keyBase + e.fileName()});
    }
}
} // namespace

QList<QPair<QString, QString>> uploadPairs(const QStringList &paths, const QString &prefix) {
    QList<QPair<QString, QString>> pairs;
    for (const QString &path : paths) {
        const QFileInfo info(path); // links followed
        const QString base = QFileInfo(QDir::cleanPath(path)).fileName();
        if (info.isDir())
            osCollectFolder(info.filePath(), prefix + base + QLatin1Char('/'), pairs);
        else if (info.isFile())
            pairs.append({info.filePath(), prefix + base});
    }
    return pairs;
}

QString parentPrefix(const QString &prefix) {
    if (prefix.isEmpty()) return {};
    const QString rest = prefix.left(prefix.size() - 1);
    const int slash = rest.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : rest.left(slash + 1);
}

QList<QPair<QString, QString>> crumbs(const QString &bucket, const QString &prefix) {
    QList<QPair<QString, QString>> out{{bucket, QString()}};
    const QStringList segments = prefix.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString entered;
    for (const QString &segment : segments) {
        entered += segment + QLatin1Char('/');
        out.append({segment, entered});
    }
    return out;
}

QString shownError(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const S3Exception &e) {
        return e.shown();
    } catch (...) {
        return exceptionText(std::current_exception());
    }
    return {};
}

} // namespace ObjectStorage
