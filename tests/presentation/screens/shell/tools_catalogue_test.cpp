#include <QHash>
#include <QSet>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/usage/usage_stats.h"
#include "platform/preferences.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/menu_visibility_provider.h"
#include "presentation/screens/shell/home_tools_grid.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/screens/shell/productivity_section.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/shell/tools_catalogue.h"
#include "presentation/widgets/route_stack.h"
#include "support/app_stores_test.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace tools_catalogue_test {

namespace {

TEST(ToolsCatalogueTest, DefinitionsAndTheirEntries) {
    const QStringList ids = ToolsCatalogue::ids();
    ASSERT_EQ(ids.size(), 48);
    EXPECT_EQ(ids.mid(0, 3), QStringList({"quick_utils", "games", "db"}));
    EXPECT_EQ(ids.last(), "settings");
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 48);
    // Every catalogue id is a tool id of the navigation table (so a page can always be built).
    for (const QString &id : ids) EXPECT_TRUE(Nav::indexOfId(id)) << id.toStdString();

    struct Case {
        const char *id;
        int index;
    };
    const std::vector<Case> cases = {
        {"db", 1},
        {"ssh", 2},
        {"mac_cleaner", 47},
        {"quick_utils", 34},
        {"code", 16},
        {"code_runner", 16},
        {"project", 7},
        {"projects", 7},
        {"cron_builder", 33},
        {"cron", 33},
        {"migration_gen", 35},
        {"erd_viewer", 36},
        {"migration", 0},
        {"erd", 0},
        {"markdown", 0},
        {"git_client", 0},
        {"email", 0},
        {"settings", 0},
        {"system_monitor", 0},
        {"", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(ToolsCatalogue::navIndexFor(c.id), c.index) << c.id;
    // Where the table maps an id to an entry, that entry carries the same tool (or its alias).
    for (const QString &id : ids) {
        const int i = ToolsCatalogue::navIndexFor(id);
        if (i > 0) {
            EXPECT_EQ(Nav::idAt(i), id) << id.toStdString();
        }
    }
}

TEST(ToolsCatalogueTest, Badges) {
    struct Case {
        HomeCounts c;
        QString db, ssh, projects, notes, snippets;
    };
    auto counts = [](int saved, int sessions, int ssh, int projects, int pending, int notes, int snippets) {
        HomeCounts c;
        c.savedConnections = saved;
        c.dbSessions = sessions;
        c.sshProfiles = ssh;
        c.projects = projects;
        c.pendingTasks = pending;
        c.notes = notes;
        c.snippets = snippets;
        return c;
    };
    const std::vector<Case> cases = {
        {counts(0, 0, 0, 0, 0, 0, 0), "", "", "", "", ""},
        {counts(3, 0, 1, 0, 4, 1, 2), "3 connections", "1 SSH profiles", "4 pending", "1 notes", "2 snippets"},
        {counts(3, 2, 0, 5, 4, 0, 0), "2 active", "", "5 projects", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ToolsCatalogue::connectionsBadge(c.c), c.db);
        EXPECT_EQ(ToolsCatalogue::sshBadge(c.c), c.ssh);
        EXPECT_EQ(ToolsCatalogue::projectsBadge(c.c), c.projects);
        EXPECT_EQ(ToolsCatalogue::notesBadge(c.c), c.notes);
        EXPECT_EQ(ToolsCatalogue::snippetsBadge(c.c), c.snippets);
    }
    EXPECT_EQ(ToolsCatalogue::byIdOrFirst("sftp").badgeFor({}), "FileZilla");
    EXPECT_EQ(ToolsCatalogue::byIdOrFirst("rest").badgeFor({}), "");
    EXPECT_EQ(ToolsCatalogue::byIdOrFirst("nope").id, "quick_utils");
}

TEST(ToolsCatalogueTest, OrderMergeAndReorder) {
    const QStringList cat = {"a", "b", "c", "d", "e"};
    struct Case {
        QStringList stored, merged;
    };
    const std::vector<Case> merges = {
        {{}, {"a", "b", "c", "d", "e"}},
        {{"c", "c", "gone", "a"}, {"c", "a", "b", "d", "e"}},
        {{"e", "d", "c", "b", "a"}, {"e", "d", "c", "b", "a"}},
    };
    for (const Case &c : merges)
        EXPECT_EQ(ToolsCatalogue::mergeOrder(c.stored, cat), c.merged) << c.stored.join(',').toStdString();
    // The catalogue's own example: json twice, a removed id, then notes.
    const QStringList real = ToolsCatalogue::mergeOrder({"json", "json", "old_tool", "notes"}, ToolsCatalogue::ids());
    EXPECT_EQ(real.mid(0, 4), QStringList({"json", "notes", "quick_utils", "games"}));
    EXPECT_EQ(real.size(), 48);

    // Reordering moves among the shown tools; the others keep their places.
    const QStringList shown = ToolsCatalogue::shownIds(cat, {"b"}, [](const QString &id) { return id != "d"; });
    EXPECT_EQ(shown, QStringList({"a", "c", "e"}));
    struct Move {
        int from, to;
        QStringList order;
    };
    const std::vector<Move> moves = {
        {0, 2, {"c", "b", "a", "d", "e"}}, // first below the second: the two swap
        {2, 0, {"e", "b", "a", "d", "c"}}, {0, 3, {"c", "b", "e", "d", "a"}},
        {1, 1, {"a", "b", "c", "d", "e"}}, {5, 0, {"a", "b", "c", "d", "e"}},
    };
    for (const Move &m : moves) EXPECT_EQ(ToolsCatalogue::reorder(cat, shown, m.from, m.to), m.order) << m.from << "->" << m.to;
}

TEST(ToolsCatalogueTest, ColumnsAndCardShape) {
    struct Case {
        int max;
        qreal width;
        int cols;
    };
    const std::vector<Case> cases = {{4, 479, 2},  {4, 480, 3}, {4, 639, 3}, {4, 640, 4}, {4, 2000, 4},
                                     {2, 2000, 2}, {1, 100, 2}, {3, 100, 2}, {6, 1000, 6}};
    for (const Case &c : cases) EXPECT_EQ(ToolsCatalogue::responsiveCols(c.max, c.width), c.cols) << c.max << "/" << c.width;
    EXPECT_DOUBLE_EQ(ToolsCatalogue::cardAspect(4), 3.8);
    EXPECT_DOUBLE_EQ(ToolsCatalogue::cardAspect(3), 3.0);
    EXPECT_DOUBLE_EQ(ToolsCatalogue::cardAspect(2), 2.8);
}

TEST(ProductivityFormat, DurationText) {
    const std::vector<std::pair<qint64, QString>> cases = {{0, "0m"},        {1, "<1m"},    {59, "<1m"},  {60, "1m"},
                                                           {600, "10m"},     {3599, "59m"}, {3600, "1j"}, {3900, "1j 5m"},
                                                           {5400, "1j 30m"}, {90000, "25j"}};
    for (const auto &[s, t] : cases) EXPECT_EQ(Productivity::fmtDuration(s), t) << s;
}

class ProductivityTest : public testenv::PreferencesTest {};

TEST_F(ProductivityTest, SummaryListsCatalogueToolsOnly) {
    QDateTime now = QDateTime(QDate(2024, 5, 10), QTime(12, 0));
    UsageStats stats([&now] { return now; });
    // Seven catalogue tools and the browser (no catalogue tool).
    const QList<QPair<int, int>> used = {{1, 600}, {2, 500}, {3, 400}, {26, 300}, {8, 200}, {34, 100}, {16, 6}, {40, 900}};
    for (const auto &[index, seconds] : used) {
        stats.recordOpen(index);
        for (int s = 0; s < seconds / 60; ++s) stats.recordActive(index);
    }
    stats.recordOpen(16);
    const Productivity::Summary s = Productivity::summarize(stats, "week");
    EXPECT_EQ(s.toolsUsed, 7);
    ASSERT_EQ(s.top.size(), 6);
    EXPECT_EQ(s.top.first().navIndex, 1);
    EXPECT_DOUBLE_EQ(s.top.first().bar, 1.0);
    for (const auto &r : s.top) EXPECT_NE(r.navIndex, 40);
    EXPECT_EQ(s.totalOpens, 9); // the browser's opening counts in the totals
    EXPECT_EQ(s.totalSeconds, qint64(60) * (10 + 8 + 6 + 5 + 3 + 1 + 15));
    // A tool with a sliver of the top time keeps the minimum bar.
    Preferences::instance().remove("usage_stats_v1");
    UsageStats tiny([&now] { return now; });
    for (int i = 0; i < 3; ++i) tiny.recordActive(1);
    tiny.recordOpen(3);
    const auto t = Productivity::summarize(tiny, "day");
    ASSERT_EQ(t.top.size(), 2);
    EXPECT_DOUBLE_EQ(t.top[1].bar, 0.02);
    Preferences::instance().remove("usage_stats_v1");
    EXPECT_TRUE(Productivity::summarize(UsageStats([&now] { return now; }), "month").top.isEmpty());
}

class ToolsGridTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        ASSERT_TRUE(async::waitFor(stores<ConnectionProvider>().load(), 5000));
    }
    void TearDown() override {
        window.reset();
        AppStoresTest::TearDown();
    }
    HomeToolsGrid *showGrid(int maxColumns, QStringList excluded, std::function<void(int)> navigate, int width = 700) {
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        stack = new RouteStack(nullptr, window.get());
        auto *page = new QWidget;
        auto *grid = new HomeToolsGrid(maxColumns, excluded, navigate, page);
        grid->resize(width, grid->heightForWidth(width));
        stack->setFirstPage(page);
        stack->resize(width, 900);
        window->show();
        return grid;
    }
    std::unique_ptr<QWidget> window;
    RouteStack *stack = nullptr;
};

