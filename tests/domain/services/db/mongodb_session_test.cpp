#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "domain/services/db/database_service.h"
#include "domain/services/db/mongodb_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_roads.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/mongo_wire_server.h"
#include "support/test_env.h"

namespace mongodb_session_test {

using testawait::await;
using testawait::failureOf;
using testawait::failureTextOf;

namespace {

const char *kOid1 = "65a1b2c3d4e5f60718293a4b";
const char *kOid2 = "65a1b2c3d4e5f60718293a4c";

ConnectionProfile mongoProfile(int port, const std::optional<QString> &db = std::nullopt, const QString &user = {},
                               const QString &password = {}) {
    ConnectionProfile p("m1", "mongo", "MongoDB", "127.0.0.1", port, user, password);
    p.dbName = db;
    return p;
}

using testpeers::cells;

TEST(MongoDBSession, AddressCarriesEncodedCredentialsAndTheAdminLogin) {
    EXPECT_EQ(MongoDBSession::buildUri("", "", "db.local", 27017, "shop"), "mongodb://db.local:27017/shop");
    EXPECT_EQ(MongoDBSession::buildUri("app", "p@ss:word", "127.0.0.1", 40000, "shop"),
              "mongodb://app:p%40ss%3Aword@127.0.0.1:40000/shop?authSource=admin");
    EXPECT_NE(dynamic_cast<MongoDBSession *>(SessionFactory::create("MongoDB").get()), nullptr);
}

TEST(MongoDBSession, UnconnectedOrDisposedAnswersEmptyAndHints) {
    MongoDBSession created, disposed;
    await(disposed.dispose());
    for (MongoDBSession *s : {&created, &disposed}) {
        EXPECT_TRUE(await(s->getDatabases()).isEmpty());
        EXPECT_TRUE(await(s->getTables("shop")).isEmpty());
        EXPECT_TRUE(await(s->getTableSchema("shop", "items")).isEmpty());
        EXPECT_TRUE(await(s->getTableData("shop", "items", 100)).isEmpty());
        EXPECT_EQ(cells(await(s->queryData("db.items.find({})")), {"info"}), "Belum terkoneksi ke database MongoDB.");
        EXPECT_EQ(await(s->insertRow("shop", "items", Row{{"a", 1}})), 0);
        EXPECT_EQ(await(s->deleteRow("shop", "items", Row{{"a", 1}})), 0);
        EXPECT_EQ(failureOf(s->createDatabase("x")), "Tidak terhubung");
        EXPECT_EQ(failureTextOf(s->executeRawSql("CREATE TABLE t (a int)")),
                  "Unsupported operation: MongoDB tidak mendukung raw DDL SQL");
    }
}

class MongoServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(server.port(), 0);
        server.insert("shop", "items", QStringLiteral(R"({"_id": {"$oid": "%1"}, "name": "kopi", "qty": 3})").arg(kOid1));
        server.insert("shop", "items",
                      QStringLiteral(R"({"_id": {"$oid": "%1"}, "name": "teh", "qty": 2.5, "tags": ["a", "b"]})").arg(kOid2));
        server.createCollection("shop", "system.views");
        server.createCollection("shop", "logs.2024");
        server.insert("local", "startup_log", R"({"x": 1})");
        server.insert("config", "settings", R"({"x": 1})");
        server.insert("admin", "system.version", R"({"x": 1})");
        for (int i = 1; i <= 600; ++i)
            server.insert("big", "events",
                          QStringLiteral(R"({"i": %1, "status": "%2", "meta": {"ref": {"$oid": "%3"}, "n": %1}})")
                              .arg(i)
                              .arg(i % 12 == 0 ? "closed" : "open")
                              .arg(kOid1));
    }

    void connect(MongoDBSession &s, const std::optional<QString> &db = QStringLiteral("shop")) {
        await(s.connect(mongoProfile(server.port(), db)), 30000);
    }

    MongoWireServer server;
};

