#include <QRegularExpression>
#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "domain/services/db/firestore_session.h"
#include "domain/services/db/session_factory.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace firestore_session_test {

using testawait::await;
using testawait::failureOf;
using testawait::failureTextOf;

namespace {

ConnectionProfile firestoreProfile(const QString &project, const QString &key, const std::optional<QString> &db = {}) {
    ConnectionProfile p("f1", "fire", "Firestore", project, 443, "", key);
    p.dbName = db;
    return p;
}

using testpeers::cells;

// A project "shop" with the root collections orders, users and logs; "orders" holds 250
// documents and answers pages of pageSize documents; the key "good-key" is the only valid one.
class FirestoreTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        Preferences::instance().setString("firestore_endpoint", server.baseUrl());
    }

    HttpAnswer answer(const HttpExchange &ex) {
        if (silent) return HttpAnswer{200, {}, "application/json", true};
        if (ex.query.queryItemValue("key") != "good-key")
            return HttpAnswer{403, R"({"error": {"code": 403, "message": "API key not valid.", "status": "PERMISSION_DENIED"}})"};
        const QString base = "/v1/projects/shop/databases/(default)/documents";
        if (ex.method == "POST" && ex.path == base + ":listCollectionIds")
            return HttpAnswer{
                200, noCollections ? "{}" : "{\n  \"collectionIds\": [\n    \"orders\",\n    \"users\",\n    \"logs\"\n  ]\n}"};
        if (ex.method == "GET" && ex.path == base) return HttpAnswer{200, "{\"documents\": []}"};
        if (ex.method == "GET" && ex.path == base + "/orders") {
            const int size = ex.query.queryItemValue("pageSize").toInt();
            QStringList docs;
            for (int i = 1; i <= qMin(size, 250); ++i)
                docs << QStringLiteral(R"({"name": "projects/shop/databases/(default)/documents/orders/o%1",
                    "fields": {"name": {"stringValue": "x"}, "tags": {"arrayValue": {"values": [{"stringValue": "]"}]}}},
                    "createTime": "2024-01-01T00:00:00Z"})")
                            .arg(i);
            return HttpAnswer{200, ("{\"documents\": [" + docs.join(",") + "], \"nextPageToken\": \"abc\"}").toUtf8()};
        }
        if (ex.method == "GET" && ex.path == base + "/empty") return HttpAnswer{200, "{}"};
        return HttpAnswer{404, R"({"error": {"code": 404, "message": "Not found"}})"};
    }

    LoopbackHttpServer server{[this](const HttpExchange &ex) { return answer(ex); }};
    bool silent = false;
    bool noCollections = false;
};

TEST_F(FirestoreTest, ConnectNeedsProjectAndKeyAndAnOkAnswer) {
    EXPECT_NE(dynamic_cast<FirestoreSession *>(SessionFactory::create("Firestore").get()), nullptr);
    for (const auto &p : {firestoreProfile("", "good-key"), firestoreProfile("shop", "")}) {
        FirestoreSession s;
        EXPECT_EQ(failureTextOf(s.connect(p)), "Exception: Project ID dan API Key harus diisi");
    }
    EXPECT_TRUE(server.requests().isEmpty()) << "no request without project id and key";

    FirestoreSession wrong;
    EXPECT_EQ(failureOf(wrong.connect(firestoreProfile("shop", "bad-key"))), "Firestore: HTTP 403");
    EXPECT_EQ(wrong.state(), SessionState::created);

    FirestoreSession s;
    await(s.connect(firestoreProfile("shop", "good-key", QString())));
    EXPECT_EQ(s.state(), SessionState::connected);
    const HttpExchange probe = server.requests().last();
    EXPECT_EQ(probe.method, "GET");
    EXPECT_EQ(probe.path, "/v1/projects/shop/databases/(default)/documents");
    EXPECT_EQ(probe.query.queryItemValue("pageSize"), "1");
    EXPECT_EQ(await(s.getDatabases()), QStringList{"(default)"});

    FirestoreSession named;
    EXPECT_EQ(failureOf(named.connect(firestoreProfile("shop", "good-key", QString("orders-db")))), "Firestore: HTTP 404");
    EXPECT_EQ(server.requests().last().path, "/v1/projects/shop/databases/orders-db/documents");
}

