#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/ai_assistant/ai_assistant_screen.h"
#include "presentation/screens/ai_assistant/ai_sessions_panel.h"
#include "presentation/screens/ai_assistant/chat_input.h"
#include "presentation/screens/ai_assistant/chat_message_list.h"
#include "presentation/screens/ai_assistant/expanding_panel.h"
#include "presentation/screens/ai_assistant/message_bubble.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/failing_file_system.h"
#include "support/loopback_http_server.h"

namespace ai_assistant_screen_test {

namespace {

// The screen over the application's AI store, its answers from a loopback server.
class ChatScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        ASSERT_TRUE(async::waitFor(store().init(), 10000));
    }
    void TearDown() override {
        delete screen;
        route.reset();
        server.reset();
        AppStoresTest::TearDown();
    }
    AiAssistantProvider &store() { return stores<AiAssistantProvider>(); }
    void open(const QString &context = {}, const QString &prompt = {}) {
        screen = new AiAssistantScreen(context, prompt);
        screen->resize(760, 720);
        screen->show();
        QApplication::processEvents();
    }
    void answerWith(LoopbackHttpServer::Handler handler) {
        server = std::make_unique<LoopbackHttpServer>(std::move(handler));
        route = std::make_unique<aitest::AiRoute>(*server);
    }
    void setKey(const QString &key) {
        ASSERT_TRUE(async::waitFor(store().updateConfig(store().activeConfig().copyWith(key)), 10000));
    }
    void type(const QString &text) {
        screen->input()->setFocus();
        screen->input()->setPlainText(text);
    }
    void ctrlEnter() { QTest::keyClick(screen->input(), Qt::Key_Return, Qt::ControlModifier); }
    QStringList shownContents() {
        QStringList out;
        ChatMessageList *list = screen->messageList();
        for (qsizetype i = 0; i < list->count(); ++i) {
            MessageBubble *b = list->bubble(i);
            out << (b->message().isLoading ? QStringLiteral("<thinking>") : b->message().content);
        }
        return out;
    }
    template <typename T = QWidget> T *find(const char *name) { return screen->findChild<T *>(QString::fromLatin1(name)); }
    bool waitSettled() {
        return QTest::qWaitFor(
            [&] {
                return screen->findChild<ExpandingPanel *>("sessionsBox")->isSettled() &&
                       screen->findChild<ExpandingPanel *>("settingsBox")->isSettled();
            },
            3000);
    }

    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<aitest::AiRoute> route;
    AiAssistantScreen *screen = nullptr;
};

TEST_F(ChatScreenTest, IsTheHomeShellsAiAssistantTool) {
    EXPECT_TRUE(ToolScreens::hasScreen("ai_assistant"));
    std::unique_ptr<QWidget> tool(ToolScreens::create("ai_assistant", {}));
    EXPECT_TRUE(qobject_cast<AiAssistantScreen *>(tool.get()));
}

TEST_F(ChatScreenTest, ASendShowsTheQuestionAndTheThinkingLineThenTheAnswer) {
    answerWith([](const HttpExchange &r) {
        HttpAnswer a = aitest::answer(*aitest::kindOf(r), "Pakai `JOIN`.\n```sql\nSELECT 1;\n```");
        a.delayMs = 400;
        return a;
    });
    setKey("gsk-test");
    open();
    EXPECT_TRUE(find("quickPrompts")->isVisible());
    EXPECT_FALSE(find("chatClear")->isVisible());
    EXPECT_FALSE(find("chatExport")->isVisible());

    type("  Apa itu JOIN?  ");
    ctrlEnter();
    EXPECT_TRUE(screen->input()->toPlainText().isEmpty());
    EXPECT_TRUE(store().isLoading());
    EXPECT_EQ(shownContents(), QStringList({"Apa itu JOIN?", "<thinking>"}));
    EXPECT_TRUE(find("chatSendSpinner")->isVisible());
    EXPECT_FALSE(find("chatSend")->isVisible());

    // Ctrl+Enter while the answer is awaited does nothing and keeps what was typed.
    type("next question");
    ctrlEnter();
    EXPECT_EQ(screen->input()->toPlainText(), "next question");
    EXPECT_EQ(store().messages().size(), 2);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !store().isLoading(); }, 10000));
    QApplication::processEvents();
    EXPECT_EQ(shownContents(), QStringList({"Apa itu JOIN?", "Pakai `JOIN`.\n```sql\nSELECT 1;\n```"}));
    EXPECT_EQ(find<ElidedLabel>("chatTitle")->fullText(), "Apa itu JOIN?");
    EXPECT_TRUE(find("chatClear")->isVisible());
    EXPECT_TRUE(find("chatExport")->isVisible());
    EXPECT_FALSE(find("quickPrompts")->isVisible());
    EXPECT_EQ(server->requests().size(), 1);
}

