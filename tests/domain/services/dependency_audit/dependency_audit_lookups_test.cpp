#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "domain/services/dependency_audit/dependency_audit_service.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"

namespace dependency_audit_lookups_test {

namespace {

using testawait::await;

// One fake for every service: the registries and OSV answer from maps filled by the test.
// It notes, per request, how many were in flight (arrived and not yet counted as done by
// the caller's progress).
struct Fakes {
    QHash<QString, HttpAnswer> byPath; // decoded path → answer
    std::function<HttpAnswer(const HttpExchange &)> osvBatch;
    int done = 0;     // progress reports seen
    int arrived = 0;
    int maxInFlight = 0;
    QList<int> doneAtArrival;
    QList<qint64> arrivalMs;
    QElapsedTimer clock;
    LoopbackHttpServer server{[this](const HttpExchange &ex) {
        if (!clock.isValid()) clock.start();
        arrivalMs << clock.elapsed();
        ++arrived;
        maxInFlight = std::max(maxInFlight, arrived - done);
        doneAtArrival << done;
        if (ex.path == "/v1/querybatch" && osvBatch) return osvBatch(ex);
        return byPath.value(ex.path, HttpAnswer{404, "{}"});
    }};

    DependencyAuditEndpoints endpoints(int timeoutMs = 20000) const {
        DependencyAuditEndpoints e;
        e.npm = e.packagist = e.pub = e.osv = server.baseUrl();
        e.timeoutMs = timeoutMs;
        return e;
    }
};

DependencyPtr dep(const QString &name, PkgEcosystem e = PkgEcosystem::npm, const QString &installed = "1.0.0", bool dev = false) {
    return std::make_shared<Dependency>(name, "^" + installed, installed, dev, e);
}

QByteArray npmAnswer(const char *latest) { return QByteArray(R"({"name":"x","dist-tags":{"latest":")") + latest + R"("}})"; }

TEST(DependencyAuditRegistry, RequestShapesAndNameEncoding) {
    Fakes f;
    f.byPath["/@scope/name"] = {200, npmAnswer("2.1.0")};
    f.byPath["/p2/vendor/package.json"] = {200, R"({"packages":{"vendor/package":[{"version":"v3.0.0"}]}})"};
    f.byPath["/api/packages/http"] = {200, R"({"latest":{"version":"1.2.2"}})"};
    DependencyAuditService service(f.endpoints());
    EXPECT_EQ(await(service.latestVersion("@scope/name", PkgEcosystem::npm)), "2.1.0");
    EXPECT_EQ(await(service.latestVersion("vendor/package", PkgEcosystem::composer)), "3.0.0");
    EXPECT_EQ(await(service.latestVersion("http", PkgEcosystem::pub)), "1.2.2");
    (void)await(service.latestVersion("ven dor/pa#ck?/x", PkgEcosystem::composer));
    (void)await(service.latestVersion("a/../b", PkgEcosystem::pub));
    const auto reqs = f.server.requests();
    ASSERT_EQ(reqs.size(), 5);
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].rawTarget, "/%40scope%2Fname");
    EXPECT_EQ(reqs[0].header("Accept"), "application/vnd.npm.install-v1+json");
    EXPECT_EQ(reqs[1].rawTarget, "/p2/vendor/package.json");
    EXPECT_FALSE(reqs[1].hasHeader("Accept") && reqs[1].header("Accept").contains("npm"));
    EXPECT_EQ(reqs[2].rawTarget, "/api/packages/http");
    EXPECT_EQ(reqs[3].rawTarget, "/p2/ven%20dor/pa%23ck%3F%2Fx.json");
    EXPECT_EQ(reqs[4].rawTarget, "/api/packages/a%2F..%2Fb");
}

TEST(DependencyAuditRegistry, AnswersWithoutAVersionLeaveLatestEmpty) {
    struct Case {
        const char *what;
        PkgEcosystem ecosystem;
        HttpAnswer answer;
        QString expected;
    } cases[] = {
        {"npm 404", PkgEcosystem::npm, {404, npmAnswer("9.9.9")}, ""},
        {"npm 500", PkgEcosystem::npm, {500, npmAnswer("9.9.9")}, ""},
        {"npm without dist-tags", PkgEcosystem::npm, {200, R"({"versions":{}})"}, ""},
        {"npm latest not a text", PkgEcosystem::npm, {200, R"({"dist-tags":{"latest":5}})"}, ""},
        {"npm not JSON", PkgEcosystem::npm, {200, "<html>"}, ""},
        {"npm a list", PkgEcosystem::npm, {200, "[]"}, ""},
        {"npm silent past the time-out", PkgEcosystem::npm, {200, npmAnswer("9.9.9"), "application/json", true}, ""},
        {"pub without latest", PkgEcosystem::pub, {200, R"({"name":"x"})"}, ""},
        {"composer: dev and pre-releases skipped, v removed", PkgEcosystem::composer,
         {200, R"({"packages":{"a/b":[{"version":"dev-main"},{"version":"v2.0.0-RC1"},{},{"version":"v1.9.3"},{"version":"1.9.2"}],"a/c":[{"version":"9.0.0"}]}})"},
         "1.9.3"},
        {"composer: only unstable versions", PkgEcosystem::composer, {200, R"({"packages":{"a/b":[{"version":"dev-main"},{"version":"1.0.0-beta"}]}})"}, ""},
        {"composer: another package only", PkgEcosystem::composer, {200, R"({"packages":{"a/c":[{"version":"1.0.0"}]}})"}, ""},
        {"composer: packages not a list", PkgEcosystem::composer, {200, R"({"packages":{"a/b":{"version":"1.0.0"}}})"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Fakes f;
        const QString name = c.ecosystem == PkgEcosystem::composer ? "a/b" : "x";
        f.server.setHandler([&](const HttpExchange &) { return c.answer; });
        DependencyAuditService service(f.endpoints(400));
        const DependencyList deps{dep(name, c.ecosystem)};
        deps[0]->latest = "stale";
        QList<std::pair<int, int>> progress;
        await(service.fillLatest(deps, [&](int done, int total) { progress << std::pair{done, total}; }), 10000);
        EXPECT_EQ(deps[0]->latest, c.expected);
        EXPECT_EQ(progress, (QList<std::pair<int, int>>{{1, 1}}));
    }
}

TEST(DependencyAuditRegistry, LookupsRunInGroupsOfEight) {
    Fakes f;
    DependencyList deps;
    for (int i = 0; i < 21; ++i) {
        const QString name = QStringLiteral("p%1").arg(i, 2, 10, QChar('0'));
        deps << dep(name);
        // Answers that take a while, the later ones of a group sooner, so finishing order differs.
        HttpAnswer a{200, npmAnswer(qPrintable(QStringLiteral("2.0.%1").arg(i)))};
        a.delayMs = 20 + 10 * (7 - i % 8);
        f.byPath["/" + name] = a;
    }
    DependencyAuditService service(f.endpoints());
    QList<int> counts;
    QStringList finished;
    await(service.fillLatest(deps, [&](int done, int total) {
        f.done = done;
        counts << done;
        EXPECT_EQ(total, 21);
    }));
    QList<int> expectedCounts;
    for (int i = 1; i <= 21; ++i) expectedCounts << i;
    EXPECT_EQ(counts, expectedCounts);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(deps[i]->latest, QStringLiteral("2.0.%1").arg(i));
    // Each request of group g arrived only once every lookup of the groups before had ended.
    const auto reqs = f.server.requests();
    ASSERT_EQ(reqs.size(), 21);
    for (int r = 0; r < reqs.size(); ++r) {
        const int index = reqs[r].path.mid(2).toInt();
        EXPECT_GE(f.doneAtArrival[r], index / 8 * 8) << reqs[r].path.toStdString();
        EXPECT_LT(f.doneAtArrival[r], index / 8 * 8 + 8) << reqs[r].path.toStdString();
    }
    EXPECT_LE(f.maxInFlight, 8);
    EXPECT_GE(f.maxInFlight, 2);
}

// --- OSV ---

QByteArray osvResults(const QList<QStringList> &idsPerQuery) {
    Json results = Json::array();
    for (const auto &ids : idsPerQuery) {
        Json vulns = Json::array();
        for (const auto &id : ids) vulns.push_back(Json{{"id", id.toStdString()}, {"modified", "2024-01-01T00:00:00Z"}});
        results.push_back(ids.isEmpty() ? Json::object() : Json{{"vulns", vulns}});
    }
    return QByteArray::fromStdString(Json{{"results", results}}.dump());
}

int queryCount(const HttpExchange &ex) { return int(Json::parse(ex.body.toStdString())["queries"].size()); }

TEST(DependencyAuditOsv, BatchBodyAndSequentialChunks) {
    Fakes f;
    DependencyList deps;
    for (int i = 0; i < 250; ++i) deps << dep(QStringLiteral("n%1").arg(i));
    deps.insert(3, dep("no-version", PkgEcosystem::npm, ""));
    deps << dep("vendor/pkg", PkgEcosystem::composer, "2.0.0") << dep("http", PkgEcosystem::pub, "1.0.0", true);
    int batches = 0;
    f.osvBatch = [&](const HttpExchange &ex) {
        ++batches;
        HttpAnswer a{200, osvResults({})};
        a.delayMs = 30;
        if (batches == 1) a.body = osvResults({{"GHSA-aaaa"}, {}, {"CVE-1"}}); // shorter than its chunk
        if (batches == 2) a.status = 500, a.body = osvResults({{"X-1"}}); // skipped
        if (batches == 3) {
            QList<QStringList> ids(queryCount(ex));
            ids[ids.size() - 1] = {"PUB-1"};
            a.body = osvResults(ids);
        }
        return a;
    };
    f.byPath["/v1/vulns/GHSA-aaaa"] = {200, R"({"summary":"s","database_specific":{"severity":"LOW"}})"};
    f.byPath["/v1/vulns/CVE-1"] = {200, R"({"details":"d","severity":[{"score":"CVSS:3.1/AV:N/9.1"}]})"};
    f.byPath["/v1/vulns/PUB-1"] = {200, R"({"summary":"p","affected":[{"ranges":[{"events":[{"fixed":"1.0.2"}]}]}]})"};
    DependencyAuditService service(f.endpoints());
    await(service.fillVulnerabilities(deps));

    QList<HttpExchange> posts;
    QList<qint64> postMs;
    const auto all = f.server.requests();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].method == "POST") posts << all[i], postMs << f.arrivalMs[i];
    ASSERT_EQ(posts.size(), 3);
    EXPECT_EQ(std::vector<int>({queryCount(posts[0]), queryCount(posts[1]), queryCount(posts[2])}), std::vector<int>({100, 100, 52}));
    for (const auto &p : posts) EXPECT_EQ(p.header("Content-Type"), "application/json");
    const Json first = Json::parse(posts[0].body.toStdString());
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first["queries"][0], Json::parse(R"({"version":"1.0.0","package":{"name":"n0","ecosystem":"npm"}})"));
    for (const auto &p : posts) EXPECT_FALSE(p.body.contains("no-version")); // a dependency without a version is not sent
    const Json last = Json::parse(posts[2].body.toStdString());
    EXPECT_EQ(last["queries"][50], Json::parse(R"({"version":"2.0.0","package":{"name":"vendor/pkg","ecosystem":"Packagist"}})"));
    EXPECT_EQ(last["queries"][51]["package"]["ecosystem"], "Pub");
    // One batch after the other: each answer takes 30 ms, so no batch arrives sooner after the last.
    EXPECT_GE(postMs[1] - postMs[0], 25);
    EXPECT_GE(postMs[2] - postMs[1], 25);

