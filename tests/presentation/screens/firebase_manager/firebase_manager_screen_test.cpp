#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "domain/services/firebase/firestore_values.h"
#include "presentation/screens/firebase_manager/firebase_manager_screen.h"
#include "presentation/screens/firebase_manager/firebase_manager_state.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/firebase_fakes.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace firebase_manager_screen_test {

using testawait::await;
using testawait::spinUntil;

namespace {

class FirebaseScreen : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        account = firebasefakes::makeAccount(dir.path());
        tokens = firebasefakes::TokenEndpoint(account.publicKeyPem);
    }

    std::unique_ptr<FirebaseManagerScreen> screen(std::function<void()> onBack = {}) {
        FirebaseManagerOptions options;
        options.endpoints = firebasefakes::endpointsAt(server);
        options.onBack = std::move(onBack);
        auto s = std::make_unique<FirebaseManagerScreen>(options);
        s->resize(1280, 860);
        s->show();
        await(s->loaded());
        return s;
    }
    FirebaseProject project(const QString &id, const QString &projectId = "shop-test") const {
        return {id, projectId, "robot@shop-test.iam.gserviceaccount.com", account.json};
    }
    static void setProjects(FirebaseManagerScreen &s, const QList<FirebaseProject> &projects) {
        s.state()->_projects = projects;
        emit s.state()->changed();
    }
    // The texts of the visible labels named `name` under `root`.
    static QStringList shown(QWidget *root, const QString &name) {
        // Widgets put into a shown layout show on the next turn of the event loop.
        QCoreApplication::processEvents();
        QStringList out;
        for (QLabel *l : root->findChildren<QLabel *>(name))
            if (l->isVisibleTo(root->window())) out << l->text();
        return out;
    }
    static QWidget *row(QWidget *root, const char *name, const char *property, const QString &value) {
        QCoreApplication::processEvents();
        for (QWidget *w : root->findChildren<QWidget *>(name))
            if (w->property(property).toString() == value && w->isVisibleTo(root)) return w;
        return nullptr;
    }
    static QWidget *mainView(FirebaseManagerScreen &s) { return s.findChild<QStackedWidget *>("fbMain")->currentWidget(); }
    static void tap(QWidget *w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, 4));
    }

    QTemporaryDir dir;
    firebasefakes::Account account;
    firebasefakes::TokenEndpoint tokens{QString()};
    firebasefakes::FakeFirestore store;
    firebasefakes::FakeAuthAndMessaging rest;
    int tokenDelayMs = 0;
    LoopbackHttpServer server{[this](const HttpExchange &ex) {
        if (ex.path == "/token") {
            HttpAnswer a = tokens.answer(ex);
            a.delayMs = tokenDelayMs;
            return a;
        }
        if (rest.handles(ex)) return rest.answer(ex);
        if (store.handles(ex)) return store.answer(ex);
        return HttpAnswer{404, "{}"};
    }};
};

} // namespace

