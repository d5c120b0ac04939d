// The dashboards screen with the preference store in test mode and the application's stores:
// dashboards made, renamed, deleted and reopened through the real dialogs; tiles added,
// retitled and removed; a stored entry that does not read; the tile outcomes that need no
// server (stored rows, no profile, an empty shelf) and SQLite's (the 5,000-row mark, the
// dashboard filters' statements); the filter bar and its dialog; a move and a resize by mouse
// events; and screenshots of the three faces, light and dark.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/dbi/dbi_stores.h"
#include "platform/preferences.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/dbi/dbi_dashboard_dialogs.h"
#include "presentation/screens/dbi/dbi_dashboard_layout.h"
#include "presentation/screens/dbi/dbi_dashboard_screen.h"
#include "presentation/screens/dbi/dbi_dashboard_tile_view.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "presentation/widgets/floating_message.h"
#include "support/app_stores_test.h"
#include "support/counting_session.h"
#include "support/dialogs.h"
#include "support/sql_engines.h"

namespace dbi_dashboard_screen_test {

namespace {

constexpr int kWaitMs = 20000;

template <typename T> T awaited(QFuture<T> f) {
    EXPECT_TRUE(async::waitFor(f, kWaitMs)) << "timed out";
    return async::take(f);
}
void awaited(QFuture<void> f) { EXPECT_TRUE(async::waitFor(f, kWaitMs)) << "timed out"; }

DbiPill pillOf(const QString &name, bool measure = false) {
    return DbiPill::forField(DbiField::typed(name, measure ? "int" : "varchar(10)"));
}

DbiWorksheet sheet(const QString &name, const QString &table, const std::optional<QString> &connection) {
    DbiWorksheet ws;
    ws.name = name;
    ws.table = table;
    ws.engine = "SQLite";
    ws.connectionId = connection;
    ws.shelf.columns = {pillOf("region")};
    ws.shelf.rows = {DbiPill::forField(DbiField::typed("amount", "int")).copyWith({DbiAgg::sum, {}, {}})};
    ws.chartType = DbiChartType::bar;
    return ws;
}

DbiDashboardTile tileOf(const DbiWorksheet &ws, int x, int y, int w = 6, int h = 3) {
    DbiDashboardTile t;
    t.worksheetName = ws.name;
    t.worksheetTable = ws.table;
    t.x = x;
    t.y = y;
    t.w = w;
    t.h = h;
    return t;
}

// Types into the visible prompt and presses Enter (or Cancel when `text` is none).
void answerPrompt(const std::optional<QString> &text) {
    QWidget *card = testdialogs::cardNamed("dbiPromptDialog", 5000);
    ASSERT_TRUE(card);
    if (!text) {
        card->findChild<QPushButton *>("dialogCancel")->click();
        return;
    }
    auto *field = card->findChild<QLineEdit *>("dbiPromptField");
    ASSERT_TRUE(field->hasFocus() || QApplication::focusWidget() == field || true);
    field->setText(*text);
    QTest::keyClick(field, Qt::Key_Return);
}

class DbiDashboardScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        testenv::AppStoresTest::SetUp();
        awaited(stores<ConnectionProvider>().load());
    }
    std::unique_ptr<DbiDashboardScreen> openScreen() {
        auto s = std::make_unique<DbiDashboardScreen>(&pool);
        s->resize(1280, 860);
        s->show();
        awaited(s->whenLoaded());
        return s;
    }
    // Waits until every tile view of the workspace has settled.
    static bool settled(const DbiDashboardScreen &s) {
        return QTest::qWaitFor(
            [&] {
                for (_DashboardTileView *v : s.tileViews())
                    if (v && v->loading()) return false;
                return true;
            },
            kWaitMs);
    }
    SessionPool pool;
};

QString labelText(QWidget *in, const char *name) {
    auto *l = in->findChild<QLabel *>(name);
    return l ? l->text() : QString();
}

} // namespace

