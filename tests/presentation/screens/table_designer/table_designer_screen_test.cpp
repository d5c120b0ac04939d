#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "presentation/screens/table_designer/table_designer_screen.h"
#include "presentation/screens/table_designer/table_designer_tabs.h"
#include "presentation/screens/table_schema/table_schema_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/dialogs.h"
#include "support/sql_engines.h"
#include "support/stub_session.h"
#include "support/test_env.h"

namespace table_designer_screen_test {

namespace {

constexpr int kWaitMs = 20000;

template <typename T> bool settle(QFuture<T> f) { return async::waitFor(f, kWaitMs); }

using testdialogs::answer;
using testdialogs::dialogNamed;

class TableDesignerScreenTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        WF_OPEN_ENGINE(e, GetParam());
        engine = e;
        const bool my = engine->dialect == SqlDialect::mySql;
        engine->exec("CREATE TABLE " + engine->table("parent") + " (x INT NOT NULL, y INT NOT NULL, PRIMARY KEY (x, y))");
        engine->exec("CREATE TABLE " + engine->table("orders") + " (id " + engine->autoKey() +
                     ", status VARCHAR(20) NOT NULL DEFAULT 'new', qty INT" +
                     (my ? QString(" UNSIGNED COMMENT 'how many'") : QString()) + ", a INT, b INT, note TEXT" +
                     (my ? QString(" CHARACTER SET utf8mb4 COLLATE utf8mb4_bin") : QString()) + ")");
        if (engine->dialect == SqlDialect::postgreSql)
            engine->exec("COMMENT ON COLUMN " + engine->table("orders") + ".qty IS 'how many'");
        engine->exec("CREATE INDEX idx_status ON " + engine->table("orders") + " (status)");
        engine->exec("INSERT INTO " + engine->table("parent") + " VALUES (1, 2)");
        engine->exec("INSERT INTO " + engine->table("orders") + " (status, qty, a, b, note) VALUES ('kept', 3, 1, 2, 'n')");
    }
    void TearDown() override {
        designer.reset();
        if (engine) testenv::closeEngine(*engine);
    }

    TableDesignerScreen *open(const QString &table = "orders") {
        designer = std::make_unique<TableDesignerScreen>(engine->session, engine->database, table);
        designer->resize(1100, 700);
        designer->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !designer->isLoading(); }, kWaitMs));
        EXPECT_FALSE(designer->error().has_value()) << designer->error().value_or("").toStdString();
        return designer.get();
    }
    FieldRowPtr field(const QString &name) {
        for (const FieldRowPtr &f : designer->changes().fields)
            if (f->name == name) return f;
        return nullptr;
    }
    void edit(const QString &name, const std::function<void(FieldRow &)> &change) {
        FieldRowPtr f = field(name);
        ASSERT_NE(f, nullptr) << name.toStdString();
        change(*f);
        designer->fieldsTab()->markEdited(f);
    }
    bool save() {
        const bool ok = settle(designer->saveAll());
        (void)QTest::qWaitFor([&] { return !designer->isSaving() && !designer->isLoading(); }, kWaitMs);
        return ok;
    }
    QString value(const QString &sql) { return engine->value(sql); }
    QString columnComment(const QString &column) {
        if (engine->dialect == SqlDialect::mySql)
            return value("SELECT COLUMN_COMMENT FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + engine->database +
                         "' AND TABLE_NAME = 'orders' AND COLUMN_NAME = '" + column + "'");
        return value("SELECT col_description('" + engine->database +
                     ".orders'::regclass, (SELECT attnum FROM pg_attribute WHERE attrelid = '" + engine->database +
                     ".orders'::regclass AND attname = '" + column + "'))");
    }

    std::shared_ptr<testenv::SqlEngine> engine;
    std::unique_ptr<TableDesignerScreen> designer;
};

