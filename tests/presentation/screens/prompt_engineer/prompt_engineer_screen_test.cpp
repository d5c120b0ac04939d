#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/models/saved_prompt.h"
#include "platform/preferences.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/screens/prompt_engineer/prompt_chip.h"
#include "presentation/screens/prompt_engineer/prompt_engineer_screen.h"
#include "presentation/screens/prompt_engineer/prompt_history.h"
#include "presentation/screens/prompt_engineer/prompt_history_sheet.h"
#include "presentation/screens/prompt_engineer/prompt_question_card.h"
#include "presentation/screens/prompt_engineer/prompt_ui.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/qt_printers.h"

namespace prompt_engineer_screen_test {

namespace {

const QString kGoalRequired = QStringLiteral("Describe what you want to build first.");

// A question round of two questions whose ids carry the request's number: a single-choice
// "r<n>a" and a multi-choice "r<n>b".
QString roundReply(int n, int readiness = 40) {
    const std::string id = "r" + std::to_string(n);
    const Json round = {{"readiness", readiness},
                        {"note", "note " + std::to_string(n)},
                        {"questions", Json::array({Json{{"id", id + "a"},
                                                        {"question", "Single " + std::to_string(n) + "?"},
                                                        {"why", "because"},
                                                        {"options", Json::array({"A", "B", "C"})}},
                                                   Json{{"id", id + "b"},
                                                        {"question", "Multi " + std::to_string(n) + "?"},
                                                        {"multi", true},
                                                        {"options", Json::array({Json{{"label", "X"}, {"hint", "ex"}}, "Y", "Z"})}}})}};
    return QString::fromStdString(round.dump());
}

QString promptReply(int n, const QString &title = "Kopi") {
    const Json p = {{"title", title.toStdString()},
                    {"prompt", "PROMPT " + std::to_string(n)},
                    {"system_prompt", ""},
                    {"breakdown", Json{{"role", "Barista"}, {"output_format", "Markdown"}}},
                    {"tips", Json::array({"Use it"})}};
    return QString::fromStdString(p.dump());
}

class PromptScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        AppStrings::setLanguage("en");
        ai = &registry->get<AiAssistantProvider>();
        testawait::await(ai->init(), 10000);
        testawait::await(ai->setActiveType(AiProviderType::groq), 10000);
        testawait::await(ai->updateConfig(ai->activeConfig().copyWith(QStringLiteral("gsk-test"))), 10000);
        testawait::await(registry->get<LocaleProvider>().setLanguage("en"), 10000);
        screen = new PromptEngineerScreen;
        screen->resize(900, 900);
        screen->show();
        testawait::await(screen->history().whenLoaded(), 5000);
    }
    void TearDown() override {
        delete screen;
        AppStoresTest::TearDown();
    }

    // Question requests get roundReply(n), generations promptReply(n), anything else (a test
    // run) "Ran: " + the prompt; n counts the requests of that kind.
    LoopbackHttpServer server{[this](const HttpExchange &r) {
        const QString user = userOf(r);
        const auto kind = aitest::kindOf(r).value_or(AiProviderType::groq);
        if (failNext) return HttpAnswer{500, R"({"error":{"message":"boom"}})"};
        if (user.startsWith("The user wants")) return aitest::answer(kind, roundReply(++rounds));
        if (user.startsWith("Write the final prompt")) return aitest::answer(kind, prompts.isEmpty() ? promptReply(++generated) : prompts.takeFirst());
        return aitest::answer(kind, "Ran: " + user);
    }};
    aitest::AiRoute route{server, 3000, 2000};

    static QString userOf(const HttpExchange &r) {
        return QString::fromStdString(aitest::bodyOf(r)["messages"].back()["content"].get<std::string>());
    }
    QStringList userMessages() const {
        QStringList out;
        for (const HttpExchange &r : server.requests()) out << userOf(r);
        return out;
    }

