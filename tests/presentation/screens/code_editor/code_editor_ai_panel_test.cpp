// The code editor's AI panel over the application's AI store, answered by a loopback server,
// and the workspace taking code from it into a tab of a file made at test time.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_test_hooks.h"
#include "core/utils/async.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/code_editor/code_editor_ai_panel.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/widgets/ai_model_picker.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/loopback_http_server.h"

namespace code_editor_ai_panel_test {

namespace {

using Parts = QList<AiTextPart>;
AiTextPart text(const QString &t) { return {t, false, {}}; }
AiTextPart code(const QString &t, const QString &lang = {}) { return {t, true, lang}; }

// Clicks a button of the confirmation once it shows.
void answerConfirm(const char *button, QString *title = nullptr, QString *body = nullptr) {
    QTimer::singleShot(0, [=] {
        OverlayPanel *dialog = activeConfirm();
        if (!dialog || !dialog->isVisible()) return answerConfirm(button, title, body);
        if (title) *title = dialog->findChild<QLabel *>("confirmTitle")->text();
        if (body) *body = dialog->findChild<QLabel *>("confirmText")->text();
        dialog->findChild<QPushButton *>(button)->click();
    });
}

// The last user message of a chat request's body.
QString lastUserContent(const HttpExchange &request) {
    const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value("messages").toArray();
    QString out;
    for (const auto &m : messages)
        if (m.toObject().value("role").toString() == "user") out = m.toObject().value("content").toString();
    return out;
}

class AiPanelTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        ASSERT_TRUE(async::waitFor(store().init(), 10000));
        ASSERT_TRUE(project.isValid());
        AiPanelText::setFeedbackMsForTesting(2000);
    }
    void TearDown() override {
        delete panel.data();
        delete screen.data();
        route.reset();
        server.reset();
        AiPanelText::setFeedbackMsForTesting(2000);
        AppStoresTest::TearDown();
    }
    AiAssistantProvider &store() { return stores<AiAssistantProvider>(); }
    void answerWith(LoopbackHttpServer::Handler handler) {
        server = std::make_unique<LoopbackHttpServer>(std::move(handler));
        route = std::make_unique<aitest::AiRoute>(*server);
    }
    void setKey(const QString &key) {
        ASSERT_TRUE(async::waitFor(store().updateConfig(store().activeConfig().copyWith(key)), 10000));
    }
    CodeEditorAiPanel *openPanel(const QString &codeText = "int x;\n", std::optional<QString> name = QString("main.cpp"),
                                 const QString &language = "C++") {
        panel = new CodeEditorAiPanel(nullptr, &store());
        panel->setParams(codeText, name, language);
        panel->resize(320, 700);
        panel->show();
        QApplication::processEvents();
        return panel;
    }
    CodeEditorScreen *openScreen() {
        CodeEditorScreen::Hooks hooks;
        hooks = codeeditortest::quietHooks(std::move(hooks));
        screen = new CodeEditorScreen(std::move(hooks));
        screen->resize(1300, 760);
        screen->show();
        QApplication::processEvents();
        screen->setMode(EditorMode::local);
        return screen;
    }
    OpenTab *openFile(const QString &name, const QByteArray &bytes) {
        QFile f(project.path() + "/" + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        testawait::await(screen->openLocalFile(project.path() + "/" + name));
        return screen->state().active();
    }
    QStringList shown() const {
        QStringList out;
        for (AiPanelMessageBubble *b : panel->bubbles()) out << (b->message().isLoading ? "<thinking>" : b->message().content);
        return out;
    }
    bool idle() {
        const bool ok = QTest::qWaitFor([&] { return !store().isLoading(); }, 10000);
        QApplication::processEvents();
        return ok;
    }
    void ctrlEnter() { QTest::keyClick(panel->input(), Qt::Key_Return, Qt::ControlModifier); }

    QTemporaryDir project;
    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<aitest::AiRoute> route;
    QPointer<CodeEditorAiPanel> panel;
    QPointer<CodeEditorScreen> screen;
};

} // namespace

