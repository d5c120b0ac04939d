// The REST client's collections in a window, against the real store: the save shortcut and its
// dialogs, the collection tree and its drop rules, saved examples and environments. With
// WF_SCREENSHOT_DIR set, the sidebar during a drag, the save dialog and the environments panel
// are saved there in the light and the dark theme.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "domain/services/api_workspace/saved_response_storage.h"
#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/rest_client/rest_add_request_dialog.h"
#include "presentation/screens/rest_client/rest_client_screen.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_collection_tile.h"
#include "presentation/screens/rest_client/rest_collections_page.h"
#include "presentation/screens/rest_client/rest_environments_panel.h"
#include "presentation/screens/rest_client/rest_folder_name_dialog.h"
#include "presentation/screens/rest_client/rest_request_row.h"
#include "presentation/screens/rest_client/rest_save_request_dialog.h"
#include "presentation/screens/rest_client/rest_saved_responses.h"
#include "presentation/screens/rest_client/rest_url_row.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "core/utils/store_registry.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/qt_printers.h"

namespace rest_collections_test {

using testawait::await;
using Target = RestCollectionTile::Target;

namespace {

template <typename T> T *shownOne() {
    T *found = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) found = t;
    return found;
}

template <typename T> int shownCount() {
    int n = 0;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) ++n;
    return n;
}

void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class RestCollectionsTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        testenv::AppStoresTest::SetUp();
        Preferences::instance().setString(RestClientScreen::kSampleHostPreference, "sample.invalid");
        Preferences::instance().setBool("tutorial_rest_done_v1", true);
        await(store().load());
        open(1100);
    }
    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != screen.get()) w->close();
        screen.reset();
        AppTheme::apply(false);
        testenv::AppStoresTest::TearDown();
    }
    void open(int width) {
        screen.reset();
        screen = std::make_unique<RestClientScreen>();
        screen->resize(width, 760);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        settle();
    }
    ApiWorkspaceProvider &store() { return stores<ApiWorkspaceProvider>(); }
    RestClientState &state() { return screen->state(); }
    ApiRequest saveRequest(const QString &collection, const QString &name, std::optional<QString> folder = std::nullopt,
                           const QString &url = "https://api.test/users") {
        ApiWorkspaceProvider::SaveRequestArgs a;
        a.collectionId = collection;
        a.name = name;
        a.method = "GET";
        a.url = url;
        a.headers = "{}";
        a.folderId = folder;
        return await(store().saveRequest(a));
    }
    void pressSave(bool shift = false) {
        QTest::keyClick(screen->urlRow(), Qt::Key_S, shift ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier);
        settle();
    }
    RestCollectionTile *tileOf(const QString &collectionId) {
        settle();
        return screen->collectionsPage() ? screen->collectionsPage()->tile(collectionId) : nullptr;
    }
    std::optional<ApiRequest> requestNamed(const QString &name) {
        for (const ApiRequest &r : store().requests())
            if (r.name == name) return r;
        return std::nullopt;
    }

    std::unique_ptr<RestClientScreen> screen;
};

} // namespace

// ---- saving ----

TEST_F(RestCollectionsTest, CtrlSOnAFreshTabOpensSaveAsNewNamedNewRequest) {
    const ApiCollection col = await(store().createCollection("Main"));
    pressSave();
    auto *dialog = shownOne<RestSaveRequestDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameField()->text(), "New Request");
    bool titled = false;
    for (QLabel *l : dialog->findChildren<QLabel *>()) titled |= l->text() == "Save As — New Request";
    EXPECT_TRUE(titled);
    dialog->nameField()->setText("  Users  ");
    dialog->confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestNamed("Users").has_value(); }, 5000));
    const ApiRequest saved = *requestNamed("Users");
    EXPECT_EQ(saved.collectionId, col.id);
    EXPECT_EQ(state().activeTab().sourceRequestId, saved.id);
    EXPECT_EQ(state().activeTab().name, "Users");
    EXPECT_TRUE(QTest::qWaitFor([&] { return FloatingMessage::current(screen.get()).contains("saved to collection"); }, 3000));
}

