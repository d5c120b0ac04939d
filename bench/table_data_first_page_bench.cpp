// Time to show the first page of a 1,000,000-row, 20-column table in the table data screen
// (page query, schema, model, first offscreen paint; the COUNT(*) for the pager follows the
// page and is timed apart), against the engine's own command-line client running the same
// page query, in one run.
//
// Needs the harness servers: source the env.sh that tests/servers/all.sh writes, then run.
// The table is made once in the database wf_bench_data and kept for later runs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <functional>
#include <memory>

#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/base_session.h"
#include "domain/services/session_factory.h"
#include "presentation/screens/table_data_screen.h"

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
            t.session = SessionFactory::create(QStringLiteral("MariaDB"));
            await(t.session->connect(ConnectionProfile("bench", "bench", "MariaDB", t.host, t.port, t.user, t.password)));
            await(t.session->executeRawSql(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1`").arg(kDatabase)));
            const Rows have = await(t.session->queryData(
                QStringLiteral("SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = '%1' AND table_name = '%2'")
                    .arg(kDatabase, kTable)));
            bool ready = !have.isEmpty() && have.first().text(QStringLiteral("n")) == QLatin1String("1");
            if (ready) {
                const Rows n = await(t.session->queryData(QStringLiteral("SELECT COUNT(*) AS n FROM `%1`.`%2`").arg(kDatabase, kTable)));
                ready = !n.isEmpty() && n.first().text(QStringLiteral("n")).toInt() == kRows;
            }
            if (!ready) {
                QStringList cols{QStringLiteral("id INT PRIMARY KEY")};
                QStringList exprs{QStringLiteral("seq")};
                for (int c = 1; c < 20; ++c) {
                    switch (c % 4) {
                    case 0: cols << QStringLiteral("c%1 INT").arg(c), exprs << QStringLiteral("seq * %1").arg(c); break;
                    case 1: cols << QStringLiteral("c%1 VARCHAR(40)").arg(c), exprs << QStringLiteral("CONCAT('value ', seq, '-%1')").arg(c); break;
                    case 2: cols << QStringLiteral("c%1 DATETIME").arg(c), exprs << QStringLiteral("'2024-01-02 03:04:05' + INTERVAL seq SECOND"); break;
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

void BM_FirstPage_TableDataScreen_MariaDB(benchmark::State &state) {
    Target &t = mariadb();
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

// The session calls of one page alone (rows, schema, count), for the split of the screen's time.
void BM_FirstPage_SessionCalls_MariaDB(benchmark::State &state) {
    Target &t = mariadb();
    if (!t.error.isEmpty()) return state.SkipWithError(t.error.toUtf8().constData());
    for (auto _ : state) {
        auto rows = t.session->getTableData(kDatabase, kTable, 100);
        auto schema = t.session->getTableSchema(kDatabase, kTable);
        auto count = t.session->queryData(QStringLiteral("SELECT COUNT(*) as cnt FROM `%1`.`%2`").arg(kDatabase, kTable));
        benchmark::DoNotOptimize(await(rows).size() + await(schema).size() + await(count).size());
    }
}

void BM_FirstPage_MariaDbClient(benchmark::State &state) {
    Target &t = mariadb();
    if (!t.error.isEmpty()) return state.SkipWithError(t.error.toUtf8().constData());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MYSQL_PWD"), t.password);
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("mariadb"), {QStringLiteral("-h"), t.host, QStringLiteral("-P"), QString::number(t.port),
                                            QStringLiteral("-u"), t.user, QStringLiteral("-e"), pageQuery()});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) return state.SkipWithError("mariadb client failed");
        benchmark::DoNotOptimize(p.readAllStandardOutput().size());
    }
}

BENCHMARK(BM_FirstPage_TableDataScreen_MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FirstPage_SessionCalls_MariaDB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_FirstPage_MariaDbClient)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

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
