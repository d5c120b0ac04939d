// Runs against the harness's httpbin: the engine's counting, extraction, checks and the
// client's request shapes, redirects, schemes and limits, with real requests on loopback.
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/services/load_tester/load_test_engine.h"
#include "domain/services/load_tester/load_test_http_client.h"
#include "presentation/screens/load_tester/load_tester_screen_state.h"
#include "support/await.h"
#include "support/test_env.h"

namespace load_tester_runs_test {

using namespace loadtest;

namespace {
struct StepSpec {
    QString method = "GET";
    QString url;
    QString headers = {};
    QString body = {};
    QString extract = {};
    QString expect = {};
    QString contains = {};
};

StepPtr makeStep(const StepSpec &spec, int n) {
    auto s = std::make_shared<Step>(QString("S%1").arg(n), spec.method);
    s->url.setText(spec.url);
    s->headers.setText(spec.headers);
    s->body.setText(spec.body);
    s->extract.setText(spec.extract);
    s->expectStatus.setText(spec.expect);
    s->contains.setText(spec.contains);
    return s;
}

ProjectPtr app(const QString &name, const QString &vars, const QList<StepSpec> &steps) {
    auto p = std::make_shared<Project>(name, vars);
    auto g = std::make_shared<Group>("G");
    int n = 0;
    for (const auto &spec : steps) g->steps << makeStep(spec, ++n);
    p->groups << g;
    return p;
}

StepPtr stepOf(const ProjectPtr &p, int i) { return p->groups[0]->steps[i]; }

class LoadTesterRunsTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        const auto server = testenv::server("HTTPBIN");
        if (!server) {
            if (testenv::onCi()) FAIL() << "test server HTTPBIN is not running";
            GTEST_SKIP() << "test server HTTPBIN is not running";
        }
        base = QString("http://%1:%2").arg(server->host).arg(server->port);
        state = LoadTesterScreenState::create();
    }
    void TearDown() override { HttpClient::runDefaults() = HttpClient::Options{}; }

    // Runs the selected app (or the given scope) to its end.
    void run(int iterations, int concurrency, const QString &scope = "app") {
        state->_iterations = iterations;
        state->_concurrency = concurrency;
        state->_scope = scope;
        QSignalSpy finished(state.get(), &LoadTesterScreenState::runFinished);
        state->_runScoped();
        ASSERT_TRUE(state->_running);
        ASSERT_TRUE(finished.wait(60000));
        EXPECT_FALSE(state->_running);
        ASSERT_TRUE(state->_report);
    }
    ProjectPtr only(const QList<StepSpec> &steps, const QString &vars = {}) {
        state->_projects = {app("App", vars, steps)};
        state->_selected = 0;
        return state->_projects[0];
    }

    // The echo of one request a step makes, sent through the run's client.
    Json echoOf(const StepSpec &spec, const VarMap &vars = {}) {
        const StepPtr step = makeStep(spec, 1);
        const StepRequest built = buildRequest(*step, vars);
        EXPECT_FALSE(built.unusableUrl || built.refused);
        HttpClient client(HttpClient::Options{});
        std::optional<HttpResult> result;
        client.send(built.request, [&](HttpResult r) { result = std::move(r); });
        EXPECT_TRUE(testawait::spinUntil([&] { return result.has_value(); }, 10000));
        if (!result || !result->received) return Json();
        return Json::parse(result->body.toStdString(), nullptr, false);
    }

    QString base;
    std::shared_ptr<LoadTesterScreenState> state;
};
} // namespace

