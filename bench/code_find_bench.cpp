// The find bar's engine on a 1 MB text: counting the matches of a literal and of a regular
// expression, and replacing all of them, compared on the same text written to a file with
// `rg --count-matches` and `sed -E 's/…/…/g'` in the same run. The medians, the ratios and the
// machine's load are printed at the end.
//   code_find_bench [--kb=text size] [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "presentation/widgets/code_editor_control/code_find_engine.h"

namespace {

const std::vector<std::string> kWords = {"const",   "value",   "result", "index",   "count",   "buffer", "config",
                                         "request", "handler", "status", "render",  "widget",  "layout", "cursor",
                                         "Session", "Timeout", "Retry",  "Request", "Handler", "cache",  "query"};

struct Text {
    QTemporaryDir dir;
    QString text;
    QString path;
};
Text *g_text = nullptr;
bench_support::Results g_results;

struct Query {
    const char *name;
    const char *pattern; // as rg and sed -E read it, and the bar with Regex on
    bool regex;
};
const Query kQueries[] = {
    {"literal", "value", false},
    {"regex", "[A-Z][a-z]+(Timeout|Retry)", true},
};

void generate(Text &t, int kb) {
    std::mt19937 rng(20240613);
    std::uniform_int_distribution<int> word(0, int(kWords.size()) - 1), words(3, 10), indent(0, 3);
    std::string s;
    while (int(s.size()) < kb * 1024) {
        s.append(size_t(indent(rng)) * 4, ' ');
        for (int i = 0, n = words(rng); i < n; ++i) s += kWords[size_t(word(rng))] + (i % 3 == 2 ? "(" : i % 5 == 4 ? "" : " ");
        s += ");\n";
    }
    t.text = QString::fromStdString(s);
    t.path = t.dir.filePath(QStringLiteral("text.txt"));
    QFile f(t.path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the text");
    f.write(s.data(), qint64(s.size()));
}

FindOptions optionsOf(const Query &q) { return FindOptions{true, false, q.regex}; }

void BM_Count(benchmark::State &state, const Query &q) {
    bench_support::measure(state, g_results, std::string("count ") + q.name, [&] {
        const code_find::Outcome out = code_find::findMatches(g_text->text, QString::fromLatin1(q.pattern), optionsOf(q));
        return out.ok ? int(out.matches.size()) : -1;
    });
}

void BM_ReplaceAll(benchmark::State &state, const Query &q) {
    bench_support::measure(state, g_results, std::string("replace ") + q.name, [&] {
        const code_find::Outcome out = code_find::findMatches(g_text->text, QString::fromLatin1(q.pattern), optionsOf(q));
        const QString replaced = code_find::replaceAll(g_text->text, out.matches, QStringLiteral("X"));
        return out.ok ? int(replaced.size()) : -1;
    });
}

void BM_Rg(benchmark::State &state, const Query &q) {
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    if (rg.isEmpty()) return state.SkipWithError("rg not installed");
    QStringList args = {QStringLiteral("--count-matches")};
    if (!q.regex) args << QStringLiteral("-F");
    args << QString::fromLatin1(q.pattern) << g_text->path;
    bench_support::measure(state, g_results, std::string("rg ") + q.name,
                           [&] { return bench_support::runTool(rg, args).out.trimmed().toInt(); });
}

void BM_Sed(benchmark::State &state, const Query &q) {
    const QString sed = QStandardPaths::findExecutable(QStringLiteral("sed"));
    if (sed.isEmpty()) return state.SkipWithError("sed not installed");
    const QStringList args = {QStringLiteral("-E"), QStringLiteral("s/%1/X/g").arg(QString::fromLatin1(q.pattern)), g_text->path};
    bench_support::measure(state, g_results, std::string("sed ") + q.name,
                           [&] { return int(QString::fromUtf8(bench_support::runTool(sed, args).out).size()); });
}

void printRatios() {
    std::printf("\nmedian of the warm runs, %.2f MB of text, load average %.2f on %d cores\n",
                double(g_text->text.size()) / 1048576.0, bench_support::loadAverage(), QThread::idealThreadCount());
    for (const Query &q : kQueries) {
        bench_support::printRatio(g_results, std::string("count ") + q.name + " / rg --count-matches",
                                  std::string("count ") + q.name, std::string("rg ") + q.name);
        bench_support::printRatio(g_results, std::string("replace all ") + q.name + " / sed -E", std::string("replace ") + q.name,
                                  std::string("sed ") + q.name);
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int kb = bench_support::intFlag(argc, argv, "kb", 1024);
    const int iterations = bench_support::intFlag(argc, argv, "runs", 10);
    Text text;
    g_text = &text;
    generate(text, kb);
    auto tune = [iterations](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    for (const Query &q : kQueries) {
        const std::string n = q.name;
        tune(benchmark::RegisterBenchmark(("code_find/count_" + n).c_str(), BM_Count, q));
        tune(benchmark::RegisterBenchmark(("code_find/rg_count_" + n).c_str(), BM_Rg, q));
        tune(benchmark::RegisterBenchmark(("code_find/replace_all_" + n).c_str(), BM_ReplaceAll, q));
        tune(benchmark::RegisterBenchmark(("code_find/sed_" + n).c_str(), BM_Sed, q));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
