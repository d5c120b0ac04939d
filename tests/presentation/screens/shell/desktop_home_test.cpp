#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/usage/usage_stats.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/screens/games/games_hub_screen.h"
#include "presentation/screens/learning_hub/learning_hub_screen.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_review/code_review_screen.h"
#include "presentation/screens/connections/add_connection_screen.h"
#include "presentation/screens/connections/connections_list_screen.h"
#include "presentation/screens/explorer/database_explorer_screen.h"
#include "presentation/screens/git_client/git_client_screen.h"
#include "presentation/screens/shell/command_palette_dialog.h"
#include "presentation/screens/shell/desktop_home.h"
#include "presentation/screens/shell/desktop_sidebar.h"
#include "presentation/screens/shell/desktop_tab_bar.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/screens/shell/home_tools_grid.h"
#include "presentation/screens/shell/narrow_home.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/screens/shell/tab_switcher_dialog.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/shell/tools_catalogue.h"
#include "presentation/screens/ssh/add_ssh_profile_screen.h"
#include "presentation/screens/ssh/ssh_quick_access_screen.h"
#include "presentation/screens/table_data/table_data_grid.h"
#include "presentation/screens/table_data/table_data_model.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "presentation/screens/table_data/table_data_test_support.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/route_stack.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/app_stores_test.h"
#include "support/dialogs.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"
#include "support/notes_files.h"
#include "support/sql_engines.h"
#include "support/stub_session.h"
#include "support/stub_ssh_tab.h"
#include "support/test_env.h"

namespace desktop_home_test {

namespace {

// Clicks a button of the close-tab question once it shows.
void answerConfirm(const char *button, QString *title = nullptr) {
    QTimer::singleShot(0, [=] {
        OverlayPanel *dialog = activeConfirm();
        if (!dialog || !dialog->isVisible()) return answerConfirm(button, title);
        if (title) *title = dialog->findChild<QLabel *>("confirmTitle")->text();
        dialog->findChild<QPushButton *>(button)->click();
    });
}

int openConfirmDialogs() { return activeConfirm() && activeConfirm()->isVisible() ? 1 : 0; }

// Saves the screen's pending edits; false when the save did not end in time or left some.
bool settleSave(TableDataScreen *data) { return async::waitFor(data->saveAll(), 20000) && !data->hasPendingChanges(); }

// The tool screen itself, or the widget of that type inside it.
template <typename T> T *inside(QWidget *tool) {
    if (auto *self = qobject_cast<T *>(tool)) return self;
    return tool->findChild<T *>();
}

// The form open in the tool, else the one its list opens.
template <typename Form, typename List> Form *formIn(QWidget *tool, void (List::*open)()) {
    if (auto *form = tool->findChild<Form *>()) return form;
    if (auto *list = inside<List>(tool)) (list->*open)();
    return tool->findChild<Form *>();
}

class DesktopHomeTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        // A store torn down in the middle of its loading aborts the run: let it finish.
        ASSERT_TRUE(async::waitFor(stores<ConnectionProvider>().load(), 5000));
    }
    void TearDown() override {
        home.reset();
        ToolScreens::remove("rest");
        AppStoresTest::TearDown();
    }
    DesktopHome *start(std::optional<QString> view = std::nullopt, int width = 1200) {
        home = std::make_unique<HomeScreen>(view, false, std::nullopt);
        home->resize(width, 800);
        home->show();
        QCoreApplication::processEvents();
        return home->desktop();
    }
    std::unique_ptr<HomeScreen> home;
};

