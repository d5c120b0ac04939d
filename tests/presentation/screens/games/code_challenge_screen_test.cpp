#include "presentation/screens/games/code_challenge_screen.h"

#include "core/theme/app_theme.h"
#include "platform/haptics.h"
#include "platform/preferences.h"
#include "presentation/screens/games/quiz_game_parts.h"
#include "presentation/widgets/kit/scale_entrance.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace code_challenge_screen_test {

using code_challenge::_challenges;

// ---------------------------------------------------------------------------------------------
// Content.

struct QuestionRow {
    const char *title, *difficulty, *category;
    int answerIndex;
    const char *rightOption; // as the table quotes it, or null where it describes it
};

const QuestionRow kQuestionRows[] = {
    {"Reverse a String", "Easy", "String", 1, "\"olleh\""},
    {"FizzBuzz Output", "Easy", "Logic", 2, "FizzBuzz"},
    {"Array Max", "Easy", "Array", 1, "max(arr)"},
    {"SQL COUNT vs SUM", "Easy", "SQL", 1, "SELECT COUNT(*) FROM orders"},
    {"Palindrome Check", "Medium", "String", 1, "True"},
    {"Big O Notation", "Medium", "Algorithm", 2, "O(log n)"},
    {"SQL JOIN Types", "Medium", "SQL", 2, "LEFT JOIN"},
    {"Closure in JS", "Medium", "JavaScript", 2, "1, 2"},
    {"Stack Overflow", "Hard", "Recursion", 1, "Tidak ada base case (n == 0)"},
    {"Index Optimization", "Hard", "Database", 2, nullptr},
    {"Race Condition", "Hard", "Concurrency", 2, "Race condition: cek & kurang tidak atomik"},
    {"Deadlock Prevention", "Hard", "Database", 2, "Tambah lebih banyak index"},
};

TEST(CodeChallengeContent, TheTableOfQuestions) {
    ASSERT_EQ(_challenges().size(), std::size(kQuestionRows));
    for (size_t i = 0; i < std::size(kQuestionRows); ++i) {
        const QuestionRow &row = kQuestionRows[i];
        const auto &q = _challenges().at(qsizetype(i));
        SCOPED_TRACE(row.title);
        EXPECT_EQ(q.title, row.title);
        EXPECT_EQ(q.difficulty, row.difficulty);
        EXPECT_EQ(q.category, row.category);
        ASSERT_EQ(q.options.size(), 4);
        ASSERT_EQ(q.answerIndex, row.answerIndex);
        if (row.rightOption) {
            EXPECT_EQ(q.options.at(q.answerIndex), QString::fromUtf8(row.rightOption));
        }
        EXPECT_EQ(QSet<QString>(q.options.begin(), q.options.end()).size(), 4) << "options repeat";
        EXPECT_FALSE(q.question.isEmpty());
        EXPECT_FALSE(q.code.isEmpty());
        EXPECT_FALSE(q.explanation.isEmpty());
    }
    // Question 10: the equality test on the one indexed column.
    const QString index = _challenges().at(9).options.at(2);
    EXPECT_TRUE(index.contains("WHERE email = '")) << index.toStdString();
}

TEST(CodeChallengeContent, QuestionsThreeAndNineWhole) {
    const auto &three = _challenges().at(2);
    EXPECT_EQ(three.question, "Fungsi mana yang benar untuk mencari nilai maksimum array?");
    EXPECT_EQ(three.code, "arr = [3, 1, 4, 1, 5, 9, 2, 6]");
    EXPECT_EQ(three.options, QStringList({"arr.sort()[0]", "max(arr)", "arr[-1]", "arr.max()"}));
    EXPECT_EQ(three.explanation, "max(arr) adalah built-in Python untuk mencari nilai terbesar. arr.sort()[0] memberi minimum, arr[-1] "
                                 "tidak reliable tanpa sort.");
    const auto &nine = _challenges().at(8);
    EXPECT_EQ(nine.question, "Fungsi berikut akan menyebabkan Stack Overflow. Mengapa?");
    EXPECT_EQ(nine.code, "def factorial(n):\n    return n * factorial(n - 1)\n\nfactorial(5)");
    EXPECT_EQ(nine.options, QStringList({"n - 1 seharusnya n + 1", "Tidak ada base case (n == 0)", "Harus menggunakan loop",
                                         "Python tidak support rekursi"}));
    EXPECT_EQ(nine.explanation, "Rekursi tanpa base case akan memanggil diri sendiri tanpa henti. Seharusnya ada: if n == 0: return 1 di "
                                "awal fungsi.");
}

