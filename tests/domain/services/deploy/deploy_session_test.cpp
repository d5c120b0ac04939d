// DeploySession against the harness sshd: the "server" is this machine with its real git, curl,
// df, awk, tail and test, working in folders made per test in the harness login's home.
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include "domain/services/deploy/deploy_session.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "support/await.h"
#include "support/deploy_server_fixture.h"
#include "support/qt_printers.h"

namespace deploy_session_test {

namespace {
using testawait::await;
using testawait::failureTextOf;

QString rowOf(const PreflightResult &r) { return r.label + (r.passed ? " | pass | " : " | FAIL | ") + r.detail; }
QStringList rowsOf(const QList<PreflightResult> &list) {
    QStringList out;
    for (const auto &r : list) out << rowOf(r);
    return out;
}

using deploytest::asServerUser;
using deploytest::DeployFixture;

class DeploySessionTest : public sshtest::SshServerTest {
protected:
    SshProfile profileOf(const testenv::Server &s) const {
        SshProfile p;
        p.id = "ssh-1";
        p.host = s.host;
        p.port = s.port;
        p.username = s.user;
        p.password = s.password;
        if (s.password.isEmpty()) {
            p.useKey = true;
            p.privateKey = s.extra;
        }
        return p;
    }
    DeploySessionOptions options() const { return {knownHosts, prompt, 15}; }
    std::unique_ptr<DeploySession> session(const DeployConfig &config, const SshProfile &profile) {
        return std::make_unique<DeploySession>(profile, config, options());
    }
    std::unique_ptr<DeploySession> connected(const DeployConfig &config) {
        auto s = session(config, profileOf(server));
        EXPECT_EQ(failureTextOf(s->connect()), "");
        return s;
    }
    DeployConfig configAt(const QString &projectPath) const {
        DeployConfig c = DeployConfig::create("ssh-1");
        c.projectPath = projectPath;
        return c;
    }
};

TEST_F(DeploySessionTest, ConnectsWithAPasswordOrAKeyAndReportsAWrongPassword) {
    if (server.password.isEmpty()) GTEST_SKIP() << "the harness sshd without root logs in by key only";
    SshProfile byPassword = profileOf(server);
    EXPECT_EQ(failureTextOf(session(DeployConfig(), byPassword)->connect()), "");

    const QString rsa = clientKey("rsa");
    const struct {
        const char *name;
        QString key, passphrase;
    } keys[] = {
        {"ed25519 file", clientKey("ed25519"), ""},
        {"ecdsa file", clientKey("ecdsa"), ""},
        {"rsa PEM with a passphrase", sshtest::deriveKey(rsa, dir.filePath("rsa_pem"), "PEM", "pass-phrase"), "pass-phrase"},
        {"rsa PKCS8", sshtest::deriveKey(rsa, dir.filePath("rsa_p8"), "PKCS8", ""), ""},
        {"rsa OpenSSH with a passphrase", sshtest::deriveKey(rsa, dir.filePath("rsa_new"), "RFC4716", "pass-phrase"), "pass-phrase"},
    };
    for (const auto &k : keys) {
        SshProfile p = profileOf(server);
        p.password.clear();
        p.useKey = true;
        p.privateKey = k.key;
        p.passphrase = k.passphrase;
        EXPECT_EQ(failureTextOf(session(DeployConfig(), p)->connect()), "") << k.name;
    }
    // Pasted key text works the same way.
    QFile pasted(clientKey("ed25519"));
    ASSERT_TRUE(pasted.open(QIODevice::ReadOnly));
    SshProfile text = profileOf(server);
    text.password.clear();
    text.useKey = true;
    text.privateKey = QString::fromUtf8(pasted.readAll());
    EXPECT_EQ(failureTextOf(session(DeployConfig(), text)->connect()), "");

    SshProfile wrong = profileOf(server);
    wrong.password = "not-the-password-42";
    auto s = session(DeployConfig(), wrong);
    const QString error = failureTextOf(s->connect());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains("not-the-password-42")) << error.toStdString();
    EXPECT_FALSE(s->isConnected()); // the failed attempt's client is dropped
}

TEST_F(DeploySessionTest, ThePasswordAnswersAKeyboardInteractivePrompt) {
    WF_REQUIRE_SERVER(kbd, "sshd_kbd");
    EXPECT_EQ(failureTextOf(session(DeployConfig(), profileOf(kbd))->connect()), "");
    SshProfile wrong = profileOf(kbd);
    wrong.password = "not-the-password-42";
    const QString error = failureTextOf(session(DeployConfig(), wrong)->connect());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains("not-the-password-42")) << error.toStdString();
}

