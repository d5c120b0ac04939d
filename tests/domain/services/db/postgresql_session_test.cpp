#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "domain/services/db/postgresql_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_roads.h"
#include "domain/services/db/session_test_util.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace postgresql_session_test {

namespace {

using namespace sessiontest;

ConnectionProfile pgProfile(const testenv::Server &s, const std::optional<QString> &database, const QString &password) {
    ConnectionProfile p("pg1", "pg", "PostgreSQL", s.host, s.port, s.user, password);
    p.dbName = database;
    return p;
}

QString q(const QString &name) { return BaseSession::quoteIdentifier(name, SqlDialect::postgreSql); }

struct Case {
    const char *operation;
    std::function<QString()> actual;
    QString expected;
};

void runCases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        try {
            EXPECT_EQ(c.actual(), c.expected) << c.operation;
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.operation << ": " << displayMessage(e).toStdString();
        }
    }
}

TEST(PostgreSQLSession, ServesThePostgresFamily) {
    for (const char *engine : {"PostgreSQL", "CockroachDB", "Supabase"}) {
        auto session = SessionFactory::create(QString::fromUtf8(engine));
        EXPECT_NE(dynamic_cast<PostgreSQLSession *>(session.get()), nullptr) << engine;
    }
}

TEST(PostgreSQLSession, TextHelpers) {
    using P = std::pair<QString, QString>;
    EXPECT_EQ(PostgreSQLSession::parsePgTable("sales.orders"), P("sales", "orders"));
    EXPECT_EQ(PostgreSQLSession::parsePgTable("orders"), P("public", "orders"));
    EXPECT_EQ(PostgreSQLSession::parsePgTable(".orders"), P("public", ".orders"));
    EXPECT_EQ(PostgreSQLSession::parsePgTable("a.b.c"), P("a", "b.c"));

    struct DateCase {
        QByteArray server;
        bool withZone;
        QString expected;
    };
    const DateCase dates[] = {
        {"2024-01-31 10:20:30", false, "2024-01-31 10:20:30.000Z"},
        {"2024-01-31 10:20:30.123456", false, "2024-01-31 10:20:30.123456Z"},
        {"2024-01-31 10:20:30.12", false, "2024-01-31 10:20:30.120Z"},
        {"2024-01-31", false, "2024-01-31 00:00:00.000Z"},
        {"2024-01-31 10:20:30+00", true, "2024-01-31 10:20:30.000Z"},
        {"2024-01-31 03:20:30.5+07", true, "2024-01-30 20:20:30.500Z"},
        {"2024-01-31 10:20:30-05:30", true, "2024-01-31 15:50:30.000Z"},
        {"infinity", true, "infinity"},
        {"2024-01-31 10:20:30 BC", false, "2024-01-31 10:20:30 BC"},
    };
    for (const DateCase &d : dates)
        EXPECT_EQ(PostgreSQLSession::dateTimeText(d.server, d.withZone), d.expected) << d.server.toStdString();

    const std::pair<QString, QString> indexes[] = {
        {"CREATE UNIQUE INDEX users_email_key ON public.users USING btree (email)", "email"},
        {"CREATE INDEX i ON public.t USING btree (a, b DESC)", "a, b DESC"},
        {"CREATE INDEX i ON public.t USING btree (a) WHERE (b > 0)", "a"},
        {"CREATE INDEX i ON public.t USING btree (lower((name)::text)) INCLUDE (c)", "lower((name)::text)"},
        {"CREATE INDEX i ON public.t USING btree (\"odd)name\")", "\"odd)name\""},
        {"no parentheses", ""},
    };
    for (const auto &[definition, fields] : indexes)
        EXPECT_EQ(PostgreSQLSession::indexColumns(definition), fields) << definition.toStdString();
}

