#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>

#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/regex_tester_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/filter_chip.h"
#include "support/dialogs.h"
#include "support/screenshot_folder.h"

namespace regex_tester_screen_test {

using namespace QuickUtils;

namespace {

// Every start position backtracks through its run of "a": seconds of work without a limit.
QString backtrackingText() {
    QString text;
    for (int i = 0; i < 2000; ++i) text += QString(18, QLatin1Char('a')) + QLatin1Char('!');
    return text;
}

class RegexTesterTest : public ::testing::Test {
protected:
    RegexTesterScreen screen{false};

    QLineEdit *pattern() { return screen.findChild<QLineEdit *>("rtesterPattern"); }
    QPlainTextEdit *text() { return screen.findChild<QPlainTextEdit *>("rtesterText"); }
    QLabel *badge() { return screen.findChild<QLabel *>("rtesterBadge"); }
    QLabel *errorLine() { return screen.findChild<QLabel *>("rtesterError"); }
    _FilterChip *chip(const char *name) { return screen.findChild<_FilterChip *>(name); }

    // Waits until no evaluation runs.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !screen.evaluating(); }, 10000)); }
    void type(const QString &p, const QString &t) {
        text()->setPlainText(t);
        pattern()->setText(p);
        settle();
    }
    QString spans() const {
        QStringList out;
        for (const auto &[part, marked] : screen.previewSpans()) out << (marked ? "[" + part + "]" : part);
        return out.join(QString());
    }
};

} // namespace

TEST_F(RegexTesterTest, StartsEmptyWithOnlyCaseSensitiveSelected) {
    EXPECT_TRUE(chip("rtesterChipCase")->selected());
    EXPECT_FALSE(chip("rtesterChipMulti")->selected());
    EXPECT_FALSE(chip("rtesterChipDot")->selected());
    EXPECT_TRUE(badge()->isHidden());
    EXPECT_TRUE(errorLine()->isHidden());
    auto *preview = screen.findChild<QTextBrowser *>("rtesterPreview");
    EXPECT_EQ(preview->toPlainText(), QStringLiteral("Type text to test..."));
    EXPECT_TRUE(preview->property("placeholderShown").toBool());
    EXPECT_GE(preview->minimumHeight(), 120);
}

TEST_F(RegexTesterTest, HighlightsMatchesAndCountsThem) {
    type("\\d+", "a1b22");
    EXPECT_EQ(spans(), QStringLiteral("a[1]b[22]"));
    EXPECT_FALSE(badge()->isHidden());
    EXPECT_EQ(badge()->text(), QStringLiteral("2 matches"));

    // Empty matches count, and the preview shows the text with nothing visible marked.
    type("x*", "ab");
    EXPECT_EQ(screen.matches().size(), 3);
    EXPECT_EQ(badge()->text(), QStringLiteral("3 matches"));
    // On an empty text one empty match counts while the placeholder shows.
    type("a*", "");
    EXPECT_EQ(screen.matches().size(), 1);
    EXPECT_FALSE(badge()->isHidden());
    EXPECT_TRUE(screen.findChild<QTextBrowser *>("rtesterPreview")->property("placeholderShown").toBool());
    // A pattern that matches nothing: no badge, plain text.
    type("z", "ab");
    EXPECT_TRUE(badge()->isHidden());
    EXPECT_EQ(screen.findChild<QTextBrowser *>("rtesterPreview")->toPlainText(), QStringLiteral("ab"));
}

TEST_F(RegexTesterTest, FlagChipsReevaluateUnchangedInputs) {
    const struct {
        const char *chip, *pattern, *text;
        int before, after;
    } rows[] = {
        {"rtesterChipCase", "abc", "ABC abc", 1, 2},
        {"rtesterChipMulti", "^b", "a\nb", 0, 1},
        {"rtesterChipDot", "a.b", "a\nb", 0, 1},
    };
    for (const auto &row : rows) {
        type(row.pattern, row.text);
        EXPECT_EQ(screen.matches().size(), row.before) << row.chip;
        chip(row.chip)->click();
        settle();
        EXPECT_EQ(screen.matches().size(), row.after) << row.chip;
        chip(row.chip)->click(); // back to the start for the next row
        settle();
    }
}

TEST_F(RegexTesterTest, ErrorLineAppearsAndGoes) {
    type("(", "a(b");
    EXPECT_FALSE(errorLine()->isHidden());
    EXPECT_EQ(errorLine()->text(), QStringLiteral("Invalid regular expression: /(/: Unterminated group"));
    EXPECT_FALSE(screen.hasRegex());
    EXPECT_TRUE(badge()->isHidden());
    EXPECT_EQ(screen.findChild<QTextBrowser *>("rtesterPreview")->toPlainText(), QStringLiteral("a(b"));
    type("(b)", "a(b");
    EXPECT_TRUE(errorLine()->isHidden());
    EXPECT_EQ(screen.matches().size(), 1);
    // Emptying the pattern after an error clears error, highlights and badge.
    type("(", "a(b");
    type("", "a(b");
    EXPECT_TRUE(errorLine()->isHidden());
    EXPECT_TRUE(screen.matches().isEmpty());
    EXPECT_FALSE(screen.hasRegex());
}

TEST_F(RegexTesterTest, CaretMovesKeepTheResult) {
    type("a", "aaa");
    QSignalSpy stored(&screen, &RegexTesterScreen::evaluated);
    QTextCursor c = text()->textCursor();
    c.setPosition(1);
    text()->setTextCursor(c);
    pattern()->setCursorPosition(0);
    settle();
    EXPECT_EQ(stored.count(), 0);
    EXPECT_EQ(screen.matches().size(), 3);
}

TEST_F(RegexTesterTest, RunawayPatternEndsWithTheNoteAndMatchesSoFar) {
    screen.setBudgetMs(300);
    QElapsedTimer clock;
    clock.start();
    type("b|(a+)+$", "b" + backtrackingText());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(screen.budgetEnded());
    EXPECT_EQ(screen.matches().size(), 1);
    auto *note = screen.findChild<QLabel *>("rtesterBudgetNote");
    EXPECT_FALSE(note->isHidden());
    EXPECT_FALSE(note->text().isEmpty());
    type("b", "ab");
    EXPECT_TRUE(note->isHidden());
}

// 12,000 marked spans in one 38,000-character line: the preview was laid out again after each
// insert and froze the window for seconds.
TEST_F(RegexTesterTest, ThousandsOfMatchesInOneLongLineShowAtOnce) {
    QElapsedTimer clock;
    clock.start();
    type("a{3}", backtrackingText());
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(screen.matches().size(), 2000 * 6);
    EXPECT_EQ(screen.findChild<QTextBrowser *>("rtesterPreview")->toPlainText(), backtrackingText());
}

TEST_F(RegexTesterTest, ANewerEvaluationCancelsTheRunningOne) {
    screen.setBudgetMs(60000);
    text()->setPlainText(backtrackingText());
    pattern()->setText("(a+)+$");
    ASSERT_TRUE(screen.evaluating());
    QElapsedTimer clock;
    clock.start();
    pattern()->setText("a{3}");
    settle();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(screen.budgetEnded());
    EXPECT_EQ(screen.matches().size(), 2000 * 6);
}

TEST(RegexTesterLife, DisposingMidRunChangesNothing) {
    QPointer<RegexTesterScreen> screen = new RegexTesterScreen(true);
    screen->setBudgetMs(60000);
    screen->findChild<QPlainTextEdit *>("rtesterText")->setPlainText(backtrackingText());
    screen->findChild<QLineEdit *>("rtesterPattern")->setText("(a+)+$");
    ASSERT_TRUE(screen->evaluating());
    delete screen;
    QTest::qWait(200); // the cancelled worker ends and its result has nowhere to go
    EXPECT_TRUE(screen.isNull());
}

TEST(RegexTesterLife, PageFormHasTheTitleAndEmbeddedHasNone) {
    RegexTesterScreen page(false);
    auto *title = page.findChild<QLabel *>("rtesterTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Regex Tester"));
    RegexTesterScreen embedded(true);
    EXPECT_FALSE(embedded.findChild<QLabel *>("rtesterTitle"));
    EXPECT_FALSE(embedded.findChild<QToolButton *>("rtesterBack"));

