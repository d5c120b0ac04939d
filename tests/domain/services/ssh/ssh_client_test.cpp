#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <atomic>

#include "core/l10n/app_strings.h"
#include "domain/services/ssh/ssh_shell.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "support/await.h"

namespace ssh_client_test {

namespace {

using namespace sshtest;
using Stage = SshException::Stage;

class SshClientTest : public SshServerTest {
protected:
    QString keyText() const {
        QFile f(server.extra);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << server.extra.toStdString();
        return QString::fromUtf8(f.readAll());
    }

    SshExecResult run(SshClient &client, const QString &command, SshExecOptions options = {}) {
        auto f = client.exec(command, std::move(options));
        EXPECT_TRUE(async::waitFor(f, 30000)) << command.toStdString();
        return f.result();
    }

    // The server's ed25519 fingerprint as OpenSSH prints it.
    QString keyscanFingerprint() const {
        if (QStandardPaths::findExecutable("ssh-keyscan").isEmpty()) return {};
        QProcess scan;
        scan.start("ssh-keyscan", {"-t", "ed25519", "-p", QString::number(server.port), server.host});
        scan.waitForFinished(15000);
        QProcess keygen;
        keygen.start("ssh-keygen", {"-lf", "-"});
        keygen.write(scan.readAllStandardOutput());
        keygen.closeWriteChannel();
        keygen.waitForFinished(15000);
        const auto m = QRegularExpression("(SHA256:\\S+)").match(QString::fromUtf8(keygen.readAllStandardOutput()));
        return m.hasMatch() ? m.captured(1) : QString();
    }
};

TEST_F(SshClientTest, LogsInWithPasswordOrKey) {
    QString crlfKey = keyText();
    crlfKey.replace("\n", "  \r\n");
    struct Case {
        const char *name;
        QString password;
        QString key;
        QString passphrase;
    } cases[] = {
        {"password", server.password, {}, {}},
        {"key file", {}, server.extra, {}},
        {"pasted key with CR LF and trailing blanks", {}, crlfKey, {}},
        {"key accepted although the password is wrong", "wrong-password", server.extra, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.password.isEmpty() && c.key.isEmpty()) continue; // a harness without root has no password login
        SshConnectParams p = params();
        p.password = c.password;
        p.privateKey = c.key;
        p.keyPassphrase = c.passphrase;
        auto client = connectedClient(p);
        ASSERT_NE(client, nullptr);
        EXPECT_TRUE(client->isConnected());
        EXPECT_EQ(run(*client, "id -un").stdOut.trimmed(), server.user.toUtf8());
    }
}

TEST_F(SshClientTest, ClosingsLetGoWithoutWaitingAreFinishedBeforeTheApplicationEnds) {
    // A closed client and one let go while its SFTP channel and a shell are open: the
    // application's end waits for both workers to leave libssh.
    auto closed = connectedClient();
    auto dropped = connectedClient();
    ASSERT_TRUE(closed && dropped);
    auto sftp = testawait::await(dropped->openSftp());
    auto shell = testawait::await(dropped->openShell({}));
    ASSERT_TRUE(serverSessionsBecome(2));
    (void)closed->close();
    closed.reset();
    sftp.reset();
    shell.reset();
    dropped.reset();
    EXPECT_TRUE(SshClient::finishClosing(10000));
    EXPECT_TRUE(serverSessionsBecome(0));
}

TEST_F(SshClientTest, FailedLoginsReportTheirStage) {
    struct Case {
        const char *name;
        QString password;
        QString key;
        Stage stage;
        QString messageStart;
    } cases[] = {
        {"wrong password", "not-the-password-42", {}, Stage::Authentication, "SSH authentication failed for "},
        {"no credentials", {}, {}, Stage::Authentication, "SSH authentication failed for "},
        {"missing key file", {}, "/no/such/id_ed25519", Stage::KeyResolution, "File key tidak ditemukan: /no/such/id_ed25519"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SshConnectParams p = params();
        p.password = c.password;
        p.privateKey = c.key;
        SshClient client;
        auto error = sshError(client.connect(p));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->stage(), c.stage);
        EXPECT_TRUE(error->message().startsWith(c.messageStart)) << error->message().toStdString();
        if (!c.password.isEmpty()) {
            EXPECT_FALSE(error->message().contains(c.password));
        }
        EXPECT_FALSE(client.isConnected());
    }
}

TEST(SshClientConnect, AnUnreachablePortFailsAtTheConnectStage) {
    SshConnectParams p;
    p.host = "127.0.0.1";
    p.port = closedPort();
    p.username = "nobody";
    p.password = "x";
    p.connectTimeoutSeconds = 5;
    SshClient client;
    auto error = sshError(client.connect(p), 10000);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->stage(), Stage::Connect);
    EXPECT_TRUE(error->message().contains(QString("127.0.0.1:%1").arg(p.port))) << error->message().toStdString();
}

// The client's own failure texts follow the interface language, one language per message.
TEST(SshClientConnect, ItsOwnFailureTextsAreInTheRunningLanguage) {
    struct Case {
        const char *language;
        const char *notConnected;
    } cases[] = {{"en", "Not connected to the SSH server"}, {"id", "Tidak terhubung ke server SSH"}};
    for (const Case &c : cases) {
        AppStrings::setLanguage(c.language);
        SshClient client;
        auto error = sshError(client.exec("true"), 10000);
        ASSERT_TRUE(error.has_value()) << c.language;
        EXPECT_EQ(error->stage(), Stage::Session);
        EXPECT_EQ(error->message(), c.notConnected) << c.language;
    }
    AppStrings::setLanguage("en");
}

TEST_F(SshClientTest, ExecSeparatesTheStreamsAndKeepsTheExitStatus) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    struct Case {
        QString command;
        QByteArray out;
        QByteArray err;
        int exitCode;
    } cases[] = {
        {"echo out; echo err >&2; exit 3", "out\n", "err\n", 3},
        {"printf abc", "abc", "", 0},
        {"echo gone >&2; kill -9 $$", "", "gone\n", -1}, // a signal leaves no exit status
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        const SshExecResult r = run(*client, c.command);
        EXPECT_EQ(r.stdOut, c.out);
        EXPECT_EQ(r.stdErr, c.err);
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

TEST_F(SshClientTest, ExecMovesLargeDataBothWays) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);

