#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "core/utils/store_registry.h"
#include "domain/models/supported_language.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/code_runner/code_runner_service.h"
#include "domain/services/code_runner/saved_programs.h"
#include "platform/app_paths.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/code_runner/code_runner_ask_ai_sheet.h"
#include "presentation/screens/code_runner/code_runner_screen.h"
#include "presentation/widgets/floating_message.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "presentation/widgets/unsaved_changes.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "support/loopback_http_server.h"
#include "support/loopback_peers.h"

namespace code_runner_screen_test {
namespace {

using testawait::spinUntil;

class CodeRunnerScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        server = std::make_unique<LoopbackHttpServer>([this](const HttpExchange &ex) {
            if (hold) return HttpAnswer{200, "{}", "application/json", false, {}, 400};
            const Json body = Json::parse(ex.body.toStdString());
            QString out = QString::fromStdString(body["files"][0]["content"].get<std::string>());
            if (body.contains("stdin")) out += "|" + QString::fromStdString(body["stdin"].get<std::string>());
            Json answer = Json::object();
            answer["stdout"] = out.toStdString();
            return HttpAnswer{200, QByteArray::fromStdString(answer.dump())};
        });
        window = std::make_unique<QWidget>();
        window->resize(1280, 860);
    }
    void TearDown() override {
        window.reset();
        server.reset();
        AppStoresTest::TearDown();
    }
    CodeRunnerScreen *open(const QString &code = QString(), const QString &lang = QString()) {
        auto *s = new CodeRunnerScreen(code, lang, window.get());
        CodeRunnerSettings settings;
        settings.glotBaseUrl = server->baseUrl();
        settings.requestTimeoutMs = 3000;
        s->setService(std::make_shared<CodeRunnerService>(settings));
        s->resize(1280, 860);
        window->show();
        s->show();
        return s;
    }
    static QString visibleView(CodeRunnerScreen *s) {
        auto *stack = s->findChild<QStackedWidget *>();
        return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QString();
    }
    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<QWidget> window;
    bool hold = false;
};

TEST_F(CodeRunnerScreenTest, TheHomeShellBuildsTheRunner) {
    ASSERT_TRUE(ToolScreens::hasScreen("code"));
    std::unique_ptr<QWidget> w(ToolScreens::create("code", {}));
    auto *s = qobject_cast<CodeRunnerScreen *>(w.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->languageId(), "python");
    EXPECT_EQ(s->code(), SupportedLanguages::select("python").sample);
}

TEST_F(CodeRunnerScreenTest, StartRules) {
    struct Case {
        QString code, lang, expectedLang, expectedCode;
    } cases[] = {
        {QString(), "Python", "python", SupportedLanguages::select("python").sample},
        {"x = 1", "brainfuck", "python", "x = 1"},
        {"", "go", "go", ""},
        {QString(), "RUST", "rust", SupportedLanguages::select("rust").sample},
    };
    for (const Case &c : cases) {
        CodeRunnerScreen *s = open(c.code, c.lang);
        EXPECT_EQ(s->languageId(), c.expectedLang);
        EXPECT_EQ(s->code(), c.expectedCode);
        EXPECT_EQ(s->mode(), ExecutionMode::glot);
        delete s;
    }
}

TEST_F(CodeRunnerScreenTest, RunGuardsShowTheirTextAndOpenThePanel) {
    CodeRunnerScreen *s = open("print(1)", "python");
    struct Case {
        ExecutionMode mode;
        QString expected;
    } cases[] = {
        {ExecutionMode::glot, tr_("coderun_enter_glot_token").arg("Glot")},
        {ExecutionMode::ssh, tr_("coderun_select_ssh_first")},
        {ExecutionMode::judge0, tr_("coderun_enter_judge0_key")},
        {ExecutionMode::piston, tr_("coderun_enter_piston_url")},
    };
    for (const Case &c : cases) {
        s->setConfigShown(false);
        s->setMode(c.mode);
        if (c.mode == ExecutionMode::piston) s->findChild<QLineEdit *>("codeRunnerPistonUrl")->setText("   ");
        s->run();
        EXPECT_EQ(FloatingMessage::current(s), c.expected);
        EXPECT_TRUE(s->configShown());
        EXPECT_FALSE(s->isRunning());
    }
    EXPECT_EQ(server->requests().size(), 0);
    s->setConfigShown(false);
    s->findChild<QPlainTextEdit *>("codeRunnerCode")->setPlainText("   \n ");
    s->run();
    EXPECT_EQ(FloatingMessage::current(s), tr_("coderun_code_empty"));
    EXPECT_FALSE(s->configShown());
}

