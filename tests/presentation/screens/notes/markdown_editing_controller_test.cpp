#include "presentation/screens/notes/markdown_editing_controller.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace markdown_editing_controller_test {

TEST(MarkdownEditingController, StylesTheDocumentWithoutChangingTheText) {
    MarkdownEditingController c(QStringLiteral("a **b** c"));
    c.restyle();
    EXPECT_EQ(c.document()->toPlainText(), "a **b** c");
    EXPECT_EQ(c.text(), "a **b** c");
    bool boldSeen = false;
    for (const QTextLayout::FormatRange &r : c.document()->firstBlock().layout()->formats())
        if (r.start == 4 && r.length == 1 && r.format.fontWeight() == 700) boldSeen = true;
    EXPECT_TRUE(boldSeen);

    c.setMarkdownEnabled(false);
    EXPECT_TRUE(c.lastSpans().isEmpty());
    EXPECT_TRUE(c.document()->firstBlock().layout()->formats().isEmpty());
}

TEST(MarkdownEditingController, LinkRangesAreRebuiltByEveryPass) {
    MarkdownEditingController c(QStringLiteral("[a](b) and [c](d)"));
    const int before = c.passCount();
    for (int i = 0; i < 1000; ++i) c.restyle();
    EXPECT_GE(c.passCount() - before, 1000);
    EXPECT_EQ(c.linkRanges().size(), 2);
    c.setText(QStringLiteral("no links now"));
    c.restyle();
    EXPECT_TRUE(c.linkRanges().isEmpty());
}

TEST(MarkdownEditingController, ReportsTextAndSelectionChanges) {
    MarkdownEditingController c(QStringLiteral("abc"));
    int changes = 0;
    QObject::connect(&c, &MarkdownEditingController::changed, [&] { ++changes; });
    c.setSelection(1, 1);
    EXPECT_EQ(changes, 1);
    c.setSelection(1, 1);
    EXPECT_EQ(changes, 1);
    c.setText(QStringLiteral("abcd"));
    EXPECT_GE(changes, 2);
    EXPECT_EQ(c.selectionStart(), 4);
    c.setSelection(-3, 99);
    EXPECT_EQ(c.selectionStart(), 0);
    EXPECT_EQ(c.selectionEnd(), 4);
}

} // namespace markdown_editing_controller_test
