// Find in files over a generated project of 5,000 source-like files (about 200 MB), compared
// on the same tree, pattern and run with `rg -n PATTERN DIR` and `grep -rn PATTERN DIR`.
// Every iteration runs on a warm page cache; after the benchmarks the medians and the ratios
// to ripgrep and grep are printed.
//   find_in_files_bench [--files=N] [--megabytes=M] [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "presentation/widgets/global_search_panel.h"
#include "bench_support.h"

using bench_support::median;

namespace {

const char *const kPattern = "PaletteBridgeTimeout";

const std::vector<std::string> kWords = {
    "const",    "auto",    "return", "if",     "else",    "for",    "while",  "struct",  "class",   "void",
    "int",      "string",  "value",  "result", "index",   "count",  "buffer", "config",  "session", "request",
    "response", "handler", "error",  "status", "update",  "render", "widget", "layout",  "import",  "export",
    "function", "async",   "await",  "public", "private", "static", "self",   "this",    "nullptr", "true",
    "false",    "query",   "table",  "column", "cursor",  "stream", "socket", "timeout", "retry",   "cache"};
const std::vector<std::string> kExtensions = {".cpp", ".h", ".js", ".ts", ".py", ".go", ".rs", ".java", ".md", ".txt"};

// A line of code-like text: indentation, identifiers, punctuation, sometimes a comment.
void appendLine(std::string &out, std::mt19937 &rng, bool withPattern) {
    std::uniform_int_distribution<int> indent(0, 4), words(3, 12), word(0, int(kWords.size()) - 1), punct(0, 9);
    static const char *const kPunct[] = {" = ", "(", ")", ", ", ".", "->", " + ", "; ", "::", " {"};
    out.append(size_t(indent(rng)) * 4, ' ');
    if (punct(rng) == 0) out += "// ";
    const int n = words(rng);
    const int at = withPattern ? std::uniform_int_distribution<int>(0, n - 1)(rng) : -1;
    for (int i = 0; i < n; ++i) {
        if (i == at)
            out += kPattern;
        else
            out += kWords[size_t(word(rng))];
        if (punct(rng) < 3) out += std::to_string(rng() % 1000);
        out += kPunct[punct(rng)];
    }
    out += '\n';
}

struct Tree {
    QTemporaryDir dir;
    qint64 bytes = 0;
    int files = 0;
    int patternLines = 0;
};

Tree *g_tree = nullptr;
// Median milliseconds and hits of each benchmark, filled as they run.
std::map<std::string, std::pair<double, int>> g_results;

void generate(Tree &tree, int files, qint64 totalBytes) {
    std::mt19937 rng(20240611);
    const qint64 average = totalBytes / files;
    std::uniform_int_distribution<qint64> size(average / 4, average * 7 / 4);
    std::string text;
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/pkg%2/mod%3").arg(tree.dir.path()).arg(i % 10).arg((i / 10) % 10);
        QDir().mkpath(folder);
        const qint64 target = size(rng);
        const bool hasPattern = rng() % 50 == 0; // about one file in fifty, a few times each
        text.clear();
        while (qint64(text.size()) < target) {
            const bool withPattern = hasPattern && rng() % 200 == 0;
            tree.patternLines += withPattern;
            appendLine(text, rng, withPattern);
        }
        QFile f(QStringLiteral("%1/file%2%3")
                    .arg(folder)
                    .arg(i)
                    .arg(QString::fromStdString(kExtensions[size_t(i) % kExtensions.size()])));
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the tree");
        f.write(text.data(), qint64(text.size()));
        tree.bytes += qint64(text.size());
    }
    tree.files = files;
}

// Runs a program with its output read through a pipe (rg treats /dev/null specially) and
// returns the number of output lines, or -1 when it cannot start.
int runTool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) return -1;
    QByteArray out;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    return int(out.count('\n'));
}

template <typename F> void measure(benchmark::State &state, const std::string &name, F run) {
    std::vector<double> times;
    int hits = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        hits = run();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (hits < 0) {
            state.SkipWithError("program not available");
            return;
        }
    }
    state.counters["hits"] = hits;
    g_results[name] = {median(times), hits};
}

void BM_Ours(benchmark::State &state, bool caseSensitive) {
    GlobalSearchParams params;
    params.rootPath = g_tree->dir.path();
    params.query = QString::fromLatin1(kPattern);
    params.caseSensitive = caseSensitive;
    runGlobalSearch(params); // warm-up
    measure(state, caseSensitive ? "ours" : "ours -i", [&] {
        int matches = 0;
        for (const auto &f : runGlobalSearch(params).files) matches += int(f.matches.size());
        return matches;
    });
}

void BM_Tool(benchmark::State &state, const char *program, QStringList flags, const std::string &name) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
    if (path.isEmpty()) {
        state.SkipWithError("program not installed");
        return;
    }
    const QStringList args = flags << QString::fromLatin1(kPattern) << g_tree->dir.path();
    runTool(path, args); // warm-up
    measure(state, name, [&] { return runTool(path, args); });
}

void printRatios() {
    std::printf("\nmedian of the warm runs, literal \"%s\", %d files, %.1f MB, %d threads\n", kPattern, g_tree->files,
                double(g_tree->bytes) / 1048576.0, QThread::idealThreadCount());
    auto row = [](const char *label, const std::string &ours, const std::string &other) {
        const auto a = g_results.find(ours), b = g_results.find(other);
        if (a == g_results.end() || b == g_results.end() || b->second.first <= 0) {
            std::printf("  %-34s n/a\n", label);
            return;
        }
        std::printf("  %-34s %8.1f ms vs %8.1f ms  ratio %.2f  (hits %d / %d)\n", label, a->second.first, b->second.first,
                    a->second.first / b->second.first, a->second.second, b->second.second);
    };
    row("ours / rg -n", "ours", "rg -n");
    row("ours / grep -rn", "ours", "grep -rn");
    row("ours -i / rg -n -i", "ours -i", "rg -n -i");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int files = bench_support::intFlag(argc, argv, "files", 5000);
    const int megabytes = bench_support::intFlag(argc, argv, "megabytes", 200);
    Tree tree;
    g_tree = &tree;
    QElapsedTimer gen;
    gen.start();
    generate(tree, files, qint64(megabytes) * 1024 * 1024);
    std::printf("tree: %d files, %.1f MB, %d pattern lines, generated in %.1f s\n", tree.files, double(tree.bytes) / 1048576.0,
                tree.patternLines, double(gen.elapsed()) / 1000.0);

    const int iterations = bench_support::intFlag(argc, argv, "runs", 5);
    auto tune = [iterations](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    tune(benchmark::RegisterBenchmark("find_in_files/ours_match_case", BM_Ours, true));
    tune(benchmark::RegisterBenchmark("find_in_files/rg_n", BM_Tool, "rg", QStringList{"-n"}, std::string("rg -n")));
    tune(benchmark::RegisterBenchmark("find_in_files/grep_rn", BM_Tool, "grep", QStringList{"-rn"}, std::string("grep -rn")));
    tune(benchmark::RegisterBenchmark("find_in_files/ours_case_folded", BM_Ours, false));
    tune(benchmark::RegisterBenchmark("find_in_files/rg_n_i", BM_Tool, "rg", QStringList{"-n", "-i"}, std::string("rg -n -i")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