    SshExecOptions in;
    in.stdinData = QByteArray(1 << 20, 'z');
    const SshExecResult counted = run(*client, "wc -c", in);
    EXPECT_EQ(counted.stdOut.trimmed(), "1048576");

    const SshExecResult big = run(*client, "head -c 3000000 /dev/zero | tr '\\0' x; echo done >&2");
    EXPECT_EQ(big.stdOut.size(), 3000000);
    EXPECT_EQ(big.stdOut.count('x'), 3000000);
    EXPECT_EQ(big.stdErr, "done\n");
    EXPECT_EQ(big.exitCode, 0);

    // With a sink the chunks stream out and the result stays empty.
    std::atomic<qint64> streamed{0};
    SshExecOptions sink;
    sink.onStdOut = [&streamed](const QByteArray &chunk) { streamed += chunk.size(); };
    const SshExecResult r = run(*client, "head -c 2000000 /dev/zero", sink);
    EXPECT_EQ(streamed.load(), 2000000);
    EXPECT_TRUE(r.stdOut.isEmpty());
}

TEST_F(SshClientTest, ExecArgsPassEveryArgumentUnchanged) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    const QStringList args{"a b", "it's", "$(id)", "", ";ls", "`x`", "back\\slash", "*"};
    const SshExecResult r = [&] {
        auto f = client->execArgs(QStringList{"printf", "%s|"} + args);
        EXPECT_TRUE(async::waitFor(f, 30000));
        return f.result();
    }();
    EXPECT_EQ(QString::fromUtf8(r.stdOut), args.join('|') + '|');
}

TEST_F(SshClientTest, ExecRunsConcurrentlyAndHonoursItsTimeLimit) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    QList<QFuture<SshExecResult>> runs;
    for (int i = 0; i < 8; ++i) runs << client->exec(QString("sleep 0.5; echo %1").arg(i));
    SshExecOptions limited;
    limited.timeoutMs = 300;
    QElapsedTimer timer;
    timer.start();
    auto error = sshError(client->exec("sleep 20", limited), 10000);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->message().contains("batas waktu")) << error->message().toStdString();
    EXPECT_LT(timer.elapsed(), 5000);
    for (int i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(async::waitFor(runs[i], 30000));
        EXPECT_EQ(runs[i].result().stdOut, QByteArray::number(i) + "\n");
    }
    // Eight half-second commands side by side, not one after another.
    EXPECT_LT(timer.elapsed(), 3500);
}

TEST_F(SshClientTest, AFirstSeenHostKeyIsStoredOnlyWhenAccepted) {
    // Rejected: the connection ends even though the credentials are fine, nothing is stored.
    prompt->setAnswer(false);
    {
        SshClient client;
        auto error = sshError(client.connect(params()));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->stage(), Stage::HostKey);
        EXPECT_TRUE(error->message().contains("ditolak")) << error->message().toStdString();
        EXPECT_TRUE(knownHosts->entries().isEmpty());
    }
    ASSERT_EQ(prompt->questions().size(), 1);

    prompt->setAnswer(true);
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(prompt->questions().size(), 2);
    const HostKeyQuestion q = prompt->questions().last();
    EXPECT_EQ(q.host, server.host);
    EXPECT_EQ(q.port, server.port);
    EXPECT_TRUE(QRegularExpression("^SHA256:[A-Za-z0-9+/]{43}$").match(q.fingerprint).hasMatch()) << q.fingerprint.toStdString();
    if (q.keyType == "ssh-ed25519") {
        const QString expected = keyscanFingerprint();
        if (!expected.isEmpty()) {
            EXPECT_EQ(q.fingerprint, expected);
        }
    }
    const auto stored = knownHosts->lookup(server.host, server.port);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].keyType, q.keyType);
    EXPECT_EQ(stored[0].fingerprint, q.fingerprint);
    EXPECT_EQ(client->hostKeyFingerprint(), q.fingerprint);

    // Known now: the next connection asks nothing.
    ASSERT_NE(connectedClient(), nullptr);
    EXPECT_EQ(prompt->questions().size(), 2);
}

