#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTemporaryDir>

#include "core/l10n/app_strings.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_conflict.h"
#include "domain/services/git/git_screen_actions.h"
#include "support/ai_loopback.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace git_screen_actions_test {

namespace {

using testawait::await;
using testgit::Repo;
using testgit::writtenAnswer;

struct View : GitClientView {
    QStringList messages;
    std::optional<bool> answer = true;
    int questions = 0;
    bool isShown() const override { return true; }
    void snack(const QString &text, bool) override { messages << text; }
    QFuture<std::optional<bool>> confirm(const QString &, const QString &, const QString &, bool) override {
        ++questions;
        return async::ready(answer);
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(std::optional<QString>()); }
};

// The screen's dialogs, answered as a test says.
struct Dialogs : GitScreenDialogs {
    std::optional<QString> prompt;
    std::optional<QString> folder;
    std::function<std::optional<QString>(const QString &)> resolver;
    std::optional<GitRules::CompareStart> compareSeen;
    int compareDialogs = 0;
    QStringList plain;
    QFuture<std::optional<QString>> promptText(const QString &, const QString &, const QString &) override {
        return async::ready(prompt);
    }
    QFuture<std::optional<QString>> resolveConflict(const QString &, const QString &text, GitWriteText write) override {
        return writtenAnswer(resolver ? resolver(text) : std::optional<QString>(), write);
    }
    QFuture<std::optional<GitRules::CompareStart>> compareRefs(const QStringList &, const GitRules::CompareStart &s) override {
        ++compareDialogs;
        compareSeen = s;
        return async::ready(std::optional<GitRules::CompareStart>());
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(folder); }
    void plainSnack(const QString &text) override { plain << text; }
};

class GitActions : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        state.tempRoot = temp.path();
    }
    void open(const Repo &repo) { await(state.openPath(repo.path)); }
    // A repository whose merge of "dev" into main stopped on a conflict in c.txt.
    void conflicted(Repo &repo, const QByteArray &ours = "ours\n", const QByteArray &theirs = "theirs\n") {
        repo.write("c.txt", "base\n");
        repo.commitAll("base");
        repo.run({"checkout", "-q", "-b", "dev"});
        repo.write("c.txt", theirs);
        repo.commitAll("theirs");
        repo.run({"checkout", "-q", "main"});
        repo.write("c.txt", ours);
        repo.commitAll("ours");
        repo.tryRun({"merge", "dev"});
        open(repo);
    }

    QTemporaryDir temp;
    View view;
    Dialogs dialogs;
    bool hasKey = true;
    AiProviderConfig ai{AiProviderType::openai};
    GitClientScreenState state{&view};
    GitScreenActions actions{state, &dialogs, {[this] { return hasKey; }, [this] { return ai; }}};
};

// ---- projects ----

TEST_F(GitActions, SwitchingToManualKeepsTheOrderSeenAndRemovalKeepsWhatItShould) {
    state.recent = {"/p/a", "/p/b", "/p/c"};
    state.lastOpened = {{"/p/c", 3}, {"/p/b", 2}, {"/p/a", 1}};
    state.openCounts = {{"/p/a", 4}};
    state.projectSort = "recent";
    state.projectFilter = "p";
    actions.setProjectSort("manual");
    EXPECT_EQ(state.recent, QStringList({"/p/c", "/p/b", "/p/a"}));
    EXPECT_TRUE(state.projectFilter.isEmpty());
    actions.reorderProject(0, 3);
    EXPECT_EQ(state.recent, QStringList({"/p/b", "/p/a", "/p/c"}));

    actions.removeRecentOnly("/p/a");
    EXPECT_EQ(state.openCounts.value("/p/a"), 4);
    state.recent << "/p/a";
    actions.removeProject("/p/a");
    EXPECT_FALSE(state.openCounts.contains("/p/a"));
    EXPECT_FALSE(state.recent.contains("/p/a"));
}

