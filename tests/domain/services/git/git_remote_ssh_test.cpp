#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_remote_ops.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace git_remote_ssh_test {

namespace {

using testawait::await;
using testgit::Repo;
namespace R = GitRemoteRules;
const QString kPassphrase = QStringLiteral("pass phrase-1");

struct View : GitClientView {
    QStringList messages;
    bool isShown() const override { return true; }
    void snack(const QString &text, bool) override { messages << text; }
    QFuture<std::optional<bool>> confirm(const QString &, const QString &, const QString &, bool) override {
        return async::ready(std::optional<bool>(true));
    }
    QFuture<std::optional<QString>> pickFolder(const QString &) override { return async::ready(std::optional<QString>()); }
};

struct Dialogs : GitRemoteDialogs {
    std::optional<QString> secret;
    int secretShown = 0, credsShown = 0;
    std::optional<PushChoice> pushChoice;
    QFuture<std::optional<std::pair<QString, QString>>> promptCreds(const QString &) override {
        ++credsShown;
        return async::ready(std::optional<std::pair<QString, QString>>());
    }
    QFuture<std::optional<QString>> promptSecret(const QString &, const QString &) override {
        ++secretShown;
        return async::ready(secret);
    }
    QFuture<void> manageRemotes(GitRemoteOps &, const QList<R::Remote> &) override { return async::ready(); }
    QFuture<std::optional<PushChoice>> pushBranch(const QString &, const QStringList &, const QStringList &) override {
        return async::ready(pushChoice);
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
    QFuture<std::optional<R::ReflogEntry>> reflog(const QList<R::ReflogEntry> &) override {
        return async::ready(std::optional<R::ReflogEntry>());
    }
    QFuture<std::optional<QList<RebaseItem>>> rebasePlan(const QList<RebaseItem> &) override {
        return async::ready(std::optional<QList<RebaseItem>>());
    }
};

void writeFile(const QString &path, const QByteArray &text, bool executable = false) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    if (executable) f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

int run(const QString &program, const QStringList &args, const QMap<QString, QString> &env = {}, QString *out = nullptr) {
    ProcessOptions o;
    o.environment = env;
    o.timeoutMs = 30000;
    o.newSession = true;
    const auto r = ProcessRunner::runSync(program, args, o);
    if (out) *out = r.stdOut + r.stdErr;
    return r.exitCode;
}

// The SSH route against the harness's sshd: a passphrase-protected key of the test's own, ssh,
// ssh-add and ssh-keyscan pointed at wrappers that read only the test folder's configuration.
class GitSsh : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        server = testenv::server("sshd");
        if (!server) {
            if (testenv::onCi()) FAIL() << "test server sshd is not running";
            GTEST_SKIP() << "test server sshd is not running";
        }
        dir = QFileInfo(folder.path()).canonicalFilePath();
        state.tempRoot = dir;
        key = dir + "/id_test";
        ASSERT_EQ(run("ssh-keygen", {"-q", "-t", "ed25519", "-N", kPassphrase, "-C", "wf-git-test", "-f", key}), 0);
        // The harness's authorized keys sit next to its exported client key.
        QFile auth(QFileInfo(server->extra).absolutePath() + "/authorized_keys");
        ASSERT_TRUE(auth.open(QIODevice::Append));
        auth.write(readAll(key + ".pub"));
        auth.close();
        knownHosts = dir + "/known_hosts";
        QString scanned;
        run("ssh-keyscan", {"-p", QString::number(server->port), server->host}, {}, &scanned);
        realKeys = scanned.toUtf8();
        QByteArray lines;
        for (const QByteArray &l : realKeys.split('\n'))
            if (!l.startsWith('#') && !l.trimmed().isEmpty()) lines += l + '\n';
        realKeys = lines;
        writeFile(knownHosts, realKeys);
        writeFile(dir + "/config", QStringLiteral("Host *\n  UserKnownHostsFile %1\n  GlobalKnownHostsFile /dev/null\n"
                                                  "  IdentityFile %2\n  IdentitiesOnly yes\n  StrictHostKeyChecking yes\n"
                                                  "  HashKnownHosts no\n")
                                          .arg(knownHosts, key)
                                          .toUtf8());
        writeFile(dir + "/ssh", QStringLiteral("#!/bin/sh\nexec ssh -F '%1/config' \"$@\"\n").arg(dir).toUtf8(), true);
        writeFile(dir + "/ssh-add", QStringLiteral("#!/bin/sh\nexec ssh-add '%1'\n").arg(key).toUtf8(), true);
        Preferences::instance().setString("git_ssh_program", dir + "/ssh");
        Preferences::instance().setString("git_ssh_add_program", dir + "/ssh-add");
        // The bare repository the server's user writes.
        bare = dir + "/remote.git";
        testgit::gitOk(dir, {"init", "-q", "--bare", "--shared=0777", bare});
        // As root the server logs in its own test user, who must own what it writes.
        if (geteuid() == 0) run("chown", {"-R", server->user, bare});
        run("chmod", {"a+rx", dir});
        url = QStringLiteral("ssh://%1@%2:%3%4").arg(server->user, server->host).arg(server->port).arg(bare);
        savedSock = qgetenv("SSH_AUTH_SOCK");
        qunsetenv("SSH_AUTH_SOCK");
        prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
        HostKeyPrompt::setDefaultInstance(prompt);
    }
    void TearDown() override {
        if (agent.state() != QProcess::NotRunning) {
            agent.kill();
            agent.waitForFinished(5000);
        }
        if (savedSock.isEmpty())
            qunsetenv("SSH_AUTH_SOCK");
        else
            qputenv("SSH_AUTH_SOCK", savedSock);
        HostKeyPrompt::setDefaultInstance(nullptr);
        PreferencesTest::TearDown();
    }
    void startAgent() {
        const QString sock = dir + "/agent.sock";
        agent.start("ssh-agent", {"-D", "-a", sock});
        ASSERT_TRUE(agent.waitForStarted(10000));
        for (int i = 0; i < 100 && !QFileInfo::exists(sock); ++i) QTest::qWait(50);
        ASSERT_TRUE(QFileInfo::exists(sock));
        qputenv("SSH_AUTH_SOCK", sock.toUtf8());
    }
    void openWork(const QString &remoteName = "origin") {
        work.write("a.txt", "a\n");
        work.commitAll("first");
        work.run({"remote", "add", remoteName, url});
        await(state.openPath(work.path), 60000);
    }
    // The server's user owns the repository: the test's git reads it as a trusted one.
    QString remoteHead() {
        return testgit::git(dir, {"-c", "safe.directory=*", "--git-dir=" + bare, "rev-parse", "--verify", "-q", "refs/heads/main"})
            .out.trimmed();
    }

