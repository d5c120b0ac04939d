#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/bottom_nav_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/screens/connections/add_connection_screen.h"
#include "presentation/screens/shell/active_sessions_block.h"
#include "presentation/screens/shell/bouncy_bottom_nav.h"
#include "presentation/screens/shell/command_palette_dialog.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/screens/shell/home_tools_grid.h"
#include "presentation/screens/shell/narrow_home.h"
#include "presentation/screens/shell/narrow_home_tab.h"
#include "presentation/screens/shell/narrow_settings_tab.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/route_stack.h"
#include "support/qt_printers.h"
#include "support/stub_session.h"
#include "support/stub_ssh_tab.h"
#include "support/test_env.h"

namespace narrow_home_test {

namespace {

struct Tab : StubSshTab {
    Tab(const QString &id, bool connected) : StubSshTab(ConnectionProfile(id, "box " + id, "SSH Only", "box", 22, "u", ""), connected) {}
};

TEST(NarrowLayoutTables, BarSlotsAndPaletteIds) {
    auto labels = [](const QList<BottomSlot> &bar) {
        QStringList out;
        for (const auto &s : bar) out << s.label;
        return out;
    };
    const QStringList defaults = BottomNavProvider::defaultItems();
    const auto bar = NarrowLayout::barSlots([&](const QString &id) { return defaults.contains(id); });
    EXPECT_EQ(labels(bar), QStringList({"Home", "DB", "SSH", "REST", "Settings"}));
    // The action slot never shows, even when the store names it.
    const auto withSearch = NarrowLayout::barSlots([](const QString &id) { return id == "search" || id == "notes"; });
    EXPECT_EQ(labels(withSearch), QStringList({"Home", "Notes", "Settings"}));
    EXPECT_EQ(NarrowLayout::shownPage(4, withSearch), 4);
    EXPECT_EQ(NarrowLayout::shownPage(1, withSearch), 0);
    EXPECT_EQ(NarrowLayout::bottomSlots().size(), 14);

    int pushes = 0, switches = 0, nothing = 0;
    for (int i = 0; i < Nav::kCount; ++i) {
        const QString id = Nav::idAt(i);
        if (NarrowLayout::pageForPaletteId(id))
            ++switches;
        else if (NarrowLayout::pushesScreen(id))
            ++pushes;
        else
            ++nothing;
    }
    EXPECT_EQ(switches, 5);
    EXPECT_EQ(pushes, 54);
    EXPECT_EQ(nothing, 3); // vibe_session, mac_cleaner, system_monitor
    EXPECT_EQ(NarrowLayout::pageForPaletteId("settings"), 12);
    EXPECT_FALSE(NarrowLayout::pushesScreen("mac_cleaner"));
    EXPECT_TRUE(NarrowLayout::pushesScreen("notes"));
}

TEST(BouncyBottomNavTest, BounceStaysWithinItsRange) {
    qreal top = 0, low = 2;
    for (int i = 0; i <= 1000; ++i) {
        const qreal s = BouncyBottomNav::bounceScale(i / 1000.0);
        top = qMax(top, s);
        low = qMin(low, s);
    }
    EXPECT_NEAR(top, 1.3, 1e-3);
    EXPECT_LE(top, 1.3 + 1e-9);
    EXPECT_GT(low, 0.8);
    EXPECT_DOUBLE_EQ(BouncyBottomNav::bounceScale(0), 1.0);
    EXPECT_NEAR(BouncyBottomNav::bounceScale(1), 1.0, 1e-9);

    QList<int> taps;
    BouncyBottomNav bar(
        {{"home", "home", "Home"}, {"settings", "settings", "Settings"}}, 0, [&](int i) { taps << i; }, Qt::blue);
    bar.resize(300, 70);
    bar.show();
    EXPECT_EQ(bar.controllerCount(), 2);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.itemRect(0).center()); // the current one still reports
    bar.tap(0);                                                            // a second tap restarts the bounce
    EXPECT_EQ(taps, QList<int>({0, 0}));
    EXPECT_GE(bar.scaleOf(0), 1.0);
    QList<BouncyNavItem> five(5, {"home", "home", "X"});
    bar.setItems(five, 3, Qt::red);
    EXPECT_EQ(bar.controllerCount(), 5);
    bar.tap(4);
    EXPECT_EQ(taps.last(), 4);
}

class NarrowHomeTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        Preferences::instance().setBool("tutorial_home_done_v1", true);
        registry = buildStoreRegistry();
        ASSERT_TRUE(async::waitFor(stores<ConnectionProvider>().load(), 5000));
    }
    void TearDown() override {
        home.reset();
        registry.reset();
    }
    NarrowHome *start() {
        home = std::make_unique<HomeScreen>(std::nullopt, false, std::nullopt);
        home->resize(420, 860);
        home->show();
        QCoreApplication::processEvents();
        return home->narrow();
    }
    CommandPaletteDialog *palette() {
        QCoreApplication::processEvents();
        for (auto *p : home->findChildren<CommandPaletteDialog *>())
            if (p->isVisible()) return p;
        return nullptr;
    }
    int indexOf(const char *id) { return *Nav::indexOfId(id); }
    std::unique_ptr<StoreRegistry> registry;
    std::unique_ptr<HomeScreen> home;
};

