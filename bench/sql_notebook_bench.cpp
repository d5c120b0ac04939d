// A notebook cell over a 1,000,000-row x 5-column table: the statement through the counting
// operation (queryDataCapped, 200 rows kept, every row counted) to the result the cell shows,
// against the stock clients running the same statement with their output discarded
// (mariadb -B -e, psql -A -t -c).
//
// MariaDB and PostgreSQL are the test servers: start them and export their environment first,
//   bash tests/servers/all.sh start /tmp/wf-bench && source /tmp/wf-bench/env.sh
// A missing server skips its pair. The sides alternate round by round (--rounds=N, at least 5),
// like with like: our cell run on an open session against the client's per-statement time (its
// process with the statement less its process with SELECT 1); the peak memory growth of a fresh
// process of ours over one cell run (this program started with --probe, once over a tenth of
// the rows and once over all: flat in the row count) against the client's growth (its peak with
// the statement less its peak with SELECT 1). The summary prints the medians and their ratios.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <malloc.h>
#include <functional>
#include <map>
#include <memory>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/models/sql_notebook.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/postgresql_session.h"

namespace {

constexpr int kRows = 1000000;
constexpr int kKept = 200;
const QString kBenchDb = QStringLiteral("wf_bench_notebook");
const char *const kSelect = "SELECT id, name, amount, created, note FROM bench_rows";
const char *const kTenth = "SELECT id, name, amount, created, note FROM bench_rows WHERE id <= 100000";
const char *const kNothing = "SELECT 1";

using bench_support::Server;
using bench_support::server;

std::unique_ptr<BaseSession> sessionFor(const QString &engine) {
    if (engine == QLatin1String("MariaDB")) return std::make_unique<DatabaseSession>();
    return std::make_unique<PostgreSQLSession>();
}

// The cell's road: the capped call, then the result the view shows.
qint64 runCell(BaseSession &session, const char *sql) {
    BaseSession::CappedRows rows = async::take(session.queryDataCapped(QString::fromLatin1(sql), kKept));
    const NotebookCellResult shown = notebookResult(std::move(rows.rows), rows.total, 0);
    return shown.rows.size() == kKept ? shown.total : -1;
}

struct Engine {
    QString name;
    Server s;
    std::unique_ptr<BaseSession> session;
};

// Makes the bench table on first use (the server's own row generator) and keeps a session open.
Engine *engine(const QString &name) {
    static std::map<QString, std::unique_ptr<Engine>> made;
    auto found = made.find(name);
    if (found != made.end()) return found->second.get();
    std::unique_ptr<Engine> e;
    const bool maria = name == QLatin1String("MariaDB");
    if (auto s = server(maria ? "MARIADB" : "POSTGRES")) {
        e = std::make_unique<Engine>();
        e->name = name;
        e->s = *s;
        ConnectionProfile admin("a", "a", name, s->host, s->port, s->user, s->password);
        {
            auto a = sessionFor(name);
            async::take(a->connect(admin));
            async::take(a->executeRawSql("DROP DATABASE IF EXISTS " + kBenchDb));
            async::take(a->createDatabase(kBenchDb));
            async::take(a->dispose());
        }
        ConnectionProfile profile = admin;
        profile.dbName = kBenchDb;
        e->session = sessionFor(name);
        e->session->setStatementTimeout(300);
        async::take(e->session->connect(profile));
        if (maria) {
            async::take(e->session->queryData("USE " + kBenchDb));
            async::take(e->session->executeRawSql("CREATE TABLE bench_rows (id INT PRIMARY KEY, name VARCHAR(40), amount "
                                                  "DECIMAL(12,2), created DATETIME, note TEXT)"));
            async::take(e->session->executeRawSql(
                QStringLiteral("INSERT INTO bench_rows SELECT seq, CONCAT('name-', seq), seq * 1.25, TIMESTAMP "
                               "'2024-01-01 00:00:00' + INTERVAL seq SECOND, REPEAT('note ', 1 + seq % 8) FROM seq_1_to_%1")
                    .arg(kRows)));
        } else {
            async::take(e->session->executeRawSql("CREATE TABLE bench_rows (id int PRIMARY KEY, name varchar(40), amount "
                                                  "numeric(12,2), created timestamp, note text)"));
            async::take(e->session->executeRawSql(
                QStringLiteral("INSERT INTO bench_rows SELECT n, 'name-' || n, n * 1.25, TIMESTAMP '2024-01-01' + n * "
                               "INTERVAL '1 second', repeat('note ', 1 + n % 8) FROM generate_series(1, %1) n")
                    .arg(kRows)));
        }
    }
    Engine *raw = e.get();
    made[name] = std::move(e);
    return raw;
}

QStringList clientArgs(const Engine &e, const char *sql) {
    if (e.name == QLatin1String("MariaDB"))
        return {"--no-defaults", "-h", e.s.host, "-P", QString::number(e.s.port), "-u", e.s.user, "-D", kBenchDb, "-B",
                "-e",            QString::fromLatin1(sql)};
    return {"-X", "-h", e.s.host, "-p", QString::number(e.s.port), "-U", e.s.user, "-d", kBenchDb, "-A", "-t",
            "-c", QString::fromLatin1(sql)};
}
QString clientOf(const Engine &e) { return e.name == QLatin1String("MariaDB") ? QStringLiteral("mariadb") : QStringLiteral("psql"); }
QString passwordVariable(const Engine &e) {
    return e.name == QLatin1String("MariaDB") ? QStringLiteral("MYSQL_PWD") : QStringLiteral("PGPASSWORD");
}

// A fresh process of this program over one cell run: the growth of its resident set.
qint64 probeGrowth(const QString &engine, bool tenth) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {"--probe=" + engine, tenth ? "--tenth" : "--all"});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    const QByteArray out = p.readAllStandardOutput().trimmed();
    return out.startsWith("growth ") ? out.mid(7).toLongLong() : -1;
}