// ---------------------------------------------------------------------------------------------
// The screen in a small offscreen host.

class CodeChallengeScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        AppTheme::apply(false);
        Haptics::setBackendForTesting(&haptics);
    }
    void TearDown() override { Haptics::setBackendForTesting(nullptr); }
    std::unique_ptr<CodeChallengeScreen> open(int tickMs = 60000) {
        auto s = std::make_unique<CodeChallengeScreen>();
        s->state().setTickIntervalForTesting(tickMs);
        s->state()._startTimer();
        s->resize(1280, 860);
        s->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s.get()));
        QCoreApplication::processEvents();
        return s;
    }
    template <typename T> static T *child(QWidget &s, const char *name) { return s.findChild<T *>(name); }
    static QString text(QWidget &s, const char *name) {
        auto *l = child<QLabel>(s, name);
        return l ? l->text() : QString("<none>");
    }
    static void answer(CodeChallengeScreen &s, int option) {
        s.state().selectOption(option);
        s.state()._submit();
    }
    Haptics::CountingBackend haptics;
};

TEST_F(CodeChallengeScreenTest, ScoringAndItsLabel) {
    const struct {
        const char *name;
        int question, streak, elapsed;
        int points;
        const char *label;
    } rows[] = {
        {"easy, before the first tick", 0, 0, 0, 250, "+250pts"},
        {"hard after 20 ticks at streak 2", 8, 2, 20, 300, "+220pts"},
        {"after 10 ticks the time part is whole", 0, 0, 10, 250, "+250pts"},
        {"after 11 ticks", 0, 0, 11, 247, "+247pts"},
        {"medium after 59 ticks", 4, 0, 59, 128, "+103pts"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto s = open();
        auto &st = s->state();
        st._questionIndex = row.question;
        emit st.changed();
        st._streak = row.streak;
        st._elapsed = row.elapsed;
        answer(*s, st.challenge().answerIndex);
        EXPECT_EQ(st._score, row.points);
        EXPECT_EQ(text(*s, "codeChallengeVerdict"), QString::fromUtf8("🎉 Correct! ") + row.label);
    }
    // 150 after 10 ticks, 147 after 11: the time part alone.
    auto s = open();
    s->state()._elapsed = 11;
    answer(*s, s->state().challenge().answerIndex);
    EXPECT_EQ(s->state().lastShownPoints - 100, 147);
}

TEST_F(CodeChallengeScreenTest, OptionsAsJudged) {
    enum Pick { none, right, wrong };
    const struct {
        const char *name;
        Pick pick;
        bool timedOut;
        const char *rightCircle, *otherCircle; // option A is a wrong option on question 1
        QColor otherText;
    } rows[] = {
        {"time-out on the right option", right, true, "✓", "A", QColor()},
        {"time-out with nothing picked", none, true, "✓", "A", QColor()},
        {"a wrong pick", wrong, false, "✓", "✗", QuizGame::kRed},
        {"a right pick", right, false, "✓", "A", QColor()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto s = open();
        auto &st = s->state();
        const int answerAt = st.challenge().answerIndex;
        if (row.pick == right) st.selectOption(answerAt);
        if (row.pick == wrong) st.selectOption(0);
        st._submit(row.timedOut);
        const auto options = s->options();
        EXPECT_EQ(options.at(answerAt)->look().circleText, QString::fromUtf8(row.rightCircle));
        EXPECT_EQ(options.at(answerAt)->look().text, QuizGame::kGreen);
        EXPECT_EQ(options.at(0)->look().circleText, QString::fromUtf8(row.otherCircle));
        EXPECT_EQ(options.at(0)->look().text == QuizGame::kRed, row.otherText.isValid());
        EXPECT_EQ(text(*s, "codeChallengeVerdict").startsWith(QString::fromUtf8("🎉")), row.pick == right && !row.timedOut);
    }
}

TEST_F(CodeChallengeScreenTest, SubmitWaitsForAPickAndAPickMoves) {
    auto s = open();
    auto *submit = child<QPushButton>(*s, "codeChallengeSubmit");
    ASSERT_NE(submit, nullptr);
    EXPECT_FALSE(submit->isEnabled());
    QTest::mouseClick(s->options().at(3), Qt::LeftButton);
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_EQ(s->options().at(3)->look().circleColor, AppTheme::colors().primary);
    QTest::mouseClick(s->options().at(0), Qt::LeftButton);
    EXPECT_EQ(s->state()._selectedOption, 0);
    EXPECT_NE(s->options().at(3)->look().circleColor, AppTheme::colors().primary);
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_TRUE(s->state()._answered);
    QTest::mouseClick(s->options().at(1), Qt::LeftButton); // judged: no reaction
    EXPECT_EQ(s->state()._selectedOption, 0);
}

TEST_F(CodeChallengeScreenTest, TheStreakChipAndTheBounce) {
    auto s = open();
    auto &st = s->state();
    auto *chip = child<QLabel>(*s, "codeChallengeStreak");
    ASSERT_NE(chip, nullptr);
    EXPECT_FALSE(chip->isVisible());
    // A first judgement that is wrong shows the panel at 80 %.
    answer(*s, 0);
    EXPECT_FALSE(chip->isVisible());
    EXPECT_DOUBLE_EQ(st.bounceScale(), 0.8);
    EXPECT_TRUE(s->panelCover()->isVisible());
    EXPECT_DOUBLE_EQ(s->panelCover()->scale(), 0.8);
    EXPECT_EQ(haptics.count(Haptics::Tap::heavy), 1);

    st.retry();
    EXPECT_FALSE(s->panelCover()->isVisible());
    answer(*s, st.challenge().answerIndex);
    EXPECT_TRUE(chip->isVisible());
    EXPECT_EQ(chip->text(), QString::fromUtf8("🔥 1"));
    EXPECT_EQ(haptics.count(Haptics::Tap::light), 1);
    EXPECT_EQ(st._bounceCtrl.state(), QAbstractAnimation::Running);
    EXPECT_TRUE(s->panelCover()->running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return st._bounceCtrl.state() != QAbstractAnimation::Running; }, 3000));
    EXPECT_DOUBLE_EQ(st.bounceScale(), 1.0);

    // After a right answer a wrong one leaves the panel at full size, and the chip goes.
    st._next();
    answer(*s, (st.challenge().answerIndex + 1) % 4);
    EXPECT_FALSE(chip->isVisible());
    EXPECT_FALSE(s->panelCover()->isVisible());
    EXPECT_EQ(haptics.total(), 3);
}

