#include "support/failing_file_system.h"

#include <algorithm>

namespace testfs {

FailingFile::FailingFile(const QString &path, std::optional<qint64> writeLimit, std::optional<qint64> readLimit)
    : QFile(path), m_writeLimit(writeLimit), m_readLimit(readLimit) {}

qint64 FailingFile::writeData(const char *data, qint64 len) {
    if (m_writeLimit && m_written >= *m_writeLimit) {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
    // Like write(2) on a filling disk: a short count first, the error on the next call.
    const qint64 take = m_writeLimit ? std::min(len, *m_writeLimit - m_written) : len;
    const qint64 n = QFile::writeData(data, take);
    if (n > 0) m_written += n;
    return n;
}

qint64 FailingFile::readData(char *data, qint64 maxlen) {
    if (m_readLimit && m_read >= *m_readLimit) {
        setErrorString(QStringLiteral("Input/output error"));
        return -1;
    }
    const qint64 take = m_readLimit ? std::min(maxlen, *m_readLimit - m_read) : maxlen;
    const qint64 n = QFile::readData(data, take);
    if (n > 0) m_read += n;
    return n;
}

FailingFileSystem::FailingFileSystem() { DurableFile::setFileSystemForTesting(this); }
FailingFileSystem::~FailingFileSystem() { DurableFile::setFileSystemForTesting(nullptr); }

std::unique_ptr<QFileDevice> FailingFileSystem::create(const QString &path, QFileDevice::Permissions permissions, QString &why) {
    if (failCreate) {
        why = QStringLiteral("Permission denied");
        return nullptr;
    }
    if (!writeLimit) return FileSystem::create(path, permissions, why);
    auto file = std::make_unique<FailingFile>(path, writeLimit, std::nullopt);
    const auto mode = QIODevice::WriteOnly | QIODevice::NewOnly;
    if (!(permissions ? file->open(mode, permissions) : file->open(mode))) {
        why = file->errorString();
        return nullptr;
    }
    return file;
}

bool FailingFileSystem::commit(QFileDevice &file, QString &why) {
    if (!failCommit) return FileSystem::commit(file, why);
    why = QStringLiteral("No space left on device");
    return false;
}

bool FailingFileSystem::link(const QString &existing, const QString &newPath, QString &why) {
    if (!failLink) return FileSystem::link(existing, newPath, why);
    why = QStringLiteral("Operation not permitted");
    return false;
}

bool FailingFileSystem::copy(const QString &from, const QString &to, QString &why) {
    if (!failCopy) return FileSystem::copy(from, to, why);
    why = QStringLiteral("No space left on device");
    return false;
}

bool FailingFileSystem::rename(const QString &from, const QString &to, QString &why) {
    if (failRenameOnto.isEmpty() || to != failRenameOnto) return FileSystem::rename(from, to, why);
    why = QStringLiteral("Device or resource busy");
    return false;
}

std::unique_ptr<QIODevice> FailingFileSystem::openForReading(const QString &path) {
    if (path != unreadable) return FileSystem::openForReading(path);
    auto file = std::make_unique<FailingFile>(path, std::nullopt, readableBytes);
    if (!file->open(QIODevice::ReadOnly)) return nullptr;
    return file;
}

} // namespace testfs