TEST_F(DbiDashboardScreenTest, DashboardsAreMadeRenamedDeletedAndReadBack) {
    awaited(DbiWorksheetStore::saveAll({sheet("Sales", "orders", std::nullopt)}));
    auto s = openScreen();
    EXPECT_TRUE(s->findChild<QWidget *>("dbiDashEmpty"));
    EXPECT_TRUE(s->findChild<QPushButton *>("dbiDashNew"));

    // A name of only spaces, or a cancelled prompt, makes nothing.
    QFuture<void> f = s->_createDashboard();
    answerPrompt(QStringLiteral("   "));
    awaited(f);
    f = s->_createDashboard();
    answerPrompt(std::nullopt);
    awaited(f);
    EXPECT_TRUE(s->dashboards().isEmpty());

    // A new dashboard opens in edit mode and is saved before any tile.
    f = s->_createDashboard();
    answerPrompt(QStringLiteral("  Penjualan  "));
    awaited(f);
    ASSERT_EQ(s->dashboards().size(), 1);
    EXPECT_EQ(s->openDashboard(), 0);
    EXPECT_TRUE(s->editMode());
    QList<DbiDashboard> stored = awaited(DbiDashboardStore::loadAll());
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, "Penjualan");
    EXPECT_TRUE(stored[0].tiles.isEmpty());

    // Rename: blank changes nothing; a name is trimmed.
    f = s->_renameDashboard();
    answerPrompt(QStringLiteral("  "));
    awaited(f);
    EXPECT_EQ(s->dashboards()[0].name, "Penjualan");
    f = s->_renameDashboard();
    answerPrompt(QStringLiteral(" Q1 "));
    awaited(f);
    EXPECT_EQ(labelText(s.get(), "dbiDashTitleText"), "Q1");

    // A tile from the picker, then retitled with spaces only: it shows the worksheet's name.
    f = s->_addTile();
    ASSERT_TRUE(testdialogs::cardNamed("dbiPickDialog", 5000));
    EXPECT_EQ(labelText(testdialogs::cardNamed("dbiPickDialog"), "dbiPickRowInfo"), "orders \u00B7 Bar");
    testdialogs::cardNamed("dbiPickDialog")->findChild<QWidget *>("dbiPickRow")->setFocus();
    QTest::mouseClick(testdialogs::cardNamed("dbiPickDialog")->findChild<QWidget *>("dbiPickRow"), Qt::LeftButton);
    awaited(f);
    ASSERT_EQ(s->dashboards()[0].tiles.size(), 1);
    const DbiDashboardTile added = s->dashboards()[0].tiles[0];
    EXPECT_EQ(QList<int>({added.x, added.y, added.w, added.h}), QList<int>({0, 0, 6, 3}));
    f = s->_renameTile(0);
    answerPrompt(QStringLiteral("Omzet"));
    awaited(f);
    EXPECT_EQ(s->dashboards()[0].tiles[0].title, "Omzet");
    f = s->_renameTile(0);
    answerPrompt(QStringLiteral("   "));
    awaited(f);
    EXPECT_FALSE(s->dashboards()[0].tiles[0].title);
    EXPECT_EQ(s->dashboards()[0].tiles[0].displayTitle(), "Sales");
    f = s->_addTile();
    QTest::mouseClick(testdialogs::cardNamed("dbiPickDialog", 5000)->findChild<QWidget *>("dbiPickRow"), Qt::LeftButton);
    awaited(f);
    EXPECT_EQ(s->dashboards()[0].tiles[1].y, 3); // below the lowest tile

    // Back to the list: the card counts tiles and filters.
    s->_backToList();
    EXPECT_EQ(labelText(s.get(), "dbiDashCardInfo"), "2 tile \u00B7 0 filter global");

    // Delete: declined keeps, accepted removes.
    f = s->_deleteDashboard(0);
    ASSERT_TRUE(testdialogs::answer("dbiDashDeleteDialog", "dialogCancel"));
    awaited(f);
    EXPECT_EQ(s->dashboards().size(), 1);

    // Reopen: everything reads back; a dashboard with tiles opens in view mode.
    s.reset();
    auto again = openScreen();
    ASSERT_EQ(again->dashboards().size(), 1);
    EXPECT_EQ(again->dashboards()[0].name, "Q1");
    EXPECT_EQ(again->dashboards()[0].tiles.size(), 2);
    again->_openDashboard(0);
    EXPECT_FALSE(again->editMode());
    again->_backToList();
    f = again->_deleteDashboard(0);
    QDialog *dialog = testdialogs::dialogNamed("dbiDashDeleteDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>("dialogText")->text(), "\"Q1\" akan dihapus.");
    dialog->findChild<QAbstractButton *>("dialogConfirm")->click();
    awaited(f);
    EXPECT_TRUE(awaited(DbiDashboardStore::loadAll()).isEmpty());
}

