#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>

#include "core/l10n/app_strings.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_history_actions.h"
#include "domain/services/git/git_remote_ops.h"
#include "domain/services/git/git_screen_actions.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace git_history_actions_test {

namespace {

using testawait::await;
using testgit::Repo;
using testgit::writtenAnswer;
namespace H = GitHistoryRules;

struct Question {
    QString title, body, button;
    bool danger = false;
};

struct View : GitClientView {
    QStringList messages, errors;
    QList<Question> questions;
    std::deque<std::optional<bool>> answers; // yes once they run out
    bool shown = true;
    bool isShown() const override { return shown; }
    void snack(const QString &text, bool error) override {
        messages << text;
        if (error) errors << text;
    }
    QFuture<std::optional<bool>> confirm(const QString &title, const QString &body, const QString &button, bool danger) override {
        questions << Question{title, body, button, danger};
        if (answers.empty()) return async::ready(std::optional<bool>(true));
        auto a = answers.front();
        answers.pop_front();
        return async::ready(a);
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(std::optional<QString>()); }
};

struct Prompts : GitScreenDialogs {
    struct Asked {
        QString title, label, hint;
    };
    QList<Asked> asked;
    std::deque<std::optional<QString>> answers;
    QFuture<std::optional<QString>> promptText(const QString &title, const QString &label, const QString &hint) override {
        asked << Asked{title, label, hint};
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
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(std::optional<QString>()); }
    void plainSnack(const QString &) override {}
};

struct RemoteDialogs : GitRemoteDialogs {
    std::optional<std::pair<QString, QString>> creds;
    int credsShown = 0;
    QFuture<std::optional<std::pair<QString, QString>>> promptCreds(const QString &) override {
        ++credsShown;
        return async::ready(creds);
    }
    QFuture<std::optional<QString>> promptSecret(const QString &, const QString &) override {
        return async::ready(std::optional<QString>());
    }
    QFuture<void> manageRemotes(GitRemoteOps &, const QList<GitRemoteRules::Remote> &) override { return async::ready(); }
    QFuture<std::optional<PushChoice>> pushBranch(const QString &, const QStringList &, const QStringList &) override {
        return async::ready(std::optional<PushChoice>());
    }
    QFuture<std::optional<std::pair<QString, QString>>> pullBranch(const QString &, const QStringList &) override {
        return async::ready(std::optional<std::pair<QString, QString>>());
    }
    QFuture<std::optional<QString>> editGitignore(const QString &, GitWriteText) override {
        return async::ready(std::optional<QString>());
    }
    QFuture<std::optional<QStringList>> pickUntracked(const QStringList &) override {
        return async::ready(std::optional<QStringList>());
    }
    QFuture<std::optional<GitRemoteRules::ReflogEntry>> reflog(const QList<GitRemoteRules::ReflogEntry> &) override {
        return async::ready(std::optional<GitRemoteRules::ReflogEntry>());
    }
    QFuture<std::optional<QList<RebaseItem>>> rebasePlan(const QList<RebaseItem> &) override {
        return async::ready(std::optional<QList<RebaseItem>>());
    }
};

struct Dialogs : GitHistoryDialogs {
    std::optional<QString> message;
    QStringList messagesSeen;
    std::optional<QString> mode;
    QStringList modeTitles;
    std::function<std::optional<QString>(const QList<Commit> &)> pick;
    std::optional<QList<Commit>> historySeen;
    std::optional<BlameView> blameSeen;
    QStringList copied;
    QFuture<std::optional<QString>> commitMessage(const QString &, const QString &text, GitWriteText write) override {
        messagesSeen << text;
        return writtenAnswer(message, write);
    }
    QFuture<std::optional<QString>> pullMode(const QString &title) override {
        modeTitles << title;
        return async::ready(mode);
    }
    QFuture<std::optional<QString>> fileHistory(const QString &, const QList<Commit> &entries) override {
        historySeen = entries;
        return async::ready(pick ? pick(entries) : std::optional<QString>());
    }
    QFuture<void> blame(const BlameView &view) override {
        blameSeen = view;
        return async::ready();
    }
    void copyText(const QString &text) override { copied << text; }
};

// A commit by a named author; its hash.
QString commitAs(const Repo &repo, const QString &author, const QString &message) {
    repo.run({"add", "-A"});
    repo.run({"-c", "user.name=" + author, "-c", "user.email=" + author.left(1).toLower() + "@wrenfold.invalid", "commit", "-q",
              "--allow-empty", "-m", message});
    return repo.head();
}

QByteArray numberedLines(int n, const QByteArray &extra = {}) {
    QByteArray text;
    for (int i = 1; i <= n; ++i) text += "line " + QByteArray::number(i) + (i == 1 ? extra : QByteArray()) + "\n";
    return text;
}

class GitHistory : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        state.tempRoot = temp.path();
        actions.setRemoteOps(&remote);
    }
    void open(const Repo &repo) { await(state.openPath(repo.path), 60000); }
    const Commit &bySubject(const QString &subject) {
        for (const Commit &c : state.commits)
            if (c.subject == subject) return c;
        throw std::runtime_error("no commit " + subject.toStdString());
    }
    QStringList subjects() const {
        QStringList out;
        for (const Commit &c : state.commits) out << c.subject;
        return out;
    }
    QStringList branches(const Repo &repo) {
        return repo.run({"for-each-ref", "--format=%(refname:short)", "refs/heads"}).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir temp;
    View view;
    Prompts prompts;
    RemoteDialogs remoteDialogs;
    Dialogs dialogs;
    GitClientScreenState state{&view};
    GitScreenActions actions{state, &prompts, {[] { return false; }, [] { return AiProviderConfig{AiProviderType::openai}; }}};
    GitRemoteOps remote{state, &prompts, &remoteDialogs};
    GitHistoryActions history{state, actions, remote, &prompts, &dialogs};
};

