// Privileged fan writes end to end in one process: the runner's sensor channel side and
// wrenfold_test_runner as the daemon on a fixture hwmon tree (or a memory key store), started
// through the administrator prompt (a fake elevator) or through a stand-in helper run by a
// fake sudo; and listeners written here for the answers no daemon gives.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "admin_fakes.h"
#include "auth_helper.h"
#include "hwmon_key_store.h"
#include "runner/runner_fixtures.h"
#include "sensor_plugin.h"

namespace daemon_fan_write_test {

namespace {

using adminfakes::FakeElevator;
using runnerfix::FixtureRoot;

// A listener on the daemon's path that answers every connection through `answer`.
class Listener {
public:
    Listener(const std::string &path, std::function<std::string(const std::string &)> answer) : m_answer(std::move(answer)) {
        ::unlink(path.c_str());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_fd, 8), 0);
        m_thread = std::thread([this] {
            for (;;) {
                const int client = ::accept(m_fd, nullptr, nullptr);
                if (client < 0 || m_stop) {
                    if (client >= 0) ::close(client);
                    return;
                }
                const timeval bound{2, 0};
                ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
                char buffer[256];
                const ssize_t n = ::read(client, buffer, sizeof buffer);
                const std::string reply = m_answer(n > 0 ? std::string(buffer, size_t(n)) : std::string());
                if (!reply.empty()) [[maybe_unused]] const ssize_t sent = ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
                ::close(client);
            }
        });
        m_path = path;
    }
    ~Listener() {
        m_stop = true;
        ::close(runnerfix::connectTo(m_path)); // wakes the accept
        m_thread.join();
        ::close(m_fd);
        ::unlink(m_path.c_str());
    }

private:
    std::function<std::string(const std::string &)> m_answer;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::string m_path;
    int m_fd = -1;
};

class DaemonFanWrite : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("USER", "wrenfold-tester");
        root.write({{"hwmon/hwmon0/name", "it87\n"}, {"hwmon/hwmon0/fan1_input", "1900\n"}, {"hwmon/hwmon0/fan1_min", "1000\n"},
                    {"hwmon/hwmon0/fan1_max", "5000\n"}, {"hwmon/hwmon0/fan1_target", "2000\n"},
                    {"hwmon/hwmon0/pwm1_enable", "2\n"}});
        paths = adminfakes::helperPathsUnder(root);
        QDir().mkpath(paths.folder);
        SensorPlugin::setHelperPaths(paths);
        qputenv("WF_TEST_SOCKET_DIR", paths.socketFolder.toUtf8());
        qputenv("WF_TEST_HWMON_ROOT", QByteArray::fromStdString(root.under("hwmon")));
        SMCService::shared().setTransport(
            std::make_shared<SoftSmcTransport>(std::make_shared<HwmonKeyStore>(root.under("hwmon"))));
        SensorPlugin::setDaemonOwner(::getuid());
    }
    void TearDown() override {
        stopDaemon();
        SensorPlugin::setHelperPaths(std::nullopt);
        SensorPlugin::setDaemonOwner(std::nullopt);
        SMCService::shared().setTransport(nullptr);
        qunsetenv("WF_TEST_SOCKET_DIR");
        qunsetenv("WF_TEST_HWMON_ROOT");
        qunsetenv("WF_TEST_MEMORY_STORE");
    }
    static QString q(const std::string &s) { return QString::fromStdString(s); }
    // A copy of the test runner in `folder` (under the root) becomes the runner's own path.
    void useRunnerIn(const std::string &folder) {
        QDir().mkpath(q(root.under(folder)));
        paths.runner = q(root.under(folder + "/wrenfold_test_runner"));
        QFile::remove(paths.runner);
        ASSERT_TRUE(QFile::copy(q(runnerfix::builtProgram("wrenfold_test_runner")), paths.runner));
        for (const QString &p : paths.paths()) EXPECT_TRUE(p.startsWith(q(root.path()) + "/")) << p.toStdString();
        SensorPlugin::setHelperPaths(paths);
    }
    std::string socketPath() const { return SensorPlugin::daemonSocketPath().toStdString(); }
    void stopDaemon() { runnerfix::stopDaemonAt(socketPath()); }
    // A helper stand-in: "version", and "fan-daemon BIN SOCK UID" starting the daemon detached.
    void installStandInHelper() {
        adminfakes::writeScript(paths.script, "#!/bin/bash\ncase \"$1\" in\n"
                                              "version) echo 1 ;;\n"
                                              "fan-daemon) nohup \"$2\" --smc-daemon \"$3\" \"$4\" >/dev/null 2>&1 & echo OK ;;\n"
                                              "*) echo ERR unknown-cmd; exit 64 ;;\nesac\n");
        QDir().mkpath(QFileInfo(paths.sudoers).path());
        QFile f(paths.sudoers);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("wrenfold-tester ALL=(root) NOPASSWD: " + paths.script.toUtf8() + "\n");
    }
    static QString spawnLine(const HelperPaths &p, const std::string &sock) {
        return "/bin/sh -c '" + p.runner + "' --smc-daemon '" + QString::fromStdString(sock) + "' " +
               QString::number(::getuid()) + " >/dev/null 2>&1 &\n";
    }

    FixtureRoot root;
    HelperPaths paths;
};

