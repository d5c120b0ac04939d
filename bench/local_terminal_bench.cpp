// The local terminal's two hot paths, side by side with their peers in one run:
// 1. A local pane's throughput: `cat` of a generated 50 MB log and `seq 1 2000000` through the
//    pseudo-terminal layer (the pane's wiring: forkpty, non-blocking reads, the emulator's
//    sliced feed) with one offscreen paint at the end, against xterm under Xvfb and tmux in a
//    detached 80 × 24 pane running the same commands; hyperfine times all three as whole
//    programs. Prints MB/s and the ratios.
// 2. One poll of the job watch: the process table from /proc and the foreground job of 16
//    panes with about 1,000 processes running (started and ended here), against
//    `ps -axo pid=,ppid=,comm=` over the same processes. Prints the ratio.
// 3. One find of the screen's find bar over a scroll-back of 100,000 lines in the active pane,
//    against `grep -c -i` over the same lines in a file. Prints the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "bench_support.h"
#include "terminal_peers.h"
#include "core/utils/json.h"
#include "core/utils/shell_quote.h"
#include "domain/services/local_terminal/job_watch.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "platform/preferences.h"
#include "platform/process_table.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/terminal/terminal_selection_controller.h"
#include "presentation/widgets/terminal/terminal_view.h"

namespace {

// Runs `command` as the pane's program (sh -c) and returns when all of its output is parsed,
// after one paint. `expected` is what the terminal receives (LF turned into CR LF).
bool runInPane(const QString &command, qint64 expected) {
    lterm::LocalShellContext context = lterm::LocalShellContext::system();
    context.environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    context.start = [command](const PtyLaunch &shell) -> std::unique_ptr<PseudoTerminal> {
        PtyLaunch launch = shell;
        launch.program = QStringLiteral("/bin/sh");
        launch.arguments = {QStringLiteral("-c"), command};
        return ForkPty::start(launch);
    };
    qint64 received = 0;
    lterm::Pty pane(QStringLiteral("t0"), QStringLiteral("A"), QDir::tempPath(), context);
    if (!pane.pty()) return false;
    QObject::connect(pane.pty(), &PseudoTerminal::output, [&](const QByteArray &b) { received += b.size(); });
    QElapsedTimer limit;
    limit.start();
    while ((received < expected || pane.terminal()->pendingBytes() > 0) && limit.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    pane.terminal()->flush();
    TerminalView view(pane.terminal(), pane.controller());
    view.setAutoResize(false);
    view.resize(800, 520);
    benchmark::DoNotOptimize(view.grab());
    return received >= expected;
}

struct Input {
    const char *name;
    QString file;      // the plain output, for the peers and for cat
    QString command;   // what the pane runs
    qint64 plainBytes; // as the program writes it
    qint64 wireBytes;  // as the terminal gets it
};

std::vector<Input> &inputs() {
    static std::vector<Input> all;
    return all;
}

void BM_LocalPaneThroughput(benchmark::State &state) {
    const Input &in = inputs()[size_t(state.range(0))];
    state.SetLabel(in.name);
    for (auto _ : state)
        if (!runInPane(in.command, in.wireBytes)) state.SkipWithError("the pane did not deliver everything");
    state.SetBytesProcessed(state.iterations() * in.plainBytes);
}
BENCHMARK(BM_LocalPaneThroughput)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- one poll over 16 panes -----------------------------------------------------------------

struct Crowd {
    std::vector<std::unique_ptr<ForkPty>> shells;
    ~Crowd() {
        for (auto &s : shells) s->end();
    }
};

Crowd &crowd() {
    static Crowd c;
    return c;
}

void startCrowd() {
    for (int i = 0; i < 16; ++i) {
        PtyLaunch l;
        l.program = QStringLiteral("/bin/sh");
        // 62 sleepers each, one in front as the pane's job.
        l.arguments = {QStringLiteral("-c"), QStringLiteral("for i in $(seq 62); do sleep 600 & done; exec sleep 600")};
        l.environment = {{QStringLiteral("PATH"), qEnvironmentVariable("PATH")}};
        crowd().shells.push_back(ForkPty::start(l));
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        const auto table = ProcessTableReader::read();
        qsizetype sleepers = 0;
        for (const QString &n : table->names) sleepers += n == QLatin1String("sleep");
        if (sleepers >= 16 * 63) break;
        QThread::msleep(50);
    }
}

int pollOnce() {
    const auto table = ProcessTableReader::read();
    if (!table) return -1;
    int jobs = 0;
    for (const auto &s : crowd().shells) jobs += lterm::JobWatch::foregroundJob(s->processId(), *table).has_value();
    return int(table->names.size()) + jobs;
}

int psOnce() {
    const bench_support::ToolRun r = bench_support::runTool(QStringLiteral("ps"), {QStringLiteral("-axo"), QStringLiteral("pid=,ppid=,comm=")});
    if (r.exitCode != 0) return -1;
    return int(r.out.count('\n'));
}

bench_support::Results g_poll;
void BM_PollOurs(benchmark::State &state) { bench_support::measure(state, g_poll, "ours", pollOnce); }
void BM_PollPs(benchmark::State &state) { bench_support::measure(state, g_poll, "ps", psOnce); }
BENCHMARK(BM_PollOurs)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_PollPs)->Unit(benchmark::kMillisecond)->Iterations(30);

// ---- one find over 100,000 lines --------------------------------------------------------

constexpr int kFindLines = 100000;

QByteArray findLinesText() {
    QByteArray out;
    out.reserve(kFindLines * 64);
    for (int i = 0; i < kFindLines; ++i) {
        out += "2026-12-18 02:";
        out += QByteArray::number(i % 60).rightJustified(2, '0');
        out += i % 97 == 0 ? " WARN disk usage on /var reached " : " info request served in ";
        out += QByteArray::number(i % 1000);
        out += " ms\r\n";
    }
    return out;
}

struct FindSetup {
    std::unique_ptr<LocalTerminalScreen> screen;
    QString file;
};

FindSetup &findSetup() {
    static FindSetup s;
    return s;
}

bool prepareFind(const QString &folder) {
    Preferences::setInstanceFile(folder + "/find-prefs.ini");
    LocalTerminalScreen::Options o;
    o.shell = lterm::LocalShellContext::system();
    o.shell.environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    o.embedded = true;
    o.pollMs = 1000000;
    auto screen = std::make_unique<LocalTerminalScreen>(o);
    lterm::Pty *pane = screen->activePty();
    if (!pane) return false;
    const QByteArray text = findLinesText();
    pane->terminal()->setScrollbackLimit(kFindLines + 100);
    pane->terminal()->write(text);
    screen->toggleSearch();
    {
        const QSignalBlocker quiet(screen->searchField());
        screen->searchField()->setText(QStringLiteral("warn disk"));
    }
    QFile f(folder + "/find-scrollback.txt");
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray plain = text;
    plain.replace("\r\n", "\n");
    f.write(plain);
    findSetup().file = f.fileName();
    findSetup().screen = std::move(screen);
    return true;
}

int findOurs() {
    LocalTerminalScreen *screen = findSetup().screen.get();
    screen->runSearch();
    return int(screen->matches().size());
}

int findGrep() {
    const bench_support::ToolRun r = bench_support::runTool(QStringLiteral("grep"), {"-c", "-i", "warn disk", findSetup().file});
    return r.exitCode == 0 ? r.out.trimmed().toInt() : -1;
}

bench_support::Results g_find;
void BM_FindOurs(benchmark::State &state) { bench_support::measure(state, g_find, "ours", findOurs); }
void BM_FindGrep(benchmark::State &state) { bench_support::measure(state, g_find, "grep", findGrep); }
BENCHMARK(BM_FindOurs)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FindGrep)->Unit(benchmark::kMillisecond)->Iterations(10);

