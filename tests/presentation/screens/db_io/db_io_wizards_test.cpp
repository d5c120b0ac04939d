// The explorer's export and import wizards: their option state, and the road from the
// explorer through a wizard to a finished export or import on a real SQLite file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/sqlite_session.h"
#include "platform/preferences.h"
#include "presentation/screens/db_io/csv_json_export_dialog.h"
#include "presentation/screens/db_io/csv_json_import_dialog.h"
#include "presentation/screens/db_io/db_io_actions.h"
#include "presentation/screens/db_io/db_job_dialog.h"
#include "presentation/screens/db_io/export_wizard.h"
#include "presentation/screens/db_io/import_wizard.h"
#include "presentation/screens/explorer/explorer_test_support.h"
#include "presentation/screens/explorer/explorer_tools.h"
#include "presentation/widgets/file_picker.h"
#include "support/test_env.h"

namespace db_io_wizards_test {

namespace {

using explorertest::waitUntil;

// The text of a visible label (after the queued showing of rebuilt widgets), "<none>" without one.
QString labelText(QWidget *root, const QString &name) {
    QCoreApplication::processEvents();
    QLabel *l = explorertest::visible<QLabel>(root, name);
    return l ? l->text() : QStringLiteral("<none>");
}

QAbstractButton *shownButton(QWidget *root, const QString &name) {
    QCoreApplication::processEvents();
    return explorertest::button(root, name);
}

QStringList shownTexts(QWidget *root, const QString &name) {
    QCoreApplication::processEvents();
    QStringList out;
    for (QLabel *l : root->findChildren<QLabel *>(name))
        if (l->isVisible()) out << l->text();
    return out;
}

Row table(const QString &name, const QVariant &rows = QVariant(), const QVariant &size = QVariant()) {
    Row r{{"name", name}};
    if (rows.isValid()) r.set("rows", rows);
    if (size.isValid()) r.set("size", size);
    return r;
}

class WizardState : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        host.resize(1000, 800);
        host.show();
        ctx.host = &host;
        ctx.profile = ConnectionProfile("p", "p", "MySQL", "h", 3306, "u", "pw");
        ctx.loadedTables = [this](const QString &) -> std::optional<Rows> { return rows; };
    }
    ExportWizard *exportWizard() { return ExportWizard::openFor(ctx, "shop"); }
    QWidget host;
    DbIoContext ctx;
    Rows rows{table("orders", "10", "16 KB"), table("order_items", "7"), table("users", QVariant(), "1 KB")};
};

TEST_F(WizardState, TableChoiceFollowsTheSelectionAndTheFilter) {
    ExportWizard *w = exportWizard();
    EXPECT_EQ(w->step(), 0);
    w->next();
    ASSERT_EQ(w->step(), 1);
    EXPECT_EQ(labelText(w, "allTablesLine"), "All 3 tables will be exported.");
    // Choose Tables on a fresh wizard picks every table.
    w->chooseCustomTables();
    EXPECT_EQ(w->picked(), QStringList({"orders", "order_items", "users"}));
    EXPECT_EQ(shownButton(w, "wizardNext")->text(), "Next (3 tables)");
    EXPECT_EQ(w->badgeText(), "3/3");
    // A filter in capitals narrows what the toggle and the badge act on.
    w->setFilter("ORD");
    EXPECT_EQ(w->visibleTables(), QStringList({"orders", "order_items"}));
    EXPECT_EQ(w->toggleText(), "Unselect All");
    EXPECT_EQ(w->badgeText(), "2/2 filtered • 3 total selected");
    w->toggleVisible();
    EXPECT_EQ(w->picked(), QStringList({"users"}));
    EXPECT_EQ(w->toggleText(), "Select All Results");
    // A filter without matches.
    w->setFilter("zzz");
    EXPECT_EQ(labelText(w, "noTableMatchText"), "No matching table\n\"zzz\"");
    EXPECT_EQ(w->badgeText(), "0/0 filtered • 1 total selected");
    w->toggleVisible();
    EXPECT_EQ(w->picked(), QStringList({"users"})) << "nothing visible, nothing changes";
    // Without a filter: Unselect All empties the selection and Next is off.
    w->setFilter("");
    w->toggleVisible(); // select all
    w->toggleVisible(); // unselect all
    EXPECT_TRUE(w->picked().isEmpty());
    EXPECT_FALSE(shownButton(w, "wizardNext")->isEnabled());
    EXPECT_EQ(labelText(w, "chosenTablesTileSubtitle"), "0 selected") << "the tile follows the picks";
    w->next();
    EXPECT_EQ(w->step(), 1);
    // All Tables empties the selection again.
    w->toggleTable("users");
    EXPECT_EQ(labelText(w, "chosenTablesTileSubtitle"), "1 selected");
    w->chooseAllTables();
    EXPECT_TRUE(w->allTables());
    EXPECT_TRUE(w->picked().isEmpty());
}

