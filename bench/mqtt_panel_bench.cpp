// 100,000 QoS-1 messages published by `mosquitto_pub -l` to the harness's mosquitto, received
// by the MQTT panel's subscription into its bounded console (shown offscreen), against
// `mosquitto_sub -C 100000` on the same topic. Rounds alternate the two sides; each side's
// figure is the time from its first to its last message, and how many of them arrived (the
// broker drops some for a client that falls behind). The panel side also reports the
// longest stall of the event loop (a 10 ms timer's largest gap) while the messages came.
// Needs WF_TEST_MOSQUITTO_HOST/_PORT (source the harness's env.sh).
#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include "bench_support.h"
#include "core/utils/async.h"
#include "presentation/screens/streaming_hub/mqtt_panel.h"

namespace {

using namespace StreamingHub;

int g_count = 100000;
QString g_host;
int g_port = 0;
QString g_lines;
bench_support::Alternation g_rounds;
std::vector<double> g_stalls;
std::map<std::string, std::vector<int>> g_received;
int g_topic = 0;

QString nextTopic() { return QStringLiteral("wf/bench/") + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('/') + QString::number(++g_topic); }

QProcess *startPublisher(const QString &topic) {
    auto *pub = new QProcess;
    pub->setStandardInputFile(g_lines);
    pub->start(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), g_host, QStringLiteral("-p"), QString::number(g_port), QStringLiteral("-t"),
                                                 topic, QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-l")});
    return pub;
}

double panelSide() {
    MqttPanel panel;
    panel.attach();
    panel.resize(1280, 860);
    panel.show();
    panel.hostCtrl()->setText(g_host);
    panel.portCtrl()->setText(QString::number(g_port));
    if (!bench_support::idleUntilFinished(panel.connectNow(), 20000) || !panel.isConnected()) {
        std::fprintf(stderr, "panel: %s\n", qPrintable(panel.log().logs().value(panel.log().logs().size() - 1)));
        return -1;
    }
    const QString topic = nextTopic();
    panel.subTopicCtrl()->setText(topic);
    panel.subscribe();
    int received = 0;
    QElapsedTimer clock;
    qint64 first = -1, last = -1;
    QObject::connect(panel.client(), &MqttClient::messages, &panel, [&](const QList<MqttMessage> &batch) {
        if (first < 0) {
            clock.start();
            first = 0;
        }
        received += int(batch.size());
        last = clock.nsecsElapsed();
    });
    QElapsedTimer tick;
    tick.start();
    qint64 worst = 0;
    QTimer beat;
    beat.setInterval(10);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        if (first >= 0) worst = std::max(worst, tick.elapsed());
        tick.restart();
    });
    beat.start();
    QThread::msleep(200); // the SUBSCRIBE is on the broker before the first PUBLISH
    std::unique_ptr<QProcess> pub(startPublisher(topic));
    QElapsedTimer limit;
    limit.start();
    // The broker's queue for a client (1,000 QoS-1 messages by default) may drop some when the
    // publisher runs ahead; a side ends once the publisher is done and a second passes quietly.
    QElapsedTimer quiet;
    quiet.start();
    int seen = 0;
    while (received < g_count && limit.elapsed() < 180000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (received != seen) {
            seen = received;
            quiet.restart();
        }
        if (pub->state() == QProcess::NotRunning && quiet.elapsed() > 1000) break;
    }
    pub->waitForFinished(10000);
    panel.disconnectNow();
    g_received["panel"].push_back(received);
    if (received == 0) return -1;
    g_stalls.push_back(double(worst));
    return double(last) / 1e6;
}

double subSide() {
    const QString topic = nextTopic();
    QProcess sub;
    sub.start(QStringLiteral("mosquitto_sub"), {QStringLiteral("-h"), g_host, QStringLiteral("-p"), QString::number(g_port), QStringLiteral("-t"), topic,
                                                QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-C"), QString::number(g_count),
                                                QStringLiteral("-F"), QStringLiteral("%U")});
    if (!sub.waitForStarted(5000)) return -1;
    QThread::msleep(200);
    std::unique_ptr<QProcess> pub(startPublisher(topic));
    QByteArray out;
    QElapsedTimer limit;
    limit.start();
    QElapsedTimer quiet;
    quiet.start();
    while (sub.state() != QProcess::NotRunning && limit.elapsed() < 180000) {
        sub.waitForReadyRead(50);
        const QByteArray more = sub.readAllStandardOutput();
        if (!more.isEmpty()) quiet.restart();
        out += more;
        pub->waitForFinished(0); // no event loop runs here: this is what notices the end
        if (pub->state() == QProcess::NotRunning && quiet.elapsed() > 1000) break;
    }
    out += sub.readAllStandardOutput();
    pub->waitForFinished(10000);
    bench_support::stopPeer(sub);
    const QList<QByteArray> lines = out.trimmed().split('\n');
    g_received["mosquitto_sub"].push_back(int(lines.size()));
    if (out.trimmed().isEmpty()) return -1;
    // %U: seconds since the epoch with nanoseconds.
    const double firstS = lines.first().toDouble(), lastS = lines.last().toDouble();
    return (lastS - firstS) * 1e3;
}

void BM_Receive(benchmark::State &state) {
    bench_support::alternate(state, g_rounds, {{"panel", panelSide}, {"mosquitto_sub", subSide}});
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = bench_support::intFlag(argc, argv, "runs", 5);
    g_count = bench_support::intFlag(argc, argv, "messages", 100000);
    g_host = qEnvironmentVariable("WF_TEST_MOSQUITTO_HOST");
    g_port = qEnvironmentVariable("WF_TEST_MOSQUITTO_PORT").toInt();
    if (g_host.isEmpty() || g_port == 0) {
        std::fprintf(stderr, "WF_TEST_MOSQUITTO_HOST/_PORT are not set (source the harness's env.sh)\n");
        return 1;
    }
    QTemporaryDir dir;
    g_lines = dir.filePath(QStringLiteral("lines.txt"));
    {
        QFile f(g_lines);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QTextStream s(&f);
        for (int i = 0; i < g_count; ++i) s << "message " << i << " from the publisher\n";
    }
    benchmark::RegisterBenchmark("mqtt/receive_100000_qos1_alternated", BM_Receive)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(runs + 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedians (first to last message):\n");
    bench_support::printAlternated(g_rounds, "panel subscription vs mosquitto_sub -C", "panel", "mosquitto_sub");
    std::printf("  longest event-loop stall on the panel side: median %.0f ms\n", bench_support::median(g_stalls));
    for (const auto &[side, counts] : g_received) {
        std::printf("  %s received:", side.c_str());
        for (int c : counts) std::printf(" %d", c);
        std::printf(" of %d\n", g_count);
    }
    return 0;
}
