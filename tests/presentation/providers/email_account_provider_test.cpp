#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/email_account_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace email_account_provider_test {

namespace {
using testawait::await;
using testawait::failureOf;

const QString kKey = "email_accounts_v1";

class NoMailKeys : public KeychainBackend {
public:
    QString name() const override { return QStringLiteral("none"); }
    QFuture<std::optional<QByteArray>> read(const QString &) override { return async::ready(std::optional<QByteArray>()); }
    QFuture<void> write(const QString &, const QByteArray &) override { return async::failed(KeychainUnavailable("read-only")); }
    QFuture<void> remove(const QString &) override { return async::ready(); }
};

EmailAccount account(const QString &id, const QString &alias = {}, int sortOrder = 0) {
    EmailAccount a = EmailAccount::create();
    a.id = id;
    a.alias = alias.isEmpty() ? id : alias;
    a.sortOrder = sortOrder;
    a.password = "pw-" + id;
    return a;
}

QStringList ids(const QList<EmailAccount> &list) {
    QStringList out;
    for (const EmailAccount &a : list) out << a.id;
    return out;
}

class EmailAccountProviderTest : public testenv::KeyFilesTest {
protected:
    static Preferences &prefs() { return Preferences::instance(); }
    static QString stored() { return prefs().getString(kKey).value_or("<absent>"); }
    static std::unique_ptr<EmailAccountProvider> loaded() {
        auto p = std::make_unique<EmailAccountProvider>();
        await(p->load(), 5000);
        await(p->whenSaved(), 5000);
        return p;
    }
};
} // namespace

TEST_F(EmailAccountProviderTest, AccountsAreSortedByUseThenOrderThenAlias) {
    auto store = loaded();
    await(store->add(account("b2", "Bravo", 1)), 5000);
    await(store->add(account("b1", "Bob", 0)), 5000);
    await(store->add(account("a1", "alpha", 0)), 5000);
    await(store->add(account("u", "Used", 9)), 5000);
    EXPECT_EQ(ids(store->accounts()), (QStringList{"a1", "b1", "b2", "u"}));
    await(store->markUsed("u"), 5000);
    EXPECT_EQ(ids(store->accounts()), (QStringList{"u", "a1", "b1", "b2"}));
    await(store->markUsed("b2"), 5000);
    EXPECT_EQ(ids(store->accounts()).first(), "b2");
    EXPECT_EQ(store->accounts().first().usageCount, 1);
    // The stored order stays insertion order.
    auto again = loaded();
    QStringList storedOrder;
    const Json list = json::parse(await(SecureStore::reveal(stored()), 5000)).value();
    for (const auto &j : list) storedOrder << QString::fromStdString(j["id"].get<std::string>());
    EXPECT_EQ(storedOrder, (QStringList{"b2", "b1", "a1", "u"}));
    EXPECT_EQ(ids(again->accounts()).first(), "b2");
}

TEST_F(EmailAccountProviderTest, ChangesAreSavedProtectedAndNotifyAfterTheWrite) {
    auto store = loaded();
    QSignalSpy notified(store.get(), &Store::changed);
    await(store->add(account("a")), 5000);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_TRUE(SecureStore::isProtected(stored()));
    EXPECT_FALSE(stored().contains("pw-a"));
    const QString before = stored();
    await(store->update(account("zzz")), 5000);
    await(store->markUsed("zzz"), 5000);
    EXPECT_EQ(notified.count(), 1);
    EXPECT_EQ(stored(), before);
    EmailAccount changed = account("a", "Changed");
    await(store->update(changed), 5000);
    EXPECT_EQ(store->accounts().first().alias, "Changed");
    await(store->remove("nobody"), 5000);
    EXPECT_EQ(notified.count(), 3);
    await(store->remove("a"), 5000);
    EXPECT_TRUE(loaded()->accounts().isEmpty());
}

TEST_F(EmailAccountProviderTest, APlainListIsWrittenBackProtected) {
    prefs().setString(kKey, R"([{"id":"p1","provider":"outlook","password":"plain-pw"}])");
    auto store = loaded();
    ASSERT_EQ(store->accounts().size(), 1);
    EXPECT_EQ(store->accounts()[0].provider, EmailProvider::outlook);
    EXPECT_TRUE(stored().startsWith("encv1:"));
    EXPECT_FALSE(stored().contains("plain-pw"));
    EXPECT_EQ(loaded()->accounts()[0].password, "plain-pw");
}

TEST_F(EmailAccountProviderTest, AnUnreadableListIsKeptInItsBackupBeforeTheNextSave) {
    const QString bad = R"([{"id":"x","imapPort":"993"}])";
    prefs().setString(kKey, bad);
    auto store = loaded();
    EXPECT_TRUE(store->accounts().isEmpty());
    await(store->add(account("n")), 5000);
    const QString kept = prefs().getString(kKey + "_unreadable_backup").value_or("<none>");
    EXPECT_EQ(await(SecureStore::reveal(kept), 5000), bad);
    EXPECT_EQ(ids(loaded()->accounts()), QStringList{"n"});
}

TEST_F(EmailAccountProviderTest, WithoutProtectionTheChangeFailsAndNobodyHears) {
    SecureStore::resetForTesting();
    Keychain::setInstance(std::make_unique<NoMailKeys>());
    Keychain::setKeyFile(std::make_unique<NoMailKeys>());
    auto store = loaded();
    QSignalSpy notified(store.get(), &Store::changed);
    EXPECT_EQ(failureOf(store->add(account("a")), 5000), AppStrings::of("emailacc_not_protected"));
    EXPECT_EQ(failureOf(store->remove("a"), 5000), AppStrings::of("emailacc_not_protected"));
    EXPECT_EQ(stored(), "<absent>");
    EXPECT_EQ(notified.count(), 0);
}

} // namespace email_account_provider_test
