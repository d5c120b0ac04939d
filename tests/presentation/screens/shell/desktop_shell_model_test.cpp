#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "presentation/screens/shell/desktop_shell_model.h"
#include "presentation/screens/shell/navigation_table.h"
#include "support/qt_printers.h"

namespace desktop_shell_model_test {

namespace {

ConnectionProfile profile(const QString &id, const QString &alias, const QString &engine, const QString &host = "10.0.0.5",
                          int port = 3306) {
    return ConnectionProfile(id, alias, engine, host, port, "root", "");
}

// A model whose tool tabs were opened in order, then `selected` put in front (-1: none).
DesktopShellModel withTabs(const QList<int> &tabs, int selected) {
    DesktopShellModel m;
    for (int t : tabs) m.navigate(t);
    m.selectTab(selected);
    return m;
}

TEST(DesktopShellModelTest, ToolTabOperationsAsBeforeAndAfter) {
    struct Case {
        const char *what;
        QList<int> tabs;
        int selected;
        std::function<void(DesktopShellModel &)> op;
        QList<int> tabsAfter;
        int selectedAfter;
        QList<int> bumped; // indices whose screen generation rose
    };
    const std::vector<Case> cases = {
        {"close selected first of three", {3, 8, 26}, 3, [](auto &m) { m.doCloseTab(3); }, {8, 26}, 8, {3}},
        {"close selected middle", {3, 8, 26}, 8, [](auto &m) { m.doCloseTab(8); }, {3, 26}, 3, {8}},
        {"close selected last", {3, 8, 26}, 26, [](auto &m) { m.doCloseTab(26); }, {3, 8}, 8, {26}},
        {"close selected only tab", {3}, 3, [](auto &m) { m.doCloseTab(3); }, {}, 0, {3}},
        {"close a tab not in front", {3, 8, 26}, 26, [](auto &m) { m.doCloseTab(3); }, {8, 26}, 26, {3}},
        {"close others", {3, 8, 26}, 3, [](auto &m) { m.closeOtherTabs(8); }, {8}, 8, {3, 26}},
        {"close right of the last does nothing", {3, 8, 26}, 8, [](auto &m) { m.closeTabsToRight(26); }, {3, 8, 26}, 8, {}},
        {"close right of first while Home shows", {3, 8, 26}, 0, [](auto &m) { m.closeTabsToRight(3); }, {3}, 3, {8, 26}},
        {"close right keeps a selection on the left", {3, 8, 26}, 3, [](auto &m) { m.closeTabsToRight(8); }, {3, 8}, 3, {26}},
        {"close right of a tab that is not open", {3, 8}, 8, [](auto &m) { m.closeTabsToRight(40); }, {3, 8}, 8, {}},
        {"close all", {3, 8, 26}, 8, [](auto &m) { m.closeAll(); }, {}, 0, {3, 8, 26}},
        {"drag first to the last gap", {3, 8, 26}, 3, [](auto &m) { m.reorderOpenedTabs(0, 3); }, {8, 26, 3}, 3, {}},
        {"drag first to gap 1 leaves the order", {3, 8, 26}, 3, [](auto &m) { m.reorderOpenedTabs(0, 1); }, {3, 8, 26}, 3, {}},
        {"drop A on C", {1, 2, 3, 4}, 1, [](auto &m) { m.reorderOpenedTabs(0, 2); }, {2, 1, 3, 4}, 1, {}},
        {"drop D on B", {1, 2, 3, 4}, 1, [](auto &m) { m.reorderOpenedTabs(3, 1); }, {1, 4, 2, 3}, 1, {}},
        {"drop on itself is refused", {1, 2, 3}, 1, [](auto &m) { m.reorderOpenedTabs(1, 1); }, {1, 2, 3}, 1, {}},
        {"from out of range is refused", {1, 2, 3}, 1, [](auto &m) { m.reorderOpenedTabs(3, 0); }, {1, 2, 3}, 1, {}},
        {"gap out of range is refused", {1, 2, 3}, 1, [](auto &m) { m.reorderOpenedTabs(0, 4); }, {1, 2, 3}, 1, {}},
    };
    for (const Case &c : cases) {
        DesktopShellModel m = withTabs(c.tabs, c.selected);
        QHash<int, int> before;
        for (int t : c.tabs) before[t] = m.generation(t);
        c.op(m);
        EXPECT_EQ(m.openedTabs(), c.tabsAfter) << c.what;
        EXPECT_EQ(m.selectedIndex(), c.selectedAfter) << c.what;
        for (int t : c.tabs) EXPECT_EQ(m.generation(t), before[t] + (c.bumped.contains(t) ? 1 : 0)) << c.what << " index " << t;
    }
}

TEST(DesktopShellModelTest, NavigateAddsOneTabAndSettingsChangesNothing) {
    DesktopShellModel m;
    EXPECT_TRUE(m.navigate(56));
    EXPECT_TRUE(m.navigate(8));
    EXPECT_TRUE(m.navigate(56));
    EXPECT_EQ(m.openedTabs(), QList<int>({56, 8}));
    EXPECT_EQ(m.selectedIndex(), 56);
    EXPECT_FALSE(m.navigate(Nav::kSettings));
    EXPECT_EQ(m.selectedIndex(), 56);
    EXPECT_FALSE(m.visited().contains(Nav::kSettings));
    EXPECT_TRUE(m.navigate(Nav::kHome));
    EXPECT_EQ(m.openedTabs(), QList<int>({56, 8})); // Home is never a tab
    EXPECT_TRUE(m.homeActive());
    // A closed tool stays visited: its screen is rebuilt at once under the next generation.
    m.doCloseTab(56);
    EXPECT_TRUE(m.visited().contains(56));
    EXPECT_EQ(m.generation(56), 1);
}

TEST(DesktopShellModelTest, NavUsageCountingAndStoredForm) {
    DesktopShellModel m;
    for (int i : {3, 1, 3, 26, 0, 23, -4, 1}) m.bumpNavUsage(i);
    EXPECT_EQ(m.navUsageText(), "3:2,1:2,26:1");

    struct Case {
        QString stored;
        QList<QPair<int, int>> loaded;
    };
    const std::vector<Case> cases = {
        {"1:4,x:2,3,5:6", {{1, 4}, {5, 6}}},
        {"", {}},
        {"3:12,1:40,26:2", {{3, 12}, {1, 40}, {26, 2}}},
        {"7:1:2,:3,8:", {}},
        {"9:2,9:5", {{9, 5}}},
    };
    for (const Case &c : cases) {
        DesktopShellModel fresh;
        fresh.loadNavUsage(c.stored);
        EXPECT_EQ(fresh.navUsage(), c.loaded) << c.stored.toStdString();
    }
    // Loaded counts go on from where they were.
    DesktopShellModel loaded;
    loaded.loadNavUsage("5:6");
    loaded.bumpNavUsage(5);
    loaded.bumpNavUsage(2);
    EXPECT_EQ(loaded.navUsageText(), "5:7,2:1");
}

TEST(DesktopShellModelTest, SessionTabsOnePerProfileAndKind) {
    DesktopShellModel m;
    m.navigate(8);
    const auto a = m.openSession(profile("p1", "prod", "MySQL"), SessionTabs::kDb);
    EXPECT_TRUE(a.created);
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(m.selectedIndex(), -1);
    m.navigate(8); // a tool in front again
    const auto again = m.openSession(profile("p1", "prod", "MySQL"), SessionTabs::kDb);
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.id, 1);
    EXPECT_EQ(m.activeSessionId(), 1);
    EXPECT_EQ(m.selectedIndex(), -1);
    // Same host, other profile: a tab of its own. Same profile, other kind: a tab of its own.
    EXPECT_TRUE(m.openSession(profile("p2", "prod copy", "MySQL"), SessionTabs::kDb).created);
    EXPECT_TRUE(m.openSession(profile("p1", "prod", "MySQL"), SessionTabs::kSsh).created);
    EXPECT_EQ(m.sessionTabs().size(), 3);
}

TEST(DesktopShellModelTest, SessionTabLabelsSubtitlesAndLooks) {
    struct Case {
        ConnectionProfile p;
        QString kind;
        QString label, subtitle;
        QColor color;
        QString icon;
    };
    ConnectionProfile tunnelled = profile("t", "tunnel", "PostgreSQL", "db.internal", 5432);
    tunnelled.useSsh = true;
    tunnelled.sshHost = "bastion";
    tunnelled.sshPort = 2222;
    ConnectionProfile noSshHost = profile("u", "", "MySQL", "db.lan", 3306);
    noSshHost.sshPort = 22;
    const std::vector<Case> cases = {
        {profile("a", "", "MySQL", "10.0.0.5", 3306), SessionTabs::kDb, "10.0.0.5", "MySQL · 10.0.0.5:3306", QColor(0x3B82F6),
         "storage"},
        {tunnelled, SessionTabs::kDb, "tunnel", "PostgreSQL · db.internal:5432", QColor(0x6366F1), "dns"},
        {tunnelled, SessionTabs::kSsh, "tunnel", "SSH · bastion:2222", QColor(0x10B981), "terminal"},
        {noSshHost, SessionTabs::kSsh, "db.lan", "SSH · db.lan:22", QColor(0x10B981), "terminal"},
        {profile("s", "box", "SSH Only", "box.lan", 2200), SessionTabs::kSsh, "box", "SSH · box.lan:2200", QColor(0x10B981),
         "terminal"},
        {profile("m", "docs", "MongoDB", "mongo", 27017), SessionTabs::kDb, "docs", "MongoDB · mongo:27017", QColor(0x10B981),
         "account_tree"},
        {profile("c", "roach", "CockroachDB", "crdb", 26257), SessionTabs::kDb, "roach", "CockroachDB · crdb:26257",
         QColor(0x3B82F6), "storage"},
        {profile("b", "supa", "Supabase", "sb", 5432), SessionTabs::kDb, "supa", "Supabase · sb:5432", QColor(0x3B82F6),
         "storage"},
        {profile("f", "local", "SQLite", "/tmp/app.db", 3306), SessionTabs::kDb, "local", "SQLite · /tmp/app.db",
         QColor(0x3B82F6), "storage"},
    };
    for (const Case &c : cases) {
        DesktopShellModel m;
        m.openSession(c.p, c.kind);
        const SessionTab &t = m.sessionTabs().first();
        EXPECT_EQ(t.label, c.label);
        EXPECT_EQ(t.subtitle, c.subtitle);
        EXPECT_EQ(t.color, c.color) << c.subtitle.toStdString();
        EXPECT_EQ(t.icon, c.icon) << c.subtitle.toStdString();
    }
    SessionTab host;
    host.label = "10.0.0.5";
    host.kind = SessionTabs::kDb;
    const auto q = SessionTabs::closeQuestion(host);
    EXPECT_EQ(q.first, "10.0.0.5 (Database Session)");
    EXPECT_EQ(q.second, "Koneksi database 10.0.0.5 akan diputus. Query atau transaksi yang berjalan bisa terinterupsi.");
    host.kind = SessionTabs::kSsh;
    EXPECT_EQ(SessionTabs::closeQuestion(host).second,
              "Koneksi SSH ke 10.0.0.5 akan diputus dan semua terminal di session ini akan ditutup.");
}

TEST(DesktopShellModelTest, ClosingSessionTabs) {
    auto three = [] {
        DesktopShellModel m;
        m.openSession(profile("a", "A", "MySQL"), SessionTabs::kDb);
        m.openSession(profile("b", "B", "MySQL"), SessionTabs::kDb);
        m.openSession(profile("c", "C", "MySQL"), SessionTabs::kDb);
        return m;
    };
    {
        DesktopShellModel m = three(); // C (position 2) in front
        m.doCloseSessionTab(3);
        EXPECT_EQ(m.activeSessionId(), 2);
    }
    {
        DesktopShellModel m = three();
        m.selectSession(1);
        m.doCloseSessionTab(1); // the shown first tab: its right neighbour moves into position 0
        EXPECT_EQ(m.activeSessionId(), 2);
    }
    {
        DesktopShellModel m = three();
        m.doCloseSessionTab(1); // not shown
        EXPECT_EQ(m.activeSessionId(), 3);
        EXPECT_EQ(m.selectedIndex(), -1);
    }
    {
        DesktopShellModel m;
        m.navigate(8);
        m.openSession(profile("a", "A", "MySQL"), SessionTabs::kDb);
        m.doCloseSessionTab(1);
        EXPECT_FALSE(m.activeSessionId());
        EXPECT_EQ(m.selectedIndex(), 0); // Home, not the tool that was in front before
        EXPECT_EQ(m.openedTabs(), QList<int>({8}));
    }
    {
        // Ids keep rising.
        DesktopShellModel m = three();
        for (int id : {1, 2, 3}) m.doCloseSessionTab(id);
        EXPECT_EQ(m.openSession(profile("d", "D", "MySQL"), SessionTabs::kDb).id, 4);
    }
    {
        // Closing tool tabs leaves a session in front.
        DesktopShellModel m;
        m.navigate(8);
        m.navigate(3);
        m.openSession(profile("a", "A", "MySQL"), SessionTabs::kDb);
        m.closeOtherTabs(8);
        EXPECT_EQ(m.activeSessionId(), 1);
        m.closeAll();
        EXPECT_TRUE(m.sessionTabs().isEmpty());
        EXPECT_FALSE(m.activeSessionId());
        EXPECT_EQ(m.selectedIndex(), 0);
    }
    {
        DesktopShellModel m = three();
        EXPECT_TRUE(m.reorderSessionTabs(0, 3));
        QList<int> ids;
        for (const auto &t : m.sessionTabs()) ids << t.id;
        EXPECT_EQ(ids, QList<int>({2, 3, 1}));
        EXPECT_EQ(m.activeSessionIndex(), 1);
    }
}

TEST(DesktopShellModelTest, SwitchTargetsAndCycling) {
    // Tool tabs Git Client and Notes and one SSH session tab, Notes in front.
    DesktopShellModel m;
    const QList<NavItem> items = Nav::resolvedItems();
    m.navigate(56);
    m.navigate(8);
    m.openSession(profile("s", "box", "SSH Only", "box", 22), SessionTabs::kSsh);
    m.selectTab(8);
    QList<SwitchTarget> targets = m.switchTargets(items);
    ASSERT_EQ(targets.size(), 4);
    EXPECT_EQ(targets[0].navIndex, 0);
    EXPECT_EQ(targets[1].navIndex, 56);
    EXPECT_EQ(targets[2].navIndex, 8);
    EXPECT_EQ(targets[3].sessionId, 1);
    EXPECT_EQ(m.currentSwitchPos(targets), 2);

    auto step = [&](int dir) {
        const auto t = m.switchTargets(items);
        m.applySwitchTarget(t[*TabSwitch::cyclePosition(int(t.size()), m.currentSwitchPos(t), dir)]);
    };
    step(+1);
    EXPECT_EQ(m.activeSessionId(), 1);
    step(+1);
    EXPECT_TRUE(m.homeActive());
    step(-1);
    EXPECT_EQ(m.activeSessionId(), 1);
    m.applySwitchTarget(m.switchTargets(items)[1]);
    EXPECT_EQ(m.selectedIndex(), 56);
    EXPECT_FALSE(m.activeSessionId());
}

} // namespace

} // namespace desktop_shell_model_test
