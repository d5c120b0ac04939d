// A vibe session against OpenSSH's own client on the namespaced sshd (tests/servers/sshd_netns.sh),
// neither side touching a server setting; the sides alternate round by round (the order turning,
// the first round a warm-up not kept):
//   - 256 MiB (--mb=N) from an iperf3 client here through a forward to an iperf3 server inside
//     the namespace: a vibe session's forward (127.0.0.1:P here to 127.0.0.1:P there) against
//     `ssh -N -L P:localhost:P` to the same sshd, both up before the rounds (warm with warm), each
//     to an iperf3 server of its own with the same settings; the time of the whole client run;
//   - the time from ensureVibeSession to the AI command typed (the stand-in `claude` in a project
//     folder, one forward port) against `ssh -tt -L P:localhost:P host "cd … && ~/bin/claude"` as
//     hyperfine times it (whole processes; the stand-in reads /dev/null so it ends). Each side
//     starts a new login every run; the session's own 350 ms and 250 ms typing delays count.
// Prints the medians and the median of the per-round ratios. OpenSSH's client runs with HOME in
// a temporary folder, so nothing reads the user's ssh files.
//
// Needs root and the namespaced host (source the env.sh that tests/servers/all.sh or
// sshd_netns.sh writes), nsenter, iperf3 and hyperfine.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "domain/models/ssh_profile.h"
#include "domain/models/vibe_session_profile.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/vibe_session/vibe_runtime_session.h"
#include "presentation/providers/active_session_provider.h"

namespace {

struct Setup {
    QString host, user, key, error;
    int port = 0;
    int holderPid = 0; // a process inside the namespace
    qint64 megabytes = 256;
    int launches = 3; // launches per round and side
};
Setup g;
std::unique_ptr<QTemporaryDir> g_dir;
bench_support::Alternation g_bulk, g_launch, g_launchReady;
// Ports: the vibe forward's, OpenSSH's forward's, and the launches' (unused by connections).
int g_vibePort = 0, g_sshPort = 0, g_launchPort = 0;
std::unique_ptr<ActiveSessionProvider> g_registry;
std::shared_ptr<KnownHostsStore> g_knownHosts;
std::vector<std::unique_ptr<QProcess>> g_iperfServers;
std::unique_ptr<QProcess> g_openssh;
const QString kProjectFolder = QStringLiteral("wf-vibe-bench");

// What the launch rounds read of the session being timed: when its command was typed.
QElapsedTimer g_launchClock;
double g_typedMs = -1;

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

QProcessEnvironment peerEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), g_dir->filePath(QStringLiteral("home")));
    return env;
}

// Whether something listens on 127.0.0.1:port inside the namespace (its own /proc/net/tcp).
bool listensInNamespace(int port) {
    const QByteArray table = bench_support::readFile(QStringLiteral("/proc/%1/net/tcp").arg(g.holderPid));
    const QByteArray local = QByteArray("0100007F:") + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> cols = line.simplified().split(' ');
        if (cols.size() > 3 && cols[1] == local && cols[3] == "0A") return true;
    }
    return false;
}

// Runs a program to its end with this thread's event loop turning (the session lives on it);
// its milliseconds, or -1 when it failed.
double timedRun(const QString &program, const QStringList &args) {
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
        bench_support::stopPeer(p);
        return -1;
    }
    return ms;
}