TEST_F(GitActions, RemovingTheOpenRepositoryKeepsItOpen) {
    Repo repo;
    repo.commitAll("one");
    open(repo);
    actions.removeProject(repo.path);
    EXPECT_EQ(state.repoPath, repo.path);
    EXPECT_TRUE(state.recent.isEmpty());
}

// ---- clone ----

TEST_F(GitActions, CloneOpensTheFolderGitMade) {
    Repo source;
    source.write("f.txt", "x\n");
    source.commitAll("one");
    QTemporaryDir remotes;
    testgit::gitOk(remotes.path(), {"clone", "-q", "--bare", source.path, "tool.git"});
    testgit::gitOk(remotes.path(), {"clone", "-q", source.path, "tool"});
    const QString base = QFileInfo(remotes.path()).canonicalFilePath();
    // git's own daemon on loopback, serving the folder.
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QProcess daemon;
    testgit::startGitDaemon(daemon, {"--reuseaddr", "--listen=127.0.0.1", QString("--port=%1").arg(port), "--export-all",
                         "--base-path=" + base, base});
    ASSERT_TRUE(daemon.waitForStarted(10000));
    const bool listening = QTest::qWaitFor(
        [&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
        },
        10000);
    ASSERT_TRUE(listening);
    const QString daemonUrl = QString("git://127.0.0.1:%1/tool.git").arg(port);
    for (const QString &url : {daemonUrl, "file://" + base + "/tool.git", base + "/tool", "file://" + base + "/tool/"}) {
        QTemporaryDir dest;
        dialogs.prompt = "  " + url + "  ";
        dialogs.folder = QFileInfo(dest.path()).canonicalFilePath();
        view.messages.clear();
        await(actions.cloneRepo());
        EXPECT_EQ(state.repoPath, *dialogs.folder + "/tool") << url.toStdString() << view.messages.join("; ").toStdString();
        EXPECT_TRUE(QFile::exists(*dialogs.folder + "/tool/f.txt")) << url.toStdString();
        EXPECT_FALSE(state.busy);
    }
    daemon.terminate();
    if (!daemon.waitForFinished(5000)) daemon.kill();
    daemon.waitForFinished(5000);
}

