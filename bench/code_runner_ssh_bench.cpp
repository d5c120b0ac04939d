// The code runner's Python sample over SSH on the harness's sshd, two pairs side by side in one
// run: runViaSsh connecting and disconnecting each time against `ssh -o BatchMode=yes host
// python3 -` with the same program on stdin (cold with cold), and runViaSsh on one open client
// against ssh over one ControlMaster connection (warm with warm). Sides alternate round by round
// (the first round a warm-up not kept); no server setting is changed. Prints the medians and
// the median ratios ours / ssh.
//
// Needs the harness's sshd (source the env.sh that tests/servers/all.sh writes) and ssh.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"
#include "domain/models/supported_language.h"
#include "domain/services/code_runner/code_runner_service.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_client.h"

namespace {

struct CrBenchSetup {
    QString host, user, key;
    int port = 0;
    QString error;
};
CrBenchSetup g_cr;
std::unique_ptr<QTemporaryDir> g_crDir;
std::unique_ptr<CodeRunnerService> g_crService;
std::shared_ptr<SshClient> g_crClient;
bench_support::Alternation g_crCold, g_crWarm;
bool g_crMaster = false;

ConnectionProfile crProfile() {
    ConnectionProfile p("bench", "bench", EngineNames::sshOnly, g_cr.host, g_cr.port, g_cr.user, QString());
    QFile f(g_cr.key);
    (void)f.open(QIODevice::ReadOnly);
    p.sshPrivateKey = QString::fromUtf8(f.readAll());
    return p;
}

QString crSample() { return SupportedLanguages::select("python").sample; }

double crOurs(std::shared_ptr<SshClient> client) {
    QElapsedTimer clock;
    clock.start();
    auto f = g_crService->runViaSsh(crSample(), client, "python", crProfile());
    if (!bench_support::idleUntilFinished(f, 60000)) return -1;
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const CodeExecutionResult r = f.result();
    if (r.exitCode != 0) {
        std::fprintf(stderr, "our run failed: %s\n", qPrintable(r.combinedOutput()));
        return -1;
    }
    return ms;
}

QStringList crSshArgs(bool master) {
    QStringList a{"-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o",
                  "UserKnownHostsFile=" + g_crDir->filePath("openssh_known_hosts"), "-i", g_cr.key, "-p", QString::number(g_cr.port)};
    if (master) a << "-o" << "ControlPath=" + g_crDir->filePath("cm.sock");
    return a;
}

double crSsh(bool master) {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start("ssh", crSshArgs(master) << g_cr.user + "@" + g_cr.host << "python3" << "-");
    p.write(crSample().toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        std::fprintf(stderr, "ssh failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

void Cold(benchmark::State &state) {
    if (!g_cr.error.isEmpty()) return state.SkipWithError(qPrintable(g_cr.error));
    bench_support::alternate(state, g_crCold, {{"ours", [] { return crOurs(nullptr); }}, {"ssh", [] { return crSsh(false); }}});
}

void Warm(benchmark::State &state) {
    if (!g_cr.error.isEmpty()) return state.SkipWithError(qPrintable(g_cr.error));
    if (!g_crClient || !g_crMaster) return state.SkipWithError("the open client or the ControlMaster did not start");
    bench_support::alternate(state, g_crWarm, {{"ours", [] { return crOurs(g_crClient); }}, {"ssh", [] { return crSsh(true); }}});
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    g_cr.host = qEnvironmentVariable("WF_TEST_SSHD_HOST", QStringLiteral("127.0.0.1"));
    g_cr.port = qEnvironmentVariable("WF_TEST_SSHD_PORT").toInt();
    g_cr.user = qEnvironmentVariable("WF_TEST_SSHD_USER");
    g_cr.key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 51);
    g_crDir = std::make_unique<QTemporaryDir>();
    if (g_cr.port == 0) g_cr.error = QStringLiteral("WF_TEST_SSHD_* not set: source the harness env.sh");
    auto store = std::make_shared<KnownHostsStore>(g_crDir->filePath("known_hosts.json"));
    auto prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
    g_crService = std::make_unique<CodeRunnerService>();
    g_crService->setHostKeys(store, prompt);
    QProcess master;
    if (g_cr.error.isEmpty()) {
        SshConnectParams p = CodeRunnerService::sshParams(crProfile());
        p.knownHosts = store;
        p.hostKeyPrompt = prompt;
        auto f = SshClient::connectTo(p);
        if (bench_support::idleUntilFinished(f, 30000)) {
            try {
                g_crClient = f.result();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "open client failed: %s\n", e.what());
            }
        }
        master.start("ssh", crSshArgs(true) << "-o" << "ControlMaster=yes" << "-N" << g_cr.user + "@" + g_cr.host);
        g_crMaster = master.waitForStarted(5000);
        QElapsedTimer wait;
        wait.start();
        while (g_crMaster && !QFile::exists(g_crDir->filePath("cm.sock")) && wait.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        g_crMaster = g_crMaster && QFile::exists(g_crDir->filePath("cm.sock"));
    }
    benchmark::RegisterBenchmark("CodeRunner/ConnectEachRun", Cold)->Iterations(rounds)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CodeRunner/OneOpenClient", Warm)->Iterations(rounds)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    if (g_crCold.rounds() > 0) bench_support::printAlternated(g_crCold, "Python sample, connecting each run", "ours", "ssh");
    if (g_crWarm.rounds() > 0) bench_support::printAlternated(g_crWarm, "Python sample, one open connection", "ours", "ssh");
    if (g_crClient) (void)async::waitFor(g_crClient->close(), 10000);
    master.terminate();
    master.waitForFinished(5000);
    return 0;
}