// ---- the commit menu ----

TEST_F(GitHistory, RewordIsForHeadOnlyAndLeavesWhatIsStaged) {
    Repo repo;
    repo.write("a.txt", "a\n");
    commitAs(repo, "Ada", "one");
    repo.write("a.txt", "b\n");
    commitAs(repo, "Ada", "two\n\nThe body says why.");
    repo.write("staged.txt", "s\n");
    repo.run({"add", "staged.txt"});
    open(repo);

    await(history.runCommitMenu("reword", bySubject("one")));
    EXPECT_EQ(view.errors, QStringList{tr_("gitc_reword_head_only")});
    EXPECT_TRUE(dialogs.messagesSeen.isEmpty());

    const QString before = repo.head();
    for (const std::optional<QString> &answer : {std::optional<QString>(), std::optional<QString>("  \n ")}) {
        dialogs.message = answer;
        await(history.rewordCommit(bySubject("two")));
        EXPECT_EQ(repo.head(), before);
    }
    EXPECT_EQ(dialogs.messagesSeen.last(), "two\n\nThe body says why.");
    dialogs.message = "  Two, said better \n";
    await(history.rewordCommit(bySubject("two")));
    EXPECT_EQ(repo.run({"log", "-1", "--pretty=%B"}).trimmed(), "Two, said better");
    EXPECT_EQ(repo.run({"diff", "--cached", "--name-only"}).trimmed(), "staged.txt");
    EXPECT_FALSE(repo.run({"show", "--name-only", "--pretty=", "HEAD"}).contains("staged.txt"));
}

TEST_F(GitHistory, ResetsAskAsTheirModeSays) {
    Repo repo;
    repo.write("a.txt", "1\n");
    const QString first = commitAs(repo, "Ada", "one");
    repo.write("a.txt", "2\n");
    commitAs(repo, "Ada", "two");
    open(repo);
    const struct {
        QString value, mode, title;
        bool danger;
    } cases[] = {{"reset_soft", "--soft", "Reset soft", false},
                 {"reset_mixed", "--mixed", "Reset mixed", false},
                 {"reset_hard", "--hard", "Reset hard", true}};
    for (const auto &c : cases) {
        view.questions.clear();
        view.answers = {false};
        await(history.runCommitMenu(c.value, bySubject("one")));
        ASSERT_EQ(view.questions.size(), 1) << c.value.toStdString();
        EXPECT_EQ(view.questions[0].title, c.title);
        EXPECT_EQ(view.questions[0].body, H::resetBody(first, c.mode, "main"));
        EXPECT_EQ(view.questions[0].body.contains(tr_("gitc_hard_reset_warn")), c.danger);
        EXPECT_EQ(view.questions[0].button, "Reset");
        EXPECT_EQ(view.questions[0].danger, c.danger);
    }
    EXPECT_EQ(bySubject("two").hash, repo.head());
    await(history.runCommitMenu("reset_soft", bySubject("one")));
    EXPECT_EQ(repo.head(), first);
    EXPECT_EQ(repo.run({"diff", "--cached", "--name-only"}).trimmed(), "a.txt");
}

