#pragma once
// A file manager panel's server as an entry source: SFTP or FTP, whichever the record holds
// (SftpPanelDataOps does the protocol's part). Paths are POSIX-like from "/".
//
//   auto source = std::make_shared<RemoteEntrySource>(data);
//   source->list("/srv").then(this, [](const QList<FileEntry> &entries) { ... });
//
// Entries carry the size, time and mode bits the server sent; an FTP entry without a time
// is dated 0. The record is shared: the source never closes it.
#include <memory>

#include "domain/services/files/file_entry_source.h"
#include "domain/services/ssh/sftp_packet.h"

class SftpPanelData;

class RemoteEntrySource : public FileEntrySource {
public:
    explicit RemoteEntrySource(std::shared_ptr<SftpPanelData> data);
    // One listing entry of `folder` as a FileEntry (an SFTP size of 0 counts as none).
    static FileEntry fromSftp(const SftpEntry &e, const QString &path);

    const std::shared_ptr<SftpPanelData> &data() const { return m_data; }
    QFuture<QList<FileEntry>> list(const QString &folder) override;
    Capabilities capabilities() const override; // an empty file only over SFTP
    QFuture<void> makeFolder(const QString &path) override;
    QFuture<void> makeFile(const QString &path) override;
    QFuture<void> rename(const QString &from, const QString &to) override;
    QFuture<void> remove(const FileEntry &entry) override;

private:
    std::shared_ptr<SftpPanelData> m_data;
};
