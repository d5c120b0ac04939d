#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "support/locked_keychain.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace ssh_profile_provider_test {

namespace {
template <typename T> T await(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 5000)) << "timed out";
    return async::take(f);
}

SshProfile host(const QString &id, int sortOrder = 0, std::optional<QString> groupId = std::nullopt) {
    SshProfile p;
    p.id = id;
    p.alias = id;
    p.host = id + ".example";
    p.password = "pw-" + id;
    p.sortOrder = sortOrder;
    p.groupId = std::move(groupId);
    return p;
}

SshGroup group(const QString &id, std::optional<QString> parent = std::nullopt) {
    SshGroup g;
    g.id = id;
    g.name = id;
    g.parentId = std::move(parent);
    return g;
}

QStringList ids(const QList<SshProfile> &list) {
    QStringList out;
    for (const auto &p : list) out << p.id;
    return out;
}

class SshProfileProviderTest : public testenv::KeyFilesTest {
protected:

    static std::unique_ptr<SshProfileProvider> loaded() {
        auto p = std::make_unique<SshProfileProvider>();
        await(p->load());
        return p;
    }
    static void storeHosts(const QList<SshProfile> &hosts, bool protect = true) {
        Json a = Json::array();
        for (const auto &h : hosts) a.push_back(h.toJson());
        const QString text = json::dump(a);
        Preferences::instance().setString("ssh_only_profiles", protect ? await(SecureStore::protect(text)) : text);
    }
    static void storeGroups(const QList<SshGroup> &groups) {
        Json a = Json::array();
        for (const auto &g : groups) a.push_back(g.toJson());
        Preferences::instance().setString("ssh_groups", json::dump(a));
    }
    static Json storedHosts() {
        const QString text = Preferences::instance().getString("ssh_only_profiles").value_or(QString());
        EXPECT_TRUE(SecureStore::isProtected(text)) << text.toStdString();
        return json::parse(await(SecureStore::reveal(text))).value_or(Json());
    }

};
} // namespace

TEST_F(SshProfileProviderTest, PlainStoredListLoadsAndIsStoredAgainProtected) {
    storeHosts({host("a", 3), host("b", 1)}, false);
    auto store = loaded();
    EXPECT_EQ(ids(store->profiles()), QStringList({"b", "a"}));
    await(store->whenSaved());
    const Json stored = storedHosts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["password"], "pw-a");
}

TEST_F(SshProfileProviderTest, ChangesAreWrittenProtectedAndSurviveARestart) {
    storeGroups({group("g")});
    Preferences::instance().setString("ssh_sort_mode", "byUsage");
    {
        auto store = loaded();
        EXPECT_EQ(store->sortMode(), SshSortMode::byUsage);
        SshProfile k = host("k", 0, "g");
        k.useKey = true;
        k.privateKey = "-----BEGIN OPENSSH PRIVATE KEY-----";
        k.passphrase = "phrase";
        await(store->add(k));
        await(store->add(host("p")));
        SshProfile edited = host("p");
        edited.alias = "renamed";
        await(store->update(edited));
        await(store->update(host("unknown")));
        await(store->setSortMode(SshSortMode::byName));
    }
    const QString raw = Preferences::instance().getString("ssh_only_profiles").value_or(QString());
    EXPECT_FALSE(raw.contains("phrase")) << "no secret in the clear";
    EXPECT_EQ(Preferences::instance().getString("ssh_sort_mode"), QString("byName"));
    auto again = loaded();
    EXPECT_EQ(ids(again->profiles()), QStringList({"k", "p"}));
    EXPECT_EQ(again->profiles()[1].alias, "renamed");
    EXPECT_EQ(again->profilesInGroup("g").value(0).passphrase, "phrase");
    EXPECT_EQ(again->sshGroups().size(), 1);
}

