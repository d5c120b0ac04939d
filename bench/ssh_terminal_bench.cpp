// Terminal throughput over SSH: the harness's sshd runs `seq 1 2000000` and `cat` of a
// generated 50 MB log on a pseudo-terminal. Ours: this program's --run mode, SshTerminalSession
// in a login shell with its terminal view shown on Xvfb and repainting as output arrives. The
// same commands run through OpenSSH's ssh inside xterm (on the same display) and inside a
// detached tmux pane. Whole programs, from start to exit, in alternated rounds (the order
// turning each round, the first a warm-up not kept; --rounds=N); the medians and the median
// of the per-round ratios are printed.
//
// Every side must show all the bytes: the log is written where the login can read it (checked
// with wc -c over ssh before any timing), ours counts what its session received and fails
// below the command's output, and the peers' ssh output passes through dd, whose count must be
// the command's output exactly.
//
// Needs the servers' env (tests/servers/all.sh start, then . env.sh): WF_TEST_SSHD_HOST, _PORT,
// _USER and _EXTRA (the client key). Without it, or without xterm, Xvfb or tmux, it says so and
// stops.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "core/utils/async.h"
#include "core/utils/shell_quote.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "terminal_peers.h"

namespace {

struct Sshd {
    QString host, user, key;
    int port = 0;
    bool valid() const { return !host.isEmpty() && port > 0 && !key.isEmpty(); }
};

Sshd sshd() {
    Sshd s;
    s.host = qEnvironmentVariable("WF_TEST_SSHD_HOST");
    s.port = qEnvironmentVariableIntValue("WF_TEST_SSHD_PORT");
    s.user = qEnvironmentVariable("WF_TEST_SSHD_USER");
    s.key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    return s;
}


// One run of ours: connect, show the terminal view, run the command in the shell, wait for its
// end marker with every byte parsed and at least `expected` bytes received, paint the last
// frame. 0 on success.
int runOurs(const QString &command, const QString &knownHosts, qint64 expected) {
    const Sshd s = sshd();
    ConnectionProfile p("bench", "bench", "SSH Only", s.host, s.port, s.user, QString());
    p.useSshKey = true;
    p.sshPrivateKey = s.key;
    SshTerminalSession session(0, p);
    session.setParamsHook([knownHosts](SshConnectParams &params) {
        params.knownHosts = std::make_shared<KnownHostsStore>(knownHosts);
        params.hostKeyPrompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
    });
    if (!bench_support::idleUntilFinished(session.connect(), 30000) || !session.isConnected()) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(session.error()));
        return 1;
    }
    qint64 received = 0;
    QObject::connect(&session, &TerminalSource::dataArrived, [&received](const QByteArray &bytes) { received += bytes.size(); });
    TerminalView view(session.terminal(), session.terminalController());
    view.setAutoResize(false);
    view.resize(800, 520);
    view.show();
    // The marker is computed by the shell, so the echoed command line never matches it.
    session.terminal()->sendText(command + QStringLiteral("; echo END$((6*7))\r"));
    QElapsedTimer limit;
    limit.start();
    QTimer poll;
    QEventLoop loop;
    int result = -1;
    // Looks after each burst of output: the screen's text is only read once everything that
    // arrived has been parsed.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (limit.elapsed() > 600000) {
            std::fprintf(stderr, "no end marker\n");
            result = 1;
        } else if (session.terminal()->pendingBytes() > 0) {
            return;
        } else if (const QString screen = TerminalCopyUtil::terminalScreenText(*session.terminal()); screen.contains(QLatin1String("\nEND42"))) {
            const bool failed = screen.contains(QLatin1String("Permission denied")) || screen.contains(QLatin1String("No such file"));
            if (failed) std::fprintf(stderr, "the command failed on the server\n");
            if (received < expected) std::fprintf(stderr, "%lld of at least %lld bytes arrived\n", received, expected);
            result = failed || received < expected ? 1 : 0;
        } else {
            return;
        }
        loop.quit();
    });
    poll.start(20);
    loop.exec();
    view.repaint();
    bench_support::idleUntilFinished(session.dispose(), 5000);
    return result;
}

struct Run : terminal_peers::LiveBench {
    Sshd sshd;
    QString knownHosts, socket, count;
};
Run &run() {
    static Run r;
    return r;
}

struct Input {
    const char *name;
    QString command;
    qint64 plainBytes; // what the command writes
    qint64 lines;      // each LF reaches the client as CR LF
};
std::vector<Input> &inputs() {
    static std::vector<Input> all;
    return all;
}
std::vector<bench_support::Alternation> &times() {
    static std::vector<bench_support::Alternation> all(2);
    return all;
}

QStringList sshArgs(const Sshd &s) {
    return {"-tt", "-q", "-p", QString::number(s.port), "-i", s.key, "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
            "-o", "BatchMode=yes", s.user + "@" + s.host};
}

// A peer's run: ms, or -1 when it failed or dd passed on other than the command's output.
double peerRun(const Input &in, const QString &program, const QStringList &args) {
    Run &r = run();
    QFile::remove(r.count);
    const double ms = terminal_peers::timedOn(*r.display, program, args);
    const qint64 passed = terminal_peers::ddCount(r.count);
    const qint64 expected = in.plainBytes + in.lines;
    if (ms >= 0 && passed != expected) std::fprintf(stderr, "%s: %lld of %lld bytes passed\n", qPrintable(program), passed, expected);
    return passed == expected ? ms : -1;
}

