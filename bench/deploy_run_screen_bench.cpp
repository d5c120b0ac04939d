// The deploy run screen's console under a flood, against OpenSSH, cold connection with cold
// connection: one ship-it on the harness's sshd whose only step prints 200,000 lines with colour
// sequences and a blank line in ten, through the shown (offscreen) screen's console and into
// its stored run log; against `ssh host 'same command' > /dev/null`. A new screen each round,
// so both sides connect every round. The sides alternate round by round (the first round a
// warm-up not kept). Prints the medians, the median ratio screen / ssh, and the screen window's
// longest gap between two painted frames (the aim: under 100 ms).
//
// Needs the harness's sshd (source the env.sh that tests/servers/all.sh writes) and ssh.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "platform/preferences.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/deploy_provider.h"
#include "presentation/providers/notify_target_provider.h"
#include "presentation/screens/deploy_center/deploy_run_screen.h"

namespace {

int g_lines = 200000;
QString floodCommand() {
    return QStringLiteral("awk 'BEGIN{for(i=0;i<") + QString::number(g_lines) +
           QStringLiteral(";i++){ if(i%10==0) print \"\"; else printf \"\\033[32mline %d\\033[0m built \\033[1;33mok\\033[0m\\n\", i }}'");
}

struct RunBenchSetup {
    QString host, user, key, error;
    int port = 0;
};
RunBenchSetup g_run;
QTemporaryDir *g_runDir = nullptr;
bench_support::Alternation g_runAlt;
std::vector<double> g_runGaps;

// The longest time between two paints of any widget of one window while armed.
class RunPaintGaps : public QObject {
public:
    explicit RunPaintGaps(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~RunPaintGaps() override { qApp->removeEventFilter(this); }
    void arm() {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
    }
    double longestMs() const { return double(std::max(m_longest, m_clock.nsecsElapsed() - m_last)) / 1e6; }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget *>(o)->window() == m_window) {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        }
        return false;
    }

private:
    QWidget *m_window;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0;
};

class RunScreenSide {
public:
    RunScreenSide() {
        m_deploys = std::make_unique<DeployProvider>();
        m_notify = std::make_unique<NotifyTargetProvider>();
        m_ai = std::make_unique<AiAssistantProvider>();
        (void)bench_support::idleUntilFinished(m_deploys->load(), 10000);
        (void)bench_support::idleUntilFinished(m_notify->load(), 10000);
        (void)bench_support::idleUntilFinished(m_ai->init(), 10000);
        m_config = DeployConfig::create(QStringLiteral("bench"));
        m_config.alias = QStringLiteral("bench");
        m_config.projectPath = QStringLiteral("/tmp"); // no repository needed: the snapshot reads "(?)"
        m_config.steps = {{QStringLiteral("Flood"), floodCommand(), true, false}};
        (void)bench_support::idleUntilFinished(m_deploys->add(m_config), 10000);
        m_profile.host = g_run.host;
        m_profile.port = g_run.port;
        m_profile.username = g_run.user;
        m_profile.useKey = true;
        m_profile.privateKey = g_run.key;
        m_known = std::make_shared<KnownHostsStore>(g_runDir->filePath(QStringLiteral("known_hosts.json")));
        m_prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
        m_window.resize(1280, 860);
        m_window.show();
    }
    double run(bool keepGap) {
        DeployRunDeps deps;
        deps.deploys = m_deploys.get();
        deps.notifyTargets = m_notify.get();
        deps.ai = m_ai.get();
        deps.session = DeploySessionOptions{m_known, m_prompt, 15};
        auto *screen = new DeployRunScreen(m_config, m_profile, deps, &m_window);
        screen->resize(m_window.size());
        screen->show();
        QCoreApplication::processEvents();
        RunPaintGaps gaps(&m_window);
        QElapsedTimer clock;
        clock.start();
        gaps.arm();
        QFuture<void> shipped = screen->_shipIt();
        const bool ok = bench_support::idleUntilFinished(shipped, 600000);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (keepGap) g_runGaps.push_back(gaps.longestMs());
        const QList<DeployRun> runs = m_deploys->runsFor(m_config.id);
        const bool stored = !runs.isEmpty() && runs.first().status == QStringLiteral("success") &&
                            runs.first().log.contains(QStringLiteral("   ✓ Flood (exit 0)\n"));
        const bool shown = screen->consoleLines().size() > g_lines * 9 / 10;
        delete screen;
        return ok && stored && shown ? ms : -1;
    }

private:
    std::unique_ptr<DeployProvider> m_deploys;
    std::unique_ptr<NotifyTargetProvider> m_notify;
    std::unique_ptr<AiAssistantProvider> m_ai;
    DeployConfig m_config;
    SshProfile m_profile;
    std::shared_ptr<KnownHostsStore> m_known;
    std::shared_ptr<ProgrammableHostKeyPrompt> m_prompt;
    QWidget m_window;
};

double runSsh() {
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral("ssh"),
            {"-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=" + g_runDir->filePath("openssh_known_hosts"),
             "-i", g_run.key, "-p", QString::number(g_run.port), g_run.user + "@" + g_run.host, floodCommand()});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

void DeployRunFlood(benchmark::State &state) {
    if (!g_run.error.isEmpty()) return state.SkipWithError(qPrintable(g_run.error));
    // Kept to the process's end: its window must not outlive the application object.
    static RunScreenSide *side = new RunScreenSide;
    int round = 0;
    bench_support::alternate(state, g_runAlt, {{"screen", [&] { return side->run(round++ > 0); }}, {"ssh", runSsh}});
}

} // namespace

int main(int argc, char **argv) {
    bench_support::offscreenScreens();
    QApplication app(argc, argv);
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 6);
    g_lines = bench_support::intFlag(argc, argv, "lines", 200000);
    QTemporaryDir dir;
    g_runDir = &dir;
    Preferences::setInstanceFile(dir.filePath(QStringLiteral("prefs.ini")));
    g_run.host = qEnvironmentVariable("WF_TEST_SSHD_HOST", QStringLiteral("127.0.0.1"));
    g_run.port = qEnvironmentVariable("WF_TEST_SSHD_PORT").toInt();
    g_run.user = qEnvironmentVariable("WF_TEST_SSHD_USER");
    g_run.key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    if (g_run.port == 0) g_run.error = QStringLiteral("WF_TEST_SSHD_* not set: source the harness env.sh");
    benchmark::RegisterBenchmark("DeployRun/Ship200kLines", DeployRunFlood)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nShip-it of one step printing %d coloured lines (a blank one in ten):\n", g_lines);
    if (g_runAlt.rounds() > 0) bench_support::printAlternated(g_runAlt, "screen console + run log vs ssh > /dev/null", "screen", "ssh");
    std::sort(g_runGaps.begin(), g_runGaps.end());
    if (!g_runGaps.empty())
        std::printf("  screen's longest gap between painted frames: median %.1f ms, worst %.1f ms over %zu rounds\n",
                    g_runGaps[g_runGaps.size() / 2], *std::max_element(g_runGaps.begin(), g_runGaps.end()), g_runGaps.size());
    std::fflush(stdout);
    std::_Exit(0); // the screen side's window is never deleted after the application object
}
