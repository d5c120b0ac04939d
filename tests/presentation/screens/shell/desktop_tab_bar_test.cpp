#include <QApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollArea>
#include <QStyleHints>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "presentation/screens/shell/desktop_tab_bar.h"
#include "presentation/screens/shell/lazy_screen.h"

namespace desktop_tab_bar_test {

namespace {

QList<NavItem> items(int n) {
    QList<NavItem> out;
    for (int i = 0; i < n; ++i)
        out << NavItem{QStringLiteral("apps"), QStringLiteral("Tool %1").arg(i), QStringLiteral("t%1").arg(i), {}};
    return out;
}

SessionTab session(int id, const QString &kind = SessionTabs::kDb) {
    SessionTab t;
    t.id = id;
    t.label = QStringLiteral("S%1").arg(id);
    t.kind = kind;
    t.color = QColor(0x3B82F6);
    t.icon = QStringLiteral("storage");
    return t;
}

// Records every call the strip makes, as text, in order.
struct Calls {
    QStringList log;
    DesktopTabBarActions actions() {
        auto rec = [this](const char *name) { return [this, name](int v) { log << QStringLiteral("%1(%2)").arg(name).arg(v); }; };
        DesktopTabBarActions a;
        a.onSelectTab = rec("select");
        a.onCloseTab = rec("close");
        a.onCloseOthers = rec("closeOthers");
        a.onCloseToRight = rec("closeRight");
        a.onCloseAll = [this] { log << QStringLiteral("closeAll"); };
        a.onHome = [this] { log << QStringLiteral("home"); };
        a.onSelectSession = rec("selectSession");
        a.onCloseSession = rec("closeSession");
        a.onNavigate = rec("navigate");
        a.onReorderTabs = [this](int f, int t) { log << QStringLiteral("reorderTabs(%1,%2)").arg(f).arg(t); };
        a.onReorderSessions = [this](int f, int t) { log << QStringLiteral("reorderSessions(%1,%2)").arg(f).arg(t); };
        return a;
    }
};

class DesktopTabBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        indicators = new QWidget;
        bar = std::make_unique<DesktopTabBar>(calls.actions(), indicators);
        bar->resize(1000, 40);
        bar->show();
    }
    void set(QList<int> opened, int current, QList<SessionTab> sessions = {}, std::optional<int> active = {}) {
        DesktopTabBarInput in;
        in.openedTabs = std::move(opened);
        in.currentIndex = current;
        in.navItems = items(62);
        in.sessionTabs = std::move(sessions);
        in.activeSessionId = active;
        in.homeActive = current == 0 && !active;
        bar->setInput(in);
        QCoreApplication::processEvents();
    }
    QStringList activeTabs() const {
        QStringList out;
        for (QWidget *t : bar->toolTabWidgets() + bar->sessionTabWidgets())
            if (t->property("tabActive").toBool()) out << t->property("tabLabel").toString();
        return out;
    }
    // Drops the payload of the tab at `from` of one kind on the widget `target`.
    bool drop(QWidget *target, bool sessionPayload, int from) {
        QMimeData mime;
        mime.setData(sessionPayload ? "application/x-wrenfold-session-tab" : "application/x-wrenfold-tool-tab",
                     QByteArray::number(from));
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropEvent(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropEvent);
        QCoreApplication::processEvents();
        return true;
    }
    Calls calls;
    QWidget *indicators = nullptr;
    std::unique_ptr<DesktopTabBar> bar;
};

