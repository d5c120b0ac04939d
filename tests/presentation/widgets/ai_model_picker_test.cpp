#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/widgets/ai_model_picker.h"
#include "support/slow_keychain.h"
#include "support/test_env.h"

namespace ai_model_picker_test {

namespace {

// Continuations may run before the call returns, so a signal may already be there.
bool arrived(QSignalSpy &spy) { return !spy.isEmpty() || spy.wait(10000); }

QString heading(const AiCustomModelDialog &dialog) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the list of earlier builds
    auto *label = dialog.findChild<QLabel *>("customModelHeading");
    return label ? label->text() : QString();
}

QStringList rowIds(const AiCustomModelDialog &dialog) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows of earlier builds
    QStringList out;
    for (QWidget *row : dialog.findChildren<QWidget *>("customModelRow"))
        if (!row->property("modelId").toString().isEmpty()) out << row->property("modelId").toString();
    return out;
}

TEST(AiModelPickerValues, ValuesAndLabels) {
    AiProviderConfig c(AiProviderType::openai);
    c.customModels = {"gpt-4.1"};
    c.model = "ft:restored"; // neither built in nor custom, as after a restore
    EXPECT_EQ(aiModelDropdownValues(c), QStringList({"gpt-4o", "gpt-4o-mini", "gpt-4-turbo", "gpt-3.5-turbo", "gpt-4.1",
                                                     "ft:restored", "__ai_add_custom_model__"}));
    c.model = "gpt-4.1";
    EXPECT_EQ(aiModelDropdownValues(c).size(), 6);
    EXPECT_EQ(aiModelLabel(kAiAddCustomModel), "＋ Model custom…");
    EXPECT_EQ(aiModelLabel("gpt-4o"), "gpt-4o");
    EXPECT_EQ(aiModelShortLabel(kAiAddCustomModel), "＋ Custom");
    EXPECT_EQ(aiModelShortLabel("meta-llama/llama-4-scout-17b-16e-instruct"), "llama-4-scout-17b-16e-instruct");
    EXPECT_EQ(aiModelShortLabel("gpt-4o"), "gpt-4o");
}

class AiModelPickerTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        ASSERT_TRUE(async::waitFor(store.init(), 10000));
        window.resize(600, 400);
        window.show();
    }
    AiCustomModelDialog *openDialog() {
        auto *dialog = new AiCustomModelDialog(store, &window);
        dialog->show();
        return dialog;
    }
    void save(const AiProviderConfig &c) { ASSERT_TRUE(async::waitFor(store.updateConfig(c), 10000)); }

    AiAssistantProvider store;
    QWidget window;
};

TEST_F(AiModelPickerTest, AddingPickingAndRemoving) {
    auto *dialog = openDialog();
    EXPECT_EQ(dialog->width(), 420);
    EXPECT_EQ(dialog->idField()->placeholderText(), "mis. llama-3.3-70b-versatile");
    EXPECT_EQ(dialog->findChild<QLabel *>("customModelKind")->text(), "Groq (LLaMA / Gemma)");
    EXPECT_EQ(heading(*dialog), ""); // no custom models yet
    dialog->idField()->setText("   ");
    dialog->add();
    EXPECT_EQ(dialog->errorText(), "Model ID tidak boleh kosong");
    EXPECT_EQ(store.activeConfig().model, "meta-llama/llama-4-scout-17b-16e-instruct");

    QSignalSpy changed(&store, &Store::changed);
    for (const char *id : {"  my-model  ", "other/model"}) {
        changed.clear();
        dialog->idField()->setText(id);
        dialog->add();
        ASSERT_TRUE(arrived(changed));
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->idField()->text().isEmpty());
        EXPECT_TRUE(dialog->errorText().isEmpty());
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(store.activeConfig().customModels, QStringList({"my-model", "other/model"}));
    EXPECT_EQ(store.activeConfig().model, "other/model");
    EXPECT_EQ(heading(*dialog), "MODEL CUSTOM (2)");
    EXPECT_EQ(rowIds(*dialog), QStringList({"my-model", "other/model"}));
    auto *list = dialog->findChild<QScrollArea *>();
    EXPECT_GE(list->height(), list->widget()->sizeHint().height()); // both rows in sight

    dialog->pick("my-model");
    QCoreApplication::processEvents();
    EXPECT_EQ(store.activeConfig().model, "my-model");
    EXPECT_TRUE(dialog->isVisible());
    dialog->removeModel("other/model"); // not the current one: the model stays
    QCoreApplication::processEvents();
    EXPECT_EQ(store.activeConfig().customModels, QStringList({"my-model"}));
    EXPECT_EQ(store.activeConfig().model, "my-model");
    dialog->removeModel("my-model"); // the current one: back to the first built-in model
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.activeConfig().customModels.isEmpty());
    EXPECT_EQ(store.activeConfig().model, "meta-llama/llama-4-scout-17b-16e-instruct");
    EXPECT_TRUE(rowIds(*dialog).isEmpty());

    QSignalSpy finished(dialog, &QDialog::finished);
    dialog->idField()->setText("gemma2-9b-it"); // built in: selected, nothing added, closed
    dialog->add();
    ASSERT_TRUE(arrived(finished));
    EXPECT_EQ(store.activeConfig().model, "gemma2-9b-it");
    EXPECT_TRUE(store.activeConfig().customModels.isEmpty());
}

