#pragma once
// What the benchmarks that compare with another program share: running the program with its
// output read through a pipe, the median of the warm runs, their ratios, and "--name=N" flags.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/utils/json.h"

extern char **environ;

namespace bench_support {

// True once something accepts on 127.0.0.1:port, within about fifteen seconds.
inline bool waitForListener(int port) {
    for (int i = 0; i < 100; ++i) {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
        if (s.waitForConnected(100)) return true;
        QThread::msleep(50);
    }
    return false;
}

// Stops a peer program the benchmark started: asked first, then killed.
inline void stopPeer(QProcess &p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) p.kill();
    p.waitForFinished(2000);
}

// Whether the future finished within the limit, sleeping in the event loop meanwhile as the
// application does (a spinning wait would take a core from the work it waits for).
template <typename T> bool idleUntilFinished(const QFuture<T> &future, int limitMs = 10000) {
    QEventLoop loop;
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    QFuture<T>(future).then(&loop, [&loop](QFuture<T>) { loop.quit(); });
    if (!future.isFinished()) loop.exec();
    return future.isFinished();
}

// --- memory: this process's resident set, and a program's ---

inline qint64 residentBytes() {
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return n == 2 ? qint64(resident) * sysconf(_SC_PAGESIZE) : 0;
}

// Resets the kernel's high-water mark of this process's resident set (clear_refs 5).
inline void resetPeakResident() {
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The high-water mark of a process's resident set (VmHWM of its status file).
inline qint64 highWaterMark(const QString &statusPath) {
    QFile f(statusPath);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// This process's high-water mark since the last reset.
inline qint64 peakResidentBytes() { return highWaterMark(QStringLiteral("/proc/self/status")); }

// Samples the resident set every 2 ms while alive; peakGrowth() is the highest value seen
// above the one at the start.
class RssSampler {
public:
    RssSampler() : m_base(residentBytes()), m_peak(m_base) {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                const qint64 now = residentBytes();
                if (now > m_peak.load()) m_peak.store(now);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~RssSampler() { stop(); }
    void stop() {
        if (m_thread.joinable()) {
            m_stop.store(true);
            m_thread.join();
        }
    }
    qint64 peakGrowth() {
        stop();
        return std::max<qint64>(0, m_peak.load() - m_base);
    }

private:
    qint64 m_base;
    std::atomic<qint64> m_peak;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct ChildRun {
    int exitCode = -1;
    qint64 peakBytes = 0;
};

// Runs a program with an argument list, standard input and output from and to files (empty:
// inherited / /dev/null), one extra environment variable; its exit code and peak resident set.
inline ChildRun runProgram(const QString &program, const QStringList &args, const QString &inFile, const QString &outFile,
                    const QString &envName, const QString &envValue) {
    std::vector<QByteArray> argBytes{program.toLocal8Bit()};
    for (const QString &a : args) argBytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : argBytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envBytes;
    for (char **e = environ; *e; ++e) envBytes.emplace_back(*e);
    envBytes.push_back((envName + u'=' + envValue).toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &b : envBytes) envp.push_back(b.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray in = inFile.toLocal8Bit(), out = outFile.isEmpty() ? QByteArray("/dev/null") : outFile.toLocal8Bit();
    if (!inFile.isEmpty()) posix_spawn_file_actions_addopen(&actions, 0, in.constData(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildRun run;
    if (rc != 0) return run;
    // The child's own high-water mark, read while it runs: wait4's ru_maxrss would also count
    // this process's resident set, which the child's memory map starts from.
    const QString statusPath = QStringLiteral("/proc/%1/status").arg(pid);
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return run;
        if (info.si_pid != 0) break;
        run.peakBytes = std::max(run.peakBytes, highWaterMark(statusPath));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}


// A folder for the run's generated inputs and outputs, removed at exit.
inline QTemporaryDir &scratchDir() {
    static QTemporaryDir dir;
    return dir;
}

// A whole file, empty when it cannot be read.
inline QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes a whole file; its path, or empty when it could not be written.
inline QString writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) return {};
    return path;
}

// Milliseconds of one whole run of a program on an input file, its output to `outFile`;
// negative when it failed.
inline double runMs(const QString &program, const QStringList &args, const QString &in, const QString &outFile) {
    QElapsedTimer t;
    t.start();
    const ChildRun run = runProgram(program, args, in, outFile, QStringLiteral("WF_BENCH"), QStringLiteral("1"));
    return run.exitCode == 0 ? double(t.nsecsElapsed()) / 1e6 : -1;
}

// A peer's cost of the work alone: its run on the input minus its run on an empty input
// (start-up and loading), both in the same round; negative when a run failed.
inline double peerWorkMs(const QString &program, const QStringList &args, const QString &in, const QString &empty,
                         const QString &outFile) {
    const double full = runMs(program, args, in, outFile);
    const double base = runMs(program, args, empty, outFile);
    return full < 0 || base < 0 ? -1 : std::max(0.001, full - base);
}

struct ToolRun {
    int exitCode = -1; // -1: the program did not start
    QByteArray out;
};

inline ToolRun runTool(const QString &program, const QStringList &args, const QByteArray &input = {}) {
    QProcess p;
    p.start(program, args);
    ToolRun r;
    if (!p.waitForStarted(10000)) return r;
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(100);
        r.out += p.readAllStandardOutput();
    }
    r.out += p.readAllStandardOutput();
    r.exitCode = p.exitCode();
    return r;
}

// Bytes per second of `openssl speed -evp aes-256-gcm` on blocks of this size (decrypting when
// asked), 0 when it did not run.
inline double opensslGcmRate(bool decrypt, qint64 blockBytes, int seconds) {
    QStringList args{"speed"};
    if (decrypt) args << "-decrypt";
    args << "-evp" << "aes-256-gcm" << "-bytes" << QString::number(blockBytes) << "-seconds" << QString::number(seconds) << "-mr";
    const auto run = runTool("openssl", args);
    for (const QByteArray &line : run.out.split('\n'))
        if (line.startsWith("+F:")) return line.split(':').value(3).toDouble();
    return 0;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Median milliseconds and a count (hits, symbols, bytes) per named run.
using Results = std::map<std::string, std::pair<double, int>>;

// Times every iteration of `run`, which returns its count or -1 when its program is missing.
template <typename F> void measure(benchmark::State &state, Results &results, const std::string &name, F run) {
    std::vector<double> times;
    int found = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        found = run();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (found < 0) {
            state.SkipWithError("program not available");
            return;
        }
    }
    state.counters["found"] = found;
    results[name] = {median(times), found};
}

// Times every iteration of `run`, which returns false when its run failed or its program is
// missing, and keeps the median milliseconds under `name`.
template <typename F>
void measureMs(benchmark::State &state, std::map<std::string, double> &results, const std::string &name, F run) {
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!run()) {
            state.SkipWithError("a run failed or its program is missing");
            return;
        }
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    results[name] = median(times);
}

// Alternated rounds: each iteration of `state` is one round that runs every side once, the
// order turning each round (a, b, c; b, c, a; ...), so the machine's drift falls on all sides
// alike. A side returns its milliseconds, or a negative value when it failed. The first round
// warms the caches and is not kept, unless `warmed` says earlier work already warmed them (for a
// side so slow that it can only afford a round or two).
struct Alternation {
    std::map<std::string, std::vector<double>> times;
    double medianOf(const std::string &side) const {
        const auto it = times.find(side);
        return it == times.end() ? 0 : median(it->second);
    }
    // The median of the per-round ratios a / b.
    double medianRatio(const std::string &a, const std::string &b) const {
        const auto x = times.find(a), y = times.find(b);
        if (x == times.end() || y == times.end()) return 0;
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(x->second.size(), y->second.size()); ++i)
            if (y->second[i] > 0) ratios.push_back(x->second[i] / y->second[i]);
        return median(ratios);
    }
    size_t rounds() const { return times.empty() ? 0 : times.begin()->second.size(); }
};
inline void alternate(benchmark::State &state, Alternation &out,
                      const std::vector<std::pair<std::string, std::function<double()>>> &sides, bool warmed = false) {
    size_t round = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < sides.size(); ++k) {
            const auto &[name, run] = sides[(k + round) % sides.size()];
            const double ms = run();
            if (ms < 0) {
                state.SkipWithError(("a run of " + name + " failed").c_str());
                return;
            }
            if (round > 0 || warmed) out.times[name].push_back(ms);
        }
        ++round;
    }
}
// One line "label  a ms vs b ms  median ratio r over n rounds".
inline void printAlternated(const Alternation &alt, const std::string &label, const std::string &a, const std::string &b) {
    std::printf("  %-44s %8.2f ms vs %8.2f ms  median ratio %.2f over %zu alternated rounds\n", label.c_str(), alt.medianOf(a),
                alt.medianOf(b), alt.medianRatio(a, b), alt.rounds());
}

