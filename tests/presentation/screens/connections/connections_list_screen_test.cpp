#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/connections/add_connection_screen.h"
#include "presentation/screens/connections/conn_screen_fixture.h"
#include "presentation/screens/connections/connection_group_dialogs.h"
#include "presentation/screens/connections/connection_list_body.h"
#include "presentation/screens/connections/connections_list_screen.h"
#include "presentation/screens/connections/navicat_import_dialog.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "support/stub_session.h"

namespace connections_list_screen_test {

namespace {
QString s(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

struct Opened {
    QString id;
    bool isSsh;
};

class ConnectionsListScreenTest : public ConnScreenTest {
protected:
    ConnectionsListScreen *screen(bool withCallback = true) {
        auto *sc = new ConnectionsListScreen(
            {}, withCallback ? ConnectionsListScreen::OpenConnection([this](const ConnectionProfile &p, bool isSsh) {
                opened.push_back({p.id, isSsh});
            })
                             : ConnectionsListScreen::OpenConnection());
        showWith(sc);
        return sc;
    }
    QToolButton *toolbar(ConnectionsListScreen *sc, const char *name) {
        return liveChild<QToolButton>(sc, QString::fromLatin1(name));
    }
    std::vector<Opened> opened;
};
} // namespace

TEST_F(ConnectionsListScreenTest, CardsOpenThroughTheShellOrAsPagesOfTheirOwn) {
    add("ssh", "Bastion", "SSH Only");
    add("db", "Shop");
    auto *sc = screen();
    auto *body = sc->listBody();
    const auto click = [&](const QString &id) {
        const QRect card = body->cardRect(body->rowOfProfile(id));
        QTest::mouseClick(body, Qt::LeftButton, {}, card.center() - QPoint(card.width() / 4, 0));
    };
    click("ssh");
    click("ssh");
    click("db");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_TRUE(opened[0].isSsh);
    EXPECT_FALSE(opened[2].isSsh);
    const auto recent = stores<ActiveSessionProvider>().recentSsh();
    ASSERT_EQ(recent.size(), 1) << "the SSH host is listed once";
    EXPECT_EQ(recent[0].id, "ssh");

    // Without the shell's callback the card pushes the explorer page over the list.
    auto *own = new ConnectionsListScreen;
    layout->addWidget(own);
    own->openConnection(*stored("db"));
    ASSERT_TRUE(own->currentPage());
    own->popPage();
    EXPECT_FALSE(own->currentPage());
}

TEST_F(ConnectionsListScreenTest, DuplicateIsStoredAtOnceAndOpensInTheForm) {
    const SshGroup g = group("Prod");
    add("a", "Shop", "MySQL", g.id);
    ConnectionProfile used = add("b", "Other");
    used.usageCount = 7;
    await(store->updateProfile(used));
    auto *sc = screen();
    sc->duplicateProfile(*stored("b"));
    const QStringList ids = storedIds();
    ASSERT_EQ(ids.size(), 3);
    const ConnectionProfile copy = *stored(ids.last());
    bool numeric = false;
    copy.id.toLongLong(&numeric);
    EXPECT_TRUE(numeric) << copy.id.toStdString();
    EXPECT_EQ(copy.alias, "Other copy");
    EXPECT_EQ(copy.usageCount, 0);
    EXPECT_EQ(copy.sortOrder, 2);
    auto *form = qobject_cast<AddConnectionScreen *>(sc->currentPage());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isEditMode());
    form->handleSave();
    QTest::qWait(10);
    EXPECT_FALSE(sc->currentPage()) << "saving closes the form";
    EXPECT_EQ(stored(copy.id)->sortOrder, 2) << "the form keeps the sort order the store gave the copy";