TEST(PostgreSQLSession, UnconnectedOrDisposedAnswersEmptyAndRefusesWrites) {
    PostgreSQLSession created, disposed;
    await(disposed.dispose());
    EXPECT_EQ(disposed.state(), SessionState::disposed);
    for (PostgreSQLSession *s : {&created, &disposed}) {
        EXPECT_TRUE(await(s->getDatabases()).isEmpty());
        EXPECT_TRUE(await(s->getTables("db")).isEmpty());
        EXPECT_TRUE(await(s->getViews("db")).isEmpty());
        EXPECT_TRUE(await(s->getTableData("db", "t", 100)).isEmpty());
        EXPECT_TRUE(await(s->queryData("SELECT 1")).isEmpty());
        EXPECT_TRUE(await(s->getEvents("db")).isEmpty());
        EXPECT_EQ(await(s->getTableComment("db", "t")), QString());
        EXPECT_EQ(await(s->insertRow("db", "t", Row{{"a", "1"}})), 0);
        EXPECT_EQ(await(s->updateRow("db", "t", Row{{"a", "1"}}, Row{{"a", "2"}})), 0);
        EXPECT_EQ(failureOf(s->executeRawSql("SELECT 1")), "Tidak terhubung ke database");
        EXPECT_EQ(failureOf(s->createDatabase("x")), "Tidak terhubung");
        EXPECT_EQ(failureOf(s->dropDatabase("x")), "Tidak terhubung");
    }
}

TEST(PostgreSQLSessionLogin, RefusedLoginsAndSilentServersFailWithTheirReason) {
    WF_REQUIRE_SERVER(pg, "postgres");
    {
        PostgreSQLSession session;
        const QString message = failureOf(session.connect(pgProfile(pg, std::nullopt, pg.password + "-wrong")));
        EXPECT_TRUE(message.contains("password authentication failed for user \"wftest\"")) << message.toStdString();
        EXPECT_EQ(session.state(), SessionState::created);
        EXPECT_EQ(failureOf(session.executeRawSql("SELECT 1")), "Tidak terhubung ke database");
    }
    {
        PostgreSQLSession session;
        const QString message = failureOf(session.connect(pgProfile(pg, QString("wf_no_such_db"), pg.password)));
        EXPECT_TRUE(message.contains("database \"wf_no_such_db\" does not exist")) << message.toStdString();
    }
    // A server that takes the TCP connection and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    testenv::Server mute = pg;
    mute.port = silent.serverPort();
    PostgreSQLSession session;
    session.setConnectTimeout(1);
    QElapsedTimer timer;
    timer.start();
    const QString message = failureOf(session.connect(pgProfile(mute, std::nullopt, pg.password)));
    EXPECT_TRUE(message.contains("batas waktu 1 detik")) << message.toStdString();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(session.state(), SessionState::created);
}

TEST(PostgreSQLSessionLogin, UsesTlsWhenTheServerOffersIt) {
    WF_REQUIRE_SERVER(pg, "postgres");
    PostgreSQLSession session;
    await(session.connect(pgProfile(pg, std::nullopt, pg.password)));
    EXPECT_EQ(show(await(session.queryData("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")), {"ssl"}), "ssl=true");
    await(session.dispose());
}