    template <typename T = QWidget> QList<T *> shown(const char *name) const {
        QList<T *> out;
        for (T *w : screen->findChildren<T *>(QString::fromLatin1(name)))
            if (w->isVisibleTo(screen)) out << w;
        return out;
    }
    template <typename T = QPushButton> T *one(const char *name) const {
        const auto list = shown<T>(name);
        EXPECT_EQ(list.size(), 1) << name;
        return list.isEmpty() ? nullptr : list.first();
    }
    // Presses a button and waits until the request it started has been taken.
    void press(const char *name) {
        QPushButton *b = one(name);
        ASSERT_TRUE(b && b->isEnabled()) << name;
        b->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->isBusy() && !screen->isTestRunning(); }, 10000)) << name;
    }
    void setGoal(const QString &text) { screen->goalField()->setPlainText(text); }
    QStringList headings() const {
        QStringList out;
        for (QLabel *l : shown<QLabel>("peRoundHeading")) out << l->text();
        return out;
    }
    PromptQuestionCard *card(const QString &id, int nth = 0) const {
        int seen = 0;
        for (PromptQuestionCard *c : screen->cards())
            if (c->question().id == id && seen++ == nth) return c;
        return nullptr;
    }
    static PromptChip *chip(PromptQuestionCard *card, const QString &label) {
        for (PromptChip *c : card->chips())
            if (c->text() == label) return c;
        return nullptr;
    }
    QString errorShown() const {
        const auto boxes = shown<QWidget>("peError");
        return boxes.isEmpty() ? QString() : boxes.first()->findChild<QLabel *>("peErrorText")->text();
    }

    AiAssistantProvider *ai = nullptr;
    PromptEngineerScreen *screen = nullptr;
    int rounds = 0;
    int generated = 0;
    QStringList prompts; // generation answers to give before promptReply()
    bool failNext = false;
};

TEST_F(PromptScreenTest, IsTheRegisteredTool) {
    std::unique_ptr<QWidget> made(ToolScreens::create("prompt_engineer", {}));
    EXPECT_NE(dynamic_cast<PromptEngineerScreen *>(made.get()), nullptr);
    EXPECT_EQ(one<QLabel>("peTitle")->text(), "Prompt Engineer");
    EXPECT_EQ(screen->goalField()->placeholderText(),
              "Example: an employee attendance API in Laravel with photo & location, plus a monthly report per division.");
    EXPECT_EQ(shown<PromptChip>("peCategoryChip").size(), 8);
    EXPECT_EQ(shown<PromptChip>("peTargetChip").size(), 6);
    EXPECT_EQ(shown<PromptChip>("peLanguageChip").size(), 3);
    EXPECT_EQ(shown<PromptChip>("peDetailChip").size(), 3);
    // The "&" is escaped once: the button shows "Analyze & Ask", not "Analyze && Ask".
    EXPECT_EQ(one("peAnalyze")->text(), "Analyze && Ask");
}

TEST_F(PromptScreenTest, ABlankGoalStopsBothActionsBeforeAnyRequest) {
    setGoal("   \n  ");
    for (const char *button : {"peAnalyze", "peSkip"}) {
        one(button)->click();
        EXPECT_EQ(errorShown(), kGoalRequired) << button;
        EXPECT_FALSE(screen->isBusy());
        one("peErrorClose")->click();
        EXPECT_EQ(errorShown(), "");
    }
    EXPECT_EQ(screen->wizard().step, PromptWizard::brief);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PromptScreenTest, RoundHeadingsAndTheAskMoreLimit) {
    setGoal("API absensi");
    press("peAnalyze");
    EXPECT_EQ(screen->wizard().step, PromptWizard::questions);
    EXPECT_EQ(screen->cards().size(), 2);
    EXPECT_TRUE(headings().isEmpty());

    press("peDeepen");
    EXPECT_EQ(headings(), (QStringList{"Round 1", "Round 2"}));
    press("peDeepen");
    press("peDeepen");
    EXPECT_EQ(screen->wizard().rounds.size(), 4);
    EXPECT_TRUE(shown<QPushButton>("peDeepen").isEmpty());

    // Back to the brief, the analyse button still asks for a fifth round.
    one("peBackBrief")->click();
    EXPECT_EQ(screen->wizard().step, PromptWizard::brief);
    EXPECT_EQ(screen->goalField()->toPlainText(), "API absensi");
    press("peAnalyze");
    EXPECT_EQ(screen->wizard().rounds.size(), 5);
    EXPECT_EQ(screen->cards().size(), 10);
    const QStringList sent = userMessages();
    ASSERT_EQ(sent.size(), 5);
    EXPECT_TRUE(sent[0].contains("(round 0):") && sent[0].contains("Ask the first batch"));
    EXPECT_TRUE(sent[4].contains("(round 4):") && sent[4].contains("Ask the next batch"));
}

