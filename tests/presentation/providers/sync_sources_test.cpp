#include "presentation/providers/sync_sources.h"

#include <gtest/gtest.h>

#include "core/utils/restore_scope.h"
#include "presentation/providers/sync_sources_fixture.h"
#include "support/qt_printers.h"
#include "support/sync_stores.h"

namespace sync_sources_test {

using testawait::await;
using testawait::failureOf;
using testsync::recordMap;

QStringList idsOf(const QList<SyncLocalRecord> &records) {
    QStringList out;
    for (const SyncLocalRecord &r : records) out << r.id;
    return out;
}

qint64 localMs(const char *iso) { return isoTime::parse(QString::fromLatin1(iso))->time.toMSecsSinceEpoch(); }

class SyncSourcesTest : public testsync::SyncSourcesFixture {};

TEST_F(SyncSourcesTest, SevenTypesInOrderEachListingAndReplacingItsStoreWhole) {
    QStringList types;
    for (const SyncSource &s : sources) types << s.type;
    QStringList expected;
    for (const char *t : testsync::kSyncTypes) expected << t;
    ASSERT_EQ(types, expected);

    for (SyncSource &s : sources) {
        SCOPED_TRACE(s.type.toStdString());
        EXPECT_TRUE(s.readLocal().isEmpty());
        await(s.replaceAll({recordMap(s.type, "a"), recordMap(s.type, "b", "2023-01-02T03:04:05")}));
        const QList<SyncLocalRecord> listed = s.readLocal();
        EXPECT_EQ(idsOf(listed), QStringList({"a", "b"}));
        ASSERT_EQ(listed.size(), 2);
        EXPECT_EQ(listed[0].updatedAt, localMs("2024-05-06T07:08:09.123"));
        EXPECT_EQ(listed[1].updatedAt, localMs("2023-01-02T03:04:05"));
        EXPECT_TRUE(listed[1].json.is_object() && !listed[1].json.empty());
        await(s.replaceAll({}));
        EXPECT_TRUE(s.readLocal().isEmpty());
    }
}

// Milliseconds are rounded down, before the epoch too; dates that do not read count as 0.
TEST_F(SyncSourcesTest, UpdatedAtFromEachStoresDate) {
    struct Case {
        const char *type;
        const char *key;
        Json value; // null: the key is left out
        qint64 expected;
    } cases[] = {
        {"snippet", "updatedAt", "2024-05-06T07:08:09.123999", localMs("2024-05-06T07:08:09.123")},
        {"note", "updatedAt", "1969-12-31T23:59:59.999500Z", -1},
        {"connection_profile", "updatedAt", "1969-12-31T23:59:59.999500Z", -1},
        {"query_bookmark", "createdAt", "not a date", 0},
        {"query_bookmark", "createdAt", "", 0},
        {"query_bookmark", "createdAt", "2024-05-06T07:08:09.5+00:00", localMs("2024-05-06T07:08:09.500Z")},
        {"query_history", "executedAt", "2024-05-06T07:08:09.000999", localMs("2024-05-06T07:08:09")},
        {"quick_command", "updatedAt", nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value.dump());
        Json map = recordMap(c.type, "x");
        if (c.value.is_null())
            map.erase(std::string(c.key));
        else
            map[c.key] = c.value;
        await(source(c.type).replaceAll({map}));
        const QList<SyncLocalRecord> listed = source(c.type).readLocal();
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed[0].updatedAt, c.expected);
    }
}

