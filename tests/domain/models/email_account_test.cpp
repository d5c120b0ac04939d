#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/email_account.h"
#include "support/qt_printers.h"

namespace email_account_test {

TEST(EmailAccountTest, ANewRecordWritesEighteenKeysInOrderAndRoundTrips) {
    const EmailAccount fresh = EmailAccount::create();
    EXPECT_EQ(fresh.id.size(), 36);
    EXPECT_EQ(fresh.id[14], QLatin1Char('4')); // version-4 UUID
    const Json j = fresh.toJson();
    std::vector<std::string> keys, nulls;
    for (auto it = j.begin(); it != j.end(); ++it) {
        keys.push_back(it.key());
        if (it->is_null()) nulls.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "alias", "email", "displayName", "provider", "authMode", "password",
                                              "oauthRefreshToken", "oauthAccessToken", "oauthExpiry", "imapHost", "imapPort",
                                              "smtpHost", "smtpPort", "smtpUseStartTls", "sortOrder", "usageCount",
                                              "lastUsedAt"}));
    EXPECT_EQ(nulls, (std::vector<std::string>{"oauthRefreshToken", "oauthAccessToken", "oauthExpiry", "imapHost", "imapPort",
                                               "smtpHost", "smtpPort", "smtpUseStartTls", "lastUsedAt"}));
    EXPECT_EQ(j["provider"], "gmail");
    EXPECT_EQ(j["authMode"], "password");

    EmailAccount full = fresh;
    full.alias = "Work";
    full.provider = EmailProvider::custom;
    full.authMode = EmailAuthMode::oauth2;
    full.oauthAccessToken = "tok";
    full.oauthRefreshToken = "ref";
    full.oauthExpiry = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    full.storedImapHost = "imap.example.org";
    full.imapPort = 143;
    full.storedSmtpHost = "";
    full.smtpPort = 2525;
    full.smtpUseStartTls = false;
    full.sortOrder = 3;
    full.usageCount = 7;
    full.lastUsedAt = QDateTime(QDate(2026, 2, 1), QTime(9, 30, 15, 250));
    EXPECT_EQ(EmailAccount::fromJson(json::parse(QString::fromStdString(full.toJson().dump())).value()), full);
}

TEST(EmailAccountTest, ReadingFallsBackOrRefusesTheRecord) {
    struct Case {
        const char *name;
        const char *json;
        bool readable;
        std::function<void(const EmailAccount &)> check;
    };
    const std::vector<Case> cases{
        {"unknown provider", R"({"id":"a","provider":"aol"})", true,
         [](const EmailAccount &a) { EXPECT_EQ(a.provider, EmailProvider::gmail); }},
        {"null mode", R"({"id":"a","provider":"icloud","authMode":null})", true,
         [](const EmailAccount &a) {
             EXPECT_EQ(a.authMode, EmailAuthMode::password);
             EXPECT_EQ(a.provider, EmailProvider::icloud);
         }},
        {"missing counters", R"({"id":"a"})", true,
         [](const EmailAccount &a) {
             EXPECT_EQ(a.sortOrder, 0);
             EXPECT_EQ(a.usageCount, 0);
             EXPECT_EQ(a.alias, "");
         }},
        {"unparseable time", R"({"id":"a","lastUsedAt":"yesterday","oauthExpiry":"2026-13-45"})", true,
         [](const EmailAccount &a) {
             EXPECT_FALSE(a.lastUsedAt);
             EXPECT_FALSE(a.oauthExpiry);
         }},
        {"port as text", R"({"id":"a","imapPort":"993"})", false, nullptr},
        {"alias as number", R"({"id":"a","alias":5})", false, nullptr},
        {"time as number", R"({"id":"a","lastUsedAt":5})", false, nullptr},
        {"no id", R"({"alias":"x"})", false, nullptr},
        {"id as number", R"({"id":1})", false, nullptr},
        {"not a map", R"(["a"])", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json j = json::parse(QString::fromUtf8(c.json)).value();
        if (!c.readable) {
            EXPECT_THROW(EmailAccount::fromJson(j), AppException);
            continue;
        }
        c.check(EmailAccount::fromJson(j));
    }
}

TEST(EmailAccountTest, HostsFallBackToThePreset) {
    EmailAccount a = EmailAccount::create();
    a.provider = EmailProvider::outlook;
    EXPECT_EQ(a.imapHost(), EmailProviders::info(EmailProvider::outlook).defaultImapHost);
    a.storedImapHost = "";
    a.storedSmtpHost = "smtp.example.org";
    EXPECT_EQ(a.imapHost(), "outlook.office365.com");
    EXPECT_EQ(a.smtpHost(), "smtp.example.org");
    EXPECT_EQ(EmailProviders::fromId("yahoo"), EmailProvider::yahoo);
    EXPECT_EQ(EmailProviders::fromId(""), EmailProvider::gmail);
    EXPECT_EQ(EmailAuthModes::fromId("OAUTH2"), EmailAuthMode::password);
}

} // namespace email_account_test
