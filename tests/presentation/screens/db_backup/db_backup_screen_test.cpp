// The backup screen: the state's rules (names offered, what a choice clears, stale lists, the
// writer a profile goes to), the pickers and the table filter offscreen on a session that
// answers from a table, and whole backups from the screen against the harness's MariaDB and
// PostgreSQL through both PostgreSQL profile kinds.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include "core/utils/store_registry.h"
#include "domain/services/db/io/db_io_scratch.h"
#include "domain/services/db/session_factory.h"
#include "platform/file_reveal.h"
#include "platform/process_runner.h"
#include "domain/services/db/io/native_backup_format.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/db_backup/db_backup_parts.h"
#include "presentation/screens/db_backup/db_backup_screen.h"
#include "presentation/screens/db_backup/db_backup_state.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/app_stores_test.h"
#include "support/screenshot_folder.h"
#include "support/stub_session.h"

namespace db_backup_screen_test {

namespace {

using db_backup::DbBackupState;
using db_backup::Route;

ConnectionProfile profile(const QString &id, const QString &engine, const QString &host = "db.lan",
                          std::optional<QString> dbName = std::nullopt) {
    ConnectionProfile p(id, "alias-" + id, engine, host, 3306, "u", "secret");
    p.dbName = std::move(dbName);
    return p;
}

// Database names by host; a host listed in `held` answers only when the test releases it.
struct Answers {
    QHash<QString, QStringList> names;
    QHash<QString, std::shared_ptr<QPromise<QStringList>>> held;
    QHash<QString, std::shared_ptr<QPromise<void>>> heldConnect;
};
Answers *g_answers = nullptr;

class TableSession : public StubSession {
public:
    QFuture<void> connect(const ConnectionProfile &p) override {
        m_host = p.host;
        StubSession::connect(p);
        if (auto promise = g_answers->heldConnect.value(m_host)) return promise->future();
        return async::ready();
    }
    QFuture<QStringList> getDatabases() override {
        if (auto promise = g_answers->held.value(m_host)) return promise->future();
        return async::ready(g_answers->names.value(m_host));
    }
    QFuture<Rows> getTables(const QString &) override {
        Rows rows;
        for (const char *t : {"alpha", "beta", "gamma", "delta"}) {
            rows << Row{{QString(catalog::TableRow::name), QVariant(QString::fromLatin1(t))}};
        }
        return async::ready(rows);
    }
    QFuture<Rows> getViews(const QString &) override { return async::ready(Rows{}); }

private:
    QString m_host;
};

class DbBackupScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        g_answers = &answers;
        previous = SessionFactory::registerCreator(SessionKind::mySqlProtocol, [] { return std::make_unique<TableSession>(); });
        FileReveal::setHandlerForTesting([this](const QString &path) {
            revealed << path;
            return FileReveal::Outcome{true, {}};
        });
    }
    void TearDown() override {
        screen.reset();
        for (auto &p : answers.held) p->finish();
        for (auto &p : answers.heldConnect) p->finish();
        SessionFactory::registerCreator(SessionKind::mySqlProtocol, previous);
        FileReveal::setHandlerForTesting({});
        g_answers = nullptr;
        AppStoresTest::TearDown();
    }
    DbBackupScreen *open() {
        screen = std::make_unique<DbBackupScreen>();
        screen->resize(1280, 860);
        screen->show();
        return screen.get();
    }
    void add(const ConnectionProfile &p) { iotest::wait(stores<ConnectionProvider>().addProfile(p)); }
    template <typename T> T *child(const char *name) { return screen->findChild<T *>(QLatin1String(name)); }
    QList<QPushButton *> rows(const char *name) {
        QList<QPushButton *> out;
        for (auto *b : screen->findChildren<QPushButton *>(QLatin1String(name)))
            if (b->isVisibleTo(screen.get())) out << b;
        return out;
    }
    bool waitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 10000); }

    Answers answers;
    SessionFactory::Creator previous;
    QStringList revealed;
    std::unique_ptr<DbBackupScreen> screen;
};

} // namespace

