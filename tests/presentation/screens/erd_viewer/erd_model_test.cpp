// The diagram's model and geometry as plain functions: grid placement, height estimates, type
// texts, relation rows, anchors and curves, canvas size, drag and zoom arithmetic, the
// sub-tab close rule and the export file name.
#include <QTransform>
#include <gtest/gtest.h>

#include "domain/services/db/base_session.h"
#include "presentation/screens/erd_viewer/erd_canvas.h"
#include "presentation/screens/erd_viewer/erd_export.h"
#include "presentation/screens/erd_viewer/erd_model.h"

namespace erd_model_test {

namespace {

_ErdTable tableOf(const QString &name, int columns, QPointF at = {}) {
    _ErdTable t{name, {}, at};
    for (int i = 0; i < columns; ++i) t.columns.append({QStringLiteral("c%1").arg(i), QStringLiteral("int"), i == 0, false});
    return t;
}

} // namespace

TEST(ErdLayout, GridPlacesRowsOfFourBelowTheTallestEstimate) {
    QList<_ErdTable> tables;
    for (int n : {3, 13, 1, 2, 4}) tables.append(tableOf(QStringLiteral("t%1").arg(n), n));
    const auto placed = erd::placeOnGrid(tables);
    const QList<QPointF> expected{{60, 60}, {400, 60}, {740, 60}, {1080, 60}, {60, 432}};
    ASSERT_EQ(placed.size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(placed[i].position, expected[i]) << i;
    // copyWith keeps the very same column list.
    EXPECT_TRUE(placed[1].columns.isSharedWith(tables[1].columns));
}

TEST(ErdLayout, HeightEstimates) {
    const struct {
        int columns;
        qreal height;
    } cases[] = {{0, 44}, {5, 154}, {12, 308}, {13, 332}, {40, 332}};
    for (const auto &c : cases) EXPECT_EQ(erd::_estimateCardHeight(tableOf("t", c.columns)), c.height) << c.columns;
}

TEST(ErdLayout, TruncateType) {
    const struct {
        const char *type;
        const char *shown;
    } cases[] = {
        {"varchar(255)", "varchar(255)"},
        {"timestamp without time zone", "timestamp without ti.."},
        {"1234567890123456789012", "1234567890123456789012"},
        {"enum('a','b')", "enum(a,b)"},
        {"ENUM('s','m','l','xl')", "enum(s,m,..)"},
        {"enum('only','')", "enum(only)"},
        {"enum('a very long value','another very long value','x')", "enum(a very long value,another very long value,..)"},
    };
    for (const auto &c : cases) EXPECT_EQ(erd::_truncateType(QString::fromUtf8(c.type)), QString::fromUtf8(c.shown)) << c.type;
}

TEST(ErdModel, SchemaRowsGiveColumnsWithPriMatchedExactly) {
    const Rows schema{
        Row{{"Field", "id"}, {"Type", "int"}, {"Key", "PRI"}},
        Row{{"Field", "b"}, {"Type", "int"}, {"Key", "pri"}},
        Row{{"Field", "c"}, {"Type", "int"}, {"Key", "PRIMARY"}},
        Row{{"Field", QVariant()}, {"column_name", "d"}, {"data_type", "text"}, {"column_key", "PRI"}},
        Row{},
    };
    const auto columns = erd::columnsFromSchema(schema);
    ASSERT_EQ(columns.size(), 5);
    EXPECT_EQ(columns[0], (_ErdColumn{"id", "int", true, false}));
    EXPECT_FALSE(columns[1].isPk);
    EXPECT_FALSE(columns[2].isPk);
    EXPECT_EQ(columns[3], (_ErdColumn{"d", "text", true, false}));
    EXPECT_EQ(columns[4], (_ErdColumn{"", "", false, false}));
}

TEST(ErdModel, ForeignKeyRows) {
    const auto fk = [](const char *column, const char *table, const char *ref) {
        return Row{{"column_name", column}, {"ref_table", table}, {"ref_column", ref}};
    };
    const struct {
        const char *name;
        QString table;
        Rows rows;
        bool qualify;
        QList<_ErdRelation> expected;
    } cases[] = {
        {"postgres schema taken from the table", "sales.orders", {fk("cid", "customers", "id")}, true,
         {{"sales.orders", "cid", "sales.customers", "id"}}},
        {"qualified reference stays", "sales.orders", {fk("bid", "billing.customers", "id")}, true,
         {{"sales.orders", "bid", "billing.customers", "id"}}},
        {"bare table names leave references bare", "orders", {fk("cid", "customers", "id")}, true,
         {{"orders", "cid", "customers", "id"}}},
        {"other engines keep the name", "shop.orders", {fk("cid", "customers", "id")}, false,
         {{"shop.orders", "cid", "customers", "id"}}},
        {"empty column or table skipped", "a", {fk("", "b", "id"), fk("x", "", "id")}, false, {}},
        {"joined composite key gives one relation per pair", "lines", {fk("o_id, o_no", "orders", "id, no")}, false,
         {{"lines", "o_id", "orders", "id"}, {"lines", "o_no", "orders", "no"}}},
        {"missing referenced column", "a", {Row{{"column_name", "x"}, {"ref_table", "b"}}}, false, {{"a", "x", "b", ""}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(erd::relationsFromForeignKeys(c.table, c.rows, c.qualify), c.expected) << c.name;
}

TEST(ErdModel, TwoKeysOnOneColumnMarkItOnce) {
    auto table = tableOf("a", 3);
    const QList<_ErdRelation> relations{{"a", "c1", "b", "id"}, {"a", "c1", "c", "id"}};
    erd::markForeignKeys(table, relations);
    EXPECT_FALSE(table.columns[0].isFk);
    EXPECT_TRUE(table.columns[1].isFk);
    EXPECT_FALSE(table.columns[2].isFk);
    EXPECT_TRUE(table.columns[0].isPk); // a key column keeps its key
}

TEST(ErdGeometry, CanvasSizeGrowsWithTheCards) {
    EXPECT_EQ(erd::canvasSize({}), QSizeF(1200, 800));
    EXPECT_EQ(erd::canvasSize({tableOf("a", 5, {2000, 60})}), QSizeF(2380, 800));
    EXPECT_EQ(erd::canvasSize({tableOf("a", 5, {60, 900})}), QSizeF(1200, 900 + 154 + 100));
}

TEST(ErdGeometry, Anchors) {
    const auto t = tableOf("a", 14, {100, 200});
    EXPECT_EQ(erd::anchorY(t, "c0"), 200 + 36 + 11);
    EXPECT_EQ(erd::anchorY(t, "c2"), 200 + 36 + 2 * 22 + 11);
    EXPECT_EQ(erd::anchorY(t, "nope"), 254);
    // The 13th column lies below the card's twelve rows.
    EXPECT_GT(erd::anchorY(t, "c12"), 200 + 36 + 12 * 22);
}

TEST(ErdGeometry, EdgeChoiceAndControlPoints) {
    const struct {
        const char *name;
        QPointF source, target;
        erd::Curve expected;
    } cases[] = {
        // Source left of the target: right edge to left edge, controls inside the gap.
        {"left to right", {60, 60}, {740, 60}, {{340, 107}, {340 + 160, 107}, {740 - 160, 107}, {740, 107}}},
        // Source right of the target: left edge to right edge, controls outside.
        {"right to left", {740, 60}, {60, 60}, {{740, 107}, {740 - 160, 107}, {340 + 160, 107}, {340, 107}}},
        // Same x counts as level: left edge to right edge.
        {"same column", {60, 60}, {60, 400}, {{60, 107}, {60 - 112, 107}, {340 + 112, 447}, {340, 447}}},
    };
    for (const auto &c : cases) {
        const QList<_ErdTable> tables{tableOf("s", 3, c.source), tableOf("t", 3, c.target)};
        const auto curve = erd::relationCurve(tables, {"s", "c0", "t", "c0"});
        ASSERT_TRUE(curve) << c.name;
        EXPECT_EQ(curve->from, c.expected.from) << c.name;
        EXPECT_EQ(curve->control1, c.expected.control1) << c.name;
        EXPECT_EQ(curve->control2, c.expected.control2) << c.name;
        EXPECT_EQ(curve->to, c.expected.to) << c.name;
    }
}

TEST(ErdGeometry, SelfRelationLoopsOutside) {
    const QList<_ErdTable> tables{tableOf("emp", 3, {400, 60})};
    const auto curve = erd::relationCurve(tables, {"emp", "c2", "emp", "c0"});
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->from, QPointF(400, 60 + 36 + 55));
    EXPECT_EQ(curve->control1, QPointF(400 - 112, 151));
    EXPECT_EQ(curve->control2, QPointF(680 + 112, 107));
    EXPECT_EQ(curve->to, QPointF(680, 107));
}

TEST(ErdGeometry, MissingTableDrawsNothing) {
    const QList<_ErdTable> tables{tableOf("a", 3)};
    EXPECT_FALSE(erd::relationCurve(tables, {"a", "c1", "elsewhere.b", "id"}));
    EXPECT_FALSE(erd::relationCurve(tables, {"gone", "c1", "a", "c0"}));
}

TEST(ErdGeometry, DragAndZoomArithmetic) {
    EXPECT_EQ(erd::dragDelta({100, 0}, 2.0), QPointF(50, 0));
    EXPECT_EQ(erd::dragDelta({30, -60}, 0.5), QPointF(60, -120));
    QTransform t;
    for (int i = 0; i < 3; ++i) t = QTransform::fromScale(1.2, 1.2) * t;
    EXPECT_NEAR(erd::scaleOf(t), 1.728, 1e-9);
    EXPECT_EQ(erd::scaleOf(QTransform()), 1.0);
}

TEST(ErdModel, AccentHueIsStableFromRunToRun) {
    // Fixed values (FNV-1a of the UTF-8 name): a hash seeded per run would miss them.
    EXPECT_EQ(erd::accentHue(QStringLiteral("orders")), 140);
    EXPECT_EQ(erd::accentHue(QStringLiteral("customers")), 14);
    EXPECT_EQ(erd::accentHue(QString()), 61);
    EXPECT_EQ(erd::accentColor(QStringLiteral("orders")), QColor::fromHslF(140 / 360.0, 0.65, 0.45));
}

TEST(ErdModel, CountBadge) {
    EXPECT_EQ(erd::countBadge(3, 0), QStringLiteral("3T"));
    EXPECT_EQ(erd::countBadge(3, 2), QStringLiteral("3T · 2R"));
    EXPECT_EQ(erd::countBadge(12, 9), QStringLiteral("12T · 9R"));
}

TEST(ErdModel, ClosingSubTabs) {
    const struct {
        const char *name;
        int active, index, left, expected;
    } cases[] = {
        {"A B C, B active, close B shows the diagram", 1, 1, 2, -1},
        {"A B, B active, close B shows A", 1, 1, 1, 0},
        {"A B C, C active, close A keeps C", 2, 0, 2, 1},
        {"A B C, A active, close C keeps A", 0, 2, 2, 0},
        {"only sub-tab, active", 0, 0, 0, -1},
        {"diagram shown stays shown", -1, 0, 1, -1},
    };
    for (const auto &c : cases) EXPECT_EQ(erd::activeAfterClose(c.active, c.index, c.left), c.expected) << c.name;
}

TEST(ErdExport, FileNamesStayInTheFolder) {
    const struct {
        std::optional<QString> database;
        const char *expected;
    } cases[] = {
        {QStringLiteral("shop"), "/docs/ERD_shop_1700.png"},
        {std::nullopt, "/docs/ERD_export_1700.png"},
        {QStringLiteral("../../etc/x"), "/docs/ERD_.._.._etc_x_1700.png"},
        {QStringLiteral(".."), "/docs/ERD_export_1700.png"},
        {QStringLiteral("."), "/docs/ERD_export_1700.png"},
        {QStringLiteral("a b/ç"), "/docs/ERD_a_b___1700.png"},
        {QStringLiteral("v1.2_x-y"), "/docs/ERD_v1.2_x-y_1700.png"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(erd::exportPath(QStringLiteral("/docs"), c.database, 1700, QStringLiteral(".png")), QString::fromUtf8(c.expected))
            << c.expected;
}

} // namespace erd_model_test
