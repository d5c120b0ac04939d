// The notebook records: ids, the blank notebook, the stored form in key order and its reading
// table, and what a run keeps.
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/sql_notebook.h"

namespace sql_notebook_test {

namespace {

// A clock standing still at one microsecond, so ids and stamps are known.
class NotebookClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        notebook_clock::set([this] { return now; });
    }
    void TearDown() override { notebook_clock::set({}); }
    qint64 now = 1700000000123456;
};

} // namespace

TEST_F(NotebookClockTest, IdsAndTheBlankNotebook) {
    const QString a = NotebookCell::_newId(), b = NotebookCell::_newId();
    EXPECT_NE(a, b); // one microsecond, two ids
    EXPECT_TRUE(a.startsWith("1700000000123456_"));
    EXPECT_TRUE(b.startsWith("1700000000123456_"));

    const SqlNotebook nb = SqlNotebook::blank(QString("conn-1"), "shop", "PostgreSQL");
    EXPECT_EQ(nb.id, "nb_1700000000123456");
    EXPECT_EQ(nb.name, "New Notebook");
    EXPECT_EQ(nb.updatedAt, 1700000000123);
    EXPECT_EQ(nb.connectionId, QString("conn-1"));
    ASSERT_EQ(nb.cells.size(), 2);
    EXPECT_EQ(nb.cells[0].type, NotebookCellType::markdown);
    EXPECT_EQ(nb.cells[0].source, "# New Notebook\n\n");
    EXPECT_EQ(nb.cells[1].type, NotebookCellType::sql);
    EXPECT_EQ(nb.cells[1].source, "");
    EXPECT_EQ(notebookCellTypeText(NotebookCellType::sql), "NotebookCellType.sql");
}

TEST_F(NotebookClockTest, StoredFormKeepsKeyOrderAndLeavesOutAnAbsentConnection) {
    SqlNotebook nb = SqlNotebook::blank(std::nullopt, "shop", "MySQL");
    nb.cells[1].source = "SELECT 1";
    nb.cells[1].lastResult = notebookResult({}, 0, 3);
    const Json j = nb.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "engine", "database", "updatedAt", "cells"}));
    std::vector<std::string> cellKeys;
    for (auto it = j["cells"][0].begin(); it != j["cells"][0].end(); ++it) cellKeys.push_back(it.key());
    EXPECT_EQ(cellKeys, (std::vector<std::string>{"id", "type", "source"}));

    const SqlNotebook back = SqlNotebook::fromJson(j);
    EXPECT_FALSE(back.connectionId);
    EXPECT_TRUE(back.sameStored(nb));
    EXPECT_FALSE(back.cells[1].lastResult); // results are never stored

    nb.connectionId = "c";
    std::vector<std::string> withId;
    const Json k = nb.toJson();
    for (auto it = k.begin(); it != k.end(); ++it) withId.push_back(it.key());
    EXPECT_EQ(withId[4], "connectionId");
}

TEST_F(NotebookClockTest, ReadingTable) {
    const struct {
        const char *what;
        const char *json;
        bool reads;
        std::function<void(const SqlNotebook &)> check;
    } cases[] = {
        {"every key absent", "{}", true,
         [](const SqlNotebook &nb) {
             EXPECT_EQ(nb.id, "nb_1700000000123456");
             EXPECT_EQ(nb.name, "Notebook");
             EXPECT_EQ(nb.engine, "");
             EXPECT_FALSE(nb.connectionId);
             EXPECT_EQ(nb.updatedAt, 1700000000123);
             EXPECT_TRUE(nb.cells.isEmpty());
         }},
        {"values in their text form", R"({"id":7,"name":null,"database":true,"connectionId":12})", true,
         [](const SqlNotebook &nb) {
             EXPECT_EQ(nb.id, "7");
             EXPECT_EQ(nb.name, "Notebook");
             EXPECT_EQ(nb.database, "true");
             EXPECT_EQ(nb.connectionId, QString("12"));
         }},
        {"a fractional updatedAt is cut", R"({"updatedAt":1234.9})", true, [](const SqlNotebook &nb) { EXPECT_EQ(nb.updatedAt, 1234); }},
        {"updatedAt as a string", R"({"updatedAt":"1234"})", false, {}},
        {"cells that are no array", R"({"cells":{}})", false, {}},
        {"a cell that is no object", R"({"cells":[1]})", false, {}},
        {"cell types", R"({"cells":[{"type":"SQL"},{"type":3},{},{"type":"markdown","id":null,"source":5}]})", true,
         [](const SqlNotebook &nb) {
             ASSERT_EQ(nb.cells.size(), 4);
             for (int i = 0; i < 3; ++i) EXPECT_EQ(nb.cells[i].type, NotebookCellType::sql) << i;
             EXPECT_EQ(nb.cells[3].type, NotebookCellType::markdown);
             EXPECT_EQ(nb.cells[3].source, "5");
             EXPECT_TRUE(nb.cells[3].id.startsWith("1700000000123456_"));
             EXPECT_NE(nb.cells[2].id, nb.cells[3].id);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Json j = Json::parse(c.json);
        if (!c.reads) {
            EXPECT_THROW(SqlNotebook::fromJson(j), AppException);
            continue;
        }
        c.check(SqlNotebook::fromJson(j));
    }
}

TEST(NotebookResultTest, ColumnsInFirstAppearanceAndTheCap) {
    const Rows rows{Row{{"a", "1"}, {"b", "2"}}, Row{{"c", "3"}, {"a", "4"}}};
    const NotebookCellResult r = notebookResult(rows, 250, 12);
    EXPECT_EQ(r.columns, (QStringList{"a", "b", "c"}));
    EXPECT_TRUE(r.capped());
    EXPECT_FALSE(notebookResult(rows, 2, 1).capped());
    const NotebookCellResult f = NotebookCellResult::failure("boom", 7);
    EXPECT_EQ(f.error, QString("boom"));
    EXPECT_EQ(f.elapsedMs, 7);
    EXPECT_EQ(f.total, 0);
    EXPECT_FALSE(f.capped());
}

} // namespace sql_notebook_test