TEST(TabBarTables, ColoursLabelsAndMenus) {
    EXPECT_EQ(TabBar::tabColor(1), QColor(0x3B82F6));
    EXPECT_EQ(TabBar::tabColor(31), QColor(0xE10098));
    EXPECT_EQ(TabBar::tabColor(44), QColor(0x10B981));
    EXPECT_EQ(TabBar::tabColor(7), QColor(0x64748B));
    EXPECT_EQ(TabBar::tabColor(70), QColor(0x64748B));
    EXPECT_EQ(TabBar::tabLabel(items(62), 5), QStringLiteral("Tool 5"));
    EXPECT_EQ(TabBar::tabLabel(items(62), 70), QStringLiteral("Tab 70"));
    EXPECT_EQ(TabBar::tabIcon(items(0), 3), QStringLiteral("apps"));

    auto enabled = [](const QList<TabBar::MenuEntry> &menu) {
        QStringList out;
        for (const auto &e : menu)
            if (!e.value.isEmpty()) out << e.value + (e.enabled ? "+" : "-");
        return out.join(' ');
    };
    struct Case {
        QList<int> opened;
        int tab;
        const char *expected;
    };
    const Case cases[] = {
        {{3}, 3, "close+ close_others- close_right- close_all+"},
        {{3, 4}, 3, "close+ close_others+ close_right+ close_all+"},
        {{3, 4}, 4, "close+ close_others+ close_right- close_all+"},
        {{3, 4, 5}, 4, "close+ close_others+ close_right+ close_all+"},
    };
    for (const Case &c : cases) EXPECT_EQ(enabled(TabBar::toolTabMenu(c.opened, c.tab)), QString::fromLatin1(c.expected));
    EXPECT_EQ(enabled(TabBar::sessionTabMenu(1)), QStringLiteral("close+ close_others- close_all+"));
    EXPECT_EQ(enabled(TabBar::sessionTabMenu(2)), QStringLiteral("close+ close_others+ close_all+"));

    const QList<SessionTab> tabs = {session(4), session(7), session(9)};
    EXPECT_EQ(TabBar::sessionIdsToClose("close", tabs, 7), (QList<int>{7}));
    EXPECT_EQ(TabBar::sessionIdsToClose("close_others", tabs, 7), (QList<int>{4, 9}));
    EXPECT_EQ(TabBar::sessionIdsToClose("close_all", tabs, 7), (QList<int>{4, 7, 9}));
}

TEST_F(DesktopTabBarTest, StripContentActiveTabAndCapsules) {
    set({3}, 3);
    EXPECT_EQ(bar->toolTabWidgets().size(), 1);
    EXPECT_EQ(bar->findChild<QWidget *>("tabBarSeparator"), nullptr);
    EXPECT_EQ(activeTabs(), QStringList{"Tool 3"});
    EXPECT_FALSE(bar->homeButton()->property("homeActive").toBool());
    EXPECT_TRUE(indicators->isVisible());

    // Both kinds: a separator between them; a shown session leaves every tool tab plain.
    set({3, 70}, 3, {session(1), session(2, SessionTabs::kSsh)}, 2);
    EXPECT_NE(bar->findChild<QWidget *>("tabBarSeparator"), nullptr);
    EXPECT_EQ(bar->toolTabWidgets()[1]->property("tabLabel").toString(), QStringLiteral("Tab 70"));
    EXPECT_EQ(activeTabs(), QStringList{"S2"});

    // Home in front: the Home button is marked and the capsules go; they come back with a tool.
    set({3}, 0);
    EXPECT_TRUE(bar->homeButton()->property("homeActive").toBool());
    EXPECT_TRUE(activeTabs().isEmpty());
    EXPECT_FALSE(indicators->isVisible());
    set({3}, 3);
    EXPECT_TRUE(indicators->isVisible());
    // Tab widths stay within their bounds however long the label.
    for (QWidget *t : bar->toolTabWidgets()) {
        EXPECT_GE(t->width(), 100);
        EXPECT_LE(t->width(), 180);
    }
}