TEST_F(GitActions, RefusedClonesLeaveNoFolder) {
    const struct {
        const char *url;
        const char *message;
    } cases[] = {
        {"https://example.invalid/..", "Clone failed: no folder name in this address"},
        {"--upload-pack=touch pwned", nullptr},
        {"-x", nullptr},
    };
    for (const auto &c : cases) {
        QTemporaryDir dest;
        dialogs.prompt = c.url;
        dialogs.folder = dest.path();
        view.messages.clear();
        state.repoPath.reset();
        await(actions.cloneRepo());
        ASSERT_EQ(view.messages.size(), 1) << c.url;
        if (c.message)
            EXPECT_EQ(view.messages[0], c.message);
        else
            EXPECT_TRUE(view.messages[0].startsWith("Clone failed: ")) << view.messages[0].toStdString();
        EXPECT_TRUE(QDir(dest.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty()) << c.url;
        EXPECT_FALSE(QFile::exists(QDir::currentPath() + "/pwned"));
        EXPECT_FALSE(state.repoPath.has_value());
    }
    // A blank answer or no folder stops without a word.
    view.messages.clear();
    dialogs.prompt = "   ";
    await(actions.cloneRepo());
    dialogs.prompt = "file:///x/tool.git";
    dialogs.folder.reset();
    await(actions.cloneRepo());
    EXPECT_TRUE(view.messages.isEmpty());
}

// ---- banner ----

TEST_F(GitActions, ContinueFinishesAMergeOnceResolved) {
    Repo repo;
    conflicted(repo);
    EXPECT_EQ(state.currentOp, "merge");
    EXPECT_EQ(state.conflicts().size(), 1);
    repo.write("c.txt", "merged\n");
    await(actions.markResolved("c.txt"));
    EXPECT_TRUE(state.conflicts().isEmpty());
    view.messages.clear();
    await(actions.continueOp());
    EXPECT_EQ(view.messages, QStringList({"Merge done ✓"}));
    EXPECT_TRUE(state.currentOp.isEmpty());
    EXPECT_EQ(repo.run({"log", "-1", "--pretty=%P"}).trimmed().split(' ').size(), 2);
    // Nothing in progress: nothing runs.
    view.messages.clear();
    await(actions.continueOp());
    EXPECT_TRUE(view.messages.isEmpty());
}

TEST_F(GitActions, AbortTriesEveryAbortInOrderUntilOneWorks) {
    Repo repo;
    repo.commitAll("one");
    open(repo);
    const QString log = temp.filePath("calls.log");
    const QString wrapper = temp.filePath("git-wrapper");
    {
        QFile f(wrapper);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec git \"$@\"\n").arg(log).toUtf8());
    }
    QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    state.gitBin = wrapper;
    const auto aborts = [&] {
        QFile f(log);
        QStringList out;
        if (f.open(QIODevice::ReadOnly))
            for (const QString &l : QString::fromUtf8(f.readAll()).split('\n'))
                if (l.endsWith("--abort")) out << l;
        return out;
    };
    view.answer = false;
    await(actions.abortOp());
    EXPECT_TRUE(aborts().isEmpty());
    view.answer = true;
    await(actions.abortOp());
    EXPECT_EQ(aborts(), QStringList({"merge --abort", "rebase --abort", "cherry-pick --abort"}));

    // A real merge stops at its own abort.
    QFile::remove(log);
    Repo merging;
    conflicted(merging);
    state.gitBin = wrapper;
    await(actions.abortOp());
    EXPECT_EQ(aborts(), QStringList({"merge --abort"}));
    EXPECT_TRUE(state.currentOp.isEmpty());
    EXPECT_EQ(merging.read("c.txt"), "ours\n");
}

// ---- staging ----

// An untracked folder goes after the question; one git keeps (it holds an ignored file) stays
// and says why.
TEST_F(GitActions, DiscardingAnUntrackedFolderRemovesItOrSaysWhyNot) {
    Repo repo;
    repo.write(".gitignore", "*.log\n");
    repo.commitAll("first");
    repo.write("build/out/x.txt", "x\n");
    repo.write("build/y.txt", "y\n");
    repo.write("logs/keep.log", "l\n");
    repo.write("logs/new.txt", "n\n");
    open(repo);
    EXPECT_EQ(state.files, QList<FileStatus>({{"build/", "?", "?"}, {"logs/", "?", "?"}}));

    view.answer = false;
    await(actions.discard(state.files[0]));
    EXPECT_TRUE(QFileInfo::exists(repo.file("build/y.txt")));
    view.answer = true;
    await(actions.discard(state.files[0]));
    EXPECT_FALSE(QFileInfo::exists(repo.file("build")));
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join("; ").toStdString();

    await(actions.discard({"logs/", "?", "?"}));
    EXPECT_FALSE(QFileInfo::exists(repo.file("logs/new.txt")));
    EXPECT_TRUE(QFileInfo::exists(repo.file("logs/keep.log")));
    EXPECT_EQ(view.messages, QStringList({"logs/ " + tr_("gitc_folder_kept")}));
}

TEST_F(GitActions, StageUnstageAndDiscard) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.commitAll("one");
    repo.write("a.txt", "a2\n");
    repo.write("b.txt", "b2\n");
    repo.write("new.txt", "n\n");
    open(repo);
    await(actions.stage("a.txt"));
    EXPECT_EQ(GitRules::stagedFiles(state.files), QList<FileStatus>({{"a.txt", "M", " "}}));
    await(actions.unstage("a.txt"));
    EXPECT_TRUE(GitRules::stagedFiles(state.files).isEmpty());
    await(actions.stageAll());
    EXPECT_EQ(GitRules::stagedFiles(state.files).size(), 3);
    await(actions.unstageAll());
    EXPECT_EQ(GitRules::unstagedFiles(state.files).size(), 3);

    view.answer = false;
    await(actions.discard({"b.txt", " ", "M"}));
    EXPECT_EQ(repo.read("b.txt"), "b2\n");
    view.answer = true;
    await(actions.discard({"b.txt", " ", "M"}));
    EXPECT_EQ(repo.read("b.txt"), "b\n");
    await(actions.discard({"new.txt", "?", "?"}));
    EXPECT_FALSE(QFile::exists(repo.file("new.txt")));
    EXPECT_EQ(state.files, QList<FileStatus>({{"a.txt", " ", "M"}}));
    EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join("; ").toStdString();
}

