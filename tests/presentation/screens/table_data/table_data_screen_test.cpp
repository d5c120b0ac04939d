#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <time.h>
#include <zip.h>

#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/postgresql_session.h"
#include "platform/preferences.h"
#include "presentation/screens/table_data/insert_row_dialog.h"
#include "presentation/screens/table_data/table_data_grid.h"
#include "presentation/screens/table_data/table_data_model.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "presentation/widgets/floating_message.h"
#include "support/dialogs.h"
#include "support/sql_engines.h"
#include "support/test_env.h"
#include "support/time_zone_for_test.h"

namespace table_data_screen_test {

namespace {

constexpr int kWaitMs = 20000;

template <typename T> bool settle(QFuture<T> f) { return async::waitFor(f, kWaitMs); }

using testdialogs::answer;
using testdialogs::dialogNamed;

class TableDataScreenTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        Preferences::setInstanceFile(m_prefsDir.filePath("prefs.ini"));
        WF_OPEN_ENGINE(e, GetParam());
        engine = e;
        const QString items = engine->table("items");
        engine->exec("CREATE TABLE " + engine->table("parent") + " (pid INT PRIMARY KEY, label VARCHAR(20))");
        engine->exec("INSERT INTO " + engine->table("parent") + " VALUES (1, 'one'), (2, 'two')");
        engine->exec("CREATE TABLE " + items +
                     " (grp INT NOT NULL, id INT NOT NULL, name VARCHAR(40), note TEXT, pid INT, created " + engine->dateTime() +
                     ", PRIMARY KEY (grp, id), FOREIGN KEY (pid) REFERENCES " + engine->table("parent") + " (pid))");
        QStringList values;
        for (int i = 0; i < 250; ++i)
            values << QString("(%1, %2, %3, NULL, %4, '2024-01-02 03:04:05')")
                          .arg(i % 3)
                          .arg(i)
                          .arg(i % 10 == 0 ? QString("NULL") : QString("'n%1'").arg(i))
                          .arg(i % 2 == 0 ? QString("1") : QString("NULL"));
        engine->exec("INSERT INTO " + items + " (grp, id, name, note, pid, created) VALUES " + values.join(", "));
        engine->exec("CREATE TABLE " + engine->table("notes") + " (id " + engine->autoKey() +
                     ", body VARCHAR(100) NOT NULL, qty INT, at " + engine->dateTime() + ")");
    }
    void TearDown() override {
        screen.reset();
        if (engine) testenv::closeEngine(*engine);
    }

    TableDataScreen *open(const QString &table, std::optional<TableDataScreen::InitialFilters> filters = std::nullopt) {
        screen =
            std::make_unique<TableDataScreen>(engine->session, engine->database, table, false, std::function<void()>{}, filters);
        screen->resize(1100, 700);
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
        return screen.get();
    }
    bool settled() const { return !screen->isLoading() && !screen->isCounting(); }
    // The first page in id order, whatever order the engine stores rows in.
    TableDataScreen *openById(const QString &table) {
        open(table);
        screen->toggleSort("id");
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
        return screen.get();
    }
    QString count(const QString &table, const QString &where = {}) {
        return engine->value("SELECT COUNT(*) FROM " + engine->table(table) + (where.isEmpty() ? QString() : " WHERE " + where));
    }
    int rowOf(int id) const {
        const Rows &rows = screen->model()->rows();
        for (int i = 0; i < rows.size(); ++i)
            if (rows[i].text("id") == QString::number(id)) return i;
        return -1;
    }
    // Types into the cell's editor as a user would.
    void typeInto(int row, const QString &column, const QString &text) {
        screen->doStartEdit(row, column);
        TableCellEditor *editor = screen->view()->editor();
        ASSERT_NE(editor, nullptr) << "row " << row << " " << column.toStdString();
        editor->lineEdit()->selectAll();
        QTest::keyClicks(editor->lineEdit(), text);
        screen->confirmEdit();
    }

    QTemporaryDir m_prefsDir;
    std::shared_ptr<testenv::SqlEngine> engine;
    std::unique_ptr<TableDataScreen> screen;
};

