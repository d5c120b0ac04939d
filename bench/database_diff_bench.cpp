// The compare service against the engines' own programs on the same databases, in one run:
//  - schema: compareSchema of 200 tables x 12 columns (3 indexes and a foreign key each, a
//    third of them differing) against dumping both schemas and diffing the dumps
//    (pg_dump --schema-only + diff, mariadb-dump --no-data + diff);
//  - data: compareTableData of a 50,000-row table at limit 50,000 against sqldiff --table on
//    the same rows in two SQLite files, and against psql --csv of both tables ordered by the
//    key + diff.
// Every side is timed whole: ours takes a fresh pool, so it connects, compares and closes,
// as each program connects, reads and exits. Server caches are warm for all sides alike.
//
// Needs the harness servers: source the env.sh that tests/servers/all.sh writes, then run.
// The databases wf_bench_cmp_src and wf_bench_cmp_tgt are made anew on each server; no server
// setting is changed. The sides of a group alternate their order round by round (--rounds=N,
// at least 5, after one warm-up round) and the summary gives medians and their ratios.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include "bench_support.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/compare/database_diff_service.h"
#include "domain/services/db/session_pool.h"

namespace {

constexpr int kTables = 200;
constexpr int kRows = 50000;
const QString kSrc = QStringLiteral("wf_bench_cmp_src");
const QString kTgt = QStringLiteral("wf_bench_cmp_tgt");

using bench_support::mariaClientArgs;
using bench_support::PeerStep;
using bench_support::psqlClientArgs;
using bench_support::runClientSql;
using bench_support::runPeerSteps;
using bench_support::Server;

std::optional<Server> g_maria, g_pg;
std::unique_ptr<QTemporaryDir> g_dir;
bench_support::Alternation g_schemaPg, g_schemaMaria, g_data;

// --- data made with the engines' own clients ---

// One table of the schema pair; `changed`: the target's form of a differing table (a column
// retyped, a default changed, an index on other columns, another foreign-key rule).
QString tableDdl(bool pg, int i, bool changed) {
    const QString t = QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'));
    const QString c03 = changed ? QStringLiteral("bigint") : QStringLiteral("integer");
    const QString dflt = changed ? QStringLiteral("'y'") : QStringLiteral("'x'");
    const QString ixB = changed ? QStringLiteral("c03") : QStringLiteral("c03, c04");
    const QString rule = changed ? QStringLiteral("SET NULL") : QStringLiteral("CASCADE");
    QString s = QStringLiteral("CREATE TABLE ") + t + QStringLiteral(" (id ") +
                (pg ? QStringLiteral("serial PRIMARY KEY") : QStringLiteral("INT AUTO_INCREMENT PRIMARY KEY")) +
                QStringLiteral(", parent_id integer, c02 varchar(40), c03 ") + c03 +
                QStringLiteral(", c04 numeric(12,2), c05 text, c06 timestamp NULL, c07 ") +
                (pg ? QStringLiteral("boolean") : QStringLiteral("tinyint(1)")) +
                QStringLiteral(", c08 bigint, c09 varchar(80) DEFAULT ") + dflt + QStringLiteral(", c10 date, c11 integer, CONSTRAINT fk_") +
                t + QStringLiteral(" FOREIGN KEY (parent_id) REFERENCES ") + t + QStringLiteral(" (id) ON DELETE ") + rule +
                QStringLiteral(");\n");
    s += QStringLiteral("CREATE INDEX ix_%1_a ON %1 (c02);\n").arg(t);
    s += QStringLiteral("CREATE INDEX ix_%1_b ON %1 (%2);\n").arg(t, ixB);
    s += QStringLiteral("CREATE UNIQUE INDEX ux_%1_c ON %1 (c08);\n").arg(t);
    return s;
}

QString schemaSql(bool pg, bool target) {
    QString sql;
    for (int i = 0; i < kTables; ++i) sql += tableDdl(pg, i, target && i % 3 == 0);
    return sql;
}

// The rows of the data table: the target lacks the last 10, holds 10 of its own and differs
// in every 50th row's name.
QString pgDataSql(bool target) {
    // A schema of its own, so the schema comparison of "public" sees its 200 tables alone.
    QString sql = QStringLiteral("CREATE SCHEMA rows;\n"
                                 "CREATE TABLE rows.data (id integer PRIMARY KEY, name text, amount numeric(12,2), created timestamp, note text);\n"
                                 "INSERT INTO rows.data SELECT g, ");
    sql += target ? QStringLiteral("CASE WHEN g % 50 = 0 THEN 'changed ' || g ELSE 'name ' || g END")
                  : QStringLiteral("'name ' || g");
    sql += QStringLiteral(", g * 1.25, timestamp '2024-01-01 00:00:00' + g * interval '1 second', "
                          "CASE WHEN g % 10 = 0 THEN NULL ELSE repeat('note ', 1 + g % 8) END FROM generate_series(");
    sql += target ? QStringLiteral("1, %1) AS g WHERE g <= %2 OR g > %3;\n").arg(kRows + 10).arg(kRows - 10).arg(kRows)
                  : QStringLiteral("1, %1) AS g;\n").arg(kRows);
    return sql;
}

QString sqliteDataSql(bool target) {
    QString sql = QStringLiteral("CREATE TABLE data (id INTEGER PRIMARY KEY, name TEXT, amount REAL, created TEXT, note TEXT);\n"
                                 "WITH RECURSIVE g(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM g WHERE x < %1) "
                                 "INSERT INTO data SELECT x, ")
                      .arg(target ? kRows + 10 : kRows);
    sql += target ? QStringLiteral("CASE WHEN x % 50 = 0 THEN 'changed ' || x ELSE 'name ' || x END")
                  : QStringLiteral("'name ' || x");
    sql += QStringLiteral(", x * 1.25, datetime('2024-01-01 00:00:00', '+' || x || ' seconds'), "
                          "CASE WHEN x % 10 = 0 THEN NULL ELSE substr('note note note note note note note note ', 1, 5 * (1 + x % 8)) END "
                          "FROM g");
    sql += target ? QStringLiteral(" WHERE x <= %1 OR x > %2;\n").arg(kRows - 10).arg(kRows) : QStringLiteral(";\n");
    return sql;
}

bool preparePostgres(const Server &s) {
    const QStringList admin = psqlClientArgs(s, QStringLiteral("postgres"));
    for (const QString &db : {kSrc, kTgt})
        if (!runClientSql(QStringLiteral("psql"), admin,
                          QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\nCREATE DATABASE %1;\n").arg(db)))
            return false;
    return runClientSql(QStringLiteral("psql"), psqlClientArgs(s, kSrc), schemaSql(true, false) + pgDataSql(false)) &&
           runClientSql(QStringLiteral("psql"), psqlClientArgs(s, kTgt), schemaSql(true, true) + pgDataSql(true));
}

bool prepareMariaDb(const Server &s) {
    QString sql;
    for (const QString &db : {kSrc, kTgt})
        sql += QStringLiteral("DROP DATABASE IF EXISTS %1;\nCREATE DATABASE %1 CHARACTER SET utf8mb4;\nUSE %1;\n").arg(db) +
               schemaSql(false, db == kTgt);
    return runClientSql(QStringLiteral("mariadb"), mariaClientArgs(s), sql);
}

QString sqliteFile(const QString &db) { return g_dir->filePath(db + QStringLiteral(".db")); }

bool prepareSqlite() {
    for (const QString &db : {kSrc, kTgt})
        if (!runClientSql(QStringLiteral("sqlite3"), {sqliteFile(db)}, sqliteDataSql(db == kTgt))) return false;
    return true;
}

// --- our side: a fresh pool per run, so connecting and closing are inside the time ---

ConnectionProfile profile(const QString &engine, const Server &s, const QString &id, const QString &db) {
    ConnectionProfile p(id, id, engine, s.host, s.port, s.user, s.password);
    if (!db.isEmpty()) p.dbName = db;
    return p;
}

template <typename T> std::optional<T> finish(SessionPool &pool, const QFuture<T> &f) {
    std::optional<T> out;
    if (bench_support::idleUntilFinished(f, 600000)) {
        try {
            out = QFuture<T>(f).result();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "compare failed: %s\n", e.what());
        }
    }
    bench_support::idleUntilFinished(pool.disposeAll(), 60000);
    return out;
}

double ourSchema(const ConnectionProfile &src, const QString &srcDb, const ConnectionProfile &tgt, const QString &tgtDb) {
    QElapsedTimer clock;
    clock.start();
    SessionPool pool;
    const auto r = finish(pool, DatabaseDiffService::compareSchema(src, srcDb, tgt, tgtDb, &pool));
    const double ms = clock.nsecsElapsed() / 1e6;
    // A third of the tables differ; anything else means the comparison went wrong.
    if (!r || r->totalTables != kTables || r->differentCount != (kTables + 2) / 3) {
        if (r) std::fprintf(stderr, "compareSchema: %d tables, %d different\n", r->totalTables, r->differentCount);
        return -1;
    }
    return ms;
}

double ourData(const ConnectionProfile &src, const QString &srcDb, const ConnectionProfile &tgt, const QString &tgtDb) {
    QElapsedTimer clock;
    clock.start();
    SessionPool pool;
    const auto r = finish(pool, DatabaseDiffService::compareTableData(kRows, QStringLiteral("id"), src, tgt, srcDb, tgtDb,
                                                                    QStringLiteral("data"), QStringLiteral("data"), &pool));
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!r || r->sourceRowCount != kRows || r->onlyInSourceCount != 10 || r->onlyInTargetCount != 10 ||
        r->differentCount != (kRows - 10) / 50)
        return -1;
    return ms;
}

// --- the programs' side: every program of the side inside one time ---

QString out(const QString &name) { return g_dir->filePath(name); }

PeerStep diffStep(const QString &a, const QString &b) {
    return {QStringLiteral("diff"), {out(a), out(b)}, out(QStringLiteral("diff.txt")), true};
}

std::vector<PeerStep> pgDumpDiff(const Server &s) {
    std::vector<PeerStep> steps;
    for (const QString &db : {kSrc, kTgt})
        steps.push_back({QStringLiteral("pg_dump"),
                         {QStringLiteral("--schema-only"), QStringLiteral("-h"), s.host, QStringLiteral("-p"),
                          QString::number(s.port), QStringLiteral("-U"), s.user, QStringLiteral("-d"), db},
                         out(db + QStringLiteral(".pg.sql"))});
    steps.push_back(diffStep(kSrc + QStringLiteral(".pg.sql"), kTgt + QStringLiteral(".pg.sql")));
    return steps;
}

std::vector<PeerStep> mariaDumpDiff(const Server &s) {
    std::vector<PeerStep> steps;
    for (const QString &db : {kSrc, kTgt})
        steps.push_back({QStringLiteral("mariadb-dump"), mariaClientArgs(s) + QStringList{QStringLiteral("--no-data"), db},
                         out(db + QStringLiteral(".my.sql"))});
    steps.push_back(diffStep(kSrc + QStringLiteral(".my.sql"), kTgt + QStringLiteral(".my.sql")));
    return steps;
}

std::vector<PeerStep> psqlCsvDiff(const Server &s) {
    std::vector<PeerStep> steps;
    for (const QString &db : {kSrc, kTgt}) {
        QStringList args = psqlClientArgs(s, db);
        args << QStringLiteral("--csv") << QStringLiteral("-c") << QStringLiteral("SELECT * FROM rows.data ORDER BY id");
        steps.push_back({QStringLiteral("psql"), args, out(db + QStringLiteral(".csv"))});
    }
    steps.push_back(diffStep(kSrc + QStringLiteral(".csv"), kTgt + QStringLiteral(".csv")));
    return steps;
}

std::vector<PeerStep> sqldiff() {
    return {{QStringLiteral("sqldiff"),
             {QStringLiteral("--table"), QStringLiteral("data"), sqliteFile(kSrc), sqliteFile(kTgt)},
             out(QStringLiteral("sqldiff.sql"))}};
}

// --- the groups ---

void BM_SchemaPostgres(benchmark::State &state) {
    if (!g_pg) return state.SkipWithError("PostgreSQL is not running: source the harness env.sh");
    const Server s = *g_pg;
    const ConnectionProfile src = profile(QStringLiteral("PostgreSQL"), s, QStringLiteral("cmp-src"), kSrc);
    const ConnectionProfile tgt = profile(QStringLiteral("PostgreSQL"), s, QStringLiteral("cmp-tgt"), kTgt);
    const auto peer = pgDumpDiff(s);
    bench_support::alternate(state, g_schemaPg,
                             {{"compareSchema", [&] { return ourSchema(src, QStringLiteral("public"), tgt, QStringLiteral("public")); }},
                              {"pg_dump + diff", [&] { return runPeerSteps(peer, QStringLiteral("PGPASSWORD"), s.password); }}});
}

void BM_SchemaMariaDb(benchmark::State &state) {
    if (!g_maria) return state.SkipWithError("MariaDB is not running: source the harness env.sh");
    const Server s = *g_maria;
    const ConnectionProfile src = profile(QStringLiteral("MariaDB"), s, QStringLiteral("cmp-src"), QString());
    const ConnectionProfile tgt = profile(QStringLiteral("MariaDB"), s, QStringLiteral("cmp-tgt"), QString());
    const auto peer = mariaDumpDiff(s);
    bench_support::alternate(state, g_schemaMaria,
                             {{"compareSchema", [&] { return ourSchema(src, kSrc, tgt, kTgt); }},
                              {"mariadb-dump + diff",
                               [&] { return runPeerSteps(peer, QStringLiteral("MYSQL_PWD"), s.password); }}});
}

void BM_Data(benchmark::State &state) {
    if (!g_pg) return state.SkipWithError("PostgreSQL is not running: source the harness env.sh");
    const Server s = *g_pg;
    const ConnectionProfile pgSrc = profile(QStringLiteral("PostgreSQL"), s, QStringLiteral("data-src"), kSrc);
    const ConnectionProfile pgTgt = profile(QStringLiteral("PostgreSQL"), s, QStringLiteral("data-tgt"), kTgt);
    const ConnectionProfile liteSrc(QStringLiteral("lite-src"), QStringLiteral("lite-src"), QStringLiteral("SQLite"), sqliteFile(kSrc), 0,
                                    QString(), QString());
    const ConnectionProfile liteTgt(QStringLiteral("lite-tgt"), QStringLiteral("lite-tgt"), QStringLiteral("SQLite"), sqliteFile(kTgt), 0,
                                    QString(), QString());
    const auto csv = psqlCsvDiff(s);
    const auto lite = sqldiff();
    bench_support::alternate(
        state, g_data,
        {{"compareTableData SQLite", [&] { return ourData(liteSrc, kSrc + QStringLiteral(".db"), liteTgt, kTgt + QStringLiteral(".db")); }},
         {"sqldiff --table", [&] { return runPeerSteps(lite, QString(), QString()); }},
         {"compareTableData PostgreSQL", [&] { return ourData(pgSrc, QStringLiteral("rows"), pgTgt, QStringLiteral("rows")); }},
         {"psql --csv + diff", [&] { return runPeerSteps(csv, QStringLiteral("PGPASSWORD"), s.password); }}});
}

void printGroup(const char *title, const bench_support::Alternation &alt) {
    std::printf("\n%s (%zu rounds after the warm-up)\n", title, alt.rounds());
    for (const auto &[side, times] : alt.times) std::printf("  %-30s median %9.1f ms\n", side.c_str(), alt.medianOf(side));
}

void printRatio(const char *label, const bench_support::Alternation &alt, const std::string &a, const std::string &b) {
    const double x = alt.medianOf(a), y = alt.medianOf(b);
    if (x <= 0 || y <= 0)
        std::printf("  %-58s %8s\n", label, "n/a");
    else
        std::printf("  %-58s %8.2f  (median of the per-round ratios %.2f)\n", label, x / y, alt.medianRatio(a, b));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    g_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wf_diff_bench-XXXXXX"));
    g_maria = bench_support::server("MARIADB");
    g_pg = bench_support::server("POSTGRES");
    // The clients that make the data read the passwords from the environment.
    if (g_maria) qputenv("MYSQL_PWD", g_maria->password.toUtf8());
    if (g_pg) qputenv("PGPASSWORD", g_pg->password.toUtf8());
    QElapsedTimer prep;
    prep.start();
    if (g_pg && !preparePostgres(*g_pg)) g_pg.reset();
    if (g_maria && !prepareMariaDb(*g_maria)) g_maria.reset();
    if (!prepareSqlite()) return 1;
    std::printf("data made in %.1f s: %d tables x 12 columns per schema, %d rows per data table\n", prep.elapsed() / 1000.0,
                kTables, kRows);

    // One iteration per round, plus the warm-up round that is not kept.
    using Group = void (*)(benchmark::State &);
    const std::pair<const char *, Group> groups[] = {{"database_diff/schema/PostgreSQL", BM_SchemaPostgres},
                                                     {"database_diff/schema/MariaDB", BM_SchemaMariaDb},
                                                     {"database_diff/data", BM_Data}};
    for (const auto &[name, fn] : groups)
        benchmark::RegisterBenchmark(name, fn)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    printGroup("schema compare, PostgreSQL", g_schemaPg);
    printGroup("schema compare, MariaDB", g_schemaMaria);
    printGroup("data compare", g_data);
    std::printf("\nratios of the medians (time: below 1 is faster)\n");
    printRatio("PostgreSQL: compareSchema / pg_dump --schema-only + diff", g_schemaPg, "compareSchema", "pg_dump + diff");
    printRatio("MariaDB: compareSchema / mariadb-dump --no-data + diff", g_schemaMaria, "compareSchema", "mariadb-dump + diff");
    printRatio("SQLite: compareTableData / sqldiff --table", g_data, "compareTableData SQLite", "sqldiff --table");
    printRatio("PostgreSQL: compareTableData / psql --csv + diff", g_data, "compareTableData PostgreSQL", "psql --csv + diff");
    return 0;
}
