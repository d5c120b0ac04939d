#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPushButton>
#include <QTest>

#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_screen_actions.h"
#include "platform/preferences.h"
#include "presentation/screens/git_client/git_client_dialogs.h"
#include "presentation/screens/git_client/git_client_screen.h"
#include "presentation/screens/git_client/git_conflict_resolver_dialog.h"
#include "presentation/screens/git_client/git_history_view.h"
#include "presentation/screens/git_client/git_sidebar.h"
#include "presentation/screens/git_client/git_commit_detail.h"
#include "presentation/screens/git_client/git_staging_panel.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/screenshot_folder.h"
#include "support/qt_printers.h"

namespace git_client_screen_test {

namespace {

using testawait::await;
using testgit::Repo;

class GitScreen : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        screen = std::make_unique<GitClientScreen>();
        screen->resize(1400, 900);
        screen->show();
        await(screen->booted());
    }
    void TearDown() override {
        screen.reset();
        AppStoresTest::TearDown();
    }
    GitClientScreenState &state() { return screen->state(); }
    void open(const Repo &repo) {
        await(state().openPath(repo.path));
        screen->refreshNow();
    }
    // One commit and a change on top of it: the staging area with its message box shows.
    static void withAChange(const Repo &repo) {
        repo.write("a.txt", "1\n");
        repo.commitAll("first");
        repo.write("a.txt", "2\n");
    }
    template <typename T> T *find(const QString &name) { return screen->findChild<T *>(name); }
    template <typename T> QList<T *> all(const QString &name) { return screen->findChildren<T *>(name); }
    // The paths of the rows of one list of the staging panel.
    QStringList rows(const char *name) {
        QStringList out;
        for (QPushButton *b : all<QPushButton>(name)) out << b->property("path").toString();
        return out;
    }
    void mergeConflict(Repo &repo) {
        repo.write("c.txt", "base\n");
        repo.commitAll("base");
        repo.run({"checkout", "-q", "-b", "dev"});
        repo.write("c.txt", "theirs\n");
        repo.commitAll("theirs");
        repo.run({"checkout", "-q", "main"});
        repo.write("c.txt", "ours\n");
        repo.commitAll("ours");
        repo.tryRun({"merge", "dev"});
    }
    std::unique_ptr<GitClientScreen> screen;
};

TEST_F(GitScreen, IsTheToolOfItsIdAndStartsOnTheWelcomeView) {
    ASSERT_TRUE(ToolScreens::hasScreen("git_client"));
    std::unique_ptr<QWidget> made(ToolScreens::create("git_client", {}));
    EXPECT_NE(qobject_cast<GitClientScreen *>(made.get()), nullptr);
    EXPECT_NE(find<QWidget>("gitWelcome"), nullptr);
    EXPECT_NE(find<QLabel>("gitNoProjects"), nullptr);
    EXPECT_TRUE(find<QWidget>("gitBusyBar")->isHidden());
    EXPECT_TRUE(find<QWidget>("gitOpBanner")->isHidden());
}

TEST_F(GitScreen, RailSearchFilterAndWelcomeCards) {
    state().recent = {"/w/one", "/w/two", "/w/three"};
    screen->refreshNow();
    EXPECT_TRUE(screen->projectSearch()->isHidden());
    state().recent << "/src/Four";
    screen->refreshNow();
    EXPECT_FALSE(screen->projectSearch()->isHidden());
    EXPECT_EQ(all<QPushButton>("gitRecentCard").size(), 4);

    screen->projectSearch()->setText("four");
    screen->refreshNow();
    EXPECT_EQ(all<QPushButton>("gitProjectTile").size(), 1);
    screen->projectSearch()->setText("nothing here");
    screen->refreshNow();
    EXPECT_NE(find<QLabel>("gitNoMatch"), nullptr);

    // Manual mode: reorderable without a filter, a plain list with one.
    screen->projectSearch()->clear();
    screen->actions().setProjectSort("manual");
    screen->refreshNow();
    EXPECT_NE(find<QWidget>("gitProjectsReorder"), nullptr);
    screen->projectSearch()->setText("w");
    screen->refreshNow();
    EXPECT_EQ(find<QWidget>("gitProjectsReorder"), nullptr);
    EXPECT_EQ(all<QPushButton>("gitProjectTile").size(), 3);
}

