#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/db/database_service.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/ssh/sftp_session.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/ssh_terminal/multi_terminal_hub_screen.h"
#include "presentation/screens/ssh_terminal/ssh_pane_upload.h"
#include "presentation/screens/ssh_terminal/ssh_pane_widget.h"
#include "presentation/screens/ssh_terminal/ssh_terminal_screen.h"
#include "presentation/screens/ssh_terminal/ssh_terminal_text.h"
#include "domain/services/local_terminal/local_monitor.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"
#include "support/stub_session.h"

namespace ssh_terminal_sshd_test {

namespace {

using namespace sshtest;

QString screenText(SshTerminalSession &s) { return TerminalCopyUtil::terminalScreenText(*s.terminal()); }

class SshTerminalSshdTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        registry.setSshSessionFactory([this](int index, const ConnectionProfile &p) {
            auto s = std::make_shared<SshTerminalSession>(index, p);
            s->setParamsHook([store = knownHosts, prompt = prompt](SshConnectParams &params) {
                params.knownHosts = store;
                params.hostKeyPrompt = prompt;
            });
            return s;
        });
    }
    ConnectionProfile profile(const QString &id, const QString &alias) const {
        ConnectionProfile p(id, alias, "SSH Only", server.host, server.port, server.user, server.password);
        p.useSshKey = server.password.isEmpty();
        if (p.useSshKey) p.sshPrivateKey = server.extra;
        return p;
    }
    std::unique_ptr<SSHTerminalScreen> open(const ConnectionProfile &p) {
        auto s = std::make_unique<SSHTerminalScreen>(p, [] {}, [] {}, &registry);
        s->resize(1000, 700);
        s->show();
        EXPECT_TRUE(spinUntil([&] { return !s->sessions().isEmpty() && !s->sessions().first()->isConnecting(); }, 30000));
        return s;
    }
    // Types a line into the shell as the user would and waits for `expected` on the screen.
    static bool run(SshTerminalSession &s, const QString &command, const QString &expected) {
        s.terminal()->sendText(command);
        s.terminal()->sendKey(TerminalKey::enter);
        return spinUntil([&] { return screenText(s).contains(expected); }, 20000);
    }
    SshPaneUpload *uploadOf(SSHTerminalScreen &screen, SshTerminalSession &s) {
        return screen.paneOf(s.index())->findChild<SshPaneUpload *>();
    }

    SessionPool pool{[](const QString &) { return std::make_shared<StubSession>(); }};
    ActiveSessionProvider registry{&pool};
};

TEST_F(SshTerminalSshdTest, BroadcastReachesConnectedShellsAndCountsThem) {
    auto screen = open(profile("bc", "Box"));
    const int main = screen->sessions().first()->index();
    screen->splitPane(main, SshDir::right);
    ASSERT_TRUE(spinUntil([&] { return screen->layout().splitOnly.size() == 1; }, 30000));
    screen->addTab();
    ASSERT_TRUE(spinUntil([&] { return screen->tabSessions().size() == 2 && !screen->sessions().last()->isConnecting(); }, 30000));
    // A fourth shell of the profile that failed: a wrong password.
    ConnectionProfile wrong = profile("bc", "Box");
    wrong.password = "not-the-password";
    wrong.useSshKey = false;
    auto failed = std::make_shared<SshTerminalSession>(900, wrong);
    failed->setParamsHook([store = knownHosts, prompt = prompt](SshConnectParams &p) {
        p.knownHosts = store;
        p.hostKeyPrompt = prompt;
    });
    registry.addSshSession("bc", failed);
    ASSERT_TRUE(async::waitFor(failed->connect(), 30000));
    ASSERT_FALSE(failed->isConnected());

    const auto all = screen->sessions();
    ASSERT_EQ(all.size(), 4);
    for (const auto &s : all) ASSERT_TRUE(s == failed || s->isConnected()) << s->index() << ": " << s->error().toStdString();
    screen->toggleBroadcast();
    EXPECT_EQ(screen->sendBroadcast("uptime"), 3);
    for (const auto &s : all) {
        if (s == failed) continue;
        // A narrow split pane wraps uptime's line (longer once the host is up for days).
        EXPECT_TRUE(spinUntil([&] { return screenText(*s).remove('\n').contains("load average"); }, 20000))
            << screenText(*s).toStdString();
    }
}

