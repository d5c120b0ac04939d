// The backup screen's CLI Tool method and its Schema Diff tab, from the screen: dumps by the
// harness's programs against its servers, the failures the log reports (with stand-in
// programs), the native fallback, and the schema diff from the pickers to the saved script.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "core/utils/store_registry.h"
#include "domain/services/backup/backup_settings.h"
#include "domain/services/db/io/cli_backup.h"
#include "domain/services/db/io/db_cli_runner.h"
#include "domain/services/db/io/db_io_scratch.h"
#include "platform/file_reveal.h"
#include "platform/process_runner.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/db_backup/db_backup_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/app_stores_test.h"
#include "support/loopback_peers.h"
#include "support/screenshot_folder.h"

namespace db_backup_cli_test {

namespace {

QStringList messages(const DbBackupScreen &s) {
    QStringList out;
    for (const auto &e : s.state()._logs) out << e.message;
    return out;
}

class CliScreen : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        ASSERT_TRUE(out.isValid());
        ASSERT_TRUE(root.isValid());
        FileReveal::setHandlerForTesting([this](const QString &path) {
            revealed << path;
            return FileReveal::Outcome{true, {}};
        });
        settings = std::make_unique<BackupSettings>(root.path());
        iotest::wait(settings->init());
        iotest::wait(settings->setMethod(BackupMethod::cliTool));
    }
    void TearDown() override {
        screen.reset();
        ShellCommandRun::setShellProgram({});
        FileReveal::setHandlerForTesting({});
        AppStoresTest::TearDown();
    }
    DbBackupScreen *open(const ConnectionProfile &p, const QString &db) {
        iotest::wait(stores<ConnectionProvider>().addProfile(p));
        screen = std::make_unique<DbBackupScreen>();
        screen->useSettings(*settings);
        screen->resize(1280, 860);
        screen->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return screen->state()._method == BackupMethod::cliTool; }, 5000));
        screen->chooseConnection(p);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->state()._loadingDatabases; }, 20000));
        screen->chooseDatabase(db);
        FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return std::optional<QString>(out.path()); });
        iotest::wait(screen->_browseOutputFolder());
        FilePicker::setAnswerForTesting({});
        return screen.get();
    }
    // A stand-in program at one of the locations the settings look in first.
    QString fakeDump(const QString &name, const QByteArray &body) {
        const QString path = root.filePath("opt/homebrew/bin/" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList files() const { return QDir(out.path()).entryList(QDir::Files); }

    QTemporaryDir out, root;
    std::unique_ptr<BackupSettings> settings;
    QStringList revealed;
    std::unique_ptr<DbBackupScreen> screen;
};

// A server that refuses at once: the native writer's connect fails fast.
ConnectionProfile refusedPg() {
    return ConnectionProfile("pg1", "Refused PG", "PostgreSQL", "127.0.0.1", 1, "u", "pw-never-logged");
}

TEST_F(CliScreen, FailuresOfTheProgramAreLogged) {
    struct Case {
        const char *what;
        QByteArray program; // at the first location the settings look in
        QStringList lines;  // in this order among the log's lines
        QStringList files;  // pg_dump writes its -f file itself
    } cases[] = {
        {"missing interpreter: exit 127",
         "#!/nonexistent/interp\n",
         {"❌ Backup GAGAL — exit code 127 (file mungkin tidak lengkap, JANGAN dipakai).", "  ⚠ Binary tidak ditemukan: %1",
          "  → Coba atur path CLI di tombol ⚙ Path CLI, atau ganti ke Native Query."},
         {}},
        {"exit 0 and an empty file",
         "#!/bin/bash\n: > \"${@: -1}\"\n",
         {"❌ Exit code 0 tapi file KOSONG/tidak ada — backup GAGAL.",
          "  → Cek kredensial/hak akses DB, atau coba mode Native Query."},
         {"shop_%2.sql.partial"}},
        {"output and error lines",
         "#!/bin/bash\necho '  dumped  '\necho 'careful' >&2\nprintf 'x' > \"${@: -1}\"\n",
         {"dumped", "⚠ careful", "✅ Selesai! Exit code: 0", "💾 File: %3 (1 B)"},
         {"shop_%2.sql"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &f : files()) QFile::remove(out.filePath(f));
        revealed.clear();
        const QString tool = fakeDump("pg_dump", c.program);
        auto *sc = open(refusedPg(), "shop");
        const QString stamp = QDateTime::currentDateTime().toString("yyyy-MM-dd_HH-mm");
        ASSERT_TRUE(async::waitFor(sc->_runBackup(), 30000));
        const QStringList log = messages(*sc);
        qsizetype at = 0;
        for (const QString &want : c.lines) {
            const QString line =
                QString(want).replace("%1", tool).replace("%2", stamp).replace("%3", out.filePath("shop_" + stamp + ".sql"));
            const qsizetype found = log.indexOf(line, at);
            EXPECT_GE(found, 0) << line.toStdString() << "\n" << log.join('\n').toStdString();
            if (found >= 0) at = found + 1;
        }
        // The banner, without the command text and the password.
        EXPECT_TRUE(log.contains("🖥 Backup via CLI Tool"));
        EXPECT_TRUE(log.contains("Binary : " + tool));
        EXPECT_TRUE(log.contains("▶ Menjalankan command..."));
        for (const QString &m : log) EXPECT_FALSE(m.contains("pw-never-logged") || m.contains("dbname=")) << m.toStdString();
        QStringList wantFiles;
        for (const QString &f : c.files) wantFiles << QString(f).replace("%2", stamp);
        EXPECT_EQ(files(), wantFiles);
        const bool ok = c.files.size() == 1 && !c.files.first().endsWith(".partial");
        EXPECT_EQ(revealed.size(), ok ? 1 : 0);
        EXPECT_FALSE(sc->state()._backupRunning);
        screen.reset();
    }
}

// The shell cannot be started: the native writer takes over, as on a sandboxed system.
TEST_F(CliScreen, AShellThatCannotStartFallsBackToTheNativeWriter) {
    fakeDump("pg_dump", "#!/bin/bash\nexit 0\n");
    ShellCommandRun::setShellProgram(root.filePath("no/such/bash"));
    auto *sc = open(refusedPg(), "shop");
    ASSERT_TRUE(async::waitFor(sc->_runBackup(), 30000));
    const QStringList log = messages(*sc);
    const qsizetype at = log.indexOf(QString::fromUtf8("⚠\uFE0F CLI Tool diblokir oleh App Sandbox (release build)."));
    ASSERT_GE(at, 1) << log.join('\n').toStdString();
    EXPECT_EQ(log[at - 1], QString(30, QChar(0x2501)));
    EXPECT_EQ(log[at + 1], "🔄 Otomatis beralih ke Native SQL Engine...");
    EXPECT_GT(log.indexOf("🚀 Enterprise Native Backup (Streaming & Chunking)", at + 2), at)
        << "the native writer ran: " << log.join('\n').toStdString();
    EXPECT_TRUE(log.last().startsWith("❌ Error: ")) << "its own failure: nothing listens";
    EXPECT_FALSE(sc->state()._backupRunning);
}

// A running dump is work a close asks about; a discard stops the program's group.
TEST_F(CliScreen, ClosingWithARunningDumpAsksAndADiscardStopsIt) {
    fakeDump("pg_dump", "#!/bin/bash\necho started\nsleep 60\n");
    auto *sc = open(refusedPg(), "shop");
    const QFuture<void> run = sc->_runBackup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages(*sc).contains("started"); }, 10000));
    ASSERT_TRUE(sc->hasUnsavedChanges());
    EXPECT_EQ(sc->unsavedSummary(), "Backup of shop is running");
    EXPECT_TRUE(screen->findChild<QPushButton *>("cancelBackup")->isVisibleTo(sc));
    QElapsedTimer t;
    t.start();
    Unsaved::discardAll(Unsaved::holders(sc));
    ASSERT_TRUE(async::waitFor(run, 15000));
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_FALSE(sc->hasUnsavedChanges());
    EXPECT_TRUE(messages(*sc).last().startsWith("❌ Process error: ")) << messages(*sc).join('\n').toStdString();
    EXPECT_TRUE(revealed.isEmpty());
}

