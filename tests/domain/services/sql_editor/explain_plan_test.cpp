// The plan requests of the query editor on the harness's engines, the statement text and the
// EXPLAIN action's run text, and the MySQL plan shapes MariaDB does not write.
#include <QObject>
#include <functional>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "core/utils/json.h"
#include "domain/services/db/base_session.h"
#include "domain/services/sql_editor/explain_plan.h"
#include "domain/services/sql_editor/query_editor_core.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"

namespace explain_plan_test {

namespace {

ExplainResult ask(const testenv::SqlEngine &e, const QString &text, const QString &engine, bool analyze = false,
                  bool readOnly = false) {
    QObject context;
    const std::shared_ptr<BaseSession> s = e.session;
    return testawait::await(
        ExplainPlan::request(&context, [s] { return async::ready(s); }, text, engine, analyze, readOnly), 30000);
}

// Labels of the tree depth first, children indented by two blanks.
void walk(const ExplainNode &n, QStringList &out, int depth = 0) {
    out << QString(depth * 2, u' ') + n.label;
    for (const auto &c : n.children) walk(c, out, depth + 1);
}
QStringList labels(const ExplainNode &root) {
    QStringList out;
    walk(root, out);
    return out;
}
const ExplainNode *find(const ExplainNode &n, const QString &label) {
    if (n.label == label) return &n;
    for (const auto &c : n.children)
        if (const ExplainNode *f = find(c, label)) return f;
    return nullptr;
}

void makeOrders(const testenv::SqlEngine &e) {
    e.exec("CREATE TABLE " + e.table("orders") + " (id INTEGER PRIMARY KEY, total INTEGER)");
    e.exec("INSERT INTO " + e.table("orders") + " (id, total) VALUES (1, 10), (2, 20), (3, 30)");
}
int totalOf(const testenv::SqlEngine &e) { return e.value("SELECT SUM(total) FROM " + e.table("orders")).toInt(); }

} // namespace

TEST(ExplainPlanText, StatementTextAndTheRunTextOfTheExplainAction) {
    const struct {
        QString in, out;
    } texts[] = {
        {"SELECT 1;", "SELECT 1"},    {"SELECT 1;  \n ", "SELECT 1"}, {"SELECT 1;;", "SELECT 1;"},
        {"SELECT ';' ", "SELECT ';' "}, {"SELECT 1", "SELECT 1"},
    };
    for (const auto &t : texts) EXPECT_EQ(ExplainPlan::statementText(t.in), t.out) << t.in.toStdString();

    const struct {
        QString text, engine;
        SqlDialect dialect;
        QString run;
    } runs[] = {
        {"SELECT 1; UPDATE t SET v = 2 WHERE id = 1", "MySQL", SqlDialect::mySql,
         "EXPLAIN SELECT 1;\nEXPLAIN UPDATE t SET v = 2 WHERE id = 1"},
        {"SELECT 1; UPDATE t SET v = 2 WHERE id = 1", "PostgreSQL", SqlDialect::postgreSql,
         "EXPLAIN ANALYZE SELECT 1;\nEXPLAIN UPDATE t SET v = 2 WHERE id = 1"},
        {"WITH x AS (SELECT 1) SELECT * FROM x", "Supabase", SqlDialect::postgreSql,
         "EXPLAIN ANALYZE WITH x AS (SELECT 1) SELECT * FROM x"},
        {"DELETE FROM t WHERE id = 1", "CockroachDB", SqlDialect::postgreSql, "EXPLAIN DELETE FROM t WHERE id = 1"},
        // A function may write: planned, never run.
        {"SELECT wf_write(); SELECT count(*) FROM t", "PostgreSQL", SqlDialect::postgreSql,
         "EXPLAIN SELECT wf_write();\nEXPLAIN ANALYZE SELECT count(*) FROM t"},
        {"SELECT 'a;b'", "SQLite", SqlDialect::sqlite, "EXPLAIN SELECT 'a;b'"},
    };
    for (const auto &r : runs) EXPECT_EQ(ExplainPlan::explainRunText(r.text, r.engine, r.dialect), r.run) << r.text.toStdString();

    EXPECT_EQ(ExplainPlan::firstStatement("SELECT 1; DELETE FROM t", SqlDialect::sqlite), "SELECT 1");
    EXPECT_EQ(ExplainPlan::engineFor(std::nullopt, SqlDialect::postgreSql), "PostgreSQL") << "the explorer's dialect";
    EXPECT_EQ(ExplainPlan::engineFor(std::nullopt, SqlDialect::mySql), "MySQL");
    const ConnectionProfile picked("p", "p", "MariaDB", "127.0.0.1", 3306, "u", "");
    EXPECT_EQ(ExplainPlan::engineFor(picked, SqlDialect::postgreSql), "MariaDB");
    for (const char *e : {"PostgreSQL", "CockroachDB", "Supabase"}) EXPECT_TRUE(ExplainPlan::isPgFamily(e)) << e;
    for (const char *e : {"postgresql", "MySQL", "MariaDB", "SQLite", ""}) EXPECT_FALSE(ExplainPlan::isPgFamily(e)) << e;
    EXPECT_EQ(ExplainPlan::cleanErr(QString("Exception: boom")), "boom");
    EXPECT_EQ(ExplainPlan::cleanErr(QString("x (Exception: a) Exception: b")), "x (a) Exception: b");
}

TEST(ExplainPlanMysqlShapes, SubqueriesAndUnionsBecomeChildBlocks) {
    const Json plan = Json::parse(R"json({"query_block": {"cost_info": {"query_cost": "40"},
      "union_result": {"query_specifications": [
        {"query_block": {"cost_info": {"query_cost": "10"}, "table": {"table_name": "a", "access_type": "ALL",
          "attached_subqueries": [{"query_block": {"cost_info": {"query_cost": "3"}, "table": {"table_name": "s"}}}, 7]}}},
        "not a block",
        {"query_block": {"cost_info": {"query_cost": "20"}, "table": {"table_name": "d",
          "materialized_from_subquery": {"query_block": {"table": {"table_name": "inner"}}}}}}
      ]}}})json");
    const ExplainNode root = ExplainNode::fromMysqlExplain(plan);
    EXPECT_EQ(labels(root), (QStringList{"Query Block", "  Union Spec", "    a", "      Subquery", "        s", "  Union Spec",
                                         "    d", "      Materialized Subquery", "        inner"}));
    EXPECT_EQ(root.children[0].nodeType, "union");
    EXPECT_EQ(root.children[0].cost, 10);
    EXPECT_EQ(find(root, "Subquery")->cost, 3);
    EXPECT_EQ(find(root, "Subquery")->nodeType, "subquery");
    EXPECT_EQ(find(root, "Materialized Subquery")->nodeType, "materialized");

    const Json blockMaterialized =
        Json::parse(R"({"query_block": {"materialized_from_subquery": {"query_block": {"table": {"table_name": "m"}}}}})");
    EXPECT_EQ(labels(ExplainNode::fromMysqlExplain(blockMaterialized)),
              (QStringList{"Query Block", "  Materialized Subquery", "    m"}));
    const Json maria = Json::parse(R"json({"query_block": {"filesort": {"sort_key": "n desc", "temporary_table": {
      "nested_loop": [{"table": {"table_name": "a", "access_type": "ALL"}},
                      {"block-nl-join": {"table": {"table_name": "b", "access_type": "ALL"}, "join_type": "BNL",
                                         "attached_condition": "b.a_id = a.id"}}],
      "subqueries": [{"expression_cache": {"query_block": {"nested_loop": [{"table": {"table_name": "s"}}]}}},
                     {"query_block": {"table": {"table_name": "t"}}}]}}}})json");
    const ExplainNode mariaRoot = ExplainNode::fromMysqlExplain(maria);
    EXPECT_EQ(labels(mariaRoot), (QStringList{"Query Block", "  Filesort", "    Temporary Table", "      a", "      b",
                                              "      Subquery", "        s", "      Subquery", "        t"}));
    ASSERT_TRUE(find(mariaRoot, "b"));
    EXPECT_TRUE(find(mariaRoot, "b")->details.contains(qMakePair(QStringLiteral("join"), QStringLiteral("BNL"))));
    EXPECT_TRUE(find(mariaRoot, "Filesort")->details.contains(qMakePair(QStringLiteral("sort_key"), QStringLiteral("n desc"))));
    const Json wrongTypes = Json::parse(R"({"query_block": {"nested_loop": {"table": {}}, "table": [1],
                                          "ordering_operation": "x", "cost_info": {"query_cost": "n/a"}}})");
    const ExplainNode bare = ExplainNode::fromMysqlExplain(wrongTypes);
    EXPECT_TRUE(bare.children.isEmpty()) << "members of the wrong type are skipped";
    EXPECT_EQ(bare.cost, std::nullopt);
}

