#pragma once
// An SFTP version 3 session on a channel of an SshClient, spoken by us (sftp_packet) as one
// task of the client's poll loop, so a transfer never holds up a shell or another listing of
// the same connection.
//
//   client->openSftp().then(this, [](std::shared_ptr<SftpSession> sftp) {
//       return sftp->readFile("/etc/hostname");
//   });
//
// Paths are absolute or relative to the login folder, sent as UTF-8. Every operation may be
// called from any thread and any number may be under way at once; each answers with a
// future finished on the connection's worker thread. A refusal of the server fails with
// SftpError, which carries the status code and the server's message (OpenSSH answers code 4,
// "Failure", to an exclusive create of an existing file and to rmdir of a folder that is not
// empty). A request the server leaves unanswered for the client's request limit (30 s) fails
// with a time-out SshException and closes the whole connection; a transfer that keeps moving
// is never cut.
//
// Transfers (readAll, write, readFile, writeFile) move 64 KiB pieces with up to 16 requests in
// flight. Their futures report the bytes moved as progress (and through onProgress) and can be
// cancelled: the requests in flight are answered and dropped, nothing more is sent.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

#include "domain/services/ssh/sftp_packet.h"
#include "domain/services/ssh/ssh_client.h"

// A refusal of the SFTP server: "SFTP <what> <path> gagal: <server's message> (kode <code>)".
class SftpError : public SshException {
public:
    SftpError(quint32 code, QString serverMessage, const QString &what);
    quint32 code() const { return m_code; }
    const QString &serverMessage() const { return m_serverMessage; }
    void raise() const override { throw *this; }
    SftpError *clone() const override { return new SftpError(*this); }

private:
    quint32 m_code;
    QString m_serverMessage;
};

// An open file of the server.
struct SftpHandle {
    QByteArray id;
    QString path; // for messages
};

struct SftpTransferOptions {
    // Called on the connection's worker thread.
    std::function<void(qint64 bytesMoved)> onProgress;
    // readAll/readFile: pieces in file order go here instead of into the result.
    std::function<void(const QByteArray &)> sink;
    // write/writeFile: pieces of at most maxBytes are pulled from here in file order instead of
    // taken from data, until an empty one; a thrown exception fails the transfer. Called on the
    // connection's worker thread, so memory stays at the pieces in flight.
    std::function<QByteArray(qint64 maxBytes)> source;
};

class SftpSession {
public:
    ~SftpSession(); // closes the channel (without waiting)
    SftpSession(const SftpSession &) = delete;
    SftpSession &operator=(const SftpSession &) = delete;

    // Every entry of the folder, "." and ".." included, in the server's order.
    QFuture<QList<SftpEntry>> list(const QString &path);
    QFuture<SftpAttributes> stat(const QString &path); // follows symbolic links
    QFuture<QString> realpath(const QString &path);

    // flags of Sftp::OpenFlag, e.g. OpenWrite | OpenCreate | OpenTruncate (0x1A) to replace a
    // file, OpenWrite | OpenCreate | OpenExclusive to refuse an existing one. mode applies to a
    // file the open creates.
    QFuture<SftpHandle> open(const QString &path, quint32 flags, quint32 mode = 0644);
    // At most one piece (64 KiB) from offset; empty at the end of the file.
    QFuture<QByteArray> read(const SftpHandle &handle, quint64 offset, quint32 length);
    // The rest of the file from offset on.
    QFuture<QByteArray> readAll(const SftpHandle &handle, quint64 offset = 0, SftpTransferOptions options = {});
    // All of data at offset, in pieces.
    QFuture<void> write(const SftpHandle &handle, quint64 offset, const QByteArray &data, SftpTransferOptions options = {});
    QFuture<void> close(const SftpHandle &handle);

    // Open for reading, read all, close.
    QFuture<QByteArray> readFile(const QString &path, SftpTransferOptions options = {});
    // Open with flags (replace by default), write all from offset 0, close.
    QFuture<void> writeFile(const QString &path, const QByteArray &data,
                            quint32 flags = Sftp::OpenWrite | Sftp::OpenCreate | Sftp::OpenTruncate,
                            SftpTransferOptions options = {});

    // Plain SFTP rename: OpenSSH refuses an existing target.
    QFuture<void> rename(const QString &oldPath, const QString &newPath);
    // Whether the server offered posix-rename@openssh.com, which replaces the target in one step.
    bool hasPosixRename() const;
    QFuture<void> posixRename(const QString &oldPath, const QString &newPath);
    QFuture<void> remove(const QString &path);
    QFuture<void> mkdir(const QString &path, quint32 mode = 0755);
    QFuture<void> rmdir(const QString &path); // the server refuses a folder that is not empty

    // Ends the SFTP channel; requests under way fail with "SSH connection closed". The SSH
    // connection stays open.
    QFuture<void> close();
    bool isOpen() const;

    struct Link; // shared with the channel's task

private:
    friend class SshClient;
    SftpSession(std::shared_ptr<SshClient::Impl> impl, std::shared_ptr<Link> link);

    std::shared_ptr<SshClient::Impl> m_impl;
    std::shared_ptr<Link> m_link;
};
