// The OpenAPI YAML export of a generated collection (2,000 requests by default), side by side
// with PyYAML's yaml.safe_dump of the same document tree, read from our JSON export. Ours is
// timed twice: the whole export (tree and writer) and the writer alone on a built tree, which
// is what safe_dump does. PyYAML times its dumps inside one Python process, so its start-up
// and the JSON reading are not counted. The export is also timed at a quarter, half and twice
// the size, to show that it grows linearly.
//   openapi_yaml_bench [--requests=N] [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "bench_support.h"
#include "domain/services/api_workspace/rest_api_doc_service.h"

namespace {

struct Collection {
    ApiCollection collection;
    QList<ApiRequest> requests;
    QList<SavedResponse> examples;
};

std::map<std::string, double> g_results; // median milliseconds
int g_requests = 2000;
int g_runs = 5;

const char *const kMethods[] = {"GET", "POST", "PUT", "PATCH", "DELETE"};
const char *const kResources[] = {"users", "orders", "items", "invoices", "teams", "projects", "tickets", "files"};

Collection generate(int count) {
    std::mt19937 rng(20261217);
    Collection c;
    c.collection.id = QStringLiteral("c");
    c.collection.name = QStringLiteral("Generated API");
    c.collection.description = QStringLiteral("A collection of %1 requests: Yes, no & ~ included.").arg(count);
    for (int i = 0; i < count; ++i) {
        ApiRequest r;
        r.id = QStringLiteral("r-%1").arg(i);
        r.collectionId = c.collection.id;
        r.method = QString::fromLatin1(kMethods[rng() % 5]);
        const QString resource = QString::fromLatin1(kResources[rng() % 8]);
        r.name = QStringLiteral("%1 %2 #%3").arg(r.method, resource).arg(i);
        r.url = QStringLiteral("{{baseUrl}}/v%1/%2/:id/sub%3/{{ childId }}?page=%4&q=a+b%21&flag").arg(1 + i % 3).arg(resource).arg(i).arg(rng() % 50);
        r.headers = QStringLiteral(R"([{"key":"Accept","value":"application/json"},{"key":"X-Trace","value":"t-%1","description":"trace: id"},)"
                                   R"({"key":"Authorization","value":"Bearer {{TOKEN}}"}])")
                        .arg(i);
        r.body = QStringLiteral(R"({"mode":"raw","raw":"{\"name\":\"item %1\",\"price\":%2.5,\"count\":%3,\"active\":true,\"tags\":[\"a\",\"on\"],)"
                                R"(\"owner\":{\"id\":%1,\"email\":\"u%1@example.com\",\"note\":null}}","options":{"raw":{"language":"json"}}})")
                     .arg(i)
                     .arg(rng() % 1000)
                     .arg(rng() % 100);
        c.requests << r;
        for (int status : {200, 404}) {
            SavedResponse e;
            e.id = QStringLiteral("e-%1-%2").arg(i).arg(status);
            e.requestId = r.id;
            e.statusCode = status;
            e.name = status == 200 ? QStringLiteral("OK") : QStringLiteral("Not found");
            e.responseBody = status == 200 ? QStringLiteral(R"({"data":[{"id":%1,"name":"item %1","score":0.25,"children":[[1,2],[3]]}],"meta":{"page":1,"total":%2}})")
                                                  .arg(i)
                                                  .arg(count)
                                           : QStringLiteral(R"({"error":"missing: %1"})").arg(i);
            e.responseTimeMs = int(rng() % 400);
            c.examples << e;
        }
    }
    return c;
}

const Collection &collection(int count) {
    static std::map<int, Collection> made;
    auto it = made.find(count);
    if (it == made.end()) it = made.emplace(count, generate(count)).first;
    return it->second;
}

void BM_Export(benchmark::State &state) {
    const int count = int(state.range(0));
    const Collection &c = collection(count);
    bench_support::measureMs(state, g_results, "export " + std::to_string(count), [&] {
        const QString yaml = RestApiDocService::openApiYaml(c.collection, c.examples, c.requests);
        benchmark::DoNotOptimize(yaml.size());
        return !yaml.isEmpty();
    });
}

void BM_WriterOnly(benchmark::State &state) {
    const Collection &c = collection(g_requests);
    const Json tree = RestApiDocService::_buildOpenApi(c.collection, c.examples, c.requests);
    bench_support::measureMs(state, g_results, "writer", [&] {
        std::string out;
        RestApiDocService::_writeYaml(out, tree, 0);
        benchmark::DoNotOptimize(out.size());
        return !out.empty();
    });
}

// Median milliseconds of `runs` dumps of the document in `path`, as Python prints it.
double pyYamlMs(const QString &path, bool libyaml) {
    const QString script = QStringLiteral(R"py(
import json, sys, time, yaml
doc = json.load(open(sys.argv[1], encoding="utf-8"))
dumper = yaml.SafeDumper
if sys.argv[3] == "c":
    dumper = getattr(yaml, "CSafeDumper", None)
    if dumper is None: sys.exit(3)
times = []
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    yaml.dump(doc, Dumper=dumper, sort_keys=False, allow_unicode=True)
    times.append((time.perf_counter() - t) * 1000)
print(sorted(times)[len(times) // 2])
)py");
    const auto run = bench_support::runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path, QString::number(g_runs),
                                                                                 libyaml ? QStringLiteral("c") : QStringLiteral("py")});
    return run.exitCode == 0 ? run.out.trimmed().toDouble() : -1;
}

void row(const char *label, const std::string &ours, const std::string &other) {
    const auto a = g_results.find(ours), b = g_results.find(other);
    if (a == g_results.end() || b == g_results.end() || b->second <= 0) return (void)std::printf("  %-44s n/a\n", label);
    std::printf("  %-44s %9.2f ms vs %9.2f ms  ratio %.4f\n", label, a->second, b->second, a->second / b->second);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    g_requests = bench_support::intFlag(argc, argv, "requests", 2000);
    g_runs = bench_support::intFlag(argc, argv, "runs", 5);
    benchmark::Initialize(&argc, argv);

    for (int n : {g_requests / 4, g_requests / 2, g_requests, g_requests * 2})
        benchmark::RegisterBenchmark("openapi_yaml/export", BM_Export)->Arg(n)->Iterations(g_runs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("openapi_yaml/writer_only", BM_WriterOnly)->Iterations(g_runs)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();

    const Collection &c = collection(g_requests);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("openapi.json"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(RestApiDocService::openApiJson(c.collection, c.examples, c.requests).toUtf8());
    f.close();
    g_results["pyyaml safe_dump"] = pyYamlMs(path, false);
    g_results["pyyaml safe_dump (libyaml)"] = pyYamlMs(path, true);

    const std::string whole = "export " + std::to_string(g_requests);
    std::printf("\nmedian of %d runs, %d requests, YAML %.1f MB, load average %.1f\n", g_runs, g_requests,
                double(RestApiDocService::openApiYaml(c.collection, c.examples, c.requests).toUtf8().size()) / 1048576.0,
                bench_support::loadAverage());
    for (const auto &[name, ms] : g_results) std::printf("  %-30s %10.2f ms\n", name.c_str(), ms);
    row("export / pyyaml safe_dump", whole, "pyyaml safe_dump");
    row("writer / pyyaml safe_dump", "writer", "pyyaml safe_dump");
    row("writer / pyyaml safe_dump (libyaml)", "writer", "pyyaml safe_dump (libyaml)");
    for (int n : {g_requests / 4, g_requests / 2, g_requests * 2}) {
        const auto a = g_results.find("export " + std::to_string(n)), b = g_results.find(whole);
        if (a != g_results.end() && b != g_results.end() && b->second > 0)
            std::printf("  export %5d / export %5d  %6.2f (size ratio %.2f)\n", n, g_requests, a->second / b->second, double(n) / g_requests);
    }
    benchmark::Shutdown();
    return 0;
}
