// The in-memory aggregator over snapshot rows: filters, groups, aggregates, ranking, sorting
// and the 5000-row cut, plus its wider number rule and date parts.
#include <gtest/gtest.h>

#include <cmath>

#include "core/utils/app_exception.h"
#include "domain/models/dbi_models.h"

namespace dbi_aggregator_test {

namespace {

DbiPill dim(const QString &name, DbiDatePart part = DbiDatePart::none, DbiSort sort = DbiSort::none) {
    return {DbiField::typed(name, part == DbiDatePart::none ? "text" : "date"), DbiAgg::none, part, sort};
}
DbiPill measure(const QString &name, DbiAgg agg, DbiSort sort = DbiSort::none) {
    return {DbiField::typed(name, "numeric"), agg, DbiDatePart::none, sort};
}
DbiFilterDef topN(int n, const QString &measureName, DbiAgg agg = DbiAgg::sum) {
    return {.field = DbiField::typed(measureName, "numeric"), .kind = DbiFilterKind::topN, .topN = n, .topNAgg = agg,
            .topNMeasure = measureName};
}

// The rows as "dims|measures" texts, for comparing whole results at a glance.
QStringList shown(const DbiResultSet &r) {
    QStringList out;
    for (const auto &row : r.rows()) {
        QStringList cells;
        for (const auto &f : r.dimensions()) cells << DbiResultSet::strAt(row, f.alias);
        for (const auto &f : r.measures()) {
            const auto it = row.find(f.alias.toStdString());
            cells << (it == row.end() ? QString("<missing>") : it->is_null() ? QString("none") : QString::fromStdString(it->dump()));
        }
        out << cells.join('|');
    }
    return out;
}

const QList<DbiRow> sales = {
    Json{{"region", "East"}, {"amount", 10}, {"day", "2024-03-05T23:30:00-02:00"}},
    Json{{"region", "West"}, {"amount", "30"}, {"day", "2024-03-05 10:00:00"}},
    Json{{"region", "East"}, {"amount", 5.5}, {"day", "2024-03-05"}},
    Json{{"region", nullptr}, {"amount", 1}, {"day", "March 5"}},
    Json{{"region", ""}, {"amount", "x"}, {"day", nullptr}},
    Json{{"region", "North"}, {"amount", 20}, {"day", "2024-04-01T00:00:00Z"}},
};

} // namespace

TEST(DbiAggregatorTest, EdgeCasesOfTheWholeRun) {
    const struct {
        const char *what;
        DbiShelf shelf;
        QList<DbiRow> rows;
        QStringList expected;
    } cases[] = {
        {"nothing on the shelf gives no rows", DbiShelf{}, sales, {}},
        {"measures only give one row", DbiShelf{.rows = {measure("amount", DbiAgg::sum), measure("amount", DbiAgg::count)}}, sales,
         {"66.5|6"}},
        {"one row even when every row is filtered out",
         DbiShelf{.rows = {measure("amount", DbiAgg::sum), measure("amount", DbiAgg::count)},
                  .filters = {{.field = DbiField::typed("region", "text"), .values = {"South"}}}},
         sales,
         {"none|0"}},
        {"null and empty text in one group", DbiShelf{.columns = {dim("region")}, .rows = {measure("amount", DbiAgg::count)}}, sales,
         {"East|2", "West|1", "|2", "North|1"}},
        {"sum over a number, a numeric text, a word and null",
         DbiShelf{.rows = {measure("v", DbiAgg::sum), measure("v", DbiAgg::count)}},
         {Json{{"v", 1}}, Json{{"v", "2"}}, Json{{"v", "x"}}, Json{{"v", nullptr}}},
         {"3.0|3"}},
        {"avg counts only numbers", DbiShelf{.rows = {measure("v", DbiAgg::avg)}}, {Json{{"v", 1}}, Json{{"v", "x"}}}, {"1.0"}},
        {"min, max, countDistinct and the first raw value",
         DbiShelf{.rows = {measure("v", DbiAgg::min), measure("v", DbiAgg::max), measure("v", DbiAgg::countDistinct),
                           measure("v", DbiAgg::none)}},
         {Json{{"v", "0x10"}}, Json{{"v", -2}}, Json{{"v", "-2"}}, Json{{"v", " 7 "}}},
         {"-2.0|16.0|3|\"0x10\""}},
        {"the UTC day of an offset date; no date stays as it is",
         DbiShelf{.columns = {dim("day", DbiDatePart::day)}, .rows = {measure("amount", DbiAgg::count)}}, sales,
         {"2024-03-06|1", "2024-03-05|2", "March 5|1", "|1", "2024-04-01|1"}},
        {"months and years", DbiShelf{.columns = {dim("day", DbiDatePart::month), dim("day", DbiDatePart::year)}}, sales,
         {"2024-03|2024", "March 5|March 5", "|", "2024-04|2024"}},
        {"top-N ranks by the matching aggregate, largest first",
         DbiShelf{.columns = {dim("region")}, .rows = {measure("amount", DbiAgg::count), measure("amount", DbiAgg::sum)},
                  .filters = {topN(2, "amount")}},
         sales,
         {"West|1|30.0", "North|1|20.0"}},
        {"top-N without the matching aggregate ranks by the first measure",
         DbiShelf{.columns = {dim("region")}, .rows = {measure("amount", DbiAgg::count), measure("amount", DbiAgg::max)},
                  .filters = {topN(3, "amount")}},
         sales,
         {"East|2|10.0", "|2|1.0", "West|1|30.0"}},
        {"top-N ignores the pills' sorts and keeps ties in group order",
         DbiShelf{.columns = {dim("region", DbiDatePart::none, DbiSort::asc)}, .rows = {measure("amount", DbiAgg::count)},
                  .filters = {topN(10, "amount", DbiAgg::count)}},
         sales,
         {"East|2", "|2", "West|1", "North|1"}},
        {"top-N without measures leaves the order and cuts",
         DbiShelf{.columns = {dim("region")}, .filters = {topN(2, "amount")}}, sales, {"East", "West"}},
        {"top-N of 0 gives no rows", DbiShelf{.columns = {dim("region")}, .rows = {measure("amount", DbiAgg::sum)},
                                              .filters = {topN(0, "amount")}},
         sales, {}},
        {"only the first top-N filter counts",
         DbiShelf{.columns = {dim("region", DbiDatePart::none, DbiSort::desc)}, .rows = {measure("amount", DbiAgg::sum)},
                  .filters = {{.field = DbiField::typed("x", "int"), .kind = DbiFilterKind::topN, .topN = 1}, topN(1, "amount")}},
         sales,
         {"West|30.0", "North|20.0", "East|15.5", "|1.0"}},
        {"mixed sort: numbers by number, words by text",
         DbiShelf{.columns = {dim("k", DbiDatePart::none, DbiSort::asc)}},
         {Json{{"k", "10"}}, Json{{"k", "abc"}}, Json{{"k", "9"}}, Json{{"k", 2}}},
         {"2", "9", "10", "abc"}},
        {"a later sort breaks the ties of the first",
         DbiShelf{.columns = {dim("a", DbiDatePart::none, DbiSort::desc)}, .rows = {dim("b", DbiDatePart::none, DbiSort::asc)}},
         {Json{{"a", "x"}, {"b", "2"}}, Json{{"a", "y"}, {"b", "1"}}, Json{{"a", "x"}, {"b", "1"}}},
         {"y|1", "x|1", "x|2"}},
        {"filters: range needs a number, dates compare as texts",
         DbiShelf{.columns = {dim("region")},
                  .filters = {{.field = DbiField::typed("amount", "int"), .kind = DbiFilterKind::range, .rangeMin = 5.5,
                               .rangeMax = 30},
                              {.field = DbiField::typed("day", "date"), .kind = DbiFilterKind::dateRange,
                               .dateStart = QString("2024-03-05"), .dateEnd = QString("2024-03-05")}}},
         sales,
         {"East"}},
        {"a range with no bound still rejects what is no number",
         DbiShelf{.columns = {dim("region")}, .filters = {{.field = DbiField::typed("amount", "int"), .kind = DbiFilterKind::range}}},
         sales,
         {"East", "West", "", "North"}},
    };
    for (const auto &c : cases) EXPECT_EQ(shown(DbiInMemoryAggregator::aggregate(c.shelf, c.rows)), c.expected) << c.what;
}

TEST(DbiAggregatorTest, CutsAt5000GroupsAndSaysSo) {
    for (int groups : {5000, 5001}) {
        QList<DbiRow> rows;
        for (int i = 0; i < groups; ++i) rows << Json{{"k", i}, {"v", 1}};
        const auto r = DbiInMemoryAggregator::aggregate(DbiShelf{.columns = {dim("k")}, .rows = {measure("v", DbiAgg::sum)}}, rows);
        EXPECT_EQ(r.rows().size(), 5000) << groups;
        EXPECT_EQ(r.truncated(), groups > 5000) << groups;
        EXPECT_EQ(DbiResultSet::strAt(r.rows().last(), "f0"), "4999");
    }
}

TEST(DbiAggregatorTest, ANegativeTopNIsARangeErrorAndInputsStayUntouched) {
    const DbiShelf shelf{.columns = {dim("region")}, .rows = {measure("amount", DbiAgg::sum)}, .filters = {topN(-1, "amount")}};
    EXPECT_THROW(DbiInMemoryAggregator::aggregate(shelf, sales), AppException);

    const QList<DbiRow> before = sales;
    const DbiShelf sorted{.columns = {dim("region", DbiDatePart::none, DbiSort::desc)}};
    (void)DbiInMemoryAggregator::aggregate(sorted, sales);
    EXPECT_EQ(sales, before);
}

TEST(DbiAggregatorTest, TheWiderNumberRuleAndRankingValue) {
    const struct {
        Json value;
        std::optional<double> number;
    } cases[] = {
        {12, 12.0},          {"12", 12.0},       {" -7 ", -7.0},     {"0x1F", 31.0},       {"-0x10", -16.0},
        {"1.5e3", 1500.0},   {".5", 0.5},        {2.5, 2.5},         {"Infinity", INFINITY}, {"-Infinity", -INFINITY},
        {"abc", std::nullopt}, {"", std::nullopt}, {nullptr, std::nullopt}, {true, std::nullopt}, {"1,5", std::nullopt},
        {"0x", std::nullopt}, {"0xFFFFFFFFFFFFFFFFFF", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(DbiInMemoryAggregator::readsAsNumber(c.value), c.number) << c.value.dump();
    EXPECT_TRUE(std::isnan(*DbiInMemoryAggregator::readsAsNumber("NaN")));
    EXPECT_EQ(DbiInMemoryAggregator::_asNum("x"), 0.0);
    EXPECT_EQ(DbiInMemoryAggregator::_asNum("0x1F"), 31.0);
}

} // namespace dbi_aggregator_test
