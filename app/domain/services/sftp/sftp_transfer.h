#pragma once
// Whole-file moves of the file manager over SFTP, in pieces, so memory stays flat in the file
// size and other requests of the same connection run between the pieces:
//
//   SftpTransfer::upload(data->sftp, "/home/me/a.jpg", "/photos/a.jpg")
//   SftpTransfer::download(data->sftp, "/photos/a.jpg", "/home/me/Documents/a.jpg")
//   SftpTransfer::copy(left->sftp, "/srv/a.txt", right->sftp, "/backup/a.txt")
//
// The source is opened before the target, so a source that cannot be read never touches the
// target. An upload writes a part file beside the target (uploadPartPath) and renames it over
// the target when complete: posix-rename@openssh.com where the server offers it, else the
// target is removed first (logged); a failure leaves the target as it was. A refusal of the
// server removes the part; a part of at least 1 MiB that a lost connection left stays, and the
// next upload of the same file goes on from its length when its first and last 64 KiB are the
// local file's bytes there (else it starts again). A download likewise writes a local part
// file and renames it. A
// server-to-server copy writes the target with WRITE|CREAT|TRUNC (0x1A).
// Futures end on a worker thread: continue with .then(context, f).
//
// Names a server returns are outside input: every join of one into a path goes through
// remoteChild/localChild, which refuse "/", "\", NUL, "." and "..", and keep a local path
// inside its folder.
#include <QFuture>
#include <QString>
#include <QtGlobal>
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
// The longest file name most file systems take, in bytes.
inline constexpr qsizetype kMaxNameBytes = 255;
// The temporary name a transfer writes beside its target: name + ".wfpart-" + 8 hex digits
// of tag; a name too long for that is cut (on a character boundary) and a short hash of the
// whole name added, so the part's name stays within kMaxNameBytes.
QString partPath(const QString &target, quint32 tag);
// A download's part, named after its source and target: an interrupted download keeps it when
// it holds at least 1 MiB, and the next download of the same file goes on from its length when
// its first and last 64 KiB are the server's bytes there (else it starts again).
QString downloadPartPath(const QString &remotePath, const QString &localPath);
// An upload's part on the server, named after its source and target.
QString uploadPartPath(const QString &localPath, const QString &remotePath);
// True when child is folder itself or lies below it ("/a" holds "/a/b", not "/ab").
bool isSameOrInside(const QString &folder, const QString &child);

QFuture<void> upload(std::shared_ptr<SftpSession> sftp, const QString &localPath, const QString &remotePath);
QFuture<void> download(std::shared_ptr<SftpSession> sftp, const QString &remotePath, const QString &localPath);
// Through this machine: pieces read from one server are written to the other.
QFuture<void> copy(std::shared_ptr<SftpSession> from, const QString &fromPath, std::shared_ptr<SftpSession> to,
                   const QString &toPath);

} // namespace SftpTransfer