void BM_SshTerminal(benchmark::State &state) {
    Run &r = run();
    if (!r.error.isEmpty()) return state.SkipWithError(r.error.toStdString().c_str());
    const Input &in = inputs()[size_t(state.range(0))];
    state.SetLabel(in.name);
    QStringList remote;
    for (const QString &a : sshArgs(r.sshd)) remote << shellQuote(a);
    const QString peerLine = terminal_peers::countedCommand("ssh " + remote.join(' ') + " " + shellQuote(in.command), r.count);
    // A server per run (a killed one may still be going when the next starts); the pane finds
    // its server through TMUX and stays until it is killed, so the server cannot quit under the
    // waiting client.
    const QString tmux = "tmux -S " + shellQuote(r.socket) + ".$$ -f /dev/null new-session -d -x 80 -y 24 " +
                         shellQuote(peerLine + "; tmux wait-for -S done; sleep 60") + " \\; wait-for done \\; kill-server";
    bench_support::alternate(
        state, times()[size_t(state.range(0))],
        {{"wrenfold",
          [&] {
              return terminal_peers::timedOn(*r.display, r.self,
                                             {"--run", in.command, r.knownHosts, QString::number(in.plainBytes + in.lines)});
          }},
         {"xterm", [&] { return peerRun(in, "xterm", {"-geometry", "80x24", "-e", "sh", "-c", peerLine}); }},
         {"tmux", [&] { return peerRun(in, "sh", {"-c", tmux}); }}});
}

void printSummary() {
    std::printf("\nOver SSH, whole programs (medians; ratio: the peer's time over ours, above 1 is faster)\n");
    for (size_t i = 0; i < inputs().size(); ++i) {
        const auto &alt = times()[i];
        if (alt.rounds() == 0) continue;
        const double mb = double(inputs()[i].plainBytes) / 1e6;
        auto rate = [&](const char *side) { return mb / (alt.medianOf(side) / 1000); };
        std::printf("  %-4s %6.1f MB  wrenfold %6.1f MB/s  xterm %6.1f MB/s  tmux %6.1f MB/s  median ratio vs xterm %.2f, vs tmux %.2f over %zu "
                    "alternated rounds\n",
                    inputs()[i].name, mb, rate("wrenfold"), rate("xterm"), rate("tmux"), alt.medianRatio("xterm", "wrenfold"),
                    alt.medianRatio("tmux", "wrenfold"), alt.rounds());
    }
}

} // namespace

int main(int argc, char **argv) {
    const bool runMode = argc == 5 && QByteArray(argv[1]) == "--run";
    // Our run draws on the display the peers use; the rest needs no screen.
    qputenv("QT_QPA_PLATFORM", runMode ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    if (runMode) return runOurs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toLongLong());
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 6);

    Run &r = run();
    r.sshd = sshd();
    if (!r.sshd.valid()) r.error = QStringLiteral("no sshd: start tests/servers/all.sh and load its env.sh");
    r.start({"xterm", "Xvfb", "tmux", "ssh", "dd"}, 90);
    const QString logPath = r.dir->filePath("app.log");
    QByteArray log = bench_support::terminalLog();
    {
        QFile f(logPath);
        f.open(QIODevice::WriteOnly);
        f.write(log);
    }
    // The login may be another user than ours: the folder (0700 by default) and the log must be
    // readable to it, or every side times "Permission denied".
    QFile::setPermissions(r.dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(logPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (r.error.isEmpty()) {
        // Every side must see the whole log: the login reads its bytes once before any timing.
        QStringList args = sshArgs(r.sshd);
        args.removeFirst(); // no pseudo-terminal for the count
        QProcess count;
        count.start("ssh", args << "wc -c < " + shellQuote(logPath));
        const bool ran = count.waitForFinished(30000);
        const qint64 seen = QString::fromLatin1(count.readAllStandardOutput()).trimmed().toLongLong();
        if (!ran || seen != log.size())
            r.error = QStringLiteral("the login sees %1 of the log's %2 bytes (%3)")
                          .arg(seen)
                          .arg(log.size())
                          .arg(QString::fromLocal8Bit(count.readAllStandardError()).trimmed());
    }
    r.knownHosts = r.dir->filePath("known_hosts.json");
    r.socket = r.dir->filePath("tmux.sock");
    r.count = r.dir->filePath("dd.count");
    qint64 seqBytes = 0;
    for (int i = 1; i <= 2000000; ++i) seqBytes += QByteArray::number(i).size() + 1;
    inputs().push_back({"seq", "seq 1 2000000", seqBytes, 2000000});
    inputs().push_back({"log", "cat " + shellQuote(logPath), qint64(log.size()), qint64(log.count('\n'))});
    log.clear();
    if (!r.error.isEmpty()) std::printf("[ssh_terminal_bench] %s\n", qPrintable(r.error));
    benchmark::RegisterBenchmark("BM_SshTerminal", BM_SshTerminal)->Arg(0)->Arg(1)->Iterations(rounds)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
