// The statement text of a shelf, character for character: the worked statements, then the
// engine families, quoting, table names, limits, filters, sorts and the SQLite forms.
#include <cmath>
#include <gtest/gtest.h>

#include "domain/services/dbi/dbi_sql_builder.h"

namespace dbi_sql_builder_test {

namespace {

DbiField text(const QString &name) { return DbiField::typed(name, "varchar(20)"); }
DbiField number(const QString &name) { return DbiField::typed(name, "decimal(10,2)"); }
DbiPill pillOf(const DbiField &f, DbiSort sort = DbiSort::none) { return DbiPill::forField(f).copyWith({.sort = sort}); }

DbiShelf workedShelf() {
    return {.columns = {DbiPill::forField(DbiField::typed("order_date", "date"))},
            .rows = {pillOf(number("amount"), DbiSort::desc)},
            .filters = {{.field = text("region"), .values = {"East", "West"}}}};
}
DbiFilterDef topN(int n, std::optional<QString> measure = QString("amount")) {
    return {.field = number("amount"), .kind = DbiFilterKind::topN, .topN = n, .topNAgg = DbiAgg::sum, .topNMeasure = measure};
}
DbiShelf withFilters(DbiShelf shelf, QList<DbiFilterDef> filters) {
    shelf.filters << filters;
    return shelf;
}

QString build(const QString &engine, const DbiShelf &shelf, const QString &database = "shop", const QString &table = "orders") {
    return DbiSqlBuilder(DbiSqlDialect::forEngine(engine)).build(database, shelf, table).value_or("<none>");
}

} // namespace

TEST(DbiSqlBuilderTest, TheWorkedStatements) {
    EXPECT_EQ(build("MySQL", workedShelf()),
              "SELECT YEAR(`order_date`) AS f0, SUM(`amount`) AS f1 FROM `shop`.`orders` WHERE `region` IN ('East', 'West') "
              "GROUP BY YEAR(`order_date`) ORDER BY f1 DESC LIMIT 5000");
    EXPECT_EQ(build("PostgreSQL", workedShelf(), "public"),
              "SELECT to_char(\"order_date\", 'YYYY') AS f0, SUM(\"amount\") AS f1 FROM \"public\".\"orders\" WHERE \"region\" IN "
              "('East', 'West') GROUP BY to_char(\"order_date\", 'YYYY') ORDER BY f1 DESC LIMIT 5000");
    EXPECT_EQ(build("MySQL", withFilters(workedShelf(), {topN(5)})),
              "SELECT YEAR(`order_date`) AS f0, SUM(`amount`) AS f1 FROM `shop`.`orders` WHERE `region` IN ('East', 'West') "
              "GROUP BY YEAR(`order_date`) ORDER BY SUM(`amount`) DESC LIMIT 5");
    EXPECT_EQ(build("PostgreSQL", withFilters(workedShelf(), {topN(5)}), "public"),
              "SELECT to_char(\"order_date\", 'YYYY') AS f0, SUM(\"amount\") AS f1 FROM \"public\".\"orders\" WHERE \"region\" IN "
              "('East', 'West') GROUP BY to_char(\"order_date\", 'YYYY') ORDER BY SUM(\"amount\") DESC LIMIT 5");
    EXPECT_EQ(build("MySQL", DbiShelf{.filters = {{.field = text("region")}}}), "<none>") << "an empty shelf has no statement";
}

TEST(DbiSqlBuilderTest, FormsByEngineQuotingTablesLimitsFiltersAndSorts) {
    const DbiShelf byMonth{.columns = {DbiPill::forField(DbiField::typed("d", "date")).copyWith({.datePart = DbiDatePart::month})},
                           .rows = {DbiPill::forField(DbiField::typed("d", "date")).copyWith({.datePart = DbiDatePart::day})},
                           .color = DbiPill::forField(DbiField::typed("d", "date"))};
    const DbiShelf measuresOnly{.rows = {pillOf(number("amount")), DbiPill::forField(number("amount")).copyWith({.agg = DbiAgg::countDistinct})}};
    const DbiShelf dimsOnly{.columns = {pillOf(text("region"))}};
    const DbiShelf quoted{.columns = {pillOf(text("we`ird\"name"))},
                          .filters = {{.field = text("region"), .values = {"O'Brien", "back\\slash"}}}};
    const DbiShelf measureInFront{.columns = {pillOf(number("amount")), pillOf(text("region"))}};
    const DbiShelf twoSorts{.columns = {pillOf(text("region"), DbiSort::asc)},
                            .rows = {pillOf(number("amount")), pillOf(number("qty"), DbiSort::desc)}};
    const DbiFilterDef range{.field = number("amount"), .kind = DbiFilterKind::range, .rangeMin = 1, .rangeMax = 2};
    const DbiFilterDef emptyIn{.field = text("region")};
    const DbiFilterDef emptyDates{.field = text("d"), .kind = DbiFilterKind::dateRange, .dateStart = QString(""), .dateEnd = QString("")};
    const DbiFilterDef dates{.field = DbiField::typed("d", "date"), .kind = DbiFilterKind::dateRange,
                             .dateStart = QString("2024-01-01"), .dateEnd = QString("2024-12-31")};

    const struct {
        const char *what;
        QString engine;
        DbiShelf shelf;
        QString database;
        QString table;
        QString sql;
    } cases[] = {
        {"MariaDB is MySQL-shaped", "MariaDB", byMonth, "shop", "orders",
         "SELECT DATE_FORMAT(`d`, '%Y-%m') AS f0, DATE_FORMAT(`d`, '%Y-%m-%d') AS f1, YEAR(`d`) AS f2 FROM `shop`.`orders` "
         "GROUP BY DATE_FORMAT(`d`, '%Y-%m'), DATE_FORMAT(`d`, '%Y-%m-%d'), YEAR(`d`) LIMIT 5000"},
        {"MSSQL keeps the backtick forms", "MSSQL", byMonth, "shop", "orders",
         "SELECT DATE_FORMAT(`d`, '%Y-%m') AS f0, DATE_FORMAT(`d`, '%Y-%m-%d') AS f1, YEAR(`d`) AS f2 FROM `shop`.`orders` "
         "GROUP BY DATE_FORMAT(`d`, '%Y-%m'), DATE_FORMAT(`d`, '%Y-%m-%d'), YEAR(`d`) LIMIT 5000"},
        {"an unknown engine too", "", dimsOnly, "shop", "orders",
         "SELECT `region` AS f0 FROM `shop`.`orders` GROUP BY `region` LIMIT 5000"},
        {"SQLite: strftime and no schema", "SQLite", byMonth, "shop.db", "orders",
         "SELECT strftime('%Y-%m', `d`) AS f0, strftime('%Y-%m-%d', `d`) AS f1, strftime('%Y', `d`) AS f2 FROM `orders` "
         "GROUP BY strftime('%Y-%m', `d`), strftime('%Y-%m-%d', `d`), strftime('%Y', `d`) LIMIT 5000"},
        {"PostgreSQL date parts", "PostgreSQL", byMonth, "public", "orders",
         "SELECT to_char(\"d\", 'YYYY-MM') AS f0, to_char(\"d\", 'YYYY-MM-DD') AS f1, to_char(\"d\", 'YYYY') AS f2 FROM "
         "\"public\".\"orders\" GROUP BY to_char(\"d\", 'YYYY-MM'), to_char(\"d\", 'YYYY-MM-DD'), to_char(\"d\", 'YYYY') LIMIT 5000"},
        {"CockroachDB is PostgreSQL-shaped", "CockroachDB", dimsOnly, "", "orders",
         "SELECT \"region\" AS f0 FROM \"public\".\"orders\" GROUP BY \"region\" LIMIT 5000"},
        {"Supabase too, with a.b.c", "Supabase", dimsOnly, "x", "a.b.c",
         "SELECT \"region\" AS f0 FROM \"a\".\"b.c\" GROUP BY \"region\" LIMIT 5000"},
        {"a bare PostgreSQL name takes the database as schema", "PostgreSQL", dimsOnly, "sales", "orders",
         "SELECT \"region\" AS f0 FROM \"sales\".\"orders\" GROUP BY \"region\" LIMIT 5000"},
        {"a MySQL a.b.c stays one name", "MySQL", dimsOnly, "shop", "a.b.c",
         "SELECT `region` AS f0 FROM `shop`.`a.b.c` GROUP BY `region` LIMIT 5000"},
        {"measures only: one row, no GROUP BY", "MySQL", measuresOnly, "shop", "orders",
         "SELECT SUM(`amount`) AS f0, COUNT(DISTINCT `amount`) AS f1 FROM `shop`.`orders` LIMIT 5000"},
        {"dimensions first, aliases keep plan numbers", "MySQL", measureInFront, "shop", "orders",
         "SELECT `region` AS f1, SUM(`amount`) AS f0 FROM `shop`.`orders` GROUP BY `region` LIMIT 5000"},
        {"MySQL quotes: backtick doubled, backslash doubled", "MySQL", quoted, "sh`op", "or`ders",
         "SELECT `we``ird\"name` AS f0 FROM `sh``op`.`or``ders` WHERE `region` IN ('O''Brien', 'back\\\\slash') "
         "GROUP BY `we``ird\"name` LIMIT 5000"},
        {"MariaDB doubles backslashes too", "MariaDB", quoted, "shop", "orders",
         "SELECT `we``ird\"name` AS f0 FROM `shop`.`orders` WHERE `region` IN ('O''Brien', 'back\\\\slash') "
         "GROUP BY `we``ird\"name` LIMIT 5000"},
        {"SQLite writes the backslash once", "SQLite", quoted, "f.db", "orders",
         "SELECT `we``ird\"name` AS f0 FROM `orders` WHERE `region` IN ('O''Brien', 'back\\slash') GROUP BY `we``ird\"name` LIMIT 5000"},
        {"PostgreSQL quotes: double quote doubled", "PostgreSQL", quoted, "s\"x", "orders",
         "SELECT \"we`ird\"\"name\" AS f0 FROM \"s\"\"x\".\"orders\" WHERE \"region\" IN ('O''Brien', 'back\\slash') "
         "GROUP BY \"we`ird\"\"name\" LIMIT 5000"},
        {"top-N 20000 is cut to 5000", "MySQL", withFilters(measuresOnly, {topN(20000)}), "shop", "orders",
         "SELECT SUM(`amount`) AS f0, COUNT(DISTINCT `amount`) AS f1 FROM `shop`.`orders` ORDER BY SUM(`amount`) DESC LIMIT 5000"},
        {"top-N 0", "MySQL", withFilters(measuresOnly, {topN(0)}), "shop", "orders",
         "SELECT SUM(`amount`) AS f0, COUNT(DISTINCT `amount`) AS f1 FROM `shop`.`orders` ORDER BY SUM(`amount`) DESC LIMIT 0"},
        {"only the first top-N counts, even without a measure", "MySQL",
         withFilters(twoSorts, {topN(3, std::nullopt), topN(2)}), "shop", "orders",
         "SELECT `region` AS f0, SUM(`amount`) AS f1, SUM(`qty`) AS f2 FROM `shop`.`orders` GROUP BY `region` "
         "ORDER BY f0 ASC, f2 DESC LIMIT 5000"},
        {"range bounds in the number form", "MySQL", withFilters(dimsOnly, {range}), "shop", "orders",
         "SELECT `region` AS f0 FROM `shop`.`orders` WHERE `amount` >= 1.0 AND `amount` <= 2.0 GROUP BY `region` LIMIT 5000"},
        {"empty IN and empty date bounds add no WHERE", "MySQL", withFilters(dimsOnly, {emptyIn, emptyDates}), "shop", "orders",
         "SELECT `region` AS f0 FROM `shop`.`orders` GROUP BY `region` LIMIT 5000"},
        {"date bounds as quoted texts on the raw column", "PostgreSQL", withFilters(byMonth, {dates}), "public", "orders",
         "SELECT to_char(\"d\", 'YYYY-MM') AS f0, to_char(\"d\", 'YYYY-MM-DD') AS f1, to_char(\"d\", 'YYYY') AS f2 FROM "
         "\"public\".\"orders\" WHERE \"d\" >= '2024-01-01' AND \"d\" <= '2024-12-31' GROUP BY to_char(\"d\", 'YYYY-MM'), "
         "to_char(\"d\", 'YYYY-MM-DD'), to_char(\"d\", 'YYYY') LIMIT 5000"},
        {"two sorts in plan order", "MySQL", twoSorts, "shop", "orders",
         "SELECT `region` AS f0, SUM(`amount`) AS f1, SUM(`qty`) AS f2 FROM `shop`.`orders` GROUP BY `region` "
         "ORDER BY f0 ASC, f2 DESC LIMIT 5000"},
        {"a tiny bound keeps the exponent form", "MySQL",
         withFilters(dimsOnly, {{.field = number("amount"), .kind = DbiFilterKind::range, .rangeMin = 1e-7}}), "shop", "orders",
         "SELECT `region` AS f0 FROM `shop`.`orders` WHERE `amount` >= 1e-7 GROUP BY `region` LIMIT 5000"},
        {"a NaN or infinite bound is no bound", "PostgreSQL",
         withFilters(dimsOnly, {{.field = number("amount"), .kind = DbiFilterKind::range, .rangeMin = -INFINITY, .rangeMax = NAN}}),
         "public", "orders", "SELECT \"region\" AS f0 FROM \"public\".\"orders\" GROUP BY \"region\" LIMIT 5000"},
    };
    for (const auto &c : cases) EXPECT_EQ(build(c.engine, c.shelf, c.database, c.table), c.sql) << c.what;
}

TEST(DbiSqlBuilderTest, DialectFromTheSessionOrTheEngineName) {
    const struct {
        QString engine;
        bool pg;
    } engines[] = {{"PostgreSQL", true}, {"CockroachDB", true}, {"Supabase", true}, {"MySQL", false},
                   {"MariaDB", false},   {"SQLite", false},     {"MSSQL", false},    {"postgresql", false}};
    for (const auto &e : engines) EXPECT_EQ(DbiSqlDialect::forEngine(e.engine).isPg(), e.pg) << e.engine.toStdString();
    EXPECT_EQ(DbiSqlDialect(SqlDialect::postgreSql).q("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(DbiSqlDialect(SqlDialect::generic).lit("a\\'b"), "'a\\''b'");
    EXPECT_EQ(DbiSqlDialect(SqlDialect::mySql).lit("a\\'b"), "'a\\\\''b'");
}

} // namespace dbi_sql_builder_test