TEST(DbBackupState, OffersUserDatabasesInCodeUnitOrder) {
    EXPECT_EQ(db_backup::userDatabases({"shop", "MySQL", "SYS", "information_schema", "Performance_Schema", "Zeta", "alpha", "mysql"}),
              (QStringList{"Zeta", "alpha", "shop"}));
}

TEST(DbBackupState, TableFilterStoresEveryTableAsTheEmptySet) {
    const QStringList tables{"a", "b", "c"};
    EXPECT_TRUE(db_backup::appliedTables(tables, {"c", "a", "b"}).isEmpty());
    EXPECT_EQ(db_backup::appliedTables(tables, {"c", "a"}), (QStringList{"c", "a"}));
    EXPECT_EQ(db_backup::tableFilterText({}), "All tables");
    EXPECT_EQ(db_backup::tableFilterText({"c", "a"}), "2 tabel dipilih");
}

TEST(DbBackupState, OutputFolderFallsBackToTmpWithoutHome) {
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/home/someone");
    EXPECT_EQ(db_backup::defaultOutputPath(), "/home/someone/backups");
    qunsetenv("HOME");
    EXPECT_EQ(db_backup::defaultOutputPath(), "/tmp/backups");
    qputenv("HOME", home);
}

TEST(DbBackupState, EngineDecidesTheWriterByItsDialect) {
    const struct {
        const char *engine;
        BackupMethod method;
        Route route;
    } cases[] = {
        {"MySQL", BackupMethod::nativeQuery, Route::native},       {"MariaDB", BackupMethod::nativeQuery, Route::native},
        {"PostgreSQL", BackupMethod::nativeQuery, Route::native},  {"CockroachDB", BackupMethod::nativeQuery, Route::native},
        {"PostgreSQL", BackupMethod::cliTool, Route::cliTool},     {"SQLite", BackupMethod::cliTool, Route::sqlite},
        {"MongoDB", BackupMethod::nativeQuery, Route::mongoDb},    {"Firestore", BackupMethod::nativeQuery, Route::unsupported},
        {"Redis", BackupMethod::nativeQuery, Route::unsupported},
    };
    for (const auto &c : cases) EXPECT_EQ(db_backup::routeFor(profile("x", c.engine), c.method), c.route) << c.engine;
    EXPECT_EQ(db_backup::routeFor(std::nullopt, BackupMethod::nativeQuery), Route::native) << "the writer says what is missing";
}

TEST(DbBackupState, LoadsPreselectTheProfilesDatabaseAndDropStaleLists) {
    DbBackupState s;
    s.chooseConnection(profile("a", "MariaDB", "a.lan", "shop"));
    const int first = s.beginDatabaseLoad();
    ASSERT_TRUE(s.finishDatabaseLoad(first, "a", {"shop", "mysql", "crm"}));
    EXPECT_EQ(s._database, "shop");
    EXPECT_EQ(s._restoreDatabase, "shop");
    EXPECT_EQ(s._databases, s._restoreDatabases);

    s.chooseConnection(profile("b", "MariaDB", "b.lan", "mysql"));
    const int stale = s.beginDatabaseLoad();
    EXPECT_TRUE(s._database.isEmpty()) << "a new load clears both choices";
    const int latest = s.beginDatabaseLoad();
    EXPECT_FALSE(s.finishDatabaseLoad(stale, "b", {"old"})) << "an older load of the same connection is dropped";
    EXPECT_FALSE(s.finishDatabaseLoad(latest, "a", {"other"})) << "a list of another connection is dropped";
    EXPECT_TRUE(s._loadingDatabases);
    ASSERT_TRUE(s.finishDatabaseLoad(latest, "b", {"mysql", "crm"}));
    EXPECT_EQ(s._databases, QStringList{"crm"});
    EXPECT_TRUE(s._database.isEmpty()) << "\"mysql\" is never preselected";
}