TEST_P(TableDesignerScreenTest, LoadsTheTableAndSavesARenameWithoutLosingData) {
    open();
    EXPECT_EQ(designer->changes().fields.size(), 6);
    EXPECT_FALSE(designer->hasPendingChanges());
    EXPECT_TRUE(designer->previewText().isEmpty());
    ASSERT_TRUE(settle(designer->saveAll()));
    EXPECT_EQ(FloatingMessage::current(designer.get()), "No changes to save");

    edit("status", [](FieldRow &f) { f.name = "state"; });
    if (engine->dialect != SqlDialect::sqlite) {
        edit("qty", [](FieldRow &f) { f.defaultValue = "5"; });
        edit("note", [](FieldRow &f) { f.notNull = true; });
    }
    EXPECT_TRUE(designer->hasPendingChanges());
    ASSERT_TRUE(save());
    EXPECT_EQ(FloatingMessage::current(designer.get()), "Saved! Table updated.");
    EXPECT_FALSE(designer->hasPendingChanges()) << "the reload empties the pending changes";
    EXPECT_EQ(value("SELECT state FROM " + engine->table("orders")), "kept") << "a rename keeps the column's data";
    ASSERT_NE(field("state"), nullptr);
    EXPECT_TRUE(field("state")->notNull);
    if (engine->dialect == SqlDialect::mySql) {
        EXPECT_EQ(value("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + engine->database +
                        "' AND TABLE_NAME = 'orders' AND COLUMN_NAME = 'qty'"),
                  "int(10) unsigned")
            << "UNSIGNED survives a MODIFY";
        EXPECT_EQ(columnComment("qty"), "how many") << "the comment survives a MODIFY";
        EXPECT_EQ(field("qty")->comment, "how many") << "comments load into the fields";
        EXPECT_EQ(value("SELECT CONCAT(IS_NULLABLE, ' ', COLLATION_NAME) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                        engine->database + "' AND TABLE_NAME = 'orders' AND COLUMN_NAME = 'note'"),
                  "NO utf8mb4_bin")
            << "NOT NULL without the reported DEFAULT NULL; the collation survives a MODIFY";
    }
    if (engine->dialect == SqlDialect::postgreSql) {
        EXPECT_EQ(columnComment("qty"), "how many");
        EXPECT_EQ(value("SELECT column_default FROM information_schema.columns WHERE table_schema = '" + engine->database +
                        "' AND table_name = 'orders' AND column_name = 'qty'"),
                  "5");
        EXPECT_EQ(field("status"), nullptr);
        EXPECT_TRUE(field("note")->notNull);
    }
}

// The designer asks its session: an SQLite session has tables to design (the explorer once
// called it "MongoDB" and the designer guessed around that), and badge and types follow.
TEST_P(TableDesignerScreenTest, TheSessionsDialectDecidesBadgeTypesAndPage) {
    open();
    EXPECT_EQ(designer->dialect(), engine->dialect);
    EXPECT_FALSE(designer->isSchemaless());
    EXPECT_TRUE(designer->tabs()->isVisible());
    const QString badge = designer->findChild<QLabel *>("engineBadge")->text();
    const QStringList types = designer->typesForEngine();
    switch (engine->dialect) {
    case SqlDialect::postgreSql:
        EXPECT_EQ(badge, "POSTGRESQL");
        EXPECT_TRUE(types.contains("JSONB"));
        break;
    case SqlDialect::sqlite:
        EXPECT_EQ(badge, "SQLITE");
        EXPECT_EQ(types, table_ddl::sqliteTypes());
        break;
    default: EXPECT_EQ(badge, "MYSQL"); EXPECT_TRUE(types.contains("MEDIUMTEXT"));
    }
}

TEST_P(TableDesignerScreenTest, CompositeForeignKeys) {
    open();
    designer->changes().addedForeignKeys << Row{{"fk_name", "fk_ab"},   {"column_name", "a, b"},  {"ref_table", "parent"},
                                                {"ref_column", "x, y"}, {"on_delete", "CASCADE"}, {"on_update", "RESTRICT"}};
    designer->notifyChanged();
    if (engine->dialect == SqlDialect::sqlite) {
        ASSERT_TRUE(settle(designer->saveAll()));
        EXPECT_TRUE(FloatingMessage::current(designer.get()).startsWith("Not possible on this engine"));
        EXPECT_TRUE(designer->hasPendingChanges()) << "nothing was sent";
        return;
    }
    ASSERT_TRUE(save());
    const QList<Row> fks = designer->changes().existingForeignKeys;
    ASSERT_EQ(fks.size(), 1);
    EXPECT_EQ(fks[0].text("column_name"), "a, b");
    EXPECT_EQ(fks[0].text("ref_column"), "x, y");
    EXPECT_EQ(fks[0].text("on_delete"), "CASCADE");
    engine->exec("DELETE FROM " + engine->table("parent"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM " + engine->table("orders")), "0") << "the key cascades";

    // Dropping it asks first; Cancel sends nothing.
    designer->changes().droppedForeignKeys << "fk_ab";
    designer->notifyChanged();
    auto run = designer->saveAll();
    QDialog *confirm = dialogNamed("designerConfirmDrop");
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QAbstractButton *>("dialogCancel")->click();
    ASSERT_TRUE(settle(run));
    EXPECT_TRUE(designer->hasPendingChanges());
    EXPECT_EQ(designer->changes().existingForeignKeys.size(), 1);
}

TEST_P(TableDesignerScreenTest, TriggerBodiesWithSemicolonsStayWhole) {
    open();
    QString body;
    switch (engine->dialect) {
    case SqlDialect::mySql: body = "BEGIN\n  SET NEW.note = 'x;y';\n  SET NEW.qty = 7;\nEND"; break;
    case SqlDialect::postgreSql: body = "BEGIN\n  NEW.note := 'x;y';\n  NEW.qty := 7;\nEND"; break;
    default: body = "BEGIN\n  UPDATE orders SET note = 'x;y', qty = 7 WHERE id = NEW.id;\nEND"; break;
    }
    const QString timing = engine->dialect == SqlDialect::sqlite ? "AFTER" : "BEFORE";
    designer->changes().addedTriggers << Row{
        {"Trigger", "trg_fill"}, {"Timing", timing}, {"Event", "INSERT"}, {"Statement", body}};
    designer->notifyChanged();
    ASSERT_TRUE(save());
    EXPECT_EQ(FloatingMessage::current(designer.get()), "Saved! Table updated.");
    engine->exec("INSERT INTO " + engine->table("orders") + " (status) VALUES ('t')");
    EXPECT_EQ(value("SELECT note FROM " + engine->table("orders") + " WHERE status = 't'"), "x;y");
    EXPECT_EQ(value("SELECT qty FROM " + engine->table("orders") + " WHERE status = 't'"), "7");
    ASSERT_EQ(designer->changes().existingTriggers.size(), 1);

    // Editing it drops and creates it again.
    auto *tab = designer->triggersTab();
    tab->select(0);
    tab->nameField()->setText("trg_fill");
    tab->bodyEditor()->setPlainText(body.replace("7", "8"));
    tab->apply();
    ASSERT_TRUE(save());
    engine->exec("INSERT INTO " + engine->table("orders") + " (status) VALUES ('u')");
    EXPECT_EQ(value("SELECT qty FROM " + engine->table("orders") + " WHERE status = 'u'"), "8");
}

TEST_P(TableDesignerScreenTest, AFailedReCreateLeavesTheOldIndex) {
    // Two rows with the same status: a unique index on it cannot be created.
    engine->exec("INSERT INTO " + engine->table("orders") + " (status) VALUES ('kept')");
    open();
    auto *tab = designer->indexesTab();
    int position = -1;
    const QList<Row> rows = tab->all();
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].text("Key_name") == "idx_status") position = i;
    ASSERT_GE(position, 0);
    tab->select(position);
    EXPECT_EQ(tab->selectedColumns(), QStringList{"status"});
    tab->setIndexType("UNIQUE");
    tab->apply();
    EXPECT_EQ(designer->changes().droppedIndexes, QStringList{"idx_status"});
    ASSERT_TRUE(save());
    const QString shown = FloatingMessage::current(designer.get());
    EXPECT_TRUE(shown.startsWith("Error: ")) << shown.toStdString();
    if (engine->dialect == SqlDialect::mySql)
        EXPECT_TRUE(shown.contains("put back")) << shown.toStdString();
    else
        EXPECT_TRUE(shown.contains("rolled back")) << shown.toStdString();
    EXPECT_TRUE(designer->hasPendingChanges()) << "a failed save keeps the edits";
    ASSERT_TRUE(settle(designer->loadAll()));
    QStringList names;
    for (const Row &r : designer->changes().existingIndexes) names << r.text("Key_name");
    EXPECT_TRUE(names.contains("idx_status")) << names.join(",").toStdString();
}

TEST_P(TableDesignerScreenTest, ThePrimaryKeyAppliedAgainStaysThePrimaryKey) {
    if (engine->dialect == SqlDialect::sqlite) GTEST_SKIP() << "SQLite keeps its key in the table definition";
    open();
    auto *tab = designer->indexesTab();
    int position = -1;
    const QList<Row> rows = tab->all();
    for (int i = 0; i < rows.size(); ++i)
        if (designer->changes().primaryIndexNames.contains(rows[i].text("Key_name"))) position = i;
    ASSERT_GE(position, 0);
    tab->select(position);
    EXPECT_EQ(tab->indexType(), "UNIQUE") << "the primary key opens as unique";
    tab->toggleColumn("status");
    tab->apply();
    ASSERT_TRUE(save());
    EXPECT_EQ(FloatingMessage::current(designer.get()), "Saved! Table updated.");
    QStringList keyColumns;
    for (const FieldRowPtr &f : designer->changes().fields)
        if (f->isPrimaryKey) keyColumns << f->name;
    EXPECT_EQ(keyColumns, (QStringList{"id", "status"})) << "still a primary key, now over both columns";
    EXPECT_EQ(value("SELECT COUNT(*) FROM " + engine->table("orders")), "1");
}

TEST_P(TableDesignerScreenTest, DroppingAColumnAsksAndCommentsAreWritten) {
    open();
    designer->fieldsTab()->deleteRow(field("note"));
    if (engine->dialect != SqlDialect::sqlite) designer->setComment("orders' table");
    auto run = designer->saveAll();
    QDialog *confirm = dialogNamed("designerConfirmDrop");
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QAbstractButton *>("dialogConfirm")->click();
    ASSERT_TRUE(settle(run));
    (void)QTest::qWaitFor([&] { return !designer->isSaving() && !designer->isLoading(); }, kWaitMs);
    EXPECT_EQ(field("note"), nullptr);
    EXPECT_EQ(designer->changes().fields.size(), 5);
    if (engine->dialect != SqlDialect::sqlite) {
        EXPECT_EQ(designer->changes().tableComment, "orders' table");
    }
}

// Declared types the designer's list lacks are shown as the database has them, and a save of
// something else leaves them as they were (the drop-down once fell back to its first entry).
TEST_P(TableDesignerScreenTest, TypesOutsideTheListAreShownAndKept) {
    struct Odd {
        const char *column, *declared, *shown, *length;
    };
    std::vector<Odd> odd;
    if (engine->dialect == SqlDialect::sqlite)
        odd = {{"title", "NVARCHAR(70)", "NVARCHAR", "70"},
               {"big", "UNSIGNED BIG INT", "UNSIGNED", ""},
               {"body", "CLOB", "CLOB", ""}};
    else if (engine->dialect == SqlDialect::mySql)
        odd = {{"title", "VARBINARY(16)", "VARBINARY", "16"},
               {"kinds", "SET('a','b')", "SET", ""},
               {"body", "LONGBLOB", "LONGBLOB", ""}};
    else
        odd = {{"title", "money", "MONEY", ""}, {"kinds", "xml", "XML", ""}, {"body", "tsvector", "TSVECTOR", ""}};
    QStringList columns{"id " + engine->autoKey(), "other INT"};
    for (const Odd &o : odd) columns << QString(o.column) + " " + o.declared;
    engine->exec("CREATE TABLE " + engine->table("odd") + " (" + columns.join(", ") + ")");
    const auto typeOf = [&](const QString &column) {
        if (engine->dialect == SqlDialect::sqlite)
            return value("SELECT type FROM pragma_table_info('odd') WHERE name = '" + column + "'");
        if (engine->dialect == SqlDialect::mySql)
            return value("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + engine->database +
                         "' AND TABLE_NAME = 'odd' AND COLUMN_NAME = '" + column + "'");
        return value("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = '" + engine->database +
                     ".odd'::regclass AND attname = '" + column + "'");
    };
    QStringList before;
    for (const Odd &o : odd) before << typeOf(o.column);

    open("odd");
    for (const Odd &o : odd) {
        const FieldRowPtr f = field(o.column);
        ASSERT_NE(f, nullptr) << o.column;
        QWidget *line = designer->fieldsTab()->findChild<QWidget *>(QString("fieldLine_%1").arg(quintptr(f.get())));
        ASSERT_NE(line, nullptr);
        auto *box = line->findChild<QComboBox *>("fieldType");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->currentText(), o.shown) << o.declared;
        EXPECT_EQ(f->length, o.length) << o.declared;
    }
    // SQLite renames only; the others rewrite the odd columns themselves with a new comment.
    if (engine->dialect == SqlDialect::sqlite) {
        edit("other", [](FieldRow &f) { f.name = "renamed"; });
    } else {
        for (const Odd &o : odd) edit(o.column, [](FieldRow &f) { f.comment = "kept"; });
    }
    ASSERT_TRUE(save());
    EXPECT_EQ(FloatingMessage::current(designer.get()), "Saved! Table updated.");
    QStringList after;
    for (const Odd &o : odd) after << typeOf(o.column);
    EXPECT_EQ(after, before);
    if (engine->dialect != SqlDialect::sqlite) {
        ASSERT_NE(field("title"), nullptr);
        EXPECT_EQ(field("title")->comment, "kept") << "the save did run";
    } else {
        EXPECT_NE(field("renamed"), nullptr) << "the save did run";
    }
}

