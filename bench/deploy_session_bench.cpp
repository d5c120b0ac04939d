// The deploy session on the harness's sshd, against OpenSSH, warm with warm:
// - 200 sequential exec("true") on one connected DeploySession, against 200
//   `ssh -S socket host true` over one ControlMaster connection started before the rounds;
// - a command printing 200 MB (`head -c 150000000 /dev/zero | base64`) through exec with an
//   onLine callback (every chunk decoded and delivered), against `ssh host 'same' > /dev/null`.
// The sides alternate round by round (the first round a warm-up not kept) and change no server
// setting. Prints the medians and the median ratio ours / ssh (lower is better for both).
//
// Needs the harness's sshd (source the env.sh that tests/servers/all.sh writes) and ssh.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/services/deploy/deploy_session.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"

namespace {

const QString kDeployBenchBig = QStringLiteral("head -c 150000000 /dev/zero | base64");
constexpr int kDeployBenchCommands = 200;

struct DeployBenchSetup {
    QString host, user, key;
    int port = 0;
    QString error;
};
DeployBenchSetup g_dep;
std::unique_ptr<QTemporaryDir> g_depDir;
std::unique_ptr<DeploySession> g_depSession;
bench_support::Alternation g_depSmall, g_depBig;

QStringList sshBase() {
    return {"-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=" + g_depDir->filePath("openssh_known_hosts"),
            "-i", g_dep.key, "-p", QString::number(g_dep.port)};
}
QString sshTarget() { return g_dep.user + "@" + g_dep.host; }
QString controlSocket() { return g_depDir->filePath("cm.sock"); }

double deployOursSmall() {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kDeployBenchCommands; ++i) {
        auto f = g_depSession->exec("true");
        if (!bench_support::idleUntilFinished(f, 30000) || f.result().exitCode != 0) return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

double deploySshSmall() {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kDeployBenchCommands; ++i) {
        QProcess p;
        p.start("ssh", sshBase() + QStringList{"-S", controlSocket(), sshTarget(), "true"});
        if (!p.waitForFinished(30000) || p.exitCode() != 0) return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

double deployOursBig() {
    qint64 chars = 0;
    QElapsedTimer clock;
    clock.start();
    auto f = g_depSession->exec(kDeployBenchBig, [&chars](const QString &chunk) { chars += chunk.size(); });
    if (!bench_support::idleUntilFinished(f, 600000) || f.result().exitCode != 0 || chars < 200000000) return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

double deploySshBig() {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start("ssh", sshBase() + QStringList{sshTarget(), kDeployBenchBig});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

void DeployExec200True(benchmark::State &state) {
    if (!g_dep.error.isEmpty()) return state.SkipWithError(qPrintable(g_dep.error));
    bench_support::alternate(state, g_depSmall, {{"ours", deployOursSmall}, {"ssh", deploySshSmall}});
}

void DeployExec200MB(benchmark::State &state) {
    if (!g_dep.error.isEmpty()) return state.SkipWithError(qPrintable(g_dep.error));
    bench_support::alternate(state, g_depBig, {{"ours", deployOursBig}, {"ssh", deploySshBig}});
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_dep.host = qEnvironmentVariable("WF_TEST_SSHD_HOST", QStringLiteral("127.0.0.1"));
    g_dep.port = qEnvironmentVariable("WF_TEST_SSHD_PORT").toInt();
    g_dep.user = qEnvironmentVariable("WF_TEST_SSHD_USER");
    g_dep.key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 6);
    g_depDir = std::make_unique<QTemporaryDir>();
    if (g_dep.port == 0) g_dep.error = QStringLiteral("WF_TEST_SSHD_* not set: source the harness env.sh");

    QProcess master;
    if (g_dep.error.isEmpty()) {
        SshProfile profile;
        profile.host = g_dep.host;
        profile.port = g_dep.port;
        profile.username = g_dep.user;
        profile.useKey = true;
        profile.privateKey = g_dep.key;
        g_depSession = std::make_unique<DeploySession>(
            profile, DeployConfig(),
            DeploySessionOptions{std::make_shared<KnownHostsStore>(g_depDir->filePath("known_hosts.json")),
                                 std::make_shared<ProgrammableHostKeyPrompt>(true), 15});
        auto connected = g_depSession->connect();
        if (!bench_support::idleUntilFinished(connected, 30000) || async::errorOf(connected))
            g_dep.error = QStringLiteral("the deploy session did not connect");
        master.start("ssh", sshBase() + QStringList{"-M", "-S", controlSocket(), "-N", sshTarget()});
        for (int i = 0; i < 100 && !QFile::exists(controlSocket()); ++i) QThread::msleep(100);
        if (!QFile::exists(controlSocket())) g_dep.error = QStringLiteral("the ControlMaster did not start");
    }
    benchmark::RegisterBenchmark("Deploy/Exec200True", DeployExec200True)->Iterations(rounds)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Deploy/Exec200MB", DeployExec200MB)->Iterations(rounds)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    if (g_depSmall.rounds() > 0) bench_support::printAlternated(g_depSmall, "200 x exec(true), one connection", "ours", "ssh");
    if (g_depBig.rounds() > 0) bench_support::printAlternated(g_depBig, "200 MB stdout through onLine", "ours", "ssh");
    g_depSession.reset();
    master.terminate();
    master.waitForFinished(5000);
    return 0;
}