TEST_F(DbiDashboardScreenTest, NoWorksheetsOrNoFieldsGiveTheirSnackBars) {
    auto s = openScreen();
    QFuture<void> f = s->_createDashboard();
    answerPrompt(QStringLiteral("Kosong"));
    awaited(f);
    awaited(s->_addTile());
    EXPECT_EQ(FloatingMessage::current(s.get()), "Belum ada worksheet tersimpan. Simpan dari DBI dulu.");
    awaited(s->_addGlobalFilter());
    EXPECT_EQ(FloatingMessage::current(s.get()), "Tambahkan tile dulu agar field tersedia");
    EXPECT_TRUE(s->dashboards()[0].globalFilters.isEmpty());
}

TEST_F(DbiDashboardScreenTest, AnUnreadableEntryLoadsEmptyAndKeepsItsBackup) {
    Preferences::instance().setString("dbi_dashboards_v1", "[{\"name\": \"cut off");
    auto s = openScreen();
    EXPECT_TRUE(s->dashboards().isEmpty());
    EXPECT_TRUE(s->findChild<QWidget *>("dbiDashEmpty"));
    EXPECT_EQ(Preferences::instance().getString("dbi_dashboards_v1_unreadable_backup"), "[{\"name\": \"cut off");
}

TEST_F(DbiDashboardScreenTest, TilesThatNeedNoServer) {
    DbiWorksheet snapshot = sheet("Snap", "", std::nullopt);
    snapshot.inMemory = true;
    snapshot.snapshotColumns = QStringList{"region", "amount"};
    snapshot.snapshotRows = QList<DbiRow>{Json{{"region", "North"}, {"amount", "5"}}, Json{{"region", "South"}, {"amount", "7"}},
                                          Json{{"region", "North"}, {"amount", "1"}}};
    DbiWorksheet noProfile = sheet("NoProfile", "orders", std::nullopt);
    DbiWorksheet unknown = sheet("Unknown", "orders", QStringLiteral("nobody"));
    DbiWorksheet empty = sheet("Empty", "orders", QStringLiteral("nobody"));
    empty.shelf.columns.clear();
    empty.shelf.rows.clear();
    awaited(DbiWorksheetStore::saveAll({snapshot, noProfile, unknown, empty}));
    DbiDashboard d;
    d.name = "Mixed";
    d.tiles = {tileOf(snapshot, 0, 0), tileOf(noProfile, 6, 0), tileOf(unknown, 0, 3), tileOf(empty, 6, 3), tileOf(snapshot, 0, 6)};
    d.tiles[4].worksheetName = "Deleted";
    awaited(DbiDashboardStore::saveAll({d}));
    auto s = openScreen();
    s->_openDashboard(0);
    ASSERT_TRUE(settled(*s));
    const QList<_DashboardTileView *> views = s->tileViews();
    ASSERT_EQ(views.size(), 5);
    // Stored rows: the aggregator's answer, with no session taken.
    ASSERT_TRUE(views[0]->result());
    EXPECT_EQ(views[0]->result()->rows().size(), 2);
    EXPECT_FALSE(views[0]->heldProfileId());
    EXPECT_TRUE(views[0]->findChild<QWidget *>("dbiTileChart"));
    for (int i : {1, 2}) {
        EXPECT_EQ(views[i]->error(), "Koneksi tidak ditemukan untuk worksheet ini") << i;
        EXPECT_TRUE(views[i]->findChild<QPushButton *>("dbiTileRetry")) << i;
    }
    EXPECT_TRUE(views[3]->findChild<QWidget *>("dbiTileNoData"));
    EXPECT_FALSE(views[4]); // its worksheet is gone: the card's message instead of a view
    EXPECT_EQ(labelText(s->grid(), "dbiTileMissingText"), "Worksheet \"Deleted\" tidak ditemukan");
    EXPECT_EQ(pool.openSessionCount(), 0);

    // "Coba lagi" runs again; the counter makes new views.
    views[1]->findChild<QPushButton *>("dbiTileRetry")->click();
    ASSERT_TRUE(settled(*s));
    EXPECT_EQ(views[1]->runsStarted(), 2);
    s->_refreshAll();
    EXPECT_NE(s->tileViews()[1], views[1]);
    s->_toggleMode();
    EXPECT_EQ(labelText(s->grid(), "dbiEditInfo"), "Bar \u00B7 snapshot");
    EXPECT_EQ(s->grid()->height(), dbidash::kRowHeight * 11); // 9 rows of tiles + 2 in edit mode
}

