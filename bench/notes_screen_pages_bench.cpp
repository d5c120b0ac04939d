// The notes screen over a store of 5,000 pages (ten blocks each, a tenth of them sub-pages)
// beside a bare QTreeView over a QStandardItemModel of the same pages, in one run, the rounds
// alternating which side goes first:
//   open  the screen (or the view) made, shown and painted once;
//   save  a page edited the way a typed key reaches the store (its blocks replaced), then the
//         save and the screen's update; the bare side sets the same row's text.
// Every figure is the UI thread's CPU time (CLOCK_THREAD_CPUTIME_ID), so the store's
// serialising, encryption and write on its worker thread are not counted. Each is split into
// its stages (open: construct, show, paint; save: hand-over, update, paint) so a figure over the
// aim (200 ms) names the stage it comes from; the screen builds its tree at its first size, so
// that work shows under "show". Medians and ratios at the end.
//   notes_screen_pages_bench [--runs=R] [--pages=N] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/notes/notes_storage_service.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/notes_screen.h"

namespace {

int g_runs = 5;
int g_pages = 5000;

double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

using bench_support::median;

QList<Note> manyPages() {
    QList<Note> pages;
    for (int p = 0; p < g_pages; ++p) {
        Note n;
        n.id = QStringLiteral("page%1").arg(p);
        n.title = QStringLiteral("Page %1").arg(p);
        n.createdAt = n.updatedAt = NoteTime::now();
        n.sortOrder = p;
        if (p % 10 == 9) n.parentId = QStringLiteral("page%1").arg(p - 1);
        for (int b = 0; b < 10; ++b) {
            NoteBlock block;
            block.id = QStringLiteral("p%1b%2").arg(p).arg(b);
            block.content = QStringLiteral("Block %1 of page %2: some ordinary words of a note line.").arg(b).arg(p);
            n.blocks << block;
        }
        pages << n;
    }
    return pages;
}

// Waits without spinning, so the wait takes no CPU time of this thread.
template <typename T> void settle(QFuture<T> f) {
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(120000);
    QFutureWatcher<T> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(f);
    if (!f.isFinished()) loop.exec();
    QCoreApplication::processEvents();
}

// One figure split into its stages, in the order they run; the total is their sum.
struct Stages {
    std::vector<const char *> names;
    std::vector<std::vector<double>> samples;
    double last = 0;
    void begin() { last = threadMs(); }
    void mark(const char *name) {
        const double now = threadMs();
        size_t i = 0;
        while (i < names.size() && std::strcmp(names[i], name) != 0) ++i;
        if (i == names.size()) {
            names.push_back(name);
            samples.emplace_back();
        }
        samples[i].push_back(now - last);
        last = now;
    }
    std::vector<double> totals() const {
        std::vector<double> out(samples.empty() ? 0 : samples.front().size(), 0.0);
        for (const auto &stage : samples)
            for (size_t r = 0; r < out.size() && r < stage.size(); ++r) out[r] += stage[r];
        return out;
    }
};

struct Samples {
    Stages open, save;
};
Samples g_screen, g_bare;

struct Store {
    QTemporaryDir dir;
    std::unique_ptr<NotesProvider> provider;
    Store() {
        Keychain::setInstance(std::make_unique<FileKeychain>(dir.filePath(QStringLiteral("keys"))));
        provider = std::make_unique<NotesProvider>(std::make_shared<NotesStorageService>());
        settle(provider->load());
        settle(provider->restoreAll(manyPages()));
        settle(provider->flush());
    }
};

void screenRound(Store &store, int round) {
    Stages &open = g_screen.open;
    open.begin();
    auto screen = std::make_unique<NotesScreen>(*store.provider);
    open.mark("construct");
    screen->resize(1280, 800);
    screen->show();
    QCoreApplication::processEvents();
    open.mark("show");
    (void)screen->grab();
    open.mark("paint");

    const QString id = QStringLiteral("page%1").arg((round * 7) % g_pages);
    const std::optional<Note> page = store.provider->byId(id);
    QList<NoteBlock> blocks = page->blocks;
    blocks.first().content += QStringLiteral("x");
    Stages &save = g_screen.save;
    save.begin();
    QFuture<void> saved = store.provider->updateBlocks(id, blocks, {page->title, page->icon, std::nullopt, false});
    save.mark("hand-over");
    settle(saved);
    save.mark("update");
    (void)screen->grab();
    save.mark("paint");
}

void bareRound(int round) {
    const QList<Note> pages = manyPages();
    Stages &open = g_bare.open;
    open.begin();
    auto model = std::make_unique<QStandardItemModel>();
    QHash<QString, QStandardItem *> items;
    for (const Note &n : pages) {
        auto *item = new QStandardItem(n.icon + QLatin1Char(' ') + n.title);
        items.insert(n.id, item);
        QStandardItem *parent = n.parentId ? items.value(*n.parentId) : nullptr;
        (parent ? parent : model->invisibleRootItem())->appendRow(item);
    }
    QTreeView view;
    view.setModel(model.get());
    open.mark("construct");
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    open.mark("show");
    (void)view.grab();
    open.mark("paint");

    QStandardItem *item = items.value(QStringLiteral("page%1").arg((round * 7) % g_pages));
    Stages &save = g_bare.save;
    save.begin();
    item->setText(item->text() + QStringLiteral("x"));
    save.mark("hand-over");
    QCoreApplication::processEvents();
    save.mark("update");
    (void)view.grab();
    save.mark("paint");
}

void BM_Alternated(benchmark::State &state) {
    Store store;
    int round = 0;
    for (auto _ : state) {
        if (round % 2 == 0) {
            screenRound(store, round);
            bareRound(round);
        } else {
            bareRound(round);
            screenRound(store, round);
        }
        ++round;
    }
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0)
            g_runs = std::max(5, std::atoi(argv[i] + 7));
        else if (std::strncmp(argv[i], "--pages=", 8) == 0)
            g_pages = std::max(10, std::atoi(argv[i] + 8));
        else
            rest.push_back(argv[i]);
    }
    int restArgc = int(rest.size());
    QApplication app(restArgc, rest.data());
    AppTheme::apply(false);
    QDir(AppPaths::applicationSupport()).removeRecursively();
    benchmark::RegisterBenchmark("alternated/notes_screen_vs_tree_view", BM_Alternated)
        ->Iterations(g_runs)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&restArgc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    constexpr double kAimMs = 200;
    std::printf("\n%d pages, medians over %d alternated rounds, UI-thread CPU ms; ratio = screen / bare QTreeView;"
                " aim: each total within %.0f ms\n",
                g_pages, g_runs, kAimMs);
    const struct {
        const char *name;
        const Stages &screen, &bare;
    } rows[] = {{"open", g_screen.open, g_bare.open}, {"save", g_screen.save, g_bare.save}};
    for (const auto &r : rows) {
        for (size_t i = 0; i < r.screen.names.size(); ++i) {
            const double s = median(r.screen.samples[i]);
            const double b = i < r.bare.samples.size() ? median(r.bare.samples[i]) : 0.0;
            std::printf("  %-4s %-10s screen %9.1f  bare %8.1f\n", r.name, r.screen.names[i], s, b);
        }
        const double s = median(r.screen.totals()), b = median(r.bare.totals());
        std::printf("%-6s %-10s screen %9.1f  bare %8.1f  ratio %7.1f  %s\n", r.name, "total", s, b, b > 0 ? s / b : 0.0,
                    s <= kAimMs ? "within the aim" : "OVER the aim");
    }
    QDir(AppPaths::applicationSupport()).removeRecursively();
    return 0;
}
