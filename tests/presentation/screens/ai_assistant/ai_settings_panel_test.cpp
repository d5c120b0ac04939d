#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/ai_assistant/ai_settings_panel.h"
#include "presentation/widgets/ai_key_editor_model.h"
#include "presentation/widgets/ai_model_picker.h"
#include "presentation/widgets/floating_message.h"
#include "support/ai_loopback.h"
#include "support/loopback_http_server.h"
#include "support/test_env.h"

namespace ai_settings_panel_test {

namespace {

bool arrived(QSignalSpy &spy) { return !spy.isEmpty() || spy.wait(10000); }

class SettingsPanelTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        ASSERT_TRUE(async::waitFor(store.init(), 10000));
        panel = new AiSettingsPanel(store, &window);
        window.resize(620, 300);
        panel->resize(620, 300);
        window.show();
    }
    AiApiKeyEditor *editor() { return panel->editor(); }
    void saveAndWait() {
        QSignalSpy saved(editor(), &AiApiKeyEditor::saved);
        editor()->save();
        ASSERT_TRUE(arrived(saved));
    }
    void testAndWait() {
        QSignalSpy tested(editor(), &AiApiKeyEditor::tested);
        editor()->test();
        ASSERT_TRUE(arrived(tested));
    }
    void activate(AiProviderType t) { ASSERT_TRUE(async::waitFor(store.setActiveType(t), 10000)); }
    QString storedKey(AiProviderType t) { return store.allConfigs()[t].apiKey; }

    AiAssistantProvider store;
    QWidget window;
    AiSettingsPanel *panel = nullptr;
};

TEST_F(SettingsPanelTest, ChipsShowWhichKindsHaveAKey) {
    QStringList names;
    for (ProviderChip *chip : panel->chips()) {
        names << ProviderChip::shortName(chip->type());
        EXPECT_EQ(chip->statusText(), "○ None");
        EXPECT_EQ(chip->isActive(), chip->type() == AiProviderType::groq);
    }
    EXPECT_EQ(names, QStringList({"Google", "Anthropic", "OpenAI", "Groq"}));

    QTest::keyClicks(editor()->keyField(), "  gsk-123  ");
    EXPECT_EQ(panel->chip(AiProviderType::groq)->statusText(), "○ None"); // typing stores nothing
    saveAndWait();
    EXPECT_EQ(storedKey(AiProviderType::groq), "gsk-123");
    EXPECT_EQ(panel->chip(AiProviderType::groq)->statusText(), "● Set");
    EXPECT_EQ(FloatingMessage::current(editor()), "API key saved");

    editor()->keyField()->clear();
    saveAndWait();
    EXPECT_EQ(storedKey(AiProviderType::groq), "");
    EXPECT_EQ(panel->chip(AiProviderType::groq)->statusText(), "○ None");

    // A tap on a chip makes its kind active.
    panel->chip(AiProviderType::claude)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.activeType() == AiProviderType::claude; }, 5000));
    EXPECT_TRUE(panel->chip(AiProviderType::claude)->isActive());
    EXPECT_FALSE(panel->chip(AiProviderType::groq)->isActive());
}

TEST_F(SettingsPanelTest, SwitchingKindsDiscardsTypedTextAndShowsTheStoredKeyHidden) {
    editor()->keyField()->setText("gsk-groq");
    saveAndWait();
    editor()->model()->toggleObscured();
    EXPECT_EQ(editor()->keyField()->echoMode(), QLineEdit::Normal);
    editor()->keyField()->setText("typed, never saved");
    activate(AiProviderType::openai);
    EXPECT_EQ(editor()->keyField()->text(), "");
    EXPECT_EQ(editor()->keyField()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor()->findChild<QLabel *>("apiKeyTitle")->text(), "API Key — OpenAI / ChatGPT");
    activate(AiProviderType::groq);
    EXPECT_EQ(editor()->keyField()->text(), "gsk-groq");
    EXPECT_EQ(editor()->keyField()->echoMode(), QLineEdit::Password);
}

TEST_F(SettingsPanelTest, TheModelDropDownListsTheKindsModelsAndTheCustomEntry) {
    QComboBox *models = editor()->modelDropdown();
    const QStringList values = aiModelDropdownValues(store.activeConfig());
    ASSERT_EQ(models->count(), values.size());
    EXPECT_EQ(models->itemData(models->count() - 1).toString(), kAiAddCustomModel);
    EXPECT_TRUE(models->itemData(models->count() - 1, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(models->currentData().toString(), store.activeConfig().model);
    const QString other = values[1];
    models->activated(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.activeConfig().model == other; }, 5000));
    EXPECT_EQ(models->currentData().toString(), other);
}

TEST_F(SettingsPanelTest, ATestSavesFirstAndShowsItsResultUntilTheNextKeystroke) {
    testAndWait(); // an empty field
    EXPECT_EQ(editor()->resultText(), "❌ Koneksi gagal: API Key belum diset. Silakan atur di Settings → AI Assistant.");
    EXPECT_FALSE(editor()->model()->resultIsSuccess());
    EXPECT_TRUE(editor()->findChild<QWidget *>("apiKeyResult")->isVisible());
    QTest::keyClick(editor()->keyField(), Qt::Key_X);
    EXPECT_TRUE(editor()->resultText().isEmpty());

    LoopbackHttpServer server([](const HttpExchange &r) {
        HttpAnswer a = aitest::answer(*aitest::kindOf(r), "OK");
        a.delayMs = 300;
        return a;
    });
    aitest::AiRoute route(server);
    editor()->keyField()->setText(" gsk-live ");
    QSignalSpy tested(editor(), &AiApiKeyEditor::tested);
    editor()->test();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->model()->isTesting(); }, 5000));
    EXPECT_EQ(editor()->findChild<QPushButton *>("apiKeyTest")->text().trimmed(), "Testing...");
    editor()->test(); // nothing while testing
    ASSERT_TRUE(arrived(tested));
    EXPECT_EQ(tested.size(), 1);
    EXPECT_EQ(editor()->resultText(), "✅ Berhasil! Response: OK");
    EXPECT_TRUE(editor()->model()->resultIsSuccess());
    EXPECT_EQ(storedKey(AiProviderType::groq), "gsk-live");
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(editor()->findChild<QPushButton *>("apiKeyTest")->text(), "Test Connection");
}

} // namespace

} // namespace ai_settings_panel_test
