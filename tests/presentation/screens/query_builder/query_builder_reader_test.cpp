// Reading a SELECT text back into the builder: each case gives a text, what the builder then
// writes (its canvas, joins, ticks and clauses in one view) and the message shown, over the
// fixed users / orders / items schema answered at once.
#include <QCoreApplication>
#include <QPromise>
#include <QString>
#include <cctype>
#include <ostream>
#include <tuple>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "presentation/screens/query_builder/query_builder_fixture.h"
#include "presentation/screens/query_builder/query_builder_screen_state.h"

namespace query_builder_reader_test {

namespace {

using State = _QueryBuilderScreenState;

const QString kNone;
const QString kEmpty = State::kUnparsable;
const QString kPartly = State::kPartlyParsed;
const QString kNothingPlaced = "-- Tambahkan tabel ke kanvas untuk mulai membangun query";

struct ReadCase {
    const char *name;
    QString sql;
    QString regenerated; // the builder's text afterwards
    QString message;     // the snack shown, or none
};

const ReadCase kReads[] = {
    {"star is not a column", "SELECT * FROM users u", "SELECT \n  a.*\nFROM `users` a;", kPartly},
    {"alias.* ticks every column", "SELECT u.* FROM users u", "SELECT \n  a.`id`,\n  a.`name`,\n  a.`score`\nFROM `users` a;",
     kNone},
    {"no alias gives up", "SELECT u.id FROM users", kNothingPlaced, kNone},
    {"AS before the alias gives up", "SELECT u.id FROM users AS u", kNothingPlaced, kNone},
    {"a table list gives up", "SELECT u.id FROM users u, orders o", kNothingPlaced, kNone},
    {"LEFT OUTER JOIN right after FROM gives up", "SELECT u.id FROM users u LEFT OUTER JOIN orders o ON u.id = o.user_id",
     kNothingPlaced, kNone},
    {"bare JOIN right after FROM gives up", "SELECT u.id FROM users u JOIN orders o ON u.id = o.user_id", kNothingPlaced,
     kNone},
    {"not a SELECT", "UPDATE users SET name = 'x'", kNothingPlaced, kNone},
    {"a two-condition ON keeps the first equality",
     "SELECT u.id FROM users u INNER JOIN orders o ON u.id = o.user_id AND u.name = o.note",
     "SELECT \n  a.`id`\nFROM `users` a\nINNER JOIN `orders` b ON a.`id` = b.`user_id`;", kNone},
    {"an ON without equality", "SELECT u.id FROM users u LEFT JOIN orders o ON u.id > o.user_id",
     "SELECT \n  a.`id`\nFROM `users` a\nCROSS JOIN `orders` b;", kPartly},
    {"join keywords in any case, a join without ON",
     "select u.name from users u left join orders o on o.user_id = u.id cross join items i full join items j",
     "SELECT \n  a.`name`\nFROM `users` a\nLEFT JOIN `orders` b ON b.`user_id` = a.`id`\nCROSS JOIN `items` c\nCROSS JOIN "
     "`items` d;",
     kNone},
    {"a parenthesised WHERE reads nothing", "SELECT u.id FROM users u WHERE (u.id = 1 OR u.name = 'x')",
     "SELECT \n  a.`id`\nFROM `users` a;", kNone},
    {"conditions up to the first unreadable one",
     "SELECT u.id FROM users u WHERE u.id = 1 OR x.id = 2 AND u.name LIKE 'A%' AND NOT u.id = 3 AND u.id = 4",
     "SELECT \n  a.`id`\nFROM `users` a\nWHERE a.`id` = 1 AND a.`name` LIKE 'A%';", kNone},
    {"IN, BETWEEN and a doubled quote",
     "SELECT u.id FROM users u WHERE u.name IN ('x', 'y') AND u.id BETWEEN 1 AND 5 OR u.name = 'it''s' AND u.score IS NULL",
     "SELECT \n  a.`id`\nFROM `users` a\nWHERE a.`name` IN ('x', 'y') AND a.`id` BETWEEN 1 AND 5 OR a.`name` = 'it''s' AND "
     "a.`score` IS NULL;",
     kNone},
    {"HAVING keeps COUNT, WHERE drops it",
     "SELECT u.name FROM users u INNER JOIN orders o ON u.id = o.user_id WHERE COUNT(o.id) > 5 GROUP BY u.name HAVING "
     "COUNT(o.id) > 5",
     "SELECT \n  a.`name`\nFROM `users` a\nINNER JOIN `orders` b ON a.`id` = b.`user_id`\nWHERE b.`id` > 5\nGROUP BY "
     "a.`name`\nHAVING COUNT(b.`id`) > 5;",
     kNone},
    {"ORDER BY directions and LIMIT",
     "SELECT u.name FROM users u INNER JOIN orders o ON u.id = o.user_id ORDER BY u.name DESC, o.total LIMIT 25",
     "SELECT \n  a.`name`\nFROM `users` a\nINNER JOIN `orders` b ON a.`id` = b.`user_id`\nORDER BY a.`name` DESC, b.`total` "
     "ASC\nLIMIT 25;",
     kNone},
    {"aggregates and aliases in the SELECT list",
     "SELECT DISTINCT u.name AS who, SUM(o.total) AS `sum`, count( o.id ) FROM users u LEFT JOIN orders o ON u.id = o.user_id",
     "SELECT DISTINCT \n  a.`name` AS `who`,\n  COUNT(b.`id`),\n  SUM(b.`total`) AS `sum`\nFROM `users` a\nLEFT JOIN "
     "`orders` b ON a.`id` = b.`user_id`;",
     kNone},
    {"unreadable items are partial", "SELECT COUNT(*), u.nope, lower(u.name), u.id FROM users u",
     "SELECT \n  a.`id`\nFROM `users` a;", kPartly},
    {"quoted identifiers read as bare ones",
     "SELECT u.`name`, o.\"note\" FROM `users` u INNER JOIN \"orders\" o ON u.\"id\" = o.`user_id`",
     "SELECT \n  a.`name`,\n  b.`note`\nFROM `users` a\nINNER JOIN `orders` b ON a.`id` = b.`user_id`;", kNone},
    {"schema-qualified names in either quoting",
     "SELECT u.id FROM `db`.`users` u INNER JOIN \"db\".orders o ON u.id = o.user_id",
     "SELECT \n  a.*\nFROM `db`.`users` a\nINNER JOIN `db`.`orders` b ON a.`id` = b.`user_id`;", kPartly},
    {"a quoted alias is not an alias", "SELECT `u`.name FROM users u", "SELECT \n  a.*\nFROM `users` a;", kPartly},
    {"line breaks and a final semicolon",
     "SELECT\n\tu.id\nFROM users u\nWHERE u.id = 2\r\n;  ", "SELECT \n  a.`id`\nFROM `users` a\nWHERE a.`id` = 2;", kNone},
    {"no-break spaces are blanks", QString::fromUtf8("SELECT u.id\u00a0FROM\u00a0users\u00a0u"),
     "SELECT \n  a.`id`\nFROM `users` a;", kNone},
    {"a leading comment spoils the first item", "-- the users\nSELECT u.id, u.name FROM users u",
     "SELECT \n  a.`name`\nFROM `users` a;", kPartly},
    {"a comment after the FROM table gives up", "SELECT u.id FROM users u -- all of them", kNothingPlaced, kNone},
    {"GROUP BY items", "SELECT u.name FROM users u GROUP BY u.name, u.name, x.id, u.*",
     "SELECT \n  a.`name`\nFROM `users` a\nGROUP BY a.`name`, a.`*`;", kPartly},
    {"a clause ending before it starts", "SELECT u.id FROM users u ORDER BY u.id WHERE u.id = 1",
     "SELECT \n  a.`id`\nFROM `users` a;", kPartly},
    {"DISTINCT alone leaves the canvas empty", "SELECT DISTINCT x.id FROM t", kNothingPlaced, kNone},
};

void PrintTo(const ReadCase &c, std::ostream *os) { *os << c.name; }

class QueryBuilderReadCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(QueryBuilderReadCases, ReadsWhatItCan) {
    const ReadCase &c = GetParam();
    auto s = qbfixture::make("MySQL");
    const QFuture<void> done = s->_hydrateFromSql(c.sql);
    ASSERT_TRUE(done.isFinished()); // columns answered at once
    EXPECT_EQ(s->_generateSql(), c.regenerated) << c.name;
    EXPECT_EQ(s.seen->snacks, c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
    // A reader that gives up rebuilds nothing; one that read draws the placed tables, then the end.
    EXPECT_EQ(s.seen->rebuilds, s->_nodes.isEmpty() ? 0 : 2) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryBuilderReadCases, ::testing::ValuesIn(kReads), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(QueryBuilderReaderTest, ValuesAggregatesAndOrderAsRead) {
    auto s = qbfixture::make("MySQL");
    s->_hydrateFromSql("SELECT u.id FROM users u INNER JOIN orders o ON u.id = o.user_id WHERE u.name IN ('x', 'y') AND u.id "
                       "BETWEEN 1 AND 5 OR u.name = 'it''s' AND COUNT(o.id) > 5 GROUP BY u.id HAVING COUNT(o.id) > 5 "
                       "ORDER BY u.name DESC, o.total LIMIT 25");
    ASSERT_EQ(s->_where.size(), 4);
    EXPECT_EQ(s->_where[0].value, "x, y");
    EXPECT_EQ(s->_where[0].connector, "AND");
    EXPECT_EQ(s->_where[1].value, "1");
    EXPECT_EQ(s->_where[1].value2, "5");
    EXPECT_EQ(s->_where[2].value, "it's");
    EXPECT_EQ(s->_where[2].connector, "OR");
    EXPECT_EQ(s->_where[3].agg, _Agg::none);
    ASSERT_EQ(s->_having.size(), 1);
    EXPECT_EQ(s->_having[0].agg, _Agg::count);
    EXPECT_EQ(s->_having[0].op, ">");
    ASSERT_EQ(s->_orders.size(), 2);
    EXPECT_FALSE(s->_orders[0].asc);
    EXPECT_TRUE(s->_orders[1].asc);
    EXPECT_EQ(s->_limitCtrl.text, "25");
    ASSERT_EQ(s->_joins.size(), 1);
    EXPECT_EQ(s->_joins[0].type, "INNER");
    EXPECT_EQ(s->_joins[0].leftId, s->_nodes[0].id);
}

TEST(QueryBuilderReaderTest, NodesSitInRowsOfThree) {
    auto s = qbfixture::make("MySQL");
    s->_nodeSeq = 7;
    s->_hydrateFromSql("SELECT a.id FROM users a CROSS JOIN orders b CROSS JOIN items c CROSS JOIN users d");
    const QList<QPointF> expected = {{40, 40}, {310, 40}, {580, 40}, {40, 340}};
    ASSERT_EQ(s->_nodes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->_nodes[i].pos, expected[i]) << i;
        EXPECT_EQ(s->_nodes[i].id, "n" + QString::number(7 + i));
        EXPECT_FALSE(s->_nodes[i].loading);
    }
    EXPECT_EQ(s->_nodeSeq, 11);
}

TEST(QueryBuilderReaderTest, ScreenSchemaIsReadAsThePaletteName) {
    auto s = qbfixture::make("PostgreSQL", "sales");
    s->_hydrateFromSql("SELECT a.\"name\" FROM \"sales\".\"users\" a INNER JOIN public.orders b ON a.id = b.user_id");
    ASSERT_EQ(s->_nodes.size(), 2);
    EXPECT_EQ(s->_nodes[0].table, "users");
    EXPECT_EQ(s->_nodes[1].table, "public.orders");
    EXPECT_EQ(s.seen->snacks, QStringList());
    EXPECT_EQ(s->_generateSql(),
              "SELECT \n  a.\"name\"\nFROM \"sales\".\"users\" a\nINNER JOIN \"public\".\"orders\" b ON a.\"id\" = b.\"user_id\";");
}

TEST(QueryBuilderReaderTest, BackslashesComeBackSingleOnMySqlOnly) {
    const std::tuple<const char *, QString, QString> cases[] = {
        {"MySQL", "'a\\\\b''c\\\\'", "a\\b'c\\"},
        {"MariaDB", "'\\\\\\\\'", "\\\\"},
        {"PostgreSQL", "'a\\\\b''c'", "a\\\\b'c"},
        {"SQLite", "'x\\'", "x\\"},
        {"MySQL", "  plain  ", "plain"},
        {"MySQL", "'", "'"},
    };
    for (const auto &[engine, literal, value] : cases)
        EXPECT_EQ(qbfixture::make(engine)->_unlit(literal), value) << engine << " " << literal.toStdString();
}

TEST(QueryBuilderReaderTest, SplitAndUnquoteHelpers) {
    using S = _QueryBuilderScreenState;
    EXPECT_EQ(S::_splitTop("a, f(b, c), 'x,y', , d"), (QStringList{"a", " f(b, c)", " 'x,y'", " ", " d"}));
    EXPECT_EQ(S::_splitTop("`a,b`"), (QStringList{"`a", "b`"}));
    EXPECT_EQ(S::_splitTop("a,"), QStringList{"a"});
    EXPECT_EQ(S::_unq(" `x` "), "x");
    EXPECT_EQ(S::_unq("\"x\""), "x");
    EXPECT_EQ(S::_unq("`x\""), "`x\"");
    EXPECT_EQ(S::_unq("`"), "`");
    EXPECT_EQ(S::_unqTable("`s`.\"t\""), "s.t");
    EXPECT_EQ(S::_unqTable("`a.b`"), "a.b");
    const auto q = S::_splitQualified(" `s`.t ");
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(q->schema, "`s`");
    EXPECT_EQ(q->table, "t");
    EXPECT_FALSE(S::_splitQualified("s.t.u").has_value());
    const auto r = S::_parseRef(" u.`a b` ");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->alias, "u");
    EXPECT_EQ(r->column, "a b");
    EXPECT_FALSE(S::_parseRef("id").has_value());
    EXPECT_EQ(S::firstOf({-1, 9, 4, 30}, 20), 4);
    EXPECT_EQ(S::firstOf({-1, -1}, 20), 20);
}

// Column loads that answer when the test says.
struct HeldLoads {
    QStringList asked;
    QList<std::shared_ptr<QPromise<Rows>>> promises;
};

qbfixture::Builder heldBuilder(const std::shared_ptr<HeldLoads> &held) {
    qbfixture::Builder b = qbfixture::make("MySQL");
    QueryBuilderSource source;
    source.engine = "MySQL";
    source.getTableSchema = [held](const QString &, const QString &table) {
        held->asked << table;
        auto p = async::startedPromise<Rows>();
        held->promises << p;
        return p->future();
    };
    b.state = std::make_unique<_QueryBuilderScreenState>(source, qbfixture::countingHooks(b.seen));
    return b;
}

void answer(QPromise<Rows> &p, const Rows &rows) {
    p.addResult(rows);
    p.finish();
}

TEST(QueryBuilderReaderTest, ColumnLoadsStartTogetherAndAreAwaitedTogether) {
    auto held = std::make_shared<HeldLoads>();
    auto s = heldBuilder(held);
    const QFuture<void> done =
        s->_hydrateFromSql("SELECT u.name, o.total FROM users u LEFT JOIN orders o ON u.id = o.user_id WHERE o.total > 3");
    EXPECT_EQ(held->asked, (QStringList{"users", "orders"}));
    EXPECT_EQ(s.seen->rebuilds, 1); // the placed tables, loading
    EXPECT_TRUE(s->_nodes[0].loading);

    answer(*held->promises[1], qbfixture::fixedColumns("orders"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(s->_nodes[1].loading);
    EXPECT_TRUE(s->_nodes[0].loading);
    EXPECT_FALSE(done.isFinished());
    EXPECT_TRUE(s->_where.isEmpty());

    held->promises[0]->setException(AppException("gone"));
    held->promises[0]->finish();
    ASSERT_TRUE(async::waitFor(done, 5000));
    EXPECT_TRUE(s->_nodes[0].unavailable);
    EXPECT_TRUE(s->_nodes[0].columns.isEmpty());
    EXPECT_EQ(s->_where.size(), 1);
    EXPECT_EQ(s.seen->rebuilds, 2);
    EXPECT_EQ(s.seen->snacks, QStringList{State::kPartlyParsed}); // u.name cannot be ticked
}

TEST(QueryBuilderReaderTest, AClosedScreenGetsNoRebuildAndNoMessage) {
    auto held = std::make_shared<HeldLoads>();
    auto s = heldBuilder(held);
    s->_hydrateFromSql("SELECT * FROM users u");
    s->_addTable("orders");
    ASSERT_EQ(held->promises.size(), 2);
    const int before = s.seen->rebuilds;
    auto seen = s.seen;
    s.state.reset();
    for (const auto &p : held->promises) answer(*p, qbfixture::fixedColumns("users"));
    QCoreApplication::processEvents();
    EXPECT_EQ(seen->rebuilds, before);
    EXPECT_TRUE(seen->snacks.isEmpty());
}

TEST(QueryBuilderReaderTest, TableListAndItsFailure) {
    auto ok = qbfixture::make("MySQL");
    EXPECT_TRUE(ok->_loadingTables);
    ok->_loadTables();
    EXPECT_FALSE(ok->_loadingTables);
    EXPECT_EQ(ok->_tables, (QStringList{"users", "orders", "items"}));

    QueryBuilderSource failing;
    failing.engine = "MySQL";
    failing.getTables = [](const QString &) { return async::failed<Rows>(QStringLiteral("Access denied")); };
    int rebuilds = 0;
    QStringList snacks;
    _QueryBuilderScreenState s(failing, {[&] { ++rebuilds; }, [&](const QString &m) { snacks << m; }});
    ASSERT_TRUE(async::waitFor(s._loadTables(), 5000));
    EXPECT_FALSE(s._loadingTables);
    EXPECT_TRUE(s._tables.isEmpty());
    EXPECT_EQ(rebuilds, 1);
    EXPECT_TRUE(snacks.isEmpty());
}

} // namespace

} // namespace query_builder_reader_test
