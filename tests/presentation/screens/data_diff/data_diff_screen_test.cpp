// The data compare screen and its sync dialog against the harness's MariaDB, PostgreSQL and
// SQLite files: listings, comparisons, the CSV, and syncs run on the compared target table.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_pool.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/data_diff/data_diff_screen.h"
#include "presentation/screens/data_diff/data_sync_dialog.h"
#include "presentation/screens/explorer/explorer_tools.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/searchable_dropdown.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/screenshot_folder.h"
#include "support/sql_engines.h"
#include "support/stub_session.h"

namespace data_diff_screen_test {

namespace {

using testawait::await;

bool waitFor(const std::function<bool()> &done, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void settleShot() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

int unusedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

// Two tables of nine columns: 1 the same, 2 and 5 different (2's note null on the source),
// 3 only in the source with a hostile text, a row without a key only in the source, 4 only
// in the target. "full_a" and "full_b" hold exactly 500 rows each.
void makeRowTables(const testenv::SqlEngine &e) {
    const QString cols = " (id INT NULL UNIQUE, name VARCHAR(40), note VARCHAR(60), qty INT, c4 INT, c5 INT, c6 INT, c7 INT, c8 INT)";
    for (const char *t : {"src_rows", "tgt_rows", "full_a", "full_b"}) e.exec("CREATE TABLE " + e.table(t) + cols);
    const QString tail = ", 0, 0, 0, 0, 0)";
    auto insert = [&](const char *table, const QStringList &rows) {
        e.exec("INSERT INTO " + e.table(table) + " VALUES (" + rows.join(tail + ", (") + tail);
    };
    insert("src_rows", {"1, 'same', 'plain', 1", "2, 'alpha', NULL, 2", "3, 'semi', 'a;b--c\nd''e', 3", "5, 'beta', 'x', 1",
                        "NULL, 'nokey', 'n', 0"});
    insert("tgt_rows", {"1, 'same', 'plain', 1", "2, 'alpha', 'was', 2", "4, 'gone', 't', 4", "5, 'beta', 'x', 2"});
    QStringList many;
    for (int i = 1; i <= 500; ++i) many << QString::number(i) + ", 'r', 'n', " + QString::number(i);
    insert("full_a", many);
    insert("full_b", many);
}

class DataDiffScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        await(stores<ConnectionProvider>().load());
        window = std::make_unique<QWidget>();
        window->resize(1280, 860);
    }
    void TearDown() override {
        screen = nullptr;
        window.reset();
        if (pool) await(pool->disposeAll());
        for (auto &e : engines) testenv::closeEngine(*e);
        AppStoresTest::TearDown();
    }
    ConnectionProfile save(ConnectionProfile p, const QString &id) {
        p.id = id;
        await(stores<ConnectionProvider>().addProfile(p));
        return p;
    }
    DataDiffScreen *open(std::optional<ConnectionProfile> profile = std::nullopt, std::optional<QString> db = std::nullopt) {
        screen = new DataDiffScreen(std::move(profile), std::move(db), pool.get(), {}, window.get());
        screen->setGeometry(window->rect());
        screen->show();
        window->show();
        return screen;
    }
    // Both sides on one profile and database, each with its table.
    void choose(const ConnectionProfile &p, const QString &db, const QString &sourceTable, const QString &targetTable) {
        for (bool isSource : {true, false}) {
            screen->chooseConnection(isSource, p);
            ASSERT_TRUE(waitFor([&] { return !(isSource ? screen->source() : screen->target()).dbList.isEmpty(); }));
            screen->chooseDatabase(isSource, db);
            ASSERT_TRUE(waitFor([&] { return !(isSource ? screen->source() : screen->target()).tableList.isEmpty(); }));
            screen->chooseTable(isSource, isSource ? sourceTable : targetTable);
        }
    }
    void compare() {
        ASSERT_TRUE(screen->compareButton()->isEnabled());
        screen->compareButton()->click();
        // An engine that answers within the click may already show its result here; the running
        // state itself has a test of its own.
        ASSERT_TRUE(waitFor([&] { return !screen->comparing(); }, 60000));
        ASSERT_FALSE(screen->errorText()) << screen->errorText()->toStdString();
    }
    void runSync(_DataSyncDialog *d) {
        d->_execute();
        ASSERT_TRUE(waitFor([&] { return d->done(); }, 60000));
    }
    static QStringList badgeTexts(DataDiffScreen *s) {
        QStringList out;
        for (_StatBadge *b : s->badges()) out << b->text();
        return out;
    }

