// The dashboard grid's rules: what a move or a resize commits (rounding, edges, bounds, a
// stored tile outside the grid), the grid's height, where a new tile goes, which worksheet a
// tile names, the fields the dashboard filters offer, and the filter dialog's answer.
#include <gtest/gtest.h>

#include "presentation/screens/dbi/dbi_dashboard_layout.h"

namespace dbi_dashboard_layout_test {

namespace {

DbiDashboardTile tileAt(int x, int y, int w, int h) {
    DbiDashboardTile t;
    t.worksheetName = QStringLiteral("ws");
    t.x = x;
    t.y = y;
    t.w = w;
    t.h = h;
    return t;
}

DbiWorksheet worksheet(const QString &name, const QString &table, const QStringList &columns) {
    DbiWorksheet ws;
    ws.name = name;
    ws.table = table;
    for (const QString &c : columns) ws.shelf.columns << DbiPill::forField(DbiField::typed(c, QStringLiteral("text")));
    return ws;
}

} // namespace

TEST(DbiDashboardLayout, CommitsSnapToTheGridWithinItsBounds) {
    constexpr double cw = 100; // a 1,200-pixel grid
    const struct {
        const char *what;
        bool resize;
        DbiDashboardTile tile;
        QPointF offset;
        int x, y, w, h;
    } cases[] = {
        {"left past the edge", false, tileAt(2, 1, 4, 3), {-450, 0}, 0, 1, 4, 3},
        {"6 wide dropped at column 9", false, tileAt(0, 0, 6, 3), {900, 0}, 6, 0, 6, 3},
        {"up past the top", false, tileAt(0, 2, 6, 3), {0, -500}, 0, 0, 6, 3},
        {"below row 999", false, tileAt(0, 998, 6, 3), {0, 92 * 10}, 0, 999, 6, 3},
        {"less than half a cell", false, tileAt(3, 3, 6, 3), {49, 45}, 3, 3, 6, 3},
        {"exactly half a cell rounds away from zero", false, tileAt(3, 3, 6, 3), {50, 46}, 4, 4, 6, 3},
        {"half a cell back lands on 2.5, which rounds up", false, tileAt(3, 3, 6, 3), {-50, -46}, 3, 3, 6, 3},
        {"resize at x 8 to the edge and beyond", true, tileAt(8, 0, 2, 3), {700, 0}, 8, 0, 4, 3},
        {"height below one row", true, tileAt(0, 0, 6, 3), {0, -400}, 0, 0, 6, 1},
        {"height above forty rows", true, tileAt(0, 0, 6, 3), {0, 92 * 50}, 0, 0, 6, 40},
        {"width below one column", true, tileAt(5, 0, 3, 3), {-900, 0}, 5, 0, 1, 3},
        {"a small resize keeps the size", true, tileAt(0, 0, 6, 3), {40, 40}, 0, 0, 6, 3},
        {"stored too wide, moved", false, tileAt(3, 0, 15, 2), {0, 0}, 0, 0, 12, 2},
        {"stored too far right, moved", false, tileAt(11, 0, 4, 2), {0, 0}, 8, 0, 4, 2},
        {"stored too far right, resized", true, tileAt(11, 0, 4, 2), {100, 0}, 8, 0, 4, 2},
        {"stored with no width, resized", true, tileAt(-3, 0, 0, 2), {100, 0}, 0, 0, 2, 2},
    };
    for (const auto &c : cases) {
        const DbiDashboardTile got = c.resize ? dbidash::committedResize(c.tile, cw, c.offset) : dbidash::committedMove(c.tile, cw, c.offset);
        EXPECT_EQ(QList<int>({got.x, got.y, got.w, got.h}), QList<int>({c.x, c.y, c.w, c.h})) << c.what;
    }
}

TEST(DbiDashboardLayout, DraggedTileFollowsThePointerWithinItsLimits) {
    // Left of the edge is drawn at 0; the live size stays between one cell and twelve, 92 and 3,680.
    const QRectF moved = dbidash::tileRect(tileAt(1, 0, 4, 2), 100, {-300, -50});
    EXPECT_EQ(moved, QRectF(0, 0, 400, 184));
    const QRectF grown = dbidash::tileRect(tileAt(0, 1, 4, 2), 100, {}, {5000, 5000});
    EXPECT_EQ(grown, QRectF(0, 92, 1200, 3680));
    const QRectF shrunk = dbidash::tileRect(tileAt(0, 1, 4, 2), 100, {}, {-5000, -5000});
    EXPECT_EQ(shrunk, QRectF(0, 92, 100, 92));
}

TEST(DbiDashboardLayout, GridHeightAndTheNextTilesRow) {
    EXPECT_EQ(dbidash::gridRows({}, false), 4);
    EXPECT_EQ(dbidash::gridRows({tileAt(0, 0, 6, 2), tileAt(6, 0, 6, 1)}, false), 4); // 368 pixels
    EXPECT_EQ(dbidash::gridRows({tileAt(0, 0, 6, 2)}, true), 6);
    EXPECT_EQ(dbidash::gridRows({tileAt(0, 5, 6, 3)}, false), 8);
    EXPECT_EQ(dbidash::nextTileY({}), 0);
    EXPECT_EQ(dbidash::nextTileY({tileAt(0, 0, 6, 3), tileAt(6, 2, 6, 4), tileAt(0, 3, 2, 1)}), 6);
}

TEST(DbiDashboardLayout, WorksheetsAndTheFieldsTheFiltersOffer) {
    const QList<DbiWorksheet> saved{worksheet("Sales", "orders", {"region", "Zeta"}), worksheet("Sales", "returns", {"reason"}),
                                    worksheet("Stock", "items", {"sku", "region"})};
    DbiDashboardTile anyTable = tileAt(0, 0, 6, 3);
    anyTable.worksheetName = "Sales";
    EXPECT_EQ(dbidash::worksheetFor(anyTable, saved)->table, "orders"); // an empty table matches the first of the name
    anyTable.worksheetTable = "returns";
    EXPECT_EQ(dbidash::worksheetFor(anyTable, saved)->table, "returns");
    anyTable.worksheetTable = "missing";
    EXPECT_FALSE(dbidash::worksheetFor(anyTable, saved));

    DbiDashboardTile stock = tileAt(0, 3, 6, 3);
    stock.worksheetName = "Stock";
    DbiDashboardTile sales = tileAt(0, 0, 6, 3);
    sales.worksheetName = "Sales";
    sales.worksheetTable = "orders";
    // Union of the tiles' worksheets, by code units (upper case first), each once.
    EXPECT_EQ(dbidash::candidateFields({stock, sales}, saved), QStringList({"Zeta", "region", "sku"}));
    // Tiles whose worksheets are all gone offer every saved worksheet's fields.
    DbiDashboardTile lost = tileAt(0, 0, 6, 3);
    lost.worksheetName = "Deleted";
    EXPECT_EQ(dbidash::candidateFields({lost}, saved), QStringList({"Zeta", "reason", "region", "sku"}));
    EXPECT_TRUE(dbidash::candidateFields({}, {}).isEmpty());
}

TEST(DbiDashboardLayout, FilterDialogAnswers) {
    const auto list = dbidash::filterFromDialog(QStringLiteral("city"), DbiFilterKind::inList, " a, ,b,, c ,a", "x", "y");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->kind, DbiFilterKind::inList);
    EXPECT_EQ(list->values, QStringList({"a", "b", "c", "a"})); // duplicates kept
    EXPECT_TRUE(list->enabled);
    EXPECT_EQ(list->summary(), "4 nilai");