    std::optional<testenv::Server> server;
    QTemporaryDir folder;
    QString dir, key, knownHosts, bare, url;
    QByteArray realKeys, savedSock;
    QProcess agent;
    std::shared_ptr<ProgrammableHostKeyPrompt> prompt;
    Repo work;
    View view;
    Dialogs dialogs;
    GitClientScreenState state{&view};
    GitRemoteOps ops{state, nullptr, &dialogs};
};

TEST_F(GitSsh, PassphraseWithoutAnAgent) {
    openWork();
    dialogs.secret = kPassphrase;
    await(ops.push(), 90000);
    EXPECT_EQ(dialogs.secretShown, 1);
    EXPECT_EQ(dialogs.credsShown, 0);
    EXPECT_EQ(view.messages, QStringList{"Push done ✓"});
    EXPECT_EQ(remoteHead(), work.head());
    EXPECT_TRUE(QDir(dir).entryList({"gitgui_*"}, QDir::Dirs).isEmpty());
}

TEST_F(GitSsh, WithAnAgentTheKeyIsAdded) {
    startAgent();
    openWork();
    dialogs.secret = kPassphrase;
    await(ops.push(), 90000);
    EXPECT_EQ(view.messages, QStringList{"Push done ✓"});
    QString listed;
    run("ssh-add", {"-l"}, {}, &listed);
    EXPECT_TRUE(listed.contains("wf-git-test")) << (listed).toStdString();
}

