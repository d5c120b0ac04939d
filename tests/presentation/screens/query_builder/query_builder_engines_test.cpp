// The builder against the harness's MariaDB, PostgreSQL and SQLite: one table of models built
// through the state's operations on tables loaded from the server. Each model's statement runs
// and gives its rows, and reads back into a new builder that writes the same text again.
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "presentation/screens/query_builder/query_builder_fixture.h"
#include "presentation/screens/query_builder/query_builder_screen_state.h"
#include "support/sql_engines.h"

namespace query_builder_engines_test {

namespace {

constexpr int kWaitMs = 20000;
using State = _QueryBuilderScreenState;
using qbfixture::cond;
using qbfixture::tick;

// A name holding a backslash and a quote, ending in a backslash.
const QString kTricky = QStringLiteral("Qu'o\\te\\");

QString engineName(const testenv::SqlEngine &e) {
    if (e.dialect == SqlDialect::postgreSql) return QStringLiteral("PostgreSQL");
    if (e.dialect == SqlDialect::sqlite) return QStringLiteral("SQLite");
    return QStringLiteral("MariaDB");
}

// The quote character the builder writes for the engine.
QString builderQuote(const testenv::SqlEngine &e) {
    return e.dialect == SqlDialect::postgreSql ? QStringLiteral("\"") : QStringLiteral("`");
}

QString oddColumn(const testenv::SqlEngine &e) { return "ta" + builderQuote(e) + "g"; }

void makeTables(const testenv::SqlEngine &e) {
    const auto lit = [&e](const QVariant &v) { return BaseSession::literal(v, e.dialect); };
    e.exec("CREATE TABLE " + e.table("users") + " (id INT PRIMARY KEY, name VARCHAR(40), score NUMERIC(10,2))");
    e.exec("CREATE TABLE " + e.table("orders") + " (id INT PRIMARY KEY, user_id INT REFERENCES " + e.table("users") +
           "(id), total NUMERIC(10,2), note VARCHAR(40))");
    e.exec("CREATE TABLE " + e.table("items") + " (id INT PRIMARY KEY, order_id INT REFERENCES " + e.table("orders") +
           "(id), qty INT, label VARCHAR(40))");
    e.exec("CREATE TABLE " + e.table("odd") + " (id INT PRIMARY KEY, " + e.q(oddColumn(e)) + " VARCHAR(40))");
    e.exec("INSERT INTO " + e.table("users") + " (id, name, score) VALUES (1, 'Ann', 10), (2, 'O''Brien', 20), (3, " +
           lit(kTricky) + ", NULL)");
    e.exec("INSERT INTO " + e.table("orders") +
           " (id, user_id, total, note) VALUES (10, 1, 30, 'first'), (11, 1, 45, 'second'), (12, 2, 5, NULL)");
    e.exec("INSERT INTO " + e.table("items") +
           " (id, order_id, qty, label) VALUES (100, 10, 2, 'pen'), (101, 10, 1, 'ink'), (102, 11, 5, 'pad')");
    e.exec("INSERT INTO " + e.table("odd") + " VALUES (1, 'x'), (2, 'y')");
    // The builder writes MariaDB's tables without their database, as the editor's connection uses it.
    if (e.dialect == SqlDialect::mySql) e.exec("USE " + e.q(e.database));
}

std::unique_ptr<State> builderOn(const testenv::SqlEngine &e, const std::shared_ptr<qbfixture::Seen> &seen) {
    QueryBuilderSource source;
    source.session = e.session;
    source.engine = engineName(e);
    source.database = e.database;
    return std::make_unique<State>(source, qbfixture::countingHooks(seen));
}

QString placed(State &s, const QString &table) {
    const QString id = s._addTable(table);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s._node(id)->loading; }, kWaitMs)) << table.toStdString();
    return id;
}

QString cell(const QVariant &v) { return !v.isValid() || v.isNull() ? QStringLiteral("NULL") : BaseSession::valueText(v); }

// The first `width` values of each row.
QList<QStringList> rowsOf(const Rows &rows, qsizetype width) {
    QList<QStringList> out;
    for (const Row &r : rows) {
        QStringList values;
        for (const auto &entry : r.entries().mid(0, width)) values << cell(entry.second);
        out << values;
    }
    return out;
}

