#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <deque>

#include "core/l10n/app_strings.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_parse.h"
#include "domain/services/git/git_remote_ops.h"
#include "domain/services/git/git_screen_actions.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace git_remote_ops_test {

namespace {

using testawait::await;
using testgit::Repo;
using testgit::writtenAnswer;
namespace R = GitRemoteRules;

struct View : GitClientView {
    QStringList messages, errors;
    std::optional<bool> answer = true;
    QStringList bodies;
    bool isShown() const override { return true; }
    void snack(const QString &text, bool error) override {
        messages << text;
        if (error) errors << text;
    }
    QFuture<std::optional<bool>> confirm(const QString &, const QString &body, const QString &, bool) override {
        bodies << body;
        return async::ready(answer);
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(std::optional<QString>()); }
};

struct Prompts : GitScreenDialogs {
    std::deque<std::optional<QString>> answers;
    QStringList titles;
    std::optional<QString> folder;
    QFuture<std::optional<QString>> promptText(const QString &title, const QString &, const QString &) override {
        titles << title;
        if (answers.empty()) return async::ready(std::optional<QString>());
        auto a = answers.front();
        answers.pop_front();
        return async::ready(a);
    }
    QFuture<std::optional<QString>> resolveConflict(const QString &, const QString &, GitWriteText) override {
        return async::ready(std::optional<QString>());
    }
    QFuture<std::optional<GitRules::CompareStart>> compareRefs(const QStringList &, const GitRules::CompareStart &) override {
        return async::ready(std::optional<GitRules::CompareStart>());
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(folder); }
    void plainSnack(const QString &) override {}
};

// The remote dialogs, answered as a test says; each counts how often it was shown.
struct Dialogs : GitRemoteDialogs {
    std::function<std::optional<std::pair<QString, QString>>(const QString &)> creds;
    std::optional<QString> secret;
    int credsShown = 0, secretShown = 0, remotesShown = 0, rebaseShown = 0;
    QString hostLine;
    QList<R::Remote> remotesSeen;
    std::optional<PushChoice> pushChoice;
    QStringList pushRemotesSeen, pushBranchesSeen, pullBranchesSeen;
    std::optional<std::pair<QString, QString>> pullChoice;
    std::optional<QString> gitignoreSeen;
    std::function<std::optional<QString>(const QString &)> gitignore;
    QStringList untrackedSeen;
    std::function<std::optional<QStringList>(const QStringList &)> untracked;
    QList<R::ReflogEntry> reflogSeen;
    std::function<std::optional<R::ReflogEntry>(const QList<R::ReflogEntry> &)> reflogPick;
    QList<RebaseItem> rebaseSeen;
    std::function<std::optional<QList<RebaseItem>>(QList<RebaseItem>)> plan;

