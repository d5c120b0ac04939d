// A vibe session against the namespaced sshd: its lines and states, the forwards (a taken port,
// the relay with its half-close), the commands it types and when, the preview it detects, the
// host closing the shell, the failures, and disposal while connecting. The host runs in a
// network namespace of its own, so 127.0.0.1:P there is not 127.0.0.1:P here.
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/services/ssh/ssh_port_forward.h"
#include "domain/services/vibe_session/vibe_runtime_session.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace vibe_runtime_session_test {

namespace {
using testawait::await;
using testawait::spinUntil;

// The session's delays, run by the test: each request is kept with the time it asked for.
struct ManualClock {
    struct Pending {
        int ms;
        QPointer<QObject> context;
        std::function<void()> job;
    };
    QList<Pending> pending;
    VibeRuntimeSession::Delay delay() {
        return [this](int ms, QObject *context, std::function<void()> job) { pending.append({ms, context, std::move(job)}); };
    }
    // Runs the oldest request; answers the milliseconds it asked for (-1: none was waiting).
    int runNext() {
        if (pending.isEmpty()) return -1;
        Pending p = pending.takeFirst();
        if (p.context) p.job();
        return p.ms;
    }
};

// A free loopback port here (bound and let go).
int vibeFreePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

class VibeRuntimeSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        WF_REQUIRE_SERVER(netns, "sshd_netns");
        server = netns;
        httpPort = qEnvironmentVariableIntValue("WF_TEST_SSHD_NETNS_HTTP_PORT");
        ASSERT_TRUE(dir.isValid());
        knownHosts = std::make_shared<KnownHostsStore>(dir.filePath("known_hosts.json"));
        prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
    }

    SshProfile host() const {
        SshProfile h;
        h.id = "ssh-1";
        h.host = server.host;
        h.port = server.port;
        h.username = server.user;
        h.password = server.password;
        return h;
    }
    VibeProfileRef profile(QList<int> ports = {}) const {
        auto p = std::make_shared<VibeSessionProfile>(VibeSessionProfile::create("ssh-1"));
        p->forwardPorts = std::move(ports);
        return p;
    }
    std::unique_ptr<VibeRuntimeSession> session(VibeProfileRef p, SshProfile h) {
        auto s = std::make_unique<VibeRuntimeSession>(std::move(p), std::move(h));
        s->setDelay(clock.delay());
        s->setParamsHook([this](SshConnectParams &params) {
            params.knownHosts = knownHosts;
            params.hostKeyPrompt = prompt;
            params.connectTimeoutSeconds = 3;
        });
        QObject::connect(s.get(), &TerminalSource::dataArrived, [this](const QByteArray &b) { output += b; });
        return s;
    }
    static QString screen(const VibeRuntimeSession &s) { return TerminalCopyUtil::terminalScreenText(*s.terminal()); }
    bool outputShows(const QByteArray &text, int timeoutMs = 10000) {
        return spinUntil([&] { return output.contains(text); }, timeoutMs);
    }

    testenv::Server server;
    int httpPort = 0;
    QTemporaryDir dir;
    std::shared_ptr<KnownHostsStore> knownHosts;
    std::shared_ptr<ProgrammableHostKeyPrompt> prompt;
    ManualClock clock;
    QByteArray output;
};

TEST_F(VibeRuntimeSessionTest, ConnectsWithItsLinesAndStatesThenTheHostClosesTheShell) {
    auto p = profile();
    p->aiProvider = VibeAiProvider::custom;
    auto s = session(p, host());
    int changes = 0;
    QObject owner;
    s->setCallbacks(&owner, [&] { ++changes; }, {});
    EXPECT_TRUE(s->isConnecting());
    EXPECT_FALSE(s->isConnected());
    await(s->connect(), 30000);
    EXPECT_FALSE(s->isConnecting());
    EXPECT_TRUE(s->isConnected());
    EXPECT_EQ(s->error(), "");
    EXPECT_EQ(changes, 1);
    const QString text = screen(*s);
    const qsizetype connecting = text.indexOf(QStringLiteral("🔌 Connecting to 127.0.0.1:%1...").arg(server.port));
    const qsizetype connected = text.indexOf(QStringLiteral("✅ SSH connected."));
    EXPECT_GE(connecting, 0) << text.toStdString();
    EXPECT_GT(connected, connecting);
    EXPECT_FALSE(text.contains(server.password)) << "no password in a terminal line";

    s->sendBytes("exit\r");
    ASSERT_TRUE(spinUntil([&] { return !s->isConnected(); }, 15000));
    EXPECT_TRUE(s->isClosedByHost());
    EXPECT_EQ(s->error(), "");
    EXPECT_TRUE(spinUntil([&] { return screen(*s).remove(QLatin1Char('\n')).contains(QStringLiteral("⚠️  SSH session ditutup oleh remote.")); }, 5000))
        << screen(*s).toStdString();
    EXPECT_EQ(changes, 2);
    s->sendBytes("echo dropped\r");
    QTest::qWait(200);
    EXPECT_FALSE(output.contains("dropped")) << "keys after the end are dropped";
    await(s->disposeSession(), 10000);
}

