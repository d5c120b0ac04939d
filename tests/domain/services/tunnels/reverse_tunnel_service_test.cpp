// The reverse tunnel against the harness's sshd (AllowTcpForwarding yes, GatewayPorts
// clientspecified), with the harness's nginx as the local service and curl, openssl and raw
// sockets as visitors. Visitors only ever connect to 127.0.0.1.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <csignal>
#include <memory>
#include <vector>

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_connector.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "domain/services/tunnels/reverse_tunnel_service.h"
#include "presentation/providers/tunnel_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"

namespace reverse_tunnel_service_test {

namespace {

using namespace sshtest;

// The processes of the harness sshd that hold the server end of this process's connection
// to it (the session's monitor and its network child).
std::vector<pid_t> sessionProcesses(int sshdPort, const QString &pidFile) {
    // This process's local ports towards the server.
    QSet<QString> mine;
    static const QRegularExpression socket(QStringLiteral("socket:\\[(\\d+)\\]"));
    for (const QString &fd : QDir("/proc/self/fd").entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const auto m = socket.match(QFile::symLinkTarget("/proc/self/fd/" + fd));
        if (m.hasMatch()) mine << m.captured(1);
    }
    QSet<int> clientPorts;
    QHash<int, QString> serverInodeByPeer;
    QFile tcp("/proc/net/tcp");
    if (!tcp.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = tcp.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> cols = lines[i].simplified().split(' ');
        if (cols.size() < 10 || cols[3] != "01") continue;
        const int local = cols[1].split(':').value(1).toInt(nullptr, 16);
        const int remote = cols[2].split(':').value(1).toInt(nullptr, 16);
        if (remote == sshdPort && mine.contains(QString::fromLatin1(cols[9]))) clientPorts << local;
        if (local == sshdPort) serverInodeByPeer.insert(remote, QString::fromLatin1(cols[9]));
    }
    QSet<QString> serverInodes;
    for (int p : clientPorts) serverInodes << serverInodeByPeer.value(p);
    QFile pf(pidFile);
    if (!pf.open(QIODevice::ReadOnly)) return {};
    const QString master = QString::fromLatin1(pf.readAll().trimmed());
    std::vector<pid_t> found;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid.toInt() <= 0 || pid == master) continue;
        for (const QString &fd : QDir("/proc/" + pid + "/fd").entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const auto m = socket.match(QFile::symLinkTarget("/proc/" + pid + "/fd/" + fd));
            if (m.hasMatch() && serverInodes.contains(m.captured(1))) {
                found.push_back(pid_t(pid.toInt()));
                break;
            }
        }
    }
    return found;
}

// A raw visitor: sends its bytes once connected and collects the answer.
using Visitor = ForwardPeer;

bool allClosed(const std::vector<std::unique_ptr<Visitor>> &visitors) {
    return spinUntil(
        [&] {
            for (const auto &v : visitors)
                if (!v->closed) return false;
            return true;
        },
        30000);
}

// A program run to its end with a bound; its standard output.
QByteArray run(const QString &program, const QStringList &args, const QByteArray &input = {}) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return {};
    }
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!spinUntil([&] { return p.state() == QProcess::NotRunning; }, 20000)) {
        p.kill();
        p.waitForFinished(2000);
        ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    return p.readAllStandardOutput();
}

class ReverseTunnelTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        auto nginxOpt = testenv::server("nginx");
        if (!nginxOpt) {
            if (testenv::onCi()) FAIL() << "test server nginx is not running";
            GTEST_SKIP() << "test server nginx is not running";
        }
        nginx = *nginxOpt;
        ASSERT_FALSE(server.password.isEmpty()) << "the tunnel tests log in by password (a harness run as root)";
    }

    ConnectionProfile profile(const QString &password) const {
        return ConnectionProfile("p1", "harness", EngineNames::sshOnly, server.host, server.port, server.user, password);
    }
    ConnectionProfile profile() const { return profile(server.password); }

    // The login of the tunnels under test: this test's known hosts and prompt, and its limits.
    ReverseTunnel::Connect connect(int requestTimeoutMs = 0, std::function<void(std::shared_ptr<SshClient>)> onLogin = {}) {
        return [this, requestTimeoutMs, onLogin](const ConnectionProfile &p) {
            SshConnectParams params = SshConnector::paramsFor(p);
            params.knownHosts = knownHosts;
            params.hostKeyPrompt = prompt;
            if (requestTimeoutMs > 0) params.requestTimeoutMs = requestTimeoutMs;
            auto f = SshClient::connectTo(params);
            if (!onLogin) return f;
            return f.then([onLogin](std::shared_ptr<SshClient> c) {
                onLogin(c);
                return c;
            });
        };
    }

    std::unique_ptr<ReverseTunnel> tunnel(TunnelConfig c) {
        auto t = std::make_unique<ReverseTunnel>(std::move(c));
        t->setConnect(connect());
        return t;
    }
    TunnelConfig toNginx(int remotePort = closedPort()) const {
        TunnelConfig c = TunnelConfig::create();
        c.localPort = nginx.port;
        c.remotePort = remotePort;
        return c;
    }
    bool runs(ReverseTunnel &t) {
        testawait::await(t.start(profile()), 30000);
        EXPECT_EQ(t.state(), TunnelState::running) << t.error().toStdString();
        return t.state() == TunnelState::running;
    }
    QByteArray curl(int port, const QStringList &paths) const {
        QStringList args = {"-s", "--max-time", "10", "-w", "%{http_code} "};
        for (const QString &p : paths) args << "-o" << "/dev/null" << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(p);
        return run("curl", args);
    }
    static bool settled(ReverseTunnel &t) {
        return spinUntil([&] { return t.activeConnections() == 0; }, 10000);
    }
    QString sshdPidFile() const { return QFileInfo(server.extra).absolutePath() + "/pid"; }

    testenv::Server nginx;
};

TEST_F(ReverseTunnelTest, StartRunsStopStopsAndRepeatedCallsAreHarmless) {
    auto t = tunnel(toNginx());
    QSignalSpy notified(t.get(), &Store::changed);
    const QFuture<void> first = t->start(profile());
    EXPECT_EQ(t->state(), TunnelState::connecting);
    const int afterStart = notified.count();
    testawait::await(t->start(profile()), 1000); // ignored while connecting
    EXPECT_EQ(notified.count(), afterStart);
    testawait::await(first, 30000);
    ASSERT_EQ(t->state(), TunnelState::running) << t->error().toStdString();
    EXPECT_TRUE(t->error().isEmpty());
    EXPECT_TRUE(t->startedAt().has_value());
    EXPECT_EQ(serverSessions(), 1);
    testawait::await(t->start(profile()), 1000); // ignored while running
    EXPECT_EQ(t->state(), TunnelState::running);

    testawait::await(t->stop(), 15000);
    EXPECT_EQ(t->state(), TunnelState::stopped);
    EXPECT_FALSE(t->startedAt().has_value());
    EXPECT_EQ(t->uptime().count(), 0);
    EXPECT_EQ(serverSessions(), 0) << "stop ends the SSH connection before it completes";
    const int afterStop = notified.count();
    testawait::await(t->stop(), 5000);
    EXPECT_EQ(notified.count(), afterStop + 1) << "stopping a stopped tunnel notifies again";
    EXPECT_EQ(t->state(), TunnelState::stopped);
    EXPECT_TRUE(t->error().isEmpty());
}

TEST_F(ReverseTunnelTest, RefusedForwardsNameThePortAndTheGatewaySetting) {
    QTcpServer holder; // the port is taken on the server (which is this machine)
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const int port = holder.serverPort();
    const struct {
        const char *bind;
        QString error;
    } cases[] = {
        {"127.0.0.1", QStringLiteral("Exception: Server menolak membuka port %1. Port mungkin sudah dipakai proses lain.").arg(port)},
        {"0.0.0.0", QStringLiteral("Exception: Server menolak membuka port %1. Port mungkin sudah dipakai proses lain, atau sshd "
                                   "belum di-set \"GatewayPorts yes\".")
                        .arg(port)},
    };
    for (const auto &c : cases) {
        TunnelConfig config = toNginx(port);
        config.remoteBind = c.bind;
        auto t = tunnel(config);
        testawait::await(t->start(profile()), 30000);
        EXPECT_EQ(t->state(), TunnelState::error);
        EXPECT_EQ(t->error(), c.error);
        EXPECT_TRUE(serverSessionsBecome(0)) << "a failed start closes its connection";
    }
}