TEST_F(GitActions, CommitRefusalsAndAmend) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.commitAll("first message\n\nbody line");
    repo.write("a.txt", "b\n");
    open(repo);
    EXPECT_FALSE(actions.canCommit());
    actions.setMessage("   ");
    await(actions.commit());
    EXPECT_EQ(view.messages.last(), "Commit message is empty");
    actions.setMessage("second");
    await(actions.commit());
    EXPECT_EQ(view.messages.last(), "No staged files");

    await(actions.stage("a.txt"));
    EXPECT_TRUE(actions.canCommit());
    await(actions.commit());
    EXPECT_EQ(view.messages.last(), "Commit created ✓");
    EXPECT_TRUE(actions.message().isEmpty());
    EXPECT_EQ(repo.run({"log", "-1", "--pretty=%s"}).trimmed(), "second");

    await(actions.toggleAmend());
    EXPECT_TRUE(state.amend);
    EXPECT_TRUE(actions.canCommit());
    EXPECT_EQ(actions.message(), "second");
    EXPECT_EQ(state.selectedCommit, kWipHash);
    await(actions.toggleAmend());
    EXPECT_FALSE(state.amend);
    EXPECT_TRUE(actions.message().isEmpty());

    await(actions.startAmend());
    actions.setMessage("second, reworded");
    await(actions.commit());
    EXPECT_EQ(repo.run({"log", "-1", "--pretty=%s"}).trimmed(), "second, reworded");
    EXPECT_EQ(repo.run({"rev-list", "--count", "HEAD"}).trimmed(), "2");
    EXPECT_FALSE(state.amend);
}

// ---- AI message ----

TEST_F(GitActions, AiMessageSendsTheDiffOnlyWithAKey) {
    LoopbackHttpServer server(aitest::replyingWith("  feat: add things \n"));
    aitest::AiRoute route(server);
    ai.apiKey = "k";
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.commitAll("one");
    repo.write("only-untracked.txt", "u\n");
    open(repo);

    await(actions.aiCommitMessage());
    EXPECT_EQ(dialogs.plain, QStringList({"No changes to generate a commit message from."}));
    EXPECT_TRUE(server.requests().isEmpty());

    hasKey = false;
    repo.write("a.txt", "changed\n");
    await(actions.aiCommitMessage());
    EXPECT_EQ(dialogs.plain.last(), "Set up your AI API key in Settings → AI Assistant first.");
    EXPECT_TRUE(server.requests().isEmpty());

    hasKey = true;
    await(actions.aiCommitMessage()); // nothing staged: the unstaged diff
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(actions.message(), "feat: add things");
    EXPECT_FALSE(state.aiBusy);
    const Json body = aitest::bodyOf(server.requests()[0]);
    EXPECT_EQ(QString::fromStdString(body["messages"][0]["content"].get<std::string>()), GitRules::aiSystemPrompt());
    const QString user = QString::fromStdString(body["messages"][1]["content"].get<std::string>());
    const QString diff = repo.run({"diff", "--no-color"});
    EXPECT_EQ(user, GitRules::aiUserText(diff));

    // A staged diff wins over the unstaged one, and a long one is cut.
    QString text;
    while (text.size() < 14000) text += "line of text that fills the file\n";
    repo.write("a.txt", text.toUtf8());
    repo.run({"add", "a.txt"});
    const QString staged = repo.run({"diff", "--staged", "--no-color"});
    await(actions.aiCommitMessage());
    const QString sent =
        QString::fromStdString(aitest::bodyOf(server.requests().last())["messages"][1]["content"].get<std::string>());
    EXPECT_EQ(sent, GitRules::aiUserText(staged.left(12000) + "\n… (diff truncated)"));

    server.setHandler([](const HttpExchange &) { return HttpAnswer{500, R"({"error":{"message":"boom"}})"}; });
    actions.setMessage("kept");
    await(actions.aiCommitMessage());
    EXPECT_EQ(actions.message(), "kept");
    EXPECT_TRUE(dialogs.plain.last().startsWith("AI failed: ")) << dialogs.plain.last().toStdString();
    EXPECT_FALSE(state.aiBusy);
}

