#include <QTcpServer>
#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "domain/services/db/rest_api_session.h"
#include "domain/services/db/session_factory.h"
#include "support/await.h"
#include "support/loopback_http_server.h"

namespace rest_api_session_test {

using testawait::await;
using testawait::failureOf;
using testawait::failureTextOf;

namespace {

ConnectionProfile restProfile(const std::optional<QString> &base, const std::optional<QString> &authType = {},
                              const std::optional<QString> &token = {}, const std::optional<QString> &custom = {}) {
    ConnectionProfile p("r1", "api", "REST API", "rest-api", 443, "", "");
    p.restBaseUrl = base;
    p.restAuthType = authType;
    p.restAuthToken = token;
    p.restCustomHeaders = custom;
    return p;
}

QString headerNames(const HttpExchange &ex) {
    QStringList out;
    for (const char *h : {"Authorization", "X-Api-Key", "X-Team", "Accept", "Content-Type"})
        if (ex.hasHeader(h)) out << QString::fromLatin1(h) + '=' + QString::fromUtf8(ex.header(h));
    return out.join(QStringLiteral("; "));
}

class RestApiTest : public ::testing::Test {
protected:
    // The answer for a path; the path of the last request is what the server saw.
    HttpAnswer answer(const HttpExchange &ex) {
        const QString p = ex.path;
        if (p == "/silent") return HttpAnswer{200, {}, "application/json", true};
        if (p == "/users")
            return HttpAnswer{200, R"([{"id": 1, "name": "Ana", "tags": ["a"], "address": {"city": "Bandung"}},
                                       {"id": 2, "name": "Budi", "active": true}, {"id": 3, "score": 1.5}])"};
        if (p == "/wrapped") return HttpAnswer{200, R"({"total": 2, "data": [{"id": 1}, {"id": 2}]})"};
        if (p == "/items") return HttpAnswer{200, R"({"data": {"id": 1}, "items": [{"sku": "A"}, {"sku": "B"}, {"sku": "C"}]})"};
        if (p == "/scalars") return HttpAnswer{200, R"([1, "two", null, [3]])"};
        if (p == "/flat")
            return HttpAnswer{200, ("{\"name\": \"svc\", \"up\": true, \"count\": 7, \"none\": null, \"long\": [\"" +
                                    QByteArray(200, 'x') + "\"], \"short\": {\"a\": 1}}")};
        if (p == "/number") return HttpAnswer{200, "42"};
        if (p == "/html") return HttpAnswer{502, "<html>" + QByteArray(5000 - 6, 'e'), "text/html; charset=utf-8"};
        if (p == "/nothing") return HttpAnswer{204, {}, {}};
        if (p == "/broken") return HttpAnswer{500, R"({"error": "boom"})"};
        if (p == "/away") return HttpAnswer{302, {}, {}};
        return HttpAnswer{200, R"({"ok": true})"};
    }

    QList<Rows> run(RestApiSession &s, const QStringList &statements) {
        QList<Rows> out;
        for (const QString &st : statements) out << await(s.queryData(st));
        return out;
    }

    LoopbackHttpServer server{[this](const HttpExchange &ex) { return answer(ex); }};
};

TEST_F(RestApiTest, RequestTextBecomesTheRequest) {
    EXPECT_NE(dynamic_cast<RestApiSession *>(SessionFactory::create("REST API").get()), nullptr);
    RestApiSession s;
    await(s.connect(restProfile(server.baseUrl() + "/ \t", "Bearer", "tok-1")));
    EXPECT_EQ(s.baseUrl(), server.baseUrl());
    ASSERT_EQ(server.requests().size(), 1) << "the probe of connect";
    EXPECT_EQ(server.requests().first().path, "/");
    EXPECT_EQ(server.requests().first().header("Authorization"), "Bearer tok-1");

    await(s.queryData("get /users"));
    EXPECT_EQ(server.requests().last().method, "GET");
    EXPECT_EQ(server.requests().last().rawTarget, "/users");

    const QByteArray body = "{\n  \"name\": \"Ana\",\n  \"kota\": \"Bandung — Jawa\"\n}";
    await(s.queryData("POST   /users\n\n" + QString::fromUtf8(body) + "\n\n"));
    const HttpExchange post = server.requests().last();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.body, body);
    EXPECT_EQ(post.header("Content-Length").toInt(), body.size());

    await(s.queryData("DELETE /users/7\n{\"why\": 1}"));
    EXPECT_EQ(server.requests().last().method, "DELETE");
    EXPECT_EQ(server.requests().last().body, "{\"why\": 1}");

    await(s.getTableData("GET", "/health", 100));
    EXPECT_EQ(server.requests().last().rawTarget, "/health?limit=100&offset=0");
    TableDataOptions page;
    page.offset = 200;
    page.whereClause = "ignored";
    await(s.getTableData("GET", "/health", 50, page));
    EXPECT_EQ(server.requests().last().rawTarget, "/health?limit=50&offset=200");

