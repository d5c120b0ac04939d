// SSH against OpenSSH's own client on the harness's sshd, in one run:
//   - 512 MiB through SshPortForward to an iperf3 server, both directions, against the same
//     transfer through `ssh -N -L` to the same sshd and target;
//   - the time of SshConnector::connectFromProfile (TCP, key exchange, public-key login)
//     against `ssh -o BatchMode=yes ... true`.
// Prints each figure and the ratios (ours / OpenSSH's; above 1 is faster for throughput,
// below 1 is faster for the connect time).
//
// Needs the harness servers (source the env.sh that tests/servers/all.sh writes) and iperf3
// (scripts/install-deps.sh --bench).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <memory>

#include "core/utils/async.h"
#include "core/utils/json.h"
#include "domain/models/connection_profile.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_connector.h"
#include "domain/services/ssh/ssh_port_forward.h"

namespace {

constexpr const char *kBytes = "512M";
constexpr int kConnectRounds = 10;

struct Setup {
    QString host;
    int port = 0;
    QString user;
    QString key;
    QString error;
    int iperfPort = 0;
};
Setup g_setup;
std::unique_ptr<QTemporaryDir> g_dir;
std::map<std::string, double> g_figures;

template <typename T> T await(QFuture<T> f) {
    if (!async::waitFor(f, 600000)) throw std::runtime_error("timed out");
    return async::take(f);
}

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool waitForPort(int port, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (s.waitForConnected(200)) return true;
        QThread::msleep(50);
    }
    return false;
}

QStringList sshOptions() {
    return {"-o", "BatchMode=yes",
            "-o", "StrictHostKeyChecking=no",
            "-o", "UserKnownHostsFile=/dev/null",
            "-o", "IdentitiesOnly=yes",
            "-o", "LogLevel=ERROR",
            "-F", "/dev/null",
            "-i", g_setup.key,
            "-p", QString::number(g_setup.port)};
}

// Bits per second that iperf3 moved through 127.0.0.1:port.
double iperfThrough(int port, bool reverse) {
    QStringList args{"-c", "127.0.0.1", "-p", QString::number(port), "-n", kBytes, "-J"};
    if (reverse) args << "-R";
    // The server takes one test at a time and may still be ending the previous one ("busy").
    std::string error = "iperf3 gave no result";
    for (int attempt = 0; attempt < 10; ++attempt) {
        QProcess iperf;
        iperf.start("iperf3", args);
        if (!iperf.waitForFinished(600000)) throw std::runtime_error("iperf3 did not finish");
        const auto j = json::parse(QString::fromUtf8(iperf.readAllStandardOutput()));
        if (j && j->contains("error")) error = "iperf3: " + (*j)["error"].get<std::string>();
        const auto *end = j && j->contains("end") ? &(*j)["end"] : nullptr;
        if (end && end->contains("sum_received") && (*end)["sum_received"].contains("bits_per_second"))
            return (*end)["sum_received"]["bits_per_second"].get<double>();
        QThread::msleep(500);
    }
    throw std::runtime_error(error);
}

ConnectionProfile profile() {
    ConnectionProfile p("bench", "bench", "SSH Only", g_setup.host, g_setup.port, g_setup.user, "");
    p.useSshKey = true;
    p.sshPrivateKey = g_setup.key;
    return p;
}

void ourForward(benchmark::State &state, bool reverse) {
    if (!g_setup.error.isEmpty()) return state.SkipWithError(g_setup.error.toStdString().c_str());
    auto client = await(SshConnector::connectFromProfile(profile()));
    auto forward = await(SshPortForward::open(client, 0, "127.0.0.1", g_setup.iperfPort));
    for (auto _ : state) {
        const double bps = iperfThrough(forward->actualPort(), reverse);
        state.SetIterationTime(512.0 * 8 * 1024 * 1024 / bps);
        state.counters["MiB/s"] = bps / 8 / 1024 / 1024;
        g_figures[std::string("ours ") + (reverse ? "download" : "upload")] = bps;
    }
    await(forward->close());
    await(client->close());
}

