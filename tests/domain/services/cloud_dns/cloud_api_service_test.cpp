#include <gtest/gtest.h>

#include <QTcpServer>

#include "core/utils/async.h"
#include "domain/services/cloud_dns/cloud_api_service.h"
#include "support/dns_provider_fakes.h"

namespace cloud_api_service_test {

namespace {

using dnsfake::Fakes;
constexpr auto GD = CloudDnsProvider::godaddy;
constexpr auto CF = CloudDnsProvider::cloudflare;
constexpr auto HO = CloudDnsProvider::hostinger;

template <typename T> T awaited(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 10000)) << "timed out";
    return async::take(f);
}

template <typename T> QString failureOf(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 10000)) << "timed out";
    try {
        async::take(f);
    } catch (const AppException &e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

class CloudApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto kind : {GD, CF, HO}) {
            fakes.of(kind).domains = {dnsfake::sampleDomain(kind == CF ? QStringLiteral("z1") : QStringLiteral("1001"))};
        }
    }
    CloudApiService api() const { return CloudApiService(fakes.endpoints()); }
    DomainItem domainOf(CloudDnsProvider kind) {
        return {kind == CF ? QStringLiteral("z1") : QStringLiteral("1001"), QStringLiteral("shop.example"), QStringLiteral("ACTIVE"), "-"};
    }
    Fakes fakes;
};

// One row per provider and operation: what goes on the wire.
struct WireCase {
    const char *label;
    CloudDnsProvider kind;
    std::function<QFuture<void>(const CloudApiService &, const CloudProviderModel &, const DomainItem &)> run;
    QByteArray method;
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers; // besides Authorization
    QByteArray body;                              // exact bytes; empty: none
};

QFuture<void> asVoid(QFuture<QList<DomainItem>> f) { return f.then([](const QList<DomainItem> &) {}); }
QFuture<void> asVoid(QFuture<QList<DnsEntry>> f) { return f.then([](const QList<DnsEntry> &) {}); }

const DnsEntry kTxt{QStringLiteral("r5"), QStringLiteral("TXT"), QStringLiteral("shop"), QStringLiteral("v=spf1 -all"), 1};

} // namespace