    const QString format = "Format salah. Gunakan:\n  GET /endpoint\n  POST /endpoint\n  {\"key\": \"value\"}";
    EXPECT_EQ(failureOf(s.queryData("GET")), format);
    EXPECT_EQ(failureOf(s.queryData("   \n/users")), format);
    EXPECT_EQ(failureOf(s.queryData("OPTIONS /users")), "Method tidak didukung: OPTIONS");
    EXPECT_EQ(failureOf(s.executeRawSql("GET")), format);
    await(s.executeRawSql("PUT /users/1\n{}"));
    EXPECT_EQ(server.requests().last().method, "PUT");

    RestApiSession noBase;
    await(noBase.connect(restProfile(std::nullopt)));
    EXPECT_EQ(failureOf(noBase.queryData("GET /users")), "Base URL belum dikonfigurasi. Edit koneksi REST API terlebih dahulu.");
    EXPECT_EQ(await(noBase.queryData("GET " + server.baseUrl() + "/users")).size(), 3);
}

TEST_F(RestApiTest, AnswersBecomeRowsWithTheirStatus) {
    RestApiSession s;
    await(s.connect(restProfile(server.baseUrl())));
    const Rows users = await(s.queryData("GET /users"));
    ASSERT_EQ(users.size(), 3);
    EXPECT_EQ(users[0].columns(), (QStringList{"_status", "id", "name", "tags", "address"}));
    EXPECT_EQ(users[0].text("_status"), "200");
    EXPECT_EQ(users[0].value("id"), QVariant(qint64(1)));
    EXPECT_EQ(users[0].value("tags"), QVariant(QVariantList{"a"}));
    EXPECT_EQ(users[0].value("address").toMap().value("city"), "Bandung");
    EXPECT_EQ(users[1].value("active"), QVariant(true));
    EXPECT_EQ(users[2].value("score"), QVariant(1.5));

    struct Case {
        const char *request;
        QString rows;
    } cases[] = {
        {"GET /wrapped", "_status=200,id=1 | _status=200,id=2"},
        {"GET /items", "_status=200,sku=A | _status=200,sku=B | _status=200,sku=C"},
        {"GET /scalars", "_status=200,value=1 | _status=200,value=two | _status=200,value=null | _status=200,value=[3]"},
        {"GET /flat", "_status=200,name=svc,up=true,count=7,none=null,long=[\"" + QString(118, 'x') + "...,short={\"a\":1}"},
        {"GET /number", "_status=200,response=42"},
        {"GET /nothing", "status=204,content_type=-,body="},
        {"GET /broken", "_status=500,error=boom"},
        {"GET /away", "status=302,content_type=-,body="},
    };
    for (const Case &c : cases) {
        QStringList shown;
        for (const Row &r : await(s.queryData(c.request))) {
            QStringList parts;
            for (const auto &e : r.entries()) parts << e.first + '=' + r.text(e.first);
            shown << parts.join(',');
        }
        EXPECT_EQ(shown.join(" | "), c.rows) << c.request;
    }

    const Rows html = await(s.queryData("GET /html"));
    ASSERT_EQ(html.size(), 1);
    EXPECT_EQ(html.first().columns(), (QStringList{"status", "content_type", "body"}));
    EXPECT_EQ(html.first().text("status"), "502");
    EXPECT_EQ(html.first().text("content_type"), "text/html; charset=utf-8");
    EXPECT_EQ(html.first().text("body"), "<html>" + QString(2000 - 6, 'e') + "...");

    s.setRequestTimeoutMs(700);
    EXPECT_TRUE(failureOf(s.queryData("GET /silent")).startsWith("Batas waktu 700 ms habis"));
}