TEST_F(GitHistory, BranchAndTagPromptsRunOnlyATrimmedName) {
    Repo repo;
    const QString first = commitAs(repo, "Ada", "one");
    commitAs(repo, "Ada", "two");
    open(repo);
    const Commit one = bySubject("one");
    prompts.answers = {std::nullopt, QString(""), QString("   ")};
    for (int i = 0; i < 3; ++i) await(history.runCommitMenu("branch", one));
    prompts.answers = {std::nullopt, QString("  ")};
    for (int i = 0; i < 2; ++i) await(history.runCommitMenu("tag", one));
    EXPECT_EQ(branches(repo), QStringList{"main"});
    EXPECT_TRUE(repo.run({"tag"}).trimmed().isEmpty());
    EXPECT_TRUE(view.messages.isEmpty());
    ASSERT_EQ(prompts.asked.size(), 5);
    EXPECT_EQ(prompts.asked[0].title, tr_("gitc_new_branch_title"));
    EXPECT_EQ(prompts.asked[0].label, tr_("gitc_branch_name"));
    EXPECT_EQ(prompts.asked[0].hint, "feature/awesome");
    EXPECT_EQ(prompts.asked[3].title, tr_("gitc_new_tag_title"));
    EXPECT_EQ(prompts.asked[3].hint, "v1.0.0");

    // A typed name is a name, never an option.
    prompts.answers = {QString("-D"), QString(" feature/x "), QString("--force")};
    await(history.createBranchHere(one.hash));
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].startsWith("Create branch " + tr_("gitc_failed") + ": ")) << view.errors[0].toStdString();
    EXPECT_TRUE(view.errors[0].contains("-D")) << view.errors[0].toStdString();
    await(history.createBranchHere(one.hash));
    await(history.tagCommit(one.hash));
    EXPECT_EQ(branches(repo), QStringList({"feature/x", "main"}));
    EXPECT_EQ(repo.run({"rev-parse", "feature/x"}).trimmed(), first);
    EXPECT_EQ(repo.run({"rev-parse", "--abbrev-ref", "HEAD"}).trimmed(), "main");
    EXPECT_TRUE(repo.run({"tag"}).trimmed().isEmpty());
    EXPECT_EQ(view.errors.size(), 2);

    prompts.answers = {QString(" v2 ")};
    await(history.tagCommit(one.hash));
    EXPECT_EQ(repo.run({"tag", "--points-at", first}).trimmed(), "v2");
    EXPECT_EQ(repo.run({"cat-file", "-t", "v2"}).trimmed(), "commit"); // lightweight
}

TEST_F(GitHistory, CopyHashAndMessage) {
    Repo repo;
    commitAs(repo, "Ada", "Subject line\n\nBody one.\nBody two.");
    open(repo);
    const Commit c = state.commits.first();
    await(history.runCommitMenu("copy", c));
    await(history.runCommitMenu("copymsg", c));
    ASSERT_EQ(dialogs.copied.size(), 2);
    EXPECT_EQ(dialogs.copied[0], c.hash);
    EXPECT_EQ(dialogs.copied[0].size(), 40);
    EXPECT_EQ(dialogs.copied[1], "Subject line\n\nBody one.\nBody two.");
    EXPECT_EQ(view.messages, QStringList({tr_("gitc_hash_copied"), tr_("gitc_message_copied")}));

    // A git that cannot read the log: the subject is copied.
    const QString wrapper = temp.filePath("git-no-log");
    {
        QFile f(wrapper);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nif [ \"$1\" = log ]; then echo 'fatal: broken' >&2; exit 128; fi\nexec git \"$@\"\n");
    }
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    state.gitBin = wrapper;
    await(history.copyCommitMessage(c));
    EXPECT_EQ(dialogs.copied.last(), "Subject line");
}

TEST_F(GitHistory, CheckoutCherryPickRevertAndAmendFromTheMenu) {
    Repo repo;
    repo.write("base.txt", "base\n");
    commitAs(repo, "Ada", "base");
    repo.run({"checkout", "-q", "-b", "dev"});
    repo.write("dev.txt", "dev\n");
    const QString devCommit = commitAs(repo, "Bo", "dev work");
    repo.run({"checkout", "-q", "main"});
    repo.write("main.txt", "main\n");
    commitAs(repo, "Ada", "main work");
    open(repo);

    await(history.runCommitMenu("cherry", bySubject("dev work")));
    ASSERT_EQ(view.questions.size(), 1);
    EXPECT_EQ(view.questions[0].title, "Cherry-pick");
    EXPECT_EQ(view.questions[0].body, H::cherryPickBody(devCommit, "main"));
    EXPECT_EQ(view.questions[0].button, "Cherry-pick");
    EXPECT_FALSE(view.questions[0].danger);
    EXPECT_TRUE(QFileInfo::exists(repo.file("dev.txt")));

    // Revert asks nothing.
    view.questions.clear();
    await(history.runCommitMenu("revert", bySubject("main work")));
    EXPECT_TRUE(view.questions.isEmpty());
    EXPECT_EQ(repo.run({"log", "-1", "--pretty=%s"}).trimmed(), "Revert \"main work\"");
    EXPECT_FALSE(QFileInfo::exists(repo.file("main.txt")));

    const QString base = bySubject("base").hash;
    await(history.runCommitMenu("checkout", bySubject("base")));
    ASSERT_EQ(view.questions.size(), 1);
    EXPECT_EQ(view.questions[0].title, "Checkout commit");
    EXPECT_EQ(view.questions[0].body, "Checkout commit " + base.left(7) + " (detached HEAD)?");
    EXPECT_TRUE(state.detached);
    EXPECT_EQ(repo.head(), base);
    // Detached: the questions name HEAD.
    view.answers = {false};
    await(history.runCommitMenu("cherry", bySubject("dev work")));
    EXPECT_TRUE(view.questions.last().body.endsWith("`HEAD`?")) << view.questions.last().body.toStdString();

    await(history.runCommitMenu("amend", state.commits.first()));
    EXPECT_TRUE(state.amend);
    EXPECT_EQ(state.selectedCommit, kWipHash);

    // Once the screen is gone a chosen entry runs nothing.
    view.shown = false;
    const int asked = int(view.questions.size());
    await(history.runCommitMenu("reset_hard", bySubject("base")));
    EXPECT_EQ(view.questions.size(), asked);
}