// A database of its own with a schema "sales" beside "public"; both hold a table "orders", so
// an operation that looks in the wrong schema shows.
class PgServerTest : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        WF_REQUIRE_SERVER(pg, "postgres");
        server = pg;
        if (GetParam() == Road::tunnel) {
            WF_REQUIRE_SERVER(ssh, "sshd");
            sshd = ssh;
            hostKeys = std::make_unique<HostKeyScope>(true);
        }
        database = QStringLiteral("wf_pg_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        await(admin.connect(pgProfile(server, std::nullopt, server.password)));
        await(admin.createDatabase(database));
        for (const char *sql : {
                 "CREATE SCHEMA sales",
                 "CREATE TABLE public.parent (x int, y text, PRIMARY KEY (x, y))",
                 "CREATE TABLE public.orders (id int PRIMARY KEY, other text)",
                 "CREATE INDEX public_only ON public.orders (other)",
                 "COMMENT ON TABLE public.orders IS 'umum'",
                 "CREATE TABLE public.\"odd\"\"name\" (v int)",
                 "CREATE VIEW public.v_parent AS SELECT x FROM public.parent",
                 "CREATE TABLE sales.orders (id serial PRIMARY KEY, a int, b text, email text, note text DEFAULT "
                 "'it''s' NOT NULL, CONSTRAINT fk_parent FOREIGN KEY (a, b) REFERENCES public.parent (x, y) ON "
                 "DELETE CASCADE)",
                 "CREATE UNIQUE INDEX orders_email_key ON sales.orders (email)",
                 "CREATE INDEX orders_partial ON sales.orders (a) WHERE a > 0",
                 "COMMENT ON TABLE sales.orders IS 'pesanan'",
                 "CREATE VIEW sales.v_orders AS SELECT id FROM sales.orders",
                 "CREATE FUNCTION sales.trg_fn() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$",
                 "CREATE TRIGGER trg_orders BEFORE INSERT OR UPDATE ON sales.orders FOR EACH ROW EXECUTE FUNCTION "
                 "sales.trg_fn()",
             })
            await(admin.executeRawSql(QString::fromUtf8(sql), database));
        await(single.connect(profile(database)));
        await(all.connect(profile(std::nullopt)));
    }
    void TearDown() override {
        if (all.state() == SessionState::connected) await(all.dispose());
        if (single.state() == SessionState::connected) await(single.dispose());
        if (admin.state() == SessionState::connected) {
            await(admin.dropDatabase(database));
            await(admin.dispose());
        }
    }

    ConnectionProfile profile(const std::optional<QString> &db) const {
        ConnectionProfile p = pgProfile(server, db, server.password);
        if (GetParam() == Road::tunnel) routeThroughSsh(p, sshd);
        return p;
    }

    testenv::Server server, sshd;
    std::unique_ptr<HostKeyScope> hostKeys;
    QString database;
    PostgreSQLSession admin;  // browse-all, straight to the server: sets up and cleans up
    PostgreSQLSession single; // the profile names the test database
    PostgreSQLSession all;    // browse-all
};