bool spinUntil(const std::function<bool()> &done, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

SshProfile host() {
    SshProfile h;
    h.id = QStringLiteral("bench-host");
    h.host = g.host;
    h.port = g.port;
    h.username = g.user;
    h.useKey = true;
    h.privateKey = g.key;
    return h;
}

QStringList sshOptions() {
    return {"-F", "/dev/null",
            "-o", "BatchMode=yes",
            "-o", "StrictHostKeyChecking=no",
            "-o", "UserKnownHostsFile=" + g_dir->filePath("openssh_known_hosts"),
            "-o", "IdentitiesOnly=yes",
            "-o", "ExitOnForwardFailure=yes",
            "-o", "LogLevel=ERROR",
            "-i", g.key,
            "-p", QString::number(g.port)};
}

// Sessions with our own trusted-keys file, and the typing delays on real timers that mark when
// the command (the 250 ms step) went to the shell.
void useBenchSessions() {
    g_registry->setVibeSessionFactory([](const VibeProfileRef &p, const SshProfile &h) {
        auto s = std::make_shared<VibeRuntimeSession>(p, h);
        s->setParamsHook([](SshConnectParams &params) {
            params.knownHosts = g_knownHosts;
            params.hostKeyPrompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
        });
        s->setDelay([](int ms, QObject *context, std::function<void()> job) {
            QTimer::singleShot(ms, context, [ms, job] {
                job();
                if (ms == VibeRuntimeSession::kCommandDelayMs) g_typedMs = double(g_launchClock.nsecsElapsed()) / 1e6;
            });
        });
        return s;
    });
}

bool startIperfServer(int port) {
    auto p = std::make_unique<QProcess>();
    p->start("nsenter", {"-t", QString::number(g.holderPid), "-n", "iperf3", "-s", "-B", "127.0.0.1", "-p", QString::number(port)});
    g_iperfServers.push_back(std::move(p));
    return spinUntil([port] { return listensInNamespace(port); }, 10000);
}

bool bringUp() {
    QDir().mkpath(g_dir->filePath(QStringLiteral("home")));
    // The project folder of the launches, in the login's home on the shared file system.
    const QString loginHome = QFileInfo(QFileInfo(g.key).absolutePath() + "/bin").symLinkTarget();
    const QString project = QFileInfo(loginHome).absolutePath() + "/" + kProjectFolder;
    QDir().mkpath(project);
    if (QProcess::execute("chown", {g.user + ":", project}) != 0) {
        g.error = QStringLiteral("could not make the project folder ") + project;
        return false;
    }
    g_vibePort = freePort();
    g_sshPort = freePort();
    g_launchPort = freePort();
    if (!startIperfServer(g_vibePort) || !startIperfServer(g_sshPort)) {
        g.error = QStringLiteral("iperf3 did not start inside the namespace");
        return false;
    }
    // The throughput side's session: one forward, nothing typed.
    auto profile = std::make_shared<VibeSessionProfile>(VibeSessionProfile::create(QStringLiteral("bench-host")));
    profile->id = QStringLiteral("bench-forward");
    profile->forwardPorts = {g_vibePort};
    profile->aiProvider = VibeAiProvider::custom;
    profile->autoOpenPreview = false;
    auto session = g_registry->ensureVibeSession(profile, host());
    if (!spinUntil([&] { return !session->isConnecting(); }, 30000) || !session->isConnected() ||
        session->portStatus().value(0).second != "ok") {
        g.error = QStringLiteral("the vibe session's forward did not come up: ") + session->error() +
                  session->portStatus().value(0).second;
        return false;
    }
    g_openssh = std::make_unique<QProcess>();
    g_openssh->setProcessEnvironment(peerEnvironment());
    g_openssh->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    g_openssh->start("ssh", sshOptions() + QStringList{"-N", "-L", QStringLiteral("%1:localhost:%1").arg(g_sshPort),
                                                       g.user + "@" + g.host});
    if (!spinUntil([] { return accepts(g_sshPort); }, 30000)) {
        g.error = QStringLiteral("ssh -L did not come up");
        return false;
    }
    return true;
}

void Bulk(benchmark::State &state) {
    if (!g.error.isEmpty()) return state.SkipWithError(qPrintable(g.error));
    auto through = [](int port) {
        return [port] {
            return timedRun("iperf3", {"-c", "127.0.0.1", "-p", QString::number(port), "-n", QString::number(g.megabytes) + "M"});
        };
    };
    bench_support::alternate(state, g_bulk, {{"vibe", through(g_vibePort)}, {"openssh", through(g_sshPort)}});
}

// One launch of a vibe session through the registry: milliseconds to the command typed, and to
// the tool's first line back (readyMs); -1 on a failure. The session is removed afterwards.
double vibeLaunch(double *readyMs) {
    auto profile = std::make_shared<VibeSessionProfile>(VibeSessionProfile::create(QStringLiteral("bench-host")));
    profile->id = QStringLiteral("bench-launch");
    profile->forwardPorts = {g_launchPort};
    profile->projectPath = QStringLiteral("~/") + kProjectFolder;
    profile->aiProvider = VibeAiProvider::claude;
    profile->autoOpenPreview = false;
    QByteArray output;
    g_typedMs = -1;
    g_launchClock.start();
    auto session = g_registry->ensureVibeSession(profile, host());
    QObject::connect(session.get(), &TerminalSource::dataArrived, [&output](const QByteArray &b) { output += b; });
    double ready = -1;
    const bool typed = spinUntil(
        [&] {
            if (ready < 0 && output.contains("claude ready")) ready = double(g_launchClock.nsecsElapsed()) / 1e6;
            return (g_typedMs >= 0 && ready >= 0) || !session->error().isEmpty();
        },
        30000);
    const bool ok = typed && session->error().isEmpty() && session->portStatus().value(0).second == "ok";
    if (!ok) std::fprintf(stderr, "vibe launch failed: %s\n", qPrintable(session->error()));
    const double ms = g_typedMs;
    bench_support::idleUntilFinished(g_registry->removeVibeSession(profile->id), 15000);
    if (readyMs) *readyMs = ready;
    return ok ? ms : -1;
}

QString sshLaunchCommand() {
    QStringList words{"ssh"};
    for (const QString &w : sshOptions() + QStringList{"-tt", "-L", QStringLiteral("%1:localhost:%1").arg(g_launchPort),
                                                        g.user + "@" + g.host})
        words << w;
    // The remote command as one word. A command of its own runs in no login shell, so the
    // stand-in is named by its path (the session's login shell finds it on PATH); it reads
    // /dev/null, so it ends after its line.
    words << QStringLiteral("\"cd ~/%1 && ~/bin/claude </dev/null\"").arg(kProjectFolder);
    return words.join(' ');
}

void Launch(benchmark::State &state) {
    if (!g.error.isEmpty()) return state.SkipWithError(qPrintable(g.error));
    const QString command = sshLaunchCommand();
    bench_support::alternate(state, g_launch,
                             {{"vibe",
                               [] {
                                   double sum = 0, readySum = 0;
                                   for (int i = 0; i < g.launches; ++i) {
                                       double ready = -1;
                                       const double ms = vibeLaunch(&ready);
                                       if (ms < 0 || ready < 0) return -1.0;
                                       sum += ms;
                                       readySum += ready;
                                   }
                                   g_launchReady.times["vibe"].push_back(readySum / g.launches);
                                   return sum / g.launches;
                               }},
                              {"openssh", [command] {
                                   QProcess hyperfine;
                                   const QString json = g_dir->filePath("launch.json");
                                   hyperfine.setProcessEnvironment(peerEnvironment());
                                   hyperfine.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                                   hyperfine.start("hyperfine", {"-N", "--runs", QString::number(g.launches), "--style", "none",
                                                                 "--export-json", json, command});
                                   if (!hyperfine.waitForFinished(120000) || hyperfine.exitCode() != 0) return -1.0;
                                   const auto j = json::parse(QString::fromUtf8(bench_support::readFile(json)));
                                   if (!j || !j->contains("results") || (*j)["results"].empty()) return -1.0;
                                   const double mean = (*j)["results"][0].value("mean", 0.0);
                                   return mean > 0 ? mean * 1000 : -1.0;
                               }}});
}

void printSummary() {
    std::printf("\n");
    if (g_bulk.rounds() > 0)
        std::printf("  %-44s vibe %7.1f MiB/s, ssh -L %7.1f MiB/s, median ratio vibe / ssh -L %.2f over %zu rounds\n",
                    "iperf3 through the forward", double(g.megabytes) / (g_bulk.medianOf("vibe") / 1000),
                    double(g.megabytes) / (g_bulk.medianOf("openssh") / 1000), g_bulk.medianRatio("openssh", "vibe"),
                    g_bulk.rounds());
    if (g_launch.rounds() > 0) {
        bench_support::printAlternated(g_launch, "ensureVibeSession to command typed / ssh -tt", "vibe", "openssh");
        // The first round's launches were the warm-up: drop them from the first-line medians too.
        auto &ready = g_launchReady.times["vibe"];
        if (ready.size() > g_launch.rounds()) ready.erase(ready.begin());
        g_launchReady.times["openssh"] = g_launch.times["openssh"];
        bench_support::printAlternated(g_launchReady, "ensureVibeSession to tool's line / ssh -tt", "vibe", "openssh");
        std::printf("  (the session waits %d + %d ms before typing, as it is built to)\n", VibeRuntimeSession::kFolderDelayMs,
                    VibeRuntimeSession::kCommandDelayMs);
    }
}

} // namespace