    std::unique_ptr<QWidget> window;
    DataDiffScreen *screen = nullptr;
    std::shared_ptr<testenv::ManualPoolTimers> timers = std::make_shared<testenv::ManualPoolTimers>();
    std::unique_ptr<SessionPool> pool = std::make_unique<SessionPool>(SessionPool::SessionMaker{}, timers);
    std::vector<std::shared_ptr<testenv::SqlEngine>> engines;
};

#define OPEN_ROW_ENGINE(var, name)                                                                                              \
    WF_OPEN_ENGINE(var, name);                                                                                                   \
    engines.push_back(var)

TEST_F(DataDiffScreenTest, FromTheExplorerASingleDatabaseIsChosenAndItsTablesListed) {
    OPEN_ROW_ENGINE(e, "sqlite");
    makeRowTables(*e);
    const ConnectionProfile p = save(*e->profile, "lite");
    std::unique_ptr<QWidget> page(ExplorerTools::dataDiffScreen(p, e->database));
    auto *s = qobject_cast<DataDiffScreen *>(page.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->source().profile->id, "lite");
    ASSERT_TRUE(waitFor([&] { return !s->source().tableList.isEmpty(); }));
    EXPECT_EQ(s->source().dbList.size(), 1);
    EXPECT_EQ(s->source().db, s->source().dbList.first());
    EXPECT_EQ(s->source().tableList, QStringList({"full_a", "full_b", "src_rows", "tgt_rows"}));
    EXPECT_FALSE(s->chooser(true, 2)->isHidden());
    EXPECT_FALSE(s->source().table);
    EXPECT_EQ(SessionPool::instance().holderCount("lite").value_or(0), 0) << "each listing gives its lease back";
    page.reset();
    await(SessionPool::instance().disposeAll());
}

// A session whose listings answer when the test says so; `names` and `tables` answer at once.
class HeldListing : public StubSession {
public:
    QFuture<QStringList> getDatabases() override {
        if (names) return async::ready(*names);
        dbPromise = std::make_shared<QPromise<QStringList>>();
        dbPromise->start();
        return dbPromise->future();
    }
    QFuture<Rows> getTables(const QString &database) override {
        if (tables.contains(database)) return async::ready(tables.value(database));
        tablePromise = std::make_shared<QPromise<Rows>>();
        tablePromise->start();
        return tablePromise->future();
    }
    std::optional<QStringList> names;
    QHash<QString, Rows> tables;
    std::shared_ptr<QPromise<QStringList>> dbPromise;
    std::shared_ptr<QPromise<Rows>> tablePromise;
};

Rows tableRows(const QStringList &names) {
    Rows out;
    for (const QString &n : names) out << Row({{"name", n}});
    return out;
}

TEST_F(DataDiffScreenTest, EmptyListsHideTheNextChooserAndLateListingsAreDropped) {
    auto held = std::make_shared<HeldListing>();
    auto quick = std::make_shared<HeldListing>();
    quick->names = QStringList{"empty", "b", "a"};
    quick->tables = {{"empty", {}}, {"b", tableRows({"zeta", "Alpha", "beta"})}};
    pool = std::make_unique<SessionPool>([&](const QString &engine) -> std::shared_ptr<BaseSession> {
        return engine == "MySQL" ? held : quick;
    }, timers);
    const ConnectionProfile slow = save(ConnectionProfile("", "slow", "MySQL", "a", 1, "", ""), "slow");
    const ConnectionProfile fast = save(ConnectionProfile("", "fast", "MariaDB", "b", 1, "", ""), "fast");
    save(ConnectionProfile("", "jump", "SSH Only", "h", 22, "u", ""), "ssh");
    open();
    EXPECT_EQ(screen->chooser(false, 0)->openDialog()->countText(), "2 of 2 items") << "no SSH-only profile";
    screen->chooser(false, 0)->dialog()->close();

    // A database listing for a connection no longer chosen.
    screen->chooseConnection(false, slow);
    ASSERT_TRUE(waitFor([&] { return held->dbPromise != nullptr; }));
    screen->chooseConnection(false, fast);
    ASSERT_TRUE(waitFor([&] { return !screen->target().dbList.isEmpty(); }));
    EXPECT_EQ(screen->target().dbList, QStringList({"empty", "b", "a"})) << "in the order received";
    held->dbPromise->addResult(QStringList{"late"});
    held->dbPromise->finish();
    ASSERT_TRUE(waitFor([&] { return pool->holderCount("slow").value_or(0) == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->target().dbList, QStringList({"empty", "b", "a"}));
    EXPECT_FALSE(screen->target().db);

    // No tables: the table chooser stays hidden.
    screen->chooseDatabase(false, QString("empty"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(waitFor([&] { return pool->holderCount("fast").value_or(0) == 0; }));
    EXPECT_TRUE(screen->chooser(false, 2)->isHidden());

    // A table listing for a database no longer chosen ("a" is held, "b" answers).
    screen->chooseDatabase(false, QString("a"));
    ASSERT_TRUE(waitFor([&] { return quick->tablePromise != nullptr; }));
    screen->chooseDatabase(false, QString("b"));
    ASSERT_TRUE(waitFor([&] { return !screen->target().tableList.isEmpty(); }));
    EXPECT_EQ(screen->target().tableList, QStringList({"Alpha", "beta", "zeta"})) << "by code units";
    quick->tablePromise->addResult(tableRows({"stale"}));
    quick->tablePromise->finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->target().tableList, QStringList({"Alpha", "beta", "zeta"}));
    EXPECT_FALSE(screen->chooser(false, 2)->isHidden());

    // A connection with no databases keeps the database chooser hidden.
    quick->names = QStringList{};
    screen->chooseConnection(true, fast);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->chooser(true, 1)->isHidden());
}

TEST_F(DataDiffScreenTest, KeyFieldFailuresResultsAndFilters) {
    OPEN_ROW_ENGINE(e, "sqlite");
    makeRowTables(*e);
    const ConnectionProfile p = save(*e->profile, "lite");
    ConnectionProfile dead("", "", "MariaDB", "127.0.0.1", unusedPort(), "u", "");
    dead = save(dead, "dead");
    open();
    // A listing that fails says so with the server's text; the side's lists stay empty.
    screen->chooseConnection(true, dead);
    ASSERT_TRUE(waitFor([&] { return FloatingMessage::current(screen).startsWith("Error: "); })) << FloatingMessage::current(screen).toStdString();
    EXPECT_GT(FloatingMessage::current(screen).size(), 8);
    EXPECT_TRUE(screen->chooser(true, 1)->isHidden());
    choose(p, e->database, "src_rows", "tgt_rows");
    // A blank or all-space key disables Compare; typing enables it at once.
    for (const char *blank : {"", "   "}) {
        screen->keyField()->setText(blank);
        EXPECT_FALSE(screen->compareButton()->isEnabled()) << '"' << blank << '"';
    }
    QTest::keyClicks(screen->keyField(), "id");
    EXPECT_TRUE(screen->compareButton()->isEnabled());
    screen->keyField()->clear();
    QTest::keyClicks(screen->keyField(), " ");
    EXPECT_FALSE(screen->compareButton()->isEnabled());

    screen->keyField()->setText(" id ");
    compare();
    EXPECT_FALSE(screen->resultActions()->isHidden());
    EXPECT_EQ(badgeTexts(screen), QStringList({"6 Total", "2 Different", "2 + Source", "1 + Target", "1 Same"}));
    EXPECT_EQ(screen->countsLine(), "Source: 5 rows  |  Target: 4 rows");
    EXPECT_TRUE(screen->partialStrip()->isHidden());

    // Filters, starting on "different"; "all" shows target-only rows with "—".
    struct Case {
        const char *filter;
        int rows;
        const char *body;
    };
    const Case cases[] = {{"different", 2, "list"}, {"source", 2, "list"}, {"target", 1, "list"}, {"same", 1, "list"}, {"all", 6, "list"}};
    EXPECT_EQ(screen->filter(), "different");
    for (const Case &c : cases) {
        screen->setFilter(c.filter);
        screen->buildAllTiles();
        EXPECT_EQ(screen->bodyState(), c.body) << c.filter;
        EXPECT_EQ(screen->tiles().size(), c.rows) << c.filter;
        int selected = 0;
        for (_FilterChip *pill : screen->filterPills()) selected += pill->selected() && pill->property("filter") == c.filter;
        EXPECT_EQ(selected, 1) << c.filter;
    }
    EXPECT_EQ(screen->headerTexts(), QStringList({"Status", "id", "name", "note", "qty", "c4", "c5", "+3 cols"}));
    for (_RowDiffTile *tile : screen->tiles()) {
        EXPECT_EQ(tile->cellTexts().size(), 6);
        EXPECT_TRUE(tile->hasEndCell());
    }
    // Only different rows unfold; the source's null note reads "NULL".
    int unfolded = 0;
    for (_RowDiffTile *tile : screen->tiles()) {
        tile->toggle();
        if (!tile->expanded()) continue;
        ++unfolded;
        if (tile->cellTexts().first() == "2") {
            EXPECT_EQ(tile->detailLines(), QList<QStringList>({{"note", "NULL", "was"}}));
        }
    }
    EXPECT_EQ(unfolded, 2);
    screen->setFilter("target");
    screen->buildAllTiles();
    ASSERT_EQ(screen->tiles().size(), 1);
    EXPECT_EQ(screen->tiles().first()->cellTexts(), QStringList(6, "—"));

    // CSV: every row whatever the filter.
    screen->_copyAsCsv();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "pk,status,changed_columns\n1,same,\n2,different,note\n3,onlyInSource,\n4,onlyInTarget,\n5,different,qty\n"
              "__null__,onlyInSource,\n");
    EXPECT_EQ(FloatingMessage::current(screen), "Result copied as CSV!");

    // A result without same rows under "same", then a new comparison keeping the filter.
    screen->chooseTable(true, QString("full_a"));
    screen->chooseTable(false, QString("full_b"));
    screen->setRowLimit(1000);
    screen->setFilter("same");
    compare();
    EXPECT_EQ(screen->filter(), "same");
    EXPECT_EQ(screen->bodyState(), "list");
    screen->setFilter("different");
    EXPECT_EQ(screen->bodyState(), "none");
    EXPECT_FALSE(screen->filterPills().first()->isHidden());
    EXPECT_FALSE(badgeTexts(screen).isEmpty());
    compare();
    EXPECT_EQ(screen->filter(), "different");
    EXPECT_EQ(screen->bodyState(), "none");

    // The limit equal to the row count: partial, with the limit in the strip.
    screen->setRowLimit(500);
    compare();
    EXPECT_TRUE(screen->result()->truncated);
    EXPECT_FALSE(screen->partialStrip()->isHidden());
    EXPECT_TRUE(screen->partialText().contains(QStringLiteral("hanya 500 baris pertama"))) << screen->partialText().toStdString();
}

// A key column the table lacks (PostgreSQL: SQLite reads an unknown quoted name as a text).
TEST_F(DataDiffScreenTest, AFailingComparisonShowsItsTextAndGivesCompareBack) {
    OPEN_ROW_ENGINE(e, "postgres");
    makeRowTables(*e);
    const ConnectionProfile p = save(*e->profile, "pg");
    open();
    choose(p, e->database, "src_rows", "tgt_rows");
    screen->keyField()->setText("nope");
    screen->compareButton()->click();
    ASSERT_TRUE(waitFor([&] { return !screen->comparing(); }, 60000));
    ASSERT_TRUE(screen->errorText());
    EXPECT_EQ(screen->bodyState(), "error");
    EXPECT_TRUE(screen->errorShown().contains("nope")) << screen->errorShown().toStdString();
    EXPECT_FALSE(screen->compareButton()->isHidden());
    EXPECT_TRUE(screen->compareButton()->isEnabled());
    EXPECT_TRUE(screen->resultActions()->isHidden());
    EXPECT_EQ(pool->holderCount("pg").value_or(0), 0);
}

// The dialog on each engine, on tables compared under two names.
class SyncRun : public DataDiffScreenTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(SyncRun, SwitchesShapeTheScriptAndARunLeavesEveryRowTheSameOnTheComparedTarget) {
    OPEN_ROW_ENGINE(e, GetParam());
    makeRowTables(*e);
    const ConnectionProfile p = save(*e->profile, "eng");
    open();
    choose(p, e->database, "src_rows", "tgt_rows");
    compare();
    // The pickers move on after comparing: the rows still go to tgt_rows.
    screen->chooseTable(false, QString("full_b"));
    _DataSyncDialog *d = screen->_showSyncDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isDismissible());
    EXPECT_TRUE(d->includeInserts() && d->includeUpdates() && !d->includeDeletes());
    EXPECT_EQ(d->toggle(0)->text(), "INSERT (2)");
    EXPECT_EQ(d->toggle(1)->text(), "UPDATE (2)");
    EXPECT_EQ(d->toggle(2)->text(), "DELETE (1)");
    const QStringList first = d->statements();
    ASSERT_EQ(first.size(), 4) << first.join("\n").toStdString();
    EXPECT_EQ(d->countText(), "4 stmt");
    EXPECT_TRUE(first[0].contains("a;b--c\nd''e")) << "the hostile text stays in its statement: " << first[0].toStdString();

    d->tapToggle(2);
    QStringList withDeletes = d->statements();
    ASSERT_EQ(withDeletes.size(), 5);
    EXPECT_TRUE(withDeletes.last().startsWith("DELETE FROM")) << withDeletes.last().toStdString();
    EXPECT_EQ(withDeletes.mid(0, 4), first);
    d->tapToggle(2);
    EXPECT_EQ(d->statements(), first);
    for (int i : {0, 1}) d->tapToggle(i);
    EXPECT_EQ(d->countText(), "0 stmt");
    EXPECT_FALSE(d->executeButton()->isEnabled());
    for (int i : {0, 1, 2}) d->tapToggle(i);
    ASSERT_EQ(d->statements().size(), 5);
    const QString script = d->script();

    d->_execute();
    EXPECT_TRUE(d->running());
    for (int i : {0, 1, 2}) {
        EXPECT_TRUE(d->toggle(i)->inert());
        d->tapToggle(i);
    }
    EXPECT_EQ(d->script(), script) << "the pills are inert while running";
    EXPECT_FALSE(d->closeButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return d->done(); }, 60000));
    EXPECT_EQ(d->failCount(), 0) << (d->logs().isEmpty() ? std::string() : d->logs().last().error.toStdString());
    EXPECT_EQ(d->badgeTexts(), QStringList({"5 OK"}));
    EXPECT_EQ(d->summaryText(), "✅ Sync successful! 5 statements executed.");
    EXPECT_EQ(d->tabs()->tabText(1), "Log (5)");
    EXPECT_EQ(pool->holderCount("eng").value_or(0), 0);

    // Reset keeps the switches and the script.
    d->reset();
    EXPECT_TRUE(d->includeInserts() && d->includeUpdates() && d->includeDeletes());
    EXPECT_EQ(d->script(), script);
    EXPECT_EQ(d->tabs()->tabText(1), "Log (0)");
    EXPECT_FALSE(d->executeButton()->isHidden());
    d->close();

    EXPECT_EQ(e->value("SELECT COUNT(*) FROM " + e->table("full_b")), "500") << "the picker's table is untouched";
    const TableDataDiffResult again =
        await(DatabaseDiffService::compareTableData(500, "id", p, p, e->database, e->database, "src_rows", "tgt_rows", pool.get()), 60000);
    EXPECT_EQ(again.sameCount, 5);
    EXPECT_EQ(again.rows.size(), 5);
}