TEST_F(FirebaseScreen, ProjectsAndTheConnectionStates) {
    auto s = screen();
    EXPECT_TRUE(ToolScreens::hasScreen("firebase_manager"));
    EXPECT_EQ(mainView(*s)->objectName(), "fbWelcome");
    EXPECT_EQ(shown(s.get(), "fbNoProjects"), QStringList{"No Firebase projects"});
    EXPECT_EQ(shown(s.get(), "fbSelectProject"), QStringList{"Select a project"});
    EXPECT_EQ(s->findChild<QWidget *>("fbSidebar")->width(), 280);

    setProjects(*s, {project("a", "alpha"), project("b", "beta")});
    EXPECT_EQ(shown(s.get(), "fbProjectName"), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(mainView(*s)->objectName(), "fbWelcome") << "no row tapped yet";

    tokenDelayMs = 400;
    tap(row(s.get(), "fbProjectRow", "projectId", "a"));
    ASSERT_TRUE(s->state()->_connecting);
    QTest::qWait(20);
    QWidget *connecting = row(s.get(), "fbProjectRow", "projectId", "a");
    ASSERT_TRUE(connecting);
    EXPECT_TRUE(connecting->findChild<QWidget *>("fbProjectSpinner"));
    EXPECT_FALSE(connecting->findChild<QWidget *>("fbProjectDelete"));
    EXPECT_TRUE(row(s.get(), "fbProjectRow", "projectId", "b")->findChild<QWidget *>("fbProjectDelete"));
    EXPECT_EQ(mainView(*s)->objectName(), "fbFirestoreView") << "the views show while connecting";
    ASSERT_TRUE(spinUntil([&] { return !s->state()->_connecting; }));
    QTest::qWait(20);
    EXPECT_FALSE(s->findChild<QWidget *>("fbProjectSpinner"));
    EXPECT_TRUE(shown(s.get(), "fbSelectProject").isEmpty());

    // Deleting another project keeps the connection; deleting the connected one ends it.
    tap(row(s.get(), "fbProjectRow", "projectId", "b")->findChild<QPushButton *>("fbProjectDelete"));
    ASSERT_TRUE(spinUntil([&] { return s->state()->_projects.size() == 1; }));
    EXPECT_TRUE(s->state()->_selectedProject);
    EXPECT_EQ(mainView(*s)->objectName(), "fbFirestoreView");
    QTest::qWait(20);
    tap(row(s.get(), "fbProjectRow", "projectId", "a")->findChild<QPushButton *>("fbProjectDelete"));
    ASSERT_TRUE(spinUntil([&] { return s->state()->_projects.isEmpty(); }));
    EXPECT_EQ(mainView(*s)->objectName(), "fbWelcome");
}

TEST_F(FirebaseScreen, TheErrorBoxStaysUntilTheNextConnect) {
    auto s = screen();
    FirebaseProject broken = project("bad");
    broken.jsonString = R"({"type":"authorized_user","project_id":"x","client_email":"e"})";
    setProjects(*s, {broken, project("good")});
    await(s->state()->_connectToProject(broken));
    QLabel *box = s->findChild<QLabel *>("fbConnectError");
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->text().contains("service_account")) << box->text().toStdString();
    EXPECT_EQ(mainView(*s)->objectName(), "fbWelcome");
    await(s->state()->_deleteProject(broken));
    EXPECT_TRUE(box->isVisible()) << "deleting the failed project keeps the box";
    auto next = s->state()->_connectToProject(s->state()->_projects[0]);
    EXPECT_FALSE(box->isVisible());
    await(next);
}

TEST_F(FirebaseScreen, BackArrowOnlyWithOnBack) {
    EXPECT_FALSE(screen()->findChild<QPushButton *>("fbBack"));
    int backs = 0;
    auto s = screen([&] { ++backs; });
    QTest::mouseClick(s->findChild<QPushButton *>("fbBack"), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
}

TEST_F(FirebaseScreen, UsersLoadOnTheFirstVisitOnly) {
    rest.users = Json::parse(R"([{"localId":"u1","email":"a@x.id","createdAt":"1700000000000"},{"localId":"u2"}])");
    auto s = screen();
    setProjects(*s, {project("a")});
    await(s->state()->_connectToProject(project("a")));
    tap(s->findChild<QWidget *>("fbServiceTab1"));
    ASSERT_TRUE(spinUntil([&] { return !s->state()->_loadingUsers && s->state()->_authUsers.size() == 2; }));
    EXPECT_EQ(mainView(*s)->objectName(), "fbUsersView");
    auto *table = s->findChild<QTableWidget *>("fbUsersTable");
    ASSERT_TRUE(table->isVisible());
    EXPECT_EQ(table->item(1, 1)->text(), "-");
    EXPECT_EQ(table->item(1, 3)->text(), "-");
    s->selectService(0);
    s->selectService(1);
    QTest::qWait(50);
    EXPECT_EQ(rest.downloads.size(), 1) << "the list is loaded: no second download";
    // The header sorts the time columns and marks the sort.
    const auto clickHeader = [&](int column) {
        QHeaderView *header = table->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
    };
    clickHeader(3);
    EXPECT_EQ(table->item(0, 0)->text(), "u2");
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 3);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeader(3);
    EXPECT_EQ(table->item(0, 0)->text(), "u1");
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    clickHeader(1);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), 3) << "Email does not sort";
    EXPECT_EQ(table->item(0, 0)->text(), "u1");

    // A project without users downloads again on every visit.
    rest.users = Json::array();
    await(s->state()->_loadAuthUsers());
    EXPECT_EQ(shown(s.get(), "fbEmptyHintText"), QStringList{"No users found"});
    s->selectService(0);
    s->selectService(1);
    ASSERT_TRUE(spinUntil([&] { return rest.downloads.size() == 3 && !s->state()->_loadingUsers; }));
    rest.failWith = firebasefakes::apiError(500, "INTERNAL", "down");
    await(s->state()->_loadAuthUsers());
    EXPECT_EQ(FloatingMessage::current(s.get()), "Failed to load users: HTTP 500 INTERNAL: down");
}

