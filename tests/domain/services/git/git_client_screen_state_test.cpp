#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_parse.h"
#include "platform/file_reveal.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace git_client_screen_state_test {

namespace {

using testawait::await;
using testgit::Repo;

// The screen as the engine sees it: records messages and questions, answers as told.
struct RecordingView : GitClientView {
    bool shown = true;
    QStringList messages;
    QList<bool> errors;
    QStringList questions;
    std::optional<bool> answer = true;
    bool isShown() const override { return shown; }
    void snack(const QString &text, bool error) override {
        messages << text;
        errors << error;
    }
    QFuture<std::optional<bool>> confirm(const QString &title, const QString &body, const QString &label, bool danger) override {
        questions << title + u'|' + body + u'|' + label + (danger ? "|danger" : "");
        return async::ready(answer);
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(std::optional<QString>()); }
};

class GitState : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        state.tempRoot = temp.path();
    }
    void open(const QString &path) { await(state.openPath(path)); }
    QString cached(const Repo &repo) const { return repo.run({"diff", "--cached", "--no-color"}); }
    // Index of the first line of the open diff text equal to `line`.
    int lineOf(const QString &line) const { return int(state.diffText.split(u'\n').indexOf(line)); }
    bool noPatchFolderLeft() const { return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty(); }

    QTemporaryDir temp;
    RecordingView view;
    GitClientScreenState state{&view};
};

// ---- runner and state ----

TEST_F(GitState, WithoutGitEveryActionFailsWithItsLabelAndTheListsStayEmpty) {
    await(state.resolveGitBin({"/nonexistent/wf-git-a", "/nonexistent/wf-git-b"}));
    EXPECT_EQ(state.gitBin, "git");
    await(state.resolveGitBin({"/nonexistent/wf-git-a", "/usr/bin/git"}));
    EXPECT_EQ(state.gitBin, "/usr/bin/git");

    Repo repo;
    repo.write("a.txt", "a\n");
    state.gitBin = "/nonexistent/wf-git";
    // Not a repository for a missing git: the question comes, and a yes opens it all the same.
    open(repo.path);
    EXPECT_EQ(view.questions.size(), 1);
    EXPECT_EQ(state.repoPath, repo.path);
    await(state.run("Stage", {"add", "--", "a.txt"}));
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages[0].startsWith("Stage failed: ")) << (view.messages[0]).toStdString();
    EXPECT_GT(view.messages[0].size(), QString("Stage failed: ").size());
    EXPECT_TRUE(view.errors[0]);
    EXPECT_TRUE(state.files.isEmpty());
    EXPECT_TRUE(state.commits.isEmpty());
    EXPECT_TRUE(state.localBranches.isEmpty());
    EXPECT_FALSE(state.loading);
    EXPECT_FALSE(state.busy);
}

TEST_F(GitState, ASoftRunRefreshesOnlyTheStatusAndShowsNoBusyBar) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.commitAll("first");
    repo.write("a.txt", "changed\n");
    open(repo.path);
    QList<bool> busySeen;
    QObject::connect(&state, &GitClientScreenState::changed, [&] { busySeen << state.busy; });
    const auto before = state.loadCounts();
    await(state.run("Stage", {"add", "--", "a.txt"}, true));
    auto after = state.loadCounts();
    EXPECT_EQ(after.status - before.status, 1);
    EXPECT_EQ(after.branches, before.branches);
    EXPECT_EQ(after.stashes, before.stashes);
    EXPECT_EQ(after.commits, before.commits);
    EXPECT_FALSE(busySeen.contains(true));
    EXPECT_EQ(state.files, QList<FileStatus>({{"a.txt", "M", " "}}));

    busySeen.clear();
    await(state.run("Unstage", {"reset", "-q"}));
    const auto full = state.loadCounts();
    EXPECT_EQ(full.status - after.status, 1);
    EXPECT_EQ(full.branches - after.branches, 1);
    EXPECT_EQ(full.stashes - after.stashes, 1);
    EXPECT_EQ(full.commits - after.commits, 1);
    EXPECT_TRUE(busySeen.contains(true));
    EXPECT_EQ(state.busyLabel, "Unstage");
    EXPECT_TRUE(view.messages.isEmpty()) << (view.messages.join("; ")).toStdString();
}

TEST_F(GitState, AConflictingMergeRoutesToTheChangesInsteadOfFailing) {
    Repo repo;
    repo.write("u.txt", "base\n");
    repo.commitAll("base");
    repo.run({"checkout", "-q", "-b", "other"});
    repo.write("u.txt", "theirs\n");
    repo.commitAll("theirs");
    repo.run({"checkout", "-q", "main"});
    repo.write("u.txt", "ours\n");
    repo.commitAll("ours");
    open(repo.path);
    state.selectedCommit = state.commits.first().hash;
    await(state.run("Merge", {"merge", "other"}));
    EXPECT_EQ(view.messages, QStringList({"Merge " + tr_("gitc_left_conflicts")}));
    EXPECT_EQ(state.selectedCommit, kWipHash);
    EXPECT_FALSE(state.diffTitle);
    EXPECT_EQ(state.currentOp, "merge");
    EXPECT_EQ(state.conflicts(), QList<FileStatus>({{"u.txt", "U", "U"}}));
}

