// 500 sequential AiService::sendMessage calls against a loopback server that answers a 30 KB
// chat-completions body, and curl sending the same 500 POSTs to the same server from one
// process (a config file listing the requests). The figure to compare is the time per request.
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "core/utils/async.h"
#include "domain/services/ai/ai_service.h"
#include "loopback_server_thread.h"
#include "support/loopback_http_server.h"

namespace {

constexpr int kRequests = 500;

QByteArray answer30k() {
    QString text;
    for (int i = 0; text.size() < 30 * 1024; ++i)
        text += QStringLiteral("Line %1: SELECT id, name FROM users WHERE active = 1 ORDER BY name;\n").arg(i);
    const Json body = {{"choices", Json::array({Json{{"index", 0},
                                                     {"message", Json{{"role", "assistant"}, {"content", text.toStdString()}}},
                                                     {"finish_reason", "stop"}}})}};
    return QByteArray::fromStdString(body.dump());
}

bench_support::LoopbackServerThread &server() {
    static bench_support::LoopbackServerThread s([body = answer30k()](const HttpExchange &) { return HttpAnswer{200, body}; });
    return s;
}

using bench_support::idleUntilFinished;

AiProviderConfig groqConfig() {
    AiService::setBaseUrlForTesting(AiProviderType::groq, QUrl(server().baseUrl()));
    AiProviderConfig c(AiProviderType::groq);
    c.apiKey = QStringLiteral("gsk-bench");
    return c;
}

void BM_AiServiceSequential(benchmark::State &state) {
    const AiProviderConfig config = groqConfig();
    const QList<AiMessage> messages{AiMessage::user(QStringLiteral("Explain this query"))};
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            QFuture<QString> f = AiService::sendMessage(config, messages);
            if (!idleUntilFinished(f)) {
                state.SkipWithError("a request did not finish");
                return;
            }
            benchmark::DoNotOptimize(f.result());
        }
    }
    state.counters["per_request"] =
        benchmark::Counter(double(state.iterations()) * kRequests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AiServiceSequential)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reading alone: JSON, text and reasoning-block cleaning of one answer.
void BM_ReadAnswer(benchmark::State &state) {
    const QByteArray body = answer30k();
    for (auto _ : state) benchmark::DoNotOptimize(AiService::readAnswer(AiProviderType::groq, 200, body));
}
BENCHMARK(BM_ReadAnswer)->Unit(benchmark::kMicrosecond);

void BM_CurlSequential(benchmark::State &state) {
    QTemporaryDir dir;
    const QString bodyPath = dir.filePath(QStringLiteral("body.json"));
    const Json body = {
        {"model", "meta-llama/llama-4-scout-17b-16e-instruct"},
        {"messages", Json::array({Json{{"role", "system"}, {"content", AiService::defaultSystemPrompt().toStdString()}},
                                  Json{{"role", "user"}, {"content", "Explain this query"}}})},
        {"temperature", 0.7},
        {"max_tokens", 8192}};
    QFile bodyFile(bodyPath);
    if (!bodyFile.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the request body");
        return;
    }
    bodyFile.write(QByteArray::fromStdString(body.dump()));
    bodyFile.close();
    QByteArray config;
    for (int i = 0; i < kRequests; ++i) {
        if (i > 0) config += "next\n";
        config += "url = \"" + server().baseUrl().toUtf8() + "/openai/v1/chat/completions\"\n";
        config += "header = \"Content-Type: application/json\"\nheader = \"Authorization: Bearer gsk-bench\"\n";
        config += "data-binary = \"@" + bodyPath.toUtf8() + "\"\noutput = \"/dev/null\"\nsilent\n";
    }
    const QString configPath = dir.filePath(QStringLiteral("requests.curl"));
    QFile configFile(configPath);
    if (!configFile.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the curl config");
        return;
    }
    configFile.write(config);
    configFile.close();
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("--noproxy"), QStringLiteral("*"), QStringLiteral("-K"), configPath});
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.counters["per_request"] =
        benchmark::Counter(double(state.iterations()) * kRequests, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CurlSequential)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
