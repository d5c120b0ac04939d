// The load tester's engine headless against nginx serving a small static file on loopback (a
// config of its own in a temporary folder), side by side in one run with wrk at the same
// connection count and one thread (the engine runs on one event loop): a duration run of one
// GET step against `wrk -t1 -cN -dSs --latency`, at 10, 100 and 500 virtual users. At 100 and
// 500 a third side runs the same step from the load tester screen, shown (offscreen) and
// redrawing its run box and live panel as the run goes. Each iteration is one round running
// every side, the order turning every round; the first round warms up and is not kept. After
// the rounds the medians of requests per second and of p50 and p99 latency are printed for
// each side, with the median per-round ratios.
//   load_tester_bench [--rounds=N] [--seconds=S] [google benchmark flags]
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "domain/services/load_tester/load_test_engine.h"
#include "platform/preferences.h"
#include "presentation/screens/load_tester/load_tester_dialogs.h"
#include "presentation/screens/load_tester/load_tester_screen.h"
#include "presentation/screens/load_tester/load_tester_screen_state.h"

using bench_support::intFlag;
using bench_support::median;

namespace {

int g_rounds = 6;
int g_seconds = 10;
QString g_url;

struct Figures {
    double rps = 0, p50 = 0, p99 = 0; // requests per second, milliseconds
};
// Per side name ("ours/10", "screen/100", "wrk/10"): the kept rounds.
std::map<std::string, std::vector<Figures>> g_rounds_of;

class Nginx {
public:
    bool start() {
        if (!m_dir.isValid()) return false;
        const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"});
        if (nginx.isEmpty()) return false;
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
        const int port = probe.serverPort();
        probe.close();
        QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ReadOther | QFile::ExeOther);
        const QString d = m_dir.path();
        QDir().mkpath(d + "/www");
        QDir().mkpath(d + "/tmp");
        QFile file(d + "/www/small.txt");
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write("a small static file\n");
        file.close();
        QFile conf(d + "/nginx.conf");
        if (!conf.open(QIODevice::WriteOnly)) return false;
        conf.write(QStringLiteral("daemon off;\nworker_processes 1;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                                  "worker_rlimit_nofile 4096;\nevents { worker_connections 2048; }\n"
                                  "http {\n access_log off;\n client_body_temp_path %1/tmp;\n proxy_temp_path %1/tmp;\n"
                                  " fastcgi_temp_path %1/tmp;\n uwsgi_temp_path %1/tmp;\n scgi_temp_path %1/tmp;\n"
                                  " keepalive_requests 1000000;\n server { listen 127.0.0.1:%2 backlog=1024; root %1/www; }\n}\n")
                       .arg(d)
                       .arg(port)
                       .toUtf8());
        conf.close();
        m_process.start(nginx, {"-p", d, "-c", d + "/nginx.conf", "-e", d + "/error.log"});
        if (!m_process.waitForStarted(10000)) return false;
        g_url = QStringLiteral("http://127.0.0.1:%1/small.txt").arg(port);
        return bench_support::waitForListener(port);
    }
    ~Nginx() { bench_support::stopPeer(m_process); }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

loadtest::ProjectPtr benchProject() {
    auto p = std::make_shared<loadtest::Project>("Bench");
    auto g = std::make_shared<loadtest::Group>("G");
    auto s = std::make_shared<loadtest::Step>("GET small");
    s->url.setText(g_url);
    g->steps << s;
    p->groups << g;
    return p;
}

std::optional<Figures> figuresOf(const std::shared_ptr<const loadtest::RunReport> &report) {
    if (!report || report->totalReq() == 0 || report->totalFail() > 0) return std::nullopt;
    return Figures{report->throughput(), double(report->percentile(50)), double(report->percentile(99))};
}

std::optional<Figures> runOurs(int users) {
    const auto p = benchProject();
    auto live = std::make_shared<loadtest::LiveRun>();
    live->_running = true;
    live->markStart();
    loadtest::RunSettings settings;
    settings.mode = "duration";
    settings.duration = g_seconds;
    settings.concurrency = users;
    auto *run = new loadtest::Run(live, {loadtest::RunEntry{p->groups, {}}}, settings, "bench", [p] { return QList<loadtest::ProjectPtr>{p}; });
    std::shared_ptr<const loadtest::RunReport> report;
    QEventLoop loop;
    QObject::connect(run, &loadtest::Run::finished, &loop, [&](std::shared_ptr<const loadtest::RunReport> r) {
        report = std::move(r);
        loop.quit();
    });
    run->start();
    if (!report) loop.exec();
    return figuresOf(report);
}

// The same run started from the screen's state with the screen shown, as the Run button does.
std::optional<Figures> runScreen(int users) {
    auto state = LoadTesterScreenState::create();
    state->_projects = {benchProject()};
    state->_mode = QStringLiteral("duration");
    state->_duration = g_seconds;
    state->_concurrency = users;
    LoadTesterScreenOptions options;
    options.state = state;
    options.load = false;
    LoadTesterScreen screen(std::move(options));
    screen.resize(1280, 900);
    screen.show();
    QCoreApplication::processEvents();
    QEventLoop loop;
    QObject::connect(state.get(), &LoadTesterScreenState::runFinished, &loop, &QEventLoop::quit);
    state->_runApp();
    if (!state->_running) return std::nullopt;
    loop.exec();
    return figuresOf(state->_report);
}

// "123.45us", "1.20ms", "2.00s" in milliseconds.
double wrkMs(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^([0-9.]+)(us|ms|s)$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return -1;
    const double v = m.captured(1).toDouble();
    return m.captured(2) == "us" ? v / 1000 : m.captured(2) == "ms" ? v : v * 1000;
}

std::optional<Figures> runWrk(int users) {
    const QString wrk = QStandardPaths::findExecutable(QStringLiteral("wrk"));
    if (wrk.isEmpty()) return std::nullopt;
    const auto out = bench_support::runTool(wrk, {"-t1", QString("-c%1").arg(users), QString("-d%1s").arg(g_seconds), "--latency", g_url});
    const QString text = QString::fromUtf8(out.out);
    Figures f;
    const auto rps = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(text);
    const auto p50 = QRegularExpression(QStringLiteral("\\n\\s+50%\\s+(\\S+)")).match(text);
    const auto p99 = QRegularExpression(QStringLiteral("\\n\\s+99%\\s+(\\S+)")).match(text);
    if (!rps.hasMatch() || !p50.hasMatch() || !p99.hasMatch() || text.contains("Non-2xx") || text.contains("Socket errors")) return std::nullopt;
    f.rps = rps.captured(1).toDouble();
    f.p50 = wrkMs(p50.captured(1));
    f.p99 = wrkMs(p99.captured(1));
    return f;
}

void BM_EngineVsWrk(benchmark::State &state) {
    const int users = int(state.range(0));
    struct Side {
        const char *name;
        std::optional<Figures> (*run)(int);
        const char *failure;
    };
    std::vector<Side> sides{{"ours", runOurs, "the engine's run failed"},
                            {"wrk", runWrk, "wrk failed or is missing (scripts/install-deps.sh --bench)"}};
    if (users >= 100) sides.insert(sides.begin() + 1, Side{"screen", runScreen, "the screen's run failed"});
    size_t round = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < sides.size(); ++k) {
            const Side &side = sides[(k + round) % sides.size()];
            const auto f = side.run(users);
            if (!f) {
                state.SkipWithError(side.failure);
                return;
            }
            if (round > 0) g_rounds_of[std::string(side.name).append("/").append(std::to_string(users))].push_back(*f);
        }
        ++round;
    }
}

