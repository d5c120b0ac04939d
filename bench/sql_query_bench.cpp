// 100,000 rows x 5 columns (integer, text, decimal, date-time, longer text) fetched with
// queryData into rows, against each engine's own command-line client running the same query
// (mariadb -B -e, psql -A -t -c, sqlite3) with its output read into memory.
//
// MariaDB and PostgreSQL are the test servers: start them and export their environment first,
//   bash tests/servers/all.sh start /tmp/wf-bench && source /tmp/wf-bench/env.sh
// A missing server skips its pair. The sides alternate round by round (--rounds=N, at least 5)
// and the summary prints medians, like with like: our per-query time on an open session against
// the client's per-query time (its process with the query less its process with SELECT 1); the
// memory growth of a fresh process of ours over one fetch (this program started with --probe)
// against the client's growth (its peak with the query less its peak with SELECT 1).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <malloc.h>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/postgresql_session.h"
#include "domain/services/db/sqlite_session.h"

namespace {

constexpr int kRows = 100000;
const QString kBenchDb = QStringLiteral("wf_bench_query");

using bench_support::Server;
using bench_support::server;

// Runs a client; answers the size of what it wrote, or -1 when it failed.
qint64 runClient(const QString &program, const QStringList &args, const QProcessEnvironment &env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    qint64 bytes = 0;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        bytes += p.readAllStandardOutput().size();
    }
    bytes += p.readAllStandardOutput().size();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? bytes : -1;
}

// The same rows in every engine: id, name, amount, created, note.
const char *const kSelect = "SELECT id, name, amount, created, note FROM bench_rows";

// --- MariaDB ---

struct MariaDb {
    Server s;
    std::unique_ptr<DatabaseSession> session;
};

MariaDb *mariaDb() {
    static std::unique_ptr<MariaDb> m = []() -> std::unique_ptr<MariaDb> {
        auto s = server("MARIADB");
        if (!s) return nullptr;
        auto m = std::make_unique<MariaDb>();
        m->s = *s;
        m->session = std::make_unique<DatabaseSession>();
        m->session->setStatementTimeout(120);
        async::take(m->session->connect(ConnectionProfile("b", "b", "MariaDB", s->host, s->port, s->user, s->password)));
        async::take(m->session->executeRawSql("DROP DATABASE IF EXISTS " + kBenchDb));
        async::take(m->session->createDatabase(kBenchDb));
        async::take(m->session->queryData("USE " + kBenchDb));
        async::take(m->session->executeRawSql(
            "CREATE TABLE bench_rows (id INT PRIMARY KEY, name VARCHAR(40), amount DECIMAL(12,2), created DATETIME, note TEXT)"));
        async::take(m->session->executeRawSql(
            QStringLiteral("INSERT INTO bench_rows SELECT seq, CONCAT('name-', seq), seq * 1.25, TIMESTAMP "
                           "'2024-01-01 00:00:00' + INTERVAL seq SECOND, REPEAT('note ', 1 + seq % 8) FROM seq_1_to_%1")
                .arg(kRows)));
        return m;
    }();
    return m.get();
}

// --- PostgreSQL ---

struct Postgres {
    Server s;
    std::unique_ptr<PostgreSQLSession> session;
};

Postgres *postgres() {
    static std::unique_ptr<Postgres> p = []() -> std::unique_ptr<Postgres> {
        auto s = server("POSTGRES");
        if (!s) return nullptr;
        {
            PostgreSQLSession admin;
            async::take(admin.connect(ConnectionProfile("a", "a", "PostgreSQL", s->host, s->port, s->user, s->password)));
            async::take(admin.executeRawSql("DROP DATABASE IF EXISTS " + kBenchDb));
            async::take(admin.createDatabase(kBenchDb));
            async::take(admin.dispose());
        }
        auto p = std::make_unique<Postgres>();
        p->s = *s;
        p->session = std::make_unique<PostgreSQLSession>();
        ConnectionProfile profile("b", "b", "PostgreSQL", s->host, s->port, s->user, s->password);
        profile.dbName = kBenchDb;
        async::take(p->session->connect(profile));
        async::take(p->session->executeRawSql("CREATE TABLE bench_rows (id int PRIMARY KEY, name varchar(40), amount "
                                              "numeric(12,2), created timestamp, note text)"));
        async::take(p->session->executeRawSql(
            QStringLiteral("INSERT INTO bench_rows SELECT n, 'name-' || n, n * 1.25, TIMESTAMP '2024-01-01' + n * "
                           "INTERVAL '1 second', repeat('note ', 1 + n % 8) FROM generate_series(1, %1) n")
                .arg(kRows)));
        return p;
    }();
    return p.get();
}

// --- SQLite ---

struct Sqlite {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<SQLiteSession> session;
};