// A changed tab kept nowhere yet: saving it from a close question asks where to keep it;
// leaving that dialog keeps the tab unsaved, so the close does not go on.
TEST_F(RestCollectionsTest, SavingAnUnlinkedTabForACloseAsksWhereToKeepIt) {
    const ApiCollection col = await(store().createCollection("Main"));
    EXPECT_FALSE(screen->hasUnsavedChanges()) << "a fresh tab holds nothing";
    state().urlCtrl().setText("https://api.test/typed");
    ASSERT_TRUE(screen->hasUnsavedChanges());
    const struct {
        const char *name;
        bool confirm;
        bool saved;
    } answers[] = {{"dialog left", false, false}, {"kept in a collection", true, true}};
    for (const auto &a : answers) {
        SCOPED_TRACE(a.name);
        const QFuture<bool> saving = screen->saveUnsavedChanges();
        auto *dialog = shownOne<RestSaveRequestDialog>();
        ASSERT_NE(dialog, nullptr);
        if (a.confirm) {
            dialog->nameField()->setText("Typed");
            dialog->confirm();
        } else {
            dialog->close();
        }
        ASSERT_TRUE(async::waitFor(saving, 5000));
        EXPECT_EQ(saving.result(), a.saved);
        EXPECT_EQ(screen->hasUnsavedChanges(), !a.saved);
        EXPECT_EQ(requestNamed("Typed").has_value(), a.saved);
        settle();
    }
    EXPECT_EQ(requestNamed("Typed")->url, "https://api.test/typed");
    EXPECT_EQ(requestNamed("Typed")->collectionId, col.id);
}

TEST_F(RestCollectionsTest, CtrlShiftSOnALinkedTabSavesACopy) {
    const ApiCollection col = await(store().createCollection("Main"));
    screen->loadSavedRequest(saveRequest(col.id, "Users"));
    settle();
    pressSave(true);
    auto *dialog = shownOne<RestSaveRequestDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameField()->text(), "Users (copy)");
    dialog->confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestNamed("Users (copy)").has_value(); }, 5000));
    EXPECT_EQ(store().requests().size(), 2);
    EXPECT_EQ(state().activeTab().sourceRequestId, requestNamed("Users (copy)")->id);
}

TEST_F(RestCollectionsTest, QuickSaveOfALinkedTabAndTheGuard) {
    const ApiCollection col = await(store().createCollection("Main"));
    const ApiRequest users = saveRequest(col.id, "Users");
    screen->loadSavedRequest(users);
    settle();
    state().urlCtrl().setText("https://api.test/v2/users");
    pressSave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().requests().first().url == "https://api.test/v2/users"; }, 5000));
    EXPECT_EQ(shownCount<RestSaveRequestDialog>(), 0) << "a linked tab saves without a dialog";
    EXPECT_EQ(store().requests().size(), 1);

    // Deleted meanwhile: stored anew at the root and re-linked; the next save updates that one.
    await(store().deleteRequest(users.id));
    pressSave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().requests().size() == 1; }, 5000));
    const QString recreated = store().requests().first().id;
    EXPECT_NE(recreated, users.id);
    EXPECT_FALSE(store().requests().first().folderId.has_value());
    EXPECT_EQ(state().activeTab().sourceRequestId, recreated);
    pressSave();
    settle();
    await(store().whenSaved());
    EXPECT_EQ(store().requests().size(), 1);
    EXPECT_EQ(store().requests().first().id, recreated);
}

TEST_F(RestCollectionsTest, SecondShortcutWithinHalfASecondDoesNothing) {
    await(store().createCollection("Main"));
    pressSave();
    ASSERT_EQ(shownCount<RestSaveRequestDialog>(), 1);
    shownOne<RestSaveRequestDialog>()->close();
    settle();
    pressSave();
    EXPECT_EQ(shownCount<RestSaveRequestDialog>(), 0) << "the guard holds for 500 ms";
    QTest::qWait(600);
    pressSave();
    EXPECT_EQ(shownCount<RestSaveRequestDialog>(), 1);
}

TEST_F(RestCollectionsTest, LinkedTabWithoutANameAsksFirst) {
    const ApiCollection col = await(store().createCollection("Main"));
    screen->loadSavedRequest(saveRequest(col.id, "New Request"));
    settle();
    pressSave();
    auto *ask = shownOne<RestFolderNameDialog>();
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->field()->text().isEmpty());
    pressSave();
    EXPECT_EQ(shownCount<RestFolderNameDialog>(), 1) << "the guard holds while the name dialog is open";
    ask->field()->setText("   ");
    ask->submit();
    settle();
    EXPECT_TRUE(ask->isVisible()) << "a blank name keeps it open";
    ask->field()->setText(" Orders ");
    ask->submit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().requests().first().name == "Orders"; }, 5000));
    EXPECT_FALSE(state().saveShortcutBusy);
}

TEST_F(RestCollectionsTest, KeyPassesOnWhileAnotherToolIsShown) {
    await(store().createCollection("Main"));
    QWidget other;
    other.resize(300, 200);
    other.show();
    screen->hide();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(&other, Qt::Key_S, Qt::ControlModifier);
    settle();
    EXPECT_EQ(shownCount<RestSaveRequestDialog>(), 0);
    EXPECT_FALSE(state().saveShortcutBusy);
}