TEST(AiPanelText, SplitsFencedBlocksOnlyWhereTheFenceIsWellFormed) {
    struct Case {
        const char *name;
        QString in;
        Parts out;
    };
    const QList<Case> cases = {
        {"no fence", "just text", {text("just text")}},
        {"a single block", "```\nx = 1\n```", {code("x = 1\n")}},
        {"text, tagged block, text",
         "Try this:\n```cpp\nint a;\n```\nDone.",
         {text("Try this:\n"), code("int a;\n", "cpp"), text("\nDone.")}},
        // "c++" does not open a block; its closing fence opens one that runs to the next fence.
        {"tag with a plus", "```c++\nint a;\n```\ntail\n```", {text("```c++\nint a;\n"), code("tail\n")}},
        {"tag with a dash", "```objective-c\nx\n```", {text("```objective-c\nx\n```")}},
        {"tag with a blank", "```py thon\nx\n```", {text("```py thon\nx\n```")}},
        {"fence without a line feed", "```x = 1```", {text("```x = 1```")}},
        {"non-ASCII letter in the tag", "```pythön\nx\n```", {text("```pythön\nx\n```")}},
        {"unclosed fence", "```js\nlet a", {text("```js\nlet a")}},
        {"backquotes inside a block end it", "```md\na ``` b\n```", {code("a ", "md"), text(" b\n```")}},
        {"two blocks and one line feed", "```a\n1\n```\n```b\n2\n```", {code("1\n", "a"), text("\n"), code("2\n", "b")}},
        {"empty message", "", {text("")}},
    };
    for (const Case &c : cases) EXPECT_EQ(AiPanelText::splitCodeBlocks(c.in), c.out) << c.name;
}

TEST(AiPanelText, BuildsTheFileContextExactly) {
    using AiPanelText::buildContext;
    EXPECT_EQ(buildContext(true, "  int x;\n", QString("main.cpp"), "C++"), "File: `main.cpp`\n```c++\n  int x;\n\n```");
    EXPECT_EQ(buildContext(true, "a", std::nullopt, ""), "File: `file`\n```\na\n```");
    EXPECT_EQ(buildContext(true, "", QString("a.txt"), "Text"), "");
    EXPECT_EQ(buildContext(true, " \n\t ", QString("a.txt"), "Text"), "");
    EXPECT_EQ(buildContext(false, "int x;", QString("a.c"), "C"), "");
    EXPECT_EQ(AiPanelText::shortModel("llama-3.3-70b-versatile"), "llama-3.3-70b");
    EXPECT_EQ(AiPanelText::shortModel("gpt-4o-mini"), "gpt-4o-mini");
}

TEST_F(AiPanelTest, TheContextRowFollowsTheCodeTheSwitchAndEnvironmentFiles) {
    openPanel("", QString("main.cpp"));
    EXPECT_FALSE(panel->contextRow()->isVisible());

    panel->setParams("   ", QString("main.cpp"), "C++");
    EXPECT_TRUE(panel->contextRow()->isVisible());
    EXPECT_EQ(panel->buildContext(), "");

    panel->setParams("x", std::nullopt, "");
    EXPECT_EQ(panel->contextLabel()->text(), "Konteks: file");
    panel->toggleContext();
    EXPECT_EQ(panel->contextLabel()->text(), "Konteks file: nonaktif");
    EXPECT_EQ(panel->buildContext(), "");
    panel->toggleContext();

    for (const QString env : {".env", ".env.local"}) {
        panel->setParams("SECRET=1\n", env, "Text");
        EXPECT_FALSE(panel->includeContext()) << env.toStdString();
        EXPECT_EQ(panel->contextLabel()->text(), "Konteks file: nonaktif");
        EXPECT_EQ(panel->buildContext(), "");
        panel->setParams("int x;", QString("main.cpp"), "C++");
        EXPECT_TRUE(panel->includeContext());
    }
    panel->setParams("x", QString(".envrc"), "Text");
    EXPECT_TRUE(panel->includeContext());
    // The user may send an environment file on purpose.
    panel->setParams("SECRET=1\n", QString(".env"), "Text");
    panel->toggleContext();
    EXPECT_EQ(panel->buildContext(), "File: `.env`\n```text\nSECRET=1\n\n```");
}