Sqlite *sqlite() {
    static std::unique_ptr<Sqlite> s = [] {
        auto s = std::make_unique<Sqlite>();
        s->path = s->dir.filePath("bench.db");
        QFile(s->path).open(QIODevice::WriteOnly);
        s->session = std::make_unique<SQLiteSession>();
        async::take(s->session->connect(ConnectionProfile("s", "s", "SQLite", s->path, 0, "", "")));
        async::take(s->session->executeRawSql(
            QStringLiteral("CREATE TABLE bench_rows (id INTEGER PRIMARY KEY, name TEXT, amount REAL, created TEXT, note "
                           "TEXT); WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM g WHERE n < %1) INSERT "
                           "INTO bench_rows SELECT n, 'name-' || n, n * 1.25, datetime('2024-01-01', '+' || n || ' "
                           "seconds'), substr('note note note note note note note note ', 1, 5 * (1 + n % 8)) FROM g")
                .arg(kRows)));
        return s;
    }();
    return s.get();
}

// --- the rounds ---

// One engine's two sides: our fetch on an open session and in a process of its own, the
// client's process with the query and with a query that reads nothing.
struct Sides {
    std::function<bool()> fetch;     // queryData of the rows on the open session
    QStringList probeArgs;           // this program's arguments for a fresh process that fetches once
    QString client;                  // the client program
    QStringList clientArgs, trivialArgs;
    QString envName, envValue;       // the client's password variable
};

std::map<std::string, std::map<std::string, double>> g_results; // engine -> figure -> median

// A fresh process of this program that connects, fetches the rows once and prints the growth of
// its resident set while it did: growth against growth with the client's fresh processes.
qint64 probeGrowth(const QStringList &args) {
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    if (!p.waitForFinished(300000) || p.exitCode() != 0) return -1;
    const QByteArray out = p.readAllStandardOutput().trimmed();
    return out.startsWith("growth ") ? out.mid(7).toLongLong() : -1;
}

// Rounds that alternate the sides, each figure the median of its rounds: our per-query time
// (the open session) against the client's per-query time (its process with the query less its
// process with a query that reads nothing), and the memory growth of a fresh process of ours
// against the client's (its peak with the query less its peak without).
void runRounds(benchmark::State &state, const std::string &engine, const Sides &sides, int rounds) {
    std::vector<double> ours, client, trivial, perQuery, ourGrowth, clientGrowth;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(sides.envName, sides.envValue);
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer t;
            t.start();
            if (!sides.fetch()) return state.SkipWithError("the fetch failed");
            ours.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            if (runClient(sides.client, sides.clientArgs, env) <= 0) return state.SkipWithError("the client failed");
            client.push_back(double(t.nsecsElapsed()) / 1e6);
            t.restart();
            if (runClient(sides.client, sides.trivialArgs, env) < 0) return state.SkipWithError("the client failed");
            trivial.push_back(double(t.nsecsElapsed()) / 1e6);
            perQuery.push_back(client.back() - trivial.back());
            const qint64 growth = probeGrowth(sides.probeArgs);
            if (growth < 0) return state.SkipWithError("the fresh fetch failed");
            ourGrowth.push_back(double(growth));
            const qint64 withRows = bench_support::runProgram(sides.client, sides.clientArgs, {}, {}, sides.envName, sides.envValue).peakBytes;
            const qint64 without = bench_support::runProgram(sides.client, sides.trivialArgs, {}, {}, sides.envName, sides.envValue).peakBytes;
            clientGrowth.push_back(double(std::max<qint64>(0, withRows - without)));
        }
    }
    auto &r = g_results[engine];
    r["ours ms"] = bench_support::median(ours);
    r["client ms"] = bench_support::median(client);
    r["client per query ms"] = bench_support::median(perQuery);
    r["ours growth"] = bench_support::median(ourGrowth);
    r["client growth"] = bench_support::median(clientGrowth);
    state.SetItemsProcessed(state.iterations() * rounds * kRows);
}

int g_rounds = 5;

QStringList mariaArgs(const MariaDb &m, const char *sql) {
    return {"--no-defaults", "-h", m.s.host, "-P", QString::number(m.s.port), "-u", m.s.user, "-D", kBenchDb, "-B",
            "-e",            QString::fromLatin1(sql)};
}
QStringList pgArgs(const Postgres &p, const char *sql) {
    return {"-X", "-h", p.s.host, "-p", QString::number(p.s.port), "-U", p.s.user, "-d", kBenchDb, "-A", "-t",
            "-c", QString::fromLatin1(sql)};
}
const char *const kNothing = "SELECT 1";

