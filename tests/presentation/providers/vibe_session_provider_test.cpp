// The store of saved vibe sessions: loading (absent, readable, unreadable kept aside), the order
// of the list, and what each change writes and tells.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "platform/preferences.h"
#include "presentation/providers/vibe_session_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace vibe_session_provider_test {

namespace {
using testawait::await;
using testawait::failureOf;

const QString kVibeKey = "vibe_session_profiles";

class VibeSessionProviderTest : public testenv::PreferencesTest {
protected:
    static Preferences &prefs() { return Preferences::instance(); }
    static QStringList storedIds() {
        QStringList ids;
        const auto j = json::parse(prefs().getString(kVibeKey).value_or(QString()));
        if (j && j->is_array())
            for (const auto &e : *j) ids << QString::fromStdString(e["id"].get<std::string>());
        return ids;
    }
    static VibeProfileRef profile(const QString &id, const QString &alias, int sortOrder = 0,
                                  std::optional<QDateTime> lastUsed = std::nullopt) {
        auto p = std::make_shared<VibeSessionProfile>();
        p->id = id;
        p->alias = alias;
        p->sortOrder = sortOrder;
        p->lastUsedAt = lastUsed;
        return p;
    }
};

TEST_F(VibeSessionProviderTest, LoadNotifiesAlsoWithoutAnEntryAndReadsAgainWhole) {
    VibeSessionProvider store;
    QSignalSpy notified(&store, &Store::changed);
    await(store.load(), 5000);
    EXPECT_GE(notified.count(), 1);
    EXPECT_TRUE(store.profiles().isEmpty());

    // A restore writes the entry directly; the next load replaces the list whole.
    prefs().setString(kVibeKey, R"([{"id":"r1","alias":"restored"},{"id":"r2"}])");
    notified.clear();
    await(store.load(), 5000);
    EXPECT_EQ(notified.count(), 1);
    ASSERT_EQ(store.profiles().size(), 2);
    EXPECT_EQ(store.find("r1")->alias, "restored");
}

TEST_F(VibeSessionProviderTest, AnUnreadableTextFailsTheLoadAndIsKeptBeforeTheNextSave) {
    const QString broken = R"([{"id":"a","alias":5}])";
    prefs().setString(kVibeKey, broken);
    VibeSessionProvider store;
    QSignalSpy notified(&store, &Store::changed);
    EXPECT_FALSE(failureOf(store.load(), 5000).isEmpty());
    EXPECT_EQ(notified.count(), 0);
    EXPECT_TRUE(store.profiles().isEmpty());
    await(store.add(profile("n", "new")), 5000);
    EXPECT_EQ(storedIds(), QStringList({"n"}));
    EXPECT_EQ(prefs().getString(kVibeKey + "_unreadable_backup"), broken);
}

TEST_F(VibeSessionProviderTest, ProfilesByLastUseThenSortOrderThenAlias) {
    VibeSessionProvider store;
    await(store.load(), 5000);
    await(store.add(profile("a", "beta", 1)), 5000);
    await(store.add(profile("b", "Alpha", 1)), 5000);
    await(store.add(profile("c", "zulu", 9, QDateTime::currentDateTime().addDays(-1))), 5000);
    QStringList order;
    for (const auto &p : store.profiles()) order << p->id;
    EXPECT_EQ(order, QStringList({"c", "b", "a"}));
    EXPECT_EQ(storedIds(), QStringList({"a", "b", "c"})) << "the store keeps insertion order";
}

TEST_F(VibeSessionProviderTest, ChangesWriteTheWholeListAndNotify) {
    VibeSessionProvider store;
    await(store.load(), 5000);
    QSignalSpy notified(&store, &Store::changed);
    await(store.add(profile("a", "one")), 5000);
    EXPECT_EQ(notified.count(), 1);

    // update: the given object takes the stored one's place; an unknown id does nothing.
    auto edited = profile("a", "edited");
    await(store.update(edited), 5000);
    EXPECT_EQ(store.find("a"), edited);
    EXPECT_EQ(notified.count(), 2);
    await(store.update(profile("ghost", "x")), 5000);
    EXPECT_EQ(notified.count(), 2);
    EXPECT_EQ(storedIds(), QStringList({"a"}));

    // markUsed counts and stamps the stored object; an unknown id does nothing.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    await(store.markUsed("a"), 5000);
    EXPECT_EQ(edited->usageCount, 1);
    ASSERT_TRUE(edited->lastUsedAt.has_value());
    EXPECT_GE(*edited->lastUsedAt, before);
    EXPECT_EQ(notified.count(), 3);
    await(store.markUsed("ghost"), 5000);
    EXPECT_EQ(notified.count(), 3);

    // remove writes and notifies even for an id that is not stored.
    prefs().setString(kVibeKey, "stale");
    await(store.remove("ghost"), 5000);
    EXPECT_EQ(notified.count(), 4);
    EXPECT_EQ(storedIds(), QStringList({"a"}));
    await(store.remove("a"), 5000);
    EXPECT_EQ(storedIds(), QStringList());
    EXPECT_EQ(notified.count(), 5);
}

} // namespace

} // namespace vibe_session_provider_test
