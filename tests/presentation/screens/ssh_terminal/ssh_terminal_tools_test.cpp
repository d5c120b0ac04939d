#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "domain/services/ssh/ssh_snippet_store.h"
#include "platform/preferences.h"
#include "platform/window_launcher.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/ssh_terminal/ssh_terminal_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/terminal/ai_command_help.h"
#include "presentation/widgets/terminal/snippets_panel.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/stub_session.h"
#include "support/stub_ssh_tab.h"

namespace ssh_terminal_tools_test {

namespace {

ConnectionProfile offline(const QString &id) {
    ConnectionProfile p(id, id, "SSH Only", "box.lan", 22, "u", "");
    p.useSsh = true;
    return p;
}

QWidget *visible(QWidget *root, const char *name) {
    for (QWidget *w : root->findChildren<QWidget *>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// The screen over stub tabs (connected unless the test says otherwise), with the
// application's stores for the AI configuration.
class SshTerminalToolsTest : public testenv::AppStoresTest {
protected:
    SessionPool pool{[](const QString &) { return std::make_shared<StubSession>(); }};
    std::unique_ptr<ActiveSessionProvider> sessions;
    ConnectionProfile profile = offline(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::unique_ptr<SSHTerminalScreen> screen;

    void SetUp() override {
        AppStoresTest::SetUp();
        AppStrings::setLanguage("en");
        sessions = std::make_unique<ActiveSessionProvider>(&pool);
        sessions->setSshSessionFactory([](int index, const ConnectionProfile &p) { return std::make_shared<StubSshTab>(p, true, index); });
    }
    void TearDown() override {
        FilePicker::setRequestAnswerForTesting({});
        WindowLauncher::setStarter({});
        screen.reset();
        sessions.reset();
        AppStoresTest::TearDown();
    }
    // Opens the screen over one stub tab numbered `index`.
    StubSshTab *openWith(int index, bool connected = true) {
        auto tab = std::make_shared<StubSshTab>(profile, connected, index);
        sessions->addSshSession(profile.id, tab);
        screen = std::make_unique<SSHTerminalScreen>(profile, [] {}, [] {}, sessions.get());
        screen->resize(1000, 700);
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->activeTarget() == tab.get(); }, 5000));
        return tab.get();
    }
    QString toast() const { return FloatingMessage::current(screen.get()); }
    void setKey(const QString &key) {
        auto &ai = registry->get<AiAssistantProvider>();
        testawait::await(ai.init(), 10000);
        testawait::await(ai.setActiveType(AiProviderType::groq), 10000);
        testawait::await(ai.updateConfig(ai.activeConfig().copyWith(key)), 10000);
    }
};

TEST_F(SshTerminalToolsTest, RecordingTogglesWithItsToastAndBadge) {
    StubSshTab *tab = openWith(0);
    QLabel *badge = screen->findChild<QLabel *>("sshRecordBadge");
    EXPECT_FALSE(badge->isVisible());
    screen->toggleRecordActive();
    EXPECT_TRUE(tab->isRecording());
    EXPECT_EQ(toast(), "Recording");
    EXPECT_TRUE(badge->isVisible());
    screen->toggleRecordActive();
    EXPECT_FALSE(tab->isRecording());
    EXPECT_EQ(toast(), "Stop recording");
    EXPECT_FALSE(badge->isVisible());
}

TEST_F(SshTerminalToolsTest, SavingTheLogSuggestsTheTabNumberAndFallsBackToTheClipboard) {
    StubSshTab *tab = openWith(11); // "Tab 12"
    int picks = 0;
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &) -> std::optional<QStringList> {
        ADD_FAILURE() << "nothing recorded: no dialog";
        ++picks;
        return std::nullopt;
    });
    testawait::await(screen->saveActiveLog(), 5000);
    EXPECT_EQ(toast(), "Nothing recorded yet");

    tab->startRecording();
    tab->output("héllo\r\n");
    QTemporaryDir dir;
    QFile blocker(dir.filePath("a-file")); // a file where a folder would have to be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char *name;
        std::function<std::optional<QStringList>()> answer;
        QString toast;
    } cases[] = {
        {"cancelled: no message", [] { return std::nullopt; }, QString()},
        {"written", [&] { return QStringList{dir.filePath("out.log")}; }, "Log saved"},
        {"an unwritable place", [&] { return QStringList{dir.filePath("a-file/out.log")}; }, "Log copied to clipboard"},
        {"the dialog failed", []() -> std::optional<QStringList> { throw AppException("no portal"); }, "Log copied to clipboard"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FloatingMessage::show(screen.get(), "-", 60000); // a marker the tool's toast replaces
        QApplication::clipboard()->clear();
        FilePicker::Request asked;
        FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) {
            asked = r;
            return c.answer();
        });
        testawait::await(screen->saveActiveLog(), 5000);
        EXPECT_EQ(asked.kind, FilePicker::Kind::saveFile);
        EXPECT_EQ(asked.title, "Save log");
        EXPECT_EQ(asked.options.startIn, "ssh-session-12.log");
        EXPECT_EQ(toast(), c.toast.isEmpty() ? QString("-") : c.toast);
        const bool copied = c.toast == "Log copied to clipboard";
        EXPECT_EQ(QApplication::clipboard()->text(), copied ? QString("héllo\r\n") : QString());
    }
    QFile saved(dir.filePath("out.log"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QString("héllo\r\n").toUtf8());
    EXPECT_EQ(picks, 0);
}

