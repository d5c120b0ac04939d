// Start-up weight: the application against a bare Qt window (startup_bare_window.cpp) on one
// private X display, started in alternated rounds (app, bare, app, bare, ...) after one
// discarded warm-up start of each, so both meet the same warm caches and the same load.
// Every start gets a fresh home: HOME and the XDG folders in a new temporary folder, with the
// application's onboarding flag set, so it opens on the home screen as a new user's does after
// the onboarding.
//
// Per start: the milliseconds from the spawn to the line "wf-frame first" (the first frame of
// the window, marked under WF_FRAME_MARKS by platform/frame_marks.h in both programs); then,
// once the home screen (for the bare window: its first frame) has been shown for --dwell
// seconds, the resident set (VmRSS, RssAnon, RssFile, RssShmem of /proc/PID/status) and the
// number of distinct shared libraries in /proc/PID/maps. Prints the medians and the ratios
// application / bare window; the aim is memory at most 2.0 and first frame at most 1.5.
//   startup_bench [--rounds=R] [--dwell=seconds] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench_support.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Sample {
    double firstFrameMs = 0;
    double homeMs = 0; // the home screen's first frame; the bare window's first frame
    double rssMb = 0, anonMb = 0, fileMb = 0, shmemMb = 0;
    int libraries = 0;
};

struct Child {
    pid_t pid = -1;
    int out = -1; // read end of its standard output
};

int g_dwellSeconds = 10;
QString g_display;
std::vector<Sample> g_app, g_bare;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// The child's environment: ours without the display, home and screenshot settings, plus
// the given ones.
std::vector<QByteArray> childEnvironment(const QList<QPair<QByteArray, QByteArray>> &set) {
    static const QList<QByteArray> dropped = {"HOME", "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WF_SCREENSHOT",
                                              "WF_SCREENSHOT_DELAY", "WF_WINDOW_SIZE", "WF_FRAME_MARKS"};
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e) {
        const QByteArray entry(*e);
        const QByteArray name = entry.left(entry.indexOf('='));
        if (dropped.contains(name) || name.startsWith("XDG_")) continue;
        env.push_back(entry);
    }
    for (const auto &[name, value] : set) env.push_back(name + '=' + value);
    return env;
}

Child spawn(const QString &program, const QStringList &args, const std::vector<QByteArray> &env) {
    std::vector<QByteArray> argBytes{program.toLocal8Bit()};
    for (const QString &a : args) argBytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : argBytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes = env;
    std::vector<char *> envp;
    for (QByteArray &b : envBytes) envp.push_back(b.data());
    envp.push_back(nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    Child child;
    const int rc = posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return {};
    }
    child.out = pipeFds[0];
    return child;
}

void stop(Child &child) {
    if (child.pid > 0) {
        kill(child.pid, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (waitpid(child.pid, nullptr, WNOHANG) == child.pid) {
                child.pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (child.pid > 0) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
    }
    if (child.out >= 0) close(child.out);
    child = {};
}

// Reads the child's lines until `mark` arrives (true) or the deadline passes or it exits.
bool waitForLine(const Child &child, QByteArray &buffer, const QByteArray &mark, Clock::time_point deadline) {
    for (;;) {
        for (const QByteArray &line : buffer.split('\n'))
            if (line.trimmed() == mark) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{child.out, POLLIN, 0};
        if (poll(&p, 1, int(left)) <= 0) continue;
        char chunk[512];
        const ssize_t n = read(child.out, chunk, sizeof chunk);
        if (n <= 0) return false; // the program ended
        buffer.append(chunk, n);
    }
}

double statusMb(const QByteArray &status, const char *key) {
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Distinct shared libraries in the memory map (a path whose file name has ".so").
int mappedLibraries(pid_t pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return 0;
    static const QRegularExpression library(QStringLiteral("\\.so(\\.[0-9.]+)?$"));
    QSet<QString> paths;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf('/');
        if (at < 0) continue;
        const QString path = QString::fromLocal8Bit(line.mid(at));
        if (library.match(QFileInfo(path).fileName()).hasMatch()) paths.insert(path);
    }
    return int(paths.size());
}

// One start in a fresh home; false when a mark did not come within a minute.
bool startOnce(bool application, Sample &sample) {
    QTemporaryDir home;
    if (!home.isValid()) return false;
    const QByteArray root = home.path().toLocal8Bit();
    for (const char *sub : {"/.config", "/.local/share", "/.cache", "/.local/state", "/run"}) QDir().mkpath(home.path() + sub);
    QFile(home.path() + QStringLiteral("/run")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (application) {
        // The onboarding is over: the application opens on its home screen.
        QDir().mkpath(home.path() + QStringLiteral("/.config/Wrenfold/Wrenfold"));
        QFile prefs(home.path() + QStringLiteral("/.config/Wrenfold/Wrenfold/preferences.ini"));
        if (!prefs.open(QIODevice::WriteOnly) || prefs.write("[General]\nonboarding_done_v1=b:1\n") < 0) return false;
    }
    const auto env = childEnvironment({{"HOME", root},
                                       {"XDG_CONFIG_HOME", root + "/.config"},
                                       {"XDG_DATA_HOME", root + "/.local/share"},
                                       {"XDG_CACHE_HOME", root + "/.cache"},
                                       {"XDG_STATE_HOME", root + "/.local/state"},
                                       {"XDG_RUNTIME_DIR", root + "/run"},
                                       {"DISPLAY", g_display.toLocal8Bit()},
                                       {"QT_QPA_PLATFORM", "xcb"},
                                       {"WF_FRAME_MARKS", "1"}});
    const QString program = QString::fromUtf8(application ? WF_STARTUP_APP : WF_STARTUP_BARE);
    const Clock::time_point t0 = Clock::now();
    Child child = spawn(program, {}, env);
    if (child.pid <= 0) return false;
    QByteArray out;
    const Clock::time_point deadline = t0 + std::chrono::seconds(60);
    bool ok = waitForLine(child, out, "wf-frame first", deadline);
    sample.firstFrameMs = msSince(t0);
    if (ok && application) ok = waitForLine(child, out, "wf-frame home", deadline);
    sample.homeMs = msSince(t0);
    if (ok) {
        std::this_thread::sleep_for(std::chrono::seconds(g_dwellSeconds));
        QFile status(QStringLiteral("/proc/%1/status").arg(child.pid));
        const QByteArray s = status.open(QIODevice::ReadOnly) ? status.readAll() : QByteArray();
        sample.rssMb = statusMb(s, "VmRSS:");
        sample.anonMb = statusMb(s, "RssAnon:");
        sample.fileMb = statusMb(s, "RssFile:");
        sample.shmemMb = statusMb(s, "RssShmem:");
        sample.libraries = mappedLibraries(child.pid);
        ok = sample.rssMb > 0;
    }
    stop(child);
    return ok;
}

// A private X server on a free display; its number, or empty when it cannot start.
QString startDisplay(Child &server) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return {};
    int fds[2];
    if (pipe(fds) != 0) return {};
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const QStringList args = {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                              QStringLiteral("0"),          QStringLiteral("1280x860x24"),
                              QStringLiteral("-nolisten"),  QStringLiteral("tcp")};
    server = spawn(xvfb, args, childEnvironment({}));
    close(fds[1]);
    QByteArray number;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!number.endsWith('\n') && Clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 500) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        number += c;
    }
    close(fds[0]);
    return number.trimmed().isEmpty() ? QString() : QStringLiteral(":") + QString::fromLatin1(number.trimmed());
}

