// The notes screen over a store of 5,000 pages (ten blocks each, a tenth of them sub-pages)
// beside a bare QTreeView over a QStandardItemModel of the same pages, in one run, the rounds
// alternating which side goes first:
//   open  the screen (or the view) made, shown and painted once;
//   save  a page edited the way a typed key reaches the store (its blocks replaced), then the
//         save and the screen's update; the bare side sets the same row's text.
// Both figures are the UI thread's CPU time (CLOCK_THREAD_CPUTIME_ID), so the store's
// encryption and write on its worker thread are not counted. Medians and ratios at the end.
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

struct Samples {
    std::vector<double> open, save;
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
    double t = threadMs();
    auto screen = std::make_unique<NotesScreen>(*store.provider);
    screen->resize(1280, 800);
    screen->show();
    QCoreApplication::processEvents();
    (void)screen->grab();
    g_screen.open.push_back(threadMs() - t);

    const QString id = QStringLiteral("page%1").arg((round * 7) % g_pages);
    const std::optional<Note> page = store.provider->byId(id);
    QList<NoteBlock> blocks = page->blocks;
    blocks.first().content += QStringLiteral("x");
    t = threadMs();
    QFuture<void> saved = store.provider->updateBlocks(id, blocks, {page->title, page->icon, std::nullopt, false});
    settle(saved);
    (void)screen->grab();
    g_screen.save.push_back(threadMs() - t);
}

void bareRound(int round) {
    const QList<Note> pages = manyPages();
    double t = threadMs();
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
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();
    (void)view.grab();
    g_bare.open.push_back(threadMs() - t);

    QStandardItem *item = items.value(QStringLiteral("page%1").arg((round * 7) % g_pages));
    t = threadMs();
    item->setText(item->text() + QStringLiteral("x"));
    QCoreApplication::processEvents();
    (void)view.grab();
    g_bare.save.push_back(threadMs() - t);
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
    std::printf("\n%d pages, medians over %d alternated rounds, UI-thread CPU ms; ratio = screen / bare QTreeView\n", g_pages,
                g_runs);
    const struct {
        const char *name;
        const std::vector<double> &screen, &bare;
    } rows[] = {{"open", g_screen.open, g_bare.open}, {"save", g_screen.save, g_bare.save}};
    for (const auto &r : rows) {
        const double s = median(r.screen), b = median(r.bare);
        std::printf("%-5s screen %9.1f  bare %8.1f  ratio %7.1f\n", r.name, s, b, b > 0 ? s / b : 0.0);
    }
    QDir(AppPaths::applicationSupport()).removeRecursively();
    return 0;
}
