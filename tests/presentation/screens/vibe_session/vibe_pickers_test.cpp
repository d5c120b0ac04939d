// The form's pickers: the profile dialog's search, and the folder dialog against the harness's
// sshd (its own login, the host-key rule, the limits, listing and paths, closing its sessions).
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

#include "domain/services/ssh/ssh_test_env.h"
#include "presentation/screens/vibe_session/vibe_pickers.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace vibe_pickers_test {

namespace {
using testawait::await;
using testawait::spinUntil;
using VibePickers::RemoteFolderPickerDialog;
using VibePickers::SshProfilePickerDialog;
using VibePickers::SshProfilePickerField;

SshProfile pickerHost(const QString &id, const QString &alias, const QString &user, const QString &address, bool key = false) {
    SshProfile h;
    h.id = id;
    h.alias = alias;
    h.username = user;
    h.host = address;
    h.useKey = key;
    return h;
}

class VibeFolderPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WF_REQUIRE_SERVER(sshd, "SSHD");
        server = sshd;
        if (server.password.isEmpty()) GTEST_SKIP() << "the harness sshd takes keys only";
        ASSERT_TRUE(dir.isValid());
        knownHosts = std::make_shared<KnownHostsStore>(dir.filePath("known_hosts.json"));
        prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
        window.resize(1280, 860);
        window.show();
    }
    SshProfile profile() const {
        SshProfile h = pickerHost("s", "", server.user, server.host);
        h.port = server.port;
        h.password = server.password;
        return h;
    }
    RemoteFolderPickerDialog *open(const QString &start, std::function<void(SshConnectParams &)> more = {}) {
        auto *d = new RemoteFolderPickerDialog(&window, profile(), start, [this, more](SshConnectParams &p) {
            p.knownHosts = knownHosts;
            p.hostKeyPrompt = prompt;
            if (more) more(p);
        });
        d->open();
        EXPECT_TRUE(async::waitFor(d->started(), 40000));
        return d;
    }
    testenv::Server server;
    QTemporaryDir dir;
    std::shared_ptr<KnownHostsStore> knownHosts;
    std::shared_ptr<ProgrammableHostKeyPrompt> prompt;
    QWidget window;
};
} // namespace

TEST(VibeProfilePicker, SearchRowsNoMatchAndThePlaceholder) {
    QWidget window;
    window.resize(1280, 860);
    window.show();
    const QList<SshProfile> hosts{pickerHost("a", "Prod", "deploy", "vps-01.example.net", true),
                                  pickerHost("b", "", "root", "vps-01.example.net"), pickerHost("c", "Lab", "ana", "lab.test")};
    QString chosen;
    auto *field = new SshProfilePickerField(hosts, QStringLiteral("missing"), [&](const QString &id) { chosen = id; }, &window);
    EXPECT_TRUE(field->showsPlaceholder());
    EXPECT_EQ(field->text(), "Pick SSH Profile");
    field->setHosts(hosts, QStringLiteral("a"));
    EXPECT_EQ(field->text(), "Prod  ·  deploy@vps-01.example.net:22");

    SshProfilePickerDialog *d = field->open();
    QTest::qWait(10);
    EXPECT_TRUE(d->search()->hasFocus());
    d->search()->setText("VPS-01");
    EXPECT_EQ(d->shownIds(), (QStringList{"a", "b"}));
    d->search()->setText("nothing");
    EXPECT_TRUE(d->showsNoMatch());
    ASSERT_TRUE(d->findChild<QLabel *>("vibeSshPickerNoMatch"));
    EXPECT_EQ(d->findChild<QLabel *>("vibeSshPickerNoMatch")->text(), "No matching profile");
    d->search()->clear();
    d->choose("c");
    EXPECT_EQ(chosen, "c");
}