// ---- selection and filter ----

TEST_F(GitHistory, ALaterSelectionKeepsItsOwnFiles) {
    Repo repo;
    repo.write("a.txt", "a\n");
    commitAs(repo, "Ada", "adds a");
    repo.write("b.txt", "b\n");
    repo.write("c.txt", "c\n");
    commitAs(repo, "Ada", "adds b and c");
    open(repo);
    const QString a = bySubject("adds a").hash, bc = bySubject("adds b and c").hash;
    for (int round = 0; round < 5; ++round) {
        auto first = history.selectCommit(a);
        // "—" and 0 while they load; under load git can answer before the call returns.
        if (!first.isFinished()) {
            EXPECT_TRUE(state.commitFiles.isEmpty());
        }
        auto second = history.selectCommit(bc);
        await(first);
        await(second);
        ASSERT_EQ(state.commitFiles.size(), 2);
        EXPECT_EQ(state.commitFiles[0].path, "b.txt");
    }
    EXPECT_FALSE(state.diffTitle);
}

TEST_F(GitHistory, TheBranchFilterShowsOneBranchAndGoesWithTheRepository) {
    Repo repo, other;
    commitAs(repo, "Ada", "base");
    repo.run({"checkout", "-q", "-b", "dev"});
    commitAs(repo, "Bo", "dev only");
    repo.run({"checkout", "-q", "main"});
    commitAs(repo, "Ada", "main only");
    commitAs(other, "Ada", "elsewhere");
    open(repo);
    EXPECT_EQ(subjects().size(), 3);
    await(history.setBranchFilter(QString("dev")));
    EXPECT_EQ(subjects(), QStringList({"dev only", "base"}));
    await(history.setBranchFilter(std::nullopt));
    EXPECT_EQ(subjects().size(), 3);

    await(history.setBranchFilter(QString("dev")));
    open(other);
    EXPECT_FALSE(state.logRef);
    EXPECT_EQ(subjects(), QStringList{"elsewhere"});
    // A filter the repository lacks leaves the history empty.
    await(history.setBranchFilter(QString("dev")));
    EXPECT_TRUE(state.commits.isEmpty());
}

// ---- file history and blame ----

TEST_F(GitHistory, FileHistoryFollowsARename) {
    Repo repo;
    repo.write("old.txt", "one\ntwo\nthree\n");
    commitAs(repo, "Ada Byron", "add old");
    repo.write("old.txt", "one\n2\nthree\n");
    commitAs(repo, "Bo", "edit old");
    repo.run({"mv", "old.txt", "new.txt"});
    commitAs(repo, "Ada Byron", "rename");
    repo.write("loose.txt", "x\n");
    open(repo);

    dialogs.pick = [](const QList<Commit> &entries) { return std::optional<QString>(entries.last().hash); };
    await(history.showFileHistory("new.txt"));
    ASSERT_TRUE(dialogs.historySeen);
    QStringList seen;
    for (const Commit &c : *dialogs.historySeen) seen << c.subject + " / " + c.author;
    EXPECT_EQ(seen, QStringList({"rename / Ada Byron", "edit old / Bo", "add old / Ada Byron"}));
    EXPECT_FALSE(dialogs.historySeen->first().date.isEmpty());
    // The oldest entry: its change of the file under today's name may be none.
    EXPECT_EQ(state.diffTitle, "new.txt");
    EXPECT_EQ(state.diffCommit, dialogs.historySeen->last().hash);
    EXPECT_EQ(state.diffText, tr_("gitc_no_text_change"));

    dialogs.pick = nullptr;
    await(history.showFileHistory("loose.txt"));
    EXPECT_TRUE(dialogs.historySeen->isEmpty());
    state.gitBin = temp.filePath("no-such-git");
    await(history.showFileHistory("new.txt"));
    EXPECT_TRUE(dialogs.historySeen->isEmpty());
    EXPECT_TRUE(view.messages.isEmpty());
}