TEST_F(DeploySessionTest, HostKeysAreAskedAboutOnceAndAChangedKeyIsRefused) {
    EXPECT_EQ(failureTextOf(session(DeployConfig(), profileOf(server))->connect()), "");
    EXPECT_EQ(prompt->questions().size(), 1);
    EXPECT_EQ(failureTextOf(session(DeployConfig(), profileOf(server))->connect()), "");
    EXPECT_EQ(prompt->questions().size(), 1); // known now

    // A refused first contact ends the attempt.
    auto otherStore = std::make_shared<KnownHostsStore>(dir.filePath("other.json"));
    auto no = std::make_shared<ProgrammableHostKeyPrompt>(false);
    auto refused = std::make_unique<DeploySession>(profileOf(server), DeployConfig(), DeploySessionOptions{otherStore, no, 15});
    EXPECT_FALSE(failureTextOf(refused->connect()).isEmpty());

    auto staleStore = std::make_shared<KnownHostsStore>(dir.filePath("stale.json"));
    (void)sshtest::storeStaleHostKey(server, staleStore, prompt);
    const int asked = prompt->questions().size();
    auto changed = std::make_unique<DeploySession>(profileOf(server), DeployConfig(), DeploySessionOptions{staleStore, prompt, 15});
    const auto error = sshtest::sshError(changed->connect());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->stage(), SshException::Stage::HostKey) << error->message().toStdString();
    EXPECT_EQ(prompt->questions().size(), asked); // never offered for acceptance
}

TEST_F(DeploySessionTest, ExecNeedsAConnection) {
    auto s = session(DeployConfig(), profileOf(server));
    EXPECT_FALSE(s->isConnected());
    EXPECT_EQ(failureTextOf(s->exec("true")), "Bad state: SSH belum terkoneksi");
    ASSERT_EQ(failureTextOf(s->connect()), "");
    EXPECT_TRUE(s->isConnected());
    s->dispose();
    EXPECT_FALSE(s->isConnected());
    EXPECT_EQ(failureTextOf(s->exec("true")), "Bad state: SSH belum terkoneksi");
    EXPECT_EQ(failureTextOf(s->currentSha()), "Bad state: SSH belum terkoneksi");
}

TEST_F(DeploySessionTest, PeersThatNeverAnswerFailWithinTheLimit) {
    testpeers::SilentServer silent;
    testpeers::FullBacklogPort full;
    ASSERT_NE(full.port(), 0);
    for (int port : {int(silent.serverPort()), full.port()}) {
        SshProfile p = profileOf(server);
        p.port = port;
        DeploySession s(p, DeployConfig(), DeploySessionOptions{knownHosts, prompt, 2});
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(failureTextOf(s.connect(), 20000).isEmpty()) << port;
        EXPECT_LT(t.elapsed(), 10000) << port;
    }
}

TEST_F(DeploySessionTest, ExecStreamsBothOutputsInOrderWithTheirExitCodes) {
    auto s = connected(DeployConfig());
    QStringList chunks;
    const ExecResult r =
        await(s->exec("printf out1; sleep 0.3; printf err1 >&2; sleep 0.3; printf out2", [&](const QString &c) { chunks << c; }));
    EXPECT_EQ(chunks.join(""), "out1err1out2");
    EXPECT_EQ(r.stdOut, "out1out2");
    EXPECT_EQ(r.stdErr, "err1");
    EXPECT_EQ(r.combined(), "out1out2\nerr1");

    const struct {
        const char *command;
        int code;
    } codes[] = {{"true", 0}, {"exit 3", 3}, {"kill -9 $$", -1}};
    for (const auto &c : codes) EXPECT_EQ(await(s->exec(c.command)).exitCode, c.code) << c.command;

    // Several commands at once on the one client.
    auto a = s->exec("sleep 0.5; echo a");
    auto b = s->exec("echo b");
    EXPECT_EQ(await(a).stdOut, "a\n");
    EXPECT_EQ(await(b).stdOut, "b\n");
}