// MariaDB nests the plan of a join with GROUP BY and ORDER BY in a filesort and a temporary
// table, with join buffers around the tables and the subqueries beside the loop.
TEST(ExplainPlanServer, MariaDbJoinsWithGroupingShowEveryTable) {
    WF_OPEN_ENGINE(e, "mariadb");
    e->exec("CREATE TABLE " + e->table("a") + " (id INT PRIMARY KEY, x INT)");
    e->exec("CREATE TABLE " + e->table("b") + " (id INT PRIMARY KEY, a_id INT, y INT)");
    e->exec("CREATE TABLE " + e->table("c") + " (id INT PRIMARY KEY, b_id INT, z INT)");
    e->exec("INSERT INTO " + e->table("a") + " VALUES (1, 1), (2, 2)");
    for (const char *t : {"b", "c"}) e->exec("INSERT INTO " + e->table(t) + " VALUES (1, 1, 1), (2, 2, 2)");
    const QString sql = "SELECT a.x, COUNT(*) AS n, (SELECT MAX(z) FROM " + e->table("c") +
                        " c2 WHERE c2.b_id = b.id) AS m FROM " + e->table("a") + " a JOIN " + e->table("b") +
                        " b ON b.a_id = a.id JOIN " + e->table("c") + " c ON c.b_id = b.id GROUP BY a.x ORDER BY n DESC";
    const ExplainResult r = ask(*e, sql, "MariaDB");
    ASSERT_TRUE(r.root) << r.error.value_or(r.note.value_or("")).toStdString();
    QStringList tables;
    std::function<void(const ExplainNode &)> walk = [&](const ExplainNode &n) {
        if (n.nodeType && QStringList{"ALL", "ref", "eq_ref", "index", "range"}.contains(*n.nodeType)) tables << n.label;
        for (const ExplainNode &c : n.children) walk(c);
    };
    walk(*r.root);
    tables.sort();
    EXPECT_EQ(tables, (QStringList{"a", "b", "c", "c2"})) << labels(*r.root).join('\n').toStdString();
    EXPECT_TRUE(find(*r.root, "Subquery")) << labels(*r.root).join('\n').toStdString();
    EXPECT_GT(labels(*r.root).size(), 4) << "more than one block node";
}