// More tabs than room: the active tab is scrolled into view, whole, and never under the
// capsules, after opening, activating and narrowing alike.
TEST_F(DesktopTabBarTest, TheActiveTabIsAlwaysInView) {
    indicators->setMinimumWidth(300);
    bar->resize(700, 40);
    QList<int> tools;
    for (int i = 1; i <= 8; ++i) tools << i;
    QList<SessionTab> sessions;
    for (int i = 1; i <= 6; ++i) sessions << session(i);
    auto shownWhole = [&](QWidget *tab) {
        auto *scroll = bar->findChild<QWidget *>("tabBarScroll");
        const QRect inBar(tab->mapTo(bar.get(), QPoint(0, 0)), tab->size());
        const QRect view(scroll->mapTo(bar.get(), QPoint(0, 0)), scroll->size());
        return view.contains(inBar) && !inBar.intersects(QRect(indicators->mapTo(bar.get(), QPoint(0, 0)), indicators->size()));
    };
    const struct {
        const char *what;
        int current;
        std::optional<int> session;
        int width;
    } steps[] = {
        {"the last session opened", 3, 6, 700},
        {"the first tool activated", 1, {}, 700},
        {"a middle session", 3, 3, 700},
        {"the window narrowed", 3, 6, 520},
    };
    for (const auto &st : steps) {
        set(tools, st.current, sessions, st.session);
        bar->resize(st.width, 40);
        QCoreApplication::processEvents();
        QWidget *active = nullptr;
        for (QWidget *t : bar->toolTabWidgets() + bar->sessionTabWidgets())
            if (t->property("tabActive").toBool()) active = t;
        ASSERT_NE(active, nullptr) << st.what;
        EXPECT_TRUE(shownWhole(active)) << st.what;
    }
}

TEST_F(DesktopTabBarTest, TheActiveLookMovesOverAShortAnimation) {
    set({3, 4}, 3);
    auto level = [&](int position) { return bar->toolTabWidgets()[position]->property("activeLevel").toReal(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return level(0) == 1.0; }, 1000));
    set({3, 4}, 4);
    // The newly shown tab starts plain and the left one starts marked; both settle within 150 ms.
    EXPECT_LT(level(1), 1.0);
    EXPECT_GT(level(0), 0.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return level(1) == 1.0 && level(0) == 0.0; }, 1000));
    // The same input again (a theme rebuild) animates nothing.
    set({3, 4}, 4);
    EXPECT_EQ(level(1), 1.0);
    EXPECT_EQ(level(0), 0.0);
}

TEST_F(DesktopTabBarTest, ClicksAndMenusCallTheHost) {
    set({3, 4, 5}, 4, {session(1), session(2), session(3)}, std::nullopt);
    QWidget *tab = bar->toolTabWidgets()[1];
    QTest::mouseClick(tab, Qt::LeftButton, {}, QPoint(20, tab->height() / 2));
    QTest::mouseClick(tab, Qt::LeftButton, {}, QPoint(tab->width() - 16, tab->height() / 2));
    QTest::mouseClick(bar->homeButton(), Qt::LeftButton);
    QWidget *s = bar->sessionTabWidgets()[2];
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(20, s->height() / 2));
    EXPECT_EQ(calls.log, (QStringList{"select(4)", "close(4)", "home", "selectSession(3)"}));

    calls.log.clear();
    for (const char *v : {"close", "close_others", "close_right", "close_all"}) bar->dispatchToolMenu(v, 4);
    EXPECT_EQ(calls.log, (QStringList{"close(4)", "closeOthers(4)", "closeRight(4)", "closeAll"}));

    // The session menu closes one at a time, in tab order, each asking on its own.
    calls.log.clear();
    bar->dispatchSessionMenu("close_all", 2);
    bar->dispatchSessionMenu("close_others", 2);
    EXPECT_EQ(calls.log,
              (QStringList{"closeSession(1)", "closeSession(2)", "closeSession(3)", "closeSession(1)", "closeSession(3)"}));

    // A secondary click opens the menu with the entries the table enables.
    calls.log.clear();
    QTest::mouseClick(tab, Qt::RightButton, {}, QPoint(20, tab->height() / 2));
    auto *menu = bar->findChild<QMenu *>("tabContextMenu");
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) entries << a->objectName() + (a->isEnabled() ? "+" : "-");
    EXPECT_EQ(entries, (QStringList{"close+", "close_others+", "close_right+", "close_all+"}));
    EXPECT_TRUE(calls.log.isEmpty());
    menu->close();
    QCoreApplication::processEvents();
}

