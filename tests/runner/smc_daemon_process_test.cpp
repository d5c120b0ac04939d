// The daemon as its own process (wrenfold_test_runner --smc-daemon over a fixture hwmon tree):
// the listening line, the socket's owner, group and mode from the start, the start failures and
// their exit codes, a stale socket file, fan writes reaching the files, and a client of another
// user that gets no answer.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "runner/runner_fixtures.h"

namespace smc_daemon_process_test {

using runnerfix::FixtureRoot;

// A user who is not the daemon's: the harness's test user, else any unused uid (root can be
// anyone).
uid_t otherUser() {
    const passwd *test = ::getpwnam("wftest");
    return test ? test->pw_uid : 54321;
}
// The daemon's user: nobody when the test can give the socket away, else the test's own user.
uid_t daemonUser() { return ::geteuid() == 0 ? 65534 : ::geteuid(); }

struct DaemonProcess {
    DaemonProcess(const FixtureRoot &root, const std::string &folder, const QString &fail = {})
        : socketPath(folder + "/wrenfold-smc-" + std::to_string(daemonUser()) + ".sock") {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WF_TEST_SOCKET_DIR"), QString::fromStdString(folder));
        env.insert(QStringLiteral("WF_TEST_HWMON_ROOT"), QString::fromStdString(root.under("hwmon")));
        if (!fail.isEmpty()) env.insert(QStringLiteral("WF_TEST_FAIL"), fail);
        process.setProcessEnvironment(env);
        process.start(QString::fromStdString(runnerfix::builtProgram("wrenfold_test_runner")),
                      {QStringLiteral("--smc-daemon"), QString::fromStdString(socketPath), QString::number(daemonUser())});
    }
    ~DaemonProcess() {
        process.kill();
        process.waitForFinished(5000);
    }
    // Standard error until the listening line, or what came before the process ended.
    std::string waitListening() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (err.find("daemon: listening at") == std::string::npos && std::chrono::steady_clock::now() < until) {
            if (process.state() == QProcess::NotRunning) break;
            process.waitForReadyRead(200);
            err += process.readAllStandardError().toStdString();
        }
        return err;
    }
    std::string socketPath;
    QProcess process;
    std::string err;
};

// Connects, sends the text, and reads until `lines` line feeds came or 5 s passed.
std::string ask(const std::string &path, const std::string &text, int lines) {
    const int fd = runnerfix::connectTo(path);
    if (fd < 0) return "<connect failed: " + std::to_string(errno) + ">";
    const timeval bound{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    [[maybe_unused]] const ssize_t sent = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[256];
    ssize_t n;
    while (std::count(reply.begin(), reply.end(), '\n') < lines && (n = ::read(fd, buffer, sizeof buffer)) > 0) reply.append(buffer, size_t(n));
    ::close(fd);
    return reply;
}

void writeFans(const FixtureRoot &root) {
    root.write({{"hwmon/hwmon0/name", "it87\n"}, {"hwmon/hwmon0/fan1_input", "1900\n"}, {"hwmon/hwmon0/fan1_min", "1000\n"},
                {"hwmon/hwmon0/fan1_max", "5000\n"}, {"hwmon/hwmon0/fan1_target", "2000\n"}, {"hwmon/hwmon0/pwm1_enable", "2\n"},
                {"hwmon/hwmon0/fan2_input", "700\n"}, {"hwmon/hwmon0/fan2_min", "500\n"}, {"hwmon/hwmon0/fan2_max", "3000\n"},
                {"hwmon/hwmon0/pwm2", "100\n"}, {"hwmon/hwmon0/pwm2_enable", "2\n"}, {"s/.keep", ""}});
}

TEST(SmcDaemonProcess, SocketIsPrivateFromTheStartAndServesFanWrites) {
    FixtureRoot root;
    writeFans(root);
    const std::string folder = root.under("s");
    const std::string path = folder + "/wrenfold-smc-" + std::to_string(daemonUser()) + ".sock";
    root.write({{"s/wrenfold-smc-" + std::to_string(daemonUser()) + ".sock", "stale"}});

    // Watches the path from before the start: no moment may show the socket open to others.
    std::atomic<bool> watching{true};
    std::atomic<unsigned> widest{0};
    std::atomic<int> socketSightings{0};
    std::thread watcher([&] {
        while (watching) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
                ++socketSightings;
                widest = widest | (st.st_mode & 077);
            }
        }
    });
    DaemonProcess daemon(root, folder);
    const std::string err = daemon.waitListening();
    watching = false;
    watcher.join();
    ASSERT_EQ(err, "daemon: listening at " + path + "\n");
    EXPECT_GT(socketSightings.load(), 0);
    EXPECT_EQ(widest.load(), 0u) << "group or other bits seen during the start";

    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode)) << "the stale file was replaced";
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, daemonUser());
    const passwd *user = ::getpwuid(daemonUser());
    if (user) {
        EXPECT_EQ(st.st_gid, user->pw_gid) << "the user's primary group";
    }

    const std::string target3000 = runnerfix::hexOf(runnerfix::fltBytes(3000));
    const std::string targetZero = runnerfix::hexOf(runnerfix::fltBytes(0));
    EXPECT_EQ(ask(path, "PING\nFANSET 0 1 " + target3000 + "\nFANSET 1 1 " + targetZero + "\nFANSET 2 1\nQUIT\n", 5),
              "PONG\nOK\nOK\nFAIL bad-args\nBYE\n");
    EXPECT_EQ(root.read("hwmon/hwmon0/pwm1_enable"), "1");
    EXPECT_EQ(root.read("hwmon/hwmon0/fan1_target"), "3000");
    EXPECT_EQ(root.read("hwmon/hwmon0/pwm2_enable"), "1");
    EXPECT_EQ(root.read("hwmon/hwmon0/pwm2"), "0") << "a target of 0 is held at the fan's minimum";
    EXPECT_EQ(ask(path, "FANSET 0 0\n", 1), "OK\n");
    EXPECT_EQ(root.read("hwmon/hwmon0/pwm1_enable"), "2");
}

