#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "domain/services/code_editor/code_symbol_extractor.h"
#include "domain/services/code_editor/code_symbol_index.h"
#include "presentation/widgets/code_editor_control/code_definition_card.h"
#include "presentation/widgets/code_editor_control/code_definition_link.h"
#include "presentation/widgets/code_editor_control/editor_host.h"
#include "support/await.h"

namespace code_definition_link_test {

namespace {

CodeSymbol symbol(const QString &name, int line, const QString &path = QStringLiteral("/p/shop.php")) {
    return CodeSymbol{name, CodeSymbolKind::method, path, line, 11, QStringLiteral("public function %1() {}").arg(name),
                      QStringLiteral("Shop")};
}

const char *kText = "class Shop {\n"
                    "  function buy() {}\n"
                    "}\n"
                    "$shop->buy(42); // buy\n"
                    "$x = \"buy\"; return;\n"
                    "$shop->buy\n";

class CodeDefinitionLinkTest : public editor_host::EditorHostTest {
protected:
    QList<DefinitionQuery> queries;
    QList<CodeSymbol> answer = {symbol("buy", 2)};
    QList<CodeSymbol> jumps;

    SyntaxCodeEditor &makeLinked(const QString &text, bool resolver = true, bool jump = true, QSize size = QSize(800, 600)) {
        return make(text, "php",
                    [&](SyntaxCodeEditor::Params &p) {
                        if (resolver)
                            p.definitionResolver = [this](const DefinitionQuery &q) {
                                queries << q;
                                return answer;
                            };
                        if (jump) p.onGoToDefinition = [this](const CodeSymbol &s) { jumps << s; };
                    },
                    size);
    }
    CodeDefinitionLink &link() { return *editor->definitionLink(); }
    QWidget *viewport() { return editor->textArea()->viewport(); }
    void hover(const QPoint &p) {
        QMouseEvent move(QEvent::MouseMove, p, viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &move);
        settle();
    }
    void hoverAt(const char *word, int occurrence = 0) { hover(pointAt(offsetOf(word, occurrence))); }
    int offsetOf(const char *word, int occurrence = 0) {
        int at = -1;
        for (int i = 0; i <= occurrence; ++i) at = int(editor->editorText().indexOf(QString::fromLatin1(word), at + 1));
        return at;
    }
    bool linked() { return link().link().has_value(); }
};

TEST_F(CodeDefinitionLinkTest, HoverAsksOnceAndShowsTheCard) {
    makeLinked(kText);
    hoverAt("buy", 1); // $shop->buy
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(queries[0].word, "buy");
    EXPECT_EQ(queries[0].line, 4);
    EXPECT_EQ(queries[0].receiver, "$shop");
    ASSERT_TRUE(linked());
    EXPECT_EQ(link().link()->word, "buy");
    ASSERT_TRUE(link().card());
    EXPECT_TRUE(link().card()->isVisible());
    EXPECT_EQ(link().card()->width(), 340);
    EXPECT_EQ(link().card()->findChild<QLabel *>("codeDefinitionBadge")->text(), "method");
    EXPECT_EQ(link().card()->findChild<QLabel *>("codeDefinitionCount"), nullptr); // one answer: no number

    // Moving inside the word asks nothing more; the same word reached again keeps its card even
    // when the resolver would answer otherwise.
    const QRect r = link().link()->rect;
    CodeDefinitionCard *card = link().card();
    hover(r.center() + QPoint(1, 0));
    answer = {symbol("buy", 2), symbol("buy", 9)};
    hover(QPoint(r.right() + 2, r.center().y())); // outside the box, within the 2-pixel play
    EXPECT_EQ(queries.size(), 2);
    EXPECT_EQ(link().card(), card);
    EXPECT_EQ(link().link()->results.size(), 1);

    // Numbers, keywords, words in strings and comments, and points past a line's end link nothing.
    link().clearLink();
    queries.clear();
    hoverAt("42");
    hoverAt("return");
    hoverAt("buy", 2); // after "//"
    hoverAt("buy", 3); // in a string
    EXPECT_TRUE(queries.isEmpty());
    EXPECT_FALSE(linked());
    // Past the end of a line that ends in a word, more than 2 pixels from it.
    const QPoint end = pointAt(offsetOf("buy", 4) + 3);
    hover(QPoint(end.x() + 60, end.y()));
    EXPECT_FALSE(linked());
    EXPECT_TRUE(queries.isEmpty());
}

TEST_F(CodeDefinitionLinkTest, OffWithOneCallbackOnly) {
    makeLinked(kText, true, false);
    hoverAt("buy", 1);
    EXPECT_TRUE(queries.isEmpty());
    EXPECT_FALSE(linked());
    makeLinked(kText, false, true);
    hoverAt("buy", 1);
    EXPECT_FALSE(linked());
}

TEST_F(CodeDefinitionLinkTest, CardListsSixRowsAndTheTotal) {
    answer.clear();
    for (int i = 1; i <= 7; ++i) answer << symbol("buy", i * 10, QStringLiteral("/p/f%1.php").arg(i));
    makeLinked(kText);
    hoverAt("buy", 1);
    ASSERT_TRUE(link().card());
    EXPECT_EQ(link().card()->rowCount(), 6);
    EXPECT_EQ(link().card()->findChild<QLabel *>("codeDefinitionCount")->text(), "7");
    EXPECT_LE(link().card()->height(), 220);
    EXPECT_EQ(link().card()->findChild<QLabel *>("codeDefinitionHint")->text(), "Ctrl + klik untuk langsung lompat");
    // A click on a row jumps to that one.
    QList<QWidget *> rows = link().card()->findChildren<QWidget *>("codeDefinitionRow");
    ASSERT_EQ(rows.size(), 6);
    QTest::mouseClick(rows[2], Qt::LeftButton);
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps[0].path, "/p/f3.php");
    EXPECT_FALSE(linked());
}

TEST_F(CodeDefinitionLinkTest, CtrlClickOnTheWordJumpsAndNothingElseDoes) {
    answer = {symbol("buy", 2), symbol("buy", 9)};
    makeLinked(kText);
    hoverAt("buy", 1);
    ASSERT_TRUE(linked());
    const QRect r = link().link()->rect;
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, r.center()); // a plain click places the caret
    EXPECT_TRUE(jumps.isEmpty());
    EXPECT_FALSE(linked()); // the caret moved