TEST_F(WizardState, TableRowsShowTheirCountsAndSizes) {
    ExportWizard *w = exportWizard();
    w->next();
    w->chooseCustomTables();
    QCoreApplication::processEvents();
    auto *list = explorertest::visible<QTreeWidget>(w, "tableList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "10 rows · 16 KB");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "7 rows");
    EXPECT_EQ(list->topLevelItem(2)->text(1), "0 rows · 1 KB");
}

TEST_F(WizardState, OptionsSummaryChipsAndWhatOutlivesTheWizard) {
    for (int i = 0; i < 5; ++i) rows << table(QString("t%1").arg(i));
    ExportWizard *w = exportWizard();
    EXPECT_EQ(w->method(), BackupMethod::nativeQuery) << "nothing saved yet";
    w->setMethod(BackupMethod::cliTool);
    w->setFormat("csv");
    w->setFormat("sql");
    EXPECT_EQ(w->method(), BackupMethod::cliTool);
    w->next();
    w->chooseCustomTables();
    w->next();
    ASSERT_EQ(w->step(), 2);
    w->setNoData(true);
    w->setCompress(true);
    w->back();
    w->next();
    EXPECT_TRUE(w->noData());
    EXPECT_TRUE(w->compress());
    EXPECT_EQ(shownTexts(w, "tableChip"), QStringList({"orders", "order_items", "users", "t0", "t1", "+3 more"}));
    EXPECT_EQ(shownTexts(w, "summaryValue"), QStringList({"shop", "SQL", "8 selected", "mysqldump", "Yes (.gz)"}));
    w->close();
    QCoreApplication::processEvents();

    // A second opening starts afresh but with the method chosen before.
    ExportWizard *again = exportWizard();
    EXPECT_EQ(again->step(), 0);
    EXPECT_EQ(again->format(), "sql");
    EXPECT_TRUE(again->allTables());
    EXPECT_FALSE(again->noData() || again->noCreateInfo() || again->compress());
    EXPECT_EQ(again->method(), BackupMethod::cliTool);
}

TEST_F(WizardState, ImportWizardFileFormatAndMethod) {
    Preferences::instance().setString("backup_method", "cliTool");
    auto *w = ImportWizard::openFor(ctx, "shop");
    EXPECT_EQ(w->method(), BackupMethod::cliTool) << "the method saved last";
    EXPECT_FALSE(shownButton(w, "wizardNext")->isEnabled());
    const struct {
        QString path, format, table;
    } files[] = {
        {"/x/dump.sql.gz", "sql", ""},
        {"/x/data.CSV", "sql", ""},
        {"/x/shop_order_items_2026-03-05T14-07-09.csv", "csv", "order_items"},
        {"/x/users.json", "json", "users"},
    };
    for (const auto &f : files) {
        w->setFile(f.path);
        EXPECT_EQ(w->format(), f.format) << f.path.toStdString();
        EXPECT_EQ(w->table(), f.table) << f.path.toStdString();
        QCoreApplication::processEvents();
        EXPECT_EQ(explorertest::visible<QWidget>(w, "importMethodPicker") != nullptr, f.format == "sql");
        EXPECT_EQ(explorertest::visible<QWidget>(w, "importTableChoice") != nullptr, f.format != "sql");
        EXPECT_TRUE(shownButton(w, "wizardNext")->isEnabled());
    }
    w->setFile("/x/dump.sql");
    w->next();
    ASSERT_EQ(w->step(), 1);
    EXPECT_EQ(shownTexts(w, "summaryValue"), QStringList({"shop", "dump.sql", "SQL", "MySQL", "mysql CLI"}));
    EXPECT_EQ(labelText(w, "importInfo"), "⓵ SQL will be executed via mysql CLI.");
    w->back();
    EXPECT_EQ(w->step(), 0);
    EXPECT_EQ(w->filePath(), "/x/dump.sql");
    EXPECT_EQ(w->method(), BackupMethod::cliTool);
}

// The cards keep their height from step to step, so the buttons at their foot stay put.
TEST_F(WizardState, WizardStepsKeepTheCardsHeight) {
    ExportWizard *w = exportWizard();
    QList<int> heights;
    for (int step = 0; step < 3; ++step) {
        QCoreApplication::processEvents();
        ASSERT_EQ(w->step(), step);
        heights << w->findChild<QWidget *>("dialogCard")->height();
        w->next();
    }
    EXPECT_EQ(heights, QList<int>(3, heights.first()));
    w->close();

    auto *import = ImportWizard::openFor(ctx, "shop");
    import->setFile("/x/dump.sql");
    QCoreApplication::processEvents();
    const int first = import->findChild<QWidget *>("dialogCard")->height();
    import->next();
    QCoreApplication::processEvents();
    ASSERT_EQ(import->step(), 1);
    EXPECT_EQ(import->findChild<QWidget *>("dialogCard")->height(), first);
}

// CSV and JSON rows go into a table that exists: a name the database lacks is said before
// Start, and no job starts that could only fail.
TEST_F(WizardState, ImportIntoAMissingTableIsRefusedBeforeStart) {
    auto *w = ImportWizard::openFor(ctx, "shop");
    const struct {
        QString file, table;
        bool missing;
    } cases[] = {{"/x/customers.csv", "customers", true}, {"/x/orders.json", "orders", false}, {"/x/dump.sql", "", false}};
    for (const auto &c : cases) {
        w->setFile(c.file);
        QCoreApplication::processEvents();
        EXPECT_EQ(w->table(), c.table) << c.file.toStdString();
        EXPECT_EQ(w->tableMissing(), c.missing) << c.file.toStdString();
        EXPECT_EQ(explorertest::visible<QLabel>(w, "importTableMissing") != nullptr, c.missing) << c.file.toStdString();
        EXPECT_EQ(shownButton(w, "wizardNext")->isEnabled(), !c.missing) << c.file.toStdString();
    }
    w->setFile("/x/customers.csv");
    EXPECT_TRUE(labelText(w, "importTableMissing").startsWith("This table does not exist"))
        << labelText(w, "importTableMissing").toStdString();
    w->next();
    EXPECT_EQ(w->step(), 0) << "no summary, no Start for a table that is not there";
    w->setTable("users");
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->tableMissing());
    EXPECT_TRUE(shownButton(w, "wizardNext")->isEnabled());
    EXPECT_EQ(explorertest::visible<QLabel>(w, "importTableMissing"), nullptr);
    w->next();
    EXPECT_EQ(w->step(), 1);
}

