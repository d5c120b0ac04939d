// The git client's full reload plus one paint of the 800-row graph, on a repository generated
// here (20,000 tracked files, 2,000 of them modified, 500 untracked; 5,000 commits on 20
// branches with merges), against, in the same run, the same git commands back to back in one
// `sh` script, and `git log --graph --all --date-order -n 800` (git's own lane layout), the
// three in alternated rounds. Then the log's parse, the lane pass and the status parse alone.
// After the benchmarks the medians and the median per-round ratios are printed.
//   git_reload_bench [--files=N] [--commits=N] [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_parse.h"
#include "platform/process_runner.h"
#include "presentation/screens/git_client/git_graph_painter.h"

namespace {

struct QuietView : GitClientView {
    bool isShown() const override { return true; }
    void snack(const QString &, bool) override {}
    QFuture<std::optional<bool>> confirm(const QString &, const QString &, const QString &, bool) override {
        return async::ready(std::optional<bool>(false));
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(std::optional<QString>()); }
};

ProcessResult sh(const QString &script, const QString &cwd, const QByteArray &input = {}) {
    ProcessOptions o;
    o.workingDirectory = cwd;
    o.standardInput = input;
    o.timeoutMs = 600000;
    return ProcessRunner::runSync(QStringLiteral("sh"), {QStringLiteral("-c"), script}, o);
}

// A fast-import stream: one commit of every file, then commits spread over 20 branches with
// a merge into main every 250 commits.
QByteArray importStream(int files, int commits) {
    QByteArray s;
    s.reserve(files * 80 + commits * 200);
    const auto data = [&s](const QByteArray &bytes) { s += "data " + QByteArray::number(bytes.size()) + "\n" + bytes + "\n"; };
    qint64 time = 1600000000;
    s += "commit refs/heads/main\nmark :1\ncommitter Bench <b@wrenfold.invalid> " + QByteArray::number(time) + " +0000\n";
    data("Initial tree");
    for (int i = 0; i < files; ++i) {
        s += "M 100644 inline src/d" + QByteArray::number(i / 200) + "/file" + QByteArray::number(i) + ".txt\n";
        data("file " + QByteArray::number(i) + "\nsecond line\n");
    }
    s += "\n";
    std::vector<int> tip(20, 1);
    std::vector<bool> started(20, false);
    int mark = 1;
    for (int k = 0; k < commits; ++k) {
        const int b = k % 20;
        const QByteArray ref = b == 0 ? QByteArray("refs/heads/main") : "refs/heads/branch" + QByteArray::number(b);
        s += "commit " + ref + "\nmark :" + QByteArray::number(++mark) + "\ncommitter Bench <b@wrenfold.invalid> " +
             QByteArray::number(++time) + " +0000\n";
        data("Change " + QByteArray::number(k) + " on " + ref);
        if (!started[size_t(b)]) s += "from :1\n";
        started[size_t(b)] = true;
        const bool merge = b == 0 && k > 0 && k % 250 == 0;
        const int from = (k / 250) % 19 + 1;
        if (merge && started[size_t(from)]) s += "merge :" + QByteArray::number(tip[size_t(from)]) + "\n";
        s += "M 100644 inline log/branch" + QByteArray::number(b) + ".txt\n";
        data("entry " + QByteArray::number(k) + "\n");
        s += "\n";
        tip[size_t(b)] = mark;
    }
    return s;
}

struct Repo {
    QTemporaryDir dir;
    QString path;
};

void generate(Repo &repo, int files, int commits) {
    repo.path = repo.dir.path();
    sh("git init -q -b main . && git config user.name Bench && git config user.email b@wrenfold.invalid", repo.path);
    const ProcessResult imported = sh("git fast-import --quiet", repo.path, importStream(files, commits));
    if (!imported.ok()) std::fprintf(stderr, "fast-import: %s\n", qPrintable(imported.stdErr));
    sh("git checkout -q -f main", repo.path);
    for (int i = 0; i < files && i < 2000 * 10; i += 10) {
        QFile f(repo.path + "/src/d" + QString::number(i / 200) + "/file" + QString::number(i) + ".txt");
        if (f.open(QIODevice::Append)) f.write("modified\n");
    }
    QDir().mkpath(repo.path + "/untracked");
    for (int i = 0; i < 500; ++i) {
        QFile f(repo.path + "/untracked/new" + QString::number(i) + ".txt");
        if (f.open(QIODevice::WriteOnly)) f.write("new\n");
    }
}

Repo *g_repo = nullptr;
bench_support::Alternation g_alt;
std::map<std::string, double> g_parts;

// One reload and paint; its milliseconds (the reload alone under "ours_reload").
double oursOnce() {
    QuietView view;
    QElapsedTimer t;
    t.start();
    GitClientScreenState state(&view);
    state.repoPath = g_repo->path;
    state.gitDir = g_repo->path + "/.git";
    if (!async::waitFor(state.reload(), 600000)) return -1;
    const double reload = double(t.nsecsElapsed()) / 1e6;
    const GitGraphPainter painter(&state.commits, state.commitsVersion, &state.rowOfHash, state.selectedCommit, state.headHash,
                                  Qt::white);
    // As the graph view paints: a window-high viewport over the column (every row is drawn,
    // the device clips). A 37,000-pixel-high image would measure its own allocation instead.
    QImage image(GitGraphPainter::columnWidth(state.laneCount), 900, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(p, QSizeF(image.width(), 46.0 * double(state.commits.size())));
    p.end();
    g_alt.times["ours_reload_all"].push_back(reload);
    return double(t.nsecsElapsed()) / 1e6;
}

double scriptOnce(const QString &script) {
    QElapsedTimer t;
    t.start();
    const ProcessResult r = sh(script, g_repo->path);
    benchmark::DoNotOptimize(r.stdOut.size());
    return r.exitCode < 0 ? -1 : double(t.nsecsElapsed()) / 1e6;
}

void BM_Alternated(benchmark::State &st, QString same, QString graph) {
    bench_support::alternate(st, g_alt,
                             {{"ours", oursOnce}, {"sh", [same] { return scriptOnce(same); }}, {"graph", [graph] { return scriptOnce(graph); }}});
}

// Where the reload's own time goes: the log's parse and the lane pass over the same answer.
void BM_ParseAndLanes(benchmark::State &st) {
    const ProcessResult log =
        sh("git log --date-order -n 800 --decorate=full --no-color --no-show-signature "
           "'--pretty=format:%H%x1f%P%x1f%an%x1f%ar%x1f%aI%x1f%s%x1f%D' --all",
           g_repo->path);
    const ProcessResult status = sh("git status --porcelain -z", g_repo->path);
    std::vector<double> parse, lanes, statusParse;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        QList<Commit> commits = GitParse::parseLog(log.stdOut);
        parse.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const GitParse::GraphLayout g = GitParse::layoutGraph(commits);
        benchmark::DoNotOptimize(g.laneCount);
        lanes.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        benchmark::DoNotOptimize(GitParse::parseStatusZ(status.stdOut).size());
        statusParse.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    g_parts["parse"] = bench_support::median(parse);
    g_parts["lanes"] = bench_support::median(lanes);
    g_parts["status"] = bench_support::median(statusParse);
}

int intFlag(int &argc, char **argv, const char *name, int def) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            const int v = std::atoi(argv[i] + prefix.size());
            for (int j = i; j < argc - 1; ++j) argv[j] = argv[j + 1];
            --argc;
            return v;
        }
    return def;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = intFlag(argc, argv, "files", 20000);
    const int commits = intFlag(argc, argv, "commits", 5000);
    const int runs = intFlag(argc, argv, "runs", 5);
    Repo repo;
    g_repo = &repo;
    QElapsedTimer gen;
    gen.start();
    generate(repo, files, commits);
    std::printf("repository: %d files, %d commits, generated in %.1f s\n", files, commits, double(gen.elapsed()) / 1000.0);

