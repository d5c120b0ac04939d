#pragma once
// What a row of a manager panel carries while it is dragged: a remote entry with the live
// panel it lies in, or local paths (also as file URLs, so other programs take them).
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <memory>

#include "domain/services/files/file_entry_source.h"

class SftpPanelData;

class RemoteDragMime : public QMimeData {
public:
    static inline const QString kFormat = QStringLiteral("application/x-wrenfold-sftp-remote");
    RemoteDragMime(FileEntry e, std::shared_ptr<SftpPanelData> src) : item(std::move(e)), source(std::move(src)) {
        setData(kFormat, item.name.toUtf8());
    }
    FileEntry item;
    std::shared_ptr<SftpPanelData> source;
};

namespace SftpDrag {
inline const QString kLocalFormat = QStringLiteral("application/x-wrenfold-sftp-local");

inline QMimeData *localMime(const QStringList &paths) {
    auto *mime = new QMimeData;
    mime->setData(kLocalFormat, paths.join(QLatin1Char('\n')).toUtf8());
    QList<QUrl> urls;
    for (const QString &p : paths) urls << QUrl::fromLocalFile(p);
    mime->setUrls(urls);
    return mime;
}

// The local paths of a drop: the manager's own list, else the desktop's file URLs.
inline QStringList localPaths(const QMimeData *mime) {
    if (mime->hasFormat(kLocalFormat)) return QString::fromUtf8(mime->data(kLocalFormat)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList paths;
    for (const QUrl &u : mime->urls())
        if (u.isLocalFile()) paths << u.toLocalFile();
    return paths;
}
} // namespace SftpDrag
