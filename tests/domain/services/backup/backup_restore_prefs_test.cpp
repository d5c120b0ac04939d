#include "domain/services/backup/backup_restore_prefs.h"

#include <gtest/gtest.h>

#include <QMap>

#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "domain/models/ai_provider_config.h"
#include "domain/models/api_collection.h"
#include "domain/models/email_account.h"
#include "domain/models/firebase_project.h"
#include "domain/models/pomodoro_session.h"
#include "domain/models/remote_desktop_profile.h"
#include "domain/services/cloud_dns/cloud_account_store.h"
#include "domain/services/cloud_dns/cloud_dns_records.h"
#include "domain/services/security/encryption_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/locked_keychain.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace backup_restore_prefs_test {

using testawait::await;
using testawait::failureOf;

QFuture<void> restore(const Json &backup, bool replace) {
    const auto prepared = await(BackupRestorePrefs::prepare(backup));
    return BackupRestorePrefs::apply(prepared, replace, Preferences::instance());
}

Json parsed(const QString &text) { return json::parse(text).value_or(Json()); }

Json savedResponse(const QString &id) {
    Json r = {{"name", "r"}, {"method", "GET"}, {"url", "http://x"}};
    if (!id.isEmpty()) r["id"] = id.toStdString();
    return r;
}

Json collection(const char *id, const char *name) {
    ApiCollection c;
    c.id = id;
    c.name = name;
    return c.toJson();
}

Json pomodoro(const char *id, int minute) {
    PomodoroSession s;
    s.id = id;
    s.timestamp = QDateTime(QDate(2025, 3, 7), QTime(9, minute));
    s.durationSeconds = 1500;
    s.type = "work";
    return s.toJson();
}

Json cloudAccount(const char *id, const char *key) { return CloudProviderModel{id, "n", "cloudflare", key}.toJson(); }

QString enc(const Json &plain) { return EncryptionService::encrypt(json::dump(plain)); }

// Every preference key and its value, to see that nothing changed.
QMap<QString, QString> snapshot() {
    QMap<QString, QString> out;
    Preferences &prefs = Preferences::instance();
    for (const QString &k : prefs.keys()) out.insert(k, prefs.rawEntry(k).value_or(QString()));
    return out;
}

class BackupRestorePrefsTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        testenv::KeyFilesTest::SetUp();
        qputenv("WF_FIELD_KEY", "0123456789abcdef0123456789ABCDEF");
        EncryptionService::resetKeyForTesting();
    }
    void TearDown() override {
        qunsetenv("WF_FIELD_KEY");
        EncryptionService::resetKeyForTesting();
        testenv::KeyFilesTest::TearDown();
    }
    static Preferences &prefs() { return Preferences::instance(); }
    QString revealed(const QString &t) { return await(SecureStore::reveal(t)); }
};

