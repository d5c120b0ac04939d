// Appending the progress lines of a large import to the import and export dialogs' console:
// a native import of 1,000,000 rows logs about 20,000 lines, each shown as it arrives. The
// time per line must not grow with the lines already shown.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "presentation/screens/db_io/db_io_log_view.h"

namespace {

void appendLines(benchmark::State &state) {
    const int lines = int(state.range(0));
    for (auto _ : state) {
        DbIoLogView view(260, DbIoLogView::Colours::alerts);
        view.resize(480, 260);
        view.show();
        for (int i = 0; i < lines; ++i) {
            view.append(
                QStringLiteral("  [%1/1000000] INSERT INTO `big` (`id`, `code`, `name`, `amount`, `crea…").arg(i * 50 + 1));
            QCoreApplication::processEvents(); // each line arrives in an event loop turn of its own
        }
        benchmark::DoNotOptimize(view.count());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(appendLines)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