TEST_F(PromptScreenTest, OptionsCustomTextsAndSharedIds) {
    setGoal("API absensi");
    press("peAnalyze");
    PromptQuestionCard *single = card("r1a");
    PromptQuestionCard *multi = card("r1b");
    ASSERT_TRUE(single && multi);
    EXPECT_TRUE(multi->findChild<QLabel *>("peMultiBadge"));
    EXPECT_FALSE(single->findChild<QLabel *>("peMultiBadge"));
    EXPECT_EQ(chip(multi, "X")->hint(), "ex");
    EXPECT_EQ(chip(multi, "X")->hintTimer()->interval(), 400);

    struct Tap {
        PromptQuestionCard *card;
        const char *label;
        QStringList selected;
        bool answered;
    };
    for (const Tap &t : std::vector<Tap>{{single, "A", {"A"}, true},
                                         {single, "B", {"B"}, true},
                                         {single, "B", {}, false},
                                         {multi, "Z", {"Z"}, true},
                                         {multi, "X", {"Z", "X"}, true},
                                         {multi, "Z", {"X"}, true}}) {
        chip(t.card, t.label)->click();
        const PromptAnswer *a = screen->wizard().answerFor(t.card->question().id);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->selected, t.selected) << t.label;
        EXPECT_EQ(t.card->looksAnswered(), t.answered) << t.label;
        for (PromptChip *c : t.card->chips()) EXPECT_EQ(c->isSelected(), t.selected.contains(c->text())) << t.label;
    }

    // Blanks only keep the card open and the answer out of the request.
    QTest::keyClicks(single->customField(), "   ");
    EXPECT_FALSE(single->looksAnswered());
    EXPECT_EQ(screen->wizard().answerFor("r1a")->custom, "   ");

    // A later question with the same id shares the answer and the text.
    server.setHandler([](const HttpExchange &) {
        return aitest::answer(AiProviderType::groq,
                              R"({"readiness":60,"questions":[{"id":"r1b","question":"Multi again?","options":["X","Y"]}]})");
    });
    press("peDeepen");
    PromptQuestionCard *again = card("r1b", 1);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->looksAnswered());
    EXPECT_TRUE(chip(again, "X")->isSelected());
    QTest::keyClicks(card("r1b")->customField(), "tambahan");
    EXPECT_EQ(again->customField()->text(), "tambahan");
    EXPECT_EQ(screen->wizard().answerList().size(), 2);
    EXPECT_EQ(screen->wizard().answerFor("r1b")->display(), "X · tambahan");
    EXPECT_TRUE(userMessages().last().contains("(round 1):\n- Multi 1?\n  → X\n\nAsk")) << userMessages().last().toStdString();
}

TEST_F(PromptScreenTest, ReadinessOfTheLatestRound) {
    for (const auto &[value, color] : std::vector<std::pair<int, QColor>>{
             {100, QColor(0x16A34A)}, {75, QColor(0x16A34A)}, {74, QColor(0xF59E0B)}, {45, QColor(0xF59E0B)}, {44, AppTheme::colors().error}, {0, AppTheme::colors().error}})
        EXPECT_EQ(PromptUi::readinessColor(value), color) << value;

    setGoal("API absensi");
    int n = 0;
    server.setHandler([&n](const HttpExchange &) {
        ++n;
        return aitest::answer(AiProviderType::groq, roundReply(n, n == 1 ? 44 : 75));
    });
    press("peAnalyze");
    EXPECT_EQ(one<QLabel>("peReadinessValue")->text(), "44%");
    EXPECT_EQ(one<QWidget>("peReadiness")->property("tone").value<QColor>(), AppTheme::colors().error);
    EXPECT_EQ(one<QLabel>("peRoundNote")->text(), "note 1");
    press("peDeepen");
    EXPECT_EQ(one<QLabel>("peReadinessValue")->text(), "75%");
    EXPECT_EQ(one<QWidget>("peReadiness")->property("tone").value<QColor>(), QColor(0x16A34A));
}