    // An empty alias gives " copy" with its blank; the group travels along.
    ConnectionProfile blank = add("c", "", "MySQL", g.id);
    sc->duplicateProfile(blank);
    const ConnectionProfile blankCopy = *stored(storedIds().last());
    EXPECT_EQ(blankCopy.alias, " copy");
    EXPECT_EQ(blankCopy.groupId, g.id);
    EXPECT_NE(blankCopy.id, copy.id);
}

TEST_F(ConnectionsListScreenTest, DeletingAsksFirstAndLeavesOpenSessionsAlone) {
    add("keep", "Keep");
    add("gone", "");
    auto session = std::make_shared<StubSession>();
    stores<ActiveSessionProvider>().addSession(*stored("gone"), session);
    auto *sc = screen();

    sc->confirmDelete(*stored("gone"));
    EXPECT_EQ(confirmText(), s("connlist_connection") + " \"gone.lan\" " + s("connlist_will_be_deleted"))
        << "a profile without alias is named by its host";
    answerConfirm(false);
    EXPECT_TRUE(stored("gone"));
    sc->confirmDelete(*stored("gone"));
    answerConfirm(true);
    EXPECT_FALSE(stored("gone"));
    EXPECT_TRUE(stores<ActiveSessionProvider>().getByProfileId("gone")) << "the open session stays";
    EXPECT_EQ(session->disposes, 0);

    sc->swipeDelete(*stored("keep"));
    EXPECT_TRUE(confirmText().endsWith("\"Keep\"?\n" + s("conn_delete_confirm_sub")));
    answerConfirm(true);
    EXPECT_TRUE(storedIds().isEmpty());
    EXPECT_EQ(FloatingMessage::current(sc), s("conn_disconnected"));
    EXPECT_TRUE(sc->findChild<QWidget *>("connEmptyState")->isVisibleTo(sc));
}

TEST_F(ConnectionsListScreenTest, CompanyConnectionsOpenButAreNotChangedHere) {
    ConnectionProfile team("t", "Team DB", "PostgreSQL", "corp.lan", 5432, "u", "");
    team.orgId = "org";
    team.orgName = "Corp";
    await(store->addProfile(team));
    add("mine", "Mine");
    auto *sc = screen();
    auto *body = sc->listBody();
    EXPECT_TRUE(body->tilesOf(body->rowOfProfile("t")).isEmpty());
    EXPECT_EQ(body->tilesOf(body->rowOfProfile("mine")).size(), 3);
    const SshGroup g = group("G");
    sc->dropOnGroup("t", g.id);
    EXPECT_FALSE(stored("t")->groupId) << "a company connection is never filed into the user's groups";
    // Bulk delete leaves it out.
    sc->toggleSelectMode();
    sc->toggleSelectAll();
    sc->deleteSelected();
    answerConfirm(true);
    EXPECT_EQ(storedIds(), QStringList({"t"}));
}

TEST_F(ConnectionsListScreenTest, SelectModeBulkDeleteReachesHiddenConnections) {
    for (int i = 0; i < 6; ++i) add(QString("p%1").arg(i), QString("Conn %1").arg(i));
    auto *sc = screen();
    sc->toggleSelectMode();
    sc->toggleSelect("p1");
    sc->toggleSelect("p1");
    EXPECT_TRUE(sc->selectedIds().isEmpty()) << "two taps leave the selection as it was";
    sc->setQuery("Conn 1");
    ASSERT_EQ(sc->filtered().size(), 1);
    sc->toggleSelectAll();
    EXPECT_EQ(sc->selectedIds().size(), 6) << "Select All also takes the hidden ones";
    QPushButton *selectAll = liveChild<QPushButton>(sc, "selectAllButton");
    ASSERT_TRUE(selectAll);
    EXPECT_EQ(selectAll->text(), s("connlist_cancel_all"));

    sc->deleteSelected();
    OverlayPanel *dialog = activeConfirm();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChildren<QLabel *>("deleteName").size(), 5);
    auto *more = dialog->findChild<QLabel *>("deleteMore");
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), "..." + s("connlist_and") + " 1 " + s("connlist_others"));
    answerConfirm(false);
    EXPECT_TRUE(sc->selectMode()) << "cancelling keeps select mode and the selection";
    EXPECT_EQ(sc->selectedIds().size(), 6);
    sc->deleteSelected();
    answerConfirm(true);
    EXPECT_TRUE(storedIds().isEmpty());
    EXPECT_FALSE(sc->selectMode());
}

