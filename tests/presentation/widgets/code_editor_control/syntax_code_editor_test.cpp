#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <functional>

#include "core/utils/syntax_block_highlighter.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/code_editor_control/marked_text.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "support/test_env.h"

namespace syntax_code_editor_test {

namespace {

class SyntaxCodeEditorTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        editor_theme_testing::reset();
    }
    void TearDown() override { editor_theme_testing::reset(); }

    std::unique_ptr<SyntaxCodeEditor> make(CodeTextController &host, const QString &language = "javascript") {
        SyntaxCodeEditor::Params p;
        p.controller = &host;
        p.language = language;
        p.isDark = true;
        p.accentColor = QColor(0xFF22C55E);
        auto e = std::make_unique<SyntaxCodeEditor>(p);
        e->resize(600, 400);
        e->show();
        return e;
    }

    static void select(SyntaxCodeEditor &e, int base, int extent) {
        QTextCursor c(e.textArea()->document());
        c.setPosition(base);
        c.setPosition(extent, QTextCursor::KeepAnchor);
        e.textArea()->setTextCursor(c);
    }
};

// (text with "|" for the cursor or "[" "]" for a selection, key) -> result; Ctrl+Z undoes it.
TEST_F(SyntaxCodeEditorTest, KeyRulesAreOneUndoableEditEach) {
    const struct {
        const char *before;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *after;
    } cases[] = {
        {"if x:|", Qt::Key_Return, Qt::NoModifier, "if x:\n  |"},
        {"    a = [|", Qt::Key_Enter, Qt::KeypadModifier, "    a = [\n      |"},
        {"f() {|}", Qt::Key_Return, Qt::ShiftModifier, "f() {\n  |}"},
        {"a[bc]d", Qt::Key_Return, Qt::NoModifier, "a\n|d"},
        {"ab|c", Qt::Key_Tab, Qt::NoModifier, "ab  |c"},
        {"l1\nli[ne2\nli]ne3", Qt::Key_Tab, Qt::NoModifier, "l1\nli[  ne2\n  li]ne3"},
        {"x   |y", Qt::Key_Backtab, Qt::ShiftModifier, "x |y"},
        {"[  a\n   b]", Qt::Key_Backtab, Qt::ShiftModifier, "[a\n b]"},
    };
    for (const auto &c : cases) {
        const marked_text::Marked in = marked_text::parse(QString::fromUtf8(c.before));
        const marked_text::Marked out = marked_text::parse(QString::fromUtf8(c.after));
        const QString &before = in.text, &after = out.text;
        const int b0 = in.sel.base, e0 = in.sel.extent, b1 = out.sel.base, e1 = out.sel.extent;
        CodeTextController host(before);
        auto editor = make(host);
        select(*editor, b0, e0);
        QTest::keyClick(editor->textArea(), c.key, c.mods);
        EXPECT_EQ(host.text(), after) << c.before;
        EXPECT_EQ(editor->editorSelection(), (TextSelection{b1, e1})) << c.before;
        EXPECT_EQ(host.selection(), (TextSelection{b1, e1})) << c.before;
        QTest::keyClick(editor->textArea(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(host.text(), before) << c.before;
    }
}

TEST_F(SyntaxCodeEditorTest, EnterHookAndHostEditsReachTheEditor) {
    CodeTextController host("- item");
    SyntaxCodeEditor::Params p;
    p.controller = &host;
    p.language = "markdown";
    int changed = 0;
    p.onChanged = [&](const QString &) { ++changed; };
    // The Markdown host continues the list itself and says it handled Enter.
    p.onEnter = [&] {
        host.setValue(host.text() + "\n- ", TextSelection::collapsed(int(host.text().size()) + 3));
        return true;
    };
    SyntaxCodeEditor editor(p);
    select(editor, 6, 6);
    QTest::keyClick(editor.textArea(), Qt::Key_Return);
    EXPECT_EQ(editor.editorText(), "- item\n- ");
    EXPECT_EQ(editor.editorSelection(), TextSelection::collapsed(9));
    EXPECT_EQ(changed, 0); // onChanged is for changes made inside
    QTest::keyClick(editor.textArea(), Qt::Key_X);
    EXPECT_EQ(host.text(), "- item\n- x");
    EXPECT_EQ(changed, 1);
}

TEST_F(SyntaxCodeEditorTest, TextsStayEqualButASelectionAloneIsNotCopied) {
    CodeTextController host("hello world");
    auto editor = make(host);
    EXPECT_EQ(editor->editorText(), "hello world");
    EXPECT_FALSE(host.selection().isValid()); // taken over without the selection
    select(*editor, 3, 3);
    EXPECT_FALSE(host.selection().isValid()); // a cursor move is not copied out
    QTest::keyClicks(editor->textArea(), "X");
    EXPECT_EQ(host.text(), "helXlo world");
    EXPECT_EQ(host.selection(), TextSelection::collapsed(4));

    host.setSelection({0, 5}); // nor is the host's
    EXPECT_EQ(editor->editorSelection(), TextSelection::collapsed(4));
    host.setValue("new text", TextSelection::collapsed(2)); // a new text comes with its selection
    EXPECT_EQ(editor->editorText(), "new text");
    EXPECT_EQ(editor->editorSelection(), TextSelection::collapsed(2));

    // A new controller object is mirrored from its text.
    CodeTextController other("other");
    SyntaxCodeEditor::Params p = editor->params();
    p.controller = &other;
    editor->setParams(p);
    EXPECT_EQ(editor->editorText(), "other");
    host.setText("ignored now");
    EXPECT_EQ(editor->editorText(), "other");
}

TEST_F(SyntaxCodeEditorTest, HostLineBreaksAndOffsetsSurviveEdits) {
    // Mixed breaks, a NUL and a lone surrogate: shown and given back untouched.
    QString text = QStringLiteral("one\r\ntwo\r\nthree\nfour\rfive");
    text += QChar(0);
    text += QChar(0xD800);
    CodeTextController host(text);
    auto editor = make(host, "plaintext");
    EXPECT_EQ(editor->lineCount(), 5);
    editor->jumpToLine(2, 3); // the end of "two"
    QTest::keyClick(editor->textArea(), Qt::Key_Return);
    QTest::keyClicks(editor->textArea(), "2");
    QString expected = QStringLiteral("one\r\ntwo\r\n2\r\nthree\nfour\rfive");
    expected += QChar(0);
    expected += QChar(0xD800);
    EXPECT_EQ(host.text(), expected);
    EXPECT_EQ(host.selection(), TextSelection::collapsed(int(QStringLiteral("one\r\ntwo\r\n2").size()))); // host offsets
    EXPECT_EQ(editor->editorSelection(), TextSelection::collapsed(9));

    // The host's offsets map back in: its "\r\n" counts two.
    host.setValue("ab\r\ncd\r\nef", TextSelection::collapsed(8)); // before "ef"
    EXPECT_EQ(editor->editorSelection(), TextSelection::collapsed(6));
    QTest::keyClick(editor->textArea(), Qt::Key_Backspace); // joins "cd" and "ef"
    EXPECT_EQ(host.text(), "ab\r\ncdef");
    EXPECT_EQ(host.selection(), TextSelection::collapsed(6));
}

// Each edit of the document reaches the editor's text and the host's span by span: edits at
// the document's end (where Qt counts one unit more), over breaks, undo, redo and a whole new
// text. New breaks take the text's first form; the others keep theirs.
TEST_F(SyntaxCodeEditorTest, EveryKindOfEditKeepsTheTextsEqual) {
    CodeTextController host("ab\r\ncd\nef\r\ngh");
    auto editor = make(host, "javascript");
    QPlainTextEdit *area = editor->textArea();
    const auto at = [area](int from, int to, const QString &with) {
        QTextCursor c(area->document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        c.insertText(with);
    };
    const struct {
        const char *what;
        std::function<void()> edit;
        const char *host;
    } steps[] = {
        {"type at the end", [&] { at(11, 11, "X"); }, "ab\r\ncd\nef\r\nghX"},
        {"paste two lines", [&] { at(1, 1, "1\n2"); }, "a1\r\n2b\r\ncd\nef\r\nghX"},
        {"delete over a break", [&] { at(7, 10, ""); }, "a1\r\n2b\r\ncf\r\nghX"},
        {"undo", [&] { editor->undo(); }, "a1\r\n2b\r\ncd\r\nef\r\nghX"},
        {"redo", [&] { editor->redo(); }, "a1\r\n2b\r\ncf\r\nghX"},
        {"delete the last line", [&] { at(8, 12, ""); }, "a1\r\n2b\r\ncf"},
        {"replace everything", [&] { at(0, 8, "z"); }, "z"},
        {"undo everything", [&] { editor->undo(); }, "a1\r\n2b\r\ncf"},
        {"a new plain text", [&] { area->setPlainText("p\nq\n"); }, "p\r\nq\r\n"},
        {"type into the empty last line", [&] { at(4, 4, "r"); }, "p\r\nq\r\nr"},
    };
    for (const auto &step : steps) {
        step.edit();
        EXPECT_EQ(host.text(), QString::fromLatin1(step.host)) << step.what;
        QString shown = area->document()->toRawText();
        shown.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        EXPECT_EQ(editor->editorText(), shown) << step.what;
        EXPECT_EQ(editor->lineCount(), area->document()->blockCount()) << step.what;
    }
}

TEST_F(SyntaxCodeEditorTest, ColouringStopsPastTheLimitAndComesBack) {
    const QString text = QString("x").repeated(SyntaxCodeEditor::kColourLimit);
    CodeTextController host(text);
    auto editor = make(host);
    EXPECT_TRUE(editor->isColoured());
    QTest::keyClick(editor->textArea(), Qt::Key_Y);
    EXPECT_EQ(host.text().size(), SyntaxCodeEditor::kColourLimit + 1);
    EXPECT_FALSE(editor->isColoured());
    QTest::keyClick(editor->textArea(), Qt::Key_Backspace);
    EXPECT_TRUE(editor->isColoured());

    // The limit counts the host's CRLF breaks as two units.
    CodeTextController crlf(QString("a\r\n").repeated(SyntaxCodeEditor::kColourLimit / 3) + "ab");
    auto second = make(crlf);
    EXPECT_EQ(crlf.text().size(), SyntaxCodeEditor::kColourLimit + 1);
    EXPECT_FALSE(second->isColoured());

    CodeTextController plain("let a = 1;");
    EXPECT_FALSE(make(plain, "plaintext")->isColoured());
}

TEST_F(SyntaxCodeEditorTest, GutterFollowsTheLineCount) {
    const std::pair<int, int> cases[] = {{1, 36}, {9, 36}, {10, 38}, {100, 47}, {1000, 56}, {10000, 60}};
    for (const auto &[lines, width] : cases) {
        QStringList l;
        for (int i = 0; i < lines; ++i) l << "x";
        CodeTextController host(l.join('\n'));
        auto editor = make(host, "plaintext");
        EXPECT_EQ(editor->lineCount(), lines);
        EXPECT_EQ(editor->gutterWidth(), width) << lines;
        EXPECT_EQ(editor->gutter()->width(), width + 3) << lines; // with the divider and the strip
    }
    CodeTextController empty("");
    auto editor = make(empty);
    EXPECT_EQ(editor->lineCount(), 1);
    EXPECT_EQ(editor->currentLine(), 0);
    QTest::keyClicks(editor->textArea(), "a");
    for (int i = 0; i < 9; ++i) QTest::keyClick(editor->textArea(), Qt::Key_Return);
    EXPECT_EQ(editor->gutterWidth(), 38);
    EXPECT_EQ(editor->currentLine(), 9);
}

TEST_F(SyntaxCodeEditorTest, CurrentLineFollowsTheSelectionBase) {
    CodeTextController host("a\nb\nc\nd");
    auto editor = make(host);
    select(*editor, 6, 0); // started on line 3, dragged up to line 0
    EXPECT_EQ(editor->currentLine(), 3);
    select(*editor, 2, 2);
    EXPECT_EQ(editor->currentLine(), 1);
}

TEST_F(SyntaxCodeEditorTest, JumpToLineSelectsAndScrollsToAThird) {
    QStringList lines;
    for (int i = 1; i <= 300; ++i) lines << QStringLiteral("line %1 text").arg(i);
    CodeTextController host(lines.join('\n'));
    auto editor = make(host, "plaintext");
    const int before = editor->textArea()->verticalScrollBar()->value();
    editor->jumpToLine(0);
    editor->jumpToLine(301);
    EXPECT_EQ(editor->editorSelection(), TextSelection::collapsed(0));
    editor->jumpToLine(200, 5, 4);
    const int start = int(lines.mid(0, 199).join('\n').size()) + 1;
    EXPECT_EQ(editor->editorSelection(), (TextSelection{start + 5, start + 9}));
    EXPECT_EQ(editor->currentLine(), 199);
    QScrollBar *bar = editor->textArea()->verticalScrollBar();
    const qreal pitch = editor->textArea()->document()->firstBlock().layout()->boundingRect().height();
    const int visible = int(editor->textArea()->viewport()->height() / pitch);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() == 199 - visible / 3; }, 3000)) << bar->value() << " from " << before;
}