TEST_F(NarrowHomeTest, PagesAreBuiltWhenVisitedAndFallBackWhenTheirSlotGoes) {
    NarrowHome *n = start();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->visited(), QSet<int>({0}));
    EXPECT_EQ(n->page(3), nullptr);
    n->onNavTap(3); // REST on the default bar
    EXPECT_EQ(n->index(), 3);
    QWidget *rest = n->page(3);
    ASSERT_NE(rest, nullptr);
    n->back();
    EXPECT_EQ(n->index(), 0);
    n->back();
    EXPECT_EQ(n->index(), 0);
    n->onNavTap(3);
    EXPECT_EQ(n->page(3), rest); // kept
    n->onNavTap(9);              // outside the bar
    EXPECT_EQ(n->index(), 3);

    async::take(stores<BottomNavProvider>().setEnabled("rest", false));
    QCoreApplication::processEvents();
    EXPECT_EQ(n->shownPage(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return n->index() == 0; }, 2000));
    EXPECT_EQ(n->bottomBar()->items().size(), 4);
}

TEST_F(NarrowHomeTest, PaletteChoices) {
    NarrowHome *n = start();
    commandPaletteNotifier().bump();
    commandPaletteNotifier().bump();
    ASSERT_NE(palette(), nullptr);
    int open = 0;
    for (auto *p : home->findChildren<CommandPaletteDialog *>()) open += p->isVisible() ? 1 : 0;
    EXPECT_EQ(open, 1);
    palette()->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(n->isPaletteOpen());

    n->dispatchPaletteSelection(Nav::kSettings);
    EXPECT_EQ(n->shownPage(), 12);
    n->dispatchPaletteSelection(indexOf("notes")); // not a page of the palette: a page of its own
    ASSERT_TRUE(home->rootStack()->canPop());
    home->rootStack()->popToFirst();
    for (const char *id : {"vibe_session", "mac_cleaner", "system_monitor"}) {
        n->dispatchPaletteSelection(indexOf(id));
        EXPECT_FALSE(home->rootStack()->canPop()) << id;
    }
    n->dispatchPaletteSelection(-1);
    n->dispatchPaletteSelection(62);
    async::take(stores<BottomNavProvider>().setEnabled("db", false));
    n->dispatchPaletteSelection(Nav::kDbClient);
    QCoreApplication::processEvents();
    EXPECT_EQ(n->shownPage(), 0);

    // A live SSH session: the SSH page, built for the first time, takes the id.
    stores<ActiveSessionProvider>().addSshSession("h1", std::make_shared<Tab>("h1", true));
    EXPECT_FALSE(n->visited().contains(2));
    pendingSshProfileId().setValue(std::nullopt);
    commandPaletteNotifier().bump();
    auto *p = palette();
    ASSERT_NE(p, nullptr);
    QWidget *tile = p->findChild<QWidget *>("paletteSshSession");
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(n->index(), 2);
    EXPECT_NE(n->page(2), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([] { return !pendingSshProfileId().value(); }, 2000));
}

TEST_F(NarrowHomeTest, HomeTabSessionsAndRecentHosts) {
    NarrowHome *n = start();
    auto *tab = home->findChild<NarrowHomeTab *>();
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->sessions()->isVisible());
    EXPECT_FALSE(tab->recentSsh()->isVisible());
    EXPECT_EQ(tab->liveCount(), 0);

    auto &registry = stores<ActiveSessionProvider>();
    ConnectionProfile pg("pg", "Warehouse", "PostgreSQL", "pg.lan", 5432, "u", "");
    registry.addSession(pg, std::make_shared<StubSession>());
    registry.updateSchema("pg", "analytics");
    auto t1 = std::make_shared<Tab>("h1", true), t2 = std::make_shared<Tab>("h1", true), t3 = std::make_shared<Tab>("h1", false);
    registry.addSshSession("h1", t1);
    registry.addSshSession("h1", t2);
    registry.addSshSession("h1", t3);
    registry.addSshSession("pg", std::make_shared<Tab>("pg", true)); // same id, other kind: a card of its own
    registry.addSftpSession(ConnectionProfile("unknown", "", "SFTP", "h", 22, "u", ""), nullptr);                             // no saved connection: no card
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->sessions()->keys(), QStringList({"db_pg", "ssh_h1", "ssh_pg"}));
    QStringList subtitles;
    for (auto *card : tab->sessions()->cards()) subtitles << card->subtitle();
    EXPECT_TRUE(subtitles.contains("PostgreSQL · analytics"));
    EXPECT_TRUE(subtitles.contains("SSH · 2/3 tab connected"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab->liveCount() == 4; }, 2000)); // 1 db + 2 hosts + 1 sftp

    // Closing from the card closes every tab of the host.
    for (auto *card : tab->sessions()->cards())
        if (card->title() == "box h1") card->closeSession();
    QCoreApplication::processEvents();
    EXPECT_EQ(t1->disposes + t2->disposes + t3->disposes, 3);
    EXPECT_FALSE(registry.hasSshSession("h1"));

    registry.addRecentSsh(ConnectionProfile("r1", "", "SSH Only", "alpha.lan", 22, "u", ""));
    registry.addRecentSsh(ConnectionProfile("r2", "beta", "SSH Only", "beta.lan", 22, "u", ""));
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->recentSsh()->isVisible());
    EXPECT_EQ(tab->recentSsh()->chipLabels(), QStringList({"beta", "alpha.lan"}));
    tab->recentSsh()->tapChip(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(tab->recentSsh()->chipLabels(), QStringList({"alpha.lan", "beta"}));
    EXPECT_TRUE(home->rootStack()->canPop());
    Q_UNUSED(n);
}

