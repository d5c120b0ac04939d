#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "domain/models/supported_language.h"
#include "domain/services/code_runner/code_runner_service.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "support/await.h"

namespace code_runner_ssh_test {
namespace {

using namespace sshtest;

class CodeRunnerSshTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        service.setHostKeys(knownHosts, prompt);
    }
    ConnectionProfile profile() const {
        ConnectionProfile p("p1", "box", "SSH Only", server.host, server.port, server.user, server.password);
        if (server.password.isEmpty()) {
            QFile f(server.extra);
            (void)f.open(QIODevice::ReadOnly);
            p.sshPrivateKey = QString::fromUtf8(f.readAll());
        }
        return p;
    }
    CodeExecutionResult run(const QString &lang, const QString &code, std::optional<QString> input = std::nullopt,
                            std::shared_ptr<SshClient> client = nullptr) {
        return testawait::await(service.runViaSsh(code, client, lang, profile(), input), 120000);
    }
    CodeRunnerService service;
};

TEST_F(CodeRunnerSshTest, SamplesRunOnTheHost) {
    for (const SupportedLanguage &l : SupportedLanguages::all()) {
        const QString tool = l.id == "typescript" ? "npx"
                             : l.id == "c"        ? "gcc"
                             : l.id == "cpp"      ? "g++"
                             : l.id == "rust"     ? "rustc"
                             : l.id == "java"     ? "javac"
                             : l.id == "python"   ? "python3"
                             : l.id == "javascript" ? "node"
                             : l.id == "dart"     ? "dart"
                             : l.id == "kotlin"   ? "kotlinc"
                                                  : l.id;
        if (QStandardPaths::findExecutable(tool).isEmpty()) continue; // kotlin and dart: script text only
        SCOPED_TRACE(l.id.toStdString());
        // npx must not download: the harness's sshd sets npm_config_offline for its logins.
        if (l.id == "typescript" && run("bash", "echo $npm_config_offline").stdout_ != "true\n") {
            ADD_FAILURE() << "the sshd does not set npm_config_offline=true: restart the test servers";
            continue;
        }
        const CodeExecutionResult r = run(l.id, l.sample);
        EXPECT_EQ(r.exitCode, 0) << r.combinedOutput().toStdString();
        EXPECT_TRUE(r.stdout_.startsWith("Hello, World!\nHello, Wrenfold!\n")) << r.combinedOutput().toStdString();
        EXPECT_EQ(r.provider, "ssh");
        EXPECT_TRUE(r.executionTime.has_value());
    }
}

TEST_F(CodeRunnerSshTest, HostileProgramsAndInputArriveUnchanged) {
    service.setDraw([] { return 4211; });
    const QString tail = "echo $HOME `id` \\n 'q' \"d\"\r\nWRENFOLD_EOF_004211\n$(rm -rf /)";
    const QString program = "cat \"$0\"; exit 0\n" + tail;
    // The draw seam gives the marker the program holds on its first try only.
    int draws = 0;
    service.setDraw([&] { return ++draws == 1 ? 4211 : 4212; });
    CodeExecutionResult r = run("bash", program);
    EXPECT_EQ(r.stdout_, program + "\n");
    EXPECT_EQ(draws, 2);

    struct Case {
        const char *name;
        std::optional<QString> input;
        QString expected;
    } cases[] = {
        {"quotes", QString("it's \"x\""), "it's \"x\"\n"},
        {"escapes stay literal", QString("a\\nb\\tc"), "a\\nb\\tc\n"},
        {"leading -n", QString("-n"), "-n\n"},
        {"lines", QString("one\ntwo"), "one\ntwo\n"},
        {"empty: no input", QString(""), ""},
        {"none", std::nullopt, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        r = run("python", "import sys\nsys.stdout.write(sys.stdin.read())", c.input);
        EXPECT_EQ(r.stdout_, c.expected) << r.combinedOutput().toStdString();
    }
}

TEST_F(CodeRunnerSshTest, PrivateFolderIsRemovedAndPlantedNamesUntouched) {
    // A symlink at the old predictable name must not be followed.
    const QString planted = "/tmp/wrenfold_run_004211.py";
    QTemporaryDir victimDir;
    const QString victim = victimDir.filePath("victim");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    QFile::remove(planted);
    ASSERT_TRUE(QFile::link(victim, planted));
    service.setDraw([] { return 4211; });
    struct Case {
        const char *lang;
        QString code;
        int exit;
    } cases[] = {{"python", "import os\nprint(os.getcwd())\nprint(__file__)", 0},
                 // The template's "; rm -f" clean-up keeps the compiler's and the program's status.
                 {"c", "int main(void) { return oops; }", 1},
                 {"c", "int main(void) { return 4; }", 4},
                 {"bash", "echo $0; exit 3", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lang);
        const CodeExecutionResult r = run(c.lang, c.code);
        EXPECT_EQ(r.exitCode, c.exit) << r.combinedOutput().toStdString();
        const QString used = r.stdout_.section('\n', -2, -2).trimmed();
        if (!used.isEmpty() && used.startsWith('/')) {
            EXPECT_FALSE(QFileInfo::exists(QFileInfo(used).absolutePath()));
        }
    }
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), "keep");
    QFile::remove(planted);

    // Two runs at once with the same digits do not collide.
    auto a = service.runViaSsh("import time\ntime.sleep(0.5)\nprint('a')", nullptr, "python", profile());
    auto b = service.runViaSsh("print('b')", nullptr, "python", profile());
    EXPECT_EQ(testawait::await(a, 60000).stdout_, "a\n");
    EXPECT_EQ(testawait::await(b, 60000).stdout_, "b\n");
}