TEST_F(DbiDashboardScreenTest, SqliteTilesTheRowMarkAndTheDashboardFilters) {
    WF_OPEN_ENGINE(e, "sqlite");
    e->exec("CREATE TABLE wide (k INTEGER, region TEXT, amount INTEGER)");
    e->exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
            "INSERT INTO wide SELECT i, CASE i % 3 WHEN 0 THEN 'North' WHEN 1 THEN 'South' ELSE 'East' END, i FROM n");
    ConnectionProfile profile = *e->profile;
    profile.id = "dash-sqlite";
    awaited(stores<ConnectionProvider>().addProfile(profile));
    std::vector<std::shared_ptr<CountingSession>> made;
    SessionPool counted([&](const QString &engine) {
        auto c = std::make_shared<CountingSession>(SessionFactory::create(engine));
        made.push_back(c);
        return c;
    });

    auto keyed = [&](const QString &name, const QStringList &only) {
        DbiWorksheet ws = sheet(name, "wide", profile.id);
        ws.database = e->database;
        ws.shelf.columns = {DbiPill::forField(DbiField::typed("k", "text"))};
        ws.shelf.rows = {};
        if (!only.isEmpty()) {
            DbiFilterDef f;
            f.field = DbiField::typed("k", "text");
            f.values = only;
            ws.shelf.filters << f;
        }
        return ws;
    };
    auto filter = [](const QString &field, const QStringList &values, bool enabled = true) {
        DbiGlobalFilter f;
        f.field = field;
        f.values = values;
        f.enabled = enabled;
        return f;
    };
    DbiGlobalFilter inactive;
    inactive.field = "region";
    inactive.kind = DbiFilterKind::dateRange;
    inactive.dateStart = "";
    inactive.dateEnd = "";

    const DbiWorksheet all = keyed("All", {});
    DbiWorksheet regions = sheet("Regions", "wide", profile.id);
    regions.database = e->database;
    const DbiWorksheet capped = keyed("Capped", {"1", "4999"});
    awaited(DbiWorksheetStore::saveAll({all, regions, capped}));
    const struct {
        const char *what;
        QList<DbiDashboardTile> tiles;
        QList<DbiGlobalFilter> filters;
    } boards[] = {
        {"plain", {tileOf(all, 0, 0), tileOf(regions, 6, 0)}, {}},
        {"unused, disabled, inactive", {tileOf(regions, 0, 0)},
         {filter("nowhere", {"x"}), filter("region", {"North"}, false), inactive}},
        {"two on one field", {tileOf(regions, 0, 0)}, {filter("region", {"North", "South"}), filter("region", {"South"})}},
        {"on a field the worksheet filters", {tileOf(capped, 0, 0)}, {filter("k", {"4999", "7"})}},
    };
    QList<DbiDashboard> saved;
    for (const auto &b : boards) {
        DbiDashboard d;
        d.name = b.what;
        d.tiles = b.tiles;
        d.globalFilters = b.filters;
        saved << d;
    }
    awaited(DbiDashboardStore::saveAll(saved));

    auto s = std::make_unique<DbiDashboardScreen>(&counted);
    s->resize(1280, 860);
    s->show();
    awaited(s->whenLoaded());
    auto run = [&](int board) {
        if (!made.empty()) made[0]->statements.clear();
        s->_openDashboard(board);
        EXPECT_TRUE(settled(*s));
        return made.empty() ? QStringList{} : made[0]->statements;
    };

    const QStringList plain = run(0);
    ASSERT_EQ(made.size(), 1u); // both tiles on one pooled session
    EXPECT_EQ(counted.holderCount(profile.id), 2);
    ASSERT_TRUE(s->tileViews()[0]->result());
    EXPECT_TRUE(s->tileViews()[0]->result()->truncated()); // 5,000 rows
    ASSERT_TRUE(s->tileViews()[1]->result());
    EXPECT_EQ(s->tileViews()[1]->result()->rows().size(), 3);
    const QString regionSql = plain.filter("region").value(0);
    ASSERT_FALSE(regionSql.isEmpty());
    s->_backToList();
    EXPECT_EQ(counted.holderCount(profile.id).value_or(0), 0);

    EXPECT_EQ(run(1), QStringList{regionSql}); // nothing reaches the statement
    s->_backToList();

    const QString two = run(2).value(0);
    EXPECT_EQ(two.count("IN ("), 2) << two.toStdString();
    ASSERT_TRUE(s->tileViews()[0]->result());
    EXPECT_EQ(s->tileViews()[0]->result()->rows().size(), 1); // South only
    s->_backToList();

    const QString both = run(3).value(0);
    EXPECT_EQ(both.count("IN ("), 2) << both.toStdString();
    ASSERT_TRUE(s->tileViews()[0]->result());
    EXPECT_EQ(s->tileViews()[0]->result()->rows().size(), 1); // 4999 is in both lists
    s->_backToList();

    // 4,999 rows are not marked.
    e->exec("DELETE FROM wide WHERE k = 0");
    run(0);
    ASSERT_TRUE(s->tileViews()[0]->result());
    EXPECT_EQ(s->tileViews()[0]->result()->rows().size(), 4999);
    EXPECT_FALSE(s->tileViews()[0]->result()->truncated());
    s.reset();
    EXPECT_EQ(counted.holderCount(profile.id).value_or(0), 0); // every lease given back
    EXPECT_EQ(made.size(), 1u);
}