TEST_F(CloudApiTest, EveryOperationSendsItsProvidersMethodPathHeadersAndBody) {
    const QByteArray json = "application/json";
    const QList<WireCase> cases = {
        {"godaddy domains", GD, [](auto &s, auto &a, auto &) { return asVoid(s.domains(a)); }, "GET", "/v1/domains", {{"Accept", json}}, {}},
        {"godaddy records", GD, [](auto &s, auto &a, auto &d) { return asVoid(s.records(a, d)); }, "GET", "/v1/domains/shop.example/records", {{"Accept", json}}, {}},
        {"godaddy add", GD, [](auto &s, auto &a, auto &d) { return s.addRecord(a, d, "203.0.113.7", "www", "A", 600); }, "PATCH",
         "/v1/domains/shop.example/records/A/www", {{"Content-Type", json}}, R"([{"data":"203.0.113.7","name":"www","ttl":600,"type":"A"}])"},
        {"godaddy edit keeps the path of the entry", GD, [](auto &s, auto &a, auto &d) { return s.editRecord(a, d, kTxt, "v=spf1 ~all", "api", 300, "TXT"); },
         "PUT", "/v1/domains/shop.example/records/TXT/shop", {{"Content-Type", json}}, R"([{"data":"v=spf1 ~all","name":"api","ttl":300,"type":"TXT"}])"},
        {"godaddy delete", GD, [](auto &s, auto &a, auto &d) { return s.deleteRecord(a, d, kTxt); }, "DELETE", "/v1/domains/shop.example/records/TXT/shop", {}, {}},
        {"cloudflare zones", CF, [](auto &s, auto &a, auto &) { return asVoid(s.domains(a)); }, "GET", "/client/v4/zones", {{"Content-Type", json}}, {}},
        {"cloudflare records", CF, [](auto &s, auto &a, auto &d) { return asVoid(s.records(a, d)); }, "GET", "/client/v4/zones/z1/dns_records", {{"Content-Type", json}}, {}},
        {"cloudflare add", CF, [](auto &s, auto &a, auto &d) { return s.addRecord(a, d, "edge.example.net", "cdn", "CNAME", 1); }, "POST",
         "/client/v4/zones/z1/dns_records", {{"Content-Type", json}}, R"({"type":"CNAME","name":"cdn","content":"edge.example.net","ttl":1})"},
        {"cloudflare edit", CF, [](auto &s, auto &a, auto &d) { return s.editRecord(a, d, kTxt, "v=spf1 ~all", "api", 300, "TXT"); }, "PATCH",
         "/client/v4/zones/z1/dns_records/r5", {{"Content-Type", json}}, R"({"type":"TXT","name":"api","content":"v=spf1 ~all","ttl":300})"},
        {"cloudflare delete", CF, [](auto &s, auto &a, auto &d) { return s.deleteRecord(a, d, kTxt); }, "DELETE", "/client/v4/zones/z1/dns_records/r5", {{"Content-Type", json}}, {}},
        {"hostinger domains", HO, [](auto &s, auto &a, auto &) { return asVoid(s.domains(a)); }, "GET", "/api/domains/v1/portfolio", {{"Accept", json}}, {}},
        {"hostinger records", HO, [](auto &s, auto &a, auto &d) { return asVoid(s.records(a, d)); }, "GET", "/api/dns/v1/zones/shop.example", {{"Accept", json}}, {}},
        {"hostinger add", HO, [](auto &s, auto &a, auto &d) { return s.addRecord(a, d, "203.0.113.7", "www", "A", 600); }, "PUT", "/api/dns/v1/zones/shop.example",
         {{"Content-Type", json}, {"Accept", json}}, R"({"overwrite":false,"zone":[{"name":"www","type":"A","ttl":600,"records":[{"content":"203.0.113.7"}]}]})"},
        {"hostinger edit keeps the entry's name", HO, [](auto &s, auto &a, auto &d) { return s.editRecord(a, d, kTxt, "v=spf1 ~all", "api", 300, "TXT"); }, "PUT",
         "/api/dns/v1/zones/shop.example", {{"Content-Type", json}, {"Accept", json}},
         R"({"overwrite":true,"zone":[{"name":"shop","type":"TXT","ttl":300,"records":[{"content":"v=spf1 ~all"}]}]})"},
        {"hostinger delete with a body", HO, [](auto &s, auto &a, auto &d) { return s.deleteRecord(a, d, kTxt); }, "DELETE", "/api/dns/v1/zones/shop.example",
         {{"Content-Type", json}, {"Accept", json}}, R"({"filters":[{"name":"shop","type":"TXT"}]})"},
    };
    const QMap<CloudDnsProvider, QByteArray> auth = {{GD, "sso-key key_abc:secret_xyz"}, {CF, "Bearer tok-123"}, {HO, "Bearer tok-123"}};
    for (const WireCase &c : cases) {
        SCOPED_TRACE(c.label);
        dnsfake::FakeProvider &fake = fakes.of(c.kind);
        const qsizetype before = fake.requests().size();
        awaited(c.run(api(), dnsfake::account(c.kind), domainOf(c.kind)));
        const QList<HttpExchange> sent = fake.requests().mid(before);
        ASSERT_EQ(sent.size(), 1);
        const HttpExchange &ex = sent.first();
        EXPECT_EQ(ex.method, c.method);
        EXPECT_EQ(ex.path, c.path);
        EXPECT_EQ(ex.header("Authorization"), auth[c.kind]);
        for (const auto &[name, value] : c.headers) EXPECT_EQ(ex.header(name), value) << name.constData();
        if (c.headers.isEmpty()) {
            EXPECT_FALSE(ex.hasHeader("Content-Type"));
        }
        EXPECT_EQ(ex.body, c.body);
    }
}