TEST_P(PgServerTest, CatalogueOfOneDatabaseBySchema) {
    EXPECT_FALSE(single.isBrowseAll());
    if (GetParam() == Road::tunnel) {
        EXPECT_NE(single.connectedPort(), server.port);
    }
    const QString triggerKeys = "Trigger=trg_orders,Event=INSERT, UPDATE,Timing=BEFORE,"
                                "Statement=EXECUTE FUNCTION sales.trg_fn(),Table=<absent>";
    runCases({
        {"getDatabases lists the schemas", [&] { return await(single.getDatabases()).join(","); }, "public,sales"},
        {"getTables of sales", [&] { return show(await(single.getTables("sales")), {"name"}); }, "name=orders"},
        {"getTables of public", [&] { return show(await(single.getTables("public")), {"name"}); },
         "name=odd\"name | name=orders | name=parent"},
        {"getTables size", [&] { return await(single.getTables("sales")).value(0).text("size").section(' ', 1); }, "KB"},
        {"getViews", [&] { return show(await(single.getViews("sales")), {"name"}); }, "name=v_orders"},
        {"getViews definition", [&] { return await(single.getViews("sales")).value(0).text("definition").simplified(); },
         "SELECT orders.id FROM sales.orders;"},
        {"getFunctions",
         [&] {
             return show(await(single.getFunctions("sales")), {"name", "type", "definition"});
         },
         "name=trg_fn,type=FUNCTION,definition=<absent>"},
        {"getFunctions of public", [&] { return show(await(single.getFunctions("public")), {"name"}); }, ""},
        {"getAllTriggers",
         [&] {
             return show(await(single.getAllTriggers("sales")), {"name", "event", "table", "timing"});
         },
         "name=trg_orders,event=INSERT,table=orders,timing=BEFORE | name=trg_orders,event=UPDATE,table=orders,timing=BEFORE"},
        {"getTriggers",
         [&] {
             return show(await(single.getTriggers("sales", "orders")), {"Trigger", "Event", "Timing", "Statement", "Table"});
         },
         triggerKeys},
        {"getTriggers of the public twin", [&] { return show(await(single.getTriggers("public", "orders")), {"Trigger"}); }, ""},
        {"getTableSchema",
         [&] {
             return show(await(single.getTableSchema("sales", "orders")), {"Field", "Type", "Null", "Key", "Default"});
         },
         "Field=id,Type=integer,Null=NO,Key=PRI,Default=nextval('sales.orders_id_seq'::regclass) | "
         "Field=a,Type=integer,Null=YES,Key=,Default= | Field=b,Type=text,Null=YES,Key=,Default= | "
         "Field=email,Type=text,Null=YES,Key=,Default= | Field=note,Type=text,Null=NO,Key=,Default='it''s'::text"},
        {"getTableSchema twins",
         [&] {
             return show(await(single.getTableSchema("sales", "orders")).mid(0, 1),
                         {"column_name", "data_type", "is_nullable", "column_key", "Extra"});
         },
         "column_name=id,data_type=integer,is_nullable=NO,column_key=PRI,Extra=<absent>"},
        {"getTableSchema of a composite key",
         [&] {
             return show(await(single.getTableSchema("public", "parent")), {"Field", "Key"});
         },
         "Field=x,Key=PRI | Field=y,Key=PRI"},
        {"getTableSchema of a quoted name", [&] { return show(await(single.getTableSchema("public", "odd\"name")), {"Field"}); },
         "Field=v"},
        {"getTableSchema of a missing table", [&] { return show(await(single.getTableSchema("sales", "nope")), {"Field"}); }, ""},
        {"getTableIndexes",
         [&] {
             return show(await(single.getTableIndexes("sales", "orders")),
                         {"Key_name", "Fields", "Non_unique", "Index_type", "Comment"});
         },
         "Key_name=orders_email_key,Fields=email,Non_unique=0,Index_type=BTREE,Comment= | "
         "Key_name=orders_partial,Fields=a,Non_unique=1,Index_type=BTREE,Comment= | "
         "Key_name=orders_pkey,Fields=id,Non_unique=0,Index_type=BTREE,Comment="},
        {"getTableIndexes of the public twin",
         [&] { return show(await(single.getTableIndexes("public", "orders")), {"Key_name"}); },
         "Key_name=orders_pkey | Key_name=public_only"},
        {"getForeignKeys composite",
         [&] {
             return show(await(single.getForeignKeys("sales", "orders")),
                         {"fk_name", "column_name", "ref_table", "ref_column", "on_delete", "on_update"});
         },
         "fk_name=fk_parent,column_name=a,ref_table=public.parent,ref_column=x,on_delete=CASCADE,on_update=NO ACTION | "
         "fk_name=fk_parent,column_name=b,ref_table=public.parent,ref_column=y,on_delete=CASCADE,on_update=NO ACTION"},
        {"getForeignKeys none", [&] { return show(await(single.getForeignKeys("public", "orders")), {"fk_name"}); }, ""},
        {"getTableComment", [&] { return await(single.getTableComment("sales", "orders")); }, "pesanan"},
        {"getTableComment of the public twin", [&] { return await(single.getTableComment("public", "orders")); }, "umum"},
        {"getTableComment without one", [&] { return await(single.getTableComment("public", "parent")); }, ""},
        {"getEvents", [&] { return show(await(single.getEvents("sales")), {"name"}); }, ""},
    });
}