// A comment-only edit of every column of a table of odd types writes nothing else: the
// table's own definition (SHOW CREATE TABLE, the catalogue) is the same but for the comments.
TEST_P(TableDesignerScreenTest, ACommentOnlyEditKeepsEveryTypeAndConstraint) {
    if (engine->dialect == SqlDialect::sqlite) GTEST_SKIP() << "SQLite has no column comments";
    const bool my = engine->dialect == SqlDialect::mySql;
    QStringList columns;
    if (my) {
        columns = {"doc JSON COMMENT 'old'",
                   "z INT(6) UNSIGNED ZEROFILL COMMENT 'old'",
                   "kinds SET('it''s','b') NOT NULL DEFAULT 'it''s,b' COMMENT 'old'",
                   "mood ENUM('x''y','z') DEFAULT 'z' COMMENT 'old'",
                   "total INT AS (z * 2) VIRTUAL COMMENT 'old'",
                   "kept_total INT AS (z + 1) STORED COMMENT 'old'",
                   "name VARCHAR(20) CHARACTER SET latin1 COLLATE latin1_german1_ci COMMENT 'old'",
                   "n INT COMMENT 'old' CHECK (n > 0)"};
        engine->exec("CREATE TABLE " + engine->table("odd") + " (id INT AUTO_INCREMENT PRIMARY KEY, " + columns.join(", ") + ")");
    } else {
        columns = {"price money", "doc xml", "tags text[]", "grid int[][]", "body tsvector", "n int CHECK (n > 0)",
                   "twice int GENERATED ALWAYS AS (n * 2) STORED", "name text COLLATE \"C\""};
        engine->exec("CREATE TABLE " + engine->table("odd") + " (id serial PRIMARY KEY, " + columns.join(", ") + ")");
    }
    QStringList names;
    for (const QString &c : columns) names << c.section(' ', 0, 0);
    if (!my)
        for (const QString &n : names) engine->exec("COMMENT ON COLUMN " + engine->table("odd") + "." + n + " IS 'old'");
    const QString reg = "'" + engine->database + ".odd'::regclass";
    const auto definition = [&] {
        if (my) return engine->query("SHOW CREATE TABLE " + engine->table("odd")).value(0).text("Create Table");
        return value("SELECT string_agg(a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || ' ' || a.attnotnull::text || ' ' || "
                     "coalesce(pg_get_expr(d.adbin, d.adrelid), '') || ' ' || a.attgenerated::text || ' ' || a.attcollation::text || ' ' || "
                     "coalesce(col_description(a.attrelid, a.attnum), ''), '; ' ORDER BY a.attnum) FROM pg_attribute a "
                     "LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum WHERE a.attrelid = " +
                     reg + " AND a.attnum > 0 AND NOT a.attisdropped") +
               " | " +
               value("SELECT string_agg(conname || ' ' || pg_get_constraintdef(oid), '; ' ORDER BY conname) FROM pg_constraint "
                     "WHERE conrelid = " + reg);
    };
    QString before = definition();
    ASSERT_FALSE(before.isEmpty());
    if (my) {
        ASSERT_TRUE(before.contains("CHECK (json_valid(`doc`))")) << before.toStdString();
    }

    open("odd");
    for (const QString &n : names) edit(n, [](FieldRow &f) { f.comment = "new"; });
    ASSERT_TRUE(save()) << designer->error().value_or("").toStdString();
    EXPECT_EQ(FloatingMessage::current(designer.get()), "Saved! Table updated.");
    EXPECT_EQ(definition(), before.replace("'old'", "'new'").replace(" old", " new"));
}

