#pragma once
// Whole-file moves of the file manager over SFTP, in pieces, so memory stays flat in the file
// size and other requests of the same connection run between the pieces:
//
//   SftpTransfer::upload(data->sftp, "/home/me/a.jpg", "/photos/a.jpg")
//   SftpTransfer::download(data->sftp, "/photos/a.jpg", "/home/me/Documents/a.jpg")
//   SftpTransfer::copy(left->sftp, "/srv/a.txt", right->sftp, "/backup/a.txt")
//
// Writes on the server use WRITE|CREAT|TRUNC (0x1A) and replace a file; the source is opened
// before the target, so a source that cannot be read never empties the target. A download
// writes a temporary file beside the target and renames it over the target when complete.
// Futures end on a worker thread: continue with .then(context, f).
//
// Names a server returns are outside input: every join of one into a path goes through
// remoteChild/localChild, which refuse "/", "\", NUL, "." and "..", and keep a local path
// inside its folder.
#include <QFuture>
#include <QString>
#include <memory>
#include <optional>

class SftpSession;

namespace SftpTransfer {

// Why a name cannot be joined into a path, or none.
std::optional<QString> unsafeName(const QString &name);
// "/" + name at the root, else folder + "/" + name. Throws AppException for an unsafe name.
QString remoteChild(const QString &folder, const QString &name);
// folder + "/" + name, checked to stay inside folder. Throws AppException.
QString localChild(const QString &folder, const QString &name);
// The failure of a file transfer to or from an FTP panel (there is no SFTP channel).
QString ftpNotSupported();
// True when child is folder itself or lies below it ("/a" holds "/a/b", not "/ab").
bool isSameOrInside(const QString &folder, const QString &child);

QFuture<void> upload(std::shared_ptr<SftpSession> sftp, const QString &localPath, const QString &remotePath);
QFuture<void> download(std::shared_ptr<SftpSession> sftp, const QString &remotePath, const QString &localPath);
// Through this machine: pieces read from one server are written to the other.
QFuture<void> copy(std::shared_ptr<SftpSession> from, const QString &fromPath, std::shared_ptr<SftpSession> to,
                   const QString &toPath);

} // namespace SftpTransfer