TEST_F(RestCollectionsTest, SaveDialogCollectionsAndFolders) {
    // No collection: the hint and a disabled confirm button.
    screen->showSaveRequestDialog(false);
    settle();
    auto *none = shownOne<RestSaveRequestDialog>();
    ASSERT_NE(none, nullptr);
    EXPECT_NE(none->noCollectionHint(), nullptr);
    EXPECT_FALSE(none->confirmButton()->isEnabled());
    none->close();
    settle();

    const ApiCollection a = await(store().createCollection("A"));
    const ApiCollection b = await(store().createCollection("B"));
    const ApiFolder fa = await(store().createFolder(a.id, "Auth"));
    await(store().createFolder(a.id, "Nested", fa.id));
    screen->showSaveRequestDialog(false);
    settle();
    auto *dialog = shownOne<RestSaveRequestDialog>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->folderBox()->isVisibleTo(dialog));
    EXPECT_EQ(dialog->folderBox()->count(), 2) << "the root item and top-level folders only";
    EXPECT_EQ(dialog->folderBox()->itemText(0), "— Root collection —");
    dialog->folderBox()->setCurrentIndex(1);
    Q_EMIT dialog->folderBox()->activated(1);
    EXPECT_EQ(dialog->chosenFolder(), fa.id);
    dialog->chooseCollection(b.id);
    EXPECT_FALSE(dialog->chosenFolder().has_value());
    EXPECT_FALSE(dialog->folderBox()->isVisibleTo(dialog)) << "B has no folders";
    dialog->confirm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().requests().size() == 1; }, 5000));
    EXPECT_EQ(store().requests().first().collectionId, b.id);
    EXPECT_FALSE(store().requests().first().folderId.has_value());
}

TEST_F(RestCollectionsTest, SaveKeepsFormBodyAndAuthentication) {
    const ApiCollection col = await(store().createCollection("Main"));
    ApiWorkspaceProvider::SaveRequestArgs a;
    a.collectionId = col.id;
    a.name = "Upload";
    a.method = "OPTIONS";
    a.url = "https://api.test/upload";
    a.headers = R"([{"key":"X-A","value":"1"}])";
    a.body = R"({"mode":"urlencoded","urlencoded":[{"key":"q","value":"1"}],"_postman_auth":{"type":"bearer","bearer":[{"key":"token","value":"T"}]}})";
    const ApiRequest imported = await(store().saveRequest(a));
    screen->loadSavedRequest(imported);
    settle();
    EXPECT_EQ(state().activeTab().method, "OPTIONS");
    pressSave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().requests().first().body != imported.body; }, 5000));
    const ApiRequest after = store().requests().first();
    EXPECT_EQ(after.method, "OPTIONS");
    state().closeTab(state().activeIndex);
    screen->loadSavedRequest(after);
    settle();
    const TabSnapshot &t = state().activeTab();
    EXPECT_EQ(t.bodyType, "urlencoded");
    EXPECT_EQ(t.formRows.front()->key, "q");
    EXPECT_EQ(t.authType, "Bearer Token");
    EXPECT_EQ(t.authToken, "T");
}

// ---- the tree ----