TEST_F(LoadTesterRunsTest, ATokenFromTheLoginIsSentByTheNextStep) {
    struct Case {
        QString loginMethod, loginUrl;
        QString expectedAuthorization;
    } cases[] = {
        {"POST", "{{base}}/anything", "Bearer tok-42"},
        // An HTML answer extracts nothing: the placeholder goes out as written.
        {"GET", "{{base}}/html", "Bearer {{token}}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.loginUrl.toStdString());
        const ProjectPtr p = only({{.method = c.loginMethod, .url = c.loginUrl, .body = R"({"token": "tok-42"})", .extract = "token = json.token"},
                                   {.url = "{{base}}/anything", .headers = "Authorization: Bearer {{token}}",
                                    .contains = QString("\"Authorization\":\"%1\"").arg(c.expectedAuthorization)}},
                                  "base = " + base);
        run(3, 2);
        EXPECT_EQ(stepOf(p, 0)->ok, 3);
        EXPECT_EQ(stepOf(p, 1)->ok, 3);
        EXPECT_EQ(state->_done, 6);
        EXPECT_EQ(state->_timeline.size(), 6);
        EXPECT_EQ(state->_report->label(), AppStrings::of("loadtest_app_prefix") + ": App");
    }
}

TEST_F(LoadTesterRunsTest, CountModeSharesThePassesAmongTheUsers) {
    struct Case {
        int iterations, concurrency;
    } cases[] = {{10, 50}, {50, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.iterations);
        const ProjectPtr p = only({{.url = base + "/get"}, {.method = "HEAD", .url = base + "/get"}});
        run(c.iterations, c.concurrency);
        EXPECT_EQ(state->_total, c.iterations * 2);
        EXPECT_EQ(stepOf(p, 0)->ok, c.iterations);
        EXPECT_EQ(stepOf(p, 1)->ok, c.iterations);
        EXPECT_EQ(state->_report->totalReq(), c.iterations * 2);
        EXPECT_EQ(state->_report->concurrency(), c.concurrency);
    }
}

TEST_F(LoadTesterRunsTest, ADurationRunLastsItsDuration) {
    const ProjectPtr p = only({{.url = base + "/get"}});
    state->_mode = "duration";
    state->_duration = 1;
    QElapsedTimer clock;
    clock.start();
    run(50, 3);
    EXPECT_EQ(state->_total, 1);
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_GT(stepOf(p, 0)->ok, 0);
    EXPECT_EQ(state->_report->iterations(), 1) << "the duration in seconds";
    EXPECT_EQ(state->_report->mode(), "duration");
    EXPECT_GE(state->_report->durationMs(), 1000);
}

TEST_F(LoadTesterRunsTest, StopEndsTheRunAndANewOneWaitsForTheStoppedOne) {
    const ProjectPtr p = only({{.url = base + "/delay/1"}, {.url = base + "/get"}});
    state->_iterations = 100;
    state->_concurrency = 2;
    QSignalSpy finished(state.get(), &LoadTesterScreenState::runFinished);
    state->_runScoped();
    ASSERT_TRUE(state->_running);
    testawait::spinUntil([] { return false; }, 300);
    state->stop();
    EXPECT_FALSE(state->_running);
    EXPECT_FALSE(state->_startRun({RunEntry{p->groups, {}}}, "again")) << "requests of the stopped run are in flight";
    ASSERT_TRUE(finished.wait(15000));
    ASSERT_TRUE(state->_report);
    ASSERT_EQ(state->_report->endpoints().size(), 1) << "only steps with counted requests";
    EXPECT_EQ(state->_report->endpoints()[0].name(), "S1");
    EXPECT_EQ(state->_report->totalReq(), 2);
    EXPECT_FALSE(state->_running);
    state->_iterations = 1;
    EXPECT_TRUE(state->_startRun({RunEntry{{p->groups[0]}, {}}}, "again"));
    ASSERT_TRUE(finished.wait(15000));
}

TEST_F(LoadTesterRunsTest, StatusChecksRedirectsAndContains) {
    const ProjectPtr p = only({
        {.url = base + "/status/204"},
        {.url = base + "/status/404", .expect = "2xx, 404"},
        {.url = base + "/status/404"},
        {.url = base + "/status/500", .expect = "2xx, 404"},
        {.url = base + "/redirect/5"},
        {.url = base + "/redirect/6"},
        {.url = base + "/get", .contains = "  \"url\"  "},
        {.url = base + "/get", .contains = "no such text"},
    });
    run(1, 1);
    struct Expect {
        int ok, networkFail, assertFail, status;
    } expected[] = {{1, 0, 0, 204}, {1, 0, 0, 404}, {0, 0, 1, 404}, {0, 0, 1, 500},
                    {1, 0, 0, 200}, {0, 1, 0, 0},   {1, 0, 0, 200}, {0, 0, 1, 200}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const StepPtr s = stepOf(p, i);
        EXPECT_EQ(QList<int>({s->ok, s->networkFail, s->assertFail}), QList<int>({expected[i].ok, expected[i].networkFail, expected[i].assertFail}));
        EXPECT_EQ(s->statusCodes, StatusCounts({{expected[i].status, 1}}));
        EXPECT_EQ(s->latencies.size(), 1);
    }
}

TEST_F(LoadTesterRunsTest, ARequestPastTheLimitIsANetworkFailureWithItsLatency) {
    HttpClient::runDefaults().requestLimitMs = 1000;
    const ProjectPtr p = only({{.url = base + "/delay/3"}});
    run(1, 1);
    const StepPtr s = stepOf(p, 0);
    EXPECT_EQ(s->networkFail, 1);
    EXPECT_EQ(s->statusCodes, StatusCounts({{0, 1}}));
    ASSERT_EQ(s->latencies.size(), 1);
    EXPECT_GE(s->latencies[0], 900);
    EXPECT_LT(s->latencies[0], 2900);
    EXPECT_EQ(state->_timeline.size(), 1);
}

TEST_F(LoadTesterRunsTest, RequestShapes) {
    const auto header = [](const Json &echo, const char *name) {
        const auto it = echo["headers"].find(name);
        return it == echo["headers"].end() ? QString("<none>") : QString::fromStdString(it->get<std::string>());
    };
    const auto text = [](const Json &echo, const char *key) { return QString::fromStdString(echo[key].get<std::string>()); };

    const Json blankPost = echoOf({.method = "POST", .url = base + "/anything", .body = "  \n "});
    EXPECT_EQ(text(blankPost, "method"), "POST");
    EXPECT_EQ(text(blankPost, "data"), "");
    EXPECT_EQ(header(blankPost, "Content-Type"), "<none>");

    const Json getWithBody = echoOf({.url = base + "/anything", .body = R"({"a": 1})"});
    EXPECT_EQ(text(getWithBody, "method"), "GET");
    EXPECT_EQ(text(getWithBody, "data"), "");
    EXPECT_EQ(header(getWithBody, "Content-Type"), "application/json");

    const Json put = echoOf({.method = "PUT", .url = base + "/anything", .body = R"({"a": "{{v}}"})"}, {{"v", "é"}});
    EXPECT_EQ(text(put, "method"), "PUT");
    EXPECT_EQ(text(put, "data"), QString::fromUtf8(R"({"a": "é"})"));
    EXPECT_EQ(header(put, "Content-Type"), "application/json");

    EXPECT_EQ(text(echoOf({.method = "OPTIONS", .url = base + "/anything"}), "method"), "GET");
    EXPECT_EQ(text(echoOf({.method = "get", .url = base + "/anything"}), "method"), "GET");
    EXPECT_EQ(text(echoOf({.method = "DELETE", .url = base + "/anything"}), "method"), "DELETE");

    const Json typed = echoOf({.method = "POST", .url = base + "/anything", .headers = "content-type: text/plain", .body = "hi"});
    EXPECT_EQ(header(typed, "Content-Type"), "text/plain");
    EXPECT_EQ(text(typed, "data"), "hi");
}

TEST_F(LoadTesterRunsTest, UnusableUrlsAndOtherSchemesSendNothing) {
    const ProjectPtr p = only({
        {.url = "127.0.0.1/get"},
        {.url = "file:///etc/passwd", .contains = "root"},
        {.url = "ftp://127.0.0.1/", .contains = ""},
        {.url = base + "/redirect-to?url=file:///etc/passwd", .contains = "root"},
    });
    run(1, 1);
    const StepPtr schemeless = stepOf(p, 0);
    EXPECT_EQ(schemeless->networkFail, 1);
    EXPECT_EQ(schemeless->statusCodes, StatusCounts({{0, 1}}));
    EXPECT_TRUE(schemeless->latencies.isEmpty());
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stepOf(p, i)->networkFail, 1);
        EXPECT_EQ(stepOf(p, i)->ok + stepOf(p, i)->assertFail, 0);
        EXPECT_EQ(stepOf(p, i)->latencies.size(), 1);
    }
    EXPECT_EQ(state->_done, 3) << "the scheme-less URL adds no _done";
    EXPECT_EQ(state->_timeline.size(), 3);
}