    QFuture<std::optional<std::pair<QString, QString>>> promptCreds(const QString &h) override {
        ++credsShown;
        hostLine = h;
        return async::ready(creds ? creds(h) : std::nullopt);
    }
    QFuture<std::optional<QString>> promptSecret(const QString &, const QString &) override {
        ++secretShown;
        return async::ready(secret);
    }
    QFuture<void> manageRemotes(GitRemoteOps &, const QList<R::Remote> &remotes) override {
        ++remotesShown;
        remotesSeen = remotes;
        return async::ready();
    }
    QFuture<std::optional<PushChoice>> pushBranch(const QString &, const QStringList &remotes, const QStringList &branches) override {
        pushRemotesSeen = remotes;
        pushBranchesSeen = branches;
        return async::ready(pushChoice);
    }
    QFuture<std::optional<std::pair<QString, QString>>> pullBranch(const QString &, const QStringList &branches) override {
        pullBranchesSeen = branches;
        return async::ready(pullChoice);
    }
    QFuture<std::optional<QString>> editGitignore(const QString &text, GitWriteText write) override {
        gitignoreSeen = text;
        return writtenAnswer(gitignore ? gitignore(text) : std::nullopt, write);
    }
    QFuture<std::optional<QStringList>> pickUntracked(const QStringList &entries) override {
        untrackedSeen = entries;
        return async::ready(untracked ? untracked(entries) : std::nullopt);
    }
    QFuture<std::optional<R::ReflogEntry>> reflog(const QList<R::ReflogEntry> &entries) override {
        reflogSeen = entries;
        return async::ready(reflogPick ? reflogPick(entries) : std::nullopt);
    }
    QFuture<std::optional<QList<RebaseItem>>> rebasePlan(const QList<RebaseItem> &items) override {
        ++rebaseShown;
        rebaseSeen = items;
        return async::ready(plan ? plan(items) : std::nullopt);
    }
};

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList leftovers(const QString &root, const QString &prefix) {
    return QDir(root).entryList({prefix + "*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

class GitRemote : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        state.tempRoot = temp.path();
        actions.setRemoteOps(&ops);
    }
    void open(const Repo &repo) { await(state.openPath(repo.path), 60000); }
    // A work repository with one commit whose origin is a new bare repository at `url`.
    void withOrigin(Repo &work, const QString &url) {
        work.write("a.txt", "a\n");
        work.commitAll("first");
        work.run({"remote", "add", "origin", url});
    }
    QString remoteRef(const Repo &bare, const QString &ref) { return bare.tryRun({"rev-parse", "--verify", "-q", ref}).out.trimmed(); }

    QTemporaryDir temp;
    View view;
    Prompts prompts;
    Dialogs dialogs;
    GitClientScreenState state{&view};
    GitRemoteOps ops{state, &prompts, &dialogs};
    GitScreenActions actions{state, &prompts, {[] { return false; }, [] { return AiProviderConfig{AiProviderType::openai}; }}};
};

// ---- the runner over file:// ----

TEST_F(GitRemote, FirstPushOfABranchSetsItsUpstreamUnderTheFirstLabel) {
    Repo bare(true, true), work;
    withOrigin(work, "file://" + bare.path);
    work.run({"checkout", "-q", "-b", "feat"});
    open(work);
    for (const auto &[label, run] : {std::pair<QString, std::function<QFuture<void>()>>{"Force push", [&] { return ops.pushForce(); }},
                                     {"Push", [&] { return ops.push(); }}}) {
        view.messages.clear();
        if (label == "Push") {
            work.run({"checkout", "-q", "-b", "feat2"});
            open(work);
        }
        await(run(), 60000);
        ASSERT_EQ(view.messages, QStringList{label + " done ✓"});
        const QString branch = label == "Push" ? "feat2" : "feat";
        EXPECT_EQ(remoteRef(bare, "refs/heads/" + branch), work.head());
        EXPECT_EQ(work.run({"rev-parse", "--abbrev-ref", branch + "@{upstream}"}).trimmed(), "origin/" + branch);
    }
    EXPECT_FALSE(state.busy);
}

TEST_F(GitRemote, DetachedHeadAndFetchGetNoFallback) {
    Repo bare(true, true), work;
    withOrigin(work, "file://" + bare.path);
    work.run({"checkout", "-q", "--detach"});
    open(work);
    await(ops.push(), 60000);
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].startsWith("Push failed: ")) << (view.errors[0]).toStdString();
    EXPECT_TRUE(bare.tryRun({"for-each-ref"}).out.trimmed().isEmpty());

    work.run({"checkout", "-q", "main"});
    work.run({"push", "-q", "-u", "origin", "main"});
    Repo other(false);
    other.run({"clone", "-q", "file://" + bare.path, "."});
    other.write("b.txt", "b\n");
    other.commitAll("second");
    other.run({"push", "-q", "origin", "main"});
    open(work);
    view.messages.clear();
    await(ops.fetch(), 60000);
    EXPECT_EQ(view.messages, QStringList{"Fetch done ✓"});
    EXPECT_EQ(state.toPull, 1);
    // The main pull button is fast-forward only: a diverged branch is refused.
    work.write("c.txt", "c\n");
    work.commitAll("local");
    open(work);
    view.messages.clear();
    await(ops.pull(), 60000);
    ASSERT_EQ(view.errors.size(), 2);
    EXPECT_TRUE(view.errors[1].startsWith("Pull failed: ")) << (view.errors[1]).toStdString();
    // Pulling with merge takes it.
    await(ops.pullUpstream("merge"), 60000);
    EXPECT_EQ(view.messages.last(), "Pull done ✓");
    EXPECT_TRUE(QFile::exists(work.file("b.txt")));
}