TEST_F(RestCollectionsTest, TreeOrderAndExampleRows) {
    const ApiCollection col = await(store().createCollection("Main"));
    const ApiRequest zeta = saveRequest(col.id, "Zeta");
    saveRequest(col.id, "alpha");
    const ApiFolder f = await(store().createFolder(col.id, "F"));
    await(store().createFolder(col.id, "Sub", f.id));
    saveRequest(col.id, "inF", f.id);
    for (int status : {199, 200, 299, 300}) {
        SavedResponse ex;
        ex.id = QString::number(status);
        ex.name = QString::number(status);
        ex.method = "GET";
        ex.statusCode = status;
        ex.savedAt = ApiTime::now();
        ex.requestId = zeta.id;
        await(SavedResponseStorage::add(ex));
    }
    await(screen->reloadSavedResponses());
    RestCollectionTile *tile = tileOf(col.id);
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->isExpanded()) << "collapsed at first";
    tile->setExpanded(true);
    tile->setFolderExpanded(f.id, true);
    settle();
    tile = tileOf(col.id);
    // Rows in the order shown, top to bottom.
    QStringList order;
    QList<QWidget *> rows;
    for (QWidget *w : tile->findChildren<QWidget *>()) {
        const QString n = w->objectName();
        if ((n.startsWith("restRequestRow_") || n.startsWith("restExampleRow_") || n.startsWith("restFolder_")) && w->isVisibleTo(tile))
            rows << w;
    }
    std::sort(rows.begin(), rows.end(), [tile](QWidget *x, QWidget *y) { return x->mapTo(tile, QPoint()).y() < y->mapTo(tile, QPoint()).y(); });
    for (QWidget *w : rows) {
        if (auto *name = w->findChild<QLabel *>("restRequestName"); name && w->objectName().startsWith("restRequestRow_"))
            order << name->text();
        else if (w->objectName().startsWith("restExampleRow_"))
            order << "ex" + w->objectName().mid(15);
        else if (auto *fn = w->findChild<QLabel *>("restFolderName"))
            order << "[" + fn->text() + "]";
    }
    EXPECT_EQ(order, (QStringList{"Zeta", "ex300", "ex299", "ex200", "ex199", "alpha", "[F]", "inF", "[Sub]"}));
    const struct {
        int status;
        bool green;
    } colours[] = {{199, false}, {200, true}, {299, true}, {300, false}};
    for (const auto &c : colours)
        EXPECT_EQ(RestCollectionTile::exampleColor(c.status) == QColor(0x0C, 0xBB, 0x52), c.green) << c.status;

    // Removing an example asks nothing.
    auto *remove = tile->findChild<QWidget *>("restExampleRow_200")->findChild<QPushButton *>("restExampleRemove");
    remove->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().savedResponses.size() == 3; }, 5000));
    EXPECT_EQ(activeConfirm(), nullptr);
}

TEST_F(RestCollectionsTest, DropRules) {
    const ApiCollection col = await(store().createCollection("Main"));
    const ApiCollection other = await(store().createCollection("Other"));
    const ApiFolder f = await(store().createFolder(col.id, "F"));
    const ApiFolder sub = await(store().createFolder(col.id, "Sub", f.id));
    const ApiFolder g = await(store().createFolder(col.id, "G"));
    const ApiFolder foreign = await(store().createFolder(other.id, "Foreign"));
    const ApiRequest atRoot = saveRequest(col.id, "root");
    const ApiRequest inF = saveRequest(col.id, "inF", f.id);
    const ApiRequest elsewhere = saveRequest(other.id, "elsewhere", foreign.id);
    RestCollectionTile *tile = tileOf(col.id);
    ASSERT_NE(tile, nullptr);
    const Target onTile{Target::Kind::tile, {}};
    const Target onStrip{Target::Kind::rootStrip, {}};
    const auto inFolders = [](QStringList chain) { return Target{Target::Kind::folder, chain}; };

    struct RequestCase {
        const char *what;
        ApiRequest request;
        Target target;
        std::optional<QString> folderAfter;
    } requestCases[] = {
        {"root request on the strip is refused", atRoot, onStrip, std::nullopt},
        {"root request on the tile is refused", atRoot, onTile, std::nullopt},
        {"root request into a folder", atRoot, inFolders({sub.id, f.id}), sub.id},
        {"folder request to the root by the strip", inF, onStrip, std::nullopt},
        {"foreign request refused", elsewhere, inFolders({g.id}), foreign.id},
    };
    for (const auto &c : requestCases) {
        const std::optional<QString> before = c.request.folderId;
        await(tile->dropRequest(c.request.id, c.target));
        std::optional<QString> now;
        for (const ApiRequest &r : store().requests())
            if (r.id == c.request.id) now = r.folderId;
        EXPECT_EQ(now, c.folderAfter) << c.what;
        EXPECT_FALSE(tile->rootDragOver() || tile->dragOver() || tile->requestOverFolderId()) << c.what;
    }

    struct FolderCase {
        const char *what;
        QString folderId;
        Target target;
        std::optional<QString> parentAfter;
    } folderCases[] = {
        {"into its own descendant refused", f.id, inFolders({sub.id, f.id}), std::nullopt},
        {"released over its own tile keeps its parent", sub.id, inFolders({sub.id, f.id}), f.id},
        {"on the tile refused", sub.id, onTile, f.id},
        {"under another folder", g.id, inFolders({sub.id, f.id}), sub.id},
        {"foreign folder refused", foreign.id, inFolders({f.id}), std::nullopt},
    };
    for (const auto &c : folderCases) {
        await(tile->dropFolder(c.folderId, c.target));
        EXPECT_EQ(store().folderById(c.folderId)->parentFolderId, c.parentAfter) << c.what;
    }
}