TEST_F(BackupRestorePrefsTest, MergeAndReplaceRulesOfThePreferenceSections) {
    struct Case {
        const char *name;
        std::function<void(Preferences &)> present;
        Json backup;
        bool replace;
        std::function<void(Preferences &)> check;
    };
    QStringList fortyFiveTexts;
    for (int i = 0; i < 45; ++i) fortyFiveTexts << json::dump(savedResponse(QString("p%1").arg(i)));
    Json tenNew = Json::array();
    for (int i = 0; i < 10; ++i) tenNew.push_back(savedResponse(QString("n%1").arg(i)));
    Json twelveUrls = Json::array();
    for (int i = 0; i < 12; ++i) twelveUrls.push_back(QString("ws://h/%1").arg(i).toStdString());

    const Case cases[] = {
        {"present records win and a record without an id is new",
         [](Preferences &p) { p.setString("api_collections", json::dump(Json::array({collection("a", "Mine")}))); },
         {{"version", 1}, {"api_collections", Json::array({collection("a", "Theirs"), collection("b", "B")})}}, false,
         [](Preferences &p) {
             const Json got = parsed(p.getString("api_collections").value_or(""));
             ASSERT_EQ(got.size(), 2u);
             EXPECT_EQ(got[0]["name"], "Mine");
             EXPECT_EQ(got[1]["id"], "b");
         }},
        {"45 saved responses present and 10 new: the first 5 new follow",
         [&](Preferences &p) { p.setStringList("rest_saved_responses", fortyFiveTexts); },
         {{"version", 1}, {"rest_saved_responses", tenNew}}, false,
         [&](Preferences &p) {
             const QStringList got = p.getStringList("rest_saved_responses").value_or(QStringList{});
             ASSERT_EQ(got.size(), 50);
             EXPECT_EQ(got.mid(0, 45), fortyFiveTexts);
             EXPECT_EQ(parsed(got[45])["id"], "n0");
             EXPECT_EQ(parsed(got[49])["id"], "n4");
         }},
        {"saved responses: a present id is not added again, one without an id always is",
         [](Preferences &p) { p.setStringList("rest_saved_responses", {json::dump(savedResponse("a"))}); },
         {{"version", 1}, {"rest_saved_responses", Json::array({savedResponse("a"), savedResponse("")})}}, false,
         [](Preferences &p) { EXPECT_EQ(p.getStringList("rest_saved_responses").value_or(QStringList{}).size(), 2); }},
        {"WebSocket addresses: present A with A, B, B gives A, B",
         [](Preferences &p) { p.setStringList("ws_saved_urls", {"ws://a"}); },
         {{"version", 1}, {"ws_saved_urls", {"ws://a", "ws://b", "ws://b", 3}}}, false,
         [](Preferences &p) { EXPECT_EQ(p.getStringList("ws_saved_urls"), QStringList({"ws://a", "ws://b"})); }},
        {"WebSocket addresses: more than ten are kept", [](Preferences &) {}, {{"version", 1}, {"ws_saved_urls", twelveUrls}}, false,
         [](Preferences &p) { EXPECT_EQ(p.getStringList("ws_saved_urls").value_or(QStringList{}).size(), 12); }},
        {"typing best: merge keeps the higher", [](Preferences &p) { p.setInt("typing_v2_hs_Go", 55); },
         {{"version", 1}, {"game_scores", {{"typing_v2_hs_Go", 40}, {"typing_v2_hs_Rust", "90"}}}}, false,
         [](Preferences &p) {
             EXPECT_EQ(p.getInt("typing_v2_hs_Go"), 55);
             EXPECT_FALSE(p.contains("typing_v2_hs_Rust"));
         }},
        {"typing best: replace writes the file's", [](Preferences &p) { p.setInt("typing_v2_hs_Go", 55); },
         {{"version", 1}, {"game_scores", {{"typing_v2_hs_Go", 40}}}}, true,
         [](Preferences &p) { EXPECT_EQ(p.getInt("typing_v2_hs_Go"), 40); }},
        {"active environment and AI kind: a merge keeps what is set",
         [](Preferences &p) {
             p.setString("api_active_env_id", "");
             p.setString("ai_active_provider", "claude");
         },
         {{"version", 1}, {"api_active_env_id", "e1"}, {"ai_active_provider", "groq"}, {"api_col_sort_mode", "byName"}}, false,
         [](Preferences &p) {
             EXPECT_EQ(p.getString("api_active_env_id"), QString());
             EXPECT_EQ(p.getString("ai_active_provider"), QString("claude"));
             EXPECT_EQ(p.getString("api_col_sort_mode"), QString("byName"));
         }},
        {"active environment and AI kind: a replace writes the file's",
         [](Preferences &p) {
             p.setString("api_active_env_id", "");
             p.setString("ai_active_provider", "claude");
         },
         {{"version", 1}, {"api_active_env_id", "e1"}, {"ai_active_provider", "groq"}}, true,
         [](Preferences &p) {
             EXPECT_EQ(p.getString("api_active_env_id"), QString("e1"));
             EXPECT_EQ(p.getString("ai_active_provider"), QString("groq"));
         }},
        {"saved queries: new schemas and new names join, a present name stays",
         [](Preferences &p) {
             p.setString("saved_queries_c1", R"({"public":[{"name":"q1","sql":"mine","savedAt":"t"}]})");
         },
         {{"version", 1},
          {"saved_queries",
           {{"c1", {{"public", Json::array({{{"name", "q1"}, {"sql", "theirs"}}, {{"name", "q2"}, {"sql", "s2"}}})},
                    {"audit", Json::array({{{"name", "a"}}})}}}}}},
         false,
         [](Preferences &p) {
             const Json got = parsed(p.getString("saved_queries_c1").value_or(""));
             ASSERT_EQ(got["public"].size(), 2u);
             EXPECT_EQ(got["public"][0]["sql"], "mine");
             EXPECT_EQ(got["public"][1]["name"], "q2");
             EXPECT_EQ(got["audit"].size(), 1u);
         }},
        {"saved queries: a present text that is not an object gives way to the file's",
         [](Preferences &p) { p.setString("saved_queries_c1", "[1]"); },
         {{"version", 1}, {"saved_queries", {{"c1", {{"public", Json::array()}}}}}}, false,
         [](Preferences &p) { EXPECT_EQ(parsed(p.getString("saved_queries_c1").value_or("")), Json({{"public", Json::array()}})); }},
        {"terminal layouts: present elements stay whole, a known id is not added",
         [](Preferences &p) { p.setString("local_terminal_layouts_v1", R"([{"id":"l1","name":"mine"},7])"); },
         {{"version", 1},
          {"local_terminal_layouts",
           Json::array({{{"id", "l1"}, {"name", "theirs"}, {"createdAt", "2025-03-07T09:15:42.123"},
                         {"updatedAt", "2025-03-07T09:15:42.123"}, {"tabs", Json::array()}},
                        {{"id", "l2"}, {"name", "new"}, {"createdAt", "2025-03-07T09:15:42.123"},
                         {"updatedAt", "2025-03-07T09:15:42.123"}, {"tabs", Json::array()}}})}},
         false,
         [](Preferences &p) {
             const Json got = parsed(p.getString("local_terminal_layouts_v1").value_or(""));
             ASSERT_EQ(got.size(), 3u);
             EXPECT_EQ(got[0]["name"], "mine");
             EXPECT_EQ(got[1], 7);
             EXPECT_EQ(got[2]["id"], "l2");
         }},
        {"an email section under another key leaves the accounts as they are",
         [](Preferences &p) { p.setInt("typing_v2_hs_Go", 1); },
         {{"version", 1},
          {"email_accounts_enc", "enc:AAAAAAAAAAAAAAAAAAAAAA==:AAAAAAAAAAAAAAAAAAAAAA=="},
          {"game_scores", {{"typing_v2_hs_Go", 9}}}},
         false,
         [](Preferences &p) {
             EXPECT_FALSE(p.contains("email_accounts_v1"));
             EXPECT_EQ(p.getInt("typing_v2_hs_Go"), 9);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &k : prefs().keys()) prefs().remove(k);
        c.present(prefs());
        await(restore(c.backup, c.replace));
        c.check(prefs());
    }
}

TEST_F(BackupRestorePrefsTest, TheSameFileTwiceAddsNothingAndAVersionAloneChangesNothing) {
    const Json backup = {{"version", 1},
                         {"api_collections", Json::array({collection("a", "A")})},
                         {"pomodoro_history", Json::array({pomodoro("p1", 1)})},
                         {"rest_request_history", Json::array({{{"id", "1"}, {"method", "GET"}, {"url", "http://x"},
                                                                 {"statusCode", 200}, {"timestamp", "2025-03-07T09:15:42.123"}}})},
                         {"cloud_providers_enc", enc(Json::array({json::dump(cloudAccount("c", "k"))}))}};
    const QStringList keys = {"api_collections", "pomodoro_history", "wrenfold_request_history"};
    await(restore(backup, false));
    QMap<QString, std::optional<QString>> once;
    for (const QString &k : keys) {
        once.insert(k, prefs().getString(k));
        EXPECT_EQ(parsed(prefs().getString(k).value_or("")).size(), 1u) << k.toStdString();
    }
    await(restore(backup, false));
    for (const QString &k : keys) EXPECT_EQ(prefs().getString(k), once.value(k)) << k.toStdString();
    EXPECT_EQ(prefs().getStringList("cloud_providers_v2").value_or(QStringList{}).size(), 1);

    for (const QString &k : prefs().keys()) prefs().remove(k);
    prefs().setString("kept", "x");
    const auto before = snapshot();
    await(restore({{"version", 1}}, false));
    EXPECT_EQ(snapshot(), before);
}

TEST_F(BackupRestorePrefsTest, AMalformedSectionIsRefusedBeforeAnythingIsWritten) {
    const QString notList = AppStrings::of("expimp_err_not_list");
    const QString notMap = AppStrings::of("expimp_err_not_map");
    struct Case {
        const char *name;
        Json backup;
        QString failure;
    };
    // Each file also holds a section that would be written first, had the check not come first.
    const Json good = Json::array({savedResponse("x")});
    const Case cases[] = {
        {"request history holding an object", {{"rest_saved_responses", good}, {"rest_request_history", Json::object()}},
         notList + " rest_request_history"},
        {"saved responses holding a text", {{"rest_saved_responses", "x"}}, notList + " rest_saved_responses"},
        {"terminal layouts holding an object", {{"rest_saved_responses", good}, {"local_terminal_layouts", {{"a", 1}}}},
         notList + " local_terminal_layouts"},
        {"saved queries holding a list", {{"rest_saved_responses", good}, {"saved_queries", Json::array()}},
         notMap + " saved_queries"},
    };
    prefs().setString("kept", "x");
    const auto before = snapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Json backup = c.backup;
        backup["version"] = 1;
        EXPECT_EQ(failureOf(BackupRestorePrefs::prepare(backup)), c.failure);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(BackupRestorePrefsTest, ACredentialSectionIsRefusedWhileSecretsCannotBeProtected) {
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    SecureStore::resetForTesting();
    prefs().setString("kept", "x");
    const auto before = snapshot();
    const Json email = Json::array({EmailAccount::create().toJson()});
    const Json credential[] = {
        {{"version", 1}, {"email_accounts_enc", enc(email)}},
        {{"version", 1}, {"ai_provider_configs_enc", enc({{"claude", AiProviderConfig(AiProviderType::claude).toJson()}})}},
        {{"version", 1}, {"cloud_providers_enc", enc(Json::array({cloudAccount("c", "k")}))}},
        {{"version", 1}, {"ai_chat_sessions", Json::array({{{"id", "s"}, {"title", "t"}, {"messages", Json::array()},
                                                            {"createdAt", "2025-03-07T09:15:42.123"}}})}},
    };
    for (const Json &backup : credential) {
        SCOPED_TRACE(backup.dump());
        EXPECT_EQ(failureOf(BackupRestorePrefs::prepare(backup)), AppStrings::of("expimp_err_protect"));
        EXPECT_EQ(snapshot(), before);
    }
    // Nothing secret to write: no refusal.
    await(restore({{"version", 1}, {"ws_saved_urls", {"ws://a"}}}, false));
    EXPECT_EQ(prefs().getStringList("ws_saved_urls"), QStringList{"ws://a"});
}

TEST_F(BackupRestorePrefsTest, CredentialSectionsAreWrittenInTheirOwnersProtectedForms) {
    RemoteDesktopProfile::Fields f;
    f.alias = "desk";
    f.host = "h";
    f.password = "vnc-pw";
    const Json desk = RemoteDesktopProfile::create(f).toJson();
    const QString sealedWhole = await(SecureStore::protect(json::dump(cloudAccount("c2", "key2"))));
    const Json mail = EmailAccount::create().toJson();
    const Json firebase = FirebaseProject{"f1", "proj", "a@b", "{}"}.toJson();
    prefs().setString("ai_provider_configs", json::dump(Json{{"claude", AiProviderConfig(AiProviderType::claude).toJson()}}));

    Json groq = AiProviderConfig(AiProviderType::groq).toJson();
    groq["apiKey"] = "groq-key";
    Json claude = AiProviderConfig(AiProviderType::claude).toJson();
    claude["apiKey"] = "file-claude-key";
    const Json backup = {
        {"version", 1},
        {"remote_desktop_profiles_enc", enc(Json::array({json::dump(desk)}))},
        {"cloud_providers_enc", enc(Json::array({cloudAccount("c1", "key1"), sealedWhole.toStdString()}))},
        {"email_accounts_enc", enc(Json::array({mail}))},
        {"firebase_projects_enc", enc(Json::array({firebase}))},
        {"ai_provider_configs_enc", enc({{"claude", claude}, {"groq", groq}, {"broken", 3}})},
    };
    await(restore(backup, false));

    // Field by field: the secrets protected, the owners read them back.
    const QStringList desks = prefs().getStringList("remote_desktop_profiles").value_or(QStringList{});
    ASSERT_EQ(desks.size(), 1);
    const Json storedDesk = parsed(desks[0]);
    EXPECT_TRUE(SecureStore::isProtected(QString::fromStdString(storedDesk["password"].get<std::string>())));
    EXPECT_EQ(revealed(QString::fromStdString(storedDesk["password"].get<std::string>())), "vnc-pw");
    const auto accounts = await(CloudAccountStore::load()).accounts();
    ASSERT_EQ(accounts.size(), 2);
    EXPECT_EQ(accounts[0].apiKey, "key1");
    EXPECT_EQ(accounts[1].apiKey, "key2"); // the element in whole protected form was opened
    for (const QString &t : prefs().getStringList("cloud_providers_v2").value_or(QStringList{}))
        EXPECT_TRUE(SecureStore::isProtected(QString::fromStdString(parsed(t)["apiKey"].get<std::string>())));

    // Whole texts.
    for (const auto &[key, record] : {std::pair{"email_accounts_v1", mail}, std::pair{"firebase_projects_v1", firebase}}) {
        const QString stored = prefs().getString(key).value_or("");
        ASSERT_TRUE(SecureStore::isProtected(stored)) << key;
        EXPECT_EQ(parsed(revealed(stored)), Json::array({record})) << key;
    }

    // AI settings: only the missing kind joins, its key protected; the unreadable member is left out.
    const Json ai = parsed(prefs().getString("ai_provider_configs").value_or(""));
    EXPECT_EQ(ai["claude"]["apiKey"], "");
    ASSERT_TRUE(ai.contains("groq"));
    EXPECT_FALSE(ai.contains("broken"));
    const QString groqKey = QString::fromStdString(ai["groq"]["apiKey"].get<std::string>());
    ASSERT_TRUE(SecureStore::isProtected(groqKey));
    EXPECT_EQ(revealed(groqKey), "groq-key");
}

TEST_F(BackupRestorePrefsTest, KeysNamedFromTheFileTakePlainNamesOnly) {
    const Json queries = {{"public", Json::array()}};
    const Json backup = {{"version", 1},
                         {"saved_queries", {{"../x", queries}, {"a/b", queries}, {"", queries}, {"c-1.ok_2", queries}}},
                         {"game_scores", {{"cs_last_rev", 5}, {"typing_v2_hs_Go", 5}, {"typing_v2_hs_../x", 5}, {"typing_v2_hs_", 5}}}};
    await(restore(backup, true));
    QStringList keys = prefs().keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"saved_queries_c-1.ok_2", "typing_v2_hs_Go"}));
    EXPECT_EQ(prefs().getInt("typing_v2_hs_Go"), 5);
    EXPECT_FALSE(BackupRestorePrefs::isPlainName(QString(201, 'a')));
    EXPECT_TRUE(BackupRestorePrefs::isPlainName(QString(200, 'a')));
}

TEST_F(BackupRestorePrefsTest, AnElementItsOwnerCannotReadIsLeftOut) {
    Json bad = pomodoro("p2", 2);
    bad["timestamp"] = "x";
    prefs().setString("pomodoro_history", json::dump(Json::array({pomodoro("p0", 0)})));
    await(restore({{"version", 1}, {"pomodoro_history", Json::array({pomodoro("p1", 1), bad, pomodoro("p3", 3)})}}, false));
    const Json got = parsed(prefs().getString("pomodoro_history").value_or(""));
    ASSERT_EQ(got.size(), 3u);
    for (const Json &e : got) EXPECT_NO_THROW((void)PomodoroSession::fromJson(e));
    EXPECT_EQ(got[2]["id"], "p3");
}

} // namespace backup_restore_prefs_test
