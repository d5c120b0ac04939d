// The BI records: type classification, pills and their labels, shelves, filter chips, the
// number form, field references, enumeration names and the JSON forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/utils/app_exception.h"
#include "domain/models/dbi_models.h"

namespace dbi_models_test {

namespace {

DbiField field(const QString &name, const QString &sqlType) { return DbiField::typed(name, sqlType); }
DbiPill pill(const QString &name, const QString &sqlType) { return DbiPill::forField(field(name, sqlType)); }

QStringList labels(const QList<DbiPill> &pills) {
    QStringList out;
    for (const auto &p : pills) out << p.displayLabel();
    return out;
}

QStringList keysOf(const Json &j) {
    QStringList out;
    for (auto it = j.begin(); it != j.end(); ++it) out << QString::fromStdString(it.key());
    return out;
}

} // namespace

TEST(DbiFieldTest, ClassifiesTypeTextsByTheOrderedWordLists) {
    const struct {
        const char *type;
        DbiDataType expected;
    } cases[] = {
        {"BOOLEAN", DbiDataType::boolean},
        {"tinyint(1)", DbiDataType::number},
        {"timestamp with time zone", DbiDataType::date},
        {"datetime2", DbiDataType::date},
        {"time", DbiDataType::date},
        {"DATE", DbiDataType::date},
        {"interval", DbiDataType::number},
        {"point", DbiDataType::number},
        {"year(4)", DbiDataType::number},
        {"double precision", DbiDataType::number},
        {"MONEY", DbiDataType::number},
        {"bigserial", DbiDataType::number},
        {"varchar(255)", DbiDataType::text},
        {"uuid", DbiDataType::text},
        {"jsonb", DbiDataType::text},
        {"bytea", DbiDataType::text},
        {"", DbiDataType::text},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DbiField::classifySqlType(QString::fromLatin1(c.type)), c.expected) << c.type;
}

TEST(DbiFieldTest, ReadsMySqlAndPostgresShapedSchemaRows) {
    const struct {
        const char *what;
        Row row;
        DbiField expected;
    } cases[] = {
        {"MySQL row",
         Row{{"Field", "amount"}, {"Type", "decimal(10,2)"}, {"Null", "YES"}, {"Key", ""}, {"Default", QVariant()}, {"Extra", ""}},
         {"amount", "decimal(10,2)", DbiRole::measure, DbiDataType::number}},
        {"PostgreSQL row by its second names",
         Row{{"column_name", "amount"}, {"data_type", "numeric(10,2)"}, {"column_key", "PRI"}},
         {"amount", "numeric(10,2)", DbiRole::measure, DbiDataType::number}},
        {"null name falls through to column_name",
         Row{{"Field", QVariant()}, {"column_name", "created"}, {"Type", "timestamp"}},
         {"created", "timestamp", DbiRole::dimension, DbiDataType::date}},
        {"values that are not text", Row{{"Field", 5}, {"Type", true}}, {"5", "true", DbiRole::dimension, DbiDataType::text}},
        {"nothing known", Row{{"Other", "x"}}, {"", "", DbiRole::dimension, DbiDataType::text}},
    };
    for (const auto &c : cases) EXPECT_EQ(DbiField::fromSchemaRow(c.row), c.expected) << c.what;
}

TEST(DbiPillTest, FreshPillsAndTheirLabels) {
    const DbiPill date = pill("order_date", "date");
    EXPECT_EQ(date.field.role, DbiRole::dimension);
    EXPECT_EQ(date.datePart, DbiDatePart::year);
    EXPECT_EQ(date.agg, DbiAgg::none);
    const DbiPill amount = pill("amount", "int");
    EXPECT_EQ(amount.agg, DbiAgg::sum);
    EXPECT_EQ(amount.datePart, DbiDatePart::none);
    EXPECT_EQ(amount.sort, DbiSort::none);

    const struct {
        DbiPill pill;
        const char *label;
    } cases[] = {
        {date, "YEAR(order_date)"},
        {date.copyWith({.datePart = DbiDatePart::month}), "MONTH(order_date)"},
        {date.copyWith({.datePart = DbiDatePart::day}), "DAY(order_date)"},
        {date.copyWith({.datePart = DbiDatePart::none}), "order_date"},
        {amount, "SUM(amount)"},
        {amount.copyWith({.agg = DbiAgg::countDistinct}), "COUNTD(amount)"},
        {amount.copyWith({.agg = DbiAgg::avg}), "AVG(amount)"},
        {amount.copyWith({.agg = DbiAgg::none}), "amount"},
        // An aggregate on a dimension never shows; a date part on a measure neither.
        {pill("region", "text").copyWith({.agg = DbiAgg::max}), "region"},
        {DbiPill{field("n", "int"), DbiAgg::none, DbiDatePart::year, DbiSort::none}, "n"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.pill.displayLabel(), QString::fromLatin1(c.label)) << c.label;

    const DbiPill sorted = amount.copyWith({.sort = DbiSort::desc});
    EXPECT_EQ(sorted.agg, DbiAgg::sum) << "copyWith keeps what it is not given";
    EXPECT_EQ(sorted.sort, DbiSort::desc);
}

TEST(DbiShelfTest, MeasureAndDimensionPillsInSlotOrder) {
    DbiShelf shelf{.columns = {pill("region", "text"), pill("amount", "int")},
                   .rows = {pill("qty", "int"), pill("order_date", "date")},
                   .color = pill("city", "text"),
                   .size = pill("shipper", "text"),
                   .label = pill("price", "real")};
    EXPECT_EQ(labels(shelf.measurePills()), (QStringList{"SUM(amount)", "SUM(qty)", "SUM(price)"}));
    // The dimension on the size slot is in neither list.
    EXPECT_EQ(labels(shelf.dimensionPills()), (QStringList{"region", "YEAR(order_date)", "city"}));

    shelf.size = pill("weight", "float");
    EXPECT_EQ(labels(shelf.measurePills()), (QStringList{"SUM(amount)", "SUM(qty)", "SUM(weight)", "SUM(price)"}));

    EXPECT_TRUE(DbiShelf{}.isEmpty());
    EXPECT_TRUE(DbiShelf{.filters = {DbiFilterDef{.field = field("region", "text")}}}.isEmpty());
    EXPECT_FALSE(DbiShelf{.label = pill("x", "text")}.isEmpty());
}

TEST(DbiShelfTest, ACloneChangesApartFromItsSource) {
    const DbiShelf source{.columns = {pill("region", "text")}, .filters = {DbiFilterDef{.field = field("a", "text")}}};
    DbiShelf copy = source.clone();
    copy.filters << DbiFilterDef{.field = field("b", "text")};
    copy.columns.clear();
    copy.rows << pill("amount", "int");
    copy.color = pill("c", "text");
    EXPECT_EQ(source.filters.size(), 1);
    EXPECT_EQ(source.columns.size(), 1);
    EXPECT_TRUE(source.rows.isEmpty());
    EXPECT_FALSE(source.color);
}

TEST(DbiFilterDefTest, SummaryPerKindWithTheExactCharacters) {
    const DbiFilterDef base{.field = field("x", "int")};
    const struct {
        DbiFilterDef filter;
        QString summary;
    } cases[] = {
        {base, "any"},
        {base.copyWith(DbiFilterKind::inList, {.values = QStringList{"a", "b", "c"}}), "3 dipilih"},
        {base.copyWith(DbiFilterKind::range, {.rangeMax = 5}), QString::fromUtf8("\u2212\u221E \u2026 5.0")},
        {base.copyWith(DbiFilterKind::range, {.rangeMin = 10}), QString::fromUtf8("10.0 \u2026 \u221E")},
        {base.copyWith(DbiFilterKind::range, {.rangeMin = -2.5, .rangeMax = 0.1}), QString::fromUtf8("-2.5 \u2026 0.1")},
        {base.copyWith(DbiFilterKind::dateRange), QString::fromUtf8("\u2026 \u2192 \u2026")},
        {base.copyWith(DbiFilterKind::dateRange, {.dateStart = QString("2024-01-01")}), QString::fromUtf8("2024-01-01 \u2192 \u2026")},
        {base.copyWith(DbiFilterKind::dateRange, {.dateStart = QString(""), .dateEnd = QString("2024-12-31")}),
         QString::fromUtf8(" \u2192 2024-12-31")},
        {base.copyWith(DbiFilterKind::topN), "Top 10"},
        {base.copyWith(DbiFilterKind::topN, {.topN = 3}), "Top 3"},
        {base.copyWith(DbiFilterKind::range, {.rangeMin = -INFINITY, .rangeMax = INFINITY}), QString::fromUtf8("\u2212\u221E \u2026 \u221E")},
    };
    for (const auto &c : cases) EXPECT_EQ(c.filter.summary(), c.summary) << c.summary.toStdString();
}

TEST(DbiFilterDefTest, CopyWithSwitchesKindAndKeepsTheOtherKindsValues) {
    const DbiFilterDef in{.field = field("region", "text"), .values = {"East"}};
    EXPECT_EQ(in.topN, 10);
    EXPECT_EQ(in.topNAgg, DbiAgg::sum);
    const DbiFilterDef range = in.copyWith(DbiFilterKind::range, {.rangeMin = 1});
    EXPECT_EQ(range.kind, DbiFilterKind::range);
    EXPECT_EQ(range.values, QStringList{"East"});
    EXPECT_EQ(range.rangeMin, 1.0);
    EXPECT_EQ(range.field, in.field);
    const DbiFilterDef back = range.copyWith(DbiFilterKind::inList, {.topN = 4, .topNMeasure = QString("amount")});
    EXPECT_EQ(back.rangeMin, 1.0);
    EXPECT_EQ(back.topN, 4);
    EXPECT_EQ(back.topNMeasure, QString("amount"));
    EXPECT_EQ(back.toJson()["rangeMin"], Json(1.0)) << "the other kind's values stay in the JSON";
}

TEST(DbiNumberFormTest, ShortestTextWithOneDecimalForWholeNumbers) {
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {10, "10.0"},     {0.1, "0.1"},         {1e21, "1e+21"},
        {1e-7, "1e-7"},   {-2.5, "-2.5"},       {0, "0.0"},
        {1e-6, "0.000001"}, {1.5e22, "1.5e+22"}, {123456789012345680000.0, "123456789012345680000.0"},
        {-3e-10, "-3e-10"}, {1.0 / 3, "0.3333333333333333"}, {2.5e-7, "2.5e-7"},
    };
    for (const auto &c : cases) EXPECT_EQ(dbi::realText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(DbiWorksheetTest, ReferencedFieldNamesInFirstInsertionOrder) {
    DbiWorksheet w;
    w.shelf = DbiShelf{.columns = {pill("a", "text")},
                       .rows = {pill("a", "text"), pill("b", "int")},
                       .filters = {DbiFilterDef{.field = field("c", "text")}}};
    EXPECT_EQ(w.referencedFieldNames(), (QStringList{"a", "b", "c"}));

    w.shelf.size = pill("s", "int");
    w.shelf.label = pill("b", "int");
    w.shelf.color = pill("k", "text");
    w.snapshotColumns = QStringList{"z", "a", "y"};
    EXPECT_EQ(w.referencedFieldNames(), (QStringList{"a", "b", "k", "s", "c", "z", "y"}));
}

TEST(DbiEnumTest, NamesDiagnosticsLabelsAndLookUp) {
    EXPECT_EQ(dbi::diagnostic(DbiAgg::countDistinct), "DbiAgg.countDistinct");
    EXPECT_EQ(dbi::diagnostic(DbiChartType::auto_), "DbiChartType.auto");
    EXPECT_EQ(dbi::diagnostic(DbiShelfSlot::label), "DbiShelfSlot.label");
    EXPECT_EQ(dbi::values<DbiChartType>().size(), 12);

    const struct {
        Json stored;
        DbiFilterKind expected;
    } lookUps[] = {
        {"topN", DbiFilterKind::topN}, {"dateRange", DbiFilterKind::dateRange}, {"TOPN", DbiFilterKind::range},
        {"topn", DbiFilterKind::range}, {3, DbiFilterKind::range},               {nullptr, DbiFilterKind::range},
        {" topN", DbiFilterKind::range},
    };
    for (const auto &c : lookUps)
        EXPECT_EQ(dbi::_enumByName(dbi::values<DbiFilterKind>(), c.stored, DbiFilterKind::range), c.expected) << c.stored.dump();

    QStringList shown;
    for (DbiChartType t : dbi::values<DbiChartType>()) shown << dbi::chartTypeLabel(t);
    EXPECT_EQ(shown, (QStringList{"Auto", "Bar", "Bar (tumpuk)", "Bar (grup)", "Line", "Area", "Pie", "Scatter", "Heatmap",
                                  "Treemap", "KPI", "Pivot"}));
}

TEST(DbiJsonTest, AFullWorksheetWritesItsKeysInOrderAndReadsBackEqual) {
    DbiWorksheet w;
    w.name = "Sales by year";
    w.engine = "PostgreSQL";
    w.database = "sales";
    w.table = "sales.orders";
    w.chartType = DbiChartType::barStacked;
    w.connectionId = "conn-1";
    w.snapshotColumns = QStringList{"region", "amount"};
    w.snapshotRows = QList<DbiRow>{Json{{"region", "East"}, {"amount", 12}}, Json{{"region", nullptr}, {"amount", 2.5}}};
    w.shelf = DbiShelf{.columns = {pill("order_date", "date").copyWith({.datePart = DbiDatePart::month})},
                       .rows = {pill("amount", "numeric").copyWith({.sort = DbiSort::desc}), pill("qty", "int")},
                       .color = pill("region", "text"),
                       .filters = {DbiFilterDef{.field = field("region", "text"), .values = {"East", "West"}},
                                   DbiFilterDef{.field = field("amount", "numeric"), .kind = DbiFilterKind::range, .rangeMin = 10}}};

    const Json j = w.toJson();
    EXPECT_EQ(keysOf(j), (QStringList{"name", "engine", "database", "table", "inMemory", "shelf", "chartType", "connectionId",
                                      "snapshotColumns", "snapshotRows"}));
    EXPECT_EQ(keysOf(j["shelf"]), (QStringList{"columns", "rows", "color", "size", "label", "filters"}));
    EXPECT_TRUE(j["shelf"]["size"].is_null());
    EXPECT_EQ(keysOf(j["shelf"]["columns"][0]), (QStringList{"field", "agg", "datePart", "sort"}));
    EXPECT_EQ(keysOf(j["shelf"]["columns"][0]["field"]), (QStringList{"name", "sqlType", "role", "dataType"}));
    const Json &filter = j["shelf"]["filters"][1];
    EXPECT_EQ(keysOf(filter), (QStringList{"field", "kind", "values", "rangeMin", "rangeMax", "dateStart", "dateEnd", "topN",
                                           "topNAgg", "topNMeasure"}));
    EXPECT_TRUE(filter["rangeMin"].is_number_float());
    EXPECT_TRUE(filter["topN"].is_number_integer());
    EXPECT_TRUE(filter["rangeMax"].is_null());
    EXPECT_EQ(j["chartType"], "barStacked");
    EXPECT_EQ(j["shelf"]["columns"][0]["datePart"], "month");

    const auto text = json::dump(Json::array({j}));
    const auto back = json::parse(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(DbiWorksheet::fromJson((*back)[0]), w);

    DbiWorksheet bare;
    EXPECT_EQ(keysOf(bare.toJson()), (QStringList{"name", "engine", "database", "table", "inMemory", "shelf", "chartType"}));
    EXPECT_EQ(DbiWorksheet::fromJson(bare.toJson()), bare);
}

TEST(DbiJsonTest, ARangeBoundWithoutJsonFormFailsToWrite) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        const DbiFilterDef f{.field = field("x", "int"), .kind = DbiFilterKind::range, .rangeMax = bad};
        EXPECT_THROW((void)f.toJson(), AppException);
    }
}

// Element-level reading rules; the list-level outcomes are in the store's tests.
TEST(DbiJsonTest, ReadingRulesOfTheRecords) {
    const Json fieldJson = DbiField::typed("amount", "int").toJson();
    auto filterWith = [&](Json changes) {
        Json f = {{"field", fieldJson}};
        for (auto it = changes.begin(); it != changes.end(); ++it) f[it.key()] = it.value();
        return DbiFilterDef::fromJson(f);
    };
    EXPECT_EQ(filterWith({{"topN", 3.9}}).topN, 3);
    EXPECT_EQ(filterWith({{"topN", -7.9}}).topN, -7);
    EXPECT_EQ(filterWith({}).topN, 10);
    EXPECT_EQ(filterWith({{"topN", nullptr}}).topN, 10);
    EXPECT_EQ(filterWith({{"kind", "TOPN"}}).kind, DbiFilterKind::inList);
    EXPECT_EQ(filterWith({{"values", {1, "b", true}}}).values, (QStringList{"1", "b", "true"}));
    EXPECT_EQ(filterWith({{"rangeMin", 2}}).rangeMin, 2.0);
    EXPECT_EQ(filterWith({{"dateStart", 20240101}}).dateStart, QString("20240101"));
    EXPECT_EQ(filterWith({{"topNAgg", "avg"}, {"topNMeasure", nullptr}}).topNAgg, DbiAgg::avg);
    for (const Json &bad : {Json{{"topN", "3"}}, Json{{"rangeMin", "1"}}, Json{{"values", "a"}}, Json{{"field", "x"}}})
        EXPECT_THROW(filterWith(bad), AppException) << bad.dump();
    EXPECT_THROW(DbiFilterDef::fromJson(Json{{"kind", "inList"}}), AppException) << "no field";

    const DbiField stored = DbiField::fromJson(Json{{"name", "amount"}, {"sqlType", "int"}, {"role", "dimension"}});
    EXPECT_EQ(stored.role, DbiRole::dimension) << "role is read as stored, not derived";
    EXPECT_EQ(stored.dataType, DbiDataType::text);

    const DbiWorksheet w = DbiWorksheet::fromJson(Json{{"inMemory", "true"}, {"table", 5}, {"shelf", nullptr}});
    EXPECT_EQ(w.name, "Worksheet");
    EXPECT_FALSE(w.inMemory);
    EXPECT_EQ(w.table, "5");
    EXPECT_TRUE(w.shelf.isEmpty());
    EXPECT_TRUE(DbiWorksheet::fromJson(Json{{"inMemory", true}}).inMemory);
    EXPECT_FALSE(DbiWorksheet::fromJson(Json{{"inMemory", 1}}).inMemory);
    for (const Json &bad : {Json{{"shelf", "x"}}, Json{{"snapshotColumns", "a"}}, Json{{"snapshotRows", {1}}},
                            Json{{"shelf", {{"color", 3}}}}, Json{{"shelf", {{"rows", {5}}}}}})
        EXPECT_THROW(DbiWorksheet::fromJson(bad), AppException) << bad.dump();
}

TEST(DbiResultSetTest, CellTextsNumbersAndSlots) {
    const DbiResultSet result({{"f0", "region", DbiShelfSlot::columns}, {"f2", "city", DbiShelfSlot::color},
                               {"f3", "shop", DbiShelfSlot::columns}},
                              {{"f1", "SUM(amount)", DbiShelfSlot::columns}}, {}, false);
    EXPECT_EQ(result.dimsInSlot(DbiShelfSlot::columns), (QList<DbiResolvedField>{result.dimensions()[0], result.dimensions()[2]}));
    EXPECT_TRUE(result.dimsInSlot(DbiShelfSlot::rows).isEmpty());
    EXPECT_TRUE(result.isEmpty());

    const DbiRow row = {{"t", "x"}, {"i", 12}, {"r", 3.0}, {"b", true}, {"n", nullptr}};
    const struct {
        const char *alias;
        const char *text;
    } texts[] = {{"t", "x"}, {"i", "12"}, {"r", "3.0"}, {"b", "true"}, {"n", ""}, {"missing", ""}};
    for (const auto &c : texts) EXPECT_EQ(DbiResultSet::strAt(row, c.alias), QString::fromLatin1(c.text)) << c.alias;
    EXPECT_EQ(DbiResultSet::numAt(row, "i"), 12.0);
    EXPECT_EQ(DbiResultSet::numAt(row, "b"), std::nullopt);

    const struct {
        const char *text;
        std::optional<double> number;
    } numbers[] = {
        {"12", 12.0},      {" 12 ", 12.0},     {"-2.5", -2.5},        {"+3", 3.0},          {"1e3", 1000.0},
        {"2.5E-1", 0.25},  {".5", 0.5},        {"5.", 5.0},           {"", std::nullopt},   {"abc", std::nullopt},
        {"0x1F", std::nullopt}, {"NaN", std::nullopt}, {"Infinity", std::nullopt}, {"-Infinity", std::nullopt},
        {"1e999", std::nullopt}, {"1,5", std::nullopt}, {"1 2", std::nullopt}, {"e5", std::nullopt},
    };
    for (const auto &c : numbers) EXPECT_EQ(dbiCellNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}

TEST(DbiResolverTest, PlanAliasesRunAcrossTheSlots) {
    const DbiShelf shelf{.columns = {pill("region", "text"), pill("amount", "int")},
                         .rows = {pill("region", "text")},
                         .color = pill("city", "text"),
                         .label = pill("qty", "int")};
    const auto plan = DbiResolver::plan(shelf);
    QStringList aliases;
    for (const auto &e : plan) aliases << e.alias + ":" + dbi::valueName(e.slot);
    EXPECT_EQ(aliases, (QStringList{"f0:columns", "f1:columns", "f2:rows", "f3:color", "f4:label"}));
    EXPECT_EQ(DbiResolver::dimensions(plan),
              (QList<DbiResolvedField>{{"f0", "region", DbiShelfSlot::columns}, {"f2", "region", DbiShelfSlot::rows},
                                       {"f3", "city", DbiShelfSlot::color}}));
    EXPECT_EQ(DbiResolver::measures(plan), (QList<DbiResolvedField>{{"f1", "SUM(amount)", DbiShelfSlot::columns},
                                                                    {"f4", "SUM(qty)", DbiShelfSlot::label}}));
    EXPECT_TRUE(DbiResolver::plan(DbiShelf{}).isEmpty());

    DbiShelf eleven;
    for (int i = 0; i < 11; ++i) eleven.columns << pill(QString("c%1").arg(i), "text");
    EXPECT_EQ(DbiResolver::plan(eleven).last().alias, "f10");
}

} // namespace dbi_models_test
