// Time to show the first page of a 1,000,000-row, 20-column table in the table data screen
// (page query, schema, model, first offscreen paint; the COUNT(*) for the pager follows the
// page and is timed apart), against the engine's own command-line client running the same
// page query, in one run.
//
// MariaDB (against `mariadb -e`) and PostgreSQL (against `psql -c`). Needs the harness servers:
// source the env.sh that tests/servers/all.sh writes, then run. The table is made once, in the
// database (MariaDB) or schema (PostgreSQL) wf_bench_data, and kept for later runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <memory>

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

void runScreen(benchmark::State &state, Target &t) {
    if (!t.error.isEmpty()) return state.SkipWithError(t.error.toUtf8().constData());
    for (auto _ : state) {
        auto screen = std::make_unique<TableDataScreen>(t.session, kDatabase, kTable, true);
        screen->resize(1280, 800);
        screen->show();
        if (!waitUntil([&] { return !screen->isLoading(); }, 60000)) return state.SkipWithError("page did not load");
        if (screen->error()) return state.SkipWithError(screen->error()->toUtf8().constData());
        const QPixmap frame = screen->grab(); // the first paint of the page
        benchmark::DoNotOptimize(frame.cacheKey());
        // The row count follows the page; it is not part of the first page, but the session
        // runs statements in turn, so the next round waits for it outside the clock.
        state.PauseTiming();
        waitUntil([&] { return !screen->isCounting(); }, 60000);
        screen.reset();
        state.ResumeTiming();
    }
}

void BM_FirstPage_TableDataScreen_MariaDB(benchmark::State &state) { runScreen(state, mariadb()); }

// The session calls of one page alone (rows, schema, count), for the split of the screen's time.
void runSessionCalls(benchmark::State &state, Target &t, const QString &countSql) {
    if (!t.error.isEmpty()) return state.SkipWithError(t.error.toUtf8().constData());
    for (auto _ : state) {
        auto rows = t.session->getTableData(kDatabase, kTable, 100);
        auto schema = t.session->getTableSchema(kDatabase, kTable);
        auto count = t.session->queryData(countSql);
        benchmark::DoNotOptimize(await(rows).size() + await(schema).size() + await(count).size());
    }
}

// The page and the schema alone: what the screen waits for before it paints.
void runPageAndSchema(benchmark::State &state, Target &t) {
    if (!t.error.isEmpty()) return state.SkipWithError(t.error.toUtf8().constData());
    for (auto _ : state) {
        auto rows = t.session->getTableData(kDatabase, kTable, 100);
        auto schema = t.session->getTableSchema(kDatabase, kTable);
        benchmark::DoNotOptimize(await(rows).size() + await(schema).size());
    }
}
void BM_PageAndSchema_SessionCalls_MariaDB(benchmark::State &state) { runPageAndSchema(state, mariadb()); }

void BM_PageSchemaAndCount_SessionCalls_MariaDB(benchmark::State &state) {
    runSessionCalls(state, mariadb(), QStringLiteral("SELECT COUNT(*) as cnt FROM `%1`.`%2`").arg(kDatabase, kTable));
}

// The client connects anew for every query, as `mariadb -e` does; with TLS (the harness
// server offers it and the client takes it) and without, to show the handshake's share.
void runMariaDbClient(benchmark::State &state, bool tls) {
    Target &t = mariadb();
    if (!t.error.isEmpty()) return state.SkipWithError(t.error.toUtf8().constData());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), t.password);
    QStringList args{QStringLiteral("-h"), t.host, QStringLiteral("-P"), QString::number(t.port), QStringLiteral("-u"), t.user};
    if (!tls) args << QStringLiteral("--skip-ssl");
    args << QStringLiteral("-e") << pageQuery();
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("mariadb"), args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return state.SkipWithError("mariadb client failed");
        benchmark::DoNotOptimize(p.readAllStandardOutput().size());
    }
}

BENCHMARK(BM_FirstPage_TableDataScreen_MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PageAndSchema_SessionCalls_MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PageSchemaAndCount_SessionCalls_MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
void BM_FirstPage_MariaDbClient(benchmark::State &state) { runMariaDbClient(state, true); }
void BM_FirstPage_MariaDbClientWithoutTls(benchmark::State &state) { runMariaDbClient(state, false); }

BENCHMARK(BM_FirstPage_MariaDbClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FirstPage_MariaDbClientWithoutTls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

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

void BM_FirstPage_TableDataScreen_PostgreSQL(benchmark::State &state) { runScreen(state, postgres()); }

void BM_PageAndSchema_SessionCalls_PostgreSQL(benchmark::State &state) { runPageAndSchema(state, postgres()); }

void BM_PageSchemaAndCount_SessionCalls_PostgreSQL(benchmark::State &state) {
    runSessionCalls(state, postgres(), QStringLiteral("SELECT COUNT(*) as cnt FROM \"%1\".\"%2\"").arg(kDatabase, kTable));
}

// psql connects anew for every query too; sslmode=disable shows the handshake's share.
void runPsql(benchmark::State &state, bool tls) {
    Target &t = postgres();
    if (!t.error.isEmpty()) return state.SkipWithError(t.error.toUtf8().constData());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), t.password);
    env.insert(QStringLiteral("PGSSLMODE"), tls ? QStringLiteral("prefer") : QStringLiteral("disable"));
    const QStringList args{QStringLiteral("-h"), t.host,
                           QStringLiteral("-p"), QString::number(t.port),
                           QStringLiteral("-U"), t.user,
                           QStringLiteral("-d"), QStringLiteral("postgres"),
                           QStringLiteral("-X"), QStringLiteral("-c"),
                           pgPageQuery()};
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("psql"), args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return state.SkipWithError("psql failed");
        benchmark::DoNotOptimize(p.readAllStandardOutput().size());
    }
}

void BM_FirstPage_PsqlClient(benchmark::State &state) { runPsql(state, true); }
void BM_FirstPage_PsqlClientWithoutTls(benchmark::State &state) { runPsql(state, false); }

BENCHMARK(BM_FirstPage_TableDataScreen_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PageAndSchema_SessionCalls_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PageSchemaAndCount_SessionCalls_PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FirstPage_PsqlClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FirstPage_PsqlClientWithoutTls)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
