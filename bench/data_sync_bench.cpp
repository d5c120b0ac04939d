// The data sync dialog's run against the engines' own clients on the same script, in one run:
// a generated sync script of 20,000 upserts and 5,000 updates, executed as the dialog does
// (cut into statements, one statement per call on one pooled session, going on after
// failures) against `mariadb < script.sql` and `psql -f script.sql`.
//
// Every round starts from the same target rows, put back before each side outside its time:
// the 5,000 rows the updates change, none of the 20,000 the upserts add. Our side takes a
// fresh pool, so it connects, runs and closes, as each client does. Server caches are warm for
// both sides alike; no server setting is changed.
//
// Needs the harness servers: source the env.sh that tests/servers/all.sh writes, then run.
// The database wf_bench_sync is made anew on each server. The sides alternate their order
// round by round (--rounds=N, at least 5, after one warm-up round).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>

#include "bench_support.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/compare/database_diff_service.h"
#include "domain/services/db/compare/script_runner.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/db/sql/script_cutter.h"

namespace {

constexpr int kUpserts = 20000;
constexpr int kUpdates = 5000;
const QString kDb = QStringLiteral("wf_bench_sync");

using bench_support::Server;

std::optional<Server> g_maria, g_pg;
std::unique_ptr<QTemporaryDir> g_dir;
bench_support::Alternation g_maria_alt, g_pg_alt;

QStringList psqlArgs(const Server &s, const QString &db) {
    return {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), s.host, QStringLiteral("-p"), QString::number(s.port),
            QStringLiteral("-U"), s.user, QStringLiteral("-d"), db};
}
QStringList mariaArgs(const Server &s) {
    return {QStringLiteral("-h"), s.host, QStringLiteral("-P"), QString::number(s.port), QStringLiteral("-u"), s.user};
}

bool runSql(const QString &program, const QStringList &args, const QString &sql) {
    const auto r = bench_support::runTool(program, args, sql.toUtf8());
    if (r.exitCode != 0) std::fprintf(stderr, "%s failed while preparing the data\n", qPrintable(program));
    return r.exitCode == 0;
}

Row sourceRow(int id, const QString &tag) {
    return Row({{QStringLiteral("id"), id}, {QStringLiteral("name"), tag + QString::number(id)}, {QStringLiteral("amount"), id * 3},
                {QStringLiteral("note"), QStringLiteral("it's; row -- %1").arg(id)}});
}

// The comparison the script is made from: ids 1..20,000 only in the source, 20,001..25,000
// differing in their name and note.
TableDataDiffResult syncResult(SqlDialect dialect) {
    TableDataDiffResult r;
    r.tableName = r.targetTable = QStringLiteral("data");
    r.targetDialect = dialect;
    for (int id = 1; id <= kUpserts + kUpdates; ++id) {
        RowDiff d;
        d.pk = QString::number(id);
        d.source = sourceRow(id, QStringLiteral("new "));
        if (id <= kUpserts) {
            d.status = DiffStatus::onlyInSource;
            ++r.onlyInSourceCount;
        } else {
            d.status = DiffStatus::different;
            d.target = sourceRow(id, QStringLiteral("old "));
            d.changedColumns = {QStringLiteral("name"), QStringLiteral("note")};
            ++r.differentCount;
        }
        r.rows << d;
    }
    return r;
}

// The starting rows of the target: the 5,000 the updates change.
QString resetSql(const QString &table) {
    QString sql = QStringLiteral("DELETE FROM %1;\nINSERT INTO %1 (id, name, amount, note) VALUES ").arg(table);
    QStringList values;
    for (int id = kUpserts + 1; id <= kUpserts + kUpdates; ++id) values << QStringLiteral("(%1, 'old %1', %2, 'old')").arg(id).arg(id * 3);
    return sql + values.join(QStringLiteral(", ")) + QStringLiteral(";\n");
}

const QString kCreate = QStringLiteral("CREATE TABLE data (id INT PRIMARY KEY, name VARCHAR(40), amount INT, note VARCHAR(60));\n");

double ours(const ConnectionProfile &p, const QString &db, const QStringList &statements) {
    QElapsedTimer clock;
    clock.start();
    SessionPool pool;
    int failed = 0;
    ScriptRunHandlers handlers;
    handlers.semicolonWhenMissing = true;
    handlers.outcome = [&failed](int, bool ok, const QString &) { failed += !ok; };
    handlers.connectFailed = [&failed](const QString &error) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(error));
        failed = -1;
    };
    QList<int> all;
    for (int i = 0; i < statements.size(); ++i) all << i;
    const bool done = bench_support::idleUntilFinished(runScriptStatements(pool, p, db, statements, all, handlers), 600000);
    bench_support::idleUntilFinished(pool.disposeAll(), 60000);
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!done || failed != 0) {
        std::fprintf(stderr, "sync run: %d failed\n", failed);
        return -1;
    }
    return ms;
}

double client(const QString &program, const QStringList &args, const QString &inFile) {
    QElapsedTimer clock;
    clock.start();
    const auto run = bench_support::runProgram(program, args, inFile, g_dir->filePath(QStringLiteral("out.txt")), QString(), QString());
    if (run.exitCode != 0) return -1;
    return clock.nsecsElapsed() / 1e6;
}

