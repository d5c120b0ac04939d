// The schema compare screen and its script dialog against the harness's MariaDB, PostgreSQL
// and SQLite files: listings, comparisons, and runs of the script on the compared target.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPromise>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/postgresql_session.h"
#include "domain/services/db/session_pool.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/explorer/explorer_tools.h"
#include "presentation/screens/schema_diff/execute_script_dialog.h"
#include "presentation/screens/schema_diff/schema_diff_screen.h"
#include "presentation/screens/schema_diff/table_diff_card.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/searchable_dropdown.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/compare_schemas.h"
#include "support/manual_pool_timers.h"
#include "support/screenshot_folder.h"
#include "support/sql_engines.h"
#include "support/stub_session.h"

namespace schema_diff_screen_test {

namespace {

using testawait::await;

bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Lets queued shows and animations finish before a screenshot.
void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A loopback port nothing listens on.
int closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const int port = s.serverPort();
    s.close();
    return port;
}

class SchemaDiffScreenTest : public testenv::AppStoresTest {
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
    // Saved through the real store, as the user would.
    ConnectionProfile save(ConnectionProfile p, const QString &id) {
        p.id = id;
        await(stores<ConnectionProvider>().addProfile(p));
        return p;
    }
    SchemaDiffScreen *open(std::optional<ConnectionProfile> profile = std::nullopt, std::optional<QString> db = std::nullopt) {
        screen = new SchemaDiffScreen(std::move(profile), std::move(db), pool.get(), {}, window.get());
        screen->setGeometry(window->rect());
        screen->show();
        window->show();
        return screen;
    }
    // Chooses both sides and waits for their lists.
    void choose(const ConnectionProfile &s, const QString &sdb, const ConnectionProfile &t, const QString &tdb) {
        screen->chooseConnection(true, s);
        screen->chooseConnection(false, t);
        ASSERT_TRUE(waitUntil([&] { return !screen->source().dbList.isEmpty() && !screen->target().dbList.isEmpty(); }));
        screen->chooseDatabase(true, sdb);
        screen->chooseDatabase(false, tdb);
    }
    void compare() {
        ASSERT_TRUE(screen->compareButton()->isEnabled());
        screen->compareButton()->click();
        // A fast engine may already show its result here; the running state has a test of its own.
        ASSERT_TRUE(waitUntil([&] { return !screen->comparing(); }, 60000));
        ASSERT_FALSE(screen->errorText()) << screen->errorText()->toStdString();
    }
    void runAll(_ExecuteScriptDialog *d) {
        d->_runSelected();
        ASSERT_TRUE(waitUntil([&] { return d->done(); }, 60000));
    }