TEST(DbBackupState, OpeningOneListClosesTheOthers) {
    DbBackupState s;
    s.toggleDbList();
    s._dbQuery = "sh";
    s.toggleConnList();
    EXPECT_TRUE(s._connListOpen);
    EXPECT_FALSE(s._dbListOpen);
    s.toggleRestoreDbList();
    EXPECT_FALSE(s._connListOpen);
    EXPECT_TRUE(s._restoreDbListOpen);
    s._restoreDbQuery = "x";
    s.toggleRestoreDbList();
    EXPECT_TRUE(s._restoreDbQuery.isEmpty()) << "closing clears its search";
}

TEST_F(DbBackupScreenTest, ConnectionPickerOffersDatabaseProfilesAndFilters) {
    add(profile("pg", "PostgreSQL", "pg.lan"));
    add(ConnectionProfile("jump", "jump", "SSH Only", "jump.lan", 22, "u", ""));
    add(profile("my", "MariaDB", "my.lan"));
    auto *sc = open();
    QTest::mouseClick(child<QPushButton>("connPickerHeader"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return rows("connRow").size() == 2; }));
    EXPECT_TRUE(sc->connSearch()->hasFocus() || !QGuiApplication::focusWindow());
    const QList<QPushButton *> shown = rows("connRow");
    EXPECT_EQ(shown[0]->property("profileId").toString(), "pg") << "the store's order";
    const auto *badge = shown[0]->findChild<QLabel *>("engineBadge");
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->text(), "PostgreSQL");
    sc->connSearch()->setText("MY.L");
    ASSERT_TRUE(waitFor([&] { return rows("connRow").size() == 1; }));
    sc->connSearch()->setText("nothing");
    ASSERT_TRUE(waitFor([&] { return rows("connRow").isEmpty(); }));
    auto *none = sc->findChild<QLabel *>("pickerNoMatch");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "Tidak ada cocok \"nothing\"");
}

TEST_F(DbBackupScreenTest, DatabasePickerSearchesFromSixNamesAndAStaleListIsDropped) {
    answers.names["five.lan"] = {"a1", "a2", "a3", "a4", "a5", "mysql"};
    answers.names["six.lan"] = {"b1", "b2", "b3", "b4", "b5", "b6"};
    auto slow = std::make_shared<QPromise<QStringList>>();
    slow->start();
    answers.held["slow.lan"] = slow;
    const ConnectionProfile five = profile("five", "MariaDB", "five.lan", "a3");
    auto *sc = open();

    sc->chooseConnection(five);
    ASSERT_TRUE(waitFor([&] { return !sc->state()._loadingDatabases; }));
    EXPECT_EQ(sc->state()._database, "a3");
    EXPECT_EQ(sc->state()._restoreDatabase, "a3");
    QTest::mouseClick(child<QPushButton>("dbPickerHeader"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return rows("dbRow").size() == 5; }));
    EXPECT_FALSE(sc->dbSearch()->isVisibleTo(sc)) << "five names need no search";

    sc->chooseConnection(profile("slow", "MariaDB", "slow.lan"));
    sc->chooseConnection(profile("six", "MariaDB", "six.lan"));
    ASSERT_TRUE(waitFor([&] { return sc->state()._databases.size() == 6; }));
    slow->addResult(QStringList{"stale"});
    slow->finish();
    QTest::qWait(50);
    EXPECT_EQ(sc->state()._databases.first(), "b1") << "the slow connection's list came too late";
    ASSERT_TRUE(sc->state()._dbListOpen) << "choosing a connection leaves the database list open";
    ASSERT_TRUE(waitFor([&] { return rows("dbRow").size() == 6; }));
    EXPECT_TRUE(sc->dbSearch()->isVisibleTo(sc)) << "six names get the search field";
    sc->dbSearch()->setText("B6");
    ASSERT_TRUE(waitFor([&] { return rows("dbRow").size() == 1; }));
    QTest::mouseClick(rows("dbRow").first(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return sc->state()._database == "b6"; }));
    EXPECT_TRUE(sc->dbSearch()->text().isEmpty());
    EXPECT_FALSE(sc->state()._dbListOpen);
}

