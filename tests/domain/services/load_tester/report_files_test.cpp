#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "domain/services/load_tester/report_files.h"

namespace report_files_test {

using namespace loadtest;

namespace {
RunReport reportOf(QList<EndpointReport> endpoints, QString mode = "count", int iterations = 10, int rampUp = 0, int micros = 0) {
    return RunReport("App: Shop", QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)), micros, 12345, iterations, 4, rampUp,
                     std::move(mode), std::move(endpoints), {});
}

RunReport sample() {
    return reportOf({EndpointReport("Shop, Inc", "Au\"th", "Log|in", "POST", {10, 20, 30}, 2, 0, 1, {{200, 2}, {500, 1}}),
                     EndpointReport("Shop", "Cart", "Näme\rx", "GET", {}, 0, 2, 0, {{0, 2}})},
                    "duration", 30, 5, 250);
}
} // namespace

TEST(ReportFiles, CsvQuotesOnlyCommaQuoteAndLineFeed) {
    struct Case {
        QString in, out;
    } cases[] = {
        {"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""},
        {"cr\ronly", "cr\ronly"}, {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(_csvCell(c.in), c.out) << c.in.toStdString();
}

TEST(ReportFiles, DecimalsRoundHalvesAwayFromZero) {
    struct Case {
        double v;
        int d;
        const char *out;
    } cases[] = {{2.5, 0, "3"}, {0.25, 1, "0.3"}, {0.125, 2, "0.13"}, {33.333, 2, "33.33"}, {1.005, 2, "1.00"},
                 {99.9999, 2, "100.00"}, {0, 2, "0.00"}, {-0.25, 1, "-0.3"}, {-0.001, 2, "0.00"}, {12.345, 1, "12.3"}};
    for (const Case &c : cases) EXPECT_EQ(fixedDecimals(c.v, c.d), QString::fromLatin1(c.out)) << c.v;
}

TEST(ReportFiles, GoldenTexts) {
    const RunReport r = sample();
    EXPECT_EQ(reportToCsv(r).toStdString(),
              "app,group,request,method,count,ok,network_fail,assert_fail,error_rate_pct,min_ms,avg_ms,p50_ms,p90_ms,p95_ms,p99_ms,max_ms\n"
              "\"Shop, Inc\",\"Au\"\"th\",Log|in,POST,3,2,0,1,33.33,10,20,20,30,30,30,30\n"
              "Shop,Cart,Näme\rx,GET,2,0,2,0,100.00,0,0,0,0,0,0,0\n"
              "\n"
              "TOTAL,,,,5,2,2,1,60.00,10,20,20,30,30,30,30\n");
    EXPECT_EQ(reportToMarkdown(r).toStdString(), R"md(# Load Test Report — App: Shop

- **Started:** 2026-03-04 05:06:07.089250
- **Duration:** 12.35 s
- **Mode:** Duration (30s target)
- **Concurrent users:** 4 (ramp-up 5s)

## Summary

| Metric | Value |
| --- | --- |
| Total requests | 5 |
| Successes | 2 |
| Failures | 3 (2 network, 1 assertion) |
| Error rate | 60.00 % |
| Throughput | 0.4 req/s |
| Latency min / avg | 10 / 20 ms |
| Latency p50 / p90 / p95 / p99 | 20 / 30 / 30 / 30 ms |
| Latency max | 30 ms |

## Per-endpoint

| Request | Method | Count | OK | Fail | Err % | Avg | p95 | Max |
| --- | --- | --- | --- | --- | --- | --- | --- | --- |
| Log|in | POST | 3 | 2 | 1 | 33.3 | 20 | 30 | 30 |
| Näme)md" "\r" R"md(x | GET | 2 | 0 | 2 | 100.0 | 0 | 0 | 0 |

## Status codes

| Code | Count |
| --- | --- |
| no response | 2 |
| 200 | 2 |
| 500 | 1 |
)md");
}

TEST(ReportFiles, AReportWithoutEndpoints) {
    const RunReport r = reportOf({});
    EXPECT_EQ(reportToCsv(r).toStdString(),
              "app,group,request,method,count,ok,network_fail,assert_fail,error_rate_pct,min_ms,avg_ms,p50_ms,p90_ms,p95_ms,p99_ms,max_ms\n"
              "\n"
              "TOTAL,,,,0,0,0,0,0.00,0,0,0,0,0,0,0\n");
    const std::string md = reportToMarkdown(r).toStdString();
    EXPECT_NE(md.find("- **Started:** 2026-03-04 05:06:07.089\n- **Duration:** 12.35 s\n- **Mode:** Fixed iterations\n"
                      "- **Concurrent users:** 4\n\n"),
              std::string::npos);
    EXPECT_NE(md.find("| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n\n## Status codes\n\n_No responses received._\n"),
              std::string::npos);
    EXPECT_TRUE(md.ends_with("_No responses received._\n"));
}

TEST(ReportFiles, JsonIsTwoSpaceWithoutFinalLineFeed) {
    const QString json = reportToJson(reportOf({EndpointReport("Äpp", "G", "S", "GET", {}, 0, 0, 0, {})}));
    EXPECT_TRUE(json.startsWith("{\n  \"label\": \"App: Shop\",\n  \"startedAt\": \"2026-03-04T05:06:07.089\",\n"));
    EXPECT_TRUE(json.contains("\"app\": \"Äpp\""));
    EXPECT_TRUE(json.contains("\"statusCodes\": {}"));
    EXPECT_TRUE(json.endsWith("\n}"));
    EXPECT_EQ(Json::parse(json.toStdString()), reportOf({EndpointReport("Äpp", "G", "S", "GET", {}, 0, 0, 0, {})}).toJson());
}

// The files read back in the tools a user opens them with.
TEST(ReportFiles, CsvReadsBackInPythonsCsvModule) {
    QTemporaryDir dir;
    const QString path = dir.filePath("r.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Without the lone carriage return of sample(): it stays unquoted, as the rule says, and a
    // csv reader ends the row there.
    f.write(reportToCsv(reportOf({EndpointReport("Shop, Inc", "Au\"th", "Log|in", "POST", {10, 20, 30}, 2, 0, 1, {}),
                                  EndpointReport("Shop", "Cart", "Näme\nx", "GET", {}, 0, 2, 0, {})}))
                .toUtf8());
    f.close();
    QProcess p;
    p.start("/usr/bin/python3", {"-c", "import csv,json,sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))))", path});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const Json rows = Json::parse(p.readAllStandardOutput().toStdString());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1][0], "Shop, Inc");
    EXPECT_EQ(rows[1][1], "Au\"th");
    EXPECT_EQ(rows[1][8], "33.33");
    EXPECT_EQ(rows[2][2], "Näme\nx");
    EXPECT_EQ(rows[2][8], "100.00");
    EXPECT_EQ(rows[3].size(), 0u);
    EXPECT_EQ(rows[4][0], "TOTAL");
    EXPECT_EQ(rows[4][4], "5");
}

} // namespace report_files_test
