// The BI worksheet's road from the run to the chart: a two-dimension, one-measure shelf
// (Columns: region, product; Rows: SUM(amount)) over a 1,000,000-row table that gives 5,000
// groups, timed from the screen's `_run` to the end of the heat map's first paint offscreen,
// against the engine's own command-line client (`mariadb -B`, `psql -A -t`) on the statement
// the screen generates. The client runs the whole time, already connected: a first SELECT 1
// has answered before any round, then each round writes the statement and a SELECT 'done-N'
// to its standard input and reads its output, discarded, up to that sentinel. The session's
// queryData alone on the same statement is a third side, showing the screen's own part.
// Sides alternate round by round, the first round warms and is not kept (--rounds=N, at
// least 7); no server setting is changed.
//
// Every round opens a new screen on the table (its field list loaded outside the time) and
// drops the three pills, so the run meets an empty canvas, as the first chart of a worksheet
// does; the drops' debounced run is stopped and `_run` called at once.
//
// Needs the harness servers (source the env.sh that tests/servers/all.sh writes). The table
// is made once, in the database (MariaDB) or schema (PostgreSQL) wf_bench_data, and kept.
// Run: flock /tmp/wf-bench.lock taskset -c 0,1 build-rel/bench/dbi_worksheet_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "bench_support.h"
#include "dbi_bench_data.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/dbi/dbi_sql_builder.h"
#include "presentation/screens/dbi/dbi_screen.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "presentation/widgets/dbi_chart/dbi_painter.h"

namespace {

using namespace dbibench;

// Notes the first paint of the chart's canvas after `armed` (no moc: a plain override).
class CanvasPaintSeen : public QObject {
public:
    explicit CanvasPaintSeen(DbiScreen *screen) : m_screen(screen) {}
    bool seen = false;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || seen) return false;
        DbiChartView *view = m_screen->chartView();
        const auto *chart = view ? qobject_cast<_PaintedChart *>(view->content()) : nullptr;
        if (chart && watched == chart->canvas()) seen = true;
        return false;
    }

private:
    DbiScreen *m_screen;
};

DbiField fieldNamed(const DbiScreen &s, const char *name) {
    for (const DbiField &f : s.fields())
        if (f.name == QLatin1String(name)) return f;
    return {};
}

void drop(DbiScreen &s, DbiShelfSlot slot, const char *field) {
    _DragData d;
    d.field = fieldNamed(s, field);
    s._handleDrop(slot, std::nullopt, d);
}

// The statement the screen ran for the shelf, and the milliseconds `_run` took to hand it to
// the session (its redraw to the busy state), per engine.
QString g_statement[2];
std::vector<double> g_beforeQuery[2];

// A new screen with the shelf in place, not yet run; none when its fields did not load.
std::unique_ptr<DbiScreen> readyScreen(Engine &e) {
    auto screen = std::make_unique<DbiScreen>(e.session, kSchema, kTable, e.profile.engine, QStringLiteral("bench"));
    screen->resize(1280, 860);
    screen->show();
    if (!waitUntil([&] { return !screen->fields().isEmpty() && !screen->busy(); })) return nullptr;
    drop(*screen, DbiShelfSlot::columns, "region");
    drop(*screen, DbiShelfSlot::columns, "product");
    drop(*screen, DbiShelfSlot::rows, "amount");
    // The drops' debounced run is replaced by the timed call.
    QTimer *debounce = screen->findChild<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
    if (!debounce || debounce->interval() != DbiScreen::kDebounceMs) return nullptr;
    debounce->stop();
    waitUntil([] { return false; }, 50); // the drops' repaints, outside the time
    return screen;
}

// One run from `_run` to the end of the chart canvas's first paint; negative when it failed.
double oursMs(Engine &e) {
    const int at = e.pg ? 1 : 0;
    std::unique_ptr<DbiScreen> screen = readyScreen(e);
    if (!screen) return -1;
    CanvasPaintSeen paints(screen.get());
    qApp->installEventFilter(&paints);
    QElapsedTimer clock;
    clock.start();
    (void)screen->_run();
    const double handedOver = double(clock.nsecsElapsed()) / 1e6;
    const bool painted = waitUntil([&] { return paints.seen; });
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&paints);
    if (!painted || screen->error() || !screen->result() || screen->result()->rows().size() != kGroups ||
        screen->chartView()->resolvedType() != DbiChartType::heatmap) {
        std::fprintf(stderr, "%s: the screen drew no 5,000-cell heat map: %s\n", e.name.c_str(),
                     qPrintable(screen->error().value_or(QStringLiteral("no paint"))));
        return -1;
    }
    g_statement[at] = screen->lastSql().value_or(QString());
    g_beforeQuery[at].push_back(handedOver);
    return ms;
}

int g_rounds = 8;
bench_support::Alternation g_alt[2];

void runEngine(benchmark::State &state, bool pg) {
    Engine &e = engine(pg);
    if (!e.error.isEmpty()) return state.SkipWithError(e.error.toUtf8().constData());
    const int at = pg ? 1 : 0;
    // The statement is the screen's: one run outside the rounds gives it to the client.
    if (oursMs(e) < 0) return state.SkipWithError("the screen's run failed");
    ClientPeer peer;
    if (!peer.start(e)) return state.SkipWithError("the client did not start or answer SELECT 1");
    const QString sql = g_statement[at];
    bench_support::alternate(
        state, g_alt[at],
        {{"ours", [&] { return oursMs(e); }},
         {"client", [&] { return peer.queryMs(sql, kGroups); }},
         {"session", [&] {
              QElapsedTimer clock;
              clock.start();
              try {
                  return await(e.session->queryData(sql)).size() == kGroups ? double(clock.nsecsElapsed()) / 1e6 : -1.0;
              } catch (const std::exception &) {
                  return -1.0;
              }
          }}});
}

void BM_WorksheetRunToPaint_MariaDB(benchmark::State &state) { runEngine(state, false); }
void BM_WorksheetRunToPaint_PostgreSQL(benchmark::State &state) { runEngine(state, true); }

} // namespace

int main(int argc, char **argv) {
    bench_support::offscreenScreens();
    QApplication app(argc, argv);
    g_rounds = qMax(7, bench_support::intFlag(argc, argv, "rounds", 8));
    benchmark::Initialize(&argc, argv);
    BENCHMARK(BM_WorksheetRunToPaint_MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(g_rounds);
    BENCHMARK(BM_WorksheetRunToPaint_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(g_rounds);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedians of alternated rounds, the first dropped (ms): the worksheet from _run to the heat map's first "
                "paint vs the client kept connected, per query\n");
    const char *names[] = {"MariaDB (mariadb -B)", "PostgreSQL (psql -A -t)"};
    for (int i = 0; i < 2; ++i) {
        if (g_alt[i].rounds() == 0) continue;
        bench_support::printAlternated(g_alt[i], std::string(names[i]) + " worksheet / client", "ours", "client");
        bench_support::printAlternated(g_alt[i], std::string(names[i]) + " session query / client", "session", "client");
        std::printf("    _run to the statement handed to the session: %.2f ms (median)\n", bench_support::median(g_beforeQuery[i]));
        std::printf("    statement: %s\n", qPrintable(g_statement[i]));
    }
    return 0;
}