TEST_F(ToolsGridTest, DesktopGridOrderHidingAndTaps) {
    QList<int> navigated;
    HomeToolsGrid *grid = showGrid(4, ToolsCatalogue::desktopExcluded(), [&](int i) { navigated << i; });
    EXPECT_EQ(grid->shownIds().mid(0, 3), QStringList({"quick_utils", "games", "project"}));
    EXPECT_EQ(grid->shownIds().size(), 42);
    EXPECT_EQ(grid->columns(), 4);
    async::take(stores<MenuVisibilityProvider>().setVisibility("games", false));
    EXPECT_EQ(grid->shownIds().mid(0, 2), QStringList({"quick_utils", "project"}));
    EXPECT_EQ(grid->cards().size(), 41);

    for (const char *id : {"quick_utils", "code", "project"}) grid->tapTool(id);
    EXPECT_EQ(navigated, QList<int>({34, 16, 7}));
    EXPECT_FALSE(stack->canPop());
    grid->tapTool("git_client"); // no entry in the table: its screen opens as a page
    EXPECT_TRUE(stack->canPop());
    EXPECT_EQ(navigated.size(), 3);
}

// Tools that need macOS itself are marked as such elsewhere instead of looking ready.
TEST_F(ToolsGridTest, MacOnlyToolsAreMarkedOnOtherSystems) {
    HomeToolsGrid *grid = showGrid(4, ToolsCatalogue::desktopExcluded(), {});
    QHash<QString, FeatureCard *> cards;
    for (FeatureCard *card : grid->cards()) cards.insert(card->toolId(), card);
    const struct {
        const char *id;
        bool macOnly;
    } tools[] = {{"mac_cleaner", true}, {"system_monitor", true}, {"local_terminal", false}, {"notes", false}};
    for (const auto &t : tools) {
        ASSERT_TRUE(cards.contains(t.id)) << t.id;
        EXPECT_EQ(ToolsCatalogue::byIdOrFirst(t.id).macOnly, t.macOnly) << t.id;
#if defined(Q_OS_MACOS)
        EXPECT_NE(cards[t.id]->badge(), "macOS only") << t.id;
#else
        EXPECT_EQ(cards[t.id]->badge() == "macOS only", t.macOnly) << t.id;
        EXPECT_EQ(ToolsCatalogue::byIdOrFirst(t.id).worksHere(), !t.macOnly) << t.id;
#endif
    }
}