TEST_F(MongoServerTest, ListsDatabasesAndCollectionsAndFallsBackWhenRefused) {
    MongoDBSession s;
    connect(s);
    EXPECT_EQ(s.state(), SessionState::connected);
    EXPECT_EQ(s.currentDatabase(), "shop");
    EXPECT_EQ(await(s.getDatabases()), (QStringList{"admin", "big", "local", "shop"}));
    EXPECT_EQ(cells(await(s.getTables("shop")), {"name", "rows", "size"}), "items,-,<absent> | logs.2024,-,<absent>");
    EXPECT_EQ(cells(await(s.getTables("big")), {"name"}), "events");
    EXPECT_EQ(s.currentDatabase(), "big");
    EXPECT_TRUE(await(s.getTables("nothing")).isEmpty());

    server.refuse("listDatabases");
    EXPECT_EQ(await(s.getDatabases()), QStringList{"nothing"}) << "the current database";
    MongoDBSession bare;
    connect(bare, std::nullopt);
    EXPECT_EQ(bare.currentDatabase(), "admin");
    EXPECT_EQ(await(bare.getDatabases()), QStringList{"admin"});
    await(s.dispose());
    await(bare.dispose());
}

TEST_F(MongoServerTest, SchemaFromTheFirstDocumentAndPagesInNaturalOrder) {
    MongoDBSession s;
    connect(s);
    const Rows schema = await(s.getTableSchema("shop", "items"));
    EXPECT_EQ(cells(schema, {"Field", "Type", "Null", "Key", "Default", "column_name", "data_type", "is_nullable", "column_key",
                             "Extra"}),
              "_id,ObjectId,YES,PRI,,_id,ObjectId,YES,PRI,<absent> | name,String,YES,,,name,String,YES,,<absent> | "
              "qty,int,YES,,,qty,int,YES,,<absent>");
    EXPECT_TRUE(await(s.getTableSchema("shop", "logs.2024")).isEmpty());
    EXPECT_TRUE(await(s.getTableIndexes("shop", "items")).isEmpty());
    EXPECT_TRUE(await(s.getForeignKeys("shop", "items")).isEmpty());

    const Rows items = await(s.getTableData("shop", "items", 100));
    EXPECT_EQ(cells(items, {"_id", "name", "qty", "tags"}),
              QStringLiteral("%1,kopi,3,<absent> | %2,teh,2.5,[\"a\",\"b\"]").arg(kOid1, kOid2));

    TableDataOptions page;
    page.offset = 100;
    page.whereClause = "i > 500";
    page.orderByColumn = "i";
    page.orderAsc = false;
    const Rows second = await(s.getTableData("big", "events", 100, page));
    ASSERT_EQ(second.size(), 100);
    EXPECT_EQ(second.first().text("i"), "101");
    EXPECT_EQ(second.last().text("i"), "200");
    EXPECT_EQ(second.first().text("meta"), QStringLiteral(R"({"ref":"%1","n":101})").arg(kOid1));
    EXPECT_EQ(s.currentDatabase(), "big");
    await(s.dispose());
}