TEST_P(TableDataScreenTest, PagesCountsAndForeignKeys) {
    open("items");
    EXPECT_EQ(screen->model()->rows().size(), 100);
    EXPECT_EQ(screen->totalCount(), 250);
    EXPECT_EQ(screen->columns(), (QStringList{"grp", "id", "name", "note", "pid", "created"}));
    EXPECT_EQ(screen->keyColumns(), (QStringList{"grp", "id"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->model()->foreignKeys().contains("pid"); }, kWaitMs));
    EXPECT_EQ(screen->model()->foreignKeys().value("pid").refTable, "parent");
    EXPECT_EQ(screen->findChild<QLabel *>("rangeText")->text(), "1–100 of 250 rows");

    screen->goToPage(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
    EXPECT_EQ(screen->model()->rows().size(), 50);
    EXPECT_EQ(screen->findChild<QLabel *>("rangeText")->text(), "201–250 of 250 rows");
    EXPECT_EQ(screen->findChild<QLabel *>("pageLabel")->text(), "Page 3 / 3");
    EXPECT_EQ(screen->model()->data(screen->model()->index(0, 1)).toInt(), 1) << "each page counts its rows from 1";
}

TEST_P(TableDataScreenTest, FiltersSortAndInitialFilters) {
    open("items");
    screen->addFilter();
    screen->filtersForEdit()[0] = FilterRule{"name", FilterOp::isNull, {}, FilterConjunction::And};
    screen->filtersForEdit() << FilterRule{"grp", FilterOp::equals, "0", FilterConjunction::And};
    screen->applyFilters();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
    EXPECT_EQ(QString::number(screen->totalCount()), count("items", "name IS NULL AND grp = 0"));
    for (const Row &r : screen->model()->rows()) EXPECT_TRUE(r.isNull("name"));

    screen->clearFilters();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && screen->totalCount() == 250; }, kWaitMs));
    screen->toggleSort("id");
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
    EXPECT_EQ(screen->model()->rows().first().text("id"), "0");
    screen->toggleSort("id");
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
    EXPECT_FALSE(screen->sortAscending());
    EXPECT_EQ(screen->model()->rows().first().text("id"), "249");

    auto *child = open("items", TableDataScreen::InitialFilters{{"id", "7"}});
    EXPECT_TRUE(child->filtersShown());
    EXPECT_EQ(child->totalCount(), 1);
    EXPECT_EQ(child->model()->rows().first().text("name"), "n7");
}

TEST_P(TableDataScreenTest, EditsSaveByKeyAndVisitsChangeNothing) {
    openById("items");
    const int nullRow = rowOf(10); // name is NULL
    ASSERT_GE(nullRow, 0);
    screen->doStartEdit(nullRow, "name");
    screen->confirmEdit(); // Enter without typing
    screen->doStartEdit(rowOf(11), "name");
    screen->doStartEdit(rowOf(12), "name"); // visiting one cell after another
    screen->cancelEdit();
    EXPECT_FALSE(screen->hasPendingChanges()) << "visiting cells commits nothing";

    typeInto(rowOf(11), "name", "it's \\ changed");
    screen->setCellNull(rowOf(12), "name");
    typeInto(rowOf(13), "created", "2024-01-02T03:04:05Z");
    typeInto(rowOf(14), "id", "1014");
    EXPECT_EQ(screen->model()->changedCellCount(), 4);
    ASSERT_TRUE(settle(screen->saveAll()));
    EXPECT_FALSE(screen->hasPendingChanges());
    EXPECT_EQ(engine->value("SELECT name FROM " + engine->table("items") + " WHERE id = 11"), "it's \\ changed");
    EXPECT_EQ(engine->value("SELECT name FROM " + engine->table("items") + " WHERE id = 12"), "NULL");
    EXPECT_EQ(engine->value("SELECT name FROM " + engine->table("items") + " WHERE id = 10"), "NULL")
        << "the visited NULL stays NULL";
    const QString local =
        QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc()).toLocalTime().toString("yyyy-MM-dd HH:mm:ss");
    EXPECT_TRUE(engine->value("SELECT created FROM " + engine->table("items") + " WHERE id = 13").startsWith(local))
        << "the zone is converted, not stripped";
    EXPECT_EQ(count("items", "id = 1014"), "1") << "a key column is written by its old value";
    EXPECT_EQ(screen->model()->rows()[rowOf(1014)].text("id"), "1014") << "saved values show without a reload";
}