struct Model {
    const char *name;
    std::function<void(State &, const testenv::SqlEngine &)> build;
    QList<QStringList> rows;
    bool readsBack = true;      // false: a name the reader's patterns do not take (partial message)
    bool allColumns = false;    // alias.* reads back as every column ticked
    bool fullJoin = false;      // MariaDB has no FULL JOIN
    QString firstColumn;        // the result's first column name, when it matters
};

void usersByScore(State &s, const testenv::SqlEngine &) {
    const QString u = placed(s, "users");
    tick(s, u, "id");
    s._where << cond(u, "score", ">=", "15");
}

const Model kModels[] = {
    {"ticked columns in order",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         tick(s, u, "id");
         tick(s, u, "name");
         s._orders << _OrderDef{u, "id", true};
     },
     {{"1", "Ann"}, {"2", "O'Brien"}, {"3", kTricky}}},
    {"nothing ticked",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         s._where << cond(u, "id", "=", "1");
     },
     {{"1", "Ann"}},
     true,
     true},
    {"join, COUNT, GROUP BY and LIMIT",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         const QString o = placed(s, "orders");
         s._joins << _JoinDef{u, "id", o, "user_id", "INNER"};
         tick(s, u, "name");
         tick(s, o, "id", _Agg::count, QStringLiteral("total"));
         s._groupBy << _ColRef{u, "name"};
         s._orders << _OrderDef{u, "name", true};
         s._limitCtrl.text = "10";
     },
     {{"Ann", "2"}, {"O'Brien", "1"}}},
    {"DISTINCT",
     [](State &s, const testenv::SqlEngine &) {
         const QString o = placed(s, "orders");
         tick(s, o, "user_id");
         s._distinct = true;
         s._orders << _OrderDef{o, "user_id", true};
     },
     {{"1"}, {"2"}}},
    {"LEFT JOIN keeps the user without orders",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         const QString o = placed(s, "orders");
         s._joins << _JoinDef{u, "id", o, "user_id", "LEFT"};
         tick(s, u, "id");
         tick(s, o, "id", _Agg::none, QStringLiteral("order_id")); // rows hold one value per name
         s._where << cond(o, "id", "IS NULL", "");
     },
     {{"3", "NULL"}}},
    {"RIGHT JOIN with the later table on the right",
     [](State &s, const testenv::SqlEngine &) {
         const QString o = placed(s, "orders");
         const QString u = placed(s, "users");
         s._joins << _JoinDef{o, "user_id", u, "id", "RIGHT"};
         tick(s, u, "id");
         s._where << cond(o, "id", "IS NULL", "");
     },
     {{"3"}}},
    {"FULL JOIN",
     [](State &s, const testenv::SqlEngine &) {
         const QString o = placed(s, "orders");
         const QString u = placed(s, "users");
         s._joins << _JoinDef{o, "user_id", u, "id", "FULL"};
         tick(s, u, "id");
         s._where << cond(o, "id", "IS NULL", "");
     },
     {{"3"}},
     true,
     false,
     true},
    {"CROSS JOIN, then a join of the second and third",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         const QString o = placed(s, "orders");
         const QString i = placed(s, "items");
         s._joins << _JoinDef{i, "order_id", o, "id", "INNER"};
         tick(s, i, "label");
         s._where << cond(u, "id", "=", "1");
         s._orders << _OrderDef{i, "id", true};
     },
     {{"pen"}, {"ink"}, {"pad"}}},
    {"IN on int and on varchar",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         tick(s, u, "id");
         s._where << cond(u, "id", "IN", "1, 2,,3") << cond(u, "name", "IN", "Ann, x");
     },
     {{"1"}}},
    {"a quote in a value",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         tick(s, u, "id");
         s._where << cond(u, "name", "=", "O'Brien");
     },
     {{"2"}}},
    {"a backslash and a quote in a value",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         tick(s, u, "id");
         s._where << cond(u, "name", "=", kTricky) << cond(u, "name", "NOT IN", kTricky + "x, " + kTricky + "\\", "AND");
     },
     {{"3"}}},
    {"BETWEEN and LIKE, the first connector OR",
     [](State &s, const testenv::SqlEngine &) {
         const QString o = placed(s, "orders");
         tick(s, o, "id");
         s._where << cond(o, "total", "BETWEEN", "10", "OR", _Agg::none, "40") << cond(o, "note", "LIKE", "f%", "AND");
     },
     {{"10"}}},
    {"OR between conditions",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         tick(s, u, "id");
         s._where << cond(u, "id", "=", "1") << cond(u, "id", "=", "3", "OR");
         s._orders << _OrderDef{u, "id", true};
     },
     {{"1"}, {"3"}}},
    {"HAVING COUNT",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         const QString o = placed(s, "orders");
         s._joins << _JoinDef{u, "id", o, "user_id", "INNER"};
         tick(s, u, "name");
         s._groupBy << _ColRef{u, "name"};
         s._having << cond(o, "id", ">", "1", "AND", _Agg::count);
     },
     {{"Ann"}}},
    {"ORDER BY DESC and a LIMIT with blanks",
     [](State &s, const testenv::SqlEngine &) {
         const QString o = placed(s, "orders");
         tick(s, o, "id");
         s._orders << _OrderDef{o, "total", false};
         s._limitCtrl.text = " 2 ";
     },
     {{"11"}, {"10"}}},
    {"IS NULL and a number on a numeric column",
     [](State &s, const testenv::SqlEngine &) {
         const QString u = placed(s, "users");
         tick(s, u, "id");
         s._where << cond(u, "score", "IS NULL", "") << cond(u, "score", "<", "15", "OR");
         s._orders << _OrderDef{u, "id", true};
     },
     {{"1"}, {"3"}}},
    {"a numeric comparison", usersByScore, {{"2"}}},
    {"an alias holding the quote character",
     [](State &s, const testenv::SqlEngine &e) {
         const QString u = placed(s, "users");
         tick(s, u, "name", _Agg::none, "na" + builderQuote(e) + "me");
         s._where << cond(u, "id", "=", "1");
     },
     {{"Ann"}},
     false,
     false,
     false,
     "na?me"},
    {"a column name holding the quote character",
     [](State &s, const testenv::SqlEngine &e) {
         const QString o = placed(s, "odd");
         tick(s, o, oddColumn(e));
         s._where << cond(o, "id", "=", "1");
     },
     {{"x"}},
     false},
};

