#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/s3_profile_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace s3_profile_provider_test {

namespace {
using testawait::await;
using testawait::failureOf;

const QString kKey = "s3_profiles_v1";

class NoKeysAtAll : public KeychainBackend {
public:
    QString name() const override { return QStringLiteral("none"); }
    QFuture<std::optional<QByteArray>> read(const QString &) override { return async::ready(std::optional<QByteArray>()); }
    QFuture<void> write(const QString &, const QByteArray &) override { return async::failed(KeychainUnavailable("read-only")); }
    QFuture<void> remove(const QString &) override { return async::ready(); }
};

S3Profile profile(const QString &id, const QString &secret = "s3cr3t") {
    S3Profile p = S3Profile::create();
    p.id = id;
    p.secretAccessKey = secret;
    return p;
}

class S3ProfileProviderTest : public testenv::KeyFilesTest {
protected:
    static Preferences &prefs() { return Preferences::instance(); }
    static QString stored() { return prefs().getString(kKey).value_or("<absent>"); }
    static QStringList storedIds() {
        const QString text = await(SecureStore::reveal(stored()), 5000);
        QStringList ids;
        const auto list = json::parse(text);
        if (!list) return {"<not JSON>"};
        for (const auto &j : *list) ids << QString::fromStdString(j["id"].get<std::string>());
        return ids;
    }
    static std::unique_ptr<S3ProfileProvider> loaded() {
        auto p = std::make_unique<S3ProfileProvider>();
        await(p->load(), 5000);
        await(p->whenSaved(), 5000);
        return p;
    }
};
} // namespace

TEST_F(S3ProfileProviderTest, ChangesAreSavedProtectedAndNotifyAfterTheWrite) {
    auto store = loaded();
    EXPECT_EQ(stored(), "<absent>");
    QSignalSpy notified(store.get(), &Store::changed);
    await(store->add(profile("a")), 5000);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_TRUE(SecureStore::isProtected(stored()));
    EXPECT_FALSE(stored().contains("s3cr3t"));
    await(store->add(profile("b")), 5000);
    S3Profile changed = profile("a", "new");
    changed.label = "Changed";
    await(store->update(changed), 5000);
    EXPECT_EQ(store->profiles()[0].label, "Changed");
    // An unknown id changes nothing and notifies nobody.
    const int before = notified.count();
    const QString text = stored();
    await(store->update(profile("zzz")), 5000);
    EXPECT_EQ(notified.count(), before);
    EXPECT_EQ(stored(), text);
    await(store->remove("nobody"), 5000);
    EXPECT_EQ(notified.count(), before + 1);
    await(store->remove("a"), 5000);
    EXPECT_EQ(storedIds(), QStringList{"b"});
    auto again = loaded();
    ASSERT_EQ(again->profiles().size(), 1);
    EXPECT_EQ(again->profiles()[0].secretAccessKey, "s3cr3t");
}

TEST_F(S3ProfileProviderTest, APlainListIsSavedAgainProtected) {
    prefs().setString(kKey, R"([{"id":"p1","provider":"minio","secretAccessKey":"k"}])");
    auto store = loaded();
    ASSERT_EQ(store->profiles().size(), 1);
    EXPECT_EQ(store->profiles()[0].provider, S3Provider::minio);
    EXPECT_TRUE(SecureStore::isProtected(stored()));
    EXPECT_EQ(storedIds(), QStringList{"p1"});
}

TEST_F(S3ProfileProviderTest, AnUnreadableListIsKeptInItsBackup) {
    for (const QString &bad : {QStringLiteral("encv1:AAAA.BBBB"), QStringLiteral("[{\"no\":\"id\"}]")}) {
        SCOPED_TRACE(bad.toStdString());
        prefs().remove(kKey + "_unreadable_backup");
        prefs().setString(kKey, bad);
        auto store = loaded();
        EXPECT_TRUE(store->profiles().isEmpty());
        await(store->add(profile("n")), 5000);
        const QString kept = prefs().getString(kKey + "_unreadable_backup").value_or("<none>");
        if (SecureStore::isProtected(bad)) {
            EXPECT_EQ(kept, bad);
        } else {
            EXPECT_EQ(await(SecureStore::reveal(kept), 5000), bad);
        }
        EXPECT_EQ(storedIds(), QStringList{"n"});
    }
}

TEST_F(S3ProfileProviderTest, WithoutProtectionNothingIsWrittenAndTheCallerIsTold) {
    SecureStore::resetForTesting();
    Keychain::setInstance(std::make_unique<NoKeysAtAll>());
    Keychain::setKeyFile(std::make_unique<NoKeysAtAll>());
    auto store = loaded();
    EXPECT_EQ(failureOf(store->add(profile("a")), 5000), AppStrings::of("os_profiles_not_protected"));
    EXPECT_EQ(stored(), "<absent>");
    EXPECT_EQ(failureOf(store->remove("a"), 5000), AppStrings::of("os_profiles_not_protected"));
    EXPECT_EQ(stored(), "<absent>");
}

} // namespace s3_profile_provider_test