TEST_F(FirebaseScreen, AProjectWithoutCollectionsShowsItsHint) {
    auto s = screen();
    setProjects(*s, {project("a")});
    await(s->state()->_connectToProject(project("a")));
    EXPECT_EQ(shown(s.get(), "fbEmptyHintText"), (QStringList{"No collections found", "Select a collection from the sidebar"}));
}

TEST_F(FirebaseScreen, BrowsingQueryingAndFiltering) {
    auto &orders = store.collection("orders");
    orders.append({"o1", Json::parse(R"({"status":{"stringValue":"Open"},"n":{"doubleValue":3.0}})")});
    orders.append({"o2", Json::parse(R"({"status":{"stringValue":"closed"}})")});
    auto s = screen();
    setProjects(*s, {project("a")});
    await(s->state()->_connectToProject(project("a")));
    EXPECT_EQ(shown(s.get(), "fbEmptyHintText"), (QStringList{"Select a collection from the sidebar"}));
    tap(row(s.get(), "fbCollectionRow", "collectionId", "orders"));
    ASSERT_TRUE(spinUntil([&] { return s->state()->_documents.size() == 2 && !s->state()->_loadingFirestore; }));
    QTest::qWait(20);
    EXPECT_EQ(shown(s.get(), "fbDocumentRowId"), (QStringList{"o1", "o2"}));
    EXPECT_EQ(shown(s.get(), "fbPageLabel"), QStringList{"Page 1"});
    EXPECT_FALSE(s->findChild<QPushButton *>("fbPrevPage")->isEnabled());
    EXPECT_FALSE(s->findChild<QPushButton *>("fbNextPage")->isEnabled());
    tap(row(s.get(), "fbDocumentRow", "documentId", "o1"));
    QTest::qWait(20);
    EXPECT_EQ(s->findChild<QTextEdit *>("fbDocumentText")->toPlainText(), "{\n  \"status\": \"Open\",\n  \"n\": 3.0\n}");
    EXPECT_EQ(s->findChild<QTextEdit *>("fbDocumentText")->font().pointSize(), 13);

    // The filter hides the selected row, the pane keeps it.
    s->findChild<QLineEdit *>("fbQuickFilter")->setText("CLOSED");
    QTest::qWait(20);
    EXPECT_EQ(shown(s.get(), "fbDocumentRowId"), QStringList{"o2"});
    EXPECT_TRUE(s->findChild<QTextEdit *>("fbDocumentText")->isVisible());
    s->findChild<QLineEdit *>("fbQuickFilter")->setText("nothing like it");
    QTest::qWait(20);
    EXPECT_TRUE(shown(s.get(), "fbEmptyHintText").contains("No documents in this collection"));

    // A query with no match: its hint, no footer; Clear Query brings page 1 back.
    s->findChild<QLineEdit *>("fbQuickFilter")->clear();
    s->findChild<QLineEdit *>("fbQueryField")->setText("status");
    s->findChild<QLineEdit *>("fbQueryValue")->setText("gone");
    QTest::keyClick(s->findChild<QLineEdit *>("fbQueryValue"), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return s->state()->_queryActive && !s->state()->_loadingFirestore; }));
    QTest::qWait(20);
    EXPECT_TRUE(shown(s.get(), "fbEmptyHintText").contains("No matching documents"));
    EXPECT_FALSE(s->findChild<QWidget *>("fbPagingFooter")->isVisible());
    auto *clear = s->findChild<QPushButton *>("fbClearQuery");
    ASSERT_TRUE(clear->isVisible());
    clear->click();
    ASSERT_TRUE(spinUntil([&] { return !s->state()->_queryActive && s->state()->_documents.size() == 2; }));
    QTest::qWait(20);
    EXPECT_TRUE(s->findChild<QWidget *>("fbPagingFooter")->isVisible());
    EXPECT_TRUE(s->findChild<QLineEdit *>("fbQueryField")->text().isEmpty());
    auto *ops = s->findChild<QComboBox *>("fbQueryOperator");
    EXPECT_EQ(ops->count(), 6);
    EXPECT_EQ(ops->itemText(5), "CONTAINS(arr)");

    // A document without a name; a failed collection listing in red in the sidebar.
    s->state()->_documents = {Json::parse(R"({"fields":{}})")};
    emit s->state()->changed();
    EXPECT_EQ(shown(s.get(), "fbDocumentRowId"), QStringList{"Unknown ID"});
    store.failWith = firebasefakes::apiError(403, "PERMISSION_DENIED", "Missing or insufficient permissions.");
    await(s->state()->_loadRootCollections("shop-test"));
    EXPECT_EQ(shown(s.get(), "fbCollectionsError"),
              QStringList{"Failed to load collections: HTTP 403 PERMISSION_DENIED: Missing or insufficient permissions."});
}