TEST_F(MongoServerTest, FindAndAggregateStatements) {
    MongoDBSession s;
    connect(s, QStringLiteral("big"));
    const QString hint = "Gunakan: db.<collection>.aggregate([ ... ]) atau db.<collection>.find({ ... }). Argumen harus "
                         "JSON valid — key & operator pakai tanda kutip, mis. \"$match\".";
    struct Case {
        const char *statement;
        int rows;
        QString firstInfo;  // info text of the single row, when rows == -1
        QString errorStart; // error text start, when rows == -2
    } cases[] = {
        {"db.events.find()", 500, {}, {}},
        {"  db.events.find( {} );  ", 500, {}, {}},
        {"db.events.find({\"status\": \"closed\"})", 50, {}, {}},
        {"db.events.aggregate([{\"$match\": {\"status\": \"open\"}}])", 550, {}, {}},
        {"db.events.aggregate([{\"$skip\": 590}, {\"$limit\": 5}]);", 5, {}, {}},
        {"db.logs.2024.find({})", 0, {}, {}},
        {"db.events.find({status: \"open\"})", -2, {}, "MongoDB query gagal: "},
        {"db.events.find([1, 2])", -2, {}, "MongoDB query gagal: filter find harus berupa objek JSON"},
        {"db.events.aggregate({\"$match\": {}})", -2, {}, "MongoDB query gagal: pipeline aggregate harus berupa array"},
        {"db.events.aggregate([1])", -2, {}, "MongoDB query gagal: setiap tahap pipeline harus berupa objek JSON"},
        {"db.events.find({\"i\": {\"$gt\": 3}})", -2, {}, "MongoDB query gagal: operator not supported"},
        {"SELECT 1", -1, hint, {}},
        {"db.events.count()", -1, hint, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        const Rows rows = await(s.queryData(QString::fromUtf8(c.statement)));
        if (c.rows >= 0) {
            EXPECT_EQ(rows.size(), c.rows);
            if (!rows.isEmpty()) {
                EXPECT_FALSE(rows.first().contains("error")) << rows.first().text("error").toStdString();
            }
        } else if (c.rows == -1) {
            EXPECT_EQ(cells(rows, {"info"}), c.firstInfo);
        } else {
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.first().columns(), QStringList{"error"});
            EXPECT_TRUE(rows.first().text("error").startsWith(c.errorStart)) << rows.first().text("error").toStdString();
        }
    }
    // Embedded documents come back as JSON text, object ids inside as their hexadecimal text.
    const Rows closed = await(s.queryData("db.events.aggregate([{\"$match\": {\"i\": 12}}])"));
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.first().columns(), (QStringList{"_id", "i", "status", "meta"}));
    EXPECT_EQ(closed.first().text("_id").size(), 24);
    EXPECT_EQ(closed.first().text("meta"), QStringLiteral(R"({"ref":"%1","n":12})").arg(kOid1));
    // The statement runs on the database the session was last moved to.
    await(s.getTables("shop"));
    EXPECT_EQ(await(s.queryData("db.items.find({\"name\": \"teh\"})")).size(), 1);
    EXPECT_EQ(server.connectionsAccepted(), 1) << "moving between databases keeps the one connection";
    await(s.dispose());
}

TEST_F(MongoServerTest, RowOperationsAndDatabases) {
    MongoDBSession s;
    connect(s);
    const Row byId{{"_id", QString::fromLatin1(kOid1)}};
    EXPECT_EQ(await(s.updateRow("shop", "items", byId, Row{{"name", "kopi susu"}})), 1);
    EXPECT_EQ(await(s.updateRow("shop", "items", byId, Row{{"name", "kopi susu"}})), 0) << "value already set";
    EXPECT_EQ(await(s.updateRow("shop", "items", byId, Row{})), 0);
    EXPECT_TRUE(server.document("shop", "items", 0).contains("\"name\" : \"kopi susu\""))
        << server.document("shop", "items", 0).toStdString();
    EXPECT_TRUE(
        failureOf(s.updateRow("shop", "items", Row{{"_id", "not-an-id"}}, Row{{"a", 1}})).startsWith("ObjectId tidak valid"));
    EXPECT_EQ(await(s.updateRow("shop", "items", Row{{"name", "teh"}}, Row{{"qty", 7}})), 1);

    EXPECT_EQ(await(s.insertRow("shop", "items", Row{{"name", "susu"}, {"qty", 4}, {"note", QVariant()}})), 1);
    EXPECT_EQ(await(s.insertRow("shop", "items", Row{})), 0);
    ASSERT_EQ(server.count("shop", "items"), 3);
    const QString inserted = server.document("shop", "items", 2);
    EXPECT_TRUE(inserted.contains("\"qty\" : 4,")) << "numbers stay numbers: " << inserted.toStdString();
    EXPECT_TRUE(inserted.contains("\"note\" : null")) << inserted.toStdString();

    EXPECT_EQ(await(s.deleteRow("shop", "items", Row{})), 0);
    EXPECT_EQ(server.count("shop", "items"), 3);
    EXPECT_EQ(await(s.deleteRow("shop", "items", Row{{"name", "susu"}})), 1);
    EXPECT_EQ(await(s.deleteRow("shop", "items", Row{{"_id", QString::fromLatin1(kOid2)}})), 1);
    EXPECT_EQ(await(s.deleteRow("shop", "items", Row{{"name", "absent"}})), 0);
    EXPECT_EQ(server.count("shop", "items"), 1);

    await(s.createDatabase("fresh", "latin1", "ignored"));
    EXPECT_EQ(server.collectionNames("fresh"), QStringList{"_init"});
    EXPECT_TRUE(failureOf(s.createDatabase("fresh")).contains("already exists"));
    await(s.dropDatabase("fresh"));
    EXPECT_FALSE(server.databaseNames().contains("fresh"));
    await(s.dispose());
    EXPECT_EQ(s.state(), SessionState::disposed);
    EXPECT_TRUE(await(s.getDatabases()).isEmpty());
}

