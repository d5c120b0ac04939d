#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/database_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_roads.h"
#include "domain/services/db/session_test_util.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace database_session_test {

namespace {

using namespace sessiontest;

ConnectionProfile profileOf(const testenv::Server &s, const QString &password) {
    return ConnectionProfile("p1", "test", "MariaDB", s.host, s.port, s.user, password);
}

TEST(DatabaseSession, ServesTheMySqlFamilyAndEveryNameWithoutAClassOfItsOwn) {
    for (const char *engine : {"MySQL", "MariaDB", "MSSQL", "Redis", "SSH Only", "FTP", "SFTP", "Oracle", ""}) {
        auto session = SessionFactory::create(QString::fromUtf8(engine));
        EXPECT_NE(dynamic_cast<DatabaseSession *>(session.get()), nullptr) << engine;
    }
}

TEST(DatabaseSession, UnconnectedOrDisposedAnswersEmptyAndRefusesWrites) {
    DatabaseSession created, disposed;
    await(disposed.dispose());
    EXPECT_EQ(disposed.state(), SessionState::disposed);
    for (DatabaseSession *s : {&created, &disposed}) {
        EXPECT_TRUE(await(s->getDatabases()).isEmpty());
        EXPECT_TRUE(await(s->getTables("db")).isEmpty());
        EXPECT_TRUE(await(s->getTableData("db", "t", 100)).isEmpty());
        EXPECT_TRUE(await(s->queryData("SELECT 1")).isEmpty());
        EXPECT_TRUE(await(s->getEvents("db")).isEmpty());
        EXPECT_TRUE(await(s->getForeignKeys("db", "t")).isEmpty());
        EXPECT_EQ(await(s->getTableComment("db", "t")), QString());
        EXPECT_EQ(await(s->insertRow("db", "t", Row{{"a", "1"}})), 0);
        EXPECT_EQ(await(s->deleteRow("db", "t", Row{{"a", "1"}})), 0);
        EXPECT_EQ(failureOf(s->executeRawSql("SELECT 1")), "Tidak terhubung ke database");
        EXPECT_EQ(failureOf(s->createDatabase("x")), "Tidak terhubung");
        EXPECT_EQ(failureOf(s->dropDatabase("x")), "Tidak terhubung");
    }
}

TEST(DatabaseSession, ValueTextFormsReadBackAsTheSameValue) {
    struct Case {
        QString (*form)(const QByteArray &);
        QByteArray server;
        QString expected;
    };
    const Case cases[] = {
        {&DatabaseSession::dateTimeText, "2024-01-31 10:20:30", "2024-01-31 10:20:30.000"},
        {&DatabaseSession::dateTimeText, "2024-01-31 10:20:30.123456", "2024-01-31 10:20:30.123456"},
        {&DatabaseSession::dateTimeText, "2024-01-31 10:20:30.120000", "2024-01-31 10:20:30.120"},
        {&DatabaseSession::dateTimeText, "2024-01-31 10:20:30.5", "2024-01-31 10:20:30.500"},
        {&DatabaseSession::dateTimeText, "2024-01-31", "2024-01-31 00:00:00.000"},
        {&DatabaseSession::dateTimeText, "0000-00-00 00:00:00", "0000-00-00 00:00:00.000"},
        {&DatabaseSession::dateTimeText, "not a date", "not a date"},
        {&DatabaseSession::timeText, "08:05:00", "8:05:00.000000"},
        {&DatabaseSession::timeText, "-838:59:59", "-838:59:59.000000"},
        {&DatabaseSession::timeText, "00:00:01.25", "0:00:01.250000"},
        {&DatabaseSession::bitText, QByteArray("\x02\x01", 2), "513"},
        {&DatabaseSession::bitText, QByteArray(8, '\xff'), "18446744073709551615"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.form(c.server), c.expected) << c.server.toStdString();
}

// A database of its own on the harness MariaDB, reached on the road the test runs on.
class MySqlServerTest : public ::testing::Test {
protected:
    virtual Road road() const { return Road::direct; }
    void SetUp() override {
        WF_REQUIRE_SERVER(db, "mariadb");
        server = db;
        if (road() == Road::tunnel) {
            WF_REQUIRE_SERVER(ssh, "sshd");
            sshd = ssh;
            hostKeys = std::make_unique<HostKeyScope>(true);
        }
        database = QStringLiteral("wf_mysql_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        session = std::make_unique<DatabaseSession>();
        await(session->connect(profile()), 60000);
        await(session->createDatabase(database));
    }
    void TearDown() override {
        if (!session || session->state() != SessionState::connected) return;
        // A fresh connection, so a test that broke its own still cleans up.
        DatabaseSession cleaner;
        await(cleaner.connect(profileOf(server, server.password)));
        await(cleaner.executeRawSql("DROP DATABASE IF EXISTS " + q(database)));
        await(cleaner.dispose());
        await(session->dispose());
    }

    ConnectionProfile profile() const {
        ConnectionProfile p = profileOf(server, server.password);
        if (road() == Road::tunnel) routeThroughSsh(p, sshd);
        return p;
    }
    static QString q(const QString &name) { return BaseSession::quoteIdentifier(name, SqlDialect::mySql); }
    QString t(const QString &table) const { return q(database) + "." + q(table); }
    void exec(const QString &sql) { await(session->executeRawSql(sql)); }
    Rows query(const QString &sql) { return await(session->queryData(sql)); }

    testenv::Server server, sshd;
    std::unique_ptr<HostKeyScope> hostKeys;
    QString database;
    std::unique_ptr<DatabaseSession> session;
};

// The main operations run on both roads.
class MySqlRoadTest : public MySqlServerTest, public ::testing::WithParamInterface<Road> {
protected:
    Road road() const override { return GetParam(); }
};

TEST_P(MySqlRoadTest, CatalogueOperations) {
    exec("CREATE TABLE " + t("parent") + " (x INT, y VARCHAR(10), PRIMARY KEY (x, y)) COMMENT 'induk'");
    exec("CREATE TABLE " + t("child") +
         " (id INT UNSIGNED AUTO_INCREMENT PRIMARY KEY COMMENT 'kunci', a INT, b VARCHAR(10),"
         " kind ENUM('p','q') NOT NULL DEFAULT 'q', note VARCHAR(20) DEFAULT 'it''s',"
         " UNIQUE KEY ab (a, b DESC),"
         " CONSTRAINT fk_parent FOREIGN KEY (a, b) REFERENCES parent (x, y) ON DELETE CASCADE)"
         " COMMENT 'anak''s'");
    exec("CREATE TABLE " + t("odd`name") + " (v INT)");
    exec("CREATE VIEW " + t("v_child") + " AS SELECT id FROM " + t("child"));
    exec("CREATE FUNCTION " + t("f_double") + "(n INT) RETURNS INT DETERMINISTIC RETURN n * 2");
    exec("CREATE PROCEDURE " + t("p_noop") + "() SELECT 1");
    exec("CREATE TRIGGER " + t("trg_child") + " BEFORE INSERT ON " + t("child") +
         " FOR EACH ROW SET NEW.note = COALESCE(NEW.note, 'x')");
    exec("CREATE EVENT " + t("ev_once") + " ON SCHEDULE AT CURRENT_TIMESTAMP + INTERVAL 1 DAY DO SELECT 1");

    const QString db = database;
    struct Case {
        const char *operation;
        std::function<QString()> actual;
        QString expected;
    };
    const Case cases[] = {
        {"getDatabases lists ours", [&] { return QString::number(await(session->getDatabases()).contains(db)); }, "1"},
        {"getTables", [&] { return show(await(session->getTables(db)), {"name"}); },
         "name=child | name=odd`name | name=parent | name=v_child"},
        {"getTables size", [&] { return await(session->getTables(db)).value(0).text("size").section(' ', 1); }, "KB"},
        {"getViews", [&] { return show(await(session->getViews(db)), {"name"}); }, "name=v_child"},
        {"getFunctions",
         [&] {
             return show(await(session->getFunctions(db)), {"name", "type", "definition", "returns"});
         },
         "name=f_double,type=FUNCTION,definition=RETURN n * 2,returns=int(11) | "
         "name=p_noop,type=PROCEDURE,definition=SELECT 1,returns="},
        {"getAllTriggers",
         [&] {
             return show(await(session->getAllTriggers(db)), {"name", "event", "table", "timing", "statement"});
         },
         "name=trg_child,event=INSERT,table=child,timing=BEFORE,statement=SET NEW.note = COALESCE(NEW.note, 'x')"},
        {"getTriggers",
         [&] {
             return show(await(session->getTriggers(db, "child")), {"Trigger", "Event", "Table", "Timing"});
         },
         "Trigger=trg_child,Event=INSERT,Table=child,Timing=BEFORE"},
        {"getTriggers of another table", [&] { return show(await(session->getTriggers(db, "parent")), {"Trigger"}); }, ""},
        {"getEvents",
         [&] {
             return show(await(session->getEvents(db)), {"name", "type", "status", "lastRun"});
         },
         "name=ev_once,type=ONE TIME,status=ENABLED,lastRun="},
        {"getTableSchema",
         [&] {
             return show(await(session->getTableSchema(db, "child")), {"Field", "Type", "Null", "Key", "Default", "Extra"});
         },
         "Field=id,Type=int(10) unsigned,Null=NO,Key=PRI,Default=,Extra=auto_increment | "
         "Field=a,Type=int(11),Null=YES,Key=MUL,Default=,Extra= | "
         "Field=b,Type=varchar(10),Null=YES,Key=,Default=,Extra= | "
         "Field=kind,Type=enum('p','q'),Null=NO,Key=,Default=q,Extra= | "
         "Field=note,Type=varchar(20),Null=YES,Key=,Default=it's,Extra="},
        {"getTableSchema of a name with a backtick",
         [&] { return show(await(session->getTableSchema(db, "odd`name")), {"Field"}); }, "Field=v"},
        {"getTableIndexes",
         [&] {
             return show(await(session->getTableIndexes(db, "child")), {"Key_name", "Fields", "Non_unique", "Index_type"});
         },
         "Key_name=PRIMARY,Fields=`id` ASC,Non_unique=0,Index_type=BTREE | "
         "Key_name=ab,Fields=`a` ASC, `b` DESC,Non_unique=0,Index_type=BTREE"},
        {"getForeignKeys composite",
         [&] {
             return show(await(session->getForeignKeys(db, "child")),
                         {"fk_name", "column_name", "ref_table", "ref_column", "on_delete", "on_update"});
         },
         "fk_name=fk_parent,column_name=a, b,ref_table=parent,ref_column=x, y,on_delete=CASCADE,on_update=RESTRICT"},
        {"getForeignKeys none", [&] { return show(await(session->getForeignKeys(db, "parent")), {"fk_name"}); }, ""},
        {"getTableComment", [&] { return await(session->getTableComment(db, "child")); }, "anak's"},
        {"getTableComment of a missing table", [&] { return await(session->getTableComment(db, "nope")); }, ""},
        {"getViews of a missing database", [&] { return show(await(session->getViews("wf_no_such_db")), {"name"}); }, ""},
    };
    for (const Case &c : cases) {
        try {
            EXPECT_EQ(c.actual(), c.expected) << c.operation;
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.operation << ": " << displayMessage(e).toStdString();
        }
    }
    for (const auto &failing :
         {session->getTableSchema(db, "nope"), session->getTableIndexes(db, "nope"), session->getTables("wf_no_such_db")})
        EXPECT_FALSE(failureOf(failing).isEmpty());
}

TEST_P(MySqlRoadTest, ValuesReadBackExactlyAndWriteBackToTheSameRow) {
    exec("CREATE TABLE " + t("vals") +
         " (id INT AUTO_INCREMENT PRIMARY KEY, txt VARCHAR(60) NULL, code CHAR(3), d DECIMAL(30,10),"
         " dt DATETIME(6), dt0 DATETIME, dd DATE, tm TIME, f DOUBLE, bits BIT(10), data BLOB, doc LONGTEXT,"
         " u INT UNSIGNED, e ENUM('a','b'))");
    const QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\xff", 17);
    const QString quoted = QStringLiteral("O'Brien \"q\" `b` \\n C:\\path\\ ; --");
    const QString unicode = QStringLiteral("café ☕ 𝄞");
    const QString jsonWithZero = QStringLiteral("{\"a\":\"") + QChar(0) + QStringLiteral("\"}");
    const Row values{{"txt", quoted},
                     {"code", "007"},
                     {"d", "12345678901234567890.1234567890"},
                     {"dt", "2024-01-31 10:20:30.123456"},
                     {"dt0", "2024-01-31 10:20:30"},
                     {"dd", "2024-02-29"},
                     {"tm", "08:05:00"},
                     {"f", 12.5},
                     {"data", png},
                     {"doc", jsonWithZero},
                     {"u", "4294967295"},
                     {"e", "b"}};
    const qint64 id = await(session->insertRow(database, "vals", values));
    EXPECT_EQ(id, 1);
    exec("UPDATE " + t("vals") + " SET bits = b'1000000001' WHERE id = 1");
    EXPECT_EQ(await(session->insertRow(database, "vals", Row{{"txt", unicode}, {"code", QVariant()}})), 2);
    EXPECT_EQ(await(session->insertRow(database, "vals", Row{})), 0);

    const Rows rows = await(session->getTableData(database, "vals", 100, {0, {}, "id", true}));
    ASSERT_EQ(rows.size(), 2);
    const Row &r = rows[0];
    struct Expect {
        const char *column;
        QVariant value;
    };
    const Expect expected[] = {
        {"id", "1"},
        {"txt", quoted},
        {"code", "007"},
        {"d", "12345678901234567890.1234567890"},
        {"dt", "2024-01-31 10:20:30.123456"},
        {"dt0", "2024-01-31 10:20:30.000"},
        {"dd", "2024-02-29 00:00:00.000"},
        {"tm", "8:05:00.000000"},
        {"f", "12.5"},
        {"bits", "513"},
        {"data", png},
        {"doc", jsonWithZero},
        {"u", "4294967295"},
        {"e", "b"},
    };
    for (const Expect &x : expected) {
        EXPECT_EQ(r.value(x.column).typeId(), x.value.typeId()) << x.column;
        EXPECT_EQ(r.value(x.column), x.value) << x.column;
    }
    EXPECT_EQ(rows[1].value("txt"), QVariant(unicode));
    EXPECT_TRUE(rows[1].isNull("code"));

    // The grid writes back what it read: every value as a key must find the row again.
    Row where;
    for (const auto &[column, value] : r.entries())
        if (column != QLatin1String("f") && column != QLatin1String("bits")) where.set(column, value);
    EXPECT_EQ(await(session->updateRow(database, "vals", where, Row{{"txt", "edited"}})), 1);
    EXPECT_EQ(await(session->updateRow(database, "vals", Row{{"code", QVariant()}}, Row{{"e", "a"}})), 1)
        << "a NULL key value finds its row";
    EXPECT_EQ(show(await(session->queryData("SELECT id, txt, e FROM " + t("vals") + " ORDER BY id")), {"id", "txt", "e"}),
              "id=1,txt=edited,e=b | id=2,txt=" + unicode + ",e=a");
    EXPECT_EQ(await(session->updateRow(database, "vals", Row{{"id", "1"}}, Row{})), 0);
    EXPECT_EQ(await(session->updateRow(database, "vals", Row{}, Row{{"txt", "all"}})), 0);
    where.set("txt", "edited");
    EXPECT_EQ(await(session->deleteRow(database, "vals", where)), 1);
    EXPECT_EQ(await(session->deleteRow(database, "vals", Row{})), 0);
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM " + t("vals")).value(0).text("n"), "1");
}

TEST_F(MySqlServerTest, KeysThatDifferOnlyBeyondDoublePrecisionOrInMicrosecondsStayApart) {
    exec("CREATE TABLE " + t("k") + " (d DECIMAL(30,10), dt DATETIME(6), dd DATE, v INT)");
    exec("INSERT INTO " + t("k") +
         " VALUES (12345678901234567.1234567890, '2024-01-31 10:20:30.000001', '2024-01-31', 1),"
         " (12345678901234567.1234567891, '2024-01-31 10:20:30.000002', '2024-01-31', 2)");
    const Rows rows = await(session->getTableData(database, "k", 10, {0, {}, "v", true}));
    ASSERT_EQ(rows.size(), 2);
    for (const Row &r : rows) {
        Row where = r;
        where.remove("v");
        EXPECT_EQ(await(session->updateRow(database, "k", where, Row{{"v", r.text("v").toInt() * 10}})), 1)
            << r.text("d").toStdString();
    }
    EXPECT_EQ(show(query("SELECT v FROM " + t("k") + " ORDER BY v"), {"v"}), "v=10 | v=20");
    // Without a key: two identical rows, one delete removes exactly one of them.
    exec("INSERT INTO " + t("k") + " VALUES (1, NULL, NULL, 7), (1, NULL, NULL, 7)");
    EXPECT_EQ(await(session->deleteRow(database, "k", Row{{"d", "1"}, {"dt", QVariant()}, {"v", "7"}})), 1);
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM " + t("k") + " WHERE v = 7").value(0).text("n"), "1");
}

// InnoDB's table status holds an estimate (0 for a full table after a restart): the list
// marks it as one; the engines that keep an exact count show it plainly.
TEST_F(MySqlServerTest, TableCountsSayWhetherTheyAreEstimates) {
    using T = catalog::TableRow;
    exec("CREATE TABLE " + t("guessed") + " (id INT PRIMARY KEY) ENGINE=InnoDB");
    exec("CREATE TABLE " + t("counted") + " (id INT PRIMARY KEY) ENGINE=MyISAM");
    for (const char *table : {"guessed", "counted"}) exec("INSERT INTO " + t(table) + " VALUES (1), (2), (3)");
    exec("CREATE VIEW " + t("shown") + " AS SELECT id FROM " + t("counted"));
    QHash<QString, Row> byName;
    for (const Row &r : await(session->getTables(database))) byName.insert(r.text(T::name), r);
    ASSERT_TRUE(byName.contains("guessed") && byName.contains("counted"));
    EXPECT_EQ(byName["guessed"].text(T::estimated), "1");
    EXPECT_TRUE(T::countText(byName["guessed"]).startsWith("≈ ")) << T::countText(byName["guessed"]).toStdString();
    EXPECT_FALSE(byName["counted"].contains(T::estimated));
    EXPECT_EQ(T::countText(byName["counted"]), "3");
    if (byName.contains("shown")) {
        EXPECT_FALSE(T::countText(byName["shown"]).startsWith("≈")) << "a view has no count to guess";
    }
}

TEST_F(MySqlServerTest, LiteralsFollowTheServersBackslashMode) {
    exec("CREATE TABLE " + t("s") + " (id INT PRIMARY KEY, v VARCHAR(40))");
    const QString tricky = QStringLiteral("a\\'b\\\\c' OR '1'='1");
    for (const char *mode : {"", ",NO_BACKSLASH_ESCAPES"}) {
        query(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, '%1')").arg(mode));
        exec("DELETE FROM " + t("s"));
        await(session->insertRow(database, "s", Row{{"id", 1}, {"v", tricky}}));
        await(session->insertRow(database, "s", Row{{"id", 2}, {"v", "other"}}));
        EXPECT_EQ(query("SELECT v FROM " + t("s") + " WHERE id = 1").value(0).text("v"), tricky) << mode;
        EXPECT_EQ(await(session->updateRow(database, "s", Row{{"v", tricky}}, Row{{"v", "changed"}})), 1) << mode;
        EXPECT_EQ(show(query("SELECT v FROM " + t("s") + " ORDER BY id"), {"v"}), "v=changed | v=other") << mode;
    }
}

TEST_P(MySqlRoadTest, PagesFilterAndOrder) {
    exec("CREATE TABLE " + t("p") + " (id INT PRIMARY KEY, name VARCHAR(10))");
    exec("INSERT INTO " + t("p") + " VALUES (1,'a'),(2,'b'),(3,'c'),(4,'d'),(5,'e')");
    struct Case {
        int limit;
        TableDataOptions options;
        QString ids;
    };
    const Case cases[] = {
        {100, {}, "id=1 | id=2 | id=3 | id=4 | id=5"},
        {2, {2, {}, {}, true}, "id=3 | id=4"},
        {2, {0, {}, "id", false}, "id=5 | id=4"},
        {10, {1, "name <> 'c'", "name", true}, "id=2 | id=4 | id=5"},
        {10, {0, "id > 9", {}, true}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(show(await(session->getTableData(database, "p", c.limit, c.options)), {"id"}), c.ids)
            << c.options.whereClause.toStdString();
    // A filter cannot chain a second statement.
    EXPECT_FALSE(failureOf(session->getTableData(database, "p", 10, {0, "1=1; DROP TABLE " + t("p"), {}, true})).isEmpty());
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM " + t("p")).value(0).text("n"), "5");
}

TEST_P(MySqlRoadTest, FreeQueriesAndRawStatements) {
    exec("CREATE TABLE " + t("r") + " (id INT PRIMARY KEY)");
    EXPECT_FALSE(failureOf(session->queryData("SELECT * FROM r")).isEmpty()) << "no default database before USE";
    EXPECT_TRUE(query("USE " + q(database)).isEmpty());
    exec("INSERT INTO r VALUES (1), (2)");
    EXPECT_EQ(show(query("SELECT id FROM r ORDER BY id"), {"id"}), "id=1 | id=2");
    const Rows twoIds = query("SELECT 1 AS id, 2 AS id, NULL AS n, 1.50 AS dec_v, 'x' AS s");
    ASSERT_EQ(twoIds.size(), 1);
    EXPECT_EQ(twoIds[0].columns(), QStringList({"id", "n", "dec_v", "s"}));
    EXPECT_EQ(show(twoIds, {"id", "n", "dec_v"}), "id=2,n=NULL,dec_v=1.50");
    EXPECT_TRUE(query("UPDATE r SET id = id + 10").isEmpty());
    // A procedure's extra results are read off, so the next statement gets its own answer.
    exec("CREATE PROCEDURE two_sets() BEGIN SELECT 1 AS a; SELECT 2 AS b; END");
    EXPECT_EQ(show(query("CALL two_sets()"), {"a"}), "a=1");
    EXPECT_EQ(show(query("SELECT 3 AS c"), {"c"}), "c=3");
    // One statement at a time.
    const QString twoStatements = failureOf(session->executeRawSql("INSERT INTO r VALUES (3); INSERT INTO r VALUES (4)"));
    EXPECT_TRUE(twoStatements.contains("1064")) << twoStatements.toStdString();
    const QString syntax = failureOf(session->executeRawSql("SELEC 1"));
    EXPECT_TRUE(syntax.startsWith("Error 1064 (42000): ")) << syntax.toStdString();
    EXPECT_EQ(show(query("SELECT id FROM r ORDER BY id"), {"id"}), "id=11 | id=12");
}

TEST_P(MySqlRoadTest, CreatesAndDropsDatabases) {
    const QString other = database + "_b";
    struct Case {
        QString charset, collation, expected;
    };
    const Case cases[] = {
        {"utf8mb4", "utf8mb4_unicode_ci", "utf8mb4/utf8mb4_unicode_ci"},
        {"latin1", "", "latin1/latin1_swedish_ci"},
    };
    for (const Case &c : cases) {
        await(session->createDatabase(other, c.charset, c.collation));
        const Rows rows = query("SELECT DEFAULT_CHARACTER_SET_NAME AS cs, DEFAULT_COLLATION_NAME AS co FROM "
                                "information_schema.SCHEMATA WHERE SCHEMA_NAME = '" +
                                other + "'");
        EXPECT_EQ(rows.value(0).text("cs") + "/" + rows.value(0).text("co"), c.expected);
        await(session->dropDatabase(other));
        EXPECT_FALSE(await(session->getDatabases()).contains(other));
    }
    EXPECT_TRUE(failureOf(session->createDatabase(other, "utf8mb4; DROP DATABASE x")).contains("character set"));
    EXPECT_TRUE(failureOf(session->createDatabase(other, "utf8mb4", "x y")).contains("collation"));
    EXPECT_FALSE(failureOf(session->createDatabase(database)).isEmpty()) << "exists already";
    EXPECT_FALSE(failureOf(session->dropDatabase(other)).isEmpty()) << "gone already";
}

INSTANTIATE_TEST_SUITE_P(Roads, MySqlRoadTest, ::testing::Values(Road::direct, Road::tunnel), roadName);

TEST_F(MySqlServerTest, AStatementTimeOutLeavesAWorkingSession) {
    DatabaseSession slow;
    slow.setStatementTimeout(1);
    await(slow.connect(profileOf(server, server.password)));
    exec("CREATE TABLE " + t("w") + " (id INT PRIMARY KEY, v INT)");
    exec("INSERT INTO " + t("w") + " VALUES (1, 1)");
    await(slow.queryData("USE " + q(database)));

    QElapsedTimer timer;
    timer.start();
    const QString timedOut = failureOf(slow.queryData("SELECT SLEEP(3) AS slept"));
    EXPECT_TRUE(timedOut.contains("batas waktu")) << timedOut.toStdString();
    EXPECT_LT(timer.elapsed(), 2800);
    // The next statement reads its own answer, in the same default database.
    EXPECT_EQ(show(await(slow.queryData("SELECT 41 + 1 AS answer")), {"answer"}), "answer=42");
    EXPECT_EQ(show(await(slow.queryData("SELECT v FROM w")), {"v"}), "v=1");

    // A write that timed out is stopped on the server, not finished behind the caller's back.
    timer.restart();
    EXPECT_TRUE(failureOf(slow.executeRawSql("UPDATE w SET v = 99 WHERE SLEEP(2) = 0")).contains("batas waktu"));
    QThread::msleep(quint64(qMax<qint64>(0, 2600 - timer.elapsed())));
    EXPECT_EQ(show(await(slow.queryData("SELECT v FROM w")), {"v"}), "v=1");
    await(slow.dispose());
}

TEST_F(MySqlServerTest, UsesTlsWhenTheServerOffersIt) {
    const Rows status = query("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
    ASSERT_EQ(status.size(), 1);
    EXPECT_FALSE(status[0].text("Value").isEmpty()) << "the harness server offers TLS; the session must take it";
}

TEST(DatabaseSessionLogin, AWrongPasswordFailsWithTheServersMessageAndLeavesNoConnection) {
    WF_REQUIRE_SERVER(db, "mariadb");
    DatabaseSession session;
    const QString message = failureOf(session.connect(profileOf(db, db.password + "-wrong")));
    EXPECT_TRUE(message.startsWith("Error 1045 (28000): Access denied for user")) << message.toStdString();
    EXPECT_EQ(session.state(), SessionState::created);
    EXPECT_TRUE(await(session.getDatabases()).isEmpty());
    EXPECT_EQ(failureOf(session.executeRawSql("SELECT 1")), "Tidak terhubung ke database");
}

} // namespace

} // namespace database_session_test