// ---- conflicts ----

TEST_F(GitActions, ResolvingWritesTheResultAndStagesTheFile) {
    Repo repo;
    conflicted(repo, "ours\nkeep\n", "theirs\nkeep\n");
    QString seen;
    dialogs.resolver = [&](const QString &text) -> std::optional<QString> {
        seen = text;
        const auto segs = GitConflict::parse(text);
        QStringList results;
        for (const ConflictSeg &s : segs)
            if (s.isConflict) results << GitConflict::oursText(s);
        return GitConflict::rebuild(segs, results);
    };
    await(actions.resolveConflict("c.txt"));
    EXPECT_TRUE(seen.contains("<<<<<<<"));
    EXPECT_EQ(repo.read("c.txt"), "ours\nkeep\n");
    EXPECT_TRUE(state.conflicts().isEmpty());
    EXPECT_EQ(view.messages.last(), "Conflict in c.txt resolved ✓");

    // No markers, a missing file, a dialog closed: reported or silent, file untouched.
    view.messages.clear();
    await(actions.resolveConflict("c.txt"));
    await(actions.resolveConflict("missing.txt"));
    EXPECT_EQ(view.messages.size(), 2);
    EXPECT_EQ(view.messages[0], "No conflict markers in this file");
    EXPECT_TRUE(view.messages[1].startsWith("Cannot read file: "));
}

TEST_F(GitActions, UseOursAndTheirsTakeOneSide) {
    for (const bool ours : {true, false}) {
        Repo repo;
        conflicted(repo);
        await(ours ? actions.useOurs("c.txt") : actions.useTheirs("c.txt"));
        EXPECT_EQ(repo.read("c.txt"), ours ? "ours\n" : "theirs\n");
        EXPECT_TRUE(state.conflicts().isEmpty());
    }
}