TEST_F(SshTerminalSshdTest, MonitorReadsTheHostAndFollowsTheClickedPane) {
    auto screen = open(profile("mon", "Box"));
    auto mainSession = screen->sessions().first();
    ASSERT_TRUE(mainSession->isConnected()) << mainSession->error().toStdString();
    screen->setMonitorPeriodMs(300);
    screen->toggleMonitor();
    ASSERT_TRUE(spinUntil([&] { return screen->monitorValues().value(3) != "—"; }, 20000));
    const QStringList values = screen->monitorValues();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(values[i].endsWith("%")) << values[i].toStdString();
    bool number = false;
    values[3].toDouble(&number);
    EXPECT_TRUE(number) << values[3].toStdString();
    // The disk figure of a Linux host is a whole number.
    EXPECT_NE(values[2], "—%");

    // A split pane clicked becomes the target: with the main session's connection gone, the
    // readings go on from the split pane's.
    screen->splitPane(mainSession->index(), SshDir::bottom);
    ASSERT_TRUE(spinUntil([&] { return screen->sessions().size() == 2 && !screen->sessions().last()->isConnecting(); }, 30000));
    auto split = screen->sessions().last();
    QWidget *viewport = screen->paneOf(split->index())->terminalView()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(screen->activeTarget(), split.get());
    mainSession->client()->close();
    ASSERT_TRUE(spinUntil([&] { return !mainSession->isConnected(); }, 10000));
    int readings = 0;
    QObject::connect(screen->monitor(), &lterm::LocalMonitor::changed, screen.get(), [&] {
        if (screen->monitorValues().value(3) != "—") ++readings;
    });
    EXPECT_TRUE(spinUntil([&] { return readings >= 2; }, 20000));
    screen->toggleMonitor();
    EXPECT_FALSE(screen->isMonitorOpen());
}

