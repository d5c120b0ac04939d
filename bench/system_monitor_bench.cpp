// The system monitor's cost at the 1-second interval: CPU seconds of a fresh process that
// shows the monitor screen offscreen for --seconds (60 unless given), reading the real /proc
// and a fixture /sys tree (hwmon temperatures and a fan, a battery, a cooling device), against
// `top -b -d 1 -n N` and `vmstat 1 N` sampling as long, each a fresh process (cold with cold),
// in alternated rounds (the first discarded). Prints the median CPU seconds of each side and
// the median ratios screen / top and screen / vmstat. The aim: no more CPU than top.
//   system_monitor_bench [--rounds=R] [--seconds=S] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "bench_support.h"
#include "presentation/screens/system_monitor/system_monitor_screen.h"

extern char **environ;

namespace {

int g_seconds = 60;
QString g_self;
QString g_sys;

// A /sys of a laptop: two hwmon chips with six temperatures and a fan, a battery on AC and a
// processor cooling device.
void writeSys(const QString &root) {
    const std::pair<const char *, const char *> files[] = {
        {"class/hwmon/hwmon0/name", "coretemp"},       {"class/hwmon/hwmon0/temp1_input", "61000"},
        {"class/hwmon/hwmon0/temp1_label", "Package id 0"}, {"class/hwmon/hwmon0/temp2_input", "58000"},
        {"class/hwmon/hwmon0/temp3_input", "57000"},   {"class/hwmon/hwmon0/temp4_input", "59000"},
        {"class/hwmon/hwmon1/name", "amdgpu"},         {"class/hwmon/hwmon1/temp1_input", "48000"},
        {"class/hwmon/hwmon1/fan1_input", "2150"},     {"class/hwmon/hwmon1/fan1_min", "1000"},
        {"class/hwmon/hwmon1/fan1_max", "5000"},       {"class/power_supply/BAT0/type", "Battery"},
        {"class/power_supply/BAT0/capacity", "64"},    {"class/power_supply/BAT0/status", "Charging"},
        {"class/power_supply/AC/type", "Mains"},       {"class/power_supply/AC/online", "1"},
        {"class/thermal/cooling_device0/type", "Processor"}, {"class/thermal/cooling_device0/cur_state", "0"},
        {"class/thermal/cooling_device0/max_state", "10"},   {"class/dmi/id/product_name", "Bench Machine"}};
    for (const auto &[path, text] : files) {
        const QString file = root + QLatin1Char('/') + QLatin1String(path);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(text) + '\n');
    }
}

// The child: the screen at 1 s for the given seconds.
int runScreen(int argc, char **argv, const QString &sys, int seconds) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SysRoots roots;
    roots.sys = sys;
    SystemMonitorService service(roots);
    SystemMonitorScreen screen(service);
    screen.resize(1280, 860);
    screen.show();
    // The offscreen platform has no window manager to make the application active, which
    // the timer waits for.
    QTimer::singleShot(200, &app, [&app] { Q_EMIT app.applicationStateChanged(Qt::ApplicationActive); });
    screen._setInterval(1000);
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    const int code = app.exec();
    std::fprintf(stderr, "monitor child: %d of %d refreshes applied, timer %d ms\n", screen.appliedRefreshes(), screen.refreshCount(), screen.tickerPeriod());
    return code;
}

// CPU milliseconds (user + system) of a program run to its end, output discarded; -1 when it
// failed.
double cpuMsOf(const QStringList &command) {
    std::vector<QByteArray> bytes;
    for (const QString &a : command) bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

bench_support::Alternation g_alt;

void BM_MonitorCpu(benchmark::State &state) {
    const QString n = QString::number(g_seconds);
    bench_support::alternate(
        state, g_alt,
        {{"screen", [n] { return cpuMsOf({g_self, QStringLiteral("--monitor-child"), g_sys, n}); }},
         {"top", [n] { return cpuMsOf({QStringLiteral("top"), QStringLiteral("-b"), QStringLiteral("-d"), QStringLiteral("1"),
                                       QStringLiteral("-n"), n}); }},
         {"vmstat", [n] { return cpuMsOf({QStringLiteral("vmstat"), QStringLiteral("1"), n}); }}});
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], "--monitor-child") == 0)
        return runScreen(1, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 6);
    g_seconds = bench_support::intFlag(argc, argv, "seconds", 60);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    QTemporaryDir sys;
    writeSys(sys.path());
    g_sys = sys.path();
    benchmark::RegisterBenchmark("SystemMonitor/cpu_seconds", BM_MonitorCpu)->Iterations(rounds)->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("System monitor at 1 s for %d s, CPU time of the process (median of %zu rounds):\n", g_seconds, g_alt.rounds());
    std::printf("  screen %.3f s, top %.3f s, vmstat %.3f s\n", g_alt.medianOf("screen") / 1e3, g_alt.medianOf("top") / 1e3,
                g_alt.medianOf("vmstat") / 1e3);
    bench_support::printAlternated(g_alt, "screen / top (CPU ms)", "screen", "top");
    bench_support::printAlternated(g_alt, "screen / vmstat (CPU ms)", "screen", "vmstat");
    return 0;
}