void BM_MariaDb(benchmark::State &state) {
    MariaDb *m = mariaDb();
    if (!m) return state.SkipWithError("mariadb test server not running");
    runRounds(state, "MariaDB",
              {[m] { return async::take(m->session->queryData(QString::fromLatin1(kSelect))).size() == kRows; },
               {"--probe=MariaDB"},
               "mariadb",
               mariaArgs(*m, kSelect),
               mariaArgs(*m, kNothing),
               "MYSQL_PWD",
               m->s.password},
              g_rounds);
}

void BM_Postgres(benchmark::State &state) {
    Postgres *p = postgres();
    if (!p) return state.SkipWithError("postgres test server not running");
    runRounds(state, "PostgreSQL",
              {[p] { return async::take(p->session->queryData(QString::fromLatin1(kSelect))).size() == kRows; },
               {"--probe=PostgreSQL"},
               "psql",
               pgArgs(*p, kSelect),
               pgArgs(*p, kNothing),
               "PGPASSWORD",
               p->s.password},
              g_rounds);
}

void BM_Sqlite(benchmark::State &state) {
    Sqlite *s = sqlite();
    runRounds(state, "SQLite",
              {[s] { return async::take(s->session->queryData(QString::fromLatin1(kSelect))).size() == kRows; },
               {"--probe=SQLite", "--file=" + s->path},
               "sqlite3",
               {s->path, QString::fromLatin1(kSelect)},
               {s->path, QString::fromLatin1(kNothing)},
               "WF_UNUSED",
               {}},
              g_rounds);
}

BENCHMARK(BM_MariaDb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Postgres)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The probe: this program started by probeGrowth. Connects to the bench table (made by the
// parent), then prints the growth of the resident set over one fetch.
int probe(const QString &engine, const QString &file) {
    std::unique_ptr<BaseSession> session;
    ConnectionProfile profile("p", "p", engine, QString(), 0, QString(), QString());
    if (engine == QLatin1String("SQLite")) {
        session = std::make_unique<SQLiteSession>();
        profile = ConnectionProfile("p", "p", "SQLite", file, 0, "", "");
    } else {
        const auto s = server(engine == QLatin1String("MariaDB") ? "MARIADB" : "POSTGRES");
        if (!s) return 1;
        profile = ConnectionProfile("p", "p", engine, s->host, s->port, s->user, s->password);
        profile.dbName = kBenchDb;
        if (engine == QLatin1String("MariaDB"))
            session = std::make_unique<DatabaseSession>();
        else
            session = std::make_unique<PostgreSQLSession>();
    }
    session->setStatementTimeout(120);
    async::take(session->connect(profile));
    if (engine == QLatin1String("MariaDB")) (void)async::take(session->queryData("USE " + kBenchDb));
    (void)async::take(session->queryData(QString::fromLatin1(kNothing)));
    malloc_trim(0);
    bench_support::resetPeakResident();
    const qint64 base = bench_support::residentBytes();
    const qsizetype n = async::take(session->queryData(QString::fromLatin1(kSelect))).size();
    const qint64 growth = bench_support::peakResidentBytes() - base;
    async::take(session->dispose());
    if (n != kRows) return 1;
    std::printf("growth %lld\n", static_cast<long long>(growth));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    for (const QString &a : arguments)
        if (a.startsWith(QLatin1String("--probe="))) {
            QString file;
            for (const QString &b : arguments)
                if (b.startsWith(QLatin1String("--file="))) file = b.mid(7);
            return probe(a.mid(8), file);
        }
    g_rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedians of %d alternated rounds\n%-11s %9s %10s %9s %7s %11s %11s %7s\n", g_rounds, "engine",
                "ours ms", "client ms", "client/q", "time", "ours MiB", "client MiB", "memory");
    for (const char *engine : {"MariaDB", "PostgreSQL", "SQLite"}) {
        const auto found = g_results.find(engine);
        if (found == g_results.end()) {
            std::printf("%-11s n/a\n", engine);
            continue;
        }
        auto &r = found->second;
        const double a = r["ours growth"] / (1 << 20), b = r["client growth"] / (1 << 20);
        std::printf("%-11s %9.1f %10.1f %9.1f %6.2fx %11.1f %11.1f %6.2fx\n", engine, r["ours ms"], r["client ms"],
                    r["client per query ms"], r["client per query ms"] > 0 ? r["ours ms"] / r["client per query ms"] : 0.0,
                    a, b, b > 0 ? a / b : 0.0);
    }
    if (MariaDb *m = mariaDb()) {
        async::take(m->session->executeRawSql("DROP DATABASE IF EXISTS " + kBenchDb));
        async::take(m->session->dispose());
    }
    if (Postgres *p = postgres()) {
        async::take(p->session->dispose());
        PostgreSQLSession admin;
        async::take(admin.connect(ConnectionProfile("a", "a", "PostgreSQL", p->s.host, p->s.port, p->s.user, p->s.password)));
        async::take(admin.dropDatabase(kBenchDb));
        async::take(admin.dispose());
    }
    return 0;
}