TEST_F(PromptScreenTest, AFailedRoundKeepsTheWizardAsItWas) {
    setGoal("API absensi");
    press("peAnalyze");
    chip(card("r1a"), "C")->click();
    QTest::keyClicks(card("r1b")->customField(), "mine");
    failNext = true;
    press("peDeepen");
    EXPECT_EQ(errorShown(), "Exception: [Groq 500] boom");
    EXPECT_EQ(screen->wizard().step, PromptWizard::questions);
    EXPECT_EQ(screen->wizard().rounds.size(), 1);
    EXPECT_EQ(screen->wizard().answerFor("r1a")->selected, QStringList{"C"});
    EXPECT_EQ(card("r1b")->customField()->text(), "mine");
    EXPECT_TRUE(one("peDeepen")->isEnabled());

    // With no key at all, the AI service's own text form.
    failNext = false;
    testawait::await(ai->updateConfig(ai->activeConfig().copyWith(QString())), 10000);
    press("peGenerate");
    EXPECT_EQ(errorShown(), "Exception: API Key belum diset. Silakan atur di Settings → AI Assistant.");
    EXPECT_EQ(screen->wizard().step, PromptWizard::questions);
}

TEST_F(PromptScreenTest, ResultRefineAndStartOver) {
    setGoal("Landing page kopi");
    shown<PromptChip>("peCategoryChip").last()->click();
    EXPECT_EQ(screen->wizard().category, PromptCategory::marketing);
    press("peSkip");
    EXPECT_EQ(screen->wizard().step, PromptWizard::result);
    EXPECT_EQ(one<QLabel>("peResultTitle")->text(), "Kopi");
    EXPECT_EQ(one<QLabel>("pePromptText")->text(), "PROMPT 1");
    EXPECT_EQ(shown<QWidget>("pePromptBox").size(), 1); // no system prompt
    QStringList parts;
    for (QLabel *l : shown<QLabel>("peBreakdownName")) parts << l->text();
    EXPECT_EQ(parts, (QStringList{"role", "output format"}));
    EXPECT_EQ(one<QLabel>("peTip")->text(), "• Use it");
    EXPECT_TRUE(userMessages().first().contains("(the user skipped the clarifying questions"));

    EXPECT_EQ(screen->refineField()->placeholderText(), "e.g. make it shorter, add a JSON output example…");
    screen->refineField()->setText("shorter");
    press("peRefineSend");
    EXPECT_TRUE(userMessages().last().contains("previous prompt:\n\"\"\"\nPROMPT 1\n\"\"\"\nApply this correction: shorter\n"));
    EXPECT_EQ(one<QLabel>("pePromptText")->text(), "PROMPT 2");
    EXPECT_EQ(screen->refineField()->text(), "");
    EXPECT_EQ(screen->wizard().step, PromptWizard::result);

    // A failed refinement keeps the prompt and the correction.
    screen->refineField()->setText("keep me");
    failNext = true;
    press("peRefineSend");
    EXPECT_EQ(errorShown(), "Exception: [Groq 500] boom");
    EXPECT_EQ(one<QLabel>("pePromptText")->text(), "PROMPT 2");
    EXPECT_EQ(screen->refineField()->text(), "keep me");
    failNext = false;

    one("peRestart")->click();
    EXPECT_EQ(screen->wizard().step, PromptWizard::brief);
    EXPECT_FALSE(screen->wizard().generated.has_value());
    EXPECT_EQ(errorShown(), "");
    EXPECT_EQ(screen->goalField()->toPlainText(), "Landing page kopi");
    EXPECT_EQ(screen->wizard().category, PromptCategory::marketing);
    EXPECT_TRUE(shown<PromptChip>("peCategoryChip").last()->isSelected());
    EXPECT_EQ(screen->refineField()->text(), "keep me");
}