// One test for every upload: they share the login folder's drops folder, so they run in turn.
TEST_F(SshTerminalSshdTest, UploadsIntoTheDropsFolder) {
    {   // Quoted paths typed at the prompt, a folder skipped, replacing.

    auto screen = open(profile("up", "Box"));
    auto session = screen->sessions().first();
    ASSERT_TRUE(session->isConnected()) << session->error().toStdString();
    SshPaneUpload *upload = uploadOf(*screen, *session);
    ASSERT_NE(upload, nullptr);
    QTemporaryDir local;
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile f(local.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return local.filePath(name);
    };
    auto check = connectedClient();
    auto sftp = async::take(check->openSftp());
    const QString home = async::take(sftp->realpath("."));
    const QString drops = home + "/.wrenfel-drops";
    // The shell echoes what is typed: a marker first, so each drop's typing is on the screen.
    struct Case {
        QStringList names;
        QString typed;
    } cases[] = {
        {{"notes.txt"}, " " + drops + "/notes.txt "},
        {{"my file.txt"}, " '" + drops + "/my file.txt' "},
        {{"it's.txt"}, " '" + drops + "/it'\\''s.txt' "},
        {{"a.txt", "b.txt"}, " " + drops + "/a.txt " + drops + "/b.txt "},
    };
    for (const auto &c : cases) {
        QStringList paths;
        for (const QString &n : c.names) paths << write(n, n.toUtf8() + " body");
        paths.insert(1, local.path()); // a folder in the drop is skipped
        QStringList typed;
        int finishes = 0;
        const auto hook = QObject::connect(upload, &SshPaneUpload::finished, upload, [&](const QStringList &remote, const QString &error) {
            typed = remote;
            ++finishes;
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        });
        ASSERT_TRUE(run(*session, "clear; echo ready-$((100+" + QString::number(c.names.size()) + "))",
                        "ready-" + QString::number(100 + c.names.size())));
        upload->uploadDroppedFiles(paths);
        // A small file can be sent before the drop call returns, when the SFTP answers beat the UI thread.
        ASSERT_TRUE(upload->isUploading() || finishes == 1);
        ASSERT_TRUE(spinUntil([&] { return !upload->isUploading(); }, 30000));
        QObject::disconnect(hook);
        EXPECT_EQ(finishes, 1);
        EXPECT_EQ(typed.size(), c.names.size());
        EXPECT_TRUE(spinUntil([&] { return screenText(*session).contains(c.typed.trimmed()); }, 10000))
            << screenText(*session).toStdString();
        for (const QString &n : c.names) EXPECT_EQ(async::take(sftp->readFile(drops + "/" + n)), n.toUtf8() + " body");
        session->terminal()->sendKey(TerminalKey::enter); // the typed paths are no command
    }
    // The same name again replaces the file.
    write("notes.txt", "second");
    upload->uploadDroppedFiles({local.filePath("notes.txt")});
    ASSERT_TRUE(spinUntil([&] { return !upload->isUploading(); }, 30000));
    EXPECT_EQ(async::take(sftp->readFile(drops + "/notes.txt")), "second");
    // Only folders: nothing happens at all.
    upload->uploadDroppedFiles({local.path()});
    EXPECT_FALSE(upload->isUploading());
    }
    {   // A large upload keeps the shell of the same connection answering and ignores a second drop.

    auto screen = open(profile("big", "Box"));
    auto session = screen->sessions().first();
    ASSERT_TRUE(session->isConnected());
    SshPaneUpload *upload = uploadOf(*screen, *session);
    QTemporaryDir local;
    const QString big = local.filePath("big.bin");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray piece(1 << 20, 'z');
        for (int i = 0; i < 200; ++i) f.write(piece);
    }
    int finishes = 0;
    QObject::connect(upload, &SshPaneUpload::finished, upload, [&] { ++finishes; });
    upload->uploadDroppedFiles({big});
    ASSERT_TRUE(upload->isUploading());
    upload->uploadDroppedFiles({big}); // a second drop meanwhile is ignored
    // While it runs, a command in the same connection's shell answers.
    EXPECT_TRUE(run(*session, "echo alive-$((6*7))", "alive-42"));
    EXPECT_TRUE(upload->isUploading()) << "the upload ended before the shell was tried";
    ASSERT_TRUE(spinUntil([&] { return !upload->isUploading(); }, 240000));
    QTest::qWait(100);
    EXPECT_EQ(finishes, 1);
    auto check = connectedClient();
    auto sftp = async::take(check->openSftp());
    EXPECT_EQ(async::take(sftp->stat(".wrenfel-drops/big.bin")).size.value_or(0), quint64(200) << 20);
    async::take(sftp->remove(".wrenfel-drops/big.bin"));
    }
    {   // A failed upload shows its message and types nothing.

    auto screen = open(profile("upfail", "Box"));
    auto session = screen->sessions().first();
    ASSERT_TRUE(session->isConnected());
    SshPaneUpload *upload = uploadOf(*screen, *session);
    QTemporaryDir local;
    QFile f(local.filePath("x.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // A plain file where the drops folder should be: creating it fails (ignored), writing into it fails.
    auto client = connectedClient();
    auto sftp = async::take(client->openSftp());
    QList<SftpEntry> entries; // what earlier tests dropped
    try {
        entries = async::take(sftp->list(".wrenfel-drops"));
    } catch (const std::exception &) {
    }
    for (const SftpEntry &e : std::as_const(entries))
        if (e.name != "." && e.name != "..") async::errorOf(sftp->remove(".wrenfel-drops/" + e.name));
    async::errorOf(sftp->rmdir(".wrenfel-drops"));
    async::errorOf(sftp->remove(".wrenfel-drops"));
    async::take(sftp->writeFile(".wrenfel-drops", "not a folder"));
    ASSERT_TRUE(run(*session, "clear; echo before-$((40+2))", "before-42"));
    QTest::qWait(300);
    const QString before = screenText(*session);
    QString error;
    QObject::connect(upload, &SshPaneUpload::finished, upload, [&](const QStringList &, const QString &e) { error = e; });
    upload->uploadDroppedFiles({local.filePath("x.txt")});
    ASSERT_TRUE(spinUntil([&] { return !upload->isUploading(); }, 30000));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(FloatingMessage::current(screen.get()).startsWith("Failed to upload to VPS: "));
    QTest::qWait(300);
    EXPECT_EQ(screenText(*session), before); // nothing typed
    async::take(sftp->remove(".wrenfel-drops"));
    }
}

TEST_F(SshTerminalSshdTest, AnEndedShellShowsWhyOverItsScreenAndReconnectsOrCloses) {
    bool closed = false;
    auto screen = std::make_unique<SSHTerminalScreen>(profile("end", "Box"), [] {}, [&] { closed = true; }, &registry);
    screen->resize(1000, 700);
    screen->show();
    ASSERT_TRUE(spinUntil([&] { return !screen->sessions().isEmpty() && screen->sessions().first()->isConnected(); }, 30000));
    SshTerminalSession &s = *screen->sessions().first();
    SshPaneWidget *pane = screen->paneOf(s.index());
    ASSERT_TRUE(pane);
    QTest::qWait(100);
    const QString size = QString::number(s.terminal()->rows()) + " " + QString::number(s.terminal()->columns());
    ASSERT_TRUE(run(s, "echo kept-$((40+2))", "kept-42"));
    EXPECT_EQ(pane->contentState(), "terminal");
    EXPECT_TRUE(pane->keyBar());

    ASSERT_TRUE(run(s, "exit 7", "exit 7"));
    ASSERT_TRUE(spinUntil([&] { return pane->contentState() == "ended"; }, 15000));
    auto *text = pane->findChild<QLabel *>("sshPaneEndedText");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), tr_("sshterm_ended_status").arg(7));
    EXPECT_TRUE(text->isVisible());
    EXPECT_TRUE(screenText(s).contains("kept-42")) << "the screen stays under the notice";
    EXPECT_FALSE(pane->keyBar());
    EXPECT_TRUE(registry.activeSshProfileIds().isEmpty());
    if (const char *shot = std::getenv("WF_SCREENSHOT")) screen->grab().save(QString::fromLocal8Bit(shot));

    // Reconnect: the same profile at the same size, the notice gone.
    auto *reconnect = pane->findChild<QPushButton *>("sshPaneReconnect");
    ASSERT_TRUE(reconnect && reconnect->isVisible());
    reconnect->click();
    ASSERT_TRUE(spinUntil([&] { return s.isConnected(); }, 30000)) << s.error().toStdString();
    EXPECT_EQ(pane->contentState(), "terminal");
    // The pane lays out again once the key bar is back; the shell's size follows a moment later
    // on a loaded machine, so ask again until the window-size change has arrived.
    EXPECT_TRUE(spinUntil([&] {
        return QString::number(s.terminal()->rows()) + " " + QString::number(s.terminal()->columns()) == size;
    }, 10000));
    bool sameSize = false;
    for (int i = 0; i < 3 && !sameSize; ++i) sameSize = run(s, "clear; stty size", size);
    EXPECT_TRUE(sameSize);
    EXPECT_EQ(registry.activeSshProfileIds(), QStringList({"end"}));

    // Close: the tab goes and, the last of the profile, the screen leaves.
    ASSERT_TRUE(run(s, "exit", "exit"));
    ASSERT_TRUE(spinUntil([&] { return pane->contentState() == "ended"; }, 15000));
    auto *close = pane->findChild<QPushButton *>("sshPaneEndedClose");
    ASSERT_TRUE(close);
    close->click();
    ASSERT_TRUE(spinUntil([&] { return closed; }, 5000));
    EXPECT_FALSE(registry.hasSshSession("end"));
}