TEST_F(ChatScreenTest, AFailedAnswerIsShownAsTheStoresMessage) {
    open(); // no key: nothing is sent, the failure comes back as a message
    type("Halo");
    testawait::await(screen->send());
    QApplication::processEvents();
    EXPECT_EQ(shownContents(), QStringList({"Halo", "❌ API Key belum diset. Silakan atur di Settings → AI Assistant."}));
    EXPECT_EQ(screen->messageList()->bubble(1)->property("role").toString(), "assistant");
}

TEST_F(ChatScreenTest, ContextTravelsWithEveryMessageAndIsShown) {
    answerWith(aitest::replyingWith("ok"));
    setKey("gsk-test");
    const QString context = "```log\nERROR disk full\n```";
    open(context, "Analisis log ini");
    EXPECT_EQ(screen->input()->toPlainText(), "Analisis log ini"); // placed, not sent
    EXPECT_TRUE(store().messages().isEmpty());
    EXPECT_TRUE(find("contextIcon")->isVisible());
    EXPECT_EQ(find<QLabel>("contextText")->text(), QString("Context attached (%1 characters)").arg(context.size()));

    testawait::await(screen->send());
    type("dan ini?");
    testawait::await(screen->send());
    ASSERT_EQ(server->requests().size(), 2);
    for (const HttpExchange &r : server->requests()) {
        const QString body = QString::fromUtf8(r.body);
        EXPECT_TRUE(body.contains("ERROR disk full")) << body.toStdString();
    }
    EXPECT_EQ(store().messages().first().content, "Analisis log ini\n\n" + context);
}