// measureMs in CPU time of the calling thread: for work that runs on that thread alone, so a
// shared, busy machine does not count other processes' time against either side.
template <typename F>
void measureCpuMs(benchmark::State &state, std::map<std::string, double> &results, const std::string &name, F run) {
    auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    std::vector<double> times;
    for (auto _ : state) {
        const double start = now();
        if (!run()) {
            state.SkipWithError("a run failed or its program is missing");
            return;
        }
        times.push_back(now() - start);
    }
    results[name] = median(times);
}

// One line "label  ours ms vs other ms  ratio r  (count / count)", or "n/a" when a side is missing.
inline void printRatio(const Results &results, const std::string &label, const std::string &ours, const std::string &other) {
    const auto a = results.find(ours), b = results.find(other);
    if (a == results.end() || b == results.end() || b->second.first <= 0) {
        std::printf("  %-40s n/a\n", label.c_str());
        return;
    }
    std::printf("  %-40s %8.2f ms vs %8.2f ms  ratio %.2f  (%d / %d)\n", label.c_str(), a->second.first, b->second.first,
                a->second.first / b->second.first, a->second.second, b->second.second);
}

// For a benchmark that shows a screen: the offscreen platform (unless one is named), the
// keychain in a file and the stores' folders in test mode. Call before making the application.
inline void offscreenScreens() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("WF_KEYCHAIN", "file");
    QStandardPaths::setTestModeEnabled(true);
}

