// A BI dashboard of 12 tiles, 6 on a MariaDB profile and 6 on a PostgreSQL profile, each a
// 5,000-group worksheet (Columns: region, product; Rows: one aggregate of amount, a different
// one per tile) over the 1,000,000-row table of dbi_bench_data.h, drawn as heat maps. Timed
// from entering view mode, with both sessions already pooled, to the last tile's chart
// painted offscreen; against the same 12 statements written at once to one `mariadb -B` and
// one `psql -A -t` process, both already connected (a first SELECT 1 answered), timed to the
// last result of both. Sides alternate round by round, the first round warms and is not kept
// (--rounds=N, at least 7); no server setting is changed.
//
// Needs the harness servers (source the env.sh that tests/servers/all.sh writes).
// Run: flock /tmp/wf-bench.lock taskset -c 0,1 build-rel/bench/dbi_dashboard_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "core/utils/store_registry.h"
#include "dbi_bench_data.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/dbi/dbi_stores.h"
#include "platform/preferences.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/dbi/dbi_dashboard_screen.h"
#include "presentation/screens/dbi/dbi_dashboard_tile_view.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "presentation/widgets/dbi_chart/dbi_painter.h"

namespace {

using namespace dbibench;

constexpr int kTilesPerEngine = 6;
const DbiAgg kAggs[kTilesPerEngine] = {DbiAgg::sum, DbiAgg::avg, DbiAgg::min, DbiAgg::max, DbiAgg::count, DbiAgg::countDistinct};

DbiShelf shelfFor(DbiAgg agg) {
    DbiShelf shelf;
    shelf.columns = {DbiPill::forField(DbiField::typed(QStringLiteral("region"), QStringLiteral("varchar(20)"))),
                     DbiPill::forField(DbiField::typed(QStringLiteral("product"), QStringLiteral("varchar(20)")))};
    shelf.rows = {DbiPill::forField(DbiField::typed(QStringLiteral("amount"), QStringLiteral("decimal(10,2)"))).copyWith({agg, {}, {}})};
    return shelf;
}

// Counts, per tile view, the first paint of its chart's canvas after `reset`.
class TilePaints : public QObject {
public:
    explicit TilePaints(DbiDashboardScreen *screen) : m_screen(screen) {}
    int painted() const { return int(m_seen.size()); }
    void reset() { m_seen.clear(); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint) return false;
        for (_DashboardTileView *v : m_screen->tileViews()) {
            DbiChartView *view = v ? v->chartView() : nullptr;
            const auto *chart = view ? qobject_cast<_PaintedChart *>(view->content()) : nullptr;
            if (chart && watched == chart->canvas() && !v->loading()) m_seen.insert(v);
        }
        return false;
    }

private:
    DbiDashboardScreen *m_screen;
    QSet<const void *> m_seen;
};

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<StoreRegistry> registry;
    SessionPool pool;
    std::unique_ptr<DbiDashboardScreen> screen;
    QStringList statements[2];
    QString error;

    Fixture() {
        Engine *engines[2] = {&engine(false), &engine(true)};
        for (Engine *e : engines)
            if (!e->error.isEmpty()) {
                error = QString::fromStdString(e->name) + QStringLiteral(": ") + e->error;
                return;
            }
        Preferences::setInstanceFile(dir.filePath(QStringLiteral("prefs.ini")));
        registry = buildStoreRegistry();
        QList<DbiWorksheet> sheets;
        DbiDashboard board;
        board.name = QStringLiteral("Bench");
        for (int side = 0; side < 2; ++side) {
            ConnectionProfile p = engines[side]->profile;
            p.id = side ? QStringLiteral("bench-pg") : QStringLiteral("bench-my");
            (void)await(stores<ConnectionProvider>().addProfile(p));
            const DbiSqlBuilder builder{DbiSqlDialect(engines[side]->session->dialect())};
            for (int i = 0; i < kTilesPerEngine; ++i) {
                DbiWorksheet ws;
                ws.name = QStringLiteral("%1-%2").arg(side).arg(i);
                ws.engine = p.engine;
                ws.database = kSchema;
                ws.table = kTable;
                ws.connectionId = p.id;
                ws.shelf = shelfFor(kAggs[i]);
                ws.chartType = DbiChartType::heatmap;
                sheets << ws;
                statements[side] << builder.build(kSchema, ws.shelf, kTable).value_or(QString());
                const int n = side * kTilesPerEngine + i;
                DbiDashboardTile t;
                t.worksheetName = ws.name;
                t.worksheetTable = ws.table;
                t.x = (n % 3) * 4;
                t.y = (n / 3) * 2;
                t.w = 4;
                t.h = 2;
                board.tiles << t;
            }
        }
        (void)await(DbiWorksheetStore::saveAll(sheets));
        (void)await(DbiDashboardStore::saveAll({board}));
        screen = std::make_unique<DbiDashboardScreen>(&pool);
        screen->resize(1280, 860); // all twelve tiles inside the window
        screen->show();
        (void)await(screen->whenLoaded());
        // Pool both sessions: one view-mode pass, then edit mode, outside every round.
        screen->_openDashboard(0);
        if (!settled()) error = QStringLiteral("the first pass did not finish");
        screen->_toggleMode();
    }

    bool settled() {
        return waitUntil([this] {
            const QList<_DashboardTileView *> views = screen->tileViews();
            if (views.size() != 2 * kTilesPerEngine) return false;
            for (_DashboardTileView *v : views)
                if (!v || v->loading() || !v->result()) return false;
            return true;
        });
    }

    // From entering view mode to the last tile's chart painted; negative when a tile failed.
    double oursMs() {
        TilePaints paints(screen.get());
        qApp->installEventFilter(&paints);
        QElapsedTimer clock;
        clock.start();
        screen->_toggleMode();
        const bool ok = waitUntil([&] { return paints.painted() == 2 * kTilesPerEngine; });
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        qApp->removeEventFilter(&paints);
        bool right = ok;
        for (_DashboardTileView *v : screen->tileViews())
            if (!v || v->error() || !v->result() || v->result()->rows().size() != kGroups) {
                right = false;
                if (v && v->error()) std::fprintf(stderr, "tile failed: %s\n", qPrintable(*v->error()));
            }
        screen->_toggleMode(); // back to edit mode, outside the time
        return right ? ms : -1;
    }
};

