// The monitor's formatters, value rules, statements and size readings, from the edge cases
// a user sees on the tiles, the table bars and the variables list.
#include <gtest/gtest.h>

#include "domain/services/db/sql/monitor_sql.h"
#include "domain/services/db_monitor/monitor_figures.h"

namespace monitor_figures_test {

using namespace MonitorFigures;
using MonitorSql::Family;

TEST(MonitorFormatters, EdgeValues) {
    const struct {
        QString (*format)(qint64);
        qint64 in;
        const char *out;
    } cases[] = {
        {formatDuration, 0, "0m"},          {formatDuration, 59, "0m"},           {formatDuration, 60, "1m"},
        {formatDuration, 3599, "59m"},      {formatDuration, 3600, "1h 0m"},      {formatDuration, 86399, "23h 59m"},
        {formatDuration, 86400, "1d 0h 0m"}, {formatDuration, 90061, "1d 1h 1m"},
        {formatBytes, 0, "0 B"},            {formatBytes, 1023, "1023 B"},        {formatBytes, 1024, "1.0 KB"},
        {formatBytes, 1536, "1.5 KB"},      {formatBytes, 1048575, "1024.0 KB"},  {formatBytes, 1048576, "1.0 MB"},
        {formatBytes, 1073741824, "1.0 GB"}, {formatBytes, 134217728, "128.0 MB"},
        {formatNumber, 999, "999"},         {formatNumber, 1000, "1.0K"},         {formatNumber, 999999, "1000.0K"},
        {formatNumber, 1000000, "1.0M"},    {formatNumber, 1234567, "1.2M"},      {formatNumber, 1000000000, "1.0B"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.format(c.in), QString::fromUtf8(c.out)) << c.in;
}

TEST(MonitorFigureValues, FirstRowAndFallbacks) {
    const auto mysql = MonitorSql::figures(Family::mySql, QStringLiteral("db"));
    const auto pg = MonitorSql::figures(Family::postgreSql, QStringLiteral("db"));
    ASSERT_EQ(mysql.size(), 6);
    ASSERT_EQ(pg.size(), 3);
    const Rows none;
    const struct {
        MonitorSql::Figure figure;
        Rows rows;
        const char *shown;
    } cases[] = {
        // No row: "-" for texts, the zero readings for the numbers.
        {mysql[0], none, "-"},
        {mysql[1], none, "0m"},
        {mysql[2], none, "-"},
        {mysql[3], none, "0"},
        {mysql[4], none, "-"},
        {mysql[5], none, "0 B"},
        {pg[0], none, "-"},
        {pg[2], none, "-"},
        // A value that is not an integer reads as 0.
        {mysql[1], {Row{{"Value", "12.5"}}}, "0m"},
        {mysql[3], {Row{{"Value", "lots"}}}, "0"},
        {mysql[1], {Row{{"Value", "90061"}}}, "1d 1h 1m"},
        {mysql[3], {Row{{"Value", "1234567"}}}, "1.2M"},
        {mysql[5], {Row{{"Value", "134217728"}}}, "128.0 MB"},
        // An absent value in a row is like no row.
        {mysql[0], {Row{{"v", QVariant()}}}, "-"},
        {pg[0], {Row{{"v", "PostgreSQL 16.2 on aarch64-unknown-linux-gnu"}}}, "PostgreSQL 16.2"},
        {pg[0], {Row{{"v", "PostgreSQL"}}}, "PostgreSQL"},
        {pg[1], {Row{{"cnt", "7"}}}, "7"},
    };
    for (const auto &c : cases) EXPECT_EQ(figureValue(c.figure, c.rows), QString::fromUtf8(c.shown)) << c.figure.label.toStdString();
}

TEST(MonitorStatements, FamilyLiteralsAndOrder) {
    EXPECT_EQ(MonitorSql::family(SqlDialect::mySql), Family::mySql);
    EXPECT_EQ(MonitorSql::family(SqlDialect::postgreSql), Family::postgreSql);
    EXPECT_EQ(MonitorSql::family(SqlDialect::sqlite), Family::none);
    EXPECT_EQ(MonitorSql::family(SqlDialect::noSql), Family::none);

    const struct {
        const char *name;
        Family family;
        const char *literal;
    } literals[] = {
        {"shop", Family::mySql, "'shop'"},
        {"o'neil", Family::mySql, "'o''neil'"},
        {"a\\b'", Family::mySql, "'a\\\\b'''"},
        {"a\\b'", Family::postgreSql, "'a\\b'''"},
    };
    for (const auto &l : literals)
        EXPECT_EQ(MonitorSql::stringLiteral(QString::fromUtf8(l.name), l.family), QString::fromUtf8(l.literal)) << l.name;

    const QString sizes = MonitorSql::tableSizes(Family::mySql, QStringLiteral("o'neil"));
    EXPECT_TRUE(sizes.contains("WHERE TABLE_SCHEMA = 'o''neil'\nAND TABLE_TYPE = 'BASE TABLE'")) << sizes.toStdString();
    EXPECT_TRUE(MonitorSql::figures(Family::postgreSql, "x'y")[2].sql.contains("pg_database_size('x''y')"));
    EXPECT_TRUE(MonitorSql::tableSizes(Family::none, "x").isEmpty());
    EXPECT_TRUE(MonitorSql::processes(Family::none).isEmpty());
    EXPECT_TRUE(MonitorSql::status(Family::postgreSql).isEmpty());
    EXPECT_TRUE(MonitorSql::processes(Family::postgreSql).endsWith("LIMIT 50"));
}

TEST(MonitorStatus, NamesInOrderEmptySkipped) {
    const Rows rows{Row{{"Variable_name", "Uptime"}, {"Value", "10"}}, Row{{"Variable_name", ""}, {"Value", "x"}},
                    Row{{"Value", "y"}}, Row{{"Variable_name", "Questions"}, {"Value", QVariant()}}};
    const Entries expected{{"Uptime", "10"}, {"Questions", ""}};
    EXPECT_EQ(statusEntries(rows), expected);
}

TEST(MonitorTableSizes, SizeTextsAndBars) {
    const struct {
        const char *text;
        std::optional<double> bytes;
    } texts[] = {{"8192 bytes", 8192.0}, {"16 kB", 16384.0}, {"2 MB", 2097152.0}, {"3 GB", 3221225472.0},
                 {"1 TB", 1099511627776.0}, {"12 parsecs", std::nullopt}, {"", std::nullopt}, {"MB", std::nullopt}};
    for (const auto &t : texts) EXPECT_EQ(sizeTextBytes(QString::fromUtf8(t.text)), t.bytes) << t.text;

    const Rows pg{Row{{"name", "public.big"}, {"total_mb", "2 MB"}}, Row{{"name", "public.mid"}, {"total_mb", "512 kB"}},
                  Row{{"name", "app.odd"}, {"total_mb", "n/a"}}};
    EXPECT_DOUBLE_EQ(barFraction(pg, 0, Family::postgreSql), 1.0);
    EXPECT_DOUBLE_EQ(barFraction(pg, 1, Family::postgreSql), 0.25);
    EXPECT_DOUBLE_EQ(barFraction(pg, 2, Family::postgreSql), 0.0);
    EXPECT_EQ(tableSizeText(pg[1], Family::postgreSql), "512 kB");

    const Rows my{Row{{"name", "a"}, {"total_mb", "4.00"}, {"rows_count", "10"}}, Row{{"name", "b"}, {"total_mb", "1.00"}},
                  Row{{"name", "c"}}};
    EXPECT_DOUBLE_EQ(barFraction(my, 1, Family::mySql), 0.25);
    EXPECT_DOUBLE_EQ(barFraction(my, 2, Family::mySql), 0.0);
    EXPECT_EQ(tableSizeText(my[0], Family::mySql), "4.00 MB");
    EXPECT_EQ(tableSizeText(my[2], Family::mySql), "0 MB");
    // A first row without a size counts 1 MB; one of 0 leaves every bar empty.
    const Rows unsized{Row{{"name", "a"}}, Row{{"name", "b"}, {"total_mb", "0.50"}}, Row{{"name", "c"}, {"total_mb", "9"}}};
    EXPECT_DOUBLE_EQ(barFraction(unsized, 1, Family::mySql), 0.5);
    EXPECT_DOUBLE_EQ(barFraction(unsized, 2, Family::mySql), 1.0);
    const Rows zero{Row{{"name", "a"}, {"total_mb", "0.00"}}, Row{{"name", "b"}, {"total_mb", "1.00"}}};
    EXPECT_DOUBLE_EQ(barFraction(zero, 1, Family::mySql), 0.0);
}

TEST(MonitorTableSizes, OpenTarget) {
    using P = QPair<QString, QString>;
    EXPECT_EQ(tableTarget("public.users", "app", Family::postgreSql), P("public", "users"));
    EXPECT_EQ(tableTarget("s.t.u", "app", Family::postgreSql), P("s", "t.u"));
    EXPECT_EQ(tableTarget("plain", "app", Family::postgreSql), P("app", "plain"));
    EXPECT_EQ(tableTarget("a.b", "shop", Family::mySql), P("shop", "a.b"));
}

TEST(MonitorVariables, HighlightedFirstAtMostHundred) {
    Entries status;
    for (int i = 0; i < 150; ++i) status.append({QStringLiteral("Var_%1").arg(i), QString::number(i)});
    status.insert(120, QPair<QString, QString>("Uptime", "5"));
    status.insert(3, QPair<QString, QString>("Threads_connected", "2"));
    const auto rows = variableRows(status);
    ASSERT_EQ(rows.size(), 100);
    EXPECT_EQ(rows[0].name, "Threads_connected");
    EXPECT_EQ(rows[1].name, "Uptime");
    EXPECT_TRUE(rows[1].highlighted);
    EXPECT_EQ(rows[2].name, "Var_0");
    EXPECT_FALSE(rows[2].highlighted);
    EXPECT_EQ(rows[99].name, "Var_97");
    EXPECT_EQ(highlightedVariables().size(), 15);
}

} // namespace monitor_figures_test