TEST_F(DesktopTabBarTest, HoldingAPressOpensTheMenuInsteadOfSelecting) {
    set({3, 4}, 3);
    QWidget *tab = bar->toolTabWidgets()[0];
    const QPoint at(20, tab->height() / 2);
    QTest::mousePress(tab, Qt::LeftButton, {}, at);
    QTest::qWait(QApplication::styleHints()->mousePressAndHoldInterval() + 150);
    auto *menu = bar->findChild<QMenu *>("tabContextMenu");
    ASSERT_NE(menu, nullptr);
    menu->close();
    QTest::mouseRelease(tab, Qt::LeftButton, {}, at);
    EXPECT_TRUE(calls.log.isEmpty()) << calls.log.join(' ').toStdString();
}

TEST_F(DesktopTabBarTest, DropsReorderWithinTheirOwnKindOnly) {
    set({10, 11, 12, 13}, 10, {session(1), session(2)}, std::nullopt);
    const auto tools = bar->toolTabWidgets();
    const auto sessions = bar->sessionTabWidgets();
    EXPECT_TRUE(drop(tools[2], false, 0));     // A onto C
    EXPECT_TRUE(drop(tools[1], false, 3));     // D onto B
    EXPECT_FALSE(drop(tools[0], false, 0));    // A onto itself
    EXPECT_FALSE(drop(tools[1], true, 0));     // a session tab among tool tabs
    EXPECT_FALSE(drop(sessions[1], false, 0)); // a tool tab among session tabs
    EXPECT_TRUE(drop(sessions[0], true, 1));
    EXPECT_FALSE(drop(bar->homeButton(), false, 1));
    EXPECT_EQ(calls.log, (QStringList{"reorderTabs(0,2)", "reorderTabs(3,1)", "reorderSessions(1,0)"}));
}

TEST(LazyScreenTest, BuildsOneFrameLaterAndNeverWhenGoneFirst) {
    int built = 0;
    auto make = [&built] {
        ++built;
        return new QWidget;
    };
    auto *early = new LazyScreen(make);
    delete early;
    LazyScreen kept(make);
    EXPECT_FALSE(kept.isReady());
    QCoreApplication::processEvents();
    EXPECT_TRUE(kept.isReady());
    QCoreApplication::processEvents();
    EXPECT_EQ(built, 1);
}

} // namespace

} // namespace desktop_tab_bar_test