// Made at first use and never destroyed: its sessions and widgets must not outlive the
// application object in static destruction.
Fixture &fixture() {
    static Fixture *f = new Fixture;
    return *f;
}

int g_rounds = 8;
bench_support::Alternation g_alt;

void BM_DashboardViewToLastPaint(benchmark::State &state) {
    Fixture &f = fixture();
    if (!f.error.isEmpty()) return state.SkipWithError(f.error.toUtf8().constData());
    ClientPeer peers[2];
    for (int side = 0; side < 2; ++side)
        if (!peers[side].start(engine(side == 1))) return state.SkipWithError("a client did not start or answer SELECT 1");
    bench_support::alternate(state, g_alt,
                             {{"ours", [&] { return f.oursMs(); }},
                              {"clients", [&] {
                                   QElapsedTimer clock;
                                   clock.start();
                                   for (int side = 0; side < 2; ++side) peers[side].send(f.statements[side]);
                                   const bool ok = waitUntil([&] {
                                       return (peers[0].done() || !peers[0].running()) && (peers[1].done() || !peers[1].running());
                                   });
                                   const double ms = double(clock.nsecsElapsed()) / 1e6;
                                   for (const ClientPeer &p : peers)
                                       if (!ok || !p.done() || p.lines() < qsizetype(kTilesPerEngine) * kGroups) return -1.0;
                                   return ms;
                               }}});
}

} // namespace

int main(int argc, char **argv) {
    bench_support::offscreenScreens();
    qputenv("WF_KEYCHAIN", "file");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    g_rounds = qMax(7, bench_support::intFlag(argc, argv, "rounds", 8));
    benchmark::Initialize(&argc, argv);
    BENCHMARK(BM_DashboardViewToLastPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(g_rounds);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedians of alternated rounds, the first dropped (ms): 12 tiles from view mode to the last chart painted vs "
                "mariadb and psql kept connected, the same 12 statements\n");
    if (g_alt.rounds() > 0) bench_support::printAlternated(g_alt, "dashboard / clients", "ours", "clients");
    fixture().screen.reset();
    return 0;
}
