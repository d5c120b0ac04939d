#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>
#include <random>

#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "support/test_env.h"

namespace query_history_provider_test {

namespace {
template <typename T> T await(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 5000)) << "timed out";
    return async::take(f);
}

template <typename P> std::unique_ptr<P> loaded() {
    auto p = std::make_unique<P>();
    await(p->load());
    return p;
}

QueryHistory entry(const QString &id, qint64 minute) {
    return QueryHistory(id, "Q" + id, "s", true, std::nullopt, 0, 1,
                        QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(minute * 60));
}

QStringList queries(const QList<QueryHistory> &list) {
    QStringList out;
    for (const auto &h : list) out << h.query;
    return out;
}

class QueryHistoryProviderTest : public testenv::PreferencesTest {};

TEST_F(QueryHistoryProviderTest, SameTextRightAfterItselfIsLoggedOnce) {
    struct Case {
        QStringList runs;
        QStringList logged; // newest first
    };
    const std::vector<Case> cases = {
        {{"A", "A"}, {"A"}}, {{"A", "B", "A"}, {"A", "B", "A"}}, {{"A", "A ", "A"}, {"A", "A ", "A"}}, // compared exactly
    };
    for (const auto &c : cases) {
        Preferences::instance().remove("query_history");
        auto store = loaded<QueryHistoryProvider>();
        QSignalSpy changed(store.get(), &Store::changed);
        for (const auto &q : c.runs) await(store->add(q, "app", true, 3));
        EXPECT_EQ(queries(store->history()), c.logged) << c.runs.join('|').toStdString();
        EXPECT_EQ(changed.count(), c.logged.size());
    }
    // A repeat logs nothing whatever its other arguments.
    auto store = loaded<QueryHistoryProvider>();
    await(store->add("A", "other", false, 99, QString("boom"), 7));
    EXPECT_EQ(store->history().size(), 3);
    EXPECT_TRUE(store->history().first().success);
}

TEST_F(QueryHistoryProviderTest, KeepsTheNewest200AndPersistsThemInOrder) {
    auto store = loaded<QueryHistoryProvider>();
    QFuture<void> last;
    for (int i = 0; i < 201; ++i) last = store->add(QString("q%1").arg(i), "s", i % 2 == 0, i, std::nullopt, i);
    await(last);
    ASSERT_EQ(store->history().size(), 200);
    EXPECT_EQ(store->history().first().query, "q200");
    EXPECT_EQ(store->history().last().query, "q1");
    EXPECT_EQ(Preferences::instance().getStringList("query_history")->size(), 200);

    auto again = loaded<QueryHistoryProvider>();
    EXPECT_EQ(queries(again->history()), queries(store->history()));
    EXPECT_EQ(again->history()[3].rowsAffected, 197);

    await(again->clearAll());
    EXPECT_TRUE(loaded<QueryHistoryProvider>()->history().isEmpty());
}

TEST_F(QueryHistoryProviderTest, ReplaceAndRestoreSortNewestFirstAndCut) {
    auto store = loaded<QueryHistoryProvider>();
    QList<QueryHistory> many;
    for (int i = 0; i < 250; ++i) many << entry(QString::number(i), i);
    std::shuffle(many.begin(), many.end(), std::mt19937(7));
    await(store->replaceAll(many));
    ASSERT_EQ(store->history().size(), 200);
    EXPECT_EQ(store->history().first().id, "249");
    EXPECT_EQ(store->history().last().id, "50");

    await(store->replaceAll({entry("a", 10), entry("b", 20)}));
    QueryHistory sameIdChanged = entry("a", 30);
    sameIdChanged.query = "changed";
    await(store->restoreAll({sameIdChanged, entry("c", 15), entry("c", 16)}));
    EXPECT_EQ(queries(store->history()), (QStringList{"Qb", "Qc", "Qa"}));
}

TEST_F(QueryHistoryProviderTest, AnEntryThatDoesNotConvertIsKeptAsideAndTheOthersLoad) {
    const QStringList stored{entry("1", 2).toJsonString(), R"({"id":"x"})", entry("2", 1).toJsonString()};
    Preferences::instance().setStringList("query_history", stored);
    auto store = loaded<QueryHistoryProvider>();
    EXPECT_EQ(queries(store->history()), (QStringList{"Q1", "Q2"}));
    EXPECT_EQ(Preferences::instance().getStringList("query_history_unreadable_backup"), stored);
}

TEST_F(QueryHistoryProviderTest, EarlyAddIsAppliedAfterTheStoredHistoryLoads) {
    Preferences::instance().setStringList("query_history", {entry("old", 1).toJsonString()});
    QueryHistoryProvider store;
    await(store.add("new", "s", true, 1));
    EXPECT_EQ(queries(store.history()), (QStringList{"new", "Qold"}));
    EXPECT_EQ(Preferences::instance().getStringList("query_history")->size(), 2);
}

class BookmarkProviderTest : public testenv::PreferencesTest {};

TEST_F(BookmarkProviderTest, AddRemoveAndRestoreKeepNewestFirstAndPersist) {
    auto store = loaded<BookmarkProvider>();
    QSignalSpy changed(store.get(), &Store::changed);
    await(store->add("one", "SELECT 1"));
    await(store->add("two", "SELECT 2"));
    ASSERT_EQ(store->bookmarks().size(), 2);
    EXPECT_EQ(store->bookmarks().first().title, "two");
    EXPECT_FALSE(QUuid::fromString(store->bookmarks().first().id).isNull());
    EXPECT_TRUE(QDateTime::fromString(store->bookmarks().first().createdAt, Qt::ISODateWithMs).isValid());

    auto again = loaded<BookmarkProvider>();
    ASSERT_EQ(again->bookmarks().size(), 2);
    EXPECT_EQ(again->bookmarks()[0].title, "two");
    EXPECT_EQ(again->bookmarks()[1].sql, "SELECT 1");

    const QString firstId = store->bookmarks().last().id;
    await(store->remove("no-such-id")); // still notifies and saves
    await(store->remove(firstId));
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(loaded<BookmarkProvider>()->bookmarks().size(), 1);

    await(store->restoreAll({QueryBookmark("r1", "R1", "SELECT r", "2024-01-01T00:00:00.000"),
                             QueryBookmark("r2", "R2", "SELECT s", "2024-01-02T00:00:00.000")}));
    auto restored = loaded<BookmarkProvider>();
    ASSERT_EQ(restored->bookmarks().size(), 2);
    EXPECT_EQ(restored->bookmarks()[0].id, "r1");
}

TEST_F(BookmarkProviderTest, LoadNotifiesOnlyWhenSomethingIsStoredAndSkipsBadElements) {
    {
        BookmarkProvider store;
        QSignalSpy changed(&store, &Store::changed);
        await(store.load());
        EXPECT_EQ(changed.count(), 0);
    }
    const QString text =
        R"([{"id":"1","title":"a","sql":"x","createdAt":"t"},{"id":2},{"id":"3","title":"c","sql":"z","createdAt":"t"}])";
    Preferences::instance().setString("saved_bookmarks", text);
    BookmarkProvider store;
    QSignalSpy changed(&store, &Store::changed);
    await(store.load());
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(store.bookmarks().size(), 2);
    EXPECT_EQ(store.bookmarks()[1].id, "3");
    EXPECT_EQ(Preferences::instance().getString("saved_bookmarks_unreadable_backup"), text);
}
} // namespace

} // namespace query_history_provider_test
