// One round of uptime checks of 200 watched deploy targets, all due at once, against nginx on
// loopback (a configuration of its own answering 200 on /health/0 ... /health/199), side by side
// in one run with `curl --parallel --parallel-max 200` fetching the same 200 addresses. Each
// iteration is one round running both sides, the order turning every round; the first round
// warms both up and is not kept (the watcher keeps its connections between rounds as it does in
// the application; curl is a warm program started anew). Prints the median milliseconds of each
// side and the median per-round ratio.
//   uptime_watch_bench [--rounds=N] [google benchmark flags]
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/providers/deploy_provider.h"
#include "presentation/providers/notify_target_provider.h"
#include "presentation/providers/uptime_watch_provider.h"

namespace {

constexpr int kTargets = 200;
int g_rounds = 8;
QString g_base;
bench_support::Alternation g_alt;

class BenchNginx {
public:
    bool start() {
        if (!m_dir.isValid()) return false;
        const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"});
        if (nginx.isEmpty()) return false;
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
        const int port = probe.serverPort();
        probe.close();
        const QString d = m_dir.path();
        QDir().mkpath(d + "/tmp");
        QFile conf(d + "/nginx.conf");
        if (!conf.open(QIODevice::WriteOnly)) return false;
        conf.write(QStringLiteral("daemon off;\nworker_processes 1;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                                  "worker_rlimit_nofile 4096;\nevents { worker_connections 2048; }\n"
                                  "http {\n access_log off;\n client_body_temp_path %1/tmp;\n proxy_temp_path %1/tmp;\n"
                                  " fastcgi_temp_path %1/tmp;\n uwsgi_temp_path %1/tmp;\n scgi_temp_path %1/tmp;\n"
                                  " server { listen 127.0.0.1:%2 backlog=1024;\n"
                                  "  location ~ \"^/health/[0-9]+$\" { return 200 \"ok\\n\"; }\n }\n}\n")
                       .arg(d)
                       .arg(port)
                       .toUtf8());
        conf.close();
        m_process.start(nginx, {"-p", d, "-c", d + "/nginx.conf", "-e", d + "/error.log"});
        if (!m_process.waitForStarted(10000)) return false;
        g_base = QStringLiteral("http://127.0.0.1:%1/health/").arg(port);
        return bench_support::waitForListener(port);
    }
    ~BenchNginx() { bench_support::stopPeer(m_process); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// Timers the benchmark fires itself: a round is every target due at once.
class BenchTimers : public UptimeTimers {
public:
    std::unique_ptr<UptimeTimer> start(qint64, std::function<void()> tick) override {
        m_ticks.push_back(std::make_shared<std::function<void()>>(std::move(tick)));
        struct Handle : UptimeTimer {};
        return std::make_unique<Handle>();
    }
    void fire() {
        for (const auto &t : m_ticks) (*t)();
    }

private:
    std::vector<std::shared_ptr<std::function<void()>>> m_ticks;
};

struct Watch {
    DeployProvider deploy;
    NotifyTargetProvider targets;
    std::shared_ptr<BenchTimers> timers = std::make_shared<BenchTimers>();
    std::unique_ptr<UptimeWatchProvider> watcher;
    int completed = 0;
};
Watch *g_watch = nullptr;

// Waits in the event loop until `count` more checks completed; false after the limit.
bool checksDone(int count, int limitMs = 30000) {
    const int target = g_watch->completed + count;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto c = QObject::connect(g_watch->watcher.get(), &Store::changed, &loop, [&loop, target] {
        if (++g_watch->completed >= target) loop.quit();
    });
    limit.start(limitMs);
    if (g_watch->completed < target) loop.exec();
    QObject::disconnect(c);
    return g_watch->completed >= target;
}

double oursRound() {
    QElapsedTimer t;
    t.start();
    g_watch->timers->fire();
    if (!checksDone(kTargets)) return -1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    for (int i = 0; i < kTargets; ++i)
        if (g_watch->watcher->stateFor(QString::number(i)).value_or(UptimeState{}).status != UptimeStatus::up) return -1;
    return ms;
}

double curlRound() {
    QStringList args{"--parallel", "--parallel-max", QString::number(kTargets), "-s", "--fail"};
    for (int i = 0; i < kTargets; ++i) args << "-o" << "/dev/null" << g_base + QString::number(i);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("curl"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

void BM_UptimeRoundVsCurl(benchmark::State &state) {
    bench_support::alternate(state, g_alt, {{"watcher", oursRound}, {"curl", curlRound}});
}

} // namespace

int main(int argc, char **argv) {
    bench_support::offscreenScreens();
    QApplication app(argc, argv);
    QTemporaryDir prefs;
    Preferences::setInstanceFile(prefs.filePath(QStringLiteral("prefs.ini")));
    g_rounds = bench_support::intFlag(argc, argv, "rounds", 8);
    BenchNginx nginx;
    if (!nginx.start()) {
        std::fprintf(stderr, "nginx could not be started\n");
        return 1;
    }
    Watch watch;
    g_watch = &watch;
    (void)bench_support::idleUntilFinished(watch.deploy.load());
    (void)bench_support::idleUntilFinished(watch.targets.load());
    for (int i = 0; i < kTargets; ++i) {
        DeployConfig c;
        c.id = QString::number(i);
        c.alias = QStringLiteral("Target %1").arg(i);
        c.healthCheckUrl = g_base + QString::number(i);
        c.watchEnabled = true;
        (void)bench_support::idleUntilFinished(watch.deploy.add(c));
    }
    watch.watcher = std::make_unique<UptimeWatchProvider>(watch.deploy, watch.targets,
                                                          UptimeWatchOptions{watch.timers, 10000, NotifyEndpoints{}});
    // The first checks start with the watcher; they are not measured.
    if (!checksDone(kTargets)) {
        std::fprintf(stderr, "the first round of checks did not finish\n");
        return 1;
    }
    benchmark::RegisterBenchmark("uptime_watch/200_targets_vs_curl_parallel", BM_UptimeRoundVsCurl)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(g_rounds + 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nOne round of 200 uptime checks against nginx on loopback (lower is better):\n");
    bench_support::printAlternated(g_alt, "200 checks: watcher vs curl --parallel", "watcher", "curl");
    watch.watcher.reset();
    return 0;
}
