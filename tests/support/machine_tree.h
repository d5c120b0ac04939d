#pragma once
// A machine of our own under the test's temporary folder: proc/ and sys/ files written at test
// time, read through SysRoots. A guard fails the test for any path that would leave the
// folder, so no test reads or writes the real /proc or /sys.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

#include "services/system/system_monitor_service.h"

namespace testsupport {

class MachineTree {
public:
    MachineTree() : m_dir(QDir::tempPath() + QStringLiteral("/wf_machine_XXXXXX")) { EXPECT_TRUE(m_dir.isValid()); }
    QString root() const { return m_dir.path(); }
    SysRoots roots() const {
        const SysRoots r = SysRoots::under(root());
        under(r.proc);
        under(r.sys);
        return r;
    }
    QString hwmon() const { return under(root() + QStringLiteral("/sys/class/hwmon")); }
    // The absolute path of `path` (relative to the root, or absolute); fails the test when it
    // is not under the root.
    QString under(const QString &path) const {
        const QString full = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : root() + QLatin1Char('/') + path);
        EXPECT_TRUE(full.startsWith(root() + QLatin1Char('/'))) << full.toStdString() << " is not under the test folder";
        return full;
    }
    void write(const QString &relative, const QByteArray &text) const {
        const QString file = under(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative.toStdString();
        f.write(text);
    }
    void write(const std::map<QString, QByteArray> &files) const {
        for (const auto &[relative, text] : files) write(relative, text);
    }
    void remove(const QString &relative) const {
        const QString p = under(relative);
        if (QFileInfo(p).isDir())
            QDir(p).removeRecursively();
        else
            QFile::remove(p);
    }
    void mkdir(const QString &relative) const { QDir().mkpath(under(relative)); }
    QString read(const QString &relative) const {
        QFile f(under(relative));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QStringLiteral("<missing>");
    }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
