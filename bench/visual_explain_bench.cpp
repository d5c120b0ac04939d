// Visual Explain of a plan of about 500 nodes (a UNION ALL of joined SELECTs) on the test
// PostgreSQL: the plan request, the JSON read into ExplainNode, and the ExplainPlanView build
// with its first offscreen paint (one card per node), each timed alone and as the whole dialog;
// against psql -X -c "EXPLAIN (FORMAT JSON) ..." printing the same plan. Prints the ratio, the
// time per node and the machine's load.
//
//   bash tests/servers/postgres.sh start /tmp/wf-bench && source /tmp/wf-bench/env.sh
//   build/bench/visual_explain_bench [--branches=N]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QScrollArea>
#include <QTemporaryDir>
#include <memory>

#include "bench_support.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/postgresql_session.h"
#include "domain/services/sql_editor/explain_plan.h"
#include "platform/preferences.h"
#include "presentation/screens/sql_editor/visual_explain_dialog.h"
#include "presentation/widgets/explain_plan_view.h"

namespace {

const QString kDb = QStringLiteral("wf_bench_explain");
int g_branches = 56;
int g_nodes = 0;
std::map<std::string, double> g_ms;
std::map<std::string, std::vector<double>> g_split; // stages inside the dialog run
QString g_query;

using bench_support::server;

int countNodes(const ExplainNode &n) {
    int c = 1;
    for (const auto &k : n.children) c += countNodes(k);
    return c;
}

QString query() {
    QStringList parts;
    for (int i = 0; i < g_branches; ++i)
        parts << QStringLiteral("SELECT a.id, b.v, c.w FROM t1 a JOIN t2 b ON a.id = b.id JOIN t3 c ON b.id = c.id WHERE a.id > %1")
                     .arg(i);
    return parts.join(QStringLiteral(" UNION ALL "));
}

std::shared_ptr<PostgreSQLSession> postgres() {
    static std::shared_ptr<PostgreSQLSession> session = []() -> std::shared_ptr<PostgreSQLSession> {
        auto s = server("POSTGRES");
        if (!s) return nullptr;
        {
            PostgreSQLSession admin;
            async::take(admin.connect(ConnectionProfile("a", "a", "PostgreSQL", s->host, s->port, s->user, s->password)));
            async::take(admin.executeRawSql("DROP DATABASE IF EXISTS " + kDb));
            async::take(admin.createDatabase(kDb));
            async::take(admin.dispose());
        }
        auto session = std::make_shared<PostgreSQLSession>();
        ConnectionProfile profile("b", "b", "PostgreSQL", s->host, s->port, s->user, s->password);
        profile.dbName = kDb;
        async::take(session->connect(profile));
        for (const char *t : {"t1 (id int, x int)", "t2 (id int, v int)", "t3 (id int, w int)"})
            async::take(session->executeRawSql(QStringLiteral("CREATE TABLE ") + QString::fromLatin1(t)));
        return session;
    }();
    return session;
}

QString explainSql() { return QStringLiteral("EXPLAIN (FORMAT JSON, ANALYZE false) ") + g_query; }

// The plan request alone.
void BM_PlanRequest(benchmark::State &state) {
    auto session = postgres();
    if (!session) return state.SkipWithError("postgres test server not running");
    bench_support::measureMs(state, g_ms, "request", [&] { return !async::take(session->queryData(explainSql())).isEmpty(); });
}

// Decoding the JSON and building the ExplainNode tree.
void BM_ParsePlan(benchmark::State &state) {
    auto session = postgres();
    if (!session) return state.SkipWithError("postgres test server not running");
    const QString text = async::take(session->queryData(explainSql())).first().entries().first().second.toString();
    bench_support::measureMs(state, g_ms, "parse", [&] {
        const ExplainNode root = ExplainNode::fromPostgresExplain(*json::parse(text));
        g_nodes = countNodes(root);
        return g_nodes > 0;
    });
}

// The view of that tree in a scroll area, built and painted once offscreen; with and without
// the collapsed raw JSON section.
void buildAndPaint(benchmark::State &state, bool withRaw) {
    auto session = postgres();
    if (!session) return state.SkipWithError("postgres test server not running");
    const QString text = async::take(session->queryData(explainSql())).first().entries().first().second.toString();
    const Json decoded = *json::parse(text);
    const ExplainNode root = ExplainNode::fromPostgresExplain(decoded);
    const std::optional<QString> raw = withRaw ? std::optional(json::dump(decoded, 2)) : std::nullopt;
    // Taking the widgets down is not part of showing them: they go after the timed runs.
    std::vector<std::unique_ptr<QScrollArea>> shown;
    bench_support::measureMs(state, g_ms, withRaw ? "view" : "view without raw JSON", [&] {
        auto area = std::make_unique<QScrollArea>();
        area->resize(680, 560);
        area->setWidgetResizable(true);
        area->setWidget(new ExplainPlanView(root, raw, QStringLiteral("PostgreSQL")));
        area->show();
        const QPixmap shot = area->grab();
        area->hide();
        shown.push_back(std::move(area));
        return !shot.isNull();
    });
}
void BM_BuildAndPaint(benchmark::State &state) { buildAndPaint(state, true); }
void BM_BuildAndPaintNoRaw(benchmark::State &state) { buildAndPaint(state, false); }

// The whole dialog: open, request, tree, first paint (closing it comes after the timing).
void BM_Dialog(benchmark::State &state) {
    auto session = postgres();
    if (!session) return state.SkipWithError("postgres test server not running");
    QWidget host;
    host.resize(1100, 760);
    host.show();
    std::vector<VisualExplainDialog *> shown; // closed after the timed runs
    bench_support::measureMs(state, g_ms, "dialog", [&] {
        auto *d = new VisualExplainDialog(&host, QStringLiteral("PostgreSQL"), [&host, session](bool analyze) {
            return ExplainPlan::request(
                &host, [session] { return async::ready(std::shared_ptr<BaseSession>(session)); }, g_query,
                QStringLiteral("PostgreSQL"), analyze, false);
        });
        d->open();
        QElapsedTimer wait;
        wait.start();
        while (d->loading() && wait.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (d->loading()) return false;
        g_split["to the built tree"].push_back(double(wait.nsecsElapsed()) / 1e6);
        const bool tree = d->result() && d->result()->root;
        QElapsedTimer paint;
        paint.start();
        (void)host.grab();
        g_split["first paint"].push_back(double(paint.nsecsElapsed()) / 1e6);
        d->hide();
        shown.push_back(d);
        return tree;
    });
    for (VisualExplainDialog *d : shown) d->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_Psql(benchmark::State &state) {
    auto s = server("POSTGRES");
    if (!s || !postgres()) return state.SkipWithError("postgres test server not running");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", s->password);
    const QStringList args{"-X", "-h", s->host, "-p", QString::number(s->port), "-U", s->user, "-d", kDb,
                           "-c", "EXPLAIN (FORMAT JSON) " + g_query};
    bench_support::measureMs(state, g_ms, "psql", [&] {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start("psql", args);
        if (!p.waitForStarted(10000)) return false;
        qint64 bytes = 0;
        while (p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(100);
            bytes += p.readAllStandardOutput().size();
        }
        bytes += p.readAllStandardOutput().size();
        return p.exitCode() == 0 && bytes > 0;
    });
}

BENCHMARK(BM_PlanRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ParsePlan)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BuildAndPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_BuildAndPaintNoRaw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Dialog)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Psql)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_branches = bench_support::intFlag(argc, argv, "branches", g_branches);
    g_query = query();
    QTemporaryDir prefs;
    Preferences::setInstanceFile(QDir(prefs.path()).filePath("prefs.ini"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto ms = [](const char *k) { return g_ms.count(k) ? g_ms.at(k) : 0.0; };
    std::printf("\nVisual Explain of %d branches, %d plan nodes, median of the runs (load %.2f):\n", g_branches, g_nodes,
                bench_support::loadAverage());
    std::printf("  plan request %.2f ms, parse %.2f ms, view build + first paint %.2f ms (%.2f ms without the raw JSON)\n",
                ms("request"), ms("parse"), ms("view"), ms("view without raw JSON"));
    for (const auto &[stage, times] : g_split) std::printf("  dialog: %s %.2f ms\n", stage.c_str(), bench_support::median(times));
    if (ms("psql") > 0 && ms("dialog") > 0) {
        std::printf("  dialog %.2f ms vs psql %.2f ms  ratio %.2f\n", ms("dialog"), ms("psql"), ms("dialog") / ms("psql"));
        if (g_nodes > 0)
            std::printf("  per node: dialog %.1f us, view %.1f us\n", ms("dialog") * 1000 / g_nodes, ms("view") * 1000 / g_nodes);
    } else {
        std::printf("  n/a\n");
    }
    if (auto p = postgres()) {
        async::take(p->dispose());
        auto s = server("POSTGRES");
        PostgreSQLSession admin;
        async::take(admin.connect(ConnectionProfile("a", "a", "PostgreSQL", s->host, s->port, s->user, s->password)));
        async::take(admin.dropDatabase(kDb));
        async::take(admin.dispose());
    }
    return 0;
}
