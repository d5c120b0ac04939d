#pragma once
// A file system for DurableFile that fails the steps a test arms, the way a full disk or a
// refusing file system does: writes that stop after some bytes, a flush to the disk that fails,
// a refused hard link or copy, a refused rename onto a chosen path, reads of a chosen file that
// break part way. It stands in for the real disk while it lives; steps not armed run on the
// real disk.
#include <QFile>
#include <QString>
#include <optional>

#include "platform/durable_file.h"

namespace testfs {

// A file whose writes fail once `writeLimit` bytes went through and whose reads fail once
// `readLimit` bytes came back (no limit: a plain file).
class FailingFile : public QFile {
public:
    FailingFile(const QString &path, std::optional<qint64> writeLimit, std::optional<qint64> readLimit);

protected:
    qint64 writeData(const char *data, qint64 len) override;
    qint64 readData(char *data, qint64 maxlen) override;

private:
    std::optional<qint64> m_writeLimit;
    std::optional<qint64> m_readLimit;
    qint64 m_written = 0;
    qint64 m_read = 0;
};

class FailingFileSystem : public DurableFile::FileSystem {
public:
    FailingFileSystem();
    ~FailingFileSystem() override;
    FailingFileSystem(const FailingFileSystem &) = delete;
    FailingFileSystem &operator=(const FailingFileSystem &) = delete;

    bool failCreate = false;
    std::optional<qint64> writeLimit; // new files take this many bytes, then writes fail
    bool failCommit = false;
    bool failLink = false;
    bool failCopy = false;
    QString failRenameOnto; // a rename onto this path fails
    QString unreadable;     // reads of this file fail after readableBytes
    qint64 readableBytes = 0;

    std::unique_ptr<QFileDevice> create(const QString &path, QFileDevice::Permissions permissions, QString &why) override;
    bool commit(QFileDevice &file, QString &why) override;
    bool link(const QString &existing, const QString &newPath, QString &why) override;
    bool copy(const QString &from, const QString &to, QString &why) override;
    bool rename(const QString &from, const QString &to, QString &why) override;
    std::unique_ptr<QIODevice> openForReading(const QString &path) override;
};

} // namespace testfs
