#include "platform/durable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DurableFile {
QString backupPath(const QString &path) { return path + QStringLiteral(".bak"); }

bool write(const QString &path, const QByteArray &data, QString *error, QFileDevice::Permissions permissions) {
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString tmp = path + QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(f.errorString());
        if (permissions) f.setPermissions(permissions);
        if (f.write(data) != data.size()) {
            const QString why = f.errorString();
            f.close();
            QFile::remove(tmp);
            return fail(why);
        }
        f.flush();
        ::fsync(f.handle());
    }
    const QByteArray target = QFile::encodeName(path);
    const QByteArray bak = QFile::encodeName(backupPath(path));
    if (QFileInfo::exists(path)) {
        // Hard link keeps the target in place, so at every moment one complete copy exists.
        ::unlink(bak.constData());
        if (::link(target.constData(), bak.constData()) != 0) QFile::copy(path, backupPath(path));
    }
    if (::rename(QFile::encodeName(tmp).constData(), target.constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(tmp);
        return fail(why);
    }
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    if (int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

std::optional<QByteArray> read(const QString &path) {
    for (const QString &p : {path, backupPath(path)}) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly)) return f.readAll();
    }
    return std::nullopt;
}
} // namespace DurableFile
