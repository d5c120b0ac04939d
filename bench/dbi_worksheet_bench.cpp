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
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/postgresql_session.h"
#include "domain/services/dbi/dbi_sql_builder.h"
#include "presentation/screens/dbi/dbi_screen.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "presentation/widgets/dbi_chart/dbi_painter.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kGroups = 5000; // 100 regions × 50 products
constexpr int kWaitMs = 120000;
const QString kSchema = QStringLiteral("wf_bench_data");
const QString kTable = QStringLiteral("dbi_sheet_1m");

template <typename T> T await(QFuture<T> f) {
    if (!async::waitFor(f, 900000)) throw std::runtime_error("timed out");
    return async::take(f);
}

// Sleeps in the event loop between events, as the application does: a spinning wait would
// take one of the two cores from the session's threads it waits for.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = kWaitMs) {
    QElapsedTimer clock;
    clock.start();
    QTimer wake; // bounds each sleep, so the time-out is seen
    wake.start(20);
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

struct Engine {
    std::string name;
    bool pg = false;
    bench_support::Server server;
    ConnectionProfile profile{{}, {}, {}, {}, 0, {}, {}};
    std::shared_ptr<BaseSession> session;
    QString error;
};

// Makes the table unless it is there with its rows: region (100 values) and product (50
// values) together give the 5,000 groups, amount is the measure.
void makeTable(Engine &e) {
    const DbiSqlDialect d(e.session->dialect());
    const QString t = d.qualifiedTable(kSchema, kTable);
    await(e.session->executeRawSql((e.pg ? QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") : QStringLiteral("CREATE DATABASE IF NOT EXISTS ")) +
                                   d.q(kSchema)));
    const Rows have = await(e.session->queryData(
        QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = '%1' AND table_name = '%2'").arg(kSchema, kTable)));
    if (!have.isEmpty() && have.first().text(QStringLiteral("n")) == QLatin1String("1")) {
        const Rows n = await(e.session->queryData(QStringLiteral("SELECT COUNT(*) AS n FROM ") + t));
        if (!n.isEmpty() && n.first().text(QStringLiteral("n")).toInt() == kRows) return;
    }
    await(e.session->executeRawSql(QStringLiteral("DROP TABLE IF EXISTS ") + t));
    await(e.session->executeRawSql(QStringLiteral("CREATE TABLE ") + t +
                                   QStringLiteral(" (id INTEGER PRIMARY KEY, region VARCHAR(20), product VARCHAR(20), amount DECIMAL(10,2))")));
    if (e.pg) {
        await(e.session->executeRawSql(QStringLiteral("INSERT INTO ") + t +
                                       QStringLiteral(" SELECT seq, 'region-' || lpad((seq % 100)::text, 3, '0'),"
                                                      " 'product-' || lpad(((seq / 100) % 50)::text, 2, '0'),"
                                                      " ((seq::bigint * 7919) % 100000) / 100.0 FROM generate_series(1, %1) AS seq")
                                           .arg(kRows)));
        await(e.session->executeRawSql(QStringLiteral("ANALYZE ") + t));
    } else {
        await(e.session->executeRawSql(QStringLiteral("INSERT INTO ") + t +
                                       QStringLiteral(" SELECT seq, CONCAT('region-', LPAD(seq % 100, 3, '0')),"
                                                      " CONCAT('product-', LPAD((seq DIV 100) % 50, 2, '0')),"
                                                      " ((seq * 7919) % 100000) / 100 FROM %1.seq_1_to_%2")
                                           .arg(d.q(kSchema))
                                           .arg(kRows)));
    }
}

Engine &engine(bool pg) {
    static Engine engines[2];
    static bool made[2] = {false, false};
    Engine &e = engines[pg ? 1 : 0];
    if (made[pg ? 1 : 0]) return e;
    made[pg ? 1 : 0] = true;
    e.name = pg ? "PostgreSQL" : "MariaDB";
    e.pg = pg;
    const auto server = bench_support::server(pg ? "POSTGRES" : "MARIADB");
    if (!server) {
        e.error = QStringLiteral("WF_TEST_* not set: source the harness env.sh");
        return e;
    }
    e.server = *server;
    e.profile = ConnectionProfile("bench", "bench", pg ? "PostgreSQL" : "MariaDB", e.server.host, e.server.port, e.server.user,
                                  e.server.password);
    if (pg) e.profile.dbName = QStringLiteral("postgres");
    try {
        if (pg) {
            auto s = std::make_shared<PostgreSQLSession>();
            s->setStatementTimeout(900); // filling a million rows takes longer than a query
            e.session = s;
        } else {
            auto s = std::make_shared<DatabaseSession>();
            s->setStatementTimeout(900);
            e.session = s;
        }
        await(e.session->connect(e.profile));
        makeTable(e);
    } catch (const std::exception &ex) {
        e.error = QString::fromUtf8(ex.what());
    }
    return e;
}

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

// The engine's client, started once and connected; each query written to its standard
// input and its output read, discarded, up to the sentinel that follows it.
class ClientPeer {
public:
    bool start(const Engine &e) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        QStringList args;
        if (e.pg) {
            env.insert(QStringLiteral("PGPASSWORD"), e.server.password);
            args = {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"), QStringLiteral("-h"), e.server.host,
                    QStringLiteral("-p"), QString::number(e.server.port), QStringLiteral("-U"), e.server.user, QStringLiteral("-d"),
                    QStringLiteral("postgres")};
        } else {
            env.insert(QStringLiteral("MYSQL_PWD"), e.server.password);
            // --unbuffered: each answer is flushed as it is complete, not when the pipe buffer fills.
            args = bench_support::mariaClientArgs(e.server) + QStringList{QStringLiteral("-B"), QStringLiteral("--unbuffered")};
        }
        m_pg = e.pg;
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(e.pg ? QStringLiteral("psql") : QStringLiteral("mariadb"), args);
        if (!m_process.waitForStarted(15000)) return false;
        m_process.write("SELECT 1;\n");
        QByteArray first;
        QElapsedTimer clock;
        clock.start();
        while (!first.contains("1\n") && clock.elapsed() < 15000) {
            m_process.waitForReadyRead(200);
            first += m_process.readAllStandardOutput();
        }
        return first.contains("1\n");
    }
    ~ClientPeer() { bench_support::stopPeer(m_process); }

    // Milliseconds from writing the statement to reading its sentinel; negative when the
    // client did not answer, or answered fewer lines than `minLines`.
    double queryMs(const QString &sql, qsizetype minLines) {
        const QByteArray tag = "done-" + QByteArray::number(++m_round);
        // mariadb -B prints the column name before the value.
        const QByteArray sentinel = m_pg ? tag + '\n' : tag + '\n' + tag + '\n';
        const QByteArray input = sql.toUtf8() + ";\nSELECT '" + tag + "';\n";
        QElapsedTimer clock;
        clock.start();
        m_process.write(input);
        QByteArray tail;
        qsizetype lines = 0;
        while (clock.elapsed() < kWaitMs && m_process.state() == QProcess::Running) {
            if (!m_process.waitForReadyRead(1000)) continue;
            const QByteArray chunk = m_process.readAllStandardOutput();
            lines += chunk.count('\n');
            tail = (tail + chunk).right(64);
            if (tail.endsWith(sentinel)) {
                const double ms = double(clock.nsecsElapsed()) / 1e6;
                return lines >= minLines ? ms : -1;
            }
        }
        return -1;
    }

private:
    QProcess m_process;
    bool m_pg = false;
    int m_round = 0;
};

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