    const QString same = QStringLiteral(
        "git status --porcelain -z >/dev/null; git rev-parse --abbrev-ref HEAD >/dev/null; git rev-parse HEAD >/dev/null; "
        "git for-each-ref --sort=-committerdate '--format=%(refname:short)' refs/heads >/dev/null; "
        "git for-each-ref '--format=%(refname:short)' refs/remotes >/dev/null; "
        "git for-each-ref --sort=-creatordate '--format=%(refname:short)' refs/tags >/dev/null; "
        "git rev-list --left-right --count '@{u}...HEAD' >/dev/null 2>&1; git stash list '--format=%gd: %s' >/dev/null; "
        "git log --date-order -n 800 --decorate=full --no-color --no-show-signature "
        "'--pretty=format:%H%x1f%P%x1f%an%x1f%ar%x1f%aI%x1f%s%x1f%D' --all >/dev/null");
    const QString graph = QStringLiteral("git log --graph --all --date-order -n 800 >/dev/null");
    // One warm-up round (not kept), then `runs` rounds of the three sides in turn.
    benchmark::RegisterBenchmark("git_reload/alternated_ours_sh_graph", BM_Alternated, same, graph)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(runs + 1);
    benchmark::RegisterBenchmark("git_reload/parse_and_lanes", BM_ParseAndLanes)->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_alt.times["ours_reload"] = std::vector<double>(g_alt.times["ours_reload_all"].begin() + 1, g_alt.times["ours_reload_all"].end());
    std::printf("\nmedians over alternated rounds: ours %.1f ms (reload %.1f ms), same commands in sh %.1f ms, git log --graph %.1f ms\n",
                g_alt.medianOf("ours"), g_alt.medianOf("ours_reload"), g_alt.medianOf("sh"), g_alt.medianOf("graph"));
    std::printf("inside the reload: log parse %.2f ms, lane pass %.2f ms, status parse %.2f ms\n", g_parts["parse"], g_parts["lanes"],
                g_parts["status"]);
    bench_support::printAlternated(g_alt, "reload and paint vs the same commands in sh", "ours", "sh");
    bench_support::printAlternated(g_alt, "reload alone vs the same commands in sh", "ours_reload", "sh");
    bench_support::printAlternated(g_alt, "reload and paint vs git log --graph", "ours", "graph");
    return 0;
}