TEST_F(RestCollectionsTest, DragHighlights) {
    const ApiCollection col = await(store().createCollection("Main"));
    const ApiFolder f = await(store().createFolder(col.id, "F"));
    const ApiRequest atRoot = saveRequest(col.id, "root");
    const ApiRequest inF = saveRequest(col.id, "inF", f.id);
    RestCollectionTile *tile = tileOf(col.id);
    ASSERT_NE(tile, nullptr);
    tile->hoverRequest(atRoot.id, {Target::Kind::rootStrip, {}});
    EXPECT_TRUE(tile->rootDragOver()) << "the strip lights for a root request";
    EXPECT_FALSE(tile->dragOver()) << "the tile does not react to a root request";
    tile->hoverRequest(inF.id, {Target::Kind::tile, {}});
    EXPECT_TRUE(tile->dragOver());
    EXPECT_FALSE(tile->rootDragOver());
    tile->hoverFolder(f.id, {Target::Kind::folder, {f.id}});
    EXPECT_EQ(tile->folderOverFolderId(), f.id);
    tile->leave();
    EXPECT_FALSE(tile->folderOverFolderId() || tile->dragOver());
}

TEST_F(RestCollectionsTest, DeleteConfirmationCountsAndMenus) {
    EXPECT_EQ(RestCollectionTile::deleteCountText(0), "This empty collection will be deleted.");
    EXPECT_EQ(RestCollectionTile::deleteCountText(3), "All 3 requests inside it\nwill also be permanently deleted.");

    const ApiCollection col = await(store().createCollection("Main"));
    const ApiFolder f = await(store().createFolder(col.id, "F"));
    const ApiFolder sub = await(store().createFolder(col.id, "Sub", f.id));
    const ApiRequest deep = saveRequest(col.id, "deep", sub.id);
    const ApiRequest inF = saveRequest(col.id, "inF", f.id);
    const auto values = [this](const ApiRequest &r) {
        QStringList out;
        for (const auto &[v, label] : RestRequestRow::menuEntries(r, store())) out << v + (v == "move_parent" ? ":" + label : "");
        return out;
    };
    EXPECT_EQ(values(inF), (QStringList{"add_example", "move_root", "delete"}));
    EXPECT_EQ(values(deep), (QStringList{"add_example", "move_parent:To Folder: F", "move_root", "delete"}));
    EXPECT_EQ(RestRequestRow::badgeText("DELETE"), "DELE");
    EXPECT_EQ(RestRequestRow::badgeText("GET"), "GET");

    RestCollectionTile *tile = tileOf(col.id);
    auto answered = tile->confirmDelete();
    settle();
    ASSERT_NE(activeConfirm(), nullptr);
    EXPECT_TRUE(activeConfirm()->findChild<QLabel *>("restDeleteCollectionText")->text().contains("All 2 requests"));
    activeConfirm()->close();
    await(answered);
    EXPECT_EQ(store().collections().size(), 1) << "closing gives no answer";

    // "Delete Folder" asks nothing and takes what lies below.
    tile->runFolderAction("delete", f.id);
    await(store().whenSaved());
    EXPECT_TRUE(store().allFolders().isEmpty());
    EXPECT_TRUE(store().requests().isEmpty());
}

TEST_F(RestCollectionsTest, FolderAndRequestDialogs) {
    const ApiCollection col = await(store().createCollection("Main"));
    RestCollectionTile *tile = tileOf(col.id);
    tile->createFolder(std::nullopt);
    auto *d = shownOne<RestFolderNameDialog>();
    ASSERT_NE(d, nullptr);
    d->field()->setText("  Users  ");
    d->submit();
    await(store().whenSaved());
    ASSERT_EQ(store().foldersOf(col.id).size(), 1);
    EXPECT_EQ(store().foldersOf(col.id).first().name, "Users");

    tileOf(col.id)->renameFolder(store().foldersOf(col.id).first());
    d = shownOne<RestFolderNameDialog>();
    EXPECT_EQ(d->field()->text(), "Users");
    d->close();
    settle();

    tileOf(col.id)->showAddRequestDialog();
    auto *r = shownOne<RestAddRequestDialog>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->methodBox()->count(), 5);
    EXPECT_EQ(r->nameField()->text(), "New Request");
    QTest::keyClick(r->nameField(), Qt::Key_Return);
    settle();
    EXPECT_TRUE(r->isVisible()) << "Enter does not create";
    r->nameField()->setText("  ");
    r->create();
    EXPECT_TRUE(r->isVisible());
    r->methodBox()->setCurrentText("DELETE");
    r->nameField()->setText("Drop");
    r->create();
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestNamed("Drop").has_value(); }, 5000));
    const ApiRequest drop = *requestNamed("Drop");
    EXPECT_EQ(drop.method, "DELETE");
    EXPECT_EQ(drop.headers, "{}");
    EXPECT_FALSE(drop.folderId.has_value());

    // "New Request Here" stores into the folder and opens it.
    tileOf(col.id)->runFolderAction("new_request", store().foldersOf(col.id).first().id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().activeTab().sourceRequestId && state().activeTab().name == "New Request"; }, 5000));
    EXPECT_EQ(requestNamed("New Request")->folderId, store().foldersOf(col.id).first().id);
}