TEST_F(GitRemote, GitDaemonTakesPushesAndServesPulls) {
    QTemporaryDir base;
    const QString root = QFileInfo(base.path()).canonicalFilePath();
    testgit::gitOk(root, {"init", "-q", "--bare", "r.git"});
    int port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QProcess daemon;
    testgit::startGitDaemon(daemon, {"--reuseaddr", "--export-all", "--enable=receive-pack", "--listen=127.0.0.1",
                         "--port=" + QString::number(port), "--base-path=" + root, root});
    ASSERT_TRUE(daemon.waitForStarted(10000));
    bool up = false;
    for (int i = 0; i < 100 && !up; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        up = s.waitForConnected(200);
        if (!up) QTest::qWait(100);
    }
    ASSERT_TRUE(up);
    const QString url = QStringLiteral("git://127.0.0.1:%1/r.git").arg(port);
    Repo work;
    withOrigin(work, url);
    open(work);
    await(ops.push(), 60000);
    EXPECT_EQ(view.messages, QStringList{"Push done ✓"});
    Repo other(false);
    other.run({"clone", "-q", url, "."});
    other.write("n.txt", "n\n");
    other.commitAll("from other");
    other.run({"push", "-q", "origin", "main"});
    view.messages.clear();
    await(ops.pull(), 60000);
    EXPECT_EQ(view.messages, QStringList{"Pull done ✓"});
    EXPECT_EQ(work.head(), other.head());
    daemon.kill();
    daemon.waitForFinished(5000);
}

// ---- push and pull choices ----

TEST_F(GitRemote, PushToAnotherRemoteUnderAnotherName) {
    Repo origin(true, true), fork(true, true), work;
    withOrigin(work, "file://" + origin.path);
    work.run({"remote", "add", "fork", "file://" + fork.path});
    open(work);
    dialogs.pushChoice = PushChoice{"fork", "  other  ", true, true};
    await(ops.pushToBranch(), 60000);
    EXPECT_EQ(dialogs.pushRemotesSeen, QStringList({"fork", "origin"})); // git lists them sorted
    EXPECT_EQ(view.messages, QStringList{"Push → fork/other done ✓"});
    EXPECT_EQ(remoteRef(fork, "refs/heads/other"), work.head());
    EXPECT_TRUE(remoteRef(origin, "refs/heads/other").isEmpty());
    EXPECT_EQ(work.run({"rev-parse", "--abbrev-ref", "main@{upstream}"}).trimmed(), "fork/other");
    // A blank target ends silently.
    view.messages.clear();
    dialogs.pushChoice = PushChoice{"fork", "  ", false, false};
    await(ops.pushToBranch(), 60000);
    EXPECT_TRUE(view.messages.isEmpty());
}

TEST_F(GitRemote, RefusalsOfTheBranchChoices) {
    Repo work;
    work.write("a.txt", "a\n");
    work.commitAll("first");
    open(work);
    await(ops.pushToBranch());
    await(ops.pullFromBranch());
    EXPECT_EQ(view.errors, QStringList({tr_("gitc_no_remote_configured"), tr_("gitc_no_remote_branch")}));
    work.run({"checkout", "-q", "--detach"});
    open(work);
    view.errors.clear();
    await(ops.pushToBranch());
    await(ops.pullFromBranch());
    await(ops.interactiveRebase());
    EXPECT_EQ(view.errors, QStringList({tr_("gitc_checkout_branch_first"), tr_("gitc_checkout_branch_first"), tr_("gitc_not_on_branch")}));
}

TEST_F(GitRemote, PullFromANestedRemoteBranch) {
    Repo bare(true, true), work;
    withOrigin(work, "file://" + bare.path);
    work.run({"push", "-q", "-u", "origin", "main"});
    Repo other(false);
    other.run({"clone", "-q", "file://" + bare.path, "."});
    other.run({"checkout", "-q", "-b", "feature/deep/x"});
    other.write("deep.txt", "d\n");
    other.commitAll("deep");
    other.run({"push", "-q", "origin", "feature/deep/x"});
    work.run({"fetch", "-q", "origin"});
    work.run({"remote", "set-head", "origin", "main"});
    open(work);
    EXPECT_EQ(ops.remoteBranchNames(), QStringList({"origin/feature/deep/x", "origin/main"}));
    dialogs.pullChoice = std::make_pair(QStringLiteral("origin/feature/deep/x"), QStringLiteral("merge"));
    await(ops.pullFromBranch(), 60000);
    EXPECT_EQ(dialogs.pullBranchesSeen, QStringList({"origin/feature/deep/x", "origin/main"}));
    EXPECT_EQ(view.messages, QStringList{"Pull origin/feature/deep/x done ✓"});
    EXPECT_TRUE(QFile::exists(work.file("deep.txt")));
    view.messages.clear();
    dialogs.pullChoice = std::make_pair(QStringLiteral("nothing"), QStringLiteral("ff"));
    await(ops.pullFromBranch());
    EXPECT_EQ(view.messages, QStringList{"Invalid remote branch: nothing"});
}