TEST_F(DeploySessionTest, OutputIsDecodedPerStreamWhateverTheChunks) {
    auto s = connected(DeployConfig());
    int chunks = 0;
    const ExecResult r = await(s->exec("awk 'BEGIN { for (i = 0; i < 100000; i++) printf \"\\303\\251\" }'",
                                       [&](const QString &) { ++chunks; }));
    EXPECT_EQ(r.stdOut, QString(100000, QChar(0xE9)));
    EXPECT_GT(chunks, 1);
    EXPECT_EQ(await(s->exec("printf 'a\\377b'; printf 'c\\377' >&2")).stdOut, QString("a") + QChar(0xFFFD) + "b");
    EXPECT_EQ(await(s->exec("printf 'c\\303' >&2")).stdErr, QString("c") + QChar(0xFFFD)); // cut off at the end
}

TEST_F(DeploySessionTest, TheProjectPathReachesTheServerAsOneWord) {
    DeployFixture fx(server.user);
    auto s = connected(configAt(fx.project()));
    EXPECT_EQ(await(s->execInProject("pwd")).stdOut.trimmed(), fx.project());
    EXPECT_EQ(await(s->currentBranch()), "main");
    EXPECT_EQ(await(s->currentSha()), fx.sha(fx.project()));
    const DeployEnvMap env = await(s->readRemoteEnv());
    EXPECT_EQ(env.keys(), (QStringList{"APP_KEY", "DEBUG"}));
    EXPECT_EQ(env.value("APP_KEY"), "a b");

    auto missing = connected(configAt(fx.root / "nothing here"));
    EXPECT_EQ(await(missing->readRemoteEnv()).size(), 0);
    EXPECT_EQ(await(missing->currentBranch()), "");
}