TEST_F(SshProfileProviderTest, LoadingRenumbersOnlyAListOfAllZeroOrders) {
    const struct {
        const char *what;
        QList<SshProfile> stored;
        QList<int> orders;
    } cases[] = {
        {"two zeros", {host("a"), host("b")}, {0, 1}},
        {"one host", {host("a")}, {0}},
        {"one non-zero", {host("a", 0), host("b", 5), host("c", 0)}, {0, 5, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        storeHosts(c.stored);
        auto store = loaded();
        QList<int> orders;
        for (const auto &id : ids(c.stored))
            for (const auto &p : store->profiles())
                if (p.id == id) orders << p.sortOrder;
        EXPECT_EQ(orders, c.orders);
    }
}

TEST_F(SshProfileProviderTest, SortModesOrderTheHostList) {
    SshProfile blank = host("blank", 2);
    blank.alias = "";
    SshProfile a = host("a", 1);
    a.alias = "a";
    a.usageCount = 2;
    SshProfile zed = host("zed", 0);
    zed.alias = "Zed";
    zed.usageCount = 5;
    storeHosts({blank, a, zed});
    const struct {
        const char *stored;
        SshSortMode mode;
        QStringList order;
    } cases[] = {
        {"manual", SshSortMode::manual, {"zed", "a", "blank"}},
        {"byName", SshSortMode::byName, {"blank", "a", "zed"}},
        {"byUsage", SshSortMode::byUsage, {"zed", "a", "blank"}},
        {"nonsense", SshSortMode::manual, {"zed", "a", "blank"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        Preferences::instance().setString("ssh_sort_mode", c.stored);
        auto store = loaded();
        EXPECT_EQ(store->sortMode(), c.mode);
        EXPECT_EQ(ids(store->profiles()), c.order);
    }
}

TEST_F(SshProfileProviderTest, ReorderMovesWithinTheUngroupedHostsOnly) {
    const struct {
        int from, to;
        QStringList order;
    } cases[] = {{0, 2, {"B", "A", "C"}}, {2, 0, {"C", "A", "B"}}, {0, 3, {"B", "C", "A"}}, {1, 1, {"A", "B", "C"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1 → %2").arg(c.from).arg(c.to).toStdString());
        storeHosts({host("A", 0), host("G", 7, "g"), host("B", 1), host("C", 2)});
        auto store = loaded();
        await(store->reorderUngroupedProfiles(c.from, c.to));
        QStringList order;
        for (const auto &p : store->profiles())
            if (!p.isGrouped()) order << p.id;
        EXPECT_EQ(order, c.order);
        for (const auto &p : store->profiles()) {
            if (p.isGrouped())
                EXPECT_EQ(p.sortOrder, 7) << "grouped hosts keep their order";
            else
                EXPECT_EQ(p.sortOrder, c.order.indexOf(p.id));
        }
    }
}

TEST_F(SshProfileProviderTest, ReorderOutsideTheListFailsAndChangesNothing) {
    storeHosts({host("A", 0), host("B", 1)});
    auto store = loaded();
    QSignalSpy spy(store.get(), &Store::changed);
    for (auto [from, to] : {std::pair{2, 0}, {-1, 0}, {0, 3}, {0, -1}}) {
        auto f = store->reorderUngroupedProfiles(from, to);
        async::waitFor(f, 5000);
        EXPECT_TRUE(async::errorOf(f)) << from << "→" << to;
    }
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(ids(store->profiles()), QStringList({"A", "B"}));
}

TEST_F(SshProfileProviderTest, MovingAHostDropsItsSharingFields) {
    SshProfile shared = host("s");
    shared.orgId = "org";
    shared.orgName = "Acme";
    shared.teamResourceId = "r1";
    shared.accessLevel = "connect";
    shared.usageCount = 9;
    storeHosts({shared});
    auto store = loaded();
    await(store->moveProfileToGroup("s", QString("g")));
    const SshProfile moved = store->profiles().value(0);
    EXPECT_EQ(moved.groupId, QString("g"));
    EXPECT_EQ(moved.usageCount, 9);
    EXPECT_EQ(moved.password, "pw-s");
    EXPECT_FALSE(moved.orgId || moved.orgName || moved.teamResourceId || moved.accessLevel);
    await(store->moveProfileToGroup("s", std::nullopt));
    EXPECT_FALSE(store->profiles().value(0).groupId.has_value());
}

TEST_F(SshProfileProviderTest, GroupTreeQueriesAndDeleteRules) {
    storeGroups({group("A"), group("A1", "A"), group("A1a", "A1"), group("B"), group("E")});
    storeHosts({host("h1", 0, "A"), host("h2", 1, "A"), host("h3", 2, "A1a"), host("h4", 3, "B")});
    auto store = loaded();
    QStringList flat;
    for (const auto &f : store->flattenedGroups()) flat << QString("%1%2").arg(f.depth).arg(f.group.id);
    EXPECT_EQ(flat, QStringList({"0A", "1A1", "2A1a", "0B", "0E"}));
    EXPECT_EQ(store->allDescendantGroupIds("A"), QStringList({"A1", "A1a"}));
    EXPECT_EQ(store->totalProfilesInGroupTree("A"), 3);
    EXPECT_EQ(store->groupBreadcrumb(QString("A1a")), "A › A1 › A1a");

    const QString ending = " di dalam group ini.\nPindahkan atau hapus terlebih dahulu sebelum menghapus group.";
    const struct {
        const char *id;
        bool canDelete;
        QString reason;
    } cases[] = {
        {"A", false, "Masih ada 2 profil SSH dan 1 sub-group" + ending},
        {"A1", false, "Masih ada 1 sub-group" + ending},
        {"B", false, "Masih ada 1 profil SSH" + ending},
        {"E", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(store->canDeleteGroup(c.id), c.canDelete);
        if (!c.canDelete) {
            EXPECT_EQ(store->deleteBlockReason(c.id), c.reason);
        }
        EXPECT_EQ(await(store->removeGroup(c.id)), c.canDelete);
    }
    EXPECT_EQ(store->sshGroups().size(), 4);
    const QString stored = Preferences::instance().getString("ssh_groups").value_or(QString());
    EXPECT_FALSE(stored.contains("\"E\""));
    EXPECT_TRUE(stored.contains("\"A1a\""));
}

TEST_F(SshProfileProviderTest, UnrevealableHostsLoadEmptyWhileGroupsAndModeStillLoad) {
    Preferences::instance().setString("ssh_only_profiles", "encv1:damaged-without-separator");
    storeGroups({group("g")});
    Preferences::instance().setString("ssh_sort_mode", "byName");
    auto store = loaded();
    EXPECT_TRUE(store->profiles().isEmpty());
    EXPECT_EQ(store->sshGroups().size(), 1);
    EXPECT_EQ(store->sortMode(), SshSortMode::byName);
    // The unreadable text is kept aside before anything can overwrite it.
    EXPECT_EQ(Preferences::instance().getString("ssh_only_profiles_unreadable_backup"),
              QString("encv1:damaged-without-separator"));
}

TEST_F(SshProfileProviderTest, WithALockedKeychainHostsAreStillNeverWrittenPlain) {
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    SecureStore::resetForTesting();
    Preferences::instance().setString("ssh_only_profiles", "encv1:AAAAAAAAAAAAAAAA.Uw+K+8dFNrmpY7TxxMtziw==");
    auto store = loaded();
    await(store->add(host("secret-host")));
    await(store->whenSaved());
    EXPECT_EQ(ids(store->profiles()), QStringList({"secret-host"}));
    // The secure store falls back to its user-only key file; whatever it writes is protected.
    const QString stored = Preferences::instance().getString("ssh_only_profiles").value_or(QString());
    EXPECT_TRUE(stored.startsWith("encv1:"));
    EXPECT_FALSE(stored.contains("secret-host"));
}

TEST_F(SshProfileProviderTest, WithoutProtectionHostsStayInMemoryAndAreNeverWrittenPlain) {
    // Neither the keychain nor the user-only key file can keep a key.
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    SecureStore::resetForTesting();
    Preferences::instance().setString("ssh_only_profiles", "encv1:AAAAAAAAAAAAAAAA.Uw+K+8dFNrmpY7TxxMtziw==");
    auto store = loaded();
    QSignalSpy spy(store.get(), &Store::changed);
    auto added = store->add(host("secret-host"));
    ASSERT_TRUE(async::waitFor(added, 5000));
    EXPECT_THROW(added.waitForFinished(), SecureStoreException) << "the refused write is reported";
    await(store->whenSaved());
    EXPECT_EQ(ids(store->profiles()), QStringList({"secret-host"}));
    EXPECT_EQ(spy.count(), 1) << "the screens still see the change";
    EXPECT_EQ(Preferences::instance().getString("ssh_only_profiles"), QString("encv1:AAAAAAAAAAAAAAAA.Uw+K+8dFNrmpY7TxxMtziw=="))
        << "the earlier stored value stays";
}

TEST_F(SshProfileProviderTest, ChangesMadeWhileLoadingAreKeptWithTheStoredHosts) {
    storeHosts({host("old", 0)});
    SshProfileProvider store;
    auto added = store.add(host("new", 1));
    auto grouped = store.addGroup(group("g"));
    EXPECT_FALSE(store.isLoaded());
    await(added);
    await(grouped);
    EXPECT_EQ(ids(store.profiles()), QStringList({"old", "new"}));
    await(store.whenSaved());
    EXPECT_EQ(storedHosts().size(), 2u);
}

} // namespace ssh_profile_provider_test
