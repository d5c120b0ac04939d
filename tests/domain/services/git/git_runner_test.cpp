#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_parse.h"
#include "domain/services/git/git_remote_ops.h"
#include "domain/services/git/git_runner.h"
#include "domain/services/git/git_screen_actions.h"
#include "domain/services/git/git_screen_dialogs.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace git_runner_test {

namespace {

using testawait::await;
using testgit::Repo;

struct View : GitClientView {
    QStringList messages;
    bool isShown() const override { return true; }
    void snack(const QString &text, bool) override { messages << text; }
    QFuture<std::optional<bool>> confirm(const QString &, const QString &, const QString &, bool) override {
        return async::ready(std::optional<bool>(true));
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(std::optional<QString>()); }
};

struct Prompts : GitScreenDialogs {
    QFuture<std::optional<QString>> promptText(const QString &, const QString &, const QString &) override {
        return async::ready(std::optional<QString>());
    }
    QFuture<std::optional<QString>> resolveConflict(const QString &, const QString &) override {
        return async::ready(std::optional<QString>());
    }
    QFuture<std::optional<GitRules::CompareStart>> compareRefs(const QStringList &, const GitRules::CompareStart &) override {
        return async::ready(std::optional<GitRules::CompareStart>());
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(std::optional<QString>()); }
    void plainSnack(const QString &) override {}
};

// Only the clean selection is answered: it ticks the entry named `pick`.
struct CleanDialogs : GitRemoteDialogs {
    QString pick;
    QStringList seen;
    QFuture<std::optional<std::pair<QString, QString>>> promptCreds(const QString &) override { return async::ready(std::optional<std::pair<QString, QString>>()); }
    QFuture<std::optional<QString>> promptSecret(const QString &, const QString &) override { return async::ready(std::optional<QString>()); }
    QFuture<void> manageRemotes(GitRemoteOps &, const QList<GitRemoteRules::Remote> &) override { return async::ready(); }
    QFuture<std::optional<PushChoice>> pushBranch(const QString &, const QStringList &, const QStringList &) override {
        return async::ready(std::optional<PushChoice>());
    }
    QFuture<std::optional<std::pair<QString, QString>>> pullBranch(const QString &, const QStringList &) override {
        return async::ready(std::optional<std::pair<QString, QString>>());
    }
    QFuture<std::optional<QString>> editGitignore(const QString &) override { return async::ready(std::optional<QString>()); }
    QFuture<std::optional<QStringList>> pickUntracked(const QStringList &entries) override {
        seen = entries;
        return async::ready(std::optional<QStringList>(QStringList{pick}));
    }
    QFuture<std::optional<GitRemoteRules::ReflogEntry>> reflog(const QList<GitRemoteRules::ReflogEntry> &) override {
        return async::ready(std::optional<GitRemoteRules::ReflogEntry>());
    }
    QFuture<std::optional<QList<RebaseItem>>> rebasePlan(const QList<RebaseItem> &) override {
        return async::ready(std::optional<QList<RebaseItem>>());
    }
};

class LiteralPaths : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        state.tempRoot = temp.path();
        actions.setRemoteOps(&ops);
    }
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
        await(state.openPath(repo.path));
    }
    QMap<QString, QString> status() const { return testgit::statusOf(repo.path); }
    QString trace(const testgit::HostileName &n) const {
        return QStringLiteral("name \"%1\"; messages: %2").arg(n.name, view.messages.join(" | "));
    }

    QTemporaryDir temp;
    std::optional<Repo> holder{std::in_place};
    Repo &repo = *holder;
    View view;
    Prompts prompts;
    CleanDialogs dialogs;
    GitClientScreenState state{&view};
    GitRemoteOps ops{state, &prompts, &dialogs};
    GitScreenActions actions{state, &prompts, {[] { return false; }, [] { return AiProviderConfig{AiProviderType::openai}; }}};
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
        dialogs.pick = n.name;
        await(ops.cleanUntracked());
        EXPECT_TRUE(dialogs.seen.contains(n.name)) << dialogs.seen.join(", ").toStdString();
        EXPECT_FALSE(QFile::exists(repo.file(n.name)));
        EXPECT_TRUE(QFile::exists(repo.file(n.neighbour)));
    }
}

} // namespace

} // namespace git_runner_test