TEST_P(TableDataScreenTest, AFailedRowKeepsItsEditsAndIsNamed) {
    openById("items");
    typeInto(rowOf(3), "id", "0"); // grp 0, id 0 exists: a duplicate key
    typeInto(rowOf(4), "name", "saved");
    ASSERT_TRUE(settle(screen->saveAll()));
    EXPECT_EQ(engine->value("SELECT name FROM " + engine->table("items") + " WHERE id = 4"), "saved");
    EXPECT_TRUE(screen->hasPendingChanges());
    EXPECT_EQ(screen->model()->pendingRowOrder(), QList<int>{rowOf(3)});
    const QString shown = FloatingMessage::current(screen.get());
    EXPECT_TRUE(shown.startsWith("1 succeeded, 1 failed — Row " + QString::number(rowOf(3) + 1) + ":")) << shown.toStdString();
}

TEST_P(TableDataScreenTest, PendingEditsAreNotDroppedWithoutAsking) {
    openById("items");
    typeInto(0, "name", "pending");
    screen->goToPage(1);
    ASSERT_TRUE(answer("pendingChangesDialog", "dialogCancel"));
    QTest::qWait(50);
    EXPECT_EQ(screen->page(), 0);
    EXPECT_TRUE(screen->hasPendingChanges());

    screen->toggleSort("name");
    ASSERT_TRUE(answer("pendingChangesDialog", "dialogDiscard"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && screen->sortColumn() == "name"; }, kWaitMs));
    EXPECT_FALSE(screen->hasPendingChanges());

    typeInto(0, "note", "kept by save");
    const QString id = screen->model()->rows()[0].text("id");
    screen->goToPage(1);
    ASSERT_TRUE(answer("pendingChangesDialog", "dialogConfirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && screen->page() == 1; }, kWaitMs));
    EXPECT_EQ(engine->value("SELECT note FROM " + engine->table("items") + " WHERE id = " + id), "kept by save");
}

TEST_P(TableDataScreenTest, LeavingWithPendingEditsAsksFirst) {
    int closed = 0;
    screen = std::make_unique<TableDataScreen>(engine->session, engine->database, "items", true, [&] { ++closed; });
    screen->resize(1100, 700);
    screen->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
    screen->toggleSort("id");
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));

    typeInto(rowOf(5), "name", "typed");
    auto *close = screen->findChild<QAbstractButton *>("tableDataClose");
    ASSERT_NE(close, nullptr);
    close->click();
    QDialog *asked = dialogNamed("unsavedChangesDialog");
    ASSERT_NE(asked, nullptr) << "the tab's close button asks before dropping edits";
    for (QAbstractButton *b : asked->findChildren<QAbstractButton *>())
        EXPECT_TRUE(QKeySequence::mnemonic(b->text()).isEmpty()) << "shown as written: " << b->text().toStdString();
    auto *cancel = asked->findChild<QAbstractButton *>("dialogCancel");
    ASSERT_NE(cancel, nullptr) << "the question can be taken back";
    cancel->click();
    QTest::qWait(50);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(screen->hasPendingChanges());

    close->click();
    ASSERT_TRUE(answer("unsavedChangesDialog", "dialogConfirm")); // Save & Exit
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, kWaitMs));
    EXPECT_EQ(engine->value("SELECT name FROM " + engine->table("items") + " WHERE id = 5"), "typed");

    // A row the database refuses keeps the screen open with its edit.
    typeInto(rowOf(3), "id", "0"); // grp 0, id 0 exists
    QSignalSpy saved(screen.get(), &TableDataScreen::saveFinished);
    close->click();
    ASSERT_TRUE(answer("unsavedChangesDialog", "dialogConfirm"));
    // The refused save can end while the answer is still being given: count, do not wait for a next one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() > 0; }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(screen->hasPendingChanges());

    close->click();
    ASSERT_TRUE(answer("unsavedChangesDialog", "dialogDiscard"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed == 2; }, kWaitMs));
    EXPECT_EQ(count("items", "id = 3"), "1") << "Discard writes nothing";
}