// Takes "--name=N" out of the arguments (so Google Benchmark does not see it).
inline int intFlag(int &argc, char **argv, const char *name, int def) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            const int v = std::atoi(argv[i] + prefix.size());
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            return v;
        }
    }
    return def;
}

// The machine's load average over the last minute, as /proc/loadavg says it.
inline double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    return f.readAll().split(' ').value(0).toDouble();
}

// A generated server log of about 50 MB (LF line ends), the terminal benchmarks' second input.
inline QByteArray terminalLog() {
    static const char *levels[] = {"INFO ", "DEBUG", "WARN ", "INFO ", "ERROR"};
    QByteArray out;
    out.reserve(51 * 1024 * 1024);
    for (int i = 0; out.size() < 50 * 1024 * 1024; ++i) {
        out += "2024-05-01T12:" + QByteArray::number(10 + i / 60000 % 50) + ":" + QByteArray::number(10 + i / 1000 % 50) + "." +
               QByteArray::number(100 + i % 900) + "Z " + levels[i % 5] + " [worker-" + QByteArray::number(i % 16) +
               "] GET /api/v1/items/" + QByteArray::number(i * 7919 % 100000) + " status=" + (i % 23 ? "200" : "500") +
               " took=" + QByteArray::number(i % 997) + "ms user=u" + QByteArray::number(i % 311) + '\n';
    }
    return out;
}

// Mean seconds per command name from a hyperfine run's JSON export.
inline std::map<std::string, double> hyperfineMeans(const QStringList &args, const QString &jsonPath) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start("hyperfine", args + QStringList{"--export-json", jsonPath});
    p.waitForFinished(-1);
    std::map<std::string, double> means;
    QFile f(jsonPath);
    if (!f.open(QIODevice::ReadOnly)) return means;
    const auto j = json::parse(QString::fromUtf8(f.readAll()));
    if (!j || !j->contains("results")) return means;
    for (const Json &r : (*j)["results"]) means[r.value("command", std::string())] = r.value("mean", 0.0);
    return means;
}

// A test server of tests/servers/all.sh, from the WF_TEST_<NAME>_* variables its env.sh sets.
struct Server {
    QString host, user, password;
    int port = 0;
};

inline std::optional<Server> server(const char *name) {
    const QByteArray prefix = QByteArray("WF_TEST_") + name + '_';
    const QByteArray host = qgetenv(prefix + "HOST"), port = qgetenv(prefix + "PORT");
    if (host.isEmpty() || port.isEmpty()) return std::nullopt;
    return Server{QString::fromUtf8(host), QString::fromUtf8(qgetenv(prefix + "USER")),
                  QString::fromUtf8(qgetenv(prefix + "PASSWORD")), port.toInt()};
}

// Statements run by an engine's own client to make a benchmark's data; false (and a line on
// standard error) when the client failed.
inline bool runClientSql(const QString &program, const QStringList &args, const QString &sql) {
    const auto r = runTool(program, args, sql.toUtf8());
    if (r.exitCode != 0) std::fprintf(stderr, "%s failed while preparing the data\n", qPrintable(program));
    return r.exitCode == 0;
}

// psql quiet, without the user's psqlrc, stopping at the first error, on one database.
inline QStringList psqlClientArgs(const Server &s, const QString &db) {
    return {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-h"), s.host, QStringLiteral("-p"), QString::number(s.port), QStringLiteral("-U"), s.user,
            QStringLiteral("-d"), db};
}
// The connection options of the MariaDB clients and dump programs.
inline QStringList mariaClientArgs(const Server &s) {
    return {QStringLiteral("-h"), s.host, QStringLiteral("-P"), QString::number(s.port), QStringLiteral("-u"), s.user};
}

// One program of a peer side: its output into outFile.
struct PeerStep {
    QString program;
    QStringList args;
    QString outFile;
    bool differencesOk = false; // diff (and sqldiff) answer 1 when the sides differ
};
// Every program of the side inside one time, in ms; -1 when one failed.
inline double runPeerSteps(const std::vector<PeerStep> &steps, const QString &envName, const QString &envValue) {
    QElapsedTimer clock;
    clock.start();
    for (const PeerStep &s : steps) {
        const auto run = runProgram(s.program, s.args, QString(), s.outFile, envName, envValue);
        if (run.exitCode != 0 && !(s.differencesOk && run.exitCode == 1)) return -1;
    }
    return clock.nsecsElapsed() / 1e6;
}

} // namespace bench_support