TEST_F(VibeRuntimeSessionTest, ForwardsReportATakenPortAndRelayTheOthersWithHalfClose) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const int takenPort = taken.serverPort();
    auto p = profile({takenPort, httpPort});
    p->aiProvider = VibeAiProvider::custom;
    auto s = session(p, host());
    await(s->connect(), 30000);
    ASSERT_TRUE(s->isConnected()) << s->error().toStdString();
    ASSERT_EQ(s->portStatus().size(), 2);
    EXPECT_EQ(s->portStatus()[0].first, takenPort);
    EXPECT_NE(s->portStatus()[0].second, "ok");
    EXPECT_EQ(s->portStatus()[1], qMakePair(httpPort, QString("ok")));
    EXPECT_EQ(s->forwards().size(), 1);
    const QString text = screen(*s).remove(QLatin1Char('\n')); // long lines wrap at 100 columns
    EXPECT_TRUE(text.contains(QStringLiteral("⚠️  Port %1 tidak bisa di-bind (sudah dipakai?): ").arg(takenPort) + s->portStatus()[0].second))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("🔀 Port forward localhost:%1 → VPS:%1").arg(httpPort)));

    // curl through the forward reaches the page the namespaced server serves.
    QProcess curl;
    curl.start("curl", {"-s", "-m", "10", QStringLiteral("http://127.0.0.1:%1/").arg(httpPort)});
    ASSERT_TRUE(spinUntil([&] { return curl.state() == QProcess::NotRunning; }, 15000));
    EXPECT_TRUE(curl.readAllStandardOutput().contains("vibe preview"));

    // A client that shuts down its sending side still reads the whole answer.
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, quint16(httpPort));
    ASSERT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }, 10000));
    client.write("GET /index.html HTTP/1.0\r\nHost: localhost\r\n\r\n");
    ASSERT_TRUE(spinUntil([&] { return client.bytesToWrite() == 0; }, 5000));
    ::shutdown(int(client.socketDescriptor()), SHUT_WR);
    QByteArray answer;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { answer += client.readAll(); });
    ASSERT_TRUE(spinUntil([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 15000));
    answer += client.readAll();
    EXPECT_TRUE(answer.startsWith("HTTP/1.0 200")) << answer.left(80).toStdString();
    EXPECT_TRUE(answer.contains("</html>")) << "the whole page came back";

    await(s->disposeSession(), 10000);
    EXPECT_EQ(s->portStatus().size(), 2) << "the statuses stay for the screen";
    QTcpServer again;
    EXPECT_TRUE(again.listen(QHostAddress::LocalHost, quint16(httpPort))) << "the listener is closed";
}