TEST_F(GitHistory, BlameOfTwoAuthors) {
    Repo repo;
    repo.write("f.txt", "a\nb\nc\n\n");
    const QString first = commitAs(repo, "Ada Byron", "one");
    repo.write("f.txt", "a\nB\nc\n\n");
    const QString second = commitAs(repo, "Bo", "two");
    open(repo);
    await(history.showBlame("f.txt"));
    ASSERT_TRUE(dialogs.blameSeen);
    const BlameView &v = *dialogs.blameSeen;
    EXPECT_EQ(v.subtitle, "f.txt");
    EXPECT_TRUE(v.error.isEmpty());
    ASSERT_EQ(v.lines.size(), 4);
    EXPECT_EQ(v.lines[0], (BlameLine{first, "Ada Byron", v.lines[0].authorTime, "a"}));
    EXPECT_EQ(v.lines[1].hash, second);
    EXPECT_EQ(v.lines[1].author, "Bo");
    EXPECT_EQ(v.lines[3].content, "");
    EXPECT_GT(v.lines[0].authorTime, 0);
    QList<bool> starts;
    for (int i = 0; i < 4; ++i) starts << H::startsBlock(v.lines, i);
    EXPECT_EQ(starts, QList<bool>({true, true, true, false}));
}

TEST_F(GitHistory, BlameShowsAtMostFourThousandLines) {
    Repo repo;
    repo.write("big.txt", numberedLines(4001));
    repo.write("exact.txt", numberedLines(4000));
    repo.write("latin1.txt", numberedLines(4001, "\xe9"));
    commitAs(repo, "Ada", "files");
    open(repo);
    const struct {
        QString path, subtitle;
        qsizetype lines;
    } cases[] = {{"big.txt", "big.txt · first 4000 of 4001 lines", 4000},
                 {"exact.txt", "exact.txt", 4000},
                 // Not text to read, yet git blames it: the count is unknown.
                 {"latin1.txt", "latin1.txt · first 4000 of 0 lines", 4000}};
    for (const auto &c : cases) {
        dialogs.blameSeen.reset();
        await(history.showBlame(c.path), 60000);
        ASSERT_TRUE(dialogs.blameSeen) << c.path.toStdString();
        EXPECT_EQ(dialogs.blameSeen->subtitle, c.subtitle);
        EXPECT_EQ(dialogs.blameSeen->lines.size(), c.lines);
        EXPECT_EQ(dialogs.blameSeen->lines.last().content, "line 4000");
    }
}

TEST_F(GitHistory, FilesThatCannotBeBlamedGiveGitsReason) {
    Repo repo;
    repo.write("gone.txt", "x\n");
    commitAs(repo, "Ada", "one");
    QFile::remove(repo.file("gone.txt"));
    commitAs(repo, "Ada", "two");
    repo.write("untracked.txt", "u\n");
    open(repo);
    for (const QString path : {"gone.txt", "untracked.txt", "../outside.txt"}) {
        dialogs.blameSeen.reset();
        await(history.showBlame(path));
        ASSERT_TRUE(dialogs.blameSeen) << path.toStdString();
        EXPECT_TRUE(dialogs.blameSeen->lines.isEmpty());
        EXPECT_TRUE(dialogs.blameSeen->error.startsWith("fatal:")) << dialogs.blameSeen->error.toStdString();
    }
    EXPECT_TRUE(view.messages.isEmpty());
}

// ---- sidebar ----

class GitSidebarActions : public GitHistory {
protected:
    // A bare origin holding main and feature/x, and a work clone of it.
    void cloneWithFeature() {
        Repo seed;
        seed.write("a.txt", "a\n");
        commitAs(seed, "Ada", "base");
        seed.run({"checkout", "-q", "-b", "feature/x"});
        seed.write("x.txt", "x\n");
        featureTip = commitAs(seed, "Bo", "feature work");
        seed.run({"push", "-q", "file://" + bare.path, "main", "feature/x"});
        work.run({"clone", "-q", "file://" + bare.path, "."});
    }
    Repo bare{true, true};
    Repo work{false};
    QString featureTip;
};

TEST_F(GitSidebarActions, ARemoteBranchIsCheckedOutTrackingIt) {
    cloneWithFeature();
    open(work);
    ASSERT_TRUE(state.remoteBranches.contains(GitRef{"origin/feature/x", RefKind::remote, false}));
    await(history.runRemoteMenu("checkout", "origin/feature/x"));
    EXPECT_TRUE(view.questions.isEmpty());
    EXPECT_EQ(state.currentBranch, "feature/x");
    EXPECT_EQ(work.run({"rev-parse", "--abbrev-ref", "feature/x@{upstream}"}).trimmed(), "origin/feature/x");
    EXPECT_EQ(work.head(), featureTip);

    // Over an identical local branch: no question either.
    work.run({"checkout", "-q", "main"});
    open(work);
    await(history.checkout("origin/feature/x", true));
    EXPECT_TRUE(view.questions.isEmpty());
    EXPECT_EQ(state.currentBranch, "feature/x");
}

