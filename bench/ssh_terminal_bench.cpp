// Terminal throughput over SSH: the harness's sshd runs `seq 1 2000000` and `cat` of a
// generated 50 MB log in a login shell on a pseudo-terminal, and the output is measured into
// our emulator through SshTerminalSession (parse, plus one offscreen paint at the end). The
// same commands run through OpenSSH's ssh inside xterm (under Xvfb) and inside a detached tmux
// pane; hyperfine times all three whole programs in one run and the ratios are printed.
//
// Needs the servers' env (tests/servers/all.sh start, then . env.sh): WF_TEST_SSHD_HOST, _PORT,
// _USER and _EXTRA (the client key). Without it, or without hyperfine, xterm, Xvfb or tmux, it
// says so and stops.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <map>

#include "core/utils/async.h"
#include "bench_support.h"
#include "core/utils/json.h"
#include "core/utils/shell_quote.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_view.h"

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


// One run of ours: connect, run the command in the shell, wait for its end marker with every
// byte parsed, paint once. 0 on success.
int runOurs(const QString &command, const QString &knownHosts) {
    const Sshd s = sshd();
    ConnectionProfile p("bench", "bench", "SSH Only", s.host, s.port, s.user, QString());
    p.useSshKey = true;
    p.sshPrivateKey = s.key;
    SshTerminalSession session(0, p);
    session.setParamsHook([knownHosts](SshConnectParams &params) {
        params.knownHosts = std::make_shared<KnownHostsStore>(knownHosts);
        params.hostKeyPrompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
    });
    if (!async::waitFor(session.connect(), 30000) || !session.isConnected()) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(session.error()));
        return 1;
    }
    // The marker is computed by the shell, so the echoed command line never matches it.
    session.terminal()->sendText(command + QStringLiteral("; echo END$((6*7))\r"));
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 600000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (session.terminal()->pendingBytes() > 0) continue;
        const QString screen = TerminalCopyUtil::terminalScreenText(*session.terminal());
        if (screen.contains(QLatin1String("\nEND42"))) {
            if (screen.contains(QLatin1String("Permission denied")) || screen.contains(QLatin1String("No such file"))) {
                std::fprintf(stderr, "the command failed on the server\n");
                return 1;
            }
            TerminalView view(session.terminal(), session.terminalController());
            view.setAutoResize(false);
            view.resize(800, 520);
            (void)view.grab();
            async::waitFor(session.dispose(), 5000);
            return 0;
        }
    }
    std::fprintf(stderr, "no end marker\n");
    return 1;
}


} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--run") return runOurs(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));

    const Sshd s = sshd();
    if (!s.valid()) {
        std::printf("[ssh_terminal_bench] no sshd: start tests/servers/all.sh and load its env.sh\n");
        return 0;
    }
    for (const QString &t : QStringList{"hyperfine", "xterm", "Xvfb", "tmux", "ssh"}) {
        if (QStandardPaths::findExecutable(t).isEmpty()) {
            std::printf("[ssh_terminal_bench] %s is missing: run scripts/install-deps.sh --bench\n", qPrintable(t));
            return 0;
        }
    }
    QTemporaryDir dir;
    const QString logPath = dir.filePath("app.log");
    QByteArray log = bench_support::terminalLog();
    {
        QFile f(logPath);
        f.open(QIODevice::WriteOnly);
        f.write(log);
    }
    // The login may be another user than ours: the folder (0700 by default) and the log must be
    // readable to it, or every side times "Permission denied".
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(logPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    {
        // Every side must see the whole log: the login reads its bytes once before any timing.
        QProcess count;
        count.start("ssh", {"-q", "-p", QString::number(s.port), "-i", s.key, "-o", "StrictHostKeyChecking=no", "-o",
                            "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes", s.user + "@" + s.host, "wc -c < " + shellQuote(logPath)});
        const bool ran = count.waitForFinished(30000);
        const qint64 seen = QString::fromLatin1(count.readAllStandardOutput()).trimmed().toLongLong();
        if (!ran || seen != log.size()) {
            std::printf("[ssh_terminal_bench] the login sees %lld of the log's %lld bytes (%s): stopped\n", seen, qint64(log.size()),
                        qPrintable(QString::fromLocal8Bit(count.readAllStandardError()).trimmed()));
            return 1;
        }
    }
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    const QString knownHosts = dir.filePath("known_hosts.json");
    const int display = 90 + int(QCoreApplication::applicationPid() % 100);
    QProcess xvfb;
    xvfb.start("Xvfb", {":" + QString::number(display), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    const QString lock = "/tmp/.X11-unix/X" + QString::number(display);
    for (int i = 0; i < 100 && !QFileInfo::exists(lock); ++i) QThread::msleep(50);
    const QString env = "env DISPLAY=:" + QString::number(display) + " QT_QPA_PLATFORM=offscreen ";
    const QString ssh = "ssh -tt -q -p " + QString::number(s.port) + " -i " + shellQuote(s.key) +
                        " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes " + shellQuote(s.user + "@" + s.host);
    const QString socket = dir.filePath("tmux.sock");

    struct Input {
        const char *name;
        QString command;
        double mb;
    };
    qint64 seqBytes = 0;
    for (int i = 1; i <= 2000000; ++i) seqBytes += QByteArray::number(i).size() + 1;
    const std::vector<Input> inputs{{"seq", "seq 1 2000000", seqBytes / 1e6}, {"log", "cat " + shellQuote(logPath), log.size() / 1e6}};
    log.clear();
    std::printf("\n%-6s %8s %12s %12s %12s %10s %10s\n", "input", "MB", "wrenfold", "xterm", "tmux", "vs xterm", "vs tmux");
    for (const Input &in : inputs) {
        const double mb = in.mb;
        const QString ours = env + shellQuote(self) + " --run " + shellQuote(in.command) + " " + shellQuote(knownHosts);
        const QString remote = ssh + " " + shellQuote(in.command);
        const QString xterm = env + "xterm -geometry 80x24 -e " + remote;
        const QString tmux = "tmux -S " + shellQuote(socket) + ".$$ -f /dev/null new-session -d -x 80 -y 24 " +
                             shellQuote(remote + "; tmux wait-for -S done; sleep 60") + " \\; wait-for done \\; kill-server";
        const auto means = bench_support::hyperfineMeans({"--runs", "3", "--warmup", "1", "--style", "basic", "-n", "wrenfold", ours, "-n", "xterm",
                                           xterm, "-n", "tmux", tmux},
                                          dir.filePath("hyperfine.json"));
        const double w = means.count("wrenfold") ? means.at("wrenfold") : 0, x = means.count("xterm") ? means.at("xterm") : 0,
                     t = means.count("tmux") ? means.at("tmux") : 0;
        if (w <= 0 || x <= 0 || t <= 0) {
            std::printf("%-6s hyperfine gave no result\n", in.name);
            continue;
        }
        std::printf("%-6s %8.1f %7.1f MB/s %7.1f MB/s %7.1f MB/s %9.2fx %9.2fx\n", in.name, mb, mb / w, mb / x, mb / t, x / w, t / w);
    }
    xvfb.terminate();
    xvfb.waitForFinished(3000);
    return 0;
}
