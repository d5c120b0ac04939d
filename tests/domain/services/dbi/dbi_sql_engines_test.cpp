// The BI statements on real engines (the harness's MariaDB and PostgreSQL on loopback, a
// temporary SQLite file): every statement of a table of shelves runs, a filter value with a
// quote and a backslash matches exactly its row, and the SQL result equals the in-memory
// aggregator's over the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/utils/app_exception.h"
#include "domain/services/db/base_session.h"
#include "domain/services/dbi/dbi_sql_builder.h"
#include "support/sql_engines.h"

namespace dbi_sql_engines_test {

namespace {

const QString oddRegion = QStringLiteral("O'Br\\ien");

struct OrderRow {
    const char *day;
    QString region;
    double amount;
};
// No NULL dimension values: SQL groups NULL apart from the empty text, the aggregator does not.
const QList<OrderRow> orders = {
    {"2024-03-05", "East", 10.25},  {"2024-03-20", "West", 30.0},    {"2024-04-02", "East", 5.5},
    {"2023-12-31", oddRegion, 7.75}, {"2024-04-15", "North", 20.0}, {"2024-03-05", "West", 1.0},
};

DbiPill dim(const char *name, const char *type, DbiDatePart part = DbiDatePart::none, DbiSort sort = DbiSort::none) {
    return DbiPill::forField(DbiField::typed(name, type)).copyWith({.datePart = part, .sort = sort});
}
DbiPill amount(DbiAgg agg, DbiSort sort = DbiSort::none) {
    return DbiPill::forField(DbiField::typed("amount", "decimal(10,2)")).copyWith({.agg = agg, .sort = sort});
}

struct ShelfCase {
    const char *what;
    DbiShelf shelf;
};
QList<ShelfCase> shelves() {
    const DbiField region = DbiField::typed("region", "varchar(40)");
    const DbiField amountField = DbiField::typed("amount", "decimal(10,2)");
    return {
        {"year and sum with an IN filter",
         {.columns = {dim("d", "date", DbiDatePart::year)}, .rows = {amount(DbiAgg::sum, DbiSort::desc)},
          .filters = {{.field = region, .values = {"East", "West"}}}}},
        {"month and day parts", {.columns = {dim("d", "date", DbiDatePart::month)}, .rows = {dim("d", "date", DbiDatePart::day)},
                                 .color = amount(DbiAgg::count)}},
        {"measures only", {.rows = {amount(DbiAgg::sum), amount(DbiAgg::avg), amount(DbiAgg::min), amount(DbiAgg::max),
                                    amount(DbiAgg::countDistinct)}}},
        {"dimensions only", {.columns = {dim("region", "varchar(40)", DbiDatePart::none, DbiSort::asc)}}},
        {"top-N by the sum",
         {.columns = {dim("region", "varchar(40)")}, .rows = {amount(DbiAgg::sum)},
          .filters = {{.field = amountField, .kind = DbiFilterKind::topN, .topN = 2, .topNMeasure = QString("amount")}}}},
        {"range bounds", {.columns = {dim("region", "varchar(40)")}, .rows = {amount(DbiAgg::count)},
                          .filters = {{.field = amountField, .kind = DbiFilterKind::range, .rangeMin = 5.5, .rangeMax = 20}}}},
        {"date bounds", {.columns = {dim("region", "varchar(40)")}, .rows = {amount(DbiAgg::sum)},
                         .filters = {{.field = DbiField::typed("d", "date"), .kind = DbiFilterKind::dateRange,
                                      .dateStart = QString("2024-03-05"), .dateEnd = QString("2024-04-02")}}}},
        {"two sorts", {.columns = {dim("region", "varchar(40)", DbiDatePart::none, DbiSort::asc)},
                       .rows = {amount(DbiAgg::sum), amount(DbiAgg::max, DbiSort::desc)}}},
        {"a quote and a backslash in a filter value",
         {.columns = {dim("region", "varchar(40)")}, .rows = {amount(DbiAgg::sum)}, .filters = {{.field = region, .values = {oddRegion}}}}},
    };
}

// One result row as its dimension texts and measure numbers.
struct Shown {
    QStringList dims;
    QList<std::optional<double>> numbers;
};

QList<Shown> shownOf(const DbiResultSet &r) {
    QList<Shown> out;
    for (const auto &row : r.rows()) {
        Shown s;
        for (const auto &d : r.dimensions()) s.dims << DbiResultSet::strAt(row, d.alias);
        for (const auto &m : r.measures()) s.numbers << DbiResultSet::numAt(row, m.alias);
        out << s;
    }
    std::sort(out.begin(), out.end(), [](const Shown &a, const Shown &b) { return a.dims.join('\x01') < b.dims.join('\x01'); });
    return out;
}

// The engine's rows as a result set, by the plan's aliases (values come as text, NULL as none).
DbiResultSet resultOf(const Rows &rows, const QList<DbiPlanEntry> &plan) {
    QList<DbiRow> out;
    for (const Row &row : rows) {
        DbiRow r = Json::object();
        for (const auto &e : plan) {
            const QVariant v = row.value(e.alias);
            r[e.alias.toStdString()] = v.isNull() || !v.isValid() ? Json(nullptr) : Json(BaseSession::valueText(v));
        }
        out << r;
    }
    return DbiResultSet(DbiResolver::dimensions(plan), DbiResolver::measures(plan), out, false);
}

class DbiSqlEnginesTest : public ::testing::TestWithParam<const char *> {};

} // namespace

TEST_P(DbiSqlEnginesTest, StatementsRunAndAgreeWithTheAggregator) {
    WF_OPEN_ENGINE(engine, GetParam());
    const DbiSqlDialect dialect(engine->session->dialect());
    const QString money = engine->dialect == SqlDialect::sqlite ? "REAL" : "DECIMAL(10,2)";
    engine->exec("CREATE TABLE " + engine->table("orders") + " (d DATE, region VARCHAR(40), amount " + money + ")");
    QList<DbiRow> snapshot;
    for (const auto &o : orders) {
        engine->exec("INSERT INTO " + engine->table("orders") + " (d, region, amount) VALUES (" + dialect.lit(o.day) + ", " +
                     dialect.lit(o.region) + ", " + dbi::realText(o.amount) + ")");
        snapshot << Json{{"d", o.day}, {"region", o.region}, {"amount", o.amount}};
    }

    // PostgreSQL reaches the table both by a bare name in its schema and by "schema.table".
    QList<QPair<QString, QString>> targets = {{engine->database, "orders"}};
    if (dialect.isPg()) targets << qMakePair(QString(), engine->database + ".orders");

    for (const auto &c : shelves()) {
        const auto plan = DbiResolver::plan(c.shelf);
        for (const auto &[database, table] : targets) {
            const auto sql = DbiSqlBuilder(dialect).build(database, c.shelf, table);
            ASSERT_TRUE(sql) << c.what;
            Rows rows;
            try {
                rows = engine->query(*sql);
            } catch (const std::exception &e) {
                ADD_FAILURE() << c.what << ": " << sql->toStdString() << "\n" << e.what();
                continue;
            }
            const auto fromSql = shownOf(resultOf(rows, plan));
            const auto inMemory = shownOf(DbiInMemoryAggregator::aggregate(c.shelf, snapshot));
            ASSERT_EQ(fromSql.size(), inMemory.size()) << c.what << ": " << sql->toStdString();
            for (qsizetype i = 0; i < fromSql.size(); ++i) {
                EXPECT_EQ(fromSql[i].dims, inMemory[i].dims) << c.what;
                ASSERT_EQ(fromSql[i].numbers.size(), inMemory[i].numbers.size()) << c.what;
                for (qsizetype m = 0; m < fromSql[i].numbers.size(); ++m) {
                    ASSERT_TRUE(fromSql[i].numbers[m] && inMemory[i].numbers[m]) << c.what;
                    EXPECT_NEAR(*fromSql[i].numbers[m], *inMemory[i].numbers[m], 1e-6) << c.what << " measure " << m;
                }
            }
        }
    }

    // The value with a quote and a backslash matches exactly its row.
    const DbiShelf odd = shelves().last().shelf;
    const Rows rows = engine->query(*DbiSqlBuilder(dialect).build(engine->database, odd, "orders"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].text("f0"), oddRegion);
    testenv::closeEngine(*engine);
}

INSTANTIATE_TEST_SUITE_P(Engines, DbiSqlEnginesTest, ::testing::Values("mariadb", "postgres", "sqlite"));

} // namespace dbi_sql_engines_test
