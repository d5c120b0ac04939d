// One database monitor refresh on an open session, beside the client's own cost of the same
// statements, in one run:
//  - MySQL family on the harness's MariaDB: the monitor tab's refresh (nine statements, from
//    the first sent to the readings published) against one `mariadb -e` running the nine,
//    less one `mariadb -e` running only SELECT 1 (so the client's start and connect, which an
//    open session does not pay, are taken off: warm against warm);
//  - PostgreSQL: the refresh (five statements) against `psql -c` with the five, less one with
//    SELECT 1.
// The sides alternate round by round (--rounds=N, at least 5, after one warm-up round that is
// not kept). Needs the harness's servers: source the env.sh that tests/servers/all.sh writes.
// The database wf_bench_dbmon is made with a few tables; no server setting is changed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>
#include <optional>

#include "bench_support.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/sql/monitor_sql.h"
#include "presentation/screens/db_monitor/db_monitor_screen.h"

namespace {

using bench_support::Server;

const QString kDb = QStringLiteral("wf_bench_dbmon");
std::optional<Server> g_maria, g_pg;
bench_support::Alternation g_mysqlSide, g_pgSide;

// A timer factory whose timers never tick: each round starts its refresh itself.
MonitorTimerFactory stillTimers() {
    struct Still : MonitorTimer {
        void cancel() override {}
    };
    return [](std::chrono::seconds, std::function<void()>) -> std::unique_ptr<MonitorTimer> { return std::make_unique<Still>(); };
}

QString allStatements(MonitorSql::Family family, const QString &database) {
    QStringList sql;
    for (const auto &f : MonitorSql::figures(family, database)) sql << f.sql;
    sql << MonitorSql::tableSizes(family, database) << MonitorSql::processes(family);
    if (family == MonitorSql::Family::mySql) sql << MonitorSql::status(family);
    return sql.join(QStringLiteral(";\n")) + QLatin1Char(';');
}

struct Monitor {
    std::shared_ptr<BaseSession> session;
    std::unique_ptr<DbMonitorScreen> screen;
};

std::optional<Monitor> openMonitor(const QString &engine, const ConnectionProfile &profile, const QString &database) {
    Monitor m;
    m.session = SessionFactory::create(engine);
    if (!bench_support::idleUntilFinished(m.session->connect(profile), 30000)) return std::nullopt;
    DbMonitorParams params;
    params.session = m.session;
    params.profile = profile;
    params.timers = stillTimers();
    m.screen = std::make_unique<DbMonitorScreen>(std::move(params));
    m.screen->_selectSchema(0, database);
    const QDateTime start = QDateTime::currentDateTime();
    while (!m.screen->sessions()[0]->lastUpdated && start.msecsTo(QDateTime::currentDateTime()) < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!m.screen->sessions()[0]->lastUpdated) return std::nullopt;
    return m;
}

double refreshMs(Monitor &m, int wantInfo) {
    QElapsedTimer clock;
    clock.start();
    auto done = m.screen->_fetchData(0);
    if (!bench_support::idleUntilFinished(done, 30000)) return -1;
    const double ms = clock.nsecsElapsed() / 1e6;
    return int(m.screen->sessions()[0]->info.size()) == wantInfo ? ms : -1;
}

double clientMs(const QString &program, const QStringList &args) {
    QElapsedTimer clock;
    clock.start();
    const auto r = bench_support::runTool(program, args);
    if (r.exitCode != 0) return -1;
    return clock.nsecsElapsed() / 1e6;
}

// The client's cost of the statements: the run with them less the run with SELECT 1.
double clientStatementsMs(const QString &program, const QStringList &base, const QString &flag, const QString &sql) {
    const double one = clientMs(program, base + QStringList{flag, QStringLiteral("SELECT 1")});
    const double all = clientMs(program, base + QStringList{flag, sql});
    if (one < 0 || all < 0) return -1;
    return std::max(0.01, all - one);
}

void BM_MySqlRefresh(benchmark::State &state) {
    if (!g_maria) return state.SkipWithError("the harness's MariaDB is not running (source its env.sh)");
    ConnectionProfile p(QStringLiteral("dbmon-bench-my"), QStringLiteral("bench"), QStringLiteral("MariaDB"), g_maria->host,
                        g_maria->port, g_maria->user, g_maria->password);
    auto m = openMonitor(QStringLiteral("MariaDB"), p, kDb);
    if (!m) return state.SkipWithError("the monitor could not open the session");
    const QString sql = allStatements(MonitorSql::Family::mySql, kDb);
    QStringList base = bench_support::mariaClientArgs(*g_maria);
    base << QStringLiteral("-D") << kDb << QStringLiteral("--batch");
    bench_support::alternate(state, g_mysqlSide,
                             {{"monitor", [&] { return refreshMs(*m, 9); }},
                              {"mariadb -e", [&] { return clientStatementsMs(QStringLiteral("mariadb"), base, QStringLiteral("-e"), sql); }}});
    m->screen.reset();
    bench_support::idleUntilFinished(m->session->dispose(), 10000);
}

void BM_PostgresRefresh(benchmark::State &state) {
    if (!g_pg) return state.SkipWithError("the harness's PostgreSQL is not running (source its env.sh)");
    ConnectionProfile p(QStringLiteral("dbmon-bench-pg"), QStringLiteral("bench"), QStringLiteral("PostgreSQL"), g_pg->host,
                        g_pg->port, g_pg->user, g_pg->password);
    // Without a database in the profile the session lists databases, so all five statements
    // answer (the DB Size of a schema would fail and stop psql's run).
    auto m = openMonitor(QStringLiteral("PostgreSQL"), p, kDb);
    if (!m) return state.SkipWithError("the monitor could not open the session");
    const QString sql = allStatements(MonitorSql::Family::postgreSql, kDb);
    const QStringList base = bench_support::psqlClientArgs(*g_pg, QStringLiteral("postgres"));
    bench_support::alternate(state, g_pgSide,
                             {{"monitor", [&] { return refreshMs(*m, 6); }},
                              {"psql -c", [&] { return clientStatementsMs(QStringLiteral("psql"), base, QStringLiteral("-c"), sql); }}});
    m->screen.reset();
    bench_support::idleUntilFinished(m->session->dispose(), 10000);
}

bool prepare() {
    const QString tables = QStringLiteral("CREATE TABLE t1 (id INT PRIMARY KEY, note VARCHAR(100));\n"
                                          "CREATE TABLE t2 (id INT PRIMARY KEY);\nCREATE TABLE t3 (id INT PRIMARY KEY);\n"
                                          "INSERT INTO t1 VALUES (1, 'a'), (2, 'b'), (3, 'c');\n");
    if (g_maria) {
        const QStringList args = bench_support::mariaClientArgs(*g_maria);
        if (!bench_support::runClientSql(QStringLiteral("mariadb"), args,
                                         QStringLiteral("DROP DATABASE IF EXISTS %1;\nCREATE DATABASE %1;\nUSE %1;\n").arg(kDb) + tables))
            g_maria.reset();
    }
    if (g_pg) {
        if (!bench_support::runClientSql(QStringLiteral("psql"), bench_support::psqlClientArgs(*g_pg, QStringLiteral("postgres")),
                                         QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\nCREATE DATABASE %1;\n").arg(kDb)) ||
            !bench_support::runClientSql(QStringLiteral("psql"), bench_support::psqlClientArgs(*g_pg, kDb), tables))
            g_pg.reset();
    }
    return g_maria || g_pg;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 15));
    g_maria = bench_support::server("MARIADB");
    g_pg = bench_support::server("POSTGRES");
    if (g_maria) qputenv("MYSQL_PWD", g_maria->password.toUtf8());
    if (g_pg) qputenv("PGPASSWORD", g_pg->password.toUtf8());
    prepare();

    benchmark::RegisterBenchmark("db_monitor/mysql_refresh", BM_MySqlRefresh)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("db_monitor/postgres_refresh", BM_PostgresRefresh)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\none refresh on an open session against the client's cost of the same statements\n");
    bench_support::printAlternated(g_mysqlSide, "MariaDB, nine statements / mariadb -e", "monitor", "mariadb -e");
    bench_support::printAlternated(g_pgSide, "PostgreSQL, five statements / psql -c", "monitor", "psql -c");
    return 0;
}