// ---- remotes ----

TEST_F(GitRemote, RemotesManagerCommands) {
    Repo work;
    work.commitAll("first");
    work.run({"remote", "add", "origin", "https://a.example/fetch.git"});
    work.run({"remote", "set-url", "--push", "origin", "https://a.example/push.git"});
    open(work);
    await(ops.manageRemotes());
    EXPECT_EQ(dialogs.remotesSeen, QList<R::Remote>({{"origin", "https://a.example/fetch.git"}}));
    // Blanks run nothing; a name and an address are trimmed.
    prompts.answers = {QString("   ")};
    EXPECT_EQ(await(ops.addRemote()).size(), 1);
    prompts.answers = {QString("up"), QString(" ")};
    EXPECT_EQ(await(ops.addRemote()).size(), 1);
    prompts.answers = {QString("  up  "), QString("  /srv/up.git ")};
    EXPECT_EQ(await(ops.addRemote()), QList<R::Remote>({{"origin", "https://a.example/fetch.git"}, {"up", "/srv/up.git"}}));
    // A name that begins with "-" is a name, not an option.
    prompts.answers = {QString("-v"), QString("/srv/v.git")};
    EXPECT_TRUE(await(ops.addRemote()).contains(R::Remote{"-v", "/srv/v.git"}));
    EXPECT_EQ(await(ops.removeRemote("-v")).size(), 2);
    // Renaming to the same name: git refuses and the list stays.
    prompts.answers = {QString("origin")};
    EXPECT_EQ(await(ops.renameRemote("origin")).size(), 2);
    prompts.answers = {QString(" fork ")};
    EXPECT_EQ(await(ops.renameRemote("up")), QList<R::Remote>({{"fork", "/srv/up.git"}, {"origin", "https://a.example/fetch.git"}}));
    prompts.answers = {QString(" /srv/new.git ")};
    EXPECT_TRUE(await(ops.setRemoteUrl("fork", "/srv/up.git")).contains(R::Remote{"fork", "/srv/new.git"}));
    await(ops.removeRemote("fork"));
    EXPECT_TRUE(await(ops.removeRemote("origin")).isEmpty());
}

// ---- clean-up and recovery ----

TEST_F(GitRemote, GitignoreEditorSavesTheTextUnchanged) {
    Repo work;
    work.commitAll("first");
    open(work);
    dialogs.gitignore = [](const QString &) { return std::optional<QString>(QString()); };
    await(ops.editGitignore());
    EXPECT_EQ(dialogs.gitignoreSeen, QString());
    EXPECT_TRUE(QFile::exists(work.file(".gitignore")));
    EXPECT_EQ(readAll(work.file(".gitignore")), QByteArray());
    EXPECT_EQ(view.messages, QStringList{".gitignore " + tr_("gitc_saved") + " ✓"});
    dialogs.gitignore = [](const QString &) { return std::optional<QString>("build/\n*.log"); };
    await(ops.editGitignore());
    EXPECT_EQ(readAll(work.file(".gitignore")), "build/\n*.log");
    dialogs.gitignore = nullptr; // cancelled: nothing written
    await(ops.editGitignore());
    EXPECT_EQ(dialogs.gitignoreSeen, QString("build/\n*.log"));
    EXPECT_EQ(readAll(work.file(".gitignore")), "build/\n*.log");
}

