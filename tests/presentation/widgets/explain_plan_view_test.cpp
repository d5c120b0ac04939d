#include <QLabel>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "presentation/widgets/explain_plan_view.h"

namespace explain_plan_view_test {

namespace {

// What a person reads on one card, in plan order.
struct Card {
    QString label;
    QString type; // empty when the card has no second line
    bool hottest = false;
    QStringList chips;
    QStringList details;
};

std::vector<Card> cardsOf(const ExplainPlanView &view) {
    std::vector<Card> out;
    for (QWidget *w : view.findChildren<QWidget *>("explainNodeCard")) {
        Card c;
        c.label = w->findChild<QLabel *>("explainNodeLabel")->text();
        if (auto *t = w->findChild<QLabel *>("explainNodeType")) c.type = t->text();
        c.hottest = w->property("hottest").toBool();
        for (QWidget *chip : w->findChildren<QWidget *>("explainChip")) c.chips << chip->property("chipText").toString();
        for (QLabel *d : w->findChildren<QLabel *>("explainDetail")) c.details << d->property("detailText").toString();
        out.push_back(c);
    }
    return out;
}

QStringList hottestLabels(const ExplainPlanView &view) {
    QStringList out;
    for (const auto &c : cardsOf(view))
        if (c.hottest) out << c.label;
    return out;
}

ExplainNode node(QString label, std::optional<double> cost, QList<ExplainNode> children = {}) {
    ExplainNode n;
    n.label = std::move(label);
    n.cost = cost;
    n.children = std::move(children);
    return n;
}

const char *kPostgresPlan = R"json([{"Plan": {
  "Node Type": "Limit", "Total Cost": 1500.5, "Plan Rows": 10, "Actual Rows": 10,
  "Plans": [{
    "Node Type": "Hash Join", "Join Type": "Inner", "Total Cost": 1400.25, "Plan Rows": 2500, "Actual Rows": 2400,
    "Hash Cond": "(o.customer_id = c.id)",
    "Plans": [
      {"Node Type": "Seq Scan", "Relation Name": "orders", "Alias": "o", "Total Cost": 1200, "Plan Rows": 1500000,
       "Actual Rows": 1499876, "Filter": "(total > 100)"},
      {"Node Type": "Hash", "Total Cost": 50.0, "Plan Rows": 1000, "Plans": [
        {"Node Type": "Index Only Scan", "Relation Name": "customers", "Alias": "customers",
         "Index Name": "customers_pkey", "Total Cost": 45.5, "Plan Rows": 999, "Scan Direction": "Forward",
         "Sort Key": ["a", "b DESC"]}]}
    ]}]
}}])json";

const char *kMysqlPlan = R"json({"query_block": {
  "select_id": 1, "cost_info": {"query_cost": "12.50"},
  "ordering_operation": {"using_filesort": true,
    "grouping_operation": {"using_temporary_table": true,
      "nested_loop": [
        {"table": {"table_name": "o", "access_type": "ALL", "rows_examined_per_scan": 100,
                   "rows_produced_per_join": 33, "filtered": "33.33",
                   "cost_info": {"read_cost": "8.25", "eval_cost": "3.30", "prefix_cost": "11.55"},
                   "attached_condition": "(o.total > 5)", "possible_keys": ["idx_a", "idx_b"], "used_key_parts": []}},
        {"table": {"access_type": "eq_ref", "key": "PRIMARY", "used_key_parts": ["id"],
                   "rows_examined_per_scan": 1, "filtered": 100, "cost_info": {"prefix_cost": "0.95"}}},
        {"not_a_table": 1}
      ]}}}})json";

TEST(ExplainNode, SelfCostIsWhatTheNodeAddsAboveItsChildren) {
    EXPECT_DOUBLE_EQ(node("a", 100, {node("b", 30), node("c", std::nullopt)}).selfCost(), 70);
    EXPECT_DOUBLE_EQ(node("a", 100, {node("b", 60), node("c", 50)}).selfCost(), 0);
    EXPECT_DOUBLE_EQ(node("a", std::nullopt, {node("b", 5)}).selfCost(), 0);
    EXPECT_DOUBLE_EQ(node("a", 7.5).selfCost(), 7.5);
}

