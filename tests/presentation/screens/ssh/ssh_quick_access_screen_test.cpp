#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/providers/app_values.h"
#include "presentation/screens/connections/conn_screen_fixture.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/ssh/add_ssh_profile_screen.h"
#include "presentation/screens/ssh/ssh_groups.h"
#include "presentation/screens/ssh/ssh_list_body.h"
#include "presentation/screens/ssh/ssh_quick_access_screen.h"
#include "presentation/screens/ssh_terminal/multi_terminal_hub_screen.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/group_dialogs.h"

namespace ssh_quick_access_screen_test {

namespace {
QString s(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

class SshQuickAccessScreenTest : public ConnScreenTest {
protected:
    void SetUp() override {
        ConnScreenTest::SetUp();
        hosts = &registry->get<SshProfileProvider>();
        for (const char *t : {"tutorial_sshList_done_v1", "tutorial_addSsh_done_v1"})
            Preferences::instance().setBool(QString::fromLatin1(t), true);
    }
    void TearDown() override {
        pendingSshProfileId().setValue(std::nullopt);
        if (hosts) async::waitFor(hosts->whenSaved(), 5000);
        ConnScreenTest::TearDown();
    }
    SshQuickAccessScreen *screen(bool withCallback = true) {
        auto *sc = new SshQuickAccessScreen(withCallback ? SshQuickAccessScreen::OpenSession([this](const ConnectionProfile &p) {
            opened << p.id;
        })
                                                         : SshQuickAccessScreen::OpenSession());
        showWith(sc);
        return sc;
    }
    // A host on a loopback port nobody listens on, so an opened terminal fails at once.
    SshProfile host(const QString &alias, std::optional<QString> group = std::nullopt, const QString &address = "127.0.0.1") {
        SshProfile p = SshProfile::create();
        p.alias = alias;
        p.host = address;
        p.port = 1;
        p.username = "u";
        p.groupId = std::move(group);
        await(hosts->add(p));
        return p;
    }
    SshGroup sshGroup(const QString &name, std::optional<QString> parent = std::nullopt) {
        SshGroup g = SshGroup::create(name, std::nullopt, std::move(parent));
        await(hosts->addGroup(g));
        return g;
    }
    ConnectionProfile tunnel(const QString &id, std::optional<QString> sshGroup) {
        ConnectionProfile p(id, id, "PostgreSQL", "127.0.0.1", 5432, "u", "");
        p.useSsh = true;
        p.sshPort = 1;
        p.sshGroupId = std::move(sshGroup);
        await(store->addProfile(p));
        return p;
    }
    static QStringList headerCounts(SshQuickAccessScreen *sc) {
        QStringList out;
        for (const auto &r : sc->listBody()->model().rows)
            if (r.kind == SshList::Row::Kind::header) out << r.group.name + "=" + QString::number(r.count);
        return out;
    }
    SshProfileProvider *hosts = nullptr;
    QStringList opened;
};
} // namespace

TEST_F(SshQuickAccessScreenTest, RegisteredAsTheSshToolAndOpensHostsThroughTheShellOrAPage) {
    const SshProfile a = host("Alpha");
    ToolScreenContext ctx;
    ctx.host = ToolScreenContext::Host::desktopTab;
    QStringList tabs;
    ctx.openSession = [&](const ConnectionProfile &p, bool isSsh) { tabs << p.id + (isSsh ? ":ssh" : ":db"); };
    auto *tool = ToolScreens::create("ssh", ctx);
    ASSERT_TRUE(qobject_cast<SshQuickAccessScreen *>(tool));
    showWith(tool);
    auto *sc = static_cast<SshQuickAccessScreen *>(tool);
    auto *body = sc->listBody();
    const QRect card = body->cardRect(body->rowOfKey("ssh_" + a.id));
    QTest::mouseClick(body, Qt::LeftButton, {}, card.center() - QPoint(card.width() / 4, 0));
    EXPECT_EQ(tabs, QStringList{a.id + ":ssh"});
    EXPECT_FALSE(sc->currentPage());

    auto *own = new SshQuickAccessScreen;
    showWith(own);
    own->openEntry("ssh_" + a.id);
    ASSERT_TRUE(own->currentPage()) << "without the shell the terminal is pushed as a page";
}

TEST_F(SshQuickAccessScreenTest, EmptyStatesAndSearch) {
    sshGroup("Lonely");
    auto *sc = screen();
    EXPECT_TRUE(sc->emptyState()->isVisible());
    EXPECT_EQ(sc->emptyTitle()->text(), s("ssh_no_profiles")) << "groups alone show the empty state";
    host("web-1");
    host("", std::nullopt, "deep.web.example");
    host("db");
    EXPECT_FALSE(sc->emptyState()->isVisible());
    sc->toggleSelect(sc->entries()[0].key);
    sc->searchField()->setText("zzz");
    EXPECT_EQ(sc->emptyTitle()->text(), s("ssh_not_found"));
    sc->searchField()->setText("WEB");
    int cards = 0;
    for (const auto &r : sc->listBody()->model().rows) cards += r.kind == SshList::Row::Kind::card;
    EXPECT_EQ(cards, 2);
    sc->searchField()->clear();
    EXPECT_EQ(sc->selectedKeys().size(), 1) << "the selection survives a search";
}

TEST_F(SshQuickAccessScreenTest, SelectionChipBarAndHub) {
    const SshProfile a = host("A");
    const SshProfile b = host("B");
    auto *sc = screen();
    EXPECT_TRUE(sc->addButton()->isVisible());
    sc->toggleSelect("ssh_" + b.id);
    EXPECT_FALSE(sc->addButton()->isVisible());
    EXPECT_TRUE(sc->selectionBar()->isVisible());
    EXPECT_EQ(sc->findChild<QPushButton *>("sshSelectionChip")->text(), "1 selected");
    EXPECT_EQ(sc->findChild<QPushButton *>("sshOpenTerminals")->text(), "Open 1 Terminal");
    sc->toggleSelect("ssh_" + a.id);
    sc->searchField()->setText("A");
    sc->openHub();
    auto *hub = qobject_cast<MultiTerminalHubScreen *>(sc->currentPage());
    ASSERT_TRUE(hub);
    ASSERT_EQ(hub->tabs().size(), 2) << "the selection made before the search goes to the hub";
    EXPECT_EQ(hub->tabs()[0]->profile.id, a.id);
    sc->popPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sc->selectedKeys().isEmpty(); }, 2000)) << "closing the hub clears the selection";

    // Keys whose entries are gone are skipped; with none left nothing opens.
    sc->toggleSelect("ssh_" + a.id);
    await(hosts->remove(a.id));
    sc->openHub();
    EXPECT_FALSE(sc->currentPage());
    EXPECT_EQ(sc->selectedKeys().size(), 1);
}

