#include <gtest/gtest.h>

#include "domain/services/load_tester/load_test_engine.h"
#include "domain/services/load_tester/run_report.h"

namespace run_report_test {

using namespace loadtest;

namespace {
EndpointReport endpoint(QList<int> latencies, int ok, int networkFail, int assertFail, StatusCounts codes = {}) {
    return EndpointReport("App", "Group", "Step", "GET", std::move(latencies), ok, networkFail, assertFail, std::move(codes));
}

RunReport reportOf(QList<EndpointReport> endpoints, qint64 durationMs = 1000) {
    return RunReport("Run", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)), 0, durationMs, 10, 2, 0, "count", std::move(endpoints), {});
}

QList<int> figures(const LatencyFigures &f) { return {f.min, f.avg, f.p50, f.p90, f.p95, f.p99, f.max}; }
} // namespace

TEST(RunReportFigures, PercentileIsTheNearestRankWithoutInterpolation) {
    const QList<int> oneToTen{10, 1, 9, 2, 8, 3, 7, 4, 6, 5};
    struct Case {
        QList<int> values;
        int p, expected;
    } cases[] = {
        {oneToTen, 50, 6}, {oneToTen, 90, 9}, {oneToTen, 95, 10}, {oneToTen, 99, 10},
        {oneToTen, 0, 1},  {oneToTen, -5, 1}, {oneToTen, 100, 10}, {oneToTen, 150, 10},
        {{100, 200}, 50, 200}, {{}, 50, 0}, {{87}, 99, 87},
    };
    for (const Case &c : cases) EXPECT_EQ(percentileOf(c.values, c.p), c.expected) << c.p;
}

