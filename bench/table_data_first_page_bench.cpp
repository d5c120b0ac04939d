// Time to show the first page of a 1,000,000-row, 20-column table in the table data screen
// (page query, schema, model, first offscreen paint; the COUNT(*) for the pager follows the
// page outside the figures), against the engine's own command-line client running the same
// page query, in rounds whose sides alternate (--rounds=N, at least 5), medians printed. Like
// is compared with like: the screen on an open session against the client's per-query time
// (its process with the page query less its process with SELECT 1), and a cold start of ours
// (a new session connected, then the screen) against the client's whole process. The screen's
// own part (from the rows' arrival to the painted page) and the session calls are printed too.
//
// MariaDB (against `mariadb -e`) and PostgreSQL (against `psql -c`). Needs the harness servers:
// source the env.sh that tests/servers/all.sh writes, then run. The table is made once, in the
// database (MariaDB) or schema (PostgreSQL) wf_bench_data, and kept for later runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>
#include <memory>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/postgresql_session.h"
#include "presentation/screens/table_data/table_data_grid.h"
#include "presentation/screens/table_data/table_data_model.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include <QScrollBar>

namespace {

constexpr int kRows = 1000000;
const QString kDatabase = QStringLiteral("wf_bench_data");
const QString kTable = QStringLiteral("big");

struct Target {
    QString host, user, password;
    int port = 0;
    std::shared_ptr<BaseSession> session;
    QString error;
};

template <typename T> T await(QFuture<T> f) {
    if (!async::waitFor(f, 600000)) throw std::runtime_error("timed out");
    return async::take(f);
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QString pageQuery() { return QStringLiteral("SELECT * FROM `%1`.`%2` LIMIT 100 OFFSET 0").arg(kDatabase, kTable); }
QString pgPageQuery() { return QStringLiteral("SELECT * FROM \"%1\".\"%2\" LIMIT 100 OFFSET 0").arg(kDatabase, kTable); }

Target &mariadb() {
    static Target t = [] {
        Target t;
        const QString port = qEnvironmentVariable("WF_TEST_MARIADB_PORT");
        if (port.isEmpty()) {
            t.error = QStringLiteral("WF_TEST_MARIADB_* not set: source the harness env.sh");
            return t;
        }
        t.host = qEnvironmentVariable("WF_TEST_MARIADB_HOST", QStringLiteral("127.0.0.1"));
        t.port = port.toInt();
        t.user = qEnvironmentVariable("WF_TEST_MARIADB_USER");
        t.password = qEnvironmentVariable("WF_TEST_MARIADB_PASSWORD");
        try {
            auto session = std::make_shared<DatabaseSession>();
            session->setStatementTimeout(900); // filling a million rows takes longer than a page query
            t.session = session;
            await(t.session->connect(ConnectionProfile("bench", "bench", "MariaDB", t.host, t.port, t.user, t.password)));
            await(t.session->executeRawSql(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1`").arg(kDatabase)));
            const Rows have = await(t.session->queryData(
                QStringLiteral(
                    "SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = '%1' AND table_name = '%2'")
                    .arg(kDatabase, kTable)));
            bool ready = !have.isEmpty() && have.first().text(QStringLiteral("n")) == QLatin1String("1");
            if (ready) {
                const Rows n =
                    await(t.session->queryData(QStringLiteral("SELECT COUNT(*) AS n FROM `%1`.`%2`").arg(kDatabase, kTable)));
                ready = !n.isEmpty() && n.first().text(QStringLiteral("n")).toInt() == kRows;
            }
            if (!ready) {
                QStringList cols{QStringLiteral("id INT PRIMARY KEY")};
                QStringList exprs{QStringLiteral("seq")};
                for (int c = 1; c < 20; ++c) {
                    switch (c % 4) {
                    case 0: cols << QStringLiteral("c%1 INT").arg(c), exprs << QStringLiteral("seq * %1").arg(c); break;
                    case 1:
                        cols << QStringLiteral("c%1 VARCHAR(40)").arg(c),
                            exprs << QStringLiteral("CONCAT('value ', seq, '-%1')").arg(c);
                        break;
                    case 2:
                        cols << QStringLiteral("c%1 DATETIME").arg(c),
                            exprs << QStringLiteral("'2024-01-02 03:04:05' + INTERVAL seq SECOND");
                        break;
                    default: cols << QStringLiteral("c%1 DECIMAL(12,2)").arg(c), exprs << QStringLiteral("seq / 7"); break;
                    }
                }
                await(t.session->executeRawSql(QStringLiteral("DROP TABLE IF EXISTS `%1`.`%2`").arg(kDatabase, kTable)));
                await(t.session->executeRawSql(
                    QStringLiteral("CREATE TABLE `%1`.`%2` (%3)").arg(kDatabase, kTable, cols.join(QStringLiteral(", ")))));
                await(t.session->executeRawSql(QStringLiteral("INSERT INTO `%1`.`%2` SELECT %3 FROM `%1`.seq_1_to_%4")
                                                   .arg(kDatabase, kTable, exprs.join(QStringLiteral(", ")))
                                                   .arg(kRows)));
            }
        } catch (const std::exception &e) {
            t.error = QString::fromUtf8(e.what());
        }
        return t;
    }();
    return t;
}

Target &postgres() {
    static Target t = [] {
        Target t;
        const QString port = qEnvironmentVariable("WF_TEST_POSTGRES_PORT");
        if (port.isEmpty()) {
            t.error = QStringLiteral("WF_TEST_POSTGRES_* not set: source the harness env.sh");
            return t;
        }
        t.host = qEnvironmentVariable("WF_TEST_POSTGRES_HOST", QStringLiteral("127.0.0.1"));
        t.port = port.toInt();
        t.user = qEnvironmentVariable("WF_TEST_POSTGRES_USER");
        t.password = qEnvironmentVariable("WF_TEST_POSTGRES_PASSWORD");
        try {
            auto session = std::make_shared<PostgreSQLSession>();
            session->setStatementTimeout(900);
            t.session = session;
            ConnectionProfile profile("bench-pg", "bench", "PostgreSQL", t.host, t.port, t.user, t.password);
            profile.dbName = QStringLiteral("postgres");
            await(t.session->connect(profile));
            await(t.session->executeRawSql(QStringLiteral("CREATE SCHEMA IF NOT EXISTS \"%1\"").arg(kDatabase)));
            const Rows have = await(t.session->queryData(
                QStringLiteral(
                    "SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = '%1' AND table_name = '%2'")
                    .arg(kDatabase, kTable)));
            bool ready = !have.isEmpty() && have.first().text(QStringLiteral("n")) == QLatin1String("1");
            if (ready) {
                const Rows n =
                    await(t.session->queryData(QStringLiteral("SELECT COUNT(*) AS n FROM \"%1\".\"%2\"").arg(kDatabase, kTable)));
                ready = !n.isEmpty() && n.first().text(QStringLiteral("n")).toInt() == kRows;
            }
            if (!ready) {
                QStringList cols{QStringLiteral("id INT PRIMARY KEY")};
                QStringList exprs{QStringLiteral("seq")};
                for (int c = 1; c < 20; ++c) {
                    switch (c % 4) {
                    case 0: cols << QStringLiteral("c%1 INT").arg(c), exprs << QStringLiteral("seq * %1").arg(c); break;
                    case 1:
                        cols << QStringLiteral("c%1 VARCHAR(40)").arg(c),
                            exprs << QStringLiteral("'value ' || seq || '-%1'").arg(c);
                        break;
                    case 2:
                        cols << QStringLiteral("c%1 TIMESTAMP").arg(c),
                            exprs << QStringLiteral("TIMESTAMP '2024-01-02 03:04:05' + seq * INTERVAL '1 second'");
                        break;
                    default: cols << QStringLiteral("c%1 NUMERIC(12,2)").arg(c), exprs << QStringLiteral("seq / 7.0"); break;
                    }
                }
                await(t.session->executeRawSql(QStringLiteral("DROP TABLE IF EXISTS \"%1\".\"%2\"").arg(kDatabase, kTable)));
                await(t.session->executeRawSql(
                    QStringLiteral("CREATE TABLE \"%1\".\"%2\" (%3)").arg(kDatabase, kTable, cols.join(QStringLiteral(", ")))));
                await(t.session->executeRawSql(
                    QStringLiteral("INSERT INTO \"%1\".\"%2\" SELECT %3 FROM generate_series(1, %4) AS seq")
                        .arg(kDatabase, kTable, exprs.join(QStringLiteral(", ")))
                        .arg(kRows)));
                await(t.session->executeRawSql(QStringLiteral("ANALYZE \"%1\".\"%2\"").arg(kDatabase, kTable)));
            }
        } catch (const std::exception &e) {
            t.error = QString::fromUtf8(e.what());
        }
        return t;
    }();
    return t;
}

// --- the rounds ---

struct Figures {
    std::vector<double> screen, screenPart, calls, client, trivial, cold;
};
std::map<std::string, Figures> g_figures;

// Notes a widget's paint once `arrival` has started (no moc: a plain override).
class PaintSeen : public QObject {
public:
    explicit PaintSeen(const QElapsedTimer &arrival) : m_arrival(arrival) {}
    bool seen = false;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint && m_arrival.isValid()) seen = true;
        return false;
    }

private:
    const QElapsedTimer &m_arrival;
};

// The screen's first page on `session`: answers the whole time and the screen's own part (from
// the rows' arrival to the end of the grid's first paint after it, as the event loop paints it),
// or none when the page did not load.
std::optional<std::pair<double, double>> firstPage(const std::shared_ptr<BaseSession> &session) {
    QElapsedTimer clock;
    clock.start();
    auto screen = std::make_unique<TableDataScreen>(session, kDatabase, kTable, true);
    screen->resize(1280, 800);
    PaintSeen paints(screen->pageArrival());
    screen->view()->viewport()->installEventFilter(&paints);
    screen->show();
    if (!waitUntil([&] { return !screen->isLoading(); }, 60000) || screen->error()) return std::nullopt;
    if (!waitUntil([&] { return paints.seen; }, 5000)) return std::nullopt;
    const double total = double(clock.nsecsElapsed()) / 1e6;
    const double part = double(screen->pageArrival().nsecsElapsed()) / 1e6;
    screen->view()->viewport()->removeEventFilter(&paints);
    // The row count follows the page; the session runs statements in turn, so the next round
    // waits for it outside the figures.
    waitUntil([&] { return !screen->isCounting(); }, 60000);
    return std::make_pair(total, part);
}

double timeMs(const std::function<bool()> &run) {
    QElapsedTimer clock;
    clock.start();
    return run() ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

bool runClient(const QString &program, const QStringList &args, const QProcessEnvironment &env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Rounds whose sides alternate their order: the screen on the open session; the page and
// schema calls alone; the client's whole process with the page query and with SELECT 1; and a
// cold start of ours: a new session connected, then the screen's first page.
void runRounds(benchmark::State &state, const std::string &engine, Target &t, const ConnectionProfile &profile,
               const std::function<std::shared_ptr<BaseSession>()> &makeSession, const QString &client,
               const QStringList &pageArgs, const QStringList &trivialArgs, const QProcessEnvironment &env, int rounds) {
    if (!t.error.isEmpty()) return state.SkipWithError(t.error.toUtf8().constData());
    Figures &f = g_figures[engine];
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            const auto ours = [&] {
                const auto page = firstPage(t.session);
                if (!page) return false;
                f.screen.push_back(page->first);
                f.screenPart.push_back(page->second);
                f.calls.push_back(timeMs([&] {
                    auto rows = t.session->getTableData(kDatabase, kTable, 100);
                    auto schema = t.session->getTableSchema(kDatabase, kTable);
                    return await(rows).size() + await(schema).size() > 0;
                }));
                QElapsedTimer clock;
                clock.start();
                const std::shared_ptr<BaseSession> fresh = makeSession();
                await(fresh->connect(profile));
                const double connected = double(clock.nsecsElapsed()) / 1e6;
                const auto coldPage = firstPage(fresh); // its count, awaited after, is not in its time
                await(fresh->dispose());
                if (!coldPage) return false;
                f.cold.push_back(connected + coldPage->first);
                return true;
            };
            const auto theirs = [&] {
                f.client.push_back(timeMs([&] { return runClient(client, pageArgs, env); }));
                f.trivial.push_back(timeMs([&] { return runClient(client, trivialArgs, env); }));
                return f.client.back() >= 0 && f.trivial.back() >= 0;
            };
            const bool ok = round % 2 == 0 ? ours() && theirs() : theirs() && ours();
            if (!ok) return state.SkipWithError("a side failed");
        }
    }
}

int g_rounds = 5;

void BM_FirstPage_MariaDB(benchmark::State &state) {
    Target &t = mariadb();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), t.password);
    const QStringList conn{QStringLiteral("-h"), t.host, QStringLiteral("-P"), QString::number(t.port), QStringLiteral("-u"), t.user};
    runRounds(state, "MariaDB", t, ConnectionProfile("bench", "bench", "MariaDB", t.host, t.port, t.user, t.password),
              [] { return std::make_shared<DatabaseSession>(); }, QStringLiteral("mariadb"),
              conn + QStringList{QStringLiteral("-e"), pageQuery()}, conn + QStringList{QStringLiteral("-e"), QStringLiteral("SELECT 1")},
              env, g_rounds);
}

void BM_FirstPage_PostgreSQL(benchmark::State &state) {
    Target &t = postgres();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), t.password);
    const QStringList conn{QStringLiteral("-h"), t.host, QStringLiteral("-p"), QString::number(t.port), QStringLiteral("-U"), t.user,
                           QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-X")};
    ConnectionProfile profile("bench-pg", "bench", "PostgreSQL", t.host, t.port, t.user, t.password);
    profile.dbName = QStringLiteral("postgres");
    runRounds(state, "PostgreSQL", t, profile, [] { return std::make_shared<PostgreSQLSession>(); }, QStringLiteral("psql"),
              conn + QStringList{QStringLiteral("-c"), pgPageQuery()}, conn + QStringList{QStringLiteral("-c"), QStringLiteral("SELECT 1")},
              env, g_rounds);
}

BENCHMARK(BM_FirstPage_MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FirstPage_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void printSummary() {
    const auto med = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("\nmedians of %d alternated rounds (ms)\n%-11s %8s %8s %8s %8s %8s %8s %8s %10s %10s\n", g_rounds, "engine",
                "screen", "own part", "calls", "client", "SELECT 1", "per query", "cold ours", "warm ratio", "cold ratio");
    for (const auto &[engine, f] : g_figures) {
        if (f.screen.empty() || f.client.empty()) continue;
        std::vector<double> perQuery;
        for (size_t i = 0; i < f.client.size() && i < f.trivial.size(); ++i) perQuery.push_back(f.client[i] - f.trivial[i]);
        const double pq = med(perQuery);
        std::printf("%-11s %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %9.2fx %9.2fx\n", engine.c_str(), med(f.screen),
                    med(f.screenPart), med(f.calls), med(f.client), med(f.trivial), pq, med(f.cold),
                    pq > 0 ? med(f.screen) / pq : 0.0, med(f.cold) / med(f.client));
    }
    std::printf("warm ratio: the screen on an open session over the client's per-query time (its process with the page "
                "query less its process with SELECT 1); cold ratio: a new session connected plus the screen over the "
                "client's whole process\n");
}

// Scrolling a page of 100 rows and 150 columns across its whole width, one viewport step at a
// time, each step painted; no server (the page is made in memory).
void BM_ScrollWidePage_150Columns(benchmark::State &state) {
    QStringList columns;
    for (int c = 0; c < 150; ++c) columns << QStringLiteral("column_%1").arg(c);
    Rows rows;
    for (int r = 0; r < 100; ++r) {
        Row row;
        for (int c = 0; c < 150; ++c)
            row.set(columns[c], c % 11 == 0 ? QVariant() : QVariant(QStringLiteral("value %1 of row %2").arg(c).arg(r)));
        rows << row;
    }
    TableDataModel model;
    model.setPage(rows, columns, {columns.first()}, {});
    TableDataView view;
    view.setDataModel(&model);
    for (int c = 0; c < 150; ++c) view.applyColumnWidth(columns[c], 160);
    view.resize(1280, 760);
    view.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = view.horizontalScrollBar();
    qint64 steps = 0;
    for (auto _ : state) {
        for (int x = 0; x <= bar->maximum(); x += view.viewport()->width() / 4) {
            bar->setValue(x);
            view.viewport()->repaint();
            ++steps;
        }
        bar->setValue(0);
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScrollWidePage_150Columns)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true); // the screen's width preference stays out of the user's files
    QApplication app(argc, argv);
    g_rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
