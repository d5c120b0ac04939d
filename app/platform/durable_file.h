#pragma once
// Writes that must not lose data: the new content goes to a temporary file that replaces the
// target by a rename; the previous content stays beside it as "<target>.bak" (a hard link, a
// copy where the file system refuses links).
//
// A write that fails at any step (creating, writing, flushing to the disk, keeping the backup,
// replacing) returns false, leaves the target as it was, leaves the backup as it was or holding
// the target's current content, and removes its temporary files. Every step goes through a
// FileSystem, so tests can make each one fail.
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <memory>
#include <optional>

namespace DurableFile {
QString backupPath(const QString &path);
// Makes "<path>.bak" hold the file's current content (nothing to do when there is no file), for
// writers that replace the file by other means. False (and the reason) when it could not.
bool keepBackup(const QString &path, QString *error = nullptr);
// Returns false (and the reason in *error) when nothing was replaced.
bool write(const QString &path, const QByteArray &data, QString *error = nullptr, QFileDevice::Permissions permissions = {});
// The target's content, else the backup copy's (the target missing or failing to read), else
// std::nullopt.
std::optional<QByteArray> read(const QString &path);

// The file-system steps of write and read; this base class does them on the real disk. The
// steps that can fail return false (or null) with the reason in `why`.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // A new file, open for writing, created with the permissions when any are given.
    virtual std::unique_ptr<QFileDevice> create(const QString &path, QFileDevice::Permissions permissions, QString &why);
    // The bytes written so far reach the disk (flush, then fsync).
    virtual bool commit(QFileDevice &file, QString &why);
    virtual bool link(const QString &existing, const QString &newPath, QString &why);
    virtual bool copy(const QString &from, const QString &to, QString &why);
    virtual bool rename(const QString &from, const QString &to, QString &why);
    virtual void remove(const QString &path);
    // Makes a rename in the folder durable.
    virtual void syncFolder(const QString &folder);
    // An existing file, open for reading; null when it cannot be opened.
    virtual std::unique_ptr<QIODevice> openForReading(const QString &path);
};

// Asks the system to start writing what the file holds so far to the disk, without waiting, so
// the flush of a large file at its end finds little left (Linux; nothing elsewhere).
void startWriteback(QFileDevice &file);

// Puts a file system in place of the real one for every write and read (null: the real one
// again). Tests only; the caller keeps it alive while it is in place.
void setFileSystemForTesting(FileSystem *fileSystem);
// The one in place (the real disk, or a test's); for other writers that replace files by a
// rename and want the same failure seam.
FileSystem &currentFileSystem();
} // namespace DurableFile
