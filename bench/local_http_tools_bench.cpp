// The local HTTP tools under load, side by side with nginx in one run, rounds alternating:
//   - the mock server answering one route, against nginx answering the same body from a
//     `return 200` location;
//   - the webhook capture server's fixed reply, against the same nginx;
//   - the capture server forwarding to nginx, against hey straight at nginx.
// hey sends --requests=N (20,000) with 50 concurrent connections per run; each server is up
// before its round. Prints the median requests per second and the median ratio ours / nginx.
//
// Needs hey and nginx (scripts/install-deps.sh --bench).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include "bench_support.h"
#include "domain/services/api_mock_server/api_mock_server.h"
#include "domain/services/webhook_inspector/webhook_capture_server.h"

namespace {

const QByteArray kBody = R"({"ok":true})";
int g_requests = 20000;
QString g_error;
std::unique_ptr<QTemporaryDir> g_dir;
std::unique_ptr<QProcess> g_nginx;
int g_nginxPort = 0;
std::unique_ptr<ApiMockServer> g_mock;
std::unique_ptr<WebhookCaptureServer> g_fixed, g_forward;
bench_support::Alternation g_mockRounds, g_fixedRounds, g_forwardRounds;

int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Requests per second of one hey run as rate; returned as milliseconds per 1,000 requests so
// that the alternation's "lower is faster" holds.
double heyRun(const QString &url) {
    QProcess p;
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    p.start("hey", {"-n", QString::number(g_requests), "-c", "50", url});
    if (!p.waitForStarted(5000)) return -1;
    loop.exec();
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression rate(QStringLiteral("Requests/sec:\\s+([0-9.]+)"));
    const auto m = rate.match(out);
    if (p.exitCode() != 0 || !m.hasMatch() || m.captured(1).toDouble() <= 0) {
        std::fprintf(stderr, "hey failed: %s\n", qPrintable(out.left(400)));
        return -1;
    }
    return 1000.0 * 1000.0 / m.captured(1).toDouble();
}

bool bringUp() {
    g_dir = std::make_unique<QTemporaryDir>();
    g_nginxPort = freePort();
    const QString conf = QStringLiteral(
                             "pid %1/nginx.pid;\nerror_log %1/error.log;\nevents {}\nhttp {\n  access_log off;\n"
                             "  client_body_temp_path %1;\n  proxy_temp_path %1;\n  fastcgi_temp_path %1;\n  uwsgi_temp_path %1;\n"
                             "  scgi_temp_path %1;\n  server {\n    listen 127.0.0.1:%2;\n"
                             "    location / { default_type application/json; return 200 '%3'; }\n  }\n}\n")
                             .arg(g_dir->path())
                             .arg(g_nginxPort)
                             .arg(QString::fromLatin1(kBody));
    bench_support::writeFile(g_dir->filePath("nginx.conf"), conf.toUtf8());
    g_nginx = std::make_unique<QProcess>();
    g_nginx->start("nginx", {"-p", g_dir->path(), "-c", g_dir->filePath("nginx.conf"), "-g", "daemon off;"});
    if (!g_nginx->waitForStarted(5000) || !bench_support::waitForListener(g_nginxPort)) {
        g_error = QStringLiteral("nginx did not start: ") + QString::fromUtf8(g_nginx->readAllStandardError());
        return false;
    }
    MockRoute route;
    route.method = "GET";
    route.path = "/hello";
    route.status = 200;
    route.body = QString::fromLatin1(kBody);
    route.hasExample = true;
    g_mock = std::make_unique<ApiMockServer>();
    g_mock->start(freePort(), {route});
    g_fixed = std::make_unique<WebhookCaptureServer>();
    g_fixed->start(freePort(), false);
    g_forward = std::make_unique<WebhookCaptureServer>();
    g_forward->setForward(true, QStringLiteral("http://127.0.0.1:%1").arg(g_nginxPort));
    g_forward->start(freePort(), false);
    return true;
}

QString at(int port, const char *path) { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

void Mock(benchmark::State &state) {
    if (!g_error.isEmpty()) return state.SkipWithError(qPrintable(g_error));
    bench_support::alternate(state, g_mockRounds,
                             {{"ours", [] { return heyRun(at(*g_mock->port(), "/hello")); }}, {"nginx", [] { return heyRun(at(g_nginxPort, "/hello")); }}});
}

void Fixed(benchmark::State &state) {
    if (!g_error.isEmpty()) return state.SkipWithError(qPrintable(g_error));
    bench_support::alternate(state, g_fixedRounds,
                             {{"ours", [] { return heyRun(at(g_fixed->port(), "/hook")); }}, {"nginx", [] { return heyRun(at(g_nginxPort, "/hook")); }}});
}

void Forward(benchmark::State &state) {
    if (!g_error.isEmpty()) return state.SkipWithError(qPrintable(g_error));
    bench_support::alternate(state, g_forwardRounds,
                             {{"ours", [] { return heyRun(at(g_forward->port(), "/hook")); }}, {"nginx", [] { return heyRun(at(g_nginxPort, "/hook")); }}});
}

void printSummary() {
    std::printf("\n");
    const auto line = [](const char *what, const bench_support::Alternation &a) {
        if (a.rounds() == 0) return;
        std::printf("  %-44s ours %8.0f req/s, nginx %8.0f req/s, median ratio ours / nginx %.2f over %zu rounds\n", what,
                    1e6 / a.medianOf("ours"), 1e6 / a.medianOf("nginx"), a.medianRatio("nginx", "ours"), a.rounds());
    };
    line("mock server, one route", g_mockRounds);
    line("capture server, fixed reply", g_fixedRounds);
    line("capture server forwarding to nginx", g_forwardRounds);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    g_requests = bench_support::intFlag(argc, argv, "requests", 20000);
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 5);
    bringUp();
    auto rounds_ = [rounds](benchmark::internal::Benchmark *b) { b->Iterations(rounds)->Unit(benchmark::kMillisecond); };
    rounds_(benchmark::RegisterBenchmark("LocalHttp/mock", Mock));
    rounds_(benchmark::RegisterBenchmark("LocalHttp/capture_fixed", Fixed));
    rounds_(benchmark::RegisterBenchmark("LocalHttp/capture_forward", Forward));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    g_mock.reset();
    g_fixed.reset();
    g_forward.reset();
    if (g_nginx) bench_support::stopPeer(*g_nginx);
    return 0;
}
