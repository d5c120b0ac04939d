// The table transfer against the programs that copy a table between servers, in one run:
//  - MariaDB to PostgreSQL: TableTransferRun at batch 500 and at batch 5,000, creating the
//    target table, against pgloader from the source database into another PostgreSQL database;
//  - MariaDB to another MariaDB database: TableTransferRun at batch 5,000 against
//    "mariadb-dump db t | mariadb db2", the pipe timed whole.
// The source is one table of --rows=N rows (1,000,000 by default) x 8 columns. Every side is
// timed whole: ours takes a fresh pool, so it connects, copies and closes, as each program
// connects, copies and exits. Each run starts with its target dropped, outside the time.
//
// Needs the harness servers: source the env.sh that tests/servers/all.sh writes, then run.
// The databases wf_bench_xfer_* are made anew; no server setting is changed. The sides of a
// group alternate their order round by round (--rounds=N, at least 5, after one warm-up round)
// and the summary gives medians, rows per second and the median of the per-round ratios.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <functional>
#include <optional>

#include "bench_support.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/db/transfer/table_transfer_run.h"

namespace {

const QString kSrc = QStringLiteral("wf_bench_xfer_src");
const QString kCopy = QStringLiteral("wf_bench_xfer_copy"); // MariaDB target of both sides
const QString kPgOurs = QStringLiteral("wf_bench_xfer_ours"); // PostgreSQL target of ours
const QString kPgLoader = QStringLiteral("wf_bench_xfer_pgl"); // PostgreSQL target of pgloader
constexpr int kLimitMs = 1800000;

using bench_support::mariaClientArgs;
using bench_support::psqlClientArgs;
using bench_support::runClientSql;
using bench_support::Server;

int g_rows = 1000000;
std::optional<Server> g_maria, g_pg;
bench_support::Alternation g_toPg, g_toMaria;

// --- data made with the engines' own clients ---

bool prepareSource(const Server &s) {
    const QString sql =
        QStringLiteral("DROP DATABASE IF EXISTS %1;\nCREATE DATABASE %1 CHARACTER SET utf8mb4;\nUSE %1;\n"
                       "CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL, qty INT, amount DECIMAL(12,2), "
                       "created DATETIME, note TEXT, big BIGINT, ratio DOUBLE);\n"
                       "INSERT INTO t SELECT seq, CONCAT('name ', seq), seq % 1000, seq * 1.25, "
                       "TIMESTAMP '2024-01-01 00:00:00' + INTERVAL seq SECOND, "
                       "IF(seq % 10 = 0, NULL, REPEAT('note ', 1 + seq % 8)), seq * 7919, seq / 7 FROM mysql.seq_1_to_%2;\n"
                       "DROP DATABASE IF EXISTS %3;\nCREATE DATABASE %3 CHARACTER SET utf8mb4;\n")
            .arg(kSrc)
            .arg(g_rows)
            .arg(kCopy);
    return runClientSql(QStringLiteral("mariadb"), mariaClientArgs(s), sql);
}

bool preparePostgres(const Server &s) {
    for (const QString &db : {kPgOurs, kPgLoader})
        if (!runClientSql(QStringLiteral("psql"), psqlClientArgs(s, QStringLiteral("postgres")),
                          QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\nCREATE DATABASE %1;\n").arg(db)))
            return false;
    return true;
}

// The empty targets each run starts from (outside the time).
bool dropPgTarget(const Server &s, const QString &db) {
    // pgloader makes a schema named after the source database.
    return runClientSql(QStringLiteral("psql"), psqlClientArgs(s, db),
                        QStringLiteral("DROP TABLE IF EXISTS public.t;\nDROP SCHEMA IF EXISTS %1 CASCADE;\n").arg(kSrc));
}
bool dropMariaTarget(const Server &s) {
    return runClientSql(QStringLiteral("mariadb"), mariaClientArgs(s), QStringLiteral("DROP TABLE IF EXISTS %1.t;\n").arg(kCopy));
}

// The rows a target ended with, read with the engine's client; -1 when the read failed.
long long pgRowCount(const Server &s, const QString &db, const QString &qualified) {
    const auto r = bench_support::runTool(QStringLiteral("psql"),
                                          psqlClientArgs(s, db) + QStringList{QStringLiteral("-At"), QStringLiteral("-c"),
                                                                              QStringLiteral("SELECT count(*) FROM ") + qualified});
    return r.exitCode == 0 ? r.out.trimmed().toLongLong() : -1;
}
long long mariaRowCount(const Server &s) {
    const auto r = bench_support::runTool(QStringLiteral("mariadb"),
                                          mariaClientArgs(s) + QStringList{QStringLiteral("-N"), QStringLiteral("-e"),
                                                                           QStringLiteral("SELECT count(*) FROM %1.t").arg(kCopy)});
    return r.exitCode == 0 ? r.out.trimmed().toLongLong() : -1;
}

// A side's time, or -1 (and a line) when its target did not end with every row; `count` runs
// after the side.
double checked(double ms, const std::function<long long()> &count, const char *side) {
    if (ms < 0) return -1;
    if (const long long rows = count(); rows != g_rows) {
        std::fprintf(stderr, "%s: the target holds %lld rows, not %d\n", side, rows, g_rows);
        return -1;
    }
    return ms;
}

// --- our side: a fresh pool per run, so connecting and closing are inside the time ---

ConnectionProfile profile(const QString &engine, const Server &s, const QString &id, const QString &db) {
    ConnectionProfile p(id, id, engine, s.host, s.port, s.user, s.password);
    if (!db.isEmpty()) p.dbName = db;
    return p;
}

std::optional<SessionLease> lease(SessionPool &pool, const ConnectionProfile &p) {
    const QFuture<SessionLease> f = pool.acquire(p);
    if (!bench_support::idleUntilFinished(f, 15000)) return std::nullopt;
    try {
        return QFuture<SessionLease>(f).result();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "connect failed: %s\n", e.what());
        return std::nullopt;
    }
}

// One whole copy of the source table into `target`'s database (the schema "public" for a
// PostgreSQL one): ms, or -1 when it failed.
double ourTransfer(const ConnectionProfile &targetProfile, const QString &targetDb, int batch) {
    QElapsedTimer clock;
    clock.start();
    SessionPool pool;
    const auto src = lease(pool, profile(QStringLiteral("MariaDB"), *g_maria, QStringLiteral("xfer-src"), QString()));
    const auto tgt = lease(pool, targetProfile);
    double ms = -1;
    if (src && tgt) {
        TableTransferRun::Options o;
        o.createTable = true;
        o.batchText = QString::number(batch);
        auto *run = TableTransferRun::start({src->session(), QStringLiteral("MariaDB"), kSrc, QStringLiteral("t")},
                                            {tgt->session(), targetProfile, targetDb, QStringLiteral("t")}, o, &pool,
                                            *pool.share(targetProfile.id, tgt->session()));
        QEventLoop loop;
        int copied = -1;
        QString last;
        QObject::connect(run, &TableTransferRun::finished, &loop, [&] {
            copied = run->copied();
            if (!run->logs().isEmpty()) last = run->logs().last().text;
            loop.quit();
        });
        QTimer::singleShot(kLimitMs, &loop, &QEventLoop::quit);
        loop.exec();
        if (copied == g_rows)
            ms = 0;
        else
            std::fprintf(stderr, "transfer copied %d rows: %s\n", copied, qPrintable(last));
    }
    bench_support::idleUntilFinished(pool.disposeAll(), 60000);
    return ms < 0 ? -1 : clock.nsecsElapsed() / 1e6;
}

// --- the programs' side ---

QString url(const char *scheme, const Server &s, const QString &db) {
    return QStringLiteral("%1://%2:%3@%4:%5/%6").arg(QLatin1String(scheme), s.user, s.password, s.host).arg(s.port).arg(db);
}

double pgloader() {
    QElapsedTimer clock;
    clock.start();
    const auto r = bench_support::runProgram(QStringLiteral("pgloader"),
                                             {QStringLiteral("--quiet"), url("mysql", *g_maria, kSrc), url("postgresql", *g_pg, kPgLoader)},
                                             QString(), QString(), QStringLiteral("WF_BENCH"), QStringLiteral("1"));
    if (r.exitCode != 0) {
        std::fprintf(stderr, "pgloader exited with %d\n", r.exitCode);
        return -1;
    }
    return clock.nsecsElapsed() / 1e6;
}

// mariadb-dump db t | mariadb db2, both ends inside one time.
double dumpPipe() {
    QElapsedTimer clock;
    clock.start();
    QProcess dump, load;
    dump.setStandardOutputProcess(&load);
    load.setStandardOutputFile(QProcess::nullDevice());
    load.start(QStringLiteral("mariadb"), mariaClientArgs(*g_maria) + QStringList{kCopy});
    dump.start(QStringLiteral("mariadb-dump"), mariaClientArgs(*g_maria) + QStringList{kSrc, QStringLiteral("t")});
    const bool ended = dump.waitForFinished(kLimitMs) && load.waitForFinished(kLimitMs);
    if (!ended || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0 || load.exitCode() != 0) {
        std::fprintf(stderr, "mariadb-dump | mariadb failed: %s\n", dump.readAllStandardError().constData());
        bench_support::stopPeer(dump);
        bench_support::stopPeer(load);
        return -1;
    }
    return clock.nsecsElapsed() / 1e6;
}

// --- the groups ---

void BM_ToPostgres(benchmark::State &state) {
    if (!g_maria || !g_pg) return state.SkipWithError("MariaDB or PostgreSQL is not running: source the harness env.sh");
    const Server pg = *g_pg;
    const ConnectionProfile target = profile(QStringLiteral("PostgreSQL"), pg, QStringLiteral("xfer-pg"), kPgOurs);
    auto ours = [&](int batch, const char *side) {
        return [&target, &pg, batch, side] {
            if (!dropPgTarget(pg, kPgOurs)) return -1.0;
            return checked(ourTransfer(target, QStringLiteral("public"), batch), [&pg] { return pgRowCount(pg, kPgOurs, QStringLiteral("public.t")); }, side);
        };
    };
    bench_support::alternate(state, g_toPg,
                             {{"transfer batch 500", ours(500, "transfer batch 500")},
                              {"transfer batch 5000", ours(5000, "transfer batch 5000")},
                              {"pgloader", [&pg] {
                                   if (!dropPgTarget(pg, kPgLoader)) return -1.0;
                                   return checked(pgloader(), [&pg] { return pgRowCount(pg, kPgLoader, kSrc + QStringLiteral(".t")); }, "pgloader");
                               }}});
}

void BM_ToMariaDb(benchmark::State &state) {
    if (!g_maria) return state.SkipWithError("MariaDB is not running: source the harness env.sh");
    const Server s = *g_maria;
    const ConnectionProfile target = profile(QStringLiteral("MariaDB"), s, QStringLiteral("xfer-maria"), QString());
    bench_support::alternate(state, g_toMaria,
                             {{"transfer batch 5000", [&] {
                                   if (!dropMariaTarget(s)) return -1.0;
                                   return checked(ourTransfer(target, kCopy, 5000), [&s] { return mariaRowCount(s); }, "transfer");
                               }},
                              {"mariadb-dump | mariadb", [&] {
                                   if (!dropMariaTarget(s)) return -1.0;
                                   return checked(dumpPipe(), [&s] { return mariaRowCount(s); }, "mariadb-dump | mariadb");
                               }}});
}

void printGroup(const char *title, const bench_support::Alternation &alt) {
    std::printf("\n%s (%zu rounds after the warm-up, %d rows)\n", title, alt.rounds(), g_rows);
    for (const auto &[side, times] : alt.times) {
        const double ms = alt.medianOf(side);
        std::printf("  %-26s median %10.1f ms  %10.0f rows/s\n", side.c_str(), ms, ms > 0 ? g_rows / (ms / 1000) : 0.0);
    }
}

// Rates: above 1 means ours copies more rows per second (the inverse of the time ratio).
void printRate(const char *label, const bench_support::Alternation &alt, const std::string &ours, const std::string &peer) {
    const double x = alt.medianOf(ours), y = alt.medianOf(peer), perRound = alt.medianRatio(peer, ours);
    if (x <= 0 || y <= 0)
        std::printf("  %-52s %8s\n", label, "n/a");
    else
        std::printf("  %-52s %6.2f  (median of the per-round ratios %.2f)\n", label, y / x, perRound);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    g_rows = qMax(1, bench_support::intFlag(argc, argv, "rows", g_rows));
    g_maria = bench_support::server("MARIADB");
    g_pg = bench_support::server("POSTGRES");
    // The clients read the passwords from the environment.
    if (g_maria) qputenv("MYSQL_PWD", g_maria->password.toUtf8());
    if (g_pg) qputenv("PGPASSWORD", g_pg->password.toUtf8());
    QElapsedTimer prep;
    prep.start();
    if (g_maria && !prepareSource(*g_maria)) g_maria.reset();
    if (g_pg && !preparePostgres(*g_pg)) g_pg.reset();
    std::printf("data made in %.1f s: %d rows x 8 columns\n", prep.elapsed() / 1000.0, g_rows);

    // One iteration per round, plus the warm-up round that is not kept.
    using Group = void (*)(benchmark::State &);
    const std::pair<const char *, Group> groups[] = {{"table_transfer/MariaDB_to_PostgreSQL", BM_ToPostgres},
                                                     {"table_transfer/MariaDB_to_MariaDB", BM_ToMariaDb}};
    for (const auto &[name, fn] : groups)
        benchmark::RegisterBenchmark(name, fn)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    printGroup("MariaDB to PostgreSQL", g_toPg);
    printGroup("MariaDB to MariaDB", g_toMaria);
    std::printf("\nrate ratios, ours / theirs (rows per second: above 1 is faster)\n");
    printRate("to PostgreSQL: transfer batch 500 / pgloader", g_toPg, "transfer batch 500", "pgloader");
    printRate("to PostgreSQL: transfer batch 5000 / pgloader", g_toPg, "transfer batch 5000", "pgloader");
    printRate("to MariaDB: transfer batch 5000 / mariadb-dump | mariadb", g_toMaria, "transfer batch 5000",
              "mariadb-dump | mariadb");
    return 0;
}
