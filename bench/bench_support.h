#pragma once
// What the benchmarks that compare with another program share: running the program with its
// output read through a pipe, the median of the warm runs, and "--name=N" flags.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace bench_support {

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

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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

} // namespace bench_support