TEST_F(CodeRunnerScreenTest, LanguageChangeResetAndTheOutputViews) {
    CodeRunnerScreen *s = open();
    EXPECT_EQ(visibleView(s), "codeRunnerIdleView");
    s->changeLanguage("go");
    EXPECT_EQ(s->code(), SupportedLanguages::select("go").sample);
    EXPECT_EQ(s->findChild<QLabel *>("codeRunnerFileName")->text(), "main.go");
    s->findChild<QPlainTextEdit *>("codeRunnerCode")->setPlainText("my own");
    s->changeLanguage("ruby");
    EXPECT_EQ(s->code(), "my own");
    EXPECT_EQ(s->languageId(), "ruby");
    EXPECT_EQ(s->findChild<QLabel *>("codeRunnerChars")->text(), "6 chars");
    s->reset();
    EXPECT_EQ(s->code(), SupportedLanguages::select("ruby").sample);

    // A run through Glot: running, then the result with its badge and tag.
    s->setMode(ExecutionMode::glot);
    s->setConfigShown(true);
    s->findChild<QLineEdit *>("codeRunnerGlotToken")->setText(" tok ");
    hold = true;
    s->run();
    EXPECT_TRUE(s->isRunning());
    EXPECT_EQ(visibleView(s), "codeRunnerRunningView");
    s->run(); // one at a time
    ASSERT_TRUE(spinUntil([&] { return !s->isRunning(); }, 10000));
    EXPECT_EQ(server->requests().size(), 1);
    EXPECT_EQ(server->requests().first().header("Authorization"), "Token tok");
    hold = false;
    s->run();
    ASSERT_TRUE(spinUntil([&] { return s->result().has_value() && !s->isRunning(); }, 10000));
    EXPECT_EQ(visibleView(s), "codeRunnerResultView");
    EXPECT_EQ(s->findChild<QLabel *>("codeRunnerExitBadge")->text(), "exit 0");
    EXPECT_EQ(s->findChild<QLabel *>("codeRunnerProviderTag")->text(), "GLOT");
    s->copyOutput();
    EXPECT_EQ(QApplication::clipboard()->text(), s->result()->combinedOutput());
    s->changeLanguage("c");
    EXPECT_FALSE(s->result().has_value());
}

TEST_F(CodeRunnerScreenTest, SshListFilterAndLabels) {
    ConnectionProfile sshOnly("a", "box", "SSH Only", "h1", 2200, "u1", "");
    ConnectionProfile tunnel("b", "", "MySQL", "db", 3306, "u2", "");
    tunnel.useSsh = true;
    tunnel.sshHost = "jump";
    tunnel.sshUsername = "su";
    ConnectionProfile port22("c", "", "PostgreSQL", "pg", 22, "u3", "");
    ConnectionProfile plain("d", "plain", "MySQL", "db", 3306, "u4", "");
    const auto list = CodeRunnerScreen::sshProfiles({sshOnly, tunnel, port22, plain});
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(CodeRunnerScreen::sshItemLabel(list[0]), "box  (u1@h1)");
    EXPECT_EQ(CodeRunnerScreen::sshItemLabel(list[1]), "jump  (su@jump)");
    EXPECT_EQ(CodeRunnerScreen::sshItemLabel(list[2]), "pg  (u3@pg)");

    CodeRunnerScreen *s = open();
    s->setMode(ExecutionMode::ssh);
    s->setConfigShown(true);
    EXPECT_TRUE(s->findChild<QLabel *>("codeRunnerNoSsh"));
    ASSERT_TRUE(async::waitFor(stores<ConnectionProvider>().load(), 10000));
    ASSERT_TRUE(async::waitFor(stores<ConnectionProvider>().addProfile(sshOnly), 10000));
    ASSERT_TRUE(async::waitFor(stores<ConnectionProvider>().addProfile(plain), 10000));
    s->setConfigShown(false);
    s->setConfigShown(true); // read again on each build
    auto *combo = s->findChild<QComboBox *>("codeRunnerSshProfiles");
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 1);
    EXPECT_EQ(s->findChild<QLabel *>("codeRunnerIdleLine")->text(), tr_("coderun_idle_select_ssh"));
    s->selectSshProfile(sshOnly);
    EXPECT_EQ(s->findChild<QLabel *>("codeRunnerIdleLine")->text(), "🐍 Python via SSH: box");
}