TEST_F(DbBackupScreenTest, TablePickerSelectsAllHiddenNamesAndAppliesFilters) {
    answers.names["db.lan"] = {"shop"};
    auto *sc = open();
    EXPECT_FALSE(child<QPushButton>("tableFilterButton")->isEnabled()) << "no database yet";
    sc->chooseConnection(profile("p", "MariaDB", "db.lan", "shop"));
    ASSERT_TRUE(waitFor([&] { return sc->state()._database == "shop"; }));

    const auto pick = [&](const std::function<void(CardDialog *)> &use) {
        sc->_showTablePicker();
        CardDialog *dialog = nullptr;
        ASSERT_TRUE(waitFor([&] { return (dialog = sc->findChild<CardDialog *>("tablePicker")) != nullptr; }));
        use(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>("dialogConfirm"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !sc->findChild<CardDialog *>("tablePicker"); }));
    };
    const auto filterText = [&] { return sc->findChild<QLabel *>("tableFilterText")->text(); };
    const auto badgeShown = [&] {
        auto *b = sc->findChild<QLabel *>("tableFilterActive");
        return b && b->isVisibleTo(sc);
    };

    pick([&](CardDialog *d) {
        EXPECT_EQ(d->findChild<QLabel *>("tablePickerCount")->text(), "semua");
        d->findChild<QLineEdit *>("tablePickerSearch")->setText("ta");
        QTest::mouseClick(d->findChild<QPushButton *>("tablePickerSelectAll"), Qt::LeftButton);
        EXPECT_EQ(d->findChild<QLabel *>("tablePickerCount")->text(), "4") << "the hidden names are ticked too";
    });
    ASSERT_TRUE(waitFor([&] { return filterText() == "All tables"; }));
    EXPECT_TRUE(sc->state()._selectedTables.isEmpty());
    EXPECT_FALSE(badgeShown());

    pick([&](CardDialog *d) {
        QTest::mouseClick(d->findChild<QPushButton *>("tablePickerSelectAll"), Qt::LeftButton);
        for (auto *box : d->findChildren<QCheckBox *>("tablePickerRow"))
            if (box->text() == "beta") box->setChecked(false);
    });
    ASSERT_TRUE(waitFor([&] { return filterText() == "3 tabel dipilih"; }));
    EXPECT_TRUE(badgeShown());
    EXPECT_EQ(sc->state()._tables, (QStringList{"alpha", "beta", "delta", "gamma"})) << "code-unit order";
}

TEST_F(DbBackupScreenTest, LogShowsLinesAndClearBringsBackTheEmptyState) {
    auto *sc = open();
    auto *clear = child<QPushButton>("dbBackupClearLog");
    EXPECT_FALSE(clear->isVisibleTo(sc));
    sc->_loadTablesForBackup();
    ASSERT_EQ(sc->state()._logs.size(), 1);
    EXPECT_EQ(sc->state()._logs[0].type, db_backup::LogType::warn);
    EXPECT_TRUE(sc->logView()->toPlainText().contains(
        QRegularExpression(R"(^\[\d\d:\d\d:\d\d\] Pilih koneksi & database dulu$)")));
    EXPECT_TRUE(clear->isVisibleTo(sc));
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_TRUE(sc->state()._logs.isEmpty());
    EXPECT_FALSE(clear->isVisibleTo(sc));
    EXPECT_TRUE(child<QWidget>("dbBackupLogEmpty")->isVisibleTo(sc));
}

TEST_F(DbBackupScreenTest, UnsupportedEnginesAndMissingWritersOnlyLog) {
    auto *sc = open();
    sc->chooseConnection(profile("r", "Redis", "db.lan"));
    iotest::wait(sc->_runBackup());
    ASSERT_GE(sc->state()._logs.size(), 3);
    EXPECT_EQ(sc->state()._logs[1].message, "❌ Engine \"Redis\" belum didukung untuk backup/restore.");
    EXPECT_EQ(sc->state()._logs[2].message, "   Saat ini: MySQL/MariaDB, PostgreSQL, MongoDB, SQLite.");
    EXPECT_FALSE(sc->state()._backupRunning);
}