TEST_F(SshQuickAccessScreenTest, PendingIdIsConsumedOnceAlsoWhenSetBeforeTheScreen) {
    const SshProfile a = host("A");
    pendingSshProfileId().setValue(a.id);
    auto *sc = screen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sc->currentPage() != nullptr; }, 2000)) << "an id set before the screen showed";
    EXPECT_FALSE(pendingSshProfileId().value());
    EXPECT_TRUE(opened.isEmpty()) << "the hand-over always pushes a terminal page";
    sc->popPage();

    tunnel("pg", std::nullopt);
    pendingSshProfileId().setValue(QStringLiteral("pg"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sc->currentPage() != nullptr; }, 2000));
    EXPECT_FALSE(pendingSshProfileId().value());
    sc->popPage();
    QTest::qWait(20);

    pendingSshProfileId().setValue(QStringLiteral("nobody"));
    QTest::qWait(50);
    EXPECT_FALSE(pendingSshProfileId().value()) << "an unknown id is cleared";
    EXPECT_FALSE(sc->currentPage());
}

TEST_F(SshQuickAccessScreenTest, GroupsCollapseOnceCountTheirSubtreeAndTakeDrops) {
    const SshGroup prod = sshGroup("Prod");
    const SshGroup web = sshGroup("Web", prod.id);
    const SshProfile inWeb = host("w1", web.id);
    const SshProfile loose = host("loose");
    tunnel("pg", web.id);
    auto *sc = screen();
    EXPECT_EQ(sc->collapsedGroupIds(), QSet<QString>({prod.id, web.id}));
    EXPECT_EQ(headerCounts(sc), QStringList({"Prod=2"}));
    sc->toggleGroup(prod.id);
    EXPECT_EQ(headerCounts(sc), QStringList({"Prod=2", "Web=2"}));
    sc->searchField()->setText("w1");
    EXPECT_EQ(headerCounts(sc), QStringList({"Prod=2", "Web=2"})) << "counts do not shrink with the search";
    sc->searchField()->clear();

    const SshGroup later = sshGroup("Later");
    EXPECT_FALSE(sc->collapsedGroupIds().contains(later.id)) << "a group made later starts open";

    // Drops: refused on the own group, accepted elsewhere; a collapsed target opens.
    sc->dropOnGroup("ssh_" + inWeb.id, web.id);
    EXPECT_TRUE(FloatingMessage::current(sc).isEmpty());
    sc->toggleGroup(later.id);
    sc->dropOnGroup("ssh_" + loose.id, later.id);
    EXPECT_EQ(FloatingMessage::current(sc), "\"loose\" → Later");
    EXPECT_FALSE(sc->collapsedGroupIds().contains(later.id));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const auto &p : hosts->profiles())
            if (p.id == loose.id) return p.groupId == std::optional<QString>(later.id);
        return false;
    }, 2000));
    sc->dropOnGroup("db_pg", prod.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored("pg")->sshGroupId == std::optional<QString>(prod.id); }, 2000));
    sc->removeFromGroup("db_pg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stored("pg")->sshGroupId; }, 2000));
    EXPECT_EQ(FloatingMessage::current(sc), "\"pg\" " + s("ssh_moved_to_db_connections"));

    // A connection filed in a deleted group stays in the list.
    tunnel("orphan", QStringLiteral("gone"));
    EXPECT_GE(sc->listBody()->rowOfKey("db_orphan"), 0);
}

