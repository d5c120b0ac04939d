#include "presentation/screens/sql_editor/query_result_grid.h"

#include <QHeaderView>
#include <QStyleOptionHeader>
#include <gtest/gtest.h>

namespace query_result_grid_test {

// Each header shows its whole name, however short the values under it.
TEST(QueryResultGrid, ColumnsAreAtLeastAsWideAsTheirHeaderText) {
    const QStringList columns = {"id", "name", "created_at", "is_active_customer_flag"};
    Rows rows;
    rows << Row{{"id", 1}, {"name", "a"}, {"created_at", QVariant()}, {"is_active_customer_flag", 0}};
    QueryResultGrid grid;
    grid.resize(900, 300);
    grid.setResult(rows, columns);
    grid.show();
    QHeaderView *header = grid.horizontalHeader();
    for (int col = 0; col < columns.size(); ++col) {
        QStyleOptionHeader opt;
        opt.initFrom(header);
        opt.section = col;
        opt.text = columns[col];
        opt.rect = QRect(0, 0, header->sectionSize(col), header->height());
        const QRect label = header->style()->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
        EXPECT_LE(QFontMetrics(header->font()).horizontalAdvance(columns[col]), label.width()) << columns[col].toStdString();
    }
}

} // namespace query_result_grid_test