TEST_F(AiPanelTest, TheFirstQuestionGoesWithTheContextAndTheAnswerReplacesThePlaceholder) {
    answerWith([](const HttpExchange &r) {
        HttpAnswer a = aitest::answer(*aitest::kindOf(r), "Pakai ini:\n```cpp\nint y;\n```\n");
        a.delayMs = 300;
        return a;
    });
    setKey("gsk-test");
    store().createNewSession();
    openPanel("int x;\n", QString("main.cpp"), "C++");
    EXPECT_TRUE(panel->emptyState()->isVisible());
    EXPECT_TRUE(panel->quickActionsBox()->isVisible());

    panel->input()->setPlainText("   \n ");
    ctrlEnter();
    EXPECT_EQ(panel->input()->toPlainText(), "   \n ");
    EXPECT_TRUE(store().messages().isEmpty());

    panel->input()->setPlainText("  Apa ini?  ");
    ctrlEnter();
    EXPECT_TRUE(panel->input()->toPlainText().isEmpty());
    EXPECT_TRUE(store().isLoading());
    EXPECT_FALSE(panel->emptyState()->isVisible());
    EXPECT_EQ(shown(), QStringList({"Apa ini?\n\nFile: `main.cpp`\n```c++\nint x;\n\n```", "<thinking>"}));
    EXPECT_TRUE(panel->sendSpinner()->isVisible());
    EXPECT_FALSE(panel->sendButton()->isVisible());

    // Ctrl+Enter while awaited does nothing and keeps the field.
    panel->input()->setPlainText("lagi");
    ctrlEnter();
    EXPECT_EQ(panel->input()->toPlainText(), "lagi");

    ASSERT_TRUE(idle());
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_EQ(lastUserContent(server->requests()[0]), "Apa ini?\n\nFile: `main.cpp`\n```c++\nint x;\n\n```");
    EXPECT_EQ(shown().value(1), "Pakai ini:\n```cpp\nint y;\n```");
    EXPECT_FALSE(panel->quickActionsBox()->isVisible());
    AiPanelMessageBubble *answer = panel->bubbles().value(1);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->codeBlocks().size(), 1);
    EXPECT_EQ(answer->codeBlocks()[0]->tagText(), "CPP");
    EXPECT_TRUE(answer->copyLink());
    EXPECT_FALSE(panel->bubbles()[0]->copyLink());
}

// The input's hint names the key that sends: pressed as shown, it sends; plain Enter does not.
TEST_F(AiPanelTest, TheSendKeyTheHintShowsIsTheKeyThatSends) {
    answerWith([](const HttpExchange &r) { return aitest::answer(*aitest::kindOf(r), "ok"); });
    setKey("gsk-test");
    store().createNewSession();
    openPanel("int x;\n", QString("main.cpp"), "C++");
    const QString hint = panel->input()->placeholderText();
    EXPECT_EQ(hint, "Tanya AI... (Ctrl+Enter kirim)");
    const QRegularExpressionMatch chord = QRegularExpression("(Ctrl(?:\\+\\w+)+)").match(hint);
    ASSERT_TRUE(chord.hasMatch());
    const QKeySequence keys = QKeySequence::fromString(chord.captured(1).replace("Enter", "Return"));
    ASSERT_EQ(keys.count(), 1);
    panel->input()->setPlainText("Apa ini?");
    QTest::keyClick(panel->input(), Qt::Key_Return);
    EXPECT_FALSE(store().isLoading()) << "Enter alone is a new line";
    QTest::keyClick(panel->input(), keys[0].key(), keys[0].keyboardModifiers());
    EXPECT_TRUE(store().isLoading());
    ASSERT_TRUE(idle());
}

TEST_F(AiPanelTest, AQuickActionSendsItsTextAndAFailureShowsInTheAnswer) {
    answerWith([](const HttpExchange &) { return HttpAnswer{500, R"({"error":{"message":"boom"}})"}; });
    setKey("gsk-test");
    store().createNewSession();
    openPanel("int x;\n", QString("main.cpp"), "C++");
    ASSERT_EQ(panel->quickActionChips().size(), 8);
    EXPECT_EQ(CodeEditorAiPanel::quickActions()[1], "🐛 Temukan bug & error");
    EXPECT_EQ(panel->quickActionChips()[1]->text(), "🐛 Temukan bug && error"); // shown with its "&"
    panel->input()->setPlainText("unsent");
    panel->quickActionChips()[0]->click();
    EXPECT_TRUE(panel->input()->toPlainText().isEmpty());
    ASSERT_TRUE(idle());
    const QStringList s = shown();
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s[0].startsWith("🔍 Jelaskan kode ini\n\nFile: `main.cpp`"));
    EXPECT_TRUE(s[1].startsWith("❌ ")) << s[1].toStdString();
}