TEST_P(PgServerTest, CatalogueOfEveryDatabaseInBrowseAllMode) {
    EXPECT_TRUE(all.isBrowseAll());
    const QString db = database;
    runCases({
        {"getDatabases",
         [&] {
             const QStringList names = await(all.getDatabases());
             return QStringLiteral("%1 %2 %3")
                 .arg(names.contains(db))
                 .arg(names.contains("postgres"))
                 .arg(names.contains("template0"));
         },
         "1 1 0"},
        {"getTables", [&] { return show(await(all.getTables(db)), {"name"}); },
         "name=public.odd\"name | name=public.orders | name=public.parent | name=sales.orders"},
        {"getViews", [&] { return show(await(all.getViews(db)), {"name"}); }, "name=public.v_parent | name=sales.v_orders"},
        {"getFunctions",
         [&] {
             return show(await(all.getFunctions(db)), {"name", "type"});
         },
         "name=sales.trg_fn,type=FUNCTION"},
        {"getAllTriggers",
         [&] {
             return show(await(all.getAllTriggers(db)), {"name", "event", "table"});
         },
         "name=trg_orders,event=INSERT,table=sales.orders | name=trg_orders,event=UPDATE,table=sales.orders"},
        {"getTriggers",
         [&] {
             return show(await(all.getTriggers(db, "sales.orders")), {"Trigger", "Event"});
         },
         "Trigger=trg_orders,Event=INSERT, UPDATE"},
        {"getTableSchema", [&] { return show(await(all.getTableSchema(db, "sales.orders")), {"Field"}); },
         "Field=id | Field=a | Field=b | Field=email | Field=note"},
        {"getTableSchema of a bare name is public", [&] { return show(await(all.getTableSchema(db, "orders")), {"Field"}); },
         "Field=id | Field=other"},
        {"getTableIndexes", [&] { return show(await(all.getTableIndexes(db, "sales.orders")), {"Key_name"}); },
         "Key_name=orders_email_key | Key_name=orders_partial | Key_name=orders_pkey"},
        {"getForeignKeys",
         [&] {
             return show(await(all.getForeignKeys(db, "sales.orders")), {"column_name", "ref_column"});
         },
         "column_name=a,ref_column=x | column_name=b,ref_column=y"},
        {"getTableComment", [&] { return await(all.getTableComment(db, "sales.orders")); }, "pesanan"},
        {"one connection per database visited", [&] { return QString::number(all.cachedDatabaseCount()); }, "1"},
    });

    // A database that is not there: an empty listing, nothing cached, and the next use tries again.
    const QString later = database + "_later";
    EXPECT_TRUE(await(all.getTables(later)).isEmpty());
    EXPECT_TRUE(await(all.getViews(later)).isEmpty());
    EXPECT_EQ(await(all.insertRow(later, "t", Row{{"a", 1}})), 0);
    // Statements for it fail instead of running on the main connection's database.
    EXPECT_EQ(failureOf(all.executeRawSql("CREATE TABLE stray (a int)", later)),
              "Tidak dapat membuka koneksi ke database \"" + later + "\".");
    EXPECT_EQ(failureOf(all.queryDataIn(later, "SELECT current_database() AS db")),
              "Tidak dapat membuka koneksi ke database \"" + later + "\".");
    EXPECT_EQ(show(await(all.queryDataIn(db, "SELECT current_database() AS db")), {"db"}), "db=" + db);
    EXPECT_EQ(all.cachedDatabaseCount(), 1);
    await(admin.createDatabase(later));
    await(admin.executeRawSql("CREATE TABLE t (a int)", later));
    EXPECT_EQ(show(await(all.getTables(later)), {"name"}), "name=public.t");
    EXPECT_EQ(all.cachedDatabaseCount(), 2);
    await(all.dropDatabase(later));
    EXPECT_FALSE(await(all.getDatabases()).contains(later));
}