    std::unique_ptr<QWidget> window;
    SchemaDiffScreen *screen = nullptr;
    std::shared_ptr<testenv::ManualPoolTimers> timers = std::make_shared<testenv::ManualPoolTimers>();
    std::unique_ptr<SessionPool> pool = std::make_unique<SessionPool>(SessionPool::SessionMaker{}, timers);
    std::vector<std::shared_ptr<testenv::SqlEngine>> engines;
};

#define OPEN_ENGINE(var, name)                                                                                                   \
    WF_OPEN_ENGINE(var, name);                                                                                                   \
    engines.push_back(var)

TEST_F(SchemaDiffScreenTest, FromTheExplorerASqliteFilesOneDatabaseReplacesTheGivenOne) {
    OPEN_ENGINE(e, "sqlite");
    const ConnectionProfile p = save(*e->profile, "lite");
    std::unique_ptr<QWidget> page(ExplorerTools::schemaDiffScreen(p, "main_given"));
    auto *s = qobject_cast<SchemaDiffScreen *>(page.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->source().profile->id, "lite");
    EXPECT_EQ(s->source().db, "main_given");
    EXPECT_EQ(s->connectionChooser(true)->shownText(), "scratch");
    ASSERT_TRUE(waitUntil([&] { return !s->source().dbList.isEmpty(); }));
    EXPECT_EQ(s->source().dbList.size(), 1);
    EXPECT_EQ(s->source().db, s->source().dbList.first());
    EXPECT_NE(s->source().db, "main_given");
    EXPECT_FALSE(s->databaseChooser(true)->isHidden());
    EXPECT_EQ(s->databaseChooser(true)->shownText(), s->source().dbList.first());
    EXPECT_EQ(SessionPool::instance().holderCount("lite").value_or(0), 0) << "the listing gives its lease back";
    page.reset();
    await(SessionPool::instance().disposeAll());
}

TEST_F(SchemaDiffScreenTest, ConnectionChoicesListSchemasOrFailWithTheNotice) {
    OPEN_ENGINE(pg, "postgres");
    ConnectionProfile ssh("ssh-1", "jump", "SSH Only", "h", 22, "u", "");
    save(ssh, "ssh-1");
    const ConnectionProfile p = save(*pg->profile, "pg");
    ConnectionProfile dead = *pg->profile;
    dead.engine = "MariaDB";
    dead.alias = "";
    dead.host = "127.0.0.1";
    dead.port = closedPort();
    dead = save(dead, "dead");
    open();
    // Every profile but the SSH-only one, read as alias or host with the engine as tag.
    _SearchableDropdownDialog *d = screen->connectionChooser(true)->openDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->countText(), "2 of 2 items");
    d->searchField()->setText("127.0");
    ASSERT_EQ(d->listed().size(), 1);
    d->choose(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->source().profile->id, "dead");
    EXPECT_EQ(screen->connectionChooser(true)->shownText(), "127.0.0.1");
    ASSERT_TRUE(waitUntil([&] { return FloatingMessage::current(screen).startsWith("Failed to load database: "); }))
        << FloatingMessage::current(screen).toStdString();
    EXPECT_TRUE(screen->showsLoadingLine(true));
    EXPECT_TRUE(screen->databaseChooser(true)->isHidden());

    // Another connection clears the side at once; PostgreSQL lists its schemas.
    screen->chooseDatabase(true, QString("x"));
    screen->chooseConnection(true, p);
    EXPECT_FALSE(screen->source().db);
    EXPECT_TRUE(screen->source().dbList.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !screen->source().dbList.isEmpty(); }));
    EXPECT_TRUE(screen->source().dbList.contains(pg->database)) << screen->source().dbList.join(",").toStdString();
    EXPECT_EQ(pool->holderCount("pg").value_or(0), 0);
    // Clearing the connection removes the chooser and the loading line.
    screen->connectionChooser(true)->clearButton()->click();
    EXPECT_FALSE(screen->source().profile);
    EXPECT_TRUE(screen->databaseChooser(true)->isHidden());
    EXPECT_FALSE(screen->showsLoadingLine(true));
}

// A session whose database list answers when the test says so.
class SlowListing : public StubSession {
public:
    QFuture<QStringList> getDatabases() override {
        if (names) return async::ready(*names);
        promise = std::make_shared<QPromise<QStringList>>();
        promise->start();
        return promise->future();
    }
    std::optional<QStringList> names;
    std::shared_ptr<QPromise<QStringList>> promise;
};