const std::string kTarget3000 = runnerfix::hexOf(runnerfix::fltBytes(3000));

TEST_F(DaemonFanWrite, ThePromptStartsTheDaemonOnceAndLaterWritesGoStraightToIt) {
    FakeElevator elevator;
    const AdminResult first = setFanWithAdminDetailed(0, 1, 3000);
    EXPECT_TRUE(first.ok) << first.output.toStdString();
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.output, "OK");
    EXPECT_EQ(first.cmd.toStdString(), "daemon: FANSET 0 1 " + kTarget3000);
    EXPECT_EQ(root.read("hwmon/hwmon0/fan1_target"), "3000");
    EXPECT_EQ(root.read("hwmon/hwmon0/pwm1_enable"), "1");
    EXPECT_EQ(elevator.logged(), spawnLine(paths, socketPath()));

    // A daemon already running: no prompt.
    const AdminResult mode = setFanWithAdminDetailed(0, 0, std::nullopt);
    EXPECT_EQ(mode.toMap(), QVariantMap({{"ok", true}, {"exitCode", 0}, {"output", "OK"}, {"cmd", "daemon: FANSET 0 0"}}));
    EXPECT_EQ(root.read("hwmon/hwmon0/pwm1_enable"), "2");
    EXPECT_EQ(elevator.logged(), spawnLine(paths, socketPath()));
    EXPECT_EQ(SensorPlugin::ensureDaemonRunning(), std::pair(true, QString("already running")));

    // The daemon's own refusal is final: a folder stands in for a file it cannot write.
    ASSERT_TRUE(QFile::remove(q(root.under("hwmon/hwmon0/pwm1_enable"))));
    ASSERT_TRUE(QDir().mkpath(q(root.under("hwmon/hwmon0/pwm1_enable"))));
    const AdminResult refused = setFanWithAdminDetailed(0, 0, std::nullopt);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.output.startsWith("FAIL write")) << refused.output.toStdString();
    EXPECT_EQ(elevator.logged(), spawnLine(paths, socketPath()));
}