TEST_P(PgServerTest, ValuesReadBackExactlyAndWriteBackToTheSameRow) {
    await(single.executeRawSql("CREATE TABLE sales.vals (id serial PRIMARY KEY, txt text, total numeric(30,10), "
                               "at timestamp(6), atz timestamptz, d date, ok boolean, f float8, data bytea, doc jsonb, "
                               "tm time, n int)"));
    const QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\xff", 17);
    const QString quoted = QStringLiteral("O'Brien \"q\" \\n C:\\path ; -- $1 café ☕");
    const Row values{{"txt", quoted},
                     {"total", "12345678901234567890.1234567890"},
                     {"at", "2024-01-31 10:20:30.123456"},
                     {"atz", "2024-01-31 17:20:30+07"},
                     {"d", "2024-02-29"},
                     {"ok", true},
                     {"f", 12.0},
                     {"data", png},
                     {"doc", "{\"a\": 1}"},
                     {"tm", "08:05:00"},
                     {"n", QVariant()}};
    EXPECT_EQ(await(single.insertRow("sales", "vals", values)), 1);
    EXPECT_EQ(await(single.insertRow("sales", "vals", Row{{"txt", "second"}})), 1);
    EXPECT_EQ(await(single.insertRow("sales", "vals", Row{})), 0);

    const Rows rows = await(single.getTableData("sales", "vals", 100, {0, {}, "id", true}));
    ASSERT_EQ(rows.size(), 2);
    const Row &r = rows[0];
    const std::pair<const char *, QVariant> expected[] = {
        {"id", "1"},
        {"txt", quoted},
        {"total", "12345678901234567890.1234567890"},
        {"at", "2024-01-31 10:20:30.123456Z"},
        {"atz", "2024-01-31 10:20:30.000Z"},
        {"d", "2024-02-29 00:00:00.000Z"},
        {"ok", "true"},
        {"f", "12.0"},
        {"data", "\\x89504e470d0a1a0a0000000d49484452ff"},
        {"doc", "{\"a\": 1}"},
        {"tm", "08:05:00"},
        {"n", QVariant()},
    };
    for (const auto &[column, value] : expected) EXPECT_EQ(r.value(column), value) << column;

    // The grid writes back what it read: every value as a key must find the row again.
    EXPECT_EQ(await(single.updateRow("sales", "vals", r, Row{{"txt", "edited"}})), 1);
    // Another session time zone changes nothing about the instant delivered.
    await(single.queryData("SET TIME ZONE 'Asia/Jakarta'"));
    EXPECT_EQ(await(single.queryData("SELECT atz FROM sales.vals WHERE id = 1")).value(0).text("atz"),
              "2024-01-31 10:20:30.000Z");
    Row key = r;
    key.set("txt", "edited");
    EXPECT_EQ(await(single.deleteRow("sales", "vals", key)), 1);
    EXPECT_EQ(await(single.updateRow("sales", "vals", Row{{"id", "2"}}, Row{})), 0);
    EXPECT_EQ(await(single.updateRow("sales", "vals", Row{}, Row{{"txt", "all"}})), 0);
    EXPECT_EQ(await(single.deleteRow("sales", "vals", Row{})), 0);
    EXPECT_EQ(await(single.updateRow("sales", "vals", Row{{"n", QVariant()}}, Row{{"n", 5}})), 1)
        << "a NULL key value finds its row";
    EXPECT_EQ(show(await(single.queryData("SELECT id, txt, n FROM sales.vals")), {"id", "txt", "n"}), "id=2,txt=second,n=5");

    // Keys that differ only beyond double precision or in microseconds stay apart.
    await(single.executeRawSql("CREATE TABLE sales.k (d numeric(30,10), at timestamp(6), v int)"));
    await(single.executeRawSql("INSERT INTO sales.k VALUES (12345678901234567.1234567890, '2024-01-31 10:20:30.000001', 1), "
                               "(12345678901234567.1234567891, '2024-01-31 10:20:30.000002', 2)"));
    const Rows keys = await(single.getTableData("sales", "k", 10, {0, {}, "v", true}));
    ASSERT_EQ(keys.size(), 2);
    for (const Row &k : keys) {
        Row where = k;
        where.remove("v");
        EXPECT_EQ(await(single.updateRow("sales", "k", where, Row{{"v", k.text("v").toInt() * 10}})), 1)
            << k.text("d").toStdString();
    }
    EXPECT_EQ(show(await(single.queryData("SELECT v FROM sales.k ORDER BY v")), {"v"}), "v=10 | v=20");

    // The same writes in browse-all mode go to the named database and schema.
    EXPECT_EQ(await(all.insertRow(database, "sales.k", Row{{"v", 3}})), 1);
    EXPECT_EQ(await(all.updateRow(database, "sales.k", Row{{"v", 3}}, Row{{"v", 4}})), 1);
    EXPECT_EQ(await(all.deleteRow(database, "sales.k", Row{{"v", 4}})), 1);
    EXPECT_EQ(await(single.queryData("SELECT count(*) AS n FROM sales.k")).value(0).text("n"), "2");
}