int main(int argc, char **argv) {
    bench_support::offscreenScreens();
    QApplication app(argc, argv);
    g.host = qEnvironmentVariable("WF_TEST_SSHD_NETNS_HOST", QStringLiteral("127.0.0.1"));
    g.port = qEnvironmentVariable("WF_TEST_SSHD_NETNS_PORT").toInt();
    g.user = qEnvironmentVariable("WF_TEST_SSHD_NETNS_USER");
    g.key = qEnvironmentVariable("WF_TEST_SSHD_NETNS_EXTRA");
    g.megabytes = bench_support::intFlag(argc, argv, "mb", 256);
    g.launches = std::max(1, bench_support::intFlag(argc, argv, "launches", 3));
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 7);
    g_dir = std::make_unique<QTemporaryDir>();
    if (g.port == 0 || g.key.isEmpty()) {
        g.error = QStringLiteral("WF_TEST_SSHD_NETNS_* not set: source the harness env.sh (root only)");
    } else {
        // The namespace's holder, a socat started by sshd_netns.sh beside the client key.
        g.holderPid = bench_support::readFile(QFileInfo(g.key).absolutePath() + "/holder.pid").trimmed().toInt();
        if (g.holderPid <= 0) g.error = QStringLiteral("the namespace's holder.pid is missing");
    }
    g_registry = std::make_unique<ActiveSessionProvider>();
    if (g.error.isEmpty()) {
        g_knownHosts = std::make_shared<KnownHostsStore>(g_dir->filePath("known_hosts.json"));
        useBenchSessions();
        bringUp();
    }
    auto rounds_ = [rounds](benchmark::internal::Benchmark *b) { b->Iterations(rounds)->Unit(benchmark::kMillisecond); };
    rounds_(benchmark::RegisterBenchmark("VibeSession/iperf3", Bulk));
    rounds_(benchmark::RegisterBenchmark("VibeSession/launch", Launch));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    bench_support::idleUntilFinished(g_registry->disposeAll(), 15000);
    if (g_openssh) bench_support::stopPeer(*g_openssh);
    for (auto &p : g_iperfServers) bench_support::stopPeer(*p);
    return 0;
}