    auto summaryOf = [](const DependencyPtr &d) {
        QStringList out;
        for (const auto &v : d->vulns) out << v.id + u'/' + v.severity + u'/' + v.fixedIn;
        return out.join(u',');
    };
    EXPECT_EQ(summaryOf(deps[0]), "GHSA-aaaa/LOW/");
    EXPECT_EQ(summaryOf(deps[1]), "");
    EXPECT_EQ(summaryOf(deps[2]), "CVE-1/CRITICAL/");
    EXPECT_EQ(summaryOf(deps[3]), ""); // no installed version
    EXPECT_EQ(summaryOf(deps.last()), "PUB-1//1.0.2");
    int vulnerable = 0;
    for (const auto &d : deps) vulnerable += d->vulnerable();
    EXPECT_EQ(vulnerable, 3);
}

TEST(DependencyAuditOsv, SixtyDetailsAtMostAndRankOrder) {
    Fakes f;
    // Two dependencies of one name (runtime and development) share a record.
    const DependencyList deps{dep("a"), dep("b"), dep("b", PkgEcosystem::npm, "1.0.0", true), dep("c", PkgEcosystem::npm, "")};
    QStringList manyIds;
    for (int i = 0; i < 66; ++i) manyIds << QStringLiteral("OSV-%1").arg(i, 2, 10, QChar('0'));
    f.osvBatch = [&](const HttpExchange &) { return HttpAnswer{200, osvResults({{"LOW-1", "CRIT-1", "NONE-1", "HIGH-1"}, manyIds, manyIds})}; };
    f.byPath["/v1/vulns/LOW-1"] = {200, R"({"summary":"l","database_specific":{"severity":"low"}})"};
    f.byPath["/v1/vulns/CRIT-1"] = {200, R"({"summary":"c","database_specific":{"severity":"critical"}})"};
    f.byPath["/v1/vulns/HIGH-1"] = {200, R"({"summary":"h","database_specific":{"severity":"HIGH"}})"};
    f.byPath["/v1/vulns/NONE-1"] = {404, "{}"};
    for (const auto &id : manyIds) f.byPath["/v1/vulns/" + id] = {200, R"({"summary":"m"})"};
    DependencyAuditService service(f.endpoints());
    deps[0]->latest = "2.0.0";
    await(service.fillVulnerabilities(deps));

    int detailGets = 0;
    for (const auto &r : f.server.requests()) detailGets += r.method == "GET";
    EXPECT_EQ(detailGets, 60);
    QStringList order;
    for (const auto &v : deps[0]->vulns) order << v.id + u':' + v.summary;
    EXPECT_EQ(order, (QStringList{"CRIT-1:c", "HIGH-1:h", "LOW-1:l", "NONE-1:Detail tidak terbaca"}));
    // 70 distinct ids: the first 60 are fetched, OSV-56 to OSV-65 are past them.
    ASSERT_EQ(deps[1]->vulns.size(), 66);
    int placeholders = 0;
    for (const auto &v : deps[1]->vulns) placeholders += v.summary == "Detail tidak terbaca";
    EXPECT_EQ(placeholders, 10);
    EXPECT_EQ(deps[1]->vulns.last().id, "OSV-65");
    EXPECT_EQ(deps[1]->vulns.last().summary, "Detail tidak terbaca");
    EXPECT_EQ(deps[1]->vulns.first().summary, "m");
    EXPECT_EQ(deps[2]->vulns.size(), 66);
    EXPECT_TRUE(deps[3]->vulns.isEmpty());
    EXPECT_EQ(deps[0]->latest, "2.0.0");
}

