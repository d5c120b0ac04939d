// The ERD viewer on a generated PostgreSQL schema of 300 tables (eight columns each, 398
// foreign keys), in one run:
//  - load, layout, first paint and PNG export: the viewer screen on a fresh pool connects,
//    loads the tables and keys (grid placement included), paints its canvas once offscreen
//    and exports the PNG as its button does, against `postgresql_autodoc -t dot` followed by
//    `dot -Tpng` on the same database. Both sides are timed whole, each round: ours from
//    building the screen to the written file, the peer from starting autodoc to dot's exit.
//    The sides alternate their order round by round (--rounds=N, at least 5, after one
//    warm-up round that is not kept); the server's caches are warm for both alike.
//  - one drag step at 300 tables: a card moved by the view's drag path, then the event loop
//    until the viewport has painted again (--steps=N, median, 90th percentile and largest).
//
// Needs the harness's PostgreSQL: source the env.sh that tests/servers/all.sh writes, then run
// offscreen. The database wf_bench_erd is made anew; no server setting is changed. The
// exports go to a temporary documents folder, removed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "bench_support.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/session_pool.h"
#include "presentation/screens/erd_viewer/erd_canvas.h"
#include "presentation/screens/erd_viewer/erd_viewer_screen.h"

namespace {

constexpr int kTables = 300;
constexpr int kForeignKeys = 398; // every table but the first to its half, every third also further
const QString kDb = QStringLiteral("wf_bench_erd");
const QString kSchema = QStringLiteral("public");
constexpr QSize kWindow(1280, 860);

using bench_support::Server;

std::optional<Server> g_pg;
std::unique_ptr<QTemporaryDir> g_dir;
bench_support::Alternation g_load;
// Our side's parts, per kept round: connect and load, the first paint, the PNG export.
std::vector<double> g_loadPart, g_paintPart, g_exportPart;
std::vector<double> g_drag, g_dragUpdate; // the whole step; its model-to-scene part
QSize g_ourPixels, g_peerPixels;
qint64 g_ourBytes = 0, g_peerBytes = 0;

// --- the schema, made with psql ---

QString tableDdl(int i) {
    QString fks;
    if (i > 0) fks += QStringLiteral(", CONSTRAINT fk_t%1_a FOREIGN KEY (a_id) REFERENCES t%2 (id)").arg(i, 3, 10, QLatin1Char('0')).arg(i / 2, 3, 10, QLatin1Char('0'));
    if (i > 0 && i % 3 == 0)
        fks += QStringLiteral(", CONSTRAINT fk_t%1_b FOREIGN KEY (b_id) REFERENCES t%2 (id)")
                   .arg(i, 3, 10, QLatin1Char('0'))
                   .arg(i * 37 % i, 3, 10, QLatin1Char('0'));
    return QStringLiteral("CREATE TABLE t%1 (id serial PRIMARY KEY, a_id integer, b_id integer, name varchar(60), "
                          "amount numeric(12,2), created timestamp, note text, flag boolean%2);\n")
        .arg(i, 3, 10, QLatin1Char('0'))
        .arg(fks);
}

bool prepare(const Server &s) {
    const QString psql = QStringLiteral("psql");
    if (!bench_support::runClientSql(psql, bench_support::psqlClientArgs(s, QStringLiteral("postgres")),
                                     QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\nCREATE DATABASE %1;\n").arg(kDb)))
        return false;
    QString sql;
    for (int i = 0; i < kTables; ++i) sql += tableDdl(i);
    return bench_support::runClientSql(psql, bench_support::psqlClientArgs(s, kDb), sql);
}

ConnectionProfile profile(const Server &s) {
    ConnectionProfile p(QStringLiteral("erd-bench"), QStringLiteral("erd-bench"), QStringLiteral("PostgreSQL"), s.host, s.port, s.user,
                        s.password);
    p.dbName = kDb;
    return p;
}

template <typename T> bool settled(const QFuture<T> &f, int limitMs = 120000) {
    return bench_support::idleUntilFinished(f, limitMs);
}

// The exported PNGs in the documents folder.
QFileInfoList exports() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .entryInfoList({QStringLiteral("ERD_*.png")}, QDir::Files);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The screen with its diagram loaded from a fresh pool; null (and a line on standard error)
// when the load failed or found other than the schema made.
std::unique_ptr<ErdViewerScreen> loadedScreen(SessionPool &pool, const ConnectionProfile &p) {
    auto screen = std::make_unique<ErdViewerScreen>(ErdViewerParams{.pool = &pool});
    screen->resize(kWindow);
    screen->show();
    if (!settled(screen->_connectAndLoad(p)) || !settled(screen->_loadErd(kSchema))) return nullptr;
    const ErdLoader &loader = screen->loader();
    if (loader.error() || loader.tables().size() != kTables || loader.relations().size() != kForeignKeys) {
        std::fprintf(stderr, "load: %s, %lld tables, %lld relations\n", qPrintable(loader.error().value_or(QStringLiteral("no error"))),
                     qlonglong(loader.tables().size()), qlonglong(loader.relations().size()));
        return nullptr;
    }
    return screen;
}

// --- our side: screen, connect, load, paint, export ---

double ourRound(const ConnectionProfile &p, bool keep) {
    for (const QFileInfo &f : exports()) QFile::remove(f.filePath());
    QElapsedTimer clock;
    clock.start();
    double loadMs = 0, paintMs = 0;
    {
        SessionPool pool;
        auto screen = loadedScreen(pool, p);
        if (!screen) return -1;
        loadMs = clock.nsecsElapsed() / 1e6;
        // The first paint of the canvas as the window shows it.
        QWidget *viewport = screen->canvasArea()->view()->viewport();
        QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        viewport->render(&frame);
        paintMs = clock.nsecsElapsed() / 1e6 - loadMs;
        if (!settled(screen->_exportToPng(), 300000)) return -1;
        screen.reset();
        bench_support::idleUntilFinished(pool.disposeAll(), 60000);
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    const QFileInfoList written = exports();
    if (written.size() != 1 || written.first().size() == 0) {
        std::fprintf(stderr, "export: %lld files written\n", qlonglong(written.size()));
        return -1;
    }
    g_ourBytes = written.first().size();
    g_ourPixels = QImageReader(written.first().filePath()).size();
    if (keep) {
        g_loadPart.push_back(loadMs);
        g_paintPart.push_back(paintMs);
        g_exportPart.push_back(ms - loadMs - paintMs);
    }
    return ms;
}

// --- the programs' side: the dot file, then its picture ---

std::vector<bench_support::PeerStep> autodocDot(const Server &s) {
    const QString prefix = g_dir->filePath(QStringLiteral("autodoc"));
    return {{QStringLiteral("postgresql_autodoc"),
             {QStringLiteral("-t"), QStringLiteral("dot"), QStringLiteral("-d"), kDb, QStringLiteral("-h"), s.host, QStringLiteral("-p"),
              QString::number(s.port), QStringLiteral("-u"), s.user, QStringLiteral("--password=") + s.password, QStringLiteral("-f"),
              prefix},
             QString()},
            {QStringLiteral("dot"), {QStringLiteral("-Tpng"), prefix + QStringLiteral(".dot"), QStringLiteral("-o"), prefix + QStringLiteral(".png")},
             QString()}};
}

double peerRound(const std::vector<bench_support::PeerStep> &steps, const Server &s) {
    const QString png = g_dir->filePath(QStringLiteral("autodoc.png"));
    QFile::remove(png);
    const double ms = bench_support::runPeerSteps(steps, QStringLiteral("PGPASSWORD"), s.password);
    if (ms < 0 || QFileInfo(png).size() == 0) return -1;
    g_peerBytes = QFileInfo(png).size();
    g_peerPixels = QImageReader(png).size();
    return ms;
}

// --- the groups ---

void BM_LoadPaintExport(benchmark::State &state) {
    if (!g_pg) return state.SkipWithError("PostgreSQL is not running: source the harness env.sh");
    const Server s = *g_pg;
    const ConnectionProfile p = profile(s);
    const auto peer = autodocDot(s);
    bool warm = false;
    bench_support::alternate(state, g_load,
                             {{"ERD viewer", [&] {
                                   const double ms = ourRound(p, warm);
                                   warm = true; // the first round warms and is not kept
                                   return ms;
                               }},
                              {"autodoc + dot", [&] { return peerRound(peer, s); }}});
}

void BM_DragRepaint(benchmark::State &state) {
    if (!g_pg) return state.SkipWithError("PostgreSQL is not running: source the harness env.sh");
    SessionPool pool;
    auto screen = loadedScreen(pool, profile(*g_pg));
    if (!screen) return state.SkipWithError("the diagram did not load");
    ErdCanvasView *view = screen->canvasArea()->view();
    PaintCounter counter;
    view->viewport()->installEventFilter(&counter);
    // Until the window has shown the first frame.
    QElapsedTimer shown;
    shown.start();
    while (counter.paints == 0 && shown.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The sixth card: second row, on screen, with relations to both sides.
    const int card = 5;
    int step = 0;
    for (auto _ : state) {
        // Back and forth in strokes of 20 steps, as a hand drags.
        const qreal sign = (step++ / 20) % 2 ? -1 : 1;
        const int before = counter.paints;
        const QPointF was = screen->loader().tables()[card].position;
        QElapsedTimer clock;
        clock.start();
        view->dragCard(card, QPointF(6 * sign, 4 * sign));
        g_dragUpdate.push_back(clock.nsecsElapsed() / 1e6);
        while (counter.paints == before && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (counter.paints == before) return state.SkipWithError("the viewport did not repaint");
            if (screen->loader().tables()[card].position == was) return state.SkipWithError("the card did not move");
        state.SetIterationTime(ms / 1e3);
        g_drag.push_back(ms);
    }
    view->viewport()->removeEventFilter(&counter);
    screen.reset();
    bench_support::idleUntilFinished(pool.disposeAll(), 60000);
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // The exports go to a documents folder of this run (the user directories file names it).
    g_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wf_erd_bench-XXXXXX"));
    const QString config = g_dir->filePath(QStringLiteral("config"));
    const QString documents = g_dir->filePath(QStringLiteral("documents"));
    QDir().mkpath(config);
    QDir().mkpath(documents);
    bench_support::writeFile(config + QStringLiteral("/user-dirs.dirs"),
                             "XDG_DOCUMENTS_DIR=\"" + documents.toUtf8() + "\"\n");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    QApplication app(argc, argv);
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    const int steps = qMax(20, bench_support::intFlag(argc, argv, "steps", 400));
    if (QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) != documents) {
        std::fprintf(stderr, "the documents folder is not this run's\n");
        return 1;
    }
    g_pg = bench_support::server("POSTGRES");
    if (g_pg) qputenv("PGPASSWORD", g_pg->password.toUtf8());
    QElapsedTimer prep;
    prep.start();
    if (g_pg && !prepare(*g_pg)) g_pg.reset();
    std::printf("schema made in %.1f s: %d tables x 8 columns, %d foreign keys\n", prep.elapsed() / 1000.0, kTables, kForeignKeys);

    benchmark::RegisterBenchmark("erd_viewer/load_paint_export", BM_LoadPaintExport)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("erd_viewer/drag_repaint", BM_DragRepaint)
        ->Iterations(steps)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nload, layout, first paint and PNG export (%zu rounds after the warm-up)\n", g_load.rounds());
    for (const auto &[side, times] : g_load.times) std::printf("  %-30s median %9.1f ms\n", side.c_str(), g_load.medianOf(side));
    std::printf("  ours in parts: connect and load %.1f ms, first paint %.1f ms, PNG export %.1f ms (medians)\n",
                bench_support::median(g_loadPart), bench_support::median(g_paintPart), bench_support::median(g_exportPart));
    std::printf("  pictures: ours %dx%d px, %.1f MB; the peer's %dx%d px, %.1f MB\n", g_ourPixels.width(), g_ourPixels.height(),
                g_ourBytes / 1e6, g_peerPixels.width(), g_peerPixels.height(), g_peerBytes / 1e6);
    bench_support::printAlternated(g_load, "ERD viewer / postgresql_autodoc + dot", "ERD viewer", "autodoc + dot");
    std::printf("\ndrag step at %d tables (%zu steps): median %.2f ms, 90th percentile %.2f ms, largest %.2f ms\n", kTables,
                g_drag.size(), bench_support::median(g_drag), percentile(g_drag, 0.9),
                g_drag.empty() ? 0.0 : *std::max_element(g_drag.begin(), g_drag.end()));
    std::printf("  of which the update from the moved card to the scene: median %.2f ms\n", bench_support::median(g_dragUpdate));
    return 0;
}