void opensshForward(benchmark::State &state, bool reverse) {
    if (!g_setup.error.isEmpty()) return state.SkipWithError(g_setup.error.toStdString().c_str());
    const int local = freePort();
    QProcess ssh;
    ssh.start("ssh", sshOptions() + QStringList{"-N", "-L",
                                                QStringLiteral("127.0.0.1:%1:127.0.0.1:%2").arg(local).arg(g_setup.iperfPort),
                                                g_setup.user + "@" + g_setup.host});
    if (!waitForPort(local, 15000)) return state.SkipWithError("ssh -L did not listen");
    for (auto _ : state) {
        const double bps = iperfThrough(local, reverse);
        state.SetIterationTime(512.0 * 8 * 1024 * 1024 / bps);
        state.counters["MiB/s"] = bps / 8 / 1024 / 1024;
        g_figures[std::string("openssh ") + (reverse ? "download" : "upload")] = bps;
    }
    ssh.terminate();
    ssh.waitForFinished(5000);
}

void ourConnect(benchmark::State &state) {
    if (!g_setup.error.isEmpty()) return state.SkipWithError(g_setup.error.toStdString().c_str());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kConnectRounds; ++i) await(SshConnector::connectFromProfile(profile()))->close();
        const double each = clock.nsecsElapsed() / 1e9 / kConnectRounds;
        state.SetIterationTime(each);
        g_figures["ours connect"] = each;
    }
}

void opensshConnect(benchmark::State &state) {
    if (!g_setup.error.isEmpty()) return state.SkipWithError(g_setup.error.toStdString().c_str());
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kConnectRounds; ++i) {
            QProcess ssh;
            ssh.start("ssh", sshOptions() + QStringList{g_setup.user + "@" + g_setup.host, "true"});
            ssh.waitForFinished(30000);
        }
        const double each = clock.nsecsElapsed() / 1e9 / kConnectRounds;
        state.SetIterationTime(each);
        g_figures["openssh connect"] = each;
    }
}

void printSummary() {
    auto ratio = [](const std::string &label, const std::string &a, const std::string &b) {
        const auto x = g_figures.find(a), y = g_figures.find(b);
        if (x == g_figures.end() || y == g_figures.end() || y->second == 0) return;
        std::printf("%-52s %8.2f\n", label.c_str(), x->second / y->second);
    };
    std::printf("\n");
    for (const auto &[name, value] : g_figures)
        if (name.find("connect") != std::string::npos)
            std::printf("%-52s %8.1f ms\n", name.c_str(), value * 1000);
        else
            std::printf("%-52s %8.1f MiB/s\n", name.c_str(), value / 8 / 1024 / 1024);
    ratio("forward throughput upload, ours / ssh -L", "ours upload", "openssh upload");
    ratio("forward throughput download, ours / ssh -L", "ours download", "openssh download");
    ratio("connect time, ours / ssh true", "ours connect", "openssh connect");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_dir = std::make_unique<QTemporaryDir>();
    g_setup.host = qEnvironmentVariable("WF_TEST_SSHD_HOST", QStringLiteral("127.0.0.1"));
    g_setup.port = qEnvironmentVariable("WF_TEST_SSHD_PORT").toInt();
    g_setup.user = qEnvironmentVariable("WF_TEST_SSHD_USER");
    g_setup.key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    QProcess iperfServer;
    if (g_setup.port == 0)
        g_setup.error = QStringLiteral("WF_TEST_SSHD_* not set: source the harness env.sh");
    else if (QStandardPaths::findExecutable("iperf3").isEmpty())
        g_setup.error = QStringLiteral("iperf3 missing: scripts/install-deps.sh --bench");
    if (g_setup.error.isEmpty()) {
        // Our own trusted-keys file, trusting the server for the run.
        KnownHostsStore::setInstanceFile(g_dir->filePath("known_hosts.json"));
        HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
        g_setup.iperfPort = freePort();
        iperfServer.start("iperf3", {"-s", "-B", "127.0.0.1", "-p", QString::number(g_setup.iperfPort)});
        if (!waitForPort(g_setup.iperfPort, 10000)) g_setup.error = QStringLiteral("iperf3 server did not start");
    }
    auto once = [](benchmark::internal::Benchmark *b) { b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond); };
    once(benchmark::RegisterBenchmark("Forward/ours/upload", ourForward, false));
    once(benchmark::RegisterBenchmark("Forward/openssh/upload", opensshForward, false));
    once(benchmark::RegisterBenchmark("Forward/ours/download", ourForward, true));
    once(benchmark::RegisterBenchmark("Forward/openssh/download", opensshForward, true));
    once(benchmark::RegisterBenchmark("Connect/ours", ourConnect));
    once(benchmark::RegisterBenchmark("Connect/openssh", opensshConnect));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    iperfServer.terminate();
    iperfServer.waitForFinished(5000);
    return 0;
}