TEST_F(ChatScreenTest, AQuickPromptReplacesTheInputAndSendsNothing) {
    open();
    const auto prompts = AiAssistantScreen::quickPrompts();
    ASSERT_EQ(prompts.size(), 8);
    EXPECT_EQ(prompts[3].chip, "🔒 Security review");
    EXPECT_EQ(prompts[0].chip, "🔍 Explain this code");
    type("something typed");
    screen->applyQuickPrompt(5);
    EXPECT_EQ(screen->input()->toPlainText(), "Generate SSH command");
    screen->applyQuickPrompt(0);
    EXPECT_EQ(screen->input()->toPlainText(), "Explain this code");
    EXPECT_TRUE(store().messages().isEmpty());

    // The row shows no scroll bar: an up-down wheel moves it sideways to the chips past the edge.
    auto *row = find<QScrollArea>("quickPrompts");
    ASSERT_GT(row->horizontalScrollBar()->maximum(), 0);
    QWheelEvent wheel(QPointF(10, 10), row->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(row->viewport(), &wheel);
    EXPECT_GT(row->horizontalScrollBar()->value(), 0);

    // Enter inserts a line break; the field grows to five lines and no further.
    const int oneLine = screen->input()->height();
    screen->input()->clear();
    for (int i = 0; i < 8; ++i) QTest::keyClick(screen->input(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(screen->input()->toPlainText(), QString(8, '\n'));
    EXPECT_EQ(screen->input()->height(), oneLine + 4 * screen->input()->fontMetrics().lineSpacing());
    EXPECT_EQ(screen->input()->height(), screen->input()->wantedHeight());
    const int five = screen->input()->height();
    QTest::keyClick(screen->input(), Qt::Key_Return);
    EXPECT_EQ(screen->input()->height(), five);
    EXPECT_TRUE(store().messages().isEmpty());
}

TEST_F(ChatScreenTest, TheHeaderShowsTheKindAndTheShortModelId) {
    const QList<std::pair<QString, QString>> ids = {
        {"llama-3.3-70b-versatile", "llama-3.3-70b"}, {"gpt4", "gpt4"}, {"a-b", "a-b"}, {"", ""}};
    for (const auto &[id, shown] : ids) EXPECT_EQ(AiAssistantScreen::shortModelId(id), shown) << id.toStdString();
    ASSERT_TRUE(async::waitFor(store().updateConfig(store().activeConfig().copyWith(std::nullopt, QString("llama-3.3-70b-versatile"))), 10000));
    open();
    const QString subtitle = find<QLabel>("chatSubtitle")->text();
    EXPECT_TRUE(subtitle.contains("Groq")) << subtitle.toStdString();
    EXPECT_TRUE(subtitle.endsWith(" · llama-3.3-70b")) << subtitle.toStdString();
    EXPECT_EQ(find<ElidedLabel>("chatTitle")->fullText(), "Chat Baru");
}

TEST_F(ChatScreenTest, ThePanelsExcludeEachOther) {
    open();
    screen->toggleSettings();
    EXPECT_TRUE(screen->isSettingsShown());
    screen->toggleSessions();
    EXPECT_TRUE(screen->isSessionsShown());
    EXPECT_FALSE(screen->isSettingsShown());
    EXPECT_FALSE(screen->isSettingsOpen());
    screen->toggleSettings();
    EXPECT_TRUE(screen->isSettingsShown());
    EXPECT_FALSE(screen->isSessionsShown());
    ASSERT_TRUE(waitSettled());
    EXPECT_GT(find("settingsBox")->height(), 100);
    EXPECT_EQ(find("sessionsBox")->height(), 0);

    // "Set API Key" with the sessions open: the settings show once the sessions collapse.
    screen->toggleSettings();
    screen->toggleSessions();
    auto *setKey = find<QPushButton>("setApiKey");
    ASSERT_TRUE(setKey);
    setKey->click();
    EXPECT_TRUE(screen->isSettingsOpen());
    EXPECT_FALSE(screen->isSettingsShown());
    screen->sessionsPanel()->findChild<QToolButton *>("sessionsClose")->click();
    EXPECT_FALSE(screen->isSessionsShown());
    EXPECT_TRUE(screen->isSettingsShown());
    ASSERT_TRUE(waitSettled());
    EXPECT_LE(find("sessionsBox")->height(), AiSessionsPanel::kMaxHeight);
}

TEST_F(ChatScreenTest, SessionsSwitchAndDeleteWithTheRulesOfTheIcon) {
    open();
    screen->toggleSessions();
    auto rows = [&] { return screen->sessionsPanel()->findChildren<QWidget *>("sessionRow"); };
    auto deletes = [&] {
        int n = 0;
        for (QWidget *row : rows())
            if (row->isVisible() && row->findChild<QToolButton *>("sessionDelete")) ++n;
        return n;
    };
    QApplication::processEvents();
    EXPECT_EQ(deletes(), 0); // one session: nothing to delete
    EXPECT_EQ(find<QPushButton>("sessionsChip")->text(), "1");

    screen->sessionsPanel()->createNew();
    EXPECT_FALSE(screen->isSessionsOpen());
    screen->toggleSessions();
    QApplication::processEvents();
    EXPECT_EQ(find<QPushButton>("sessionsChip")->text(), "2");
    EXPECT_EQ(deletes(), 2); // rows made while the panel was collapsed show when it opens
    const QString second = store().sessions().last().id;
    screen->sessionsPanel()->pick(second);
    EXPECT_EQ(store().activeSession()->id, second);
    EXPECT_FALSE(screen->isSessionsOpen());

    screen->toggleSessions();
    screen->sessionsPanel()->remove(second); // deleting down to one collapses the panel
    EXPECT_EQ(store().sessions().size(), 1);
    EXPECT_FALSE(screen->isSessionsOpen());
    QApplication::processEvents();
    EXPECT_EQ(deletes(), 0);
}

TEST_F(ChatScreenTest, RenameToBlanksStoresAnEmptyTitle) {
    open();
    type("Pertanyaan pertama");
    testawait::await(screen->send());
    screen->renameSession();
    auto *card = screen->window()->findChild<CardDialog *>("renameSessionDialog");
    ASSERT_TRUE(card);
    auto *field = card->findChild<QLineEdit *>("renameField");
    EXPECT_EQ(field->text(), "Pertanyaan pertama");
    field->setText("  Nama baru  ");
    QTest::keyClick(field, Qt::Key_Return); // Enter does not confirm
    EXPECT_EQ(store().activeSession()->title, "Pertanyaan pertama");
    card->findChild<QPushButton *>("renameSave")->click();
    EXPECT_EQ(store().activeSession()->title, "Nama baru");

    screen->renameSession();
    card = screen->window()->findChild<CardDialog *>("renameSessionDialog");
    ASSERT_TRUE(card);
    card->findChild<QLineEdit *>("renameField")->setText("   ");
    card->findChild<QPushButton *>("renameSave")->click();
    EXPECT_EQ(store().activeSession()->title, "");
    QApplication::processEvents();
    EXPECT_EQ(find<ElidedLabel>("chatTitle")->fullText(), "Chat Baru");
    screen->toggleSessions();
    QApplication::processEvents();
    EXPECT_EQ(screen->sessionsPanel()->findChild<ElidedLabel *>("sessionTitle")->fullText(), "Chat Baru");
}

TEST_F(ChatScreenTest, ClearAsksFirst) {
    open();
    type("Halo");
    testawait::await(screen->send());
    screen->confirmClear();
    OverlayPanel *ask = activeConfirm();
    ASSERT_TRUE(ask);
    ask->findChild<QPushButton *>("confirmCancel")->click();
    QApplication::processEvents();
    EXPECT_EQ(store().messages().size(), 2);
    screen->confirmClear();
    activeConfirm()->findChild<QPushButton *>("confirmOk")->click();
    QApplication::processEvents();
    EXPECT_TRUE(store().messages().isEmpty());
    EXPECT_FALSE(find("chatClear")->isVisible());
}

TEST_F(ChatScreenTest, ExportWritesEveryNonEmptySessionOrSaysWhyNot) {
    answerWith(aitest::replyingWith("jawaban"));
    setKey("gsk-test");
    open();
    type("satu");
    testawait::await(screen->send());
    store().createNewSession();
    store().createNewSession();
    type("dua");
    testawait::await(screen->send());
    ASSERT_EQ(store().sessions().size(), 3);

    testawait::await(screen->exportSessions());
    auto *card = screen->window()->findChild<CardDialog *>("exportDoneDialog");
    ASSERT_TRUE(card);
    const QString path = card->findChild<QLabel *>("exportPath")->text();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const Json j = *json::parse(QString::fromUtf8(file.readAll()));
    ASSERT_EQ(j["sessions"].size(), 2u); // the empty one is left out
    card->findChild<QPushButton *>("exportOk")->click();

    // The file cannot be made: the export fails, names why and changes nothing.
    testfs::FailingFileSystem disk;
    disk.failCreate = true;
    const QList<AiChatSession> before = store().sessions();
    testawait::await(screen->exportSessions());
    EXPECT_TRUE(FloatingMessage::current(screen).startsWith("Export failed: Export gagal: ")) << FloatingMessage::current(screen).toStdString();
    EXPECT_EQ(store().sessions().size(), before.size());
    EXPECT_EQ(store().messages().size(), 2);
}

} // namespace

} // namespace ai_assistant_screen_test
