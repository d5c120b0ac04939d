#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/security/secure_store.h"
#include "domain/services/security/stored_list.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "support/test_env.h"

namespace stored_list_test {

namespace {
struct Item {
    QString name;
    int n = 0;
    Json toJson() const { return Json{{"name", name}, {"n", n}}; }
    static Item fromJson(const Json &j) {
        if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) throw AppException("bad item");
        return {QString::fromStdString(j["name"].get<std::string>()), j.value("n", 0)};
    }
};

template <typename T> T await(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, 5000)) << "timed out";
    return async::take(f);
}

QStringList names(const QList<Item> &items) {
    QStringList out;
    for (const auto &i : items) out << i.name;
    return out;
}

class StoredListTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        useKeychain(m_keysA);
    }
    void TearDown() override { SecureStore::resetForTesting(); }

    void useKeychain(QTemporaryDir &dir) {
        Keychain::setInstance(std::make_unique<FileKeychain>(dir.path()));
        SecureStore::resetForTesting();
    }

    static std::unique_ptr<StoredList<Item>> list(bool protect, bool keepGood = false,
                                                  StoredListFormat format = StoredListFormat::JsonArrayText) {
        return std::make_unique<StoredList<Item>>(
            StoredListOptions{
                .key = "items", .storeName = "Test", .protect = protect, .format = format, .keepGoodElements = keepGood},
            [](const Item &i) { return i.toJson(); }, &Item::fromJson);
    }
    static QString stored(const QString &key = "items") { return Preferences::instance().getString(key).value_or("<none>"); }
    static QString revealed(const QString &text) { return await(SecureStore::reveal(text)); }

    QTemporaryDir m_keysA, m_keysB;
};

TEST_F(StoredListTest, ProtectedListRoundTripsAndAMissingEntryLoadsEmpty) {
    auto l = list(true);
    const auto absent = await(l->load());
    EXPECT_EQ(absent.state, StoredListState::Absent);
    EXPECT_TRUE(absent.items.isEmpty());
    EXPECT_FALSE(Preferences::instance().contains("items"));

    await(l->save({{"a", 1}, {"b", 2}}));
    ASSERT_TRUE(SecureStore::isProtected(stored()));
    EXPECT_FALSE(stored().contains("\"a\""));

    const auto back = await(list(true)->load());
    EXPECT_EQ(back.state, StoredListState::Loaded);
    EXPECT_TRUE(back.wasProtected);
    EXPECT_EQ(names(back.items), (QStringList{"a", "b"}));
    EXPECT_EQ(back.items[1].n, 2);
}