TEST_F(ToolsGridTest, ReorderIsSavedAndReadBack) {
    HomeToolsGrid *grid = showGrid(4, ToolsCatalogue::desktopExcluded(), {});
    grid->setEditing(true);
    grid->moveShown(0, 2); // the first row below the second
    EXPECT_EQ(grid->shownIds().mid(0, 2), QStringList({"games", "quick_utils"}));
    const QStringList saved = Preferences::instance().getStringList(ToolsCatalogue::kOrderKey).value_or(QStringList());
    ASSERT_EQ(saved.size(), 48);
    EXPECT_EQ(saved.mid(0, 4), QStringList({"games", "quick_utils", "db", "ssh"})); // left-out ids keep their places
    // Another grid (the narrow layout's) reads the same order.
    HomeToolsGrid other(2, ToolsCatalogue::narrowExcluded());
    EXPECT_EQ(other.shownIds().first(), "games");
    EXPECT_FALSE(other.isEditing());
    EXPECT_EQ(other.columns(), 2);
}

TEST_F(ToolsGridTest, NarrowGridOpensPages) {
    HomeToolsGrid *grid = showGrid(2, ToolsCatalogue::narrowExcluded(), {}, 380);
    const QStringList shown = grid->shownIds();
    EXPECT_TRUE(shown.contains("code")); // "code_runner" names no catalogue tool
    EXPECT_FALSE(shown.contains("email"));
    grid->tapTool("quick_utils");
    ASSERT_TRUE(stack->canPop());
    stack->popToFirst();
    // Settings opens the sheet, never a page.
    grid->tapTool("settings");
    EXPECT_FALSE(stack->canPop());
    EXPECT_NE(window->findChild<QWidget *>("settingsSheet"), nullptr);
}

} // namespace

} // namespace tools_catalogue_test
