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
#include "core/utils/store_registry.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/ssh/ssh_port_forward.h"
#include "domain/services/ssh/ssh_snippet_store.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "platform/durable_file.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/screens/ssh_terminal/port_forward_sheet.h"
#include "presentation/screens/ssh_terminal/ssh_terminal_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/terminal/snippets_panel.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "support/ai_loopback.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/stub_session.h"

namespace ssh_terminal_tools_sshd_test {

namespace {

using namespace sshtest;

QString screenText(SshTerminalSession &s) { return TerminalCopyUtil::terminalScreenText(*s.terminal()); }

// A file system whose every new file is refused, as a folder without write permission does.
class RefusingFileSystem : public DurableFile::FileSystem {
public:
    std::unique_ptr<QFileDevice> create(const QString &, QFileDevice::Permissions, QString &why) override {
        why = QStringLiteral("Permission denied");
        return nullptr;
    }
};

class SshTerminalToolsSshdTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Preferences::setInstanceFile(dir.filePath("prefs.ini"));
        stores = buildStoreRegistry();
        AppStrings::setLanguage("en");
        registry.setSshSessionFactory([this](int index, const ConnectionProfile &p) {
            auto s = std::make_shared<SshTerminalSession>(index, p);
            s->setParamsHook([store = knownHosts, prompt = prompt](SshConnectParams &params) {
                params.knownHosts = store;
                params.hostKeyPrompt = prompt;
            });
            return s;
        });
        ConnectionProfile p(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()), "Box", "SSH Only",
                            server.host, server.port, server.user, server.password);
        p.useSshKey = server.password.isEmpty();
        if (p.useSshKey) p.sshPrivateKey = server.extra;
        screen = std::make_unique<SSHTerminalScreen>(p, [] {}, [] {}, &registry);
        screen->resize(1000, 700);
        screen->show();
        ASSERT_TRUE(spinUntil([&] { return !screen->sessions().isEmpty() && !screen->sessions().first()->isConnecting(); }, 30000));
        session = screen->sessions().first();
        ASSERT_TRUE(session->isConnected()) << session->error().toStdString();
    }
    void TearDown() override {
        FilePicker::setRequestAnswerForTesting({});
        DurableFile::setFileSystemForTesting(nullptr);
        screen.reset();
        registry.disposeAll();
        stores.reset();
        SshServerTest::TearDown();
    }
    // Types a line into the shell as the user would and waits for `expected` on the screen.
    bool run(const QString &command, const QString &expected) {
        session->terminal()->sendText(command);
        session->terminal()->sendKey(TerminalKey::enter);
        return spinUntil([&] { return screenText(*session).contains(expected); }, 20000);
    }
    QString toast() const { return FloatingMessage::current(screen.get()); }
    void setKey(const QString &key) {
        auto &ai = stores->get<AiAssistantProvider>();
        testawait::await(ai.init(), 10000);
        testawait::await(ai.setActiveType(AiProviderType::groq), 10000);
        testawait::await(ai.updateConfig(ai.activeConfig().copyWith(key)), 10000);
    }
    static QStringList rowTexts(PortForwardSheet *sheet) {
        QCoreApplication::processEvents(); // rows added to a shown list appear on the next turn
        QStringList out;
        for (QLabel *l : sheet->findChildren<QLabel *>("pfRowText"))
            if (l->isVisibleTo(sheet)) out << l->text();
        return out;
    }
    QWidget *visible(const char *name) const {
        for (QWidget *w : screen->window()->findChildren<QWidget *>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }

    SessionPool pool{[](const QString &) { return std::make_shared<StubSession>(); }};
    ActiveSessionProvider registry{&pool};
    std::unique_ptr<StoreRegistry> stores;
    std::unique_ptr<SSHTerminalScreen> screen;
    std::shared_ptr<SshTerminalSession> session;
};

TEST_F(SshTerminalToolsSshdTest, RecordsAcrossPeriodsAndSavesOrCopiesTheLog) {
    // The shell computes the markers, so the typed command is never taken for its output.
    screen->toggleRecordActive();
    ASSERT_TRUE(run("echo first-$((40+2))", "first-42"));
    screen->toggleRecordActive();
    ASSERT_TRUE(run("echo hidden-$((50+5))", "hidden-55"));
    screen->toggleRecordActive();
    ASSERT_TRUE(run("echo third-$((60+6))", "third-66"));
    screen->toggleRecordActive();
    EXPECT_FALSE(session->isRecording());

    QTemporaryDir out;
    const QString path = out.filePath("session.log");
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &) { return QStringList{path}; });
    testawait::await(screen->saveActiveLog(), 10000);
    EXPECT_EQ(toast(), "Log saved");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString saved = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(saved.contains("first-42")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("third-66")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("hidden-55")) << saved.toStdString();
    EXPECT_EQ(saved, session->recordedLog());

    RefusingFileSystem refusing;
    DurableFile::setFileSystemForTesting(&refusing);
    QApplication::clipboard()->clear();
    testawait::await(screen->saveActiveLog(), 10000);
    EXPECT_EQ(toast(), "Log copied to clipboard");
    EXPECT_EQ(QApplication::clipboard()->text(), session->recordedLog());
}