TEST_F(DesktopHomeTest, ScreensAreBuiltOnFirstVisitKeptAliveAndRebuiltAfterClose) {
    int built = 0;
    ToolScreens::add("rest", [&built](const ToolScreenContext &ctx) -> QWidget * {
        ++built;
        EXPECT_EQ(ctx.host, ToolScreenContext::Host::desktopTab);
        auto *w = new QWidget;
        w->setObjectName("restScreen");
        return w;
    });
    DesktopHome *d = start();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(built, 0);
    EXPECT_EQ(d->toolScreen(3), nullptr);
    d->navigate(3);
    ASSERT_EQ(built, 1);
    QPointer<QWidget> first = d->toolScreen(3);
    EXPECT_TRUE(first->isVisible());
    d->navigate(8);
    EXPECT_FALSE(first->isVisible()); // hidden, alive
    d->navigate(3);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(d->toolScreen(3), first.data());
    // A page pushed inside the tool stays inside its tab while another tool is in front.
    auto *page = new QWidget;
    d->toolStack(3)->push(page);
    d->selectTab(8);
    d->selectTab(3);
    EXPECT_TRUE(d->toolStack(3)->top()->isAncestorOf(page));

    d->closeTab(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(built, 2); // a fresh one at once, hidden until shown
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(d->toolStack(3)->depth(), 1);
    EXPECT_EQ(d->model().openedTabs(), QList<int>({8}));
    d->navigate(3);
    EXPECT_EQ(built, 2);
    EXPECT_TRUE(d->toolScreen(3)->isVisible());
    // Never-visited tools were never built; the placeholder names the others.
    {
        // Every tool has its screen now: stand one down for the check.
        const ToolScreenFactory kept = ToolScreens::factory("db_monitor");
        ToolScreens::remove("db_monitor");
        const int unbuilt = *Nav::indexOfId("db_monitor");
        EXPECT_EQ(d->toolScreen(unbuilt), nullptr);
        d->navigate(unbuilt);
        EXPECT_NE(qobject_cast<ToolPlaceholderScreen *>(d->toolScreen(unbuilt)), nullptr);
        ToolScreens::add("db_monitor", kept);
    }
    d->navigate(20); // the games hub, shown inside the shell
    EXPECT_NE(qobject_cast<GamesHubScreen *>(d->toolScreen(20)), nullptr);
    // The learning hub too; its back control at the root returns to the dashboard.
    d->navigate(21);
    auto *hub = qobject_cast<LearningHubScreen *>(d->toolScreen(21));
    ASSERT_NE(hub, nullptr);
    hub->backButton()->click();
    EXPECT_EQ(d->model().selectedIndex(), 0);
}

TEST_F(DesktopHomeTest, LayoutFollowsTheWidthAt720) {
    start(std::nullopt, 720);
    ASSERT_EQ(home->layout(), HomeScreen::Layout::desktop);
    home->desktop()->navigate(8);
    home->resize(719, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(home->layout(), HomeScreen::Layout::narrow);
    EXPECT_NE(home->narrow(), nullptr);
    home->resize(900, 800);
    QCoreApplication::processEvents();
    ASSERT_EQ(home->layout(), HomeScreen::Layout::desktop);
    EXPECT_EQ(home->desktop()->model().openedTabs(), QList<int>({8})) << "the layout comes back as it was left";
    EXPECT_TRUE(HomeScreen::isDesktopWidth(720));
    EXPECT_FALSE(HomeScreen::isDesktopWidth(719.9));
}

TEST_F(DesktopHomeTest, LaunchViewOpensItsToolAfterTheFirstFrame) {
    struct Case {
        std::optional<QString> view;
        int selected;
        QString usage;
    };
    const std::vector<Case> cases = {{QString("git_client"), 56, "56:1"},
                                     {QString("home"), 0, ""},
                                     {QString("nope"), 0, ""},
                                     {QString(""), 0, ""},
                                     {std::nullopt, 0, ""}};
    for (const Case &c : cases) {
        Preferences::instance().remove("nav_usage_v1");
        DesktopHome *d = start(c.view);
        QCoreApplication::processEvents();
        EXPECT_EQ(d->model().selectedIndex(), c.selected) << c.view.value_or("-").toStdString();
        EXPECT_EQ(Preferences::instance().getString("nav_usage_v1").value_or(""), c.usage);
        if (c.selected) {
            EXPECT_EQ(d->model().openedTabs(), QList<int>({c.selected}));
        }
        home.reset();
    }
}

TEST_F(DesktopHomeTest, SettingsOpensTheSheetAndCountsNothing) {
    DesktopHome *d = start();
    int sheets = 0;
    d->setSettingsOpener([&] { ++sheets; });
    d->navigate(8);
    d->navigate(Nav::kSettings);
    EXPECT_EQ(sheets, 1);
    EXPECT_EQ(d->model().selectedIndex(), 8);
    EXPECT_EQ(d->model().openedTabs(), QList<int>({8}));
    EXPECT_EQ(Preferences::instance().getString("nav_usage_v1"), QString("8:1"));
}

// The snippets card counts the library and follows its changes.
TEST_F(DesktopHomeTest, TheSnippetsCardCountsTheLibrary) {
    auto &snippets = stores<SnippetProvider>();
    ASSERT_TRUE(async::waitFor(snippets.load(), 5000));
    start();
    auto badge = [&] {
        auto *card = home->findChild<FeatureCard *>("featureCard_snippets");
        return card ? card->badge() : QString("<no card>");
    };
    EXPECT_EQ(badge(), "16 snippets");
    ASSERT_TRUE(async::waitFor(snippets.add("Mine", "ls", "", SnippetCategory::other, SnippetType::ssh, {}), 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge() == "17 snippets"; }, 3000)) << badge().toStdString();
    ASSERT_TRUE(async::waitFor(snippets.remove(snippets.snippets().first().id), 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge() == "16 snippets"; }, 3000)) << badge().toStdString();
}