// Back with pending changes asks first: cancel stays, discard leaves the table as it was,
// save writes the changes and then leaves.
TEST_P(TableDesignerScreenTest, BackAsksBeforeChangesAreLost) {
    open();
    int left = 0;
    QObject::connect(designer.get(), &TableDesignerScreen::backRequested, [&] { ++left; });
    auto *back = designer->findChild<QAbstractButton *>("designerBack");
    ASSERT_NE(back, nullptr);
    back->click();
    EXPECT_EQ(left, 1) << "nothing pending: no question";

    const auto hasColumn = [&](const QString &name) {
        const Rows rows = engine->query("SELECT * FROM " + engine->table("orders"));
        return !rows.isEmpty() && rows.first().contains(name);
    };
    const struct {
        const char *button;
        int leftAfter;
        bool renamed;
    } answers[] = {{"unsavedCancel", 1, false}, {"unsavedDiscard", 2, false}, {"unsavedSave", 3, true}};
    for (const auto &a : answers) {
        if (!designer->hasPendingChanges()) edit("status", [](FieldRow &f) { f.name = "state"; });
        back->click();
        ASSERT_TRUE(answer(Unsaved::kDialogName, a.button)) << a.button;
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return left == a.leftAfter && !designer->isSaving() && !designer->isLoading(); }, kWaitMs))
            << a.button;
        EXPECT_EQ(hasColumn("state"), a.renamed) << a.button;
        EXPECT_EQ(hasColumn("status"), !a.renamed) << a.button;
    }
    EXPECT_FALSE(designer->hasPendingChanges());
}