TEST_F(GitScreen, TheOpenRepositoryTileIsInertAndRemovingItKeepsTheWorkspace) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.commitAll("one");
    repo.write("a.txt", "b\n");
    open(repo);
    ASSERT_NE(find<QWidget>("gitWorkspace"), nullptr);
    auto tiles = all<QPushButton>("gitProjectTile");
    ASSERT_EQ(tiles.size(), 1);
    tiles[0]->click();
    tiles[0]->findChild<QPushButton *>("gitProjectRemove")->click();
    screen->refreshNow();
    EXPECT_NE(find<QWidget>("gitWorkspace"), nullptr);
    EXPECT_EQ(state().repoPath, repo.path);
    EXPECT_NE(find<QLabel>("gitNoProjects"), nullptr);
}

// A commit message kept as a draft belongs to its repository: it comes back when the
// repository opens again, a switch to another repository keeps what was typed for the one
// left, and a commit made drops it.
TEST_F(GitScreen, TheCommitMessageDraftFollowsItsRepository) {
    Repo one, two;
    withAChange(one);
    withAChange(two);
    open(one);
    ASSERT_NE(screen->stagingPanel(), nullptr);
    EXPECT_FALSE(screen->hasUnsavedChanges()) << "an empty box holds nothing";
    screen->stagingPanel()->messageField()->setPlainText("Fix the login page");
    EXPECT_TRUE(screen->hasUnsavedChanges());
    EXPECT_TRUE(screen->unsavedSummary().contains("Fix the login page")) << screen->unsavedSummary().toStdString();
    EXPECT_TRUE(await(screen->saveUnsavedChanges()));
    EXPECT_FALSE(screen->hasUnsavedChanges());
    EXPECT_EQ(testgit::statusOf(one.path).value("a.txt"), " M") << "keeping a draft commits nothing";

    // The draft comes back in a new screen.
    screen = std::make_unique<GitClientScreen>();
    screen->resize(1400, 900);
    screen->show();
    await(screen->booted());
    open(one);
    ASSERT_NE(screen->stagingPanel(), nullptr);
    EXPECT_EQ(screen->stagingPanel()->messageField()->toPlainText(), "Fix the login page");
    EXPECT_FALSE(screen->hasUnsavedChanges()) << "a restored draft is no new work";

    // Typed further, then another repository: the typing stays with the first one.
    screen->stagingPanel()->messageField()->setPlainText("Fix the login page\n\nand its tests");
    open(two);
    EXPECT_EQ(screen->actions().message(), "") << "the other repository has no draft";
    EXPECT_FALSE(screen->hasUnsavedChanges());
    open(one);
    EXPECT_EQ(screen->actions().message(), "Fix the login page\n\nand its tests");

    // A discarded edit stays in the box but is no longer asked about; the draft is not changed.
    screen->stagingPanel()->messageField()->setPlainText("Typed, then dropped");
    screen->discardUnsavedChanges();
    EXPECT_FALSE(screen->hasUnsavedChanges());
    open(two);
    open(one);
    EXPECT_EQ(screen->actions().message(), "Fix the login page\n\nand its tests");

    // The commit uses the message and drops the draft.
    await(screen->actions().stageAll());
    await(screen->actions().commit());
    EXPECT_EQ(one.run({"log", "-1", "--pretty=%s"}).trimmed(), "Fix the login page");
    EXPECT_EQ(screen->actions().message(), "");
    open(two);
    open(one);
    EXPECT_EQ(screen->actions().message(), "") << "the draft went with the commit";
}