TEST_F(FirebaseScreen, CreateAndDeleteThroughTheirDialogs) {
    store.fill("items", 1);
    auto s = screen();
    setProjects(*s, {project("a")});
    await(s->state()->_connectToProject(project("a")));
    await(s->state()->_loadDocuments("items"));
    auto created = s->_showCreateDocumentDialog();
    QWidget *card = testdialogs::cardNamed("fbCreateDialog", 5000);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QPlainTextEdit *>("fbCreateJson")->toPlainText(), "{\n  \n}");
    EXPECT_FALSE(s->hasUnsavedChanges());
    card->findChild<QLineEdit *>("fbCreateId")->setText(" fresh ");
    card->findChild<QPlainTextEdit *>("fbCreateJson")->setPlainText(R"({"n": 1})");
    EXPECT_TRUE(s->hasUnsavedChanges()) << "the dialog holds text";
    card->findChild<QPushButton *>("dialogConfirm")->click();
    await(created);
    EXPECT_EQ(store.find("items", "fresh")->fields.dump(), R"({"n":{"integerValue":"1"}})");
    EXPECT_EQ(FloatingMessage::current(s.get()), "Document created successfully");

    s->state()->selectDocument(s->state()->_documents[0]);
    auto deleting = s->state()->_deleteDocument();
    QWidget *ask = testdialogs::cardNamed("fbDeleteDialog", 5000);
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->findChild<QLabel *>("fbDeleteText")->text(), "Are you sure you want to delete d01?\nThis action cannot be undone.");
    ask->findChild<QPushButton *>("dialogCancel")->click();
    await(deleting);
    EXPECT_TRUE(store.find("items", "d01"));
    deleting = s->state()->_deleteDocument();
    ask = testdialogs::cardNamed("fbDeleteDialog", 5000);
    ASSERT_TRUE(ask);
    ask->findChild<QPushButton *>("dialogConfirm")->click();
    await(deleting);
    EXPECT_FALSE(store.find("items", "d01"));
}

