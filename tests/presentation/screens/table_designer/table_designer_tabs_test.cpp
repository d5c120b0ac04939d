#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

#include "presentation/screens/table_designer/table_designer_tabs.h"
#include "support/stub_session.h"

namespace table_designer_tabs_test {

namespace {

struct Fixture {
    DesignerChanges changes;
    int changed = 0;
    DesignerContext ctx(SqlDialect dialect = SqlDialect::mySql) {
        DesignerContext c;
        c.changes = &changes;
        c.dialect = dialect;
        c.changed = [this] { ++changed; };
        return c;
    }
    Fixture() {
        for (const char *name : {"id", "a", "b", "c"}) {
            auto f = std::make_shared<FieldRow>(FieldRow::empty());
            f->name = f->originalName = name;
            f->isExisting = true;
            changes.fields << f;
        }
        changes.existingIndexes = {
            Row{{"Key_name", "PRIMARY"}, {"Fields", "`id` ASC"}, {"Non_unique", "0"}},
            Row{{"Key_name", "ab"}, {"Fields", "`a` ASC, `b` DESC"}, {"Non_unique", "1"}, {"Comment", "lookup"}}};
        changes.primaryIndexNames = {"PRIMARY"};
        changes.existingTriggers = {Row{{"Trigger", "t1"}, {"Timing", ""}, {"Event", "INSERT, UPDATE"}, {"Statement", "x"}}};
    }
};

QStringList names(const QList<Row> &rows, const char *key) {
    QStringList out;
    for (const Row &r : rows) out << r.text(key);
    return out;
}

} // namespace

TEST(DesignerTabs, IndexesEditDropAndReAdd) {
    Fixture f;
    DesignerIndexesTab tab(f.ctx());
    tab.select(1);
    EXPECT_EQ(tab.selectedColumns(), (QStringList{"a", "b"})) << "DESC is read, the order kept";
    tab.toggleColumn("a"); // unticking and ticking again moves it to the end
    tab.toggleColumn("a");
    tab.apply();
    EXPECT_EQ(f.changes.droppedIndexes, QStringList{"ab"});
    ASSERT_EQ(f.changes.addedIndexes.size(), 1);
    EXPECT_EQ(f.changes.addedIndexes[0].text("Fields"), "`b` ASC, `a` ASC");
    EXPECT_EQ(f.changes.addedIndexes[0].text("Comment"), "lookup") << "an edited index keeps its comment";
    EXPECT_EQ(names(tab.all(), "Key_name"), (QStringList{"PRIMARY", "ab"})) << "the edited index moves to the end";

    tab.select(1); // the added one: editing replaces it, no second drop
    tab.nameField()->setText("ab2");
    tab.setIndexType("UNIQUE");
    tab.apply();
    EXPECT_EQ(f.changes.droppedIndexes, QStringList{"ab"});
    ASSERT_EQ(f.changes.addedIndexes.size(), 1);
    EXPECT_EQ(f.changes.addedIndexes[0].text("Key_name"), "ab2");
    EXPECT_EQ(f.changes.addedIndexes[0].text("Non_unique"), "0");

    tab.select(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the rows of the last build
    ASSERT_NE(tab.findChild<QComboBox *>("indexType"), nullptr);
    EXPECT_FALSE(tab.findChild<QComboBox *>("indexType")->isEnabled()) << "a primary key offers no other kind";
    tab.remove(); // the primary key cannot be deleted here
    EXPECT_EQ(names(tab.all(), "Key_name"), (QStringList{"PRIMARY", "ab2"}));
    tab.select(1);
    tab.remove(); // an added index leaves without a drop
    EXPECT_TRUE(f.changes.addedIndexes.isEmpty());
    EXPECT_EQ(f.changes.droppedIndexes, QStringList{"ab"});

    tab.addNew();
    tab.nameField()->setText("  ");
    tab.toggleColumn("c");
    tab.apply(); // an empty name does nothing
    EXPECT_TRUE(f.changes.addedIndexes.isEmpty());
    tab.nameField()->setText("c_idx");
    tab.apply();
    EXPECT_EQ(f.changes.addedIndexes[0].text("Fields"), "`c` ASC");
    EXPECT_EQ(f.changed, 4);
}

TEST(DesignerTabs, PostgresIndexColumnsAreDoubleQuoted) {
    Fixture f;
    DesignerIndexesTab tab(f.ctx(SqlDialect::postgreSql));
    tab.addNew();
    tab.nameField()->setText("ix");
    tab.toggleColumn("a");
    tab.apply();
    EXPECT_EQ(f.changes.addedIndexes[0].text("Fields"), "\"a\" ASC");
}

TEST(DesignerTabs, ForeignKeysApplyAndDelete) {
    Fixture f;
    f.changes.existingForeignKeys = {Row{{"fk_name", "fk1"}, {"column_name", "a"}, {"ref_table", "p"}, {"ref_column", "x"}}};
    DesignerForeignKeysTab tab(f.ctx(), std::make_shared<StubSession>(), "db", {});
    tab.select(0);
    EXPECT_EQ(tab.onDelete, "RESTRICT") << "an absent action reads RESTRICT";
    tab.refColumns = {"x", "y"};
    tab.refColumn = "gone";
    tab.onDelete = "CASCADE";
    tab.apply(); // the referenced column shown is the first one when the held one is not offered
    EXPECT_EQ(f.changes.droppedForeignKeys, QStringList{"fk1"});
    ASSERT_EQ(f.changes.addedForeignKeys.size(), 1);
    EXPECT_EQ(f.changes.addedForeignKeys[0].text("ref_column"), "x");
    EXPECT_EQ(f.changes.addedForeignKeys[0].text("on_delete"), "CASCADE");

    tab.addNew();
    tab.nameField()->clear();
    tab.apply(); // no constraint name: nothing
    EXPECT_EQ(f.changes.addedForeignKeys.size(), 1);
    tab.select(0);
    tab.remove();
    EXPECT_TRUE(f.changes.addedForeignKeys.isEmpty());
    EXPECT_EQ(f.changes.droppedForeignKeys, QStringList{"fk1"});
}

TEST(DesignerTabs, TriggersOpenWithWhatTheDropDownsCanShow) {
    Fixture f;
    DesignerTriggersTab tab(f.ctx());
    tab.select(0);
    EXPECT_EQ(tab.timing, "BEFORE") << "an empty timing shows the first option";
    EXPECT_EQ(tab.event, "INSERT") << "several events show the first option";
    tab.bodyEditor()->setPlainText("  BEGIN END  ");
    tab.apply();
    EXPECT_EQ(f.changes.droppedTriggers, QStringList{"t1"});
    ASSERT_EQ(f.changes.addedTriggers.size(), 1);
    EXPECT_EQ(f.changes.addedTriggers[0].text("Statement"), "BEGIN END");
    EXPECT_EQ(f.changes.addedTriggers[0].text("Timing"), "BEFORE");
    tab.addNew();
    EXPECT_EQ(tab.timing, "AFTER");
    EXPECT_EQ(tab.bodyEditor()->toPlainText(), "BEGIN\n  -- kode trigger di sini\nEND");
}

TEST(DesignerTabs, FieldMarksBelongToRows) {
    Fixture f;
    DesignerFieldsTab tab(f.ctx(), {"INT", "VARCHAR"});
    tab.markEdited(f.changes.fields[2]);
    tab.markEdited(f.changes.fields[3]);
    tab.markEdited(f.changes.fields[3]);
    const FieldRowPtr b = f.changes.fields[2], c = f.changes.fields[3];
    tab.deleteRow(f.changes.fields[1]);
    EXPECT_EQ(f.changes.modified, (QList<FieldRowPtr>{b, c}));
    tab.addField();
    tab.deleteRow(f.changes.added.first());
    EXPECT_TRUE(f.changes.added.isEmpty());
    EXPECT_EQ(f.changes.dropped.size(), 1) << "an added row leaves no drop behind";
}

TEST(DesignerTabs, AKeyOverSeveralColumnsKeepsThemWhenApplied) {
    Fixture f;
    f.changes.existingForeignKeys = {Row{{"fk_name", "fk_ab"},
                                         {"column_name", "a, b"},
                                         {"ref_table", "p"},
                                         {"ref_column", "x, y"},
                                         {"on_delete", "CASCADE"},
                                         {"on_update", "RESTRICT"}}};
    DesignerForeignKeysTab tab(f.ctx(), std::make_shared<StubSession>(), "db", {"p"});
    tab.select(0);
    tab.refColumns = {"x", "y", "z"}; // as the referenced table's columns arrive
    tab.rebuild();
    tab.apply();
    ASSERT_EQ(f.changes.addedForeignKeys.size(), 1);
    EXPECT_EQ(f.changes.addedForeignKeys[0].text("column_name"), "a, b");
    EXPECT_EQ(f.changes.addedForeignKeys[0].text("ref_column"), "x, y") << "not cut to the first referenced column";
    EXPECT_EQ(f.changes.droppedForeignKeys, QStringList{"fk_ab"});
}

} // namespace table_designer_tabs_test