TEST(SmcDaemonProcess, ClientsOfAnotherUserGetNoAnswer) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's client needs root to start; the test is not running as root";
    FixtureRoot root;
    writeFans(root);
    const std::string folder = root.under("s");
    DaemonProcess daemon(root, folder);
    ASSERT_NE(daemon.waitListening().find("listening"), std::string::npos);
    // Opened up by the test, so that only the peer check stands between the client and the SMC.
    ::chmod(root.path().c_str(), 0755);
    ::chmod(folder.c_str(), 0755);
    ::chmod(daemon.socketPath.c_str(), 0666);

    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls here. 10: no connection, 0: closed without a word,
        // 1: answered, 2: nothing within the bound.
        if (::setgroups(0, nullptr) != 0 || ::setgid(otherUser()) != 0 || ::setuid(otherUser()) != 0) ::_exit(20);
        const int fd = runnerfix::connectTo(daemon.socketPath);
        if (fd < 0) ::_exit(10);
        [[maybe_unused]] const ssize_t sent = ::send(fd, "PING\nFANSET 0 1\n", 16, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) ::_exit(2);
        char c;
        ::_exit(::read(fd, &c, 1) > 0 ? 1 : 0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    for (int i = 0; i < 100 && ::waitpid(child, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!WIFEXITED(status)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the client did not finish";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not connect, 1: was answered, 2: was kept waiting";
    EXPECT_EQ(root.read("hwmon/hwmon0/pwm1_enable"), "2");
    EXPECT_EQ(ask(daemon.socketPath, "PING\n", 1), "PONG\n") << "root is still served afterwards";
}

TEST(SmcDaemonProcess, StartFailuresEndWithTheirCodes) {
    FixtureRoot root;
    writeFans(root);
    const struct {
        std::string folder;
        QString fail;
        int code;
        std::string line;
    } cases[] = {
        {root.under("s"), QStringLiteral("socket"), 10, "daemon: socket() failed"},
        {root.under(std::string(100, 'd')), {}, 11, "daemon: socket path too long"},
        {root.under("missing"), {}, 12, "daemon: bind() failed errno=2"},
        {root.under("s"), QStringLiteral("listen"), 13, "daemon: listen() failed"},
    };
    for (const auto &c : cases) {
        DaemonProcess daemon(root, c.folder, c.fail);
        ASSERT_TRUE(daemon.process.waitForFinished(10000)) << c.line;
        EXPECT_EQ(daemon.process.exitCode(), c.code) << c.line;
        EXPECT_EQ(daemon.process.readAllStandardError().toStdString(), c.line + "\n");
    }
}

} // namespace smc_daemon_process_test