TEST_F(GitSidebarActions, OverADivergedLocalBranchItAsksFirst) {
    cloneWithFeature();
    work.run({"checkout", "-q", "-b", "feature/x", "origin/feature/x"});
    work.write("mine.txt", "1\n");
    commitAs(work, "Ada", "mine one");
    work.write("mine.txt", "2\n");
    const QString mine = commitAs(work, "Ada", "mine two");
    work.run({"checkout", "-q", "main"});
    open(work);

    view.answers = {false};
    await(history.checkout("origin/feature/x", true));
    ASSERT_EQ(view.questions.size(), 1);
    EXPECT_TRUE(view.questions[0].danger);
    EXPECT_EQ(view.questions[0].body, H::resetLocalBody("feature/x", "origin/feature/x", 2));
    EXPECT_EQ(work.run({"rev-parse", "feature/x"}).trimmed(), mine);
    EXPECT_EQ(state.currentBranch, "main");

    await(history.checkout("origin/feature/x", true));
    EXPECT_EQ(state.currentBranch, "feature/x");
    EXPECT_EQ(work.head(), featureTip);
}

TEST_F(GitSidebarActions, LocalAndTagCheckoutsNeverTouchFiles) {
    Repo repo;
    repo.write("dev", "tracked file named like a branch\n");
    commitAs(repo, "Ada", "one");
    repo.run({"tag", "v1"});
    repo.run({"branch", "v1"}); // a branch of the tag's name
    repo.write("dev", "edited\n");
    open(repo);
    // "dev" is no branch (another program deleted it, say): git's message, the file keeps its edit.
    await(history.checkout("dev"));
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].startsWith("Checkout " + tr_("gitc_failed"))) << view.errors[0].toStdString();
    EXPECT_EQ(repo.read("dev"), "edited\n");
    await(history.checkoutTag("v1"));
    EXPECT_TRUE(state.detached);
}

TEST_F(GitSidebarActions, DeletingAnUnmergedBranchAsksTwice) {
    Repo repo;
    commitAs(repo, "Ada", "base");
    repo.run({"branch", "done"});
    repo.run({"checkout", "-q", "-b", "dev"});
    commitAs(repo, "Bo", "unmerged");
    repo.run({"checkout", "-q", "main"});
    open(repo);

    view.answers = {false};
    await(history.runBranchMenu("delete", "dev"));
    ASSERT_EQ(view.questions.size(), 1);
    EXPECT_EQ(view.questions[0].title, tr_("gitc_delete_branch_title"));
    EXPECT_EQ(view.questions[0].button, tr_("gitc_delete"));
    EXPECT_TRUE(view.questions[0].danger);

    view.questions.clear();
    view.answers = {true, false};
    const int reloads = state.loadCounts().commits;
    await(history.deleteBranch("dev"));
    ASSERT_EQ(view.questions.size(), 2);
    EXPECT_EQ(view.questions[1].title, "Force delete");
    EXPECT_EQ(view.questions[1].body, H::forceDeleteBody("dev"));
    EXPECT_EQ(view.questions[1].button, "Force delete");
    EXPECT_TRUE(view.questions[1].danger);
    EXPECT_TRUE(branches(repo).contains("dev"));
    EXPECT_EQ(state.loadCounts().commits, reloads);

    view.answers = {true, true};
    await(history.deleteBranch("dev"));
    EXPECT_FALSE(branches(repo).contains("dev"));
    // A merged one goes at the first answer, with a reload and no message.
    view.questions.clear();
    view.messages.clear();
    const int before = state.loadCounts().commits;
    await(history.deleteBranch("done"));
    EXPECT_EQ(view.questions.size(), 1);
    EXPECT_EQ(branches(repo), QStringList{"main"});
    EXPECT_EQ(state.loadCounts().commits, before + 1);
    EXPECT_TRUE(view.messages.isEmpty());
    // One that is already gone: no message, a reload.
    await(history.deleteBranch("done"));
    EXPECT_TRUE(view.messages.isEmpty());
    EXPECT_EQ(state.loadCounts().commits, before + 2);
}