    const auto onlyFrom = dbidash::filterFromDialog(QStringLiteral("day"), DbiFilterKind::dateRange, "ignored", " 2024-01-01 ", "  ");
    ASSERT_TRUE(onlyFrom);
    EXPECT_EQ(onlyFrom->dateStart, "2024-01-01");
    EXPECT_EQ(onlyFrom->dateEnd, ""); // an empty text, not none
    EXPECT_TRUE(onlyFrom->values.isEmpty());
    EXPECT_TRUE(onlyFrom->isActive());
    EXPECT_EQ(onlyFrom->summary(), "2024-01-01 \u2192 ");

    EXPECT_FALSE(dbidash::filterFromDialog(std::nullopt, DbiFilterKind::inList, "a", "", ""));
    EXPECT_FALSE(dbidash::filterFromDialog(QString(), DbiFilterKind::inList, "a", "", ""));
    const auto empty = dbidash::filterFromDialog(QStringLiteral("city"), DbiFilterKind::inList, " , ", "", "");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->isActive()); // kept, shown muted, reaches no tile
}

TEST(DbiDashboardLayout, TileIdentityChangesWithTheCounter) {
    DbiDashboardTile t = tileAt(0, 0, 6, 3);
    t.worksheetTable = "orders";
    EXPECT_EQ(dbidash::tileIdentity(t, 3), "ws|orders|3");
    EXPECT_NE(dbidash::tileIdentity(t, 3), dbidash::tileIdentity(t, 4));
}

} // namespace dbi_dashboard_layout_test