TEST_F(RestCollectionsTest, CreateCollectionAndSorting) {
    screen->collectionsPage()->showCreateCollectionDialog();
    auto *d = shownOne<RestFolderNameDialog>();
    ASSERT_NE(d, nullptr);
    d->field()->setText("   ");
    d->submit();
    EXPECT_TRUE(d->isVisible());
    d->field()->setText("  gamma ");
    d->submit();
    await(store().whenSaved());
    await(store().createCollection("beta"));
    await(store().createCollection("Alpha"));
    const auto names = [this] {
        QStringList out;
        for (const ApiCollection &c : store().collections()) out << c.name;
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"gamma", "beta", "Alpha"}));
    OverlayPanel *sheet = screen->collectionsPage()->showCollectionSortSheet();
    settle();
    QWidget *byName = sheet->findChild<QWidget *>("restSortOption_byName");
    ASSERT_NE(byName, nullptr);
    QTest::mouseClick(byName, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return store().collectionSortMode() == CollectionSortMode::byName; }, 5000));
    settle();
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
    EXPECT_TRUE(sheet->findChild<QWidget *>("restSortOption_byName")->property("selected").toBool());
    EXPECT_EQ(names(), (QStringList{"Alpha", "beta", "gamma"}));
    QStringList shown;
    for (RestCollectionTile *t : screen->collectionsPage()->tiles()) shown << t->collection().name;
    EXPECT_EQ(shown, names());
}

// ---- saved responses ----

