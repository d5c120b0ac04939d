// The backup screen's Schema Diff against the engines' own programs on the same databases, in
// one run: two databases of 500 tables x 10 columns, 50 tables differing, compared by
// schema_migration (two sessions of its own, connected, compared, disposed, as the tab does)
// against dumping both schemas and diffing the dumps (mysqldump --no-data + diff on MariaDB,
// pg_dump --schema-only + diff on PostgreSQL). Every side is timed whole; server caches are
// warm for all sides alike.
//
// Needs the harness servers: source the env.sh that tests/servers/all.sh writes, then run.
// The databases wf_bench_mig_src and wf_bench_mig_tgt are made anew on each server; no server
// setting is changed. The two sides alternate their order round by round (--rounds=N, at
// least 5, after one warm-up round) and the summary gives medians and their ratio.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/backup/schema_migration.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"

namespace {

constexpr int kTables = 500;
constexpr int kDiffering = 50;
const QString kSrc = QStringLiteral("wf_bench_mig_src");
const QString kTgt = QStringLiteral("wf_bench_mig_tgt");

using bench_support::mariaClientArgs;
using bench_support::PeerStep;
using bench_support::psqlClientArgs;
using bench_support::runClientSql;
using bench_support::runPeerSteps;
using bench_support::Server;

std::optional<Server> g_maria, g_pg;
std::unique_ptr<QTemporaryDir> g_dir;
bench_support::Alternation g_maria_alt, g_pg_alt;

// Ten columns; a differing table of the target has one column retyped, one default changed
// and one column fewer.
QString tableDdl(int i, bool changed) {
    const QString t = QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0'));
    QString s = QStringLiteral("CREATE TABLE ") + t + QStringLiteral(" (id integer PRIMARY KEY, c01 varchar(40), c02 ") +
                (changed ? QStringLiteral("bigint") : QStringLiteral("integer")) +
                QStringLiteral(", c03 numeric(12,2), c04 text, c05 timestamp NULL, c06 varchar(80) DEFAULT ") +
                (changed ? QStringLiteral("'y'") : QStringLiteral("'x'")) + QStringLiteral(", c07 date, c08 integer");
    if (!changed) s += QStringLiteral(", c09 varchar(10)");
    return s + QStringLiteral(");\n");
}

QString schemaSql(bool target) {
    QString sql;
    for (int i = 0; i < kTables; ++i) sql += tableDdl(i, target && i % (kTables / kDiffering) == 0);
    return sql;
}

bool preparePostgres(const Server &s) {
    for (const QString &db : {kSrc, kTgt})
        if (!runClientSql(QStringLiteral("psql"), psqlClientArgs(s, QStringLiteral("postgres")),
                          QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\nCREATE DATABASE %1;\n").arg(db)))
            return false;
    return runClientSql(QStringLiteral("psql"), psqlClientArgs(s, kSrc), schemaSql(false)) &&
           runClientSql(QStringLiteral("psql"), psqlClientArgs(s, kTgt), schemaSql(true));
}

bool prepareMariaDb(const Server &s) {
    QString sql;
    for (const QString &db : {kSrc, kTgt})
        sql += QStringLiteral("DROP DATABASE IF EXISTS %1;\nCREATE DATABASE %1 CHARACTER SET utf8mb4;\nUSE %1;\n").arg(db) +
               schemaSql(db == kTgt);
    return runClientSql(QStringLiteral("mariadb"), mariaClientArgs(s), sql);
}

// --- our side: the tab's two sessions, connected, compared and disposed inside the time ---

double ours(const schema_migration::Side &source, const schema_migration::Side &target) {
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<BaseSession> a = SessionFactory::create(source.profile.engine),
                                 b = SessionFactory::create(target.profile.engine);
    std::optional<schema_migration::Outcome> o;
    try {
        async::take(a->connect(schema_migration::connectProfile(source)));
        async::take(b->connect(schema_migration::connectProfile(target)));
        o = schema_migration::compare(*a, source, *b, target, QDateTime::currentDateTime());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "schema diff failed: %s\n", e.what());
    }
    try {
        async::take(a->dispose());
        async::take(b->dispose());
    } catch (const std::exception &) {}
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!o || o->changedTables != kDiffering || o->newTables != 0 || o->extraTables != 0) {
        if (o) std::fprintf(stderr, "schema diff: %d changed tables\n", o->changedTables);
        return -1;
    }
    return ms;
}

// --- the programs' side ---

QString out(const QString &name) { return g_dir->filePath(name); }

std::vector<PeerStep> dumpsAndDiff(const QString &program, const std::function<QStringList(const QString &)> &args,
                                   const QString &ext) {
    std::vector<PeerStep> steps;
    for (const QString &db : {kSrc, kTgt}) steps.push_back({program, args(db), out(db + ext)});
    steps.push_back({QStringLiteral("diff"), {out(kSrc + ext), out(kTgt + ext)}, out(QStringLiteral("diff.txt")), true});
    return steps;
}

ConnectionProfile profile(const QString &engine, const Server &s, const QString &id, const QString &db) {
    ConnectionProfile p(id, id, engine, s.host, s.port, s.user, s.password);
    if (!db.isEmpty()) p.dbName = db;
    return p;
}

void BM_MariaDb(benchmark::State &state) {
    if (!g_maria) return state.SkipWithError("MariaDB is not running: source the harness env.sh");
    const Server s = *g_maria;
    const schema_migration::Side src{profile(QStringLiteral("MariaDB"), s, QStringLiteral("mig-src"), QString()), kSrc};
    const schema_migration::Side tgt{profile(QStringLiteral("MariaDB"), s, QStringLiteral("mig-tgt"), QString()), kTgt};
    const auto peer = dumpsAndDiff(
        QStringLiteral("mysqldump"), [&](const QString &db) { return mariaClientArgs(s) << QStringLiteral("--no-data") << db; },
        QStringLiteral(".my.sql"));
    bench_support::alternate(state, g_maria_alt,
                             {{"Schema Diff", [&] { return ours(src, tgt); }},
                              {"mysqldump + diff", [&] { return runPeerSteps(peer, QStringLiteral("MYSQL_PWD"), s.password); }}});
}

void BM_Postgres(benchmark::State &state) {
    if (!g_pg) return state.SkipWithError("PostgreSQL is not running: source the harness env.sh");
    const Server s = *g_pg;
    const schema_migration::Side src{profile(QStringLiteral("PostgreSQL"), s, QStringLiteral("mig-src"), kSrc),
                                     QStringLiteral("public")};
    const schema_migration::Side tgt{profile(QStringLiteral("PostgreSQL"), s, QStringLiteral("mig-tgt"), kTgt),
                                     QStringLiteral("public")};
    const auto peer = dumpsAndDiff(
        QStringLiteral("pg_dump"),
        [&](const QString &db) {
            return QStringList{QStringLiteral("--schema-only"),
                               QStringLiteral("-h"),
                               s.host,
                               QStringLiteral("-p"),
                               QString::number(s.port),
                               QStringLiteral("-U"),
                               s.user,
                               QStringLiteral("-d"),
                               db};
        },
        QStringLiteral(".pg.sql"));
    bench_support::alternate(state, g_pg_alt,
                             {{"Schema Diff", [&] { return ours(src, tgt); }},
                              {"pg_dump + diff", [&] { return runPeerSteps(peer, QStringLiteral("PGPASSWORD"), s.password); }}});
}

void report(const char *title, const bench_support::Alternation &alt, const std::string &peer) {
    std::printf("\n%s (%zu rounds after the warm-up)\n", title, alt.rounds());
    for (const auto &[side, times] : alt.times) std::printf("  %-22s median %9.1f ms\n", side.c_str(), alt.medianOf(side));
    const double x = alt.medianOf("Schema Diff"), y = alt.medianOf(peer);
    if (x > 0 && y > 0)
        std::printf("  ratio of the medians Schema Diff / %s: %.2f (median of the per-round ratios %.2f)\n", peer.c_str(), x / y,
                    alt.medianRatio("Schema Diff", peer));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    g_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wf_mig_bench-XXXXXX"));
    g_maria = bench_support::server("MARIADB");
    g_pg = bench_support::server("POSTGRES");
    if (g_maria) qputenv("MYSQL_PWD", g_maria->password.toUtf8());
    if (g_pg) qputenv("PGPASSWORD", g_pg->password.toUtf8());
    QElapsedTimer prep;
    prep.start();
    if (g_pg && !preparePostgres(*g_pg)) g_pg.reset();
    if (g_maria && !prepareMariaDb(*g_maria)) g_maria.reset();
    std::printf("data made in %.1f s: %d tables x 10 columns per database, %d differing\n", prep.elapsed() / 1000.0, kTables,
                kDiffering);

    using Group = void (*)(benchmark::State &);
    const std::pair<const char *, Group> groups[] = {{"schema_migration/MariaDB", BM_MariaDb},
                                                     {"schema_migration/PostgreSQL", BM_Postgres}};
    for (const auto &[name, fn] : groups)
        benchmark::RegisterBenchmark(name, fn)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    report("Schema Diff, MariaDB", g_maria_alt, "mysqldump + diff");
    report("Schema Diff, PostgreSQL", g_pg_alt, "pg_dump + diff");
    return 0;
}