TEST_F(CodeRunnerSshTest, ConnectionRules) {
    // A first contact was put to the scripted question and accepted.
    (void)run("python", "print(1)");
    EXPECT_FALSE(prompt->questions().isEmpty());
    ConnectionProfile noHost("p2", "", "MySQL", "", 3306, "u", "");
    CodeExecutionResult r = testawait::await(service.runViaSsh("x", nullptr, "python", noHost), 10000);
    EXPECT_EQ(r.stderr_, "SSH Error: Exception: SSH host tidak dikonfigurasi");
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_FALSE(r.executionTime.has_value());

    ConnectionProfile db("p3", "", "MySQL", server.host, 22, "u", "pw");
    auto p = CodeRunnerService::sshParams(db);
    EXPECT_EQ(p.port, 22);
    EXPECT_EQ(p.host, server.host);
    db.useSsh = true;
    db.sshHost = "jump";
    db.sshPort = 2222;
    db.sshUsername = "su";
    db.sshPassword = "sp";
    db.sshPrivateKey = "a\r\nb\rc";
    db.sshKeyPassphrase = "pp";
    p = CodeRunnerService::sshParams(db);
    EXPECT_EQ(p.host, "jump");
    EXPECT_EQ(p.port, 2222);
    EXPECT_EQ(p.username, "su");
    EXPECT_EQ(p.password, "sp");
    EXPECT_EQ(p.privateKey, "a\nb\nc");
    EXPECT_EQ(p.keyPassphrase, "pp");
    db.useSshKey = false;
    EXPECT_TRUE(CodeRunnerService::sshParams(db).privateKey.isEmpty());
    db.sshPassword.reset();
    EXPECT_EQ(CodeRunnerService::sshParams(db).password, "pw");

    if (!server.password.isEmpty()) {
        ConnectionProfile wrong = profile();
        wrong.password = "not-the-password";
        r = testawait::await(service.runViaSsh("print(1)", nullptr, "python", wrong), 30000);
        EXPECT_TRUE(r.stderr_.startsWith("SSH Error: ")) << r.stderr_.toStdString();
        EXPECT_FALSE(r.stderr_.contains("not-the-password"));
    }
    // A changed host key is refused before login.
    storeStaleHostKey(server, knownHosts, prompt);
    r = run("python", "print(1)");
    EXPECT_TRUE(r.stderr_.startsWith("SSH Error: ")) << r.stderr_.toStdString();
    EXPECT_EQ(r.exitCode, -1);
}

TEST_F(CodeRunnerSshTest, GivenClientIsReusedAndLeftOpen) {
    auto client = connectedClient();
    ASSERT_TRUE(client);
    CodeExecutionResult r = run("python", "print('reuse')", std::nullopt, client);
    EXPECT_EQ(r.stdout_, "reuse\n");
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(testawait::await(client->exec("echo still"), 15000).stdOut, "still\n");
    (void)async::waitFor(client->close(), 10000);
    // A closed one: the run connects by itself and closes its own client.
    r = run("python", "print('fresh')", std::nullopt, client);
    EXPECT_EQ(r.stdout_, "fresh\n");
    EXPECT_TRUE(serverSessionsBecome(0));
}

TEST_F(CodeRunnerSshTest, OutputAndLimits) {
    CodeExecutionResult r = run("bash", "echo out; echo err >&2");
    EXPECT_EQ(r.stdout_, "out\n");
    EXPECT_EQ(r.stderr_, "err\n");
    EXPECT_FALSE(r.isError);

    r = run("python", "import sys\nsys.stdout.write('é' * 100000)");
    EXPECT_EQ(r.stdout_, QString(100000, QChar(0xE9)));

    r = run("bash", "printf '\\377'");
    EXPECT_TRUE(r.stderr_.startsWith("SSH Error: ")) << r.stderr_.toStdString();
    EXPECT_EQ(r.exitCode, -1);

    r = run("bash", "exit 3");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.isError);
    EXPECT_TRUE(r.combinedOutput().isEmpty());

    CodeRunnerSettings shortLimit;
    shortLimit.sshRunTimeoutMs = 1500;
    CodeRunnerService quick(shortLimit);
    quick.setHostKeys(knownHosts, prompt);
    r = testawait::await(quick.runViaSsh("sleep 20", nullptr, "bash", profile()), 30000);
    EXPECT_TRUE(r.stderr_.startsWith("SSH Error: ")) << r.stderr_.toStdString();
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_TRUE(serverSessionsBecome(0));
}

} // namespace
} // namespace code_runner_ssh_test