TEST_F(FirestoreTest, ListsRootCollectionsAndShowsErrorAnswers) {
    FirestoreSession before;
    const Rows early = await(before.getTables("x"));
    ASSERT_EQ(early.size(), 1);
    EXPECT_TRUE(early.first().text("name").startsWith("Error: ")) << early.first().text("name").toStdString();
    EXPECT_EQ(early.first().text("rows"), "0");

    FirestoreSession s;
    await(s.connect(firestoreProfile("shop", "good-key")));
    EXPECT_EQ(cells(await(s.getTables("ignored")), {"name", "rows", "size"}),
              "orders,-,<absent> | users,-,<absent> | logs,-,<absent>");
    const HttpExchange list = server.requests().last();
    EXPECT_EQ(list.method, "POST");
    EXPECT_EQ(list.body, "{}");
    EXPECT_TRUE(list.header("Content-Type").startsWith("application/json")) << list.header("Content-Type").toStdString();
    EXPECT_FALSE(list.hasHeader("Authorization"));

    noCollections = true;
    EXPECT_TRUE(await(s.getTables("ignored")).isEmpty());

    // A refused listing is an error the user sees, not a project without collections.
    FirestoreSession refused;
    await(refused.connect(firestoreProfile("shop", "good-key")));
    server.setHandler([](const HttpExchange &) {
        return HttpAnswer{403, R"({"error": {"code": 403, "message": "Missing or insufficient permissions."}})"};
    });
    EXPECT_EQ(cells(await(refused.getTables("x")), {"name", "rows"}),
              "Error: Firestore: HTTP 403 — Missing or insufficient permissions.,0");
    EXPECT_EQ(cells(await(refused.getTableData("x", "orders", 100)), {"error"}),
              "Firestore: HTTP 403 — Missing or insufficient permissions.");
}

TEST_F(FirestoreTest, DocumentsOfTheFirstPageOnly) {
    FirestoreSession s;
    await(s.connect(firestoreProfile("shop", "good-key")));
    const Rows page = await(s.getTableData("(default)", "orders", 100));
    ASSERT_EQ(page.size(), 100);
    EXPECT_EQ(page.first().columns(), (QStringList{"_id", "_path"}));
    EXPECT_EQ(page.first().text("_id"), "o1");
    EXPECT_EQ(page.first().text("_path"), "projects/shop/databases/(default)/documents/orders/o1");
    EXPECT_EQ(page.last().text("_id"), "o100");
    TableDataOptions next;
    next.offset = 100;
    EXPECT_EQ(await(s.getTableData("(default)", "orders", 100, next)), page) << "offset is not sent";
    EXPECT_EQ(server.requests().last().query.queryItemValue("pageSize"), "100");
    EXPECT_TRUE(await(s.getTableData("(default)", "empty", 100)).isEmpty());

    EXPECT_EQ(cells(await(s.getTableSchema("d", "orders")), {"Field", "Type", "Null", "Key", "Default"}),
              "(schema-less),document,-,-,-");
    EXPECT_TRUE(await(s.getTableIndexes("d", "orders")).isEmpty());
    EXPECT_EQ(cells(await(s.queryData("SELECT * FROM orders")), {"info"}),
              "Firestore is document-based. Use Collections tab to browse data.");

    s.setRequestTimeoutMs(800);
    silent = true;
    const Rows late = await(s.getTableData("(default)", "orders", 100));
    ASSERT_EQ(late.size(), 1);
    EXPECT_TRUE(late.first().text("error").startsWith("Batas waktu 800 ms habis")) << late.first().text("error").toStdString();
    const Rows lateTables = await(s.getTables("x"));
    EXPECT_TRUE(lateTables.first().text("name").startsWith("Error: Batas waktu"))
        << lateTables.first().text("name").toStdString();
}

TEST_F(FirestoreTest, WritesSqlAndDatabaseOperationsAreRefused) {
    FirestoreSession s;
    struct Case {
        QString got, expected;
    } cases[] = {
        {failureTextOf(s.executeRawSql("SELECT 1")), "Unsupported operation: Firestore tidak mendukung SQL"},
        {failureTextOf(s.insertRow("d", "t", Row{{"a", 1}})), "Unsupported operation: Firestore insert belum diimplementasi"},
        {failureTextOf(s.updateRow("d", "t", Row{{"a", 1}}, Row{{"b", 2}})),
         "Unsupported operation: Firestore update belum diimplementasi"},
        {failureTextOf(s.deleteRow("d", "t", Row{{"a", 1}})), "Unsupported operation: Firestore delete belum diimplementasi"},
        {failureTextOf(s.createDatabase("x")), "Unsupported operation: Firestore tidak mendukung operasi ini"},
        {failureTextOf(s.dropDatabase("x")), "Unsupported operation: Firestore tidak mendukung operasi ini"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.expected);
}

} // namespace

} // namespace firestore_session_test
