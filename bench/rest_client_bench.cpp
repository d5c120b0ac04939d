// The REST client against nginx on loopback (a config of its own in a temporary folder),
// compared in one run with curl:
//   - 500 sequential GETs of a small JSON file, each on a new connection (a RestExchange per
//     send), against one curl process fetching the same 500 URLs with "Connection: close";
//   - a 20 MB JSON body from Send to the first screen of the viewer (sent, decoded, the viewer
//     built and painted), against `curl -s URL | jq .`.
//   - as whole processes, in alternated rounds (which side goes first changes every round):
//     this program sending 1,000 GETs one after another (a RestExchange per send, as the
//     screen does) against one curl process fetching the same 1,000 URLs over its kept-alive
//     connection; and a download of --download-megabytes (200) MiB, ours (which keeps a body
//     past 8 MiB in a temporary file) against `curl -o /dev/null` and against curl keeping it
//     in a file too (`curl -o FILE`, truncated by the next round). Wall and CPU time per round,
//     and ours' peak resident set.
// After the benchmarks the medians and the ratios are printed.
//   rest_client_bench [--megabytes=M] [--runs=R] [--rounds=N] [--download-megabytes=D] [google benchmark flags]
// The child side: rest_client_bench --child=gets|download --url=URL [--count=N]
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "domain/services/rest_client/rest_exchange.h"
#include "domain/services/rest_client/rest_request_builder.h"
#include "presentation/widgets/json_viewer/json_response_viewer.h"
#include "presentation/widgets/json_viewer/json_tree_view.h"

using bench_support::intFlag;
using bench_support::median;

namespace {

constexpr int kRequests = 500;
std::map<std::string, double> g_results; // median milliseconds
QString g_base;                          // "http://127.0.0.1:<port>"
qint64 g_bigBytes = 0;
qint64 g_downloadBytes = 0;
int g_rounds = 5;
constexpr int kKeptAliveRequests = 1000;

template <typename F> void measure(benchmark::State &state, const std::string &name, F run) {
    bench_support::measureMs(state, g_results, name, run);
}

std::string bigJson(qint64 bytes) {
    std::string out = "{\"data\":[";
    for (int i = 0; qint64(out.size()) < bytes; ++i) {
        if (i > 0) out += ',';
        out += "{\"id\":" + std::to_string(i) + ",\"name\":\"user " + std::to_string(i % 977) +
               "\",\"active\":true,\"tags\":[\"a\",\"b\"],\"address\":{\"city\":\"Bandung\",\"zip\":\"40115\"}}";
    }
    return out + "]}";
}

// nginx with its own prefix, config and logs; stopped with the object.
class Nginx {
public:
    bool start(qint64 bigBytes, qint64 downloadBytes = 0) {
        if (!m_dir.isValid()) return false;
        const QString nginx = QStandardPaths::findExecutable(QStringLiteral("nginx"), {"/usr/sbin", "/usr/bin"});
        if (nginx.isEmpty()) return false;
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
        const int port = probe.serverPort();
        probe.close();
        // nginx's worker may run as another user (nobody, when started as root).
        QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ReadGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::ExeOther);
        const QString root = m_dir.filePath("www");
        QDir().mkpath(root);
        QDir().mkpath(m_dir.filePath("logs"));
        write(root + "/small.json", R"({"id":1,"name":"small","ok":true})");
        const std::string big = bigJson(bigBytes);
        write(root + "/big.json", QByteArray::fromStdString(big));
        g_bigBytes = qint64(big.size());
        if (downloadBytes > 0) {
            QFile f(root + "/download.bin");
            if (!f.open(QIODevice::WriteOnly)) return false;
            const QByteArray block(1 << 20, 'd');
            for (qint64 left = downloadBytes; left > 0; left -= block.size()) f.write(block.left(int(std::min<qint64>(left, block.size()))));
            g_downloadBytes = downloadBytes;
        }
        const QString d = m_dir.path();
        const QByteArray conf = QStringLiteral("daemon off;\nworker_processes 1;\npid %1/nginx.pid;\nerror_log %1/logs/error.log;\n"
                                               "events { worker_connections 256; }\n"
                                               "http {\n access_log off;\n client_body_temp_path %1/tmp;\n proxy_temp_path %1/tmp;\n"
                                               " fastcgi_temp_path %1/tmp;\n uwsgi_temp_path %1/tmp;\n scgi_temp_path %1/tmp;\n"
                                               " types { application/json json; }\n"
                                               " keepalive_requests 100000;\n server { listen 127.0.0.1:%2; root %3; }\n}\n")
                                    .arg(d)
                                    .arg(port)
                                    .arg(root)
                                    .toUtf8();
        write(d + "/nginx.conf", conf);
        m_process.start(nginx, {"-p", d, "-c", d + "/nginx.conf"});
        if (!m_process.waitForStarted(10000)) return false;
        g_base = QStringLiteral("http://127.0.0.1:%1").arg(port);
        return bench_support::waitForListener(port);
    }
    ~Nginx() { bench_support::stopPeer(m_process); }

private:
    static void write(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    }
    QTemporaryDir m_dir;
    QProcess m_process;
};