TEST_F(PromptScreenTest, TestRunCopyAndLength) {
    setGoal("Landing page kopi");
    prompts = {R"({"title":"","prompt":"a😀","system_prompt":"Be terse."})"};
    press("peSkip");
    QStringList lengths;
    for (QLabel *l : shown<QLabel>("pePromptLength")) lengths << l->text();
    EXPECT_EQ(lengths, (QStringList{"3 chars", "9 chars"}));
    EXPECT_TRUE(shown<QLabel>("peResultTitle").isEmpty());

    one("peTryRun")->click();
    EXPECT_TRUE(screen->isTestRunning());
    EXPECT_EQ(one<QLabel>("peTryRunText")->text(), "Running…");
    EXPECT_FALSE(one("peTryRun")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->isTestRunning(); }, 10000));
    EXPECT_EQ(one<QLabel>("peTestOutput")->text(), "Ran: a😀");
    EXPECT_EQ(one<QLabel>("peTryRunText")->text(), "Test run");

    testawait::await(ai->updateConfig(ai->activeConfig().copyWith(QString())), 10000);
    press("peTryRun");
    EXPECT_EQ(one<QLabel>("peTestOutput")->text(),
              "⚠️ Exception: API Key belum diset. Silakan atur di Settings → AI Assistant.");

    one("peCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "a😀");
    EXPECT_EQ(FloatingMessage::current(screen), "Prompt copied to clipboard");
}

TEST_F(PromptScreenTest, SaveOpenAndDeleteThroughTheHistory) {
    setGoal("  Line one\nline two  ");
    prompts = {R"({"title":"","prompt":"Untitled prompt"})"};
    press("peSkip");
    press("peSave");
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen->history().prompts().size() == 1; }, 5000));
    EXPECT_EQ(FloatingMessage::current(screen), "Prompt saved to history");
    press("peSave");
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen->history().prompts().size() == 2; }, 5000));
    const SavedPrompt first = screen->history().prompts().first();
    EXPECT_EQ(first.title, "Line one");
    EXPECT_EQ(first.goal, "Line one\nline two");
    EXPECT_NE(screen->history().prompts()[0].id, screen->history().prompts()[1].id);

    // A prompt with an empty goal, opened and refined: nothing is sent.
    SavedPrompt blank;
    blank.id = "blank";
    blank.title = "Blank goal";
    blank.prompt = "Kept";
    blank.createdAt = QDateTime::currentDateTime();
    testawait::await(screen->history().add(blank), 5000);

    one<QPushButton>("peHistory")->click();
    auto *sheet = qobject_cast<PromptHistorySheet *>(screen->historySheet());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rows().size(), 3);
    const int before = int(server.requests().size());
    QTest::mouseClick(sheet->rows().first(), Qt::LeftButton, {}, QPoint(20, 10));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !screen->historySheet(); }, 5000));
    EXPECT_EQ(screen->wizard().generated->prompt, "Kept");
    EXPECT_TRUE(screen->wizard().generated->breakdown.isEmpty());
    EXPECT_TRUE(shown<QLabel>("peBreakdownName").isEmpty());
    EXPECT_EQ(screen->goalField()->toPlainText(), "");
    one("peRefineSend")->click();
    EXPECT_EQ(errorShown(), kGoalRequired);
    EXPECT_EQ(int(server.requests().size()), before);

    // Delete without asking; the open sheet follows.
    sheet = qobject_cast<PromptHistorySheet *>(screen->_openHistory());
    for (int left = 3; left > 0; --left) {
        ASSERT_EQ(sheet->rows().size(), left);
        sheet->rows().first()->findChild<QPushButton *>("peHistoryDelete")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->rows().size() == left - 1; }, 5000));
    }
    EXPECT_TRUE(sheet->findChild<QLabel *>("peNoHistory"));
    EXPECT_EQ(Preferences::instance().getString("prompt_engineer_history").value_or(""), "[]");
}