TEST_F(ConnectionsListScreenTest, BulkMoveFilesIntoAGroupAndExpandsIt) {
    const SshGroup g = group("Clients");
    const SshGroup sub = group("Acme", g.id);
    add("a", "A", "MySQL", g.id);
    add("b", "B");
    add("c", "C");
    auto *sc = screen();
    EXPECT_TRUE(sc->collapsedGroupIds().contains(sub.id)) << "stored groups start collapsed";
    sc->toggleSelectMode();
    sc->toggleSelect("b");
    sc->toggleSelect("c");
    sc->moveSelectedToGroup();
    auto *sheet = window->findChild<OverlayPanel *>("moveToGroupSheet");
    ASSERT_TRUE(sheet);
    QPushButton *target = nullptr;
    for (auto *b : sheet->findChildren<QPushButton *>("moveTarget"))
        if (b->property("target").toString() == sub.id) target = b;
    ASSERT_TRUE(target);
    QTest::mouseClick(target, Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(stored("b")->groupId, sub.id);
    EXPECT_EQ(stored("c")->groupId, sub.id);
    EXPECT_FALSE(sc->collapsedGroupIds().contains(sub.id));
    EXPECT_FALSE(sc->selectMode());
    EXPECT_EQ(FloatingMessage::current(sc), "✓ 2 " + s("connlist_connections_moved_to") + " Acme");

    sc->toggleSelectMode();
    sc->toggleSelect("a");
    sc->moveSelectedToGroup();
    sheet = window->findChild<OverlayPanel *>("moveToGroupSheet");
    for (auto *b : sheet->findChildren<QPushButton *>("moveTarget"))
        if (b->property("target").toString() == "__ungrouped__") QTest::mouseClick(b, Qt::LeftButton);
    QTest::qWait(10);
    EXPECT_EQ(stored("a")->groupId, QString("")) << "no group is stored as the empty text";
    EXPECT_TRUE(FloatingMessage::current(sc).endsWith(" Ungrouped"));
}

TEST_F(ConnectionsListScreenTest, DroppingOnAFolderFilesTheCardAndReorderSkipsHiddenOnes) {
    const SshGroup g = group("Prod");
    add("a", "A");
    add("b", "B");
    ConnectionProfile cache = add("c", "Cache", "Redis");
    add("d", "D");
    add("in", "In", "MySQL", g.id);
    auto *sc = screen();
    ASSERT_TRUE(sc->collapsedGroupIds().contains(g.id));
    sc->dropOnGroup("in", g.id);
    EXPECT_TRUE(sc->collapsedGroupIds().contains(g.id)) << "a card dropped on its own folder changes nothing";
    sc->dropOnGroup("b", g.id);
    EXPECT_EQ(stored("b")->groupId, g.id);
    EXPECT_FALSE(sc->collapsedGroupIds().contains(g.id)) << "the collapsed target opens";
    EXPECT_EQ(FloatingMessage::current(sc), "\"B\" " + s("connlist_moved_to") + " Prod");
    auto *body = sc->listBody();
    EXPECT_FALSE(body->acceptsDrop(body->rowOfGroup(g.id), *stored("b")));
    EXPECT_TRUE(body->acceptsDrop(body->rowOfGroup(g.id), *stored("a")));

    // With Redis hidden, moving A to the end of the shown cards (A, D) puts it after D.
    sc->tapChip("mysql");
    ASSERT_EQ(body->body().reorderIds, QStringList({"a", "d"}));
    sc->reorderShown(0, 2);
    QTest::qWait(10);
    QStringList ungrouped;
    for (const auto &p : store->profiles())
        if (!p.groupId || p.groupId->isEmpty()) ungrouped << p.id;
    EXPECT_EQ(ungrouped, QStringList({"c", "d", "a"}));
    Q_UNUSED(cache);

    // While searching nothing can be reordered.
    sc->setQuery("a");
    EXPECT_TRUE(body->body().reorderIds.isEmpty());
}

TEST_F(ConnectionsListScreenTest, TopBarCountsChipsAndTheWideWindowButton) {
    group("G1");
    group("G2");
    add("a", "A");
    add("r", "R", "Redis");
    auto *sc = screen();
    EXPECT_EQ(sc->findChild<QLabel *>("connCountLine")->text(), "2 " + s("connlist_profiles_saved") + " • 2 groups");
    EXPECT_EQ(toolbar(sc, "expandAllButton")->toolTip(), s("connlist_expand_all_groups"));
    QTest::mouseClick(toolbar(sc, "expandAllButton"), Qt::LeftButton);
    EXPECT_TRUE(sc->collapsedGroupIds().isEmpty());
    EXPECT_EQ(toolbar(sc, "expandAllButton")->toolTip(), s("connlist_collapse_all_groups"));

    QPushButton *redis = liveChild<QPushButton>(sc, "engineChip", "chipKey", QString("redis"));
    ASSERT_TRUE(redis);
    QTest::mouseClick(redis, Qt::LeftButton);
    ASSERT_EQ(sc->filtered().size(), 1);
    EXPECT_EQ(sc->filtered()[0].id, "r");
    EXPECT_EQ(sc->findChild<QLabel *>("connSectionBadge")->text(), "1");

    for (const auto &[width, shown] : {std::pair{620, true}, {619, false}}) {
        window->resize(width, 700);
        QTest::qWait(10);
        EXPECT_EQ(sc->findChild<QPushButton *>("newConnectionButton")->isVisibleTo(sc), shown) << width;
    }
}

TEST_F(ConnectionsListScreenTest, TheChipRowStaysWhereTheUserLeftIt) {
    add("m", "M", "MySQL");
    auto *sc = screen();
    window->resize(640, 700);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
    QTest::qWait(20);
    auto *bar = sc->findChild<QScrollArea *>("connChipScroll")->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the chips overflow a narrow window";
    bar->setValue(0);
    // A focused chip is replaced by the rebuild; its focus passing on must not scroll the row.
    QPushButton *mysql = liveChild<QPushButton>(sc, "engineChip", "chipKey", QString("mysql"));
    ASSERT_TRUE(mysql);
    mysql->setFocus();
    QTest::mouseClick(mysql, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(bar->value(), 0);
    QTest::mouseClick(toolbar(sc, "selectButton"), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ConnectionsListScreenTest, SortSheetStaysOpenAndFollowsTheChoice) {
    add("b", "beta");
    add("a", "Alpha");
    auto *sc = screen();
    sc->showSortSheet();
    auto *sheet = window->findChild<OverlayPanel *>("sortSheet");
    ASSERT_TRUE(sheet);
    auto option = [&](const char *mode) -> QPushButton * {
        return liveChild<QPushButton>(sheet, "sortOption", "mode", QString(mode));
    };
    EXPECT_TRUE(option("manual")->property("selected").toBool());
    QTest::mouseClick(option("byName"), Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_EQ(store->sortMode(), ProfileSortMode::byName);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(option("byName")->property("selected").toBool());
    EXPECT_EQ(sc->filtered().first().id, "a");
    EXPECT_EQ(toolbar(sc, "sortButton")->toolTip(), s("connlist_sort"));
}

TEST_F(ConnectionsListScreenTest, GroupDialogsAndManager) {
    auto *sc = screen();
    // Add: trimmed, a blank name stays open.
    sc->showAddGroupDialog(std::nullopt);
    auto *dialog = window->findChild<GroupNameDialog *>();
    ASSERT_TRUE(dialog);
    dialog->nameField()->setText("   ");
    dialog->confirm();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(store->connectionGroups().isEmpty());
    dialog->nameField()->setText("  Clients  ");
    QTest::mouseClick(dialog->swatches(), Qt::LeftButton, {}, dialog->swatches()->swatchRect(2).center());
    dialog->confirm();
    QTest::qWait(10);
    ASSERT_EQ(store->connectionGroups().size(), 1);
    const SshGroup clients = store->connectionGroups()[0];
    EXPECT_EQ(clients.name, "Clients");
    EXPECT_EQ(clients.colorValue, qint64(0xFFF59E0B));
    const SshGroup acme = group("Acme", clients.id);
    sc->showAddGroupDialog(acme.id);
    auto *inside = window->findChildren<GroupNameDialog *>().last()->findChild<QLabel *>("insideText");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->text(), s("connlist_inside") + ": Clients › Acme");
    window->findChildren<GroupNameDialog *>().last()->close();

    add("x", "X", "MySQL", clients.id);
    add("y", "Y", "MySQL", clients.id);
    sc->showGroupManager();
    auto *sheet = window->findChild<GroupManagerSheet *>();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->rowCount(), 2);
    EXPECT_EQ(sheet->rowWidget(0)->findChild<QLabel *>("groupCount")->text(),
              "2 " + s("connlist_connections") + " · 1 sub-group");
    EXPECT_EQ(sheet->rowWidget(0)->findChild<QToolButton *>("deleteGroup")->toolTip(), s("connlist_cannot_delete"));
    sheet->requestDelete(clients);
    EXPECT_TRUE(FloatingMessage::current(sheet).startsWith("Masih ada 2 koneksi dan 1 sub-group di dalam group ini."));
    EXPECT_FALSE(activeConfirm() && activeConfirm()->isVisible());

    sheet->requestDelete(acme);
    EXPECT_EQ(confirmText(), s("connlist_delete") + " \"Acme\"?");
    answerConfirm(true);
    QTest::qWait(10);
    EXPECT_EQ(store->connectionGroups().size(), 1);
    EXPECT_EQ(sheet->rowCount(), 1) << "the sheet follows the store";

    // Edit: a colour outside the palette stays unless a swatch is tapped.
    SshGroup odd = store->connectionGroups()[0];
    odd.colorValue = 0xFF123456;
    await(store->updateGroup(odd));
    auto *edit = ConnGroups::showEditGroupDialog(window.get(), *store, odd);
    edit->nameField()->setText(" Renamed ");
    edit->confirm();
    QTest::qWait(10);
    EXPECT_EQ(store->connectionGroups()[0].name, "Renamed");
    EXPECT_EQ(store->connectionGroups()[0].colorValue, qint64(0xFF123456));
}

TEST_F(ConnectionsListScreenTest, NavicatDialogImportsTheChosenSupportedConnections) {
    QTemporaryDir dir;
    QFile file(dir.filePath("export.ncx"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<Connections>
        <Connection ConnectionName="shop" ConnType="MYSQL" Host="db1" SSH="true" SSH_Host="jump"/>
        <Connection ConnectionName="cache" ConnType="REDIS" Host="r1"/>
        <Connection ConnectionName="crm" ConnType="MYSQL" Host="db2" SettingsSavePath="a\b\Sales"/>
    </Connections>)");
    file.close();
    QFile broken(dir.filePath("broken.ncx"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<Connections><Connection ConnectionName=\"x\"");
    broken.close();
    std::optional<QString> answer;
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) { return answer; });

    auto *sc = screen();
    sc->showNavicatImport();
    auto *dialog = window->findChild<NavicatImportDialog *>();
    ASSERT_TRUE(dialog);
    dialog->pickFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 5000));
    EXPECT_FALSE(dialog->rows()) << "a cancelled pick shows the instructions again";
    EXPECT_TRUE(dialog->error().isEmpty());

    answer = broken.fileName();
    dialog->pickFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 5000));
    EXPECT_TRUE(dialog->error().contains("File bukan format Navicat yang valid: ")) << dialog->error().toStdString();
    EXPECT_FALSE(dialog->rows());

    answer = file.fileName();
    dialog->pickFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->isBusy() && dialog->rows(); }, 5000));
    QTest::qWait(10);
    EXPECT_EQ(dialog->typeCounts().size(), 2);
    EXPECT_EQ(dialog->findChildren<QPushButton *>("navicatChip").size(), 3);
    EXPECT_EQ(dialog->findChildren<QLabel *>("navicatSkip").size(), 1);
    EXPECT_EQ(dialog->selectedCount(), 2);
    dialog->deselectAll();
    EXPECT_EQ(dialog->selectedCount(), 0);
    EXPECT_FALSE(dialog->mainButton()->isEnabled());
    dialog->selectAll();
    EXPECT_EQ(dialog->selectedCount(), 2) << "the Redis connection stays unselected";
    dialog->setTypeFilter("REDIS");
    QTest::qWait(10);
    EXPECT_EQ(dialog->filtered().size(), 1);
    EXPECT_EQ(dialog->mainButton()->text(), s("connlist_import") + " 2 " + s("connlist_connections_cap"));
    dialog->doImport();
    EXPECT_TRUE(dialog->isDone());
    EXPECT_EQ(dialog->importedCount(), 2);
    QTest::qWait(10);
    const auto profiles = store->profiles();
    ASSERT_EQ(profiles.size(), 2);
    EXPECT_EQ(profiles[0].alias, "shop");
    EXPECT_TRUE(profiles[0].useSsh);
    EXPECT_EQ(profiles[0].sshHost, QString("jump"));
    EXPECT_FALSE(profiles[1].groupId);
    EXPECT_NE(profiles[0].id, profiles[1].id);
    dialog->close();

    // The same file again adds its connections again, each with an id of its own.
    sc->showNavicatImport();
    auto *again = window->findChildren<NavicatImportDialog *>().last();
    again->pickFile();
    ASSERT_TRUE(QTest::qWaitFor([&] { return again->rows().has_value(); }, 5000));
    again->doImport();
    QTest::qWait(10);
    QSet<QString> ids;
    for (const auto &p : store->profiles()) ids.insert(p.id);
    EXPECT_EQ(ids.size(), 4);
}