namespace desktop_tab_bar_test {

// With more tabs than room the strip shows only whole tabs, stops before the capsules, offers
// every open tab in the overflow menu, and the wheel steps one whole tab at a time.
TEST_F(DesktopTabBarTest, OverflowingTabsShowWholeOrNotAtAllAndAllStayReachable) {
    indicators->setMinimumWidth(300);
    QList<int> tools;
    for (int i = 1; i <= 10; ++i) tools << i;
    QList<SessionTab> sessions;
    for (int i = 1; i <= 5; ++i) sessions << session(i);
    auto *scroll = bar->findChild<QWidget *>("tabBarScroll");
    const auto check = [&](const char *what) {
        SCOPED_TRACE(what);
        const QRect view(scroll->mapTo(bar.get(), QPoint(0, 0)), scroll->size());
        const QRect capsules(indicators->mapTo(bar.get(), QPoint(0, 0)), indicators->size());
        int shown = 0;
        for (QWidget *t : bar->toolTabWidgets() + bar->sessionTabWidgets()) {
            if (!t->isVisible()) continue;
            ++shown;
            const QRect r(t->mapTo(bar.get(), QPoint(0, 0)), t->size());
            EXPECT_TRUE(view.contains(r)) << t->property("tabLabel").toString().toStdString() << " is cut";
            EXPECT_FALSE(r.intersects(capsules)) << t->property("tabLabel").toString().toStdString();
        }
        EXPECT_GT(shown, 0);
        EXPECT_FALSE(view.intersects(capsules));
    };
    const struct {
        const char *what;
        int width;
        int current;
        std::optional<int> session;
    } steps[] = {
        {"1,920 wide, the last session", 1920, 3, 5},
        {"1,280 wide, the first tool", 1280, 1, {}},
        {"860 wide, a middle tool", 860, 6, {}},
        {"860 wide, the last session", 860, 3, 5},
        {"650 wide, a middle session", 650, 3, 3},
    };
    for (const auto &st : steps) {
        bar->resize(st.width, 40);
        set(tools, st.current, sessions, st.session);
        QCoreApplication::processEvents();
        check(st.what);
    }

    // Filled while hidden (tools opened before the window shows): placed again once shown.
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *capsules = new QWidget;
        capsules->setMinimumWidth(300);
        auto *inWindow = new DesktopTabBar(calls.actions(), capsules);
        column->addWidget(inWindow);
        column->addStretch(1);
        DesktopTabBarInput in;
        in.openedTabs = tools;
        in.currentIndex = 3;
        in.navItems = items(62);
        in.sessionTabs = sessions;
        in.activeSessionId = 5;
        in.homeActive = false;
        inWindow->setInput(in);
        window.resize(860, 200);
        window.show();
        QCoreApplication::processEvents();
        auto *view = inWindow->findChild<QScrollArea *>("tabBarScroll")->viewport();
        const QRect viewRect(view->mapTo(&window, QPoint(0, 0)), view->size());
        int shown = 0;
        for (QWidget *t : inWindow->toolTabWidgets() + inWindow->sessionTabWidgets()) {
            if (!t->isVisible()) continue;
            ++shown;
            EXPECT_TRUE(viewRect.contains(QRect(t->mapTo(&window, QPoint(0, 0)), t->size())))
                << t->property("tabLabel").toString().toStdString() << " is cut after the first show";
        }
        EXPECT_GT(shown, 0);
    }

    // Narrow: the overflow button lists every open tab; a pick selects it.
    bar->resize(860, 40);
    set(tools, 1, sessions);
    ASSERT_TRUE(bar->overflowButton()->isVisible());
    QMenu *menu = bar->showOverflowMenu();
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) entries << a->text();
    EXPECT_EQ(entries.size(), 15);
    EXPECT_EQ(entries.first(), "Tool 1");
    EXPECT_EQ(entries.last(), "S5");
    EXPECT_TRUE(menu->actions().first()->isChecked());
    calls.log.clear();
    menu->actions().last()->trigger();
    EXPECT_EQ(calls.log, QStringList({"selectSession(5)"}));
    menu->close();

    // The wheel moves the view by whole tabs and keeps them whole.
    auto firstShown = [&] {
        for (QWidget *t : bar->toolTabWidgets() + bar->sessionTabWidgets())
            if (t->isVisible()) return t->property("tabLabel").toString();
        return QString();
    };
    EXPECT_EQ(firstShown(), "Tool 1");
    QWidget *viewport = static_cast<QScrollArea *>(scroll)->viewport();
    QWheelEvent down(QPointF(10, 10), QPointF(viewport->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &down);
    EXPECT_EQ(firstShown(), "Tool 2");
    check("after the wheel");
    QWheelEvent up(QPointF(10, 10), QPointF(viewport->mapToGlobal(QPoint(10, 10))), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &up);
    EXPECT_EQ(firstShown(), "Tool 1");

    // Room for all: no overflow button, every tab shown.
    set({1, 2}, 1);
    EXPECT_FALSE(bar->overflowButton()->isVisible());
    for (QWidget *t : bar->toolTabWidgets()) EXPECT_TRUE(t->isVisible());
}

} // namespace desktop_tab_bar_test