// The last line scrolls up to 40 px above the bottom and the longest line 40 px left of the
// right edge; a caret moved by keys stays 20 px inside the view.
TEST_F(SyntaxCodeEditorTest, EndInsetsAndTheCaretInset) {
    QStringList lines;
    for (int i = 1; i <= 80; ++i) lines << QStringLiteral("line %1").arg(i);
    lines[40] = QString(200, QLatin1Char('x'));
    CodeTextController host(lines.join('\n'));
    auto editor = make(host, "plaintext");
    QPlainTextEdit *area = editor->textArea();
    const QRect view = area->viewport()->rect();
    const qreal pitch = editor->linePitch();

    QScrollBar *v = area->verticalScrollBar();
    v->setValue(v->maximum());
    QTextCursor last(area->document());
    last.movePosition(QTextCursor::End);
    const int below = view.height() - (area->cursorRect(last).bottom() + 1);
    EXPECT_GE(below, 40);
    EXPECT_LT(below, 40 + pitch);

    QScrollBar *h = area->horizontalScrollBar();
    h->setValue(h->maximum());
    QTextCursor longEnd(area->document()->findBlockByNumber(40));
    longEnd.movePosition(QTextCursor::EndOfBlock);
    EXPECT_NEAR(view.width() - area->cursorRect(longEnd).left(), 40, 2);

    v->setValue(0);
    h->setValue(0);
    select(*editor, 0, 0);
    area->setFocus();
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(area, Qt::Key_Down);
        const QRect caret = area->cursorRect();
        ASSERT_LE(caret.bottom() + 1, view.height() - 20) << "after " << i + 1 << " downs";
        ASSERT_GE(caret.top(), 0);
    }
    QTextCursor onLong(area->document()->findBlockByNumber(40));
    area->setTextCursor(onLong);
    for (int i = 0; i < 120; ++i) {
        QTest::keyClick(area, Qt::Key_Right);
        ASSERT_LE(area->cursorRect().left() + 2, view.width() - 20) << "after " << i + 1 << " rights";
    }
}

