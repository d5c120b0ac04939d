// The worksheet shelf's rules without widgets, as before → after shelves: where a drop puts a
// pill (moves within one list, across lists, into a mark slot), what the pill menu values
// make, the swap, the drag payload, and the filter editor's readers of its fields.
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

#include "presentation/screens/dbi/dbi_shelf_ops.h"

namespace dbi_shelf_ops_test {

namespace {

DbiField dim(const QString &name) { return DbiField{name, "varchar(20)", DbiRole::dimension, DbiDataType::text}; }
DbiField num(const QString &name) { return DbiField{name, "decimal(10,2)", DbiRole::measure, DbiDataType::number}; }
DbiField day(const QString &name) { return DbiField{name, "date", DbiRole::dimension, DbiDataType::date}; }

DbiPill pill(const QString &name) { return DbiPill::forField(dim(name)); }

// The shelf's lists as "a b | c" (columns | rows), marks as "color=x".
QString shape(const DbiShelf &s) {
    QStringList cols, rows;
    for (const DbiPill &p : s.columns) cols << p.field.name;
    for (const DbiPill &p : s.rows) rows << p.field.name;
    QString out = cols.join(' ') + " | " + rows.join(' ');
    if (s.color) out += " color=" + s.color->field.name;
    if (s.size) out += " size=" + s.size->field.name;
    if (s.label) out += " label=" + s.label->field.name;
    return out;
}

DbiShelf shelfOf(const QStringList &cols, const QStringList &rows, const QString &color = {}) {
    DbiShelf s;
    for (const QString &c : cols) s.columns << pill(c);
    for (const QString &r : rows) s.rows << pill(r);
    if (!color.isEmpty()) s.color = pill(color);
    return s;
}

_DragData fieldDrag(const DbiField &f) {
    _DragData d;
    d.field = f;
    return d;
}

_DragData pillDrag(const DbiShelf &s, DbiShelfSlot slot, int index) {
    _DragData d;
    d.pill = dbishelf::pillAt(s, _PillRef{slot, index});
    d.from = _PillRef{slot, index};
    return d;
}

} // namespace

TEST(DbiShelfOps, DropsPlacePillsWhereTheyLand) {
    const struct {
        const char *what;
        DbiShelf before;
        bool moveFromShelf; // else the field "n" is dropped
        _PillRef from;
        DbiShelfSlot target;
        std::optional<int> index;
        const char *after;
    } cases[] = {
        {"a field appends", shelfOf({"a", "b"}, {}), false, {}, DbiShelfSlot::columns, std::nullopt, "a b n | "},
        {"a field on the second pill goes second", shelfOf({"a", "b", "c"}, {}), false, {}, DbiShelfSlot::columns, 1, "a n b c | "},
        {"an index past the end is clamped", shelfOf({"a"}, {}), false, {}, DbiShelfSlot::columns, 7, "a n | "},
        {"a negative index is clamped to the front", shelfOf({"a"}, {}), false, {}, DbiShelfSlot::rows, -3, "a | n"},
        {"first onto third ends second", shelfOf({"a", "b", "c"}, {}), true, {DbiShelfSlot::columns, 0}, DbiShelfSlot::columns, 2,
         "b a c | "},
        {"onto itself keeps the order", shelfOf({"a", "b", "c"}, {}), true, {DbiShelfSlot::columns, 1}, DbiShelfSlot::columns, 1,
         "a b c | "},
        {"onto its right neighbour keeps the order", shelfOf({"a", "b", "c"}, {}), true, {DbiShelfSlot::columns, 0},
         DbiShelfSlot::columns, 1, "a b c | "},
        {"last onto first moves it to the front", shelfOf({"a", "b", "c"}, {}), true, {DbiShelfSlot::columns, 2},
         DbiShelfSlot::columns, 0, "c a b | "},
        {"rows onto the columns row goes to the end", shelfOf({"a"}, {"r", "s"}), true, {DbiShelfSlot::rows, 0}, DbiShelfSlot::columns,
         std::nullopt, "a r | s"},
        {"rows onto a pill of columns is no move within a list", shelfOf({"a", "b"}, {"r"}), true, {DbiShelfSlot::rows, 0},
         DbiShelfSlot::columns, 1, "a r b | "},
        {"rows onto a mark slot replaces its pill", shelfOf({"a"}, {"r"}, "old"), true, {DbiShelfSlot::rows, 0}, DbiShelfSlot::color,
         std::nullopt, "a |  color=r"},
        {"a mark pill moved onto a shelf leaves its slot", shelfOf({"a"}, {}, "m"), true, {DbiShelfSlot::color, -1},
         DbiShelfSlot::rows, std::nullopt, "a | m"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DbiShelf s = c.before;
        const _DragData drag = c.moveFromShelf ? pillDrag(s, c.from.slot, c.from.index) : fieldDrag(dim("n"));
        dbishelf::placeDrop(s, c.target, c.index, drag);
        EXPECT_EQ(shape(s), c.after);
    }
}

TEST(DbiShelfOps, AFieldBecomesThePillItsTypeAsksFor) {
    DbiShelf s;
    dbishelf::placeDrop(s, DbiShelfSlot::columns, std::nullopt, fieldDrag(num("amount")));
    dbishelf::placeDrop(s, DbiShelfSlot::size, std::nullopt, fieldDrag(num("amount")));
    dbishelf::placeDrop(s, DbiShelfSlot::rows, std::nullopt, fieldDrag(day("sold_on")));
    dbishelf::placeDrop(s, DbiShelfSlot::rows, std::nullopt, fieldDrag(dim("region")));
    dbishelf::placeDrop(s, DbiShelfSlot::rows, std::nullopt, fieldDrag(dim("region")));
    EXPECT_EQ(s.columns[0].agg, DbiAgg::sum);
    EXPECT_EQ(s.size->agg, DbiAgg::sum);
    EXPECT_EQ(s.rows[0].datePart, DbiDatePart::year);
    EXPECT_EQ(s.rows[0].agg, DbiAgg::none);
    EXPECT_EQ(shape(s), "amount | sold_on region region size=amount"); // placed twice, two pills
}

TEST(DbiShelfOps, MenuValuesMakeTheirPill) {
    const DbiPill measure = DbiPill::forField(num("amount"));
    const DbiPill date = DbiPill::forField(day("sold_on"));
    DbiPill ascending = pill("region");
    ascending.sort = DbiSort::asc;
    const struct {
        const char *value;
        DbiPill before;
        std::optional<DbiAgg> agg;
        std::optional<DbiDatePart> part;
        std::optional<DbiSort> sort;
    } cases[] = {
        {"agg:countDistinct", measure, DbiAgg::countDistinct, {}, DbiSort::none},
        {"agg:max", measure, DbiAgg::max, {}, DbiSort::none},
        {"date:month", date, {}, DbiDatePart::month, DbiSort::none},
        {"sort:asc", pill("region"), {}, {}, DbiSort::asc},
        {"sort:asc", ascending, {}, {}, DbiSort::none}, // a ticked sort clears itself
        {"sort:desc", ascending, {}, {}, DbiSort::desc},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const std::optional<DbiPill> after = dbishelf::menuChoice(c.before, c.value);
        ASSERT_TRUE(after);
        EXPECT_EQ(after->field, c.before.field);
        EXPECT_EQ(after->agg, c.agg.value_or(c.before.agg));
        EXPECT_EQ(after->datePart, c.part.value_or(c.before.datePart));
        EXPECT_EQ(after->sort, *c.sort);
    }
    for (const char *other : {"remove", "colour:red", "nothing"}) EXPECT_FALSE(dbishelf::menuChoice(measure, other)) << other;

    // Sorting twice through the screen's path: the second choice undoes the first.
    DbiShelf s = shelfOf({"region"}, {});
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(dbishelf::putPill(s, {DbiShelfSlot::columns, 0}, *dbishelf::menuChoice(s.columns[0], "sort:asc")));
    EXPECT_EQ(s.columns[0].sort, DbiSort::none);
    EXPECT_FALSE(dbishelf::putPill(s, {DbiShelfSlot::columns, 1}, measure)); // past the end: nothing
    EXPECT_EQ(s.columns.size(), 1);

    // "remove" on a mark empties the slot; the rest stays.
    DbiShelf marks = shelfOf({"a"}, {}, "m");
    dbishelf::removeFrom(marks, {DbiShelfSlot::color, -1});
    EXPECT_EQ(shape(marks), "a | ");
}

TEST(DbiShelfOps, MenuEntriesFollowRoleAndType) {
    auto values = [](const DbiPill &p) {
        QStringList out;
        for (const DbiPillMenuItem &i : dbishelf::menuItems(p)) out << (i.divider ? "-" : i.value + (i.ticked ? "*" : ""));
        return out.join(' ');
    };
    EXPECT_EQ(values(DbiPill::forField(num("amount"))),
              "agg:sum* agg:avg agg:count agg:countDistinct agg:min agg:max - sort:asc sort:desc - remove");
    EXPECT_EQ(values(DbiPill::forField(day("sold_on"))), "date:year* date:month date:day - sort:asc sort:desc - remove");
    DbiPill desc = pill("region");
    desc.sort = DbiSort::desc;
    EXPECT_EQ(values(desc), "sort:asc sort:desc* - remove");
    const QList<DbiPillMenuItem> items = dbishelf::menuItems(desc);
    EXPECT_EQ(items.last().label, "Hapus");
    EXPECT_TRUE(items.last().danger);
    EXPECT_EQ(items[0].label, "Sort naik");
    EXPECT_EQ(dbishelf::menuItems(DbiPill::forField(day("d")))[1].label, "MONTH");
}

TEST(DbiShelfOps, SwapExchangesOnlyColumnsAndRows) {
    DbiShelf s = shelfOf({"a", "b"}, {}, "m");
    DbiFilterDef f;
    f.field = dim("region");
    s.filters << f;
    dbishelf::swapRowsCols(s);
    EXPECT_EQ(shape(s), " | a b color=m");
    EXPECT_EQ(s.filters.size(), 1);
    dbishelf::swapRowsCols(s);
    EXPECT_EQ(shape(s), "a b |  color=m");
}

TEST(DbiShelfOps, DragPayloadRoundTripsAndRejectsForeignData) {
    DbiShelf s = shelfOf({"a"}, {"r"});
    s.rows[0].sort = DbiSort::desc;
    const _DragData moved = pillDrag(s, DbiShelfSlot::rows, 0);
    const std::optional<_DragData> back = _DragData::decode(moved.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pill, moved.pill);
    EXPECT_EQ(back->from, (_PillRef{DbiShelfSlot::rows, 0}));
    EXPECT_FALSE(back->field);
    EXPECT_EQ(back->droppedField()->name, "r");

    const std::optional<_DragData> tile = _DragData::decode(fieldDrag(num("amount")).encode());
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->field, num("amount"));
    EXPECT_FALSE(tile->from);

    for (const char *foreign : {"", "not json", "[1,2]", "{}", "{\"field\": 3}", "{\"pill\": {\"field\": []}}"})
        EXPECT_FALSE(_DragData::decode(QByteArray(foreign))) << foreign;
}

TEST(DbiShelfOps, EditorFieldsReadTheirNumbers) {
    const struct {
        const char *text;
        std::optional<double> bound;
    } bounds[] = {{"", {}},         {"  ", {}},        {"abc", {}},       {"NaN", {}},   {"nan", {}}, {"Infinity", {}},
                  {"-Infinity", {}}, {"inf", {}},       {"1e400", {}},     {" 10 ", 10.0}, {"-2.5", -2.5}, {"1e3", 1000.0},
                  {"+.5", 0.5},     {"12abc", {}},     {"1,5", {}}};
    for (const auto &b : bounds) EXPECT_EQ(dbishelf::readBound(b.text), b.bound) << b.text;

    const struct {
        const char *text;
        int n;
    } ns[] = {{"", 10}, {"5.5", 10}, {"-3", -3}, {" 7 ", 7}, {"+4", 4}, {"0x10", 16}, {"-0x1f", -31}, {"0x", 10},
              {"abc", 10}, {"1 2", 10}, {"99999999999", 10}, {"0", 0}};
    for (const auto &c : ns) EXPECT_EQ(dbishelf::readTopN(c.text), c.n) << c.text;

    EXPECT_EQ(dbishelf::boundText(10.0), "10.0");
    EXPECT_EQ(dbishelf::boundText(std::nullopt), "");
    EXPECT_EQ(dbishelf::boundText(INFINITY), "");
}

} // namespace dbi_shelf_ops_test