TEST_F(DaemonFanWrite, AnFpe2TargetIsSentInItsOwnEncoding) {
    const std::string store = root.under("keys.json");
    root.write({{"keys.json", R"({"FNum": {"type": "ui8 ", "hex": "01"},
        "F0Md": {"type": "ui8 ", "hex": "00", "writable": true},
        "F0Tg": {"type": "fpe2", "hex": "1f40", "writable": true}})"}});
    SMCService::shared().setTransport(std::make_shared<SoftSmcTransport>(runnerfix::memoryStore(root.read("keys.json"))));
    qputenv("WF_TEST_MEMORY_STORE", QByteArray::fromStdString(store));
    FakeElevator elevator;
    EXPECT_EQ(setFanWithAdminDetailed(0, 1, 1200).toMap(),
              QVariantMap({{"ok", true}, {"exitCode", 0}, {"output", "OK"}, {"cmd", "daemon: FANSET 0 1 12c0"}}));
}

TEST_F(DaemonFanWrite, TheInstalledHelperStartsTheDaemonWithoutAPrompt) {
    FakeElevator elevator;
    installStandInHelper();
    EXPECT_TRUE(setFanWithAdminDetailed(0, 1, 3000).ok);
    EXPECT_EQ(root.read("hwmon/hwmon0/fan1_target"), "3000");
    EXPECT_TRUE(elevator.logged().isEmpty()) << elevator.logged().toStdString();
}

TEST_F(DaemonFanWrite, WithoutAWorkingHelperThePromptIsUsed) {
    // The helper file missing; sudo asking for a password (no entry).
    for (const QString *removed : {&paths.script, &paths.sudoers}) {
        installStandInHelper();
        QFile::remove(*removed);
        FakeElevator elevator;
        EXPECT_TRUE(setFanWithAdminDetailed(0, 1, 3000).ok);
        EXPECT_EQ(elevator.logged(), spawnLine(paths, socketPath()));
        stopDaemon();
    }
}

TEST_F(DaemonFanWrite, ACancelledPromptEndsTheWrite) {
    const struct {
        const char *answer;
        QString output;
    } cases[] = {
        {"126", "Daemon spawn failed: spawn failed: ExecuteWithPrivileges failed: 126"},
        {"127", "Daemon spawn failed: spawn failed: ExecuteWithPrivileges failed: 127"},
    };
    for (const auto &c : cases) {
        FakeElevator elevator(c.answer);
        const AdminResult r = setFanWithAdminDetailed(0, 0, std::nullopt);
        EXPECT_EQ(r.toMap(), QVariantMap({{"ok", false}, {"exitCode", -5}, {"output", c.output}, {"cmd", "daemon: FANSET 0 0"}}));
    }
}

TEST_F(DaemonFanWrite, TwoRequestsAtOnceStartOneDaemon) {
    FakeElevator elevator;
    AdminResult a, b;
    std::thread one([&] { a = setFanWithAdminDetailed(0, 1, 3000); });
    std::thread two([&] { b = setFanWithAdminDetailed(0, 1, 3000); });
    one.join();
    two.join();
    EXPECT_TRUE(a.ok) << a.output.toStdString();
    EXPECT_TRUE(b.ok) << b.output.toStdString();
    EXPECT_EQ(elevator.logged(), spawnLine(paths, socketPath()));
}

TEST_F(DaemonFanWrite, ARunnerPathWithASingleQuoteStillStarts) {
    useRunnerIn("it's here");
    FakeElevator elevator;
    EXPECT_TRUE(setFanWithAdminDetailed(0, 1, 3000).ok);
    EXPECT_TRUE(elevator.logged().contains("/it'\\''s here/wrenfold_test_runner'")) << elevator.logged().toStdString();
    EXPECT_EQ(root.read("hwmon/hwmon0/fan1_target"), "3000");
}

TEST_F(DaemonFanWrite, AnswersNoDaemonGives) {
    {
        // Someone other than the daemon's owner listening first is no answer.
        Listener squatter(socketPath(), [](const std::string &) { return "PONG\n"; });
        SensorPlugin::setDaemonOwner(::getuid() + 1);
        EXPECT_EQ(SensorPlugin::sendDaemonCommand("PING\n"), std::nullopt);
        SensorPlugin::setDaemonOwner(::getuid());
        EXPECT_EQ(SensorPlugin::sendDaemonCommand("PING\n"), std::optional<QString>("PONG"));
    }
    {
        Listener longAnswer(socketPath(), [](const std::string &) { return " " + std::string(300, 'a') + "\n"; });
        EXPECT_EQ(SensorPlugin::sendDaemonCommand("PING\n"), std::optional<QString>(QString(254, 'a')));
    }
    {
        Listener cut(socketPath(), [](const std::string &) { return std::string("OK\0junk\n", 8); });
        EXPECT_EQ(SensorPlugin::sendDaemonCommand("PING\n"), std::optional<QString>("OK"));
    }
    {
        // Answers the probe and nothing else.
        FakeElevator elevator;
        Listener pingOnly(socketPath(), [](const std::string &line) { return line == "PING\n" ? "PONG\n" : ""; });
        EXPECT_EQ(setFanWithAdminDetailed(0, 0, std::nullopt).toMap(),
                  QVariantMap({{"ok", false}, {"exitCode", -6}, {"output", "Daemon spawned but socket unreachable"},
                               {"cmd", "daemon: FANSET 0 0"}}));
        EXPECT_TRUE(elevator.logged().isEmpty());
    }
}

TEST_F(DaemonFanWrite, FailuresBeforeAnythingIsSent) {
    FakeElevator elevator;
    // The target key cannot be read.
    ASSERT_TRUE(QFile::remove(q(root.under("hwmon/hwmon0/fan1_target"))));
    EXPECT_EQ(setFanWithAdminDetailed(0, 1, 3000).toMap(),
              QVariantMap({{"ok", false}, {"exitCode", -2}, {"output", "Encode failed for F0Tg"}, {"cmd", ""}}));
    // The application's side cannot open its key store.
    SMCService::shared().setTransport(std::make_shared<SoftSmcTransport>(std::make_shared<HwmonKeyStore>(root.under("none"))));
    EXPECT_EQ(setFanWithAdminDetailed(0, 0, std::nullopt).toMap(),
              QVariantMap({{"ok", false}, {"exitCode", -1}, {"output", "SMC open failed"}, {"cmd", ""}}));
    EXPECT_TRUE(elevator.logged().isEmpty());
}

} // namespace

} // namespace daemon_fan_write_test
