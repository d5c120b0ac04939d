// The GraphQL client against the graphql-js endpoint of tests/servers/graphql.sh, side by side
// in alternated rounds (warm with warm, the first round not kept):
// - a query answered with about 10 MB of JSON, from Execute to the first screen of the Tree
//   page painted, against `curl -s -X POST … | jq .` on the same request;
// - the introspection of a generated schema of 2,000 types, from Introspect to the explorer's
//   list laid out, against graphql-js's own buildClientSchema on the same answer, timed inside
//   Node without its start-up.
// Prints the medians and the median ratios.
//   graphql_client_bench [--rounds=N] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_support.h"
#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/screens/graphql_client/gql_json_tree_view.h"
#include "presentation/screens/graphql_client/graphql_client_screen.h"
#include "presentation/screens/graphql_client/graphql_schema_explorer.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"

namespace {

bench_support::Alternation g_tree, g_schema;
QString g_base;
QTemporaryDir *g_dir = nullptr;

const QString kQuery = QStringLiteral("{ items { id name } }");

double failed(const GraphqlClientScreen &screen) {
    std::fprintf(stderr, "graphql_client_bench: our run failed: %s\n",
                 qPrintable(screen.state().errorText.value_or(QStringLiteral("no answer in time"))));
    return -1;
}

double ourTree() {
    GraphqlClientScreen screen;
    screen.resize(1280, 860);
    screen.show();
    if (!bench_support::idleUntilFinished(screen.state().loaded())) return -1;
    screen.state().endpointText = g_base + QStringLiteral("/big");
    screen.state().query()->setText(kQuery);
    QElapsedTimer t;
    t.start();
    if (!bench_support::idleUntilFinished(screen.state()._send(), 60000) || !screen.state().status) return failed(screen);
    auto *tree = screen.findChild<GqlJsonTreeView *>();
    tree->viewport()->repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

double curlJq() {
    const QString body = QString::fromStdString(Json{{"query", kQuery.toStdString()}, {"variables", Json::object()}}.dump());
    QProcess curl, jq;
    curl.setStandardOutputProcess(&jq);
    jq.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    jq.start(QStringLiteral("jq"), {QStringLiteral(".")});
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-H"),
                                        QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-raw"), body,
                                        g_base + QStringLiteral("/big")});
    if (!curl.waitForFinished(60000) || !jq.waitForFinished(60000) || jq.exitCode() != 0) return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

double ourSchema() {
    GraphqlClientScreen screen;
    screen.resize(1280, 860);
    screen.show();
    if (!bench_support::idleUntilFinished(screen.state().loaded())) return -1;
    screen.state().endpointText = g_base + QStringLiteral("/big-schema");
    QElapsedTimer t;
    t.start();
    if (!bench_support::idleUntilFinished(screen.state()._runIntrospection(), 60000) || !screen.explorer()) return failed(screen);
    screen.explorer()->repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

// The introspection answer of the generated schema, kept in a file for Node.
QString schemaAnswer() {
    const QString path = g_dir->filePath(QStringLiteral("schema.json"));
    if (QFile::exists(path)) return path;
    QProcess curl;
    const QString body = QString::fromStdString(Json{{"query", graphql::introspectionQuery().toStdString()}}.dump());
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), path, QStringLiteral("-X"), QStringLiteral("POST"),
                                        QStringLiteral("-H"), QStringLiteral("Content-Type: application/json"), QStringLiteral("--data-raw"),
                                        body, g_base + QStringLiteral("/big-schema")});
    curl.waitForFinished(60000);
    return path;
}

double nodeBuild() {
    const QString script = QStringLiteral(
        "const {buildClientSchema}=require('graphql');const fs=require('fs');const text=fs.readFileSync(process.argv[1],'utf8');"
        "const t=process.hrtime.bigint();const s=buildClientSchema(JSON.parse(text).data);"
        "Object.keys(s.getTypeMap()).length;console.log(Number(process.hrtime.bigint()-t)/1e6);");
    QProcess node;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral("/usr/share/nodejs"));
    node.setProcessEnvironment(env);
    node.start(QStringLiteral("node"), {QStringLiteral("-e"), script, schemaAnswer()});
    if (!node.waitForFinished(60000) || node.exitCode() != 0) return -1;
    return node.readAllStandardOutput().trimmed().toDouble();
}

void BM_Tree(benchmark::State &state) { bench_support::alternate(state, g_tree, {{"ours", ourTree}, {"curl | jq", curlJq}}); }
void BM_Schema(benchmark::State &state) {
    bench_support::alternate(state, g_schema, {{"ours", ourSchema}, {"buildClientSchema", nodeBuild}});
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("WF_KEYCHAIN")) qputenv("WF_KEYCHAIN", "file");
    QApplication app(argc, argv);
    const int rounds = bench_support::intFlag(argc, argv, "rounds", 7);
    const auto server = bench_support::server("GRAPHQL");
    if (!server) {
        std::fprintf(stderr, "graphql_client_bench: start tests/servers/graphql.sh first (WF_TEST_GRAPHQL_PORT)\n");
        return 1;
    }
    QTemporaryDir dir;
    g_dir = &dir;
    // A preference file of the run's own: no stored history or schema cache of a user counts.
    Preferences::setInstanceFile(dir.filePath(QStringLiteral("prefs.ini")));
    g_base = QStringLiteral("http://127.0.0.1:%1").arg(server->port);
    auto tune = [rounds](benchmark::internal::Benchmark *b) { b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(rounds + 1); };
    tune(benchmark::RegisterBenchmark("graphql/tree_first_screen_vs_curl_jq", BM_Tree));
    tune(benchmark::RegisterBenchmark("graphql/introspection_vs_buildClientSchema", BM_Schema));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nmedians, alternated rounds\n");
    bench_support::printAlternated(g_tree, "10 MB answer: Execute to the tree's first screen / curl | jq .", "ours", "curl | jq");
    bench_support::printAlternated(g_schema, "2,000 types: Introspect to the explorer / buildClientSchema", "ours", "buildClientSchema");
    return 0;
}