TEST_F(ReverseTunnelTest, UnreachableServerAndRejectedPasswordGetFriendlyTexts) {
    {
        auto t = tunnel(toNginx());
        ConnectionProfile nowhere = profile();
        nowhere.port = closedPort();
        testawait::await(t->start(nowhere), 30000);
        EXPECT_EQ(t->state(), TunnelState::error);
        EXPECT_EQ(t->error(), "Tidak bisa menghubungi server SSH. Cek host, port, dan jaringan.");
    }
    {
        auto t = tunnel(toNginx());
        testawait::await(t->start(profile("wrong-" + server.password)), 30000);
        EXPECT_EQ(t->state(), TunnelState::error);
        EXPECT_EQ(t->error(), "Autentikasi SSH ditolak. Cek username, password, atau kunci.");
        EXPECT_FALSE(t->error().contains(server.password));
    }
}

TEST_F(ReverseTunnelTest, TrafficToNginxIsCarriedAndLogged) {
    auto t = tunnel(toNginx());
    ASSERT_TRUE(runs(*t));
    const int port = t->config().remotePort;

    EXPECT_EQ(curl(port, {"/hello.txt"}), "200 ");
    ASSERT_TRUE(settled(*t));
    ASSERT_EQ(t->log().size(), 1);
    {
        const TunnelRequestLog &e = *t->log()[0];
        EXPECT_EQ(e.method, "GET");
        EXPECT_EQ(e.path, "/hello.txt");
        EXPECT_EQ(e.status, 200);
        EXPECT_GT(e.requestBytes, 40);
        EXPECT_GT(e.responseBytes, qint64(QByteArray("hello through the tunnel\n").size()));
        ASSERT_TRUE(e.durationUs.has_value());
        EXPECT_GT(*e.durationUs, 0);
        EXPECT_EQ(t->bytesIn(), e.requestBytes);
        EXPECT_EQ(t->bytesOut(), e.responseBytes);
    }

    EXPECT_EQ(curl(port, {"/missing"}), "404 ");
    ASSERT_TRUE(settled(*t));
    ASSERT_EQ(t->log().size(), 2);
    EXPECT_EQ(t->log()[0]->status, 404) << "newest first";
    EXPECT_EQ(t->log()[0]->path, "/missing");

    // Two requests on one kept-alive connection: one entry with the bytes of both.
    EXPECT_EQ(curl(port, {"/hello.txt", "/big.txt"}), "200 200 ");
    ASSERT_TRUE(settled(*t));
    ASSERT_EQ(t->log().size(), 3);
    EXPECT_EQ(t->log()[0]->path, "/hello.txt");
    EXPECT_GT(t->log()[0]->responseBytes, 200000);

    // A blank in the request target: carried (nginx answers), not logged.
    {
        Visitor v(port, "GET /a b HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        ASSERT_TRUE(spinUntil([&] { return v.closed; }, 10000));
        EXPECT_TRUE(v.received.startsWith("HTTP/1.1 ")) << v.received.toStdString();
    }
    // A TLS first chunk: carried, counted, not logged.
    const qint64 inBefore = t->bytesIn(), outBefore = t->bytesOut();
    ASSERT_TRUE(settled(*t));
    run("openssl", {"s_client", "-connect", QStringLiteral("127.0.0.1:%1").arg(port), "-servername", "example.org"}, "Q\n");
    ASSERT_TRUE(settled(*t));
    EXPECT_GT(t->bytesIn(), inBefore + 100) << "the ClientHello went through";
    EXPECT_GT(t->bytesOut(), outBefore) << "nginx's plain answer came back";
    EXPECT_EQ(t->log().size(), 3);
    EXPECT_EQ(t->totalConnections(), 5);

    // Stopping keeps the figures; a restart adds to them.
    testawait::await(t->stop(), 15000);
    EXPECT_EQ(t->log().size(), 3);
    EXPECT_EQ(t->totalConnections(), 5);
    t->clearLog();
    EXPECT_TRUE(t->log().isEmpty());
}

TEST_F(ReverseTunnelTest, WithInspectionOffNothingIsLogged) {
    TunnelConfig c = toNginx();
    c.inspect = false;
    auto t = tunnel(c);
    ASSERT_TRUE(runs(*t));
    EXPECT_EQ(curl(c.remotePort, {"/hello.txt", "/missing"}), "200 404 ");
    ASSERT_TRUE(settled(*t));
    EXPECT_TRUE(t->log().isEmpty());
    EXPECT_GT(t->bytesOut(), 0);
}

TEST_F(ReverseTunnelTest, NoLocalServiceAnswers502AndLogsIt) {
    TunnelConfig c = toNginx();
    c.localPort = closedPort();
    c.inspect = false; // the 502 entry is made all the same
    auto t = tunnel(c);
    ASSERT_TRUE(runs(*t));
    Visitor v(c.remotePort, "GET /hook HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(spinUntil([&] { return v.closed; }, 15000));
    EXPECT_EQ(v.received, ReverseTunnel::badGatewayReply());
    ASSERT_TRUE(settled(*t));
    ASSERT_EQ(t->log().size(), 1);
    const TunnelRequestLog &e = *t->log()[0];
    EXPECT_EQ(e.method, "—");
    EXPECT_EQ(e.path, QStringLiteral("127.0.0.1:%1").arg(c.localPort));
    EXPECT_EQ(e.status, 502);
    EXPECT_EQ(e.requestBytes, 0);
    EXPECT_FALSE(e.durationUs);
    EXPECT_EQ(t->bytesIn(), 0);
    EXPECT_EQ(t->bytesOut(), 0);
    EXPECT_EQ(t->state(), TunnelState::running);
}

TEST_F(ReverseTunnelTest, TheLogKeepsThe200Newest) {
    auto t = tunnel(toNginx());
    ASSERT_TRUE(runs(*t));
    for (int batch = 0; batch < 201; batch += 30) {
        std::vector<std::unique_ptr<Visitor>> visitors;
        for (int i = batch; i < std::min(batch + 30, 201); ++i)
            visitors.push_back(std::make_unique<Visitor>(
                t->config().remotePort, "GET /n" + QByteArray::number(i) + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
        ASSERT_TRUE(allClosed(visitors));
        ASSERT_TRUE(settled(*t));
    }
    EXPECT_EQ(t->totalConnections(), 201);
    ASSERT_EQ(t->log().size(), 200);
    QSet<QString> paths;
    for (const auto &e : t->log()) paths << e->path;
    EXPECT_EQ(paths.size(), 200);
}

TEST_F(ReverseTunnelTest, TheServerEndingTheSessionIsShownAndKeepsTheFigures) {
    auto t = tunnel(toNginx());
    ASSERT_TRUE(runs(*t));
    EXPECT_EQ(curl(t->config().remotePort, {"/hello.txt"}), "200 ");
    ASSERT_TRUE(settled(*t));
    const auto holders = sessionProcesses(server.port, sshdPidFile());
    ASSERT_FALSE(holders.empty());
    for (pid_t pid : holders) ::kill(pid, SIGTERM);
    ASSERT_TRUE(spinUntil([&] { return t->state() == TunnelState::error; }, 15000));
    EXPECT_TRUE(t->error().startsWith("Koneksi SSH terputus")) << t->error().toStdString();
    EXPECT_EQ(t->totalConnections(), 1);
    EXPECT_EQ(t->log().size(), 1);
    const auto up = t->uptime();
    QTest::qWait(1100);
    EXPECT_GT(t->uptime(), up) << "uptime keeps counting in the error state";
}

TEST_F(ReverseTunnelTest, StopWithVisitorsConnectedLeavesNoneActive) {
    auto t = tunnel(toNginx());
    ASSERT_TRUE(runs(*t));
    std::vector<std::unique_ptr<Visitor>> visitors;
    for (int i = 0; i < 3; ++i) visitors.push_back(std::make_unique<Visitor>(t->config().remotePort, "GET /hello.txt HTTP/1.1\r\n"));
    ASSERT_TRUE(spinUntil([&] { return t->activeConnections() == 3; }, 10000));
    testawait::await(t->stop(), 15000);
    EXPECT_EQ(t->activeConnections(), 0);
    ASSERT_TRUE(allClosed(visitors));
    QTest::qWait(200);
    EXPECT_EQ(t->activeConnections(), 0) << "the late ends do not count down again";
    EXPECT_EQ(t->totalConnections(), 3);
}

TEST_F(ReverseTunnelTest, AForwardRequestWithoutAnAnswerTimesOut) {
    std::vector<pid_t> stopped;
    auto t = std::make_unique<ReverseTunnel>(toNginx());
    t->setConnect(connect(1500, [&](std::shared_ptr<SshClient>) {
        // The session's network child is forked around the end of the login: let it be.
        QThread::msleep(300);
        stopped = sessionProcesses(server.port, sshdPidFile());
        for (pid_t pid : stopped) ::kill(pid, SIGSTOP);
    }));
    QElapsedTimer clock;
    clock.start();
    testawait::await(t->start(profile()), 20000);
    for (pid_t pid : stopped) {
        ::kill(pid, SIGCONT);
        ::kill(pid, SIGTERM);
    }
    EXPECT_FALSE(stopped.empty());
    EXPECT_EQ(t->state(), TunnelState::error);
    EXPECT_TRUE(t->error().contains("tidak menjawab")) << t->error().toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
}


TEST_F(ReverseTunnelTest, UpdateAndRemoveOfARunningTunnelEndItsSessionFirst) {
    TunnelProvider store;
    testawait::await(store.load(), 5000);
    store.setConnect(connect());
    TunnelConfig c = toNginx();
    testawait::await(store.add(c), 5000);
    ASSERT_TRUE(runs(*store.tunnelFor(c)));
    EXPECT_EQ(store.activeCount(), 1);
    EXPECT_EQ(serverSessions(), 1);
    c.label = "Edited";
    testawait::await(store.update(c), 15000);
    EXPECT_EQ(serverSessions(), 0);
    EXPECT_EQ(store.activeCount(), 0);

    ASSERT_TRUE(runs(*store.tunnelFor(c)));
    EXPECT_EQ(serverSessions(), 1);
    testawait::await(store.remove(c.id), 15000);
    EXPECT_EQ(serverSessions(), 0);
}

TEST_F(ReverseTunnelTest, RemovingAConnectingTunnelLeavesNoForward) {
    TunnelProvider store;
    testawait::await(store.load(), 5000);
    // A login that completes only after the tunnel is gone.
    store.setConnect([this](const ConnectionProfile &p) {
        auto late = async::startedPromise<std::shared_ptr<SshClient>>();
        QTimer::singleShot(800, [this, p, late] {
            connect()(p).then([late](std::shared_ptr<SshClient> c) {
                late->addResult(c);
                late->finish();
            });
        });
        return late->future();
    });
    TunnelConfig c = toNginx();
    testawait::await(store.add(c), 5000);
    ReverseTunnel *t = store.tunnelFor(c);
    (void)t->start(profile());
    EXPECT_EQ(t->state(), TunnelState::connecting);
    testawait::await(store.remove(c.id), 15000);
    QTest::qWait(3000); // the late login arrives and is closed
    EXPECT_TRUE(serverSessionsBecome(0));
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, quint16(c.remotePort))) << "the remote port is free";
}

} // namespace

} // namespace reverse_tunnel_service_test
