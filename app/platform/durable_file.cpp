#include "platform/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DurableFile {
namespace {
std::atomic<FileSystem *> g_durableTestFileSystem{nullptr};
} // namespace

FileSystem &currentFileSystem() {
    static FileSystem disk;
    FileSystem *test = g_durableTestFileSystem.load();
    return test ? *test : disk;
}

namespace {

QString lastOsError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A short count is no error by itself; the call after it tells.
bool writeAll(QIODevice &device, const QByteArray &data) {
    for (qint64 at = 0; at < data.size();) {
        const qint64 n = device.write(data.constData() + at, data.size() - at);
        if (n <= 0) return false;
        at += n;
    }
    return true;
}

// The whole content, or none when a read fails part way.
std::optional<QByteArray> readToEnd(QIODevice &device) {
    QByteArray out;
    char chunk[16384];
    for (;;) {
        const qint64 n = device.read(chunk, sizeof chunk);
        if (n < 0) return std::nullopt;
        if (n == 0) return out;
        out.append(chunk, n);
    }
}
} // namespace

std::unique_ptr<QFileDevice> FileSystem::create(const QString &path, QFileDevice::Permissions permissions, QString &why) {
    auto file = std::make_unique<QFile>(path);
    // Created with its permissions, so a secret is never readable by others, not even briefly.
    const auto mode = QIODevice::WriteOnly | QIODevice::NewOnly;
    if (!(permissions ? file->open(mode, permissions) : file->open(mode))) {
        why = file->errorString();
        return nullptr;
    }
    // The process's umask may have taken bits the caller asked for.
    if (permissions && !file->setPermissions(permissions)) {
        why = file->errorString();
        file->close();
        QFile::remove(path);
        return nullptr;
    }
    return file;
}

void startWriteback(QFileDevice &file) {
#if defined(Q_OS_LINUX)
    if (file.handle() >= 0) (void)::sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
#endif
}

bool FileSystem::commit(QFileDevice &file, QString &why) {
    // A full disk often shows only here: the writes went to the buffer.
    if (!file.flush()) {
        why = file.errorString();
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        why = lastOsError();
        return false;
    }
    return true;
}

bool FileSystem::link(const QString &existing, const QString &newPath, QString &why) {
    if (::link(QFile::encodeName(existing).constData(), QFile::encodeName(newPath).constData()) == 0) return true;
    why = lastOsError();
    return false;
}

bool FileSystem::copy(const QString &from, const QString &to, QString &why) {
    QFile source(from);
    if (source.copy(to)) return true;
    why = source.errorString();
    return false;
}

bool FileSystem::rename(const QString &from, const QString &to, QString &why) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    why = lastOsError();
    return false;
}

void FileSystem::remove(const QString &path) { QFile::remove(path); }

void FileSystem::syncFolder(const QString &folder) {
    if (int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::unique_ptr<QIODevice> FileSystem::openForReading(const QString &path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) return nullptr;
    return file;
}

void setFileSystemForTesting(FileSystem *fileSystem) { g_durableTestFileSystem.store(fileSystem); }

QString backupPath(const QString &path) { return path + QStringLiteral(".bak"); }

bool keepBackup(const QString &path, QString *error) {
    if (!QFileInfo::exists(path)) return true;
    FileSystem &fs = currentFileSystem();
    // The new backup gets a name of its own first, so a failure keeps the old one. A hard
    // link keeps the target in place: at every moment one complete copy exists.
    const QString bak = backupPath(path);
    const QString bakTmp = bak + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QString why;
    QString linkWhy;
    if ((fs.link(path, bakTmp, linkWhy) || fs.copy(path, bakTmp, why)) && fs.rename(bakTmp, bak, why)) return true;
    fs.remove(bakTmp);
    if (error) *error = why;
    return false;
}

bool write(const QString &path, const QByteArray &data, QString *error, QFileDevice::Permissions permissions) {
    FileSystem &fs = currentFileSystem();
    QString why;
    auto fail = [&] {
        if (error) *error = why;
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder); // a folder that cannot be made fails the create below
    const QString suffix = QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString tmp = path + suffix;
    {
        const std::unique_ptr<QFileDevice> file = fs.create(tmp, permissions, why);
        if (!file) return fail();
        bool written = writeAll(*file, data);
        if (!written)
            why = file->errorString();
        else
            written = fs.commit(*file, why);
        file->close();
        if (!written) {
            fs.remove(tmp);
            return fail();
        }
    }
    if (!keepBackup(path, &why)) {
        fs.remove(tmp);
        return fail();
    }
    if (!fs.rename(tmp, path, why)) {
        fs.remove(tmp);
        return fail();
    }
    fs.syncFolder(folder);
    return true;
}

std::optional<QByteArray> read(const QString &path) {
    FileSystem &fs = currentFileSystem();
    for (const QString &p : {path, backupPath(path)}) {
        if (const std::unique_ptr<QIODevice> file = fs.openForReading(p))
            if (auto bytes = readToEnd(*file)) return bytes;
    }
    return std::nullopt;
}
} // namespace DurableFile