TEST_F(ConnectionsListScreenTest, PointerDropsReordersAndSwipesOnTheBody) {
    const SshGroup g = group("Prod");
    add("a", "A");
    add("b", "B");
    add("c", "C");
    auto *sc = screen();
    sc->toggleFolder(g.id); // open
    auto *body = sc->listBody();

    // A card dragged over a folder lights it up; dropped there it is filed.
    auto *mime = new QMimeData;
    mime->setData(ConnectionListBody::kDragMime, "b");
    const QPoint folder = body->cardRect(body->rowOfGroup(g.id)).center();
    QDragEnterEvent enter(folder, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &enter);
    QDragMoveEvent over(folder, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &over);
    EXPECT_TRUE(over.isAccepted());
    EXPECT_EQ(sc->dragHoverGroupId(), g.id);
    QDropEvent drop(QPointF(folder), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &drop);
    QTest::qWait(10);
    EXPECT_EQ(stored("b")->groupId, g.id);
    EXPECT_FALSE(sc->dragHoverGroupId());

    // Its handle's drag dropped below the last card moves the first card to the end.
    auto *reorder = new QMimeData;
    reorder->setData(ConnectionListBody::kDragMime, "a");
    reorder->setData("application/x-wrenfold-reorder", "0");
    const int lastRow = body->rowOfProfile("c");
    const QPoint below(body->cardRect(lastRow).center().x(), body->rowTop(lastRow) + body->rowHeight(lastRow) - 2);
    QDragEnterEvent enterList(below, Qt::MoveAction, reorder, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &enterList);
    QDragMoveEvent move(below, Qt::MoveAction, reorder, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent put(QPointF(below), Qt::MoveAction, reorder, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(body, &put);
    QTest::qWait(10);
    QStringList ungrouped;
    for (const auto &p : store->profiles())
        if (!p.groupId || p.groupId->isEmpty()) ungrouped << p.id;
    EXPECT_EQ(ungrouped, QStringList({"c", "a"}));

    // A quick drag to the left past a third of the card asks to delete it; a short one does not.
    const QRect card = body->cardRect(body->rowOfProfile("c"));
    const QPoint start(card.left() + card.width() / 2, card.center().y());
    sendMouse(body, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(body, QEvent::MouseMove, start - QPoint(30, 0), Qt::LeftButton);
    sendMouse(body, QEvent::MouseButtonRelease, start - QPoint(40, 0), Qt::NoButton);
    EXPECT_FALSE(activeConfirm());
    sendMouse(body, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(body, QEvent::MouseMove, start - QPoint(20, 0), Qt::LeftButton);
    sendMouse(body, QEvent::MouseMove, start - QPoint(card.width() / 2, 0), Qt::LeftButton);
    sendMouse(body, QEvent::MouseButtonRelease, start - QPoint(card.width() / 2, 0), Qt::NoButton);
    ASSERT_TRUE(activeConfirm());
    EXPECT_EQ(activeConfirm()->findChild<QLabel *>("confirmTitle")->text(), s("conn_delete_confirm"));
    answerConfirm(false);
    EXPECT_TRUE(stored("c")) << "the card slides back";
    EXPECT_TRUE(opened.empty()) << "a swipe is not a tap";
}

// The list's tutorial belongs to the list page: the form opened over it hides the tutorial,
// and the form's own tutorial takes its place; neither is marked done by that.
TEST_F(ConnectionsListScreenTest, TheFormOverTheListHidesItsTutorialAndRunsItsOwn) {
    Preferences::instance().remove("tutorial_dbList_done_v1");
    Preferences::instance().remove("tutorial_addConnection_done_v1");
    auto *sc = screen();
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() != nullptr; }, 8000));
    CoachMarkView *list = CoachMarkOverlay::active();
    EXPECT_EQ(list->targetRect().has_value(), true);
    sc->addConnection();
    ASSERT_TRUE(qobject_cast<AddConnectionScreen *>(sc->currentPage()));
    EXPECT_FALSE(list->isShown());
    EXPECT_FALSE(list->card()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return CoachMarkOverlay::active() && CoachMarkOverlay::active() != list; }, 8000));
    EXPECT_TRUE(CoachMarkOverlay::active()->isShown());
    EXPECT_FALSE(Preferences::instance().contains("tutorial_dbList_done_v1"));
    CoachMarkOverlay::active()->skip();
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() == nullptr; }, 8000));
    EXPECT_TRUE(async::take(isTutorialDone(TutorialId::addConnection)));
    EXPECT_FALSE(async::take(isTutorialDone(TutorialId::dbList))) << "it runs again at a later visit";
}

