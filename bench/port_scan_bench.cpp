// The network tools' port scanner (batches of 20, 800 ms per check) against nmap's connect scan
// of the same ports of 127.0.0.1, with five loopback listeners open on both sides:
//   - 1-1024: `nmap -sT -p 1-1024 127.0.0.1` beside the screen's scan of the custom list 1-1024;
//   - 1-65535: `nmap -sT -p- 127.0.0.1` beside the list 1-65535.
// The sides alternate round by round (the order turning, the first round a warm-up not kept);
// prints the medians and the median of the per-round ratios (ours / nmap, below 1 is faster).
// --rounds=N (at least 5).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTcpServer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bench_support.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/network_tools/network_tools_screen.h"

namespace {

int g_rounds = 7;
bench_support::Alternation g_small, g_full;
std::vector<std::unique_ptr<QTcpServer>> g_listeners;

// The screen's scan of from-to in milliseconds, or -1 when it missed a listener there.
double oursMs(int from, int to) {
    const QString ports = QStringLiteral("%1-%2").arg(from).arg(to);
    NetworkToolsScreen screen;
    screen.scanField()->setText(QStringLiteral("127.0.0.1"));
    screen.setPortPreset(QStringLiteral("custom"));
    screen.customRangeField()->setText(ports);
    QElapsedTimer clock;
    clock.start();
    screen.startScan();
    while (screen.scanning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    int open = 0, expected = 0;
    for (const auto &l : g_listeners) {
        const int port = l->serverPort();
        if (port < from || port > to) continue;
        ++expected;
        for (const auto &r : screen.portResults()) open += r.port == port;
    }
    return open == expected ? ms : -1;
}

double nmapMs(const QStringList &range) {
    QElapsedTimer clock;
    clock.start();
    const auto run = bench_support::runTool(QStringLiteral("nmap"), QStringList{QStringLiteral("-sT"), QStringLiteral("-n")} + range +
                                                                        QStringList{QStringLiteral("127.0.0.1")});
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return run.exitCode == 0 ? ms : -1;
}

void BM_Small(benchmark::State &state) {
    bench_support::alternate(state, g_small,
                             {{"ours", [] { return oursMs(1, 1024); }},
                              {"nmap", [] { return nmapMs({QStringLiteral("-p"), QStringLiteral("1-1024")}); }}});
}

void BM_Full(benchmark::State &state) {
    bench_support::alternate(state, g_full,
                             {{"ours", [] { return oursMs(1, 65535); }},
                              {"nmap", [] { return nmapMs({QStringLiteral("-p-")}); }}});
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) g_rounds = std::max(5, std::atoi(argv[i] + 9));
        else rest.push_back(argv[i]);
    }
    int restArgc = int(rest.size());
    QApplication app(restArgc, rest.data());
    AppTheme::apply(false);
    // A few open ports, two of them inside 1-1024 when the machine lets us bind there.
    for (int port : {0, 0, 0, 1020, 1021}) {
        auto s = std::make_unique<QTcpServer>();
        if (s->listen(QHostAddress::LocalHost, quint16(port))) g_listeners.push_back(std::move(s));
    }
    benchmark::RegisterBenchmark("alternated/port_scan_1_1024_vs_nmap", BM_Small)->Iterations(g_rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("alternated/port_scan_1_65535_vs_nmap", BM_Full)->Iterations(g_rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&restArgc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nmedians over alternated rounds; ratio = ours / nmap -sT (below 1: ours is faster)\n");
    bench_support::printAlternated(g_small, "1-1024 of 127.0.0.1", "ours", "nmap");
    bench_support::printAlternated(g_full, "1-65535 of 127.0.0.1", "ours", "nmap");
    return 0;
}
