// The explorer's progress dialogs: the command run, and the table-file export and import.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/sqlite_session.h"
#include "presentation/screens/db_io/csv_json_export_dialog.h"
#include "presentation/screens/db_io/csv_json_import_dialog.h"
#include "presentation/screens/db_io/export_progress_dialog.h"
#include "presentation/screens/explorer/explorer_test_support.h"
#include "support/test_env.h"

namespace db_io_dialogs_test {

namespace {

using explorertest::waitUntil;

// The dialog's one action button once the queued showing of a replaced button has run.
QAbstractButton *shownAction(QWidget *dialog) {
    QCoreApplication::processEvents();
    return explorertest::button(dialog, "dialogAction");
}

class CommandDialog : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        host.resize(900, 700);
        host.show();
        ASSERT_TRUE(dir.isValid());
    }
    ExportProgressDialog *run(const QString &command, bool isImport, const QString &file = {},
                              std::function<void()> onDone = {}) {
        auto *d =
            new ExportProgressDialog(&host, "shop", command, file, db_cli::processEnvironment(), isImport, std::move(onDone));
        d->open();
        EXPECT_TRUE(waitUntil([d] { return d->isDone(); }, 20000));
        return d;
    }
    QWidget host;
    QTemporaryDir dir;
};

TEST_F(CommandDialog, LogsOutputWarningsAndTheOutcome) {
    const QString file = dir.filePath("out.sql");
    const struct {
        const char *what;
        QString command;
        bool isImport;
        bool failed;
        QStringList expectedTail;
    } cases[] = {
        {"warnings on standard error still end green",
         "echo ' made '; echo 'careful' >&2; printf x > '" + file + "'",
         false,
         false,
         {"made", "⚠ careful", "", "✅ Selesai dalam 0s", "💾 File: " + file + " (0.0 KB)"}},
        {"a missing program ends with bash's message and 127",
         "no_such_program_here --x",
         false,
         true,
         {"⚠ /bin/bash: line 1: no_such_program_here: command not found", "❌ Error: exit code 127"}},
        {"an export without its file shows no file line", "true", false, false, {"", "✅ Selesai dalam 0s"}},
        {"an import never shows the file line", "true", true, false, {"", "✅ Selesai dalam 0s"}},
        {"bytes are one character each",
         "printf '\\303\\274'",
         true,
         false,
         {QString::fromLatin1("\xc3\xbc"), "", "✅ Selesai dalam 0s"}},
    };
    for (const auto &c : cases) {
        if (QString(c.what).startsWith("an export without")) QFile::remove(file);
        auto *d = run(c.command, c.isImport, file);
        const QStringList log = d->logs();
        EXPECT_EQ(log[0], QString("▶ ") + (c.isImport ? "Import" : "Export") + " dimulai: shop") << c.what;
        EXPECT_EQ(log[1], "┄ Command: " + c.command) << c.what;
        EXPECT_EQ(log.mid(2), c.expectedTail) << c.what;
        EXPECT_EQ(d->hasFailed(), c.failed) << c.what;
        EXPECT_EQ(d->actionButton()->text(), "Close") << c.what;
        d->close();
    }
}

TEST_F(CommandDialog, BackgroundLetsTheCommandFinishAndRunsOnDoneOnlyOnSuccess) {
    int done = 0;
    auto *d = new ExportProgressDialog(&host, "shop", "sleep 0.3", {}, db_cli::processEnvironment(), true, [&] { ++done; });
    d->open();
    EXPECT_EQ(d->actionButton()->text(), "Background");
    d->actionButton()->click(); // closes at once; the command goes on
    EXPECT_TRUE(waitUntil([&] { return done == 1; }, 10000));

    auto *failing = run("exit 3", true, {}, [&] { ++done; });
    EXPECT_TRUE(failing->hasFailed());
    EXPECT_EQ(failing->logs().last(), "❌ Error: exit code 3");
    QCoreApplication::processEvents();
    EXPECT_EQ(done, 1);
}