TEST_F(GitState, ARemovedRepositoryFolderGivesTheFailureMessage) {
    auto repo = std::make_unique<Repo>();
    repo->commitAll("first");
    open(repo->path);
    repo.reset();
    await(state.run("Checkout", {"checkout", "-q", "main"}));
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages[0].startsWith("Checkout failed: ")) << (view.messages[0]).toStdString();
    EXPECT_TRUE(state.files.isEmpty());
    EXPECT_TRUE(state.commits.isEmpty());
}

TEST_F(GitState, MessagesAndRoutingAreDroppedOnceTheScreenIsGone) {
    Repo repo;
    repo.commitAll("first");
    open(repo.path);
    view.shown = false;
    await(state.run("Checkout", {"checkout", "no-such-branch"}));
    EXPECT_TRUE(view.messages.isEmpty());
}

// ---- status ----

TEST_F(GitState, StatusOfRealRepositories) {
    Repo repo;
    repo.write("old.txt", "x\n");
    repo.write("tracked.txt", "t\n");
    repo.commitAll("first");
    repo.run({"mv", "old.txt", "renamed.txt"});
    repo.write("dir/inner.txt", "i\n");
    repo.write("with space.txt", "s\n");
    repo.write("quo\"te.txt", "q\n");
    repo.write("café.txt", "c\n");
    repo.write("tracked.txt", "staged\n");
    repo.run({"add", "tracked.txt"});
    repo.write("tracked.txt", "and changed again\n");
    repo.write("added.txt", "new\n");
    repo.run({"add", "added.txt"});
    open(repo.path);
    const QList<FileStatus> expected{{"added.txt", "A", " "},     {"renamed.txt", "R", " "}, {"tracked.txt", "M", "M"},
                                     {"café.txt", "?", "?"},      {"dir/", "?", "?"},        {"quo\"te.txt", "?", "?"},
                                     {"with space.txt", "?", "?"}};
    EXPECT_EQ(state.files, expected);
    EXPECT_FALSE(state.hasConflicts());

    // The names are real file names: staging them through the engine finds each file.
    for (const QString name : {"with space.txt", "quo\"te.txt", "café.txt"}) await(state.run("Stage", {"add", "--", name}, true));
    EXPECT_TRUE(view.messages.isEmpty()) << (view.messages.join("; ")).toStdString();
    QStringList staged;
    for (const FileStatus &f : state.files)
        if (f.x == "A") staged << f.path;
    EXPECT_EQ(staged, QStringList({"added.txt", "café.txt", "quo\"te.txt", "with space.txt"}));
}

TEST_F(GitState, ConflictLetterPairsFromARealMerge) {
    Repo repo;
    repo.write("u.txt", "base\n");
    repo.write("r.txt", "r1\nr2\nr3\n");
    repo.write("ud.txt", "ud\n");
    repo.commitAll("base");
    repo.run({"checkout", "-q", "-b", "theirs"});
    repo.write("u.txt", "theirs\n");
    repo.write("aa.txt", "T\n");
    repo.run({"mv", "r.txt", "c.txt"});
    repo.run({"rm", "-q", "ud.txt"});
    repo.commitAll("theirs");
    repo.run({"checkout", "-q", "main"});
    repo.write("u.txt", "ours\n");
    repo.write("aa.txt", "O\n");
    repo.run({"mv", "r.txt", "b.txt"});
    repo.write("ud.txt", "ud changed\n");
    repo.commitAll("ours");
    EXPECT_NE(repo.tryRun({"merge", "theirs"}).exitCode, 0);
    open(repo.path);
    const QList<FileStatus> expected{{"aa.txt", "A", "A"}, {"b.txt", "A", "U"}, {"c.txt", "U", "A"},
                                     {"r.txt", "D", "D"},  {"u.txt", "U", "U"}, {"ud.txt", "U", "D"}};
    EXPECT_EQ(state.files, expected);
    EXPECT_EQ(state.conflicts(), expected);
    EXPECT_EQ(state.currentOp, "merge");
}

// ---- operations in progress ----

TEST_F(GitState, OperationMarkers) {
    Repo repo;
    repo.write("a.txt", "base\n");
    repo.commitAll("base");
    open(repo.path);
    EXPECT_EQ(state.detectOp(), "");
    QDir(repo.path).mkpath(".git/rebase-merge");
    QFile(repo.file(".git/MERGE_HEAD")).open(QIODevice::WriteOnly);
    EXPECT_EQ(state.detectOp(), "rebase");
    QDir(repo.path).rmdir(".git/rebase-merge");
    EXPECT_EQ(state.detectOp(), "merge");
    QFile::remove(repo.file(".git/MERGE_HEAD"));

    // A cherry-pick that stops on a conflict.
    repo.run({"checkout", "-q", "-b", "pick"});
    repo.write("a.txt", "picked\n");
    const QString picked = repo.commitAll("to pick");
    repo.run({"checkout", "-q", "main"});
    repo.write("a.txt", "main side\n");
    repo.commitAll("main side");
    EXPECT_NE(repo.tryRun({"cherry-pick", picked}).exitCode, 0);
    await(state.reload());
    EXPECT_EQ(state.currentOp, "cherry-pick");
}