TEST_P(TableDataScreenTest, InsertKeepsTypedValuesWhenRefused) {
    open("notes");
    EXPECT_TRUE(screen->autoIncrementColumns().contains("id") || engine->dialect == SqlDialect::sqlite);
    screen->showInsertDialog();
    auto *dialog = qobject_cast<InsertRowDialog *>(dialogNamed("insertRowDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->field("at")->isReadOnly());
    dialog->field("qty")->setText("3");
    dialog->insert(); // body is NOT NULL and left empty
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->errorText().isEmpty(); }, kWaitMs));
    EXPECT_TRUE(dialog->errorText().startsWith("Insert failed: "));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->field("qty")->text(), "3") << "the typed values stay";
    dialog->field("body")->setText("  hello  ");
    dialog->insert();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && screen->totalCount() == 1; }, kWaitMs));
    EXPECT_EQ(engine->value("SELECT body FROM " + engine->table("notes")), "hello");
    EXPECT_EQ(engine->value("SELECT at FROM " + engine->table("notes")), "NULL");
}

TEST_P(TableDataScreenTest, InsertOfARowTheDatabaseFillsAlone) {
    engine->exec("CREATE TABLE " + engine->table("stamps") + " (id " + engine->autoKey() + ")");
    open("stamps"); // empty: the columns come from the schema
    screen->showInsertDialog();
    auto *dialog = qobject_cast<InsertRowDialog *>(dialogNamed("insertRowDialog"));
    ASSERT_NE(dialog, nullptr);
    if (engine->dialect != SqlDialect::sqlite) {
        EXPECT_TRUE(dialog->columns().isEmpty()) << "a generated key gets no field";
    }
    dialog->insert();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled() && screen->totalCount() == 1; }, kWaitMs))
        << dialog->errorText().toStdString();
    EXPECT_EQ(count("stamps"), "1") << "the row is written with the database's own values, not skipped";
}

TEST_P(TableDataScreenTest, DeleteDuplicateAndBulkDelete) {
    open("notes");
    for (int i = 0; i < 5; ++i)
        engine->exec("INSERT INTO " + engine->table("notes") + " (body, qty, at) VALUES ('b" + QString::number(i) +
                     "', 1, '2024-01-02 03:04:05')");
    ASSERT_TRUE(settle(screen->fetchData()));
    ASSERT_EQ(screen->model()->rows().size(), 5);

    auto dup = screen->duplicateRow(0);
    ASSERT_TRUE(settle(dup));
    EXPECT_EQ(count("notes"), "6");
    EXPECT_EQ(count("notes", "body = 'b0'"), "2");

    auto del = screen->confirmDeleteRow(0);
    ASSERT_TRUE(answer("deleteRowDialog", "dialogConfirm"));
    ASSERT_TRUE(settle(del));
    EXPECT_EQ(count("notes"), "5");

    screen->model()->toggleRowSelection(0, false);
    screen->model()->toggleRowSelection(2, true);
    auto bulk = screen->bulkDeleteSelected();
    ASSERT_TRUE(answer("bulkDeleteDialog", "dialogConfirm"));
    ASSERT_TRUE(settle(bulk));
    EXPECT_EQ(count("notes"), "2");
    EXPECT_TRUE(screen->model()->selectedRows().isEmpty());
    EXPECT_EQ(FloatingMessage::current(screen.get()), "3 rows deleted successfully");
}

// A machine outside UTC: wall-clock date-times the session delivers come back unmoved from a
// duplicate and from an edit, whatever mark the session puts after them.
TEST_P(TableDataScreenTest, WallClockTimesStayPutOutsideUtc) {
    const TimeZoneForTest zone("America/New_York");
    ASSERT_NE(QTimeZone::systemTimeZone().offsetFromUtc(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), QTimeZone::utc())), 0);

    engine->exec("INSERT INTO " + engine->table("notes") +
                 " (body, qty, at) VALUES ('a', 1, '2024-01-02 03:04:05'), ('b', 2, '2024-01-02 03:04:05')");
    open("notes");
    screen->toggleSort("body");
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
    ASSERT_TRUE(settle(screen->duplicateRow(0)));
    EXPECT_EQ(count("notes", "at = '2024-01-02 03:04:05'"), "3") << "the copy has the same wall-clock time";

    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
    int rowB = -1;
    for (int i = 0; i < screen->model()->rows().size(); ++i)
        if (screen->model()->rows()[i].text("body") == "b") rowB = i;
    ASSERT_GE(rowB, 0);
    QString shown = screen->model()->rows()[rowB].text("at");
    shown.replace("03:04:05", "03:04:06"); // the user changes one second of what is shown
    typeInto(rowB, "at", shown);
    ASSERT_TRUE(settle(screen->saveAll()));
    EXPECT_EQ(count("notes", "at = '2024-01-02 03:04:06'"), "1") << "saved " << shown.toStdString();
}

