// The RFB client against Debian's vncsnapshot on TigerVNC's Xvnc at 1920 x 1080 with VNC
// authentication, both cold (a fresh connection each round, as vncsnapshot makes one):
//   - connect to the first complete frame: TCP, handshake, authentication and one full Raw
//     update handed to a listener, against `vncsnapshot -encodings raw` taking the same screen
//     (it also writes the picture as a JPEG file, which it cannot leave out);
//   - full-screen updates per second while xsetroot changes the root colour in a loop (a figure
//     only: no packaged client reports it).
// The sides alternate round by round (the order turning each round, the first round a warm-up
// not kept); prints the medians and the median of the per-round ratios (ours / vncsnapshot,
// below 1 is faster). Starts its own Xvnc; needs Xvnc, vncpasswd, vncsnapshot and xsetroot.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "bench_support.h"
#include "domain/services/rfb/rfb_client.h"

namespace {

const QString kPassword = QStringLiteral("bench-pw");

struct Setup {
    int port = 0;
    QString display;
    QString passwdFile;
    QString error;
};
Setup g_setup;
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<QProcess> g_xvnc;
bench_support::Alternation g_first;
double g_updatesPerSecond = 0;

bool spin(const std::function<bool()> &done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void startServer() {
    for (const char *tool : {"Xvnc", "vncpasswd", "vncsnapshot", "xsetroot"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            g_setup.error = QStringLiteral("%1 is not installed (scripts/install-deps.sh --bench)").arg(tool);
            return;
        }
    g_dir = std::make_unique<QTemporaryDir>();
    g_setup.passwdFile = g_dir->filePath("passwd");
    QProcess passwd;
    passwd.setStandardOutputFile(g_setup.passwdFile);
    passwd.start(QStringLiteral("vncpasswd"), {"-f"});
    passwd.waitForStarted();
    passwd.write(kPassword.toUtf8() + '\n');
    passwd.closeWriteChannel();
    passwd.waitForFinished();
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    g_setup.port = probe.serverPort();
    probe.close();
    const QString displayFile = g_dir->filePath("display");
    g_xvnc = std::make_unique<QProcess>();
    g_xvnc->setStandardOutputFile(displayFile);
    g_xvnc->setStandardErrorFile(g_dir->filePath("xvnc.log"));
    g_xvnc->start(QStringLiteral("Xvnc"), {"-interface", "127.0.0.1", "-rfbport", QString::number(g_setup.port), "-displayfd", "1",
                                           "-geometry", "1920x1080", "-depth", "24", "-SecurityTypes", "VncAuth", "-PasswordFile",
                                           g_setup.passwdFile, "-BlacklistThreshold", "1000000", "-nolisten", "tcp"});
    if (!spin([&] {
            QFile f(displayFile);
            return f.open(QIODevice::ReadOnly) && !f.readAll().trimmed().isEmpty();
        }, 20000)) {
        g_setup.error = QStringLiteral("Xvnc did not start");
        return;
    }
    QFile f(displayFile);
    f.open(QIODevice::ReadOnly);
    g_setup.display = QStringLiteral(":") + QString::fromLatin1(f.readAll().trimmed());
}

void setRoot(const QString &colour);

void setRoot(const QString &colour) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", g_setup.display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xsetroot"), {"-solid", colour});
    p.waitForFinished(10000);
}

// Milliseconds from the TCP connect to the first full frame in a listener's hands; -1 on failure.
double oursFirstFrame() {
    QElapsedTimer t;
    t.start();
    RfbClient client;
    bool framed = false;
    QObject::connect(&client, &RfbClient::framebufferUpdate, [&](const RfbFramebufferUpdate &u) {
        framed = u.pixels.size() == qsizetype(1920) * 1080 * 4;
    });
    auto *socket = new QTcpSocket;
    socket->connectToHost(QHostAddress::LocalHost, quint16(g_setup.port));
    if (!spin([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 10000)) return -1;
    (void)client.connect(socket, kPassword);
    if (!spin([&] { return framed || client.state() == RfbState::error; }, 30000) || !framed) return -1;
    const double ms = double(t.nsecsElapsed()) / 1e6;
    (void)client.disconnect();
    return ms;
}

double vncsnapshotFirstFrame() {
    QElapsedTimer t;
    t.start();
    const auto run = bench_support::runProgram(
        QStringLiteral("vncsnapshot"),
        {"-quiet", "-allowblank", "-encodings", "raw", "-nojpeg", "-nocursor", "-passwd", g_setup.passwdFile,
         QStringLiteral("127.0.0.1::%1").arg(g_setup.port), g_dir->filePath("shot.jpg")},
        QString(), QString(), QStringLiteral("WF_BENCH"), QStringLiteral("1"));
    return run.exitCode == 0 ? double(t.nsecsElapsed()) / 1e6 : -1;
}

void FirstFrame(benchmark::State &state) {
    if (!g_setup.error.isEmpty()) {
        state.SkipWithError(g_setup.error.toStdString().c_str());
        return;
    }
    bench_support::alternate(state, g_first, {{"ours", oursFirstFrame}, {"vncsnapshot", vncsnapshotFirstFrame}});
}

// Full-screen updates counted for a few seconds while another thread keeps repainting the root.
void UpdatesPerSecond(benchmark::State &state) {
    if (!g_setup.error.isEmpty()) {
        state.SkipWithError(g_setup.error.toStdString().c_str());
        return;
    }
    std::vector<double> rates;
    for (auto _ : state) {
        RfbClient client;
        int frames = 0;
        QObject::connect(&client, &RfbClient::framebufferUpdate, [&](const RfbFramebufferUpdate &) { ++frames; });
        auto *socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, quint16(g_setup.port));
        spin([&] { return socket->state() == QAbstractSocket::ConnectedState; }, 10000);
        (void)client.connect(socket, kPassword);
        spin([&] { return frames > 0; }, 30000);
        std::atomic<bool> stop{false};
        std::thread painter([&] {
            for (int i = 0; !stop; ++i) setRoot(i % 2 ? QStringLiteral("#204080") : QStringLiteral("#806020"));
        });
        const int before = frames;
        QElapsedTimer t;
        t.start();
        spin([] { return false; }, 3000);
        const double rate = (frames - before) / (double(t.nsecsElapsed()) / 1e9);
        stop = true;
        painter.join();
        (void)client.disconnect();
        rates.push_back(rate);
    }
    g_updatesPerSecond = bench_support::median(rates);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 8);
    startServer();
    if (g_setup.error.isEmpty()) setRoot(QStringLiteral("#336699")); // vncsnapshot waits for a picture that is not blank
    benchmark::RegisterBenchmark("FirstFrame", FirstFrame)->Iterations(rounds)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("UpdatesPerSecond", UpdatesPerSecond)->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    if (g_first.rounds() > 0) bench_support::printAlternated(g_first, "connect to first full frame, ours / vncsnapshot", "ours", "vncsnapshot");
    std::printf("  %-44s %.1f full-screen updates/s (median of 5 runs of 3 s)\n", "updates while xsetroot repaints", g_updatesPerSecond);
    if (g_xvnc) {
        g_xvnc->terminate();
        g_xvnc->waitForFinished(5000);
    }
    return 0;
}
