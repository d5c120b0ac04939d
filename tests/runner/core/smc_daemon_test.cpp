// The daemon's protocol over a socket pair and a two-fan memory store: every reply, how reads
// are cut into lines, QUIT, invalid UTF-8, the fan index check, and clients that leave early or
// never end their line.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>

#include "runner/runner_fixtures.h"
#include "runner_main.h"
#include "smc_daemon.h"
#include "smc_service.h"
#include "soft_smc_transport.h"

namespace smc_daemon_test {

using Lines = std::vector<std::string>;

struct Served {
    std::string replies;
    Lines writes;
    bool clientStillOpen = false; // the daemon ended the connection on its own
};

struct Daemon {
    std::shared_ptr<MemoryKeyStore> store = runnerfix::memoryStore(runnerfix::kTwoFans);
    SMCService service{std::make_shared<SoftSmcTransport>(store), [](const std::string &) {}};

    // Sends each chunk as one read of the daemon (a packet pair keeps the cuts), closes the
    // client's side unless it stays open, and collects what came back.
    Served serve(const std::vector<std::string> &chunks, bool stayOpen = false) {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
        const timeval bound{5, 0};
        ::setsockopt(pair[1], SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        ::setsockopt(pair[0], SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        for (const std::string &c : chunks) EXPECT_EQ(::send(pair[0], c.data(), c.size(), 0), ssize_t(c.size()));
        if (!stayOpen) ::shutdown(pair[0], SHUT_WR);
        const size_t before = store->writes().size();
        handleDaemonClient(pair[1], service);
        // Every reply is queued by now; read them before the close, which would reset a
        // connection that still holds unread lines.
        Served s;
        char buffer[512];
        ssize_t n;
        while ((n = ::recv(pair[0], buffer, sizeof buffer, MSG_DONTWAIT)) > 0) s.replies.append(buffer, size_t(n));
        ::close(pair[1]);
        s.clientStillOpen = stayOpen;
        ::close(pair[0]);
        const Lines all = runnerfix::writesOf(*store);
        s.writes.assign(all.begin() + long(before), all.end());
        return s;
    }
};

TEST(SmcDaemonProtocol, RepliesToEachCommand) {
    const struct {
        const char *line;
        const char *reply;
        Lines writes;
    } cases[] = {
        {"PING", "PONG", {}}, {"  PING   ", "PONG", {}}, {"ping", "FAIL unknown-cmd", {}}, {"PING\tX", "FAIL unknown-cmd", {}},
        {"PING\r", "FAIL unknown-cmd", {}}, {"", "FAIL empty", {}}, {"    ", "FAIL empty", {}}, {"HELLO 1", "FAIL unknown-cmd", {}},
        {"FANSET", "FAIL bad-args", {}}, {"FANSET 0", "FAIL bad-args", {}}, {"FANSET x 1", "FAIL bad-args", {}},
        {"FANSET 0 y", "FAIL bad-args", {}}, {"FANSET 0 1.5", "FAIL bad-args", {}},
        {"FANSET 0 0 1f40", "OK", {"F0Md=00"}}, {"FANSET 0 1", "OK", {"F0Md=01"}}, {"FANSET  0  5", "OK", {"F0Md=01"}},
        {"FANSET 0 -2 1f40", "OK", {"F0Md=00"}}, {"FANSET 0 1 1770 more words", "OK", {"F0Md=01", "F0Tg=1770"}},
        {"FANSET 1 1 1f40", "FAIL write", {"F1Md=01"}}, // F1Tg holds four bytes
        {"FANSET 0 1 zz", "FAIL write", {"F0Md=01"}},
        // The target is held within the fan's limits: 0 rpm becomes F0Mn (1000, fpe2 0fa0).
        {"FANSET 0 1 0000", "OK", {"F0Md=01", "F0Tg=0fa0"}},
        // Only fans the SMC lists: index 10 would write "F10M", -1 "F-1M".
        {"FANSET 2 1", "FAIL bad-args", {}}, {"FANSET 10 1", "FAIL bad-args", {}}, {"FANSET -1 1", "FAIL bad-args", {}},
        {"FANSET 99999999999999999999 1", "FAIL bad-args", {}},
        {"QUIT now", "BYE", {}},
    };
    Daemon d;
    for (const auto &c : cases) {
        const Served s = d.serve({std::string(c.line) + "\n"});
        EXPECT_EQ(s.replies, std::string(c.reply) + "\n") << c.line;
        EXPECT_EQ(s.writes, c.writes) << c.line;
    }
}

TEST(SmcDaemonProtocol, FailuresOfTheSmcAreReplies) {
    Daemon closed;
    closed.store->failOpen(ENOENT);
    EXPECT_EQ(closed.serve({"FANSET 0 1\nFANSET 0\n"}).replies, "FAIL smc-open\nFAIL bad-args\n");

    Daemon refusing;
    refusing.store->refuseWrites(EACCES);
    EXPECT_EQ(refusing.serve({"FANSET 0 1\nFANSET 0 1 1f40\n"}).replies, "FAIL write-mode\nFAIL write\n");
}

TEST(SmcDaemonProtocol, ReadsAreCutIntoLines) {
    const struct {
        const char *what;
        std::vector<std::string> chunks;
        const char *replies;
        bool endsByItself;
    } cases[] = {
        {"two lines in one read", {"PING\nFANSET 0 0\n"}, "PONG\nOK\n", false},
        {"one line over two reads", {"PI", "NG\n"}, "PONG\n", false},
        {"a last line without feed is dropped", {"PING\nPING"}, "PONG\n", false},
        {"text after QUIT is not answered", {"QUIT\nPING\n", "PING\n"}, "BYE\n", true},
        {"a QUIT that is not the whole line keeps the connection", {" QUIT\nPING\n"}, "BYE\nPONG\n", false},
        {"an invalid UTF-8 chunk is dropped whole", {"\xff" "PING\n", "PING\n"}, "PONG\n", false},
        {"a character cut between reads drops both halves", {"PING \xC3", "\xA9\n", "PING\n"}, "PONG\n", false},
        {"a chunk ends at its first zero byte", {std::string("PING\n\0PING\n", 11), "PING\n"}, "PONG\nPONG\n", false},
        {"a line that never ends is cut off", {std::string(1000, 'A'), std::string(1000, 'A'), std::string(1000, 'A'),
                                                std::string(1000, 'A'), std::string(1000, 'A'), "\n"}, "", true},
        {"a client that says nothing", {}, "", false},
    };
    for (const auto &c : cases) {
        Daemon d;
        const Served s = d.serve(c.chunks, c.endsByItself);
        EXPECT_EQ(s.replies, c.replies) << c.what;
    }
}

TEST(SmcDaemonProtocol, AClientGoneBeforeItsReplyEndsOnlyItsConnection) {
    Daemon d;
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(::send(pair[0], "FANSET 0 1\nPING\n", 16, 0), 16);
    ::close(pair[0]);
    // The reply goes to a closed peer: without MSG_NOSIGNAL this process would die of SIGPIPE.
    handleDaemonClient(pair[1], d.service);
    ::close(pair[1]);
    EXPECT_EQ(runnerfix::writesOf(*d.store), Lines{"F0Md=01"});
    EXPECT_EQ(d.serve({"PING\n"}).replies, "PONG\n");
}

// The daemon mode through runnerMain in this process: the path rule, the socket, one client,
// and the stop handle that only tests have.
TEST(SmcDaemonProtocol, DaemonModeServesUntilStopped) {
    runnerfix::FixtureRoot root;
    Daemon d;
    const std::string uid = std::to_string(::geteuid());
    std::string path = root.under("wrenfold-smc-" + uid + ".sock");
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    Lines err;
    RunnerEnv env;
    env.socketFolder = root.path();
    env.service = &d.service;
    env.err = [&err](const std::string &line) { err.push_back(line); };
    env.daemonStopFd = stop[0];
    std::string a0 = "wrenfold", a1 = "--smc-daemon", a3 = uid;
    char *argv[] = {a0.data(), a1.data(), path.data(), a3.data(), nullptr};
    int code = -1;
    std::thread daemon([&] { code = runnerMain(4, argv, env); });

    struct stat st {};
    for (int i = 0; i < 500 && ::lstat(path.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int fd = runnerfix::connectTo(path);
    const timeval bound{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    std::string reply;
    if (fd >= 0) {
        const std::string lines = "PING\nFANSET 1 0\nQUIT\n";
        [[maybe_unused]] const ssize_t sent = ::send(fd, lines.data(), lines.size(), 0);
        char buffer[64];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) reply.append(buffer, size_t(n));
    }
    if (fd >= 0) ::close(fd);
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    daemon.join();
    ::close(stop[0]);
    ::close(stop[1]);
    // The daemon ignores SIGPIPE for the process; the other tests here must see the default.
    ::signal(SIGPIPE, SIG_DFL);
    EXPECT_EQ(reply, "PONG\nOK\nBYE\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(err, Lines{"daemon: listening at " + path});
    EXPECT_EQ(runnerfix::writesOf(*d.store), Lines{"F1Md=00"});
}

} // namespace smc_daemon_test
