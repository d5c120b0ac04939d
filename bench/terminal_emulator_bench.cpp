// The terminal emulator against xterm on the same output: the bytes of `seq 1 2000000` and of
// a generated 50 MB log. A pseudo-terminal turns LF into CR LF on the way to a terminal, so
// the in-process part feeds the CR LF form and the live programs `cat` the LF file.
//
// Two parts in one run:
// 1. Google Benchmark, in process: the emulator alone, fed in 4 KiB chunks, plus one offscreen
//    paint of a terminal view at the end.
// 2. Live, whole programs on one Xvfb display in alternated rounds (the order turning each
//    round, the first a warm-up not kept; --rounds=N): this program's --live mode, a local
//    terminal pane running cat of the file on a pseudo-terminal with its terminal view shown
//    and repainting as output arrives, against xterm (`xterm -e` the same command) drawing it,
//    each timed from its start to its exit. Both run cat through dd, whose count is checked;
//    ours also exits only once every byte has been parsed and painted and fails when one is
//    missing. Prints the medians and the median of the per-round ratios; skipped
//    with a note when xterm or Xvfb is missing (scripts/install-deps.sh --bench).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "core/utils/shell_quote.h"
#include "domain/services/local_terminal/local_shell.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "platform/pseudo_terminal.h"
#include "presentation/widgets/terminal/terminal_selection_controller.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "terminal_peers.h"

