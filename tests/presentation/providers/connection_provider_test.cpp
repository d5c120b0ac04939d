#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/security/encryption_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/connection_provider.h"
#include "support/test_env.h"

namespace connection_provider_test {

namespace {
template <typename T> T await(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 5000)) << "timed out";
    return async::take(f);
}

ConnectionProfile profile(const QString &id, const QString &alias = {}, std::optional<QString> groupId = std::nullopt,
                          int sortOrder = 0) {
    ConnectionProfile p(id, alias.isEmpty() ? id : alias, "MySQL", "127.0.0.1", 3306, "root", "pw-" + id);
    p.groupId = std::move(groupId);
    p.sortOrder = sortOrder;
    return p;
}

SshGroup group(const QString &id, std::optional<QString> parent = std::nullopt, const QString &name = {}) {
    SshGroup g;
    g.id = id;
    g.name = name.isEmpty() ? id : name;
    g.parentId = std::move(parent);
    return g;
}

QStringList ids(const QList<ConnectionProfile> &list) {
    QStringList out;
    for (const auto &p : list) out << p.id;
    return out;
}

class ConnectionProviderTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        Keychain::setInstance(std::make_unique<FileKeychain>(m_keys.path()));
        SecureStore::resetForTesting();
    }
    void TearDown() override { SecureStore::resetForTesting(); }

    // A store that has finished loading.
    static std::unique_ptr<ConnectionProvider> loaded() {
        auto p = std::make_unique<ConnectionProvider>();
        await(p->load());
        return p;
    }
    static void storePlain(const QList<ConnectionProfile> &profiles) {
        Json a = Json::array();
        for (const auto &p : profiles) a.push_back(p.toJson());
        Preferences::instance().setString("saved_profiles", json::dump(a));
    }
    static Json storedProfiles() {
        const QString text = Preferences::instance().getString("saved_profiles").value_or(QString());
        EXPECT_TRUE(SecureStore::isProtected(text));
        return json::parse(await(SecureStore::reveal(text))).value_or(Json());
    }

    QTemporaryDir m_keys;
};

TEST_F(ConnectionProviderTest, SavesProtectedWithEncryptedCredentialsAndLoadsThemBack) {
    auto store = loaded();
    ConnectionProfile p = profile("a");
    p.password = "db-secret";
    p.sshPassword = "ssh-secret";
    p.sshPrivateKey = "-----BEGIN KEY-----";
    p.sshKeyPassphrase = "phrase";
    p.restAuthToken = "token-secret";
    p.sshUsername = "ops-user";
    await(store->addProfile(p));

    const QString raw = Preferences::instance().getString("saved_profiles").value_or(QString());
    for (const char *secret : {"db-secret", "ssh-secret", "phrase", "token-secret", "ops-user"})
        EXPECT_FALSE(raw.contains(secret)) << secret;
    const Json saved = storedProfiles();
    ASSERT_EQ(saved.size(), 1u);
    for (const char *field : {"password", "sshPassword", "sshPrivateKey", "sshKeyPassphrase", "restAuthToken"})
        EXPECT_TRUE(EncryptionService::isEncrypted(QString::fromStdString(saved[0][field].get<std::string>()))) << field;
    EXPECT_EQ(saved[0]["sshUsername"], "ops-user"); // not a credential: only the outer layer hides it

    auto again = loaded();
    ASSERT_EQ(again->profiles().size(), 1);
    const ConnectionProfile back = again->profiles().first();
    EXPECT_EQ(back.password, "db-secret");
    EXPECT_EQ(back.sshPassword, "ssh-secret");
    EXPECT_EQ(back.sshPrivateKey, "-----BEGIN KEY-----");
    EXPECT_EQ(back.sshKeyPassphrase, "phrase");
    EXPECT_EQ(back.restAuthToken, "token-secret");
}

TEST_F(ConnectionProviderTest, PlainStoredListLoadsAndIsWrittenBackProtectedAndEncrypted) {
    storePlain({profile("a"), profile("b")});
    auto store = loaded();
    EXPECT_EQ(ids(store->profiles()), (QStringList{"a", "b"}));
    await(store->whenSaved());
    const Json saved = storedProfiles();
    ASSERT_EQ(saved.size(), 2u);
    const QString pw = QString::fromStdString(saved[0]["password"].get<std::string>());
    EXPECT_TRUE(EncryptionService::isEncrypted(pw));
    EXPECT_EQ(EncryptionService::decrypt(pw), "pw-a");
}