TEST_P(PgServerTest, PagesFilterAndOrder) {
    await(single.executeRawSql("CREATE TABLE sales.p (id int PRIMARY KEY, name text)"));
    await(single.executeRawSql("INSERT INTO sales.p SELECT g, chr(96 + g) FROM generate_series(1, 5) g"));
    struct Page {
        int limit;
        TableDataOptions options;
        QString ids;
    };
    const Page pages[] = {
        {100, {}, "id=1 | id=2 | id=3 | id=4 | id=5"},
        {2, {2, {}, "id", true}, "id=3 | id=4"},
        {2, {0, {}, "id", false}, "id=5 | id=4"},
        {10, {1, "name <> 'c'", "name", true}, "id=2 | id=4 | id=5"},
        {10, {0, "id > 9", {}, true}, ""},
    };
    for (const Page &p : pages) {
        EXPECT_EQ(show(await(single.getTableData("sales", "p", p.limit, p.options)), {"id"}), p.ids)
            << "single " << p.options.whereClause.toStdString();
        EXPECT_EQ(show(await(all.getTableData(database, "sales.p", p.limit, p.options)), {"id"}), p.ids)
            << "browse-all " << p.options.whereClause.toStdString();
    }
    // A bare name in browse-all mode reads from public, where there is no p.
    EXPECT_FALSE(failureOf(all.getTableData(database, "p", 10)).isEmpty());
    // A filter cannot chain a second statement.
    const QString chained = failureOf(
        single.getTableData("sales", "p", 10, {0, "1=1; DROP TABLE sales.p; SELECT * FROM sales.p WHERE 1=1", {}, true}));
    EXPECT_TRUE(chained.contains("cannot insert multiple commands")) << chained.toStdString();
    EXPECT_EQ(await(single.queryData("SELECT count(*) AS n FROM sales.p")).value(0).text("n"), "5");
}

TEST_P(PgServerTest, FreeQueriesAndRawStatements) {
    EXPECT_EQ(show(await(all.queryData("SELECT current_database() AS db")), {"db"}), "db=postgres")
        << "free queries use the main connection";
    EXPECT_EQ(show(await(single.queryData("SELECT current_database() AS db")), {"db"}), "db=" + database);
    const Rows twoIds = await(single.queryData("SELECT 1 AS id, 2 AS id, NULL AS n, 1.50 AS dec_v, true AS b"));
    ASSERT_EQ(twoIds.size(), 1);
    EXPECT_EQ(twoIds[0].columns(), QStringList({"id", "n", "dec_v", "b"}));
    EXPECT_EQ(show(twoIds, {"id", "n", "dec_v", "b"}), "id=2,n=NULL,dec_v=1.50,b=true");
    EXPECT_TRUE(await(single.queryData("CREATE TABLE sales.r (id int)")).isEmpty());

    // executeRawSql follows the database argument only in browse-all mode.
    await(all.executeRawSql("CREATE TABLE public.made_here (id int)", database));
    EXPECT_TRUE(show(await(single.getTables("public")), {"name"}).startsWith("name=made_here | "));
    await(single.executeRawSql("CREATE TABLE public.made_on_main (id int)", QString("postgres")));
    EXPECT_EQ(show(await(single.queryData("SELECT to_regclass('public.made_on_main') IS NOT NULL AS here")), {"here"}),
              "here=true");

    const QString two = failureOf(single.executeRawSql("INSERT INTO sales.r VALUES (1); INSERT INTO sales.r VALUES (2)"));
    EXPECT_TRUE(two.startsWith("ERROR 42601: cannot insert multiple commands")) << two.toStdString();
    const QString syntax = failureOf(single.queryData("SELEC 1"));
    EXPECT_TRUE(syntax.startsWith("ERROR 42601: syntax error")) << syntax.toStdString();
    const QString missing = failureOf(single.queryData("SELECT * FROM nowhere"));
    EXPECT_TRUE(missing.startsWith("ERROR 42P01: relation \"nowhere\" does not exist")) << missing.toStdString();
    // A failure leaves the session usable; transaction control works on the main connection.
    await(single.executeRawSql("BEGIN"));
    await(single.executeRawSql("INSERT INTO sales.r VALUES (7)"));
    await(single.executeRawSql("ROLLBACK"));
    EXPECT_EQ(show(await(single.queryData("SELECT count(*) AS n FROM sales.r")), {"n"}), "n=0");
}