TEST_P(TableDesignerScreenTest, TheSchemaScreenMarksEveryKeyColumn) {
    TableSchemaScreen schema(engine->session, engine->database, "parent");
    schema.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !schema.isLoading(); }, kWaitMs));
    ASSERT_EQ(schema.schema().size(), 2);
    for (const Row &r : schema.schema()) {
        const auto c = TableSchemaScreen::columnOf(r);
        EXPECT_TRUE(c.isKey) << c.name.toStdString();
        EXPECT_TRUE(c.notNull);
    }
    EXPECT_EQ(schema.findChild<QLabel *>("schemaCount")->text(), "2 columns found");

    TableSchemaScreen missing(engine->session, engine->database, "no_such_table");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !missing.isLoading(); }, kWaitMs));
    EXPECT_TRUE(missing.error().has_value() || missing.schema().isEmpty());
}

// MariaDB runs DDL outside transactions: when a later statement fails, what was dropped is
// created again, and what cannot be is named with the statement that puts it back.
TEST(TableDesignerMariaDb, ARestoreThatFailsIsReportedWithItsStatement) {
    WF_OPEN_ENGINE(engine, "mariadb");
    engine->exec("CREATE TABLE " + engine->table("t") + " (id INT PRIMARY KEY, qty INT)");
    engine->exec("CREATE TRIGGER " + engine->table("trg_old") + " BEFORE INSERT ON " + engine->table("t") +
                 " FOR EACH ROW SET NEW.qty = 1");
    {
        TableDesignerScreen designer(engine->session, engine->database, "t");
        designer.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !designer.isLoading(); }, kWaitMs));
        auto *tab = designer.triggersTab();
        tab->select(0);
        tab->bodyEditor()->setPlainText("SET NEW.qty = 2");
        tab->apply();                            // drops trg_old and creates it again with the new body
        designer.setComment(QString(3000, 'x')); // longer than a table comment may be: refused
        ASSERT_TRUE(settle(designer.saveAll()));
        QDialog *report = dialogNamed("designerRestoreDialog");
        ASSERT_NE(report, nullptr);
        auto *statements = report->findChild<QPlainTextEdit *>("restoreStatements");
        ASSERT_NE(statements, nullptr);
        EXPECT_TRUE(statements->toPlainText().startsWith("CREATE TRIGGER `" + engine->database + "`.`trg_old` BEFORE INSERT"))
            << statements->toPlainText().toStdString();
        const QString expected = statements->toPlainText();
        report->findChild<QAbstractButton *>("dialogConfirm")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::clipboard()->text() == expected; }, kWaitMs))
            << "Copy puts them on the clipboard";
        (void)QTest::qWaitFor([&] { return !designer.isSaving(); }, kWaitMs);
        const QString shown = FloatingMessage::current(&designer);
        EXPECT_TRUE(shown.startsWith("Error: ") && shown.contains("to put back what was dropped, run: CREATE TRIGGER"))
            << shown.toStdString();
        EXPECT_TRUE(designer.hasPendingChanges()) << "a failed save keeps the edits";
    }
    testenv::closeEngine(*engine);
}