TEST_F(GitRemote, CleanDeletesOnlyTheChosenEntries) {
    Repo work;
    work.commitAll("first");
    work.write("a.txt", "a");
    work.write("dir/x.txt", "x");
    work.write("q\"x.txt", "q");
    open(work);
    dialogs.untracked = [](const QStringList &) { return std::optional<QStringList>(QStringList()); };
    await(ops.cleanUntracked());
    EXPECT_EQ(dialogs.untrackedSeen, QStringList({"a.txt", "dir/", "q\"x.txt"}));
    EXPECT_TRUE(QFile::exists(work.file("a.txt")));
    dialogs.untracked = [](const QStringList &e) { return std::optional<QStringList>(QStringList{e[0], e[2]}); };
    await(ops.cleanUntracked());
    EXPECT_FALSE(QFile::exists(work.file("a.txt")));
    EXPECT_FALSE(QFile::exists(work.file("q\"x.txt")));
    EXPECT_TRUE(QFile::exists(work.file("dir/x.txt")));
    QDir(work.file("dir")).removeRecursively();
    view.messages.clear();
    await(ops.cleanUntracked());
    EXPECT_EQ(view.messages, QStringList{tr_("gitc_no_untracked_to_clean")});
    EXPECT_TRUE(view.errors.isEmpty());
}

TEST_F(GitRemote, UndoAndReflogRestore) {
    Repo work;
    open(work); // no commit yet: an empty reflog
    view.answer = false;
    await(ops.undoLast());
    EXPECT_EQ(view.bodies.last(), R::undoBody({}));
    for (int i = 0; i < 65; ++i) work.commitAll(QString("c%1").arg(i));
    const QString before = work.run({"rev-parse", "HEAD~1"}).trimmed();
    open(work);
    await(ops.undoLast());
    EXPECT_EQ(view.bodies.last(), R::undoBody("commit: c64"));
    view.answer = true;
    await(ops.undoLast());
    EXPECT_EQ(work.head(), before);

    work.write("f.txt", "1");
    work.commitAll("with f");
    work.write("f.txt", "dirty");
    open(work);
    dialogs.reflogPick = [](const QList<R::ReflogEntry> &e) { return std::optional<R::ReflogEntry>(e.first()); };
    await(ops.showReflog());
    EXPECT_EQ(dialogs.reflogSeen.size(), 60);
    EXPECT_EQ(dialogs.reflogSeen.first().selector, "HEAD@{0}");
    EXPECT_EQ(view.bodies.last(), R::restoreBody(dialogs.reflogSeen.first()));
    EXPECT_EQ(readAll(work.file("f.txt")), "1");
}

// ---- interactive rebase ----

class GitRebase : public GitRemote {
protected:
    void commits(Repo &work, int n, int from = 0) {
        for (int i = from; i < from + n; ++i) {
            work.write(QString("f%1.txt").arg(i), "x");
            work.commitAll(QString("c%1").arg(i));
        }
    }
    int count(const Repo &work) { return work.run({"rev-list", "--count", "HEAD"}).trimmed().toInt(); }
};

TEST_F(GitRebase, RangeAndRefusals) {
    Repo work;
    work.commitAll("only");
    open(work);
    await(ops.interactiveRebase());
    EXPECT_EQ(view.errors, QStringList{tr_("gitc_need_min_2_commits")});
    EXPECT_EQ(dialogs.rebaseShown, 0);

    commits(work, 24);
    open(work);
    const QString base = work.run({"rev-parse", "HEAD~20"}).trimmed();
    dialogs.plan = [](QList<RebaseItem> items) {
        items.last().action = RebaseAction::drop; // the oldest of the twenty
        return std::optional<QList<RebaseItem>>(items);
    };
    await(ops.interactiveRebase(), 60000);
    EXPECT_EQ(dialogs.rebaseSeen.size(), 20);
    EXPECT_EQ(dialogs.rebaseSeen.first().subject, "c23");
    EXPECT_EQ(view.messages.last(), tr_("gitc_interactive_rebase_done") + " ✓");
    EXPECT_EQ(count(work), 24);
    EXPECT_EQ(work.run({"rev-parse", "HEAD~19"}).trimmed(), base);
    EXPECT_TRUE(leftovers(temp.path(), "gitrebase_").isEmpty());

    Repo twenty;
    commits(twenty, 20);
    open(twenty);
    await(ops.interactiveRebase(), 60000);
    EXPECT_EQ(dialogs.rebaseSeen.size(), 20);
    // The whole history ("--root"): the root commit itself can go.
    EXPECT_EQ(count(twenty), 19);
    EXPECT_EQ(twenty.run({"log", "--format=%s", "--reverse"}).split('\n').first(), "c1");

    Repo merged;
    commits(merged, 2);
    merged.run({"checkout", "-q", "-b", "side"});
    commits(merged, 1, 10);
    merged.run({"checkout", "-q", "main"});
    commits(merged, 1, 20);
    merged.run({"merge", "-q", "--no-edit", "--no-ff", "side"});
    open(merged);
    view.errors.clear();
    await(ops.interactiveRebase());
    EXPECT_EQ(view.errors, QStringList{tr_("gitc_range_has_merge")});
}

