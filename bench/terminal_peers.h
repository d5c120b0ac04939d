#pragma once
// What the terminal benchmarks share: the generated 50 MB log they print, an Xvfb display for
// the X programs, whole programs timed on it in alternated rounds (`timedOn`, `ddCount` for the
// bytes a peer's pipe passed on), and the run of our program, xterm under Xvfb and tmux in a
// detached 80 × 24 pane on the same commands, timed by hyperfine, printed as MB/s and ratios.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/utils/json.h"
#include "core/utils/shell_quote.h"

namespace terminal_peers {

inline QByteArray logText() { return bench_support::terminalLog(); }
using bench_support::hyperfineMeans;

// An Xvfb server on a display of its own for as long as the object lives.
class XvfbDisplay {
public:
    explicit XvfbDisplay(int base) : m_number(base + int(QCoreApplication::applicationPid() % 100)) {
        m_server.start("Xvfb", {name(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        const QString lock = "/tmp/.X11-unix/X" + QString::number(m_number);
        for (int i = 0; i < 100 && !QFileInfo::exists(lock); ++i) QThread::msleep(50);
        m_ok = QFileInfo::exists(lock);
    }
    ~XvfbDisplay() {
        m_server.terminate();
        m_server.waitForFinished(3000);
    }
    XvfbDisplay(const XvfbDisplay &) = delete;
    XvfbDisplay &operator=(const XvfbDisplay &) = delete;
    QString name() const { return ":" + QString::number(m_number); }
    bool ok() const { return m_ok; }

private:
    int m_number;
    QProcess m_server;
    bool m_ok = false;
};

// What a live comparison holds for its run: our program's path, a scratch folder, the display,
// and why it cannot run (empty when it can).
struct LiveBench {
    QString self, error;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<XvfbDisplay> display;
    // Checks that the programs are there, then starts the display.
    void start(const QStringList &programs, int displayBase) {
        self = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
        dir = std::make_unique<QTemporaryDir>();
        for (const QString &t : programs)
            if (error.isEmpty() && QStandardPaths::findExecutable(t).isEmpty()) error = t + " is missing: run scripts/install-deps.sh --bench";
        if (!error.isEmpty()) return;
        display = std::make_unique<XvfbDisplay>(displayBase);
        if (!display->ok()) error = QStringLiteral("Xvfb did not start");
    }
};

// Milliseconds of one whole program run on the display, from its start to its exit; -1 when
// it did not start or failed.
inline double timedOn(const XvfbDisplay &display, const QString &program, const QStringList &args) {
    QElapsedTimer t;
    t.start();
    const auto run = bench_support::runProgram(program, args, QString(), QString(), QStringLiteral("DISPLAY"), display.name());
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (run.exitCode != 0) std::fprintf(stderr, "%s exited with %d\n", qPrintable(program), run.exitCode);
    return run.exitCode == 0 ? ms : -1;
}

// The bytes dd says it copied, from the report it wrote to `path` ("N bytes ... copied"); -1
// when there is none.
inline qint64 ddCount(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.contains(" bytes")) return line.left(line.indexOf(' ')).toLongLong();
    return -1;
}

// The command line run inside a terminal for a peer: `command` with its output passed through
// dd, which writes how many bytes went on to the terminal into countFile.
inline QString countedCommand(const QString &command, const QString &countFile) {
    return command + " | dd bs=64k 2>" + shellQuote(countFile);
}

// One compared command: our program's command line, and the shell command the peers run.
struct Run {
    const char *name;
    QString ours;
    QString command;
    double megabytes;
};

// Runs every row through hyperfine against xterm and tmux; `folder` takes the scratch files.
inline void compare(const std::vector<Run> &runs, const QString &folder, int displayBase) {
    for (const QString &t : {QStringLiteral("hyperfine"), QStringLiteral("xterm"), QStringLiteral("Xvfb"), QStringLiteral("tmux")}) {
        if (QStandardPaths::findExecutable(t).isEmpty()) {
            std::printf("\n[peers] %s is missing: run scripts/install-deps.sh --bench; comparison skipped\n", qPrintable(t));
            return;
        }
    }
    const XvfbDisplay display(displayBase);
    const QString env = "env DISPLAY=" + display.name() + " QT_QPA_PLATFORM=offscreen ";
    const QString socket = folder + "/tmux.sock";

    std::printf("\n%-6s %10s %12s %12s %12s %14s %14s\n", "input", "MB", "wrenfold", "xterm", "tmux", "vs xterm", "vs tmux");
    for (const Run &run : runs) {
        const QString xterm = env + "xterm -geometry 80x24 -e sh -c " + shellQuote(run.command);
        // A server per run (a killed one may still be going when the next starts); the pane
        // finds its server through TMUX and stays until it is killed, so the server cannot quit
        // under the waiting client.
        const QString tmux = "tmux -S " + shellQuote(socket) + ".$$ -f /dev/null new-session -d -x 80 -y 24 " +
                             shellQuote(run.command + "; tmux wait-for -S done; sleep 60") + " \\; wait-for done \\; kill-server";
        const auto means = hyperfineMeans(
            {"--runs", "2", "--style", "basic", "-n", "wrenfold", env + run.ours, "-n", "xterm", xterm, "-n", "tmux", tmux},
            folder + "/hyperfine.json");
        const double w = means.count("wrenfold") ? means.at("wrenfold") : 0, x = means.count("xterm") ? means.at("xterm") : 0,
                     t = means.count("tmux") ? means.at("tmux") : 0;
        if (w <= 0 || x <= 0 || t <= 0) {
            std::printf("%-6s hyperfine gave no result\n", run.name);
            continue;
        }
        const double mb = run.megabytes;
        std::printf("%-6s %10.1f %9.1f MB/s %7.1f MB/s %7.1f MB/s %13.2fx %13.2fx\n", run.name, mb, mb / w, mb / x, mb / t, x / w,
                    t / w);
    }
}

} // namespace terminal_peers