INSTANTIATE_TEST_SUITE_P(Engines, TableDesignerScreenTest, ::testing::Values("mariadb", "postgres", "sqlite"),
                         [](const auto &info) { return std::string(info.param); });

TEST(TableSchemaColumns, ReadsDescribeAndInformationSchemaKeys) {
    const auto a = TableSchemaScreen::columnOf(Row{{"Field", "id"}, {"Type", "int(11)"}, {"Null", "NO"}, {"Key", "PRI"}});
    EXPECT_EQ(a.name + " " + a.type + " " + a.key, "id int(11) PRI");
    EXPECT_TRUE(a.isKey && a.notNull);
    const auto b =
        TableSchemaScreen::columnOf(Row{{"column_name", "n"}, {"data_type", "text"}, {"is_nullable", "no"}, {"column_key", ""}});
    EXPECT_EQ(b.name, "n");
    EXPECT_TRUE(b.notNull);
    EXPECT_FALSE(b.isKey);
    const auto c = TableSchemaScreen::columnOf(Row{});
    EXPECT_EQ(c.name + c.type + c.key, "---");
    EXPECT_FALSE(c.notNull);
}

} // namespace

namespace {

// The colour the preview gives the character at a position of the text.
QColor colourAt(QPlainTextEdit &edit, int position) {
    const QTextBlock block = edit.document()->findBlock(position);
    const int offset = position - block.position();
    QColor colour;
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        if (offset >= r.start && offset < r.start + r.length) colour = r.format.foreground().color();
    return colour;
}

} // namespace