TEST_F(DbBackupScreenTest, ClosingWithARunningBackupAsksAndADiscardCancelsIt) {
    auto connecting = std::make_shared<QPromise<void>>();
    connecting->start();
    answers.heldConnect["hold.lan"] = connecting;
    QTemporaryDir out;
    auto *sc = open();
    sc->chooseConnection(profile("h", "MariaDB", "hold.lan", "shop"));
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return std::optional<QString>(out.path()); });
    iotest::wait(sc->_browseOutputFolder());
    FilePicker::setAnswerForTesting({});
    EXPECT_FALSE(sc->hasUnsavedChanges());
    const QFuture<void> run = sc->_runBackup();
    ASSERT_TRUE(sc->hasUnsavedChanges());
    EXPECT_EQ(Unsaved::holders(sc).size(), 1);
    EXPECT_EQ(sc->unsavedSummary(), "Backup of shop is running");
    EXPECT_TRUE(child<QPushButton>("cancelBackup")->isVisibleTo(sc));
    Unsaved::discardAll(Unsaved::holders(sc));
    connecting->finish();
    ASSERT_TRUE(async::waitFor(run, 10000));
    EXPECT_FALSE(sc->hasUnsavedChanges());
    ASSERT_FALSE(sc->state()._logs.isEmpty());
    EXPECT_EQ(sc->state()._logs.last().message, "❌ Error: Cancelled by the user");
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "a cancelled run leaves no file";
    EXPECT_TRUE(revealed.isEmpty());
    EXPECT_FALSE(child<QWidget>("dbBackupProgress")->isVisibleTo(sc));
}

// --- against the servers ---

struct Live {
    const char *engine;
    bool namedProfile; // PostgreSQL: a profile that names its database (schema "sales" chosen)
    bool compress;
};

class DbBackupLiveTest : public testenv::AppStoresTest, public ::testing::WithParamInterface<Live> {};