TEST_F(CodeRunnerScreenTest, AResultAfterCloseIsDroppedAndAiRunTakesTheNewCode) {
    CodeRunnerScreen *s = open("print(1)");
    s->findChild<QLineEdit *>("codeRunnerGlotToken")->setText("t");
    hold = true;
    s->run();
    delete s; // the answer arrives after the screen is gone
    QTest::qWait(600);
    hold = false;

    s = open("old");
    s->findChild<QLineEdit *>("codeRunnerGlotToken")->setText("t");
    s->setStdinShown(true);
    s->findChild<QPlainTextEdit *>("codeRunnerStdin")->setPlainText("kept");
    s->setStdinShown(false);
    s->runAiCode("puts 1", "rb"); // an id outside the table keeps the language
    ASSERT_TRUE(spinUntil([&] { return s->result().has_value(); }, 10000));
    EXPECT_EQ(s->result()->stdout_, "puts 1"); // the new code, without the hidden input
    EXPECT_EQ(s->languageId(), "python");
    EXPECT_EQ(s->findChild<QPlainTextEdit *>("codeRunnerStdin")->toPlainText(), "kept");
    s->useAiCode("fn main() {}", "rust");
    EXPECT_EQ(s->languageId(), "rust");
    EXPECT_FALSE(s->result().has_value());
}