TEST_F(GitSidebarActions, MergeRebaseAndRename) {
    Repo repo;
    repo.write("a.txt", "a\n");
    commitAs(repo, "Ada", "base");
    repo.run({"checkout", "-q", "-b", "dev"});
    repo.write("dev.txt", "d\n");
    commitAs(repo, "Bo", "dev work");
    repo.run({"checkout", "-q", "-b", "topic", "main"});
    repo.write("topic.txt", "t\n");
    commitAs(repo, "Ada", "topic work");
    repo.run({"checkout", "-q", "main"});
    repo.write("main.txt", "m\n");
    commitAs(repo, "Ada", "main work");
    open(repo);

    await(history.runBranchMenu("merge", "dev"));
    ASSERT_EQ(view.questions.size(), 1);
    EXPECT_EQ(view.questions[0].title, "Merge");
    EXPECT_EQ(view.questions[0].body, H::mergeBody("dev", "main"));
    EXPECT_FALSE(view.questions[0].danger);
    EXPECT_TRUE(QFileInfo::exists(repo.file("dev.txt")));

    await(history.runBranchMenu("rebase", "topic"));
    EXPECT_EQ(view.questions[1].body, H::rebaseBody("topic", "main"));
    EXPECT_EQ(repo.run({"merge-base", "main", "topic"}).trimmed(), repo.run({"rev-parse", "topic"}).trimmed());

    prompts.answers = {std::nullopt, QString("  "), QString("-D"), QString("  dev2  ")};
    for (int i = 0; i < 4; ++i) await(history.runBranchMenu("rename", "dev"));
    EXPECT_EQ(prompts.asked[0].title, "Rename branch");
    EXPECT_EQ(prompts.asked[0].label, tr_("gitc_new_name"));
    EXPECT_EQ(prompts.asked[0].hint, "dev");
    ASSERT_EQ(view.errors.size(), 1);
    EXPECT_TRUE(view.errors[0].startsWith("Rename " + tr_("gitc_failed"))) << view.errors[0].toStdString();
    EXPECT_EQ(branches(repo), QStringList({"dev2", "main", "topic"}));
}

// Branch names git would take for options are branches to checkout, merge and delete.
TEST_F(GitSidebarActions, BranchesNamedLikeOptionsAreBranches) {
    for (const QString name : {"-x", "-f", "--merged", "-D"}) {
        SCOPED_TRACE(name.toStdString());
        Repo repo;
        repo.write("a.txt", "a\n");
        commitAs(repo, "Ada", "base");
        repo.run({"checkout", "-q", "-b", "tmp"});
        repo.write("b.txt", "b\n");
        const QString tip = commitAs(repo, "Bo", "side work");
        repo.run({"update-ref", "refs/heads/" + name, tip});
        repo.run({"checkout", "-q", "main"});
        repo.run({"branch", "-q", "-D", "tmp"});
        open(repo);
        view.errors.clear();

        await(history.checkout(name));
        EXPECT_EQ(state.currentBranch, name);
        EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("; ").toStdString();
        repo.run({"checkout", "-q", "main"});
        await(state.reload());

        await(history.mergeInto(name));
        EXPECT_EQ(repo.tryRun({"merge-base", "--is-ancestor", tip, "main"}).exitCode, 0);
        await(history.deleteBranch(name));
        EXPECT_FALSE(branches(repo).contains(name)) << branches(repo).join(", ").toStdString();
        EXPECT_TRUE(branches(repo).contains("main"));
        EXPECT_TRUE(view.errors.isEmpty()) << view.errors.join("; ").toStdString();
    }
}

TEST_F(GitSidebarActions, StashesGoByPosition) {
    Repo repo;
    repo.write("s.txt", "base\n");
    commitAs(repo, "Ada", "base");
    for (const char *text : {"first\n", "second\n", "third\n"}) {
        repo.write("s.txt", text);
        repo.run({"stash", "push", "-q", "-m", QString(text).trimmed()});
    }
    open(repo);
    ASSERT_EQ(state.stashes.size(), 3);
    EXPECT_TRUE(state.stashes[2].contains("first"));

    await(history.runStashMenu("apply", 2));
    EXPECT_EQ(repo.read("s.txt"), "first\n");
    EXPECT_EQ(state.stashes.size(), 3);
    EXPECT_TRUE(view.questions.isEmpty());
    repo.run({"checkout", "--", "s.txt"});

    view.answers = {false};
    await(history.runStashMenu("drop", 1));
    ASSERT_EQ(view.questions.size(), 1);
    EXPECT_EQ(view.questions[0].title, "Drop stash");
    EXPECT_EQ(view.questions[0].body, H::stashDropBody(1));
    EXPECT_EQ(view.questions[0].button, "Drop");
    EXPECT_TRUE(view.questions[0].danger);
    EXPECT_EQ(state.stashes.size(), 3);
    await(history.stashDrop(1));
    ASSERT_EQ(state.stashes.size(), 2);
    EXPECT_FALSE(state.stashes.join('|').contains("second"));

    await(history.runStashMenu("pop", 0));
    EXPECT_EQ(repo.read("s.txt"), "third\n");
    EXPECT_EQ(state.stashes.size(), 1);
}