TEST_F(GitRebase, PlansBecomeTodoLines) {
    Repo work;
    commits(work, 4);
    open(work);
    const QString head = work.head();
    // Every row dropped: nothing runs.
    QList<RebaseItem> items = R::parseRebaseLog(
        work.run({"log", "--pretty=format:%H" + QString(QChar(0x1F)) + "%s"}));
    ASSERT_EQ(items.size(), 4);
    QList<RebaseItem> dropped = items;
    for (auto &i : dropped) i.action = RebaseAction::drop;
    await(ops.runInteractiveRebase(std::nullopt, dropped));
    EXPECT_EQ(view.errors, QStringList{tr_("gitc_all_commits_dropped")});
    EXPECT_EQ(work.head(), head);
    // Reordered rows (newest first: c0 above c3) and a squash on the oldest shown row.
    QList<RebaseItem> plan{items[3], items[2], items[1], items[0]};
    plan.last().action = RebaseAction::squash; // c3, now the bottom row: the first todo line
    plan[1].action = RebaseAction::fixup;      // c1 folds into c2, the row below it
    await(ops.runInteractiveRebase(std::nullopt, plan), 60000);
    EXPECT_EQ(view.messages.last(), tr_("gitc_interactive_rebase_done") + " ✓");
    EXPECT_EQ(work.run({"log", "--format=%s"}).trimmed().split('\n'), QStringList({"c0", "c2", "c3"}));
    EXPECT_TRUE(QFile::exists(work.file("f1.txt")));
    EXPECT_FALSE(ops.isRebasing());
}

TEST_F(GitRebase, AConflictingPickStops) {
    Repo work;
    work.write("c.txt", "0\n");
    work.commitAll("base");
    work.write("c.txt", "1\n");
    work.commitAll("one");
    work.write("c.txt", "2\n");
    work.commitAll("two");
    open(work);
    QList<RebaseItem> items = R::parseRebaseLog(work.run({"log", "--pretty=format:%H" + QString(QChar(0x1F)) + "%s"}));
    QList<RebaseItem> swapped{items[1], items[0], items[2]}; // "two" before "one"
    await(ops.runInteractiveRebase(std::nullopt, swapped), 60000);
    EXPECT_EQ(view.errors, QStringList{tr_("gitc_rebase_stopped_conflict")});
    EXPECT_TRUE(ops.isRebasing());
    EXPECT_EQ(state.currentOp, "rebase");
    EXPECT_TRUE(leftovers(temp.path(), "gitrebase_").isEmpty());
    work.run({"rebase", "--abort"});
}

// ---- top bar commands ----

TEST_F(GitRemote, StashAndNewBranch) {
    Repo work;
    work.write("a.txt", "a");
    work.commitAll("first");
    work.write("a.txt", "changed");
    open(work);
    prompts.answers = {QString("   ")};
    await(ops.stashSave());
    EXPECT_TRUE(work.run({"stash", "list"}).contains("WIP on main"));
    work.write("a.txt", "again");
    prompts.answers = {QString("  keep me ")};
    await(ops.stashSave());
    EXPECT_TRUE(work.run({"stash", "list"}).contains("On main: keep me"));
    prompts.answers = {QString("  feat/x  ")};
    await(ops.newBranch());
    EXPECT_EQ(state.currentBranch, "feat/x");
    prompts.answers = {QString("bad..name")};
    await(ops.newBranch());
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].startsWith("New branch failed: ")) << (view.errors[0]).toStdString();
}

// ---- paths taken literally, through every path operation ----

class LiteralPaths : public GitRemote {
protected:
    void fresh() {
        holder.emplace();
        view.messages.clear();
    }
    // A repository where the name and its neighbour are committed, then both edited (line two).
    void edited(const testgit::HostileName &n) {
        repo.write(n.name, "one\ntwo\nthree\n");
        repo.write(n.neighbour, "one\ntwo\nthree\n");
        repo.commitAll("base");
        repo.write(n.name, "one\nTWO\nthree\n");
        repo.write(n.neighbour, "one\nTWO\nthree\n");
        open(repo);
    }
    QMap<QString, QString> status() const { return testgit::statusOf(repo.path); }
    QString trace(const testgit::HostileName &n) const {
        return QStringLiteral("name \"%1\"; messages: %2").arg(n.name, view.messages.join(" | "));
    }
    std::optional<Repo> holder{std::in_place};
    Repo &repo = *holder;
};