TEST_F(SshQuickAccessScreenTest, DeleteAsksAndSwipeRefusedKeepsTheHost) {
    const SshProfile a = host("Alpha");
    auto *sc = screen();
    sc->requestDelete("ssh_" + a.id);
    EXPECT_EQ(confirmText(), s("ssh_delete_word") + " \"Alpha\"?\n" + s("ssh_irreversible"));
    answerConfirm(false);
    EXPECT_EQ(hosts->profiles().size(), 1);

    // A sideways drag to the left is the desktop's swipe.
    auto *body = sc->listBody();
    const QRect card = body->cardRect(body->rowOfKey("ssh_" + a.id));
    const QPoint start = card.center();
    QTest::mousePress(body, Qt::LeftButton, {}, start);
    for (int dx = 10; dx <= card.width() / 2; dx += 20) QTest::mouseMove(body, start - QPoint(dx, 0));
    QTest::mouseRelease(body, Qt::LeftButton, {}, start - QPoint(card.width() / 2, 0));
    ASSERT_TRUE(activeConfirm());
    answerConfirm(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosts->profiles().isEmpty(); }, 2000));
    EXPECT_EQ(FloatingMessage::current(sc), s("ssh_profile_deleted"));
}

TEST_F(SshQuickAccessScreenTest, ReorderHandsBlockIndexesToTheStore) {
    const SshProfile a = host("A"), b = host("B"), c = host("C");
    auto *sc = screen();
    const auto order = [&] {
        QStringList out;
        for (const auto &p : hosts->profiles()) out << p.alias;
        return out;
    };
    sc->reorderUngrouped(0, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return order() == QStringList({"B", "C", "A"}); }, 2000)) << order().join(",").toStdString();
    sc->reorderUngrouped(2, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return order() == QStringList({"A", "B", "C"}); }, 2000));
    await(hosts->setSortMode(SshSortMode::byName));
    for (const auto &r : sc->listBody()->model().rows) EXPECT_LT(r.reorderIndex, 0) << "no grips outside the manual order";
}