TEST_F(CloudApiTest, AnswersMapToDomainsAndRecordsWithTheirDefaults) {
    struct AnswerCase {
        const char *label;
        CloudDnsProvider kind;
        bool records;
        QByteArray body;
        QString expected; // the list, one "a|b|c|d" line per item
    };
    const QList<AnswerCase> cases = {
        {"godaddy expiry cut to a date, or '-', numeric id as text", GD, false,
         R"([{"domainId":12345,"domain":"a.example","status":"ACTIVE","expires":"2026-03-01T12:00:00.000Z"},{"domain":"b.example","status":"PENDING"}])",
         "12345|a.example|ACTIVE|2026-03-01;|b.example|PENDING|-"},
        {"godaddy records read their ttl, 14400 without one", GD, true,
         R"([{"type":"A","name":"@","data":"203.0.113.1","ttl":600},{"type":"NS","name":"@","data":"ns1.example"}])",
         "|A|@|203.0.113.1|600;|NS|@|ns1.example|14400"},
        {"hostinger skips a null domain, status unknown", HO, false,
         R"([{"id":7,"domain":"a.example","status":"active","expires_at":"2027-01-02T00:00:00Z"},{"id":8,"domain":null},{"id":9,"domain":"c.example"}])",
         "7|a.example|active|2027-01-02;9|c.example|unknown|-"},
        {"hostinger disabled records skipped, nameless set is @, ttl default", HO, true,
         R"([{"name":"shop","type":"A","ttl":300,"records":[{"content":"1.1.1.1"},{"content":"2.2.2.2","is_disabled":true},{"content":"3.3.3.3"}]},)"
         R"({"type":"TXT","records":[{"content":"hello"}]},{"name":"x","type":"A"}])",
         "|A|shop|1.1.1.1|300;|A|shop|3.3.3.3|300;|TXT|@|hello|14400"},
        {"cloudflare zones are auto-renew", CF, false, R"({"success":true,"result":[{"id":"z9","name":"a.example","status":"active"}]})", "z9|a.example|active|Auto-renew"},
        {"cloudflare records read their ttl (automatic is 1)", CF, true,
         R"({"success":true,"result":[{"id":"r1","type":"A","name":"a.example","content":"1.2.3.4","ttl":1},{"type":"TXT","name":"t","content":"x"}]})",
         "r1|A|a.example|1.2.3.4|1;|TXT|t|x|14400"},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.label);
        QStringList lines;
        const DnsAnswer a{200, c.body};
        if (c.records)
            for (const DnsEntry &e : CloudDnsRules::records(c.kind, a)) lines << QStringList{e.id, e.type, e.name, e.content, QString::number(e.ttl)}.join('|');
        else
            for (const DomainItem &d : CloudDnsRules::domains(c.kind, a)) lines << QStringList{d.id, d.name, d.status, d.expires}.join('|');
        EXPECT_EQ(lines.join(';'), c.expected);
    }
}

TEST_F(CloudApiTest, ListElementsMissingARequiredTextFailTheWholeList) {
    const QList<std::pair<CloudDnsProvider, QByteArray>> records = {
        {GD, R"([{"type":"A","name":"@","data":"1.1.1.1"},{"type":"A","name":"@"}])"},
        {CF, R"({"success":true,"result":[{"id":"r","name":"n","content":"c"}]})"},
        {GD, R"([{"type":"A","name":7,"data":"1.1.1.1"}])"},
    };
    for (const auto &[kind, body] : records) EXPECT_THROW((CloudDnsRules::records(kind, DnsAnswer{200, body})), AppException) << body.constData();
    EXPECT_THROW((CloudDnsRules::domains(CF, DnsAnswer{200, R"({"success":true,"result":[{"id":"z","name":"n"}]})"})), AppException);
}