INSTANTIATE_TEST_SUITE_P(Engines, SyncRun, ::testing::Values("mariadb", "postgres", "sqlite"));

TEST_F(DataDiffScreenTest, FailuresAreLoggedAndTheRunGoesOn) {
    OPEN_ROW_ENGINE(e, "sqlite");
    const ConnectionProfile p = save(*e->profile, "lite");
    window->show();
    const QString t = e->table("made");
    const QString five = "-- header\nCREATE TABLE " + t + " (id INT);\nINSERT INTO " + t + " VALUES (1);\nINSERT INTO " + e->table("nowhere") +
                         " VALUES (1);\nINSERT INTO " + t + " VALUES (2);\nINSERT INTO " + t + " VALUES (3);\n";
    auto *d = new _DataSyncDialog(window.get(), five, TableDataDiffResult{}, p, e->database, "id", p.engine, pool.get());
    EXPECT_EQ(d->countText(), "5 stmt");
    runSync(d);
    ASSERT_EQ(d->logs().size(), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d->logs()[i].success, i != 2) << i;
    EXPECT_FALSE(d->logs()[2].error.isEmpty());
    EXPECT_EQ(d->badgeTexts(), QStringList({"4 OK", "1 ERR"}));
    EXPECT_EQ(d->summaryText(), "⚠️ Finished: 4 succeeded, 1 failed.");
    EXPECT_EQ(e->value("SELECT COUNT(*) FROM " + t), "3");
    d->close();

    // An unreachable target fails every statement with the connection text.
    ConnectionProfile dead("", "dead", "MariaDB", "127.0.0.1", unusedPort(), "u", "");
    dead = save(dead, "dead");
    auto *u = new _DataSyncDialog(window.get(), five, TableDataDiffResult{}, dead, "x", "id", dead.engine, pool.get());
    runSync(u);
    ASSERT_EQ(u->logs().size(), 5);
    for (const ExecLog &l : u->logs()) {
        EXPECT_FALSE(l.success);
        EXPECT_TRUE(l.error.startsWith("Connection failed: ")) << l.error.toStdString();
    }
    EXPECT_EQ(u->badgeTexts(), QStringList({"5 ERR"}));
    u->close();
}