TEST_F(VibeRuntimeSessionTest, TypesTheQuotedFolderChangeAndTheCommandOnTheTestClock) {
    sshtest::ServerFolder folder(server.user);
    folder.folder("my app");
    folder.folder("it's");
    QTemporaryDir markerDir;
    QFile::setPermissions(markerDir.path(), QFileDevice::Permissions(0x7777));
    const QString marker = markerDir.filePath("MARKER");
    struct Case {
        QString path;
        QString shows; // what pwd prints once there
    };
    const QString home = QFileInfo(folder.path()).absolutePath();
    sshtest::ServerFolder proj(server.user);
    const QString projName = QFileInfo(proj.path()).fileName();
    const std::vector<Case> cases{
        {folder / "my app", folder / "my app"},
        {folder / "it's", folder / "it's"},
        {QStringLiteral("/tmp/$(touch %1)").arg(marker), QString()},
        {QStringLiteral("~/") + projName, proj.path()},
    };
    for (const auto &c : cases) {
        output.clear();
        auto p = profile();
        p->aiProvider = VibeAiProvider::custom;
        p->customCommand = QStringLiteral("  echo \"AT:$(pwd)\"  ");
        p->projectPath = c.path;
        auto s = session(p, host());
        await(s->connect(), 30000);
        ASSERT_TRUE(s->isConnected()) << s->error().toStdString();
        EXPECT_EQ(clock.runNext(), 350) << c.path.toStdString();
        EXPECT_EQ(clock.runNext(), 250);
        if (!c.shows.isEmpty())
            EXPECT_TRUE(outputShows("AT:" + c.shows.toUtf8())) << c.path.toStdString() << "\n" << output.toStdString();
        else
            EXPECT_TRUE(outputShows("AT:")) << output.toStdString();
        await(s->disposeSession(), 10000);
    }
    EXPECT_FALSE(QFile::exists(marker)) << "the path ran nothing on the host";
    Q_UNUSED(home);
}

TEST_F(VibeRuntimeSessionTest, WithoutAPathOnlyTheCommandAndWithNeitherNothingIsTyped) {
    auto p = profile();
    auto s = session(p, host()); // claude: the stand-in prints its address, then echoes
    await(s->connect(), 30000);
    ASSERT_TRUE(s->isConnected()) << s->error().toStdString();
    EXPECT_EQ(clock.runNext(), 350);
    EXPECT_EQ(clock.pending.size(), 1) << "no cd was typed, the command waits";
    EXPECT_EQ(clock.runNext(), 250);
    EXPECT_TRUE(outputShows("claude ready")) << output.toStdString();
    await(s->disposeSession(), 10000);

    auto q = profile();
    q->aiProvider = VibeAiProvider::custom;
    auto t = session(q, host());
    await(t->connect(), 30000);
    EXPECT_EQ(clock.runNext(), 350);
    EXPECT_EQ(clock.pending.size(), 0) << "nothing to type";
    await(t->disposeSession(), 10000);
}

TEST_F(VibeRuntimeSessionTest, DetectsThePreviewFromTheToolOnceAndOnlyWithAutoOpen) {
    auto p = profile();
    auto s = session(p, host());
    QStringList reported;
    QObject owner;
    s->setCallbacks(&owner, {}, [&](const QString &a) { reported << a; });
    await(s->connect(), 30000);
    clock.runNext();
    clock.runNext();
    ASSERT_TRUE(spinUntil([&] { return !reported.isEmpty(); }, 15000)) << output.toStdString();
    EXPECT_EQ(reported, QStringList({QStringLiteral("http://localhost:%1/").arg(httpPort)}));
    EXPECT_EQ(s->previewUrl(), reported.first());
    // The stand-in echoes: a second address is only shown.
    s->sendBytes("http://localhost:9999/again\r");
    EXPECT_TRUE(outputShows("again"));
    EXPECT_EQ(reported.size(), 1);
    await(s->disposeSession(), 10000);

    for (const bool custom : {false, true}) {
        auto q = profile();
        q->autoOpenPreview = custom; // off, or on with a custom address that wins
        if (custom) q->customPreviewUrl = "https://dev.example";
        auto t = session(q, host());
        QStringList got;
        t->setCallbacks(&owner, {}, [&](const QString &a) { got << a; });
        t->onStdoutChunk("ready at http://127.0.0.1:8000\r\n");
        EXPECT_EQ(got, custom ? QStringList({"https://dev.example"}) : QStringList()) << custom;
        EXPECT_EQ(t->previewUrl(), custom ? "https://dev.example" : q->previewUrl());
    }
}