TEST_F(CloudApiTest, SuccessAndFailureRulesAndTheirTexts) {
    struct RuleCase {
        const char *label;
        CloudDnsProvider kind;
        bool isDelete;
        DnsAnswer answer;
        QString failure; // empty: success
    };
    const QList<RuleCase> cases = {
        {"godaddy delete answered 204", GD, true, {204, {}}, {}},
        {"godaddy add answered 204", GD, false, {204, {}}, "GoDaddy 204: "},
        {"hostinger delete answered 204", HO, true, {204, "gone"}, "Hostinger 204: gone"},
        {"hostinger 422 quotes the body", HO, false, {422, R"({"message":"bad"})"}, R"(Hostinger 422: {"message":"bad"})"},
        {"cloudflare 400 with success true", CF, false, {400, R"({"success":true})"}, {}},
        {"cloudflare error message", CF, false, {200, R"({"success":false,"errors":[{"message":"Invalid request headers"}]})"}, "Cloudflare: Invalid request headers"},
        {"cloudflare without errors", CF, false, {403, R"({"success":false})"}, "Cloudflare: null"},
        {"cloudflare with an empty error list", CF, false, {403, R"({"success":false,"errors":[]})"}, "Cloudflare: null"},
        {"cloudflare body not json", CF, true, {502, "<html>bad gateway</html>"}, "Cloudflare 502: the answer is not JSON"},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.label);
        QString got;
        try {
            CloudDnsRules::checkChange(c.kind, c.answer, c.isDelete);
        } catch (const AppException &e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.failure);
    }
    // The record list's failure names it.
    EXPECT_EQ(failureOf(QtFuture::makeReadyFuture().then([] { return CloudDnsRules::records(GD, {401, "denied"}); })), "GoDaddy DNS 401: denied");
    EXPECT_EQ(failureOf(QtFuture::makeReadyFuture().then([] { return CloudDnsRules::domains(GD, {401, "denied"}); })), "GoDaddy 401: denied");
}

TEST_F(CloudApiTest, RefusalsBeforeAnyRequestAndUnknownProviders) {
    DnsEntry noId = kTxt;
    noId.id.clear();
    const CloudProviderModel cf = dnsfake::account(CF);
    EXPECT_EQ(failureOf(api().editRecord(cf, domainOf(CF), noId, "x", "shop", 300, "TXT")),
              "Record ID tidak tersedia untuk edit via Cloudflare. Hapus dan buat ulang.");
    EXPECT_EQ(failureOf(api().deleteRecord(cf, domainOf(CF), noId)), "Record ID tidak tersedia. Hapus manual via Cloudflare Dashboard.");
    EXPECT_TRUE(fakes.cloudflare.requests().isEmpty());

    CloudProviderModel other = cf;
    other.type = QStringLiteral("x");
    EXPECT_EQ(failureOf(api().domains(other)), "Unknown provider: x");
    EXPECT_EQ(failureOf(api().records(other, domainOf(CF))), "Unknown provider: x");
    awaited(api().addRecord(other, domainOf(CF), "1.1.1.1", "@", "A", 300));
    awaited(api().deleteRecord(other, domainOf(CF), kTxt));
    for (auto kind : {GD, CF, HO}) EXPECT_TRUE(fakes.of(kind).requests().isEmpty());
}

TEST_F(CloudApiTest, TransportFailuresDeadlineClosedPortAndABodyThatIsNotJson) {
    // A deadline shorter than the answer's delay.
    fakes.godaddy.answerFirst = [](const HttpExchange &) { return std::optional<HttpAnswer>(HttpAnswer{.silent = true}); };
    const QString late = failureOf(CloudApiService(fakes.endpoints(300)).domains(dnsfake::account(GD)));
    EXPECT_TRUE(late.contains("127.0.0.1")) << late.toStdString();

    // A port nobody listens on.
    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    CloudApiEndpoints gone = fakes.endpoints();
    gone.hostinger = QStringLiteral("http://127.0.0.1:%1").arg(closed);
    EXPECT_FALSE(failureOf(CloudApiService(gone).domains(dnsfake::account(HO))).isEmpty());

    fakes.hostinger.answerFirst = [](const HttpExchange &) { return std::optional<HttpAnswer>(HttpAnswer{200, "not json"}); };
    EXPECT_EQ(failureOf(api().domains(dnsfake::account(HO))), "Hostinger 200: the answer is not JSON");

    // No secret in a failure text.
    fakes.cloudflare.answerFirst = [](const HttpExchange &) { return std::optional<HttpAnswer>(HttpAnswer{500, "{}"}); };
    const QString cfFailure = failureOf(api().domains(dnsfake::account(CF)));
    EXPECT_FALSE(cfFailure.contains("tok-123")) << cfFailure.toStdString();

    // Plain http leaves only for loopback.
    CloudApiEndpoints outside = fakes.endpoints();
    outside.godaddy = QStringLiteral("http://api.godaddy.com");
    EXPECT_TRUE(failureOf(CloudApiService(outside).domains(dnsfake::account(GD))).startsWith("Refused"));
}

