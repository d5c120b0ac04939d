// The Redis client's key browser against redis-cli: listing 1,000,000 keys into the sorted key
// list (a fresh connection each time, SCAN with COUNT 1000, duplicates dropped, sorted) for the
// patterns "*" and "user:*", against `redis-cli --scan --pattern … | sort` (LC_ALL=C) on a
// fresh connection too. The sides alternate round by round after a warm-up round; no server
// setting changes. The keys go into database 9 of the harness's password-free redis-server
// (WF_TEST_REDIS_OPEN_HOST/PORT), which is emptied before and after.
//
//   flock /tmp/wf-bench.lock taskset -c 0,1 build-bench/bench/redis_keys_bench --rounds=5
#include <QApplication>
#include <QLineEdit>
#include <QProcess>

#include "bench_support.h"
#include "core/theme/app_theme.h"
#include "domain/services/redis/redis_driver.h"
#include "presentation/screens/redis_client/redis_client_screen.h"

namespace {

constexpr int kDb = 9;
constexpr int kKeys = 1000000;
int g_rounds = 5;
bench_support::Server g_server;
std::map<std::string, int> g_expected;
std::map<std::string, bench_support::Alternation> g_results;

double ours(const QString &pattern) {
    QElapsedTimer t;
    t.start();
    RedisClientScreen screen;
    screen.hostField()->setText(g_server.host);
    screen.portField()->setText(QString::number(g_server.port));
    screen.dbField()->setText(QString::number(kDb));
    screen.patternField()->setText(pattern);
    // The connect lists the keys by itself.
    if (!bench_support::idleUntilFinished(screen._connect(), 60000) || !screen.connected()) return -1;
    const int want = g_expected[pattern.toStdString()];
    QElapsedTimer limit;
    limit.start();
    while (screen.keys().size() != want) {
        if (limit.elapsed() > 120000) return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

double redisCli(const QString &pattern) {
    QElapsedTimer t;
    t.start();
    QProcess cli, sort;
    cli.setStandardOutputProcess(&sort);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    sort.setProcessEnvironment(env);
    sort.setStandardOutputFile(QStringLiteral("/dev/null"));
    cli.start(QStringLiteral("redis-cli"), {QStringLiteral("-h"), g_server.host, QStringLiteral("-p"), QString::number(g_server.port),
                                            QStringLiteral("-n"), QString::number(kDb), QStringLiteral("--scan"), QStringLiteral("--pattern"), pattern});
    sort.start(QStringLiteral("sort"), {QStringLiteral("-u")});
    if (!cli.waitForFinished(120000) || cli.exitCode() != 0) return -1;
    if (!sort.waitForFinished(120000) || sort.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_Listing(benchmark::State &state, QString pattern) {
    bench_support::alternate(state, g_results[pattern.toStdString()],
                             {{"ours", [pattern] { return ours(pattern); }}, {"redis-cli", [pattern] { return redisCli(pattern); }}});
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    g_rounds = std::max(5, bench_support::intFlag(argc, argv, "rounds", 5));
    QApplication app(argc, argv);
    AppTheme::apply(false);
    const auto server = bench_support::server("REDIS_OPEN");
    if (!server) {
        std::printf("WF_TEST_REDIS_OPEN_HOST/PORT not set: start the harness's redis (tests/servers)\n");
        return 1;
    }
    g_server = *server;
    auto admin = RedisDrivers::driver().connect(g_server.host, g_server.port, 60000);
    admin->command({"SELECT", QByteArray::number(kDb)});
    admin->command({"FLUSHDB"});
    // Half the keys are user:*, the rest order:*, written in batches by the server itself.
    for (int from = 1; from <= kKeys; from += 100000)
        admin->command({"EVAL", "for i=tonumber(ARGV[1]),tonumber(ARGV[2]) do redis.call('SET', (i % 2 == 0 and 'user:' or 'order:') .. i, i) end",
                        "0", QByteArray::number(from), QByteArray::number(std::min(kKeys, from + 99999))});
    g_expected["*"] = kKeys;
    g_expected["user:*"] = kKeys / 2;
    for (const QString &pattern : {QStringLiteral("*"), QStringLiteral("user:*")})
        benchmark::RegisterBenchmark(("alternated/list_1M_keys_" + pattern.toStdString() + "_vs_redis-cli").c_str(), BM_Listing, pattern)
            ->Iterations(g_rounds + 1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    admin->command({"FLUSHDB"});
    std::printf("\nmedians over alternated rounds; ratio = ours / (redis-cli --scan | sort) (below 1: ours is faster)\n");
    for (const auto &[pattern, alt] : g_results) bench_support::printAlternated(alt, "1,000,000 keys, pattern " + pattern, "ours", "redis-cli");
    return 0;
}
