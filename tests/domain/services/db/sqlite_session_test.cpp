#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/sqlite_session.h"

namespace sqlite_session_test {

namespace {
ConnectionProfile profileFor(const QString &path) { return ConnectionProfile("p1", "local", "SQLite", path, 0, "", ""); }

class SQLiteSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath("app.db");
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        const char *schema = R"(
            CREATE TABLE parent (a INTEGER, b TEXT, PRIMARY KEY (a, b));
            CREATE TABLE child (id INTEGER PRIMARY KEY, pa INTEGER, pb TEXT NOT NULL DEFAULT 'x', note TEXT, data BLOB,
                                ratio REAL, FOREIGN KEY (pa, pb) REFERENCES parent (a, b) ON DELETE CASCADE);
            CREATE UNIQUE INDEX child_note ON child (note, pb);
            CREATE VIEW v_child AS SELECT id FROM child;
            CREATE TRIGGER t_child AFTER INSERT ON child BEGIN SELECT 1; END;
            CREATE TABLE "odd ""name""" (x TEXT);
            CREATE TABLE seq_t (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT);
            INSERT INTO seq_t (v) VALUES ('a');
            CREATE TABLE SQLITEish (v TEXT);
            INSERT INTO child (id, note, data, ratio) VALUES (1, 'a', X'010203', 2.0), (2, NULL, NULL, 0.1), (3, 'c', NULL, 1e300);
        )";
        ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
        session = SessionFactory::create("SQLite");
        async::take(session->connect(profileFor(path)));
    }
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<BaseSession> session;
};

TEST_F(SQLiteSessionTest, ListsTheFileItsTablesAndObjects) {
    EXPECT_EQ(async::take(session->getDatabases()), QStringList{"app.db"});
    QStringList names;
    for (const Row &r : async::take(session->getTables(""))) {
        names << r.text("name");
        EXPECT_EQ(r.text("rows"), "-");
        EXPECT_FALSE(r.contains("size"));
    }
    // sqlite_sequence and every other name starting with sqlite (any case) stay out.
    EXPECT_EQ(names, (QStringList{"child", "odd \"name\"", "parent", "seq_t"}));
    EXPECT_EQ(async::take(session->getViews("")).first().text("name"), "v_child");
    const Rows triggers = async::take(session->getTriggers("", "child"));
    ASSERT_EQ(triggers.size(), 1);
    EXPECT_TRUE(triggers[0].text("Statement").startsWith("CREATE TRIGGER t_child"));
    EXPECT_EQ(triggers[0].text("Table"), "child");
    EXPECT_EQ(async::take(session->getAllTriggers("")).first().text("name"), "t_child");
}

TEST_F(SQLiteSessionTest, DescribesColumnsIndexesAndCompositeForeignKeys) {
    const Rows parent = async::take(session->getTableSchema("", "parent"));
    ASSERT_EQ(parent.size(), 2);
    EXPECT_EQ(parent[0].text("Key"), "PRI");
    EXPECT_EQ(parent[1].text("Key"), "PRI");
    const Rows child = async::take(session->getTableSchema("", "child"));
    EXPECT_EQ(child[2].text("Field"), "pb");
    EXPECT_EQ(child[2].text("Null"), "NO");
    EXPECT_EQ(child[2].text("Default"), "'x'");
    EXPECT_EQ(child[2].text("column_name"), "pb");
    EXPECT_EQ(child[0].columns(),
              (QStringList{"Field", "Type", "Null", "Key", "Default", "column_name", "data_type", "is_nullable", "column_key"}));

    const Rows indexes = async::take(session->getTableIndexes("", "child"));
    ASSERT_EQ(indexes.size(), 1);
    EXPECT_EQ(indexes[0].text("Fields"), "\"note\", \"pb\"");
    EXPECT_EQ(indexes[0].text("Non_unique"), "0");

    const Rows fks = async::take(session->getForeignKeys("", "child"));
    ASSERT_EQ(fks.size(), 2);
    EXPECT_EQ(fks[0].text("fk_name"), fks[1].text("fk_name"));
    EXPECT_EQ(fks[0].text("column_name") + fks[1].text("column_name"), "papb");
    EXPECT_EQ(fks[0].text("on_delete"), "CASCADE");
    EXPECT_EQ(fks[0].text("on_update"), "NO ACTION");
}

