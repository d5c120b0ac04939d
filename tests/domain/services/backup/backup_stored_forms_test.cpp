#include "domain/services/backup/backup_stored_forms.h"

#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "domain/services/cloud_dns/cloud_account_store.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/locked_keychain.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace backup_stored_forms_test {

using BackupStoredForms::Entry;
using BackupStoredForms::Value;
using testawait::await;
using testawait::failureOf;

class BackupStoredFormsTest : public testenv::KeyFilesTest {
protected:
    static Entry entry(const char *key) { return BackupStoredForms::entryOf(key); }
    static QString prot(const QString &t) { return await(SecureStore::protect(t)); }
    static QString reveal(const QString &t) { return await(SecureStore::reveal(t)); }
};

TEST_F(BackupStoredFormsTest, ReadsEveryFormItsOwnersEverWrote) {
    auto &prefs = Preferences::instance();
    struct Case {
        const char *name;
        std::function<void()> store;
        const char *key;
        Value expected;
    };
    const QString rd = R"({"id":"r","password":"pw","sshPassword":"sp","sshPrivateKey":"pk","host":"h"})";
    const Case cases[] = {
        {"whole text protected", [&] { prefs.setString("email_accounts_v1", prot(R"([{"id":"m"}])")); }, "email_accounts_v1",
         {true, R"([{"id":"m"}])", {}}},
        {"whole text plain", [&] { prefs.setString("firebase_projects_v1", R"([{"id":"f"}])"); }, "firebase_projects_v1",
         {true, R"([{"id":"f"}])", {}}},
        {"member fields protected",
         [&] { prefs.setString("ai_provider_configs", R"({"claude":{"apiKey":")" + prot("k") + R"(","model":"m"}})"); },
         "ai_provider_configs", {true, R"({"claude":{"apiKey":"k","model":"m"}})", {}}},
        {"member fields in an older whole form",
         [&] { prefs.setString("ai_provider_configs", prot(R"({"claude":{"apiKey":"k"}})")); }, "ai_provider_configs",
         {true, R"({"claude":{"apiKey":"k"}})", {}}},
        {"element fields protected",
         [&] {
             prefs.setStringList("remote_desktop_profiles",
                                 {R"({"id":"r","password":")" + prot("pw") + R"(","sshPassword":")" + prot("sp") +
                                  R"(","sshPrivateKey":")" + prot("pk") + R"(","host":"h"})"});
         },
         "remote_desktop_profiles", {true, {}, {rd}}},
        {"element protected whole", [&] { prefs.setStringList("remote_desktop_profiles", {prot(rd)}); },
         "remote_desktop_profiles", {true, {}, {rd}}},
        {"plain element fields", [&] { prefs.setStringList("cloud_providers_v2", {R"({"id":"c","apiKey":"k"})"}); },
         "cloud_providers_v2", {true, {}, {R"({"id":"c","apiKey":"k"})"}}},
        {"absent", [] {}, "cloud_providers_v2", {false, {}, {}}},
        {"a list where a text belongs counts as absent", [&] { prefs.setStringList("email_accounts_v1", {"x"}); },
         "email_accounts_v1", {false, {}, {}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.store();
        const Value v = await(BackupStoredForms::read(entry(c.key)));
        EXPECT_EQ(v.present, c.expected.present);
        EXPECT_EQ(v.text, c.expected.text);
        EXPECT_EQ(v.list, c.expected.list);
        prefs.remove(c.key);
    }
}

TEST_F(BackupStoredFormsTest, WritesBackInTheOwnersFormThatTheOwnerReads) {
    auto &prefs = Preferences::instance();
    await(BackupStoredForms::write(entry("email_accounts_v1"), {true, R"([{"id":"m","password":"pw"}])", {}}));
    const QString email = prefs.getString("email_accounts_v1").value_or("");
    ASSERT_TRUE(SecureStore::isProtected(email));
    EXPECT_EQ(json::parse(reveal(email)), json::parse(R"([{"id":"m","password":"pw"}])"));

    await(BackupStoredForms::write(entry("ai_provider_configs"), {true, R"({"claude":{"apiKey":"k","model":"m"},"groq":{"apiKey":""}})", {}}));
    const Json ai = *json::parse(prefs.getString("ai_provider_configs").value_or(""));
    EXPECT_TRUE(SecureStore::isProtected(QString::fromStdString(ai["claude"]["apiKey"].get<std::string>())));
    EXPECT_EQ(ai["claude"]["model"], "m");
    EXPECT_EQ(ai["groq"]["apiKey"], "");

    await(BackupStoredForms::write(entry("cloud_providers_v2"),
                                   {true, {}, {R"({"id":"c1","name":"n","type":"cloudflare","apiKey":"tok"})"}}));
    const QStringList cloud = prefs.getStringList("cloud_providers_v2").value_or(QStringList());
    ASSERT_EQ(cloud.size(), 1);
    EXPECT_FALSE(SecureStore::isProtected(cloud[0])); // the element stays JSON, only the key is sealed
    EXPECT_FALSE(cloud[0].contains("tok"));
    const CloudStoredAccounts accounts = await(CloudAccountStore::load());
    ASSERT_EQ(accounts.accounts().size(), 1);
    EXPECT_EQ(accounts.accounts()[0].apiKey, "tok");
}

TEST_F(BackupStoredFormsTest, RefusesToWriteInClear) {
    auto &prefs = Preferences::instance();
    prefs.setStringList("remote_desktop_profiles", {"kept"});
    // Not the owner's layout: refused, nothing written.
    EXPECT_FALSE(failureOf(BackupStoredForms::write(entry("remote_desktop_profiles"), {true, {}, {"not json"}})).isEmpty());
    EXPECT_EQ(prefs.getStringList("remote_desktop_profiles").value_or(QStringList()), QStringList({"kept"}));

    // No key to protect with: our own message, the entries as they were.
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    SecureStore::resetForTesting();
    prefs.setString("email_accounts_v1", "old");
    const QString expected = AppStrings::of("expimp_err_protect");
    EXPECT_EQ(failureOf(BackupStoredForms::write(entry("email_accounts_v1"), {true, R"([{"password":"pw"}])", {}})), expected);
    EXPECT_EQ(prefs.getString("email_accounts_v1").value_or(""), "old");
    EXPECT_EQ(failureOf(BackupStoredForms::write(entry("remote_desktop_profiles"), {true, {}, {R"({"password":"pw"})"}})), expected);
    EXPECT_EQ(prefs.getStringList("remote_desktop_profiles").value_or(QStringList()), QStringList({"kept"}));
}

} // namespace backup_stored_forms_test
