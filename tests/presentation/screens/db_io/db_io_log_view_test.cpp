// The console of the import and export dialogs.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTextBlock>

#include "presentation/screens/db_io/db_io_log_view.h"

namespace db_io_log_view_test {

namespace {

QColor colourOfBlock(const DbIoLogView &view, int block) {
    const QTextBlock b = view.document()->findBlockByNumber(block);
    return b.begin().fragment().charFormat().foreground().color();
}

TEST(DbIoLogView, EntriesKeepTheirTextColourAndPlace) {
    DbIoLogView view(120, DbIoLogView::Colours::marks);
    view.resize(480, 120);
    view.show();
    EXPECT_TRUE(view.lines().isEmpty());
    const QStringList entries = {"▶ Import dimulai: shop", "⚠ warning one\nwarning two", "",
                                 "✅ Selesai dalam 0s",     "❌ Error: exit code 1",       "  indented"};
    for (const QString &e : entries) view.append(e);
    EXPECT_EQ(view.lines(), entries) << "a chunk of several lines stays one entry";
    // Blocks: the two-line chunk takes two, both amber.
    EXPECT_EQ(colourOfBlock(view, 0), DbIoLogView::colourOf("▶", DbIoLogView::Colours::marks));
    EXPECT_EQ(colourOfBlock(view, 1), QColor(0xF5, 0x9E, 0x0B));
    EXPECT_EQ(colourOfBlock(view, 2), QColor(0xF5, 0x9E, 0x0B));
    EXPECT_EQ(colourOfBlock(view, 4), QColor(0x10, 0xB9, 0x81));
    EXPECT_EQ(colourOfBlock(view, 5), QColor(0xFF, 0x6B, 0x6B));
    EXPECT_EQ(colourOfBlock(view, 6), QColor(0xE2, 0xE8, 0xF0));
    EXPECT_EQ(DbIoLogView::colourOf("⚠ x", DbIoLogView::Colours::alerts), QColor(0xFF, 0x6B, 0x6B));
    EXPECT_EQ(DbIoLogView::colourOf("✅ x", DbIoLogView::Colours::alerts), QColor(0xE6, 0xED, 0xF3));
    // New lines keep the newest in view; once the user scrolls up, the view stays there.
    QScrollBar *bar = view.verticalScrollBar();
    for (int i = 0; i < 200; ++i) view.append("line " + QString::number(i));
    QCoreApplication::processEvents();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the last line shows";
    EXPECT_EQ(view.count(), entries.size() + 200);
    bar->setValue(10);
    for (int i = 0; i < 20; ++i) view.append("later " + QString::number(i));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 10) << "reading further up is not interrupted";
    bar->setValue(bar->maximum());
    view.append("last");
    EXPECT_EQ(bar->value(), bar->maximum()) << "back at the end, the view follows again";
}

} // namespace

} // namespace db_io_log_view_test