TEST_F(GitSsh, AWrongPassphraseEndsWithinSeconds) {
    startAgent();
    openWork();
    dialogs.secret = QStringLiteral("not it");
    QElapsedTimer t;
    t.start();
    await(ops.push(), 90000);
    EXPECT_LT(t.elapsed(), 30000);
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages[0].startsWith("Push failed: ")) << (view.messages[0]).toStdString();
    EXPECT_EQ(dialogs.secretShown, 1);
    EXPECT_TRUE(remoteHead().isEmpty());
}

TEST_F(GitSsh, ARepositoryWithoutOriginAsksForThePassphrase) {
    openWork("other");
    dialogs.secret = kPassphrase;
    dialogs.pushChoice = PushChoice{"other", "main", false, false};
    await(ops.pushToBranch(), 90000);
    EXPECT_EQ(dialogs.secretShown, 1);
    EXPECT_EQ(dialogs.credsShown, 0);
    EXPECT_EQ(view.messages, QStringList{"Push → other/main done ✓"});
}

TEST_F(GitSsh, UnknownHostKeys) {
    openWork();
    dialogs.secret = kPassphrase;
    for (const bool accept : {false, true}) {
        writeFile(knownHosts, {});
        prompt->setAnswer(accept);
        view.messages.clear();
        const int asked = int(prompt->questions().size());
        await(ops.push(), 90000);
        ASSERT_EQ(prompt->questions().size(), asked + 1);
        const HostKeyQuestion q = prompt->questions().last();
        EXPECT_EQ(q.host, server->host);
        EXPECT_EQ(q.port, server->port);
        EXPECT_TRUE(q.fingerprint.startsWith("SHA256:"));
        if (!accept) {
            EXPECT_TRUE(readAll(knownHosts).isEmpty());
            ASSERT_EQ(view.messages.size(), 1);
            EXPECT_TRUE(view.messages[0].contains("not accepted")) << (view.messages[0]).toStdString();
            EXPECT_EQ(dialogs.secretShown, 0);
        } else {
            const QString stored = QString::fromUtf8(readAll(knownHosts));
            EXPECT_TRUE(stored.startsWith(QStringLiteral("[%1]:%2 %3 ").arg(server->host).arg(server->port).arg(q.keyType))) << (stored).toStdString();
            EXPECT_EQ(view.messages, QStringList{"Push done ✓"});
        }
    }
}

TEST_F(GitSsh, AChangedHostKeyIsRefusedWithoutAQuestion) {
    const QString other = dir + "/other_host";
    ASSERT_EQ(run("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", other}), 0);
    QByteArray forged;
    for (const QByteArray &line : realKeys.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 3) continue;
        // Every key type of the server now answers with another key.
        forged += parts[0] + ' ' + readAll(other + ".pub").split(' ').mid(0, 2).join(' ') + '\n';
        break;
    }
    writeFile(knownHosts, forged);
    openWork();
    dialogs.secret = kPassphrase;
    await(ops.push(), 90000);
    EXPECT_TRUE(prompt->questions().isEmpty());
    EXPECT_EQ(dialogs.secretShown, 0);
    ASSERT_EQ(view.messages.size(), 1);
    EXPECT_TRUE(view.messages[0].contains(server->host + " port " + QString::number(server->port))) << (view.messages[0]).toStdString();
    EXPECT_EQ(readAll(knownHosts), forged);
}

} // namespace

} // namespace git_remote_ssh_test
