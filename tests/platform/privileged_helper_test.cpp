// The privileged helper under a temporary root: the real script run by the real bash, and the
// install and removal through a fake elevator with the real visudo and sha256sum, checked by a
// fake sudo that honours only the entry's exact line.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/privileged_helper.h"
#include "runner/app/admin_fakes.h"
#include "runner/runner_fixtures.h"
#include "support/await.h"

namespace privileged_helper_test {

namespace {

using adminfakes::FakeElevator;
using runnerfix::FixtureRoot;

QString q(const std::string &s) { return QString::fromStdString(s); }

// Changing owners needs root: elsewhere these tests skip, and in CI (which runs as root) the
// missing rights are a failure.
#define WF_REQUIRE_ROOT()                                                                                     \
    if (::geteuid() != 0) {                                                                                   \
        if (qEnvironmentVariable("CI") == QLatin1String("true")) FAIL() << "CI must run these tests as root"; \
        GTEST_SKIP() << "installing the helper sets root as owner and needs root; the test is not running";    \
    }

uid_t unprivilegedUser() {
    const passwd *nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

class HelperRoot : public ::testing::Test {
protected:
    void SetUp() override {
        root.write({{"etc/hosts", "127.0.0.1 localhost\n"}});
        paths = adminfakes::helperPathsUnder(root);
        PrivilegedHelper::setPaths(paths);
        qputenv("USER", "wrenfold-tester");
        qputenv("WF_TEST_SOCKET_DIR", paths.socketFolder.toUtf8());
    }
    void TearDown() override {
        runnerfix::stopDaemonAt(sock().toStdString());
        PrivilegedHelper::setPaths(std::nullopt);
        PrivilegedHelper::setVisudo(std::nullopt);
        qunsetenv("WF_TEST_SOCKET_DIR");
    }
    QString sock(uid_t uid = ::getuid()) const { return paths.socketFolder + QStringLiteral("/wrenfold-smc-%1.sock").arg(uid); }
    // The script as installed, without the install.
    void placeScript() {
        QDir().mkpath(paths.folder);
        adminfakes::writeScript(paths.script, PrivilegedHelper::scriptText(paths).toUtf8());
        QFile::setPermissions(paths.script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                                QFile::ExeOther);
        ASSERT_TRUE(QFile::copy(paths.daemonBuild, paths.daemonCopy));
    }
    struct Run {
        int status;
        QString out;
    };
    // The script under bash as sudo would start it for this user.
    Run script(const QStringList &arguments) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SUDO_UID", QString::number(::getuid()));
        p.setProcessEnvironment(env);
        p.start("/bin/bash", QStringList{paths.script} + arguments);
        EXPECT_TRUE(p.waitForFinished(10000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    }
    FixtureRoot root;
    HelperPaths paths;
};

TEST_F(HelperRoot, ScriptCommandTable) {
    placeScript();
    const QString text = PrivilegedHelper::scriptText(paths);
    EXPECT_TRUE(text.startsWith("#!/bin/bash\n#"));
    EXPECT_EQ(text.split('\n')[3], "set -euo pipefail");
    const struct {
        QStringList args;
        int status;
        QString out;
    } cases[] = {
        {{"ping"}, 0, "OK\n"},
        {{"version"}, 0, "1\n"},
        {{"remove-everything"}, 64, "ERR unknown-cmd\n"},
        {{}, 64, "ERR unknown-cmd\n"},
        {{""}, 64, "ERR unknown-cmd\n"},
    };
    for (const auto &c : cases) {
        const Run r = script(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
    }
}

TEST_F(HelperRoot, FanDaemonStartsOnlyTheRootCopyAndOnlyForItsCaller) {
    placeScript();
    const QString uid = QString::number(::getuid());
    const QString other = root.path().c_str() + QStringLiteral("/bin/other");
    ASSERT_TRUE(QFile::copy(paths.runner, other));
    const QString notExecutable = paths.runner + ".plain";
    adminfakes::writeScript(notExecutable, "");
    QFile::setPermissions(notExecutable, QFile::ReadOwner);
    const QStringList refused[] = {
        {other, sock(), uid},
        {paths.runner, sock(::getuid() + 1), QString::number(::getuid() + 1)},
        {paths.runner, sock(), QString::number(::getuid() + 1)},
        {paths.runner, sock(), uid + "x"},
        {paths.runner, paths.socketFolder + "/elsewhere.sock", uid},
        {paths.runner, QStringLiteral("/tmp/wrenfold-smc-") + uid + ".sock", uid},
        {paths.runner, sock()},
        {},
    };
    for (const QStringList &args : refused) {
        const Run r = script(QStringList{"fan-daemon"} + args);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "ERR bad-bin\n") << args.join(' ').toStdString();
    }
    // The recorded runner path, but not executable.
    QFile::rename(paths.runner, paths.runner + ".moved");
    QFile::rename(notExecutable, paths.runner);
    EXPECT_EQ(script({"fan-daemon", paths.runner, sock(), uid}).out, "ERR bad-bin\n");
    ::usleep(300000);
    EXPECT_EQ(QDir(paths.socketFolder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{".keep"})
        << "nothing was started";

    // Accepted: the user's runner is a script that would leave a marker; only the copy runs.
    const QString marker = q(root.under("marker"));
    QFile::remove(paths.runner);
    adminfakes::writeScript(paths.runner, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
    EXPECT_EQ(script({"fan-daemon", paths.runner, sock(), uid}).out, "OK\n");
    std::string answer;
    for (int i = 0; i < 50 && answer.empty(); ++i) {
        ::usleep(100000);
        const int fd = runnerfix::connectTo(sock().toStdString());
        if (fd < 0) continue;
        const timeval bound{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        [[maybe_unused]] const ssize_t sent = ::send(fd, "PING\n", 5, MSG_NOSIGNAL);
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) answer.assign(buffer, size_t(n));
        ::close(fd);
    }
    EXPECT_EQ(answer, "PONG\n");
    EXPECT_FALSE(QFile::exists(marker)) << "the user's runner ran";
}

TEST_F(HelperRoot, HostsApplyTakesOnlyTheCallersOwnPlainFile) {
    WF_REQUIRE_ROOT();
    placeScript();
    root.write({{"src/hosts", "0.0.0.0 example.com\n"}, {"src/theirs", "0.0.0.0 theirs\n"}, {"src/folder/.keep", ""}});
    ASSERT_EQ(::chown(root.under("src/theirs").c_str(), unprivilegedUser(), gid_t(-1)), 0);
    ASSERT_TRUE(QFile::link(q(root.under("src/hosts")), q(root.under("src/link"))));
    for (const char *source : {"src/link", "src/folder", "src/missing", "src/theirs"}) {
        const Run r = script({"hosts-apply", q(root.under(source))});
        EXPECT_EQ(r.status, 1) << source;
        EXPECT_EQ(r.out, "ERR missing-src\n") << source;
        EXPECT_EQ(root.read("etc/hosts"), "127.0.0.1 localhost") << source;
    }
    EXPECT_EQ(script({"hosts-apply"}).out, "ERR missing-src\n");

    ::chmod(paths.hosts.toUtf8().constData(), 0600);
    const Run applied = script({"hosts-apply", q(root.under("src/hosts"))});
    EXPECT_EQ(applied.status, 0);
    EXPECT_EQ(applied.out, "OK\n");
    EXPECT_EQ(root.read("etc/hosts"), "0.0.0.0 example.com");
    struct stat st {};
    ASSERT_EQ(::stat(paths.hosts.toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(QDir(q(root.under("etc"))).entryList(QDir::Files), QStringList{"hosts"}) << "no temporary file left";
}

TEST_F(HelperRoot, InstallRunAndUninstall) {
    WF_REQUIRE_ROOT();
    FakeElevator elevator;
    EXPECT_FALSE(PrivilegedHelper::fileExists());
    EXPECT_FALSE(testawait::await(PrivilegedHelper::isReady(), 10000));
    ASSERT_EQ(testawait::failureOf(PrivilegedHelper::install(), 20000), "");

    const struct {
        QString path;
        unsigned mode;
    } installed[] = {{paths.script, 0755}, {paths.daemonCopy, 0755}, {paths.sudoers, 0440}};
    for (const auto &f : installed) {
        struct stat st {};
        ASSERT_EQ(::stat(f.path.toUtf8().constData(), &st), 0) << f.path.toStdString();
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(st.st_gid, 0u);
        EXPECT_EQ(st.st_mode & 07777, f.mode) << f.path.toStdString();
    }
    EXPECT_EQ(adminfakes::readAll(paths.sudoers), "wrenfold-tester ALL=(root) NOPASSWD: " + paths.script + "\n");
    EXPECT_EQ(adminfakes::readAll(paths.script), PrivilegedHelper::scriptText(paths));
    EXPECT_FALSE(QFile::exists(paths.sudoersStaging));
    EXPECT_TRUE(PrivilegedHelper::fileExists());
    EXPECT_TRUE(testawait::await(PrivilegedHelper::isReady(), 10000));
    EXPECT_EQ(testawait::await(PrivilegedHelper::run({"ping"}), 10000), "OK");

    // A status of 0 with an "ERR" line is a failure carrying that line.
    adminfakes::writeScript(paths.script, "#!/bin/sh\necho 'ERR missing-src'\n");
    EXPECT_EQ(testawait::failureOf(PrivilegedHelper::run({"hosts-apply", "/x"})), "Helper gagal (hosts-apply /x): ERR missing-src");

    EXPECT_EQ(testawait::failureOf(PrivilegedHelper::uninstall()), "");
    for (const QString &f : {paths.script, paths.daemonCopy, paths.sudoers, paths.folder})
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    // Nothing installed: the removal still completes.
    EXPECT_EQ(testawait::failureOf(PrivilegedHelper::uninstall()), "");
    EXPECT_FALSE(testawait::await(PrivilegedHelper::isReady(), 10000));
}

QString failureOf(QFuture<void> f) {
    const QString message = testawait::failureOf(std::move(f), 20000);
    return message.isEmpty() ? QStringLiteral("<no failure>") : message;
}

TEST_F(HelperRoot, InstallFailures) {
    WF_REQUIRE_ROOT();
    {
        FakeElevator elevator;
        for (const char *user : {"", "-x", "a b", "ü", "a;b"}) {
            qputenv("USER", user);
            EXPECT_EQ(failureOf(PrivilegedHelper::install()), "Tidak bisa menentukan user saat ini.") << user;
        }
        EXPECT_TRUE(elevator.logged().isEmpty()) << "no prompt";
        qputenv("USER", "wrenfold-tester");
    }
    // The script's temporary copy goes whatever the prompt answers.
    const QString temp = q(root.under("tmp"));
    QDir().mkpath(temp);
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.toUtf8());
    for (const char *answer : {"126", "127"}) {
        FakeElevator elevator(answer);
        EXPECT_EQ(failureOf(PrivilegedHelper::install()), "Dibatalkan — password admin tidak dimasukkan.") << answer;
        EXPECT_FALSE(QFileInfo::exists(paths.folder));
    }
    EXPECT_TRUE(QDir(temp).isEmpty()) << QDir(temp).entryList().join(',').toStdString();
    qputenv("TMPDIR", previousTemp);
    {
        // visudo rejects the entry: it stays as the staging file.
        FakeElevator elevator;
        PrivilegedHelper::setVisudo(q(root.under("bin/false")));
        adminfakes::writeScript(q(root.under("bin/false")), "#!/bin/sh\necho 'parse error' >&2\nexit 1\n");
        EXPECT_EQ(failureOf(PrivilegedHelper::install()), "Gagal memasang helper: parse error");
        EXPECT_TRUE(QFile::exists(paths.sudoersStaging));
        EXPECT_FALSE(QFile::exists(paths.sudoers));
        PrivilegedHelper::setVisudo(std::nullopt);
        QFile::remove(paths.sudoersStaging);
    }
    {
        // The daemon build changes between hashing and the copy: nothing stays installed.
        FakeElevator elevator("", "echo changed >> '" + paths.daemonBuild.toUtf8() + "'");
        EXPECT_EQ(failureOf(PrivilegedHelper::install()), "Gagal memasang helper: copy changed during install");
        for (const QString &f : {paths.script, paths.daemonCopy, paths.sudoers, paths.sudoersStaging})
            EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    }
    {
        // Installed, but sudo would still ask for a password.
        FakeElevator elevator;
        HelperPaths refusing = paths;
        refusing.sudo = q(root.under("bin/sudo-asks"));
        adminfakes::writeScript(refusing.sudo, "#!/bin/sh\necho 'sudo: a password is required' >&2\nexit 1\n");
        PrivilegedHelper::setPaths(refusing);
        EXPECT_EQ(failureOf(PrivilegedHelper::install()), "Helper terpasang tetapi belum aktif. Coba lagi.");
        EXPECT_TRUE(QFile::exists(paths.sudoers));
        EXPECT_EQ(testawait::failureOf(PrivilegedHelper::run({"ping"})), "Helper gagal (ping): sudo: a password is required");
    }
}

} // namespace

} // namespace privileged_helper_test