class QueryBuilderEngineModels : public ::testing::TestWithParam<const char *> {};

TEST_P(QueryBuilderEngineModels, EachModelRunsAndReadsBack) {
    WF_OPEN_ENGINE(engine, GetParam());
    makeTables(*engine);
    for (const Model &m : kModels) {
        if (m.fullJoin && engine->dialect == SqlDialect::mySql) continue;
        SCOPED_TRACE(m.name);
        auto seen = std::make_shared<qbfixture::Seen>();
        auto s = builderOn(*engine, seen);
        m.build(*s, *engine);
        const QString sql = s->_generateSql();
        SCOPED_TRACE(sql.toStdString());

        Rows rows;
        ASSERT_NO_THROW(rows = engine->query(sql));
        const qsizetype width = m.rows.isEmpty() ? 1 : m.rows.first().size();
        EXPECT_EQ(rowsOf(rows, width), m.rows);
        if (!m.firstColumn.isEmpty() && !rows.isEmpty()) {
            EXPECT_EQ(rows.first().entries().first().first, QString(m.firstColumn).replace("?", builderQuote(*engine)));
        }

        auto readSeen = std::make_shared<qbfixture::Seen>();
        auto back = builderOn(*engine, readSeen);
        ASSERT_TRUE(async::waitFor(back->_hydrateFromSql(sql), kWaitMs));
        if (!m.readsBack) {
            EXPECT_EQ(readSeen->snacks, QStringList{State::kPartlyParsed});
            continue;
        }
        EXPECT_TRUE(readSeen->snacks.isEmpty()) << readSeen->snacks.join(" | ").toStdString();
        QString expected = sql;
        if (m.allColumns) {
            for (_ColumnDef &c : s->_nodes.first().columns) c.selected = true;
            expected = s->_generateSql();
        }
        EXPECT_EQ(back->_generateSql(), expected);
    }
    testenv::closeEngine(*engine);
}

