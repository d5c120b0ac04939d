#include "presentation/screens/table_transfer/table_transfer_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "domain/services/db/base_session.h"
#include "presentation/screens/table_transfer/searchable_string_field.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/searchable_connection_picker.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"
#include "support/sql_engines.h"

namespace table_transfer_screen_test {

namespace {

using testawait::spinUntil;

ConnectionProfile profileOf(const char *id, const char *alias, const char *engine) {
    return ConnectionProfile(id, alias, engine, "127.0.0.1", 1, "u", "");
}

// The screen with a pool of its own whose idle time moves only by hand.
struct Harness {
    std::shared_ptr<testenv::ManualPoolTimers> timers = std::make_shared<testenv::ManualPoolTimers>();
    SessionPool pool{{}, timers};
    QList<ConnectionProfile> profiles;
    std::unique_ptr<TableTransferScreen> screen;

    void open(std::shared_ptr<BaseSession> source, const QString &engine, const QString &database, const QString &table) {
        screen = std::make_unique<TableTransferScreen>(std::move(source), engine, database, table, true, &pool,
                                                       [this] { return profiles; });
        screen->resize(1280, 860);
        screen->show();
    }
    ~Harness() {
        screen.reset();
        testawait::await(pool.disposeAll());
    }
    bool waitForDatabases() const {
        return spinUntil([this] { return !screen->loadingDatabases(); }, 30000);
    }
    ToggleSwitch *toggle(const QString &label) const {
        for (ToggleSwitch *t : screen->findChildren<ToggleSwitch *>())
            if (t->property("optionLabel").toString() == label) return t;
        return nullptr;
    }
    QList<QWidget *> modeRows() const { return screen->findChildren<QWidget *>("transferModeRow"); }
    QPushButton *runButton() const { return screen->findChild<QPushButton *>("transferRunButton"); }
};

TEST(TableTransferScreen, OffersSqlTargetsWithTheDefaultOptionsAndTheirEnableRules) {
    Harness h;
    h.profiles = {profileOf("a", "lite", "SQLite"), profileOf("b", "pg", "PostgreSQL"), profileOf("c", "mongo", "MongoDB"),
                  profileOf("d", "maria", "MariaDB"), profileOf("e", "roach", "CockroachDB"), profileOf("f", "my", "MySQL")};
    h.open(nullptr, "PostgreSQL", "shop", "public.orders");
    QStringList offered;
    for (const auto &p : h.screen->findChild<SearchableConnDropdown *>("transferConnPicker")->profiles()) offered << p.alias;
    EXPECT_EQ(offered, (QStringList{"pg", "maria", "roach", "my"}));

    EXPECT_EQ(h.screen->findChild<QLineEdit *>("transferTableField")->text(), "orders");
    EXPECT_EQ(TableTransferScreen::bareTableName("orders"), "orders");
    EXPECT_EQ(TableTransferScreen::bareTableName(".hidden"), ".hidden");
    EXPECT_EQ(TableTransferScreen::bareTableName("a.b.c"), "b.c");
    const auto &o = h.screen->options();
    EXPECT_TRUE(o.createTable && o.copyData && o.stopOnError && !o.useTransaction);
    EXPECT_EQ(o.mode, transfer_sql::CopyMode::insert);
    EXPECT_EQ(h.screen->findChild<QLineEdit *>("transferBatchField")->text(), "500");
    EXPECT_EQ(h.screen->findChild<QLineEdit *>("transferLimitField")->text(), "");
    EXPECT_FALSE(h.runButton()->isEnabled()) << "no target chosen";
    EXPECT_FALSE(h.screen->findChild<QWidget *>("transferProgressBar")->isVisibleTo(h.screen.get()));
    EXPECT_FALSE(h.screen->findChild<QWidget *>("transferLogCard")->isVisibleTo(h.screen.get()));
    auto *db = h.screen->findChild<SearchableStringField *>("transferDbPicker");
    EXPECT_EQ(db->shownText(), "Pilih koneksi dulu");
    EXPECT_FALSE(db->isOpenable());

    // Copy off greys the modes and keeps the choice; on again enables the same choice.
    QTest::mouseClick(h.modeRows()[1], Qt::LeftButton);
    EXPECT_EQ(h.screen->options().mode, transfer_sql::CopyMode::upsert);
    h.toggle("Salin data baris")->click();
    EXPECT_FALSE(h.screen->options().copyData);
    for (QWidget *row : h.modeRows()) EXPECT_FALSE(row->isEnabled());
    QTest::mouseClick(h.modeRows()[2], Qt::LeftButton);
    EXPECT_EQ(h.screen->options().mode, transfer_sql::CopyMode::upsert) << "a greyed row does not react";
    EXPECT_TRUE(h.modeRows()[1]->property("chosen").toBool());
    h.toggle("Salin data baris")->click();
    for (QWidget *row : h.modeRows()) EXPECT_TRUE(row->isEnabled());
    EXPECT_TRUE(h.modeRows()[1]->property("chosen").toBool());

    h.screen->startRun();
    EXPECT_EQ(FloatingMessage::current(h.screen.get()), "Pilih koneksi & database target dulu.");
}

TEST(TableTransferScreen, TheTextPicker) {
    const QStringList items{"prod_db", "Prod", "staging", "analytics"};
    struct Case {
        const char *query;
        QStringList listed;
    };
    for (const Case &c : {Case{"", items}, Case{"   ", items}, Case{"PROD", {"prod_db", "Prod"}}, Case{" ana ", {"analytics"}},
                          Case{"zzz", {}}})
        EXPECT_EQ(stringpick::filter(items, c.query), c.listed) << c.query;
    EXPECT_EQ(stringpick::noMatchText("  Foo Bar "), "Tidak ada yang cocok \"Foo Bar\"");
    EXPECT_EQ(stringpick::noMatchText(""), "Tidak ada yang cocok \"\"");

    QWidget window;
    window.resize(1280, 860);
    window.show();
    QStringList chosen;
    auto *field = new SearchableStringField("Pilih Database / Schema", [&chosen](const QString &v) { chosen << v; }, &window);
    field->setState(QString("Prod"), items, "Pilih database…", false);
    EXPECT_EQ(field->open(), nullptr) << "a disabled field does not open";
    field->setState(QString("Prod"), items, "Pilih database…", true);
    StringSearchDialog *dialog = field->open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->panel()->width(), 480);
    EXPECT_TRUE(spinUntil([dialog] { return dialog->searchField()->hasFocus(); }, 2000));
    QTest::keyClicks(dialog->searchField(), "prod");
    EXPECT_EQ(dialog->listed(), (QStringList{"prod_db", "Prod"}));
    EXPECT_EQ(dialog->countLabel()->text(), "4") << "the count is of all items";
    EXPECT_EQ(dialog->markedRow(), 1) << "the selected row stays marked while filtered";
    QTest::keyClick(dialog->searchField(), Qt::Key_Return);
    EXPECT_TRUE(chosen.isEmpty()) << "Enter picks nothing";
    QTest::keyClicks(dialog->searchField(), "xyz");
    EXPECT_EQ(dialog->emptyText(), "Tidak ada yang cocok \"prodxyz\"");
    dialog->dismiss();
    EXPECT_TRUE(chosen.isEmpty());
    dialog = field->open();
    ASSERT_NE(dialog, nullptr);
    dialog->choose(2);
    EXPECT_EQ(chosen, QStringList{"staging"});
}

TEST(TableTransferScreen, ConnectionChoicesHoldOneLease) {
    WF_OPEN_ENGINE(maria, "mariadb");
    Harness h;
    ConnectionProfile a = *maria->profile;
    a.id = "target-a";
    ConnectionProfile b = a;
    b.id = "target-b";
    b.alias = "second";
    ConnectionProfile dead = a;
    dead.id = "target-dead";
    dead.port = 1;
    h.profiles = {a, b, dead};
    h.open(maria->session, "MariaDB", maria->database, "items");

    h.screen->selectTarget(a);
    EXPECT_EQ(h.screen->findChild<SearchableStringField *>("transferDbPicker")->shownText(), "Memuat…");
    ASSERT_TRUE(h.waitForDatabases());
    EXPECT_EQ(h.screen->targetDatabase(), maria->database) << "the source's database name is preselected";
    EXPECT_TRUE(h.runButton()->isEnabled());
    h.screen->selectTarget(a);
    ASSERT_TRUE(h.waitForDatabases());
    EXPECT_EQ(h.pool.holderCount(a.id), 1) << "the same connection twice";

    // Two quick choices: the later wins, the earlier gives its lease back.
    h.screen->selectTarget(a);
    h.screen->selectTarget(b);
    ASSERT_TRUE(h.waitForDatabases());
    ASSERT_TRUE(spinUntil([&] { return !h.pool.isConnecting(a.id) && !h.pool.isConnecting(b.id); }, 30000));
    QTest::qWait(50);
    EXPECT_EQ(h.pool.holderCount(a.id).value_or(0), 0);
    EXPECT_EQ(h.pool.holderCount(b.id), 1);
    EXPECT_EQ(h.screen->targetProfile()->id, b.id);

    h.screen->selectTarget(dead);
    ASSERT_TRUE(h.waitForDatabases());
    EXPECT_TRUE(FloatingMessage::current(h.screen.get()).startsWith("Gagal membuka koneksi target: "));
    EXPECT_EQ(h.screen->targetProfile()->id, dead.id);
    EXPECT_EQ(h.pool.holderCount(b.id), 0);
    EXPECT_FALSE(h.runButton()->isEnabled());

    h.screen->selectTarget(b);
    h.screen.reset(); // closed while the connection is still opening
    ASSERT_TRUE(spinUntil([&] { return !h.pool.isConnecting(b.id); }, 30000));
    QTest::qWait(50);
    EXPECT_EQ(h.pool.holderCount(b.id).value_or(0), 0) << "a choice that ends after the close gives its lease back";
    {
        Harness other;
        other.profiles = {a};
        other.open(maria->session, "MariaDB", "no_such_database", "items");
        other.screen->selectTarget(a);
        ASSERT_TRUE(other.waitForDatabases());
        ASSERT_FALSE(other.screen->targetDatabases().isEmpty());
        EXPECT_EQ(other.screen->targetDatabase(), other.screen->targetDatabases().first()) << "else the first is preselected";
    }
    testenv::closeEngine(*maria);
}

TEST(TableTransferScreen, ARunShowsProgressAndLogAndOutlivesTheScreen) {
    WF_OPEN_ENGINE(maria, "mariadb");
    WF_OPEN_ENGINE(lite, "sqlite");
    lite->exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, qty INT)");
    lite->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
               "INSERT INTO items SELECT i, 'item ' || i, i FROM n");
    ConnectionProfile target = *maria->profile;
    target.id = "target-run";
    target.alias = "staging-maria";

    const auto runOnce = [&](Harness &h) {
        h.profiles = {target};
        h.open(lite->session, "SQLite", "scratch.db", "items");
        h.screen->selectTarget(target);
        EXPECT_TRUE(h.waitForDatabases());
        h.screen->selectDatabase(maria->database);
        h.runButton()->click();
        EXPECT_TRUE(spinUntil([&] { return h.screen->running() && h.screen->currentRun() && h.screen->currentRun()->running(); }, 10000));
        // While running nothing of the options reacts.
        EXPECT_FALSE(h.runButton()->isEnabled());
        EXPECT_FALSE(h.toggle("Salin data baris")->isEnabled());
        EXPECT_FALSE(h.screen->findChild<QLineEdit *>("transferTableField")->isEnabled());
        EXPECT_TRUE(h.screen->findChild<QWidget *>("transferProgressBar")->isVisibleTo(h.screen.get()));
        EXPECT_TRUE(spinUntil([&] { return !h.screen->running(); }, 120000));
    };
    {
        Harness h;
        runOnce(h);
        EXPECT_EQ(h.screen->findChild<QLabel *>("transferProgressText")->text(), "3000 / 3000");
        EXPECT_EQ(h.screen->findChild<QProgressBar *>("transferProgressBar")->value(), 1000);
        auto *log = h.screen->findChild<QListWidget *>("transferLog");
        ASSERT_GT(log->count(), 0);
        EXPECT_EQ(log->item(log->count() - 1)->text(), "✅ Selesai. 3000 baris tersalin.");
        EXPECT_EQ(log->item(log->count() - 1)->foreground().color(), QColor(0x10, 0xB9, 0x81));
        EXPECT_EQ(FloatingMessage::current(h.screen.get()), "Transfer selesai: 3000 baris.");
        EXPECT_TRUE(h.runButton()->isEnabled());
        EXPECT_TRUE(h.toggle("Salin data baris")->isEnabled()) << "after the run every control is enabled again";
        EXPECT_EQ(maria->value("SELECT COUNT(*) FROM " + maria->table("items")), "3000");
    }
    maria->exec("DROP TABLE " + maria->table("items"));
    {
        SCOPED_TRACE("closing the screen during a run");
        Harness h;
        h.profiles = {target};
        h.open(lite->session, "SQLite", "scratch.db", "items");
        h.screen->selectTarget(target);
        ASSERT_TRUE(h.waitForDatabases());
        h.screen->selectDatabase(maria->database);
        h.screen->findChild<QLineEdit *>("transferBatchField")->setText("25");
        h.screen->startRun();
        ASSERT_TRUE(spinUntil([&] { return h.screen->currentRun() && h.screen->currentRun()->copied() > 0; }, 30000));
        QPointer<TableTransferRun> run = h.screen->currentRun();
        h.screen.reset();
        h.timers->advance(SessionPool::idleTimeout * 2);
        EXPECT_EQ(h.pool.holderCount(target.id), 1) << "the run keeps the session";
        ASSERT_TRUE(spinUntil([&] { return run.isNull(); }, 120000));
        EXPECT_EQ(h.pool.holderCount(target.id), 0);
        EXPECT_EQ(maria->value("SELECT COUNT(*) FROM " + maria->table("items")), "3000") << "the run went on to its end";
    }
    testenv::closeEngine(*lite);
    testenv::closeEngine(*maria);
}