TEST_P(PgServerTest, CreatesAndDropsDatabasesOthersAreConnectedTo) {
    const QString other = database + "_b";
    await(all.createDatabase(other, "latin1", "whatever")); // character set and collation are MySQL's
    EXPECT_TRUE(await(all.getDatabases()).contains(other));
    PostgreSQLSession visitor;
    await(visitor.connect(profile(other)));
    EXPECT_TRUE(await(all.getTables(other)).isEmpty()); // opens and caches a connection to it
    await(all.dropDatabase(other));
    EXPECT_FALSE(await(all.getDatabases()).contains(other));
    EXPECT_FALSE(failureOf(visitor.queryData("SELECT 1")).isEmpty()) << "the visitor's session was ended";
    await(visitor.dispose());
    EXPECT_FALSE(failureOf(all.dropDatabase(other)).isEmpty()) << "gone already";
    EXPECT_FALSE(failureOf(all.createDatabase(database)).isEmpty()) << "exists already";
}

INSTANTIATE_TEST_SUITE_P(Roads, PgServerTest, ::testing::Values(Road::direct, Road::tunnel), roadName);

TEST(PostgreSQLSessionTimeout, AStatementTimeOutCancelsItAndLeavesAWorkingSession) {
    WF_REQUIRE_SERVER(pg, "postgres");
    PostgreSQLSession slow;
    slow.setStatementTimeout(1);
    await(slow.connect(pgProfile(pg, std::nullopt, pg.password)));
    const QString table = QStringLiteral("wf_timeout_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    await(slow.executeRawSql("CREATE TABLE " + q(table) + " (id int PRIMARY KEY, v int)"));
    await(slow.executeRawSql("INSERT INTO " + q(table) + " VALUES (1, 1)"));

    QElapsedTimer timer;
    timer.start();
    const QString timedOut = failureOf(slow.queryData("SELECT pg_sleep(3) AS slept"));
    EXPECT_TRUE(timedOut.contains("batas waktu 1 detik dan dibatalkan")) << timedOut.toStdString();
    EXPECT_LT(timer.elapsed(), 2800);
    EXPECT_EQ(show(await(slow.queryData("SELECT 41 + 1 AS answer")), {"answer"}), "answer=42");

    // A write that timed out is stopped on the server, not finished behind the caller's back.
    timer.restart();
    EXPECT_TRUE(
        failureOf(slow.executeRawSql("UPDATE " + q(table) + " SET v = 99 FROM (SELECT pg_sleep(2)) s")).contains("batas waktu"));
    QThread::msleep(quint64(qMax<qint64>(0, 2600 - timer.elapsed())));
    EXPECT_EQ(show(await(slow.queryData("SELECT v FROM " + q(table))), {"v"}), "v=1");
    await(slow.executeRawSql("DROP TABLE " + q(table)));
    await(slow.dispose());
}

TEST(PostgreSQLSessionTimeout, DisposeCancelsARunningStatement) {
    WF_REQUIRE_SERVER(pg, "postgres");
    PostgreSQLSession session;
    await(session.connect(pgProfile(pg, std::nullopt, pg.password)));
    QElapsedTimer timer;
    timer.start();
    auto running = session.queryData("SELECT pg_sleep(30)");
    QThread::msleep(300);
    await(session.dispose(), 10000);
    EXPECT_FALSE(failureOf(running).isEmpty());
    EXPECT_LT(timer.elapsed(), 10000);
}

} // namespace

} // namespace postgresql_session_test