// The region each paint of a widget asks for, summed while the spy lives.
struct PaintSpy : QObject {
    explicit PaintSpy(QWidget *w) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent *>(e)->region();
        return false;
    }
    QRegion painted;
};

// A key repaints the band of its line in the text and in the gutter, not the whole view (a
// whole view per key costs more than the edit in a large file), and in the window's pixels the
// caret leaves its old place and shows at the new one.
TEST_F(SyntaxCodeEditorTest, AKeyRepaintsItsLineAndMovesTheCaretCleanly) {
    QStringList lines;
    for (int i = 0; i < 60; ++i) lines << QStringLiteral("const value = %1;").arg(i);
    CodeTextController host(lines.join('\n'));
    auto editor = make(host);
    QPlainTextEdit *area = editor->textArea();
    editor->activateWindow();
    area->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get(), 2000));
    QTextCursor at(area->document()->findBlockByNumber(5));
    at.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 5);
    area->setTextCursor(at);
    QTest::qWait(20);
    const QRect before = area->cursorRect();
    PaintSpy text(area->viewport()), gutter(editor->gutter());
    QTest::keyClicks(area, "xyz");
    QCoreApplication::processEvents();
    const QRect after = area->cursorRect();
    ASSERT_GT(after.left(), before.left() + 4);
    EXPECT_TRUE(text.painted.contains(after.adjusted(0, 0, 2 - after.width(), 0)));
    EXPECT_LE(text.painted.boundingRect().height(), 3 * after.height()) << "the line, not the view";
    EXPECT_LE(gutter.painted.boundingRect().height(), 3 * after.height()) << "the line's band of the gutter";

    const QImage shot = editor->screen()->grabWindow(editor->winId()).toImage();
    const QPoint origin = area->viewport()->mapTo(editor.get(), QPoint(0, 0));
    const QRgb caret = editor->theme().cursorColor.rgb();
    const auto pixel = [&](int x, int y) { return QColor(shot.pixel(origin + QPoint(x, y))).rgb(); };
    EXPECT_EQ(pixel(after.left(), after.center().y()), caret) << "the caret at its new place";
    EXPECT_NE(pixel(before.left(), before.center().y()), caret) << "nothing left at the old place";
}