TEST_P(DbBackupLiveTest, BacksUpFromTheScreenAndTheFileRestores) {
    const Live live = GetParam();
    IO_SCRATCH(db, live.engine);
    const bool pg = db->engine == "PostgreSQL";
    QString chosen = db->database;
    ConnectionProfile p = db->profile;
    if (pg) {
        db->exec("CREATE SCHEMA sales");
        db->exec("CREATE TABLE sales.orders (id serial PRIMARY KEY, note text)");
        db->exec("INSERT INTO sales.orders (note) VALUES ('it''s'), (NULL)");
        db->exec("CREATE TABLE sales.extra (id int PRIMARY KEY)");
        if (live.namedProfile) {
            chosen = "sales";
        } else {
            p.dbName.reset();
            chosen = db->pgDatabase;
        }
    } else {
        db->exec("CREATE TABLE orders (id int PRIMARY KEY, note text)");
        db->exec("INSERT INTO orders VALUES (1, 'it''s'), (2, NULL)");
        db->exec("CREATE TABLE extra (id int PRIMARY KEY)");
    }
    iotest::wait(stores<ConnectionProvider>().addProfile(p));
    QStringList revealed;
    FileReveal::setHandlerForTesting([&](const QString &path) {
        revealed << path;
        return FileReveal::Outcome{true, {}};
    });
    QTemporaryDir out;
    {
        DbBackupScreen screen;
        screen.resize(1280, 860);
        screen.show();
        screen.chooseConnection(p);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.state()._loadingDatabases; }, 20000));
        ASSERT_TRUE(screen.state()._databases.contains(chosen)) << screen.state()._databases.join(",");
        screen.chooseDatabase(chosen);
        iotest::wait(screen._loadTablesForBackup());
        const QString expected = pg && !live.namedProfile ? "sales.orders" : "orders";
        const QString other = pg && !live.namedProfile ? "sales.extra" : "extra";
        ASSERT_EQ(screen.state()._tables, (QStringList{other, expected})) << "the names the writer dumps";
        // A filter of one table, ticked in the picker, dumps that table only.
        screen._showTablePicker();
        CardDialog *dialog = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = screen.findChild<CardDialog *>("tablePicker")) != nullptr; }, 5000));
        for (auto *box : dialog->findChildren<QCheckBox *>("tablePickerRow"))
            if (box->text() == expected) box->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton *>("dialogConfirm"), Qt::LeftButton);
        ASSERT_EQ(screen.state()._selectedTables, QStringList{expected});
        // The folder is chosen as Browse chooses it.
        FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return std::optional<QString>(out.path()); });
        iotest::wait(screen._browseOutputFolder());
        FilePicker::setAnswerForTesting({});
        ASSERT_EQ(screen.state()._outputDir, out.path());
        if (live.compress) QTest::mouseClick(screen.findChild<QPushButton *>("optionChipGz"), Qt::LeftButton);
        auto *run = screen.findChild<QPushButton *>("runBackup");
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_TRUE(screen.state()._backupRunning);
        EXPECT_FALSE(run->isEnabled());
        EXPECT_TRUE(screen.hasUnsavedChanges()) << "a running backup is work a close asks about";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.state()._backupRunning; }, 60000));
        QStringList messages;
        for (const auto &e : screen.state()._logs) messages << e.message;
        EXPECT_TRUE(messages.contains("🎯 Filter tabel aktif: 1 dari 2 tabel")) << messages.join("\n");
        EXPECT_TRUE(messages.contains("✅ Selesai! 1 tabel di-export, semua terverifikasi lengkap")) << messages.join("\n");
        if (!p.password.isEmpty()) {
            for (const QString &m : messages) EXPECT_FALSE(m.contains(p.password)) << m;
        }
        if (qEnvironmentVariableIsSet("WF_SCREENSHOT")) {
            shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
                QTest::qWait(300);
                shotfolder::save(screen, QStringLiteral("%1-%2-").arg(live.engine, live.compress ? "gz" : "sql") + suffix);
            });
        }
    }
    ASSERT_EQ(revealed.size(), 1);
    const QString file = revealed.first();
    EXPECT_TRUE(file.startsWith(out.path() + "/"));
    EXPECT_EQ(file.endsWith(".sql.gz"), live.compress);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 1) << "no partial file is left";
    if (live.compress) {
        EXPECT_EQ(ProcessRunner::runSync("gzip", {"-t", file}, {.timeoutMs = 30000}).exitCode, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DbBackupLiveTest,
                         ::testing::Values(Live{"MariaDB", false, false}, Live{"MariaDB", false, true},
                                           Live{"PostgreSQL", false, false}, Live{"PostgreSQL", true, true}),
                         [](const auto &info) {
                             return std::string(info.param.engine) + (info.param.namedProfile ? "Named" : "BrowseAll") +
                                    (info.param.compress ? "Gz" : "Sql");
                         });

// With WF_SCREENSHOT set, the Backup tab with a chosen connection, an open database list and
// a finished log is saved in both themes.
TEST_F(DbBackupScreenTest, LooksAreSavedForAPersonToCompare) {
    if (qEnvironmentVariable("WF_SCREENSHOT").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    answers.names["db.lan"] = {"crm", "shop", "warehouse"};
    add(profile("p", "MariaDB", "db.lan", "shop"));
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        auto *sc = open();
        sc->chooseConnection(profile("p", "MariaDB", "db.lan", "shop"));
        ASSERT_TRUE(waitFor([&] { return sc->state()._database == "shop"; }));
        QTest::qWait(300);
        shotfolder::save(*sc, "form-" + suffix);
        QTest::mouseClick(child<QPushButton>("dbPickerHeader"), Qt::LeftButton);
        QTest::qWait(300);
        shotfolder::save(*sc, "dblist-" + suffix);
    });
}

// --- the Restore tab ---