// Each operation on a path changes that file and no other, whatever its name looks like.
TEST_F(LiteralPaths, EveryPathOperationTouchesOnlyTheNamedFile) {
    struct Op {
        const char *what;
        // Runs the operation on `name`; the status expected afterwards for name and neighbour.
        std::function<void(const QString &name)> run;
        QString name, neighbour;
    };
    const QList<Op> ops{
        {"stage", [&](const QString &p) { await(actions.stage(p)); }, "M ", " M"},
        {"discard", [&](const QString &p) { await(actions.discard({p, " ", "M"})); }, QString(), " M"},
        {"stage lines",
         [&](const QString &p) {
             await(state.showFileDiff(p));
             const QStringList lines = state.diffText.split(u'\n');
             state.toggleLine(int(lines.indexOf("-two")));
             state.toggleLine(int(lines.indexOf("+TWO")));
             await(state.stageSelectedLines());
         },
         "M ", " M"},
        {"discard hunk",
         [&](const QString &p) {
             await(state.showFileDiff(p));
             const QList<Hunk> hunks = GitParse::computeHunks(state.diffText);
             ASSERT_EQ(hunks.size(), 1) << state.diffText.toStdString();
             await(state.discardHunk(hunks[0]));
         },
         QString(), " M"},
    };
    for (const testgit::HostileName &n : testgit::hostileNames())
        for (const Op &op : ops) {
            SCOPED_TRACE(std::string(op.what) + " " + trace(n).toStdString());
            fresh();
            edited(n);
            op.run(n.name);
            const auto now = status();
            EXPECT_EQ(now.value(n.name), op.name);
            EXPECT_EQ(now.value(n.neighbour), op.neighbour);
            EXPECT_EQ(now.size(), int(!op.name.isEmpty()) + 1) << now.keys().join(", ").toStdString();
        }
}

TEST_F(LiteralPaths, UnstageAndCleanTouchOnlyTheNamedFile) {
    for (const testgit::HostileName &n : testgit::hostileNames()) {
        SCOPED_TRACE(trace(n).toStdString());
        fresh();
        edited(n);
        repo.run({"add", "-A"});
        await(actions.unstage(n.name));
        auto now = status();
        EXPECT_EQ(now.value(n.name), " M");
        EXPECT_EQ(now.value(n.neighbour), "M ");

        // Clean removes the one ticked untracked entry; the neighbour, also untracked, stays.
        repo.run({"reset", "-q", "--hard"});
        repo.run({"--literal-pathspecs", "rm", "-q", "--cached", "--", n.name, n.neighbour});
        repo.run({"commit", "-q", "-m", "untrack both"});
        dialogs.untracked = [name = n.name](const QStringList &) { return std::optional<QStringList>(QStringList{name}); };
        await(ops.cleanUntracked());
        EXPECT_TRUE(dialogs.untrackedSeen.contains(n.name)) << dialogs.untrackedSeen.join(", ").toStdString();
        EXPECT_FALSE(QFile::exists(repo.file(n.name)));
        EXPECT_TRUE(QFile::exists(repo.file(n.neighbour)));
    }
}

// ---- HTTP with a password ----

class GitHttp : public GitRemote {
protected:
    // A new bare repository on the server; its address without credentials.
    QString serverRepo(const testenv::Server &s) {
        const QString name = QString("r%1.git").arg(QDateTime::currentMSecsSinceEpoch());
        testgit::gitOk(s.extra, {"init", "-q", "--bare", "--shared=0777", name});
        return QStringLiteral("http://%1:%2/git/%3").arg(s.host).arg(s.port).arg(name);
    }
};

