#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/menu_visibility_provider.h"
#include "presentation/screens/shell/desktop_sidebar.h"
#include "presentation/screens/shell/navigation_table.h"
#include "support/app_stores_test.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace desktop_sidebar_test {

namespace {

QList<NavItem> englishItems() {
    QList<NavItem> out;
    for (const NavEntry &e : Nav::entries())
        out.append({QString::fromLatin1(e.icon), AppStrings::of(QString::fromLatin1(e.key), "en"), QString::fromLatin1(e.id),
                    QString::fromLatin1(e.key)});
    return out;
}

Sidebar::VisibleFn hiding(QStringList hidden) {
    return [hidden](const QString &id) { return !hidden.contains(id); };
}

TEST(SidebarTest, SectionsPlaceFiftySevenEntries) {
    QSet<int> placed;
    int total = 0;
    for (const SidebarSection &s : Sidebar::sections()) {
        total += int(s.indices.size());
        for (int i : s.indices) placed.insert(i);
    }
    EXPECT_EQ(total, 57);
    EXPECT_EQ(placed.size(), 57);
    for (int unplaced : {10, 11, 12, 13, 40}) EXPECT_FALSE(placed.contains(unplaced)) << unplaced;
    EXPECT_EQ(Sidebar::sections().size(), 10);
}

TEST(SidebarTest, SearchMatchesLabelsAndIds) {
    const auto items = englishItems();
    struct Case {
        QString typed;
        QStringList hidden;
        QList<int> matches;
    };
    const std::vector<Case> cases = {
        {"  JSON ", {}, {13}},       {"db", {}, {1, 18, 37}}, {"diff", {}, {5, 6}},  {"datadiff", {}, {6}},
        {"db", {"backup"}, {1, 37}}, {"zzz", {}, {}},         {"browser", {}, {40}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Sidebar::searchMatches(items, Sidebar::normalizedQuery(c.typed), hiding(c.hidden)), c.matches)
            << c.typed.toStdString();
}

TEST(SidebarTest, SectionRowsHideEntriesTitlesAndDividers) {
    const auto items = englishItems();
    using K = Sidebar::Row::Kind;
    auto titles = [](const QList<Sidebar::Row> &rows) {
        QStringList out;
        for (const auto &r : rows)
            if (r.kind == K::title) out << r.title;
        return out;
    };
    auto count = [](const QList<Sidebar::Row> &rows, K kind) {
        return int(std::count_if(rows.begin(), rows.end(), [kind](const auto &r) { return r.kind == kind; }));
    };
    const auto all = Sidebar::sectionRows(items, false, hiding({}));
    EXPECT_EQ(titles(all), QStringList({"CORE TOOLS", "VIBE CODING", "DEVOPS", "DATABASE", "DATA & FILES", "PRODUCTIVITY",
                                        "UTILITIES", "DISCOVER", "APP"}));
    EXPECT_EQ(count(all, K::item), 57);
    EXPECT_EQ(count(all, K::divider), 9); // after every section but APP
    EXPECT_EQ(all.last().index, 23);

    // Every entry of DISCOVER hidden: its title and divider go too.
    const auto noDiscover = Sidebar::sectionRows(items, false, hiding({"games", "learning"}));
    EXPECT_FALSE(titles(noDiscover).contains("DISCOVER"));
    EXPECT_EQ(count(noDiscover, K::divider), 8);
    EXPECT_EQ(count(noDiscover, K::item), 55);

    // Collapsed: no titles, dividers stay, hidden entries stay hidden.
    const auto collapsed = Sidebar::sectionRows(items, true, hiding({"notes"}));
    EXPECT_TRUE(titles(collapsed).isEmpty());
    EXPECT_EQ(count(collapsed, K::divider), 9);
    EXPECT_EQ(count(collapsed, K::item), 56);

    // Entries beyond the items never show (a shorter list than the table).
    const auto few = Sidebar::sectionRows(items.mid(0, 3), false, hiding({}));
    EXPECT_EQ(count(few, K::item), 3);
    EXPECT_EQ(titles(few), QStringList({"CORE TOOLS"}));
}

} // namespace

namespace {

class SidebarWidgetTest : public testenv::AppStoresTest {};

TEST_F(SidebarWidgetTest, HiddenChipSearchAndCollapse) {
    QList<int> tapped;
    bool collapsed = false;
    DesktopSidebar sidebar([&](int i) { tapped << i; }, [&] { collapsed = !collapsed; });
    sidebar.resize(200, 800);
    sidebar.show();
    const auto items = englishItems();
    sidebar.setState(0, items, false);
    EXPECT_EQ(sidebar.hiddenChipText(), "");
    EXPECT_EQ(sidebar.findChild<QWidget *>("sidebarHiddenChip"), nullptr);
    async::take(stores<MenuVisibilityProvider>().setVisibility("notes", false));
    QCoreApplication::processEvents();
    EXPECT_EQ(sidebar.hiddenChipText(), "1 hidden");
    EXPECT_NE(sidebar.findChild<QWidget *>("sidebarHiddenChip"), nullptr);
    auto itemRows = [&] {
        QList<int> out;
        for (const auto &r : sidebar.nav()->shownRows())
            if (r.kind == Sidebar::Row::Kind::item) out << r.index;
        return out;
    };
    EXPECT_FALSE(itemRows().contains(8));

    // The query outlives the field: collapsing keeps the results, without the field.
    sidebar.nav()->setQueryText(" diff ");
    EXPECT_EQ(itemRows(), QList<int>({5, 6}));
    sidebar.setState(0, items, true);
    EXPECT_FALSE(sidebar.nav()->searchField()->isVisible());
    EXPECT_EQ(itemRows(), QList<int>({5, 6}));
    sidebar.setState(0, items, false);
    sidebar.nav()->setQueryText("");
    EXPECT_GT(itemRows().size(), 50);
    sidebar.nav()->setQueryText("zzz");
    EXPECT_TRUE(sidebar.nav()->showsEmptyText());
    // While a session tab is in front no entry is marked.
    sidebar.nav()->setQueryText("");
    sidebar.setState(-1, items, false);
    EXPECT_FALSE(itemRows().isEmpty());
    // The collapse button calls the layout's toggle.
    sidebar.findChild<QWidget *>("sidebarCollapse")
        ->metaObject()
        ->invokeMethod(sidebar.findChild<QWidget *>("sidebarCollapse"), "click");
    EXPECT_TRUE(collapsed);
}

// A tool chosen elsewhere scrolls its entry into view; a rebuild for any other reason leaves the
// list where the user scrolled it.
TEST_F(SidebarWidgetTest, AChosenEntryComesIntoView) {
    DesktopSidebar sidebar([](int) {}, [] {});
    sidebar.resize(200, 420);
    sidebar.show();
    const auto items = englishItems();
    sidebar.setState(0, items, false);
    QCoreApplication::processEvents();
    auto *scroll = sidebar.nav()->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    auto shown = [&](int index) {
        for (QWidget *row : sidebar.nav()->findChildren<QWidget *>("sidebarItem"))
            if (row->property("navIndex").toInt() == index) {
                const QRect r(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
                return scroll->viewport()->rect().contains(r);
            }
        return false;
    };
    int last = -1;
    for (const auto &r : sidebar.nav()->shownRows())
        if (r.kind == Sidebar::Row::Kind::item) last = r.index;
    ASSERT_FALSE(shown(last));
    sidebar.setState(last, items, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(last); }, 2000));
    // The user scrolls back up; a theme rebuild keeps that place.
    scroll->verticalScrollBar()->setValue(0);
    sidebar.nav()->refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
}

} // namespace

} // namespace desktop_sidebar_test