TEST_F(GitState, AMergeInALinkedWorkTreeIsSeen) {
    Repo repo;
    repo.write("u.txt", "base\n");
    repo.commitAll("base");
    repo.run({"branch", "other"});
    repo.write("u.txt", "main\n");
    repo.commitAll("main");
    QTemporaryDir holder;
    const QString linked = QFileInfo(holder.path()).canonicalFilePath() + "/linked";
    repo.run({"worktree", "add", "-q", linked, "other"});
    QFile f(linked + "/u.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("linked side\n");
    f.close();
    testgit::gitOk(linked, {"commit", "-q", "-am", "linked"});
    EXPECT_NE(testgit::git(linked, {"merge", "main"}).exitCode, 0);
    ASSERT_TRUE(QFileInfo(linked + "/.git").isFile());
    open(linked);
    EXPECT_EQ(state.repoPath, linked);
    EXPECT_EQ(state.currentOp, "merge");
    EXPECT_EQ(state.conflicts().size(), 1);
}

// ---- opening ----

TEST_F(GitState, ASubfolderOpensTheTopFolder) {
    Repo repo;
    repo.write("sub/deep/a.txt", "a\n");
    repo.commitAll("first");
    repo.write("top.txt", "untracked at the top\n");
    open(repo.file("sub/deep"));
    EXPECT_EQ(state.repoPath, repo.path);
    EXPECT_EQ(state.recent, QStringList({repo.path}));
    EXPECT_EQ(state.repoName, QFileInfo(repo.path).fileName());
    EXPECT_EQ(state.files, QList<FileStatus>({{"top.txt", "?", "?"}}));
    EXPECT_TRUE(view.questions.isEmpty());
}

TEST_F(GitState, RecentRepositories) {
    for (int i = 0; i < 31; ++i) state.pushRecent(QString("/repos/r%1").arg(i));
    EXPECT_EQ(state.recent.size(), 31);
    EXPECT_EQ(Preferences::instance().getStringList("git_recent_repos")->size(), 30);

    Repo repo;
    repo.commitAll("first");
    open(repo.path);
    const QStringList order = state.recent;
    const qint64 firstTime = state.lastOpened.value(repo.path);
    open(repo.path);
    EXPECT_EQ(state.openCounts.value(repo.path), 2);
    EXPECT_GE(state.lastOpened.value(repo.path), firstTime);
    EXPECT_EQ(state.recent, order);

    // A restart reads 30 paths and both maps in full.
    RecordingView again;
    GitClientScreenState restarted(&again);
    restarted.loadRecent();
    EXPECT_EQ(restarted.recent.size(), 30);
    EXPECT_EQ(restarted.recent.first(), repo.path);
    EXPECT_EQ(restarted.openCounts.value(repo.path), 2);
    EXPECT_EQ(restarted.openCounts.size(), 32);
    EXPECT_EQ(restarted.projectSort, "recent");

    Preferences::instance().setString("git_repo_opencount", R"({"a":2.7})");
    Preferences::instance().setString("git_repo_lastopened", R"({"a":"soon"})");
    restarted.loadRecent();
    EXPECT_EQ(restarted.openCounts, (QMap<QString, qint64>{{"a", 2}}));
    EXPECT_TRUE(restarted.lastOpened.isEmpty());
}

TEST_F(GitState, AFolderThatIsNotARepository) {
    Repo first;
    first.commitAll("first");
    open(first.path);
    Repo plain(false);

    view.answer = false;
    open(plain.path);
    ASSERT_EQ(view.questions.size(), 1);
    EXPECT_EQ(view.questions[0], tr_("gitc_not_a_repo_title") + "|" + tr_("gitc_not_a_repo_body_pre") + "\n\n" + plain.path +
                                     "\n\n" + tr_("gitc_not_a_repo_body_post") + "|git init");
    EXPECT_EQ(state.repoPath, first.path);
    EXPECT_FALSE(QFileInfo::exists(plain.file(".git")));

    view.answer = std::nullopt; // dismissed
    open(plain.path);
    EXPECT_EQ(state.repoPath, first.path);

    view.answer = true;
    open(plain.path);
    EXPECT_EQ(state.repoPath, plain.path);
    EXPECT_TRUE(QFileInfo(plain.file(".git")).isDir());
    EXPECT_EQ(state.recent.first(), plain.path);
}

TEST_F(GitState, AFailingInitStillOpensTheFolder) {
    Repo broken(false);
    broken.write(".git", "not a gitfile\n"); // git init refuses a ".git" file it cannot read
    view.answer = true;
    open(broken.path);
    EXPECT_EQ(view.questions.size(), 1);
    EXPECT_EQ(state.repoPath, broken.path);
    EXPECT_TRUE(state.files.isEmpty());
    EXPECT_TRUE(state.commits.isEmpty());
    EXPECT_FALSE(state.loading);
}

// ---- log, branches and stashes ----

TEST_F(GitState, TheUncommittedRowAndTheSelection) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    const QString first = repo.commitAll("first");
    repo.write("c.txt", "c\n");
    const QString head = repo.commitAll("second");
    open(repo.path);
    // A clean repository selects the newest commit and loads its files.
    EXPECT_EQ(state.selectedCommit, head);
    EXPECT_EQ(state.commitFiles, QList<ChangedFile>({{"c.txt", 1, 0}}));
    ASSERT_EQ(state.commits.size(), 2);
    EXPECT_EQ(state.commits[1].hash, first);

    repo.write("a.txt", "a2\n");
    repo.write("b.txt", "b2\n");
    repo.write("d.txt", "d\n");
    await(state.reload());
    ASSERT_EQ(state.commits.size(), 3);
    const Commit &wip = state.commits.first();
    EXPECT_TRUE(wip.isWip);
    EXPECT_EQ(wip.subject, "Uncommitted changes (3 file)");
    EXPECT_EQ(wip.author, "You");
    EXPECT_EQ(wip.date, "now");
    EXPECT_EQ(wip.parents, QStringList({head}));
    EXPECT_EQ(state.selectedCommit, kWipHash);
    EXPECT_EQ(state.rowOfHash.value(head), 1);

    // Throwing the changes away in a light refresh falls back to the newest real commit.
    await(state.run("Discard", {"checkout", "--", "."}, true));
    await(state.run("Clean", {"clean", "-fdq"}, true));
    EXPECT_EQ(state.selectedCommit, head);
    EXPECT_EQ(state.commitFiles, QList<ChangedFile>({{"c.txt", 1, 0}}));
}