TEST_F(CodeChallengeScreenTest, RetryNextAndRestart) {
    auto s = open();
    auto &st = s->state();
    answer(*s, st.challenge().answerIndex);
    QTest::mouseClick(child<QPushButton>(*s, "codeChallengeRetry"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(st._answered);
    EXPECT_EQ(st._score, 250);
    EXPECT_EQ(st._streak, 1);
    answer(*s, st.challenge().answerIndex);
    EXPECT_EQ(st._score, 250 + 265);
    for (int i = 0; i < 11; ++i) {
        ASSERT_NE(child<QPushButton>(*s, "codeChallengeNext"), nullptr) << i;
        QTest::mouseClick(child<QPushButton>(*s, "codeChallengeNext"), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(text(*s, "codeChallengeProgress"), QString::number(i + 2) + " / 12");
        answer(*s, st.challenge().answerIndex);
    }
    EXPECT_EQ(child<QPushButton>(*s, "codeChallengeNext"), nullptr);
    const int best = Preferences::instance().getInt(_CodeChallengeScreenState::kBestKey, 0);
    EXPECT_EQ(best, st._score);
    QTest::mouseClick(child<QPushButton>(*s, "codeChallengePlayAgain"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(*s, "codeChallengeProgress"), "1 / 12");
    EXPECT_EQ(text(*s, "codeChallengeScore"), QString::fromUtf8("⭐ 0"));
    EXPECT_EQ(st._streak, 0);
    EXPECT_EQ(Preferences::instance().getInt(_CodeChallengeScreenState::kBestKey, 0), best);
}

TEST_F(CodeChallengeScreenTest, ABestIsStoredOnlyAboveTheHeldValue) {
    const struct {
        const char *name;
        std::optional<int> stored;
        int expected;
    } rows[] = {{"missing", std::nullopt, 250}, {"equal", 250, 250}, {"above", 700, 700}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Preferences::instance().remove(_CodeChallengeScreenState::kBestKey);
        if (row.stored) Preferences::instance().setInt(_CodeChallengeScreenState::kBestKey, *row.stored);
        auto s = open();
        answer(*s, s->state().challenge().answerIndex);
        EXPECT_EQ(Preferences::instance().getInt(_CodeChallengeScreenState::kBestKey, -1), row.expected);
    }
}

TEST_F(CodeChallengeScreenTest, TheRingAndTheDifficultyColours) {
    auto s = open();
    auto &st = s->state();
    const struct {
        int elapsed;
        const char *text;
        QColor color;
    } rows[] = {{0, "60s", QuizGame::kGreen}, {29, "31s", QuizGame::kGreen}, {30, "30s", QuizGame::kAmber},
                {49, "11s", QuizGame::kAmber}, {50, "10s", QuizGame::kRed}};
    for (const auto &row : rows) {
        st._elapsed = row.elapsed;
        emit st.changed();
        EXPECT_EQ(s->ring()->text(), row.text);
        EXPECT_EQ(s->ring()->color(), row.color) << row.elapsed;
    }
    const QColor byQuestion[] = {QuizGame::kGreen, QuizGame::kAmber, QuizGame::kRed};
    for (int q = 0; q < 12; ++q) {
        st._questionIndex = q;
        EXPECT_EQ(st._diffColor(), byQuestion[q / 4]) << q;
    }
}

TEST_F(CodeChallengeScreenTest, TimersJudgeOnceAndStopWithTheScreen) {
    auto s = open(5);
    auto &st = s->state();
    st.selectOption(st.challenge().answerIndex);
    st._elapsed = 59;
    ASSERT_TRUE(QTest::qWaitFor([&] { return st._answered; }, 5000));
    st._submit();
    EXPECT_FALSE(st._lastCorrect);
    EXPECT_EQ(st._score, 0);
    EXPECT_EQ(haptics.total(), 1);
    EXPECT_EQ(s->ring()->text(), "0s");

    auto t = open(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->state()._elapsed >= 1; }, 5000));
    t->close();
    const int elapsed = t->state()._elapsed;
    QTest::qWait(40);
    EXPECT_EQ(t->state()._elapsed, elapsed);
}

// Light and dark: playing with a pick, judged right, judged wrong (WF_SCREENSHOT=/tmp/x.png).
TEST_F(CodeChallengeScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        auto s = open();
        auto &st = s->state();
        st._questionIndex = 5;
        st._streak = 2;
        st._score = 540;
        st._elapsed = 34;
        st.selectOption(1);
        QTest::qWait(300);
        shotfolder::save(*s, "codechal-playing-" + tone);
        st.selectOption(st.challenge().answerIndex);
        st._submit();
        QTest::qWait(500);
        shotfolder::save(*s, "codechal-right-" + tone);
        st._next();
        st._elapsed = 52;
        st.selectOption(0);
        st._submit();
        QTest::qWait(400);
        shotfolder::save(*s, "codechal-wrong-" + tone);
    }
    AppTheme::apply(false);
}

} // namespace code_challenge_screen_test