TEST_F(LoadTesterRunsTest, AnExtractedLineBreakNeverAddsAHeader) {
    const ProjectPtr p = only({{.method = "POST", .url = base + "/anything", .body = R"({"v": "a\r\nX-Injected: 1"})", .extract = "v = json.v"},
                               {.url = base + "/anything", .headers = "X-Val: {{v}}"},
                               {.url = base + "/anything", .contains = "X-Injected"}});
    run(1, 1);
    EXPECT_EQ(stepOf(p, 0)->ok, 1);
    EXPECT_EQ(stepOf(p, 1)->networkFail, 1);
    EXPECT_EQ(stepOf(p, 1)->latencies.size(), 1);
    EXPECT_EQ(stepOf(p, 2)->assertFail, 1) << "no later request carries the header";
}

TEST_F(LoadTesterRunsTest, CredentialsStayWithTheirHostAcrossARedirect) {
    const auto other = testenv::server("HTTPBIN");
    ASSERT_TRUE(other.has_value());
    const QString elsewhere = QString("http://%1:%2/anything").arg(other->host, other->extra);
    const QString headers = "Authorization: Bearer secret-1\nCookie: c=secret-2\nX-Plain: seen";
    const ProjectPtr p = only({{.url = base + "/redirect-to?url=" + QUrl::toPercentEncoding(elsewhere), .headers = headers, .contains = "secret"},
                               {.url = base + "/redirect-to?url=" + QUrl::toPercentEncoding(elsewhere), .headers = headers, .contains = "seen"},
                               {.url = base + "/redirect-to?url=%2Fanything", .headers = headers, .contains = "secret-1"}});
    run(1, 1);
    EXPECT_EQ(stepOf(p, 0)->assertFail, 1) << "neither Authorization nor Cookie went to the other port";
    EXPECT_EQ(stepOf(p, 1)->ok, 1) << "the redirect was followed with the other headers";
    EXPECT_EQ(stepOf(p, 2)->ok, 1) << "the same host still gets them";
}