TEST_F(AiModelPickerTest, ALongListScrollsInsideItsLimit) {
    QStringList many;
    for (int i = 0; i < 12; ++i) many << QStringLiteral("model-%1").arg(i);
    save(store.activeConfig().copyWith(std::nullopt, QString("model-11"), many));
    auto *dialog = openDialog();
    EXPECT_EQ(rowIds(*dialog), many);
    auto *list = dialog->findChild<QScrollArea *>();
    EXPECT_EQ(list->height(), 220);
    EXPECT_GT(list->widget()->sizeHint().height(), 220);
    EXPECT_EQ(dialog->width(), 420);
}

TEST_F(AiModelPickerTest, ARestoredModelThatIsNeitherBuiltInNorCustomIsSimplySelected) {
    AiProviderConfig restored = store.activeConfig();
    restored.model = "restored-model";
    save(restored);
    EXPECT_EQ(aiModelDropdownValues(store.activeConfig()).at(6), "restored-model");
    auto *dialog = openDialog();
    EXPECT_TRUE(rowIds(*dialog).isEmpty()); // shown in the drop-down, not listed as custom
    QSignalSpy finished(dialog, &QDialog::finished);
    dialog->idField()->setText(" restored-model ");
    dialog->add();
    ASSERT_TRUE(arrived(finished));
    EXPECT_EQ(store.activeConfig().model, "restored-model");
    EXPECT_TRUE(store.activeConfig().customModels.isEmpty());
}

TEST_F(AiModelPickerTest, TheAddEntryOpensTheDialogAndOtherValuesSelect) {
    const QString before = store.activeConfig().model;
    QFuture<void> shown = onAiModelChanged(&window, store, kAiAddCustomModel);
    QCoreApplication::processEvents();
    auto *dialog = window.findChild<AiCustomModelDialog *>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(shown.isFinished());
    EXPECT_EQ(store.activeConfig().model, before);
    dialog->findChild<QPushButton *>("customModelClose")->click();
    ASSERT_TRUE(async::waitFor(shown, 5000));
    EXPECT_EQ(store.activeConfig().model, before);

    EXPECT_TRUE(onAiModelChanged(&window, store, std::nullopt).isFinished());
    ASSERT_TRUE(async::waitFor(onAiModelChanged(&window, store, QString("gemma2-9b-it")), 10000));
    EXPECT_EQ(store.activeConfig().model, "gemma2-9b-it");
}

TEST_F(AiModelPickerTest, TheDialogFollowsTheActiveKind) {
    auto *dialog = openDialog();
    ASSERT_TRUE(async::waitFor(store.setActiveType(AiProviderType::gemini), 10000));
    EXPECT_EQ(dialog->idField()->placeholderText(), "mis. gemini-2.5-pro");
    EXPECT_EQ(dialog->findChild<QLabel *>("customModelKind")->text(), "Google Gemini");
    EXPECT_EQ(dialog->findChild<QLabel *>("customModelGlyph")->text(), "✦");
    save(store.activeConfig().copyWith(std::nullopt, QString("gemini-x"), QStringList{"gemini-x"}));
    EXPECT_EQ(rowIds(*dialog), QStringList({"gemini-x"}));
}

TEST_F(AiModelPickerTest, ADialogClosedDuringItsSaveDoesNothingAfterwards) {
    save(store.activeConfig().copyWith(QString("gsk-key"))); // a key: every save protects it
    QTemporaryDir keys;
    const auto restore = qScopeGuard([] {
        SecureStore::resetForTesting();
        Keychain::setInstance(nullptr);
    });
    auto *dialog = openDialog();
    QSignalSpy finished(dialog, &QDialog::finished);
    QSignalSpy changed(&store, &Store::changed);
    struct Case {
        const char *id;
        QStringList custom;
    };
    for (const Case &c : {Case{"late-model", {"late-model"}}, Case{"gemma2-9b-it", {"late-model"}}}) {
        SCOPED_TRACE(c.id);
        SecureStore::resetForTesting(); // the next save looks its key up, slowly
        Keychain::setInstance(std::make_unique<testkeys::SlowKeychain>(keys.path()));
        dialog->show();
        finished.clear();
        changed.clear();
        dialog->idField()->setText(c.id);
        dialog->add();
        EXPECT_TRUE(changed.isEmpty()); // still saving
        dialog->reject();
        ASSERT_TRUE(arrived(changed));
        QCoreApplication::processEvents();
        EXPECT_EQ(store.activeConfig().model, c.id); // the save itself went through
        EXPECT_EQ(store.activeConfig().customModels, c.custom);
        EXPECT_EQ(dialog->idField()->text(), c.id); // not emptied
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(finished.size(), 1); // closed once, by the user
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
    }
}

} // namespace

} // namespace ai_model_picker_test