TEST_F(RestCollectionsTest, RelativeTimeAndDefaultName) {
    const QDateTime now = QDateTime::currentDateTime();
    const struct {
        qint64 secondsAgo;
        const char *text;
    } cases[] = {{59, "just now"}, {60, "1m ago"}, {3599, "59m ago"}, {3600, "1h ago"}, {23 * 3600 + 59 * 60, "23h ago"},
                 {86400, "1d ago"}, {-120, "just now"}};
    for (const auto &c : cases) EXPECT_EQ(RestSavedResponses::relativeTime(now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
    EXPECT_EQ(RestSavedResponses::defaultName(200), "200 OK");
    EXPECT_EQ(RestSavedResponses::defaultName(404), "404 Not Found");
}

TEST_F(RestCollectionsTest, SaveAsExamplePreselectsAndSaves) {
    const ApiCollection empty = await(store().createCollection("Empty"));
    const ApiCollection col = await(store().createCollection("Main"));
    const ApiRequest list = saveRequest(col.id, "b-list", std::nullopt, "https://api.test/users");
    const ApiRequest first = saveRequest(col.id, "a-other", std::nullopt, "https://api.test/orders");
    EXPECT_EQ(RestSavedResponses::preselect(store(), "https://api.test/users?page=2")->id, list.id);
    EXPECT_EQ(RestSavedResponses::preselect(store(), "https://api.test")->id, first.id) << "no path: the first root request";

    RestResponse response;
    response.statusCode = 201;
    response.bodyText = R"({"ok":true})";
    state().urlCtrl().setText("https://api.test/users");
    state().activeTab().responseTimeUs = 12500;
    screen->showSaveResponseDialog(response);
    settle();
    auto *d = shownOne<RestSaveExampleDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->nameField()->text(), "201 Created");
    EXPECT_EQ(d->chosenRequest(), list.id);
    d->chooseCollection(empty.id);
    EXPECT_FALSE(d->chosenRequest().has_value()) << "another collection clears the request";
    EXPECT_FALSE(d->requestBox()->isVisibleTo(d)) << "no root requests, no request drop-down";
    d->chooseCollection(col.id);
    d->chooseRequest(list.id);
    d->nameField()->setText("   ");
    await(d->save());
    settle();
    ASSERT_EQ(state().savedResponses.size(), 1);
    const SavedResponse saved = state().savedResponses.first();
    EXPECT_EQ(saved.name, "201 Created");
    EXPECT_EQ(saved.requestId, list.id);
    EXPECT_EQ(saved.collectionId, col.id);
    EXPECT_EQ(saved.responseTimeMs, 12);
    EXPECT_TRUE(FloatingMessage::current(screen.get()).contains("under request"));
    EXPECT_NE(screen->findChild<QWidget *>("restSavedSection"), nullptr);
}

TEST_F(RestCollectionsTest, TheFiftyFirstExampleDropsTheOldest) {
    for (int i = 0; i < 51; ++i) {
        SavedResponse ex;
        ex.id = QString::number(1000 + i);
        ex.name = "e" + QString::number(i);
        ex.method = "GET";
        ex.statusCode = 200;
        ex.savedAt = ApiTime::now();
        await(SavedResponseStorage::add(ex));
    }
    await(screen->reloadSavedResponses());
    ASSERT_EQ(state().savedResponses.size(), 50);
    EXPECT_EQ(state().savedResponses.first().name, "e50");
    EXPECT_EQ(state().savedResponses.last().name, "e1");
    auto *title = screen->findChild<QLabel *>("restSavedSectionTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "SAVED RESPONSES  (50)");
}

TEST_F(RestCollectionsTest, AddExampleWithoutAResponseShowsTheHint) {
    const ApiCollection col = await(store().createCollection("Main"));
    const ApiRequest r = saveRequest(col.id, "Users");
    screen->addExampleFromTree(r);
    settle();
    EXPECT_EQ(shownCount<RestSaveExampleDialog>(), 0);
    EXPECT_TRUE(FloatingMessage::current(screen.get()).startsWith("Request \"Users\" loaded."));
    RestResponse response;
    response.statusCode = 200;
    state().activeTab().response = response;
    screen->addExampleFromTree(r);
    settle();
    EXPECT_EQ(shownCount<RestSaveExampleDialog>(), 1);
}

// ---- environments ----

class RestEnvironmentsTest : public RestCollectionsTest {
protected:
    RestEnvironmentsPanel *panel() {
        if (!screen->environmentsPanel()) {
            screen->findChild<QPushButton *>("restSidebarTab1")->click();
            settle();
        }
        return screen->environmentsPanel();
    }
    ApiEnvironment active() { return *store().activeEnv(); }
    QStringList shownKeys() {
        QStringList out;
        for (const auto &row : panel()->varRows()) out << row.key->text() + "=" + row.value->text();
        return out;
    }
    QStringList counts() {
        QStringList out;
        for (QLabel *l : panel()->findChildren<QLabel *>("restEnvCount"))
            if (l->isVisibleTo(panel())) out << l->text();
        return out;
    }
};

TEST_F(RestEnvironmentsTest, VariablesAreEditedByPosition) {
    const QList<ApiEnvironment> defaults = store().environments();
    for (const ApiEnvironment &e : defaults) await(store().deleteEnvironment(e.id));
    ApiEnvironment env = await(store().createEnvironment("Dev"));
    await(store().setActiveEnvironment(env.id));
    ASSERT_NE(panel(), nullptr);
    settle();
    panel()->addVariable();
    await(store().whenSaved());
    settle();
    ASSERT_EQ(panel()->varRows().size(), 1);
    EXPECT_TRUE(panel()->varRows()[0].enabled->isChecked());
    EXPECT_EQ(counts(), QStringList{"1 var active"});

    env = active();
    env.variables = {{"A", "1", true, std::nullopt}, {"B", "2", true, std::nullopt}, {"C", "3", true, "kept"}};
    await(store().updateEnvironment(env));
    settle();
    panel()->removeVariable(1);
    await(store().whenSaved());
    settle();
    EXPECT_EQ(shownKeys(), (QStringList{"A=1", "C=3"}));
    QLineEdit *second = panel()->varRows()[1].value;
    second->setFocus();
    second->end(false);
    QTest::keyClicks(second, "9");
    await(store().whenSaved());
    settle();
    EXPECT_EQ(active().variables[1].key, "C");
    EXPECT_EQ(active().variables[1].value, "39");
    EXPECT_EQ(active().variables[1].description, QString("kept"));
    EXPECT_TRUE(second->hasFocus()) << "typing keeps its field";

    panel()->varRows()[0].enabled->setChecked(false);
    await(store().whenSaved());
    settle();
    EXPECT_EQ(counts(), QStringList{"1 var active"});
    EXPECT_EQ(active().variables[0].key, "A");
    OverlayPanel *chooser = RestEnvironmentsPanel::showEnvManager(screen.get(), store(), {});
    settle();
    EXPECT_EQ(chooser->findChild<QLabel *>("restEnvChooserCount")->text(), "1 variable active");
    chooser->close();
}

TEST_F(RestEnvironmentsTest, ChooserCreateAndDelete) {
    const QList<ApiEnvironment> defaults = store().environments();
    ASSERT_GE(defaults.size(), 2);
    await(store().setActiveEnvironment(defaults[1].id));
    OverlayPanel *chooser = RestEnvironmentsPanel::showEnvManager(screen.get(), store(), {});
    settle();
    QTest::mouseClick(chooser->findChild<QWidget *>("restEnvChoiceNone"), Qt::LeftButton);
    await(store().whenSaved());
    settle();
    EXPECT_FALSE(store().activeEnv().has_value());
    chooser = RestEnvironmentsPanel::showEnvManager(screen.get(), store(), {});
    settle();
    EXPECT_TRUE(chooser->findChild<QWidget *>("restEnvChoiceNone")->property("checked").toBool());
    chooser->close();
    settle();
    EXPECT_EQ(panel()->findChild<QWidget *>("restEnvVariables"), nullptr) << "no active environment, no variables";

    await(store().setActiveEnvironment(defaults[0].id));
    panel()->showCreateEnvDialog();
    auto *d = shownOne<RestFolderNameDialog>();
    ASSERT_NE(d, nullptr);
    d->field()->setText("  Staging  ");
    d->submit();
    await(store().whenSaved());
    EXPECT_EQ(store().environments().last().name, "Staging");
    EXPECT_EQ(store().activeEnv()->id, defaults[0].id) << "the new one is not made active";

    await(store().deleteEnvironment(defaults[0].id));
    settle();
    EXPECT_EQ(store().activeEnv()->id, defaults[1].id) << "the first remaining one becomes active";
    EXPECT_NE(panel()->findChild<QWidget *>("restEnvVariables"), nullptr);

    // "Manage Env" opens the panel in the sidebar.
    screen->findChild<QPushButton *>("restSidebarTab0")->click();
    settle();
    chooser = RestEnvironmentsPanel::showEnvManager(screen.get(), store(), [this] { screen->state().sidebarTab = 1; });
    settle();
    chooser->findChild<QPushButton *>("restManageEnv")->click();
    settle();
    EXPECT_EQ(state().sidebarTab, 1);
}

TEST_F(RestCollectionsTest, Screenshots) {
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    const ApiCollection col = await(store().createCollection("Reqres API"));
    await(store().createCollection("Billing"));
    const ApiFolder users = await(store().createFolder(col.id, "Users"));
    const ApiFolder admin = await(store().createFolder(col.id, "Admin", users.id));
    await(store().createFolder(col.id, "Empty", users.id));
    const ApiRequest list = saveRequest(col.id, "List users", std::nullopt, "https://reqres.in/api/users?page=2");
    saveRequest(col.id, "Get user", users.id, "https://reqres.in/api/users/2");
    saveRequest(col.id, "Delete user", admin.id, "https://reqres.in/api/users/2");
    SavedResponse ex;
    ex.id = "1";
    ex.name = "200 OK";
    ex.method = "GET";
    ex.statusCode = 200;
    ex.savedAt = ApiTime::now();
    ex.requestId = list.id;
    await(SavedResponseStorage::add(ex));
    await(store().setActiveEnvironment(store().environments().first().id));
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        open(1100);
        await(screen->reloadSavedResponses());
        RestCollectionTile *tile = tileOf(col.id);
        tile->setExpanded(true);
        tile->setFolderExpanded(users.id, true);
        tile->setFolderExpanded(admin.id, true);
        tile->setFolderExpanded(store().subFoldersOf(users.id).last().id, true);
        settle();
        tile = tileOf(col.id);
        // A request of Admin dragged over the empty folder.
        tile->hoverRequest(store().requestsOf(col.id, admin.id).first().id, {Target::Kind::folder, {store().subFoldersOf(users.id).last().id, users.id}});
        settle();
        QTest::qWait(150);
        const QString theme = dark ? "dark" : "light";
        screen->grab().save(QStringLiteral("%1/rest-tree-drag-%2.png").arg(dir, theme));
        tile->leave();
        screen->showSaveRequestDialog(false);
        settle();
        QTest::qWait(150);
        screen->grab().save(QStringLiteral("%1/rest-save-dialog-%2.png").arg(dir, theme));
        shownOne<RestSaveRequestDialog>()->close();
        settle();
        screen->findChild<QPushButton *>("restSidebarTab1")->click();
        settle();
        ApiEnvironment env = *store().activeEnv();
        env.variables = {{"BASE_URL", "https://reqres.in", true, std::nullopt}, {"TOKEN", "abc123", false, std::nullopt}};
        await(store().updateEnvironment(env));
        settle();
        QTest::qWait(150);
        screen->grab().save(QStringLiteral("%1/rest-environments-%2.png").arg(dir, theme));
        screen.reset();
    }
}

} // namespace rest_collections_test
