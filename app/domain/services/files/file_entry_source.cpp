#include "domain/services/files/file_entry_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <dirent.h>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"

FileEntrySource::~FileEntrySource() = default;

QFuture<void> FileEntrySource::makeFolder(const QString &) { return async::failed(QStringLiteral("not supported")); }
QFuture<void> FileEntrySource::makeFile(const QString &) { return async::failed(QStringLiteral("not supported")); }
QFuture<void> FileEntrySource::rename(const QString &, const QString &) { return async::failed(QStringLiteral("not supported")); }
QFuture<void> FileEntrySource::remove(const FileEntry &) { return async::failed(QStringLiteral("not supported")); }

QString FilePathRule::child(const QString &folder, const QString &name) const {
    return folder == root ? root + name : folder + separator + name;
}

QString FilePathRule::parent(const QString &folder) const {
    QStringList pieces = (folder.startsWith(root) ? folder.mid(root.size()) : folder).split(separator, Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) pieces.removeLast();
    return root + pieces.join(separator);
}

QList<FileEntry> LocalEntrySource::read(const QString &folder) {
    // opendir tells why a folder cannot be read; QDir would only say it is empty.
    DIR *d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        throw AppException(
            QStringLiteral("%1 (errno = %2): %3").arg(QString::fromLocal8Bit(std::strerror(errno))).arg(errno).arg(folder));
    ::closedir(d);
    QList<FileEntry> out;
    const QFileInfoList infos =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &i : infos) {
        FileEntry e;
        e.path = i.absoluteFilePath();
        e.name = i.fileName();
        e.isLink = i.isSymLink();
        e.isDir = i.isDir();
        if (!e.isDir && i.exists()) e.size = i.size();
        out.append(e);
    }
    return out;
}

QFuture<QList<FileEntry>> LocalEntrySource::list(const QString &folder) {
    try {
        return async::ready(m_lister ? m_lister(folder) : read(folder));
    } catch (const AppException &e) {
        return async::failed<QList<FileEntry>>(e);
    }
}
