#include <gtest/gtest.h>

#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include "core/l10n/app_strings.h"
#include "domain/services/git/git_remote_rules.h"
#include "platform/process_runner.h"
#include "support/qt_printers.h"

namespace git_remote_rules_test {

namespace {
namespace R = GitRemoteRules;
const QChar kSep(0x1F);
} // namespace

TEST(GitRemoteRules, NeedsAuthFindsEachWordInEitherStreamInAnyCase) {
    const char *const words[] = {"Authentication failed",  "Permission DENIED", "could not read Username",
                                 "Could not read Password", "Enter PASSPHRASE", "Host key verification failed",
                                 "terminal prompts disabled", "PublicKey",     "Invalid username or password"};
    for (const char *w : words) {
        EXPECT_TRUE(R::needsAuth({128, QStringLiteral("x\n") + QString::fromLatin1(w), {}})) << w << " in stdout";
        EXPECT_TRUE(R::needsAuth({128, {}, QString::fromLatin1(w).toUpper()})) << w << " in stderr";
    }
    EXPECT_FALSE(R::needsAuth({1, {}, QStringLiteral("fatal: repository not found")}));
    EXPECT_FALSE(R::needsAuth({-1, {}, QStringLiteral("No such file or directory")}));
}

TEST(GitRemoteRules, RouteAndHostLine) {
    struct Case {
        const char *url;
        bool ssh;
        const char *host;
    } cases[] = {{"git@github.com:a/b.git", true, nullptr},
                 {"ssh://git@h:2222/r.git", true, nullptr},
                 {"", true, "remote"},
                 {"https://user@git.example.com/a.git", false, "git.example.com"},
                 {"http://127.0.0.1:8080/git/p.git", false, "127.0.0.1"},
                 {"/srv/repo.git", false, ""},
                 {"http://[bad", false, "http://[bad"}};
    for (const Case &c : cases) {
        EXPECT_EQ(R::isSshRoute(QString::fromUtf8(c.url)), c.ssh) << c.url;
        if (c.host) {
            EXPECT_EQ(R::credsHostLine(QString::fromUtf8(c.url)), QString::fromUtf8(c.host)) << c.url;
        }
    }
}

TEST(GitRemoteRules, UpstreamFallbackOnlyForAPushOnABranch) {
    const GitResult noUpstream{128, {}, QStringLiteral("fatal: The current branch feat has no upstream branch.")};
    const QStringList expected{"push", "-u", "origin", "feat"};
    EXPECT_EQ(R::upstreamFallback({"push"}, noUpstream, QStringLiteral("feat")), expected);
    // A force push without upstream becomes the plain push that sets it.
    EXPECT_EQ(R::upstreamFallback({"push", "--force-with-lease"}, noUpstream, QStringLiteral("feat")), expected);
    EXPECT_FALSE(R::upstreamFallback({"push"}, noUpstream, std::nullopt)); // detached
    EXPECT_FALSE(R::upstreamFallback({"fetch", "--all"}, noUpstream, QStringLiteral("feat")));
    EXPECT_FALSE(R::upstreamFallback({"push"}, {0, {}, noUpstream.stdErr}, QStringLiteral("feat")));
    EXPECT_FALSE(R::upstreamFallback({"push"}, {128, {}, QStringLiteral("HAS NO UPSTREAM")}, QStringLiteral("feat")));
}

TEST(GitRemoteRules, PushAndPullArguments) {
    EXPECT_EQ(R::pushToBranchArgs("dev", {"fork", "other", true, true}),
              QStringList({"push", "-u", "--force-with-lease", "fork", "dev:other"}));
    EXPECT_EQ(R::pushToBranchArgs("dev", {"fork", "other", false, false}), QStringList({"push", "fork", "dev:other"}));
    EXPECT_EQ(R::pullOption("rebase"), "--rebase");
    EXPECT_EQ(R::pullOption("ff"), "--ff-only");
    EXPECT_EQ(R::pullOption("merge"), "--no-rebase");
    EXPECT_EQ(R::pullOption("other"), "--no-rebase");
    const auto nested = R::splitRemoteBranch("origin/feature/deep/x");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->first, "origin");
    EXPECT_EQ(nested->second, "feature/deep/x");
    EXPECT_FALSE(R::splitRemoteBranch("plain"));
    EXPECT_FALSE(R::splitRemoteBranch("/lead"));
    const QList<GitRef> remote{{"origin/HEAD", RefKind::remote}, {"origin/main", RefKind::remote}, {"up/x", RefKind::remote}};
    EXPECT_EQ(R::remoteBranchNames(remote), QStringList({"origin/main", "up/x"}));
}

TEST(GitRemoteRules, RemotesAreReadFromFetchLinesInOrder) {
    const QString out = QStringLiteral("origin\thttps://a/fetch.git (fetch)\norigin\thttps://a/push.git (push)\n"
                                       "upstream\t/srv/up.git (fetch)\nupstream\t/srv/up.git (push)\n\n"
                                       "origin\thttps://a/again.git (fetch)\n");
    const QList<R::Remote> expected{{"origin", "https://a/again.git"}, {"upstream", "/srv/up.git"}};
    EXPECT_EQ(R::parseRemotes(out), expected);
    EXPECT_TRUE(R::parseRemotes({}).isEmpty());
}

