// The SSH terminal screen's two waits a user feels, each beside a stock program in one run:
// - find in a scroll-back of 100,000 lines (one search), against `grep -c -i` over the same
//   lines in a file;
// - the multi-terminal hub until 8 shells on the harness's sshd are ready, against 8 OpenSSH
//   `ssh -tt … true` logins run at once by `xargs -P 8` (key login, so nothing waits on a prompt).
//
// The second needs the servers' env (tests/servers/all.sh start, then . env.sh):
// WF_TEST_SSHD_HOST, _PORT, _USER and _EXTRA (the client key). Without it it says so.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/services/db/database_service.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/screens/ssh_terminal/multi_terminal_hub_screen.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"

namespace {

constexpr int kLines = 100000;
constexpr int kShells = 8;

QByteArray scrollbackText() {
    QByteArray out;
    out.reserve(kLines * 64);
    for (int i = 0; i < kLines; ++i) {
        out += "2026-12-18 02:";
        out += QByteArray::number(i % 60).rightJustified(2, '0');
        out += i % 97 == 0 ? " WARN disk usage on /var reached " : " info request served in ";
        out += QByteArray::number(i % 1000);
        out += " ms\r\n";
    }
    return out;
}

double bestOf(int runs, const std::function<bool()> &run) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        if (!run()) return -1;
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    return bench_support::median(ms);
}

void benchFind(const QString &folder) {
    const QByteArray text = scrollbackText();
    TerminalEmulator term(120, 40);
    term.setScrollbackLimit(kLines + 100);
    term.feed(text);
    term.flush();
    const QString path = folder + "/scrollback.txt";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray plain = text;
        plain.replace("\r\n", "\n");
        f.write(plain);
    }
    int found = 0;
    const double ours = bestOf(5, [&] {
        found = int(TerminalCopyUtil::findLines(term, QStringLiteral("warn disk")).size());
        return found > 0;
    });
    QByteArray grepOut;
    const double grep = bestOf(5, [&] {
        const auto r = bench_support::runTool(QStringLiteral("grep"), {"-c", "-i", "warn disk", path});
        grepOut = r.out.trimmed();
        return r.exitCode == 0;
    });
    std::printf("\nfind in %d lines: wrenfold %.1f ms (%d lines), grep -c -i %.1f ms (%s lines), ratio %.2fx\n", kLines, ours, found,
                grep, grepOut.constData(), ours > 0 ? grep / ours : 0.0);
}

void benchHub(const QString &folder) {
    const QString host = qEnvironmentVariable("WF_TEST_SSHD_HOST"), user = qEnvironmentVariable("WF_TEST_SSHD_USER"),
                  key = qEnvironmentVariable("WF_TEST_SSHD_EXTRA");
    const int port = qEnvironmentVariableIntValue("WF_TEST_SSHD_PORT");
    if (host.isEmpty() || port <= 0 || key.isEmpty()) {
        std::printf("\nhub: no sshd env (tests/servers/all.sh start, then . env.sh); skipped\n");
        return;
    }
    if (QStandardPaths::findExecutable("ssh").isEmpty() || QStandardPaths::findExecutable("xargs").isEmpty()) {
        std::printf("\nhub: ssh or xargs is missing; skipped\n");
        return;
    }
    KnownHostsStore::setInstanceFile(folder + "/known_hosts.json");
    HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));
    QList<ConnectionProfile> profiles;
    for (int i = 0; i < kShells; ++i) {
        ConnectionProfile p(QStringLiteral("h%1").arg(i), QStringLiteral("Shell %1").arg(i), "SSH Only", host, port, user, QString());
        p.useSshKey = true;
        p.sshPrivateKey = key;
        profiles << p;
    }
    const double ours = bestOf(3, [&] {
        MultiTerminalHubScreen hub(profiles);
        hub.resize(900, 600);
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const auto &tabs = hub.tabs();
            if (std::all_of(tabs.begin(), tabs.end(), [](const auto &t) { return !t->connecting; })) break;
        }
        const auto &tabs = hub.tabs();
        return tabs.size() == kShells && std::all_of(tabs.begin(), tabs.end(), [](const auto &t) { return t->shell && t->error.isEmpty(); });
    });
    QByteArray list;
    for (int i = 0; i < kShells; ++i) list += QByteArray::number(i) + "\n";
    const QStringList sshArgs{"-P", QString::number(kShells), "-I", "{}", "ssh", "-tt", "-q", "-p", QString::number(port), "-i", key,
                              "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes",
                              user + "@" + host, "true"};
    const double stock = bestOf(3, [&] { return bench_support::runTool(QStringLiteral("xargs"), sshArgs, list).exitCode == 0; });
    if (ours < 0 || stock < 0) {
        std::printf("\nhub: a run failed (wrenfold %s, ssh %s)\n", ours < 0 ? "failed" : "ok", stock < 0 ? "failed" : "ok");
        return;
    }
    std::printf("hub, %d shells ready: wrenfold %.1f ms, xargs -P 8 ssh -tt %.1f ms, ratio %.2fx\n", kShells, ours, stock, stock / ours);
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    benchFind(dir.path());
    benchHub(dir.path());
    std::printf("(ratio: the stock program's time over ours; above 1 means we are faster)\n");
    return 0;
}