TEST_F(SchemaDiffScreenTest, ALateListingAfterASwitchIsDropped) {
    auto slow = std::make_shared<SlowListing>();
    auto fast = std::make_shared<SlowListing>();
    fast->names = QStringList{"b1", "b2"};
    pool = std::make_unique<SessionPool>([&](const QString &engine) -> std::shared_ptr<BaseSession> {
        return engine == "MySQL" ? slow : fast;
    }, timers);
    const ConnectionProfile a = save(ConnectionProfile("", "slow", "MySQL", "a", 1, "", ""), "a");
    const ConnectionProfile b = save(ConnectionProfile("", "fast", "MariaDB", "b", 1, "", ""), "b");
    open();
    screen->chooseConnection(false, a);
    ASSERT_TRUE(waitUntil([&] { return slow->promise != nullptr; }));
    screen->chooseConnection(false, b);
    ASSERT_TRUE(waitUntil([&] { return screen->target().dbList == QStringList({"b1", "b2"}); }));
    slow->promise->addResult(QStringList{"a1"});
    slow->promise->finish();
    ASSERT_TRUE(waitUntil([&] { return pool->holderCount("a").value_or(0) == 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->target().dbList, QStringList({"b1", "b2"}));
    EXPECT_FALSE(screen->target().db);
    EXPECT_EQ(screen->target().profile->id, "b");
}

// What the filter bar reads, chip by chip, then the eye toggle.
QStringList barTexts(SchemaDiffScreen *s) {
    QStringList out;
    for (_FilterChip *chip : s->filterChips()) out << chip->text() + (chip->selected() ? "*" : "");
    out << s->sameToggle()->text();
    return out;
}

QStringList cardNames(SchemaDiffScreen *s) {
    s->buildAllCards();
    QStringList out;
    for (_TableDiffCard *c : s->cards()) out << c->diff().tableName;
    return out;
}

TEST_F(SchemaDiffScreenTest, CompareShowsCountsFiltersAndNoDifferences) {
    OPEN_ENGINE(src, "mariadb");
    OPEN_ENGINE(tgt, "mariadb");
    testenv::makeCompareSchemas(*src, *tgt);
    const ConnectionProfile s = save(*src->profile, "src");
    const ConnectionProfile t = save(*tgt->profile, "tgt");
    open();
    EXPECT_EQ(screen->bodyState(), "empty");
    EXPECT_TRUE(screen->scriptButtons()->isHidden());
    EXPECT_FALSE(screen->compareButton()->isEnabled());
    choose(s, src->database, t, tgt->database);
    compare();
    EXPECT_FALSE(screen->scriptButtons()->isHidden());
    const SchemaDiffResult &r = *screen->result();
    EXPECT_EQ(r.totalTables, 8);
    EXPECT_EQ(barTexts(screen), QStringList({"All (8)*", "≠ Different (1)", "+ Source Only (3)", "+ Target Only (2)", "Same (2)"}));
    using F = SchemaDiffModel::Filter;
    const struct {
        F filter;
        bool showSame;
        QStringList tables;
    } cases[] = {
        {F::all, false, {"Users", "items", "legacy", "orders", "q`t", "users"}},
        {F::all, true, {"Users", "items", "legacy", "orders", "pairs", "q`t", "refs", "users"}},
        {F::different, true, {"items"}},
        {F::source, true, {"Users", "orders", "q`t"}},
        {F::target, false, {"legacy", "users"}},
        {F::target, true, {"legacy", "users"}},
    };
    for (const auto &c : cases) {
        screen->setFilter(c.filter);
        screen->setShowSame(c.showSame);
        EXPECT_EQ(cardNames(screen), c.tables) << int(c.filter) << c.showSame;
    }
    screen->setFilter(F::all);
    screen->setShowSame(false);
    // Only the table that differs starts expanded and takes a tap.
    for (_TableDiffCard *card : screen->cards()) {
        EXPECT_EQ(card->expanded(), card->diff().status == DiffStatus::different) << card->diff().tableName.toStdString();
        const bool before = card->expanded();
        card->toggle();
        EXPECT_EQ(card->expanded(), card->diff().status == DiffStatus::different ? !before : before);
        card->toggle();
    }
    // A result stays when a side changes; the headings follow the chosen database.
    screen->chooseDatabase(true, std::nullopt);
    ASSERT_TRUE(screen->result());
    auto *items = screen->cards().value(1);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(static_cast<ElidedLabel *>(items->findChild<QLabel *>("sourceHeading"))->fullText(), "Source ()");

    screen->chooseDatabase(true, src->database);
    if (!qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) {
        shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
            QCoreApplication::processEvents();
            screen->buildAllCards();
            for (_TableDiffCard *card : screen->cards())
                if (card->diff().status == DiffStatus::different && !card->expanded()) card->toggle();
            QCoreApplication::processEvents();
            settle(), shotfolder::save(*window, "result-" + suffix);
        });
    }

    // Every table the same: nothing listed, the bar still counts them.
    screen->chooseDatabase(false, src->database);
    screen->chooseConnection(false, s);
    ASSERT_TRUE(waitUntil([&] { return !screen->target().dbList.isEmpty(); }));
    screen->chooseDatabase(false, src->database);
    compare();
    EXPECT_EQ(screen->bodyState(), "none");
    EXPECT_EQ(barTexts(screen).last(), "Same (6)");
    screen->setShowSame(true);
    EXPECT_EQ(screen->bodyState(), "list");
    screen->setFilter(F::different);
    EXPECT_EQ(screen->bodyState(), "none");
}

