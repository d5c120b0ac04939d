// The explorer's command-line export and import from the action to the finished dialog, on
// the harness's MariaDB and PostgreSQL with the machine's own mysqldump / pg_dump and
// mysql / psql: the road the wizards take after Start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/db_io_scratch.h"
#include "presentation/screens/db_io/csv_json_export_dialog.h"
#include "presentation/screens/db_io/db_io_actions.h"
#include "presentation/screens/db_io/export_progress_dialog.h"
#include "presentation/screens/db_io/export_wizard.h"
#include "presentation/screens/explorer/explorer_test_support.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "support/test_env.h"

namespace db_io_actions_test {

namespace {

using explorertest::waitUntil;

const char *kItems = "SELECT id, name, code, note FROM %1 ORDER BY id";

QString showRows(const Rows &rows) {
    QStringList out;
    for (const Row &r : rows) {
        QStringList parts;
        for (const auto &[k, v] : r.entries()) parts << k + "=" + (v.isNull() ? QString("NULL") : v.toString());
        out << parts.join(", ");
    }
    return out.join("\n");
}

class CommandLineRoads : public testenv::PreferencesTest, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        host.resize(1000, 760);
        host.show();
        db_io::setRevealHandler([](const QString &) {});
    }
    void TearDown() override {
        db_io::setRevealHandler({});
        testenv::PreferencesTest::TearDown();
    }
    DbIoContext contextOf(const iotest::Scratch &db) {
        DbIoContext ctx;
        ctx.host = &host;
        ctx.session = db.session;
        ctx.profile = db.profile;
        ctx.loadedTables = [](const QString &) { return std::optional<Rows>(); };
        ctx.reloadTables = [this](const QString &database) { reloaded << database; };
        return ctx;
    }
    // The command dialog the action opened, once it has finished.
    ExportProgressDialog *finishedRun() {
        ExportProgressDialog *found = nullptr;
        EXPECT_TRUE(waitUntil(
            [&] {
                for (auto *d : host.findChildren<ExportProgressDialog *>())
                    if (d->isVisible() && d->isDone()) found = d;
                return found != nullptr;
            },
            120000));
        return found;
    }
    QWidget host;
    QTemporaryDir dir;
    QStringList reloaded;
};

TEST_P(CommandLineRoads, DumpThenRestoreThroughTheCommandDialog) {
    const QString engine = GetParam();
    IO_SCRATCH(source, engine);
    IO_SCRATCH(copy, engine);
    source->exec("CREATE TABLE " + source->table("items") +
                 " (id INT PRIMARY KEY, name VARCHAR(200), code VARCHAR(20), note TEXT)");
    source->exec("INSERT INTO " + source->table("items") +
                 " VALUES (1, 'O''Reilly; -- not a comment', '007', NULL), (2, '', '0', 'two\nlines')");
    const QString out = dir.filePath("out");
    QDir().mkpath(out);

    DbIoActions::SqlExportOptions options;
    options.method = BackupMethod::cliTool;
    options.outputFolder = out;
    DbIoActions::exportDatabase(contextOf(*source), source->database, options);
    ExportProgressDialog *dump = finishedRun();
    ASSERT_NE(dump, nullptr);
    ASSERT_FALSE(dump->hasFailed()) << dump->logs().join('\n');
    for (const QString &line : dump->logs()) EXPECT_FALSE(line.contains(source->profile.password)) << line;
    const QStringList files = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString() << " (no partial file stays behind)";
    EXPECT_TRUE(files.first().startsWith(db_io::safeFileComponent(source->database) + "_"));
    EXPECT_TRUE(files.first().endsWith(".sql"));
    const QString file = out + "/" + files.first();
    EXPECT_TRUE(dump->logs().contains("💾 File: " + file + " (" + db_io::kbText(QFileInfo(file).size()) + " KB)"))
        << dump->logs().join('\n');
    EXPECT_TRUE(reloaded.isEmpty()) << "an export reloads nothing";
    delete dump;

    DbIoActions::importDatabase(contextOf(*copy), copy->database, file, BackupMethod::cliTool);
    ExportProgressDialog *restore = finishedRun();
    ASSERT_NE(restore, nullptr);
    ASSERT_FALSE(restore->hasFailed()) << restore->logs().join('\n');
    for (const QString &line : restore->logs()) EXPECT_FALSE(line.contains("💾 File: ")) << line;
    EXPECT_EQ(showRows(copy->query(QString(kItems).arg(copy->table("items")))),
              showRows(source->query(QString(kItems).arg(source->table("items")))));
    EXPECT_EQ(reloaded, QStringList{copy->database}) << "a successful restore reloads the target's tables";
    delete restore;
}