TEST_F(DeploySessionTest, Preflight) {
    DeployFixture fx(server.user);
    // Remotes of three kinds, in small repositories of their own.
    for (const char *name : {"scp", "url", "other", "none"}) {
        fx.root.folder(name);
        fx.git(fx.root / name, {"init", "-q"});
    }
    fx.git(fx.root / "scp", {"remote", "add", "origin", "git@github.com:Acme/Shop.git"});
    fx.git(fx.root / "url", {"remote", "add", "origin", "https://github.com/acme/shop.git"});
    fx.git(fx.root / "other", {"remote", "add", "origin", "https://github.com/acme/blog"});

    auto quiet = [](DeployConfig c) {
        c.preCheckBranch = c.preCheckGitClean = c.preCheckEnvExists = c.preCheckDiskSpace = false;
        return c;
    };
    const QString longLine(150, u'z');
    struct Case {
        const char *name;
        std::function<void(DeployConfig &)> setUp;
        std::function<void()> onServer;
        QList<PreflightResult> want;
    };
    const Case cases[] = {
        {"not a repository",
         [&](DeployConfig &c) { c.projectPath = fx.root / "o'brien dir"; },
         {},
         {}},
        {"all well",
         [&](DeployConfig &c) { c.preCheckDiskSpace = false; },
         {},
         {{"Project path & git repo", true, fx.project()},
          {"Branch = main", true, "HEAD di \"main\""},
          {"Working tree bersih", true, "Tidak ada perubahan lokal"},
          {"File .env ada", true, fx.project() + "/.env"}}},
        {"wrong branch, three changes, no env file",
         [&](DeployConfig &c) {
             c.preCheckDiskSpace = false;
             c.envFilePath = "missing.env";
         },
         [&] {
             fx.git(fx.project(), {"checkout", "-q", "feature"});
             for (const char *f : {"x1", "x2", "x3"}) fx.root.file(QString("o'brien dir/app/") + f, "x");
         },
         {{"Project path & git repo", true, fx.project()},
          {"Branch = main", false, "HEAD di \"feature\""},
          {"Working tree bersih", false, "3 file berubah di server"},
          {"File .env ada", false, "TIDAK ditemukan: " + fx.project() + "/missing.env"}}},
        {"extra commands",
         [&](DeployConfig &c) {
             c = quiet(c);
             c.branch = "main";
             c.preflightCommands = {{"", "printf '" + longLine + "'; exit 2", true, false},
                                    {"Lint", "test {branch} = main", true, false},
                                    {"Off", "exit 1", false, false},
                                    {"Blank", "   ", true, false}};
         },
         {},
         {{"Project path & git repo", true, fx.project()},
          {"printf '" + longLine + "'; exit 2", false, "exit 2: " + QString(100, u'z') + "…"},
          {"Lint", true, "exit 0 ✓"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.onServer) c.onServer();
        DeployConfig config = configAt(fx.project());
        c.setUp(config);
        auto s = connected(config);
        const QList<PreflightResult> got = await(s->preflight());
        if (c.want.isEmpty()) {
            ASSERT_EQ(got.size(), 1);
            EXPECT_FALSE(got[0].passed);
            EXPECT_TRUE(got[0].detail.startsWith("Bukan git repo / path tidak ada: ")) << got[0].detail.toStdString();
            continue;
        }
        EXPECT_EQ(rowsOf(got), rowsOf(c.want));
    }

    const struct {
        const char *folder, *linked;
        PreflightResult want;
    } origins[] = {
        {"scp", "acme/shop", {"Git remote = acme/shop", true, "origin → Acme/Shop"}},
        {"url", "acme/shop", {"Git remote = acme/shop", true, "origin → acme/shop"}},
        {"other", "acme/shop", {"Git remote = acme/shop", false, "origin → acme/blog (BEDA dari yang di-link!)"}},
        {"none", "acme/shop", {"Git remote = acme/shop", false, "origin tidak ada di server"}},
    };
    for (const auto &o : origins) {
        DeployConfig config = quiet(configAt(fx.root / o.folder));
        config.gitRepoFullName = o.linked;
        auto s = connected(config);
        const auto got = await(s->preflight());
        ASSERT_EQ(got.size(), 2) << o.folder;
        EXPECT_EQ(rowOf(got[1]), rowOf(o.want)) << o.folder;
    }
}

TEST_F(DeploySessionTest, DiskCheckReadsDf) {
    WF_REQUIRE_SERVER(fakebin, "sshd_fakebin");
    DeployFixture fx(server.user);
    // A df beside the harness's stand-ins that prints df.out when it exists.
    const QString bin = QFileInfo(fakebin.extra).absolutePath() + "/fakebin";
    QFile df(bin + "/df");
    ASSERT_TRUE(df.open(QIODevice::WriteOnly));
    df.write("#!/bin/sh\nif [ -f \"$(dirname \"$0\")/df.out\" ]; then cat \"$(dirname \"$0\")/df.out\"; else exec /bin/df \"$@\"; fi\n");
    df.close();
    QFile::setPermissions(df.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup);
    const QString out = bin + "/df.out";
    const struct {
        const char *printed;
        PreflightResult want;
    } cases[] = {
        {"Filesystem 1024-blocks Used Available Capacity Mounted on\n/dev/sda1 100 91 9 91% /\n", {"Disk space", false, "Terpakai 91%"}},
        {"Filesystem 1024-blocks Used Available Capacity Mounted on\n/dev/sda1 100 89 11 89% /\n", {"Disk space", true, "Terpakai 89%"}},
        {"", {"Disk space", true, "(tidak terbaca)"}},
    };
    DeployConfig config = configAt(fx.project());
    config.preCheckBranch = config.preCheckGitClean = config.preCheckEnvExists = false;
    auto s = std::make_unique<DeploySession>(profileOf(fakebin), config, options());
    ASSERT_EQ(failureTextOf(s->connect()), "");
    for (const auto &c : cases) {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.printed);
        f.close();
        QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        const auto got = await(s->preflight());
        ASSERT_EQ(got.size(), 2) << c.printed;
        EXPECT_EQ(rowOf(got[1]), rowOf(c.want)) << c.printed;
    }
    QFile::remove(out);
    // The real df through the real pipeline gives a percentage.
    const auto real = await(s->preflight());
    ASSERT_EQ(real.size(), 2);
    EXPECT_TRUE(real[1].detail.startsWith("Terpakai ")) << real[1].detail.toStdString();
}

TEST_F(DeploySessionTest, PipelineRunsEnabledStepsAndStopsOnAFailure) {
    DeployFixture fx(server.user);
    struct Seen {
        QStringList started, done;
        QString console;
    };
    auto runWith = [&](DeployConfig config, Seen &seen) {
        auto s = connected(config);
        return await(s->runPipeline([&](const QString &c) { seen.console += c; },
                                    [&](const DeployStep &st) { seen.started << st.label; },
                                    [&](const DeployStep &st, int code) { seen.done << st.label + "=" + QString::number(code); }));
    };
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "continue on error" : "stop on error");
        DeployConfig c = configAt(fx.project());
        c.branch = "main";
        c.steps = {{"one", "echo one {branch}", true, false},
                   {"skipped", "touch skipped.txt", false, false},
                   {"two", "echo two >&2; exit 4", true, goOn},
                   {"three", "echo three > three.txt", true, false}};
        Seen seen;
        EXPECT_EQ(runWith(c, seen), goOn);
        EXPECT_EQ(seen.started, goOn ? QStringList({"one", "two", "three"}) : QStringList({"one", "two"}));
        EXPECT_EQ(seen.done, goOn ? QStringList({"one=0", "two=4", "three=0"}) : QStringList({"one=0", "two=4"}));
        EXPECT_EQ(seen.console.left(14), "one main\ntwo\n");
        EXPECT_FALSE(QFile::exists(fx.project() + "/skipped.txt"));
        EXPECT_EQ(QFile::exists(fx.project() + "/three.txt"), goOn);
    }

    // A branch that would be shell syntax never reaches the shell.
    DeployConfig hostile = configAt(fx.project());
    hostile.branch = "x$(touch pwned)";
    hostile.steps = {{"plain", "echo before", true, false},
                     {"pull", "git pull origin {branch}; touch ran.txt", true, false},
                     {"after", "touch after.txt", true, false}};
    Seen seen;
    EXPECT_FALSE(runWith(hostile, seen));
    EXPECT_EQ(seen.done, (QStringList{"plain=0", "pull=-1"}));
    EXPECT_TRUE(seen.console.contains("x$(touch pwned)")) << seen.console.toStdString();
    for (const char *f : {"pwned", "ran.txt", "after.txt"}) EXPECT_FALSE(QFile::exists(fx.project() + "/" + f)) << f;
}

