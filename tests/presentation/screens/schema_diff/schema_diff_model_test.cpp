// What the schema compare screen decides without a server: the table filter, the card cells
// and details, and the cards built from a hand-made result.
#include <QLabel>
#include <gtest/gtest.h>

#include "presentation/screens/schema_diff/schema_diff_model.h"
#include "presentation/screens/schema_diff/table_diff_card.h"
#include "presentation/widgets/kit/elided_label.h"
#include "support/test_env.h"

namespace schema_diff_model_test {

namespace {

using S = DiffStatus;
using F = SchemaDiffModel::Filter;

TableSchemaDiff table(const QString &name, S status) {
    TableSchemaDiff t;
    t.tableName = name;
    t.status = status;
    return t;
}

TEST(SchemaDiffModel, TheFilterAsATable) {
    const SchemaDiffResult r = DatabaseDiffService::assemble(
        {table("a", S::same), table("b", S::different), table("c", S::onlyInSource), table("d", S::onlyInTarget), table("e", S::same)},
        SqlDialect::mySql);
    const struct {
        F filter;
        bool showSame;
        QList<int> listed;
    } cases[] = {
        {F::all, false, {1, 2, 3}},   {F::all, true, {0, 1, 2, 3, 4}}, {F::different, false, {1}}, {F::different, true, {1}},
        {F::source, true, {2}},       {F::target, false, {3}},         {F::target, true, {3}},
    };
    for (const auto &c : cases) EXPECT_EQ(SchemaDiffModel::listedTables(r, c.filter, c.showSame), c.listed) << int(c.filter) << c.showSame;
}

ColumnDiff column(S status, std::optional<Row> source, std::optional<Row> target, QStringList changes = {}) {
    ColumnDiff d;
    d.name = "c";
    d.status = status;
    d.source = std::move(source);
    d.target = std::move(target);
    d.changes = std::move(changes);
    return d;
}

TEST(SchemaDiffModel, TypeCellsAsATable) {
    const Row typed{{"Type", "int"}}, other{{"Type", "bigint"}}, untyped{{"Null", "YES"}};
    const struct {
        const char *what;
        ColumnDiff d;
        const char *source, *target;
    } cases[] = {
        {"only in the target", column(S::onlyInTarget, std::nullopt, typed), "—", "int"},
        {"only in the source", column(S::onlyInSource, typed, std::nullopt), "int", "—"},
        {"a source row without Type", column(S::different, untyped, other, {"Null"}), "-", "bigint"},
        {"a changed type", column(S::different, typed, other, {"Type"}), "int", "bigint"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SchemaDiffModel::sourceType(c.d), c.source) << c.what;
        EXPECT_EQ(SchemaDiffModel::targetType(c.d), c.target) << c.what;
    }
}

TEST(SchemaDiffModel, IndexAndForeignKeyDetailsAsATable) {
    auto index = [](std::optional<Row> s, std::optional<Row> t) {
        IndexDiff d;
        d.source = std::move(s);
        d.target = std::move(t);
        return d;
    };
    const struct {
        const char *what;
        IndexDiff d;
        const char *detail;
    } cases[] = {
        {"unique from the source", index(Row{{"Fields", "`a`, `b`"}, {"Non_unique", "0"}}, Row{{"Fields", "`a`"}, {"Non_unique", "1"}}),
         "UNIQUE (`a`, `b`)"},
        {"no Non_unique value is not unique", index(Row{{"Fields", "`a`"}}, std::nullopt), "(`a`)"},
        {"the target's fields when the source has none", index(std::nullopt, Row{{"Fields", "x"}, {"Non_unique", 0}}), "UNIQUE (x)"},
        {"a source row without fields takes the target's", index(Row{{"Non_unique", "1"}}, Row{{"Fields", "y"}}), "(y)"},
        {"nothing known", index(std::nullopt, std::nullopt), "()"},
    };
    for (const auto &c : cases) EXPECT_EQ(SchemaDiffModel::indexDetail(c.d), c.detail) << c.what;

    ForeignKeyDiff fk;
    fk.target = Row{{"column_name", "owner_id"}, {"ref_table", "refs"}, {"ref_column", "id"}};
    EXPECT_EQ(SchemaDiffModel::foreignKeyDetail(fk), "(owner_id) → refs(id)");
    fk.source = Row{{"column_name", "a, b"}, {"ref_table", "pairs"}};
    EXPECT_EQ(SchemaDiffModel::foreignKeyDetail(fk), "(a, b) → pairs()");
}

class TableDiffCardTest : public testenv::PreferencesTest {};

TEST_F(TableDiffCardTest, OnlyADifferentTableUnfoldsAndShowsItsSections) {
    TableSchemaDiff t = table("items", S::different);
    t.columns = {column(S::same, Row{{"Type", "int"}}, Row{{"Type", "int"}}), column(S::onlyInTarget, std::nullopt, Row{{"Type", "text"}})};
    IndexDiff ix;
    ix.name = "ux";
    ix.status = S::onlyInSource;
    ix.source = Row{{"Fields", "`code`"}, {"Non_unique", "0"}};
    t.indexes = {ix};
    ForeignKeyDiff fk;
    fk.name = "fk_owner";
    fk.status = S::different;
    fk.changes = {"on_delete"};
    fk.source = Row{{"column_name", "owner_id"}, {"ref_table", "refs"}, {"ref_column", "id"}};
    fk.target = fk.source;
    t.foreignKeys = {fk};
    _TableDiffCard card(t, "shop", "");
    EXPECT_TRUE(card.expanded());
    EXPECT_EQ(card.findChildren<QWidget *>("columnRow").size(), 1);
    auto full = [&](const char *name) { return static_cast<ElidedLabel *>(card.findChild<QLabel *>(name))->fullText(); };
    EXPECT_EQ(full("sourceType"), "—");
    EXPECT_EQ(full("sourceHeading"), "Source (shop)");
    EXPECT_EQ(full("targetHeading"), "Target ()");
    QStringList details;
    for (QLabel *l : card.findChildren<QLabel *>("objDetail")) details << static_cast<ElidedLabel *>(l)->fullText();
    EXPECT_EQ(details, QStringList({"UNIQUE (`code`)", "(owner_id) → refs(id)"}));
    EXPECT_EQ(card.findChild<QLabel *>("objChanges")->text(), "diff: on_delete");
    QStringList counts;
    for (QLabel *l : card.findChildren<QLabel *>("miniBadgeCount")) counts << l->text();
    EXPECT_EQ(counts, QStringList({"1", "1"}));
    card.toggle();
    EXPECT_FALSE(card.expanded());

    for (S status : {S::same, S::onlyInSource, S::onlyInTarget}) {
        _TableDiffCard other(table("x", status), "a", "b");
        EXPECT_FALSE(other.expanded());
        other.toggle();
        EXPECT_FALSE(other.expanded());
        EXPECT_EQ(other.findChild<QWidget *>("tableDiffBody"), nullptr);
        EXPECT_EQ(other.findChild<QLabel *>("statusPillLabel")->text(),
                  status == S::same ? "Same" : status == S::onlyInSource ? "Source Only" : "Target Only");
    }
}

} // namespace

} // namespace schema_diff_model_test
