// A quick command writing 20 MB to stdout (`head -c 15000000 /dev/urandom | base64`) on the
// harness's sshd, from Run Command in the run sheet to the exit badge with all the output shown,
// against `ssh -o BatchMode=yes host 'the same command' > /dev/null`. Both sides open a fresh
// connection each round (cold with cold), alternate round by round (the first round a warm-up
// not kept) and change no server setting. Prints the medians and the median ratio ours / ssh.
//
// Needs the harness's sshd (source the env.sh that tests/servers/all.sh writes) and ssh.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "core/utils/store_registry.h"
#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "platform/preferences.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/screens/quick_commands/run_command_sheet.h"

namespace {

const QString kQcBenchCommand = QStringLiteral("head -c 15000000 /dev/urandom | base64");

struct QcBenchSetup {
    QString host, user, key;
    int port = 0;
    QString error;
};
QcBenchSetup g_qc;
std::unique_ptr<QTemporaryDir> g_qcDir;
std::unique_ptr<QWidget> g_qcWindow;
bench_support::Alternation g_qcRuns;

ConnectionProfile qcProfile() {
    ConnectionProfile p("bench", "bench", EngineNames::sshOnly, g_qc.host, g_qc.port, g_qc.user, QString());
    p.useSshKey = true;
    p.sshPrivateKey = g_qc.key;
    return p;
}

// Run Command to the exit badge, the output drawn; milliseconds or -1.
double oursOnce() {
    QuickCommand c;
    c.id = "qc_bench";
    c.name = "20 MB";
    c.command = kQcBenchCommand;
    auto *sheet = new _RunCommandSheet(g_qcWindow.get(), c);
    sheet->open();
    sheet->chooseServer(qcProfile());
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    sheet->_runCommand();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (sheet->isFinished() || clock.elapsed() > 600000) loop.quit();
    });
    poll.start(1);
    loop.exec();
    sheet->outputView()->repaint(); // the last text drawn
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const bool ok = sheet->isFinished() && sheet->exitCode() == 0 && sheet->output().size() > 20000000;
    if (!ok) std::fprintf(stderr, "our run failed: %s\n", qPrintable(sheet->output().left(200)));
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ok ? ms : -1;
}

double sshOnce() {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start("ssh", {"-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o",
                    "UserKnownHostsFile=" + g_qcDir->filePath("openssh_known_hosts"), "-i", g_qc.key, "-p",
                    QString::number(g_qc.port), g_qc.user + "@" + g_qc.host, kQcBenchCommand});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "ssh failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

void Run20MB(benchmark::State &state) {
    if (!g_qc.error.isEmpty()) return state.SkipWithError(qPrintable(g_qc.error));
    bench_support::alternate(state, g_qcRuns, {{"ours", oursOnce}, {"ssh", sshOnce}});
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    g_qc.host = qEnvironmentVariable("WF_TEST_SSHD_HOST", QStringLiteral("127.0.0.1"));
    g_qc.port = qEnvironmentVariable("WF_TEST_SSHD_PORT").toInt();
    g_qc.user = qEnvironmentVariable("WF_TEST_SSHD_USER");
    g_qc.key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 6);
    g_qcDir = std::make_unique<QTemporaryDir>();
    if (g_qc.port == 0) g_qc.error = QStringLiteral("WF_TEST_SSHD_* not set: source the harness env.sh");
    Preferences::setInstanceFile(g_qcDir->filePath("prefs.ini"));
    KnownHostsStore::setInstanceFile(g_qcDir->filePath("known_hosts.json"));
    HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
    auto registry = buildStoreRegistry();
    bench_support::idleUntilFinished(registry->get<QuickCommandProvider>().init(), 10000);
    g_qcWindow = std::make_unique<QWidget>();
    g_qcWindow->resize(1280, 860);
    g_qcWindow->show();
    benchmark::RegisterBenchmark("QuickCommand/Run20MB", Run20MB)->Iterations(rounds)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    if (g_qcRuns.rounds() > 0) bench_support::printAlternated(g_qcRuns, "20 MB stdout, Run Command to exit badge", "ours", "ssh");
    g_qcWindow.reset();
    return 0;
}