TEST_F(GitState, BranchesTagsAndDistancesToTheUpstream) {
    Repo bare(true, true);
    Repo seed;
    seed.write("a.txt", "a\n");
    seed.commitAll("first");
    seed.run({"remote", "add", "origin", "file://" + bare.path});
    seed.run({"push", "-q", "origin", "main"});

    QTemporaryDir holder;
    const QString clone = QFileInfo(holder.path()).canonicalFilePath() + "/clone";
    testgit::gitOk(holder.path(), {"clone", "-q", "file://" + bare.path, clone});
    ASSERT_TRUE(testgit::gitOk(clone, {"for-each-ref", "--format=%(refname:short)", "refs/remotes"}).contains("origin/HEAD"));
    seed.write("a.txt", "upstream\n");
    seed.commitAll("upstream only");
    seed.run({"push", "-q", "origin", "main"});
    testgit::gitOk(clone, {"fetch", "-q"});
    for (int i = 0; i < 2; ++i) testgit::gitOk(clone, {"commit", "-q", "--allow-empty", "-m", QString("local %1").arg(i)});
    testgit::gitOk(clone, {"branch", "feature/x"});
    testgit::gitOk(clone, {"tag", "v1", "HEAD~1"});
    testgit::gitOk(clone, {"tag", "-a", "-m", "v2", "v2"});
    open(clone);
    EXPECT_EQ(state.currentBranch, "main");
    EXPECT_FALSE(state.detached);
    EXPECT_EQ(state.toPush, 2);
    EXPECT_EQ(state.toPull, 1);
    EXPECT_EQ(state.remoteBranches, QList<GitRef>({{"origin/main", RefKind::remote, false}}));
    QStringList locals;
    for (const GitRef &r : state.localBranches) locals << r.name + (r.current ? "*" : "");
    locals.sort();
    EXPECT_EQ(locals, QStringList({"feature/x", "main*"}));
    ASSERT_EQ(state.tags.size(), 2);
    // The decorations read feature/x as a local branch.
    const Commit &top = state.commits[state.rowOfHash.value(state.headHash)];
    EXPECT_TRUE(top.refs.contains(GitRef{"feature/x", RefKind::local, false})) << top.refs.size();
    EXPECT_TRUE(top.refs.contains(GitRef{"main", RefKind::head, true}));
    EXPECT_TRUE(top.refs.contains(GitRef{"v2", RefKind::tag, false}));

    testgit::gitOk(clone, {"checkout", "-q", "--detach", "HEAD~1"});
    await(state.reload());
    EXPECT_TRUE(state.detached);
    EXPECT_FALSE(state.currentBranch);
    EXPECT_EQ(state.headHash, testgit::gitOk(clone, {"rev-parse", "HEAD"}).trimmed());
    for (const GitRef &r : state.localBranches) EXPECT_FALSE(r.current) << (r.name).toStdString();
    EXPECT_EQ(state.toPush, 0);
    const int headRow = state.rowOfHash.value(state.headHash);
    EXPECT_TRUE(state.commits[headRow].refs.contains(GitRef{"HEAD", RefKind::head, false}));
}