// The whole road on a real file: the explorer's menus open the wizards, which run the
// native dump, the table files and the imports.
class WizardRoads : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("shop.db");
        QFile(path).open(QIODevice::WriteOnly);
        SQLiteSession setup;
        ASSERT_TRUE(async::waitFor(setup.connect(ConnectionProfile("s", "s", "SQLite", path, 0, "", "")), 10000));
        for (const char *sql : {"CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)",
                                "INSERT INTO customers VALUES (1, 'O''Reilly'), (2, NULL)",
                                "CREATE TABLE orders (id INTEGER PRIMARY KEY, total REAL)"})
            async::take(setup.queryData(QString::fromLatin1(sql)));
        async::take(setup.dispose());
        profile = std::make_unique<ConnectionProfile>(explorertest::uniqueName("io"), "Shop", "SQLite", path, 0, "", "");
        out = dir.filePath("out");
        QDir().mkpath(out);
        FilePicker::setAnswerForTesting([this](FilePicker::Kind kind, const QString &) {
            const QString &path = kind == FilePicker::Kind::chooseFolder ? out : pickedFile;
            return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
        });
        db_io::setRevealHandler([](const QString &) {});
        screen = std::make_unique<DatabaseExplorerScreen>(*profile);
        screen->resize(1200, 800);
        screen->show();
        ASSERT_TRUE(explorertest::loaded(*screen));
        ASSERT_TRUE(explorertest::finish(screen->loadTables("shop.db")));
    }
    void TearDown() override {
        FilePicker::setAnswerForTesting({});
        db_io::setRevealHandler({});
        screen.reset();
        explorertest::evict(profile->id);
    }
    template <typename W> W *openOne() {
        W *found = nullptr;
        waitUntil([&] {
            for (W *w : screen->window()->findChildren<W *>())
                if (w->isVisible()) found = w;
            return found != nullptr;
        });
        return found;
    }
    qint64 count(const QString &sql) {
        return async::take(screen->session()->queryData(sql)).value(0).entries().value(0).second.toLongLong();
    }
    QTemporaryDir dir;
    QString path, out, pickedFile;
    std::unique_ptr<ConnectionProfile> profile;
    explorertest::Registry registry;
    std::unique_ptr<DatabaseExplorerScreen> screen;
};