// Each case puts an unreadable value under the key. Loading must keep it under the backup key
// before anything else happens, later saves must not touch that copy, and the same value seen
// again must not be copied twice.
TEST_F(StoredListTest, UnreadableValueIsKeptUnderTheBackupKeyAndNeverOverwritten) {
    // A list protected under another installation's key.
    useKeychain(m_keysB);
    const QString foreign = await(SecureStore::protect(R"([{"name":"x"}])"));
    useKeychain(m_keysA);

    struct Case {
        const char *what;
        bool protect;
        QString value;
    };
    const std::vector<Case> cases = {
        {"protected under another key", true, foreign},
        {"damaged protected text", true, "encv1:AAAAAAAAAAAAAAAA.QUJD"},
        {"plain text that is not JSON", true, "[{\"name\":"},
        {"JSON that is not a list", false, R"({"name":"a"})"},
        {"a list with one bad element", false, R"([{"name":"a"},{"n":3}])"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Preferences::setInstanceFile(QDir(m_prefsDir.path()).filePath(QString("%1.ini").arg(c.what)));
        Preferences::instance().setString("items", c.value);

        auto l = list(c.protect);
        const auto r = await(l->load());
        EXPECT_EQ(r.state, StoredListState::Unreadable);
        EXPECT_TRUE(r.items.isEmpty());
        EXPECT_EQ(r.backupKey, "items_unreadable_backup");
        EXPECT_EQ(stored(), c.value) << "the load itself must leave the stored value alone";
        const QString backup = stored("items_unreadable_backup");
        if (c.protect && !SecureStore::isProtected(c.value)) {
            EXPECT_TRUE(SecureStore::isProtected(backup)) << "plain text of a protected store is copied protected";
            EXPECT_EQ(revealed(backup), c.value);
        } else {
            EXPECT_EQ(backup, c.value);
        }

        await(l->save({{"fresh", 1}}));
        EXPECT_NE(stored(), c.value);
        EXPECT_EQ(stored("items_unreadable_backup"), backup);

        // The same value again (another run before any save): no second copy.
        Preferences::instance().setString("items", c.value);
        EXPECT_EQ(await(list(c.protect)->load()).backupKey, "items_unreadable_backup");
        EXPECT_FALSE(Preferences::instance().contains("items_unreadable_backup_2"));

        // A different unreadable value goes beside the first copy.
        Preferences::instance().setString("items", "[1,");
        EXPECT_EQ(await(list(c.protect)->load()).backupKey, "items_unreadable_backup_2");
        EXPECT_EQ(stored("items_unreadable_backup"), backup);
    }
}

TEST_F(StoredListTest, SaveAskedForDuringLoadWaitsUntilTheUnreadableValueIsKept) {
    const QString damaged = "encv1:AAAAAAAAAAAAAAAA.QUJD";
    Preferences::instance().setString("items", damaged);
    auto l = list(true);
    auto loading = l->load();
    auto saving = l->save({{"early", 1}}); // before the event loop ran once
    await(saving);
    await(loading);
    EXPECT_EQ(stored("items_unreadable_backup"), damaged);
    EXPECT_EQ(names(await(list(true)->load()).items), QStringList{"early"});
}

TEST_F(StoredListTest, KeepingGoodElementsStillKeepsTheWholeOriginal) {
    const QString text = R"([{"name":"a"},{"bad":true},"nope",{"name":"c","n":3}])";
    Preferences::instance().setString("items", text);
    const auto r = await(list(false, /*keepGood=*/true)->load());
    EXPECT_EQ(r.state, StoredListState::Loaded);
    EXPECT_EQ(names(r.items), (QStringList{"a", "c"}));
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(stored("items_unreadable_backup"), text);
}

TEST_F(StoredListTest, PlainListInAProtectedStoreIsSavedBackProtected) {
    Preferences::instance().setString("items", R"([{"name":"a","n":1}])");
    auto l = list(true);
    const auto r = await(l->load());
    EXPECT_EQ(r.state, StoredListState::Loaded);
    EXPECT_FALSE(r.wasProtected);
    EXPECT_EQ(names(r.items), QStringList{"a"});
    await(l->whenIdle());
    ASSERT_TRUE(SecureStore::isProtected(stored()));
    EXPECT_EQ(json::parse(revealed(stored())), json::parse(R"([{"name":"a","n":1}])"));
    EXPECT_FALSE(Preferences::instance().contains("items_unreadable_backup"));

    // An unprotected store leaves plain text as it is.
    Preferences::instance().setString("items", R"([{"name":"b"}])");
    auto plain = list(false);
    await(plain->load());
    await(plain->whenIdle());
    EXPECT_EQ(stored(), R"([{"name":"b"}])");
}

TEST_F(StoredListTest, RapidSavesFinishInOrderAndTheLastContentWins) {
    auto l = list(true);
    await(l->load());
    QList<int> finished;
    QList<QFuture<void>> saves;
    for (int i = 0; i < 60; ++i) {
        QList<Item> items;
        for (int k = 0; k <= i; ++k) items << Item{QString("item%1").arg(k), i};
        auto f = l->save(items);
        saves << f;
        f.then(qApp, [&finished, i] { finished << i; });
    }
    await(l->whenIdle());
    for (auto &f : saves) EXPECT_TRUE(async::waitFor(f, 5000));
    QCoreApplication::processEvents();

    const auto back = await(list(true)->load());
    ASSERT_EQ(back.items.size(), 60);
    EXPECT_EQ(back.items.last().name, "item59");
    EXPECT_EQ(back.items.first().n, 59);
    ASSERT_EQ(finished.size(), 60);
    EXPECT_TRUE(std::is_sorted(finished.begin(), finished.end())) << "a save finished before an earlier one";
}

TEST_F(StoredListTest, FailedEncodingWritesNothing) {
    await(list(false)->save({{"kept", 1}}));
    StoredList<Item> failing(
        {.key = "items", .storeName = "Test"}, [](const Item &) -> Json { throw AppException("no key"); }, &Item::fromJson);
    auto f = failing.save({{"lost", 1}});
    EXPECT_TRUE(async::waitFor(f, 5000));
    EXPECT_NE(async::errorOf(f), nullptr);
    EXPECT_EQ(stored(), R"([{"name":"kept","n":1}])");
}

TEST_F(StoredListTest, TextPerItemListKeepsBadEntriesInTheBackup) {
    auto l = list(false, true, StoredListFormat::TextPerItem);
    await(l->load());
    await(l->save({{"a", 1}, {"b", 2}}));
    EXPECT_EQ(Preferences::instance().getStringList("items"), (QStringList{R"({"name":"a","n":1})", R"({"name":"b","n":2})"}));

    const QStringList withBad{R"({"name":"a","n":1})", "{broken", R"({"name":"c"})"};
    Preferences::instance().setStringList("items", withBad);
    const auto r = await(list(false, true, StoredListFormat::TextPerItem)->load());
    EXPECT_EQ(names(r.items), (QStringList{"a", "c"}));
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(Preferences::instance().getStringList("items_unreadable_backup"), withBad);

    // A value of the other kind under the key is kept too, not silently replaced.
    Preferences::instance().setString("items", "[]");
    const auto other = await(list(false, true, StoredListFormat::TextPerItem)->load());
    EXPECT_EQ(other.state, StoredListState::Unreadable);
    EXPECT_EQ(Preferences::instance().getString("items_unreadable_backup_2"), "[]");
}
} // namespace

} // namespace stored_list_test