TEST_F(RestApiTest, CredentialsGoOnlyToTheBaseUrlsOrigin) {
    LoopbackHttpServer other([](const HttpExchange &) { return HttpAnswer{200, "[]"}; });
    struct Auth {
        const char *type;
        const char *token;
        const char *custom;
        QString sent;
    } auths[] = {
        {"Bearer", "tok", nullptr, "Authorization=Bearer tok; Accept=application/json; Content-Type=application/json"},
        {"ApiKey", "k-1", nullptr, "X-Api-Key=k-1; Accept=application/json; Content-Type=application/json"},
        {"Basic", "ana:p@ss", nullptr,
         "Authorization=Basic " + QString::fromLatin1(QByteArray("ana:p@ss").toBase64()) +
             "; Accept=application/json; Content-Type=application/json"},
        {"Basic", "", nullptr, "Accept=application/json; Content-Type=application/json"},
        {"Digest", "tok", nullptr, "Accept=application/json; Content-Type=application/json"},
        {"Bearer", "tok", R"({"X-Team": "core", "accept": "text/csv", "Retries": 3})",
         "Authorization=Bearer tok; X-Team=core; Accept=text/csv; Content-Type=application/json"},
        {"None", "", R"(["X-Team", "core"])", "Accept=application/json; Content-Type=application/json"},
        {"None", "", "X-Team: core", "Accept=application/json; Content-Type=application/json"},
    };
    for (const Auth &a : auths) {
        RestApiSession s;
        await(s.connect(restProfile(server.baseUrl(), QString(a.type), QString(a.token),
                                    a.custom ? std::optional<QString>(a.custom) : std::nullopt)));
        await(s.queryData("GET /users"));
        EXPECT_EQ(headerNames(server.requests().last()), a.sent) << a.type << " " << (a.custom ? a.custom : "");
        if (a.custom && QByteArray(a.custom).contains("Retries")) {
            EXPECT_EQ(server.requests().last().header("Retries"), "3");
        }

        // The same origin written out in full still gets them; another origin does not.
        await(s.queryData("GET " + server.baseUrl() + "/users"));
        EXPECT_EQ(headerNames(server.requests().last()), a.sent) << a.type;
        await(s.queryData("GET " + other.baseUrl() + "/collect"));
        EXPECT_EQ(headerNames(other.requests().last()), "Accept=application/json; Content-Type=application/json") << a.type;
    }
    EXPECT_EQ(server.requests().size(), 3 * int(std::size(auths)));

    // A redirect to another origin is not followed with the credentials; one on the origin is.
    const int before = int(other.requests().size());
    LoopbackHttpServer redirecting([&](const HttpExchange &ex) {
        if (ex.path == "/same") return HttpAnswer{302, {}, {}, false, {{"Location", "/users"}}};
        if (ex.path == "/users") return HttpAnswer{200, R"([{"id": 1}])"};
        return HttpAnswer{302, {}, {}, false, {{"Location", (other.baseUrl() + "/collect").toUtf8()}}};
    });
    RestApiSession s;
    await(s.connect(restProfile(redirecting.baseUrl(), "Bearer", "tok")));
    EXPECT_EQ(await(s.queryData("GET /elsewhere")).first().text("status"), "302");
    EXPECT_EQ(other.requests().size(), before);
    const Rows followed = await(s.queryData("GET /same"));
    EXPECT_EQ(followed.first().text("id"), "1");
    EXPECT_EQ(redirecting.requests().last().header("Authorization"), "Bearer tok");
    EXPECT_TRUE(RestApiSession::sameOrigin(QUrl("http://127.0.0.1:80/a"), QUrl("http://127.0.0.1")));
    EXPECT_FALSE(RestApiSession::sameOrigin(QUrl("https://127.0.0.1/a"), QUrl("http://127.0.0.1:443")));
    EXPECT_FALSE(RestApiSession::sameOrigin(QUrl("http://127.0.0.2/a"), QUrl("http://127.0.0.1")));
}

TEST_F(RestApiTest, ConnectNeverFailsAndTheCatalogueIsFixed) {
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QString unreachable = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    RestApiSession s;
    await(s.connect(restProfile(unreachable + "/api/")));
    EXPECT_EQ(s.state(), SessionState::connected);
    EXPECT_EQ(s.baseUrl(), unreachable + "/api");
    EXPECT_FALSE(failureOf(s.queryData("GET /users")).isEmpty()) << "the first request reports it";

    EXPECT_EQ(await(s.getDatabases()), (QStringList{"GET", "POST", "PUT", "PATCH", "DELETE"}));
    QStringList tables;
    for (const Row &r : await(s.getTables("GET"))) {
        EXPECT_EQ(r.columns(), QStringList{"name"});
        tables << r.text("name");
    }
    EXPECT_EQ(tables, (QStringList{"/", "/health", "/status", "/ping", "/api", "/v1"}));
    EXPECT_TRUE(await(s.getViews("GET")).isEmpty());
    EXPECT_TRUE(await(s.getTableSchema("GET", "/")).isEmpty());
    EXPECT_EQ(await(s.getTableComment("GET", "/")), QString());

    struct Case {
        QString got, expected;
    } cases[] = {
        {failureTextOf(s.insertRow("GET", "/", Row{{"a", 1}})),
         "Unsupported operation: Gunakan query manual: POST /endpoint {\"data\": ...}"},
        {failureTextOf(s.updateRow("GET", "/", Row{{"a", 1}}, Row{{"b", 1}})),
         "Unsupported operation: Gunakan query manual: PUT /endpoint {\"data\": ...}"},
        {failureTextOf(s.deleteRow("GET", "/", Row{{"a", 1}})),
         "Unsupported operation: Gunakan query manual: DELETE /endpoint/id"},
        {failureTextOf(s.createDatabase("x")), "Unsupported operation: REST API tidak mendukung operasi database"},
        {failureTextOf(s.dropDatabase("x")), "Unsupported operation: REST API tidak mendukung operasi database"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.expected);
}

} // namespace

} // namespace rest_api_session_test
