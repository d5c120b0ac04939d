// The JSON response viewer on a generated 20 MB body, compared on the same file with `jq .`
// (parse and pretty-print) and `jq '[paths] | length'` (walk every value). Steps of ours:
// opening the body (decode, count, pretty text, the large-body rule), the first screen of the
// tree (the viewer built and painted), the pretty text alone and one search keystroke; and the
// first frame of a body of the same size on one line that is not JSON (the text view), which has
// no peer and is printed on its own (the goal is 200 ms).
// After the benchmarks the medians and the ratios to jq are printed.
//   json_response_viewer_bench [--megabytes=M] [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "presentation/widgets/json_viewer/json_response_viewer.h"
#include "presentation/widgets/json_viewer/json_text_view.h"
#include "presentation/widgets/json_viewer/json_tree_view.h"
#include "presentation/widgets/json_viewer/json_view_model.h"
#include "bench_support.h"

using bench_support::median;

namespace {

struct Body {
    QTemporaryDir dir;
    QString path;
    QString text;
};
Body *g_body = nullptr;
std::map<std::string, double> g_results; // median milliseconds

const char *const kNames[] = {"alice", "bob", "carol", "dave", "erin", "frank", "grace", "heidi", "ivan", "judy"};
const char *const kCities[] = {"Jakarta", "Bandung", "Surabaya", "Medan", "Denpasar", "Yogyakarta"};

// An API-like answer: {"data": [users...], "meta": {...}} of about `bytes`.
std::string generate(qint64 bytes) {
    std::mt19937 rng(20240612);
    std::string out = "{\"data\":[";
    for (int i = 0; qint64(out.size()) < bytes; ++i) {
        if (i > 0) out += ',';
        const std::string name = kNames[rng() % 10];
        out += "{\"id\":" + std::to_string(i) + ",\"name\":\"" + name + " " + std::to_string(rng() % 10000) + "\",\"email\":\"" +
               name + std::to_string(i) + "@example.com\",\"active\":" + (rng() % 2 ? "true" : "false") +
               ",\"score\":" + std::to_string(double(rng() % 100000) / 100.0) + ",\"manager\":null,\"tags\":[\"t" +
               std::to_string(rng() % 50) + "\",\"t" + std::to_string(rng() % 50) + "\"],\"address\":{\"street\":\"Jl. " + name +
               " No. " + std::to_string(rng() % 300) + "\",\"city\":\"" + kCities[rng() % 6] + "\",\"zip\":\"" +
               std::to_string(10000 + rng() % 89999) + "\"},\"notes\":\"" + std::string(20 + rng() % 120, 'x') + "\"}";
    }
    out += "],\"meta\":{\"page\":1,\"total\":12345}}";
    return out;
}

template <typename F> void measure(benchmark::State &state, const std::string &name, F run) {
    bench_support::measureMs(state, g_results, name, run);
}

void BM_Open(benchmark::State &state) {
    measure(state, "open", [] {
        jsonview::JsonViewModel model;
        model.setBody(g_body->text);
        benchmark::DoNotOptimize(model.prettyText().size());
        return model.isJson();
    });
}

void BM_FirstScreen(benchmark::State &state) {
    measure(state, "first screen", [] {
        JsonResponseViewer viewer(g_body->text);
        viewer.resize(900, 700);
        viewer.show();
        QApplication::processEvents();
        const QPixmap shot = viewer.tree()->viewport()->grab();
        benchmark::DoNotOptimize(shot.width());
        return viewer.tree()->rows().size() > 1;
    });
}

void BM_OneLineFirstFrame(benchmark::State &state) {
    const QString oneLine(g_body->text.size(), QLatin1Char('x'));
    measure(state, "one-line first frame", [&] {
        JsonResponseViewer viewer(oneLine);
        viewer.resize(900, 700);
        viewer.show();
        QApplication::processEvents();
        const QPixmap shot = viewer.textView()->viewport()->grab();
        benchmark::DoNotOptimize(shot.width());
        return !viewer.model().isJson();
    });
}

void BM_PrettyText(benchmark::State &state) {
    jsonview::JsonViewModel model;
    model.setBody(g_body->text);
    measure(state, "pretty text", [&] {
        const std::string text = model.decoded()->dump(2);
        benchmark::DoNotOptimize(text.size());
        return !text.empty();
    });
}

void BM_SearchKeystroke(benchmark::State &state) {
    jsonview::JsonViewModel model;
    model.setBody(g_body->text);
    measure(state, "search keystroke", [&] {
        model.runSearch(QStringLiteral("grace 12"));
        benchmark::DoNotOptimize(model.matchCount());
        return true;
    });
}

bool runJq(const QStringList &args) {
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    if (jq.isEmpty()) return false;
    QProcess p;
    p.start(jq, args);
    if (!p.waitForStarted(10000)) return false;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        p.readAllStandardOutput();
    }
    p.readAllStandardOutput();
    return p.exitCode() == 0;
}

void BM_Jq(benchmark::State &state, QStringList args, const std::string &name) {
    args << g_body->path;
    measure(state, name, [&] { return runJq(args); });
}

void printRatios() {
    std::printf("\nmedian of the runs, body %.1f MB\n", double(g_body->text.toUtf8().size()) / 1048576.0);
    for (const auto &[name, ms] : g_results) std::printf("  %-28s %9.1f ms\n", name.c_str(), ms);
    auto row = [](const char *label, const std::string &ours, const std::string &other) {
        const auto a = g_results.find(ours), b = g_results.find(other);
        if (a == g_results.end() || b == g_results.end() || b->second <= 0) return (void)std::printf("  %-40s n/a\n", label);
        std::printf("  %-40s ratio %.2f\n", label, a->second / b->second);
    };
    row("open / jq .", "open", "jq .");
    row("first screen / jq .", "first screen", "jq .");
    row("pretty text / jq .", "pretty text", "jq .");
    row("search keystroke / jq [paths]|length", "search keystroke", "jq [paths]|length");
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = bench_support::intFlag(argc, argv, "megabytes", 20);
    const int runs = bench_support::intFlag(argc, argv, "runs", 5);
    Body body;
    g_body = &body;
    const std::string text = generate(qint64(megabytes) * 1024 * 1024);
    body.path = body.dir.filePath(QStringLiteral("body.json"));
    QFile f(body.path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size()))
        qFatal("cannot write the body");
    f.close();
    body.text = QString::fromStdString(text);

    auto tune = [runs](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(runs); };
    tune(benchmark::RegisterBenchmark("json_viewer/open", BM_Open));
    tune(benchmark::RegisterBenchmark("json_viewer/first_screen", BM_FirstScreen));
    tune(benchmark::RegisterBenchmark("json_viewer/one_line_first_frame", BM_OneLineFirstFrame));
    tune(benchmark::RegisterBenchmark("json_viewer/pretty_text", BM_PrettyText));
    tune(benchmark::RegisterBenchmark("json_viewer/search_keystroke", BM_SearchKeystroke));
    tune(benchmark::RegisterBenchmark("json_viewer/jq_pretty", BM_Jq, QStringList{"."}, std::string("jq .")));
    tune(benchmark::RegisterBenchmark("json_viewer/jq_paths", BM_Jq, QStringList{"[paths] | length"},
                                      std::string("jq [paths]|length")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