TEST(ExplainNode, ReadsPlanNumbersFromNumbersAndTexts) {
    const std::vector<std::pair<Json, std::optional<double>>> cases = {
        {Json(12), 12.0},
        {Json(2.5), 2.5},
        {Json("12.50"), 12.5},
        {Json(" 3 "), 3.0},
        {Json("n/a"), std::nullopt},
        {Json(nullptr), std::nullopt},
        {Json(true), std::nullopt},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(ExplainNode::number(in), out) << in.dump();
}

TEST(ExplainNode, BuildsTheTreeOfAPostgresPlan) {
    const ExplainNode root = ExplainNode::fromPostgresExplain(Json::parse(kPostgresPlan));
    EXPECT_EQ(root.label, "Limit");
    EXPECT_EQ(root.nodeType, "Limit");
    EXPECT_EQ(root.actualRows, 10);
    ASSERT_EQ(root.children.size(), 1);
    const ExplainNode &join = root.children[0];
    EXPECT_EQ(join.details, (ExplainNode::Details{{"Join Type", "Inner"}, {"Hash Cond", "(o.customer_id = c.id)"}}));
    ASSERT_EQ(join.children.size(), 2);
    EXPECT_EQ(join.children[0].label, "orders (o)");
    EXPECT_EQ(join.children[0].rowsExamined, std::nullopt);
    const ExplainNode &index = join.children[1].children.at(0);
    EXPECT_EQ(index.label, "customers"); // alias equal to the relation is not repeated
    EXPECT_EQ(index.indexName, "customers_pkey");
    EXPECT_EQ(index.details, (ExplainNode::Details{{"Sort Key", "a, b DESC"}, {"Scan Direction", "Forward"}}));

    // A bare document and a node without type are read too.
    const ExplainNode bare = ExplainNode::fromPostgresExplain(Json::parse(R"({"Plan": {"Total Cost": 1}})"));
    EXPECT_EQ(bare.label, "Plan");
    EXPECT_EQ(bare.cost, 1);
}

TEST(ExplainNode, BuildsTheTreeOfAMysqlPlan) {
    const ExplainNode root = ExplainNode::fromMysqlExplain(Json::parse(kMysqlPlan));
    EXPECT_EQ(root.label, "Query Block");
    EXPECT_EQ(root.nodeType, "query_block");
    EXPECT_EQ(root.cost, 12.5);
    ASSERT_EQ(root.children.size(), 1);
    const ExplainNode &ordering = root.children[0];
    EXPECT_EQ(ordering.label, "Ordering");
    EXPECT_EQ(ordering.cost, std::nullopt);
    const ExplainNode &grouping = ordering.children.at(0);
    EXPECT_EQ(grouping.nodeType, "grouping_operation");
    ASSERT_EQ(grouping.children.size(), 2);

    const ExplainNode &o = grouping.children[0];
    EXPECT_EQ(o.label, "o");
    EXPECT_DOUBLE_EQ(*o.cost, 11.55);
    EXPECT_EQ(o.filteredPercent, 33.33);
    EXPECT_EQ(o.details, (ExplainNode::Details{{"condition", "(o.total > 5)"}, {"possible_keys", "idx_a, idx_b"}}));
    const ExplainNode &pk = grouping.children[1];
    EXPECT_EQ(pk.label, "table");
    EXPECT_EQ(pk.cost, 0.95);
    EXPECT_EQ(pk.indexName, "PRIMARY");
    EXPECT_EQ(pk.details, (ExplainNode::Details{{"key_parts", "id"}}));

    const auto costOf = [](const char *costInfo) {
        const Json plan = Json::parse(std::string(R"({"query_block": {"table": {"cost_info": )") + costInfo + "}}}");
        return ExplainNode::fromMysqlExplain(plan).children.at(0).cost;
    };
    EXPECT_EQ(costOf(R"({"read_cost": "2.5"})"), 2.5);
    EXPECT_EQ(costOf(R"({"eval_cost": 1, "prefix_cost": "9"})"), 1);
    EXPECT_EQ(costOf(R"({"prefix_cost": "9"})"), 9);
}

TEST(ExplainNode, RejectsPlansOfAnotherShape) {
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[] { ExplainNode::fromPostgresExplain(Json::array()); }, "Bentuk plan tak dikenal"},
        {[] { ExplainNode::fromPostgresExplain(Json("text")); }, "Bentuk plan tak dikenal"},
        {[] { ExplainNode::fromPostgresExplain(Json::parse(R"([{"Plan": 3}])")); }, "Node \"Plan\" tak ada"},
        {[] { ExplainNode::fromMysqlExplain(Json::parse(R"({"query_block": []})")); }, "query_block tak ditemukan"},
    };
    for (const auto &[run, message] : cases) {
        try {
            run();
            ADD_FAILURE() << "no failure for " << message.toStdString();
        } catch (const AppException &e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST(ExplainPlanView, FormatsNumbers) {
    const std::vector<std::pair<double, QString>> cases = {
        {1234, "1.2K"},  {1500000, "1.5M"}, {999, "999"},      {2.5, "2.50"}, {-2000, "-2.0K"},
        {2.5e9, "2.5B"}, {0, "0"},          {33.333, "33.33"}, {100, "100"},
    };
    for (const auto &[v, text] : cases) EXPECT_EQ(ExplainPlanView::_fmtNum(v), text) << v;
}

TEST(ExplainPlanView, StylesOperatorsByKind) {
    ExplainPlanView::Colors colors;
    colors.primary = QColor(0x111111);
    colors.secondary = QColor(0x222222);
    using I = ExplainPlanView::OpIcon;
    const std::vector<std::tuple<QString, I, QColor>> cases = {
        {"Seq Scan", I::Warning, QColor(0xF59E0B)},
        {"Hash Join", I::Merge, QColor(0x3B82F6)},
        {"HashAggregate", I::Function, QColor(0x14B8A6)},
        {"Index Only Scan", I::Bolt, QColor(0x10B981)},
        {"Full Join", I::Warning, QColor(0xF59E0B)},
        {"Limit", I::Layers, colors.secondary},
        {"eq_ref", I::Bolt, QColor(0x10B981)},
        {"query_block", I::Dataset, colors.primary},
        {"ALL", I::Warning, QColor(0xF59E0B)},
        {"Bitmap Heap Scan", I::Bolt, QColor(0x10B981)},
        {"Sort", I::Sort, QColor(0x8B5CF6)},
        {"Materialize", I::Grid, QColor(0x6366F1)},
        {"ordering_operation", I::Sort, QColor(0x8B5CF6)},
        {"Append", I::Layers, colors.secondary},
    };
    for (const auto &[text, icon, color] : cases) {
        const auto style = ExplainPlanView::_opStyle(text, colors);
        EXPECT_EQ(style.icon, icon) << text.toStdString();
        EXPECT_EQ(style.color, color) << text.toStdString();
    }
}

TEST(ExplainPlanView, DrawsAPostgresPlanAsCards) {
    const Json decoded = Json::parse(kPostgresPlan);
    ExplainPlanView view(ExplainNode::fromPostgresExplain(decoded), json::dump(decoded, 2), "PostgreSQL",
                         QString("ANALYZE aktif: query benar-benar dijalankan pada server."));
    view.resize(600, 800);
    view.show();

    const auto cards = cardsOf(view);
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[0].label, "Limit");
    EXPECT_EQ(cards[0].type, ""); // node type equal to the label
    EXPECT_EQ(cards[0].chips, (QStringList{"rows 10", "actual 10", "cost 1.5K"}));
    EXPECT_EQ(cards[1].chips, (QStringList{"rows 2.5K", "actual 2.4K", "cost 1.4K"}));
    EXPECT_EQ(cards[1].details, (QStringList{"Join Type: Inner", "Hash Cond: (o.customer_id = c.id)"}));
    EXPECT_EQ(cards[2].label, "orders (o)");
    EXPECT_EQ(cards[2].type, "Seq Scan");
    EXPECT_EQ(cards[2].chips, (QStringList{"rows 1.5M", "actual 1.5M", "cost 1.2K"}));
    EXPECT_EQ(cards[4].chips, (QStringList{"rows 999", "customers_pkey", "cost 45.50"}));

    // Self costs 100.25, 150.25, 1200, 4.5, 45.5: only the sequential scan is marked.
    EXPECT_DOUBLE_EQ(ExplainPlanView::_maxSelfCost(view.root()), 1200);
    EXPECT_EQ(hottestLabels(view), QStringList{"orders (o)"});
    QWidget *hot = view.findChildren<QWidget *>("explainNodeCard")[2];
    EXPECT_NE(hot->findChild<QWidget *>("explainHotMark"), nullptr);
    int highlighted = 0;
    for (QWidget *chip : view.findChildren<QWidget *>("explainChip")) highlighted += chip->property("highlight").toBool();
    EXPECT_EQ(highlighted, 1);

    EXPECT_EQ(view.findChild<QLabel *>("explainTitle")->text(), "Execution Plan · PostgreSQL");
    EXPECT_NE(view.findChild<QWidget *>("explainLegend"), nullptr);
    EXPECT_EQ(view.findChild<QLabel *>("explainNoteText")->text(), "ANALYZE aktif: query benar-benar dijalankan pada server.");

    // The raw plan starts collapsed and opens on a click.
    auto *raw = view.findChild<QLabel *>("explainRawJson");
    ASSERT_NE(raw, nullptr);
    EXPECT_FALSE(raw->isVisible());
    EXPECT_EQ(raw->text(), json::dump(decoded, 2));
    view.findChild<QToolButton *>("explainRawToggle")->click();
    EXPECT_TRUE(raw->isVisible());
    EXPECT_TRUE(raw->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(ExplainPlanView, DrawsAMysqlPlanAsCards) {
    ExplainPlanView view(ExplainNode::fromMysqlExplain(Json::parse(kMysqlPlan)), std::nullopt, "MySQL");
    const auto cards = cardsOf(view);
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[3].label, "o");
    EXPECT_EQ(cards[3].type, "ALL");
    EXPECT_EQ(cards[3].chips, (QStringList{"rows 33", "scan 100", "33.33%", "cost 11.55"}));
    EXPECT_EQ(cards[3].details, (QStringList{"condition: (o.total > 5)", "possible_keys: idx_a, idx_b"}));
    EXPECT_EQ(cards[4].chips, (QStringList{"scan 1", "100%", "PRIMARY", "cost 0.95"}));
    // The ordering step has no cost of its own, so the whole query cost stays with the block.
    EXPECT_EQ(hottestLabels(view), QStringList{"Query Block"});
    EXPECT_EQ(view.findChild<QWidget *>("explainRawSection"), nullptr);
    EXPECT_EQ(view.findChild<QWidget *>("explainNote"), nullptr);
}

TEST(ExplainPlanView, MarksEveryNodeThatReachesTheLargestSelfCost) {
    struct Case {
        const char *what;
        ExplainNode root;
        QStringList hottest;
        bool legend;
    };
    ExplainNode emptyIndex = node("t", std::nullopt);
    emptyIndex.indexName = "";
    const std::vector<Case> cases = {
        {"no costs at all", node("a", std::nullopt, {node("b", std::nullopt)}), {}, false},
        {"costs that add nothing", node("a", 10, {node("b", 10)}), {"b"}, true},
        {"a tie", node("a", 100, {node("b", 40), node("c", 20)}), {"a", "b"}, true},
        {"all zero", node("a", 0, {node("b", 0)}), {}, false},
    };
    for (const auto &c : cases) {
        ExplainPlanView view(c.root, QString("  "), "SQLite", QString(""));
        EXPECT_EQ(hottestLabels(view), c.hottest) << c.what;
        EXPECT_EQ(view.findChild<QWidget *>("explainLegend") != nullptr, c.legend) << c.what;
        // Blank note and raw text are not shown.
        EXPECT_EQ(view.findChild<QWidget *>("explainNote"), nullptr) << c.what;
        EXPECT_EQ(view.findChild<QWidget *>("explainRawSection"), nullptr) << c.what;
    }

    ExplainPlanView view(emptyIndex, std::nullopt, "MySQL");
    EXPECT_TRUE(cardsOf(view).at(0).chips.isEmpty());
}

} // namespace

} // namespace explain_plan_view_test