TEST_P(CommandLineRoads, AFailingRestoreEndsRedAndReloadsNothing) {
    const QString engine = GetParam();
    IO_SCRATCH(db, engine);
    const QString broken = dir.filePath("broken.sql");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("CREATE TABLE before_error (a INT);\nTHIS IS NOT SQL;\nCREATE TABLE after_error (a INT);\n");
    f.close();
    DbIoActions::importDatabase(contextOf(*db), db->database, broken, BackupMethod::cliTool);
    ExportProgressDialog *restore = finishedRun();
    ASSERT_NE(restore, nullptr);
    EXPECT_TRUE(restore->hasFailed());
    EXPECT_TRUE(restore->logs().last().startsWith("❌ Error: exit code ")) << restore->logs().join('\n');
    EXPECT_TRUE(reloaded.isEmpty());
    delete restore;
}

// The wizard opened for a database the explorer has not listed (a schema's context menu):
// CSV of all tables writes the tables of that database.
TEST_P(CommandLineRoads, TableFilesOfADatabaseTheExplorerHasNotListed) {
    const QString engine = GetParam();
    IO_SCRATCH(db, engine);
    db->exec("CREATE TABLE " + db->table("alpha") + " (id INT PRIMARY KEY, v VARCHAR(10))");
    db->exec("INSERT INTO " + db->table("alpha") + " VALUES (1, 'a,b')");
    db->exec("CREATE TABLE " + db->table("beta") + " (id INT PRIMARY KEY)");
    const QString out = dir.filePath("files");
    QDir().mkpath(out);
    FilePicker::setAnswerForTesting([out](FilePicker::Kind, const QString &) { return std::optional<QString>(out); });
    auto *wizard = ExportWizard::openFor(contextOf(*db), db->database);
    ASSERT_NE(wizard, nullptr);
    ASSERT_TRUE(waitUntil([wizard] { return wizard->tableRows().size() == 2; }));
    wizard->setFormat("csv");
    wizard->next();
    wizard->next();
    wizard->startExport();
    CsvJsonExportDialog *files = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto *d : host.findChildren<CsvJsonExportDialog *>())
            if (d->isVisible() && d->isDone()) files = d;
        return files != nullptr;
    }));
    FilePicker::setAnswerForTesting({});
    EXPECT_FALSE(files->hasErrors()) << files->logs().join('\n');
    QStringList written = QDir(out).entryList(QDir::Files);
    written.sort();
    ASSERT_EQ(written.size(), 2) << written.join(' ').toStdString();
    EXPECT_TRUE(written[0].contains("_alpha_")) << written[0].toStdString();
    EXPECT_TRUE(written[1].contains("_beta_")) << written[1].toStdString();

    // No tables to write (none listed, none given): the user hears so, no dialog opens.
    const int dialogs = int(host.findChildren<CsvJsonExportDialog *>().size());
    DbIoActions::exportTablesData(contextOf(*db), db->database, "csv", out, std::nullopt, "2026-01-01T00-00-00");
    EXPECT_TRUE(FloatingMessage::current(&host).startsWith("❌ Tidak ada tabel untuk diekspor"))
        << FloatingMessage::current(&host).toStdString();
    EXPECT_EQ(host.findChildren<CsvJsonExportDialog *>().size(), dialogs);
}

INSTANTIATE_TEST_SUITE_P(Engines, CommandLineRoads, ::testing::Values("MariaDB", "PostgreSQL"));

} // namespace

} // namespace db_io_actions_test