TEST_F(SyncSourcesTest, OneUnreadableMapLeavesTheStoreAsItWas) {
    const Json unreadable[] = {Json(42), Json::object({{"id", 5}}), Json::array()};
    for (const char *type : testsync::kSyncTypes) {
        if (QString(type) == "rest_collection") continue; // the store skips bundles itself (below)
        SCOPED_TRACE(type);
        SyncSource &s = source(type);
        await(s.replaceAll({recordMap(type, "kept")}));
        const QList<SyncLocalRecord> before = s.readLocal();
        for (const Json &bad : unreadable) {
            EXPECT_FALSE(failureOf(s.replaceAll({recordMap(type, "new"), bad})).isEmpty()) << bad.dump();
            const QList<SyncLocalRecord> after = s.readLocal();
            ASSERT_EQ(idsOf(after), idsOf(before));
            EXPECT_EQ(after[0].json, before[0].json);
        }
    }
    SyncSource &collections = source("rest_collection");
    await(collections.replaceAll({recordMap("rest_collection", "good"), Json::object({{"collection", 7}})}));
    EXPECT_EQ(idsOf(collections.readLocal()), QStringList{"good"});
}

TEST_F(SyncSourcesTest, CollectionTravelsAsOneBundleAndComesBackWhole) {
    const Json bundle = recordMap("rest_collection", "c");
    await(source("rest_collection").replaceAll({bundle}));
    const QList<SyncLocalRecord> listed = source("rest_collection").readLocal();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].json, bundle);
    auto &workspace = store<ApiWorkspaceProvider>();
    ASSERT_EQ(workspace.requestsOf("c", QString("c-f")).size(), 1);
    EXPECT_EQ(workspace.requestsOf("c", QString("c-f"))[0].url, "http://127.0.0.1/ping");
    // The folder and the request change the bundle, dated by the collection alone.
    EXPECT_EQ(listed[0].updatedAt, localMs("2024-05-06T07:08:09.123"));
}

TEST_F(SyncSourcesTest, ProfilesGoBackInTheListedOrder) {
    auto &profiles = store<ConnectionProvider>();
    QList<ConnectionProfile> seeded;
    for (const char *alias : {"charlie", "alpha", "bravo"})
        seeded << ConnectionProfile::fromJson([&] {
            Json j = recordMap("connection_profile", alias);
            j["alias"] = alias;
            return j;
        }());
    await(profiles.restoreAll(seeded));
    await(profiles.setSortMode(ProfileSortMode::byName));
    SyncSource &s = source("connection_profile");
    const QList<SyncLocalRecord> listed = s.readLocal();
    ASSERT_EQ(idsOf(listed), QStringList({"alpha", "bravo", "charlie"}));
    QList<Json> maps;
    for (const SyncLocalRecord &r : listed) maps << r.json;
    await(s.replaceAll(maps));
    // Equal usage keeps the stored order, which is now the listed one.
    await(profiles.setSortMode(ProfileSortMode::byUsage));
    QStringList stored;
    for (const ConnectionProfile &p : profiles.profiles()) stored << p.id;
    EXPECT_EQ(stored, QStringList({"alpha", "bravo", "charlie"}));
}

TEST_F(SyncSourcesTest, NoteReplaceKeepsTheTrash) {
    SyncSource &s = source("note");
    await(s.replaceAll({recordMap("note", "a"), recordMap("note", "b")}));
    auto &notes = store<NotesProvider>();
    ASSERT_TRUE(await(notes.deletePage("b")).has_value());
    await(s.replaceAll({recordMap("note", "a")}));
    ASSERT_EQ(notes.trash().size(), 1);
    EXPECT_EQ(notes.trash()[0].id, "b");
    await(s.replaceAll({}));
    EXPECT_EQ(notes.trash().size(), 2);
}

TEST_F(SyncSourcesTest, AStoreGoneSinceListsNothingAndRefusesAReplace) {
    registry.reset();
    for (SyncSource &s : sources) {
        SCOPED_TRACE(s.type.toStdString());
        EXPECT_TRUE(s.readLocal().isEmpty());
        EXPECT_FALSE(failureOf(s.replaceAll({})).isEmpty());
    }
    registry = std::make_unique<StoreRegistry>(); // TearDown flushes a notes store
    registry->registerLazy<NotesProvider>("NotesProvider", [] { return new NotesProvider; });
}

} // namespace sync_sources_test