// A draft that cannot be written is no draft: the save answers false, and a switch to another
// repository leaves the message in the box, still asked about, with the failure shown.
TEST_F(GitScreen, AnUnwritableDraftKeepsTheMessageInTheBox) {
    Repo one, two;
    withAChange(one);
    withAChange(two);
    open(one);
    screen->actions().setMessage("Fix the login page");
    QFile blocker(m_prefsDir.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setInstanceFile(m_prefsDir.filePath("plain-file/prefs.ini"));
    EXPECT_FALSE(await(screen->saveUnsavedChanges()));
    EXPECT_TRUE(screen->hasUnsavedChanges());
    open(two);
    EXPECT_EQ(screen->actions().message(), "Fix the login page");
    EXPECT_TRUE(screen->hasUnsavedChanges());
}

TEST_F(GitScreen, StagingListsAndCommitButtons) {
    Repo repo;
    repo.write("mm.txt", "1\n");
    repo.write("wt.txt", "1\n");
    repo.commitAll("one");
    repo.write("mm.txt", "2\n");
    repo.run({"add", "mm.txt"});
    repo.write("mm.txt", "3\n");
    repo.write("wt.txt", "2\n");
    repo.write("new.txt", "n\n");
    open(repo);
    ASSERT_NE(screen->stagingPanel(), nullptr);
    EXPECT_EQ(rows("gitStagedRow"), QStringList({"mm.txt"}));
    EXPECT_EQ(rows("gitUnstagedRow"), QStringList({"wt.txt", "new.txt"}));
    for (QPushButton *row : all<QPushButton>("gitUnstagedRow"))
        EXPECT_EQ(row->findChild<QLabel *>("gitStatusBadge")->text(), row->property("path") == "new.txt" ? "U" : "M");
    GitStagingPanel *panel = screen->stagingPanel();
    EXPECT_TRUE(panel->commitButton()->isEnabled());
    EXPECT_EQ(panel->commitButton()->text(), "Commit (1)");
    EXPECT_TRUE(panel->pushButton()->isEnabled());

    await(screen->actions().unstageAll());
    screen->refreshNow();
    EXPECT_FALSE(panel->commitButton()->isEnabled());
    EXPECT_FALSE(panel->pushButton()->isEnabled());
    EXPECT_TRUE(rows("gitStagedRow").isEmpty());
    await(screen->actions().startAmend());
    screen->refreshNow();
    panel = screen->stagingPanel();
    EXPECT_TRUE(panel->commitButton()->isEnabled());
    EXPECT_EQ(panel->commitButton()->text(), "Amend");
    EXPECT_EQ(panel->messageField()->toPlainText(), "one");
    EXPECT_EQ(panel->pushButton()->toolTip(), "Amend & Push");
}

TEST_F(GitScreen, MergeConflictBannerAndConflictGroup) {
    Repo repo;
    mergeConflict(repo);
    open(repo);
    auto *banner = find<QWidget>("gitOpBanner");
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(find<QLabel>("gitBannerText")->property("text").toString().isEmpty(), false);
    ASSERT_NE(find<QLabel>("gitBannerConflicts"), nullptr);
    EXPECT_EQ(find<QLabel>("gitBannerConflicts")->text(), "1 conflict");
    EXPECT_FALSE(find<QPushButton>("gitBannerContinue")->isEnabled());
    EXPECT_EQ(find<QPushButton>("gitBannerSkip"), nullptr);
    EXPECT_EQ(find<QLabel>("gitConflictTitle")->text(), "CONFLICTS (1)");
    EXPECT_TRUE(rows("gitStagedRow").isEmpty());
    EXPECT_TRUE(rows("gitUnstagedRow").isEmpty());

    find<QPushButton>("gitResolve")->click();
    GitConflictResolverDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = screen->window()->findChild<GitConflictResolverDialog *>()) != nullptr; }, 10000));
    EXPECT_EQ(dialog->conflictCount(), 1);
    dialog->findChild<QPushButton *>("gitPickBoth")->click();
    dialog->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().conflicts().isEmpty(); }, 10000));
    EXPECT_EQ(repo.read("c.txt"), "ours\ntheirs\n");
    screen->refreshNow();
    EXPECT_TRUE(find<QPushButton>("gitBannerContinue")->isEnabled());
    EXPECT_EQ(find<QLabel>("gitBannerConflicts"), nullptr);
}

TEST_F(GitScreen, RebaseBannerOffersSkip) {
    Repo repo;
    repo.write("c.txt", "base\n");
    repo.commitAll("base");
    repo.run({"checkout", "-q", "-b", "dev"});
    repo.write("c.txt", "dev\n");
    repo.commitAll("dev");
    repo.run({"checkout", "-q", "main"});
    repo.write("c.txt", "main\n");
    repo.commitAll("main");
    repo.run({"checkout", "-q", "dev"});
    repo.tryRun({"rebase", "main"});
    open(repo);
    EXPECT_EQ(state().currentOp, "rebase");
    EXPECT_NE(find<QPushButton>("gitBannerSkip"), nullptr);
}

TEST_F(GitScreen, InlineEditKeepsCrlfLineEndings) {
    Repo repo;
    repo.write("w.txt", "one\r\ntwo\r\n");
    repo.commitAll("one");
    open(repo);
    auto done = state().editFileInline("w.txt");
    GitInlineEditDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = screen->window()->findChild<GitInlineEditDialog *>()) != nullptr; }, 10000));
    // Typed in the editor, whose document holds every break as one paragraph.
    auto *editor = dialog->findChild<SyntaxCodeEditor *>("gitInlineEditor");
    ASSERT_NE(editor, nullptr);
    editor->textArea()->moveCursor(QTextCursor::End);
    editor->textArea()->insertPlainText("three\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->controller()->text().endsWith("three\r\n"); }, 5000));
    EXPECT_EQ(dialog->controller()->text(), "one\r\ntwo\r\nthree\r\n");
    dialog->save();
    await(done);
    EXPECT_EQ(repo.read("w.txt"), "one\r\ntwo\r\nthree\r\n");
}

