// The git client's full reload plus one paint of the 800-row graph, on a repository generated
// here (20,000 tracked files, 2,000 of them modified, 500 untracked; 5,000 commits on 20
// branches with merges), against, in the same run, the same git commands back to back in one
// `sh` script, and `git log --graph --all --date-order -n 800` (git's own lane layout).
// After the benchmarks the medians and both ratios are printed.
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

#include "core/utils/async.h"
#include "domain/services/git/git_client_screen_state.h"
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
std::map<std::string, double> g_medians;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_Ours(benchmark::State &st) {
    QuietView view;
    std::vector<double> times, reloads;
    int rows = 0;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        GitClientScreenState state(&view);
        state.repoPath = g_repo->path;
        state.gitDir = g_repo->path + "/.git";
        async::waitFor(state.reload(), 600000);
        reloads.push_back(double(t.nsecsElapsed()) / 1e6);
        const GitGraphPainter painter(&state.commits, state.commitsVersion, &state.rowOfHash, state.selectedCommit,
                                      state.headHash, Qt::white);
        // As the graph view paints: a window-high viewport over the column (every row is drawn,
        // the device clips). A 37,000-pixel-high image would measure its own allocation instead.
        QImage image(GitGraphPainter::columnWidth(state.laneCount), 900, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        painter.paint(p, QSizeF(image.width(), 46.0 * double(state.commits.size())));
        p.end();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        rows = int(state.commits.size());
        st.counters["files"] = double(state.files.size());
    }
    st.counters["rows"] = rows;
    g_medians["ours"] = median(times);
    g_medians["ours_reload"] = median(reloads);
}

void BM_Script(benchmark::State &st, std::string key, QString script) {
    std::vector<double> times;
    for (auto _ : st) {
        QElapsedTimer t;
        t.start();
        const ProcessResult r = sh(script, g_repo->path);
        benchmark::DoNotOptimize(r.stdOut.size());
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    g_medians[key] = median(times);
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
    const auto tune = [runs](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(runs);
    };
    tune(benchmark::RegisterBenchmark("git_reload/ours_reload_and_paint", BM_Ours));
    tune(benchmark::RegisterBenchmark("git_reload/sh_same_commands", BM_Script, std::string("sh"), same));
    tune(benchmark::RegisterBenchmark("git_reload/git_log_graph", BM_Script, std::string("graph"),
                                      QStringLiteral("git log --graph --all --date-order -n 800 >/dev/null")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ours = g_medians["ours"];
    std::printf("\nmedians: ours %.1f ms (reload %.1f ms, paint %.1f ms), same commands in sh %.1f ms, git log --graph %.1f ms\n",
                ours, g_medians["ours_reload"], ours - g_medians["ours_reload"], g_medians["sh"], g_medians["graph"]);
    if (g_medians["sh"] > 0) std::printf("ratio ours / sh commands: %.2f\n", ours / g_medians["sh"]);
    if (g_medians["graph"] > 0) std::printf("ratio ours / git log --graph: %.2f\n", ours / g_medians["graph"]);
    return 0;
}