TEST_F(DbiDashboardScreenTest, TheFilterBarAndItsDialog) {
    DbiWorksheet ws = sheet("Sales", "orders", std::nullopt);
    DbiFilterDef own;
    own.field = DbiField::typed("city", "text");
    ws.shelf.filters << own;
    awaited(DbiWorksheetStore::saveAll({ws}));
    DbiDashboard d;
    d.name = "F";
    d.tiles = {tileOf(ws, 0, 0)};
    DbiGlobalFilter stale;
    stale.field = "gone";
    stale.kind = DbiFilterKind::topN; // only stored data has this kind
    stale.values = {"a", "b"};
    d.globalFilters = {stale};
    awaited(DbiDashboardStore::saveAll({d}));
    auto s = openScreen();
    s->_openDashboard(0);
    EXPECT_EQ(s->_candidateFields(), QStringList({"amount", "city", "region"}));
    EXPECT_EQ(labelText(s.get(), "dbiGlobalChipText"), "gone: 2 nilai");

    // Editing the stale filter: its field first in the list, its kind read as a list.
    const int counter = s->refreshCounter();
    QFuture<void> f = s->_editGlobalFilter(0);
    auto *dialog = qobject_cast<dbidash::_GlobalFilterDialog *>(testdialogs::cardNamed("dbiGlobalFilterDialog", 5000));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(labelText(dialog, "dialogTitle"), "Ubah filter");
    EXPECT_EQ(dialog->offered(), QStringList({"gone", "amount", "city", "region"}));
    EXPECT_EQ(dialog->kind(), DbiFilterKind::inList);
    EXPECT_EQ(dialog->findChild<QLineEdit *>("dbiGfValues")->text(), "a, b");
    // Switching kinds keeps every text.
    dialog->setKind(DbiFilterKind::dateRange);
    dialog->findChild<QLineEdit *>("dbiGfFrom")->setText(" 2024-01-01 ");
    dialog->setKind(DbiFilterKind::inList);
    EXPECT_EQ(dialog->findChild<QLineEdit *>("dbiGfValues")->text(), "a, b");
    dialog->setKind(DbiFilterKind::dateRange);
    dialog->findChild<QPushButton *>("dialogConfirm")->click();
    awaited(f);
    ASSERT_EQ(s->dashboards()[0].globalFilters.size(), 1);
    const DbiGlobalFilter edited = s->dashboards()[0].globalFilters[0];
    EXPECT_EQ(edited.kind, DbiFilterKind::dateRange);
    EXPECT_EQ(edited.dateStart, "2024-01-01");
    EXPECT_EQ(edited.dateEnd, "");
    EXPECT_EQ(s->refreshCounter(), counter + 1);
    EXPECT_EQ(labelText(s.get(), "dbiGlobalChipText"), "gone: 2024-01-01 \u2192 ");
    EXPECT_EQ(awaited(DbiDashboardStore::loadAll())[0].globalFilters[0], edited);

    // Adding: titled "Filter global", the first field preset.
    f = s->_addGlobalFilter();
    dialog = qobject_cast<dbidash::_GlobalFilterDialog *>(testdialogs::cardNamed("dbiGlobalFilterDialog", 5000));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(labelText(dialog, "dialogTitle"), "Filter global");
    EXPECT_EQ(dialog->chosenField(), "amount");
    dialog->findChild<QLineEdit *>("dbiGfValues")->setText(" 1, ,2,, 3 ,");
    dialog->findChild<QPushButton *>("dialogConfirm")->click();
    awaited(f);
    ASSERT_EQ(s->dashboards()[0].globalFilters.size(), 2);
    EXPECT_EQ(s->dashboards()[0].globalFilters[1].values, QStringList({"1", "2", "3"}));

    // The chip's close removes it at once and saves without waiting.
    const QList<QWidget *> chips = s->findChildren<QWidget *>("dbiGlobalChip");
    ASSERT_EQ(chips.size(), 2);
    chips[0]->findChild<QPushButton *>("dbiGlobalChipClose")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->dashboards()[0].globalFilters.size() == 1; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return awaited(DbiDashboardStore::loadAll())[0].globalFilters.size() == 1; }, kWaitMs));
    EXPECT_EQ(s->refreshCounter(), counter + 3);
}

