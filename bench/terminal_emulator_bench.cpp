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

#include "bench_support.h"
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
    const QStringList tools{"hyperfine", "xterm", "Xvfb", "tmux"};
    for (const QString &t : tools) {
        if (QStandardPaths::findExecutable(t).isEmpty()) {
            std::printf("\n[peers] %s is missing: run scripts/install-deps.sh --bench; comparison skipped\n", qPrintable(t));
            return;
        }
    }
    QTemporaryDir dir;
    const int display = 90 + int(QCoreApplication::applicationPid() % 100);
    QProcess xvfb;
    xvfb.start("Xvfb", {":" + QString::number(display), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    const QString lock = "/tmp/.X11-unix/X" + QString::number(display);
    for (int i = 0; i < 100 && !QFileInfo::exists(lock); ++i) QThread::msleep(50);
    const QString env = "env DISPLAY=:" + QString::number(display) + " QT_QPA_PLATFORM=offscreen ";
    const QString socket = dir.filePath("tmux.sock");

    std::printf("\n%-6s %10s %12s %12s %12s %14s %14s\n", "input", "MB", "wrenfold", "xterm", "tmux", "vs xterm", "vs tmux");
    for (const Input &in : inputs()) {
        const QString plain = dir.filePath(QString::fromLatin1(in.name) + ".txt");
        const QString wire = dir.filePath(QString::fromLatin1(in.name) + ".crlf");
        for (const auto &[path, bytes] : {std::pair{plain, in.plain}, std::pair{wire, in.onWire}}) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
        const QString ours = env + shellQuote(self) + " --feed " + shellQuote(wire);
        const QString xterm = env + "xterm -geometry 80x24 -e cat " + shellQuote(plain);
        // A server per run (a killed one may still be going when the next starts); the pane
        // finds its server through TMUX and stays until it is killed, so the server cannot quit
        // under the waiting client.
        const QString tmux = "tmux -S " + shellQuote(socket) + ".$$ -f /dev/null new-session -d -x 80 -y 24 " +
                             shellQuote("cat " + shellQuote(plain) + "; tmux wait-for -S done; sleep 60") +
                             " \\; wait-for done \\; kill-server";
        const auto means = bench_support::hyperfineMeans({"--runs", "2", "--style", "basic", "-n", "wrenfold", ours, "-n", "xterm", xterm, "-n",
                                           "tmux", tmux},
                                          dir.filePath("hyperfine.json"));
        const double mb = in.plain.size() / 1e6;
        const double w = means.count("wrenfold") ? means.at("wrenfold") : 0, x = means.count("xterm") ? means.at("xterm") : 0,
                     t = means.count("tmux") ? means.at("tmux") : 0;
        if (w <= 0 || x <= 0 || t <= 0) {
            std::printf("%-6s hyperfine gave no result\n", in.name);
            continue;
        }
        std::printf("%-6s %10.1f %9.1f MB/s %7.1f MB/s %7.1f MB/s %13.2fx %13.2fx\n", in.name, mb, mb / w, mb / x, mb / t, x / w,
                    t / w);
    }
    xvfb.terminate();
    xvfb.waitForFinished(3000);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 3 && QByteArray(argv[1]) == "--feed") return feedFile(QString::fromLocal8Bit(argv[2]));

    const QByteArray seq = seqOutput(), log = bench_support::terminalLog();
    inputs().push_back({"seq", seq, asPtyDelivers(seq)});
    inputs().push_back({"log", log, asPtyDelivers(log)});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    comparePeers(QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    return 0;
}