// The home figures count the live pages; the trash does not count.
TEST_F(DesktopHomeTest, HomeCountsCountLiveNotes) {
    testnotes::clearNotesFiles();
    auto &notes = stores<NotesProvider>();
    ASSERT_TRUE(async::waitFor(notes.load(), 5000));
    EXPECT_EQ(HomeCounts::read().notes, 0);
    ASSERT_TRUE(async::waitFor(notes.create(), 5000));
    const auto second = notes.create();
    ASSERT_TRUE(async::waitFor(second, 5000));
    EXPECT_EQ(HomeCounts::read().notes, 2);
    ASSERT_TRUE(async::waitFor(notes.deletePage(second.result().id), 5000));
    EXPECT_EQ(HomeCounts::read().notes, 1);
}

TEST_F(DesktopHomeTest, ClosingARunningToolAsksFirst) {
    DesktopHome *d = start();
    d->navigate(Nav::kCodeEditor);
    QPointer<QWidget> editor = d->toolScreen(Nav::kCodeEditor);
    QString title;
    answerConfirm("confirmCancel", &title);
    d->closeTab(Nav::kCodeEditor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty() && openConfirmDialogs() == 0; }, 3000));
    EXPECT_EQ(title, "Tutup Code Editor?");
    EXPECT_EQ(d->model().openedTabs(), QList<int>({Nav::kCodeEditor}));
    EXPECT_FALSE(editor.isNull());

    answerConfirm("confirmOk");
    d->closeTab(Nav::kCodeEditor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->model().openedTabs().isEmpty(); }, 3000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(d->model().homeActive());
    // Tools without running work close at once.
    d->navigate(8);
    d->closeTab(8);
    EXPECT_TRUE(d->model().openedTabs().isEmpty());
    EXPECT_EQ(openConfirmDialogs(), 0);
}

// Closing the code editor's tab with a modified file asks about the file, not only about
// running terminals: cancel keeps the tab, discard leaves the file, save writes it.
TEST_F(DesktopHomeTest, ClosingTheCodeEditorWithAModifiedFileAsksAboutIt) {
    QTemporaryDir dir;
    const QString file = dir.filePath("main.txt");
    const auto onDisk = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const struct {
        const char *button;
        bool closed;
        const char *stored;
    } answers[] = {
        {"unsavedCancel", false, "as on disk"},
        {"unsavedDiscard", true, "as on disk"},
        {"unsavedSave", true, "typed unsaved"},
    };
    DesktopHome *d = start();
    for (const auto &a : answers) {
        SCOPED_TRACE(a.button);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("as on disk");
        }
        d->navigate(Nav::kCodeEditor);
        QPointer<CodeEditorScreen> editor = d->toolScreen(Nav::kCodeEditor)->findChild<CodeEditorScreen *>();
        if (!editor) editor = qobject_cast<CodeEditorScreen *>(d->toolScreen(Nav::kCodeEditor));
        ASSERT_FALSE(editor.isNull());
        if (!editor->state().active()) {
            ASSERT_TRUE(async::waitFor(editor->openLocalFile(file), 10000));
        }
        editor->mutableState().active()->controller->setText("typed unsaved");
        d->closeTab(Nav::kCodeEditor);
        QDialog *question = testdialogs::dialogNamed(Unsaved::kDialogName, 5000);
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->findChild<QLabel *>("unsavedList")->text().contains("main.txt"));
        question->findChild<QPushButton *>(a.button)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->model().openedTabs().isEmpty() == a.closed; }, 10000));
        QTest::qWait(50);
        EXPECT_EQ(d->model().openedTabs().isEmpty(), a.closed);
        EXPECT_EQ(onDisk(), a.stored);
    }
}