TEST_F(SyntaxCodeEditorTest, ThemeChangeRecoloursWithoutParsingOrMoving) {
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QStringLiteral("const v%1 = \"s\"; // c").arg(i);
    CodeTextController host(lines.join('\n'));
    auto editor = make(host);
    SyntaxCodeEditor second(editor->params());
    editor->jumpToLine(150, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->textArea()->verticalScrollBar()->value() > 0; }, 3000));
    QCoreApplication::processEvents();
    const int scroll = editor->textArea()->verticalScrollBar()->value();
    const TextSelection sel = editor->editorSelection();
    const int parsed = editor->highlighter()->tokenizedBlocks();

    const auto keywordColour = [&](SyntaxCodeEditor &e) {
        for (const QTextLayout::FormatRange &r : e.textArea()->document()->firstBlock().layout()->formats())
            if (r.start == 0) return r.format.foreground().color();
        return QColor();
    };
    EXPECT_EQ(keywordColour(*editor), QColor(0xFF22C55E)); // auto: the accent
    setEditorTheme("monokai");
    EXPECT_EQ(editor->theme().id, "monokai");
    EXPECT_EQ(keywordColour(*editor), QColor::fromRgba(0xFFF92672));
    EXPECT_EQ(keywordColour(second), QColor::fromRgba(0xFFF92672)); // every editor at once
    EXPECT_EQ(editor->highlighter()->tokenizedBlocks(), parsed);
    EXPECT_EQ(editor->editorSelection(), sel);
    EXPECT_EQ(editor->textArea()->verticalScrollBar()->value(), scroll);

    // A cursor move costs no parse either.
    select(*editor, 5, 5);
    EXPECT_EQ(editor->highlighter()->tokenizedBlocks(), parsed);
}

