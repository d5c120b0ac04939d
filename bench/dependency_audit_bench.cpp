// The dependency audit of a generated project of 1,000 npm dependencies (package.json and
// package-lock.json): our scan + fillLatest against a loopback fake of the npm registry, side
// by side with `npm outdated --json` on the same project pointed at the same fake
// (--registry, a fresh empty cache each round). Once with the fake answering at once and once
// with 20 ms per answer; the sides alternate round by round and the median ratios
// ours / npm are printed. With the delay, our groups of 8 lookups set the pace.
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <atomic>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/services/dependency_audit/dependency_audit_service.h"
#include "loopback_server_thread.h"

namespace {

constexpr int kPackages = 1000;
int g_rounds = 5;
std::atomic<int> g_delayMs{0};
QString g_base;
QString g_project;
QString g_npm;
QString g_scratch;
bench_support::Alternation g_atOnce;
bench_support::Alternation g_delayed;

QString packageName(int i) { return QStringLiteral("pkg-%1").arg(i, 4, 10, QChar('0')); }

void writeProject(const QString &dir) {
    Json deps = Json::object(), lockPackages = Json::object();
    lockPackages[""] = Json{{"name", "bench"}, {"version", "1.0.0"}};
    for (int i = 0; i < kPackages; ++i) {
        const std::string name = packageName(i).toStdString();
        deps[name] = "^1.0.0";
        lockPackages["node_modules/" + name] = Json{{"version", "1.0.0"}, {"resolved", g_base.toStdString() + "/" + name + "/-/" + name + "-1.0.0.tgz"}};
    }
    const Json manifest{{"name", "bench"}, {"version", "1.0.0"}, {"dependencies", deps}};
    const Json lock{{"name", "bench"}, {"version", "1.0.0"}, {"lockfileVersion", 3}, {"requires", true}, {"packages", lockPackages}};
    bench_support::writeFile(dir + "/package.json", QByteArray::fromStdString(manifest.dump(2)));
    bench_support::writeFile(dir + "/package-lock.json", QByteArray::fromStdString(lock.dump(2)));
}

// A packument with two versions, in the shape both clients read.
QByteArray packument(const QString &name) {
    Json versions = Json::object();
    for (const char *v : {"1.0.0", "2.0.0"})
        versions[v] = Json{{"name", name.toStdString()},
                           {"version", v},
                           {"dist", Json{{"tarball", (g_base + "/" + name + "/-/" + name + "-" + v + ".tgz").toStdString()},
                                         {"shasum", "0000000000000000000000000000000000000000"}}}};
    return QByteArray::fromStdString(Json{{"name", name.toStdString()}, {"dist-tags", Json{{"latest", "2.0.0"}}}, {"versions", versions}}.dump());
}

double ours() {
    QElapsedTimer t;
    t.start();
    DependencyAuditEndpoints e;
    e.npm = g_base;
    DependencyAuditService service(e);
    const AuditResult r = DependencyAuditService::scan(g_project, PkgEcosystem::npm);
    if (r.deps.size() != kPackages) return -1;
    if (!bench_support::idleUntilFinished(service.fillLatest(r.deps, {}), 120000)) return -1;
    for (const auto &d : r.deps)
        if (d->latest != QLatin1String("2.0.0")) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

double npmOutdated() {
    static int round = 0;
    const QString cache = g_scratch + QStringLiteral("/npm-cache-%1").arg(++round);
    QDir(cache).removeRecursively();
    QDir().mkpath(cache);
    QElapsedTimer t;
    t.start();
    const auto r = bench_support::runTool(g_npm, {"outdated", "--json", "--registry", g_base, "--cache", cache, "--prefix", g_project,
                                                  "--no-update-notifier", "--fund=false", "--audit=false"});
    const double ms = double(t.nsecsElapsed()) / 1e6;
    QDir(cache).removeRecursively();
    // npm exits with 1 when something is outdated, which is every package here.
    if (r.exitCode != 1 || r.out.count("\"latest\": \"2.0.0\"") != kPackages) {
        std::fprintf(stderr, "npm outdated: exit %d, %lld bytes\n", r.exitCode, (long long)r.out.size());
        return -1;
    }
    return ms;
}

void BM_AtOnce(benchmark::State &state) {
    g_delayMs = 0;
    bench_support::alternate(state, g_atOnce, {{"ours", ours}, {"npm", npmOutdated}});
}

void BM_Delayed(benchmark::State &state) {
    g_delayMs = 20;
    bench_support::alternate(state, g_delayed, {{"ours", ours}, {"npm", npmOutdated}});
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    g_rounds = bench_support::intFlag(argc, argv, "rounds", 5);
    g_npm = QStandardPaths::findExecutable("npm");
    if (g_npm.isEmpty()) {
        std::fprintf(stderr, "npm is needed (the deps script installs it beside nodejs)\n");
        return 1;
    }
    QTemporaryDir dir;
    g_scratch = dir.path();
    bench_support::LoopbackServerThread server([](const HttpExchange &ex) {
        HttpAnswer a{200, packument(QUrl::fromPercentEncoding(ex.path.mid(1).toUtf8()))};
        a.delayMs = g_delayMs.load();
        return a;
    });
    g_base = server.baseUrl();
    g_project = dir.filePath("project");
    QDir().mkpath(g_project);
    writeProject(g_project);
    qputenv("npm_config_update_notifier", "false");
    benchmark::RegisterBenchmark("dep_audit/1000_npm_at_once_ours_npm", BM_AtOnce)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(g_rounds + 1);
    benchmark::RegisterBenchmark("dep_audit/1000_npm_20ms_ours_npm", BM_Delayed)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(g_rounds + 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_support::printAlternated(g_atOnce, "1000 npm packages, answers at once: ours vs npm outdated", "ours", "npm");
    bench_support::printAlternated(g_delayed, "1000 npm packages, 20 ms per answer: ours vs npm outdated", "ours", "npm");
    return 0;
}