void BM_Startup(benchmark::State &state) {
    Sample discard;
    if (!startOnce(true, discard) || !startOnce(false, discard)) return state.SkipWithError("a warm-up start failed");
    for (auto _ : state) {
        Sample app, bare;
        if (!startOnce(true, app) || !startOnce(false, bare)) return state.SkipWithError("a start did not show its window");
        g_app.push_back(app);
        g_bare.push_back(bare);
    }
}

double medianOf(const std::vector<Sample> &samples, double Sample::*field) {
    std::vector<double> v;
    for (const Sample &s : samples) v.push_back(s.*field);
    return bench_support::median(v);
}

double medianLibraries(const std::vector<Sample> &samples) {
    std::vector<double> v;
    for (const Sample &s : samples) v.push_back(s.libraries);
    return bench_support::median(v);
}

void printSummary() {
    if (g_app.empty() || g_bare.empty()) {
        std::printf("\nno complete round\n");
        return;
    }
    struct Row {
        const char *label;
        double Sample::*field;
    };
    const Row rows[] = {{"first frame (ms)", &Sample::firstFrameMs}, {"home screen shown (ms)", &Sample::homeMs},
                        {"VmRSS (MB)", &Sample::rssMb},              {"RssAnon (MB)", &Sample::anonMb},
                        {"RssFile (MB)", &Sample::fileMb},           {"RssShmem (MB)", &Sample::shmemMb}};
    std::printf("\nmedian of %zu alternated rounds, %d s after the home screen, load average %.2f on %d cores\n", g_app.size(),
                g_dwellSeconds, bench_support::loadAverage(), QThread::idealThreadCount());
    std::printf("  %-26s %10s %10s %8s\n", "", "app", "bare", "ratio");
    for (const Row &r : rows) {
        const double a = medianOf(g_app, r.field), b = medianOf(g_bare, r.field);
        std::printf("  %-26s %10.1f %10.1f %8.2f\n", r.label, a, b, b > 0 ? a / b : 0.0);
    }
    const double la = medianLibraries(g_app), lb = medianLibraries(g_bare);
    std::printf("  %-26s %10.0f %10.0f %8.2f\n", "shared libraries", la, lb, lb > 0 ? la / lb : 0.0);
    const double memory = medianOf(g_app, &Sample::rssMb) / medianOf(g_bare, &Sample::rssMb);
    const double frame = medianOf(g_app, &Sample::firstFrameMs) / medianOf(g_bare, &Sample::firstFrameMs);
    std::printf("  memory ratio %.2f (aim <= 2.0: %s), first frame ratio %.2f (aim <= 1.5: %s)\n", memory,
                memory <= 2.0 ? "met" : "missed", frame, frame <= 1.5 ? "met" : "missed");
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 5);
    g_dwellSeconds = bench_support::intFlag(argc, argv, "dwell", 10);
    Child server;
    g_display = startDisplay(server);
    if (g_display.isEmpty()) {
        std::fprintf(stderr, "startup_bench: Xvfb could not start (scripts/install-deps.sh installs it)\n");
        return 1;
    }
    benchmark::RegisterBenchmark("startup/app_and_bare_window_alternated", BM_Startup)
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(rounds);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    stop(server);
    printSummary();
    return 0;
}