// A MySQL-family server that accepts and never answers: the connect check ends the run at its
// limit, before mysqldump (which has no limit of its own) starts.
TEST_F(CliScreen, ASilentMysqlServerStopsTheRunBeforeTheProgram) {
    testpeers::SilentServer silent;
    ASSERT_TRUE(silent.isListening());
    const cli_backup::Limits saved = cli_backup::limits();
    cli_backup::setLimits({2, 5000, 3000});
    const QString marker = root.filePath("started");
    fakeDump("mysqldump", "#!/bin/bash\ntouch '" + marker.toUtf8() + "'\n");
    auto *sc = open(ConnectionProfile("my1", "Silent", "MariaDB", "127.0.0.1", silent.serverPort(), "u", "p"), "shop");
    QElapsedTimer t;
    t.start();
    const QFuture<void> run = sc->_runBackup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.isFinished(); }, 20000));
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_TRUE(messages(*sc).last().startsWith("❌ The database server cannot be reached: "))
        << messages(*sc).join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(marker)) << "mysqldump never started";
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(sc->state()._backupRunning);
    cli_backup::setLimits(saved);
}

// The harness's dump programs from the run button, for both engines.
class CliScreenLive : public CliScreen, public ::testing::WithParamInterface<const char *> {};

TEST_P(CliScreenLive, DumpsFromTheRunButton) {
    IO_SCRATCH(db, GetParam());
    db->exec("CREATE TABLE " + db->table("orders") + " (id INT PRIMARY KEY, note VARCHAR(20))");
    db->exec("INSERT INTO " + db->table("orders") + " VALUES (1, 'it''s')");
    auto *sc = open(db->profile, db->database);
    QTest::mouseClick(sc->findChild<QPushButton *>("optionChipGz"), Qt::LeftButton);
    QTest::mouseClick(sc->findChild<QPushButton *>("runBackup"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sc->state()._backupRunning && !revealed.isEmpty(); }, 60000))
        << messages(*sc).join('\n').toStdString();
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_TRUE(revealed.first().endsWith(".sql.gz"));
    EXPECT_EQ(files().size(), 1) << files().join(",").toStdString();
    const ProcessResult dump = ProcessRunner::runSync("gunzip", {"-c", revealed.first()});
    // mysqldump writes an INSERT, pg_dump a COPY row.
    EXPECT_TRUE(dump.stdOut.contains("'it\\'s'") || dump.stdOut.contains("1\tit's")) << dump.stdOut.left(300).toStdString();
    for (const QString &m : messages(*sc)) EXPECT_FALSE(!db->profile.password.isEmpty() && m.contains(db->profile.password));
    if (qEnvironmentVariableIsSet("WF_SCREENSHOT") && QString(GetParam()) == "MariaDB") {
        shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
            QTest::qWait(300);
            shotfolder::save(*sc, "cli-" + suffix);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, CliScreenLive, ::testing::Values("MariaDB", "PostgreSQL"));