// A PostgreSQL truncate that would also empty referencing tables asks first, naming them.
TEST(TableTransferScreen, TheCascadeQuestionNamesTheTablesAndNoStartsNothing) {
    WF_OPEN_ENGINE(maria, "mariadb");
    WF_OPEN_ENGINE(pg, "postgres");
    maria->exec("CREATE TABLE " + maria->table("parent") + " (id INT PRIMARY KEY)");
    maria->exec("INSERT INTO " + maria->table("parent") + " VALUES (1), (2)");
    pg->exec("CREATE TABLE " + pg->table("parent") + " (id INT PRIMARY KEY)");
    pg->exec("INSERT INTO " + pg->table("parent") + " VALUES (7)");
    pg->exec("CREATE TABLE " + pg->table("child") + " (id INT PRIMARY KEY, parent_id INT REFERENCES " + pg->table("parent") + ")");
    pg->exec("INSERT INTO " + pg->table("child") + " VALUES (1, 7)");
    ConnectionProfile target = *pg->profile;
    target.id = "cascade-pg";
    Harness h;
    h.profiles = {target};
    h.open(maria->session, "MariaDB", maria->database, "parent");
    h.screen->selectTarget(target);
    ASSERT_TRUE(h.waitForDatabases());
    h.screen->selectDatabase(pg->database);
    QTest::mouseClick(h.modeRows()[2], Qt::LeftButton);
    h.screen->startRun();
    QWidget *dialog = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (dialog = h.screen->window()->findChild<QWidget *>("transferCascadeDialog")) != nullptr; }, 10000));
    QStringList texts;
    for (QLabel *l : dialog->findChildren<QLabel *>()) texts << l->text();
    EXPECT_TRUE(texts.join("\n").contains(pg->database + ".child")) << texts.join("\n").toStdString();
    dialog->findChild<QPushButton *>("transferCascadeNo")->click();
    ASSERT_TRUE(spinUntil([&] { return !h.screen->running(); }, 10000));
    EXPECT_EQ(h.screen->findChild<QListWidget *>("transferLog")->count(), 0) << "no run started";
    EXPECT_EQ(pg->value("SELECT COUNT(*) FROM " + pg->table("child")), "1");
    EXPECT_EQ(pg->value("SELECT COUNT(*) FROM " + pg->table("parent")), "1");
    testenv::closeEngine(*pg);
    testenv::closeEngine(*maria);
}