TEST_P(TableDataScreenTest, WritesWithoutAPrimaryKeyMustHitOneRow) {
    engine->exec("CREATE TABLE " + engine->table("loose") + " (a INT, b VARCHAR(10))");
    engine->exec("INSERT INTO " + engine->table("loose") + " VALUES (1, 'x'), (1, 'y'), (2, 'z')");
    open("loose");
    EXPECT_EQ(screen->keyColumns(), QStringList{"a"});
    screen->toggleSort("b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
    typeInto(0, "b", "changed"); // a = 1 matches two rows
    typeInto(2, "b", "alone");   // a = 2 matches one
    ASSERT_TRUE(settle(screen->saveAll()));
    EXPECT_EQ(count("loose", "b = 'changed'"), "0");
    EXPECT_EQ(count("loose", "b = 'alone'"), "1");
    EXPECT_TRUE(screen->hasPendingChanges());
}

TEST_P(TableDataScreenTest, ImportsCsvJsonAndTheFirstSheetOfAWorkbook) {
    open("notes");
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    const QString csv = write("notes.csv", "body,qty,extra\n\"a, b\",1,x\nc,2\n\"say \"\"hi\"\"\",3,y\n");
    auto run = screen->importFile(csv);
    QDialog *confirm = dialogNamed("importConfirmDialog");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel *>("dialogTitle")->text(), "Import 3 rows?");
    EXPECT_EQ(confirm->findChild<QLabel *>("importMapped")->text(), "Mapped columns: body, qty");
    EXPECT_EQ(confirm->findChild<QLabel *>("importIgnored")->text(), "Ignored: extra");
    confirm->findChild<QAbstractButton *>("dialogConfirm")->click();
    ASSERT_TRUE(settle(run));
    EXPECT_EQ(count("notes"), "3");
    EXPECT_EQ(count("notes", "body = 'say \"hi\"' AND qty = 3"), "1");
    EXPECT_EQ(FloatingMessage::current(screen.get()), "Import complete: 3 succeeded.");

    const QString json = write("n.json", R"([{"body": "j1", "qty": 5}, {"qty": 6}, {"body": "j3", "qty": null}])");
    run = screen->importFile(json);
    ASSERT_TRUE(answer("importConfirmDialog", "dialogConfirm"));
    ASSERT_TRUE(settle(run));
    EXPECT_EQ(count("notes"), "5");
    EXPECT_EQ(FloatingMessage::current(screen.get()), "Import complete: 2 succeeded, 1 failed.") << "body is NOT NULL";

    // A workbook of two sheets, made here with libzip; only the first sheet is read.
    const QString xlsx = dir.filePath("book.xlsx");
    int err = 0;
    zip_t *zip = zip_open(xlsx.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(zip, nullptr);
    const QByteArray shared = "<sst><si><t>body</t></si><si><t>qty</t></si><si><t>from sheet one</t></si></sst>";
    const QByteArray sheet1 =
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"B2\"><v>9</v></c></row></sheetData></worksheet>";
    const QByteArray sheet2 = "<worksheet><sheetData><row><c r=\"A1\" t=\"inlineStr\"><is><t>body</t></is></c></row>"
                              "<row><c r=\"A2\" t=\"inlineStr\"><is><t>from sheet two</t></is></c></row></sheetData></worksheet>";
    for (const auto &[name, bytes] : {std::pair{"xl/sharedStrings.xml", &shared}, std::pair{"xl/worksheets/sheet1.xml", &sheet1},
                                      std::pair{"xl/worksheets/sheet2.xml", &sheet2}})
        zip_file_add(zip, name, zip_source_buffer(zip, bytes->constData(), zip_uint64_t(bytes->size()), 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
    run = screen->importFile(xlsx);
    ASSERT_TRUE(answer("importConfirmDialog", "dialogConfirm"));
    ASSERT_TRUE(settle(run));
    EXPECT_EQ(count("notes", "body = 'from sheet one' AND qty = 9"), "1");
    EXPECT_EQ(count("notes", "body = 'from sheet two'"), "0");

    run = screen->importFile(write("bad.json", "[{"));
    ASSERT_TRUE(settle(run));
    EXPECT_TRUE(FloatingMessage::current(screen.get()).startsWith("Import failed: "));
    run = screen->importFile(write("none.csv", "x,y\n1,2\n"));
    ASSERT_TRUE(settle(run));
    EXPECT_EQ(FloatingMessage::current(screen.get()), "No columns match the table.");
}

TEST_P(TableDataScreenTest, ColumnWidthsAreRememberedPerTable) {
    open("items");
    screen->setUserWidth("name", 20);   // below the bound
    screen->setUserWidth("note", 1000); // beyond it
    EXPECT_DOUBLE_EQ(screen->widthFor("name"), 60);
    EXPECT_DOUBLE_EQ(screen->widthFor("note"), 640);
    QTest::qWait(600);
    const QString key = screen->colWidthPrefsKey();
    EXPECT_EQ(key, "td_colw::" + engine->database + "::items");
    EXPECT_EQ(Preferences::instance().getString(key).value_or(""), "{\"name\":60.0,\"note\":640.0}");

    open("items");
    EXPECT_DOUBLE_EQ(screen->widthFor("note"), 640);
    screen->resetUserWidth("name");
    screen->resetUserWidth("note");
    EXPECT_DOUBLE_EQ(screen->widthFor("note"), screen->autoWidths().value("note"));
    QTest::qWait(600);
    EXPECT_FALSE(Preferences::instance().getString(key).has_value());
}

TEST_P(TableDataScreenTest, ParentRowOpensTheReferencedTableFiltered) {
    openById("items");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model()->foreignKeys().contains("pid"); }, kWaitMs));
    const int row = rowOf(0); // pid 1
    QMenu *menu = screen->buildCellMenu(row, "pid");
    QStringList keys;
    for (QAction *a : menu->actions()) keys << a->data().toString();
    EXPECT_EQ(keys, (QStringList{"edit", "copy", "full", "null", "parent"}));
    delete menu;
    menu = screen->buildCellMenu(rowOf(1), "pid"); // pid NULL: no parent entry
    EXPECT_EQ(menu->actions().size(), 4);
    delete menu;

    screen->runCellMenuAction("parent", row, "pid");
    TableDataScreen *parent = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto *s : screen->window()->findChildren<TableDataScreen *>())
                if (s->table() == "parent" && !s->isLoading() && !s->isCounting()) parent = s;
            return parent != nullptr;
        },
        kWaitMs));
    EXPECT_EQ(parent->totalCount(), 1);
    EXPECT_EQ(parent->model()->rows().first().text("label"), "one");
    parent->goBack();
}