TEST_F(PromptScreenTest, AFailedSaveSaysWhyAndKeepsThePrompt) {
    setGoal("Landing page kopi");
    press("peSkip");
    QFile blocker(m_prefsDir.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setInstanceFile(m_prefsDir.filePath("plain-file/prefs.ini"));
    testawait::await(screen->_save(), 5000);
    EXPECT_EQ(FloatingMessage::current(screen), "Data gagal disimpan: file preferensi tidak bisa ditulis");
    EXPECT_EQ(screen->history().prompts().size(), 1);
    EXPECT_EQ(one<QLabel>("pePromptText")->text(), "PROMPT 1");
}

// A brief typed and saved from a close question: with a generated prompt it goes to the
// history with it; without one it is kept and the next screen opens with it.
TEST_F(PromptScreenTest, ABriefSavedOnCloseIsKept) {
    const struct {
        const char *name;
        bool generate;
    } cases[] = {{"brief only", false}, {"with its prompt", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Preferences::instance().remove(PromptEngineerScreen::kBriefDraftKey);
        delete screen;
        screen = new PromptEngineerScreen;
        screen->show();
        EXPECT_FALSE(screen->hasUnsavedChanges()) << "nothing typed yet";
        const QString goal = QStringLiteral("Landing page %1").arg(c.name);
        setGoal(goal);
        if (c.generate) press("peSkip");
        ASSERT_TRUE(screen->hasUnsavedChanges());
        EXPECT_TRUE(screen->unsavedSummary().contains("Landing page")) << screen->unsavedSummary().toStdString();
        EXPECT_TRUE(testawait::await(screen->saveUnsavedChanges(), 5000));
        EXPECT_FALSE(screen->hasUnsavedChanges());
        bool inHistory = false;
        for (const SavedPrompt &p : screen->history().prompts()) inHistory |= p.goal == goal;
        EXPECT_EQ(inHistory, c.generate);

        delete screen;
        screen = new PromptEngineerScreen;
        EXPECT_EQ(screen->goalField()->toPlainText(), c.generate ? QString() : goal);
        EXPECT_FALSE(screen->hasUnsavedChanges()) << "what came back is kept already";
    }
}

TEST_F(PromptScreenTest, ModelButtonFollowsTheStore) {
    testawait::await(ai->updateConfig(ai->activeConfig().copyWith(std::nullopt, QStringLiteral("meta-llama/llama-4-scout-17b-16e-instruct"))), 10000);
    EXPECT_EQ(one<QLabel>("peModelLabel")->text(), "llama-4-scout-17b-16e-instruct");
    EXPECT_EQ(one("peModel")->toolTip(), "meta-llama/llama-4-scout-17b-16e-instruct");
    screen->chooseModel("llama-3.3-70b-versatile");
    ASSERT_TRUE(QTest::qWaitFor([this] { return ai->activeConfig().model == "llama-3.3-70b-versatile"; }, 5000));
    EXPECT_EQ(one<QLabel>("peModelLabel")->text(), "llama-3.3-70b-versatile");
    EXPECT_EQ(ai->activeType(), AiProviderType::groq);
}

TEST_F(PromptScreenTest, CancelDropsTheRunningRound) {
    server.setHandler([](const HttpExchange &r) {
        HttpAnswer a = aitest::answer(*aitest::kindOf(r), roundReply(1));
        a.delayMs = 300;
        return a;
    });
    setGoal("API absensi");
    auto asked = screen->_askRound();
    ASSERT_TRUE(screen->isBusy());
    EXPECT_EQ(one<QLabel>("peBusyText")->text(), "Writing questions…");
    one("peBusyCancel")->click();
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(one("peAnalyze")->isEnabled());
    ASSERT_TRUE(async::waitFor(asked, 5000));
    EXPECT_EQ(screen->wizard().step, PromptWizard::brief);
    EXPECT_TRUE(screen->wizard().rounds.isEmpty());
}

TEST_F(PromptScreenTest, AnAnswerAfterTheScreenIsGoneIsDropped) {
    server.setHandler([](const HttpExchange &r) {
        HttpAnswer a = aitest::answer(*aitest::kindOf(r), roundReply(1));
        a.delayMs = 300;
        return a;
    });
    setGoal("API absensi");
    auto asked = screen->_askRound();
    EXPECT_TRUE(screen->isBusy());
    delete screen;
    screen = nullptr;
    QTest::qWait(600); // the answer arrives and finds nothing to change
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace

} // namespace prompt_engineer_screen_test