// With WF_SCREENSHOT_DIR set, the list is saved there in both themes at the widths it is shown
// at: groups, a company folder and a card under the mouse, a card dragged over a folder, a card
// half swiped, a search, select mode and the empty list.
TEST_F(ConnectionsListScreenTest, LooksAreSavedForAPersonToCompare) {
    if (qEnvironmentVariable("WF_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    const auto make = [this] { return screen(); };
    using Shoot = std::function<void(const QString &)>;
    inEveryLook<ConnectionsListScreen>("conn", 80, make, [](ConnectionsListScreen *, const Shoot &shoot) { shoot("empty"); });

    const auto colored = [&](const QString &name, qint64 color, std::optional<QString> parent = std::nullopt) {
        SshGroup g = SshGroup::create(name, color, std::move(parent));
        await(store->addGroup(g));
        return g;
    };
    const SshGroup prod = colored("Production", 0xFFEF4444);
    const SshGroup web = colored("Web tier", 0xFF0EA5E9, prod.id);
    const SshGroup staging = colored("Staging", 0xFFF59E0B);
    const SshGroup archive = colored("Archive", 0xFF10B981);
    ConnectionProfile shop = add("shop", "Shop orders", "MySQL", prod.id);
    shop.environment = "Production";
    await(store->updateProfile(shop));
    ConnectionProfile pg = add("pg", "Analytics", "PostgreSQL", web.id);
    pg.useSsh = true;
    pg.sshHost = "jump.lan";
    await(store->updateProfile(pg));
    add("mongo", "Catalogue", "MongoDB");
    add("bastion", "Bastion", "SSH Only");
    ConnectionProfile cache = add("cache", "Cache", "Redis");
    cache.environment = "Development";
    await(store->updateProfile(cache));
    add("stg", "Staging shop", "MySQL", staging.id);
    ConnectionProfile team("team", "Billing (team)", "PostgreSQL", "billing.corp", 5432, "u", "");
    team.orgId = "org";
    team.orgName = "Corp";
    team.accessLevel = "connect";
    await(store->addProfile(team));

    inEveryLook<ConnectionsListScreen>("conn", 80, make, [&](ConnectionsListScreen *sc, const Shoot &shoot) {
        for (const auto &g : {prod, web, archive}) sc->toggleFolder(g.id);
        auto *body = sc->listBody();
        sendMouse(body, QEvent::MouseMove, body->cardRect(body->rowOfProfile("mongo")).center(), Qt::NoButton);
        shoot("groups");
        holdDragOver(body, ConnectionListBody::kDragMime, "mongo", body->cardRect(body->rowOfGroup(archive.id)).center(),
                     [&] { shoot("drag"); });
        const QRect card = body->cardRect(body->rowOfProfile("cache"));
        holdSwipe(body, QPoint(card.left() + card.width() / 2, card.center().y()), [&] { shoot("swipe"); });
        sc->setQuery("o");
        shoot("search");
        sc->setQuery("");
        sc->toggleSelectMode();
        sc->toggleSelect("shop");
        sc->toggleSelect("mongo");
        shoot("select");
        sc->toggleSelectMode();
        sc->setQuery("zzz");
        shoot("nothing-found");
    });
}

} // namespace connections_list_screen_test
