// wrenfold-smcd, the copy root runs: nothing in its dynamic section may point at a folder a
// user can write (no RPATH or RUNPATH, every needed library in a root-owned system folder).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <sys/stat.h>

#include "runner/runner_fixtures.h"

namespace smcd_binary_test {

QString output(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000)) return QStringLiteral("<%1 did not finish>").arg(program);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

TEST(SmcdBinary, LoadsOnlyRootOwnedSystemLibraries) {
    const QString smcd = QString::fromStdString(runnerfix::builtProgram("wrenfold-smcd"));
    const QString dynamic = output(QStringLiteral("readelf"), {QStringLiteral("-d"), smcd});
    ASSERT_TRUE(dynamic.contains(QLatin1String("(NEEDED)"))) << dynamic.toStdString();
    EXPECT_FALSE(dynamic.contains(QLatin1String("RPATH"))) << dynamic.toStdString();
    EXPECT_FALSE(dynamic.contains(QLatin1String("RUNPATH"))) << dynamic.toStdString();
    EXPECT_FALSE(dynamic.contains(QLatin1String("wrenfold_"))) << "no library of ours";

    const QString resolved = output(QStringLiteral("ldd"), {smcd});
    const QRegularExpression arrow(QStringLiteral(R"(^\s*(\S+) => (\S+))"), QRegularExpression::MultilineOption);
    int libraries = 0;
    for (auto it = arrow.globalMatch(resolved); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        ++libraries;
        const QString path = m.captured(2);
        EXPECT_TRUE(path.startsWith(QLatin1String("/lib")) || path.startsWith(QLatin1String("/usr/lib"))) << path.toStdString();
        const QString folder = QFileInfo(QFileInfo(path).canonicalFilePath()).path();
        struct stat st {};
        ASSERT_EQ(::stat(folder.toLocal8Bit().constData(), &st), 0) << folder.toStdString();
        EXPECT_EQ(st.st_uid, 0u) << folder.toStdString();
        EXPECT_EQ(st.st_mode & 022, 0u) << folder.toStdString() << " is writable by others";
    }
    EXPECT_EQ(libraries, dynamic.count(QLatin1String("(NEEDED)"))) << resolved.toStdString();
}

// Without a window to start, anything but a mode is answered with the three usage lines.
TEST(SmcdBinary, HasNoApplicationMode) {
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("--view=notes")}}) {
        QProcess p;
        p.start(QString::fromStdString(runnerfix::builtProgram("wrenfold-smcd")), args);
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 2);
        EXPECT_EQ(p.readAllStandardError().toStdString(),
                  "usage: --smc-daemon SOCKET_PATH USER_UID\nusage: --smc-fan-set INDEX MODE [RPM_HEX]\n"
                  "usage: --smc-write KEY HEXBYTES\n");
    }
}

} // namespace smcd_binary_test