TEST_F(SchemaDiffScreenTest, ScreenshotOfTheEmptyScreen) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "screenshots only";
    save(ConnectionProfile("", "Production", "MariaDB", "db.example", 3306, "", ""), "p1");
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        delete screen;
        open();
        QCoreApplication::processEvents();
        settle(), shotfolder::save(*window, "empty-" + suffix);
        screen->connectionChooser(true)->openDialog();
        QCoreApplication::processEvents();
        settle(), shotfolder::save(*window, "chooser-" + suffix);
        screen->connectionChooser(true)->dialog()->close();
    });
}

// The dialog on each engine: the whole script, then what a second comparison finds.
class SchemaScriptRun : public SchemaDiffScreenTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(SchemaScriptRun, AllStatementsRunAndASecondComparisonShowsWhatTheScriptLeaves) {
    OPEN_ENGINE(src, GetParam());
    OPEN_ENGINE(tgt, GetParam());
    testenv::makeCompareSchemas(*src, *tgt);
    const bool lite = src->dialect == SqlDialect::sqlite;
    // A source default that holds a quote, a terminator, a statement and a comment.
    if (!lite) {
        src->exec("CREATE TABLE " + src->table("hostile") + " (id INT, note VARCHAR(60) DEFAULT '''; DROP TABLE " + tgt->table("refs") +
                  ";\n--')");
        tgt->exec("CREATE TABLE " + tgt->table("hostile") + " (id INT)");
    }
    const ConnectionProfile s = save(*src->profile, "src");
    const ConnectionProfile t = save(*tgt->profile, "tgt");
    open();
    choose(s, src->database, t, tgt->database);
    compare();
    _ExecuteScriptDialog *d = screen->_showExecuteScriptDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isDismissible());
    for (int i = 0; i < d->statements().size(); ++i) EXPECT_TRUE(d->isSelected(i));
    runAll(d);
    EXPECT_EQ(d->results().size(), d->statements().size());
    EXPECT_EQ(pool->holderCount("tgt").value_or(0), 0);
    d->close();

    const SchemaDiffResult again = await(DatabaseDiffService::compareSchema(s, src->database, t, tgt->database, pool.get()), 60000);
    QString kept = testenv::remainingDifferences(again, false);
    EXPECT_EQ(kept.toStdString(), testenv::leftByCompareScript(src->dialect).toStdString());
    EXPECT_EQ(tgt->value("SELECT COUNT(*) FROM " + tgt->table("refs")), "0") << "the target's other tables are untouched";
    if (!lite) {
        const QString def = tgt->value(src->dialect == SqlDialect::postgreSql
                                           ? "SELECT column_default FROM information_schema.columns WHERE table_schema = '" + tgt->database +
                                                 "' AND table_name = 'hostile' AND column_name = 'note'"
                                           : "SELECT column_default FROM information_schema.columns WHERE table_schema = '" + tgt->database +
                                                 "' AND table_name = 'hostile' AND column_name = 'note'");
        EXPECT_TRUE(def.contains("DROP TABLE")) << def.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaScriptRun, ::testing::Values("mariadb", "postgres", "sqlite"));

class ScriptDialogTest : public SchemaDiffScreenTest {
protected:
    _ExecuteScriptDialog *dialog(const QString &script, const QStringList &statements, const ConnectionProfile &p, const QString &db) {
        window->show();
        return new _ExecuteScriptDialog(window.get(), script, statements, p, db, pool.get());
    }
    static QStringList badges(_ExecuteScriptDialog *d) {
        QStringList out;
        for (QLabel *l : d->findChildren<QLabel *>("resultBadge")) out << l->text();
        return out;
    }
    static QList<int> logNumbers(_ExecuteScriptDialog *d) {
        QList<int> out;
        for (QWidget *w : d->findChildren<QWidget *>("logEntry")) out << w->property("statement").toInt();
        return out;
    }
};