    hoverAt("buy", 1);
    ASSERT_TRUE(linked());
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(r.right() + 40, r.center().y()));
    EXPECT_TRUE(jumps.isEmpty());

    hoverAt("buy", 1);
    ASSERT_TRUE(linked());
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps[0].line, 2); // the first answer
    EXPECT_FALSE(linked());
    EXPECT_FALSE(link().card());
}

TEST_F(CodeDefinitionLinkTest, ScrollEditCaretAndLeavingClearTheLink) {
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QStringLiteral("$a->buy(%1);").arg(i);
    makeLinked(lines.join('\n'));
    const auto linkFirst = [&] {
        link().clearLink();
        hoverAt("buy");
        return linked();
    };
    ASSERT_TRUE(linkFirst());
    editor->textArea()->verticalScrollBar()->setValue(3);
    EXPECT_FALSE(linked());
    EXPECT_FALSE(link().card());

    editor->textArea()->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(linkFirst());
    place(5);
    EXPECT_FALSE(linked());

    ASSERT_TRUE(linkFirst());
    QTest::keyClick(editor->textArea(), Qt::Key_X);
    EXPECT_FALSE(linked());

    // Leaving the text starts the dismissal; reaching the card stops it.
    codeEditorTimings().linkDismissMs = 50;
    ASSERT_TRUE(linkFirst());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(viewport(), &leave);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(link().card(), &enter);
    QTest::qWait(120);
    EXPECT_TRUE(linked());
    QEvent leaveCard(QEvent::Leave);
    QCoreApplication::sendEvent(link().card(), &leaveCard);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !linked(); }, 2000));
}

TEST_F(CodeDefinitionLinkTest, CardBelowNearTheTopAboveFurtherDown) {
    QStringList lines;
    for (int i = 0; i < 30; ++i) lines << QStringLiteral("$a->buy%1();").arg(i);
    makeLinked(lines.join('\n'));
    const QRect box(editor->mapTo(window.get(), QPoint(0, 0)), editor->size());
    for (int i : {0, 5, 6, 7, 12, 20}) {
        link().clearLink();
        hoverAt(QStringLiteral("buy%1(").arg(i).toLatin1().constData());
        ASSERT_TRUE(linked()) << i;
        const QRect word(viewport()->mapTo(window.get(), link().link()->rect.topLeft()), link().link()->rect.size());
        const QRect card = link().card()->geometry();
        if (word.top() - box.top() > 120)
            EXPECT_EQ(card.bottom() + 1, word.top() - 4) << i;
        else
            EXPECT_EQ(card.top(), word.top() + word.height() + 4) << i;
        EXPECT_EQ(card.left(), word.left()) << i;
    }
}

// The workspace's resolver: the unsaved text's own declarations, then the index's, and a jump
// to the chosen one.
TEST_F(CodeDefinitionLinkTest, ResolverOverAnIndexJumpsToTheDeclaration) {
    QTemporaryDir dir;
    const QString model = dir.filePath("app/Models/Cart.php");
    QDir().mkpath(QFileInfo(model).absolutePath());
    QFile f(model);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?php\nclass Cart {\n    public function total() {\n        return 0;\n    }\n}\n");
    f.close();
    CodeSymbolIndex index;
    testawait::await(index.build(dir.path()), 10000);

    const QString current = dir.filePath("app/Http/CartController.php");
    make("<?php\n$cart = new Cart();\n$sum = $cart->total();\n", "php", [&](SyntaxCodeEditor::Params &p) {
        p.definitionResolver = [&](const DefinitionQuery &q) {
            QList<CodeSymbol> found;
            for (const CodeSymbol &s : code_symbols::extractSymbols(current, editor->editorText()))
                if (s.name == q.word) found << s;
            return found + index.lookup(q.word, code_symbols::languageFamily(current), current);
        };
        p.onGoToDefinition = [&](const CodeSymbol &s) { jumps << s; };
    });
    hoverAt("total");
    ASSERT_TRUE(linked());
    EXPECT_EQ(link().card()->findChild<QLabel *>("codeDefinitionBadge")->text(), "method");
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, link().link()->rect.center());
    ASSERT_EQ(jumps.size(), 1);
    EXPECT_EQ(jumps[0].path, model);
    EXPECT_EQ(jumps[0].line, 3);
    EXPECT_EQ(jumps[0].column, 20);
    EXPECT_EQ(jumps[0].qualifiedName(), "Cart::total");

    // The host opens the file and selects the name with jumpToLine, unchanged.
    QFile m(model);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    make(QString::fromUtf8(m.readAll()), "php");
    editor->jumpToLine(jumps[0].line, jumps[0].column, int(jumps[0].name.size()));
    const TextSelection sel = editor->editorSelection();
    EXPECT_EQ(editor->editorText().mid(sel.start(), sel.end() - sel.start()), "total");
}

} // namespace

} // namespace code_definition_link_test