// Closing with a document in Edit asks: Save writes it, Discard leaves the stored one as it was.
TEST_F(FirebaseScreen, ClosingWithAnEditedDocumentAsks) {
    store.collection("c").append({"d", Json::parse(R"({"v":{"integerValue":"1"}})")});
    auto s = screen();
    setProjects(*s, {project("a")});
    await(s->state()->_connectToProject(project("a")));
    const auto edit = [&](const QString &text) {
        await(s->state()->_loadDocuments("c"));
        s->state()->selectDocument(s->state()->_documents[0]);
        s->findChild<QPushButton *>("fbEditDocument")->click();
        s->findChild<QTextEdit *>("fbDocumentEditor")->setPlainText(text);
    };
    edit("{\"v\": 2}");
    auto holders = Unsaved::holders(s.get());
    ASSERT_EQ(holders.size(), 1);
    QFuture<bool> asked = Unsaved::settle(s.get(), holders, {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(await(asked, 10000));
    EXPECT_EQ(store.find("c", "d")->fields.dump(), R"({"v":{"integerValue":"2"}})");

    edit("{\"v\": 3}");
    asked = Unsaved::settle(s.get(), Unsaved::holders(s.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(await(asked, 10000));
    EXPECT_EQ(store.find("c", "d")->fields.dump(), R"({"v":{"integerValue":"2"}})");
    EXPECT_FALSE(s->hasUnsavedChanges());
    EXPECT_FALSE(s->state()->_editingDocument);

    // Sender text typed since the last send counts too, until it is sent.
    s->selectService(2);
    QTest::keyClicks(s->findChild<QLineEdit *>("fbFcmTarget"), "/topics/all");
    EXPECT_TRUE(s->hasUnsavedChanges());
    EXPECT_TRUE(await(s->saveUnsavedChanges(), 10000));
    EXPECT_EQ(rest.sends.size(), 1);
}

// The welcome view, the users table, the sender and an open document, light and dark (by hand:
// WF_SCREENSHOT=/tmp/x.png).
TEST_F(FirebaseScreen, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    rest.users = Json::parse(R"([{"localId":"Xk9fQ2","email":"sari@toko.id","displayName":"Sari","createdAt":"1700000000123","lastLoginAt":"1712345678901"},
                                 {"localId":"b7Lm0p","email":"budi@toko.id","createdAt":"1690000000000"}])");
    store.collection("orders").append({"ord-1001", Json::parse(R"({"status":{"stringValue":"paid"},"total":{"doubleValue":125000.0},
        "items":{"arrayValue":{"values":[{"mapValue":{"fields":{"sku":{"stringValue":"A-1"},"qty":{"integerValue":"2"}}}}]}},
        "customer":{"referenceValue":"projects/shop-test/databases/(default)/documents/users/Xk9fQ2"}})")});
    store.fill("orders", 4, "ord-");
    store.fill("users", 2);
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        auto s = screen([] {});
        QTest::qWait(50);
        shotfolder::save(*s, "welcome-" + tone);
        setProjects(*s, {project("a"), project("b", "inventory-prod")});
        await(s->state()->_connectToProject(project("a")));
        await(s->state()->_loadDocuments("orders"));
        s->state()->selectDocument(s->state()->_documents[0]);
        s->state()->startEditing();
        QTest::qWait(100);
        shotfolder::save(*s, "firestore-" + tone);
        s->selectService(1);
        ASSERT_TRUE(spinUntil([&] { return !s->state()->_loadingUsers; }));
        QTest::qWait(100);
        shotfolder::save(*s, "users-" + tone);
        s->selectService(2);
        QTest::qWait(100);
        shotfolder::save(*s, "sender-" + tone);
        s->discardUnsavedChanges();
    }
    AppTheme::apply(false);
}

} // namespace firebase_manager_screen_test