TEST_F(GitState, AnEmptyRepositoryAndStashes) {
    Repo empty;
    open(empty.path);
    EXPECT_EQ(state.currentBranch, "");
    EXPECT_FALSE(state.detached);
    EXPECT_EQ(state.headHash, "");
    EXPECT_TRUE(state.localBranches.isEmpty());
    EXPECT_TRUE(state.commits.isEmpty());
    empty.write("a.txt", "a\n");
    await(state.reload());
    EXPECT_EQ(state.files.size(), 1);
    EXPECT_TRUE(state.commits.isEmpty()); // no uncommitted row without a HEAD

    Repo repo;
    repo.write("a.txt", "a\n");
    repo.commitAll("first");
    for (const char *s : {"zero", "one", "two"}) {
        repo.write("a.txt", s);
        repo.run({"stash", "push", "-q", "-m", s});
    }
    open(repo.path);
    ASSERT_EQ(state.stashes.size(), 3);
    EXPECT_EQ(state.stashes[0], "stash@{0}: On main: two");
    EXPECT_EQ(state.stashes[2], "stash@{2}: On main: zero");
}

// ---- diffs ----

TEST_F(GitState, FileDiffsFromTheirFourSources) {
    Repo repo;
    repo.write("a.txt", "one\ntwo\n");
    const QString first = repo.commitAll("first");
    repo.write("a.txt", "one\nTWO\n");
    repo.write("new.txt", "fresh\n");
    repo.write("bin.dat", QByteArray("\xff\xfe\x00\x01", 4));
    open(repo.path);
    await(state.showFileDiff("a.txt"));
    EXPECT_EQ(state.diffTitle, "a.txt");
    EXPECT_TRUE(state.diffText.contains("\n-two\n+TWO\n")) << (state.diffText).toStdString();
    EXPECT_TRUE(state.canPartial());

    await(state.showFileDiff("a.txt", std::nullopt, true));
    EXPECT_EQ(state.diffText, tr_("gitc_no_text_change"));
    EXPECT_TRUE(state.diffStaged);

    await(state.showFileDiff("new.txt", std::nullopt, false, true));
    EXPECT_EQ(state.diffText, "+fresh\n+");
    EXPECT_FALSE(state.canPartial());
    await(state.showFileDiff("bin.dat", std::nullopt, false, true));
    EXPECT_EQ(state.diffText, tr_("gitc_binary_file"));
    await(state.showFileDiff("../outside.txt", std::nullopt, false, true));
    EXPECT_EQ(state.diffText, tr_("gitc_binary_file"));

    await(state.showFileDiff("a.txt", first));
    EXPECT_TRUE(state.diffText.startsWith("commit " + first)) << (state.diffText).toStdString();
    EXPECT_EQ(state.diffCommit, first);
    EXPECT_FALSE(state.canPartial());
    state.selectedLines.insert(3);
    await(state.refreshCurrentDiff()); // a commit's diff is not fetched again
    EXPECT_EQ(state.selectedLines.size(), 1);
}

// A moved file is one rename in the commit's list and in its diff, even with renames turned
// off in the user's configuration.
TEST_F(GitState, ACommitsRenameShowsAsARename) {
    Repo repo;
    QByteArray text;
    for (int i = 0; i < 400; ++i) text += "line " + QByteArray::number(i) + "\n";
    repo.write("old name.txt", text);
    repo.commitAll("first");
    repo.run({"config", "diff.renames", "false"});
    repo.run({"mv", "old name.txt", "new name.txt"});
    const QString moved = repo.commitAll("move");
    open(repo.path);
    ASSERT_EQ(state.selectedCommit, moved);
    EXPECT_EQ(state.commitFiles, QList<ChangedFile>({{"new name.txt", 0, 0, "old name.txt"}}));

    await(state.showFileDiff("new name.txt", moved, false, false, "old name.txt"));
    EXPECT_TRUE(state.diffText.contains("rename from old name.txt\nrename to new name.txt")) << state.diffText.toStdString();
    EXPECT_FALSE(state.diffText.contains("+line")) << state.diffText.toStdString();
}

TEST_F(GitState, TheUsersConfigurationCannotChangeWhatIsParsed) {
    Repo repo;
    repo.write("a.txt", "one\n");
    repo.commitAll("first");
    repo.write("a.txt", "two\n");
    for (const QStringList &kv : {QStringList{"color.ui", "always"},
                                  {"diff.noprefix", "true"},
                                  {"diff.mnemonicPrefix", "true"},
                                  {"log.showSignature", "true"}})
        repo.run({"config", kv[0], kv[1]});
    open(repo.path);
    await(state.showFileDiff("a.txt"));
    EXPECT_TRUE(state.diffText.startsWith("diff --git a/a.txt b/a.txt\n")) << (state.diffText).toStdString();
    EXPECT_FALSE(state.diffText.contains(QChar(0x1b)));
    EXPECT_EQ(state.commits.size(), 2); // the WIP row and the commit
    EXPECT_EQ(state.commits[1].subject, "first");
}