TEST_F(LoadTesterRunsTest, ScopesRunTheirAppsOnly) {
    state->_projects = {app("One", {}, {{.url = base + "/get"}}), app("Two", {}, {{.url = base + "/get"}, {.url = base + "/uuid"}})};
    state->_projects[1]->groups << std::make_shared<Group>("Second");
    state->_projects[1]->groups[1]->steps << makeStep({.url = base + "/get"}, 9);
    state->_selected = 1;
    run(2, 1, "feature:1");
    EXPECT_EQ(state->_report->label(), AppStrings::of("loadtest_feature_prefix") + ": Second");
    EXPECT_EQ(state->_report->endpoints().size(), 1);
    EXPECT_EQ(stepOf(state->_projects[0], 0)->latencies.size(), 0);

    run(2, 1, "app");
    EXPECT_EQ(stepOf(state->_projects[0], 0)->ok, 0) << "outside the scope";
    EXPECT_EQ(state->_projects[1]->groups[1]->steps[0]->ok, 2);
    EXPECT_EQ(state->_report->endpoints().size(), 3);

    run(2, 2, "all");
    EXPECT_EQ(state->_report->label(), AppStrings::of("loadtest_all_apps") + " (2)");
    QStringList apps;
    for (const auto &e : state->_report->endpoints()) apps << e.app();
    EXPECT_EQ(apps, QStringList({"One", "Two", "Two", "Two"}));
    EXPECT_EQ(state->_report->totalReq(), 8);
    EXPECT_EQ(state->_timeline.size(), 8);
}

TEST_F(LoadTesterRunsTest, ARunOutlivesItsScreen) {
    const ProjectPtr p = only({{.url = base + "/get"}});
    state->_iterations = 20;
    state->_concurrency = 4;
    state->_runScoped();
    ASSERT_TRUE(state->_running);
    std::weak_ptr<LoadTesterScreenState> alive = state;
    QSignalSpy changed(state.get(), &LoadTesterScreenState::changed);
    state->screenGone();
    state.reset();
    state = nullptr;
    ASSERT_FALSE(alive.expired()) << "the run holds the state";
    EXPECT_TRUE(testawait::spinUntil([&] { return alive.expired(); }, 15000)) << "released once the run ended";
    EXPECT_EQ(p->groups[0]->steps[0]->ok, 20) << "the run went on to its end";
    EXPECT_EQ(changed.count(), 0) << "nothing redrawn without the screen";
}

} // namespace load_tester_runs_test