TEST_F(VibeFolderPickerTest, TheLoginFolderListsFoldersOnlyAndPathsWalkUpAndDown) {
    sshtest::ServerFolder folder(server.user);
    for (const char *name : {"b", "A", ".hidden", "A/inner"}) folder.folder(QString::fromLatin1(name));
    folder.file("notes.txt", "x");

    RemoteFolderPickerDialog *home = open(QString());
    EXPECT_EQ(home->error(), "");
    EXPECT_EQ(home->currentPath(), QFileInfo(folder.path()).path());
    EXPECT_TRUE(home->folderNames().contains(QFileInfo(folder.path()).fileName()));
    home->close();

    RemoteFolderPickerDialog *d = open(folder.path());
    EXPECT_EQ(d->currentPath(), folder.path());
    EXPECT_EQ(d->folderNames(), (QStringList{".hidden", "A", "b"}));
    EXPECT_TRUE(d->canPick());
    await(d->navigateTo("A"));
    EXPECT_EQ(d->currentPath(), folder / "A");
    EXPECT_EQ(d->folderNames(), QStringList{"inner"});
    await(d->navigateTo("inner"));
    EXPECT_EQ(d->folderNames(), QStringList{});
    EXPECT_TRUE(d->findChild<QLabel *>("vibeFolderEmpty"));

    // A folder that cannot be listed keeps its path, so up still works.
    await(d->navigateTo("gone"));
    EXPECT_EQ(d->currentPath(), folder / "A/inner/gone");
    EXPECT_FALSE(d->error().isEmpty());
    EXPECT_FALSE(d->canPick());
    EXPECT_TRUE(d->canGoUp());
    await(d->goUp());
    EXPECT_EQ(d->currentPath(), folder / "A/inner");
    EXPECT_TRUE(d->error().isEmpty());

    // Up from a two-level path to /, where up stops; entering from / gives /name.
    RemoteFolderPickerDialog *root = open(QStringLiteral("/usr/share"));
    await(root->goUp());
    EXPECT_EQ(root->currentPath(), "/usr");
    await(root->goUp());
    EXPECT_EQ(root->currentPath(), "/");
    EXPECT_FALSE(root->canGoUp());
    EXPECT_FALSE(root->findChild<QPushButton *>("vibeFolderUp")->isEnabled());
    await(root->navigateTo("usr"));
    EXPECT_EQ(root->currentPath(), "/usr");
    QString picked;
    QObject::connect(root, &RemoteFolderPickerDialog::picked, [&](const QString &p) { picked = p; });
    root->findChild<QPushButton *>("vibeFolderPick")->click();
    EXPECT_EQ(picked, "/usr");
}

TEST_F(VibeFolderPickerTest, ClosingEndsItsSftpAndSshSessions) {
    EXPECT_EQ(sshtest::connectionsTo(server.port), 0);
    RemoteFolderPickerDialog *d = open(QString());
    EXPECT_EQ(sshtest::connectionsTo(server.port), 1);
    d->findChild<QPushButton *>("vibeFolderCancel")->click();
    EXPECT_TRUE(spinUntil([&] { return sshtest::connectionsTo(server.port) == 0; }, 10000));
}

TEST_F(VibeFolderPickerTest, AChangedHostKeyIsRefusedBeforeLogin) {
    (void)sshtest::storeStaleHostKey(server, knownHosts, prompt);
    const int asked = int(prompt->questions().size());
    RemoteFolderPickerDialog *d = open(QString());
    EXPECT_FALSE(d->error().isEmpty());
    EXPECT_FALSE(d->error().contains(server.password));
    EXPECT_FALSE(d->canPick());
    EXPECT_EQ(prompt->questions().size(), asked) << "a changed key is not asked about";
    EXPECT_EQ(knownHosts->lookup(server.host, server.port).value(0).fingerprint, sshtest::kStaleFingerprint);
}

TEST_F(VibeFolderPickerTest, AFirstSeenKeyIsAskedAndARefusalStoresNothing) {
    prompt->setAnswer(false);
    RemoteFolderPickerDialog *d = open(QString());
    EXPECT_FALSE(d->error().isEmpty());
    EXPECT_EQ(prompt->questions().size(), 1);
    EXPECT_TRUE(knownHosts->lookup(server.host, server.port).isEmpty());
}

TEST_F(VibeFolderPickerTest, TheConnectAndRequestLimitsHold) {
    // A host whose accept queue is full: the shortened connect limit ends the attempt.
    sshtest::FullBacklogListener silent;
    auto *d = new RemoteFolderPickerDialog(&window, [&] {
        SshProfile h = profile();
        h.port = silent.port();
        return h;
    }(), QString(), [this](SshConnectParams &p) {
        p.knownHosts = knownHosts;
        p.hostKeyPrompt = prompt;
        p.connectTimeoutSeconds = 1;
    });
    d->open();
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(async::waitFor(d->started(), 10000));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(d->error().isEmpty());

    // A listing while the server's session is stopped fails within the request limit.
    RemoteFolderPickerDialog *live = open(QString(), [](SshConnectParams &p) { p.requestTimeoutMs = 1500; });
    ASSERT_TRUE(live->clientForTesting());
    const pid_t serverPid = pid_t(await(live->clientForTesting()->exec("echo $PPID")).stdOut.trimmed().toInt());
    ASSERT_GT(serverPid, 1);
    ASSERT_EQ(::kill(serverPid, SIGSTOP), 0);
    clock.restart();
    const bool ended = async::waitFor(live->listCurrent(), 10000);
    const qint64 took = clock.elapsed();
    ::kill(serverPid, SIGCONT);
    EXPECT_TRUE(ended);
    EXPECT_LT(took, 5000);
    EXPECT_FALSE(live->error().isEmpty());
}

TEST_F(VibeFolderPickerTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    sshtest::ServerFolder folder(server.user);
    for (const char *name : {"app", "docs", ".config", "node_modules", "src"}) folder.folder(QString::fromLatin1(name));
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        RemoteFolderPickerDialog *d = open(folder.path());
        QTest::qWait(100);
        shotfolder::save(window, "folder-listing-" + suffix);
        d->close();
    });
}

} // namespace vibe_pickers_test
