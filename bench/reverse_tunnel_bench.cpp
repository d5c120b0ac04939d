// The reverse tunnel against OpenSSH's `ssh -N -R` on the harness's sshd, both up before the
// rounds (warm with warm) and neither touching a server setting; the sides alternate round by
// round (the order turning, the first round a warm-up not kept):
//   - 512 MiB (--mb=N) from an iperf3 client through the tunnel to a local iperf3 server; the
//     time of the whole client run;
//   - 2,000 short HTTP requests (--requests=N, a new connection each) from hey through the
//     tunnel to the harness's nginx, as connections per second.
// Prints the medians and the median of the per-round ratios (ours / ssh -R, above 1 is faster).
//
// Needs the harness servers (source the env.sh that tests/servers/all.sh writes), iperf3 and hey.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/tunnels/reverse_tunnel_service.h"

namespace {

struct Setup {
    QString host, user, key;
    int port = 0, nginxPort = 0, iperfPort = 0;
    qint64 megabytes = 512;
    int requests = 2000;
    QString error;
};
Setup g;
std::unique_ptr<QTemporaryDir> g_dir;
bench_support::Alternation g_bulk, g_rate;
// Remote ports: ours to iperf3 and nginx, then OpenSSH's.
int g_oursIperf = 0, g_oursHttp = 0, g_sshIperf = 0, g_sshHttp = 0;
std::unique_ptr<ReverseTunnel> g_iperfTunnel, g_httpTunnel;
std::unique_ptr<QProcess> g_iperfServer, g_openssh;

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool accepts(int port) {
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    return s.waitForConnected(200);
}

// Runs a program to its end with this thread's event loop turning (our tunnel lives on it);
// its milliseconds, or -1 when it failed.
double timedRun(const QString &program, const QStringList &args, QByteArray *out = nullptr) {
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    p.start(program, args);
    if (!p.waitForStarted(5000)) return -1;
    loop.exec();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (p.state() != QProcess::NotRunning || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    if (out) *out = p.readAllStandardOutput();
    return ms;
}

ConnectionProfile profile() {
    ConnectionProfile p("bench", "bench", EngineNames::sshOnly, g.host, g.port, g.user, QString());
    p.useSshKey = true;
    p.sshPrivateKey = g.key;
    return p;
}

std::unique_ptr<ReverseTunnel> ourTunnel(int localPort, int remotePort) {
    TunnelConfig c = TunnelConfig::create();
    c.localPort = localPort;
    c.remotePort = remotePort;
    auto t = std::make_unique<ReverseTunnel>(c);
    if (!bench_support::idleUntilFinished(t->start(profile()), 60000) || t->state() != TunnelState::running)
        g.error = QStringLiteral("our tunnel did not start: ") + t->error();
    return t;
}

bool bringUp() {
    g.iperfPort = freePort();
    g_iperfServer = std::make_unique<QProcess>();
    g_iperfServer->start("iperf3", {"-s", "-B", "127.0.0.1", "-p", QString::number(g.iperfPort)});
    g_oursIperf = freePort();
    g_oursHttp = freePort();
    g_sshIperf = freePort();
    g_sshHttp = freePort();
    g_iperfTunnel = ourTunnel(g.iperfPort, g_oursIperf);
    g_httpTunnel = ourTunnel(g.nginxPort, g_oursHttp);
    g_openssh = std::make_unique<QProcess>();
    g_openssh->start("ssh", {"-N", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o",
                             "UserKnownHostsFile=" + g_dir->filePath("openssh_known_hosts"), "-o", "ExitOnForwardFailure=yes",
                             "-i", g.key, "-p", QString::number(g.port), "-R",
                             QStringLiteral("127.0.0.1:%1:127.0.0.1:%2").arg(g_sshIperf).arg(g.iperfPort), "-R",
                             QStringLiteral("127.0.0.1:%1:127.0.0.1:%2").arg(g_sshHttp).arg(g.nginxPort), g.user + "@" + g.host});
    QElapsedTimer clock;
    clock.start();
    while (!(accepts(g_sshIperf) && accepts(g_sshHttp) && accepts(g.iperfPort))) {
        if (clock.elapsed() > 30000) {
            g.error = QStringLiteral("ssh -R or iperf3 did not come up");
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return g.error.isEmpty();
}

void Bulk(benchmark::State &state) {
    if (!g.error.isEmpty()) return state.SkipWithError(qPrintable(g.error));
    auto through = [](int port) {
        return [port] {
            return timedRun("iperf3", {"-c", "127.0.0.1", "-p", QString::number(port), "-n", QString::number(g.megabytes) + "M"});
        };
    };
    bench_support::alternate(state, g_bulk, {{"ours", through(g_oursIperf)}, {"openssh", through(g_sshIperf)}});
}

void Rate(benchmark::State &state) {
    if (!g.error.isEmpty()) return state.SkipWithError(qPrintable(g.error));
    auto through = [](int port) {
        return [port] {
            return timedRun("hey", {"-n", QString::number(g.requests), "-c", "20", "-disable-keepalive",
                                    QStringLiteral("http://127.0.0.1:%1/hello.txt").arg(port)});
        };
    };
    bench_support::alternate(state, g_rate, {{"ours", through(g_oursHttp)}, {"openssh", through(g_sshHttp)}});
}

void printSummary() {
    std::printf("\n");
    if (g_bulk.rounds() > 0)
        std::printf("  %-40s ours %7.1f MiB/s, ssh -R %7.1f MiB/s, median ratio ours / ssh -R %.2f over %zu rounds\n",
                    "iperf3 bulk through the tunnel", double(g.megabytes) / (g_bulk.medianOf("ours") / 1000),
                    double(g.megabytes) / (g_bulk.medianOf("openssh") / 1000), g_bulk.medianRatio("openssh", "ours"),
                    g_bulk.rounds());
    if (g_rate.rounds() > 0)
        std::printf("  %-40s ours %7.0f conn/s, ssh -R %7.0f conn/s, median ratio ours / ssh -R %.2f over %zu rounds\n",
                    "hey connections through the tunnel", g.requests / (g_rate.medianOf("ours") / 1000),
                    g.requests / (g_rate.medianOf("openssh") / 1000), g_rate.medianRatio("openssh", "ours"), g_rate.rounds());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g.host = qEnvironmentVariable("WF_TEST_SSHD_HOST", QStringLiteral("127.0.0.1"));
    g.port = qEnvironmentVariable("WF_TEST_SSHD_PORT").toInt();
    g.user = qEnvironmentVariable("WF_TEST_SSHD_USER");
    g.key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    g.nginxPort = qEnvironmentVariable("WF_TEST_NGINX_PORT").toInt();
    g.megabytes = bench_support::intFlag(argc, argv, "mb", 512);
    g.requests = bench_support::intFlag(argc, argv, "requests", 2000);
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 7);
    g_dir = std::make_unique<QTemporaryDir>();
    if (g.port == 0 || g.nginxPort == 0) g.error = QStringLiteral("WF_TEST_SSHD_* or WF_TEST_NGINX_* not set: source the harness env.sh");
    if (g.error.isEmpty()) {
        KnownHostsStore::setInstanceFile(g_dir->filePath("known_hosts.json"));
        HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
        bringUp();
    }
    auto rounds_ = [rounds](benchmark::internal::Benchmark *b) { b->Iterations(rounds)->Unit(benchmark::kMillisecond); };
    rounds_(benchmark::RegisterBenchmark("ReverseTunnel/iperf3", Bulk));
    rounds_(benchmark::RegisterBenchmark("ReverseTunnel/hey", Rate));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    if (g_iperfTunnel) bench_support::idleUntilFinished(g_iperfTunnel->stop(), 15000);
    if (g_httpTunnel) bench_support::idleUntilFinished(g_httpTunnel->stop(), 15000);
    if (g_openssh) {
        g_openssh->terminate();
        g_openssh->waitForFinished(5000);
    }
    if (g_iperfServer) {
        g_iperfServer->terminate();
        g_iperfServer->waitForFinished(5000);
    }
    return 0;
}
