#include "presentation/screens/games/bug_hunt_screen.h"

#include "core/theme/app_theme.h"
#include "platform/haptics.h"
#include "platform/preferences.h"
#include "presentation/screens/games/quiz_game_parts.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace bug_hunt_screen_test {

// ---------------------------------------------------------------------------------------------
// Content.

struct LevelRow {
    const char *title, *language, *category, *bugType;
    int lineCount;
    int bugLineNumber;   // 1-based, as the screen shows it
    const char *quoted;  // the buggy line as the table quotes it, or null where it describes it
};

const LevelRow kLevelRows[] = {
    {"Off By One", "Python", "Logic Error", "Off-by-one", 6, 3, "    for i in range(len(arr) + 1):"},
    {"Null Pointer", "JavaScript", "Runtime Error", "Null/Undefined", 6, 2, "  return user.profile.name;"},
    {"Wrong Operator", "Python", "Logic Error", "Wrong Operator", 7, 5, "    if age = 18:"},
    {"SQL Injection", "Python", "Security", "SQL Injection", 5, 2, nullptr},
    {"Infinite Loop", "JavaScript", "Logic Error", "Infinite Loop", 6, 4, "    n = n + 1;"},
    {"Integer Division", "Python", "Logic Error", "Precision Error", 8, 8, "result = average([])"},
    {"Race Condition", "JavaScript", "Concurrency", "Race Condition", 9, 6, "  counter = current + 1;"},
    {"Wrong Return", "Python", "Logic Error", "Logic Error", 6, 4, "        if s[i] != s[len(s) - i]:"},
    {"Mutable Default", "Python", "Runtime Error", "Mutable Default Arg", 6, 1, "def add_item(item, lst=[]):"},
    {"Missing await", "JavaScript", "Async Error", "Missing await", 5, 2, nullptr},
};

TEST(BugHuntContent, TheTableOfLevels) {
    ASSERT_EQ(_levels().size(), std::size(kLevelRows));
    for (size_t i = 0; i < std::size(kLevelRows); ++i) {
        const LevelRow &row = kLevelRows[i];
        const _BugLevel &level = _levels().at(qsizetype(i));
        SCOPED_TRACE(row.title);
        EXPECT_EQ(level.title, row.title);
        EXPECT_EQ(level.language, row.language);
        EXPECT_EQ(level.category, row.category);
        EXPECT_EQ(level.bugType, row.bugType);
        ASSERT_EQ(level.lines.size(), row.lineCount);
        ASSERT_EQ(level.bugLine, row.bugLineNumber - 1);
        if (row.quoted) {
            EXPECT_EQ(level.lines.at(level.bugLine), QString::fromUtf8(row.quoted));
        }
        EXPECT_FALSE(level.explanation.trimmed().isEmpty());
    }
    // The two described lines: the user name pasted into the SELECT, fetch without await.
    const QString sql = _levels().at(3).lines.at(1);
    EXPECT_TRUE(sql.contains("SELECT") && sql.contains("+ username +")) << sql.toStdString();
    const QString fetch = _levels().at(9).lines.at(1);
    EXPECT_TRUE(fetch.contains("fetch(") && !fetch.contains("await")) << fetch.toStdString();
}

TEST(BugHuntContent, LevelsOneAndFiveWhole) {
    const _BugLevel &one = _levels().at(0);
    EXPECT_EQ(one.lines, QStringList({"def find_max(arr):", "    max_val = arr[0]", "    for i in range(len(arr) + 1):",
                                      "        if arr[i] > max_val:", "            max_val = arr[i]", "    return max_val"}));
    EXPECT_EQ(one.explanation, "range(len(arr) + 1) iterasi hingga index arr[len(arr)] yang IndexError. Seharusnya range(len(arr)) atau "
                               "range(1, len(arr)).");
    const _BugLevel &five = _levels().at(4);
    EXPECT_EQ(five.lines, QStringList({"function countdown(n) {", "  while (n > 0) {", "    console.log(n);", "    n = n + 1;", "  }", "}"}));
    EXPECT_EQ(five.explanation, "n = n + 1 incrementing alih-alih decrementing. Seharusnya n-- atau n = n - 1 agar loop berhenti.");
}