TEST_P(QueryBuilderEngineModels, LoadsTablesAndColumns) {
    WF_OPEN_ENGINE(engine, GetParam());
    makeTables(*engine);
    engine->exec("CREATE TABLE " + engine->table("gone") + " (id INT PRIMARY KEY)");
    auto seen = std::make_shared<qbfixture::Seen>();
    auto s = builderOn(*engine, seen);

    ASSERT_TRUE(async::waitFor(s->_loadTables(), kWaitMs));
    EXPECT_FALSE(s->_loadingTables);
    for (const char *t : {"users", "orders", "items"}) EXPECT_TRUE(s->_tables.contains(t)) << t;

    const QString u = placed(*s, "users");
    const _TableNode &users = *s->_node(u);
    EXPECT_FALSE(users.unavailable);
    ASSERT_EQ(users.columns.size(), 3);
    const std::tuple<const char *, bool, bool> expected[] = {{"id", true, true}, {"name", false, false}, {"score", false, true}};
    for (int i = 0; i < 3; ++i) {
        const auto &[name, pk, numeric] = expected[i];
        EXPECT_EQ(users.columns[i].name, name);
        EXPECT_EQ(users.columns[i].isPk, pk) << name;
        EXPECT_EQ(State::_isNumericType(users.columns[i].type), numeric) << users.columns[i].type.toStdString();
    }

    _TableNode gone = s->_makeNode("gone", 0);
    engine->exec("DROP TABLE " + engine->table("gone"));
    s->_nodes << gone;
    const int before = seen->rebuilds;
    ASSERT_TRUE(async::waitFor(s->_fetchColumns(gone), kWaitMs));
    EXPECT_TRUE(s->_nodes.last().unavailable);
    EXPECT_FALSE(s->_nodes.last().loading);
    EXPECT_TRUE(s->_nodes.last().columns.isEmpty());
    EXPECT_EQ(seen->rebuilds, before); // the caller rebuilds
    EXPECT_TRUE(seen->snacks.isEmpty());
    testenv::closeEngine(*engine);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryBuilderEngineModels, ::testing::Values("mariadb", "postgres", "sqlite"));

TEST(QueryBuilderEnginesTest, AnUnconnectedSessionLoadsNothing) {
    std::shared_ptr<BaseSession> session = SessionFactory::create(QStringLiteral("MariaDB"));
    int rebuilds = 0;
    QStringList snacks;
    State s(QueryBuilderSource{session, "MariaDB", "shop", {}, {}},
            {[&] { ++rebuilds; }, [&](const QString &m) { snacks << m; }});
    EXPECT_TRUE(s._isPg() == false);
    ASSERT_TRUE(async::waitFor(s._loadTables(), kWaitMs));
    EXPECT_TRUE(s._tables.isEmpty());
    EXPECT_FALSE(s._loadingTables);
    const QString id = s._addTable("users");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s._node(id)->loading; }, kWaitMs));
    EXPECT_TRUE(s._node(id)->unavailable);
    EXPECT_TRUE(snacks.isEmpty());
}

// PostgreSQL: a table named without its schema is that of the screen's schema, not the one
// of the same name in "public".
TEST(QueryBuilderEnginesTest, PostgreSqlReadsTheScreensSchema) {
    WF_OPEN_ENGINE(engine, "postgres");
    const QString twin = "twin_" + engine->database.section('_', -1);
    engine->exec("CREATE TABLE " + engine->table(twin) + " (id INT PRIMARY KEY, label VARCHAR(20))");
    engine->exec("INSERT INTO " + engine->table(twin) + " VALUES (1, 'sales row')");
    engine->exec("CREATE TABLE public." + engine->q(twin) + " (id INT PRIMARY KEY, label VARCHAR(20))");
    engine->exec("INSERT INTO public." + engine->q(twin) + " VALUES (1, 'public row'), (2, 'other')");

    auto seen = std::make_shared<qbfixture::Seen>();
    auto s = builderOn(*engine, seen);
    tick(*s, placed(*s, twin), "label");
    const QString sql = s->_generateSql();
    EXPECT_EQ(sql, "SELECT \n  a.\"label\"\nFROM " + engine->q(engine->database) + "." + engine->q(twin) + " a;");
    EXPECT_EQ(rowsOf(engine->query(sql), 1), QList<QStringList>{{"sales row"}});

    auto back = builderOn(*engine, std::make_shared<qbfixture::Seen>());
    ASSERT_TRUE(async::waitFor(back->_hydrateFromSql(sql), kWaitMs));
    EXPECT_EQ(back->_nodes.first().table, twin);
    EXPECT_EQ(back->_generateSql(), sql);

    engine->exec("DROP TABLE public." + engine->q(twin));
    testenv::closeEngine(*engine);
}

} // namespace

} // namespace query_builder_engines_test
