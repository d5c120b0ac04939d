#pragma once
// The code editor workspace's remote steps. The workspace keeps no SSH connection: each step
// (one folder listing, one file read, one save) connects with the profile, opens SFTP, does its
// one job and closes the SFTP channel and the client, whatever happened, before its future
// ends. None registers with ActiveSessionProvider.
//
//   RemoteWorkspace::listFolder({}, profile, "/srv/app").then(this, [](QList<RemoteEntry> e) { ... });
//
// The connection is SshConnector::connectFromProfile unless the caller gives another (tests hold
// it); its host-key rule and 15 s limit apply. Reads and writes go through SftpSession's chunked,
// pipelined transfers (64 KiB pieces, 16 in flight): a save is one logical write of the whole
// text into a file opened WRITE|CREAT|TRUNC. Futures end on the connection's worker thread
// (continue with .then(context, f)); failures are the SSH layer's exceptions, unchanged.
//
// Names a server lists are outside input: "." and ".." are dropped, and so is any name that
// could not be joined into a path of that folder (a "/" or NUL in it).
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class ConnectionProfile;
class SshClient;
struct SftpEntry;

struct RemoteEntry {
    QString name;
    QString path;
    bool isDir = false; // the server's type is directory; a symbolic link is a file
    bool operator==(const RemoteEntry &) const = default;
};

namespace RemoteWorkspace {

using Connect = std::function<QFuture<std::shared_ptr<SshClient>>(const ConnectionProfile &)>;

// The listing of `folder` as rows: paths are folder + "/" + name with every "//" collapsed (the
// children of "/" are /etc, /home), folders first, then by name in code-unit order.
QList<RemoteEntry> entriesOf(const QString &folder, const QList<SftpEntry> &listing);

QFuture<QList<RemoteEntry>> listFolder(const Connect &connect, const ConnectionProfile &profile, const QString &folder);
// The whole file, decoded as UTF-8 leniently (a malformed sequence becomes U+FFFD).
QFuture<QString> readText(const Connect &connect, const ConnectionProfile &profile, const QString &path);
// The UTF-8 bytes of text into path, created or cut to nothing first.
QFuture<void> writeText(const Connect &connect, const ConnectionProfile &profile, const QString &path, const QString &text);

} // namespace RemoteWorkspace