// One send as the screen does it: a plan, an exchange of its own, the event loop sleeping until
// the outcome is there.
std::optional<RestResponse> sendGet(const QString &url) {
    RestSendInput in;
    in.urlText = url;
    const auto step = RestRequestBuilder::parseUrl(in.urlText, [](const QString &t) { return t; });
    auto *exchange = new RestExchange(RestRequestBuilder::prepare(in, step.url, [](const QString &t) { return t; }),
                                      RestExchange::kDefaultTimeoutSeconds * 1000);
    QFuture<RestOutcome> f = exchange->start();
    QEventLoop loop;
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    f.then(&loop, [&loop](QFuture<RestOutcome>) { loop.quit(); });
    if (!f.isFinished()) loop.exec();
    std::optional<RestResponse> out;
    if (f.isFinished() && f.resultCount() > 0) {
        out = f.result().response;
        if (!out) std::fprintf(stderr, "send failed: %s\n", qPrintable(f.result().error));
    }
    delete exchange;
    return out;
}

void BM_OursSequential(benchmark::State &state) {
    measure(state, "ours 500 GETs", [] {
        for (int i = 0; i < kRequests; ++i) {
            const auto r = sendGet(g_base + "/small.json");
            if (!r || r->statusCode != 200) {
                if (r) std::fprintf(stderr, "status %d\n", r->statusCode);
                return false;
            }
        }
        return true;
    });
}

void BM_CurlSequential(benchmark::State &state) {
    QTemporaryDir dir;
    QByteArray config;
    for (int i = 0; i < kRequests; ++i) {
        if (i > 0) config += "next\n";
        config += "url = \"" + g_base.toUtf8() + "/small.json\"\nheader = \"Connection: close\"\noutput = \"/dev/null\"\nsilent\n";
    }
    const QString path = dir.filePath("requests.curl");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the curl config");
    f.write(config);
    f.close();
    measure(state, "curl 500 GETs", [&] {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {"--noproxy", "*", "-K", path});
        return curl.waitForFinished(120000) && curl.exitCode() == 0;
    });
}

void BM_OursBigFirstScreen(benchmark::State &state) {
    measure(state, "ours 20 MB to first screen", [] {
        const auto r = sendGet(g_base + "/big.json");
        if (!r || r->bodyBytes.size() != g_bigBytes) return false;
        JsonResponseViewer viewer(r->bodyText);
        viewer.resize(900, 700);
        viewer.show();
        QApplication::processEvents();
        const QPixmap shot = viewer.tree()->viewport()->grab();
        benchmark::DoNotOptimize(shot.width());
        return viewer.tree()->rows().size() > 1;
    });
}

void BM_CurlJq(benchmark::State &state) {
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    if (jq.isEmpty()) return state.SkipWithError("jq missing");
    measure(state, "curl | jq .", [&] {
        QProcess curl, pretty;
        curl.setStandardOutputProcess(&pretty);
        pretty.start(jq, {"."});
        curl.start(QStringLiteral("curl"), {"--noproxy", "*", "-s", g_base + "/big.json"});
        if (!pretty.waitForStarted(10000)) return false;
        while (pretty.state() != QProcess::NotRunning) {
            pretty.waitForReadyRead(100);
            pretty.readAllStandardOutput();
        }
        curl.waitForFinished(10000);
        return curl.exitCode() == 0 && pretty.exitCode() == 0;
    });
}