TEST_F(AiPanelTest, WithoutAKeyTheEmptyStateAsksForOneAndNoQuickActionsShow) {
    openPanel();
    EXPECT_FALSE(panel->quickActionsBox()->isVisible());
    EXPECT_EQ(panel->findChild<QLabel *>("aiEmptyHint")->text(), "Set API key via tombol ⚙ di atas");
    auto *setKeyButton = panel->findChild<QPushButton *>("aiSetKey");
    ASSERT_TRUE(setKeyButton->isVisible());
    EXPECT_TRUE(panel->findChild<QLabel *>("aiFileChip")->text().endsWith("main.cpp"));
    setKeyButton->click();
    EXPECT_TRUE(panel->showSettings());
    EXPECT_TRUE(panel->keyEditor());

    // Without a key the store answers with its missing-key message.
    testawait::await(panel->send(QString("Halo")));
    QApplication::processEvents();
    EXPECT_EQ(shown().value(1), "❌ API Key belum diset. Silakan atur di Settings → AI Assistant.");
}

TEST_F(AiPanelTest, AQuestionFromTheChatScreenAlsoBlocksTheShortcut) {
    answerWith([](const HttpExchange &r) {
        HttpAnswer a = aitest::answer(*aitest::kindOf(r), "ok");
        a.delayMs = 300;
        return a;
    });
    setKey("gsk-test");
    openPanel();
    auto pending = store().sendMessage("dari layar chat");
    QApplication::processEvents();
    EXPECT_TRUE(panel->sendSpinner()->isVisible());
    const qsizetype before = store().messages().size();
    panel->input()->setPlainText("dari panel");
    ctrlEnter();
    EXPECT_EQ(panel->input()->toPlainText(), "dari panel");
    EXPECT_EQ(store().messages().size(), before);
    ASSERT_TRUE(async::waitFor(pending, 10000));
}

TEST_F(AiPanelTest, ATileSwitchRepaintsTheHeaderAndKeepsTheSession) {
    setKey("gsk-test");
    openPanel();
    testawait::await(panel->send(QString("Halo"))); // no server: a failure, but a session with messages
    const QString session = store().activeSessionId();
    panel->setShowSettings(true);
    QPushButton *gemini = panel->findChild<QPushButton *>("aiTile_gemini");
    QPushButton *groq = panel->findChild<QPushButton *>("aiTile_groq");
    ASSERT_TRUE(gemini && groq);
    EXPECT_TRUE(groq->property("active").toBool());
    EXPECT_TRUE(groq->text().endsWith("● aktif"));
    EXPECT_TRUE(gemini->text().endsWith("○ belum"));
    gemini->click();
    QApplication::processEvents();
    EXPECT_EQ(store().activeType(), AiProviderType::gemini);
    EXPECT_EQ(panel->badge()->text(), "✦");
    EXPECT_TRUE(panel->modelLine()->fullText().startsWith("Google · "));
    EXPECT_TRUE(gemini->property("active").toBool());
    EXPECT_FALSE(groq->property("active").toBool());
    EXPECT_EQ(store().activeSessionId(), session);
    EXPECT_FALSE(panel->bubbles().isEmpty());
}

TEST_F(AiPanelTest, OlderMessagesGetTheirBubblesWhenTheListReachesItsTop) {
    setKey("gsk-test");
    openPanel();
    // No server: each question adds itself and a failure, two messages.
    for (int i = 0; i < 17; ++i) testawait::await(panel->send(QString("q%1").arg(i)));
    QApplication::processEvents();
    ASSERT_EQ(store().messages().size(), 34);
    // Shown afresh, the long session gets bubbles for its newest messages only.
    delete panel;
    openPanel();
    QList<AiPanelMessageBubble *> shown = panel->bubbles();
    ASSERT_EQ(shown.size(), CodeEditorAiPanel::kBubblePage);
    QScrollBar *bar = panel->messageList()->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }, 3000));
    bar->setValue(bar->maximum());
    bar->setValue(0);
    QApplication::processEvents();
    shown = panel->bubbles();
    ASSERT_EQ(shown.size(), 34);
    EXPECT_TRUE(shown.first()->message().content.startsWith("q0\n")) << "the oldest question comes first";
    // A new question after that keeps every bubble and adds its own two.
    testawait::await(panel->send(QString("last")));
    QApplication::processEvents();
    EXPECT_EQ(panel->bubbles().size(), 36);
}

