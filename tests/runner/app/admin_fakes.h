#pragma once
// Stand-ins for the programs that cannot run here: pkexec needs a desktop authentication
// agent, and the real sudo reads only the real /etc/sudoers.
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

#include "platform/admin_elevator.h"
#include "platform/helper_paths.h"
#include "runner/runner_fixtures.h"

namespace adminfakes {

inline void writeScript(const QString &path, const QByteArray &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline QString readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The elevation program: records its argv (one line per call), answers 126 or 127 when told
// to, and otherwise runs the command as this user (after `before`, a shell line of the test).
// Installed on the shared elevator while alive.
class FakeElevator {
public:
    explicit FakeElevator(const char *answer = "", const QByteArray &before = {}) {
        m_script = m_dir.path() + QStringLiteral("/elevate");
        QByteArray text = "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log().toUtf8() + "'\n" + before + "\n";
        if (*answer) text += QByteArray("exit ") + answer + "\n";
        writeScript(m_script, text + "exec \"$@\"\n");
        AdminElevator::shared().setCommand({m_script});
        AdminElevator::shared().setRunsAsRoot(false);
    }
    ~FakeElevator() {
        AdminElevator::shared().setCommand({});
        AdminElevator::shared().setRunsAsRoot(std::nullopt);
    }
    QString log() const { return m_dir.path() + QStringLiteral("/argv"); }
    QString logged() const { return readAll(log()); }

private:
    QTemporaryDir m_dir;
    QString m_script;
};

// sudo -n that honours exactly the line "USER ALL=(root) NOPASSWD: PATH" of `sudoers`, sets
// SUDO_UID and SUDO_USER, and otherwise fails as sudo -n does when a password is needed.
inline void writeFakeSudo(const QString &path, const QString &sudoers) {
    writeScript(path, "#!/bin/bash\n"
                      "[ \"$1\" = -n ] || exit 1\nshift\n"
                      "if [ -r '" + sudoers.toUtf8() + "' ] && grep -qxF \"$USER ALL=(root) NOPASSWD: $1\" '" +
                          sudoers.toUtf8() + "'; then\n"
                      "  export SUDO_UID=$(id -u) SUDO_USER=$USER\n  exec \"$@\"\nfi\n"
                      "echo 'sudo: a password is required' >&2\nexit 1\n");
}

// Every helper path under the test's root, the fake sudo in place, the test runner copied in
// as the runner (and as the daemon build); fails the test for any path outside the root.
inline HelperPaths helperPathsUnder(const runnerfix::FixtureRoot &root) {
    const auto at = [&](const char *relative) { return QString::fromStdString(root.under(relative)); };
    root.write({{"s/.keep", ""}, {"bin/.keep", ""}, {"etc/sudoers.d/.keep", ""}});
    HelperPaths p;
    p.folder = at("libexec/wrenfold");
    p.script = p.folder + QStringLiteral("/wrenfold-helper");
    p.daemonCopy = p.folder + QStringLiteral("/wrenfold-smcd");
    p.daemonBuild = at("bin/wrenfold-smcd");
    p.sudoers = at("etc/sudoers.d/wrenfold");
    p.sudoersStaging = p.sudoers + QStringLiteral(".tmp");
    p.hosts = at("etc/hosts");
    p.sudo = at("bin/sudo");
    p.owner = QStringLiteral("root:root");
    p.socketFolder = at("s");
    p.runner = at("bin/wrenfold_test_runner");
    const QString built = QString::fromStdString(runnerfix::builtProgram("wrenfold_test_runner"));
    EXPECT_TRUE(QFile::copy(built, p.runner));
    EXPECT_TRUE(QFile::copy(built, p.daemonBuild));
    writeFakeSudo(p.sudo, p.sudoers);
    for (const QString &path : p.paths())
        EXPECT_TRUE(path.startsWith(QString::fromStdString(root.path()) + QLatin1Char('/'))) << path.toStdString();
    return p;
}

} // namespace adminfakes