TEST_F(SshClientTest, AChangedHostKeyEndsTheConnectionBeforeLogin) {
    const QString bogus = "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    struct Case {
        const char *name;
        QString storedType;
    } cases[] = {{"same key type, other key", "ssh-ed25519"}, {"only another key type trusted", "ecdsa-sha2-nistp256"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(knownHosts->forget(server.host, server.port) || knownHosts->entries().isEmpty());
        ASSERT_TRUE(knownHosts->remember(server.host, server.port, c.storedType, bogus));
        SshConnectParams p = params();
        // A wrong password would fail the login; the host-key failure must come first.
        p.password = "wrong-password";
        SshClient client;
        auto error = sshError(client.connect(p));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->stage(), Stage::HostKey);
        const QString label = QString("%1:%2").arg(server.host).arg(server.port);
        EXPECT_TRUE(error->message().startsWith("Host key SSH untuk " + label + " berubah")) << error->message().toStdString();
        EXPECT_TRUE(prompt->questions().isEmpty());
        const auto stored = knownHosts->lookup(server.host, server.port);
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].fingerprint, bogus);
    }
}

TEST_F(SshClientTest, ConcurrentConnectionsToANewHostShareOneQuestion) {
    prompt->setHandler([](const HostKeyQuestion &) {
        auto answer = std::make_shared<QPromise<bool>>();
        answer->start();
        QTimer::singleShot(800, [answer] {
            answer->addResult(true);
            answer->finish();
        });
        return answer->future();
    });
    SshClient a, b;
    auto fa = a.connect(params());
    auto fb = b.connect(params());
    EXPECT_FALSE(sshError(fa).has_value());
    EXPECT_FALSE(sshError(fb).has_value());
    EXPECT_EQ(prompt->questions().size(), 1);
    EXPECT_TRUE(a.isConnected() && b.isConnected());
}

// A question that ends without an answer (its dialog went away, or it failed) rejects the
// key at once instead of leaving the connect waiting.
TEST_F(SshClientTest, AQuestionEndedWithoutAnAnswerRejectsTheKey) {
    struct Case {
        const char *what;
        std::function<QFuture<bool>()> answer;
    };
    const Case cases[] = {
        {"dismissed",
         [] {
             QPromise<bool> dropped; // destroyed unfinished: a cancelled answer
             dropped.start();
             return dropped.future();
         }},
        {"failed", [] { return async::failed<bool>(QStringLiteral("no screen")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompt->setHandler([&c](const HostKeyQuestion &) { return c.answer(); });
        SshClient client;
        auto error = sshError(client.connect(params()), 10000);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->stage(), Stage::HostKey);
        EXPECT_TRUE(error->message().contains("ditolak")) << error->message().toStdString();
        EXPECT_TRUE(knownHosts->entries().isEmpty());
    }
}

TEST_F(SshClientTest, ClosingWhileTheUserDecidesEndsTheConnect) {
    auto pending = std::make_shared<QPromise<bool>>();
    pending->start();
    prompt->setHandler([pending](const HostKeyQuestion &) { return pending->future(); });
    SshClient client;
    auto f = client.connect(params());
    ASSERT_TRUE(spinUntil([&] { return !prompt->questions().isEmpty(); }, 20000));
    client.close();
    QElapsedTimer timer;
    timer.start();
    auto error = sshError(f, 5000);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->message(), "SSH connection closed");
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(knownHosts->entries().isEmpty());
    pending->addResult(true);
    pending->finish();
}

TEST_F(SshClientTest, DirectTcpipChannelsReachTargetsBehindTheServer) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    EchoServer echo;
    auto fd = client->openDirectTcpip("127.0.0.1", echo.serverPort());
    ASSERT_TRUE(async::waitFor(fd, 20000));
    QLocalSocket socket;
    ASSERT_TRUE(socket.setSocketDescriptor(fd.result()));
    socket.write("ping through ssh\n");
    QByteArray got;
    QObject::connect(&socket, &QLocalSocket::readyRead, [&] { got += socket.readAll(); });
    EXPECT_TRUE(spinUntil([&] { return got.size() >= 17; }, 10000));
    EXPECT_EQ(got, "ping through ssh\n");
    socket.close();
    EXPECT_TRUE(spinUntil([&] { return client->forwardedConnectionCount() == 0; }, 10000));

    auto refused = sshError(client->openDirectTcpip("127.0.0.1", closedPort()));
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->stage(), Stage::Channel);

    // The client still works after a refused channel; after close() nothing does.
    EXPECT_EQ(run(*client, "echo ok").stdOut, "ok\n");
    ASSERT_TRUE(async::waitFor(client->close(), 10000));
    EXPECT_FALSE(client->isConnected());
    auto afterClose = sshError(client->exec("echo late"));
    ASSERT_TRUE(afterClose.has_value());
    EXPECT_EQ(afterClose->message(), "SSH connection closed");
}

} // namespace

} // namespace ssh_client_test