TEST_F(SyntaxCodeEditorTest, FeatureHooksTakeKeysInTheTableOrder) {
    CodeTextController host("  ab");
    auto editor = make(host);
    int shown = 2, selected = 0, applied = 0, dismissed = 0, closed = 0;
    bool barOpen = true;
    QList<bool> opened;
    SyntaxCodeEditorFeatures f;
    f.suggestionCount = [&] { return shown; };
    f.moveSuggestion = [&](int step) { selected = (selected + step + shown) % shown; };
    f.applySuggestion = [&] { ++applied; };
    f.dismissSuggestions = [&] {
        ++dismissed;
        shown = 0;
    };
    f.findBarOpen = [&] { return barOpen; };
    f.closeFindBar = [&] { ++closed; };
    f.openFindBar = [&](bool withReplace) { opened << withReplace; };
    editor->setFeatures(f);
    select(*editor, 4, 4);
    QWidget *area = editor->textArea();
    QTest::keyClick(area, Qt::Key_Down);
    QTest::keyClick(area, Qt::Key_Down); // past the last: the first again
    QTest::keyClick(area, Qt::Key_Up);   // before the first: the last
    EXPECT_EQ(selected, 1);
    QTest::keyClick(area, Qt::Key_Tab);
    QTest::keyClick(area, Qt::Key_Return);
    EXPECT_EQ(applied, 2);
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier); // works with the list shown
    QTest::keyClick(area, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(host.text(), "  ab"); // no space right before the cursor: nothing
    QTest::keyClick(area, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(closed, 0); // the find bar stays open
    QTest::keyClick(area, Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    QTest::keyClick(area, Qt::Key_H, Qt::ControlModifier);
    EXPECT_EQ(opened, (QList<bool>{false, true}));
    EXPECT_EQ(host.text(), "  ab");
}

} // namespace

} // namespace syntax_code_editor_test
