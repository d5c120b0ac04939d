// The log viewer following a busy log, beside OpenSSH and grep in one run: 500,000 lines are
// appended as fast as they can be written to a file on the harness's sshd while one side
// follows it with a filter set:
// - the log viewer screen, shown (offscreen), streaming "tail -n 50 -f" of the file;
// - `ssh host 'tail -n 50 -f file' | grep --line-buffered FILTER`, grep's output read here and
//   dropped (it is read only to see the last line arrive).
// Both sides are connected and have their first lines before the clock starts; it stops when
// the last line (which matches the filter) is received. The sides alternate round by round,
// the first round warms up and is not kept. Printed: each side's median, the median of the
// per-round ratios, and the longest gap between two painted frames of the viewer's window.
//
// Needs the servers' env (tests/servers/all.sh start, then . env.sh): WF_TEST_SSHD_HOST, _PORT,
// _USER and _EXTRA (the client key). Without it it says so.
//   log_viewer_bench [--rounds=N] [--lines=N] [google benchmark flags]
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "core/utils/async.h"
#include "platform/preferences.h"
#include "core/utils/store_registry.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_connector.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/log_viewer/log_viewer_screen.h"

using bench_support::intFlag;
using bench_support::median;

namespace {

int g_rounds = 6;
int g_lines = 500000;
const QString kFilter = QStringLiteral("timed out");
const QByteArray kEnd = "ERROR upstream timed out: the last line";

struct Sshd {
    QString host, user, key;
    int port = 0;
};

QTemporaryDir *g_dir = nullptr;
bench_support::Alternation g_alt;
std::vector<double> g_gaps; // the viewer's longest gap between painted frames, per kept round

// A fresh file per round, readable by the login user, holding 100 lines; the last one matches
// the filter so both sides can tell they are following.
QString newLog(int round, QByteArray *ready) {
    const QString path = g_dir->filePath(QStringLiteral("round %1.log").arg(round));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    for (int i = 0; i < 99; ++i) f.write("2026-12-20 10:00:00 boot line " + QByteArray::number(i) + "\n");
    *ready = "ERROR upstream timed out while starting, round " + QByteArray::number(round);
    f.write(*ready + "\n");
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    return path;
}

// The appended lines, one in 50 matching the filter, the last one kEnd.
const QByteArray &appendedText() {
    static const QByteArray text = [] {
        QByteArray out;
        out.reserve(qsizetype(g_lines) * 80);
        for (int i = 0; i < g_lines - 1; ++i) {
            out += "2026-12-20 10:";
            out += QByteArray::number((i / 6000) % 60).rightJustified(2, '0');
            out += i % 50 == 0 ? " ERROR upstream timed out while reading /api/orders/" : " INFO worker 3 served /api/orders/";
            out += QByteArray::number(i);
            out += " in 12 ms\n";
        }
        out += kEnd + "\n";
        return out;
    }();
    return text;
}

// Appends the lines from a thread of its own, in blocks as the writer of a busy log would.
std::thread appendLater(const QString &path) {
    return std::thread([path] {
        const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_APPEND);
        if (fd < 0) return;
        const QByteArray &text = appendedText();
        for (qsizetype at = 0; at < text.size();) {
            const ssize_t n = ::write(fd, text.constData() + at, size_t(std::min<qsizetype>(64 * 1024, text.size() - at)));
            if (n <= 0) break;
            at += n;
        }
        ::close(fd);
    });
}

// One more line, so a remote tail left following a finished round writes to its closed
// channel and ends.
void poke(const QString &path) {
    QFile f(path);
    if (f.open(QIODevice::Append)) f.write("bye\n");
    f.close();
    QFile::remove(path);
}

// The longest time between two paints of any widget of one window while armed.
class PaintGaps : public QObject {
public:
    explicit PaintGaps(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~PaintGaps() override { qApp->removeEventFilter(this); }
    void arm() {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_armed = true;
    }
    double disarm() {
        m_armed = false;
        return m_longest / 1e6;
    }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (m_armed && e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget *>(o)->window() == m_window) {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        }
        return false;
    }

private:
    QWidget *m_window;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_longest = 0;
    bool m_armed = false;
};