TEST(DesignerPreviewColours, KeywordsAsWholeWordsAndLiteralsOverLines) {
    QPlainTextEdit edit;
    const QString sql = "ALTER TABLE `my_table` ADD COLUMN `default` TEXT COMMENT 'it''s\nADD two';\nDROP x;";
    sql_highlight::apply(&edit, sql);
    const QColor keyword = colourAt(edit, 0);
    const QColor plain = colourAt(edit, int(sql.indexOf("my_table")) + 3);
    const QColor literal = colourAt(edit, int(sql.indexOf("it''s")));
    EXPECT_NE(keyword, plain);
    EXPECT_NE(literal, plain);
    EXPECT_NE(literal, keyword);
    EXPECT_EQ(colourAt(edit, int(sql.indexOf("table`"))), plain) << "table inside my_table is no keyword";
    EXPECT_EQ(colourAt(edit, int(sql.indexOf("default"))), keyword) << "a column named default is coloured";
    EXPECT_EQ(colourAt(edit, int(sql.indexOf("ADD two"))), literal) << "the literal goes on over the line break";
    EXPECT_EQ(colourAt(edit, int(sql.indexOf("DROP"))), keyword) << "and ends with its quote";
}

namespace {

// A document-database session as the designer sees it; its schema read can be made to fail.
class DocumentSession : public StubSession {
public:
    DocumentSession() : StubSession(SqlDialect::noSql) {}
    QFuture<Rows> getTableSchema(const QString &, const QString &) override {
        if (fail) return async::failed<Rows>(QStringLiteral("connection lost"));
        return async::ready(Rows{Row{{"Field", "_id"}, {"Type", "ObjectId"}, {"Null", "YES"}, {"Key", "PRI"}, {"Default", ""}}});
    }
    bool fail = false;
};

} // namespace

TEST(TableDesignerDocuments, TheNoticeComesAfterALoadAndAFailureShowsTheErrorInstead) {
    for (const bool fail : {false, true}) {
        auto session = std::make_shared<DocumentSession>();
        session->fail = fail;
        TableDesignerScreen designer(session, "shop", "users");
        designer.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !designer.isLoading(); }, kWaitMs));
        auto *notice = designer.findChild<QLabel *>("mongoNotice");
        auto *error = designer.findChild<QLabel *>("designerErrorText");
        ASSERT_TRUE(notice && error);
        EXPECT_EQ(notice->isVisible(), !fail) << "failing: " << fail;
        EXPECT_EQ(error->isVisible(), fail);
        if (fail) {
            EXPECT_TRUE(error->text().contains("connection lost")) << error->text().toStdString();
        }
        EXPECT_FALSE(designer.tabs()->isVisible());
        EXPECT_EQ(designer.findChild<QLabel *>("engineBadge")->text(), "NOSQL");
    }
}

} // namespace table_designer_screen_test
