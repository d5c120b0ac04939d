// The stores that read their entries once take a restore up: after reloadLoadOnceStores()
// each shows what the restore wrote, and a change made through the store keeps it.
#include "presentation/providers/load_once_stores.h"

#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "core/utils/store_registry.h"
#include "domain/models/ai_provider_config.h"
#include "domain/models/api_collection.h"
#include "domain/models/email_account.h"
#include "domain/models/pomodoro_session.h"
#include "domain/models/remote_desktop_profile.h"
#include "domain/models/vibe_session_profile.h"
#include "domain/services/backup/backup_restore_prefs.h"
#include "domain/services/security/encryption_service.h"
#include "domain/services/security/secure_store.h"
#include "platform/preferences.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/providers/email_account_provider.h"
#include "presentation/providers/pomodoro_fakes.h"
#include "presentation/providers/pomodoro_provider.h"
#include "presentation/providers/remote_desktop_provider.h"
#include "presentation/providers/vibe_session_provider.h"
#include "support/await.h"
#include "support/test_env.h"

namespace load_once_stores_test {

using testawait::await;
using testawait::spinUntil;

class LoadOnceStoresTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        testenv::KeyFilesTest::SetUp();
        qputenv("WF_FIELD_KEY", "0123456789abcdef0123456789ABCDEF");
        EncryptionService::resetKeyForTesting();
        registry = std::make_unique<StoreRegistry>();
        registry->registerLazy<ApiWorkspaceProvider>("ApiWorkspaceProvider", [] { return new ApiWorkspaceProvider; });
        registry->registerLazy<AiAssistantProvider>("AiAssistantProvider", [] {
            auto *s = new AiAssistantProvider;
            s->init();
            return s;
        });
        registry->registerLazy<EmailAccountProvider>("EmailAccountProvider", [] { return new EmailAccountProvider; });
        registry->registerLazy<PomodoroProvider>("PomodoroProvider", [this] {
            PomodoroProvider::Options o = pomodorofakes::inertOptions(focus, shown);
            o.ownTimer = false;
            auto *s = new PomodoroProvider(o);
            s->load();
            return s;
        });
        registry->registerLazy<VibeSessionProvider>("VibeSessionProvider", [] { return new VibeSessionProvider; });
        registry->registerLazy<RemoteDesktopProvider>("RemoteDesktopProvider", [] {
            auto *s = new RemoteDesktopProvider;
            s->init();
            return s;
        });
    }
    void TearDown() override {
        registry.reset();
        qunsetenv("WF_FIELD_KEY");
        EncryptionService::resetKeyForTesting();
        testenv::KeyFilesTest::TearDown();
    }
    static Json storedArray(const char *key) {
        QString text = Preferences::instance().getString(key).value_or("");
        if (SecureStore::isProtected(text)) text = await(SecureStore::reveal(text));
        return json::parse(text).value_or(Json());
    }
    static bool hasId(const Json &list, const char *id) {
        for (const Json &e : list)
            if (e.is_object() && e.value("id", "") == id) return true;
        return false;
    }

    std::unique_ptr<StoreRegistry> registry;
    pomodorofakes::RecordingFocus focus;
    QList<pomodorofakes::Shown> shown;
};

