// The terminal emulator against xterm and tmux on the same output: the bytes of
// `seq 1 2000000` and of a generated 50 MB log. A pseudo-terminal turns LF into CR LF on the
// way to a terminal, so the emulator gets the CR LF form and the peers `cat` the LF file.
//
// Two parts in one run:
// 1. Google Benchmark, in process: the emulator alone, fed in 4 KiB chunks, plus one offscreen
//    paint of a terminal view at the end.
// 2. hyperfine, whole programs from a file: this program's --feed mode (the same work), xterm
//    under Xvfb running cat, and tmux running cat in a detached 80 × 24 pane. It prints MB/s of
//    each and the ratios; it is skipped with a note when hyperfine, xterm, Xvfb or tmux is
//    missing (scripts/install-deps.sh --bench installs them).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "terminal_peers.h"
#include "core/utils/json.h"
#include "core/utils/shell_quote.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/widgets/terminal/terminal_selection_controller.h"
#include "presentation/widgets/terminal/terminal_view.h"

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

int feedFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    feedAndPaint(f.readAll());
    return 0;
}

void comparePeers(const QString &self) {
    QTemporaryDir dir;
    std::vector<terminal_peers::Run> runs;
    for (const Input &in : inputs()) {
        const QString plain = dir.filePath(QString::fromLatin1(in.name) + ".txt");
        const QString wire = dir.filePath(QString::fromLatin1(in.name) + ".crlf");
        for (const auto &[path, bytes] : {std::pair{plain, in.plain}, std::pair{wire, in.onWire}}) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
        runs.push_back({in.name, shellQuote(self) + " --feed " + shellQuote(wire), "cat " + shellQuote(plain), in.plain.size() / 1e6});
    }
    terminal_peers::compare(runs, dir.path(), 90);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--feed") return feedFile(QString::fromLocal8Bit(argv[2]));

    const QByteArray seq = seqOutput(), log = logOutput();
    inputs().push_back({"seq", seq, asPtyDelivers(seq)});
    inputs().push_back({"log", log, asPtyDelivers(log)});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    comparePeers(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    return 0;
}