QString writeScript(const QString &name, const QString &script) {
    const QString path = g_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(script.toUtf8());
    return path;
}

void BM_MariaDb(benchmark::State &state) {
    if (!g_maria) return state.SkipWithError("MariaDB is not running: source the harness env.sh");
    const Server s = *g_maria;
    const QString script = DatabaseDiffService::generateDataSyncScript(syncResult(SqlDialect::mySql), QStringLiteral("MariaDB"),
                                                                       QStringLiteral("id"), false, true, true, kDb);
    const QStringList statements = cutScriptStatements(script, SqlDialect::mySql);
    const QString file = writeScript(QStringLiteral("maria.sql"), script);
    const ConnectionProfile p(QStringLiteral("sync-maria"), QStringLiteral("sync"), QStringLiteral("MariaDB"), s.host, s.port, s.user,
                              s.password);
    const QString reset = QStringLiteral("USE %1;\n").arg(kDb) + resetSql(QStringLiteral("data"));
    bench_support::alternate(state, g_maria_alt,
                             {{"dialog run", [&] { return runSql(QStringLiteral("mariadb"), mariaArgs(s), reset) ? ours(p, kDb, statements) : -1; }},
                              {"mariadb < script.sql", [&] {
                                   return runSql(QStringLiteral("mariadb"), mariaArgs(s), reset)
                                              ? client(QStringLiteral("mariadb"), mariaArgs(s) << kDb, file)
                                              : -1;
                               }}});
}

void BM_Postgres(benchmark::State &state) {
    if (!g_pg) return state.SkipWithError("PostgreSQL is not running: source the harness env.sh");
    const Server s = *g_pg;
    const QString script = DatabaseDiffService::generateDataSyncScript(syncResult(SqlDialect::postgreSql), QStringLiteral("PostgreSQL"),
                                                                       QStringLiteral("id"), false, true, true, QStringLiteral("public"));
    const QStringList statements = cutScriptStatements(script, SqlDialect::postgreSql);
    const QString file = writeScript(QStringLiteral("pg.sql"), script);
    ConnectionProfile p(QStringLiteral("sync-pg"), QStringLiteral("sync"), QStringLiteral("PostgreSQL"), s.host, s.port, s.user, s.password);
    p.dbName = kDb;
    const QString reset = resetSql(QStringLiteral("data"));
    bench_support::alternate(
        state, g_pg_alt,
        {{"dialog run", [&] { return runSql(QStringLiteral("psql"), psqlArgs(s, kDb), reset) ? ours(p, QStringLiteral("public"), statements) : -1; }},
         {"psql -f script.sql", [&] {
              return runSql(QStringLiteral("psql"), psqlArgs(s, kDb), reset)
                         ? client(QStringLiteral("psql"), psqlArgs(s, kDb) << QStringLiteral("-f") << file, QString())
                         : -1;
          }}});
}

void report(const char *title, const bench_support::Alternation &alt, const std::string &a, const std::string &b) {
    std::printf("\n%s (%zu rounds after the warm-up)\n", title, alt.rounds());
    for (const auto &[side, times] : alt.times) std::printf("  %-24s median %9.1f ms\n", side.c_str(), alt.medianOf(side));
    const double x = alt.medianOf(a), y = alt.medianOf(b);
    if (x > 0 && y > 0) std::printf("  ratio of the medians %.2f (median of the per-round ratios %.2f)\n", x / y, alt.medianRatio(a, b));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 5));
    g_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wf_sync_bench-XXXXXX"));
    g_maria = bench_support::server("MARIADB");
    g_pg = bench_support::server("POSTGRES");
    if (g_maria) qputenv("MYSQL_PWD", g_maria->password.toUtf8());
    if (g_pg) qputenv("PGPASSWORD", g_pg->password.toUtf8());
    if (g_maria && !runSql(QStringLiteral("mariadb"), mariaArgs(*g_maria),
                           QStringLiteral("DROP DATABASE IF EXISTS %1;\nCREATE DATABASE %1 CHARACTER SET utf8mb4;\nUSE %1;\n").arg(kDb) + kCreate))
        g_maria.reset();
    if (g_pg && !(runSql(QStringLiteral("psql"), psqlArgs(*g_pg, QStringLiteral("postgres")),
                         QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE);\nCREATE DATABASE %1;\n").arg(kDb)) &&
                  runSql(QStringLiteral("psql"), psqlArgs(*g_pg, kDb), kCreate)))
        g_pg.reset();

    using Group = void (*)(benchmark::State &);
    const std::pair<const char *, Group> groups[] = {{"data_sync/MariaDB", BM_MariaDb}, {"data_sync/PostgreSQL", BM_Postgres}};
    for (const auto &[name, fn] : groups) benchmark::RegisterBenchmark(name, fn)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\n%d upserts and %d updates, time ratios (below 1 is faster)\n", kUpserts, kUpdates);
    report("MariaDB: dialog run / mariadb < script.sql", g_maria_alt, "dialog run", "mariadb < script.sql");
    report("PostgreSQL: dialog run / psql -f script.sql", g_pg_alt, "dialog run", "psql -f script.sql");
    return 0;
}