TEST_F(MongoServerTest, LogsInAgainstAdminAndKeepsThePasswordOutOfMessages) {
    const QString password = "s3cr@t:pa/ss";
    server.addUser("app", password);
    MongoDBSession s;
    await(s.connect(mongoProfile(server.port(), QStringLiteral("shop"), "app", password)), 30000);
    EXPECT_EQ(cells(await(s.getTables("shop")), {"name"}), "items | logs.2024");
    EXPECT_EQ(server.loginDatabases(), QStringList{"admin"});
    await(s.dispose());

    MongoDBSession wrong;
    const QString message = failureOf(wrong.connect(mongoProfile(server.port(), QStringLiteral("shop"), "app", "nope-nope")));
    EXPECT_TRUE(message.contains("Authentication failed")) << message.toStdString();
    EXPECT_FALSE(message.contains("nope-nope"));
    EXPECT_EQ(wrong.state(), SessionState::created);

    MongoDBSession anonymous;
    EXPECT_FALSE(failureOf(anonymous.connect(mongoProfile(server.port(), QStringLiteral("shop")))).isEmpty())
        << "a server with users refuses commands before login";

    // The connection test checks the same login the session makes.
    auto good = mongoProfile(server.port(), QStringLiteral("shop"), "app", password);
    EXPECT_EQ(await(DatabaseService::testConnection(good), 60000), std::nullopt);
    EXPECT_EQ(server.loginDatabases().last(), "admin");
    auto bad = good;
    bad.password = "nope-nope";
    const auto failure = await(DatabaseService::testConnection(bad), 60000);
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->startsWith(QStringLiteral("🔴 Database: Koneksi ke MongoDB gagal\nHost: 127.0.0.1:%1  |  User: "
                                                   "app\n\nDetail: ")
                                        .arg(server.port())))
        << failure->toStdString();
    EXPECT_FALSE(failure->contains("nope-nope"));
}

TEST_F(MongoServerTest, ConnectsThroughTheSshTunnel) {
    WF_REQUIRE_SERVER(ssh, "sshd");
    QTemporaryDir dir;
    const QString previousKnownHosts = KnownHostsStore::instance()->filePath();
    KnownHostsStore::setInstanceFile(dir.filePath("known_hosts.json"));
    const auto previousPrompt = HostKeyPrompt::defaultInstance();
    HostKeyPrompt::setDefaultInstance(std::make_shared<ProgrammableHostKeyPrompt>(true));

    ConnectionProfile p = mongoProfile(server.port(), QStringLiteral("shop"));
    sessiontest::routeThroughSsh(p, ssh);
    MongoDBSession s;
    await(s.connect(p), 60000);
    EXPECT_GT(s.connectedPort(), 0);
    EXPECT_NE(s.connectedPort(), server.port());
    EXPECT_EQ(await(s.queryData("db.items.find({})")).size(), 2);
    await(s.dispose());

    KnownHostsStore::setInstanceFile(previousKnownHosts);
    HostKeyPrompt::setDefaultInstance(previousPrompt);
}

} // namespace

} // namespace mongodb_session_test