TEST_F(DataDiffScreenTest, APartialComparisonKeepsDeleteOffAndInert) {
    OPEN_ROW_ENGINE(e, "sqlite");
    makeRowTables(*e);
    e->exec("DELETE FROM " + e->table("full_a") + " WHERE id = 1");
    const ConnectionProfile p = save(*e->profile, "lite");
    open();
    choose(p, e->database, "full_a", "full_b");
    compare();
    ASSERT_TRUE(screen->result()->truncated);
    ASSERT_GT(screen->result()->onlyInTargetCount, 0);
    _DataSyncDialog *d = screen->_showSyncDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->toggle(2)->inert());
    EXPECT_EQ(d->toggle(2)->text(), QStringLiteral("DELETE (%1)").arg(screen->result()->onlyInTargetCount));
    EXPECT_FALSE(d->toggle(2)->toolTip().isEmpty());
    d->tapToggle(2);
    EXPECT_FALSE(d->includeDeletes());
    for (const QString &s : d->statements()) EXPECT_FALSE(s.startsWith("DELETE")) << s.toStdString();
    d->close();
}

TEST_F(DataDiffScreenTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "screenshots only";
    OPEN_ROW_ENGINE(e, "sqlite");
    makeRowTables(*e);
    const ConnectionProfile p = save(*e->profile, "lite");
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        delete screen;
        open();
        settleShot(), shotfolder::save(*window, "empty-" + suffix);
        choose(p, e->database, "src_rows", "tgt_rows");
        compare();
        screen->setFilter("all");
        screen->buildAllTiles();
        for (_RowDiffTile *t : screen->tiles())
            if (t->cellTexts().first() == "2") t->toggle();
        settleShot(), shotfolder::save(*window, "result-" + suffix);
        _DataSyncDialog *d = screen->_showSyncDialog();
        settleShot(), shotfolder::save(*window, "dialog-idle-" + suffix);
        d->tapToggle(2);
        d->_execute();
        settleShot(), shotfolder::save(*window, "dialog-running-" + suffix);
        waitFor([&] { return d->done(); }, 60000);
        settleShot(), shotfolder::save(*window, "dialog-done-" + suffix);
        d->close();
        screen->chooseTable(true, QString("full_a"));
        screen->chooseTable(false, QString("full_b"));
        compare();
        settleShot(), shotfolder::save(*window, "partial-" + suffix);
        e->exec("DELETE FROM " + e->table("tgt_rows"));
        e->exec("INSERT INTO " + e->table("tgt_rows") + " VALUES (1, 'same', 'plain', 1, 0, 0, 0, 0, 0), (2, 'alpha', 'was', 2, 0, 0, 0, 0, 0), "
                "(4, 'gone', 't', 4, 0, 0, 0, 0, 0), (5, 'beta', 'x', 2, 0, 0, 0, 0, 0)");
    });
}

} // namespace

} // namespace data_diff_screen_test