TEST_F(DeploySessionTest, HealthCheckRunsCurlOnTheServer) {
    WF_REQUIRE_SERVER(httpbin, "httpbin");
    const QString base = QString("http://%1:%2").arg(httpbin.host).arg(httpbin.port);
    const QString closed = QString("http://127.0.0.1:%1/").arg(testpeers::closedPort());
    const struct {
        QString url;
        bool passed;
        QString code;
    } cases[] = {
        {base + "/status/200", true, "200"},
        {base + "/status/301", true, "301"}, // not followed
        {base + "/status/404", false, "404"},
        {closed, false, "000"},
    };
    for (const auto &c : cases) {
        DeployConfig config;
        config.healthCheckUrl = "  " + c.url + " ";
        auto s = connected(config);
        QString console;
        const PreflightResult r = await(s->healthCheck([&](const QString &t) { console += t; }));
        EXPECT_EQ(rowOf(r), rowOf({"Health check", c.passed, "HTTP " + c.code + " · " + c.url}));
        EXPECT_EQ(console, c.code);
    }
    auto s = session(DeployConfig(), profileOf(server)); // no command: not even a connection
    EXPECT_EQ(rowOf(await(s->healthCheck())), "Health check | pass | (URL kosong, dilewati)");
}

TEST_F(DeploySessionTest, RollbackResetsAndRerunsTheRestartSteps) {
    DeployFixture fx(server.user);
    const QString first = fx.sha(fx.project());
    fx.pushCommit("second.txt");
    fx.git(fx.project(), {"pull", "-q", "origin", "main"});
    ASSERT_NE(fx.sha(fx.project()), first);

    DeployConfig c = configAt(fx.project());
    c.steps = {{"Restart", "touch m_restart", true, false},      {"Reload", "touch m_RELOAD_{branch}", false, false},
               {"Up", "echo 'docker compose up -d' > m_up", true, false}, {"Build", "touch m_build", true, false}};
    auto s = connected(c);
    QString console;
    const ExecResult reset = await(s->rollbackTo(first, [&](const QString &t) { console += t; }));
    EXPECT_EQ(reset.exitCode, 0);
    EXPECT_TRUE(console.contains("HEAD is now at")) << console.toStdString();
    EXPECT_EQ(fx.sha(fx.project()), first);
    for (const char *f : {"m_restart", "m_RELOAD_main", "m_up"}) EXPECT_TRUE(QFile::exists(fx.project() + "/" + f)) << f;
    EXPECT_FALSE(QFile::exists(fx.project() + "/m_build"));

    for (const char *f : {"m_restart", "m_RELOAD_main", "m_up"}) QFile::remove(fx.project() + "/" + f);
    const ExecResult unknown = await(s->rollbackTo("0123456789abcdef0123456789abcdef01234567"));
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_FALSE(unknown.stdErr.isEmpty());
    EXPECT_FALSE(QFile::exists(fx.project() + "/m_restart"));
}