TEST_F(GitHttp, OneLoginThenTheRetriedResult) {
    WF_REQUIRE_SERVER(s, "apache_git");
    const QString globalConfig = qEnvironmentVariable("GIT_CONFIG_GLOBAL");
    const QByteArray configBefore = readAll(globalConfig);
    Repo work;
    withOrigin(work, serverRepo(s));
    open(work);
    struct Case {
        QString user, pass;
        bool ok;
    } cases[] = {{s.user, "wrong", false}, {"nobody", s.password, false}, {s.user, s.password, true}};
    for (const Case &c : cases) {
        view.messages.clear();
        dialogs.credsShown = 0;
        dialogs.creds = [c](const QString &) { return std::optional(std::make_pair(c.user, c.pass)); };
        await(ops.push(), 60000);
        EXPECT_EQ(dialogs.credsShown, 1) << (c.user).toStdString();
        EXPECT_EQ(dialogs.hostLine, s.host);
        ASSERT_EQ(view.messages.size(), 1);
        if (c.ok)
            EXPECT_EQ(view.messages[0], "Push done ✓");
        else
            EXPECT_TRUE(view.messages[0].startsWith("Push failed: ")) << (view.messages[0]).toStdString();
        for (const QString &m : view.messages) EXPECT_FALSE(m.contains(c.pass)) << (m).toStdString();
        EXPECT_TRUE(leftovers(temp.path(), "gitgui_").isEmpty());
    }
    EXPECT_EQ(readAll(globalConfig), configBefore);

    // Cancel: a reload and no message (the login that worked is forgotten first, else it is used).
    ops.forgetLogins();
    view.messages.clear();
    dialogs.creds = nullptr;
    const int reloads = state.loadCounts().commits;
    await(ops.fetch(), 60000);
    EXPECT_TRUE(view.messages.isEmpty());
    EXPECT_EQ(state.loadCounts().commits, reloads + 1);

    // git that cannot start for the retry: the folder goes all the same.
    view.errors.clear();
    dialogs.creds = [this, &s](const QString &) {
        state.gitBin = temp.filePath("no-such-git");
        return std::optional(std::make_pair(s.user, s.password));
    };
    await(ops.fetch(), 60000);
    EXPECT_TRUE(leftovers(temp.path(), "gitgui_").isEmpty());
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].startsWith("Fetch failed: ")) << (view.errors[0]).toStdString();
}

// The user's own helper ("store" here) never sees the typed login, and one session asks once.
TEST_F(GitHttp, ATypedLoginStaysOutOfTheUsersHelperAndIsAskedOnce) {
    WF_REQUIRE_SERVER(s, "apache_git");
    Repo work;
    withOrigin(work, serverRepo(s));
    const QString stored = temp.filePath("stored-credentials");
    work.run({"config", "credential.helper", "store --file=" + stored});
    open(work);
    dialogs.creds = [&s](const QString &) { return std::optional(std::make_pair(s.user, s.password)); };
    for (const auto &[label, run] : {std::pair<QString, std::function<QFuture<void>()>>{"Push", [&] { return ops.push(); }},
                                     {"Pull", [&] { return ops.pull(); }},
                                     {"Fetch", [&] { return ops.fetch(); }}}) {
        view.messages.clear();
        await(run(), 60000);
        EXPECT_EQ(view.messages, QStringList({label + " done ✓"}));
    }
    EXPECT_EQ(dialogs.credsShown, 1);
    EXPECT_FALSE(readAll(stored).contains(s.password.toUtf8())) << readAll(stored).toStdString();
    EXPECT_TRUE(leftovers(temp.path(), "gitgui_").isEmpty());

    // Another session (a new screen) asks again.
    GitRemoteOps again{state, &prompts, &dialogs};
    await(again.fetch(), 60000);
    EXPECT_EQ(dialogs.credsShown, 2);
}

TEST_F(GitHttp, CloneAsksOnceAndOpensTheFolder) {
    WF_REQUIRE_SERVER(s, "apache_git");
    const QString url = serverRepo(s);
    Repo seed;
    seed.commitAll("seed");
    seed.run({"push", "-q", QString(url).replace("http://", "http://" + s.user + ":" + s.password + "@"), "main"});
    QTemporaryDir dest;
    prompts.answers = {url};
    prompts.folder = QFileInfo(dest.path()).canonicalFilePath();
    dialogs.creds = [&s](const QString &) { return std::optional(std::make_pair(s.user, s.password)); };
    await(actions.cloneRepo(), 60000);
    EXPECT_EQ(dialogs.credsShown, 1);
    EXPECT_EQ(state.repoPath, *prompts.folder + "/" + url.section('/', -1).chopped(4)) << (view.messages.join("; ")).toStdString();
    EXPECT_TRUE(leftovers(temp.path(), "gitgui_").isEmpty());
}

} // namespace

} // namespace git_remote_ops_test
