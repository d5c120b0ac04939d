// The WebSocket tester receiving 100,000 short text messages from the tests' python3-websockets
// peer (tests/servers/ws_server.py, its /push mode), against a python3-websockets client
// receiving the same 100,000 from the same server. Each side is timed from the start of its
// connect to the last message held (ours: the list and the counter hold them all), in
// alternated rounds; the tester's longest pause of its event loop during a run is printed as
// well (the window must stay responsive).
//   ws_tester_bench [--messages=N] [--server=tests/servers/ws_server.py] [google benchmark flags]
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <stdexcept>

#include "core/utils/store_registry.h"
#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/screens/websocket_tester/websocket_tester_screen.h"
#include "presentation/screens/websocket_tester/ws_message_list.h"

using bench_support::intFlag;

namespace {

int g_messages = 100000;
QString g_script = QStringLiteral("tests/servers/ws_server.py");
bench_support::Alternation g_alt;
qint64 g_longestPauseMs = 0;

int freePort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

// The peer, with a certificate of its own for the wss port it also opens.
struct Peer {
    QTemporaryDir dir;
    QProcess server;
    int port = freePort();
    Peer() {
        const QString d = dir.path();
        QProcess::execute(QStringLiteral("openssl"), {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                                      "/CN=127.0.0.1", "-keyout", d + "/k.pem", "-out", d + "/c.pem"});
        QDir().mkpath(d + "/records");
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(QStringLiteral("/usr/bin/python3"), {g_script, QString::number(port), QString::number(freePort()),
                                                          d + "/c.pem", d + "/k.pem", d + "/records"});
        for (int i = 0; i < 100; ++i) {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(port));
            if (probe.waitForConnected(100)) return;
            QThread::msleep(100);
        }
        throw std::runtime_error("the python3-websockets peer did not start");
    }
    ~Peer() {
        server.kill();
        server.waitForFinished(3000);
    }
    QString url() const { return QStringLiteral("ws://127.0.0.1:%1/push?n=%2").arg(port).arg(g_messages); }
};

Peer &peer() {
    static Peer p;
    return p;
}

struct Stores {
    QTemporaryDir dir;
    std::unique_ptr<StoreRegistry> registry;
    Stores() {
        Preferences::setInstanceFile(dir.path() + QStringLiteral("/prefs.ini"));
        registry = buildStoreRegistry();
        (void)bench_support::idleUntilFinished(stores<ApiWorkspaceProvider>().load(), 30000);
    }
};

double ours() {
    static Stores s;
    WebSocketTesterScreen::Options o;
    o.lineLimit = g_messages + 100;
    WebSocketTesterScreen screen(stores<ApiWorkspaceProvider>(), o);
    screen.resize(1280, 860);
    screen.show();
    QApplication::processEvents();
    screen.urlField()->setText(peer().url());
    // The event loop's longest gap: a 10 ms timer that notes how late it fires.
    QElapsedTimer gap;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.restart());
    });
    QElapsedTimer t;
    t.start();
    gap.start();
    ticker.start();
    screen.connectNow();
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&screen, &WebSocketTesterScreen::changed, &loop, [&] {
        if (screen.messageCount() >= g_messages && screen.messages()->rowCount() >= g_messages) loop.quit();
    });
    limit.start(300000);
    loop.exec();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    ticker.stop();
    g_longestPauseMs = std::max(g_longestPauseMs, longest);
    if (screen.messageCount() < g_messages) return -1;
    screen.disconnectNow(true);
    QApplication::processEvents();
    return ms;
}

double python() {
    const QString script = QStringLiteral(R"(
import asyncio, sys, time, websockets
async def main(url, n):
    t = time.perf_counter()
    async with websockets.connect(url, max_size=None) as ws:
        for _ in range(n):
            await ws.recv()
    print((time.perf_counter() - t) * 1000)
asyncio.run(main(sys.argv[1], int(sys.argv[2])))
)");
    const auto run = bench_support::runTool(QStringLiteral("/usr/bin/python3"), {"-c", script, peer().url(), QString::number(g_messages)});
    if (run.exitCode != 0) return -1;
    return run.out.trimmed().toDouble();
}

void BM_Receive100kMessages(benchmark::State &state) {
    bench_support::alternate(state, g_alt, {{"tester", ours}, {"python3-websockets", python}});
}

} // namespace

BENCHMARK(BM_Receive100kMessages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("WF_KEYCHAIN", "file");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    g_messages = intFlag(argc, argv, "messages", g_messages);
    for (int i = 1; i < argc; ++i)
        if (QString(argv[i]).startsWith("--server=")) g_script = QString(argv[i]).mid(9);
    if (!QFileInfo::exists(g_script)) {
        std::fprintf(stderr, "no %s: run from the source folder or pass --server=\n", qPrintable(g_script));
        return 1;
    }
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    std::printf("\nWebSocket tester, %d pushed messages, ours / python3-websockets (lower is faster for us):\n", g_messages);
    bench_support::printAlternated(g_alt, "receive all", "tester", "python3-websockets");
    std::printf("  longest event-loop pause of the tester during a run: %lld ms\n", qlonglong(g_longestPauseMs));
    ::benchmark::Shutdown();
    return 0;
}