TEST_F(WizardRoads, NativeDumpThenNativeImportThroughTheWizards) {
    screen->showExportWizard("shop.db");
    auto *wizard = openOne<ExportWizard>();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->tableRows().size(), 2);
    wizard->setMethod(BackupMethod::nativeQuery);
    wizard->next();
    wizard->next();
    wizard->startExport();
    auto *dump = openOne<DbJobDialog>();
    ASSERT_NE(dump, nullptr);
    EXPECT_EQ(dump->objectName(), "nativeExportDialog");
    ASSERT_TRUE(waitUntil([dump] { return dump->isDone(); }));
    EXPECT_FALSE(dump->hasFailed()) << dump->logs().join('\n').toStdString();
    EXPECT_EQ(dump->logs().first(), "▶ Export Native dimulai: shop.db");
    const QStringList files = QDir(out).entryList({"*.sql"});
    ASSERT_EQ(files.size(), 1);
    dump->close();

    // Back into the same file: the dump drops and recreates its tables.
    async::take(screen->session()->queryData("DELETE FROM customers"));
    pickedFile = out + "/" + files.first();
    screen->showImportWizard("shop.db");
    auto *import = openOne<ImportWizard>();
    ASSERT_NE(import, nullptr);
    import->pickFile();
    import->setMethod(BackupMethod::nativeQuery);
    import->next();
    import->startImport();
    auto *run = openOne<DbJobDialog>();
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->objectName(), "nativeImportDialog");
    ASSERT_TRUE(waitUntil([run] { return run->isDone(); }));
    EXPECT_FALSE(run->hasFailed()) << run->logs().join('\n').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE name = 'O''Reilly'"), 1);
}

TEST_F(WizardRoads, CommandLineMethodOnAnEngineWithoutClientsFallsBackToTheNativeImport) {
    const QString sql = dir.filePath("extra.sql");
    QFile f(sql);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE extra (a TEXT);\nINSERT INTO extra VALUES ('x');\n");
    f.close();
    // The schema sheet's restore entry: asks for the file and takes the command-line client.
    pickedFile = sql;
    ExplorerTools::showImportWizard(screen.get(), screen->session(), *profile, "shop.db", true);
    EXPECT_EQ(explorertest::message(screen.get()), "ⓘ CLI (mysql) not found — using Native Query");
    auto *run = openOne<DbJobDialog>();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(waitUntil([run] { return run->isDone(); }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM extra"), 1);
    // The table list was reloaded after the import.
    EXPECT_TRUE(waitUntil([&] {
        for (const Row &r : screen->tables())
            if (r.text("name") == "extra") return true;
        return false;
    }));
}

TEST_F(WizardRoads, CsvExportOfAllTablesThenImportIntoTheChosenTable) {
    screen->showExportWizard("shop.db");
    auto *wizard = openOne<ExportWizard>();
    ASSERT_NE(wizard, nullptr);
    wizard->setFormat("csv");
    wizard->next();
    wizard->next();
    wizard->startExport();
    auto *exported = openOne<CsvJsonExportDialog>();
    ASSERT_NE(exported, nullptr);
    ASSERT_TRUE(waitUntil([exported] { return exported->isDone(); }));
    EXPECT_EQ(exported->exported(), 2);
    const QStringList files = QDir(out).entryList({"*.csv"});
    ASSERT_EQ(files.size(), 2);
    exported->close();

    async::take(screen->session()->queryData("CREATE TABLE customers_copy (id INTEGER PRIMARY KEY, name TEXT)"));
    ASSERT_TRUE(explorertest::finish(screen->loadTables("shop.db")));
    pickedFile = out + "/" + files.filter("customers").first();
    screen->showImportWizard("shop.db");
    auto *import = openOne<ImportWizard>();
    ASSERT_NE(import, nullptr);
    import->pickFile();
    EXPECT_EQ(import->table(), "customers") << "the export's own naming";
    import->setTable("customers_copy");
    import->next();
    import->startImport();
    auto *run = openOne<CsvJsonImportDialog>();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(waitUntil([run] { return run->isDone(); }));
    EXPECT_FALSE(run->hasFailed()) << run->logs().join('\n').toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers_copy WHERE name IS NULL"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers_copy WHERE name = 'O''Reilly'"), 1);
}

} // namespace

} // namespace db_io_wizards_test
