#include <QObject>
#include <QRegularExpression>
#include <QThread>

#include "domain/services/ssh/ssh_shell.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "support/await.h"

namespace ssh_shell_test {

namespace {

using namespace sshtest;
using testawait::await;

// What a shell delivered to its receiver.
struct Output {
    QByteArray out;
    QByteArray err;
    std::optional<int> exitStatus;
    int closedCalls = 0;
};

class SshShellTest : public SshServerTest {
protected:
    SshShellOptions options(QObject *receiver, Output &o, const QString &term = QStringLiteral("xterm-256color")) {
        SshShellOptions opts;
        opts.termType = term;
        opts.receiver = receiver;
        opts.onStdOut = [&o](const QByteArray &b) { o.out += b; };
        opts.onStdErr = [&o](const QByteArray &b) { o.err += b; };
        opts.onClosed = [&o](int status) {
            o.exitStatus = status;
            ++o.closedCalls;
        };
        return opts;
    }
};

TEST_F(SshShellTest, APseudoTerminalFollowsTheWindowSize) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    QObject receiver;
    Output o;
    auto shell = testawait::await(client->openShell(options(&receiver, o)));
    ASSERT_TRUE(shell->isOpen());
    // The marker is printed once by the command; the terminal's echo shows the command itself.
    const QRegularExpression size("S=(\\d+) (\\d+)=E");
    auto sizeNow = [&](int nth) -> QString {
        testawait::await(shell->write("echo S=$(stty size)=E\r"));
        QStringList seen;
        spinUntil(
            [&] {
                seen.clear();
                for (auto it = size.globalMatch(QString::fromUtf8(o.out)); it.hasNext();) seen << it.next().captured(0);
                return seen.size() >= nth;
            },
            10000);
        return seen.size() >= nth ? seen[nth - 1] : QString();
    };
    EXPECT_EQ(sizeNow(1), "S=24 80=E");
    testawait::await(shell->resize(132, 40));
    EXPECT_EQ(sizeNow(2), "S=40 132=E");
    EXPECT_TRUE(o.err.isEmpty()); // a pseudo-terminal merges both streams

    testawait::await(shell->write("exit 7\r"));
    ASSERT_TRUE(spinUntil([&] { return o.closedCalls > 0; }, 10000));
    EXPECT_EQ(o.exitStatus, 7);
    EXPECT_FALSE(shell->isOpen());
    EXPECT_EQ(o.closedCalls, 1);
    EXPECT_FALSE(testawait::failureOf(shell->write("late\r")).isEmpty());
    EXPECT_TRUE(client->isConnected()); // the shell's end leaves the connection
}

TEST_F(SshShellTest, WithoutAPseudoTerminalStdoutAndStderrArriveApart) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    QObject receiver;
    Output o;
    auto shell = testawait::await(client->openShell(options(&receiver, o, QString())));
    testawait::await(shell->write("echo out; echo err >&2\n"));
    testawait::await(shell->write("echo more\n"));
    testawait::await(shell->sendEof());
    ASSERT_TRUE(spinUntil([&] { return o.closedCalls > 0; }, 10000));
    EXPECT_EQ(o.out, "out\nmore\n");
    EXPECT_EQ(o.err, "err\n");
    EXPECT_EQ(o.exitStatus, 0);
}

// The receiver's thread is busy while the shell prints 30 MB: the channel stops reading
// instead of queueing it all, and nothing is lost or reordered once the receiver catches up.
TEST_F(SshShellTest, ABusyReceiverHoldsTheOutputBackWithoutLosingIt) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    QObject receiver;
    Output o;
    auto shell = await(client->openShell(options(&receiver, o, QString())));
    constexpr qsizetype kSize = 30 * 1000 * 1000;
    await(shell->write("seq 1 3889000 | head -c 30000000; exit\n"));
    QThread::msleep(2000); // no events delivered meanwhile
    ASSERT_TRUE(spinUntil([&] { return o.closedCalls > 0; }, 60000));
    ASSERT_EQ(o.out.size(), kSize);
    QByteArray expected;
    expected.reserve(kSize + 16);
    for (int i = 1; expected.size() < kSize; ++i) expected += QByteArray::number(i) + '\n';
    expected.truncate(kSize);
    EXPECT_TRUE(o.out == expected);
}

TEST_F(SshShellTest, ClosingEndsTheShellOnceAndAGoneReceiverHearsNothing) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    Output o;
    {
        QObject receiver;
        auto shell = testawait::await(client->openShell(options(&receiver, o)));
        testawait::await(shell->close());
        ASSERT_TRUE(spinUntil([&] { return o.closedCalls > 0; }, 10000));
        testawait::await(shell->close()); // again: nothing more
        QCoreApplication::processEvents();
        EXPECT_EQ(o.closedCalls, 1);
    }

    Output late;
    auto receiver = std::make_unique<QObject>();
    auto shell = testawait::await(client->openShell(options(receiver.get(), late)));
    // The terminal echoes the command line, so the awaited text is one only the command prints.
    testawait::await(shell->write("sleep 0.3; echo af''ter\r"));
    receiver.reset(); // output and the end now have nobody to go to
    testawait::await(client->exec("sleep 0.6"));
    shell.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(late.out.contains("after"));
    EXPECT_EQ(late.closedCalls, 0);
}

TEST_F(SshShellTest, ALostConnectionEndsEveryShell) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    QObject receiver;
    Output a, b;
    auto first = testawait::await(client->openShell(options(&receiver, a)));
    auto second = testawait::await(client->openShell(options(&receiver, b)));
    testawait::await(client->close());
    ASSERT_TRUE(spinUntil([&] { return a.closedCalls == 1 && b.closedCalls == 1; }, 10000));
    EXPECT_EQ(a.exitStatus, -1);
    EXPECT_EQ(testawait::failureOf(client->openShell(options(&receiver, a))), "SSH connection closed");
}

} // namespace

} // namespace ssh_shell_test