TEST_F(GitState, RevealTellsWhenNothingCouldBeStarted) {
    Repo repo;
    repo.commitAll("first");
    open(repo.path);
    QStringList revealed;
    FileReveal::setHandlerForTesting([&](const QString &p) {
        revealed << p;
        return FileReveal::Outcome{false, "no file manager"};
    });
    await(state.revealInOs("sub/a.txt"));
    FileReveal::setHandlerForTesting({});
    EXPECT_EQ(revealed, QStringList({repo.path + "/sub/a.txt"}));
    EXPECT_EQ(view.messages, QStringList({"Reveal " + tr_("gitc_failed") + ": no file manager"}));
}

// ---- hunk and line staging against git ----

class GitStaging : public GitState {
protected:
    void SetUp() override {
        GitState::SetUp();
        repo.write("f.txt", "one\ntwo\nthree\nfour\n");
        repo.commitAll("first");
        repo.write("f.txt", "one\nTWO\nthree\nFOUR\n");
        open(repo.path);
        await(state.showFileDiff("f.txt"));
    }
    QString indexFile() const { return repo.run({"show", ":f.txt"}); }
    Repo repo;
};

TEST_F(GitStaging, PickedLinesAreStagedAndUnstaged) {
    state.toggleLine(lineOf("-two"));
    state.toggleLine(lineOf("+TWO"));
    await(state.stageSelectedLines());
    EXPECT_EQ(view.messages, QStringList({"Stage lines ✓"}));
    EXPECT_EQ(indexFile(), "one\nTWO\nthree\nfour\n");
    EXPECT_EQ(repo.read("f.txt"), "one\nTWO\nthree\nFOUR\n");
    EXPECT_TRUE(state.selectedLines.isEmpty());
    // The view shows what is left unstaged.
    EXPECT_TRUE(state.diffText.contains("\n-four\n+FOUR\n")) << (state.diffText).toStdString();
    EXPECT_FALSE(state.diffText.contains("+TWO"));

    repo.run({"add", "f.txt"});
    await(state.showFileDiff("f.txt", std::nullopt, true));
    state.toggleLine(lineOf("+FOUR"));
    await(state.unstageSelectedLines());
    EXPECT_EQ(view.messages.last(), "Unstage lines ✓");
    EXPECT_EQ(indexFile(), "one\nTWO\nthree\n");
    EXPECT_TRUE(noPatchFolderLeft());
}

TEST_F(GitStaging, PickedContextOnlyGivesNoTextChange) {
    state.toggleLine(lineOf(" one"));
    await(state.stageSelectedLines());
    EXPECT_EQ(view.messages, QStringList({tr_("gitc_no_text_change")}));
    EXPECT_EQ(cached(repo), "");
}

TEST_F(GitStaging, DiscardingAHunkAsksFirst) {
    const Hunk hunk = GitParse::computeHunks(state.diffText).first();
    view.answer = false;
    await(state.discardHunk(hunk));
    ASSERT_EQ(view.questions.size(), 1);
    EXPECT_EQ(view.questions[0], tr_("gitc_discard_changes_title") + "|" + tr_("gitc_discard_changes_pre") +
                                     "\n\nf.txt (hunk)\n\n" + tr_("gitc_cannot_undo") + "|Discard|danger");
    EXPECT_EQ(repo.read("f.txt"), "one\nTWO\nthree\nFOUR\n");
    view.answer = true;
    await(state.discardHunk(hunk));
    EXPECT_EQ(repo.read("f.txt"), "one\ntwo\nthree\nfour\n");
    EXPECT_EQ(state.diffText, tr_("gitc_no_text_change"));
    EXPECT_TRUE(noPatchFolderLeft());
}

TEST_F(GitStaging, APatchThatNoLongerFitsChangesNothing) {
    state.toggleLine(lineOf("-two"));
    state.toggleLine(lineOf("+TWO"));
    // The index moves on under the open diff.
    repo.write("f.txt", "zero\n");
    repo.run({"add", "f.txt"});
    const QString before = indexFile();
    await(state.stageSelectedLines());
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages[0].startsWith("Stage lines " + tr_("gitc_failed") + ": ")) << (view.messages[0]).toStdString();
    EXPECT_EQ(indexFile(), before);
    EXPECT_EQ(state.selectedLines.size(), 2);
    EXPECT_TRUE(noPatchFolderLeft());
}

