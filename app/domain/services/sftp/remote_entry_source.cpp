#include "domain/services/sftp/remote_entry_source.h"

#include "domain/services/sftp/sftp_panel_data.h"

RemoteEntrySource::RemoteEntrySource(std::shared_ptr<SftpPanelData> data) : m_data(std::move(data)) {}

FileEntry RemoteEntrySource::fromSftp(const SftpEntry &e, const QString &path) {
    FileEntry out;
    out.path = path;
    out.name = e.name;
    out.isDir = e.isDirectory();
    out.isLink = e.attrs.permissions && ((*e.attrs.permissions >> 12) & 0xF) == 0xA;
    const quint64 size = e.attrs.size.value_or(0);
    if (!out.isDir && size >= 1) out.size = qint64(size);
    if (e.attrs.mtime) out.modified = *e.attrs.mtime;
    out.permissions = e.attrs.permissions;
    if (e.attrs.uid) out.owner = QString::number(*e.attrs.uid);
    return out;
}

QFuture<QList<FileEntry>> RemoteEntrySource::list(const QString &folder) {
    return SftpPanelDataOps::listdir(*m_data, folder).then([folder, rule = pathRule()](const QList<SftpEntry> &entries) {
        QList<FileEntry> out;
        out.reserve(entries.size());
        for (const SftpEntry &e : entries)
            if (e.name != QLatin1String(".") && e.name != QLatin1String(".."))
                out.append(fromSftp(e, rule.child(folder, e.name)));
        return out;
    });
}

RemoteEntrySource::Capabilities RemoteEntrySource::capabilities() const {
    Capabilities caps = Capability::makeFolder | Capability::rename | Capability::remove;
    if (!m_data->isFtp()) caps |= Capability::makeFile;
    return caps;
}

QFuture<void> RemoteEntrySource::makeFolder(const QString &path) { return SftpPanelDataOps::mkdir(*m_data, path); }
QFuture<void> RemoteEntrySource::makeFile(const QString &path) { return SftpPanelDataOps::createEmptyFile(*m_data, path); }
QFuture<void> RemoteEntrySource::rename(const QString &from, const QString &to) {
    return SftpPanelDataOps::rename(*m_data, from, to);
}
QFuture<void> RemoteEntrySource::remove(const FileEntry &entry) {
    return entry.isDir ? SftpPanelDataOps::rmdir(*m_data, entry.path) : SftpPanelDataOps::remove(*m_data, entry.path);
}