TEST(DependencyAuditOsv, AFailedBatchFailsAndKeepsWhatWasSet) {
    struct Case {
        const char *what;
        HttpAnswer answer;
        int timeoutMs;
    } cases[] = {
        {"connection closed", [] { HttpAnswer a; a.closeWithoutAnswer = true; return a; }(), 20000},
        {"not JSON", {200, "<html>"}, 20000},
        {"results not a list", {200, R"({"results":{}})"}, 20000},
        {"silent past the time-out", {200, "{}", "application/json", true}, 300},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Fakes f;
        f.osvBatch = [&](const HttpExchange &) { return c.answer; };
        DependencyAuditService service(f.endpoints(c.timeoutMs));
        const DependencyList deps{dep("a")};
        deps[0]->latest = "3.0.0";
        deps[0]->vulns = {{"OLD", "kept", "", ""}};
        EXPECT_FALSE(testawait::failureOf(service.fillVulnerabilities(deps), 10000).isEmpty());
        EXPECT_EQ(deps[0]->latest, "3.0.0");
        ASSERT_EQ(deps[0]->vulns.size(), 1);
        EXPECT_EQ(deps[0]->vulns[0].id, "OLD");
    }
}

TEST(DependencyAuditOsv, DetailReadsNothingFromBadAnswers) {
    Fakes f;
    f.byPath["/v1/vulns/GOOD"] = {200, R"({"summary":"ok"})"};
    f.byPath["/v1/vulns/TEXT"] = {200, "nope"};
    f.byPath["/v1/vulns/KIND"] = {200, R"({"affected":[{"ranges":[{"events":[3]}]}]})"};
    DependencyAuditService service(f.endpoints());
    EXPECT_EQ(await(service._vulnDetail("GOOD"))->summary, "ok");
    for (const char *id : {"MISSING", "TEXT", "KIND"}) EXPECT_FALSE(await(service._vulnDetail(id))) << id;
}

} // namespace

} // namespace dependency_audit_lookups_test