TEST_F(CommandDialog, PasswordsTravelInTheEnvironmentOnly) {
    auto env = db_cli::childEnvironment(db_cli::processEnvironment(), db_cli::Family::mysql, "s3cret");
    auto *d = new ExportProgressDialog(&host, "shop", "printf '[%s]' \"$MYSQL_PWD\"", {}, env, true);
    d->open();
    ASSERT_TRUE(waitUntil([d] { return d->isDone(); }));
    EXPECT_EQ(d->logs()[2], "[s3cret]");
    EXPECT_FALSE(d->logs()[1].contains("s3cret"));
}

class TableFileDialogs : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("shop.db");
        QFile(path).open(QIODevice::WriteOnly);
        session = std::make_shared<SQLiteSession>();
        ASSERT_TRUE(async::waitFor(session->connect(ConnectionProfile("p", "p", "SQLite", path, 0, "", "")), 10000));
        for (const char *sql : {"CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT)",
                                "INSERT INTO users VALUES (1, 'a, b'), (2, NULL)", "CREATE TABLE empty (id INTEGER)"})
            async::take(session->queryData(sql));
        host.resize(900, 700);
        host.show();
    }
    void TearDown() override { async::take(session->dispose()); }
    QWidget host;
    QTemporaryDir dir;
    std::shared_ptr<SQLiteSession> session;
};

TEST_F(TableFileDialogs, ExportCountsTablesAndEndsWithTheWarningMarkOnErrors) {
    auto *d =
        new CsvJsonExportDialog(&host, session, "shop.db", {"users", "gone", "empty"}, "csv", dir.path(), "2026-03-05T14-07-09");
    d->open();
    ASSERT_TRUE(waitUntil([d] { return d->isDone(); }));
    EXPECT_TRUE(d->hasErrors());
    EXPECT_EQ(d->exported(), 2);
    const QStringList log = d->logs();
    EXPECT_EQ(log.mid(0, 3), QStringList({"▶ Export CSV dimulai: shop.db", "┄ 3 tabel dipilih → " + dir.path(), ""}));
    EXPECT_TRUE(log.contains("  ✅ users → 0.0 KB, 2 rows")) << log.join('\n').toStdString();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString &l) { return l.startsWith("  ❌ Gagal: gone — "); }));
    EXPECT_EQ(log.mid(log.size() - 3), QStringList({"", "⚠ Selesai dengan beberapa error.", "📁 " + dir.path()}));
    QFile f(dir.filePath("shop.db_users_2026-03-05T14-07-09.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "id,name\n1,\"a, b\"\n2,\n");
    ASSERT_NE(shownAction(d), nullptr);
    EXPECT_EQ(shownAction(d)->text(), "Done");
}

TEST_F(TableFileDialogs, ImportGoesOnInTheBackgroundAndRunsOnDone) {
    const QString file = dir.filePath("people.json");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray json = "[";
    for (int i = 10; i < 130; ++i)
        json += (i > 10 ? "," : "") + QByteArray("{\"id\": ") + QByteArray::number(i) + ", \"name\": \"n\"}";
    f.write(json + "]");
    f.close();
    int done = 0;
    auto *d = new CsvJsonImportDialog(&host, session, "shop.db", "users", file, "json", [&] { ++done; });
    d->open();
    ASSERT_NE(shownAction(d), nullptr);
    shownAction(d)->click(); // Background
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    EXPECT_EQ(async::take(session->queryData("SELECT COUNT(*) AS n FROM users")).first().text("n"), "122");

    auto *failing = new CsvJsonImportDialog(&host, session, "shop.db", "users", file, "json", [&] { ++done; });
    failing->open();
    ASSERT_TRUE(waitUntil([failing] { return failing->isDone(); }));
    EXPECT_TRUE(failing->hasFailed()) << "the rows are there already";
    EXPECT_TRUE(failing->logs().last().startsWith("❌ Gagal: "));
    ASSERT_NE(shownAction(failing), nullptr);
    EXPECT_EQ(shownAction(failing)->text(), "Done");
    EXPECT_EQ(done, 1);
}

} // namespace

} // namespace db_io_dialogs_test