TEST_F(AiPanelTest, NewSessionAndClearChat) {
    openPanel();
    testawait::await(panel->send(QString("Halo")));
    QApplication::processEvents();
    auto *clear = panel->findChild<QToolButton *>("aiClearChat");
    auto *fresh = panel->findChild<QToolButton *>("aiNewSession");
    ASSERT_TRUE(clear->isVisible() && fresh->isVisible());
    const QString first = store().activeSessionId();

    QString title, body;
    answerConfirm("confirmCancel", &title, &body);
    clear->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }, 3000));
    QApplication::processEvents();
    EXPECT_EQ(title, "Hapus Chat?");
    EXPECT_EQ(body, "Semua pesan di sesi ini akan dihapus.");
    EXPECT_EQ(store().messages().size(), 2);

    answerConfirm("confirmOk");
    clear->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().messages().isEmpty(); }, 3000));
    QApplication::processEvents();
    EXPECT_EQ(store().activeSessionId(), first);
    EXPECT_TRUE(panel->emptyState()->isVisible());
    EXPECT_FALSE(clear->isVisible());

    testawait::await(panel->send(QString("Lagi")));
    QApplication::processEvents();
    panel->setShowSettings(true);
    fresh->click();
    QApplication::processEvents();
    EXPECT_NE(store().activeSessionId(), first);
    EXPECT_TRUE(store().messages().isEmpty());
    EXPECT_FALSE(panel->showSettings());
}

TEST_F(AiPanelTest, TheKeyEditorSavesTestsAndFollowsTheKind) {
    AiPanelText::setFeedbackMsForTesting(50);
    openPanel();
    panel->setShowSettings(true);
    AiPanelKeyEditor *editor = panel->keyEditor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->isObscured());
    EXPECT_EQ(editor->keyField()->echoMode(), QLineEdit::Password);
    editor->eyeButton()->click();
    EXPECT_EQ(editor->keyField()->echoMode(), QLineEdit::Normal);

    editor->keyField()->setText("  gsk-new  ");
    editor->saveButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->statusText() == "✅ API key disimpan"; }, 5000));
    EXPECT_EQ(store().activeConfig().apiKey, "gsk-new");
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->statusText().isEmpty(); }, 3000));

    // Reopening the section masks the key again.
    panel->setShowSettings(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->settingsSection()->isVisible(); }, 3000));
    panel->setShowSettings(true);
    editor = panel->keyEditor();
    EXPECT_TRUE(editor->isObscured());
    EXPECT_EQ(editor->keyField()->text(), "gsk-new");

    // An empty field saves the empty key, and the test names the missing key.
    editor->keyField()->clear();
    editor->testButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->statusText().startsWith("❌ "); }, 10000));
    EXPECT_TRUE(editor->statusText().contains("API Key belum diset")) << editor->statusText().toStdString();
    EXPECT_EQ(store().activeConfig().apiKey, "");

    // Another kind: its key in the field, the status empty.
    ASSERT_TRUE(async::waitFor(store().updateConfig(store().allConfigs()[AiProviderType::claude].copyWith("sk-ant")), 10000));
    editor->keyField()->setText("typed, not saved");
    panel->findChild<QPushButton *>("aiTile_claude")->click();
    QApplication::processEvents();
    EXPECT_EQ(editor->keyField()->text(), "sk-ant");
    EXPECT_TRUE(editor->statusText().isEmpty());
}

TEST_F(AiPanelTest, TheModelListEndsWithTheBoldAddEntry) {
    AiProviderConfig config = store().activeConfig();
    config.customModels = QStringList{"my-model-1"};
    ASSERT_TRUE(async::waitFor(store().updateConfig(config), 10000));
    openPanel();
    panel->setShowSettings(true);
    QComboBox *models = panel->keyEditor()->modelDropdown();
    const QStringList values = aiModelDropdownValues(store().activeConfig());
    ASSERT_EQ(models->count(), values.size());
    EXPECT_TRUE(values.contains("my-model-1"));
    EXPECT_EQ(models->itemData(models->count() - 1).toString(), kAiAddCustomModel);
    EXPECT_TRUE(models->itemData(models->count() - 1, Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(models->currentData().toString(), store().activeConfig().model);
    const int mine = models->findData("my-model-1");
    models->setCurrentIndex(mine);
    Q_EMIT models->activated(mine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().activeConfig().model == "my-model-1"; }, 5000));
}