TEST(ExplainPlanServer, PostgresPlansWithAndWithoutAnalyze) {
    WF_OPEN_ENGINE(e, "postgres");
    makeOrders(*e);
    const QString sql = "SELECT * FROM " + e->table("orders") + " o ORDER BY o.total, o.id DESC";
    for (const bool analyze : {false, true}) {
        const ExplainResult r = ask(*e, sql, "PostgreSQL", analyze);
        ASSERT_TRUE(r.root) << analyze << " " << r.error.value_or(r.note.value_or("")).toStdString();
        EXPECT_FALSE(r.error);
        EXPECT_EQ(r.root->label, "Sort");
        EXPECT_EQ(r.root->nodeType, "Sort");
        ASSERT_EQ(r.root->children.size(), 1);
        const ExplainNode &scan = r.root->children[0];
        EXPECT_EQ(scan.label, "orders (o)");
        EXPECT_TRUE(scan.estimatedRows);
        EXPECT_TRUE(r.root->cost);
        EXPECT_TRUE(r.root->details.contains(qMakePair(QString("Sort Key"), QString("total, id DESC"))))
            << r.rawJson.value_or("").toStdString();
        EXPECT_EQ(r.root->actualRows.has_value(), analyze);
        EXPECT_EQ(scan.actualRows, analyze ? std::optional<double>(3) : std::nullopt);
        EXPECT_EQ(r.note, analyze ? std::optional(ExplainPlan::analyzeNote) : std::nullopt);
        ASSERT_TRUE(r.rawJson);
        EXPECT_TRUE(r.rawJson->startsWith("[\n  {")) << "indented by two blanks";
    }
    const ExplainResult own = ask(*e, "SELECT * FROM " + e->table("orders") + " orders", "PostgreSQL");
    ASSERT_TRUE(own.root);
    EXPECT_EQ(own.root->label, "orders") << "an alias equal to the relation is not repeated";
}