namespace {

QString sqliteFile(const QString &path, int rows) {
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr);
    for (int i = 0; i < rows; ++i) sqlite3_exec(db, "INSERT INTO t DEFAULT VALUES", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

int sqliteRows(const QString &path) {
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt *st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM t", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

} // namespace

TEST_F(DbBackupScreenTest, RestoreTabSharesThePickerAndGuardsItsRun) {
    auto *sc = open();
    auto *picker = child<QWidget>("connPicker");
    sc->tabs()->setCurrentIndex(1);
    EXPECT_TRUE(child<QWidget>("dbRestoreForm")->isAncestorOf(picker)) << "the one connection picker moves with the tab";
    EXPECT_TRUE(child<QWidget>("restoreWarning")->isVisibleTo(sc));
    iotest::wait(sc->_runRestore());
    ASSERT_EQ(sc->state()._logs.size(), 1);
    EXPECT_EQ(sc->state()._logs[0].message, "Lengkapi: koneksi, file, dan nama database target");
    EXPECT_EQ(sc->state()._logs[0].type, db_backup::LogType::error);

    // The file dialog: six extensions; a cancel changes nothing.
    std::optional<FilePicker::Request> asked;
    std::optional<QStringList> answer = QStringList{"/tmp/x.sql.gz"};
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) {
        asked = r;
        return answer;
    });
    iotest::wait(sc->_browseRestoreFile());
    answer.reset();
    iotest::wait(sc->_browseRestoreFile());
    FilePicker::setRequestAnswerForTesting({});
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->title, "Choose a backup file to restore");
    for (const char *ext : {"*.sql", "*.gz", "*.dump", "*.json", "*.sqlite", "*.db"}) EXPECT_TRUE(asked->options.filter.contains(ext)) << ext;
    EXPECT_EQ(sc->state()._restoreFile, "/tmp/x.sql.gz");

    // Exactly one error mode is chosen.
    // The cards are drawn again on every change: the shown one is the current one.
    const auto card = [&](const char *name) {
        QCoreApplication::processEvents(); // new children of a shown widget show on the next turn
        const QList<QPushButton *> shown = rows(name);
        return shown.size() == 1 ? shown.first() : nullptr;
    };
    ASSERT_TRUE(card("restoreStopMode"));
    QTest::mouseClick(card("restoreStopMode"), Qt::LeftButton);
    EXPECT_TRUE(sc->state()._stopOnError);
    ASSERT_TRUE(card("restoreStopMode") && card("restoreSkipMode"));
    EXPECT_TRUE(card("restoreStopMode")->property("selected").toBool());
    EXPECT_FALSE(card("restoreSkipMode")->property("selected").toBool());
    QTest::mouseClick(card("restoreSkipMode"), Qt::LeftButton);
    EXPECT_FALSE(sc->state()._stopOnError);
    EXPECT_TRUE(card("restoreSkipMode")->property("selected").toBool());
    sc->tabs()->setCurrentIndex(0);
    EXPECT_TRUE(child<QWidget>("dbBackupForm")->isAncestorOf(picker));
}

TEST_F(DbBackupScreenTest, SqliteBackupAndRestoreFromTheScreenAndAFileInUseIsRefused) {
    QTemporaryDir dir;
    const QString live = sqliteFile(dir.filePath("app.db"), 4);
    const ConnectionProfile p("s", "local", "SQLite", live, 0, "", "");
    add(p);
    auto *sc = open();
    sc->chooseConnection(p);
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return std::optional<QString>(dir.filePath("out")); });
    iotest::wait(sc->_browseOutputFolder());
    FilePicker::setAnswerForTesting({});
    iotest::wait(sc->_runBackup());
    ASSERT_EQ(revealed.size(), 1) << sc->logView()->toPlainText().toStdString();
    const QString copy = revealed.first();
    EXPECT_TRUE(copy.endsWith(".sqlite"));

    sqliteFile(dir.filePath("other.db"), 0);
    sc->tabs()->setCurrentIndex(1);
    sc->chooseRestoreDatabase("main");
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return std::optional<QString>(copy); });
    iotest::wait(sc->_browseRestoreFile());
    FilePicker::setAnswerForTesting({});
    // An open tab of the file refuses the restore.
    stores<ActiveSessionProvider>().addSession(p, std::make_shared<StubSession>(SqlDialect::sqlite));
    iotest::wait(sc->_runRestore());
    EXPECT_EQ(sc->state()._logs.last().message, AppStrings::of("dbbackup_sqlite_in_use").arg(live));
    iotest::wait(stores<ActiveSessionProvider>().removeSession(p.id));

    // Another target gets the copy.
    const ConnectionProfile other("o", "other", "SQLite", dir.filePath("other.db"), 0, "", "");
    sc->chooseConnection(other);
    sc->chooseRestoreDatabase("main");
    iotest::wait(sc->_runRestore());
    EXPECT_EQ(sc->state()._logs.last().message, "✅ Restore berhasil! Database SQLite dipulihkan ke " + other.host);
    EXPECT_EQ(sqliteRows(other.host), 4);
    EXPECT_FALSE(sc->state()._restoreRunning);
}