TEST_F(DeploySessionTest, CloneIntoAMissingFolder) {
    DeployFixture fx(server.user);
    DeployConfig c = configAt(fx.root / "o'brien dir/new one");
    c.gitRepoUrl = " " + fx.origin() + " ";
    c.branch = "feature";
    auto s = connected(c);
    QString console;
    const ExecResult r = await(s->cloneRepo([&](const QString &t) { console += t; }));
    EXPECT_EQ(r.exitCode, 0) << r.combined().toStdString();
    EXPECT_EQ(await(s->currentBranch()), "feature");
    EXPECT_TRUE(QFile::exists(c.projectPath + "/f.txt"));

    // A URL that begins with "-" is a repository name, never an option.
    c.gitRepoUrl = "--upload-pack=touch " + fx.root / "pwned";
    c.projectPath = fx.root / "other";
    auto hostile = connected(c);
    EXPECT_NE(await(hostile->cloneRepo()).exitCode, 0);
    EXPECT_FALSE(QFile::exists(fx.root / "pwned"));

    c.gitRepoUrl = "   ";
    EXPECT_EQ(failureTextOf(connected(c)->cloneRepo()), "Bad state: Repo URL kosong — link dulu repo di config.");
}

TEST_F(DeploySessionTest, IncomingDiff) {
    DeployFixture fx(server.user);
    auto s = connected(configAt(fx.project()));
    EXPECT_EQ(await(s->fetchIncomingDiff()), "NO_CHANGES");
    fx.pushCommit("n1.txt");
    fx.pushCommit("n2.txt");
    const QString diff = await(s->fetchIncomingDiff());
    const QStringList parts = diff.split("\n\n");
    ASSERT_EQ(parts.size(), 2) << diff.toStdString();
    EXPECT_TRUE(parts[0].startsWith("COMMITS:\n")) << diff.toStdString();
    EXPECT_EQ(parts[0].count('\n'), 2);
    EXPECT_TRUE(parts[0].contains("add n2.txt") && parts[0].contains("add n1.txt")) << diff.toStdString();
    EXPECT_TRUE(parts[1].startsWith("FILES CHANGED:\n")) << diff.toStdString();
    EXPECT_TRUE(parts[1].contains("n1.txt") && parts[1].contains("2 files changed")) << diff.toStdString();
}

} // namespace

} // namespace deploy_session_test