TEST_F(GitState, AWholeHunkStagesAsGitAddPatchDoes) {
    Repo repo;
    QByteArray base;
    for (int i = 1; i <= 30; ++i) base += QByteArray::number(i) + "\n";
    repo.write("n.txt", base);
    repo.commitAll("numbers");
    QByteArray changed = base;
    changed.replace("2\n3\n", "2\nthree\n");
    changed.replace("\n27\n", "\n27\ntwenty-seven and a half\n");
    repo.write("n.txt", changed);
    open(repo.path);
    await(state.showFileDiff("n.txt"));
    const QList<Hunk> hunks = GitParse::computeHunks(state.diffText);
    ASSERT_EQ(hunks.size(), 2);
    await(state.stageHunk(hunks[1]));
    const QString ours = repo.run({"write-tree"});
    repo.run({"reset", "-q"});
    repo.run({"add", "-p", "--", "n.txt"}, "n\ny\n");
    EXPECT_EQ(repo.run({"write-tree"}), ours);
    EXPECT_TRUE(noPatchFolderLeft());

    repo.run({"reset", "-q"});
    await(state.showFileDiff("n.txt"));
    await(state.stageHunk(GitParse::computeHunks(state.diffText)[0]));
    repo.run({"add", "n.txt"});
    await(state.showFileDiff("n.txt", std::nullopt, true));
    await(state.unstageHunk(GitParse::computeHunks(state.diffText)[0]));
    EXPECT_TRUE(cached(repo).contains("+twenty-seven and a half"));
    EXPECT_FALSE(cached(repo).contains("+three"));
}

// ---- the history graph against git ----

// A scripted history through git fast-import: a main line, feature branches of one to six
// commits started from it, worked on in turns and merged back (some left open), every commit a
// second after the last.
QString scriptedHistory(int commits) {
    QString s;
    quint32 seed = 12345;
    const auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    int mark = 0;
    qint64 when = 1700000000;
    const auto commit = [&](const QString &ref, int from, int merge, const QString &msg) {
        ++mark;
        const QByteArray text = msg.toUtf8();
        s += QStringLiteral("commit %1\nmark :%2\ncommitter T <t@t> %3 +0000\ndata %4\n%5\n")
                 .arg(ref).arg(mark).arg(++when).arg(text.size()).arg(msg);
        if (from) s += QStringLiteral("from :%1\n").arg(from);
        if (merge) s += QStringLiteral("merge :%1\n").arg(merge);
        s += u'\n';
        return mark;
    };
    int main = commit("refs/heads/main", 0, 0, "root");
    struct Feature {
        int tip, left, id;
    };
    QList<Feature> open;
    int ids = 0;
    while (mark < commits) {
        const quint32 pick = next(10);
        if (pick < 3 || (open.isEmpty() && pick >= 5)) {
            main = commit("refs/heads/main", main, 0, QStringLiteral("main %1").arg(mark));
        } else if (pick < 5 && open.size() < 5) {
            const int id = ++ids;
            open.append({commit(QStringLiteral("refs/heads/f%1").arg(id), main, 0, QStringLiteral("f%1 start").arg(id)),
                         int(next(6)), id});
        } else if (!open.isEmpty()) {
            Feature &f = open[int(next(quint32(open.size())))];
            if (f.left > 0) {
                --f.left;
                f.tip = commit(QStringLiteral("refs/heads/f%1").arg(f.id), f.tip, 0, QStringLiteral("f%1 work").arg(f.id));
            } else {
                main = commit("refs/heads/main", main, f.tip, QStringLiteral("merge f%1").arg(f.id));
                open.removeIf([&](const Feature &o) { return o.id == f.id; });
            }
        }
    }
    return s;
}

// For each row of a laid-out list: the commit's dot is where its parents' edges start, and at
// every row an edge crosses it is in a lane of its own, never on the row's dot. Gives the
// number of distinct commits awaited at each row (the row's own commit included), which is
// the number of columns git draws on that commit's line.
QList<int> checkedLaneTable(const QList<Commit> &commits, const QMap<QString, int> &rowOfHash) {
    const int rows = int(commits.size());
    QList<QMap<int, QString>> crossing(rows); // row → lane → parent hash of the edge in it
    QList<QSet<QString>> awaited(rows);
    for (int i = 0; i < rows; ++i)
        for (int k = 0; k < int(commits[i].parents.size()); ++k) {
            const QString parent = commits[i].parents[k];
            const int row = int(rowOfHash.value(parent, rows));
            for (int r = i + 1; r < std::min(row, rows); ++r) awaited[r].insert(parent);
            if (row >= rows) continue;
            const QList<GitParse::GraphPoint> route = GitParse::edgeRoute(commits, rowOfHash, i, k);
            EXPECT_GE(route.size(), 2);
            if (route.size() < 2) continue;
            EXPECT_EQ(route.first(), (GitParse::GraphPoint{i, commits[i].lane}));
            EXPECT_EQ(route.last(), (GitParse::GraphPoint{row, commits[row].lane})) << "the edge ends on its parent";
            for (int s = 1; s < int(route.size()); ++s) {
                const GitParse::GraphPoint a = route[s - 1], b = route[s];
                EXPECT_LT(a.row, b.row);
                if (a.lane != b.lane) {
                    EXPECT_EQ(b.row, a.row + 1) << "a change of lane takes one row";
                }
                // The rows the segment runs down its lane (a curve is in the lane it reaches).
                const int first = a.lane == b.lane ? a.row + 1 : b.row;
                for (int r = first; r <= b.row && r < row; ++r) {
                    EXPECT_NE(b.lane, commits[r].lane) << "edge of row " << i << " crosses the dot of row " << r;
                    const QString there = crossing[r].value(b.lane, parent);
                    EXPECT_EQ(there, parent) << "two edges share lane " << b.lane << " at row " << r;
                    crossing[r].insert(b.lane, parent);
                }
            }
        }
    QList<int> columns;
    for (int r = 0; r < rows; ++r) {
        awaited[r].insert(commits[r].hash);
        columns << int(awaited[r].size());
    }
    return columns;
}

