#include <QLineEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

#include "presentation/widgets/code_editor_control/code_completion.h"
#include "presentation/widgets/code_editor_control/code_find_bar.h"
#include "presentation/widgets/code_editor_control/code_suggestion_list.h"
#include "presentation/widgets/code_editor_control/editor_host.h"

namespace code_completion_test {

namespace {

class CodeCompletionTest : public editor_host::EditorHostTest {
protected:
    CodeCompletion &completion() { return *editor->completion(); }
    QPlainTextEdit *area() { return editor->textArea(); }
    QStringList shown() {
        QStringList out;
        for (const CodeSnippet &s : completion().suggestions()) out << s.label;
        return out;
    }
    void type(const char *text) {
        area()->setFocus();
        QTest::keyClicks(area(), QString::fromUtf8(text));
        settle();
    }
    // The caret's line and the typed word's start, in the window's coordinates.
    QRect caretLine() {
        const QRect r = area()->cursorRect();
        return QRect(area()->viewport()->mapTo(window.get(), r.topLeft()), r.size());
    }
    bool listShown() { return completion().list() && completion().list()->isVisible(); }
};

TEST_F(CodeCompletionTest, TypingOffersSnippetsThenWordsOfTheText) {
    make("");
    type("c");
    EXPECT_FALSE(listShown()); // one character: words of the text only, and there are none
    type("l");
    EXPECT_EQ(shown(), (QStringList{"class", "console.log"}));
    ASSERT_TRUE(listShown());
    EXPECT_EQ(completion().list()->entries().size(), 2);
    EXPECT_EQ(completion().list()->height(), 2 * 28 + 8 + 2); // rows, their padding and the border: no scroll bar
    EXPECT_EQ(completion().list()->width(), 320);

    // A word of the text equal to a snippet's label is listed once; never more than 8 rows.
    make("print_r(1); printer prints priority primary private_x", "php");
    place(int(editor->editorText().size()));
    type(" pri");
    const QStringList rows = shown();
    EXPECT_EQ(rows.count("print_r"), 1);
    EXPECT_LE(rows.size(), 8);
    EXPECT_EQ(rows.mid(0, 2), (QStringList{"print_r", "private fn"})); // snippets first
    EXPECT_TRUE(rows.contains("printer"));

    // A space, a selection or a caret after a non-word character closes it.
    type(" ");
    EXPECT_FALSE(listShown());
    type("pri");
    EXPECT_TRUE(listShown());
    select(0, 3);
    settle();
    EXPECT_FALSE(listShown());
    EXPECT_TRUE(completion().suggestions().isEmpty());
}

TEST_F(CodeCompletionTest, KeysDriveTheListFirst) {
    make("", "python");
    type("fo");
    EXPECT_EQ(shown(), (QStringList{"for", "for range"}));
    QTest::keyClick(area(), Qt::Key_Down);
    EXPECT_EQ(completion().selectedSuggestion(), 1);
    QTest::keyClick(area(), Qt::Key_Down); // past the last: the first
    EXPECT_EQ(completion().selectedSuggestion(), 0);
    QTest::keyClick(area(), Qt::Key_Up); // before the first: the last
    EXPECT_EQ(completion().selectedSuggestion(), 1);
    EXPECT_EQ(completion().list()->selected(), 1);
    QTest::keyClick(area(), Qt::Key_Tab);
    EXPECT_EQ(host->text(), "for  in range():\n    ");
    EXPECT_EQ(editor->editorSelection(), TextSelection::collapsed(4));
    EXPECT_FALSE(listShown());
    QTest::keyClick(area(), Qt::Key_Z, Qt::ControlModifier); // one change
    EXPECT_EQ(host->text(), "fo");

    // Enter applies, under the line's indentation.
    make("    ", "python");
    place(4);
    type("fo");
    QTest::keyClick(area(), Qt::Key_Return);
    EXPECT_EQ(host->text(), "    for  in :\n        ");
    EXPECT_EQ(editor->editorSelection(), TextSelection::collapsed(8));

    // Escape closes the list and leaves an open find bar; a second Escape closes the bar.
    make("", "python");
    editor->openFindBar(false);
    type("fo");
    ASSERT_TRUE(listShown());
    QTest::keyClick(area(), Qt::Key_Escape);
    EXPECT_FALSE(listShown());
    EXPECT_TRUE(editor->findBar()->isOpen());
    QTest::keyClick(area(), Qt::Key_Escape);
    EXPECT_FALSE(editor->findBar()->isOpen());
    EXPECT_EQ(host->text(), "fo");

    // Shift+Tab unindents even with the list shown.
    make("", "python");
    type("  fo");
    ASSERT_TRUE(listShown());
    QTest::keyClick(area(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(host->text(), "  fo"); // no space right before the caret: nothing
    place(2);
    QTest::keyClick(area(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(host->text(), "fo");
}

TEST_F(CodeCompletionTest, ClicksApplyARowOrCloseTheList) {
    make("userName userId\n", "plaintext");
    place(int(editor->editorText().size()));
    type("us");
    ASSERT_EQ(shown(), (QStringList{"userId", "userName"})); // equally often: the shorter first
    CodeSuggestionList *list = completion().list();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(1).center());
    EXPECT_EQ(host->text(), "userName userId\nuserName");
    EXPECT_FALSE(listShown());

    type(" us");
    ASSERT_TRUE(listShown());
    QTest::mouseClick(editor->gutter(), Qt::LeftButton); // anywhere outside: closed, and the click lands
    EXPECT_FALSE(listShown());
    EXPECT_EQ(host->text(), "userName userId\nuserName us");
}

TEST_F(CodeCompletionTest, ListOpensBelowOrAboveTheLine) {
    QStringList lines;
    for (int i = 0; i < 40; ++i) lines << QStringLiteral("line%1").arg(i);
    make(lines.join('\n'), "plaintext", {}, QSize(800, 600));

    // Room below: under the line, at the word's start.
    place(4); // after "line" on the first line
    type("X");
    ASSERT_TRUE(listShown());
    QRect line = caretLine();
    EXPECT_EQ(completion().list()->y(), line.bottom() + 1 + 2);
    QTextCursor c(area()->document());
    c.setPosition(0);
    EXPECT_EQ(completion().list()->x(), area()->viewport()->mapTo(window.get(), area()->cursorRect(c).topLeft()).x());

    // Less than 200 below and more than 200 above: over the line, its lower edge 2 above.
    place(int(editor->editorText().indexOf("line28")) + 4);
    type("2"); // "line2": the longer "line2…" words of the text
    line = caretLine();
    ASSERT_LT(window->height() - (line.bottom() + 1), 200) << line.bottom();
    ASSERT_GT(line.top(), 200);
    EXPECT_EQ(completion().list()->geometry().bottom() + 1, line.top() - 2);

    // 200 or less above: below even past the editor's lower edge, kept 40 above it.
    make(lines.join('\n'), "plaintext", {}, QSize(800, 240));
    place(int(editor->editorText().indexOf("line8")) + 4);
    type("8");
    line = caretLine();
    ASSERT_LE(line.top(), 200);
    EXPECT_EQ(completion().list()->y(), qMin(line.bottom() + 1 + 2, 240 - 40));

    // Near the right edge the list stays inside the editor.
    make("wwwide\n" + QString(30, ' '), "plaintext", {}, QSize(500, 400));
    place(int(editor->editorText().size()));
    type("ww");
    ASSERT_TRUE(listShown());
    EXPECT_EQ(completion().list()->x(), 500 - 328);
}

} // namespace

} // namespace code_completion_test
