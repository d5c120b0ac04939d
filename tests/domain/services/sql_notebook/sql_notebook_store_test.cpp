// The stored notebooks in a test preference file: a table of stored texts and what loads,
// matching by database and connection, save in place and at the end, delete, and a text that
// cannot be read kept under the backup key before a save writes over it.
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/sql_notebook/sql_notebook_store.h"
#include "platform/preferences.h"
#include "support/test_env.h"

namespace sql_notebook_store_test {

namespace {

template <typename T> T await(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 5000)) << "timed out";
    return async::take(f);
}
void await(QFuture<void> f) {
    EXPECT_TRUE(async::waitFor(f, 5000)) << "timed out";
    f.waitForFinished();
}

QStringList ids(const QList<SqlNotebook> &list) {
    QStringList out;
    for (const SqlNotebook &nb : list) out << nb.id;
    return out;
}

class SqlNotebookStoreTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        notebook_clock::set([this] { return now; });
    }
    void TearDown() override { notebook_clock::set({}); }
    static void put(const QString &text) { Preferences::instance().setString(SqlNotebookStore::kKey, text); }
    static QString stored(const QString &key = SqlNotebookStore::kKey) {
        return Preferences::instance().getString(key).value_or("<none>");
    }
    static void clearAll() {
        for (const auto &key : Preferences::instance().keys()) Preferences::instance().remove(key);
    }
    qint64 now = 5000000;
};

} // namespace

TEST_F(SqlNotebookStoreTest, StoredTexts) {
    const struct {
        const char *what;
        const char *text;
        QStringList ids; // newest first
    } cases[] = {
        {"an empty array", "[]", {}},
        {"an object", R"({"id":"a"})", {}},
        {"not JSON", "[{", {}},
        {"numbers, strings and null are skipped", R"([1,{"id":"a","updatedAt":1},"x",null,{"id":"b","updatedAt":2}])", {"b", "a"}},
        {"updatedAt as a string empties the list", R"([{"id":"a"},{"id":"b","updatedAt":"2"}])", {}},
        {"a missing cells reads as none", R"([{"id":"a","updatedAt":1}])", {"a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clearAll();
        put(QString::fromUtf8(c.text));
        EXPECT_EQ(ids(await(SqlNotebookStore::loadAll())), c.ids);
    }
}

TEST_F(SqlNotebookStoreTest, MatchesTheDatabaseExactlyAndTheConnectionWhenItHasOne) {
    put(R"([{"id":"any","database":"Sales","updatedAt":4},
            {"id":"mine","database":"Sales","connectionId":"c1","updatedAt":3},
            {"id":"other","database":"Sales","connectionId":"c2","updatedAt":2},
            {"id":"lower","database":"sales","connectionId":"c1","updatedAt":1}])");
    EXPECT_EQ(ids(await(SqlNotebookStore::loadForDatabase("c1", "Sales"))), (QStringList{"any", "mine"}));
    EXPECT_EQ(ids(await(SqlNotebookStore::loadForDatabase("c2", "Sales"))), (QStringList{"any", "other"}));
    EXPECT_EQ(ids(await(SqlNotebookStore::loadForDatabase("c1", "sales"))), (QStringList{"lower"}));
}

TEST_F(SqlNotebookStoreTest, SaveAppendsThenReplacesInPlaceAndComesFirst) {
    SqlNotebook a = SqlNotebook::blank(QString("c"), "shop", "MySQL");
    a.id = "a";
    SqlNotebook b = a;
    b.id = "b";
    await(SqlNotebookStore::save(a));
    now += 1000000;
    await(SqlNotebookStore::save(b));
    EXPECT_EQ(b.updatedAt, 6000); // stamped on the caller's notebook
    EXPECT_EQ(ids(await(SqlNotebookStore::loadAll())), (QStringList{"b", "a"}));

    now += 1000000;
    a.name = "Renamed";
    await(SqlNotebookStore::save(a));
    EXPECT_EQ(a.updatedAt, 7000);
    const QList<SqlNotebook> all = await(SqlNotebookStore::loadAll());
    EXPECT_EQ(ids(all), (QStringList{"a", "b"}));
    EXPECT_EQ(all[0].name, "Renamed");
    const auto raw = json::parse(stored());
    ASSERT_TRUE(raw && raw->is_array());
    EXPECT_EQ((*raw)[0]["id"], "a"); // replaced where it was, not appended

    const QString before = stored();
    await(SqlNotebookStore::delete_("unknown"));
    EXPECT_EQ(stored(), before);
    await(SqlNotebookStore::delete_("a"));
    EXPECT_EQ(ids(await(SqlNotebookStore::loadAll())), (QStringList{"b"}));
}

TEST_F(SqlNotebookStoreTest, AnUnreadableTextIsKeptBeforeASaveWritesOverIt) {
    const QString bad = R"([{"id":"old","updatedAt":"yesterday"}])";
    put(bad);
    SqlNotebook nb = SqlNotebook::blank(QString("c"), "shop", "MySQL");
    await(SqlNotebookStore::save(nb));
    EXPECT_EQ(stored(QString(SqlNotebookStore::kKey) + "_unreadable_backup"), bad);
    EXPECT_EQ(ids(await(SqlNotebookStore::loadAll())), (QStringList{nb.id}));
}

} // namespace sql_notebook_store_test