TEST_F(SshQuickAccessScreenTest, ManagerSheetCountsAndDeleteRefusal) {
    const SshGroup prod = sshGroup("Prod");
    sshGroup("A", prod.id);
    sshGroup("B", prod.id);
    host("h", prod.id);
    const SshGroup empty = sshGroup("Empty");
    auto *sc = screen();
    sc->showGroupManager();
    auto *sheet = window->findChild<GroupManagerSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rowCount(), 4);
    EXPECT_EQ(sheet->rowWidget(0)->findChild<QLabel *>("groupCount")->text(),
              "1 " + s("ssh_profile_word_one") + " · 2 " + s("ssh_sub_group_word"));
    EXPECT_EQ(sheet->rowWidget(3)->findChild<QLabel *>("groupCount")->text(), "0 " + s("ssh_profile_word"));
    EXPECT_EQ(sheet->rowWidget(0)->findChild<QToolButton *>("deleteGroup")->toolTip(), s("ssh_cannot_delete_group"));
    sheet->requestDelete(prod);
    EXPECT_EQ(FloatingMessage::current(sc), hosts->deleteBlockReason(prod.id));
    EXPECT_FALSE(activeConfirm());
    sheet->requestDelete(empty);
    ASSERT_TRUE(activeConfirm());
    EXPECT_EQ(confirmText(), s("ssh_delete_word") + " \"Empty\"?");
    answerConfirm(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->rowCount() == 3; }, 2000));

    // Sub-group dialog: the breadcrumb banner, blank names refused, trimmed names saved.
    GroupNameDialog *dialog = GroupDialogs::showAddGroupDialog(sc, SshGroups::access(*hosts), prod.id);
    EXPECT_EQ(dialog->findChild<QLabel *>("insideText")->text(), s("ssh_inside") + ": Prod");
    dialog->nameField()->setText("  ");
    dialog->confirm();
    EXPECT_TRUE(dialog->isVisible());
    dialog->nameField()->setText(" Edge ");
    dialog->confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hosts->childGroups(prod.id).size() == 3; }, 2000));
    EXPECT_EQ(hosts->childGroups(prod.id).last().name, "Edge");
}

TEST_F(SshQuickAccessScreenTest, TutorialAndAddButton) {
    Preferences::instance().remove(QStringLiteral("tutorial_sshList_done_v1"));
    auto *sc = screen();
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() != nullptr; }, 3000));
    EXPECT_EQ(CoachMarkOverlay::active()->stepCount(), 2);
    CoachMarkOverlay::active()->skip();
    ASSERT_TRUE(QTest::qWaitFor([] { return Preferences::instance().getBool("tutorial_sshList_done_v1", false); }, 3000));
    QTest::mouseClick(sc->addButton(), Qt::LeftButton);
    auto *form = qobject_cast<AddSshProfileScreen *>(sc->currentPage());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isEdit());
}