class ViewerSide {
public:
    explicit ViewerSide(const Sshd &sshd) {
        auto known = std::make_shared<KnownHostsStore>(g_dir->filePath(QStringLiteral("known_hosts.json")));
        auto prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
        SshProfile host = SshProfile::create();
        host.alias = QStringLiteral("bench");
        host.host = sshd.host;
        host.port = sshd.port;
        host.username = sshd.user;
        host.useKey = true;
        host.privateKey = sshd.key;
        async::waitFor(stores<SshProfileProvider>().load(), 10000);
        async::waitFor(stores<SshProfileProvider>().add(host), 10000);
        LogViewerOptions options;
        options.connect = [known, prompt](const ConnectionProfile &p) {
            SshConnectParams params = SshConnector::paramsFor(p);
            params.knownHosts = known;
            params.hostKeyPrompt = prompt;
            return SshClient::connectTo(params);
        };
        m_window.resize(1280, 860);
        auto *layout = new QVBoxLayout(&m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        m_screen = new LogViewerScreen(options);
        layout->addWidget(m_screen);
        m_window.show();
        m_screen->chooseServer(host.id);
        m_screen->setFilterText(kFilter);
        m_gaps = std::make_unique<PaintGaps>(&m_window);
    }

    double run(int round, bool keep) {
        QByteArray ready;
        const QString path = newLog(round, &ready);
        if (path.isEmpty()) return -1;
        m_screen->setPathText(path);
        bench_support::idleUntilFinished(m_screen->_connect(), 20000);
        if (!waitForLast(QString::fromUtf8(ready), 20000)) return fail(path, "did not start streaming");
        QElapsedTimer clock;
        clock.start();
        m_gaps->arm();
        std::thread writer = appendLater(path);
        const bool done = waitForLast(QString::fromUtf8(kEnd), 300000);
        const double ms = clock.nsecsElapsed() / 1e6;
        const double gap = m_gaps->disarm();
        writer.join();
        if (!done) return fail(path, "did not receive the last line");
        if (keep) g_gaps.push_back(gap);
        bench_support::idleUntilFinished(m_screen->_disconnect(), 10000);
        poke(path);
        return ms;
    }

private:
    // Whether the newest line is `text` within the limit, waiting in the event loop.
    bool waitForLast(const QString &text, int limitMs) {
        auto arrived = [&] { return !m_screen->lines().isEmpty() && m_screen->lines().last().text == text; };
        if (arrived()) return true;
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(limitMs);
        // Every batch of lines resets the shown list's model.
        QObject::connect(m_screen->outputList()->model(), &QAbstractItemModel::modelReset, &loop, [&] {
            if (arrived()) loop.quit();
        });
        loop.exec();
        return arrived();
    }
    double fail(const QString &path, const char *what) {
        std::fprintf(stderr, "log viewer %s; its last line: %s\n", what,
                     m_screen->lines().isEmpty() ? "none" : qPrintable(m_screen->lines().last().text));
        bench_support::idleUntilFinished(m_screen->_disconnect(), 10000);
        poke(path);
        return -1;
    }

    QWidget m_window;
    LogViewerScreen *m_screen = nullptr;
    std::unique_ptr<PaintGaps> m_gaps;
};

// ssh … 'tail -n 50 -f file' | grep --line-buffered FILTER, grep's output read until the last line.
double runSshGrep(const Sshd &sshd, int round) {
    QByteArray ready;
    const QString path = newLog(round, &ready);
    if (path.isEmpty()) return -1;
    QString quoted = path;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    QProcess ssh, grep;
    ssh.setStandardOutputProcess(&grep);
    ssh.setStandardErrorFile(QProcess::nullDevice());
    QByteArray seen;
    bool sawReady = false, sawEnd = false;
    QEventLoop loop;
    QObject::connect(&grep, &QProcess::readyReadStandardOutput, &loop, [&] {
        // Only the tail of what came is kept: enough to find a line split between two reads.
        seen += grep.readAllStandardOutput();
        if (!sawReady && seen.contains(ready)) {
            sawReady = true;
            loop.quit();
        }
        if (sawReady && seen.contains(kEnd)) {
            sawEnd = true;
            loop.quit();
        }
        if (seen.size() > 4096) seen = seen.right(512);
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto waitFor = [&](bool &flag, int limitMs) {
        limit.start(limitMs);
        if (!flag) loop.exec();
        return flag;
    };
    grep.start(QStringLiteral("grep"), {QStringLiteral("--line-buffered"), kFilter});
    ssh.start(QStringLiteral("ssh"), {"-q", "-p", QString::number(sshd.port), "-i", sshd.key, "-o", "StrictHostKeyChecking=no", "-o",
                                      "UserKnownHostsFile=/dev/null", "-o", "BatchMode=yes", sshd.user + "@" + sshd.host,
                                      "tail -n 50 -f '" + quoted + "'"});
    double ms = -1;
    if (waitFor(sawReady, 20000)) {
        QElapsedTimer clock;
        clock.start();
        std::thread writer = appendLater(path);
        if (waitFor(sawEnd, 300000)) ms = clock.nsecsElapsed() / 1e6;
        writer.join();
    }
    if (ms < 0) std::fprintf(stderr, "ssh | grep did not %s\n", sawReady ? "receive the last line" : "start");
    bench_support::stopPeer(ssh);
    bench_support::stopPeer(grep);
    poke(path);
    return ms;
}

std::optional<Sshd> harnessSshd() {
    Sshd s{qEnvironmentVariable("WF_TEST_SSHD_HOST"), qEnvironmentVariable("WF_TEST_SSHD_USER"),
           qEnvironmentVariable("WF_TEST_SSHD_EXTRA"), qEnvironmentVariableIntValue("WF_TEST_SSHD_PORT")};
    if (s.host.isEmpty() || s.port <= 0 || s.key.isEmpty()) return std::nullopt;
    return s;
}

void BM_FollowBusyLog(benchmark::State &state) {
    const auto sshd = harnessSshd();
    if (!sshd) {
        state.SkipWithError("no sshd env (tests/servers/all.sh start, then . env.sh)");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("ssh")).isEmpty()) {
        state.SkipWithError("the OpenSSH client is missing");
        return;
    }
    ViewerSide viewer(*sshd);
    int round = 0, viewerRuns = 0;
    bench_support::alternate(state, g_alt,
                             {{"viewer", [&] { return viewer.run(++round, viewerRuns++ > 0); }},
                              {"ssh|grep", [&] { return runSshGrep(*sshd, ++round); }}});
}

} // namespace

int main(int argc, char **argv) {
    bench_support::offscreenScreens();
    QApplication app(argc, argv);
    g_rounds = intFlag(argc, argv, "rounds", 6);
    g_lines = intFlag(argc, argv, "lines", 500000);
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther);
    g_dir = &dir;
    Preferences::setInstanceFile(dir.filePath(QStringLiteral("prefs.ini")));
    auto registry = buildStoreRegistry();
    (void)appendedText();
    benchmark::RegisterBenchmark("log_viewer/follow_busy_log_vs_ssh_grep", BM_FollowBusyLog)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(g_rounds + 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nLog viewer following %d appended lines with the filter \"%s\" (time until the last line arrives):\n", g_lines,
                qPrintable(kFilter));
    bench_support::printAlternated(g_alt, "viewer vs ssh | grep --line-buffered", "viewer", "ssh|grep");
    if (!g_gaps.empty())
        std::printf("  viewer's longest gap between painted frames: median %.1f ms, worst %.1f ms over %zu rounds\n", median(g_gaps),
                    *std::max_element(g_gaps.begin(), g_gaps.end()), g_gaps.size());
    return 0;
}