TEST_F(SshTerminalToolsSshdTest, ForwardsOpenOnTheChosenPortAndRefuseOneInUse) {
    EchoServer echo;
    PortForwardSheet *sheet = screen->openPortForwardManager();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(rowTexts(sheet).isEmpty());
    EXPECT_NE(sheet->findChild<QLabel *>("pfNone"), nullptr);
    auto addWith = [&](const QString &local) {
        auto added = sheet->addForward();
        QWidget *card = visible("portForwardDialog");
        EXPECT_NE(card, nullptr);
        if (!card) return;
        card->findChild<QLineEdit *>("pfLocalPort")->setText(local);
        card->findChild<QLineEdit *>("pfRemotePort")->setText(QString::number(echo.serverPort()));
        card->findChild<QPushButton *>("dialogConfirm")->click();
        testawait::await(added, 30000);
    };

    addWith("0");
    ASSERT_EQ(session->forwards().size(), 1);
    const auto forward = session->forwards().first();
    EXPECT_GT(forward->actualPort(), 0);
    const QString target = "127.0.0.1:" + QString::number(echo.serverPort());
    EXPECT_EQ(toast(), "Forward opened: 127.0.0.1:" + QString::number(forward->actualPort()) + " → " + target);
    EXPECT_EQ(rowTexts(sheet), QStringList{"127.0.0.1:" + QString::number(forward->actualPort()) + "  →  " + target});
    ForwardPeer peer(forward->actualPort(), "ping");
    EXPECT_TRUE(spinUntil([&] { return peer.received == "ping"; }, 20000));

    // The port just bound is in use now: the bind message, and no row.
    addWith(QString::number(forward->actualPort()));
    EXPECT_TRUE(toast().startsWith("Cannot bind local port (already in use?): ")) << toast().toStdString();
    EXPECT_FALSE(toast().contains("Exception: ")) << toast().toStdString();
    EXPECT_EQ(session->forwards().size(), 1);
    EXPECT_EQ(rowTexts(sheet).size(), 1);

    // The forward outlives the sheet; removing it closes it and keeps the connection.
    sheet->close();
    QTest::qWait(20);
    sheet = screen->openPortForwardManager();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(rowTexts(sheet).size(), 1);
    testawait::await(sheet->removeForward(forward), 10000);
    EXPECT_TRUE(session->forwards().isEmpty());
    EXPECT_TRUE(rowTexts(sheet).isEmpty());
    EXPECT_TRUE(forward->isClosed());
    EXPECT_TRUE(session->isConnected());
}

TEST_F(SshTerminalToolsSshdTest, ASnippetsPlaceholdersAreFilledBeforeItReachesTheShell) {
    testawait::await(SshSnippetStore::save({{"Two", "echo {{a}}-{{ b }}-$((7*6))", "Mine"}}), 5000);
    Preferences::instance().setInt(SshSnippetStore::versionKey(), SshSnippetStore::kSeedVersion);
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "filled");
        auto done = screen->openSnippets();
        SnippetsPanel *panel = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (panel = screen->window()->findChild<SnippetsPanel *>()) && !panel->isLoading(); }, 10000));
        panel->pick(0);
        QWidget *card = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (card = visible("snippetVarsDialog")) != nullptr; }, 5000));
        card->findChild<QLineEdit *>("snippetVar_a")->setText("left");
        card->findChild<QLineEdit *>("snippetVar_b")->setText("right");
        card->findChild<QPushButton *>(cancel ? "dialogCancel" : "dialogConfirm")->click();
        testawait::await(done, 5000);
        QTest::qWait(20);
    }
    ASSERT_TRUE(spinUntil([&] { return screenText(*session).contains("left-right-42"); }, 20000)) << screenText(*session).toStdString();
    // Sent once: the cancelled prompt typed nothing.
    EXPECT_EQ(screenText(*session).count("echo left-right-$((7*6))"), 1) << screenText(*session).toStdString();
}

TEST_F(SshTerminalToolsSshdTest, ExplainSendsTheLastSixThousandCharacters) {
    setKey("gsk-test");
    LoopbackHttpServer server(aitest::replyingWith("Nothing is wrong."));
    aitest::AiRoute route(server);
    // Over 10,000 characters of output (100 numbered lines of 100), all of the buffer selected.
    ASSERT_TRUE(run("for i in $(seq 100 199); do printf \"L$i\"; printf 'x%.0s' $(seq 96); echo; done; echo end-$((2+2))",
                    "end-4"));
    QTest::qWait(500); // the prompt after the output has arrived
    TerminalEmulator *term = session->terminal();
    session->terminalController()->setSelection(TerminalRange{{0, 0}, {term->columns(), term->lineCount() - 1}});
    const QString selected = TerminalCopyUtil::terminalSelectionText(*term, *session->terminalController()->selection());
    ASSERT_GT(selected.size(), 10000);
    ASSERT_TRUE(selected.contains("L100x")) << "the oldest line is still in the buffer";

    auto closed = screen->explainOutput();
    ASSERT_TRUE(spinUntil([&] { return !server.requests().isEmpty(); }, 10000));
    const Json body = aitest::bodyOf(server.requests().first());
    const QString sent = QString::fromStdString(body["messages"][1]["content"].get<std::string>());
    EXPECT_EQ(sent, "Explain this terminal output/error and suggest a fix:\n\n" + selected.right(6000));
    QWidget *sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (sheet = visible("aiResultSheet")) != nullptr; }, 5000));
    ASSERT_TRUE(spinUntil([&] { return sheet->findChild<QWidget *>("aiResultText")->isVisible(); }, 10000));
    sheet->close();
    testawait::await(closed, 5000);
}

} // namespace

} // namespace ssh_terminal_tools_sshd_test