TEST_F(GitSidebarActions, PullIntoTheCheckedOutBranchInEachMode) {
    const struct {
        QString mode;
        bool localCommit, ok;
    } cases[] = {{"merge", true, true}, {"rebase", true, true}, {"ff", false, true}, {"ff", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode.toStdString() + (c.localCommit ? " diverged" : ""));
        Repo origin(true, true), seed, mine(false);
        seed.write("a.txt", "a\n");
        commitAs(seed, "Ada", "base");
        seed.run({"push", "-q", "file://" + origin.path, "main", "main:feature/x"});
        mine.run({"clone", "-q", "file://" + origin.path, "."});
        seed.run({"checkout", "-q", "-b", "feature/x"});
        seed.write("x.txt", "x\n");
        const QString theirs = commitAs(seed, "Bo", "their work");
        seed.run({"push", "-q", "file://" + origin.path, "feature/x"});
        mine.run({"fetch", "-q"});
        QString local;
        if (c.localCommit) {
            mine.write("m.txt", "m\n");
            local = commitAs(mine, "Ada", "my work");
        }
        view.messages.clear();
        view.errors.clear();
        dialogs.modeTitles.clear();
        dialogs.mode = c.mode;
        open(mine);
        await(history.runRemoteMenu("pull", "origin/feature/x"), 60000);
        EXPECT_EQ(dialogs.modeTitles, QStringList{H::pullIntoTitle("main")});
        ASSERT_EQ(view.messages.size(), 1);
        const QString label = "Pull origin/feature/x";
        EXPECT_TRUE(view.messages[0].startsWith(label + " " + (c.ok ? tr_("gitc_done") : tr_("gitc_failed"))))
            << view.messages[0].toStdString();
        const QStringList parents = mine.run({"log", "-1", "--pretty=%P"}).trimmed().split(' ');
        if (!c.ok)
            EXPECT_EQ(mine.head(), local);
        else if (c.mode == "merge")
            EXPECT_EQ(parents, QStringList({local, theirs}));
        else if (c.mode == "rebase")
            EXPECT_EQ(parents, QStringList{theirs});
        else
            EXPECT_EQ(mine.head(), theirs);
    }
}

TEST_F(GitSidebarActions, PullIntoIsRefusedWithoutABranchOrARemotePart) {
    cloneWithFeature();
    open(work);
    dialogs.mode = "merge";
    await(history.pullRemoteInto("feature"));
    await(history.pullRemoteInto("/feature"));
    EXPECT_EQ(view.errors, QStringList({"Invalid remote branch: feature", "Invalid remote branch: /feature"}));
    dialogs.mode.reset();
    await(history.pullRemoteInto("origin/feature/x"));
    EXPECT_EQ(dialogs.modeTitles.size(), 1);
    EXPECT_EQ(view.messages.size(), 2); // dismissed: nothing ran

    work.run({"checkout", "-q", "--detach"});
    open(work);
    view.errors.clear();
    await(history.pullRemoteInto("origin/feature/x"));
    EXPECT_EQ(view.errors, QStringList{tr_("gitc_checkout_branch_first")});
    EXPECT_EQ(dialogs.modeTitles.size(), 1);
}

TEST_F(GitSidebarActions, PullIntoOverHttpAsksForTheLoginOnce) {
    WF_REQUIRE_SERVER(s, "apache_git");
    const QString name = QString("pull%1.git").arg(QDateTime::currentMSecsSinceEpoch());
    testgit::gitOk(s.extra, {"init", "-q", "--bare", "--shared=0777", name});
    const QString url = QStringLiteral("http://%1:%2/git/%3").arg(s.host).arg(s.port).arg(name);
    const QString withLogin = QString(url).replace("http://", "http://" + s.user + ":" + s.password + "@");
    Repo seed, mine(false);
    commitAs(seed, "Ada", "base");
    seed.run({"push", "-q", withLogin, "main"});
    mine.run({"clone", "-q", withLogin, "."});
    mine.run({"remote", "set-url", "origin", url});
    commitAs(seed, "Bo", "theirs");
    seed.run({"push", "-q", withLogin, "main"});
    mine.run({"-c", "credential.helper=", "fetch", "-q", withLogin, "+main:refs/remotes/origin/main"});
    open(mine);
    remoteDialogs.creds = std::make_pair(s.user, s.password);
    dialogs.mode = "ff";
    await(history.pullRemoteInto("origin/main"), 60000);
    EXPECT_EQ(remoteDialogs.credsShown, 1);
    EXPECT_EQ(view.messages, QStringList{"Pull origin/main " + tr_("gitc_done") + " ✓"});
    EXPECT_EQ(mine.head(), seed.head());
}

} // namespace

} // namespace git_history_actions_test