TEST_P(TableDataScreenTest, GridGesturesMenusAndDialogs) {
    openById("items");
    // A key column asks first; Cancel leaves no cell in edit.
    screen->startEdit(0, "id");
    ASSERT_TRUE(answer("editKeyDialog", "dialogCancel"));
    QTest::qWait(50);
    EXPECT_FALSE(screen->model()->isEditing());
    screen->startEdit(0, "id");
    ASSERT_TRUE(answer("editKeyDialog", "dialogConfirm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->model()->isEditing(); }, kWaitMs));
    screen->cancelEdit();

    // The date picker writes a date and time with zero seconds, from the cell's own value.
    auto picked = screen->openDatePickerForEdit(1, "created", "2024-05-06 07:08:09.123");
    QDialog *date = dialogNamed("datePickerDialog");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->findChild<QCalendarWidget *>()->selectedDate(), QDate(2024, 5, 6));
    date->accept();
    QDialog *time = dialogNamed("timePickerDialog");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->findChild<QTimeEdit *>()->time(), QTime(7, 8));
    time->accept();
    ASSERT_TRUE(settle(picked));
    EXPECT_EQ(screen->model()->displayedValue(1, "created"), QVariant("2024-05-06 07:08:00"));
    EXPECT_TRUE(screen->model()->isEditing());
    screen->cancelEdit();
    EXPECT_TRUE(screen->model()->hasPending(1, "created")) << "the picked value is pending at once";

    // Row menu: an unselected row works alone and joins the selection; a selected row of a
    // larger selection works on all of it, in row order.
    screen->model()->toggleRowSelection(5, false);
    screen->model()->toggleRowSelection(7, true);
    QMenu *menu = screen->buildRowMenu(2);
    EXPECT_EQ(menu->actions().first()->text(), "  1 Row selected");
    EXPECT_TRUE(screen->model()->selectedRows().contains(2));
    delete menu;
    menu = screen->buildRowMenu(6);
    EXPECT_EQ(menu->actions().first()->text(), "  4 Rows selected");
    QAction *copyInsert = nullptr;
    for (QAction *a : menu->actions())
        if (a->data() == "copy_insert") copyInsert = a;
    ASSERT_NE(copyInsert, nullptr);
    copyInsert->trigger();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("INSERT INTO " + engine->table("items") + " (")) << copied.toStdString();
    EXPECT_EQ(copied.count("\n  ("), 4);
    EXPECT_LT(copied.indexOf("(2, 2, 'n2'"), copied.indexOf("(1, 7, 'n7'")) << copied.toStdString();
    delete menu;

    // Full value: JSON shown indented, copied as stored.
    screen->showFullValue("note", QString("{\"a\":1}"));
    QDialog *full = dialogNamed("fullValueDialog");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->findChild<QPlainTextEdit *>("fullValueText")->toPlainText(), "{\n  \"a\": 1\n}");
    full->findChild<QAbstractButton *>("fullValueCopy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "{\"a\":1}");
    full->accept();

    // The insert dialog's chip fills every offered field.
    screen->discardAll();
    screen->showInsertDialog();
    auto *insert = qobject_cast<InsertRowDialog *>(dialogNamed("insertRowDialog"));
    ASSERT_NE(insert, nullptr);
    insert->generate();
    for (const QString &c : insert->columns()) EXPECT_FALSE(insert->field(c)->text().isEmpty()) << c.toStdString();
    insert->reject();
}