std::map<QString, std::map<std::string, double>> g_results;
int g_rounds = 5;

void runRounds(benchmark::State &state, const QString &name) {
    Engine *e = engine(name);
    if (!e) return state.SkipWithError("test server not running");
    std::vector<double> ours, perQuery, ourGrowth, ourTenth, clientGrowth;
    const QString client = clientOf(*e), variable = passwordVariable(*e);
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            QElapsedTimer t;
            t.start();
            if (runCell(*e->session, kSelect) != kRows) return state.SkipWithError("the cell run failed");
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            const bench_support::ChildRun with = bench_support::runProgram(client, clientArgs(*e, kSelect), {}, {}, variable, e->s.password);
            const double withMs = double(t.nsecsElapsed()) / 1e6;
            t.restart();
            const bench_support::ChildRun without =
                bench_support::runProgram(client, clientArgs(*e, kNothing), {}, {}, variable, e->s.password);
            const double withoutMs = double(t.nsecsElapsed()) / 1e6;
            if (with.exitCode != 0 || without.exitCode != 0) return state.SkipWithError("the client failed");
            perQuery.push_back(withMs - withoutMs);
            clientGrowth.push_back(double(std::max<qint64>(0, with.peakBytes - without.peakBytes)));
            const qint64 all = probeGrowth(name, false), tenth = probeGrowth(name, true);
            if (all < 0 || tenth < 0) return state.SkipWithError("the fresh cell run failed");
            ourGrowth.push_back(double(all));
            ourTenth.push_back(double(tenth));
        }
    }
    auto &r = g_results[name];
    r["ours ms"] = bench_support::median(ours);
    r["client ms"] = bench_support::median(perQuery);
    r["ours growth"] = bench_support::median(ourGrowth);
    r["ours growth tenth"] = bench_support::median(ourTenth);
    r["client growth"] = bench_support::median(clientGrowth);
}

void BM_MariaDb(benchmark::State &state) { runRounds(state, QStringLiteral("MariaDB")); }
void BM_Postgres(benchmark::State &state) { runRounds(state, QStringLiteral("PostgreSQL")); }
BENCHMARK(BM_MariaDb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Postgres)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The probe: connects to the bench table (made by the parent) and prints the growth of the
// resident set over one cell run.
int probe(const QString &name, bool tenth) {
    const auto s = server(name == QLatin1String("MariaDB") ? "MARIADB" : "POSTGRES");
    if (!s) return 1;
    ConnectionProfile profile("p", "p", name, s->host, s->port, s->user, s->password);
    profile.dbName = kBenchDb;
    auto session = sessionFor(name);
    session->setStatementTimeout(300);
    async::take(session->connect(profile));
    if (name == QLatin1String("MariaDB")) (void)async::take(session->queryData("USE " + kBenchDb));
    (void)async::take(session->queryData(QString::fromLatin1(kNothing)));
    malloc_trim(0);
    bench_support::resetPeakResident();
    const qint64 base = bench_support::residentBytes();
    const qint64 total = runCell(*session, tenth ? kTenth : kSelect);
    const qint64 growth = bench_support::peakResidentBytes() - base;
    async::take(session->dispose());
    if (total != (tenth ? kRows / 10 : kRows)) return 1;
    std::printf("growth %lld\n", static_cast<long long>(growth));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    for (const QString &a : app.arguments())
        if (a.startsWith(QLatin1String("--probe="))) return probe(a.mid(8), app.arguments().contains(QStringLiteral("--tenth")));
    g_rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedians of %d alternated rounds, %d rows x 5 columns, %d kept\n%-11s %9s %10s %7s %12s %12s %12s\n", g_rounds,
                kRows, kKept, "engine", "ours ms", "client ms", "time", "ours MiB", "ours 1/10", "client MiB");
    for (const char *name : {"MariaDB", "PostgreSQL"}) {
        const auto found = g_results.find(QString::fromLatin1(name));
        if (found == g_results.end()) {
            std::printf("%-11s n/a\n", name);
            continue;
        }
        auto &r = found->second;
        std::printf("%-11s %9.1f %10.1f %6.2fx %12.1f %12.1f %12.1f\n", name, r["ours ms"], r["client ms"],
                    r["client ms"] > 0 ? r["ours ms"] / r["client ms"] : 0.0, r["ours growth"] / (1 << 20),
                    r["ours growth tenth"] / (1 << 20), r["client growth"] / (1 << 20));
    }
    for (const char *name : {"MariaDB", "PostgreSQL"}) {
        Engine *e = engine(QString::fromLatin1(name));
        if (!e) continue;
        async::take(e->session->dispose());
        auto admin = sessionFor(e->name);
        async::take(admin->connect(ConnectionProfile("a", "a", e->name, e->s.host, e->s.port, e->s.user, e->s.password)));
        async::take(admin->dropDatabase(kBenchDb));
        async::take(admin->dispose());
    }
    return 0;
}