TEST(GitRemoteRules, CleanDryRunNamesAreUnquoted) {
    const QString out = QStringLiteral("Would remove a.txt\nWould remove dir/\nWould remove \"q\\\"x/\"\n"
                                       "Would remove \"caf\\303\\251.txt\"\nWould not remove kept\n\n");
    EXPECT_EQ(R::parseCleanDryRun(out), QStringList({"a.txt", "dir/", "q\"x/", QStringLiteral("café.txt")}));
}

TEST(GitRemoteRules, ReflogLinesAndTheirQuestions) {
    const QString out = QStringLiteral("abc1234") + kSep + "HEAD@{0}" + kSep + "commit: two" + kSep + "extra\n\n" +
                        "def5678" + kSep + "HEAD@{1}\n" + "0123456" + kSep + "HEAD@{2}" + kSep + "checkout: x\n";
    const QList<R::ReflogEntry> expected{{"abc1234", "HEAD@{0}", "commit: two"}, {"0123456", "HEAD@{2}", "checkout: x"}};
    EXPECT_EQ(R::parseReflog(out), expected);
    EXPECT_EQ(R::restoreBody(expected[0]), QStringLiteral("Reset --hard ") + tr_("gitc_to") + " HEAD@{0} (abc1234)?\n\n" +
                                                tr_("gitc_worktree_will_change"));
    const QString pre = tr_("gitc_undo_last_body_pre"), post = tr_("gitc_undo_last_body_post");
    EXPECT_EQ(R::undoBody({}), pre + "\n\n" + post);
    EXPECT_EQ(R::undoBody("commit: x"), pre + "\n\n" + tr_("gitc_last_action") + ": commit: x\n\n" + post);
}