// The grid takes the keyboard as Qt's own views do, and its keys never leave it.
TEST_P(TableDataScreenTest, TheKeyboardMovesEditsAndSaves) {
    openById("items");
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    TableDataView *view = screen->view();
    view->setFocus();
    view->setCurrentCell(0, "grp");
    using Cell = std::pair<int, QString>;
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        Cell after;
    } moves[] = {
        {Qt::Key_Right, Qt::NoModifier, {0, "id"}},
        {Qt::Key_Down, Qt::NoModifier, {1, "id"}},
        {Qt::Key_Tab, Qt::NoModifier, {1, "name"}},
        {Qt::Key_Backtab, Qt::ShiftModifier, {1, "id"}},
        {Qt::Key_End, Qt::NoModifier, {1, "created"}},
        {Qt::Key_Tab, Qt::NoModifier, {2, "grp"}},
        {Qt::Key_Backtab, Qt::ShiftModifier, {1, "created"}},
        {Qt::Key_Home, Qt::NoModifier, {1, "grp"}},
        {Qt::Key_Left, Qt::NoModifier, {1, "grp"}},
        {Qt::Key_Up, Qt::NoModifier, {0, "grp"}},
        {Qt::Key_Up, Qt::NoModifier, {0, "grp"}},
        {Qt::Key_Right, Qt::NoModifier, {0, "id"}},
        {Qt::Key_Right, Qt::NoModifier, {0, "name"}},
    };
    for (const auto &m : moves) {
        QTest::keyClick(view, m.key, m.modifiers);
        ASSERT_TRUE(view->currentCell().has_value());
        EXPECT_EQ(*view->currentCell(), m.after) << QKeySequence(m.key | m.modifiers).toString().toStdString();
        EXPECT_TRUE(view->hasFocus()) << "the key stays in the grid";
        EXPECT_FALSE(screen->model()->isEditing());
    }

    // Enter edits; Escape leaves the editor and the cell as they were.
    const QVariant before = screen->model()->displayedValue(0, "name");
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(screen->model()->editingColumn(), "name");
    QTest::keyClicks(view->editor()->lineEdit(), "zz");
    QTest::keyClick(view->editor()->lineEdit(), Qt::Key_Escape);
    EXPECT_FALSE(screen->model()->isEditing());
    EXPECT_FALSE(screen->hasPendingChanges());
    EXPECT_EQ(screen->model()->displayedValue(0, "name"), before);

    // F2 edits; Tab keeps the text and goes on to the next cell; Ctrl+S saves.
    QTest::keyClick(view, Qt::Key_F2);
    ASSERT_NE(view->editor(), nullptr);
    view->editor()->lineEdit()->selectAll();
    QTest::keyClicks(view->editor()->lineEdit(), "typed by keys");
    QTest::keyClick(view->editor()->lineEdit(), Qt::Key_Tab);
    EXPECT_FALSE(screen->model()->isEditing());
    EXPECT_TRUE(screen->model()->hasPending(0, "name"));
    EXPECT_EQ(*view->currentCell(), (Cell{0, "note"}));
    const QString id = screen->model()->rows()[0].text("id");
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->hasPendingChanges() && settled(); }, kWaitMs));
    EXPECT_EQ(engine->value("SELECT name FROM " + engine->table("items") + " WHERE id = " + id), "typed by keys");
}