TEST_F(CodeRunnerScreenTest, UnsavedWorkAndSavedPrograms) {
    QStandardPaths::setTestModeEnabled(true);
    const QString docs = AppPaths::documents();
    QDir(docs).removeRecursively();
    QDir().mkpath(docs);
    CodeRunnerScreen *s = open();
    EXPECT_FALSE(s->hasUnsavedChanges()); // a sample closes at once
    s->findChild<QPlainTextEdit *>("codeRunnerCode")->setPlainText("print('mine')");
    EXPECT_TRUE(s->hasUnsavedChanges());
    EXPECT_TRUE(testawait::await(s->saveUnsavedChanges()));
    EXPECT_FALSE(s->hasUnsavedChanges());
    const QStringList files = SavedPrograms::list(docs);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(SavedPrograms::load(files.first()), "print('mine')");
    s->findChild<QPlainTextEdit *>("codeRunnerCode")->setPlainText("more");
    EXPECT_TRUE(s->hasUnsavedChanges());
    s->discardUnsavedChanges();
    EXPECT_FALSE(s->hasUnsavedChanges());

    // The load sheet loads a program of another language.
    QFile::rename(files.first(), docs + "/snippet_go_2025-01-01T00-00-00.go");
    s->showLoadSheet();
    auto *sheet = window->findChild<QWidget *>("codeRunnerLoadSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel *>("codeRunnerSnippetCount")->text(), "1 file");
    auto *entry = sheet->findChild<QWidget *>("codeRunnerSnippet");
    ASSERT_TRUE(entry);
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(s->languageId(), "go");
    EXPECT_EQ(s->code(), "print('mine')");
    EXPECT_FALSE(s->hasUnsavedChanges());
    QDir(docs).removeRecursively();

    // An unwritable documents folder: the failure is told.
    QFile blocker(docs);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(s->saveToFile().isEmpty());
    EXPECT_TRUE(FloatingMessage::current(s).startsWith("❌ " + tr_("coderun_save_failed") + ": "));
    QFile::remove(docs);
}

TEST_F(CodeRunnerScreenTest, BackAsksAboutAnEditedProgram) {
    QStandardPaths::setTestModeEnabled(true);
    const QString docs = AppPaths::documents();
    QDir(docs).removeRecursively();
    QDir().mkpath(docs);
    struct Case {
        const char *button;
        int backs;
        int saved;
    } cases[] = {{"unsavedCancel", 0, 0}, {"unsavedDiscard", 1, 0}, {"unsavedSave", 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        CodeRunnerScreen *s = open();
        QSignalSpy back(s, &CodeRunnerScreen::backRequested);
        s->findChild<QToolButton *>("codeRunnerBack")->click(); // a sample: no question
        EXPECT_EQ(back.count(), 1);
        s->findChild<QPlainTextEdit *>("codeRunnerCode")->setPlainText(QString("print('%1')").arg(c.button));
        s->findChild<QToolButton *>("codeRunnerBack")->click();
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000));
        QTest::qWait(100);
        EXPECT_EQ(back.count(), 1 + c.backs);
        EXPECT_EQ(SavedPrograms::list(docs).size(), c.saved);
        QDir(docs).removeRecursively();
        QDir().mkpath(docs);
        delete s;
    }
}

class CodeRunnerAskAiTest : public CodeRunnerScreenTest {
protected:
    void SetUp() override {
        CodeRunnerScreenTest::SetUp();
        ASSERT_TRUE(async::waitFor(ai().init(), 10000));
        ASSERT_TRUE(async::waitFor(ai().setActiveType(AiProviderType::openai), 10000));
        aiServer = std::make_unique<LoopbackHttpServer>([this](const HttpExchange &r) {
            if (aiFailing) return HttpAnswer{500, R"({"error":{"message":"boom"}})"};
            return aitest::answer(*aitest::kindOf(r), aiReply);
        });
        route = std::make_unique<aitest::AiRoute>(*aiServer);
    }
    void TearDown() override {
        route.reset();
        aiServer.reset();
        CodeRunnerScreenTest::TearDown();
    }
    AiAssistantProvider &ai() { return stores<AiAssistantProvider>(); }
    void setKey(const QString &key) { ASSERT_TRUE(async::waitFor(ai().updateConfig(ai().activeConfig().copyWith(key)), 10000)); }
    std::unique_ptr<LoopbackHttpServer> aiServer;
    std::unique_ptr<aitest::AiRoute> route;
    QString aiReply = "```py\nprint('ai')\n```";
    bool aiFailing = false;
};

