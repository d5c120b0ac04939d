// Dashboard records: tile titles, dashboard filters (activity, chips, the worksheet filter they
// stand for), how they reach a tile's shelf, and the JSON forms.
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "domain/models/dbi_dashboard.h"

namespace dbi_dashboard_test {

namespace {

DbiGlobalFilter inList(const QString &field, QStringList values, bool enabled = true) {
    return {.field = field, .kind = DbiFilterKind::inList, .values = std::move(values), .enabled = enabled};
}
DbiGlobalFilter dates(const QString &field, std::optional<QString> start, std::optional<QString> end) {
    return {.field = field, .kind = DbiFilterKind::dateRange, .dateStart = std::move(start), .dateEnd = std::move(end)};
}

} // namespace

TEST(DbiDashboardTileTest, DisplayTitle) {
    const struct {
        std::optional<QString> title;
        const char *shown;
    } cases[] = {{std::nullopt, "Sales"}, {QString("   "), "Sales"}, {QString(""), "Sales"}, {QString("  Top regions "), "Top regions"}};
    for (const auto &c : cases)
        EXPECT_EQ((DbiDashboardTile{.worksheetName = "Sales", .title = c.title}.displayTitle()), QString::fromLatin1(c.shown));
}

TEST(DbiGlobalFilterTest, ActivityAndSummary) {
    const struct {
        const char *what;
        DbiGlobalFilter filter;
        bool active;
        QString summary;
    } cases[] = {
        {"no values", inList("region", {}), false, "semua"},
        {"two values", inList("region", {"East", "West"}), true, "2 nilai"},
        {"disabled", inList("region", {"East"}, false), false, "1 nilai"},
        {"empty bounds", dates("day", QString(""), QString("")), false, QString::fromUtf8(" \u2192 ")},
        {"no bounds", dates("day", std::nullopt, std::nullopt), false, QString::fromUtf8("\u2026 \u2192 \u2026")},
        {"start only", dates("day", QString("2024-01-01"), std::nullopt), true, QString::fromUtf8("2024-01-01 \u2192 \u2026")},
        {"end only", dates("day", std::nullopt, QString("2024-02-01")), true, QString::fromUtf8("\u2026 \u2192 2024-02-01")},
        {"a range kind from stored data counts values", {.field = "n", .kind = DbiFilterKind::range, .values = {"1"}}, true, "1 nilai"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.filter.isActive(), c.active) << c.what;
        EXPECT_EQ(c.filter.summary(), c.summary) << c.what;
    }
}

TEST(DbiGlobalFilterTest, ToFilterDefCopiesItsValues) {
    DbiGlobalFilter f = inList("region", {"East"});
    const DbiFilterDef def = f.toFilterDef();
    f.values << "West";
    EXPECT_EQ(def.values, QStringList{"East"});
    EXPECT_EQ(def.field, (DbiField{"region", "", DbiRole::dimension, DbiDataType::text}));
    EXPECT_EQ(def.kind, DbiFilterKind::inList);
    EXPECT_EQ(def.topN, 10);
    EXPECT_EQ(def.topNAgg, DbiAgg::sum);
    EXPECT_FALSE(def.rangeMin || def.rangeMax || def.topNMeasure);

    const DbiFilterDef range = dates("day", QString("2024-01-01"), std::nullopt).toFilterDef();
    EXPECT_EQ(range.field.dataType, DbiDataType::date);
    EXPECT_EQ(range.dateStart, QString("2024-01-01"));
    EXPECT_FALSE(range.dateEnd);
}

TEST(DbiDashboardTest, DashboardFiltersReachATileOnlyThroughReferencedFields) {
    DbiWorksheet w;
    w.shelf = DbiShelf{.columns = {DbiPill::forField(DbiField::typed("region", "text"))},
                       .filters = {DbiFilterDef{.field = DbiField::typed("amount", "int"), .kind = DbiFilterKind::range, .rangeMin = 1}}};
    w.snapshotColumns = QStringList{"day"};
    const QList<DbiGlobalFilter> filters = {
        inList("city", {"Paris"}),                         // a field the worksheet does not use
        inList("region", {"East"}),                        // reaches it
        inList("region", {"West"}, false),                 // disabled
        inList("region", {}),                              // not active
        dates("day", QString("2024-01-01"), std::nullopt), // a snapshot column
        inList("region", {"North", "South"}),              // a second one on the same field
    };
    const DbiShelf shelf = dbiTileShelf(w, filters);
    QStringList summaries;
    for (const auto &f : shelf.filters) summaries << f.field.name + ":" + f.summary();
    EXPECT_EQ(summaries, (QStringList{QString::fromUtf8("amount:1.0 \u2026 \u221E"), "region:1 dipilih",
                                      QString::fromUtf8("day:2024-01-01 \u2192 \u2026"), "region:2 dipilih"}));
    EXPECT_EQ(w.shelf.filters.size(), 1) << "the worksheet's own shelf stays as it was";
    EXPECT_EQ(shelf.columns, w.shelf.columns);
}

TEST(DbiDashboardTest, WritesItsKeysInOrderAndReadsBackEqual) {
    const DbiDashboard d{.name = "Ops",
                         .tiles = {{.worksheetName = "Sales", .worksheetTable = "orders", .title = QString("Top"), .x = 6, .y = 2},
                                   {.worksheetName = "Stock", .w = 12, .h = 4}},
                         .globalFilters = {inList("region", {"East"}), dates("day", std::nullopt, QString("2024-12-31"))}};
    const Json j = d.toJson();
    EXPECT_EQ(j.dump(), (R"({"name":"Ops","tiles":[)"
                         R"({"worksheetName":"Sales","worksheetTable":"orders","title":"Top","x":6,"y":2,"w":6,"h":3},)"
                         R"({"worksheetName":"Stock","worksheetTable":"","x":0,"y":0,"w":12,"h":4}],"globalFilters":[)"
                         R"({"field":"region","kind":"inList","values":["East"],"dateStart":null,"dateEnd":null,"enabled":true},)"
                         R"({"field":"day","kind":"dateRange","values":[],"dateStart":null,"dateEnd":"2024-12-31","enabled":true}]})"));
    EXPECT_EQ(DbiDashboard::fromJson(*json::parse(json::dump(j))), d);
}

TEST(DbiDashboardTest, ReadingRulesOfTheRecords) {
    const DbiDashboardTile t = DbiDashboardTile::fromJson(Json{{"worksheetName", "S"}, {"x", 2.7}, {"y", -1.5}});
    EXPECT_EQ(t.x, 2);
    EXPECT_EQ(t.y, -1);
    EXPECT_EQ(t.w, 6);
    EXPECT_EQ(t.h, 3);
    EXPECT_FALSE(t.title);
    EXPECT_THROW(DbiDashboardTile::fromJson(Json{{"y", "2"}}), AppException);

    const struct {
        Json enabled;
        bool expected;
    } enabledCases[] = {{nullptr, true}, {true, true}, {false, false}, {"false", true}, {0, true}};
    for (const auto &c : enabledCases)
        EXPECT_EQ(DbiGlobalFilter::fromJson(Json{{"field", "r"}, {"enabled", c.enabled}}).enabled, c.expected) << c.enabled.dump();
    EXPECT_TRUE(DbiGlobalFilter::fromJson(Json{{"field", "r"}}).enabled);
    EXPECT_EQ(DbiGlobalFilter::fromJson(Json{{"kind", "daterange"}}).kind, DbiFilterKind::inList);

    const DbiDashboard d = DbiDashboard::fromJson(Json::object());
    EXPECT_EQ(d.name, "Dashboard");
    EXPECT_TRUE(d.tiles.isEmpty() && d.globalFilters.isEmpty());
    for (const Json &bad : {Json{{"tiles", Json::object()}}, Json{{"tiles", {1}}}, Json{{"globalFilters", "x"}},
                            Json{{"globalFilters", {{{"values", "a"}}}}}})
        EXPECT_THROW(DbiDashboard::fromJson(bad), AppException) << bad.dump();
}

} // namespace dbi_dashboard_test
