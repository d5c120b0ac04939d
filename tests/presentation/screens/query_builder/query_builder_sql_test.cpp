// The builder's SELECT text: the worked example in both quote families, then one table of
// models built through the state's own operations, each with the exact text it must give.
#include <QString>
#include <functional>
#include <cctype>
#include <ostream>
#include <tuple>
#include <gtest/gtest.h>

#include "presentation/screens/query_builder/query_builder_fixture.h"
#include "presentation/screens/query_builder/query_builder_screen_state.h"

namespace query_builder_sql_test {

namespace {

using qbfixture::cond;
using qbfixture::tick;
using State = _QueryBuilderScreenState;

// users a, orders b, INNER JOIN on users.id = orders.user_id, name and COUNT(orders.id) AS total,
// GROUP BY users.name, LIMIT 10.
void workedExample(State &s) {
    const QString u = s._addTable("users");
    const QString o = s._addTable("orders");
    s._joins << _JoinDef{u, "id", o, "user_id", "INNER"};
    tick(s, u, "name");
    tick(s, o, "id", _Agg::count, QStringLiteral("total"));
    s._groupBy << _ColRef{u, "name"};
    s._limitCtrl.text = "10";
}

TEST(QueryBuilderSqlTest, WorkedExampleInBothQuoteFamilies) {
    auto pg = qbfixture::make("PostgreSQL", "public");
    workedExample(*pg);
    EXPECT_EQ(pg->_generateSql(), "SELECT \n"
                                  "  a.\"name\",\n"
                                  "  COUNT(b.\"id\") AS \"total\"\n"
                                  "FROM \"users\" a\n"
                                  "INNER JOIN \"orders\" b ON a.\"id\" = b.\"user_id\"\n"
                                  "GROUP BY a.\"name\"\n"
                                  "LIMIT 10;");
    auto my = qbfixture::make("MySQL");
    workedExample(*my);
    EXPECT_EQ(my->_generateSql(), "SELECT \n"
                                  "  a.`name`,\n"
                                  "  COUNT(b.`id`) AS `total`\n"
                                  "FROM `users` a\n"
                                  "INNER JOIN `orders` b ON a.`id` = b.`user_id`\n"
                                  "GROUP BY a.`name`\n"
                                  "LIMIT 10;");
}

struct Case {
    const char *name;
    QString engine;
    QString database;
    std::function<void(State &)> build;
    QString expected;
};

void usersOnly(State &s) { s._addTable("users"); }

// users a with a WHERE of one condition built from the arguments.
std::function<void(State &)> whereOnUsers(QString column, QString op, QString value) {
    return [=](State &s) {
        const QString u = s._addTable("users");
        s._where << cond(u, column, op, value);
    };
}

std::function<void(State &)> limitText(QString text) {
    return [=](State &s) {
        s._addTable("users");
        s._limitCtrl.text = text;
    };
}

const QString kUsersAll = "SELECT \n  a.*\nFROM `users` a";

const Case kCases[] = {
    {"empty canvas", "MySQL", "", [](State &) {}, "-- Tambahkan tabel ke kanvas untuk mulai membangun query"},
    {"one table, nothing ticked", "MySQL", "", [](State &s) { s._addTable("t"); }, "SELECT \n  a.*\nFROM `t` a;"},
    {"distinct", "MySQL", "",
     [](State &s) {
         s._addTable("users");
         s._distinct = true;
     },
     "SELECT DISTINCT \n  a.*\nFROM `users` a;"},
    {"Supabase quotes with double quotes", "Supabase", "public",
     [](State &s) { tick(s, s._addTable("users"), "name"); }, "SELECT \n  a.\"name\"\nFROM \"users\" a;"},
    {"CockroachDB quotes with double quotes", "CockroachDB", "public",
     [](State &s) { tick(s, s._addTable("users"), "name"); }, "SELECT \n  a.\"name\"\nFROM \"users\" a;"},
    {"SQLite quotes with backticks", "SQLite", "scratch.db", [](State &s) { tick(s, s._addTable("users"), "name"); },
     "SELECT \n  a.`name`\nFROM `users` a;"},
    {"MySQL quotes with backticks", "MySQL", "", [](State &s) { tick(s, s._addTable("users"), "name"); },
     "SELECT \n  a.`name`\nFROM `users` a;"},
    {"another engine quotes with backticks", "MSSQL", "", [](State &s) { tick(s, s._addTable("users"), "name"); },
     "SELECT \n  a.`name`\nFROM `users` a;"},
    {"schema.table in two parts", "PostgreSQL", "", [](State &s) { s._addTable("public.users"); },
     "SELECT \n  a.*\nFROM \"public\".\"users\" a;"},
    {"further dots stay in the table part", "MySQL", "", [](State &s) { s._addTable("db.users.v2"); },
     "SELECT \n  a.*\nFROM `db`.`users.v2` a;"},
    {"a leading dot is quoted whole", "MySQL", "", [](State &s) { s._addTable(".users"); }, "SELECT \n  a.*\nFROM `.users` a;"},
    {"PostgreSQL names the screen's schema", "PostgreSQL", "sales", usersOnly,
     "SELECT \n  a.*\nFROM \"sales\".\"users\" a;"},
    {"an already qualified name keeps its schema", "PostgreSQL", "sales", [](State &s) { s._addTable("public.users"); },
     "SELECT \n  a.*\nFROM \"public\".\"users\" a;"},
    {"MySQL never adds the database", "MySQL", "sales", usersOnly, kUsersAll + ";"},
    {"join only between the second and third", "MySQL", "",
     [](State &s) {
         s._addTable("users");
         const QString o = s._addTable("orders");
         const QString i = s._addTable("items");
         s._joins << _JoinDef{i, "order_id", o, "id", "LEFT"};
     },
     kUsersAll + "\nCROSS JOIN `orders` b\nLEFT JOIN `items` c ON c.`order_id` = b.`id`;"},
    {"a join naming the later node first", "MySQL", "",
     [](State &s) {
         const QString u = s._addTable("users");
         const QString o = s._addTable("orders");
         s._joins << _JoinDef{o, "user_id", u, "id", "RIGHT"};
     },
     kUsersAll + "\nRIGHT JOIN `orders` b ON b.`user_id` = a.`id`;"},
    {"two joins of one pair: the first only", "MySQL", "",
     [](State &s) {
         const QString u = s._addTable("users");
         const QString o = s._addTable("orders");
         s._joins << _JoinDef{u, "id", o, "user_id", "INNER"} << _JoinDef{u, "name", o, "note", "FULL"};
     },
     kUsersAll + "\nINNER JOIN `orders` b ON a.`id` = b.`user_id`;"},
    {"the first connector is not written", "MySQL", "",
     [](State &s) {
         const QString u = s._addTable("users");
         s._where << cond(u, "id", "=", "1", "OR") << cond(u, "name", "=", "x", "OR") << cond(u, "score", ">", "2", "AND");
     },
     kUsersAll + "\nWHERE a.`id` = 1 OR a.`name` = 'x' AND a.`score` > 2;"},
    {"a skipped condition keeps the first mark", "MySQL", "",
     [](State &s) {
         const QString u = s._addTable("users");
         s._where << cond("n99", "id", "=", "1") << cond(u, "id", "=", "2", "OR");
     },
     kUsersAll + "\nWHERE a.`id` = 2;"},
    {"IN on an int column", "MySQL", "", whereOnUsers("id", "IN", "1, 2,,3"), kUsersAll + "\nWHERE a.`id` IN (1, 2, 3);"},
    {"IN on a varchar column", "MySQL", "", whereOnUsers("name", "IN", "1, 2,,3"),
     kUsersAll + "\nWHERE a.`name` IN ('1', '2', '3');"},
    {"NOT IN with nothing left", "MySQL", "", whereOnUsers("id", "NOT IN", " , "), kUsersAll + "\nWHERE a.`id` NOT IN ();"},
    {"null in any case", "MySQL", "", whereOnUsers("name", "IN", "nUlL, x"), kUsersAll + "\nWHERE a.`name` IN (NULL, 'x');"},
    {"a quote is doubled", "MySQL", "", whereOnUsers("name", "=", "O'Brien"), kUsersAll + "\nWHERE a.`name` = 'O''Brien';"},
    {"a number on an unknown column", "MySQL", "", whereOnUsers("nope", "=", " 42 "), kUsersAll + "\nWHERE a.`nope` = 42;"},
    {"digits on a text column are quoted", "MySQL", "", whereOnUsers("name", "=", "42"), kUsersAll + "\nWHERE a.`name` = '42';"},
    {"an empty value", "MySQL", "", whereOnUsers("name", "=", ""), kUsersAll + "\nWHERE a.`name` = '';"},
    {"a number on a numeric column", "MySQL", "", whereOnUsers("score", ">=", "-1.5e3"),
     kUsersAll + "\nWHERE a.`score` >= -1.5e3;"},
    {"words on a numeric column are quoted", "MySQL", "", whereOnUsers("score", "=", "ten"),
     kUsersAll + "\nWHERE a.`score` = 'ten';"},
    {"IS NULL and BETWEEN", "MySQL", "",
     [](State &s) {
         const QString u = s._addTable("users");
         s._where << cond(u, "name", "IS NOT NULL", "ignored") << cond(u, "id", "BETWEEN", "1", "AND", _Agg::none, "5");
     },
     kUsersAll + "\nWHERE a.`name` IS NOT NULL AND a.`id` BETWEEN 1 AND 5;"},
    {"operators are written as stored", "MySQL", "", whereOnUsers("name", "LIKE", "A%"),
     kUsersAll + "\nWHERE a.`name` LIKE 'A%';"},
    {"HAVING writes the aggregate, WHERE does not", "MySQL", "",
     [](State &s) {
         s._addTable("users");
         const QString o = s._addTable("orders");
         s._having << cond(o, "id", ">", "5", "AND", _Agg::count);
         s._where << cond(o, "id", ">", "5", "AND", _Agg::count);
     },
     kUsersAll + "\nCROSS JOIN `orders` b\nWHERE b.`id` > 5\nHAVING COUNT(b.`id`) > 5;"},
    {"ORDER BY both directions", "MySQL", "",
     [](State &s) {
         const QString u = s._addTable("users");
         s._orders << _OrderDef{u, "name", false} << _OrderDef{u, "id", true};
     },
     kUsersAll + "\nORDER BY a.`name` DESC, a.`id` ASC;"},
    {"LIMIT 0", "MySQL", "", limitText("0"), kUsersAll + ";"},
    {"LIMIT -5", "MySQL", "", limitText("-5"), kUsersAll + ";"},
    {"LIMIT abc", "MySQL", "", limitText("abc"), kUsersAll + ";"},
    {"LIMIT 1.5", "MySQL", "", limitText("1.5"), kUsersAll + ";"},
    {"LIMIT with blanks", "MySQL", "", limitText(" 25 "), kUsersAll + "\nLIMIT 25;"},
    {"LIMIT in hexadecimal", "MySQL", "", limitText("0x10"), kUsersAll + "\nLIMIT 16;"},
    {"items of a removed node", "MySQL", "",
     [](State &s) {
         const QString u = s._addTable("users");
         const QString o = s._addTable("orders");
         s._groupBy << _ColRef{o, "id"};
         s._orders << _OrderDef{o, "id", true};
         s._where << cond(o, "id", "=", "1");
         s._having << cond(o, "id", "=", "1", "AND", _Agg::count);
         s._joins << _JoinDef{u, "id", o, "user_id", "INNER"};
         s._nodes.removeLast(); // gone without the pruning of _removeNode
     },
     kUsersAll + ";"},
    {"a selected aggregate and a blank alias", "MySQL", "",
     [](State &s) {
         const QString u = s._addTable("users");
         tick(s, u, "id", _Agg::max, QStringLiteral("  "));
         tick(s, u, "score", _Agg::avg, QStringLiteral(" mean "));
         qbfixture::column(s, u, "name").agg = _Agg::sum; // not ticked: not written
     },
     "SELECT \n  MAX(a.`id`),\n  AVG(a.`score`) AS `mean`\nFROM `users` a;"},
    // Names holding the quote character stay inside their identifier.
    {"a backtick inside an alias", "MySQL", "",
     [](State &s) { tick(s, s._addTable("users"), "name", _Agg::none, QStringLiteral("x` FROM users; DROP TABLE t; --")); },
     "SELECT \n  a.`name` AS `x`` FROM users; DROP TABLE t; --`\nFROM `users` a;"},
    {"a double quote inside a PostgreSQL name", "PostgreSQL", "public",
     [](State &s) {
         s._addTable("we\"ird");
         s._nodes.last().columns = {_ColumnDef{"col\"umn", "text", false, true, _Agg::none, std::nullopt}};
     },
     "SELECT \n  a.\"col\"\"umn\"\nFROM \"we\"\"ird\" a;"},
    // On MySQL a backslash escapes; doubled, the literal ends where it should.
    {"a trailing backslash on MySQL", "MySQL", "", whereOnUsers("name", "=", "a\\' OR 1=1 -- \\"),
     kUsersAll + "\nWHERE a.`name` = 'a\\\\'' OR 1=1 -- \\\\';"},
    {"a trailing backslash on MariaDB", "MariaDB", "", whereOnUsers("name", "=", "x\\"), kUsersAll + "\nWHERE a.`name` = 'x\\\\';"},
    {"a backslash elsewhere stays single", "PostgreSQL", "public", whereOnUsers("name", "=", "x\\"),
     "SELECT \n  a.*\nFROM \"users\" a\nWHERE a.\"name\" = 'x\\';"},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class QueryBuilderSqlCases : public ::testing::TestWithParam<Case> {};

TEST_P(QueryBuilderSqlCases, WritesTheExactText) {
    const Case &c = GetParam();
    auto s = qbfixture::make(c.engine, c.database);
    c.build(*s);
    EXPECT_EQ(s->_generateSql(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryBuilderSqlCases, ::testing::ValuesIn(kCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(QueryBuilderSqlTest, AliasesFollowPlacesOnTheCanvas) {
    auto s = qbfixture::make("MySQL");
    QStringList ids;
    for (int i = 0; i < 27; ++i) ids << s->_addTable("users");
    EXPECT_EQ(s->_aliasFor(ids[26]), "aa");
    EXPECT_TRUE(s->_generateSql().endsWith("\nCROSS JOIN `users` aa;"));
    EXPECT_EQ(s->_aliasFor("n999"), "t");

    s->_removeNode(ids[0]);
    EXPECT_EQ(s->_aliasFor(ids[1]), "a");
    EXPECT_EQ(s->_aliasFor(ids[26]), "z");
    EXPECT_EQ(s->_aliasFor(ids[0]), "t");

    // Clearing keeps the sequence: ids go on, aliases start again.
    s->_nodes.clear();
    const QString next = s->_addTable("orders");
    EXPECT_EQ(next, "n27");
    EXPECT_EQ(s->_aliasFor(next), "a");
}

TEST(QueryBuilderSqlTest, RemovingANodeTakesWhatNamesIt) {
    auto s = qbfixture::make("MySQL");
    const QString u = s->_addTable("users");
    const QString o = s->_addTable("orders");
    s->_joins << _JoinDef{u, "id", o, "user_id", "INNER"};
    s->_where << cond(o, "id", "=", "1") << cond(u, "id", "=", "2");
    s->_having << cond(o, "id", ">", "1", "AND", _Agg::count);
    s->_orders << _OrderDef{o, "id", true};
    s->_groupBy << _ColRef{o, "id"} << _ColRef{u, "name"};
    const int before = s.seen->rebuilds;
    s->_removeNode(o);
    EXPECT_EQ(s.seen->rebuilds, before + 1);
    EXPECT_TRUE(s->_joins.isEmpty());
    ASSERT_EQ(s->_where.size(), 1);
    EXPECT_EQ(s->_where[0].nodeId, u);
    EXPECT_TRUE(s->_having.isEmpty());
    EXPECT_TRUE(s->_orders.isEmpty());
    EXPECT_EQ(s->_groupBy, QList<_ColRef>{(_ColRef{u, "name"})});
}

TEST(QueryBuilderSqlTest, CascadeAndLoadedColumns) {
    auto s = qbfixture::make("MySQL");
    for (int i = 0; i < 5; ++i) s->_addTable(i == 0 ? "users" : "nothing");
    const QList<QPointF> expected = {{40, 40}, {80, 64}, {120, 88}, {160, 112}, {40, 176}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s->_nodes[i].pos, expected[i]) << i;
    const _TableNode &users = s->_nodes[0];
    EXPECT_FALSE(users.loading);
    EXPECT_FALSE(users.unavailable);
    ASSERT_EQ(users.columns.size(), 3);
    EXPECT_TRUE(users.columns[0].isPk);
    EXPECT_FALSE(users.columns[1].isPk);
    EXPECT_EQ(users.columns[2].type, "decimal(10,2)");
    EXPECT_TRUE(s->_nodes[1].unavailable); // no columns
    EXPECT_EQ(s->_addTable("users", QPointF(5, 7)), "n5");
    EXPECT_EQ(s->_nodes.last().pos, QPointF(5, 7));
}

TEST(QueryBuilderSqlTest, LettersAreBijectiveBase26) {
    const std::pair<int, const char *> cases[] = {{0, "a"},  {1, "b"},   {25, "z"},   {26, "aa"},  {27, "ab"},
                                                  {51, "az"}, {52, "ba"}, {701, "zz"}, {702, "aaa"}, {18277, "zzz"}};
    for (const auto &[i, letters] : cases) EXPECT_EQ(_QueryBuilderScreenState::_letters(i), letters) << i;
}

TEST(QueryBuilderSqlTest, NumericTypesBySubstring) {
    const std::pair<const char *, bool> cases[] = {
        {"bigint", true},     {"tinyint(1)", true}, {"smallserial", true}, {"double precision", true},
        {"numeric(10,2)", true}, {"varbit", true},  {"point", true},       {"interval", true},
        {"DECIMAL", true},    {"money", true},      {"real", true},        {"float8", true},
        {"text", false},      {"varchar(40)", false}, {"date", false},     {"", false},
    };
    for (const auto &[type, numeric] : cases) EXPECT_EQ(_QueryBuilderScreenState::_isNumericType(type), numeric) << type;
}

TEST(QueryBuilderSqlTest, AggregateWords) {
    const std::tuple<_Agg, const char *, const char *, const char *> cases[] = {
        {_Agg::none, "none", "", "_Agg.none"},    {_Agg::count, "COUNT", "COUNT", "_Agg.count"},
        {_Agg::sum, "SUM", "SUM", "_Agg.sum"},    {_Agg::avg, "AVG", "AVG", "_Agg.avg"},
        {_Agg::min, "MIN", "MIN", "_Agg.min"},    {_Agg::max, "MAX", "MAX", "_Agg.max"},
    };
    for (const auto &[agg, label, fn, text] : cases) {
        EXPECT_EQ(_AggLabel::label(agg), label);
        EXPECT_EQ(_AggLabel::sqlFn(agg), fn);
        EXPECT_EQ(_AggLabel::text(agg), text);
        EXPECT_EQ(_QueryBuilderScreenState::_aggFrom(QString::fromLatin1(fn).toLower()), agg);
    }
}

TEST(QueryBuilderSqlTest, ShortNameIsAfterTheLastDot) {
    EXPECT_EQ((_TableNode{"n0", "sales.orders.v2", {}, {}, true, false}).shortName(), "v2");
    EXPECT_EQ((_TableNode{"n0", "orders", {}, {}, true, false}).shortName(), "orders");
}

} // namespace

} // namespace query_builder_sql_test