// Closing a tool's tab that holds a typed form or message asks about it: cancel keeps the tab
// and the work, discard stores nothing, save stores it (the form's own save, or the draft).
TEST_F(DesktopHomeTest, ClosingAToolTabWithTypedWorkAsksAboutIt) {
    for (const char *t : {"tutorial_dbList_done_v1", "tutorial_addConnection_done_v1", "tutorial_sshList_done_v1",
                          "tutorial_addSsh_done_v1"})
        Preferences::instance().setBool(QString::fromLatin1(t), true);
    const testgit::Repo repo;
    repo.write("a.txt", "1\n");
    repo.commitAll("first");
    repo.write("a.txt", "2\n");
    const auto idOf = [](const char *id) { return Nav::indexOfId(QString::fromLatin1(id)).value_or(-1); };
    const auto aliases = [](const auto &profiles) {
        QStringList out;
        for (const auto &p : profiles) out << p.alias;
        return out.join(",");
    };
    struct Row {
        const char *name;
        int tab;
        std::function<void(QWidget *tool, const QString &text)> type;
        std::function<QString()> stored;
    };
    const Row rows[] = {
        {"connection form", Nav::kDbClient,
         [](QWidget *tool, const QString &text) {
             auto *form = formIn<AddConnectionScreen>(tool, &ConnectionsListScreen::addConnection);
             ASSERT_NE(form, nullptr);
             qobject_cast<QLineEdit *>(form->fieldByLabel("CONNECTION ALIAS"))->setText(text);
         },
         [&aliases] { return aliases(stores<ConnectionProvider>().profiles()); }},
        {"ssh host form", Nav::kSsh,
         [](QWidget *tool, const QString &text) {
             auto *form = formIn<AddSshProfileScreen>(tool, &SshQuickAccessScreen::addHost);
             ASSERT_NE(form, nullptr);
             form->aliasField()->setText(text);
             form->hostField()->setText("10.0.0.9");
             form->userField()->setText("ops");
         },
         [&aliases] { return aliases(stores<SshProfileProvider>().profiles()); }},
        {"commit message", idOf("git_client"),
         [&repo](QWidget *tool, const QString &text) {
             auto *git = inside<GitClientScreen>(tool);
             ASSERT_NE(git, nullptr);
             if (!git->state().repoPath) {
                 ASSERT_TRUE(async::waitFor(git->booted(), 10000));
                 ASSERT_TRUE(async::waitFor(git->state().openPath(repo.path), 10000));
             }
             git->actions().setMessage(text);
         },
         [&repo] {
             const QString drafts = Preferences::instance().getString(GitScreenActions::kDraftsKey).value_or("");
             return QJsonDocument::fromJson(drafts.toUtf8()).object().value(repo.path).toString() + "|" +
                    repo.run({"log", "--pretty=%s"}).trimmed();
         }},
        {"review comment", idOf("code_review"),
         [](QWidget *tool, const QString &text) {
             auto *review = inside<CodeReviewScreen>(tool);
             ASSERT_NE(review, nullptr);
             review->commentInput()->setPlainText(text);
         },
         [] { return Preferences::instance().getString(CodeReviewScreen::kCommentDraftKey).value_or(""); }},
    };
    const struct {
        const char *button;
        bool closed, stored;
    } answers[] = {{"unsavedCancel", false, false}, {"unsavedDiscard", true, false}, {"unsavedSave", true, true}};
    DesktopHome *d = start();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_GE(row.tab, 0);
        const QString before = row.stored();
        for (const auto &a : answers) {
            SCOPED_TRACE(a.button);
            const QString text = QString("Work %1 %2").arg(row.name, a.button);
            d->navigate(row.tab);
            QWidget *tool = d->toolScreen(row.tab);
            ASSERT_NE(tool, nullptr);
            row.type(tool, text);
            if (::testing::Test::HasFatalFailure()) return;
            d->closeTab(row.tab);
            QDialog *question = testdialogs::dialogNamed(Unsaved::kDialogName, 5000);
            ASSERT_NE(question, nullptr);
            EXPECT_TRUE(question->findChild<QLabel *>("unsavedList")->text().contains(text))
                << question->findChild<QLabel *>("unsavedList")->text().toStdString();
            question->findChild<QPushButton *>(a.button)->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !d->model().openedTabs().contains(row.tab) == a.closed; }, 10000));
            QTest::qWait(50);
            EXPECT_EQ(!d->model().openedTabs().contains(row.tab), a.closed);
            if (a.stored) {
                EXPECT_TRUE(row.stored().contains(text)) << row.stored().toStdString();
            } else {
                EXPECT_EQ(row.stored(), before);
            }
        }
    }
}

