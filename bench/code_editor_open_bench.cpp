// Opening a 20 MB source file in the code editor workspace, offscreen: the read on a worker,
// the UTF-8 check, the new tab and its editor, until the window has painted; compared in the
// same run with `vim -u NONE -N -es -c q FILE` on the same file. The medians, the ratio and
// the machine's load are printed at the end.
//   code_editor_open_bench [--mb=file size] [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/utils/async.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"

namespace {

struct Source {
    QTemporaryDir dir;
    QString path;
    qint64 bytes = 0;
};
Source *g_source = nullptr;
bench_support::Results g_results;

void generate(Source &s, int mb) {
    static const char *names[] = {"render", "request", "handler", "status", "widget", "layout", "cursor", "session"};
    std::mt19937 rng(20241218);
    std::uniform_int_distribution<int> pick(0, 7), depth(0, 3);
    std::string out;
    out.reserve(size_t(mb) * 1048576 + 256);
    for (int i = 0; out.size() < size_t(mb) * 1048576; ++i) {
        const std::string a = names[pick(rng)], b = names[pick(rng)];
        out += "export function " + a + "_" + std::to_string(i) + "(" + b + ", options = {}) {\n";
        out.append(size_t(depth(rng)) * 2 + 2, ' ');
        out += "const " + b + "Value = options." + a + " ?? " + std::to_string(i % 977) + "; // é ✓\n";
        out += "  return " + b + "Value + " + b + ".length;\n}\n\n";
    }
    s.path = s.dir.filePath(QStringLiteral("big_source.js"));
    QFile f(s.path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the source file");
    f.write(out.data(), qint64(out.size()));
    s.bytes = qint64(out.size());
}

void BM_Workspace(benchmark::State &state) {
    std::vector<double> times;
    int chars = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto *screen = new CodeEditorScreen;
        screen->mutableState().showTerminal = false; // no shell in the measurement
        screen->resize(1100, 760);
        screen->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        QFuture<void> opened = screen->openLocalFile(g_source->path);
        if (!async::waitFor(opened, 120000) || !screen->state().active()) {
            state.SkipWithError("the file did not open");
            delete screen;
            return;
        }
        screen->repaint(); // paints the window with the new editor, offscreen
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        chars = screen->state().charCount();
        delete screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["chars"] = chars;
    g_results["workspace"] = {bench_support::median(times), chars};
}

void BM_Vim(benchmark::State &state) {
    const QString vim = QStandardPaths::findExecutable(QStringLiteral("vim"));
    if (vim.isEmpty()) return state.SkipWithError("vim not installed (scripts/install-deps.sh --bench)");
    const QStringList args = {QStringLiteral("-u"), QStringLiteral("NONE"), QStringLiteral("-N"), QStringLiteral("-es"),
                              QStringLiteral("-c"), QStringLiteral("q"),    g_source->path};
    bench_support::measure(state, g_results, "vim", [&] {
        const auto run = bench_support::runTool(vim, args);
        return run.exitCode == 0 ? int(g_source->bytes / 1024) : -1;
    });
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int mb = bench_support::intFlag(argc, argv, "mb", 20);
    const int iterations = bench_support::intFlag(argc, argv, "runs", 5);
    Source source;
    g_source = &source;
    generate(source, mb);
    auto tune = [iterations](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    tune(benchmark::RegisterBenchmark("code_editor/open_in_new_tab", BM_Workspace));
    tune(benchmark::RegisterBenchmark("code_editor/vim_open_quit", BM_Vim));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedian of the runs, %.1f MB file, load average %.2f on %d cores\n", double(source.bytes) / 1048576.0,
                bench_support::loadAverage(), QThread::idealThreadCount());
    bench_support::printRatio(g_results, "open in a new tab / vim -es -c q", "workspace", "vim");
    return 0;
}
