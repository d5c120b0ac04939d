#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/remote_desktop_provider.h"
#include "support/await.h"
#include "support/locked_keychain.h"
#include "support/test_env.h"

namespace remote_desktop_provider_test {

namespace {

using testawait::await;
using testawait::failureOf;

const QString kKey = "remote_desktop_profiles";
const QString kBackup = "remote_desktop_profiles_unreadable_backup";

class RemoteDesktopStoreTest : public testenv::KeyFilesTest {
protected:
    static Preferences &prefs() { return Preferences::instance(); }
    static QStringList stored() { return prefs().getStringList(kKey).value_or(QStringList{"<absent>"}); }
    static Json storedEntry(int i) { return json::parse(stored().value(i)).value_or(Json()); }
    static std::unique_ptr<RemoteDesktopProvider> loaded() {
        auto p = std::make_unique<RemoteDesktopProvider>();
        await(p->init(), 5000);
        await(p->whenSaved(), 5000);
        return p;
    }
    static QString entry(const QString &fields) {
        return R"({"id":"rdp_a","alias":"A","host":"h","createdAt":"2026-01-02T03:04:05.000")" + fields + "}";
    }
};

TEST_F(RemoteDesktopStoreTest, DecodingDefaultsAndUnreadableEntriesAreKept) {
    const QString broken = R"({"id":"rdp_b","alias":"B","host":"h2"})"; // no createdAt
    const QStringList before{entry(""), broken, entry(R"(,"port":5901,"sshPort":2222,"sharedSession":false,"colorDepth":"low")")};
    prefs().setStringList(kKey, before);
    auto store = loaded();
    const auto profiles = store->profiles();
    ASSERT_EQ(profiles.size(), 2);
    struct Case {
        int index;
        int port, sshPort;
        bool shared;
        QString depth;
    } cases[] = {{0, 5900, 22, true, "full"}, {1, 5901, 2222, false, "low"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(profiles[c.index].port, c.port);
        EXPECT_EQ(profiles[c.index].sshPort, c.sshPort);
        EXPECT_EQ(profiles[c.index].sharedSession, c.shared);
        EXPECT_EQ(profiles[c.index].colorDepth, c.depth);
        EXPECT_FALSE(profiles[c.index].useSshTunnel);
        EXPECT_FALSE(profiles[c.index].password.has_value());
    }
    EXPECT_EQ(profiles[0].createdAt, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(prefs().getStringList(kBackup).value_or(QStringList{}), before) << "the stored value is kept before any save";
}

TEST_F(RemoteDesktopStoreTest, JsonHasSixteenKeysInOrderWithNulls) {
    const auto p = RemoteDesktopProfile::create({.alias = "Office", .host = "10.0.0.5"});
    const Json j = p.toJson();
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, QStringList({"id", "alias", "host", "port", "password", "useSshTunnel", "sshHost", "sshPort", "sshUsername",
                                 "sshPassword", "sshPrivateKey", "colorDepth", "viewOnly", "sharedSession", "createdAt",
                                 "lastConnectedAt"}));
    EXPECT_TRUE(j["password"].is_null());
    EXPECT_TRUE(j["lastConnectedAt"].is_null());
    EXPECT_EQ(RemoteDesktopProfile::fromJson(j), p);
    Json wrongType = j;
    wrongType["alias"] = 5;
    EXPECT_THROW(RemoteDesktopProfile::fromJson(wrongType), AppException);
}

TEST_F(RemoteDesktopStoreTest, IdsFoldTheMicrosecondsAndDiffer) {
    qint64 now = 0x10000;
    RemoteDesktopProfile::setClockForTesting([&] { return now; });
    const auto first = RemoteDesktopProfile::create({.alias = "a", .host = "h"});
    now += 1;
    const auto second = RemoteDesktopProfile::create({.alias = "b", .host = "h"});
    RemoteDesktopProfile::setClockForTesting({});
    EXPECT_EQ(first.id, "rdp_1ekh"); // 0x10000 ^ 0x1 = 65537
    EXPECT_NE(first.id, second.id);
}

TEST_F(RemoteDesktopStoreTest, CopyWithKeepsWhatIsNotGiven) {
    auto p = RemoteDesktopProfile::create({.alias = "a", .host = "h", .password = "secret", .sshUsername = "me"});
    const auto copy = p.copyWith({.alias = "renamed", .port = 5999});
    EXPECT_EQ(copy.alias, "renamed");
    EXPECT_EQ(copy.port, 5999);
    EXPECT_EQ(copy.password, std::optional<QString>("secret"));
    EXPECT_EQ(copy.sshUsername, std::optional<QString>("me"));
    EXPECT_EQ(copy.id, p.id);
    EXPECT_EQ(copy.createdAt, p.createdAt);
}

TEST_F(RemoteDesktopStoreTest, SecretsAreStoredProtectedAndPlainOnesRewrittenAtOnce) {
    prefs().setStringList(kKey, {entry(R"(,"password":"vnc-plain","sshPassword":"ssh-plain")")});
    auto store = loaded();
    ASSERT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(store->profiles()[0].password, std::optional<QString>("vnc-plain"));
    const Json j = storedEntry(0);
    for (const char *key : {"password", "sshPassword"}) {
        SCOPED_TRACE(key);
        const QString text = QString::fromStdString(j[key].get<std::string>());
        EXPECT_TRUE(SecureStore::isProtected(text)) << text.toStdString();
        EXPECT_FALSE(stored()[0].contains("plain"));
    }
    EXPECT_EQ(await(SecureStore::reveal(QString::fromStdString(j["password"].get<std::string>()))), "vnc-plain");
    EXPECT_TRUE(j["sshPrivateKey"].is_null());
}

TEST_F(RemoteDesktopStoreTest, ASecretThatDoesNotOpenIsUnavailableAndKeptUntilReplaced) {
    const QString foreign = "encv1:AAAAAAAAAAAAAAAA.AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    prefs().setStringList(kKey, {entry(R"(,"password":")" + foreign + R"(")")});
    auto store = loaded();
    ASSERT_EQ(store->profiles().size(), 1);
    EXPECT_FALSE(store->profiles()[0].password.has_value());
    await(store->updateProfile(store->profiles()[0].copyWith({.alias = "renamed"})), 5000);
    EXPECT_EQ(QString::fromStdString(storedEntry(0)["password"].get<std::string>()), foreign);
    EXPECT_EQ(QString::fromStdString(storedEntry(0)["alias"].get<std::string>()), "renamed");
    await(store->updateProfile(store->profiles()[0].copyWith({.password = "new"})), 5000);
    const QString now = QString::fromStdString(storedEntry(0)["password"].get<std::string>());
    EXPECT_NE(now, foreign);
    EXPECT_EQ(await(SecureStore::reveal(now)), "new");
}

TEST_F(RemoteDesktopStoreTest, ChangesSaveAndNotify) {
    auto store = loaded();
    QSignalSpy notified(store.get(), &Store::changed);
    const auto p = RemoteDesktopProfile::create({.alias = "a", .host = "h", .password = "pw"});
    await(store->addProfile(p), 5000);
    EXPECT_EQ(stored().size(), 1);
    const QStringList afterAdd = stored();
    auto unknown = p;
    unknown.id = "rdp_unknown";
    await(store->updateProfile(unknown), 5000);
    EXPECT_EQ(notified.count(), 2) << "an unknown id still saves and notifies";
    EXPECT_EQ(store->profiles(), QList<RemoteDesktopProfile>{p});
    EXPECT_EQ(stored().size(), 1);
    await(store->removeProfile(p.id), 5000);
    EXPECT_EQ(stored(), QStringList{});
    EXPECT_EQ(notified.count(), 3);
}

TEST_F(RemoteDesktopStoreTest, WithoutProtectionNothingIsWrittenAndTheCallerIsTold) {
    SecureStore::resetForTesting();
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    auto store = loaded();
    QSignalSpy notified(store.get(), &Store::changed);
    const auto p = RemoteDesktopProfile::create({.alias = "a", .host = "h", .password = "pw"});
    EXPECT_EQ(failureOf(store->addProfile(p), 5000), AppStrings::of("rdp_secrets_not_protected"));
    EXPECT_EQ(stored(), QStringList{"<absent>"});
    EXPECT_EQ(notified.count(), 1) << "the change lives in memory for the run";
    EXPECT_EQ(store->profiles().size(), 1);
    EXPECT_FALSE(AppStrings::of("rdp_secrets_not_protected", "en").isEmpty());
    EXPECT_NE(AppStrings::of("rdp_secrets_not_protected", "en"), AppStrings::of("rdp_secrets_not_protected", "id"));
}

TEST_F(RemoteDesktopStoreTest, SessionErrorsDropTheExceptionNames) {
    struct Case {
        QString text, error;
    } cases[] = {
        {"Exception: Connection failed: Exception: Password VNC salah: bad", "Connection failed:  Password VNC salah: bad"},
        {"TimeoutException after 0:00:35.000000: Koneksi VNC hang selama 35 detik.",
         "TimeoutException after 0:00:35.000000: Koneksi VNC hang selama 35 detik."},
        {"Exception: Connection failed: TimeoutException after 0:00:15.000000: x", "Exception: Connection failed: TimeoutException after 0:00:15.000000: x"},
    };
    for (const Case &c : cases) EXPECT_EQ(RemoteDesktopProvider::sessionError(c.text), c.error);
}

} // namespace

} // namespace remote_desktop_provider_test