// A side that deleted the file gives the deletion; a side that kept it gives its bytes (binary
// ones too). The index holds exactly the choice: no entry, or the chosen content at stage 0.
TEST_F(GitActions, UseOursAndTheirsGiveTheChosenSideWhenOneDeletedTheFile) {
    const QByteArray binaryOurs("\x00\x01ours\xff", 7), binaryTheirs("\x00\x02theirs\xfe", 9);
    struct Case {
        const char *what;
        std::optional<QByteArray> ours, theirs; // absent: that side deleted c.txt
        bool pickOurs;
    };
    const Case cases[] = {
        {"ours modified, theirs deleted: ours", QByteArray("ours\n"), std::nullopt, true},
        {"ours modified, theirs deleted: theirs", QByteArray("ours\n"), std::nullopt, false},
        {"ours deleted, theirs modified: ours", std::nullopt, QByteArray("theirs\n"), true},
        {"ours deleted, theirs modified: theirs", std::nullopt, QByteArray("theirs\n"), false},
        {"binary: ours", binaryOurs, binaryTheirs, true},
        {"binary: theirs", binaryOurs, binaryTheirs, false},
    };
    const auto side = [](const Repo &repo, const std::optional<QByteArray> &bytes) {
        if (bytes)
            repo.write("c.txt", *bytes);
        else
            repo.run({"rm", "-q", "c.txt"});
        repo.commitAll("side");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Repo repo;
        repo.write("c.txt", c.ours && c.ours->startsWith('\0') ? QByteArray("\x00base", 5) : QByteArray("base\n"));
        repo.write("keep.txt", "k\n");
        repo.commitAll("base");
        repo.run({"checkout", "-q", "-b", "dev"});
        side(repo, c.theirs);
        repo.run({"checkout", "-q", "main"});
        side(repo, c.ours);
        EXPECT_NE(repo.tryRun({"merge", "dev"}).exitCode, 0);
        open(repo);
        view.messages.clear();
        ASSERT_EQ(state.conflicts().size(), 1);

        await(c.pickOurs ? actions.useOurs("c.txt") : actions.useTheirs("c.txt"));
        const std::optional<QByteArray> &chosen = c.pickOurs ? c.ours : c.theirs;
        EXPECT_TRUE(view.messages.isEmpty()) << view.messages.join("; ").toStdString();
        EXPECT_TRUE(state.conflicts().isEmpty());
        const QString index = repo.run({"ls-files", "-s", "--", "c.txt"});
        if (chosen) {
            EXPECT_EQ(repo.read("c.txt"), *chosen);
            EXPECT_TRUE(index.contains(" 0\tc.txt")) << index.toStdString();
            EXPECT_EQ(repo.run({"rev-parse", ":c.txt"}), repo.run({"hash-object", "c.txt"}));
        } else {
            EXPECT_FALSE(QFile::exists(repo.file("c.txt")));
            EXPECT_EQ(index, "");
        }
        EXPECT_EQ(repo.read("keep.txt"), "k\n");
    }
}

TEST_F(GitActions, AUseSideStepGitRefusesStopsWithGitsMessage) {
    for (const bool ours : {true, false}) {
        Repo repo;
        conflicted(repo);
        QFile lock(repo.file(".git/index.lock"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.close();
        view.messages.clear();
        await(ours ? actions.useOurs("c.txt") : actions.useTheirs("c.txt"));
        ASSERT_EQ(view.messages.size(), 1);
        EXPECT_TRUE(view.messages[0].startsWith((ours ? "Use ours " : "Use theirs ") + tr_("gitc_failed") + ": "));
        EXPECT_TRUE(view.messages[0].contains("index.lock")) << view.messages[0].toStdString();
        EXPECT_EQ(state.conflicts().size(), 1);
        QFile::remove(repo.file(".git/index.lock"));
    }
}

// ---- compare ----

TEST_F(GitActions, CompareNeedsTwoRefsAndStartsOnTheCurrentBranch) {
    Repo repo;
    repo.write("a.txt", "a\n");
    repo.commitAll("one");
    open(repo);
    await(actions.compareDialog());
    EXPECT_EQ(view.messages.last(), "Need at least 2 refs to compare");
    EXPECT_EQ(dialogs.compareDialogs, 0);

    repo.run({"branch", "dev"});
    open(repo);
    await(actions.compareDialog());
    ASSERT_TRUE(dialogs.compareSeen);
    EXPECT_EQ(dialogs.compareSeen->base, "main");
    EXPECT_EQ(dialogs.compareSeen->compare, "dev");

    repo.run({"checkout", "-q", "--detach"});
    open(repo);
    await(actions.compareDialog());
    EXPECT_EQ(dialogs.compareSeen->base, state.localBranches.first().name);

    await(actions.runCompare("main", "main"));
    EXPECT_EQ(state.diffTitle, "main → main");
    EXPECT_EQ(state.diffText, "(no differences)");
    EXPECT_FALSE(state.busy);
    repo.run({"checkout", "-q", "dev"});
    repo.write("a.txt", "dev\n");
    repo.commitAll("dev change");
    await(actions.runCompare("main", "dev"));
    EXPECT_TRUE(state.diffText.contains("+dev"));
}

} // namespace

} // namespace git_screen_actions_test