TEST(RunReportFigures, EndpointEdgeCases) {
    struct Case {
        const char *what;
        EndpointReport e;
        QList<int> latency;
        double errorRate;
        QString errorRateJson;
    } cases[] = {
        {"every URL unusable", endpoint({}, 0, 3, 0, {{0, 3}}), {0, 0, 0, 0, 0, 0, 0}, 100.0, "100.0"},
        {"one latency", endpoint({87}, 1, 0, 0, {{200, 1}}), {87, 87, 87, 87, 87, 87, 87}, 0.0, "0.0"},
        {"10, 11 and 12", endpoint({12, 10, 11}, 3, 0, 0), {10, 11, 11, 12, 12, 12, 12}, 0.0, "0.0"},
        {"10 and 11: avg rounds away from zero", endpoint({10, 11}, 2, 0, 0), {10, 11, 11, 11, 11, 11, 11}, 0.0, "0.0"},
        {"one failure in three", endpoint({1, 2, 3}, 2, 0, 1), {1, 2, 2, 3, 3, 3, 3}, 100.0 / 3, "33.33"},
        {"none in four", endpoint({5, 5, 5, 5}, 4, 0, 0), {5, 5, 5, 5, 5, 5, 5}, 0.0, "0.0"},
        {"nothing counted", endpoint({}, 0, 0, 0), {0, 0, 0, 0, 0, 0, 0}, 0.0, "0.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(figures(c.e.latency()), c.latency);
        EXPECT_DOUBLE_EQ(c.e.errorRatePct(), c.errorRate);
        EXPECT_EQ(c.e.toJson()["errorRatePct"].dump(), c.errorRateJson.toStdString());
    }
}

TEST(RunReportFigures, AReportWithoutEndpoints) {
    const RunReport r = reportOf({});
    EXPECT_EQ(r.totalReq(), 0);
    EXPECT_EQ(r.errorRatePct(), 0.0);
    EXPECT_EQ(r.throughput(), 0.0);
    EXPECT_EQ(figures(r.latency()), QList<int>({0, 0, 0, 0, 0, 0, 0}));
    const Json j = r.toJson();
    EXPECT_EQ(j["statusCodes"].dump(), "{}");
    EXPECT_EQ(j["endpoints"].dump(), "[]");
    EXPECT_EQ(j["summary"]["errorRatePct"].dump(), "0.0");
    EXPECT_EQ(j["summary"]["throughputReqPerSec"].dump(), "0.0");
}

TEST(RunReportFigures, TotalsThroughputAndStatusOrder) {
    const RunReport r = reportOf({endpoint({30, 10}, 1, 0, 1, {{500, 1}, {200, 1}}), endpoint({20}, 0, 1, 0, {{0, 1}}),
                                  endpoint({40, 50}, 2, 0, 0, {{200, 2}})},
                                 3000);
    EXPECT_EQ(r.totalReq(), 5);
    EXPECT_EQ(r.totalOk(), 3);
    EXPECT_EQ(r.totalFail(), 2);
    EXPECT_DOUBLE_EQ(r.throughput(), 5.0 / 3.0);
    EXPECT_EQ(r.allLatencies(), QList<int>({30, 10, 20, 40, 50}));
    EXPECT_EQ(figures(r.latency()), QList<int>({10, 30, 30, 50, 50, 50, 50}));
    const Json j = r.toJson();
    EXPECT_EQ(j["statusCodes"].dump(), R"({"0":1,"200":3,"500":1})") << "ascending for the run";
    EXPECT_EQ(j["endpoints"][0]["statusCodes"].dump(), R"({"500":1,"200":1})") << "first seen for an endpoint";
    EXPECT_EQ(j["summary"]["errorRatePct"].dump(), "40.0");
    EXPECT_EQ(j["summary"]["throughputReqPerSec"].dump(), "1.67");
    EXPECT_EQ(reportOf({endpoint({1}, 1, 0, 0)}, 0).throughput(), 0.0) << "durationMs 0";
    EXPECT_EQ(reportOf({endpoint({1, 1, 1}, 3, 0, 0)}, 800).toJson()["summary"]["throughputReqPerSec"].dump(), "3.75");
}

TEST(RunReportJson, KeysInOrder) {
    const Json j = reportOf({endpoint({5}, 1, 0, 0, {{200, 1}})}).toJson();
    const auto keys = [](const Json &o) {
        std::vector<std::string> out;
        for (auto it = o.begin(); it != o.end(); ++it) out.push_back(it.key());
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(keys(j), V({"label", "startedAt", "durationMs", "mode", "iterations", "concurrency", "rampUpSecs", "summary",
                          "statusCodes", "endpoints"}));
    EXPECT_EQ(keys(j["summary"]), V({"totalRequests", "successes", "failures", "networkErrors", "assertionFailures", "errorRatePct",
                                     "throughputReqPerSec", "latencyMs"}));
    EXPECT_EQ(keys(j["summary"]["latencyMs"]), V({"min", "avg", "p50", "p90", "p95", "p99", "max"}));
    EXPECT_EQ(keys(j["endpoints"][0]), V({"app", "group", "name", "method", "count", "ok", "networkFail", "assertFail",
                                          "errorRatePct", "latencyMs", "statusCodes"}));
    EXPECT_TRUE(j["durationMs"].is_number_integer());
    EXPECT_TRUE(j["summary"]["latencyMs"]["p50"].is_number_integer());
}

TEST(RunReportJson, StartedAtHasMicrosecondsOnlyWhenNotZero) {
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    struct Case {
        QDateTime at;
        int micros;
        QString expected;
    } cases[] = {
        {at, 0, "2026-03-04T05:06:07.089"},
        {at, 5, "2026-03-04T05:06:07.089005"},
        {at, 999, "2026-03-04T05:06:07.089999"},
        {QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)), 0, "2026-12-31T23:59:59.000"},
    };
    for (const Case &c : cases) {
        const RunReport r("R", c.at, c.micros, 1, 1, 1, 0, "count", {}, {});
        EXPECT_EQ(QString::fromStdString(r.toJson()["startedAt"].get<std::string>()), c.expected);
    }
}

TEST(RunTimeline, HoldsAtMostSixtyThousandPointsAndNeedsAStart) {
    LiveRun live;
    live._recordTimeline(5);
    EXPECT_TRUE(live._timeline.isEmpty()) << "no start time, no point";
    live.markStart();
    for (int i = 0; i < LiveRun::kTimelineLimit + 1; ++i) live._recordTimeline(i);
    EXPECT_EQ(live._timeline.size(), 60000);
    EXPECT_EQ(live._timeline.last().latencyMs, 59999);
    EXPECT_GE(live._timeline.last().elapsedMs, live._timeline.first().elapsedMs);
}

TEST(RunTimeline, EndpointsListOnlyStepsThatCountedARequest) {
    auto p = std::make_shared<Project>("");
    auto g = std::make_shared<Group>("G");
    auto counted = std::make_shared<Step>("");
    counted->networkFail = 1;
    counted->statusCodes = {{0, 1}};
    g->steps << std::make_shared<Step>("idle") << counted;
    p->groups << g;
    const QList<EndpointReport> endpoints = endpointsOf({p});
    ASSERT_EQ(endpoints.size(), 1);
    EXPECT_EQ(endpoints[0].app(), "App");
    EXPECT_EQ(endpoints[0].name(), "Request");
    EXPECT_EQ(endpoints[0].errorRatePct(), 100.0);
}

} // namespace run_report_test