TEST_F(ConnectionProviderTest, UnreadableListStartsEmptyKeepsTheTextAndStillLoadsTheRest) {
    const QString damaged = "encv1:AAAAAAAAAAAAAAAA.QUJD";
    Preferences::instance().setString("saved_profiles", damaged);
    Preferences::instance().setString("db_connection_groups", json::dump(Json::array({group("g1").toJson()})));
    Preferences::instance().setString("db_sort_mode", "byUsage");

    auto store = std::make_unique<ConnectionProvider>();
    QSignalSpy changed(store.get(), &Store::changed);
    await(store->load());
    EXPECT_TRUE(store->isLoaded());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(store->profiles().isEmpty());
    EXPECT_EQ(store->connectionGroups().size(), 1);
    EXPECT_EQ(store->sortMode(), ProfileSortMode::byUsage);
    EXPECT_EQ(Preferences::instance().getString("saved_profiles"), damaged);

    await(store->addProfile(profile("new")));
    EXPECT_EQ(Preferences::instance().getString("saved_profiles_unreadable_backup"), damaged);
    EXPECT_EQ(storedProfiles().size(), 1u);
}

TEST_F(ConnectionProviderTest, ChangesAskedForBeforeLoadingEndAreAppliedOnTopOfTheStoredList) {
    storePlain({profile("a", {}, {}, 0), profile("b", {}, {}, 5)});
    ConnectionProvider store; // loading has started, not finished
    EXPECT_FALSE(store.isLoaded());
    // Several waiters at once: each must get its own turn, none may replace another.
    auto loadedA = store.load();
    auto addedC = store.addProfile(profile("c"));
    auto saved = store.whenSaved();
    auto addedD = store.addProfile(profile("d"));
    auto loadedB = store.load();
    for (auto *f : {&loadedA, &addedC, &saved, &addedD, &loadedB}) EXPECT_TRUE(async::waitFor(*f, 5000));
    await(store.whenSaved());
    EXPECT_EQ(ids(store.profiles()), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(store.profiles()[2].sortOrder, 6);
    EXPECT_EQ(store.profiles()[3].sortOrder, 7);
    EXPECT_EQ(storedProfiles().size(), 4u);
}

TEST_F(ConnectionProviderTest, AddGivesTheNextSortOrderAndLoadNumbersAllZeroLists) {
    auto store = loaded();
    await(store->addProfile(profile("first", {}, {}, 42)));
    EXPECT_EQ(store->profiles().first().sortOrder, 0);
    await(store->restoreAll({profile("x", {}, {}, 7), profile("y", {}, {}, 2)}));
    await(store->addProfile(profile("z")));
    EXPECT_EQ(store->profiles().last().id, "z");
    EXPECT_EQ(store->profiles().last().sortOrder, 8);
    EXPECT_TRUE(store->profiles().last().updatedAt.secsTo(QDateTime::currentDateTime()) < 5);

    storePlain({profile("a"), profile("b"), profile("c")});
    auto three = loaded();
    QList<int> orders;
    for (const auto &p : three->profiles()) orders << p.sortOrder;
    EXPECT_EQ(ids(three->profiles()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(orders, (QList<int>{0, 1, 2}));

    storePlain({profile("only")});
    EXPECT_EQ(loaded()->profiles().first().sortOrder, 0);
}

TEST_F(ConnectionProviderTest, SortModesOrderTheProfilesAndPersist) {
    auto store = loaded();
    ConnectionProfile b = profile("1", "Beta", {}, 0);
    b.usageCount = 3;
    ConnectionProfile a = profile("2", "alpha", {}, 1);
    a.usageCount = 12;
    ConnectionProfile c = profile("3", "Charlie", {}, 2);
    c.usageCount = 5;
    await(store->restoreAll({c, b, a}));

    struct Case {
        ProfileSortMode mode;
        QStringList order;
        const char *name;
    };
    for (const Case &k :
         {Case{ProfileSortMode::manual, {"1", "2", "3"}, "manual"}, Case{ProfileSortMode::byName, {"2", "1", "3"}, "byName"},
          Case{ProfileSortMode::byUsage, {"2", "3", "1"}, "byUsage"}}) {
        await(store->setSortMode(k.mode));
        EXPECT_EQ(ids(store->profiles()), k.order) << k.name;
        EXPECT_EQ(Preferences::instance().getString("db_sort_mode"), k.name);
        EXPECT_EQ(loaded()->sortMode(), k.mode);
    }
    Preferences::instance().setString("db_sort_mode", "byColour");
    EXPECT_EQ(loaded()->sortMode(), ProfileSortMode::manual);
}

TEST_F(ConnectionProviderTest, ReorderMovesAmongUngroupedOnly) {
    auto store = loaded();
    await(store->restoreAll({profile("A", {}, {}, 0), profile("g", {}, QString("grp"), 9), profile("B", {}, QString(), 1),
                             profile("C", {}, {}, 2), profile("D", {}, {}, 3)}));
    QSignalSpy changed(store.get(), &Store::changed);
    await(store->reorderUngroupedProfiles(0, 3));
    EXPECT_EQ(changed.count(), 1);
    QStringList order;
    for (const auto &p : store->profiles())
        if (p.id != "g") order << p.id + QString::number(p.sortOrder);
    EXPECT_EQ(order, (QStringList{"B0", "C1", "A2", "D3"}));
    EXPECT_EQ(store->profilesInGroup("grp").first().sortOrder, 9);

    await(store->reorderUngroupedProfiles(3, 0));
    EXPECT_EQ(ids(store->profiles()).mid(0, 1), QStringList{"D"});
    // Out-of-range positions change nothing.
    await(store->reorderUngroupedProfiles(7, 0));
    await(store->reorderUngroupedProfiles(0, -1));
    EXPECT_EQ(ids(store->profiles()).first(), "D");

    auto again = loaded();
    EXPECT_EQ(ids(again->profiles()).first(), "D");
}

TEST_F(ConnectionProviderTest, UpdateMoveAndSshGroupChangeTheRightProfile) {
    auto store = loaded();
    await(store->restoreAll({profile("a", {}, QString("g1")), profile("b")}));

    ConnectionProfile edited = profile("a", "Renamed", QString("g1"));
    await(store->updateProfile(edited));
    EXPECT_EQ(store->profilesInGroup("g1").first().alias, "Renamed");
    await(store->updateProfile(profile("missing")));
    EXPECT_EQ(store->profiles().size(), 2);

    await(store->moveProfileToGroup("a", std::nullopt));
    const auto moved = store->profiles().first();
    EXPECT_EQ(moved.groupId, QString(""));
    EXPECT_TRUE(store->profilesInGroup("g1").isEmpty());

    await(store->setSshGroupForDbProfile("b", QString("ssh1")));
    EXPECT_EQ(loaded()->profiles().last().sshGroupId, "ssh1");
    await(store->setSshGroupForDbProfile("b", std::nullopt));
    EXPECT_FALSE(loaded()->profiles().last().sshGroupId.has_value());

    await(store->removeProfile("a"));
    await(store->removeProfile("nobody"));
    EXPECT_EQ(ids(loaded()->profiles()), QStringList{"b"});
}

TEST_F(ConnectionProviderTest, GroupTreeQueries) {
    auto store = loaded();
    for (const auto &g : {group("root", {}, "Prod"), group("mid", QString("root"), "EU"), group("leaf", QString("mid"), "DB"),
                          group("other", QString(""), "Dev"), group("orphan", QString("gone"), "Lost")})
        await(store->addGroup(g));
    await(store->restoreAll(
        {profile("1", {}, QString("root")), profile("2", {}, QString("leaf")), profile("3", {}, QString("leaf")), profile("4")}));

    QStringList flat;
    for (const auto &f : store->flattenedGroups()) flat << QString("%1:%2").arg(f.depth).arg(f.group.id);
    EXPECT_EQ(flat, (QStringList{"0:root", "1:mid", "2:leaf", "0:other"}));
    EXPECT_EQ(store->rootGroups().size(), 2);
    EXPECT_EQ(store->groupBreadcrumb(QString("leaf")), "Prod › EU › DB");
    EXPECT_EQ(store->groupBreadcrumb(QString("nope")), "");
    EXPECT_EQ(store->groupBreadcrumb(std::nullopt), "");
    EXPECT_EQ(store->totalProfilesInGroupTree("root"), 3);
    EXPECT_EQ(store->totalProfilesInGroupTree("mid"), 2);

    // Deleting: blocked while a group holds profiles or sub-groups.
    EXPECT_EQ(store->deleteBlockReason("root"),
              "Masih ada 1 koneksi dan 1 sub-group di dalam group ini.\nPindahkan atau hapus terlebih dahulu.");
    EXPECT_EQ(store->deleteBlockReason("leaf"), "Masih ada 2 koneksi di dalam group ini.\nPindahkan atau hapus terlebih dahulu.");
    await(store->addGroup(group("c2", QString("other"))));
    await(store->addGroup(group("c3", QString("other"))));
    await(store->addGroup(group("c4", QString("other"))));
    EXPECT_EQ(store->deleteBlockReason("other"),
              "Masih ada 3 sub-group di dalam group ini.\nPindahkan atau hapus terlebih dahulu.");
    EXPECT_FALSE(await(store->removeGroup("mid")));
    EXPECT_EQ(store->connectionGroups().size(), 8);
    EXPECT_TRUE(await(store->removeGroup("c4")));
    EXPECT_EQ(loaded()->connectionGroups().size(), 7);

    SshGroup renamed = group("c3", QString("other"), "Renamed");
    await(store->updateGroup(renamed));
    EXPECT_EQ(loaded()->childGroups("other").last().name, "Renamed");
}

TEST_F(ConnectionProviderTest, GroupCyclesInStoredDataDoNotHang) {
    Json groups = Json::array({group("a", QString("b")).toJson(), group("b", QString("a")).toJson(), group("r").toJson(),
                               group("r", QString("r")).toJson()});
    Preferences::instance().setString("db_connection_groups", json::dump(groups));
    auto store = loaded();
    EXPECT_EQ(store->totalProfilesInGroupTree("a"), 0);
    EXPECT_EQ(store->flattenedGroups().size(), 1);
    EXPECT_EQ(store->groupBreadcrumb(QString("a")).count(" › "), 19); // stops after 20 names
}
} // namespace

} // namespace connection_provider_test
