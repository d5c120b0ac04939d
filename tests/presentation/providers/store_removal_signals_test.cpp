// removedByUser of the seven stores sync reads: sent for the user's removals only.
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

#include "core/utils/restore_scope.h"
#include "presentation/providers/sync_sources.h"
#include "presentation/providers/sync_sources_fixture.h"
#include "support/qt_printers.h"
#include "support/sync_stores.h"

namespace store_removal_signals_test {

using testawait::await;
using testsync::recordMap;

using Removal = std::function<void(StoreRegistry &, const QString &id)>;

struct RemovalCase {
    const char *name;
    const char *type;
    std::function<QObject *(StoreRegistry &)> store;
    Removal remove;
    bool takesAll; // clears the store: every id is reported
};

template <typename T> QObject *storeOf(StoreRegistry &r) { return &r.get<T>(); }

const RemovalCase kRemovals[] = {
    {"snippet", "snippet", storeOf<SnippetProvider>,
     [](StoreRegistry &r, const QString &id) { await(r.get<SnippetProvider>().remove(id)); }, false},
    {"note", "note", storeOf<NotesProvider>,
     [](StoreRegistry &r, const QString &id) { await(r.get<NotesProvider>().deletePage(id)); }, false},
    {"profile", "connection_profile", storeOf<ConnectionProvider>,
     [](StoreRegistry &r, const QString &id) { await(r.get<ConnectionProvider>().removeProfile(id)); }, false},
    {"bookmark", "query_bookmark", storeOf<BookmarkProvider>,
     [](StoreRegistry &r, const QString &id) { await(r.get<BookmarkProvider>().remove(id)); }, false},
    {"history", "query_history", storeOf<QueryHistoryProvider>,
     [](StoreRegistry &r, const QString &) { await(r.get<QueryHistoryProvider>().clearAll()); }, true},
    {"collection", "rest_collection", storeOf<ApiWorkspaceProvider>,
     [](StoreRegistry &r, const QString &id) { await(r.get<ApiWorkspaceProvider>().deleteCollection(id)); }, false},
    {"quick command", "quick_command", storeOf<QuickCommandProvider>,
     [](StoreRegistry &r, const QString &id) { await(r.get<QuickCommandProvider>().deleteCommand(id)); }, false},
    {"quick commands cleared", "quick_command", storeOf<QuickCommandProvider>,
     [](StoreRegistry &r, const QString &) { await(r.get<QuickCommandProvider>().clearAll()); }, true},
};

QStringList reported(const QSignalSpy &spy) {
    QStringList out;
    for (const QList<QVariant> &call : spy) out << call.at(0).toStringList().join(',');
    return out;
}

class StoreRemovalSignalsTest : public testsync::SyncSourcesFixture {
protected:
    QStringList listed(const QString &type) {
        QStringList out;
        for (const SyncLocalRecord &r : source(type).readLocal()) out << r.id;
        return out;
    }
};

TEST_F(StoreRemovalSignalsTest, UserRemovalsReportTheirIdsAndNothingElseDoes) {
    for (const RemovalCase &c : kRemovals) {
        SCOPED_TRACE(c.name);
        QSignalSpy spy(c.store(*registry), SIGNAL(removedByUser(QStringList)));
        ASSERT_TRUE(spy.isValid());
        // Replacing the list (sync, restore) is not the user's.
        await(source(c.type).replaceAll({recordMap(c.type, "a"), recordMap(c.type, "b", "2023-01-01T00:00:00")}));
        await(source(c.type).replaceAll({recordMap(c.type, "a"), recordMap(c.type, "b", "2023-01-01T00:00:00"),
                                         recordMap(c.type, "c", "2022-01-01T00:00:00")}));
        await(source(c.type).replaceAll({recordMap(c.type, "a"), recordMap(c.type, "b", "2023-01-01T00:00:00")}));
        EXPECT_TRUE(spy.isEmpty()) << reported(spy).join(' ').toStdString();

        c.remove(*registry, "a");
        EXPECT_EQ(reported(spy), QStringList(c.takesAll ? "a,b" : "a"));
        spy.clear();
        c.remove(*registry, "unknown");
        EXPECT_TRUE(spy.isEmpty()) << "nothing was there to remove";

        // Inside a backup restore the removal happens, unreported.
        await(source(c.type).replaceAll({recordMap(c.type, "a")}));
        {
            RestoreScope::Guard restoring;
            c.remove(*registry, "a");
        }
        EXPECT_TRUE(listed(c.type).isEmpty());
        EXPECT_TRUE(spy.isEmpty());
        await(source(c.type).replaceAll({}));
    }
}

TEST_F(StoreRemovalSignalsTest, NoteDeletionReportsThePageWithItsDescendants) {
    auto &notes = store<NotesProvider>();
    QSignalSpy spy(&notes, &NotesProvider::removedByUser);
    Json child = recordMap("note", "child"), grandchild = recordMap("note", "grandchild");
    child["parentId"] = "top";
    grandchild["parentId"] = "child";
    await(source("note").replaceAll({recordMap("note", "top"), child, grandchild, recordMap("note", "other")}));
    ASSERT_TRUE(await(notes.deletePage("top")).has_value());
    ASSERT_EQ(spy.size(), 1);
    QStringList ids = spy.at(0).at(0).toStringList();
    ids.sort();
    EXPECT_EQ(ids, QStringList({"child", "grandchild", "top"}));
    // Taking the batch out of the trash, or emptying the trash, reports nothing more.
    await(notes.restoreDeletedBatch(*notes.trash()[0].deletionBatchId));
    ASSERT_TRUE(await(notes.deletePage("other")).has_value());
    await(notes.emptyTrash());
    EXPECT_EQ(spy.size(), 2);
}

// A removal asked for before the store has loaded runs later; one asked for during a restore
// stays unreported even when the restore has ended by then.
TEST_F(StoreRemovalSignalsTest, RemovalAskedDuringARestoreStaysUnreportedWhenItRunsLater) {
    await(source("snippet").replaceAll({recordMap("snippet", "a"), recordMap("snippet", "b")}));
    SnippetProvider fresh; // loads the stored library again
    ASSERT_FALSE(fresh.isLoaded());
    QSignalSpy spy(&fresh, &SnippetProvider::removedByUser);
    QFuture<void> removed;
    {
        RestoreScope::Guard restoring;
        removed = fresh.remove("a");
    }
    await(removed);
    ASSERT_EQ(fresh.snippets().size(), 1);
    EXPECT_EQ(fresh.snippets()[0].id, "b");
    EXPECT_TRUE(spy.isEmpty());
    await(fresh.remove("b"));
    EXPECT_EQ(spy.size(), 1);
}

// Trimming to the limit, a backup's merge and a load are not removals of the user's.
TEST_F(StoreRemovalSignalsTest, HistoryTrimRestoreAndLoadReportNothing) {
    auto &history = store<QueryHistoryProvider>();
    QSignalSpy spy(&history, &QueryHistoryProvider::removedByUser);
    QList<Json> full;
    for (int i = 0; i < QueryHistoryProvider::kLimit; ++i)
        full << recordMap("query_history", QString("h%1").arg(i), QString("2024-01-01T00:00:%1").arg(i % 60, 2, 10, QChar('0')));
    await(source("query_history").replaceAll(full));
    await(history.add("SELECT now()", "public", true, 4));
    ASSERT_EQ(history.history().size(), QueryHistoryProvider::kLimit);
    await(history.restoreAll({QueryHistory::fromJson(recordMap("query_history", "older", "2020-01-01T00:00:00"))}));
    await(history.load());
    EXPECT_TRUE(spy.isEmpty());
}

} // namespace store_removal_signals_test