TEST_F(CloudApiTest, EditingOrDeletingOneRecordOfASetKeepsTheOthers) {
    const auto mx = [](const char *host) { return DnsEntry{QString(), "MX", "@", host, 3600}; };
    for (auto kind : {GD, HO}) {
        SCOPED_TRACE(CloudDnsRules::serviceName(kind).toStdString());
        dnsfake::FakeProvider &fake = fakes.of(kind);
        const CloudProviderModel acc = dnsfake::account(kind);
        const DomainItem dom = domainOf(kind);
        QList<DnsEntry> listed = awaited(api().records(acc, dom));
        ASSERT_EQ(CloudDnsRules::recordSetOf(mx("mx2.mail.example"), listed).size(), 3);

        awaited(api().editRecord(acc, dom, mx("mx2.mail.example"), "mx9.mail.example", "@", 3600, "MX", listed));
        QStringList hosts;
        for (const auto &r : fake.set("shop.example", "MX", "@")) hosts << r.content;
        EXPECT_EQ(hosts, (QStringList{"mx1.mail.example", "mx9.mail.example", "mx3.mail.example"}));

        listed = awaited(api().records(acc, dom));
        awaited(api().deleteRecord(acc, dom, mx("mx1.mail.example"), listed));
        hosts.clear();
        for (const auto &r : fake.set("shop.example", "MX", "@")) hosts << r.content;
        EXPECT_EQ(hosts, (QStringList{"mx9.mail.example", "mx3.mail.example"}));
        // The A and TXT records were never touched.
        EXPECT_EQ(fake.set("shop.example", "A", "@").size(), 1);
        EXPECT_EQ(fake.set("shop.example", "TXT", "shop").size(), 1);
    }
    // A set of one keeps the plain delete.
    const qsizetype before = fakes.godaddy.requests().size();
    const QList<DnsEntry> listed = awaited(api().records(dnsfake::account(GD), domainOf(GD)));
    awaited(api().deleteRecord(dnsfake::account(GD), domainOf(GD), DnsEntry{QString(), "TXT", "shop", "v=spf1 -all", 1}, listed));
    EXPECT_EQ(fakes.godaddy.requests().last().method, "DELETE");
    EXPECT_EQ(fakes.godaddy.requests().size(), before + 2);
    EXPECT_TRUE(fakes.godaddy.set("shop.example", "TXT", "shop").isEmpty());
}

TEST_F(CloudApiTest, AGoDaddyRenameOutOfASetMovesOnlyThatRecord) {
    const CloudProviderModel acc = dnsfake::account(GD);
    const QList<DnsEntry> listed = awaited(api().records(acc, domainOf(GD)));
    awaited(api().editRecord(acc, domainOf(GD), DnsEntry{QString(), "MX", "@", "mx3.mail.example", 3600}, "mx3.mail.example", "mail", 900, "MX", listed));
    EXPECT_EQ(fakes.godaddy.set("shop.example", "MX", "@").size(), 2);
    const auto moved = fakes.godaddy.set("shop.example", "MX", "mail");
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.first().ttl, 900);
}

} // namespace cloud_api_service_test
