#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/ai/ai_service.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/shell/settings_api_key_input.h"
#include "presentation/widgets/ai_model_picker.h"
#include "presentation/widgets/floating_message.h"
#include "support/loopback_http_server.h"
#include "support/test_env.h"

namespace settings_api_key_input_test {

namespace {

// Continuations may run before the call returns, so a signal may already be there.
bool arrived(QSignalSpy &spy) { return !spy.isEmpty() || spy.wait(10000); }

class ApiKeyInputTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        ASSERT_TRUE(async::waitFor(store.init(), 10000));
        window.resize(600, 300);
        input = new SettingsApiKeyInput(&window, &store);
        window.show();
    }
    void TearDown() override {
        UrlLauncher::setOpenerForTesting({});
        for (AiProviderType t : AiProviders::all()) AiService::setBaseUrlForTesting(t, {});
        PreferencesTest::TearDown();
    }
    void saveAndWait() {
        QSignalSpy saved(input, &SettingsApiKeyInput::saved);
        input->save();
        ASSERT_TRUE(arrived(saved));
    }
    void testAndWait() {
        QSignalSpy tested(input, &SettingsApiKeyInput::tested);
        input->test();
        ASSERT_TRUE(arrived(tested));
    }
    void activate(AiProviderType t) { ASSERT_TRUE(async::waitFor(store.setActiveType(t), 10000)); }
    QString storedKey(AiProviderType t) { return store.allConfigs()[t].apiKey; }

    AiAssistantProvider store;
    QWidget window;
    SettingsApiKeyInput *input = nullptr;
};

TEST_F(ApiKeyInputTest, SavingTrimsAndTheHeaderFollowsTheStoredKey) {
    EXPECT_EQ(input->findChild<QLabel *>("apiKeyTitle")->text(), "API Key — Groq (LLaMA / Gemma)");
    EXPECT_EQ(input->keyStateText(), "○ Belum diset");
    EXPECT_TRUE(input->isObscured());
    EXPECT_EQ(input->keyField()->echoMode(), QLineEdit::Password);

    QTest::keyClicks(input->keyField(), "  gsk-123  ");
    EXPECT_EQ(input->keyStateText(), "○ Belum diset"); // typing alone changes nothing stored
    saveAndWait();
    EXPECT_EQ(storedKey(AiProviderType::groq), "gsk-123");
    EXPECT_EQ(input->keyStateText(), "● API Key sudah diset");
    EXPECT_EQ(input->keyField()->text(), "  gsk-123  ");
    EXPECT_EQ(FloatingMessage::current(input), "API key Groq (LLaMA / Gemma) disimpan");

    input->keyField()->setText("   ");
    saveAndWait();
    EXPECT_EQ(storedKey(AiProviderType::groq), "");
    EXPECT_EQ(input->keyStateText(), "○ Belum diset");

    input->toggleObscured();
    EXPECT_EQ(input->keyField()->echoMode(), QLineEdit::Normal);
}

TEST_F(ApiKeyInputTest, SwitchingKindsShowsEachKindsOwnKeyHidden) {
    input->keyField()->setText("gsk-groq");
    saveAndWait();
    input->toggleObscured();
    activate(AiProviderType::gemini);
    EXPECT_EQ(input->type(), AiProviderType::gemini);
    EXPECT_EQ(input->keyField()->text(), "");
    EXPECT_TRUE(input->isObscured());
    EXPECT_EQ(input->findChild<QLabel *>("apiKeyTitle")->text(), "API Key — Google Gemini");
    activate(AiProviderType::groq);
    EXPECT_EQ(input->keyField()->text(), "gsk-groq");
    EXPECT_TRUE(input->isObscured());
}

TEST_F(ApiKeyInputTest, TestingStoresTheKeyFirstAndShowsTheResult) {
    testAndWait(); // an empty field
    EXPECT_EQ(input->statusText(), "❌ Koneksi gagal: API Key belum diset. Silakan atur di Settings → AI Assistant.");
    EXPECT_FALSE(input->isTesting());

    LoopbackHttpServer server([](const HttpExchange &) {
        return HttpAnswer{200, R"({"choices":[{"message":{"content":"OK"}}]})"};
    });
    AiService::setBaseUrlForTesting(AiProviderType::groq, QUrl(server.baseUrl()));
    input->keyField()->setText(" gsk-live ");
    QSignalSpy tested(input, &SettingsApiKeyInput::tested);
    input->test();
    EXPECT_TRUE(QTest::qWaitFor([&] { return input->isTesting(); }, 5000));
    EXPECT_FALSE(input->findChild<QPushButton *>("apiKeyTest")->isEnabled());
    ASSERT_TRUE(arrived(tested));
    EXPECT_EQ(input->statusText(), "✅ Berhasil! Response: OK");
    EXPECT_EQ(server.requests().last().header("authorization"), "Bearer gsk-live");
    EXPECT_EQ(storedKey(AiProviderType::groq), "gsk-live");
    EXPECT_TRUE(FloatingMessage::current(input).isEmpty()); // testing saves without the message

    QTest::keyClick(input->keyField(), Qt::Key_X);
    EXPECT_TRUE(input->statusText().isEmpty());
}

TEST_F(ApiKeyInputTest, ModelDropdownAndKeyPage) {
    auto *dropdown = input->findChild<QToolButton *>("modelDropdown");
    // The part after the last "/", cut to the drop-down's width.
    EXPECT_TRUE(dropdown->text().startsWith("llama-4-scout-17b")) << dropdown->text().toStdString();
    EXPECT_FALSE(dropdown->text().contains("meta-llama"));
    EXPECT_EQ(dropdown->toolTip(), "meta-llama/llama-4-scout-17b-16e-instruct");
    QAction *pick = nullptr;
    for (QAction *a : dropdown->menu()->actions())
        if (a->data() == "llama-3.1-8b-instant") pick = a;
    ASSERT_NE(pick, nullptr);
    QSignalSpy changed(&store, &Store::changed);
    pick->trigger();
    ASSERT_TRUE(arrived(changed));
    EXPECT_EQ(store.activeConfig().model, "llama-3.1-8b-instant");
    EXPECT_EQ(dropdown->text(), "llama-3.1-8b-instant");
    EXPECT_TRUE(Preferences::instance().getString("ai_provider_configs")->contains("llama-3.1-8b-instant"));
    // The add entry opens the custom-model dialog and leaves the model alone.
    QAction *addEntry = dropdown->menu()->actions().last();
    EXPECT_EQ(addEntry->text(), aiModelLabel(kAiAddCustomModel));
    addEntry->trigger();
    auto *dialog = input->findChild<AiCustomModelDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(store.activeConfig().model, "llama-3.1-8b-instant");
    dialog->reject();

    QList<QUrl> opened;
    UrlLauncher::setOpenerForTesting([&](const QUrl &u) {
        opened << u;
        return false; // a page that cannot be opened is ignored
    });
    input->openKeyPage();
    Preferences::instance().setString("ai_key_page_groq", "https://keys.example.com/groq");
    input->openKeyPage();
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://console.groq.com/keys"), QUrl("https://keys.example.com/groq")}));
    EXPECT_TRUE(FloatingMessage::current(input).isEmpty());
}

} // namespace

} // namespace settings_api_key_input_test