TEST_F(SQLiteSessionTest, DeliversValuesAsTextAndRunsStatements) {
    const Rows rows = async::take(session->queryData("SELECT id, data, ratio, note FROM child ORDER BY id"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].text("data"), "[1, 2, 3]");
    EXPECT_EQ(rows[0].text("ratio"), "2.0");
    EXPECT_EQ(rows[1].text("ratio"), "0.1");
    EXPECT_EQ(rows[2].text("ratio"), "1e+300");
    EXPECT_TRUE(rows[1].isNull("note"));
    EXPECT_EQ(async::take(session->queryData("  select 1 as one")).first().text("one"), "1");
    EXPECT_EQ(async::take(session->queryData("DELETE FROM child")).first().text("affected_rows"), "3");
    // Statements that yield rows without beginning with SELECT answer their rows.
    EXPECT_EQ(async::take(session->queryData("WITH t(n) AS (VALUES (1), (2)) SELECT n FROM t")).size(), 2);
    EXPECT_EQ(async::take(session->queryData("VALUES (7)")).first().text("column1"), "7");
    EXPECT_EQ(async::take(session->queryData("UPDATE seq_t SET v = 'b'")).first().text("affected_rows"), "1");
    EXPECT_EQ(async::take(session->queryData("INSERT INTO seq_t (v) VALUES ('c'); INSERT INTO seq_t (v) VALUES ('d')"))
                  .first()
                  .text("affected_rows"),
              "1")
        << "a script runs whole; the count is the last statement's";
    EXPECT_EQ(async::take(session->queryData("SELECT count(*) AS n FROM seq_t")).first().text("n"), "3");
    try {
        async::take(session->queryData("SELECT * FROM nowhere"));
        FAIL() << "expected a failure";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().startsWith("SQLite query error: no such table")) << e.message().toStdString();
    }
}

TEST_F(SQLiteSessionTest, PagesFiltersAndSorts) {
    TableDataOptions o;
    o.orderByColumn = "id";
    o.orderAsc = false;
    o.offset = 1;
    Rows page = async::take(session->getTableData("", "child", 1, o));
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page[0].text("id"), "2");
    o = {};
    o.whereClause = "note IS NOT NULL";
    EXPECT_EQ(async::take(session->getTableData("", "child", 100, o)).size(), 2);
}

TEST_F(SQLiteSessionTest, WritesRowsByKeyWithBoundValues) {
    const qint64 id = async::take(session->insertRow("", "child", Row{{"note", "it's; -- \"quoted\""}, {"pb", "y"}}));
    EXPECT_EQ(id, 4);
    EXPECT_EQ(async::take(session->queryData("SELECT note FROM child WHERE id = 4")).first().text("note"), "it's; -- \"quoted\"");
    EXPECT_EQ(async::take(session->updateRow("", "child", Row{{"id", "4"}}, Row{{"note", QVariant()}})), 1);
    EXPECT_TRUE(async::take(session->queryData("SELECT note FROM child WHERE id = 4")).first().isNull("note"));
    EXPECT_EQ(async::take(session->updateRow("", "child", Row{{"id", "99"}}, Row{{"note", "z"}})), 0);
    // A NULL in the key still finds its row.
    EXPECT_EQ(async::take(session->deleteRow("", "child", Row{{"id", "2"}, {"note", QVariant()}})), 1);
    EXPECT_EQ(async::take(session->insertRow("", "odd \"name\"", Row{{"x", "v"}})), 1);
}

TEST_F(SQLiteSessionTest, CreatesSiblingFilesAndRefusesToDrop) {
    async::take(session->createDatabase("test"));
    EXPECT_TRUE(QFile::exists(dir.filePath("test.sqlite")));
    EXPECT_EQ(async::take(session->getDatabases()), QStringList{"app.db"});
    auto err = async::errorOf(session->dropDatabase("app"));
    ASSERT_TRUE(err);
    EXPECT_EQ(displayMessage(err), "Gunakan file manager untuk menghapus file database SQLite");
}

TEST(SQLiteSession, WithoutAFolderInThePathNewFilesGoToTheWorkingFolder) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    QFile(dir.filePath("app.db")).open(QIODevice::WriteOnly);
    auto session = SessionFactory::create("SQLite");
    EXPECT_EQ(async::take(session->getDatabases()), QStringList{""}) << "before connect the path is empty";
    async::take(session->connect(profileFor("app.db")));
    EXPECT_EQ(async::take(session->getDatabases()), QStringList{"app.db"});
    async::take(session->createDatabase("test"));
    EXPECT_TRUE(QFile::exists(dir.filePath("test.sqlite")));
    async::take(session->dispose());
    QDir::setCurrent(previous);
}

TEST(SQLiteSession, AMissingFileFailsAndIsNotCreated) {
    QTemporaryDir dir;
    const QString path = dir.filePath("missing.db");
    auto session = SessionFactory::create("SQLite");
    auto err = async::errorOf(session->connect(profileFor(path)));
    ASSERT_TRUE(err);
    EXPECT_EQ(displayMessage(err), "File SQLite tidak ditemukan: " + path);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(async::take(session->getTables("")).isEmpty());
    EXPECT_EQ(displayMessage(async::errorOf(session->executeRawSql("SELECT 1"))), "Tidak terhubung ke database SQLite");
}

TEST(SQLiteSession, RealTextIsShortestRoundTrip) {
    const std::vector<std::pair<double, QString>> cases = {
        {1.0, "1.0"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {1e21, "1e+21"}, {123456789012.0, "123456789012.0"}};
    for (const auto &[v, text] : cases) EXPECT_EQ(SQLiteSession::realText(v), text) << v;
}
} // namespace

} // namespace sqlite_session_test
