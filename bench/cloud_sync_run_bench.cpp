// A whole sync run of one device beside curl, in one run, the two sides alternated round by
// round (warm with warm; the first round is not kept), against the same loopback sync server on
// a thread of its own, with no server setting changed between them:
//   first sync   10,000 snippets and 2,000 notes in the real stores, a fresh account each round:
//                pull (nothing yet), decrypt, merge, replace, encrypt, push; against curl
//                sending the same pull and the same push body to another fresh account;
//   no change    the run right after it (a pull that brings nothing, no push); against curl
//                sending the same pull.
// During each of our runs a 10 ms probe timer measures the longest event-loop stall.
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "sync_server_thread.h"

#include "core/utils/store_registry.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/cloud_sync_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/providers/sync_sources.h"

namespace {

constexpr int kSnippets = 10000;
constexpr int kNotes = 2000;
const QString kPassword = QStringLiteral("sandi-bench-1");
const QString kPassphrase = QStringLiteral("frasa sandi yang panjang");

bench_support::Alternation g_first, g_noChange;
double g_stallFirst = 0, g_stallNoChange = 0;

double msSince(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// The longest gap between ticks of a 10 ms timer while `f` runs the event loop.
template <typename F> double withStallProbe(double &longest, F f) {
    QTimer probe;
    probe.setInterval(10);
    QElapsedTimer since;
    since.start();
    double worst = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        worst = std::max(worst, msSince(since));
        since.restart();
    });
    probe.start();
    const double ms = f();
    worst = std::max(worst, msSince(since));
    longest = std::max(longest, worst);
    return ms;
}

struct Fixture {
    SyncServerThread server;
    std::unique_ptr<StoreRegistry> registry = buildStoreRegistry();
    CloudSyncProvider sync;
    QList<SyncSource> sources;
    int accounts = 0;
    QString bodyPath;
    QTemporaryDir dir;

    Fixture() {
        auto &snippets = registry->get<SnippetProvider>();
        bench_support::idleUntilFinished(snippets.load(), 60000);
        QList<Snippet> list;
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(1700000000000);
        for (int i = 0; i < kSnippets; ++i) {
            Snippet s = Snippet::fromJson({{"id", QStringLiteral("s%1").arg(i)}, {"title", QStringLiteral("Snippet %1").arg(i)},
                                           {"code", QStringLiteral("SELECT * FROM t%1 WHERE id = %1;").arg(i)}, {"description", "bench"},
                                           {"category", 0}, {"createdAt", at}, {"updatedAt", at.addSecs(i)}});
            list.append(s);
        }
        bench_support::idleUntilFinished(snippets.restoreAll(list), 120000);
        auto &notes = registry->get<NotesProvider>();
        bench_support::idleUntilFinished(notes.load(), 60000);
        QList<Note> pages;
        for (int i = 0; i < kNotes; ++i) {
            pages.append(Note::fromJson({{"id", QStringLiteral("n%1").arg(i)}, {"title", QStringLiteral("Halaman %1").arg(i)},
                                         {"createdAt", at.toString(Qt::ISODateWithMs)}, {"updatedAt", at.addSecs(i).toString(Qt::ISODateWithMs)},
                                         {"content", "isi catatan"}}));
        }
        bench_support::idleUntilFinished(notes.restoreAll(pages), 120000);
        sources = buildSyncSources(*registry);
        bodyPath = dir.filePath(QStringLiteral("push.json"));
        bench_support::idleUntilFinished(sync.whenLoaded(), 30000);
        bench_support::idleUntilFinished(sync.setServerUrl(server.baseUrl()), 30000);
    }
    // A fresh account, logged in; false when the server did not answer.
    bool freshAccount() {
        const QString user = QStringLiteral("bench%1").arg(++accounts);
        return bench_support::idleUntilFinished(sync.registerAccount(user, kPassword), 30000) &&
               bench_support::idleUntilFinished(sync.login(user, kPassword, kPassphrase), 30000) && sync.isLoggedIn();
    }
    double ourRun() {
        QElapsedTimer t;
        t.start();
        auto run = sync.syncNow(sources);
        if (!bench_support::idleUntilFinished(run, 300000) || async::errorOf(run)) return -1.0;
        return msSince(t);
    }
    // The same pull and push bodies through curl, for the provider's current account.
    double curl(bool withPush, qint64 since) {
        const QString bearer = QStringLiteral("Authorization: Bearer ") + sync.token();
        QStringList args = {"-sS", "--fail", "-o", "/dev/null", "-H", bearer, server.baseUrl() + QStringLiteral("/sync/pull?since=%1").arg(since)};
        if (withPush)
            args << "--next" << "-sS" << "--fail" << "-o" << "/dev/null" << "-X" << "POST" << "-H" << "Content-Type: application/json" << "-H"
                 << bearer << "--data-binary" << "@" + bodyPath << server.baseUrl() + "/sync/push";
        QElapsedTimer t;
        t.start();
        const auto run = bench_support::runTool(QStringLiteral("curl"), args);
        return run.exitCode == 0 ? msSince(t) : -1.0;
    }
    // The push body our first sync sends, sealed under the current key.
    bool writePushBody() {
        Json list = Json::array();
        for (const SyncSource &s : sources)
            for (const SyncLocalRecord &r : s.readLocal()) {
                const auto sealed = sync.crypto()->encrypt(QString::fromStdString(r.json.dump()));
                list.push_back(SyncRecord{r.id, s.type, sealed["data"], sealed["nonce"], r.updatedAt, false}.toPushJson());
            }
        return !bench_support::writeFile(bodyPath, QByteArray::fromStdString(Json{{"records", list}}.dump())).isEmpty();
    }
};

Fixture *g_fixture = nullptr;

void BM_FirstSync(benchmark::State &state) {
    Fixture &f = *g_fixture;
    bench_support::alternate(state, g_first,
                             {{"ours",
                               [&] {
                                   if (!f.freshAccount()) return -1.0;
                                   return withStallProbe(g_stallFirst, [&] { return f.ourRun(); });
                               }},
                              {"curl", [&] {
                                   if (!f.freshAccount() || !f.writePushBody()) return -1.0;
                                   return f.curl(true, 0);
                               }}});
}
BENCHMARK(BM_FirstSync)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_NoChangeRun(benchmark::State &state) {
    Fixture &f = *g_fixture;
    if (!f.freshAccount() || f.ourRun() < 0) return state.SkipWithError("first sync failed");
    bench_support::alternate(state, g_noChange,
                             {{"ours", [&] { return withStallProbe(g_stallNoChange, [&] { return f.ourRun(); }); }},
                              {"curl", [&] { return f.curl(false, f.sync.lastRev()); }}});
}
BENCHMARK(BM_NoChangeRun)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QStandardPaths::setTestModeEnabled(true);
    qputenv("WF_KEYCHAIN", "file");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Fixture fixture;
        g_fixture = &fixture;
        benchmark::RunSpecifiedBenchmarks();
        g_fixture = nullptr;
    }
    benchmark::Shutdown();
    std::printf("\nours vs peer (median of the per-round ratios; below 1: ours is faster)\n");
    bench_support::printAlternated(g_first, "first sync, 10,000 snippets + 2,000 notes (curl, same bodies)", "ours", "curl");
    bench_support::printAlternated(g_noChange, "run with no change (curl, same pull)", "ours", "curl");
    std::printf("longest event-loop stall (10 ms probe): first sync %.1f ms, no-change run %.1f ms\n", g_stallFirst, g_stallNoChange);
    return 0;
}