    std::unique_ptr<QWidget> fromShell(ToolScreens::create("regex", {}));
    auto *opened = qobject_cast<RegexTesterScreen *>(fromShell.get());
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->embedded());
}

TEST(RegexTesterLife, LeavingWithATypedPatternAsks) {
    RegexTesterScreen screen(false);
    screen.show();
    screen.findChild<QLineEdit *>("rtesterPattern")->setText("a+");
    EXPECT_TRUE(screen.hasUnsavedChanges());
    QSignalSpy back(&screen, &RegexTesterScreen::backRequested);
    screen.findChild<QToolButton *>("rtesterBack")->click();
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return back.count() == 1; }, 5000));
    EXPECT_FALSE(screen.hasUnsavedChanges());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.evaluating(); }, 10000));
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives both forms in both themes.
TEST(RegexTesterLife, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        for (const bool embedded : {false, true}) {
            RegexTesterScreen screen(embedded);
            screen.resize(1280, 860);
            screen.show();
            screen.findChild<QPlainTextEdit *>("rtesterText")->setPlainText("user_01 admin x Guest-42\nroot");
            screen.findChild<QLineEdit *>("rtesterPattern")->setText("^[a-z0-9_-]{3,16}$");
            screen.setMultiLine(true);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.evaluating(); }, 5000));
            QTest::qWait(100);
            shotfolder::save(screen, QStringLiteral("regex-%1-%2").arg(embedded ? "embedded" : "page", tone));
        }
    }
    AppTheme::apply(false);
}

} // namespace regex_tester_screen_test
