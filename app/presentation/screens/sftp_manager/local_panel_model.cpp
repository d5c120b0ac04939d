#include "presentation/screens/sftp_manager/local_panel_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

#include "core/utils/app_exception.h"
#include "presentation/screens/sftp_manager/remote_panel_model.h"

namespace LocalPanel {

QString rootDir(const QString &user, const QString &home, const std::function<bool(const QString &)> &exists) {
    if (!user.isEmpty() && exists(QStringLiteral("/Users/") + user)) return QStringLiteral("/Users/") + user;
    return home.isEmpty() ? QStringLiteral("/") : home;
}

QList<Entry> sorted(QList<Entry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (a.isDir != b.isDir) return a.isDir;
        const bool ha = a.name.startsWith(QLatin1Char('.')), hb = b.name.startsWith(QLatin1Char('.'));
        if (ha != hb) return !ha;
        return a.name.toLower() < b.name.toLower();
    });
    return entries;
}

QList<Entry> list(const QString &folder) {
    // opendir tells why a folder cannot be read; QDir would only say it is empty.
    DIR *d = ::opendir(QFile::encodeName(folder).constData());
    if (!d) throw AppException(QStringLiteral("%1 (errno = %2): %3").arg(QString::fromLocal8Bit(std::strerror(errno))).arg(errno).arg(folder));
    ::closedir(d);
    QList<Entry> out;
    const QFileInfoList infos =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &i : infos) {
        Entry e;
        e.path = i.absoluteFilePath();
        e.name = i.fileName();
        e.isLink = i.isSymLink();
        e.isDir = i.isDir();
        if (!e.isDir && i.exists()) e.size = i.size();
        out.append(e);
    }
    return sorted(out);
}

bool isAccessFailure(const QString &text) {
    return text.contains(QLatin1String("errno = 1)")) || text.contains(QLatin1String("errno = 1:")) ||
           text.contains(QLatin1String("errno = 13")) || text.contains(QLatin1String("Operation not permitted")) ||
           text.contains(QLatin1String("Permission denied")) || text.contains(QLatin1String("PathAccessException"));
}

QStringList dragPaths(const QList<Entry> &entries, int index, const QStringList &selected) {
    if (index < 0 || index >= entries.size()) return {};
    const QString &p = entries[index].path;
    if (!selected.isEmpty() && selected.contains(p)) return selected;
    return {p};
}

bool invalidName(const QString &name) {
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0));
}

QString sizeColumn(const Entry &e) {
    if (e.isDir) return QStringLiteral("<DIR>");
    if (e.size < 0) return {};
    return RemotePanel::fmtSize(quint64(e.size));
}

} // namespace LocalPanel
