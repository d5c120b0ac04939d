// Listing 500 containers from the tests' Engine-API server on its Unix socket: ours through
// DockerApi::containers into the monitor's list (filtered and sorted), beside the docker
// client listing the same server (`docker ps -a --format '{{json .}}'`, DOCKER_HOST at the
// socket) and `curl --unix-socket` of /containers/json?all=true. The sides alternate round by
// round, all warm; the median ratios ours / docker and ours / curl are printed.
#include <QApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/services/docker/docker_engine.h"
#include "loopback_server_thread.h"

namespace {

QByteArray containersBody(int n) {
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        Json ports = Json::array();
        ports.push_back({{"IP", "0.0.0.0"}, {"PrivatePort", 80}, {"PublicPort", 8000 + i}, {"Type", "tcp"}});
        list.push_back({{"Id", QStringLiteral("%1").arg(i, 64, 16, QLatin1Char('0')).toStdString()},
                        {"Names", Json::array({"/service-" + std::to_string(i)})},
                        {"Image", "nginx:alpine"},
                        {"ImageID", "sha256:0123"},
                        {"Command", "nginx -g 'daemon off;'"},
                        {"Created", 1700000000},
                        {"State", i % 3 ? "running" : "exited"},
                        {"Status", i % 3 ? "Up 5 minutes" : "Exited (0) 2 hours ago"},
                        {"Ports", ports},
                        {"Labels", Json::object()},
                        {"Mounts", Json::array()}});
    }
    return QByteArray::fromStdString(list.dump());
}

bench_support::Alternation g_alt;
QString g_socket;
QString g_docker;
int g_rounds = 7;

double ours() {
    QElapsedTimer t;
    t.start();
    auto f = DockerApi::containers();
    if (!bench_support::idleUntilFinished(f, 20000)) return -1;
    const auto shown = DockerAnswers::shownContainers(async::take(f), QStringLiteral("all"));
    return shown.size() == 500 ? double(t.nsecsElapsed()) / 1e6 : -1;
}

double dockerClient() {
    QElapsedTimer t;
    t.start();
    const auto r = bench_support::runTool(g_docker, {"ps", "-a", "--format", "{{json .}}"});
    return r.exitCode == 0 && r.out.count('\n') == 500 ? double(t.nsecsElapsed()) / 1e6 : -1;
}

double curlSide() {
    QElapsedTimer t;
    t.start();
    const auto r = bench_support::runTool("curl", {"-s", "--unix-socket", g_socket, "http://localhost/containers/json?all=true"});
    return r.exitCode == 0 && r.out.size() > 1000 ? double(t.nsecsElapsed()) / 1e6 : -1;
}

void BM_List500(benchmark::State &state) {
    bench_support::alternate(state, g_alt, {{"ours", ours}, {"docker", dockerClient}, {"curl", curlSide}});
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    g_docker = QStandardPaths::findExecutable("docker");
    if (g_docker.isEmpty() || QStandardPaths::findExecutable("curl").isEmpty()) {
        std::fprintf(stderr, "the docker client and curl are needed (scripts/bench.sh installs them)\n");
        return 1;
    }
    QTemporaryDir dir;
    g_socket = dir.filePath("docker.sock");
    const QByteArray body = containersBody(500);
    bench_support::LoopbackServerThread server([body](const HttpExchange &ex) {
        static const QRegularExpression version(QStringLiteral("^/v[0-9.]+"));
        const QString path = QString(ex.path).remove(version);
        if (path == "/_ping") {
            HttpAnswer a{200, ex.method == "HEAD" ? QByteArray() : QByteArray("OK"), "text/plain"};
            a.headers = {{"Api-Version", "1.43"}};
            return a;
        }
        if (path == "/containers/json") return HttpAnswer{200, body};
        return HttpAnswer{404, R"({"message":"not served"})"};
    });
    if (!server.listenLocal(g_socket)) {
        std::fprintf(stderr, "the Unix socket could not be opened\n");
        return 1;
    }
    qputenv("DOCKER_HOST", ("unix://" + g_socket).toUtf8());
    qputenv("DOCKER_CONFIG", dir.filePath("config").toUtf8());
    DockerEndpoint::resetForTests();
    benchmark::RegisterBenchmark("docker/list_500_containers_ours_docker_curl", BM_List500)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(g_rounds + 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_support::printAlternated(g_alt, "500 containers: ours vs docker ps", "ours", "docker");
    bench_support::printAlternated(g_alt, "500 containers: ours vs curl --unix-socket", "ours", "curl");
    return 0;
}