TEST_F(SshTerminalToolsTest, PopOutStartsTheProfilesTerminalWindow) {
    openWith(0);
    for (const bool starts : {true, false}) {
        FloatingMessage::show(screen.get(), "-", 60000);
        QStringList args;
        WindowLauncher::setStarter([&](const WindowLauncher::StartRequest &r) {
            args = r.arguments;
            return starts;
        });
        testawait::await(screen->popOut(), 5000);
        EXPECT_TRUE(args.contains("--view=ssh_terminal")) << args.join(' ').toStdString();
        EXPECT_TRUE(args.contains("--profile=" + profile.id)) << args.join(' ').toStdString();
        EXPECT_EQ(toast(), starts ? QString("-") : QString("Pop-out failed — make sure the app is launched from the .app bundle"));
    }
}

TEST_F(SshTerminalToolsTest, WithoutAConnectionTheToolsSayConnecting) {
    StubSshTab *tab = openWith(0, false);
    EXPECT_EQ(screen->openPortForwardManager(), nullptr);
    EXPECT_EQ(toast(), "Connecting...");

    // A snippet picked for a shell that is not connected is not sent.
    testawait::await(SshSnippetStore::save({{"Up", "uptime", "Sys"}}), 5000);
    Preferences::instance().setInt(SshSnippetStore::versionKey(), 3);
    FloatingMessage::show(screen.get(), "-", 60000);
    auto done = screen->openSnippets();
    SnippetsPanel *panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (panel = screen->window()->findChild<SnippetsPanel *>()) && !panel->isLoading(); }, 5000));
    panel->pick(0);
    testawait::await(done, 5000);
    EXPECT_EQ(toast(), "Connecting...");
    EXPECT_TRUE(tab->written.isEmpty());
}

TEST_F(SshTerminalToolsTest, AnEmptyApiKeyOpensNeitherTheSheetNorTheDialog) {
    StubSshTab *tab = openWith(0);
    setKey("");
    tab->terminal()->feed("error: disk full\r\n");
    tab->terminal()->flush();
    LoopbackHttpServer server(aitest::replyingWith("never asked"));
    aitest::AiRoute route(server);
    for (auto action : {&SSHTerminalScreen::explainOutput, &SSHTerminalScreen::openAiCommand}) {
        FloatingMessage::show(screen.get(), "-", 60000);
        testawait::await((screen.get()->*action)(), 5000);
        EXPECT_EQ(toast(), "Set an AI API key first in Settings → AI Assistant");
    }
    EXPECT_EQ(screen->window()->findChild<QWidget *>("aiResultSheet"), nullptr);
    EXPECT_EQ(screen->window()->findChild<AiCommandDialog *>(), nullptr);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SshTerminalToolsTest, ExplainTakesABlankSelectionAsNoneAndNeedsText) {
    StubSshTab *tab = openWith(0);
    setKey("gsk-test");
    LoopbackHttpServer server(aitest::replyingWith("It is full."));
    aitest::AiRoute route(server);
    testawait::await(screen->explainOutput(), 5000);
    EXPECT_EQ(toast(), "No output selected or on screen to explain");

    tab->terminal()->feed("df: /: No space left\r\n        \r\n");
    tab->terminal()->flush();
    tab->terminalController()->setSelection(TerminalRange{{0, 1}, {6, 1}}); // only blanks
    auto closed = screen->explainOutput();
    QWidget *sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = visible(screen->window(), "aiResultSheet")) != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 5000));
    const Json body = aitest::bodyOf(server.requests().first());
    EXPECT_EQ(body["messages"][0]["content"], SSHTerminalScreen::kExplainSystemPrompt.toStdString());
    EXPECT_EQ(body["messages"][1]["content"], "Explain this terminal output/error and suggest a fix:\n\ndf: /: No space left");
    sheet->close();
    testawait::await(closed, 5000);
}

TEST_F(SshTerminalToolsTest, AiCommandIsSentOnlyOnRun) {
    StubSshTab *tab = openWith(0);
    setKey("gsk-test");
    LoopbackHttpServer server(aitest::replyingWith("```bash\nuptime\n```"));
    aitest::AiRoute route(server);
    for (const bool run : {false, true}) {
        SCOPED_TRACE(run ? "run" : "cancel");
        auto done = screen->openAiCommand();
        AiCommandDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = screen->window()->findChild<AiCommandDialog *>()) != nullptr; }, 5000));
        dialog->requestField()->setText("how long is it up");
        dialog->generate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->hasResult(); }, 5000)) << dialog->errorText().toStdString();
        EXPECT_TRUE(tab->written.isEmpty()); // an answer alone sends nothing
        if (run)
            dialog->run();
        else
            dialog->close();
        testawait::await(done, 5000);
        QTest::qWait(20);
    }
    EXPECT_EQ(tab->written, "uptime\n");
    ASSERT_EQ(server.requests().size(), 2);
    const Json body = aitest::bodyOf(server.requests().first());
    EXPECT_EQ(body["messages"][0]["content"], SSHTerminalScreen::kCommandSystemPrompt.toStdString());
    EXPECT_EQ(body["messages"][1]["content"], "how long is it up");
}

} // namespace

} // namespace ssh_terminal_tools_test