TEST_F(DesktopHomeTest, SessionTabsCloseThroughTheRegistryOnlyWhenConfirmed) {
    DesktopHome *d = start();
    auto &sessions = stores<ActiveSessionProvider>();
    const ConnectionProfile a("a", "alpha", "MySQL", "h", 3306, "u", ""), b("b", "", "PostgreSQL", "pg.lan", 5432, "u", "");
    sessions.addSession(a, std::make_shared<StubSession>());
    sessions.addSession(b, std::make_shared<StubSession>());
    d->openDbSession(a);
    d->openDbSession(b);
    ASSERT_EQ(d->model().sessionTabs().size(), 2);
    EXPECT_NE(d->sessionScreen(2), nullptr);
    EXPECT_EQ(d->frontWidget(), d->sessionScreen(2));

    // The menu's "Close All Sessions": one question per tab, one at a time.
    QStringList titles;
    d->setConfirm([&](const QString &t, const QString &) {
        titles << t;
        return async::ready(t.startsWith("alpha")); // keep the second
    });
    d->tabBar()->dispatchSessionMenu("close_all", 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(titles, QStringList({"alpha (Database Session)", "pg.lan (Database Session)"}));
    ASSERT_EQ(d->model().sessionTabs().size(), 1);
    EXPECT_EQ(d->model().sessionTabs().first().profileId, "b");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sessions.sessions().size() == 1; }, 3000));
    EXPECT_EQ(sessions.sessions().first().profile.id, "b");

    // "Close All" of the tool menu drops the session tabs and leaves the connections open.
    d->navigate(8);
    d->tabBar()->dispatchToolMenu("close_all", 8);
    EXPECT_TRUE(d->model().sessionTabs().isEmpty());
    EXPECT_TRUE(d->model().homeActive());
    EXPECT_EQ(sessions.sessions().size(), 1);
}

TEST_F(DesktopHomeTest, DisconnectInTheExplorerClosesItsTabWithoutASecondQuestion) {
    DesktopHome *d = start();
    auto &sessions = stores<ActiveSessionProvider>();
    const ConnectionProfile a("a", "alpha", "MySQL", "h", 3306, "u", "");
    sessions.addSession(a, std::make_shared<StubSession>());
    d->openDbSession(a);
    auto *explorer = qobject_cast<DatabaseExplorerScreen *>(d->sessionScreen(1));
    ASSERT_NE(explorer, nullptr);
    int questions = 0;
    d->setConfirm([&](const QString &, const QString &) {
        ++questions;
        return async::ready(false);
    });

    // Leaving while the session lives still asks, and a "no" keeps the tab.
    explorer->safeBack();
    QCoreApplication::processEvents();
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(d->model().sessionTabs().size(), 1);

    // The explorer's own Disconnect has asked already: the tab closes with the session.
    explorer->disconnectSession();
    QPushButton *confirm = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto *dialog = explorer->window()->findChild<QWidget *>("explorerDisconnectDialog");
            return dialog && (confirm = dialog->findChild<QPushButton *>("dialogConfirm"));
        },
        3000));
    confirm->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->model().sessionTabs().isEmpty(); }, 3000));
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(sessions.sessions().isEmpty());
}

// A table edit in a session tab is neither lost by a switch to the narrow layout and back nor
// by closing the tab without a question.
class DesktopHomeEditsTest : public DesktopHomeTest, public ::testing::WithParamInterface<const char *> {
protected:
    void TearDown() override {
        DesktopHomeTest::TearDown();
        if (engine) testenv::closeEngine(*engine);
    }
    TableDataScreen *openTable(DesktopHome *d) {
        // A session of its own: closing the tab ends it, and the engine's stays for the checks.
        std::shared_ptr<BaseSession> own = SessionFactory::create(engine->profile->engine);
        if (!async::waitFor(own->connect(*engine->profile), 20000)) return nullptr;
        stores<ActiveSessionProvider>().addSession(*engine->profile, own);
        d->openDbSession(*engine->profile);
        auto *explorer = qobject_cast<DatabaseExplorerScreen *>(d->sessionScreen(1));
        EXPECT_NE(explorer, nullptr);
        if (!explorer) return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !explorer->isLoading(); }, 20000));
        EXPECT_TRUE(async::waitFor(explorer->selectSchema(engine->database), 20000));
        explorer->openTableInTab(engine->database, "items");
        TableDataScreen *data = nullptr;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                data = explorer->findChild<TableDataScreen *>();
                return data && !data->isLoading() && !data->isCounting() && !data->model()->rows().isEmpty();
            },
            20000));
        return data;
    }
    QString stored() { return tabledatatest::storedName(*engine); }
    std::shared_ptr<testenv::SqlEngine> engine;
};

