#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "presentation/widgets/code_editor_control/code_find_bar.h"
#include "presentation/widgets/code_editor_control/editor_host.h"
#include "presentation/widgets/floating_message.h"

namespace code_find_bar_test {

namespace {

class CodeFindBarTest : public editor_host::EditorHostTest {
protected:
    CodeFindBar &bar() { return *editor->findBar(); }
    QWidget *area() { return editor->textArea(); }
    void find(const QString &query) {
        bar().findField()->setText(query);
        settle();
    }
    bool enabled(const char *tooltip) { return bar().button(QString::fromUtf8(tooltip))->isEnabled(); }
    void click(const char *tooltip) { QTest::mouseClick(bar().button(QString::fromUtf8(tooltip)), Qt::LeftButton); }
};

TEST_F(CodeFindBarTest, OpensByKeysSeedsFromOneLineAndFocusesTheQuery) {
    make("alpha beta\ngamma beta");
    area()->setFocus();
    select(6, 10); // "beta"
    QTest::keyClick(area(), Qt::Key_F, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(bar().isVisible());
    EXPECT_FALSE(bar().replaceOpen());
    EXPECT_EQ(bar().findField()->text(), "beta");
    EXPECT_TRUE(bar().findField()->hasFocus());
    EXPECT_EQ(bar().findField()->selectedText(), "beta"); // typing replaces the query
    EXPECT_EQ(bar().counterText(), "1 of 2");

    // Ctrl+H shows the replace row, Ctrl+F hides it again; a selection over two lines keeps the query.
    area()->setFocus();
    select(0, 14);
    QTest::keyClick(area(), Qt::Key_H, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(bar().replaceOpen());
    EXPECT_TRUE(bar().replaceField()->isVisible());
    EXPECT_EQ(bar().findField()->text(), "beta");
    area()->setFocus();
    QTest::keyClick(area(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(bar().isOpen());
    EXPECT_FALSE(bar().replaceField()->isVisible());
    click("Toggle Replace");
    EXPECT_TRUE(bar().replaceOpen());

    // Escape in the editor closes it; the texts stay for the next opening.
    area()->setFocus();
    QTest::keyClick(area(), Qt::Key_Escape);
    EXPECT_FALSE(bar().isOpen());
    EXPECT_FALSE(bar().isVisible());
    EXPECT_TRUE(bar().matches().isEmpty());
    editor->openFindBar(false);
    EXPECT_EQ(bar().findField()->text(), "beta");
}

TEST_F(CodeFindBarTest, CounterButtonsAndWrapAround) {
    make("ab ab ab ab ab");
    editor->openFindBar(false);
    EXPECT_EQ(bar().counterText(), "");
    for (const char *b : {"Previous Match (⇧↩)", "Next Match (↩)", "Replace (current)", "Replace All"}) EXPECT_FALSE(enabled(b)) << b;
    EXPECT_TRUE(enabled("Close (Esc)"));

    find("ab");
    EXPECT_EQ(bar().counterText(), "1 of 5");
    EXPECT_TRUE(enabled("Next Match (↩)"));
    EXPECT_EQ(editor->editorSelection(), (TextSelection{0, 2}));
    click("Previous Match (⇧↩)"); // before the first: the last
    EXPECT_EQ(bar().counterText(), "5 of 5");
    EXPECT_EQ(editor->editorSelection(), (TextSelection{12, 14}));
    click("Next Match (↩)"); // after the last: the first
    EXPECT_EQ(bar().counterText(), "1 of 5");
    // Enter and Shift+Enter in the find field step too.
    QTest::keyClick(bar().findField(), Qt::Key_Return);
    EXPECT_EQ(bar().counterText(), "2 of 5");
    QTest::keyClick(bar().findField(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(bar().findField(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar().counterText(), "5 of 5");

    // Reopening makes the first match at or after the selection's base current.
    place(7); // after the start of the third
    editor->openFindBar(false);
    EXPECT_EQ(bar().counterText(), "4 of 5");
    place(13); // after the start of the last
    editor->openFindBar(false);
    EXPECT_EQ(bar().counterText(), "1 of 5");

    // A bad pattern or none found: "No results", nothing to step or replace.
    click("Regex");
    find("ab(");
    EXPECT_EQ(bar().counterText(), "No results");
    EXPECT_FALSE(enabled("Next Match (↩)"));
    find("");
    EXPECT_EQ(bar().counterText(), "");
}

TEST_F(CodeFindBarTest, ReplaceCurrentAndAllAreOneUndoEach) {
    make("ab ab ab ab ab");
    editor->openFindBar(true);
    find("ab");
    bar().replaceField()->setText("x");
    click("Next Match (↩)"); // 2 of 5
    click("Replace (current)");
    EXPECT_EQ(host->text(), "ab x ab ab ab");
    EXPECT_EQ(bar().counterText(), "2 of 4"); // the match after the inserted text
    EXPECT_EQ(editor->editorSelection(), (TextSelection{5, 7}));
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(host->text(), "ab ab ab ab ab");

    // All of them, even with a replacement that holds the query: one edit, the counter stays at
    // "No results" until the query changes, the caret at the start.
    find("b");
    find("ab");
    bar().replaceField()->setText("abab");
    place(4);
    bar().recomputeMatches();
    click("Replace All");
    EXPECT_EQ(host->text(), "abab abab abab abab abab");
    EXPECT_EQ(bar().counterText(), "No results");
    EXPECT_EQ(editor->editorSelection(), TextSelection::collapsed(0));
    EXPECT_EQ(FloatingMessage::current(editor.get()), "5 match diganti");
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(host->text(), "ab ab ab ab ab");

    // An empty replacement deletes every match.
    bar().replaceField()->clear();
    bar().recomputeMatches();
    click("Replace All");
    EXPECT_EQ(host->text(), "    ");
    EXPECT_EQ(FloatingMessage::current(editor.get()), "5 match diganti");
}

TEST_F(CodeFindBarTest, EditsWhileOpenKeepEveryRangeInTheText) {
    make("one two one two one");
    editor->openFindBar(true);
    find("one");
    EXPECT_EQ(bar().counterText(), "1 of 3");
    // The user edits the text with the bar open: the ranges follow, the selection is the user's.
    area()->setFocus();
    place(19);
    QTest::keyClick(area(), Qt::Key_Backspace);
    QTest::keyClick(area(), Qt::Key_Backspace);
    EXPECT_EQ(bar().matches().size(), 2);
    for (const MatchRange &m : bar().matches()) EXPECT_LE(m.end, int(editor->editorText().size()));
    EXPECT_EQ(editor->editorSelection(), TextSelection::collapsed(17));
    // The host replaces the text: nothing of the old ranges is left to replace.
    host->setText("two");
    EXPECT_TRUE(bar().matches().isEmpty());
    EXPECT_EQ(bar().counterText(), "No results");
    bar().replaceField()->setText("X");
    bar().replaceAll();
    bar().replaceCurrent();
    EXPECT_EQ(host->text(), "two");
}

TEST_F(CodeFindBarTest, RunawayPatternShowsNoResultsAndLeavesTheText) {
    const QString text = (QString("a").repeated(22) + " ").repeated(40000);
    make(text, "plaintext");
    editor->openFindBar(true);
    click("Regex");
    bar().replaceField()->setText("x");
    QElapsedTimer t;
    t.start();
    find("(a|aa)+b");
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(bar().counterText(), "No results");
    bar().replaceAll();
    EXPECT_EQ(host->text(), text);
}

TEST_F(CodeFindBarTest, ScrollsOnlyToMatchesNearOrPastTheEdges) {
    QStringList lines;
    for (int i = 0; i < 400; ++i) lines << (i == 300 ? QStringLiteral("needle here") : i == 5 ? QStringLiteral("pin") : QStringLiteral("hay"));
    make(lines.join('\n'), "plaintext");
    QScrollBar *v = editor->textArea()->verticalScrollBar();
    editor->openFindBar(false);
    find("needle");
    // The match's line a third of the view from the top.
    const qreal third = editor->textArea()->viewport()->height() / editor->linePitch() / 3;
    ASSERT_TRUE(QTest::qWaitFor([&] { return qAbs(v->value() - (300 - third)) <= 1; }, 3000)) << v->value();
    // A match well inside the view does not move it.
    const int at = v->value();
    QStringList more = lines;
    more[302] = QStringLiteral("pin");
    host->setText(more.join('\n'));
    find("pin"); // line 302 comes first after the selection, and is in view
    EXPECT_EQ(bar().counterText(), "2 of 2");
    settle();
    EXPECT_EQ(v->value(), at);
    click("Next Match (↩)"); // line 5, far above
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->value() == 0; }, 3000)) << v->value();
}

} // namespace

} // namespace code_find_bar_test