// --- the Schema Diff tab ---

class SchemaDiffTab : public CliScreen, public ::testing::WithParamInterface<const char *> {};

TEST_P(SchemaDiffTab, ComparesCopiesAndSaves) {
    const QString engine = GetParam();
    IO_SCRATCH(src, engine);
    IO_SCRATCH(tgt, engine);
    src->exec("CREATE TABLE " + src->table("orders") + " (id INT PRIMARY KEY, note VARCHAR(20) DEFAULT 'O''Brien')");
    tgt->exec("CREATE TABLE " + tgt->table("orders") + " (id INT PRIMARY KEY)");
    ConnectionProfile target = tgt->profile;
    target.id = "target-" + target.id;
    target.alias = "Target";
    if (engine == "MariaDB") target.dbName = tgt->database;
    iotest::wait(stores<ConnectionProvider>().addProfile(target));
    auto *sc = open(src->profile, src->database);
    sc->tabs()->setCurrentIndex(2);

    // Guards before any target.
    ASSERT_TRUE(async::waitFor(sc->_runSchemaDiff(), 5000));
    EXPECT_EQ(messages(*sc).last(), "Pilih koneksi & database TARGET.");

    auto *conn = sc->findChild<QComboBox *>("diffTargetConn");
    ASSERT_NE(conn, nullptr);
    const int index = conn->findData(target.id);
    ASSERT_GE(index, 0);
    EXPECT_EQ(conn->itemText(index), "Target (" + engine + ")");
    conn->setCurrentIndex(index);
    Q_EMIT conn->activated(index);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sc->state()._loadingDiffTargetDbs; }, 20000));
    if (engine == "MariaDB") {
        EXPECT_EQ(sc->state()._diffTargetDb, tgt->database) << "the profile's database is preselected";
        EXPECT_FALSE(sc->state()._diffTargetDbs.contains("mysql"));
    } else {
        sc->chooseDiffTargetDb(tgt->database);
    }
    ASSERT_FALSE(sc->state()._diffTargetDb.isEmpty());

    auto *runButton = sc->findChild<QPushButton *>("runSchemaDiff");
    QTest::mouseClick(runButton, Qt::LeftButton);
    EXPECT_FALSE(runButton->isEnabled());
    CardDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = sc->findChild<CardDialog *>("diffResultDialog")) != nullptr; }, 30000))
        << messages(*sc).join('\n').toStdString();
    EXPECT_TRUE(runButton->isEnabled());
    EXPECT_EQ(messages(*sc).last(), "✅ Schema diff selesai: 0 tabel baru, 0 berlebih, 1 tabel beda kolom.");
    const QString script = sc->state()._diffResult;
    EXPECT_TRUE(script.contains(" ADD COLUMN ")) << script.toStdString();
    EXPECT_TRUE(script.contains("'O''Brien'")) << script.toStdString();
    auto *text = dialog->findChild<QPlainTextEdit *>("diffResultText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), script);
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(sc->findChild<QPushButton *>("viewMigration")->isVisibleTo(sc));

    QTest::mouseClick(dialog->findChild<QPushButton *>("diffCopy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), script);
    EXPECT_EQ(messages(*sc).last(), "📋 SQL migrasi disalin ke clipboard.");

    const QString saved = out.filePath("chosen.sql");
    FilePicker::Request asked;
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) {
        asked = r;
        return std::optional<QStringList>(QStringList{saved});
    });
    QTest::mouseClick(dialog->findChild<QPushButton *>("diffSave"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages(*sc).last() == "💾 Tersimpan: " + saved; }, 5000));
    FilePicker::setRequestAnswerForTesting({});
    EXPECT_EQ(asked.kind, FilePicker::Kind::saveFile);
    EXPECT_EQ(asked.title, "Save migration SQL");
    EXPECT_TRUE(
        QRegularExpression("^schema_migration_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d\\.sql$").match(asked.options.startIn).hasMatch())
        << asked.options.startIn.toStdString();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), script);

    if (qEnvironmentVariableIsSet("WF_SCREENSHOT") && engine == "MariaDB") {
        shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
            QTest::qWait(400);
            if (auto *d = sc->findChild<CardDialog *>("diffResultDialog")) d->close();
            QTest::qWait(200);
            shotfolder::save(*sc, "diff-tab-" + suffix);
            sc->_showDiffResultDialog();
            QTest::qWait(400);
            shotfolder::save(*sc, "diff-result-" + suffix);
        });
    }
    QTest::mouseClick(sc->findChild<CardDialog *>("diffResultDialog")->findChild<QPushButton *>("diffClose"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sc->findChild<CardDialog *>("diffResultDialog") == nullptr; }, 3000));
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaDiffTab, ::testing::Values("MariaDB", "PostgreSQL"));

TEST_F(CliScreen, SchemaDiffOfDifferentEnginesStopsAtTheGuard) {
    ConnectionProfile other("my1", "My", "MariaDB", "127.0.0.1", 1, "u", "p");
    iotest::wait(stores<ConnectionProvider>().addProfile(other));
    auto *sc = open(refusedPg(), "shop");
    // The target's names cannot load (nothing listens); the choice itself stays.
    sc->chooseDiffTarget(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sc->state()._loadingDiffTargetDbs; }, 20000));
    EXPECT_TRUE(messages(*sc).last().startsWith("Gagal memuat DB target: ")) << messages(*sc).last().toStdString();
    sc->chooseDiffTargetDb("x");
    const qsizetype before = sc->state()._logs.size();
    ASSERT_TRUE(async::waitFor(sc->_runSchemaDiff(), 5000));
    EXPECT_EQ(sc->state()._logs.size(), before + 1) << "the guard line alone: no comparison starts";
    EXPECT_EQ(messages(*sc).last(), "Engine sumber (PostgreSQL) & target (MariaDB) berbeda — diff tidak didukung.");
    EXPECT_TRUE(sc->state()._diffResult.isEmpty());
}

} // namespace

} // namespace db_backup_cli_test