TEST_P(DesktopHomeEditsTest, TheNarrowLayoutAndBackKeepTabsAndEdits) {
    WF_OPEN_ENGINE(e, GetParam());
    engine = e;
    tabledatatest::createItems(*engine);
    DesktopHome *d = start();
    ASSERT_NE(d, nullptr);
    d->navigate(8);
    QPointer<TableDataScreen> data = openTable(d);
    ASSERT_NE(data, nullptr);
    tabledatatest::typeName(data, "kept across layouts");

    home->resize(600, 800);
    QCoreApplication::processEvents();
    ASSERT_EQ(home->layout(), HomeScreen::Layout::narrow);
    EXPECT_FALSE(data.isNull()) << "the desktop layout waits, hidden";
    home->resize(1200, 800);
    QCoreApplication::processEvents();
    ASSERT_EQ(home->layout(), HomeScreen::Layout::desktop);
    EXPECT_EQ(home->desktop(), d);
    EXPECT_EQ(d->model().openedTabs(), QList<int>({8}));
    EXPECT_EQ(d->model().sessionTabs().size(), 1);
    ASSERT_FALSE(data.isNull());
    EXPECT_TRUE(data->hasPendingChanges());
    ASSERT_TRUE(settleSave(data));
    EXPECT_EQ(stored(), "kept across layouts");
}

TEST_P(DesktopHomeEditsTest, ClosingTheSessionTabSettlesItsEdits) {
    WF_OPEN_ENGINE(e, GetParam());
    engine = e;
    tabledatatest::createItems(*engine);
    DesktopHome *d = start();
    ASSERT_NE(d, nullptr);
    QPointer<TableDataScreen> data = openTable(d);
    ASSERT_NE(data, nullptr);
    tabledatatest::typeName(data, "saved with the tab");
    const struct {
        const char *button;
        bool closed;
        QString stored;
    } answers[] = {
        {"unsavedCancel", false, "stored"},
        {"unsavedSave", true, "saved with the tab"},
    };
    for (const auto &a : answers) {
        d->closeSessionTab(1);
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, a.button)) << a.button;
        ASSERT_TRUE(QTest::qWaitFor([&] { return d->model().sessionTabs().isEmpty() == a.closed; }, 20000)) << a.button;
        QTest::qWait(50);
        EXPECT_EQ(d->model().sessionTabs().isEmpty(), a.closed) << a.button;
        EXPECT_EQ(stored(), a.stored) << a.button;
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, DesktopHomeEditsTest, ::testing::Values("mariadb", "sqlite"),
                         [](const auto &info) { return std::string(info.param); });