TEST_F(VibeRuntimeSessionTest, FailuresEndInTheErrorAndTheFailureLine) {
    sshtest::FullBacklogListener silent;
    QFile unreadable(dir.filePath("id_broken"));
    ASSERT_TRUE(unreadable.open(QIODevice::WriteOnly));
    unreadable.write("-----BEGIN OPENSSH PRIVATE KEY-----\nnot a key\n-----END OPENSSH PRIVATE KEY-----\n");
    unreadable.close();
    struct Case {
        const char *name;
        std::function<void(SshProfile &)> change;
        const char *contains; // a piece of the error, empty: any
    };
    const std::vector<Case> cases{
        {"peer that never answers", [&](SshProfile &h) { h.port = silent.port(); }, ""},
        {"refused port", [](SshProfile &h) { h.port = testpeers::closedPort(); }, ""},
        {"wrong password", [](SshProfile &h) { h.password = "wrong-password"; }, ""},
        {"unreadable key", [&](SshProfile &h) {
             h.useKey = true;
             h.privateKey = unreadable.fileName();
         }, "Exception: "},
    };
    for (const auto &c : cases) {
        SshProfile h = host();
        c.change(h);
        auto s = session(profile(), h);
        int changes = 0;
        QObject owner;
        s->setCallbacks(&owner, [&] { ++changes; }, {});
        QElapsedTimer t;
        t.start();
        await(s->connect(), 30000);
        EXPECT_LT(t.elapsed(), 15000) << c.name << ": within the shortened limit";
        EXPECT_FALSE(s->isConnecting()) << c.name;
        EXPECT_FALSE(s->isConnected()) << c.name;
        EXPECT_FALSE(s->error().isEmpty()) << c.name;
        EXPECT_TRUE(s->error().startsWith(QString::fromUtf8(c.contains))) << c.name << ": " << s->error().toStdString();
        EXPECT_TRUE(screen(*s).contains(QStringLiteral("❌ Connection failed: "))) << c.name;
        EXPECT_FALSE(s->error().contains("wfpass")) << "no password in the error";
        EXPECT_EQ(changes, 1) << c.name;
        EXPECT_TRUE(clock.pending.isEmpty()) << c.name << ": nothing typed";
        await(s->disposeSession(), 10000);
    }
}

TEST_F(VibeRuntimeSessionTest, HostKeysAreAskedOnceAndAChangedOneIsRefusedBeforeLogin) {
    prompt->setAnswer(false);
    auto declined = session(profile(), host());
    await(declined->connect(), 30000);
    EXPECT_FALSE(declined->error().isEmpty());
    EXPECT_EQ(prompt->questions().size(), 1);
    EXPECT_TRUE(knownHosts->lookup(server.host, server.port).isEmpty()) << "a declined key is not stored";

    prompt->setAnswer(true);
    auto first = session(profile(), host());
    await(first->connect(), 30000);
    ASSERT_TRUE(first->isConnected()) << first->error().toStdString();
    EXPECT_EQ(knownHosts->lookup(server.host, server.port).size(), 1);
    await(first->disposeSession(), 10000);

    const auto real = knownHosts->lookup(server.host, server.port).first();
    (void)knownHosts->forget(server.host, server.port);
    ASSERT_TRUE(knownHosts->remember(server.host, server.port, real.keyType, sshtest::kStaleFingerprint));
    SshProfile wrong = host();
    wrong.password = "not-even-tried";
    auto changed = session(profile(), wrong);
    await(changed->connect(), 30000);
    EXPECT_FALSE(changed->isConnected());
    EXPECT_FALSE(changed->error().isEmpty());
    EXPECT_EQ(prompt->questions().size(), 2) << "a changed key is refused, not asked about";
    await(changed->disposeSession(), 10000);
}

TEST_F(VibeRuntimeSessionTest, DisposalWhileConnectingLeavesNothingOpenAndNotifiesOnce) {
    // A peer that accepts and delays its banner: the login waits.
    testpeers::SilentServer slow;
    SshProfile h = host();
    h.port = slow.serverPort();
    const int forwardPort = vibeFreePort();
    auto s = session(profile({forwardPort}), h);
    int changes = 0;
    QObject owner;
    s->setCallbacks(&owner, [&] { ++changes; }, {});
    auto connecting = s->connect();
    ASSERT_TRUE(spinUntil([&] { return sshtest::connectionsTo(slow.serverPort()) == 1; }, 10000));
    await(s->disposeSession(), 10000);
    await(s->disposeSession(), 10000);
    EXPECT_EQ(changes, 1) << "the second disposal does nothing";
    await(connecting, 30000);
    EXPECT_TRUE(s->isDisposed());
    EXPECT_TRUE(spinUntil([&] { return sshtest::connectionsTo(slow.serverPort()) == 0; }, 10000));
    QTcpServer free;
    EXPECT_TRUE(free.listen(QHostAddress::LocalHost, quint16(forwardPort))) << "no listener was left";
    EXPECT_EQ(changes, 1);
}

} // namespace

} // namespace vibe_runtime_session_test