// ---------------------------------------------------------------------------------------------
// The screen in a small offscreen host.

class BugHuntScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        AppTheme::apply(false);
        Haptics::setBackendForTesting(&haptics);
    }
    void TearDown() override { Haptics::setBackendForTesting(nullptr); }
    // Ticks are long unless a test asks for fast ones: a test sets the clock by hand.
    std::unique_ptr<BugHuntScreen> open(int tickMs = 60000) {
        auto s = std::make_unique<BugHuntScreen>();
        s->state().setTickIntervalForTesting(tickMs);
        s->state()._startTimer();
        s->resize(1280, 860);
        s->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(s.get()));
        QCoreApplication::processEvents(); // the best's read completes
        return s;
    }
    template <typename T> static T *child(QWidget &s, const char *name) { return s.findChild<T *>(name); }
    static QString text(QWidget &s, const char *name) {
        auto *l = child<QLabel>(s, name);
        return l ? l->text() : QString("<none>");
    }
    static void answer(BugHuntScreen &s, int line) {
        s.state().selectLine(line);
        s.state()._submitAnswer();
    }
    Haptics::CountingBackend haptics;
};

TEST_F(BugHuntScreenTest, Scoring) {
    const struct {
        const char *name;
        int streak, elapsed;
        bool right, timedOut;
        int points;
    } rows[] = {
        {"before the first tick", 0, 0, true, false, 250},
        {"at a streak of 3", 3, 0, true, false, 280},
        {"after 29 ticks", 0, 29, true, false, 105},
        {"a wrong line", 2, 0, false, false, 0},
        {"a time-out on the buggy line", 2, 30, true, true, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto s = open();
        auto &st = s->state();
        st._streak = row.streak;
        st._elapsed = row.elapsed;
        st._selectedLine = row.right ? st.level().bugLine : st.level().bugLine + 1;
        st._submitAnswer(row.timedOut);
        EXPECT_EQ(st._score, row.points);
        EXPECT_EQ(st._lastCorrect, row.points > 0);
        EXPECT_EQ(st._streak, row.points > 0 ? row.streak + 1 : 0);
    }
}

TEST_F(BugHuntScreenTest, RowsAsJudged) {
    enum Pick { none, buggy, other };
    const struct {
        const char *name;
        Pick pick;
        bool timedOut;
        const char *buggyMark, *otherMark; // the marks of the buggy row and of row 1
        bool wrongPickRed;
    } rows[] = {
        // A time-out with the buggy line selected reveals it, never as a wrong pick.
        {"time-out on the buggy line", buggy, true, "🐛", "", false},
        {"time-out with nothing picked", none, true, "🐛", "", false},
        {"a wrong pick", other, false, "🐛", "❌", true},
        {"a right pick", buggy, false, "🐛", "", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto s = open();
        auto &st = s->state();
        const int bug = st.level().bugLine; // 2 on level 1: row 0 is another line
        if (row.pick == buggy) st.selectLine(bug);
        if (row.pick == other) st.selectLine(0);
        st._submitAnswer(row.timedOut);
        const auto rowsShown = s->rows();
        EXPECT_EQ(rowsShown.at(bug)->mark(), QString::fromUtf8("🐛"));
        EXPECT_EQ(rowsShown.at(bug)->textColor(), QuizGame::kGreen);
        EXPECT_EQ(rowsShown.at(0)->mark(), QString::fromUtf8(row.otherMark));
        EXPECT_EQ(rowsShown.at(0)->textColor() == QuizGame::kRed, row.wrongPickRed);
        EXPECT_EQ(text(*s, "bugHuntVerdict").contains("Correct"), row.pick == buggy && !row.timedOut);
        // Judged rows do not react.
        st.selectLine(1);
        EXPECT_EQ(rowsShown.at(1)->mark(), QString());
    }
}

TEST_F(BugHuntScreenTest, SubmitWaitsForAPickAndAPickMoves) {
    auto s = open();
    auto *submit = child<QPushButton>(*s, "bugHuntSubmit");
    ASSERT_NE(submit, nullptr);
    EXPECT_FALSE(submit->isEnabled());
    QTest::mouseClick(s->rows().at(0), Qt::LeftButton);
    EXPECT_TRUE(submit->isEnabled());
    EXPECT_EQ(s->rows().at(0)->mark(), "radio");
    QTest::mouseClick(s->rows().at(3), Qt::LeftButton);
    EXPECT_EQ(s->state()._selectedLine, 3);
    EXPECT_EQ(s->rows().at(0)->mark(), QString());
    EXPECT_EQ(s->rows().at(3)->mark(), "radio");
    QTest::mouseClick(s->rows().at(3), Qt::LeftButton); // again: stays selected
    EXPECT_EQ(s->state()._selectedLine, 3);
    QTest::mouseClick(submit, Qt::LeftButton);
    EXPECT_TRUE(s->state()._answered);
    EXPECT_FALSE(s->state()._timer.isActive());
}

TEST_F(BugHuntScreenTest, RetryKeepsTheGameAndPlayAgainResetsIt) {
    auto s = open();
    auto &st = s->state();
    answer(*s, st.level().bugLine);
    ASSERT_EQ(st._score, 250);
    QTest::mouseClick(child<QPushButton>(*s, "bugHuntRetry"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(st._answered);
    EXPECT_EQ(st._elapsed, 0);
    EXPECT_TRUE(st._timer.isActive());
    answer(*s, st.level().bugLine);
    EXPECT_EQ(st._score, 250 + 260); // the higher streak counts
    EXPECT_EQ(st._streak, 2);

    // Levels 1 to 9 offer the next level; the last one plays again instead.
    for (int i = 0; i < 9; ++i) {
        ASSERT_NE(child<QPushButton>(*s, "bugHuntNext"), nullptr) << i;
        EXPECT_EQ(child<QPushButton>(*s, "bugHuntNext")->text(), "Level " + QString::number(i + 2));
        QTest::mouseClick(child<QPushButton>(*s, "bugHuntNext"), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(text(*s, "bugHuntProgress"), "Level " + QString::number(i + 2) + " / 10");
        answer(*s, st.level().bugLine);
    }
    EXPECT_EQ(child<QPushButton>(*s, "bugHuntNext"), nullptr);
    const int best = Preferences::instance().getInt(_BugHuntScreenState::kBestKey, 0);
    EXPECT_EQ(best, st._score);
    QTest::mouseClick(child<QPushButton>(*s, "bugHuntPlayAgain"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(text(*s, "bugHuntProgress"), "Level 1 / 10");
    EXPECT_EQ(text(*s, "bugHuntScore"), QString::fromUtf8("⭐ 0"));
    EXPECT_EQ(st._streak, 0);
    EXPECT_EQ(Preferences::instance().getInt(_BugHuntScreenState::kBestKey, 0), best);
}

TEST_F(BugHuntScreenTest, ABestIsStoredOnlyAboveTheHeldValue) {
    const struct {
        const char *name;
        std::optional<int> stored;
        int expected;
    } rows[] = {
        {"missing", std::nullopt, 250},
        {"below", 100, 250},
        {"equal", 250, 250},
        {"above", 900, 900},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Preferences::instance().remove(_BugHuntScreenState::kBestKey);
        if (row.stored) Preferences::instance().setInt(_BugHuntScreenState::kBestKey, *row.stored);
        auto s = open();
        EXPECT_EQ(s->state()._best, row.stored.value_or(0));
        answer(*s, s->state().level().bugLine);
        // Right after the judgement, before the screen is left.
        EXPECT_EQ(Preferences::instance().getInt(_BugHuntScreenState::kBestKey, -1), row.expected);
        EXPECT_EQ(s->state()._best, row.expected);
    }
}

TEST_F(BugHuntScreenTest, AJudgementBeforeTheBestIsReadNeverLowersIt) {
    Preferences::instance().setInt(_BugHuntScreenState::kBestKey, 900);
    BugHuntScreen s; // no turn of the event loop: the read has not completed
    s.state().selectLine(s.state().level().bugLine);
    s.state()._submitAnswer();
    EXPECT_EQ(Preferences::instance().getInt(_BugHuntScreenState::kBestKey, 0), 900);
}

TEST_F(BugHuntScreenTest, HapticsAndTheShakePerJudgement) {
    auto s = open();
    auto &st = s->state();
    answer(*s, st.level().bugLine);
    EXPECT_EQ(haptics.count(Haptics::Tap::light), 1);
    EXPECT_EQ(haptics.total(), 1);
    EXPECT_NE(st._shakeCtrl.state(), QAbstractAnimation::Running);
    st._retry();
    answer(*s, 0);
    EXPECT_EQ(haptics.count(Haptics::Tap::heavy), 1);
    EXPECT_EQ(haptics.total(), 2);
    EXPECT_EQ(st._shakeCtrl.state(), QAbstractAnimation::Running);
    // The shake's path: 0, -8 at a quarter, 8 at three quarters, 0 at the end.
    const struct {
        qreal t, offset;
    } path[] = {{0, 0}, {0.125, -4}, {0.25, -8}, {0.5, 0}, {0.75, 8}, {0.875, 4}, {1, 0}};
    for (const auto &p : path) EXPECT_NEAR(_BugHuntScreenState::_shakeAnim(p.t), p.offset, 1e-9) << p.t;
    EXPECT_EQ(st._shakeCtrl.duration(), 400);
}

TEST_F(BugHuntScreenTest, TheRingByTheSecondsLeft) {
    auto s = open();
    auto &st = s->state();
    const struct {
        int elapsed;
        const char *text;
        QColor color;
    } rows[] = {{0, "30s", QuizGame::kGreen}, {14, "16s", QuizGame::kGreen}, {15, "15s", QuizGame::kAmber},
                {22, "8s", QuizGame::kAmber}, {23, "7s", QuizGame::kRed},     {29, "1s", QuizGame::kRed}};
    for (const auto &row : rows) {
        st._elapsed = row.elapsed;
        emit st.changed();
        EXPECT_EQ(s->ring()->text(), row.text);
        EXPECT_EQ(s->ring()->color(), row.color) << row.elapsed;
    }
}

TEST_F(BugHuntScreenTest, ATimeOutJudgesOnceEvenWhenASubmitMeetsIt) {
    auto s = open(5);
    auto &st = s->state();
    st.selectLine(st.level().bugLine);
    st._elapsed = 29;
    ASSERT_TRUE(QTest::qWaitFor([&] { return st._answered; }, 5000));
    st._submitAnswer(); // the button's click arriving after the time-out
    EXPECT_FALSE(st._lastCorrect);
    EXPECT_EQ(st._score, 0);
    EXPECT_EQ(haptics.total(), 1);
    EXPECT_EQ(s->ring()->text(), "0s");
    EXPECT_EQ(s->ring()->color(), QuizGame::kRed);
    EXPECT_EQ(text(*s, "bugHuntVerdict"), QString::fromUtf8("❌ Wrong!"));
}

TEST_F(BugHuntScreenTest, ATickAfterClosingDoesNothing) {
    auto s = open(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->state()._elapsed >= 1; }, 5000));
    s->close();
    const int elapsed = s->state()._elapsed;
    QTest::qWait(40);
    EXPECT_EQ(s->state()._elapsed, elapsed);
    EXPECT_FALSE(s->state()._answered);
}

// Light and dark: playing with a pick, judged right, judged wrong (WF_SCREENSHOT=/tmp/x.png).
TEST_F(BugHuntScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        auto s = open();
        auto &st = s->state();
        st._streak = 2;
        st._score = 530;
        st._elapsed = 12;
        st.selectLine(1);
        QTest::qWait(300);
        shotfolder::save(*s, "bughunt-playing-" + tone);
        st.selectLine(st.level().bugLine);
        st._submitAnswer();
        QTest::qWait(300);
        shotfolder::save(*s, "bughunt-right-" + tone);
        st._nextLevel();
        st._elapsed = 25;
        st.selectLine(0);
        st._submitAnswer();
        QTest::qWait(600);
        shotfolder::save(*s, "bughunt-wrong-" + tone);
    }
    AppTheme::apply(false);
}

} // namespace bug_hunt_screen_test