// A finished run in both looks (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST(TableTransferScreen, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    WF_OPEN_ENGINE(maria, "mariadb");
    WF_OPEN_ENGINE(pg, "postgres");
    maria->exec("CREATE TABLE " + maria->table("orders") + " (id INT PRIMARY KEY, name VARCHAR(40), total DECIMAL(10,2))");
    maria->exec("INSERT INTO " + maria->table("orders") + " VALUES (1, 'a', 1.5), (2, 'b', 2.5), (3, 'c', 3.5)");
    ConnectionProfile target = *pg->profile;
    target.id = "shot-pg";
    target.alias = "analytics-pg";
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        Harness h;
        h.profiles = {target};
        h.open(maria->session, "MariaDB", maria->database, "orders");
        h.screen->selectTarget(target);
        ASSERT_TRUE(h.waitForDatabases());
        h.screen->selectDatabase(pg->database);
        h.screen->startRun();
        ASSERT_TRUE(spinUntil([&] { return h.screen->running(); }, 5000));
        ASSERT_TRUE(spinUntil([&] { return !h.screen->running(); }, 60000));
        QTest::qWait(100);
        shotfolder::save(*h.screen, "transfer-" + suffix);
        auto *scroll = h.screen->findChild<QScrollArea *>("transferScroll");
        ASSERT_NE(scroll, nullptr);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(50);
        shotfolder::save(*h.screen, "transfer-log-" + suffix);
        pg->exec("DROP TABLE " + pg->table("orders"));
    });
    testenv::closeEngine(*pg);
    testenv::closeEngine(*maria);
}

} // namespace

} // namespace table_transfer_screen_test
