#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>

#include "core/l10n/app_strings.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_shell.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "support/await.h"
#include "support/qt_printers.h"

namespace ssh_terminal_session_test {

namespace {

using namespace sshtest;

class SshTerminalSessionTest : public SshServerTest {
protected:
    ConnectionProfile profile() const {
        ConnectionProfile p("term", "Box", "SSH Only", server.host, server.port, server.user, server.password);
        p.useSshKey = server.password.isEmpty();
        if (p.useSshKey) p.sshPrivateKey = server.extra;
        return p;
    }
    std::unique_ptr<SshTerminalSession> session(const ConnectionProfile &p, int index = 0) {
        auto s = std::make_unique<SshTerminalSession>(index, p);
        s->setParamsHook(hook());
        return s;
    }
    // Registry tabs on this test's known hosts.
    ActiveSessionProvider::SshSessionFactory factory() const {
        return [hook = hook()](int index, const ConnectionProfile &p) {
            auto s = std::make_shared<SshTerminalSession>(index, p);
            s->setParamsHook(hook);
            return s;
        };
    }
    SshTerminalSession::ParamsHook hook() const {
        return [store = knownHosts, prompt = prompt](SshConnectParams &params) {
            params.knownHosts = store;
            params.hostKeyPrompt = prompt;
        };
    }
    static void connect(SshTerminalSession &s) {
        auto done = s.connect();
        EXPECT_TRUE(s.isConnecting());
        ASSERT_TRUE(async::waitFor(done, 30000));
        ASSERT_TRUE(s.isConnected()) << s.error().toStdString();
        EXPECT_FALSE(s.isConnecting());
    }
    // Types a command line as the user would and waits until the screen shows `expected`.
    static bool run(SshTerminalSession &s, const QString &command, const QString &expected) {
        s.terminal()->sendText(command);
        s.terminal()->sendKey(TerminalKey::enter);
        return screenShows(s, expected);
    }
    static bool screenShows(SshTerminalSession &s, const QString &expected) {
        const QRegularExpression line(QStringLiteral("(^|\\n)") + QRegularExpression::escape(expected) + QStringLiteral("\\s*(\\n|$)"));
        return spinUntil([&] { return line.match(TerminalCopyUtil::terminalScreenText(*s.terminal())).hasMatch(); }, 15000);
    }
};

TEST_F(SshTerminalSessionTest, TypedCommandsRunAndTheShellFollowsTheEmulatorsSize) {
    auto s = session(profile());
    EXPECT_EQ(s->label(), "Tab 1");
    connect(*s);
    EXPECT_TRUE(run(*s, "echo h$((0))i", "h0i")) << TerminalCopyUtil::terminalScreenText(*s->terminal()).toStdString();
    EXPECT_TRUE(run(*s, "stty size", "24 80"));
    s->terminal()->resize(100, 30);
    EXPECT_TRUE(run(*s, "stty size", "30 100"));
    // Lines sent with LF or CR LF ends each run as typed Return.
    s->terminal()->sendBytes("echo L$((1+1))\r\necho L$((2+2))\n");
    EXPECT_TRUE(screenShows(*s, "L2"));
    EXPECT_TRUE(screenShows(*s, "L4"));
}

TEST_F(SshTerminalSessionTest, StandardErrorShowsAndTheRecordOnlyGrowsWhileRecording) {
    auto s = session(profile());
    connect(*s);
    EXPECT_TRUE(run(*s, "echo E$((2+3)) >&2", "E5"));
    EXPECT_FALSE(s->hasRecordedLog());
    s->startRecording();
    EXPECT_TRUE(run(*s, "echo R$((1+1))", "R2"));
    s->stopRecording();
    EXPECT_TRUE(run(*s, "echo N$((3+4))", "N7"));
    s->startRecording();
    EXPECT_TRUE(run(*s, "echo R$((4+5))", "R9"));
    ASSERT_TRUE(spinUntil([&] { return s->recordedLog().contains("R9"); }, 5000));
    const QString log = s->recordedLog();
    EXPECT_TRUE(s->hasRecordedLog());
    EXPECT_LT(log.indexOf("R2"), log.indexOf("R9"));
    EXPECT_FALSE(log.contains("N7"));
}

TEST_F(SshTerminalSessionTest, AMissingKeyFileFailsWithTheHintAndLeavesNoConnection) {
    ConnectionProfile p = profile();
    p.useSshKey = true;
    p.sshPrivateKey = dir.filePath("absent_id_rsa");
    auto s = session(p);
    for (int attempt = 0; attempt < 2; ++attempt) { // the pane's Retry runs connect again
        ASSERT_TRUE(async::waitFor(s->connect(), 30000));
        EXPECT_EQ(s->error(), "Exception: ❌ Gagal memuat SSH key: Exception: File key tidak ditemukan: " + dir.filePath("absent_id_rsa") +
                                  "\n\nPastikan:\n  • Path file benar (contoh: /Users/user/.ssh/id_rsa)\n  • Passphrase sudah benar\n"
                                  "  • Format key didukung (RSA/OpenSSH/ECDSA)");
        EXPECT_FALSE(s->isConnected());
        EXPECT_FALSE(s->isConnecting());
        EXPECT_TRUE(spinUntil([&] { return connectionsTo(server.port) == 0; }, 5000)) << "attempt " << attempt;
    }
}

TEST_F(SshTerminalSessionTest, ConnectingAgainClosesTheEarlierConnection) {
    auto s = session(profile());
    connect(*s);
    auto first = s->shell();
    EXPECT_TRUE(spinUntil([&] { return connectionsTo(server.port) == 1; }, 5000));
    connect(*s);
    EXPECT_NE(s->shell(), first);
    EXPECT_TRUE(spinUntil([&] { return !first->isOpen() && connectionsTo(server.port) == 1; }, 5000));
    EXPECT_TRUE(run(*s, "echo again$((1))", "again1"));
    ASSERT_TRUE(async::waitFor(s->dispose(), 10000));
    EXPECT_FALSE(s->isConnected());
    EXPECT_TRUE(spinUntil([&] { return connectionsTo(server.port) == 0; }, 5000));
}

TEST_F(SshTerminalSessionTest, DisposeAllClosesTheTabsAndOnlyForgetsTheSftpClients) {
    SessionPool pool;
    ActiveSessionProvider registry(&pool);
    registry.setSshSessionFactory(factory());
    int changedCalls = 0;
    auto tab = testawait::await(registry.createSshTab(profile(), [&] { ++changedCalls; }));
    ASSERT_TRUE(tab->isConnected()) << tab->error().toStdString();
    EXPECT_EQ(changedCalls, 1);
    auto left = connectedClient(), right = connectedClient(); // both panels on one host
    ASSERT_TRUE(left && right);
    registry.addSftpSession(profile(), left);
    registry.addSftpSession(profile(), right);
    EXPECT_EQ(registry.sftpSessionCount(), 2);
    EXPECT_EQ(registry.activeSftpProfileIds(), QStringList({"term"}));

    ASSERT_TRUE(async::waitFor(registry.disposeAll(), 15000));
    EXPECT_FALSE(tab->isConnected());
    EXPECT_TRUE(registry.allSshSessions().isEmpty());
    EXPECT_EQ(registry.sftpSessionCount(), 0);
    EXPECT_TRUE(left->isConnected() && right->isConnected()); // their panels close them
    EXPECT_TRUE(spinUntil([&] { return connectionsTo(server.port) == 2; }, 5000));
}

TEST_F(SshTerminalSessionTest, AShellThatEndsSaysWhyKeepsItsScreenLeavesTheLiveListsAndReconnectsAtItsSize) {
    struct Case {
        const char *how;
        QString command;  // typed into the running shell
        QString expected; // the end's reason
    };
    const QList<Case> cases = {
        {"exit with a status", "exit 3", tr_("sshterm_ended_status").arg(3)},
        // The server's side of the connection goes: the shell's parent is the session's sshd.
        {"the server side killed", "kill -9 $PPID", QString()},
    };
    SessionPool pool;
    ActiveSessionProvider registry(&pool);
    registry.setSshSessionFactory(factory());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        auto s = testawait::await(registry.createSshTab(profile()));
        ASSERT_TRUE(s->isConnected()) << s->error().toStdString();
        EXPECT_EQ(registry.sshSessionCount(), 1);
        EXPECT_EQ(registry.activeSshProfileIds(), QStringList({"term"}));
        s->terminal()->resize(100, 30);
        EXPECT_TRUE(run(*s, "echo before$((6*7))", "before42"));
        QSignalSpy changes(&registry, &Store::changed);
        s->terminal()->sendText(c.command);
        s->terminal()->sendKey(TerminalKey::enter);
        ASSERT_TRUE(spinUntil([&] { return s->hasEnded(); }, 15000));
        EXPECT_FALSE(s->isConnected());
        EXPECT_TRUE(s->error().isEmpty()) << "a running shell's end is no failed attempt";
        if (!c.expected.isEmpty())
            EXPECT_EQ(s->endReason(), c.expected);
        else
            EXPECT_FALSE(s->endReason().isEmpty());
        EXPECT_TRUE(TerminalCopyUtil::terminalScreenText(*s->terminal()).contains("before42")) << "the last screen stays";
        // Listed for the screen's Reconnect, no longer live.
        EXPECT_GE(changes.count(), 1);
        EXPECT_TRUE(registry.hasSshSession("term"));
        EXPECT_EQ(registry.sshSessionCount(), 0);
        EXPECT_TRUE(registry.activeSshProfileIds().isEmpty());
        EXPECT_TRUE(spinUntil([&] { return connectionsTo(server.port) == 0; }, 5000));

        ASSERT_TRUE(async::waitFor(s->connect(), 30000));
        ASSERT_TRUE(s->isConnected()) << s->error().toStdString();
        EXPECT_FALSE(s->hasEnded());
        EXPECT_EQ(registry.sshSessionCount(), 1);
        EXPECT_TRUE(run(*s, "stty size", "30 100")) << "the reconnect keeps the screen's size";
        registry.closeSshTab("term", s->index());
        EXPECT_TRUE(spinUntil([&] { return connectionsTo(server.port) == 0; }, 5000));
    }
}

// Without the harness: what must fail before or without the server.
TEST(SshTerminalSessionFailures, UseSshWithoutAnSshHostSendsNothing) {
    testpeers::SilentServer peer;
    ConnectionProfile p("x", "x", "MySQL", "127.0.0.1", peer.serverPort(), "u", "");
    p.useSsh = true;
    SshTerminalSession s(0, p);
    ASSERT_TRUE(async::waitFor(s.connect(), 1000));
    EXPECT_EQ(s.error(), "Exception: SSH host tidak terkonfigurasi.");
    EXPECT_FALSE(s.isConnecting());
    QCoreApplication::processEvents();
    EXPECT_EQ(peer.accepted, 0);
}

TEST(SshTerminalSessionFailures, APeerThatNeverAnswersFailsAfterTheConnectLimit) {
    testpeers::SilentServer peer;
    SshTerminalSession s(0, ConnectionProfile("x", "x", "SSH Only", "127.0.0.1", peer.serverPort(), "u", "pw"));
    s.setParamsHook([](SshConnectParams &params) { params.connectTimeoutSeconds = 1; });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(async::waitFor(s.connect(), 10000));
    EXPECT_LT(clock.elapsed(), 8000);
    EXPECT_FALSE(s.error().isEmpty());
    EXPECT_FALSE(s.isConnecting());
    EXPECT_FALSE(s.isConnected());
    EXPECT_EQ(peer.accepted, 1);
}

} // namespace

} // namespace ssh_terminal_session_test