TEST_F(LoadOnceStoresTest, EachStoreShowsTheRestoredDataAndKeepsItThroughItsNextChange) {
    auto &api = registry->get<ApiWorkspaceProvider>();
    auto &ai = registry->get<AiAssistantProvider>();
    auto &mail = registry->get<EmailAccountProvider>();
    auto &pomodoro = registry->get<PomodoroProvider>();
    auto &vibe = registry->get<VibeSessionProvider>();
    auto &desks = registry->get<RemoteDesktopProvider>();
    await(api.load());
    await(ai.init());
    await(mail.load());
    await(pomodoro.load());
    await(vibe.load());
    await(desks.init());

    ApiCollection collection;
    collection.id = "col1";
    collection.name = "Restored";
    PomodoroSession period;
    period.id = "pom1";
    period.timestamp = QDateTime(QDate(2025, 3, 7), QTime(9, 0));
    period.durationSeconds = 1500;
    period.type = "work";
    VibeSessionProfile vibeProfile = VibeSessionProfile::create("ssh1");
    vibeProfile.id = "vibe1";
    EmailAccount account = EmailAccount::create();
    account.id = "mail1";
    RemoteDesktopProfile::Fields f;
    f.alias = "desk";
    f.host = "h";
    f.password = "pw";
    RemoteDesktopProfile desk = RemoteDesktopProfile::create(f);
    AiProviderConfig groq(AiProviderType::groq);
    groq.apiKey = "groq-key";
    const auto enc = [](const Json &j) { return EncryptionService::encrypt(json::dump(j)).toStdString(); };
    const Json backup = {
        {"version", 1},
        {"api_collections", Json::array({collection.toJson()})},
        {"pomodoro_history", Json::array({period.toJson()})},
        {"vibe_session_profiles", Json::array({vibeProfile.toJson()})},
        {"ai_chat_sessions", Json::array({{{"id", "chat1"}, {"title", "Restored chat"}, {"messages", Json::array()}}})},
        {"ai_provider_configs_enc", enc({{"groq", groq.toJson()}})},
        {"ai_active_provider", "groq"},
        {"email_accounts_enc", enc(Json::array({account.toJson()}))},
        {"remote_desktop_profiles_enc", enc(Json::array({json::dump(desk.toJson())}))},
    };
    const auto prepared = await(BackupRestorePrefs::prepare(backup));
    await(BackupRestorePrefs::apply(prepared, false, Preferences::instance()));
    reloadLoadOnceStores();

    ASSERT_TRUE(spinUntil([&] {
        const auto cols = api.collections();
        return cols.size() == 1 && cols[0].id == "col1";
    }));
    ASSERT_TRUE(spinUntil([&] { return !ai.sessions().isEmpty() && ai.sessions()[0].id == "chat1"; }));
    EXPECT_EQ(ai.activeType(), AiProviderType::groq);
    EXPECT_EQ(ai.allConfigs()[AiProviderType::groq].apiKey, "groq-key");
    ASSERT_TRUE(spinUntil([&] { return mail.accounts().size() == 1 && mail.accounts()[0].id == "mail1"; }));
    ASSERT_TRUE(spinUntil([&] { return pomodoro.sessions().size() == 1 && pomodoro.sessions()[0].id == "pom1"; }));
    ASSERT_TRUE(spinUntil([&] { return vibe.profiles().size() == 1 && vibe.profiles()[0]->id == "vibe1"; }));
    ASSERT_TRUE(spinUntil([&] { return desks.profiles().size() == 1 && desks.profiles()[0].password == QString("pw"); }));

    // A change through each store writes its list with the restored record still in it.
    await(api.createCollection("Mine"));
    EXPECT_TRUE(hasId(storedArray("api_collections"), "col1"));
    EXPECT_EQ(storedArray("api_collections").size(), 2u);

    ai.renameSession("chat1", "Renamed");
    await(ai.whenSessionsSaved());
    EXPECT_TRUE(hasId(storedArray("ai_chat_sessions_v2"), "chat1"));

    await(mail.add(EmailAccount::create()));
    EXPECT_TRUE(hasId(storedArray("email_accounts_v1"), "mail1"));
    EXPECT_EQ(storedArray("email_accounts_v1").size(), 2u);

    PomodoroSession later = period;
    later.id = "pom2";
    await(pomodoro.addSession(later));
    EXPECT_TRUE(hasId(storedArray("pomodoro_history"), "pom1"));
    EXPECT_EQ(storedArray("pomodoro_history").size(), 2u);

    await(vibe.add(std::make_shared<VibeSessionProfile>(VibeSessionProfile::create("ssh2"))));
    EXPECT_TRUE(hasId(storedArray("vibe_session_profiles"), "vibe1"));

    await(desks.addProfile(RemoteDesktopProfile::create(f)));
    await(desks.whenSaved());
    const QStringList storedDesks = Preferences::instance().getStringList("remote_desktop_profiles").value_or(QStringList{});
    ASSERT_EQ(storedDesks.size(), 2);
    EXPECT_EQ(json::parse(storedDesks[0]).value_or(Json()).value("id", ""), desk.id.toStdString());
}

TEST_F(LoadOnceStoresTest, AClearedEntryEmptiesTheStoreAndAStoreNotCreatedIsLeftAlone) {
    auto &api = registry->get<ApiWorkspaceProvider>();
    auto &pomodoro = registry->get<PomodoroProvider>();
    auto &vibe = registry->get<VibeSessionProvider>();
    Preferences &prefs = Preferences::instance();
    prefs.setString("api_collections", json::dump(Json::array({[] {
                        ApiCollection c;
                        c.id = "old";
                        c.name = "Old";
                        return c.toJson();
                    }()})));
    await(api.load());
    await(pomodoro.load());
    await(vibe.load());
    await(pomodoro.addSession(PomodoroSession{"p", QDateTime(QDate(2025, 1, 1), QTime(1, 0)), 0, 60, "work"}));
    await(vibe.add(std::make_shared<VibeSessionProfile>(VibeSessionProfile::create("s"))));
    ASSERT_EQ(api.collections().size(), 1);

    // What a replace's clearing does to the entries.
    for (const char *key : {"api_collections", "pomodoro_history", "vibe_session_profiles"}) prefs.remove(key);
    reloadLoadOnceStores();
    EXPECT_TRUE(spinUntil([&] { return api.collections().isEmpty() && pomodoro.sessions().isEmpty() && vibe.profiles().isEmpty(); }));
    EXPECT_FALSE(registry->isCreated<EmailAccountProvider>());
    EXPECT_FALSE(registry->isCreated<AiAssistantProvider>());
}

} // namespace load_once_stores_test