TEST_F(ScriptDialogTest, OutcomesBadgesSummariesAndReset) {
    OPEN_ENGINE(e, "mariadb");
    const ConnectionProfile p = save(*e->profile, "t");
    const QString a = e->table("made_a"), b = e->table("made_b");
    const QStringList three = {"CREATE TABLE " + a + " (id INT)", "SELECT * FROM " + e->table("nowhere"), "CREATE TABLE " + b + " (id INT)"};
    _ExecuteScriptDialog *d = dialog("-- header\n" + three.join(";\n") + ";\n", three, p, e->database);
    EXPECT_EQ(d->tabs()->tabText(1), "Execution Log (0)");
    d->_runSelected();
    EXPECT_TRUE(d->running());
    EXPECT_FALSE(d->closeButton()->isEnabled());
    EXPECT_EQ(d->tabs()->currentIndex(), 1);
    if (!qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) QCoreApplication::processEvents(), shotfolder::save(*window, "dialog-running");
    // A click outside does not close it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &press);
    ASSERT_TRUE(waitUntil([&] { return d->done(); }, 60000));
    EXPECT_TRUE(d->closeButton()->isEnabled());
    EXPECT_EQ(d->results(), (QList<QPair<int, bool>>{{0, true}, {1, false}, {2, true}}));
    EXPECT_EQ(logNumbers(d), QList<int>({1, 2, 3}));
    EXPECT_TRUE(d->errorOf(1).contains("nowhere")) << d->errorOf(1).toStdString();
    EXPECT_EQ(badges(d), QStringList({"2 OK", "1 ERROR"}));
    EXPECT_EQ(d->summaryText(), "⚠️ 2 succeeded, 1 failed.");
    EXPECT_EQ(e->value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" + e->database + "'"), "2");
    if (!qEnvironmentVariableIsEmpty("WF_SCREENSHOT"))
        shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
            const QStringList mixed = {"SELECT 1", "SELECT * FROM " + e->table("nowhere"), "SELECT 2"};
            auto *shot = dialog(mixed.join(";\n"), mixed, p, e->database);
            shot->_runSelected();
            waitUntil([&] { return shot->done(); }, 60000);
            settle(), shotfolder::save(*window, "dialog-done-" + suffix);
            shot->tabs()->setCurrentIndex(0);
            QCoreApplication::processEvents();
            settle(), shotfolder::save(*window, "dialog-done-preview-" + suffix);
            shot->close();
        });

    d->reset();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(d->isSelected(i));
    EXPECT_TRUE(d->results().isEmpty());
    EXPECT_EQ(d->tabs()->tabText(1), "Execution Log (0)");
    EXPECT_FALSE(d->findChild<QPushButton *>("executeScriptRun")->isHidden());
    EXPECT_TRUE(badges(d).isEmpty());

    // Copy Script: the whole script, also with nothing selected.
    d->selectAll(false);
    d->copyScript();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "-- header\n" + three.join(";\n") + ";\n");
    EXPECT_EQ(FloatingMessage::current(d), "Script copied!");
    // Nothing selected: Run Selected does nothing.
    d->_runSelected();
    EXPECT_FALSE(d->running());
    d->close();

    // Statements 2 and 5 of five.
    QStringList five;
    for (int i = 1; i <= 5; ++i) five << QString("SELECT %1").arg(i);
    d = dialog(five.join(";\n"), five, p, e->database);
    d->selectAll(false);
    d->setSelected(4, true);
    d->setSelected(1, true);
    if (!qEnvironmentVariableIsEmpty("WF_SCREENSHOT"))
        shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
            auto *shot = dialog(five.join(";\n"), five, p, e->database);
            QCoreApplication::processEvents();
            settle(), shotfolder::save(*window, "dialog-idle-" + suffix);
            shot->close();
        });
    runAll(d);
    EXPECT_EQ(logNumbers(d), QList<int>({2, 5}));
    EXPECT_EQ(d->summaryText(), "✅ All statements executed successfully!");
    EXPECT_EQ(badges(d), QStringList({"2 OK"}));
    d->close();
}