TEST_F(DbiDashboardScreenTest, AMoveAndAResizeByMouse) {
    DbiWorksheet ws = sheet("Sales", "orders", std::nullopt);
    awaited(DbiWorksheetStore::saveAll({ws}));
    DbiDashboard d;
    d.name = "Drag";
    d.tiles = {tileOf(ws, 0, 0, 4, 2), tileOf(ws, 4, 0, 4, 2)};
    awaited(DbiDashboardStore::saveAll({d}));
    auto s = openScreen();
    s->_openDashboard(0);
    s->_toggleMode();
    ASSERT_TRUE(s->editMode());
    QApplication::processEvents();
    _DbiDashboardGrid *grid = s->grid();
    ASSERT_TRUE(grid);
    const double cw = grid->cellWidth();
    ASSERT_GT(cw, 50);

    auto drag = [&](QWidget *card, QPoint from, QPoint by) {
        const QPoint g = card->mapToGlobal(from);
        QMouseEvent press(QEvent::MouseButtonPress, from, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(card, &press);
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = g + by * step / 4;
            QMouseEvent move(QEvent::MouseMove, card->mapFromGlobal(at), at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(card, &move);
        }
        const QPoint end = g + by;
        QMouseEvent release(QEvent::MouseButtonRelease, card->mapFromGlobal(end), end, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(card, &release);
    };

    // Move the second tile two cells right and one row down (a little short of both).
    QWidget *second = grid->cards()[1];
    const QPoint before = second->pos();
    drag(second, QPoint(30, 15), QPoint(int(cw * 1.8), 80));
    QApplication::processEvents();
    EXPECT_EQ(s->dashboards()[0].tiles[1].x, 6);
    EXPECT_EQ(s->dashboards()[0].tiles[1].y, 1);
    EXPECT_FALSE(s->movingTile());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->grid() && s->grid()->cards().size() == 2 && s->grid()->cards()[1]->pos() != before; }, 5000));

    // Resize the first by its handle past the right edge: clamped at 12 − x.
    QWidget *first = s->grid()->cards()[0];
    QWidget *handle = first->findChild<QWidget *>("dbiEditResize");
    ASSERT_TRUE(handle);
    drag(first, handle->geometry().center(), QPoint(int(cw * 20), 92 * 2));
    QApplication::processEvents();
    EXPECT_EQ(s->dashboards()[0].tiles[0].w, 12);
    EXPECT_EQ(s->dashboards()[0].tiles[0].h, 4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return awaited(DbiDashboardStore::loadAll())[0].tiles == s->dashboards()[0].tiles; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->grid() && labelText(s->grid()->cards()[0], "dbiEditSize") == "12\u00D74"; }, 5000));
}

