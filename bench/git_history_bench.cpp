// The git client's blame and history views, on a repository generated here: a 4,000-line file
// touched by 200 commits of five authors, and 900 commits on four branches with merges. Side by
// side in one run:
// - blame: from showBlame to the painted blame dialog (offscreen), against
//   `git blame --line-porcelain` of the same file alone;
// - history: the 800-row log read, laid out, the history view built and first painted, against
//   `git log --graph --oneline --all -n 800`, the command line's view of the same history.
// Each pair runs in alternated rounds; after the benchmarks the medians and the median
// per-round ratios are printed.
//   git_history_bench [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_history_actions.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "presentation/providers/app_stores.h"
#include "presentation/screens/git_client/git_client_screen.h"
#include "presentation/screens/git_client/git_history_dialogs.h"
#include "presentation/screens/git_client/git_history_view.h"
#include "presentation/screens/git_client/git_staging_panel.h"

namespace {


constexpr int kLines = 4000;
constexpr int kBlameCommits = 200;
constexpr int kHistoryCommits = 900;

struct QuietView : GitClientView {
    bool isShown() const override { return true; }
    void snack(const QString &, bool) override {}
    QFuture<std::optional<bool>> confirm(const QString &, const QString &, const QString &, bool) override {
        return async::ready(std::optional<bool>(false));
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(std::optional<QString>()); }
};

// One fast-import stream: the big file's 200 versions on main (each rewrites 20 lines spread over
// the file), then commits on main and three branches with a merge into main every 60.
QByteArray importStream() {
    static const char *authors[] = {"Ada Byron", "Bo Dahl", "Grace Hopper", "Alan Kay", "Edsger Dijkstra"};
    QByteArray s;
    qint64 time = 1600000000;
    int mark = 0;
    QList<QByteArray> lines;
    for (int i = 0; i < kLines; ++i) lines << "int value" + QByteArray::number(i) + " = " + QByteArray::number(i) + ";";
    const auto data = [&s](const QByteArray &bytes) { s += "data " + QByteArray::number(bytes.size()) + "\n" + bytes + "\n"; };
    const auto head = [&](const QByteArray &ref, int k) {
        const QByteArray who = authors[k % 5];
        const QByteArray when = QByteArray::number(++time);
        s += "commit " + ref + "\nmark :" + QByteArray::number(++mark) + "\nauthor " + who + " <a@wrenfold.invalid> " + when +
             " +0000\ncommitter " + who + " <a@wrenfold.invalid> " + when + " +0000\n";
    };
    int mainTip = 0;
    for (int k = 0; k < kBlameCommits; ++k) {
        for (int j = 0; j < 20 && k > 0; ++j) {
            const int at = (k * 37 + j * 199) % kLines;
            lines[at] = "int value" + QByteArray::number(at) + " = " + QByteArray::number(k * 1000 + j) + ";";
        }
        head("refs/heads/main", k);
        data("Blame change " + QByteArray::number(k));
        if (mainTip) s += "from :" + QByteArray::number(mainTip) + "\n";
        s += "M 100644 inline src/big.c\n";
        data(lines.join('\n') + '\n');
        s += "\n";
        mainTip = mark;
    }
    int tips[4] = {mainTip, 0, 0, 0};
    for (int k = 0; k < kHistoryCommits - kBlameCommits; ++k) {
        const int b = k % 4;
        const QByteArray ref = b == 0 ? QByteArray("refs/heads/main") : "refs/heads/topic" + QByteArray::number(b);
        head(ref, k);
        data("History change " + QByteArray::number(k) + " on " + ref);
        s += "from :" + QByteArray::number(tips[b] ? tips[b] : mainTip) + "\n";
        if (b == 0 && k % 60 == 0 && k > 0 && tips[k / 60 % 3 + 1]) s += "merge :" + QByteArray::number(tips[k / 60 % 3 + 1]) + "\n";
        s += "M 100644 inline log/b" + QByteArray::number(b) + ".txt\n";
        data("entry " + QByteArray::number(k) + "\n");
        s += "\n";
        tips[b] = mark;
    }
    return s;
}

ProcessResult gitIn(const QString &dir, const QStringList &args, const QByteArray &input = {}) {
    ProcessOptions o;
    o.workingDirectory = dir;
    o.standardInput = input;
    o.timeoutMs = 600000;
    return ProcessRunner::runSync(QStringLiteral("git"), args, o);
}

QTemporaryDir *g_dir = nullptr;
GitClientScreen *g_screen = nullptr;

bench_support::Alternation g_alt;

// Each side's milliseconds, or -1 when it failed.
template <typename F> double timed(F run) {
    QElapsedTimer t;
    t.start();
    if (!run()) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

bool blameOurs() {
    // The blame ends when its dialog closes: the run lasts until the dialog is up.
    const QFuture<void> shown = g_screen->history().showBlame(QStringLiteral("src/big.c"));
    GitBlameDialog *dialog = nullptr;
    QElapsedTimer limit;
    limit.start();
    while (!dialog && !shown.isFinished() && limit.elapsed() < 600000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        for (GitBlameDialog *d : g_screen->findChildren<GitBlameDialog *>())
            if (d->isVisible()) dialog = d;
    }
    if (!dialog || !dialog->canvas()) return false;
    const QImage painted = dialog->grab().toImage();
    benchmark::DoNotOptimize(painted.width());
    const bool rows = dialog->canvas()->rowCount() > 0;
    dialog->close();
    async::waitFor(shown, 10000);
    return rows;
}

bool blameGit() {
    const auto r = bench_support::runTool(QStringLiteral("git"), {QStringLiteral("-C"), g_dir->path(), QStringLiteral("blame"),
                                                                   QStringLiteral("--line-porcelain"), QStringLiteral("--"),
                                                                   QStringLiteral("src/big.c")});
    return r.exitCode == 0 && r.out.count("\n\t") > 0;
}

bool historyOurs(GitClientScreenState &state) {
    async::waitFor(state.loadCommits(), 600000);
    state.selectedCommit = state.commits.isEmpty() ? QString() : state.commits.first().hash;
    GitHistoryView page(state, g_screen->history());
    page.resize(900, 760);
    const QImage painted = page.grab().toImage();
    benchmark::DoNotOptimize(painted.width());
    return page.graph()->rowCount() > 0;
}

bool historyGit() {
    const auto r = bench_support::runTool(QStringLiteral("git"), {QStringLiteral("-C"), g_dir->path(), QStringLiteral("log"),
                                                                   QStringLiteral("--graph"), QStringLiteral("--oneline"),
                                                                   QStringLiteral("--all"), QStringLiteral("-n"), QStringLiteral("800")});
    return r.exitCode == 0 && r.out.count('\n') > 0;
}

void BM_Blame(benchmark::State &st) {
    bench_support::alternate(st, g_alt,
                             {{"blame_ours", [] {
                                   const double ms = timed(blameOurs);
                                   // The closed dialogs go away between runs, not within one.
                                   QApplication::processEvents();
                                   return ms;
                               }},
                              {"blame_git", [] { return timed(blameGit); }}});
}

void BM_History(benchmark::State &st) {
    QuietView view;
    GitClientScreenState state(&view);
    state.repoPath = g_dir->path();
    state.gitDir = g_dir->path() + QStringLiteral("/.git");
    // The view reads the branch list for its filter and HEAD for the bold row; those stay loaded.
    async::waitFor(state.loadBranches(), 600000);
    bench_support::alternate(st, g_alt,
                             {{"history_ours", [&state] { return timed([&state] { return historyOurs(state); }); }},
                              {"history_git", [] { return timed(historyGit); }}});
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir prefs;
    Preferences::setInstanceFile(QDir(prefs.path()).filePath(QStringLiteral("prefs.ini")));
    QApplication app(argc, argv);
    // The screen looks up the application's stores (the AI one for commit messages).
    const std::unique_ptr<StoreRegistry> registry = buildStoreRegistry();
    const int runs = bench_support::intFlag(argc, argv, "runs", 7);
    QTemporaryDir dir;
    g_dir = &dir;
    QElapsedTimer gen;
    gen.start();
    gitIn(dir.path(), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    const ProcessResult imported = gitIn(dir.path(), {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, importStream());
    if (!imported.ok()) std::fprintf(stderr, "fast-import: %s\n", qPrintable(imported.stdErr));
    gitIn(dir.path(), {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("main")});
    std::printf("repository: %d-line file over %d commits, %d commits in all, generated in %.1f s\n", kLines, kBlameCommits,
                kHistoryCommits, double(gen.elapsed()) / 1000.0);

    GitClientScreen screen;
    screen.resize(1300, 800);
    screen.show();
    async::waitFor(screen.booted(), 60000);
    async::waitFor(screen.state().openPath(dir.path()), 600000);
    g_screen = &screen;

    // One warm-up round (not kept), then `runs` alternated rounds of each pair.
    const auto tune = [runs](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(runs + 1); };
    tune(benchmark::RegisterBenchmark("git_history/blame_dialog_and_git_blame_alternated", BM_Blame));
    tune(benchmark::RegisterBenchmark("git_history/history_view_and_git_log_graph_alternated", BM_History));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedians (ours vs git):\n");
    bench_support::printAlternated(g_alt, "blame dialog vs git blame", "blame_ours", "blame_git");
    bench_support::printAlternated(g_alt, "history view vs git log --graph", "history_ours", "history_git");
    return 0;
}
