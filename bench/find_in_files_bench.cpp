// Find in files over a generated project of 5,000 source-like files (about 200 MB), compared
// on the same tree and in the same run with `rg -n PATTERN DIR` and `grep -rn PATTERN DIR`.
// Every program runs a few times on a warm page cache; the median time is printed.
//   find_in_files_bench [files] [megabytes]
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
#include <random>
#include <vector>

#include "presentation/widgets/global_search_panel.h"

namespace {

const char *const kPattern = "PaletteBridgeTimeout";
constexpr int kRuns = 5;

const std::vector<std::string> kWords = {
    "const",   "auto",    "return",  "if",      "else",    "for",     "while",   "struct",  "class",   "void",
    "int",     "string",  "value",   "result",  "index",   "count",   "buffer",  "config",  "session", "request",
    "response", "handler", "error",  "status",  "update",  "render",  "widget",  "layout",  "import",  "export",
    "function", "async",  "await",   "public",  "private", "static",  "self",    "this",    "nullptr", "true",
    "false",   "query",   "table",   "column",  "cursor",  "stream",  "socket",  "timeout", "retry",   "cache"};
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
        if (i == at) out += kPattern;
        else out += kWords[size_t(word(rng))];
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

void generate(Tree &tree, int files, qint64 totalBytes) {
    std::mt19937 rng(20240611);
    const qint64 average = totalBytes / files;
    std::uniform_int_distribution<qint64> size(average / 4, average * 7 / 4);
    std::string text;
    for (int i = 0; i < files; ++i) {
        const QString folder = QStringLiteral("%1/pkg%2/mod%3").arg(tree.dir.path()).arg(i % 10).arg((i / 10) % 10);
        QDir().mkpath(folder);
        const qint64 target = size(rng);
        // About one file in fifty holds the pattern, a few times.
        const bool hasPattern = rng() % 50 == 0;
        text.clear();
        while (qint64(text.size()) < target) {
            const bool withPattern = hasPattern && rng() % 200 == 0;
            tree.patternLines += withPattern;
            appendLine(text, rng, withPattern);
        }
        QFile f(QStringLiteral("%1/file%2%3").arg(folder).arg(i).arg(QString::fromStdString(kExtensions[size_t(i) % kExtensions.size()])));
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the tree");
        f.write(text.data(), qint64(text.size()));
        tree.bytes += qint64(text.size());
    }
    tree.files = files;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs a program with its output read through a pipe (rg treats /dev/null specially) and
// returns the milliseconds and the number of output lines.
std::pair<double, int> runTool(const QString &program, const QStringList &args) {
    QProcess p;
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForStarted(10000)) return {-1, 0};
    QByteArray out;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        out += p.readAllStandardOutput();
    }
    out += p.readAllStandardOutput();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    return {ms, int(out.count('\n'))};
}

std::pair<double, int> timeTool(const QString &program, const QStringList &args) {
    std::vector<double> times;
    int lines = 0;
    runTool(program, args);  // warm-up
    for (int i = 0; i < kRuns; ++i) {
        auto [ms, n] = runTool(program, args);
        if (ms < 0) return {-1, 0};
        times.push_back(ms);
        lines = n;
    }
    return {median(times), lines};
}

std::pair<double, int> timeOurs(const GlobalSearchParams &params) {
    std::vector<double> times;
    int matches = 0;
    runGlobalSearch(params);  // warm-up
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        const GlobalSearchOutcome outcome = runGlobalSearch(params);
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        matches = 0;
        for (const auto &f : outcome.files) matches += int(f.matches.size());
    }
    return {median(times), matches};
}

void printRow(const char *name, std::pair<double, int> r, double ours) {
    if (r.first < 0) {
        std::printf("%-34s  not available\n", name);
        return;
    }
    std::printf("%-34s %9.1f ms  %7d hits   ours/this = %.2f\n", name, r.first, r.second, ours / r.first);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 5000;
    const qint64 megabytes = argc > 2 ? std::atoll(argv[2]) : 200;

    Tree tree;
    QElapsedTimer gen;
    gen.start();
    generate(tree, files, megabytes * 1024 * 1024);
    std::printf("tree: %d files, %.1f MB, %d pattern lines, generated in %.1f s, %d threads\n", tree.files,
                double(tree.bytes) / 1048576.0, tree.patternLines, double(gen.elapsed()) / 1000.0,
                QThread::idealThreadCount());

    GlobalSearchParams params;
    params.rootPath = tree.dir.path();
    params.query = QString::fromLatin1(kPattern);
    params.caseSensitive = true;
    const auto ours = timeOurs(params);
    params.caseSensitive = false;
    const auto oursFolded = timeOurs(params);

    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    const auto rgTime = rg.isEmpty() ? std::pair<double, int>{-1, 0}
                                     : timeTool(rg, {"-n", kPattern, tree.dir.path()});
    const auto rgFolded = rg.isEmpty() ? std::pair<double, int>{-1, 0}
                                       : timeTool(rg, {"-n", "-i", kPattern, tree.dir.path()});
    const auto grepTime = grep.isEmpty() ? std::pair<double, int>{-1, 0}
                                         : timeTool(grep, {"-rn", kPattern, tree.dir.path()});

    std::printf("\nmedian of %d warm runs, literal \"%s\"\n", kRuns, kPattern);
    std::printf("%-34s %9.1f ms  %7d hits\n", "ours (match case)", ours.first, ours.second);
    printRow("rg -n PATTERN DIR", rgTime, ours.first);
    printRow("grep -rn PATTERN DIR", grepTime, ours.first);
    std::printf("%-34s %9.1f ms  %7d hits\n", "ours (case folded, panel default)", oursFolded.first, oursFolded.second);
    printRow("rg -n -i PATTERN DIR", rgFolded, oursFolded.first);
    return 0;
}