TEST(ExplainPlanServer, EachEngineGivesATreeOrTheTableWithItsNote) {
    for (const QString name : {"mariadb", "sqlite"}) {
        WF_OPEN_ENGINE(e, name);
        makeOrders(*e);
        const QString sql = "SELECT * FROM " + e->table("orders") + " WHERE total > 5";
        if (name == "mariadb") {
            for (const QString engine : {"MySQL", "MariaDB"}) {
                const ExplainResult r = ask(*e, sql, engine);
                EXPECT_FALSE(r.error);
                if (r.root) {
                    EXPECT_EQ(r.root->label, "Query Block");
                    EXPECT_TRUE(find(*r.root, "orders")) << labels(*r.root).join('\n').toStdString();
                } else {
                    ASSERT_TRUE(r.note);
                    EXPECT_TRUE(r.note->startsWith("JSON EXPLAIN tidak tersedia (")) << r.note->toStdString();
                    EXPECT_FALSE(r.columns->isEmpty());
                }
            }
            // A PostgreSQL request on MariaDB fails; the tabular EXPLAIN then says why.
            const ExplainResult fallback = ask(*e, sql, "PostgreSQL");
            ASSERT_FALSE(fallback.root);
            ASSERT_TRUE(fallback.note);
            EXPECT_TRUE(fallback.note->startsWith("JSON EXPLAIN tidak tersedia (")) << fallback.note->toStdString();
            EXPECT_TRUE(fallback.note->endsWith("). Menampilkan EXPLAIN tabular."));
            EXPECT_FALSE(fallback.note->contains("Exception: "));
            EXPECT_TRUE(fallback.columns->contains("select_type"));
        } else {
            const ExplainResult r = ask(*e, sql, "SQLite");
            EXPECT_FALSE(r.root);
            EXPECT_EQ(r.note, "Engine \"SQLite\" tidak mendukung JSON EXPLAIN. Menampilkan EXPLAIN tabular.");
            ASSERT_TRUE(r.rows && r.columns);
            EXPECT_FALSE(r.rows->isEmpty());
            EXPECT_EQ(*r.columns, r.rows->first().columns());
        }
    }
}

TEST(ExplainPlanServer, FailuresRefusalsAndTwoStatements) {
    for (const QString name : {"postgres", "mariadb", "sqlite"}) {
        WF_OPEN_ENGINE(e, name);
        makeOrders(*e);
        const QString engine = name == "postgres" ? "PostgreSQL" : name == "mariadb" ? "MariaDB" : "SQLite";
        const ExplainResult broken = ask(*e, "SELECT * FROM " + e->table("no_such_table"), engine);
        ASSERT_TRUE(broken.error) << name.toStdString();
        EXPECT_FALSE(broken.error->isEmpty());
        EXPECT_FALSE(broken.error->startsWith("Exception: "));
        EXPECT_FALSE(broken.root || broken.rows);

        const QString update = "UPDATE " + e->table("orders") + " SET total = 0 WHERE id > 0";
        const ExplainResult refused = ask(*e, update, engine, true, true);
        EXPECT_EQ(refused.error, QueryEditorCore::Texts::readOnlyRefusal) << name.toStdString();
        EXPECT_EQ(totalOf(*e), 60) << name.toStdString() << ": nothing was sent";

        const QString two = "SELECT * FROM " + e->table("orders") + "; DELETE FROM " + e->table("orders");
        const ExplainResult first = ask(*e, ExplainPlan::firstStatement(two, e->dialect), engine);
        EXPECT_FALSE(first.error) << name.toStdString() << ": " << first.error.value_or("").toStdString();
        EXPECT_EQ(e->value("SELECT COUNT(*) FROM " + e->table("orders")), "3") << name.toStdString();
    }
}

} // namespace explain_plan_test
