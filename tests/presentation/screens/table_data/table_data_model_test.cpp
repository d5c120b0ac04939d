#include <gtest/gtest.h>

#include "presentation/screens/table_data/table_data_model.h"

namespace table_data_model_test {

namespace {

TableDataModel *pageOf(int rows) {
    auto *m = new TableDataModel;
    Rows r;
    for (int i = 0; i < rows; ++i)
        r << Row{{"id", QString::number(i + 1)}, {"name", i == 0 ? QVariant() : QVariant(QString("n%1").arg(i))}};
    m->setPage(r, {"id", "name"}, {"id"}, {{"id", "int"}, {"name", "varchar(20)"}});
    return m;
}

} // namespace

TEST(TableDataModel, EditsBecomePendingOnlyWhenChanged) {
    std::unique_ptr<TableDataModel> m(pageOf(3));
    struct Step {
        const char *name;
        int row;
        QString column;
        QString typed;
        bool modified;
        bool written;
    };
    // Each case starts from a fresh page.
    const QList<Step> steps = {
        {"visiting a NULL cell writes nothing", 0, "name", "", false, false},
        {"visiting a value writes nothing", 1, "name", "n1", false, false},
        {"typing back the same text writes nothing", 1, "name", "n1", true, false},
        {"typing into a NULL cell and clearing it writes an empty text", 0, "name", "", true, true},
        {"a changed text is written", 1, "name", "changed", true, true},
    };
    for (const Step &s : steps) {
        m.reset(pageOf(3));
        m->beginEdit(s.row, s.column);
        EXPECT_EQ(m->commitEdit(s.typed, s.modified), s.written) << s.name;
        m->endEdit();
        EXPECT_EQ(m->hasPending(s.row, s.column), s.written) << s.name;
        if (s.written) {
            EXPECT_EQ(m->displayedValue(s.row, s.column), QVariant(s.typed)) << s.name;
        }
    }
    m.reset(pageOf(3));
    m->beginEdit(0, "name");
    m->commitEdit("", false);
    m->endEdit();
    EXPECT_TRUE(m->displayedValue(0, "name").isNull()) << "a NULL stays NULL";
    EXPECT_FALSE(m->hasPendingChanges());
}

TEST(TableDataModel, PendingValuesNullAndCounting) {
    std::unique_ptr<TableDataModel> m(pageOf(3));
    m->setPendingValue(2, "name", "a");
    m->setPendingValue(1, "name", "b");
    m->setPendingValue(2, "id", "9");
    m->setPendingValue(2, "name", "c"); // replaces, keeps order
    EXPECT_EQ(m->changedCellCount(), 3);
    EXPECT_EQ(m->pendingRowOrder(), (QList<int>{2, 1}));
    EXPECT_EQ(m->displayedValue(2, "name"), QVariant("c"));

    // Set to NULL on the cell in edit ends the edit and records NULL.
    m->beginEdit(1, "name");
    EXPECT_EQ(m->editorText(1, "name"), "b");
    m->setCellNull(1, "name");
    EXPECT_FALSE(m->isEditing());
    EXPECT_TRUE(m->hasPending(1, "name"));
    EXPECT_TRUE(m->displayedValue(1, "name").isNull());
    EXPECT_EQ(m->data(m->index(1, 3), Qt::DisplayRole).toString(), "NULL");
    EXPECT_TRUE(m->data(m->index(1, 3), TableDataModel::IsPendingRole).toBool());
    EXPECT_EQ(m->editorText(1, "name"), "") << "a pending NULL opens an empty editor";

    // A save takes the entries; an edit made meanwhile stays pending.
    const Row taken = m->pendingRow(2);
    m->setPendingValue(2, "name", "typed during save");
    m->markRowSaved(2, taken, Row{{"name", "c"}, {"id", "9"}});
    EXPECT_EQ(m->rows()[2].text("id"), "9");
    EXPECT_TRUE(m->hasPending(2, "name"));
    EXPECT_FALSE(m->hasPending(2, "id"));
    EXPECT_EQ(m->changedCellCount(), 2);

    m->clearPendingChanges();
    EXPECT_FALSE(m->hasPendingChanges());
    EXPECT_EQ(m->rows()[2].text("name"), "c") << "saved values stay in the page";
}

TEST(TableDataModel, SelectionWithShiftRanges) {
    std::unique_ptr<TableDataModel> m(pageOf(10));
    m->toggleRowSelection(0, false);
    m->toggleRowSelection(3, false); // anchor 3
    m->toggleRowSelection(7, true);  // adds 3..7
    EXPECT_EQ(m->selectedRowsSorted(), (QList<int>{0, 3, 4, 5, 6, 7}));
    m->toggleRowSelection(1, true); // extends from the same anchor, removes nothing
    EXPECT_EQ(m->selectedRowsSorted(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(m->lastSelectedIndex(), 3);
    m->toggleRowSelection(3, true); // shift on the anchor itself toggles it
    EXPECT_FALSE(m->selectedRows().contains(3));
    EXPECT_EQ(m->selectAllState(), Qt::PartiallyChecked);
    m->toggleSelectAll();
    EXPECT_EQ(m->selectAllState(), Qt::Checked);
    m->toggleSelectAll();
    EXPECT_EQ(m->selectAllState(), Qt::Unchecked);
    m->toggleRowSelection(5, false);
    m->setPage({}, {"id"}, {"id"}, {});
    EXPECT_TRUE(m->selectedRows().isEmpty());
    EXPECT_FALSE(m->lastSelectedIndex());
    EXPECT_EQ(m->selectAllState(), Qt::Unchecked);
}

TEST(TableDataModel, SectionsAndKeys) {
    std::unique_ptr<TableDataModel> m(pageOf(2));
    EXPECT_EQ(m->columnCount(), 6);
    EXPECT_EQ(m->kindOf(0), TableDataModel::ColumnKind::select);
    EXPECT_EQ(m->kindOf(1), TableDataModel::ColumnKind::number);
    EXPECT_EQ(m->columnAt(2), "id");
    EXPECT_EQ(m->kindOf(4), TableDataModel::ColumnKind::duplicate);
    EXPECT_EQ(m->kindOf(5), TableDataModel::ColumnKind::remove);
    EXPECT_EQ(m->sectionOf("name"), 3);
    EXPECT_EQ(m->keyMap(1), (Row{{"id", "2"}}));
    EXPECT_EQ(m->data(m->index(1, 1)).toInt(), 2) << "row numbers count from 1 on every page";
    m->setPendingValue(1, "name", "x");
    EXPECT_TRUE(m->data(m->index(1, 1), TableDataModel::RowPendingRole).toBool());
}

TEST(TableDataPaging, PagesAndRangeText) {
    using namespace table_paging;
    EXPECT_EQ(pageCount(250), 3);
    EXPECT_EQ(pageCount(0), 1);
    EXPECT_EQ(pageCount(1000000), 9999);
    EXPECT_FALSE(pageCount(-1).has_value());
    EXPECT_EQ(rangeText(0, 100, 250), "1–100 of 250 rows");
    EXPECT_EQ(rangeText(1, 100, 250), "101–200 of 250 rows");
    EXPECT_EQ(rangeText(0, 40, -1), "1–40 rows");
    EXPECT_TRUE(hasNext(0, 250, 100));
    EXPECT_FALSE(hasNext(2, 250, 50));
    EXPECT_TRUE(hasNext(0, -1, 100));
    EXPECT_FALSE(hasNext(0, -1, 40));
    EXPECT_FALSE(hasPrevious(0));
    EXPECT_EQ(pageLabel(0, -1), "Page 1");
    EXPECT_EQ(pageLabel(1, 250), "Page 2 / 3");
}

TEST(TableDataWidths, AutoWidthsFromTheFirstRows) {
    Rows rows;
    rows << Row{{"id", "123"}, {"note", QString(60, 'x')}, {"multi", "ab\n" + QString(40, 'y')}, {"empty", QVariant()}};
    const auto w = table_widths::computeAutoWidths(rows, {"id", "note", "multi", "empty", "a_rather_long_column_name_here"});
    EXPECT_DOUBLE_EQ(w.value("id"), 70);              // 57.6 clamped
    EXPECT_DOUBLE_EQ(w.value("note"), 380);           // 381.2 clamped
    EXPECT_DOUBLE_EQ(w.value("multi"), 5 * 6.8 + 44); // only the first line counts, so the name decides
    EXPECT_DOUBLE_EQ(w.value("a_rather_long_column_name_here"), 30 * 6.8 + 44);
    Rows many;
    for (int i = 0; i < 60; ++i) many << Row{{"c", i < 50 ? "x" : QString(30, 'z')}};
    EXPECT_DOUBLE_EQ(table_widths::computeAutoWidths(many, {"c"}).value("c"), 70) << "only 50 rows are sampled";
}

} // namespace table_data_model_test
