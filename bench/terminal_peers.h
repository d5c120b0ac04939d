#pragma once
// What the terminal benchmarks share: the generated 50 MB log they print, and the run of our
// program, xterm under Xvfb and tmux in a detached 80 × 24 pane on the same commands, timed by
// hyperfine, printed as MB/s and ratios.
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/utils/json.h"
#include "core/utils/shell_quote.h"

namespace terminal_peers {

inline QByteArray logText() { return bench_support::terminalLog(); }
using bench_support::hyperfineMeans;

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
    const int display = displayBase + int(QCoreApplication::applicationPid() % 100);
    QProcess xvfb;
    xvfb.start("Xvfb", {":" + QString::number(display), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    const QString lock = "/tmp/.X11-unix/X" + QString::number(display);
    for (int i = 0; i < 100 && !QFileInfo::exists(lock); ++i) QThread::msleep(50);
    const QString env = "env DISPLAY=:" + QString::number(display) + " QT_QPA_PLATFORM=offscreen ";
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
    xvfb.terminate();
    xvfb.waitForFinished(3000);
}

} // namespace terminal_peers