INSTANTIATE_TEST_SUITE_P(Engines, TableDataScreenTest, ::testing::Values("mariadb", "sqlite", "postgres"),
                         [](const auto &info) { return std::string(info.param); });

// A PostgreSQL session that browses every database of its server: the table lives in a
// database of its own, which the session reaches through a connection it opens for it.
class TableDataBrowseAllTest : public TableDataScreenTest {
protected:
    void TearDown() override {
        screen.reset();
        if (browse) async::waitFor(browse->dispose(), 10000);
        if (engine && !otherDb.isEmpty()) async::waitFor(engine->session->dropDatabase(otherDb), 15000);
        TableDataScreenTest::TearDown();
    }
    std::shared_ptr<PostgreSQLSession> browse;
    QString otherDb;
};

TEST_P(TableDataBrowseAllTest, KeylessWritesAreCheckedInTheTablesOwnDatabase) {
    const auto server = testenv::server("postgres");
    ASSERT_TRUE(server);
    otherDb = engine->database + "_db";
    ASSERT_TRUE(settle(engine->session->createDatabase(otherDb)));
    browse = std::make_shared<PostgreSQLSession>();
    ASSERT_TRUE(settle(browse->connect(
        ConnectionProfile("p-all", "all", "PostgreSQL", server->host, server->port, server->user, server->password))));
    ASSERT_TRUE(browse->isBrowseAll());
    for (const char *sql :
         {"CREATE TABLE public.loose (a INT, b VARCHAR(10))", "INSERT INTO public.loose VALUES (1, 'x'), (1, 'y'), (2, 'z')"}) {
        auto f = browse->executeRawSql(QString::fromLatin1(sql), otherDb);
        ASSERT_TRUE(settle(f));
        async::take(f);
    }

    screen = std::make_unique<TableDataScreen>(browse, otherDb, "public.loose");
    screen->resize(1100, 700);
    screen->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
    ASSERT_EQ(screen->model()->rows().size(), 3) << screen->error().value_or(QString()).toStdString();
    EXPECT_EQ(screen->totalCount(), 3) << "counted in the table's own database";
    screen->toggleSort("b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return settled(); }, kWaitMs));
    typeInto(0, "b", "changed"); // a = 1 matches two rows
    typeInto(2, "b", "alone");   // a = 2 matches one
    ASSERT_TRUE(settle(screen->saveAll()));
    EXPECT_EQ(screen->model()->pendingRowOrder(), QList<int>{0}) << FloatingMessage::current(screen.get()).toStdString();
    TableDataOptions where;
    where.whereClause = "b = 'alone'";
    auto alone = browse->getTableData(otherDb, "public.loose", 10, where);
    ASSERT_TRUE(settle(alone));
    EXPECT_EQ(alone.result().size(), 1) << "the row of a unique key is written";
    where.whereClause = "b = 'changed'";
    auto changed = browse->getTableData(otherDb, "public.loose", 10, where);
    ASSERT_TRUE(settle(changed));
    EXPECT_TRUE(changed.result().isEmpty()) << "a key that matches two rows writes nothing";
}

INSTANTIATE_TEST_SUITE_P(Engines, TableDataBrowseAllTest, ::testing::Values("postgres"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace

} // namespace table_data_screen_test
