#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "domain/models/supported_language.h"
#include "domain/services/code_runner/code_runner_service.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/loopback_peers.h"

namespace code_runner_service_test {
namespace {

CodeRunnerSettings loopbackSettings(const LoopbackHttpServer &server, int timeoutMs = 3000) {
    CodeRunnerSettings s;
    s.glotBaseUrl = server.baseUrl();
    s.judge0BaseUrl = server.baseUrl();
    s.requestTimeoutMs = timeoutMs;
    return s;
}

CodeExecutionResult awaitRun(QFuture<CodeExecutionResult> f) { return testawait::await(f, 15000); }

TEST(CodeRunnerServiceHttp, RequestsCarryPathHeadersAndBody) {
    LoopbackHttpServer server([](const HttpExchange &ex) {
        if (ex.path.startsWith("/api/run")) return HttpAnswer{200, R"({"stdout":"ok"})"};
        if (ex.path == "/submissions") return HttpAnswer{201, R"({"stdout":"ok","exit_code":0})"};
        return HttpAnswer{200, R"({"run":{"stdout":"ok","code":0}})"};
    });
    const CodeRunnerService service(loopbackSettings(server));
    struct Case {
        const char *name;
        std::function<QFuture<CodeExecutionResult>()> call;
        QString path, query;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
    } cases[] = {
        {"glot", [&] { return service.runViaGlot("tok", "print(1)", "python", QString("in")); }, "/api/run/python/latest", "",
         {{"Authorization", "Token tok"}, {"Content-Type", "application/json"}},
         R"wf({"files":[{"name":"main.py","content":"print(1)"}],"stdin":"in"})wf"},
        {"glot keeps an unknown id", [&] { return service.runViaGlot("t", "x", "cobol"); }, "/api/run/cobol/latest", "", {},
         R"({"files":[{"name":"main.py","content":"x"}]})"},
        {"judge0", [&] { return service.runViaJudge0("key", "x", "rust", QString("")); }, "/submissions",
         "base64_encoded=false&wait=true", {{"X-RapidAPI-Key", "key"}, {"X-RapidAPI-Host", "127.0.0.1"}},
         R"({"language_id":73,"source_code":"x","cpu_time_limit":10,"memory_limit":128000})"},
        {"piston slash", [&] { return service.runViaPiston("x", "kotlin", server.baseUrl() + "/ "); }, "/api/v2/execute", "", {},
         R"({"language":"kotlin","version":"1.8.20","files":[{"name":"main.kt","content":"x"}],"run_timeout":10000})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = server.requests().size();
        const CodeExecutionResult r = awaitRun(c.call());
        EXPECT_EQ(r.stdout_, "ok");
        EXPECT_FALSE(r.isError);
        ASSERT_TRUE(r.executionTime.has_value());
        EXPECT_GE(*r.executionTime, 0.0);
        ASSERT_EQ(server.requests().size(), before + 1);
        const HttpExchange ex = server.requests().last();
        EXPECT_EQ(ex.method, "POST");
        EXPECT_EQ(ex.path, c.path);
        EXPECT_EQ(ex.query.toString(), c.query);
        for (const auto &h : c.headers) EXPECT_EQ(ex.header(h.first), h.second) << h.first.toStdString();
        EXPECT_EQ(ex.body, c.body);
    }
}

TEST(CodeRunnerServiceHttp, FailuresBecomeResults) {
    LoopbackHttpServer server([](const HttpExchange &ex) {
        if (ex.body.contains("slow")) return HttpAnswer{200, "{}", "application/json", true};
        if (ex.body.contains("denied")) return HttpAnswer{403, "no"};
        if (ex.body.contains("html")) return HttpAnswer{200, "<html>", "text/html"};
        return HttpAnswer{418, "teapot"};
    });
    const CodeRunnerService service(loopbackSettings(server, 500));
    const QString closed = QString("http://127.0.0.1:%1").arg(testpeers::closedPort());
    struct Case {
        const char *name;
        std::function<QFuture<CodeExecutionResult>()> call;
        QString prefix;
    } cases[] = {
        {"glot 403", [&] { return service.runViaGlot("t", "denied", "python"); }, "Glot Token tidak valid."},
        {"glot other", [&] { return service.runViaGlot("t", "x", "python"); }, "Glot Error 418: teapot"},
        {"glot html", [&] { return service.runViaGlot("t", "html", "python"); }, "Glot Error: "},
        {"glot deadline", [&] { return service.runViaGlot("t", "slow", "python"); }, "Glot Error: request timed out"},
        {"judge0 403", [&] { return service.runViaJudge0("k", "denied", "python"); }, "Judge0 API Key tidak valid"},
        {"judge0 other", [&] { return service.runViaJudge0("k", "x", "python"); }, "Judge0 Error 418: teapot"},
        {"judge0 deadline", [&] { return service.runViaJudge0("k", "slow", "python"); }, "Connection error: request timed out"},
        {"piston 403", [&] { return service.runViaPiston("denied", "python", server.baseUrl()); }, "Piston API: Akses ditolak (403)."},
        {"piston html", [&] { return service.runViaPiston("html", "python", server.baseUrl()); }, "Piston Error: "},
        {"piston closed port", [&] { return service.runViaPiston("x", "python", closed); }, "Piston Error: "},
        {"piston invalid url", [&] { return service.runViaPiston("x", "python", "not a url"); }, "Piston Error: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const CodeExecutionResult r = awaitRun(c.call());
        EXPECT_TRUE(r.stderr_.startsWith(c.prefix)) << r.stderr_.toStdString();
        EXPECT_EQ(r.exitCode, -1);
        EXPECT_TRUE(r.isError);
        EXPECT_FALSE(r.executionTime.has_value());
        EXPECT_TRUE(r.stdout_.isEmpty());
    }
}

} // namespace
} // namespace code_runner_service_test