TEST_F(ScriptDialogTest, AnUnreachableTargetFailsEverySelectedStatement) {
    ConnectionProfile dead = save(ConnectionProfile("", "dead", "MariaDB", "127.0.0.1", closedPort(), "u", "p"), "dead");
    const QStringList four = {"SELECT 1", "SELECT 2", "SELECT 3", "SELECT 4"};
    _ExecuteScriptDialog *d = dialog(four.join(";\n"), four, dead, "db");
    runAll(d);
    ASSERT_EQ(d->results().size(), 4);
    for (const auto &[index, ok] : d->results()) {
        EXPECT_FALSE(ok);
        EXPECT_TRUE(d->errorOf(index).startsWith("Failed to connect to target: ")) << d->errorOf(index).toStdString();
        EXPECT_GT(d->errorOf(index).size(), QString("Failed to connect to target: ").size());
    }
    EXPECT_EQ(badges(d), QStringList({"4 ERROR"}));
    EXPECT_EQ(d->okCount(), 0);
    EXPECT_EQ(d->failCount(), 4);
    d->close();
}

TEST_F(ScriptDialogTest, ClosedDuringARunRecordsNothingAndGivesTheLeaseBack) {
    OPEN_ENGINE(e, "mariadb");
    const ConnectionProfile p = save(*e->profile, "t");
    const QStringList two = {"CREATE TABLE " + e->table("late_a") + " (id INT)", "CREATE TABLE " + e->table("late_b") + " (id INT)"};
    QPointer<_ExecuteScriptDialog> d = dialog(two.join(";\n"), two, p, e->database);
    d->_runSelected();
    d->close();
    ASSERT_TRUE(waitUntil([&] { return !d; }));
    ASSERT_TRUE(waitUntil([&] {
        return e->value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" + e->database + "'") == "2";
    }));
    ASSERT_TRUE(waitUntil([&] { return pool->holderCount("t").value_or(0) == 0; }));
}

TEST_F(SchemaDiffScreenTest, TheScriptRunsOnTheComparedTargetWhateverThePickersSayNow) {
    OPEN_ENGINE(src, "mariadb");
    OPEN_ENGINE(tgt, "mariadb");
    OPEN_ENGINE(other, "mariadb");
    src->exec("CREATE TABLE " + src->table("fresh") + " (id INT)");
    const ConnectionProfile s = save(*src->profile, "src");
    const ConnectionProfile t = save(*tgt->profile, "tgt");
    const ConnectionProfile o = save(*other->profile, "other");
    open();
    choose(s, src->database, t, tgt->database);
    compare();
    screen->chooseConnection(false, o);
    ASSERT_TRUE(waitUntil([&] { return !screen->target().dbList.isEmpty(); }));
    screen->chooseDatabase(false, other->database);
    _ExecuteScriptDialog *d = screen->_showExecuteScriptDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel *>("executeScriptTarget")->text(), "Target: " + tgt->database + " (MariaDB)");
    runAll(d);
    EXPECT_EQ(d->failCount(), 0);
    auto tables = [](const testenv::SqlEngine &e) {
        return e.value("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = '" + e.database + "' AND table_name = 'fresh'");
    };
    EXPECT_EQ(tables(*tgt), "1");
    EXPECT_EQ(tables(*other), "0");
}

TEST_F(ScriptDialogTest, APostgresBrowseAllTargetReachesItsOwnDatabase) {
    WF_REQUIRE_SERVER(server, "postgres");
    ConnectionProfile all("", "all", "PostgreSQL", server.host, server.port, server.user, server.password);
    all = save(all, "pg-all");
    PostgreSQLSession admin;
    await(admin.connect(all));
    const QString db = QStringLiteral("wf_sd_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    await(admin.createDatabase(db));
    const QStringList one = {"CREATE TABLE public.made_by_dialog (id int)"};
    _ExecuteScriptDialog *d = dialog(one.first() + ";\n", one, all, db);
    runAll(d);
    EXPECT_EQ(d->okCount(), 1) << d->errorOf(0).toStdString();
    d->close();
    await(pool->disposeAll());
    ConnectionProfile inDb = all;
    inDb.dbName = db;
    PostgreSQLSession there;
    await(there.connect(inDb));
    EXPECT_EQ(await(there.queryData("SELECT to_regclass('public.made_by_dialog') IS NOT NULL AS here")).value(0).text("here"), "true");
    EXPECT_EQ(await(admin.queryData("SELECT to_regclass('public.made_by_dialog') IS NOT NULL AS here")).value(0).text("here"), "false");
    await(there.dispose());
    await(admin.dropDatabase(db));
    await(admin.dispose());
}

} // namespace

} // namespace schema_diff_screen_test
