#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/l10n/app_strings.h"
#include "domain/services/git/git_client_screen_state.h"
#include "presentation/screens/git_client/git_client_screen.h"
#include "presentation/screens/git_client/git_remote_dialogs.h"
#include "presentation/screens/git_client/git_staging_panel.h"
#include "presentation/screens/git_client/git_top_bar.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"

namespace git_top_bar_test {

namespace {

using testawait::await;
using testgit::Repo;

class GitTopBarTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        screen = std::make_unique<GitClientScreen>();
        screen->resize(1400, 900);
        screen->show();
        await(screen->booted());
        screen->refreshNow();
    }
    void TearDown() override {
        screen.reset();
        AppStoresTest::TearDown();
    }
    GitClientScreenState &state() { return screen->state(); }
    GitTopBar *bar() { return screen->topBar(); }
    void open(const Repo &repo) {
        await(state().openPath(repo.path));
        screen->refreshNow();
    }
    QStringList names() {
        QStringList out;
        for (QWidget *w : bar()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (!w->objectName().isEmpty()) out << w->objectName();
        return out;
    }
    QString badge(const char *group) {
        auto *b = bar()->findChild<QWidget *>(group)->findChild<QLabel *>("gitTopBadge");
        return b ? b->text() : QString();
    }
    static QStringList ids(const QList<GitTopBar::Entry> &entries) {
        QStringList out;
        for (const auto &e : entries) out << e.id;
        return out;
    }
    std::unique_ptr<GitClientScreen> screen;
};

TEST_F(GitTopBarTest, WithoutARepositoryOnlyLogoTitleToggleAndOpen) {
    EXPECT_EQ(bar()->height(), 52);
    EXPECT_EQ(names(), QStringList({"gitLogo", "gitTitle", "gitProjectsToggle", "gitOpenRepo"}));
    auto *toggle = bar()->findChild<QPushButton *>("gitProjectsToggle");
    EXPECT_EQ(toggle->toolTip(), tr_("gitc_hide_projects"));
    toggle->click();
    screen->refreshNow();
    EXPECT_FALSE(state().showProjects);
    EXPECT_EQ(bar()->findChild<QPushButton *>("gitProjectsToggle")->toolTip(), tr_("gitc_show_projects"));
}

TEST_F(GitTopBarTest, ToolbarPillBadgesAndBusy) {
    Repo repo;
    repo.commitAll("first");
    open(repo);
    EXPECT_EQ(names(), QStringList({"gitLogo", "gitTitle", "gitRepoName", "gitBranchPill", "gitFetch", "gitPull", "gitPush",
                                    "gitNewBranch", "gitStash", "gitCompare", "gitRefresh", "gitMoreMenu", "gitProjectsToggle",
                                    "gitSidebarToggle", "gitDetailsToggle", "gitOpenRepo"}));
    EXPECT_EQ(badge("gitPush"), QString());
    EXPECT_EQ(badge("gitPull"), QString());
    state().toPush = 3;
    state().toPull = 3;
    screen->refreshNow();
    EXPECT_EQ(badge("gitPush"), "3");
    EXPECT_EQ(badge("gitPull"), "3");
    state().toPull = 0;
    state().toPush = 2;
    screen->refreshNow();
    auto *pill = bar()->findChild<QWidget *>("gitBranchPill");
    EXPECT_NE(pill->findChild<QLabel *>("gitPillAhead"), nullptr);
    EXPECT_EQ(pill->findChild<QLabel *>("gitPillBehind"), nullptr);
    EXPECT_EQ(pill->findChild<QLabel *>("gitBranchPillName")->text(), "main");

    state().busy = true;
    screen->refreshNow();
    for (QPushButton *b : bar()->findChildren<QPushButton *>()) EXPECT_FALSE(b->isEnabled()) << (b->objectName()).toStdString();
    state().busy = false;
    screen->refreshNow();
    EXPECT_TRUE(bar()->findChild<QPushButton *>("gitFetch")->isEnabled());
}

TEST_F(GitTopBarTest, MenusInOrderWithSecondLines) {
    Repo repo;
    repo.commitAll("first");
    open(repo);
    state().remoteBranches = {{"origin/HEAD", RefKind::remote}, {"origin/main", RefKind::remote}, {"origin/dev", RefKind::remote}};
    EXPECT_EQ(ids(bar()->pushMenu()), QStringList({"push", "force", "", "pick", "tags"}));
    EXPECT_EQ(ids(bar()->pullMenu()), QStringList({"ff", "merge", "rebase", "", "pick"}));
    EXPECT_EQ(ids(GitTopBar::moreMenu()),
              QStringList({"rebase_i", "remotes", "push_tags", "", "undo", "reflog", "", "clean", "gitignore"}));
    EXPECT_EQ(bar()->pushMenu()[0].sub, "main → upstream");
    EXPECT_EQ(bar()->pullMenu()[0].sub, "main ← upstream");
    EXPECT_EQ(bar()->pullMenu()[4].label, tr_("gitc_pull_into") + " main…");
    EXPECT_EQ(bar()->pullMenu()[4].sub, "2 " + tr_("gitc_branches_searchable"));
    state().currentBranch.reset();
    state().detached = true;
    state().remoteBranches.clear();
    EXPECT_EQ(bar()->pushMenu()[0].sub, QString());
    EXPECT_EQ(bar()->pullMenu()[0].sub, QString());
    EXPECT_EQ(bar()->pullMenu()[4].label, tr_("gitc_pull_into") + " …");
    EXPECT_EQ(bar()->pullMenu()[4].sub, QString());
}

TEST_F(GitTopBarTest, CommitAndPushCommitsThenPushes) {
    Repo bare(true, true), repo;
    repo.write("a.txt", "a");
    repo.commitAll("first");
    repo.run({"remote", "add", "origin", "file://" + bare.path});
    repo.write("b.txt", "b");
    repo.run({"add", "b.txt"});
    open(repo);
    auto *push = screen->findChild<QPushButton *>("gitCommitPush");
    ASSERT_NE(push, nullptr);
    EXPECT_TRUE(push->isEnabled());
    screen->actions().setMessage("second");
    await(screen->actions().commit(true), 60000);
    EXPECT_EQ(bare.tryRun({"rev-parse", "refs/heads/main"}).out.trimmed(), repo.head());
}

// ---- dialogs ----

class GitRemoteDialogsTest : public GitTopBarTest {};

TEST_F(GitRemoteDialogsTest, LoginAndPassphrase) {
    auto *creds = new GitCredsDialog(screen.get(), "git.example.com");
    creds->open();
    EXPECT_EQ(creds->findChild<QLabel *>("gitCredsHost")->text(), "git.example.com");
    EXPECT_EQ(creds->passField()->echoMode(), QLineEdit::Password);
    creds->userField()->setText(" me ");
    creds->passField()->setText("tok");
    QTest::keyClick(creds->passField(), Qt::Key_Return);
    const auto pair = await(creds->result());
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->first, " me ");
    EXPECT_EQ(pair->second, "tok");