TEST_F(CodeRunnerAskAiTest, AsksWithTheInstructionAndHandsTheCodeBack) {
    setKey("");
    CodeRunnerScreen *s = open(QString(), "go");
    s->showAskAi();
    auto *sheet = window->findChild<CodeRunnerAskAiSheet *>();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->warning()->isHidden());
    EXPECT_FALSE(sheet->generateButton()->isEnabled());
    setKey("sk-test");
    EXPECT_TRUE(sheet->warning()->isHidden());
    EXPECT_TRUE(sheet->generateButton()->isEnabled());

    sheet->promptField()->setPlainText("   ");
    sheet->ask();
    EXPECT_EQ(aiServer->requests().size(), 0);

    sheet->promptField()->setPlainText(" sort numbers ");
    sheet->ask();
    ASSERT_TRUE(spinUntil([&] { return !sheet->isLoading(); }, 10000));
    EXPECT_EQ(sheet->code(), "print('ai')");
    EXPECT_EQ(sheet->lang(), "python");
    ASSERT_EQ(aiServer->requests().size(), 1);
    const Json body = aitest::bodyOf(aiServer->requests().first());
    const std::string dumped = body.dump();
    EXPECT_NE(dumped.find(CodeRunnerAskAiSheet::instruction(SupportedLanguages::select("go")).toStdString()), std::string::npos);
    EXPECT_NE(dumped.find("sort numbers"), std::string::npos);
    EXPECT_EQ(CodeRunnerAskAiSheet::instruction(SupportedLanguages::select("go")),
              "Kamu adalah expert programmer. Berikan HANYA kode Go yang diminta, tak perlu penjelasan panjang. Bungkus kode "
              "dalam markdown code block ```go. Pastikan kode bisa langsung dijalankan.");

    // A failure after a success clears the result and shows the text.
    aiFailing = true;
    sheet->ask();
    ASSERT_TRUE(spinUntil([&] { return !sheet->isLoading(); }, 10000));
    EXPECT_TRUE(sheet->code().isEmpty());
    EXPECT_FALSE(sheet->error().isEmpty());
    EXPECT_FALSE(sheet->error().startsWith("Exception: "));
    aiFailing = false;
    sheet->ask();
    ASSERT_TRUE(spinUntil([&] { return !sheet->isLoading(); }, 10000));
    sheet->findChild<QPushButton *>("askAiUse")->click();
    EXPECT_EQ(s->code(), "print('ai')");
    EXPECT_EQ(s->languageId(), "python");
}


TEST_F(CodeRunnerAskAiTest, Pictures) {
    const QByteArray folder = qgetenv("WF_CODE_RUNNER_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set WF_CODE_RUNNER_SHOTS to write the pictures";
    setKey("sk-1");
    QStandardPaths::setTestModeEnabled(true);
    const QString docs = AppPaths::documents();
    QDir().mkpath(docs);
    SavedPrograms::save(docs, SupportedLanguages::select("go"), "package main", QDateTime::currentDateTime());
    SavedPrograms::save(docs, SupportedLanguages::select("python"), "print(1)", QDateTime::currentDateTime());
    const auto shot = [&](const QString &name) {
        QTest::qWait(150);
        window->grab().save(QString::fromLatin1(folder) + "/" + name + ".png");
    };
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tag = dark ? "_dark" : "_light";
        for (const QSize size : {QSize(1280, 860), QSize(720, 860)}) {
            window->resize(size);
            CodeRunnerScreen *s = open();
            s->resize(size);
            const QString w = size.width() < 800 ? "_narrow" : "";
            shot("idle" + w + tag);
            s->setConfigShown(true);
            s->findChild<QLineEdit *>("codeRunnerGlotToken")->setText("t");
            hold = true;
            s->run();
            shot("running" + w + tag);
            ASSERT_TRUE(spinUntil([&] { return !s->isRunning(); }, 10000));
            hold = false;
            s->setMode(ExecutionMode::piston);
            s->findChild<QLineEdit *>("codeRunnerPistonUrl")->setText(QString("http://127.0.0.1:%1").arg(testpeers::closedPort()));
            s->run();
            ASSERT_TRUE(spinUntil([&] { return !s->isRunning(); }, 10000));
            shot("error" + w + tag);
            if (w.isEmpty()) {
                s->showLoadSheet();
                shot("load_sheet" + tag);
                window->findChild<QWidget *>("codeRunnerLoadSheet")->close();
                QTest::qWait(50);
                s->showAskAi();
                auto *sheet = window->findChild<CodeRunnerAskAiSheet *>();
                sheet->promptField()->setPlainText("bubble sort");
                sheet->ask();
                ASSERT_TRUE(spinUntil([&] { return !sheet->isLoading(); }, 10000));
                shot("ask_ai" + tag);
                sheet->close();
                QTest::qWait(50);
            }
            delete s;
        }
    }
    AppTheme::apply(false);
    QDir(docs).removeRecursively();
}

} // namespace
} // namespace code_runner_screen_test