TEST_F(AiPanelTest, CodeGoesIntoTheActiveTabAsOneUndoableEdit) {
    struct Case {
        const char *name;
        QString text;
        TextSelection selection;
        QString mode, code;
        QString want;
        int cursor;
    };
    const QList<Case> cases = {
        {"offset 0", "abc\n", {0, 0}, "insert", "X", "X\nabc\n", 2},
        {"middle of a line", "abc\n", {1, 1}, "insert", "X", "a\nX\nbc\n", 4},
        {"after the final line feed", "abc\n", {4, 4}, "insert", "X\n", "abc\nX\n", 6},
        {"no selection", "abc", {-1, -1}, "insert", "X", "abc\nX\n", 6},
        {"a selection", "abcdef", {4, 1}, "insert", "X", "a\nX\nef", 4},
        {"replace", "abc\n", {1, 1}, "replace", "int main() {}", "int main() {}", 13},
    };
    openScreen();
    for (const Case &c : cases) {
        OpenTab *tab = openFile(QString("f_%1.txt").arg(&c - cases.data()), c.text.toUtf8());
        ASSERT_TRUE(tab) << c.name;
        tab->controller->setSelection(c.selection);
        QApplication::processEvents();
        if (c.mode == "replace") answerConfirm("confirmOk");
        testawait::await(screen->insertAiCodeToEditor(c.code, c.mode));
        QApplication::processEvents();
        EXPECT_EQ(tab->controller->text(), c.want) << c.name;
        EXPECT_EQ(tab->controller->selection(), TextSelection::collapsed(c.cursor)) << c.name;
        EXPECT_TRUE(tab->isModified) << c.name;
        EXPECT_TRUE(FloatingMessage::current(screen).startsWith("✅ ")) << c.name;
        tab->editorKey->undo();
        QApplication::processEvents();
        EXPECT_EQ(tab->controller->text(), c.text) << c.name;
        QFile f(tab->path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(f.readAll()), c.text) << c.name << ": nothing is written";
    }
}

TEST_F(AiPanelTest, ReplaceAsksFirstAndNoTabChangesNothing) {
    openScreen();
    for (const char *mode : {"insert", "replace"}) {
        testawait::await(screen->insertAiCodeToEditor("x", mode));
        EXPECT_EQ(FloatingMessage::current(screen), "No file open to insert code into") << mode;
    }
    OpenTab *tab = openFile("keep.cpp", "int a;\n");
    QString title, body;
    answerConfirm("confirmCancel", &title, &body);
    testawait::await(screen->insertAiCodeToEditor("int b;", "replace"));
    EXPECT_EQ(title, "Replace Entire File?");
    EXPECT_EQ(body, "The entire contents of the file will be overwritten with the AI code: \"keep.cpp\".\n"
                    "This action cannot be undone (except manual Undo).");
    EXPECT_EQ(tab->controller->text(), "int a;\n");
    EXPECT_FALSE(tab->isModified);
}

TEST_F(AiPanelTest, TheScreenHostsThePanelAndItsCodeBlocksReachTheTab) {
    answerWith(aitest::replyingWith("Ini:\n```cpp\n  int b;\n```\n"));
    setKey("gsk-test");
    openScreen();
    OpenTab *tab = openFile("main.js", "let a;\n");
    EXPECT_FALSE(screen->aiPanel());
    screen->mutableState().showAiPanel = true;
    screen->rebuild();
    CodeEditorAiPanel *shownPanel = screen->aiPanel();
    ASSERT_TRUE(shownPanel);
    panel = shownPanel;
    EXPECT_EQ(shownPanel->contextLabel()->text(), "Konteks: main.js");
    testawait::await(shownPanel->send(QString("Apa?")));
    QApplication::processEvents();
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_EQ(lastUserContent(server->requests()[0]), "Apa?\n\nFile: `main.js`\n```javascript\nlet a;\n\n```");
    AiPanelCodeBlock *block = shownPanel->bubbles().value(1) ? shownPanel->bubbles()[1]->codeBlocks().value(0) : nullptr;
    ASSERT_TRUE(block);
    block->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "  int b;\n");
    EXPECT_EQ(block->copyButton()->text(), "Copied!");
    tab->controller->setSelection(TextSelection::collapsed(7));
    block->insertButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(tab->controller->text(), "let a;\nint b;\n");
    EXPECT_EQ(block->insertButton()->text(), "Inserted!");

    shownPanel->findChild<QToolButton *>("aiClosePanel")->click();
    QApplication::processEvents();
    EXPECT_FALSE(screen->state().showAiPanel);
    EXPECT_FALSE(screen->aiPanel());
}

} // namespace code_editor_ai_panel_test