// ---- layout at real widths ----

// A history with parallel branches, long names and tags: what a real project shows.
void realisticHistory(Repo &repo) {
    repo.write("a.txt", "a\n");
    repo.commitAll("Initial import of the project with its build files");
    for (int f = 1; f <= 4; ++f) {
        repo.run({"checkout", "-q", "-b", QStringLiteral("feature/long-branch-name-%1").arg(f)});
        for (int i = 0; i < 3; ++i) {
            repo.write(QStringLiteral("f%1.txt").arg(f), QByteArray::number(i));
            repo.commitAll(QStringLiteral("Feature %1: step %2 of the rework of the settings dialog and its storage").arg(f).arg(i));
        }
        repo.run({"checkout", "-q", "main"});
        repo.write("m.txt", QByteArray::number(f));
        repo.commitAll(QStringLiteral("Main line change %1 while the features were under way").arg(f));
    }
    for (int f = 1; f <= 2; ++f)
        repo.run({"merge", "-q", "--no-ff", "-m", QStringLiteral("Merge feature/long-branch-name-%1 into main").arg(f),
                  QStringLiteral("feature/long-branch-name-%1").arg(f)});
    repo.run({"tag", "v1.0.0"});
    repo.run({"tag", "release-candidate-2024"});
}

TEST_F(GitScreen, AtEveryWidthEverySubjectKeepsItsRoomAndThePanelsFit) {
    Repo repo;
    realisticHistory(repo);
    repo.write("a.txt", "edited\n");
    open(repo);
    const auto check = [&](int width) {
        SCOPED_TRACE(width);
        screen->resize(width, 820);
        QApplication::processEvents();
        screen->refreshNow();
        QApplication::processEvents();
        ASSERT_NE(screen->historyView(), nullptr);
        GitHistoryCanvas *graph = screen->historyView()->graph();
        for (int row = 0; row < int(state().commits.size()); ++row)
            EXPECT_GE(graph->layoutOf(row).subject.width(), 240) << "row " << row;
        // Nothing runs off the window.
        for (QWidget *panel : {static_cast<QWidget *>(screen->sidebar()), static_cast<QWidget *>(screen->historyView())})
            if (panel && panel->isVisible()) {
                EXPECT_LE(panel->mapTo(screen.get(), QPoint(panel->width(), 0)).x(), width) << panel->metaObject()->className();
            }
        QWidget *right = screen->stagingPanel() ? static_cast<QWidget *>(screen->stagingPanel()) : screen->commitDetail();
        if (right && right->isVisible()) {
            EXPECT_LE(right->mapTo(screen.get(), QPoint(right->width(), 0)).x(), width);
        }
    };
    for (int width : {1920, 1280, 860}) check(width);

    // At 860 the detail panel folded away; its toggle brings it back beside a full subject.
    screen->resize(860, 820);
    screen->refreshNow();
    EXPECT_FALSE(state().detailsShown);
    find<QPushButton>("gitDetailsToggle")->click();
    screen->refreshNow();
    EXPECT_TRUE(state().detailsShown);
    EXPECT_TRUE(screen->stagingPanel() && screen->stagingPanel()->isVisible());
    check(860);
    find<QPushButton>("gitDetailsToggle")->click();
    screen->refreshNow();
    EXPECT_FALSE(state().detailsShown);
    EXPECT_FALSE(state().showDetails);

    // At 1,920 all three panels show; each toggle folds its own.
    screen->resize(1920, 820);
    state().showDetails = true;
    screen->refreshNow();
    EXPECT_TRUE(state().railShown && state().sidebarShown && state().detailsShown);
    find<QPushButton>("gitSidebarToggle")->click();
    screen->refreshNow();
    EXPECT_FALSE(state().sidebarShown);
    EXPECT_FALSE(screen->sidebar()->isVisible());

    if (!qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) {
        state().showSidebar = true;
        state().pinnedPanel = GitPanel::none;
        shotfolder::eachLook({1920, 1280, 860}, [&](int width, const QString &suffix) {
            screen->resize(width, 820);
            screen->refreshNow();
            QTest::qWait(100); // a queued redraw and the show of what it made
            shotfolder::save(*screen, suffix);
        });
    }
}

} // namespace

} // namespace git_client_screen_test