void printResults() {
    std::printf("\nLoad tester engine vs wrk -t1 (duration %d s, medians over kept rounds):\n", g_seconds);
    for (int users : {10, 100, 500}) {
        const auto &ours = g_rounds_of["ours/" + std::to_string(users)];
        const auto &wrk = g_rounds_of["wrk/" + std::to_string(users)];
        if (ours.empty() || wrk.empty()) {
            std::printf("  %4d users: n/a\n", users);
            continue;
        }
        const auto med = [](const std::vector<Figures> &v, double Figures::*field) {
            std::vector<double> x;
            for (const auto &f : v) x.push_back(f.*field);
            return median(x);
        };
        // The median of the per-round ratios of request rates a / b.
        const auto ratios = [](const std::vector<Figures> &a, const std::vector<Figures> &b) {
            std::vector<double> r;
            for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
                if (b[i].rps > 0) r.push_back(a[i].rps / b[i].rps);
            return median(r);
        };
        std::printf("  %4d users: req/s %9.0f vs %9.0f (ratio %.2f)  p50 %6.2f vs %6.2f ms  p99 %6.2f vs %6.2f ms  rounds %zu\n", users,
                    med(ours, &Figures::rps), med(wrk, &Figures::rps), ratios(ours, wrk), med(ours, &Figures::p50), med(wrk, &Figures::p50),
                    med(ours, &Figures::p99), med(wrk, &Figures::p99), ours.size());
        const auto &screen = g_rounds_of["screen/" + std::to_string(users)];
        if (screen.empty()) continue;
        std::printf("  %4d users, screen shown: req/s %9.0f (screen / headless %.2f, screen / wrk %.2f)  p50 %6.2f ms  p99 %6.2f ms  rounds %zu\n",
                    users, med(screen, &Figures::rps), ratios(screen, ours), ratios(screen, wrk), med(screen, &Figures::p50),
                    med(screen, &Figures::p99), screen.size());
    }
}

} // namespace

int main(int argc, char **argv) {
    bench_support::offscreenScreens();
    QApplication app(argc, argv);
    // The screen's run saves its settings: into a preference file of the run's own.
    QTemporaryDir prefs;
    Preferences::setInstanceFile(prefs.filePath(QStringLiteral("prefs.ini")));
    g_rounds = intFlag(argc, argv, "rounds", 6);
    g_seconds = intFlag(argc, argv, "seconds", 10);
    Nginx nginx;
    if (!nginx.start()) {
        std::fprintf(stderr, "nginx could not be started\n");
        return 1;
    }
    benchmark::RegisterBenchmark("load_tester/duration_get_vs_wrk", BM_EngineVsWrk)
        ->Arg(10)
        ->Arg(100)
        ->Arg(500)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(g_rounds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printResults();
    return 0;
}
