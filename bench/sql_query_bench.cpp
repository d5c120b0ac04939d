// 100,000 rows x 5 columns (integer, text, decimal, date-time, longer text) fetched with
// queryData into rows, against each engine's own command-line client running the same query
// (mariadb -B -e, psql -A -t -c, sqlite3) with its output read into memory.
//
// MariaDB and PostgreSQL are the test servers: start them and export their environment first,
//   bash tests/servers/all.sh start /tmp/wf-bench && source /tmp/wf-bench/env.sh
// A missing server skips its pair. The summary prints, per engine, queryData's time over the
// client's and the peak memory of the fetch over the client's: ours is this process's resident
// set above its level before the fetch (freed memory handed back first), the client's its own
// peak resident set.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <malloc.h>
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

std::map<std::string, double> g_ms;       // median milliseconds per run name
std::map<std::string, qint64> g_peak;     // peak bytes per run name

// The growth of this process's resident set while `fetch` runs.
template <typename F> qint64 fetchGrowth(F fetch) {
    malloc_trim(0);
    bench_support::RssSampler sampler;
    fetch();
    return sampler.peakGrowth();
}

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

void BM_MariaDbQueryData(benchmark::State &state) {
    MariaDb *m = mariaDb();
    if (!m) return state.SkipWithError("mariadb test server not running");
    auto fetch = [&] { return async::take(m->session->queryData(QString::fromLatin1(kSelect))).size() == kRows; };
    bench_support::measureMs(state, g_ms, "MariaDB queryData", fetch);
    g_peak["MariaDB queryData"] = fetchGrowth(fetch);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_MariaDbCli(benchmark::State &state) {
    MariaDb *m = mariaDb();
    if (!m) return state.SkipWithError("mariadb test server not running");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MYSQL_PWD", m->s.password);
    const QStringList args{"--no-defaults",
                           "-h",
                           m->s.host,
                           "-P",
                           QString::number(m->s.port),
                           "-u",
                           m->s.user,
                           "-D",
                           kBenchDb,
                           "-B",
                           "-e",
                           QString::fromLatin1(kSelect)};
    bench_support::measureMs(state, g_ms, "MariaDB client", [&] { return runClient("mariadb", args, env) > 0; });
    g_peak["MariaDB client"] = bench_support::runProgram("mariadb", args, {}, {}, "MYSQL_PWD", m->s.password).peakBytes;
    state.SetItemsProcessed(state.iterations() * kRows);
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

void BM_PostgresQueryData(benchmark::State &state) {
    Postgres *p = postgres();
    if (!p) return state.SkipWithError("postgres test server not running");
    auto fetch = [&] { return async::take(p->session->queryData(QString::fromLatin1(kSelect))).size() == kRows; };
    bench_support::measureMs(state, g_ms, "PostgreSQL queryData", fetch);
    g_peak["PostgreSQL queryData"] = fetchGrowth(fetch);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_PostgresCli(benchmark::State &state) {
    Postgres *p = postgres();
    if (!p) return state.SkipWithError("postgres test server not running");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", p->s.password);
    const QStringList args{"-X",     "-h", p->s.host, "-p", QString::number(p->s.port),  "-U", p->s.user, "-d",
                           kBenchDb, "-A", "-t",      "-c", QString::fromLatin1(kSelect)};
    bench_support::measureMs(state, g_ms, "PostgreSQL client", [&] { return runClient("psql", args, env) > 0; });
    g_peak["PostgreSQL client"] = bench_support::runProgram("psql", args, {}, {}, "PGPASSWORD", p->s.password).peakBytes;
    state.SetItemsProcessed(state.iterations() * kRows);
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

void BM_SqliteQueryData(benchmark::State &state) {
    Sqlite *s = sqlite();
    auto fetch = [&] { return async::take(s->session->queryData(QString::fromLatin1(kSelect))).size() == kRows; };
    bench_support::measureMs(state, g_ms, "SQLite queryData", fetch);
    g_peak["SQLite queryData"] = fetchGrowth(fetch);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SqliteCli(benchmark::State &state) {
    Sqlite *s = sqlite();
    const QStringList args{s->path, QString::fromLatin1(kSelect)};
    bench_support::measureMs(state, g_ms, "SQLite client",
                             [&] { return runClient("sqlite3", args, QProcessEnvironment::systemEnvironment()) > 0; });
    g_peak["SQLite client"] = bench_support::runProgram("sqlite3", args, {}, {}, "WF_UNUSED", "").peakBytes;
    state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_MariaDbQueryData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MariaDbCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PostgresQueryData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PostgresCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SqliteQueryData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SqliteCli)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-12s %12s %12s %8s %14s %14s %8s\n", "engine", "queryData ms", "client ms", "time", "fetch MiB",
                "client MiB", "memory");
    for (const char *engine : {"MariaDB", "PostgreSQL", "SQLite"}) {
        const std::string ours = std::string(engine) + " queryData", theirs = std::string(engine) + " client";
        if (!g_ms.count(ours) || !g_ms.count(theirs)) {
            std::printf("%-12s n/a\n", engine);
            continue;
        }
        const double a = double(g_peak[ours]) / (1 << 20), b = double(g_peak[theirs]) / (1 << 20);
        std::printf("%-12s %12.1f %12.1f %7.2fx %14.1f %14.1f %7.2fx\n", engine, g_ms[ours], g_ms[theirs],
                    g_ms[ours] / g_ms[theirs], a, b, b > 0 ? a / b : 0.0);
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