TEST(GitRemoteRules, RebaseTodo) {
    using A = RebaseAction;
    const auto items = [](std::initializer_list<std::pair<const char *, A>> rows) {
        QList<RebaseItem> list;
        for (const auto &[sha, a] : rows) list.append({QString::fromLatin1(sha), QStringLiteral("s"), a});
        return list;
    };
    struct Case {
        QList<RebaseItem> newestFirst;
        std::optional<QString> todo;
    } cases[] = {
        {items({{"c", A::pick}, {"b", A::reword}, {"a", A::pick}}), QStringLiteral("pick a\nreword b\npick c")},
        {items({{"c", A::squash}, {"b", A::pick}, {"a", A::fixup}}), QStringLiteral("pick a\npick b\nsquash c")},
        {items({{"c", A::pick}, {"b", A::drop}, {"a", A::squash}}), QStringLiteral("pick a\npick c")},
        {items({{"b", A::pick}, {"a", A::drop}}), QStringLiteral("pick b")},
        {items({{"b", A::drop}, {"a", A::drop}}), std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(R::rebaseTodo(c.newestFirst), c.todo);
    const QString log = QStringLiteral("h2") + kSep + "two" + kSep + "after\n \nh1" + kSep + "one\nbroken\n";
    const QList<RebaseItem> parsed{{"h2", "two", A::pick}, {"h1", "one", A::pick}};
    EXPECT_EQ(R::parseRebaseLog(log), parsed);
}

TEST(GitRemoteRules, HostKeyFailuresAreToldApart) {
    struct Case {
        const char *err;
        R::HostKeyFailure::Kind kind;
        const char *host;
        int port;
        const char *type;
    } cases[] = {
        {"No ED25519 host key is known for [127.0.0.1]:2222 and you have requested strict checking.\r\n"
         "Host key verification failed.\r\nfatal: Could not read from remote repository.",
         R::HostKeyFailure::unknown, "127.0.0.1", 2222, "ED25519"},
        {"No RSA host key is known for git.example.com and you have requested strict checking.", R::HostKeyFailure::unknown,
         "git.example.com", 22, "RSA"},
        {"Host key verification failed.", R::HostKeyFailure::unknown, "", 22, ""},
        {"@@@@\n@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\n"
         "Host key for [localhost]:4022 has changed and you have requested strict checking.\nHost key verification failed.",
         R::HostKeyFailure::changed, "localhost", 4022, ""},
        {"Permission denied (publickey).", R::HostKeyFailure::none, "", 22, ""},
    };
    for (const Case &c : cases) {
        const auto f = R::hostKeyFailure({255, {}, QString::fromUtf8(c.err)});
        EXPECT_EQ(f.kind, c.kind) << c.err;
        EXPECT_EQ(f.host, QString::fromUtf8(c.host)) << c.err;
        EXPECT_EQ(f.port, c.port) << c.err;
        EXPECT_EQ(f.keyType, QString::fromUtf8(c.type)) << c.err;
    }
    EXPECT_EQ(R::sshHostOf("ssh://git@h.example:2200/r.git"), std::make_pair(QStringLiteral("h.example"), 2200));
    EXPECT_EQ(R::sshHostOf("git@h.example:team/r.git"), std::make_pair(QStringLiteral("h.example"), 22));
    EXPECT_FALSE(R::sshHostOf("https://h.example/r.git"));
    EXPECT_FALSE(R::sshHostOf("/srv/r.git"));
}

TEST(GitRemoteRules, KnownHostsLinesAndSshConfig) {
    const R::ScannedKey key{"ssh-ed25519", "AAAAC3NzaC1lZDI1NTE5AAAAIBbRwsc+4bJgFUzsV1AKaxzL0Ee9ruS7CZn9mUF0xP9i"};
    EXPECT_EQ(R::knownHostsLine("127.0.0.1", 2222, key, false), "[127.0.0.1]:2222 ssh-ed25519 " + key.blob);
    EXPECT_EQ(R::knownHostsLine("h", 22, key, false), "h ssh-ed25519 " + key.blob);
    const QByteArray salt(20, 'x');
    const QString hashed = R::knownHostsLine("h", 2222, key, true, salt);
    const QByteArray mac = QMessageAuthenticationCode::hash("[h]:2222", salt, QCryptographicHash::Sha1);
    EXPECT_EQ(hashed, "|1|" + QString::fromLatin1(salt.toBase64()) + "|" + QString::fromLatin1(mac.toBase64()) + " ssh-ed25519 " +
                          key.blob);
    EXPECT_TRUE(R::fingerprint(key).startsWith("SHA256:"));
    EXPECT_FALSE(R::fingerprint(key).endsWith("="));

    const auto cfg = R::parseSshG("user me\nuserknownhostsfile ~/.ssh/known_hosts ~/.ssh/known_hosts2\nhashknownhosts yes\n", "/home/me");
    EXPECT_EQ(cfg.knownHostsFile, "/home/me/.ssh/known_hosts");
    EXPECT_TRUE(cfg.hashKnownHosts);
    EXPECT_FALSE(R::parseSshG("hashknownhosts no\n", "/h").hashKnownHosts);

    const auto keys = R::parseKeyscan("# 127.0.0.1:22 SSH-2.0\n[127.0.0.1]:22 ssh-rsa AAAAB3\n[127.0.0.1]:22 ssh-ed25519 AAAAC3\n");
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(R::pickKey(keys, "ED25519")->type, "ssh-ed25519");
    EXPECT_EQ(R::pickKey(keys, "")->type, "ssh-rsa");
    EXPECT_FALSE(R::pickKey({}, "RSA"));
}

TEST(GitRemoteRules, EnvironmentsKeepSshPolicyAndLimitWaits) {
    const auto quiet = R::noPromptEnv("/opt/my ssh");
    EXPECT_EQ(quiet.value("GIT_TERMINAL_PROMPT"), "0");
    EXPECT_EQ(quiet.value("GIT_SSH_COMMAND"), "'/opt/my ssh' -o BatchMode=yes -o ConnectTimeout=15");
    const auto entries = R::askpassEntries("/t/askpass.sh", "s3cret", "me");
    QStringList names;
    for (const auto &e : entries) names << e.first;
    EXPECT_EQ(names, QStringList({"GIT_ASKPASS", "SSH_ASKPASS", "SSH_ASKPASS_REQUIRE", "DISPLAY", "GIT_TERMINAL_PROMPT",
                                  "GIT_GUI_USER", "GIT_GUI_PASS", "GIT_SSH_COMMAND"}));
    const auto env = R::askpassEnv("/t/askpass.sh", "s3cret", "me");
    EXPECT_EQ(env.value("SSH_ASKPASS_REQUIRE"), "force");
    EXPECT_EQ(env.value("GIT_SSH_COMMAND"), "ssh -o ConnectTimeout=15");
    for (const QString &v : env) EXPECT_FALSE(v.contains("StrictHostKeyChecking")) << (v).toStdString();
    EXPECT_EQ(R::shellQuote("it's"), "'it'\\''s'");
}

// The script as git and ssh run it: one prompt in, one answer out.
TEST(GitRemoteRules, AskpassScriptAnswersEachPrompt) {
    QTemporaryDir dir;
    const QString script = dir.filePath("askpass.sh");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R::askpassScript());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProcessOptions o;
    o.environment = {{"GIT_GUI_USER", "alice"}, {"GIT_GUI_PASS", "p a$s'"}};
    o.timeoutMs = 10000;
    struct Case {
        const char *prompt, *answer;
    } cases[] = {{"Username for 'http://h': ", "alice\n"},
                 {"username for x", "alice\n"},
                 {"Password for 'http://alice@h': ", "p a$s'\n"},
                 {"Enter passphrase for key '/k': ", "p a$s'\n"},
                 {"Bad passphrase, try again for /k: ", "\n"}};
    for (const Case &c : cases) {
        const auto r = ProcessRunner::runSync(script, {QString::fromUtf8(c.prompt)}, o);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.stdOut, QString::fromUtf8(c.answer)) << c.prompt;
    }
    EXPECT_FALSE(QString::fromUtf8(R::askpassScript()).contains("p a$s"));
}

} // namespace git_remote_rules_test
