// A 100,000-row x 20-column SELECT through the SQL console (the run pipeline, the result model,
// the grid's first offscreen paint) and its CSV copy, against the engines' own clients on the
// same query with their output read and dropped: psql --csv -c and mariadb --batch -e. Prints
// each ratio and the machine's load.
//
// Start the test servers and export their environment first,
//   bash tests/servers/all.sh start /tmp/wf-bench && source /tmp/wf-bench/env.sh
// A missing server skips its pair.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "bench_support.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/postgresql_session.h"
#include "domain/services/sql_editor/result_export.h"
#include "platform/preferences.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/screens/sql_editor/query_result_grid.h"

namespace {

constexpr int kRows = 100000;
const QString kDb = QStringLiteral("wf_bench_console");

using bench_support::Server;
using bench_support::server;

// id and 19 more columns, text and numbers, the same in both engines.
QString columns(const QString &n, const QString &concat) {
    QStringList out{n + QStringLiteral(" AS id")};
    for (int i = 1; i < 20; ++i) {
        if (i % 3 == 0)
            out << QStringLiteral("%1 * %2 AS c%2").arg(n).arg(i);
        else
            out << concat.arg(QStringLiteral("'v%1-'").arg(i), n) + QStringLiteral(" AS c%1").arg(i);
    }
    return out.join(QStringLiteral(", "));
}

const QString kSelect = QStringLiteral("SELECT * FROM bench_wide");

bench_support::Results g_results;

// The editor's whole road for one run: pipeline, model, first paint, CSV.
bool editorRun(const std::shared_ptr<BaseSession> &session, const QString &database) {
    QueryEditorCore::Services services;
    CustomQueryScreen screen(session, database, true, kSelect, nullptr, std::nullopt, std::nullopt, services);
    screen.resize(1200, 800);
    screen.show();
    if (!async::waitFor(screen.execute(), 120000)) return false;
    const auto &tab = screen.tabs().value(0);
    if (tab.rows.size() != kRows) return false;
    (void)screen.grab();
    const QString csv = ResultExport::csv(tab.rows, tab.columns);
    benchmark::DoNotOptimize(csv);
    return !csv.isEmpty();
}

int clientRun(const QString &program, const QStringList &args, const QProcessEnvironment &env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000)) return -1;
    qint64 bytes = 0;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        bytes += p.readAllStandardOutput().size();
    }
    bytes += p.readAllStandardOutput().size();
    return p.exitCode() == 0 && bytes > 0 ? kRows : -1;
}

// --- MariaDB ---

std::shared_ptr<DatabaseSession> mariaDb() {
    static std::shared_ptr<DatabaseSession> session = []() -> std::shared_ptr<DatabaseSession> {
        auto s = server("MARIADB");
        if (!s) return nullptr;
        auto session = std::make_shared<DatabaseSession>();
        session->setStatementTimeout(120);
        async::take(session->connect(ConnectionProfile("b", "b", "MariaDB", s->host, s->port, s->user, s->password)));
        async::take(session->executeRawSql("DROP DATABASE IF EXISTS " + kDb));
        async::take(session->createDatabase(kDb));
        async::take(session->queryData("USE " + kDb));
        async::take(session->executeRawSql(QStringLiteral("CREATE TABLE bench_wide AS SELECT %1 FROM seq_1_to_%2")
                                               .arg(columns(QStringLiteral("seq"), QStringLiteral("CONCAT(%1, %2)")))
                                               .arg(kRows)));
        return session;
    }();
    return session;
}

void BM_MariaDbEditor(benchmark::State &state) {
    auto session = mariaDb();
    if (!session) return state.SkipWithError("mariadb test server not running");
    bench_support::measure(state, g_results, "mariadb editor", [&] { return editorRun(session, kDb) ? kRows : -1; });
}

void BM_MariaDbClient(benchmark::State &state) {
    auto s = server("MARIADB");
    if (!s || !mariaDb()) return state.SkipWithError("mariadb test server not running");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("MYSQL_PWD", s->password);
    const QStringList args{"--no-defaults", "-h", s->host, "-P", QString::number(s->port), "-u", s->user, "-D", kDb,
                           "--batch",       "-e", kSelect};
    bench_support::measure(state, g_results, "mariadb client", [&] { return clientRun("mariadb", args, env); });
}

// --- PostgreSQL ---

std::shared_ptr<PostgreSQLSession> postgres() {
    static std::shared_ptr<PostgreSQLSession> session = []() -> std::shared_ptr<PostgreSQLSession> {
        auto s = server("POSTGRES");
        if (!s) return nullptr;
        {
            PostgreSQLSession admin;
            async::take(admin.connect(ConnectionProfile("a", "a", "PostgreSQL", s->host, s->port, s->user, s->password)));
            async::take(admin.executeRawSql("DROP DATABASE IF EXISTS " + kDb));
            async::take(admin.createDatabase(kDb));
            async::take(admin.dispose());
        }
        auto session = std::make_shared<PostgreSQLSession>();
        ConnectionProfile profile("b", "b", "PostgreSQL", s->host, s->port, s->user, s->password);
        profile.dbName = kDb;
        async::take(session->connect(profile));
        async::take(session->executeRawSql(QStringLiteral("CREATE TABLE bench_wide AS SELECT %1 FROM generate_series(1, %2) n")
                                               .arg(columns(QStringLiteral("n"), QStringLiteral("(%1 || %2)")))
                                               .arg(kRows)));
        return session;
    }();
    return session;
}

void BM_PostgresEditor(benchmark::State &state) {
    auto session = postgres();
    if (!session) return state.SkipWithError("postgres test server not running");
    bench_support::measure(state, g_results, "postgres editor", [&] { return editorRun(session, "public") ? kRows : -1; });
}

void BM_PostgresClient(benchmark::State &state) {
    auto s = server("POSTGRES");
    if (!s || !postgres()) return state.SkipWithError("postgres test server not running");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGPASSWORD", s->password);
    const QStringList args{"-X", "-h", s->host, "-p", QString::number(s->port), "-U", s->user, "-d", kDb, "--csv", "-c", kSelect};
    bench_support::measure(state, g_results, "postgres client", [&] { return clientRun("psql", args, env); });
}

BENCHMARK(BM_MariaDbEditor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_MariaDbClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PostgresEditor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PostgresClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir prefs;
    Preferences::setInstanceFile(QDir(prefs.path()).filePath("prefs.ini"));
    QApplication app(argc, argv);
    StoreRegistry registry;
    registry.registerLazy<BookmarkProvider>(QStringLiteral("BookmarkProvider"), [] { return new BookmarkProvider(); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n100,000 rows x 20 columns, median of the runs (load %.2f):\n", bench_support::loadAverage());
    bench_support::printRatio(g_results, "MariaDB: editor vs mariadb --batch", "mariadb editor", "mariadb client");
    bench_support::printRatio(g_results, "PostgreSQL: editor vs psql --csv", "postgres editor", "postgres client");
    if (auto m = mariaDb()) {
        async::take(m->executeRawSql("DROP DATABASE IF EXISTS " + kDb));
        async::take(m->dispose());
    }
    if (auto p = postgres()) {
        async::take(p->dispose());
        auto s = server("POSTGRES");
        PostgreSQLSession admin;
        async::take(admin.connect(ConnectionProfile("a", "a", "PostgreSQL", s->host, s->port, s->user, s->password)));
        async::take(admin.dropDatabase(kDb));
        async::take(admin.dispose());
    }
    return 0;
}