TEST_F(DesktopHomeTest, KeysCycleJumpAndOpenTheSwitcher) {
    DesktopHome *d = start();
    QWidget *focus = d->sidebar();
    // With nothing open the keys are taken but change nothing; the primary digit shows Home.
    QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(d->isSwitcherOpen());
    EXPECT_TRUE(d->model().homeActive());

    d->navigate(56);
    d->navigate(8);
    d->openSshSession(ConnectionProfile("s", "box", "SSH Only", "box", 22, "u", ""));
    d->selectTab(8);
    QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(d->model().activeSessionId(), 1);
    QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(d->model().homeActive());
    QTest::keyClick(focus, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(d->model().activeSessionId(), 1);
    const QString before = Preferences::instance().getString("nav_usage_v1").value_or("");
    // The SSH terminal in front keeps Ctrl+digit for its own tabs; the jump is Ctrl+Shift+digit there.
    QTest::keyClick(focus, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(d->model().activeSessionId(), 1);
    QTest::keyClick(focus, Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(d->model().selectedIndex(), 56);
    EXPECT_NE(Preferences::instance().getString("nav_usage_v1").value_or(""), before); // counted
    QTest::keyClick(focus, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(d->model().activeSessionId(), 1);
    QTest::keyClick(focus, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(d->model().activeSessionId(), 1);

    QTest::keyClick(focus, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(d->isSwitcherOpen());
    auto *switcher = home->window()->findChild<TabSwitcherDialog *>();
    ASSERT_NE(switcher, nullptr);
    EXPECT_EQ(switcher->filtered().size(), 4);
    // While the switcher is open the layout leaves the keys alone.
    QTest::keyClick(focus, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(d->model().activeSessionId(), 1);
    switcher->move(+1);
    switcher->commit(); // Git Client
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->isSwitcherOpen());
    EXPECT_EQ(d->model().selectedIndex(), 56);
}

TEST_F(DesktopHomeTest, PaletteOpensOnceAndDispatchesChoices) {
    DesktopHome *d = start();
    auto palette = [&]() -> CommandPaletteDialog * {
        QCoreApplication::processEvents();
        const auto all = home->window()->findChildren<CommandPaletteDialog *>();
        for (auto *p : all)
            if (p->isVisible()) return p;
        return nullptr;
    };
    // A page covering the window (menu management, say) leaves the palette working; the
    // chosen tool shows after the page is popped.
    home->rootStack()->push(new QWidget);
    commandPaletteNotifier().bump();
    commandPaletteNotifier().bump();
    QCoreApplication::processEvents();
    int visible = 0;
    for (auto *p : home->window()->findChildren<CommandPaletteDialog *>()) visible += p->isVisible() ? 1 : 0;
    EXPECT_EQ(visible, 1);
    ASSERT_NE(palette(), nullptr);
    EXPECT_TRUE(d->isPaletteOpen());
    CommandPaletteDialog *p = palette();
    ASSERT_GT(p->shownRows().size(), 2);
    const int chosen = p->shownRows()[1].index;
    p->moveHighlight(1);
    p->selectHighlighted();
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->isPaletteOpen());
    EXPECT_EQ(palette(), nullptr);
    EXPECT_FALSE(home->rootStack()->canPop());
    EXPECT_EQ(d->model().selectedIndex(), chosen);

    // Live sessions: a database session shows DB Client; an SSH host the SSH entry, whose screen
    // takes the profile id (this one names no saved host, so it opens nothing).
    auto &registry = stores<ActiveSessionProvider>();
    registry.addSession(ConnectionProfile("pdb", "Prod DB", "MySQL", "h", 3306, "u", ""), std::make_shared<StubSession>());
    registry.addSshSession("pssh", std::make_shared<StubSshTab>(ConnectionProfile("pssh", "Box", "SSH Only", "box", 22, "u", "")));
    pendingSshProfileId().setValue(std::nullopt);
    for (const char *tile : {"paletteDbSession", "paletteSshSession"}) {
        commandPaletteNotifier().bump();
        p = palette();
        ASSERT_NE(p, nullptr);
        QWidget *w = p->findChild<QWidget *>(tile);
        ASSERT_NE(w, nullptr) << tile;
        QTest::mouseClick(w, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(d->isPaletteOpen());
    }
    EXPECT_EQ(d->model().selectedIndex(), Nav::kSsh);
    EXPECT_TRUE(d->model().openedTabs().contains(Nav::kDbClient));
    ASSERT_TRUE(QTest::qWaitFor([] { return !pendingSshProfileId().value(); }, 2000));
    registry.removeSshSession("pssh");
}

TEST_F(DesktopHomeTest, ActiveTimeGoesToTheToolInFront) {
    DesktopHome *d = start();
    auto activeToday = [](int index) {
        const auto e = UsageStats::instance().entry(UsageStats::dateKey(QDate::currentDate()), index);
        return e ? e->seconds : 0;
    };
    const qint64 notes = activeToday(8);
    d->recordActiveTick(); // Home: nothing
    d->navigate(8);
    d->recordActiveTick();
    EXPECT_EQ(activeToday(8), notes + 60);
    d->openDbSession(ConnectionProfile("a", "a", "MySQL", "h", 3306, "u", ""));
    d->recordActiveTick(); // a session tab in front: nothing
    EXPECT_EQ(activeToday(8), notes + 60);
}

} // namespace

} // namespace desktop_home_test