    auto *secret = new GitSecretDialog(screen.get(), "T", "L");
    secret->open();
    secret->close();
    EXPECT_FALSE(await(secret->result()));
    auto *empty = new GitSecretDialog(screen.get(), "T", "L");
    empty->open();
    QTest::keyClick(empty->field(), Qt::Key_Return);
    EXPECT_EQ(await(empty->result()), QString());
}

TEST_F(GitRemoteDialogsTest, PullBranchStartsAtMergeAndFilters) {
    auto *d = new GitPullBranchDialog(screen.get(), "main", {"origin/main", "origin/Feature/x", "up/dev"});
    d->open();
    EXPECT_EQ(d->mode(), "merge");
    d->filterField()->setText("FEAT");
    EXPECT_EQ(d->visibleNames(), QStringList{"origin/Feature/x"});
    d->filterField()->setText("zzz");
    EXPECT_TRUE(d->visibleNames().isEmpty());
    d->filterField()->clear();
    d->setMode("rebase");
    QPushButton *row = nullptr;
    for (QPushButton *b : d->findChildren<QPushButton *>("gitPullBranchRow"))
        if (b->property("branch") == "up/dev") row = b;
    ASSERT_NE(row, nullptr);
    row->click();
    const auto chosen = await(d->result());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->first, "up/dev");
    EXPECT_EQ(chosen->second, "rebase");
}

TEST_F(GitRemoteDialogsTest, CleanAndGitignoreAndReflog) {
    auto *clean = new GitCleanDialog(screen.get(), {"a.txt", "dir/", "b.txt"});
    clean->open();
    EXPECT_EQ(clean->findChild<QLabel *>("gitDialogSubtitle")->text(), "3 items");
    clean->boxes()[1]->setChecked(false);
    clean->deleteButton()->click();
    EXPECT_EQ(await(clean->result()), QStringList({"a.txt", "b.txt"}));
    auto *none = new GitCleanDialog(screen.get(), {"a.txt"});
    none->open();
    none->boxes()[0]->setChecked(false);
    EXPECT_TRUE(none->deleteButton()->isEnabled());
    none->deleteButton()->click();
    EXPECT_EQ(await(none->result()), QStringList());

    auto *ignore = new GitIgnoreDialog(screen.get(), QString());
    ignore->open();
    EXPECT_EQ(ignore->editor()->placeholderText(), "node_modules/\n*.log\n.env\nbuild/");
    ignore->accept();
    EXPECT_EQ(await(ignore->result()), QString());

    auto *reflog = new GitReflogDialog(screen.get(), {{"abc", "HEAD@{0}", "s0"}, {"def", "HEAD@{1}", "s1"}});
    reflog->open();
    reflog->findChildren<QPushButton *>("gitReflogRestore")[1]->click();
    EXPECT_EQ(await(reflog->result()), (GitRemoteRules::ReflogEntry{"def", "HEAD@{1}", "s1"}));
}

TEST_F(GitRemoteDialogsTest, RemotesDialogShowsEmptyAndRows) {
    Repo repo;
    repo.commitAll("first");
    repo.run({"remote", "add", "origin", "/srv/o.git"});
    open(repo);
    auto *d = new GitRemotesDialog(screen.get(), screen->remote(), {{"origin", "/srv/o.git"}});
    d->open();
    ASSERT_EQ(d->findChildren<QWidget *>("gitRemoteRow").size(), 1);
    d->findChild<QPushButton *>("gitRemoteDelete")->click();
    for (int i = 0; i < 200 && !d->remotes().isEmpty(); ++i) QTest::qWait(20);
    EXPECT_TRUE(d->remotes().isEmpty());
    EXPECT_NE(d->findChild<QLabel *>("gitNoRemotes"), nullptr);
    d->close();
    await(d->result());
}

} // namespace

} // namespace git_top_bar_test