TEST_F(SshQuickAccessScreenTest, SortSheetStaysOpenAndMarksTheChosenMode) {
    host("b-host");
    host("a-host");
    auto *sc = screen();
    sc->showSortSheet();
    auto *sheet = window->findChild<OverlayPanel *>("sshSortSheet");
    ASSERT_TRUE(sheet);
    const auto tile = [&](const char *mode) -> QPushButton * {
        for (auto *b : sheet->findChildren<QPushButton *>("sortOption"))
            if (live(b, sheet) && b->property("mode").toString() == QLatin1String(mode)) return b;
        return nullptr;
    };
    ASSERT_TRUE(tile("manual") && tile("manual")->property("selected").toBool());
    QTest::mouseClick(tile("byName"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tile("byName") && tile("byName")->property("selected").toBool(); }, 2000));
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
    EXPECT_EQ(sc->entries()[0].title, "a-host") << "the list behind it is sorted at once";
    EXPECT_EQ(Preferences::instance().getString("ssh_sort_mode"), std::optional<QString>("byName"));
}

// With WF_SCREENSHOT_DIR set, the list is saved there in both themes at the widths it is shown
// at: groups and a card under the mouse, a card dragged over a header, a card half swiped, a
// search, the selection bar and both empty states.
TEST_F(SshQuickAccessScreenTest, LooksAreSavedForAPersonToCompare) {
    if (qEnvironmentVariable("WF_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    const auto make = [this] { return screen(); };
    using Shoot = std::function<void(const QString &)>;
    // The chevrons finish turning before each shot.
    inEveryLook<SshQuickAccessScreen>("ssh", 300, make, [](SshQuickAccessScreen *, const Shoot &shoot) { shoot("empty"); });

    const auto colored = [&](const QString &name, qint64 color, std::optional<QString> parent = std::nullopt) {
        SshGroup g = SshGroup::create(name, color, std::move(parent));
        await(hosts->addGroup(g));
        return g;
    };
    const SshGroup prod = colored("Production", 0xFFEF4444);
    const SshGroup web = colored("Web tier", 0xFF0EA5E9, prod.id);
    const SshGroup staging = colored("Staging", 0xFFF59E0B);
    const SshGroup archive = colored("Archive", 0xFF10B981);
    const SshProfile web1 = host("web-1", web.id, "10.0.0.11");
    host("web-2", web.id, "10.0.0.12");
    host("gateway", prod.id, "gw.example.com");
    host("stage", staging.id, "stage.lan");
    const SshProfile loose = host("loose-box", std::nullopt, "loose.lan");
    const SshProfile edge = host("edge", std::nullopt, "edge.example.com");
    SshProfile managed = SshProfile::create();
    managed.alias = "corp-jump";
    managed.host = "jump.corp";
    managed.port = 22;
    managed.username = "u";
    managed.orgId = "org";
    managed.orgName = "Corp";
    managed.accessLevel = "connect";
    await(hosts->add(managed));
    tunnel("warehouse", prod.id);
    tunnel("reports", std::nullopt);
    await(store->addProfile(ConnectionProfile("only", "Router", "SSH Only", "router.lan", 22, "admin", "")));

    inEveryLook<SshQuickAccessScreen>("ssh", 300, make, [&](SshQuickAccessScreen *sc, const Shoot &shoot) {
        for (const auto &g : {prod, web, archive}) sc->toggleGroup(g.id);
        auto *body = sc->listBody();
        sendMouse(body, QEvent::MouseMove, body->cardRect(body->rowOfKey("ssh_" + loose.id)).center(), Qt::NoButton);
        shoot("groups");
        holdDragOver(body, SshListBody::kEntryMime, "ssh_" + loose.id, body->cardRect(body->rowOfGroup(archive.id)).center(),
                     [&] { shoot("drag"); });
        holdSwipe(body, body->cardRect(body->rowOfKey("ssh_" + edge.id)).center(), [&] { shoot("swipe"); });
        sc->searchField()->setText("e");
        shoot("search");
        sc->searchField()->clear();
        sc->toggleSelect("ssh_" + edge.id);
        sc->toggleSelect("ssh_" + web1.id);
        shoot("select");
        sc->clearSelection();
        sc->searchField()->setText("zzz");
        shoot("nothing-found");
    });
}

} // namespace ssh_quick_access_screen_test