namespace {

constexpr qsizetype kChunk = 4096;

QByteArray seqOutput() {
    QByteArray out;
    out.reserve(15 * 1000 * 1000);
    for (int i = 1; i <= 2000000; ++i) {
        out += QByteArray::number(i);
        out += '\n';
    }
    return out;
}

QByteArray logOutput() { return terminal_peers::logText(); }

QByteArray asPtyDelivers(QByteArray bytes) { return bytes.replace("\n", "\r\n"); }

// The measured work: parse in 4 KiB chunks, then paint the screen once.
void feedAndPaint(const QByteArray &bytes) {
    TerminalEmulator emulator(80, 24);
    for (qsizetype off = 0; off < bytes.size(); off += kChunk)
        emulator.write(QByteArrayView(bytes).sliced(off, std::min(kChunk, bytes.size() - off)));
    TerminalSelectionController selection;
    TerminalView view(&emulator, &selection);
    view.setAutoResize(false);
    view.resize(800, 520);
    benchmark::DoNotOptimize(view.grab());
}

struct Input {
    const char *name;
    QByteArray plain;  // what the program writes
    QByteArray onWire; // what reaches a terminal
};

std::vector<Input> &inputs() {
    static std::vector<Input> all;
    return all;
}

void BM_TerminalFeed(benchmark::State &state) {
    const Input &in = inputs()[size_t(state.range(0))];
    state.SetLabel(in.name);
    for (auto _ : state) feedAndPaint(in.onWire);
    state.SetBytesProcessed(state.iterations() * in.onWire.size());
}
BENCHMARK(BM_TerminalFeed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// --live FILE COUNT: a local terminal pane runs cat of the file through dd (as xterm does
// below) on a pseudo-terminal, its view shown and repainting as output arrives; exits 0 once
// every byte (LF as CR LF) has been parsed and the last frame painted, 1 when bytes are
// missing.
int liveFile(const QString &path, const QString &countFile) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const QByteArray plain = f.readAll();
    const qint64 expected = plain.size() + plain.count('\n');
    lterm::LocalShellContext context = lterm::LocalShellContext::system();
    context.start = [path, countFile](const PtyLaunch &shell) {
        PtyLaunch launch = shell;
        launch.program = QStringLiteral("sh");
        launch.arguments = {QStringLiteral("-c"), terminal_peers::countedCommand("cat " + shellQuote(path), countFile)};
        return std::unique_ptr<PseudoTerminal>(ForkPty::start(launch));
    };
    lterm::Pty pane(QStringLiteral("bench"), QStringLiteral("bench"), std::nullopt, context);
    TerminalView view(pane.terminal(), pane.controller());
    view.setAutoResize(false);
    view.resize(800, 520);
    view.show();
    qint64 got = 0;
    bool ended = false;
    QEventLoop loop;
    auto check = [&] {
        if (ended && got >= expected && pane.terminal()->pendingBytes() == 0) loop.quit();
    };
    QObject::connect(&pane, &TerminalSource::dataArrived, &loop, [&](const QByteArray &bytes) {
        got += bytes.size();
        check();
    });
    QObject::connect(&pane, &TerminalSource::ended, &loop, [&] {
        ended = true;
        check();
    });
    QObject::connect(pane.terminal(), &TerminalEmulator::drained, &loop, check);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    view.repaint(); // the last frame, with everything parsed
    if (const QString shot = qEnvironmentVariable("WF_SCREENSHOT"); !shot.isEmpty()) view.grab().save(shot);
    if (got != expected) std::fprintf(stderr, "live: %lld of %lld bytes arrived\n", got, expected);
    return got == expected ? 0 : 1;
}

terminal_peers::LiveBench &live() {
    static terminal_peers::LiveBench s;
    return s;
}
std::vector<bench_support::Alternation> &liveTimes() {
    static std::vector<bench_support::Alternation> all(2);
    return all;
}

void BM_LiveVsXterm(benchmark::State &state) {
    terminal_peers::LiveBench &l = live();
    if (!l.error.isEmpty()) return state.SkipWithError(l.error.toStdString().c_str());
    const Input &in = inputs()[size_t(state.range(0))];
    state.SetLabel(in.name);
    const QString file = l.dir->filePath(QString::fromLatin1(in.name) + ".txt");
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write(in.plain);
    out.close();
    const QString count = l.dir->filePath("dd.count");
    // Both run cat through dd, which counts what it passed on; dd sits before the
    // pseudo-terminal, which turns LF into CR LF.
    auto counted = [&](const char *side, const QString &program, const QStringList &args) {
        QFile::remove(count);
        const double ms = terminal_peers::timedOn(*l.display, program, args);
        const qint64 passed = terminal_peers::ddCount(count);
        if (ms >= 0 && passed != qint64(in.plain.size()))
            std::fprintf(stderr, "%s: %lld of %lld bytes passed\n", side, passed, qint64(in.plain.size()));
        return passed == qint64(in.plain.size()) ? ms : -1.0;
    };
    bench_support::alternate(
        state, liveTimes()[size_t(state.range(0))],
        {{"wrenfold", [&] { return counted("wrenfold", l.self, {"--live", file, count}); }},
         {"xterm", [&] {
              return counted("xterm", "xterm",
                             {"-geometry", "80x24", "-e", "sh", "-c", terminal_peers::countedCommand("cat " + shellQuote(file), count)});
          }}});
    QFile::remove(file);
}

void printLive() {
    std::printf("\nLive through a pseudo-terminal, whole programs on Xvfb (medians; ratio: xterm's time over ours, above 1 is faster)\n");
    for (size_t i = 0; i < inputs().size(); ++i) {
        const auto &alt = liveTimes()[i];
        if (alt.rounds() == 0) continue;
        const double mb = inputs()[i].plain.size() / 1e6;
        std::printf("  %-4s %6.1f MB  wrenfold %7.1f MB/s  xterm %7.1f MB/s  median ratio %.2f over %zu alternated rounds\n",
                    inputs()[i].name, mb, mb / (alt.medianOf("wrenfold") / 1000), mb / (alt.medianOf("xterm") / 1000),
                    alt.medianRatio("xterm", "wrenfold"), alt.rounds());
    }
}

} // namespace

int main(int argc, char **argv) {
    const bool liveMode = argc == 4 && QByteArray(argv[1]) == "--live";
    // Our live side draws on the same X display as xterm; everything else paints offscreen.
    qputenv("QT_QPA_PLATFORM", liveMode ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    if (liveMode) return liveFile(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 6);

    const QByteArray seq = seqOutput(), log = logOutput();
    inputs().push_back({"seq", seq, asPtyDelivers(seq)});
    inputs().push_back({"log", log, asPtyDelivers(log)});
    live().start({"xterm", "Xvfb", "dd"}, 90);
    benchmark::RegisterBenchmark("BM_LiveVsXterm", BM_LiveVsXterm)->Arg(0)->Arg(1)->Iterations(rounds)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printLive();
    return 0;
}
