// The Postman import of a generated collection (5,000 requests by default, in 10 top-level
// folders of 10 sub-folders each), side by side with jq listing the same requests from the
// same file: jq '[.. | objects | select(has("request"))] | length'. Ours is timed twice: the
// read alone (bytes to drafts) and the whole import (read, drafts, and the import into a fresh
// API workspace store on fresh preferences, until every write has finished). jq's process
// start is counted, as it is part of what running it costs.
//   postman_import_bench [--requests=N] [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_support.h"
#include "core/utils/async.h"
#include "domain/services/rest_client/postman_collection.h"
#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_postman_import_dialog.h"

namespace {

bench_support::Results g_results;
QString g_path;
QTemporaryDir *g_dir = nullptr;
int g_requests = 5000;

QByteArray generate(int count) {
    const char *methods[] = {"GET", "POST", "PUT", "PATCH", "DELETE"};
    Json top = Json::array();
    int made = 0;
    for (int f = 0; f < 10 && made < count; ++f) {
        Json subs = Json::array();
        for (int s = 0; s < 10 && made < count; ++s) {
            Json items = Json::array();
            const int here = (count - made + (100 - (f * 10 + s)) - 1) / (100 - (f * 10 + s));
            for (int i = 0; i < here; ++i, ++made) {
                Json request = {{"method", methods[made % 5]},
                                {"url", {{"raw", "{{base}}/v1/items/" + std::to_string(made) + "?page=2"}, {"host", Json::array({"{{base}}"})}}},
                                {"header", Json::array({Json{{"key", "Accept"}, {"value", "application/json"}}, Json{{"key", "X-Trace"}, {"value", std::to_string(made)}}})}};
                if (made % 3 == 0)
                    request["body"] = {{"mode", "raw"}, {"raw", "{\"name\":\"item " + std::to_string(made) + "\",\"count\":3}"}};
                else if (made % 3 == 1)
                    request["body"] = {{"mode", "urlencoded"}, {"urlencoded", Json::array({Json{{"key", "a"}, {"value", "1"}}})}};
                items.push_back({{"name", "Request " + std::to_string(made)}, {"request", request}});
            }
            subs.push_back({{"name", "Sub " + std::to_string(s)}, {"item", items}});
        }
        top.push_back({{"name", "Folder " + std::to_string(f)}, {"item", subs}});
    }
    const Json file = {{"info", {{"name", "Generated"}, {"schema", PostmanCollection::kSchema}}},
                       {"auth", {{"type", "bearer"}, {"bearer", Json::array({Json{{"key", "token"}, {"value", "{{t}}"}}})}}},
                       {"variable", Json::array({Json{{"key", "base"}, {"value", "https://api.test"}}})},
                       {"item", top}};
    return QByteArray::fromStdString(file.dump());
}

QByteArray readFile() {
    QFile f(g_path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void BM_Read(benchmark::State &state) {
    bench_support::measure(state, g_results, "read", [] { return int(PostmanCollection::read(readFile()).drafts.size()); });
}

void BM_Import(benchmark::State &state) {
    int run = 0;
    bench_support::measure(state, g_results, "import", [&run] {
        Preferences::setInstanceFile(g_dir->filePath(QStringLiteral("prefs-%1.ini").arg(run++)));
        ApiWorkspaceProvider store;
        async::waitFor(store.load(), 60000);
        const PostmanCollection::File file = PostmanCollection::read(readFile());
        QFuture<int> done = RestPostmanImport::run(store, file.collectionName, file.variables, file.drafts);
        if (!async::waitFor(done, 600000)) return -1;
        async::waitFor(store.whenSaved(), 60000);
        return done.result();
    });
}

void BM_Jq(benchmark::State &state) {
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    bench_support::measure(state, g_results, "jq", [&jq] {
        if (jq.isEmpty()) return -1;
        const auto r = bench_support::runTool(jq, {QStringLiteral("[.. | objects | select(has(\"request\"))] | length"), g_path});
        return r.exitCode == 0 ? r.out.trimmed().toInt() : -1;
    });
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("WF_KEYCHAIN", "file");
    QApplication app(argc, argv);
    g_requests = bench_support::intFlag(argc, argv, "requests", 5000);
    const int runs = bench_support::intFlag(argc, argv, "runs", 5);
    QTemporaryDir dir;
    g_dir = &dir;
    g_path = dir.filePath(QStringLiteral("collection.json"));
    const QByteArray bytes = generate(g_requests);
    QFile f(g_path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write the collection");
    f.close();

    auto tune = [runs](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(runs); };
    tune(benchmark::RegisterBenchmark("postman_import/read", BM_Read));
    tune(benchmark::RegisterBenchmark("postman_import/import", BM_Import));
    tune(benchmark::RegisterBenchmark("postman_import/jq", BM_Jq));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedian of %d runs, %d requests, file %.1f MB, load %.2f\n", runs, g_requests, double(bytes.size()) / 1048576.0,
                bench_support::loadAverage());
    bench_support::printRatio(g_results, "read / jq", "read", "jq");
    bench_support::printRatio(g_results, "import (read, drafts, store) / jq", "import", "jq");
    return 0;
}