TEST_F(DbBackupScreenTest, ClosingWithARunningRestoreAsksAndADiscardCancelsIt) {
    auto connecting = std::make_shared<QPromise<void>>();
    connecting->start();
    answers.heldConnect["hold.lan"] = connecting;
    QTemporaryDir dir;
    QFile file(dir.filePath("d.sql"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SELECT 1;\nSELECT 2;\n");
    file.close();
    auto *sc = open();
    sc->tabs()->setCurrentIndex(1);
    sc->chooseConnection(profile("h", "MariaDB", "hold.lan", "shop"));
    sc->chooseRestoreDatabase("shop");
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return std::optional<QString>(file.fileName()); });
    iotest::wait(sc->_browseRestoreFile());
    FilePicker::setAnswerForTesting({});
    const QFuture<void> run = sc->_runRestore();
    ASSERT_TRUE(sc->hasUnsavedChanges());
    EXPECT_EQ(sc->unsavedSummary(), "Restore into shop is running");
    EXPECT_TRUE(child<QPushButton>("cancelRestore")->isVisibleTo(sc));
    EXPECT_FALSE(child<QPushButton>("runRestore")->isEnabled());
    Unsaved::discardAll(Unsaved::holders(sc));
    connecting->finish();
    ASSERT_TRUE(async::waitFor(run, 10000));
    EXPECT_FALSE(sc->hasUnsavedChanges());
    EXPECT_EQ(sc->state()._logs.last().message, "❌ Error: Cancelled by the user");
    EXPECT_TRUE(child<QPushButton>("runRestore")->isEnabled());
}

// With WF_SCREENSHOT set, the Restore tab with a chosen target, a file and a finished log.
TEST_F(DbBackupScreenTest, RestoreLooksAreSavedForAPersonToCompare) {
    if (qEnvironmentVariable("WF_SCREENSHOT").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    answers.names["db.lan"] = {"crm", "shop", "warehouse"};
    add(profile("p", "MariaDB", "db.lan", "shop"));
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        auto *sc = open();
        sc->tabs()->setCurrentIndex(1);
        sc->chooseConnection(profile("p", "MariaDB", "db.lan", "shop"));
        ASSERT_TRUE(waitFor([&] { return sc->state()._restoreDatabase == "shop"; }));
        FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) {
            return std::optional<QString>("/home/me/backups/shop_2026-03-05_14-07.sql.gz");
        });
        iotest::wait(sc->_browseRestoreFile());
        FilePicker::setAnswerForTesting({});
        sc->_log(native_backup::logRule());
        sc->_log("⬇️ Restore Native (tanpa mysql CLI)");
        sc->_log("  ⚠ Skip: INSERT INTO `items` VALUES (3, 'x')", db_backup::LogType::warn);
        sc->_log("✅ Verifikasi OK — 2 tabel, jumlah baris cocok.", db_backup::LogType::success);
        QTest::qWait(300);
        shotfolder::save(*sc, "restore-" + suffix);
        QTest::mouseClick(child<QPushButton>("restoreDbPickerHeader"), Qt::LeftButton);
        QTest::qWait(300);
        shotfolder::save(*sc, "restore-dblist-" + suffix);
    });
}

} // namespace db_backup_screen_test
