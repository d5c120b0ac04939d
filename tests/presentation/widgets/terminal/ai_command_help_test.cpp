#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/widgets/terminal/ai_command_help.h"
#include "support/qt_printers.h"

namespace ai_command_help_test {

namespace {

TEST(AiCommandFromAnswerTest, StripsFencesOnlyAtTheEndsAndTakesTheFirstLine) {
    const struct {
        QString answer;
        QString command;
    } cases[] = {
        {"```bash\nsudo apt update\n```", "sudo apt update"},
        {"  ```sh\n  ls -la  \n```  ", "ls -la"},
        {"\n   \nls -la\nthis lists the folder", "ls -la"},
        {"apt update\napt upgrade", "apt update"},
        {"```\n```", ""},
        {"```", ""},
        {"", ""},
        {"run ```ls``` now", "run ```ls``` now"},        // a fence inside the answer stays
        {"Use this:\n```\nls\n```", "Use this:"},         // one that does not start it too
        {"```bash\n\n\ndf -h\n```", "df -h"},
        {"```\n```bash\nls\n```", "```bash"},             // only one opening fence goes
    };
    for (const auto &c : cases) EXPECT_EQ(aiCommandFromAnswer(c.answer), c.command) << c.answer.toStdString();
}

class AiCommandHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppStrings::setLanguage("en");
        host.resize(800, 600);
        host.show();
    }
    // A generator whose answers the test gives, one promise per request.
    AiCommandGenerator generator() {
        return [this](const QString &request) {
            requests << request;
            auto p = async::startedPromise<QString>();
            pending << p;
            return p->future();
        };
    }
    void answer(const QString &text) {
        auto p = pending.takeFirst();
        p->addResult(text);
        p->finish();
        QTest::qWait(20);
    }
    void fail(const QString &message) {
        auto p = pending.takeFirst();
        p->setException(AppException(message));
        p->finish();
        QTest::qWait(20);
    }
    AiCommandDialog *dialog() { return host.window()->findChild<AiCommandDialog *>(); }
    QPushButton *button(const char *name) { return dialog()->findChild<QPushButton *>(name); }

    QWidget host;
    QStringList requests;
    QList<std::shared_ptr<QPromise<QString>>> pending;
};

TEST_F(AiCommandHelpTest, GeneratesOneAtATimeAndRunsTheEditedCommand) {
    auto result = showAiCommandDialog(&host, generator());
    ASSERT_NE(dialog(), nullptr);
    QLineEdit *request = dialog()->requestField();
    QTest::keyClick(request, Qt::Key_Return); // an empty request does nothing
    EXPECT_TRUE(requests.isEmpty());
    request->setText("  update packages  ");
    QTest::keyClick(request, Qt::Key_Return);
    EXPECT_TRUE(dialog()->isBusy());
    EXPECT_FALSE(button("aiCommandGenerate")->isEnabled());
    dialog()->generate(); // busy: no second request
    EXPECT_EQ(requests, QStringList{"update packages"});
    EXPECT_FALSE(button("aiCommandRun")->isVisible());

    answer("```bash\nsudo apt update\n```");
    EXPECT_FALSE(dialog()->isBusy());
    EXPECT_TRUE(dialog()->hasResult());
    EXPECT_EQ(dialog()->commandField()->toPlainText(), "sudo apt update");
    EXPECT_FALSE(button("aiCommandGenerate")->isVisible());
    EXPECT_TRUE(button("aiCommandRun")->isVisible());

    // A failure after a success keeps the command; Copy and Run work on it.
    QTest::keyClick(request, Qt::Key_Return);
    fail("API Key belum diset. Silakan atur di Settings → AI Assistant.");
    EXPECT_EQ(dialog()->errorText(), "AI request failed: Exception: API Key belum diset. Silakan atur di Settings → AI Assistant.");
    EXPECT_TRUE(dialog()->findChild<QLabel *>("aiCommandError")->isVisible());
    EXPECT_EQ(dialog()->commandField()->toPlainText(), "sudo apt update");
    dialog()->commandField()->setPlainText("  sudo apt update -y \n");
    button("aiCommandCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "  sudo apt update -y \n"); // copied unchanged
    EXPECT_FALSE(result.isFinished());
    button("aiCommandRun")->click();
    ASSERT_TRUE(async::waitFor(result, 2000));
    EXPECT_EQ(result.result(), std::optional<QString>("sudo apt update -y"));
}

TEST_F(AiCommandHelpTest, AnEmptyCommandDoesNotRunAndCancelGivesNone) {
    auto result = showAiCommandDialog(&host, generator());
    dialog()->requestField()->setText("nothing");
    button("aiCommandGenerate")->click();
    answer("```\n```");
    EXPECT_TRUE(dialog()->hasResult());
    EXPECT_EQ(dialog()->commandField()->toPlainText(), "");
    button("aiCommandRun")->click();
    QTest::qWait(20);
    EXPECT_FALSE(result.isFinished());
    ASSERT_NE(dialog(), nullptr);
    button("aiCommandCancel")->click();
    ASSERT_TRUE(async::waitFor(result, 2000));
    EXPECT_EQ(result.result(), std::nullopt);
}

TEST_F(AiCommandHelpTest, AnAnswerAfterTheDialogClosedIsDropped) {
    auto result = showAiCommandDialog(&host, generator());
    dialog()->requestField()->setText("list");
    dialog()->generate();
    dialog()->close();
    ASSERT_TRUE(async::waitFor(result, 2000));
    EXPECT_EQ(result.result(), std::nullopt);
    QTest::qWait(20); // the dialog is deleted
    answer("ls");     // nothing left to receive it
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(AiCommandHelpTest, TheResultSheetWaitsThenShowsTheAnswerOrTheFailure) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failure" : "answer");
        auto p = async::startedPromise<QString>();
        auto closed = showAiResultSheet(&host, p->future(), "AI: Explain output");
        QWidget *sheet = host.window()->findChild<QWidget *>("aiResultSheet");
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->findChild<QLabel *>("aiResultTitle")->text(), "AI: Explain output");
        EXPECT_TRUE(sheet->findChild<QWidget *>("aiResultBusy")->isVisible());
        if (fails)
            p->setException(AppException("Groq: waktu habis"));
        else
            p->addResult("**Fix**: restart it");
        p->finish();
        QTest::qWait(20);
        EXPECT_FALSE(sheet->findChild<QWidget *>("aiResultBusy")->isVisible());
        auto *text = sheet->findChild<QPlainTextEdit *>("aiResultText");
        auto *error = sheet->findChild<QLabel *>("aiResultError");
        EXPECT_EQ(text->isVisible(), !fails);
        EXPECT_EQ(error->isVisible(), fails);
        if (fails) {
            EXPECT_EQ(error->text(), "Exception: Groq: waktu habis");
        } else {
            EXPECT_EQ(text->toPlainText(), "**Fix**: restart it"); // plain, not rendered
            sheet->findChild<QPushButton *>("aiResultCopy")->click();
            EXPECT_EQ(QApplication::clipboard()->text(), "**Fix**: restart it");
        }
        EXPECT_FALSE(closed.isFinished());
        sheet->close();
        ASSERT_TRUE(async::waitFor(closed, 2000));
        QTest::qWait(20);
    }
}

} // namespace

} // namespace ai_command_help_test