TEST_F(NarrowHomeTest, MoreToolsAndCardsOpenPages) {
    start();
    auto *tab = home->findChild<NarrowHomeTab *>();
    EXPECT_FALSE(tab->isMoreToolsExpanded());
    EXPECT_FALSE(tab->toolsGrid()->isVisibleTo(tab));
    tab->toggleMoreTools();
    EXPECT_TRUE(tab->toolsGrid()->isVisibleTo(tab));
    EXPECT_EQ(tab->toolsGrid()->columns(), 2);
    tab->openTool("db");
    ASSERT_TRUE(home->rootStack()->canPop());
    home->rootStack()->pop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(tab->isMoreToolsExpanded()); // the tab kept its state behind the page
}

TEST_F(NarrowHomeTest, SettingsTabBottomBarSwitchesAndTutorials) {
    NarrowHome *n = start();
    n->switchTab(12);
    auto *settings = home->findChild<NarrowSettingsTab *>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(home->findChildren<QWidget *>("slotLock").size(), 2); // Home and Settings
    EXPECT_EQ(home->findChild<QWidget *>("slotSwitch_search"), nullptr);
    settings->setSlotEnabled("notes", true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(stores<BottomNavProvider>().isEnabled("notes"));
    settings->setSlotEnabled("vibe", true); // a fifth tool
    ASSERT_TRUE(QTest::qWaitFor([&] { return !FloatingMessage::current(settings).isEmpty(); }, 2000));
    EXPECT_EQ(FloatingMessage::current(settings), "Max 4 tools in the bottom bar — turn one off first.");
    EXPECT_FALSE(stores<BottomNavProvider>().isEnabled("vibe"));
    EXPECT_EQ(NarrowSettingsTab::bottomBarLimitMessage("id"), "Maksimal 4 tool di bar bawah — matikan salah satu dulu.");

    ASSERT_EQ(NarrowSettingsTab::tutorialRows().size(), 7);
    EXPECT_EQ(NarrowSettingsTab::tutorialRows()[1].title, "DB Management");
    Preferences::instance().setBool("tutorial_dbList_done_v1", true);
    settings->chooseTutorial(TutorialId::dbList);
    ASSERT_TRUE(QTest::qWaitFor([&] { return n->index() == 1; }, 2000));
    EXPECT_FALSE(Preferences::instance().contains("tutorial_dbList_done_v1"));
    n->switchTab(12);
    settings->chooseTutorial(TutorialId::sftp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->rootStack()->canPop(); }, 2000));
    home->rootStack()->popToFirst();
    // The connection form opens as a page of its own and leaves by its own close signal.
    settings->chooseTutorial(TutorialId::addConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return home->rootStack()->canPop(); }, 2000));
    auto *form = qobject_cast<AddConnectionScreen *>(home->rootStack()->top());
    ASSERT_NE(form, nullptr);
    QMetaObject::invokeMethod(form, "closed");
    EXPECT_FALSE(home->rootStack()->canPop());
}

TEST_F(NarrowHomeTest, HomeTutorialHidesWhileAnotherTabIsInFront) {
    Preferences::instance().remove("tutorial_home_done_v1");
    NarrowHome *n = start();
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() != nullptr; }, 8000));
    CoachMarkView *view = CoachMarkOverlay::active();
    EXPECT_TRUE(view->isShown());
    n->onNavTap(3); // REST
    EXPECT_FALSE(view->isShown());
    EXPECT_FALSE(view->card()->isVisible());
    n->back();
    EXPECT_TRUE(view->isShown());
    EXPECT_TRUE(view->card()->isVisible());
    EXPECT_EQ(CoachMarkOverlay::active(), view);
    EXPECT_FALSE(Preferences::instance().contains("tutorial_home_done_v1"));
    view->skip();
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() == nullptr; }, 8000));
}

TEST_F(NarrowHomeTest, ReplayOnboardingStartsAFreshLayout) {
    NarrowHome *n = start();
    n->switchTab(12);
    home->findChild<NarrowSettingsTab *>()->replayOnboarding();
    EXPECT_FALSE(Preferences::instance().contains("onboarding_done_v1"));
    EXPECT_EQ(home->layout(), HomeScreen::Layout::onboarding);
}

} // namespace

} // namespace narrow_home_test
