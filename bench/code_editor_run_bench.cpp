// A run of the code editor's run sheet that prints 200,000 short lines, through runServer into
// the painted run log (which keeps the newest 1,000), offscreen, until the closing line is in;
// compared in the same run with `sh -c 'seq 1 200000' | tail -n 1000`. Besides the medians and
// their ratio it prints how often the log painted and the longest stall of the event loop, so
// the window's responsiveness is seen beside the speed.
//   code_editor_run_bench [--lines=N] [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "bench_support.h"
#include "core/utils/async.h"
#include "presentation/screens/code_editor/code_editor_run_log.h"
#include "presentation/screens/code_editor/code_editor_screen.h"

namespace {

int g_lines = 200000;
bench_support::Results g_results;
int g_paints = 0;
double g_stallMs = 0;

void BM_RunLog(benchmark::State &state) {
    QTemporaryDir project;
    std::vector<double> times;
    int kept = 0;
    const QString command = QStringLiteral("seq 1 ") + QString::number(g_lines);
    for (auto _ : state) {
        state.PauseTiming();
        auto *screen = new CodeEditorScreen;
        screen->resize(1100, 760);
        screen->mutableState().mode = EditorMode::local;
        screen->mutableState().showRunLog = true;
        screen->setLocalRoot(project.path());
        screen->show();
        QCoreApplication::processEvents();
        CodeEditorRunLog *view = screen->runLogView();
        const int paintsBefore = view->paintCount();
        // The longest time the event loop went without turning while the run lasted.
        QElapsedTimer tick;
        tick.start();
        double stall = 0;
        QTimer beat;
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            stall = std::max(stall, double(tick.nsecsElapsed()) / 1e6);
            tick.restart();
        });
        beat.start();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        QFuture<void> run = screen->runServer(command, project.path());
        if (!async::waitFor(run, 300000)) {
            state.SkipWithError("the run did not end");
            delete screen;
            return;
        }
        // Until the last frame has painted the closing line.
        while (view->framePending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        state.PauseTiming();
        beat.stop();
        kept = int(screen->state().runLog.size());
        g_paints = view->paintCount() - paintsBefore;
        g_stallMs = stall;
        delete screen;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["kept_lines"] = kept;
    g_results["run_log"] = {bench_support::median(times), kept};
}

void BM_ShellTail(benchmark::State &state) {
    const QString line = QStringLiteral("sh -c 'seq 1 %1' | tail -n 1000").arg(g_lines);
    bench_support::measure(state, g_results, "sh_tail", [&] {
        const auto run = bench_support::runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
        return run.exitCode == 0 ? int(run.out.count('\n')) : -1;
    });
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    g_lines = bench_support::intFlag(argc, argv, "lines", 200000);
    const int iterations = bench_support::intFlag(argc, argv, "runs", 5);
    auto tune = [iterations](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    tune(benchmark::RegisterBenchmark("code_editor/run_log_200k_lines", BM_RunLog));
    tune(benchmark::RegisterBenchmark("code_editor/sh_seq_tail", BM_ShellTail));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedian of the runs, %d lines, load average %.2f on %d cores\n", g_lines, bench_support::loadAverage(),
                QThread::idealThreadCount());
    bench_support::printRatio(g_results, "run log / sh seq | tail -n 1000", "run_log", "sh_tail");
    std::printf("  last run: the log painted %d times; longest event-loop stall %.1f ms\n", g_paints, g_stallMs);
    return 0;
}