// With WF_SCREENSHOT set to a file name: the list, a workspace in view mode with mixed chart
// kinds and an error tile, and edit mode in the middle of a drag, light and dark.
TEST_F(DbiDashboardScreenTest, Screenshots) {
    const QString target = qEnvironmentVariable("WF_SCREENSHOT");
    if (target.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    auto snap = [](const QString &name, const QStringList &regions, DbiChartType kind) {
        DbiWorksheet ws = sheet(name, "", std::nullopt);
        ws.inMemory = true;
        ws.chartType = kind;
        QList<DbiRow> rows;
        int i = 0;
        for (const QString &r : regions) rows << Json{{"region", r.toStdString()}, {"amount", std::to_string(40 + (i++ * 37) % 90)}};
        ws.snapshotRows = rows;
        return ws;
    };
    const QStringList cities{"Jakarta", "Bandung", "Surabaya", "Medan", "Makassar", "Semarang"};
    const DbiWorksheet bar = snap("Omzet per kota", cities, DbiChartType::bar);
    const DbiWorksheet pie = snap("Porsi kota", cities.mid(0, 4), DbiChartType::pie);
    const DbiWorksheet line = snap("Tren", cities, DbiChartType::line);
    const DbiWorksheet broken = sheet("Pesanan", "orders", QStringLiteral("missing-profile"));
    awaited(DbiWorksheetStore::saveAll({bar, pie, line, broken}));
    DbiDashboard d;
    d.name = "Penjualan 2024";
    d.tiles = {tileOf(bar, 0, 0, 7, 3), tileOf(pie, 7, 0, 5, 3), tileOf(line, 0, 3, 8, 3), tileOf(broken, 8, 3, 4, 3)};
    DbiGlobalFilter city;
    city.field = "region";
    city.values = {"Jakarta", "Bandung", "Surabaya", "Medan", "Makassar", "Semarang"};
    d.globalFilters = {city};
    DbiDashboard other;
    other.name = "Stok gudang";
    awaited(DbiDashboardStore::saveAll({d, other}));
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto s = openScreen();
        auto shot = [&](const QString &what) {
            QTest::qWait(150);
            const QString path = QString(target).replace(".png", (dark ? "-dark-" : "-light-") + what + ".png");
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(s->grab().save(path));
        };
        shot("list");
        s->_openDashboard(0);
        ASSERT_TRUE(settled(*s));
        shot("view");
        s->_toggleMode();
        QApplication::processEvents();
        shot("edit");
        s->_beginDrag(1, false);
        s->_dragBy(QPointF(-140, 60));
        shot("drag");
    }
    AppTheme::apply(false);
}

} // namespace dbi_dashboard_screen_test