// --- whole processes, alternated rounds ---

struct ProcessRun {
    bool ok = false;
    double wallMs = 0, cpuMs = 0;
    qint64 peakBytes = 0;
};

double childrenCpuMs() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    return (double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

ProcessRun runProcess(const QString &program, const QStringList &args) {
    const double cpuBefore = childrenCpuMs();
    QElapsedTimer t;
    t.start();
    const bench_support::ChildRun run = bench_support::runProgram(program, args, QString(), QString(), "WF_BENCH_CHILD", "1");
    ProcessRun out;
    out.wallMs = double(t.nsecsElapsed()) / 1e6;
    out.cpuMs = childrenCpuMs() - cpuBefore;
    out.peakBytes = run.peakBytes;
    out.ok = run.exitCode == 0;
    return out;
}

struct Rounds {
    std::vector<double> oursWall, theirsWall, oursCpu, theirsCpu, ratios, oursPeak;
};
std::map<std::string, Rounds> g_rounds_of;

// One round per iteration: both sides, the first one alternating.
void alternate(benchmark::State &state, const std::string &name, const QStringList &ours, const QStringList &curl) {
    Rounds &r = g_rounds_of[name];
    int round = 0;
    for (auto _ : state) {
        ProcessRun a, b;
        if (round++ % 2 == 0) {
            a = runProcess(QCoreApplication::applicationFilePath(), ours);
            b = runProcess(QStringLiteral("curl"), curl);
        } else {
            b = runProcess(QStringLiteral("curl"), curl);
            a = runProcess(QCoreApplication::applicationFilePath(), ours);
        }
        if (!a.ok || !b.ok) return state.SkipWithError("a side failed");
        r.oursWall.push_back(a.wallMs);
        r.theirsWall.push_back(b.wallMs);
        r.oursCpu.push_back(a.cpuMs);
        r.theirsCpu.push_back(b.cpuMs);
        r.ratios.push_back(a.wallMs / b.wallMs);
        r.oursPeak.push_back(double(a.peakBytes));
    }
}

void BM_ProcessGets(benchmark::State &state) {
    QTemporaryDir dir;
    QByteArray config;
    for (int i = 0; i < kKeptAliveRequests; ++i)
        config += "url = \"" + g_base.toUtf8() + "/small.json\"\noutput = \"/dev/null\"\n";
    const QString path = dir.filePath("gets.curl");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return state.SkipWithError("cannot write the curl config");
    f.write(config);
    f.close();
    alternate(state, "1,000 kept-alive GETs",
              {"--child=gets", "--url=" + g_base + "/small.json", QStringLiteral("--count=%1").arg(kKeptAliveRequests)},
              {"--noproxy", "*", "-s", "-K", path});
}

void BM_ProcessDownload(benchmark::State &state) {
    if (g_downloadBytes <= 0) return state.SkipWithError("no download file");
    alternate(state, "download", {"--child=download", "--url=" + g_base + "/download.bin"},
              {"--noproxy", "*", "-s", "-o", "/dev/null", g_base + "/download.bin"});
}

void BM_ProcessDownloadToFile(benchmark::State &state) {
    if (g_downloadBytes <= 0) return state.SkipWithError("no download file");
    QTemporaryDir dir;
    alternate(state, "download kept in a file", {"--child=download", "--url=" + g_base + "/download.bin"},
              {"--noproxy", "*", "-s", "-o", dir.filePath("body.bin"), g_base + "/download.bin"});
}

void printRounds() {
    for (const auto &[name, r] : g_rounds_of) {
        if (r.ratios.empty()) continue;
        std::printf("\n%s, %zu alternated rounds (medians)\n", name.c_str(), r.ratios.size());
        std::printf("  ours  wall %9.1f ms  cpu %9.1f ms  peak %.1f MiB\n", median(r.oursWall), median(r.oursCpu),
                    median(r.oursPeak) / 1048576.0);
        std::printf("  curl  wall %9.1f ms  cpu %9.1f ms\n", median(r.theirsWall), median(r.theirsCpu));
        std::printf("  median ratio ours / curl: wall %.2f, cpu %.2f\n", median(r.ratios), median(r.oursCpu) / median(r.theirsCpu));
        if (name.rfind("download", 0) == 0 && g_downloadBytes > 0)
            std::printf("  ours' peak resident set over the body: %.2f\n", median(r.oursPeak) / double(g_downloadBytes));
    }
}

// The child side: N sends in a row, or one download; exit code 0 when all came back 200.
int runChild(const QString &kind, const QString &url, int count) {
    if (kind == QLatin1String("download")) {
        const auto r = sendGet(url);
        return r && r->statusCode == 200 && r->size() > 0 ? 0 : 1;
    }
    for (int i = 0; i < count; ++i) {
        const auto r = sendGet(url);
        if (!r || r->statusCode != 200) return 1;
    }
    return 0;
}

QString textFlag(int &argc, char **argv, const char *name) {
    const QByteArray prefix = QByteArray("--") + name + '=';
    for (int i = 1; i < argc; ++i) {
        if (!QByteArray(argv[i]).startsWith(prefix)) continue;
        const QString value = QString::fromLocal8Bit(argv[i] + prefix.size());
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return value;
    }
    return {};
}

void printRatios() {
    std::printf("\nmedian of the runs, big body %.1f MB\n", double(g_bigBytes) / 1048576.0);
    for (const auto &[name, ms] : g_results) std::printf("  %-30s %9.1f ms\n", name.c_str(), ms);
    auto row = [](const char *label, const std::string &ours, const std::string &other) {
        const auto a = g_results.find(ours), b = g_results.find(other);
        if (a == g_results.end() || b == g_results.end() || b->second <= 0) return (void)std::printf("  %-40s n/a\n", label);
        std::printf("  %-40s ratio %.2f\n", label, a->second / b->second);
    };
    row("500 GETs: ours / curl", "ours 500 GETs", "curl 500 GETs");
    row("20 MB first screen: ours / curl | jq .", "ours 20 MB to first screen", "curl | jq .");
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    const QString child = textFlag(argc, argv, "child");
    if (!child.isEmpty()) {
        // A process as the application would be one: the event loop, the network stack, no window.
        QCoreApplication app(argc, argv);
        const QString url = textFlag(argc, argv, "url");
        const int count = intFlag(argc, argv, "count", 1);
        return runChild(child, url, count);
    }
    QApplication app(argc, argv);
    const int megabytes = intFlag(argc, argv, "megabytes", 20);
    const int runs = intFlag(argc, argv, "runs", 3);
    g_rounds = std::max(5, intFlag(argc, argv, "rounds", 5));
    const int downloadMegabytes = intFlag(argc, argv, "download-megabytes", 200);
    Nginx nginx;
    if (!nginx.start(qint64(megabytes) * 1024 * 1024, qint64(downloadMegabytes) * 1024 * 1024)) {
        std::fprintf(stderr, "nginx could not be started (scripts/install-deps.sh --bench installs it)\n");
        return 1;
    }
    auto tune = [runs](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(runs); };
    tune(benchmark::RegisterBenchmark("rest/ours_500_gets", BM_OursSequential));
    tune(benchmark::RegisterBenchmark("rest/curl_500_gets", BM_CurlSequential));
    tune(benchmark::RegisterBenchmark("rest/ours_20mb_first_screen", BM_OursBigFirstScreen));
    tune(benchmark::RegisterBenchmark("rest/curl_jq_20mb", BM_CurlJq));
    const auto rounds = [](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(g_rounds); };
    rounds(benchmark::RegisterBenchmark("rest/process_1000_kept_alive_gets_vs_curl", BM_ProcessGets));
    rounds(benchmark::RegisterBenchmark("rest/process_download_vs_curl", BM_ProcessDownload));
    rounds(benchmark::RegisterBenchmark("rest/process_download_vs_curl_to_file", BM_ProcessDownloadToFile));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    printRounds();
    return 0;
}