// A stored key of the same type that is not the server's: the next connection is refused as changed.
void storeWrongKey(KnownHostsStore &store, const testenv::Server &server, const QString &realType) {
    ASSERT_TRUE(store.forget(server.host, server.port) || store.lookup(server.host, server.port).isEmpty());
    ASSERT_TRUE(store.remember(server.host, server.port, realType, "SHA256:notTheServersKeyAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
}

TEST_F(SshTerminalSshdTest, AChangedHostKeyCanBeForgottenFromTheRefusalThenIsAskedAbout) {
    // The real key's type and fingerprint, seen once.
    auto probe = connectedClient();
    ASSERT_TRUE(probe);
    const auto real = knownHosts->lookup(server.host, server.port);
    ASSERT_EQ(real.size(), 1);
    testawait::await(probe->close());

    storeWrongKey(*knownHosts, server, real[0].keyType);
    const int asked = int(prompt->questions().size());
    auto screen = open(profile("hk", "Box"));
    SshTerminalSession &s = *screen->sessions().first();
    ASSERT_TRUE(s.hostKeyChange().has_value()) << s.error().toStdString();
    EXPECT_EQ(s.hostKeyChange()->offeredFingerprint, real[0].fingerprint);
    SshPaneWidget *pane = screen->paneOf(s.index());
    EXPECT_EQ(pane->contentState(), "error");
    auto *forget = pane->findChild<QPushButton *>("hostKeyForgetButton");
    ASSERT_TRUE(forget && forget->isVisible());

    // Kept: nothing changes.
    forget->click();
    ASSERT_TRUE(testdialogs::answer("hostKeyForgetDialog", "dialogCancel"));
    QTest::qWait(100);
    EXPECT_EQ(knownHosts->lookup(server.host, server.port).first().fingerprint, "SHA256:notTheServersKeyAAAAAAAAAAAAAAAAAAAAAAAAAAA");

    // Forgotten: the confirmation names both keys, then the first-contact question and a login.
    forget->click();
    QDialog *dialog = testdialogs::dialogNamed("hostKeyForgetDialog");
    ASSERT_TRUE(dialog);
    const QString body = dialog->findChild<QLabel *>("dialogText")->text();
    EXPECT_TRUE(body.contains("SHA256:notTheServersKeyAAAAAAAAAAAAAAAAAAAAAAAAAAA")) << body.toStdString();
    EXPECT_TRUE(body.contains(real[0].fingerprint)) << body.toStdString();
    dialog->findChild<QAbstractButton *>("dialogConfirm")->click();
    ASSERT_TRUE(spinUntil([&] { return s.isConnected(); }, 30000)) << s.error().toStdString();
    EXPECT_EQ(int(prompt->questions().size()), asked + 1);
    EXPECT_EQ(knownHosts->lookup(server.host, server.port).first().fingerprint, real[0].fingerprint);
    EXPECT_FALSE(s.hostKeyChange().has_value());
    EXPECT_EQ(pane->contentState(), "terminal");
}

// --- the hub ------------------------------------------------------------------------------------

class HubTest : public SshTerminalSshdTest {
protected:
    // getSshClient with a shorter connect limit.
    static QFuture<std::shared_ptr<SshClient>> quickConnect(const ConnectionProfile &p) {
        auto params = DatabaseService::sshClientParams(p);
        if (!params) return async::ready(std::shared_ptr<SshClient>());
        // Only the silent host gets the short limit: a real handshake on a loaded machine can take longer.
        if (p.id == QStringLiteral("mute")) params->connectTimeoutSeconds = 2;
        return SshClient::connectTo(*params);
    }
};

TEST_F(HubTest, OpensOneTabPerProfileAndFailsTheBadOnes) {
    ConnectionProfile noAddress("none", "Nowhere", "SSH Only", "", 22, "u", "");
    testpeers::SilentServer silent;
    ConnectionProfile mute("mute", "Mute", "SSH Only", "127.0.0.1", silent.serverPort(), "u", "p");
    const QList<ConnectionProfile> profiles{profile("a", "One"), profile("b", "Two"), profile("a", "One again"),
                                            profile("c", "Three"), noAddress, mute};
    QElapsedTimer clock;
    clock.start();
    MultiTerminalHubScreen hub(profiles, &HubTest::quickConnect);
    hub.resize(900, 600);
    hub.show();
    ASSERT_EQ(hub.tabs().size(), 5); // "a" once
    EXPECT_EQ(hub.currentIndex(), 4);
    ASSERT_TRUE(spinUntil([&] { return std::none_of(hub.tabs().begin(), hub.tabs().end(), [](const auto &t) { return t->connecting; }); },
                          30000));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(hub.tabs()[i]->error.isEmpty()) << hub.tabs()[i]->error.toStdString();
    EXPECT_EQ(hub.tabs()[3]->error, "SSH is not configured for profile \"Nowhere\".");
    EXPECT_FALSE(hub.tabs()[4]->error.isEmpty());
    EXPECT_LT(clock.elapsed(), 15000); // the silent host failed within the shortened limit
    EXPECT_TRUE(hub.candidates().isEmpty());

    // The shells answer.
    auto &one = *hub.tabs()[0];
    one.terminal->sendText("echo hub-$((40+2))\r");
    EXPECT_TRUE(spinUntil([&] { return TerminalCopyUtil::terminalScreenText(*one.terminal).contains("hub-42"); }, 20000));

    // Closing the selected last tab selects the new last one; a closed profile is offered again.
    hub.closeTab(4);
    EXPECT_EQ(hub.tabs().size(), 4);
    EXPECT_EQ(hub.currentIndex(), 3);
    ASSERT_EQ(hub.candidates().size(), 1);
    EXPECT_EQ(hub.candidates().first().id, "mute");
}

TEST_F(HubTest, RetryKeepsTheBufferAndLeavesNoExtraConnection) {
    ConnectionProfile p = profile("r", "Retry box");
    p.password = "wrong";
    p.useSshKey = false;
    auto attempts = std::make_shared<int>(0);
    auto clients = std::make_shared<QList<std::weak_ptr<SshClient>>>();
    // The first attempt logs in with a wrong password; the retry with the right login.
    const ConnectionProfile good = profile("r", "Retry box");
    MultiTerminalHubScreen hub({p}, [attempts, clients, good](const ConnectionProfile &asked) {
        const ConnectionProfile use = ++*attempts == 1 ? asked : good;
        return HubTest::quickConnect(use).then([clients](std::shared_ptr<SshClient> c) {
            clients->append(c);
            return c;
        });
    });
    hub.show();
    ASSERT_TRUE(spinUntil([&] { return !hub.tabs()[0]->connecting; }, 30000));
    ASSERT_FALSE(hub.tabs()[0]->error.isEmpty());
    TerminalEmulator *buffer = hub.tabs()[0]->terminal;
    buffer->write("kept-before-retry\r\n");
    hub.retry(0);
    EXPECT_TRUE(hub.tabs()[0]->connecting);
    ASSERT_TRUE(spinUntil([&] { return !hub.tabs()[0]->connecting; }, 30000));
    EXPECT_TRUE(hub.tabs()[0]->error.isEmpty()) << hub.tabs()[0]->error.toStdString();
    EXPECT_EQ(hub.tabs()[0]->terminal, buffer);
    EXPECT_EQ(TerminalCopyUtil::findLines(*buffer, "kept-before-retry").size(), 1);
    // A retry of a connected tab does nothing; one client is open.
    hub.retry(0);
    EXPECT_FALSE(hub.tabs()[0]->connecting);
    int open = 0;
    for (const auto &w : *clients)
        if (auto c = w.lock(); c && c->isConnected()) ++open;
    EXPECT_EQ(open, 1);
}

TEST_F(HubTest, AShellThatEndsShowsWhyAndRetryReconnects) {
    MultiTerminalHubScreen hub({profile("e", "Ends")}, &HubTest::quickConnect);
    hub.show();
    ASSERT_TRUE(spinUntil([&] { return !hub.tabs()[0]->connecting; }, 30000));
    auto &tab = *hub.tabs()[0];
    ASSERT_TRUE(tab.error.isEmpty()) << tab.error.toStdString();
    tab.terminal->sendText("echo hub-end-$((1+1))\r");
    ASSERT_TRUE(spinUntil([&] { return TerminalCopyUtil::terminalScreenText(*tab.terminal).contains("hub-end-2"); }, 20000));
    tab.terminal->sendText("exit 4\r");
    ASSERT_TRUE(spinUntil([&] { return !tab.error.isEmpty(); }, 15000));
    EXPECT_EQ(tab.error, tr_("sshterm_ended_status").arg(4));
    EXPECT_EQ(TerminalCopyUtil::findLines(*tab.terminal, "hub-end-2").size(), 1);
    hub.retry(0);
    ASSERT_TRUE(spinUntil([&] { return !tab.connecting; }, 30000));
    EXPECT_TRUE(tab.error.isEmpty()) << tab.error.toStdString();
    tab.terminal->sendText("echo again-$((2+2))\r");
    EXPECT_TRUE(spinUntil([&] { return TerminalCopyUtil::terminalScreenText(*tab.terminal).contains("again-4"); }, 20000));
}

} // namespace

} // namespace ssh_terminal_sshd_test