TEST_F(GitState, TheGraphAgreesWithGitOverEightHundredCommits) {
    Repo repo;
    repo.run({"fast-import", "--quiet"}, scriptedHistory(3000).toUtf8());
    ASSERT_GE(repo.run({"rev-list", "--count", "--all"}).trimmed().toInt(), 3000);
    const QString format = "--pretty=format:" + GitParse::logFormat();
    QList<Commit> commits = GitParse::parseLog(repo.run({"log", "--topo-order", "--all", "-n", "800", format}));
    ASSERT_EQ(commits.size(), 800);
    const GitParse::GraphLayout layout = GitParse::layoutGraph(commits);
    const QList<int> ours = checkedLaneTable(commits, layout.rowOfHash);

    // git's own drawing: one line with "*" per commit, one column character per lane.
    QList<int> theirs;
    QStringList order;
    for (const QString &line : repo.run({"log", "--graph", "--topo-order", "--all", "-n", "800", "--format=%H"}).split('\n')) {
        const qsizetype star = line.indexOf('*');
        if (star < 0) continue;
        const QString graph = line.left(line.lastIndexOf(' '));
        int count = 0;
        for (const QChar ch : graph)
            if (QStringLiteral("|*/\\").contains(ch)) ++count;
        theirs << count;
        order << line.mid(line.lastIndexOf(' ') + 1);
    }
    QStringList hashes;
    for (const Commit &c : commits) hashes << c.hash;
    EXPECT_EQ(hashes, order);
    EXPECT_EQ(ours, theirs);
    EXPECT_GT(*std::max_element(ours.begin(), ours.end()), 3) << "the history has parallel branches";

    // The client's own reading (newest first by date) holds to the same rules.
    open(repo.path);
    ASSERT_EQ(state.commits.size(), 800);
    (void)checkedLaneTable(state.commits, state.rowOfHash);
}

// A four-commit feature merged into a main line that moved on meanwhile: the feature's first
// commit is drawn based on the root, down its own lane past the main commits in between.
TEST_F(GitState, AFourCommitFeatureMergeIsBasedOnItsRealParent) {
    Repo repo;
    const auto at = [&](int second) {
        qputenv("GIT_COMMITTER_DATE", QByteArray::number(1700000000 + second) + " +0000");
        qputenv("GIT_AUTHOR_DATE", QByteArray::number(1700000000 + second) + " +0000");
    };
    at(0);
    repo.write("a.txt", "a\n");
    const QString root = repo.commitAll("root");
    repo.run({"branch", "feature"});
    at(5);
    repo.write("m.txt", "1");
    repo.commitAll("main 1");
    repo.run({"checkout", "-q", "feature"});
    QStringList feature;
    for (int i = 1; i <= 4; ++i) {
        at(i * 10);
        repo.write("f.txt", QByteArray::number(i));
        feature << repo.commitAll(QStringLiteral("feature %1").arg(i));
        repo.run({"checkout", "-q", "main"});
        at(i * 10 + 5);
        repo.write("m.txt", QByteArray::number(i + 1));
        repo.commitAll(QStringLiteral("main %1").arg(i + 1));
        repo.run({"checkout", "-q", "feature"});
    }
    repo.run({"checkout", "-q", "main"});
    at(100);
    repo.run({"merge", "-q", "--no-ff", "-m", "merge feature", "feature"});
    qunsetenv("GIT_COMMITTER_DATE");
    qunsetenv("GIT_AUTHOR_DATE");
    open(repo.path);

    QStringList table;
    for (const Commit &c : state.commits) table << QStringLiteral("%1 %2").arg(c.lane).arg(c.subject);
    EXPECT_EQ(table, QStringList({"0 merge feature", "0 main 5", "1 feature 4", "0 main 4", "1 feature 3", "0 main 3",
                                  "1 feature 2", "0 main 2", "1 feature 1", "0 main 1", "0 root"}));
    (void)checkedLaneTable(state.commits, state.rowOfHash);
    // "feature 1" goes down its lane past "main 1" and turns into the root's lane in the root's row.
    const int first = state.rowOfHash.value(feature[0]), base = state.rowOfHash.value(root);
    EXPECT_EQ(GitParse::edgeRoute(state.commits, state.rowOfHash, first, 0),
              (QList<GitParse::GraphPoint>{{first, 1}, {base - 1, 1}, {base, 0}}));
    // The merge's feature edge leaves lane 0 for lane 1 within its first row.
    EXPECT_EQ(GitParse::edgeRoute(state.commits, state.rowOfHash, 0, 1), (QList<GitParse::GraphPoint>{{0, 0}, {1, 1}, {2, 1}}));
}

} // namespace

} // namespace git_client_screen_state_test