qint64 lineCount(const QByteArray &bytes) { return bytes.count('\n'); }

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Inputs live in a folder every run of this program finds again (the peers' runs too).
    const QString folder = QDir::tempPath() + "/wrenfold-local-terminal-bench";
    QDir().mkpath(folder);
    const QString logFile = folder + "/log.txt";
    if (!QFileInfo::exists(logFile)) {
        QFile f(logFile);
        f.open(QIODevice::WriteOnly);
        f.write(terminal_peers::logText());
    }
    QByteArray seqBytes;
    for (int i = 1; i <= 2000000; ++i) seqBytes += QByteArray::number(i) + '\n';
    const qint64 logSize = QFileInfo(logFile).size();
    QFile lf(logFile);
    lf.open(QIODevice::ReadOnly);
    const qint64 logLines = lineCount(lf.readAll());
    inputs().push_back({"seq", {}, "seq 1 2000000", seqBytes.size(), seqBytes.size() + lineCount(seqBytes)});
    inputs().push_back({"log", logFile, "cat " + shellQuote(logFile), logSize, logSize + logLines});

    if (argc == 3 && QByteArray(argv[1]) == "--pane") {
        const size_t i = size_t(QByteArray(argv[2]).toInt());
        return i < inputs().size() && runInPane(inputs()[i].command, inputs()[i].wireBytes) ? 0 : 1;
    }

    startCrowd();
    if (!prepareFind(folder)) std::printf("the find's pane did not start\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nOne poll, 16 panes, %zu processes on the machine:\n", size_t(ProcessTableReader::read()->names.size()));
    bench_support::printRatio(g_poll, "table + 16 foreground jobs vs ps", "ours", "ps");
    std::printf("\nOne find over %d lines of the active pane's scroll-back:\n", kFindLines);
    bench_support::printRatio(g_find, "find bar vs grep -c -i", "ours", "grep");
    findSetup().screen.reset();
    crowd().shells.clear();
    const QString self = shellQuote(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    std::vector<terminal_peers::Run> runs;
    for (size_t i = 0; i < inputs().size(); ++i)
        runs.push_back({inputs()[i].name, self + " --pane " + QString::number(i), inputs()[i].command, double(inputs()[i].plainBytes) / 1e6});
    terminal_peers::compare(runs, folder, 190);
    return 0;
}
