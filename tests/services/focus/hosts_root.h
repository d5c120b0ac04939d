#pragma once
// A hosts file under the test's own root, with the privileged helper's paths beside it: the
// real /etc/hosts is never read or written (CI runs as root and would overwrite it).
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/privileged_helper.h"
#include "runner/app/admin_fakes.h"
#include "runner/runner_fixtures.h"
#include "support/await.h"

namespace hostsroot {

class HostsRoot {
public:
    // Call from SetUp, before anything reaches the hosts file.
    void place(const QByteArray &hosts) {
        root.write({{"etc/hosts", hosts.toStdString()}, {"tmp/.keep", ""}});
        paths = adminfakes::helperPathsUnder(root);
        // Owned by this user: the install then needs no root of its own.
        paths.owner = QStringLiteral("%1:%2").arg(::getuid()).arg(::getgid());
        PrivilegedHelper::setPaths(paths);
        m_user = saved("USER");
        m_temp = saved("TMPDIR");
        qputenv("USER", "wrenfold-tester");
        qputenv("TMPDIR", tempFolder().toUtf8());
        const QString hostsPath = PrivilegedHelper::paths().hosts;
        ASSERT_TRUE(hostsPath.startsWith(QString::fromStdString(root.path()) + QLatin1Char('/'))) << hostsPath.toStdString();
        ASSERT_NE(hostsPath, QStringLiteral("/etc/hosts"));
    }
    // Call from TearDown.
    void restore() {
        PrivilegedHelper::setPaths(std::nullopt);
        put("USER", m_user);
        put("TMPDIR", m_temp);
    }
    // The helper installed through the fake prompt, so "hosts-apply" runs under the fake sudo.
    void installHelper() {
        adminfakes::FakeElevator elevator;
        ASSERT_EQ(testawait::failureOf(PrivilegedHelper::install(), 20000), "");
        ASSERT_TRUE(testawait::await(PrivilegedHelper::isReady(), 10000));
    }
    QString tempFolder() const { return QString::fromStdString(root.under("tmp")); }
    // Everything the writes left in the temporary folder (its marker file and the folders of
    // live fake elevators excepted).
    QStringList leftovers() const {
        QStringList left;
        const QDir temp(tempFolder());
        for (const QString &name : temp.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            if (name != QLatin1String(".keep") && !QFile::exists(temp.filePath(name + QStringLiteral("/elevate")))) left << name;
        return left;
    }
    QByteArray hosts() const {
        QFile f(paths.hosts);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void setHosts(const QByteArray &text) const { root.write({{"etc/hosts", text.toStdString()}}); }
    unsigned hostsMode() const {
        struct stat st {};
        return ::stat(paths.hosts.toUtf8().constData(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
    }

    runnerfix::FixtureRoot root;
    HelperPaths paths;

private:
    static std::optional<QByteArray> saved(const char *name) {
        return qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt;
    }
    static void put(const char *name, const std::optional<QByteArray> &value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    std::optional<QByteArray> m_user, m_temp;
};

} // namespace hostsroot
