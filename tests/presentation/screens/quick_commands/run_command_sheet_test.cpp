// The run and edit sheets against the harness's sshd: folder names that must stay one word,
// output as it arrives, stderr and exit codes, undecodable bytes, a failed connection, a sheet
// closed mid-run, the folder browser, and the screenshots of a run.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <pwd.h>

#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "platform/preferences.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/quick_command_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/quick_commands/edit_command_sheet.h"
#include "presentation/screens/quick_commands/quick_commands_screen.h"
#include "presentation/screens/quick_commands/run_command_sheet.h"
#include "presentation/widgets/sftp_picker_sheet.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"

namespace run_command_sheet_test {

namespace {
using sshtest::ServerFolder;
using sshtest::spinUntil;
using testawait::await;

class RunSheetTest : public sshtest::SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        Preferences::setInstanceFile(QDir(prefsDir.path()).filePath("prefs.ini"));
        registry = buildStoreRegistry();
        store = &registry->get<QuickCommandProvider>();
        await(store->init(), 5000);
        await(store->whenSaved(), 5000);
        await(registry->get<SshProfileProvider>().load(), 5000);
        tree = std::make_unique<ServerFolder>(server.user);
        const passwd *pw = getpwnam(server.user.toUtf8().constData());
        home = pw ? QString::fromUtf8(pw->pw_dir) : QString();
        window = std::make_unique<QWidget>();
        window->resize(1280, 860);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        screen = new QuickCommandsScreen;
        layout->addWidget(screen);
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());
    }
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Runs still reading close their connections before the next test counts them.
        (void)serverSessionsBecome(0, 15000);
        tree.reset();
        registry.reset();
        SshServerTest::TearDown();
    }
    SshProfile harnessHost(const QString &alias = "harness") {
        SshProfile p = SshProfile::create();
        p.alias = alias;
        p.host = server.host;
        p.port = server.port;
        p.username = server.user;
        p.password = server.password;
        p.useKey = server.password.isEmpty();
        p.privateKey = server.extra;
        await(registry->get<SshProfileProvider>().add(p));
        return p;
    }
    QuickCommand saved(const QString &command, const QString &folder = {}) {
        QuickCommand c;
        c.id = "qc_" + QString::number(++counter);
        c.name = "Probe " + QString::number(counter);
        c.command = command;
        c.workingDirectory = folder;
        await(store->add(c));
        return c;
    }
    // Opens the run sheet on the harness host and starts the command.
    _RunCommandSheet *run(const QuickCommand &c) {
        _RunCommandSheet *sheet = screen->_showRunSheet(c);
        sheet->chooseServer(profile());
        sheet->_runCommand();
        return sheet;
    }
    ConnectionProfile profile() {
        if (!host) host = harnessHost();
        return host->toConnectionProfile();
    }
    static bool ended(_RunCommandSheet *sheet, int ms = 30000) {
        return QTest::qWaitFor([sheet] { return sheet->isFinished() && !sheet->isRunning(); }, ms);
    }
    int runsOf(const QString &id) const {
        for (const QuickCommand &c : store->commands())
            if (c.id == id) return c.runCount;
        return -1;
    }

    QTemporaryDir prefsDir;
    std::unique_ptr<StoreRegistry> registry;
    QuickCommandProvider *store = nullptr;
    std::unique_ptr<ServerFolder> tree;
    QString home;
    std::optional<SshProfile> host;
    std::unique_ptr<QWidget> window;
    QuickCommandsScreen *screen = nullptr;
    int counter = 0;
};

TEST_F(RunSheetTest, FolderNamesStayOneWordThroughTheRun) {
    const QString base = tree->path();
    const QString rel = QFileInfo(base).fileName();
    for (const char *name : {"app", "with blank", "semi;colon", "$(touch pwned)", "back`tick", "dq\"uote", "sq'uote", "plain"})
        tree->folder(name);
    const struct {
        QString folder;
        QString printed;
    } cases[] = {
        {base + "/with blank", base + "/with blank"},
        {base + "/semi;colon", base + "/semi;colon"},
        {base + "/$(touch pwned)", base + "/$(touch pwned)"},
        {base + "/back`tick", base + "/back`tick"},
        {base + "/dq\"uote", base + "/dq\"uote"},
        {base + "/sq'uote", base + "/sq'uote"},
        {base + "/plain ", base + "/plain"}, // a trailing blank is trimmed
        {"~/" + rel + "/app", base + "/app"},
        {"$HOME/" + rel + "/app", base + "/app"},
        {"   ", home},
    };
    for (const auto &c : cases) {
        _RunCommandSheet *sheet = run(saved("pwd", c.folder));
        ASSERT_TRUE(ended(sheet)) << c.folder.toStdString();
        EXPECT_EQ(sheet->output(), c.printed + "\n") << c.folder.toStdString();
        EXPECT_EQ(sheet->badgeText(), "✓ exit 0") << c.folder.toStdString();
        sheet->close();
    }
    EXPECT_FALSE(QFileInfo::exists(home + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(base + "/pwned"));
}

TEST_F(RunSheetTest, OutputArrivesBeforeTheCommandEnds) {
    _RunCommandSheet *sheet = run(saved("echo first; sleep 2; echo second"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->output() == "first\n"; }, 20000)) << sheet->output().toStdString();
    EXPECT_TRUE(sheet->isRunning());
    EXPECT_FALSE(sheet->runButton()->isEnabled());
    EXPECT_EQ(sheet->runButton()->text(), "Running...");
    ASSERT_TRUE(ended(sheet));
    EXPECT_EQ(sheet->output(), "first\nsecond\n");
    EXPECT_EQ(sheet->runButton()->text(), "Run Command");
}

TEST_F(RunSheetTest, ExitCodesAndStderr) {
    const struct {
        const char *command;
        const char *output; // empty: checked below
        const char *badge;
    } cases[] = {
        {"echo oops >&2; exit 2", "\n[stderr]\noops\n", "✗ exit 2"},
        {"echo out; echo err >&2", "out\n\n[stderr]\nerr\n", "✓ exit 0"},
        {"kill -9 $$", "", "✓ exit 0"}, // ended by a signal: no exit status
        {"printf 'a\\377 b\\342\\202'; sleep 1; printf '\\254 c'", "a\xEF\xBF\xBD b\xE2\x82\xAC c", "✓ exit 0"},
    };
    for (const auto &c : cases) {
        const QuickCommand cmd = saved(c.command);
        _RunCommandSheet *sheet = run(cmd);
        ASSERT_TRUE(ended(sheet)) << c.command;
        EXPECT_EQ(sheet->output(), QString::fromUtf8(c.output)) << c.command;
        EXPECT_EQ(sheet->badgeText(), c.badge) << c.command;
        ASSERT_TRUE(QTest::qWaitFor([&] { return runsOf(cmd.id) == 1; }, 5000)) << "a finished run counts: " << c.command;
        sheet->close();
    }
}

TEST_F(RunSheetTest, MuchStderrBeforeStdoutClosesDoesNotStall) {
    _RunCommandSheet *sheet = run(saved("head -c 2000000 /dev/zero | tr '\\0' e >&2; echo done"));
    ASSERT_TRUE(ended(sheet, 60000));
    ASSERT_TRUE(sheet->output().startsWith("done\n\n[stderr]\n"));
    const QString err = sheet->output().mid(QStringLiteral("done\n\n[stderr]\n").size());
    EXPECT_EQ(err.size(), 2000000);
    EXPECT_EQ(err.count(QLatin1Char('e')), 2000000);
}

TEST_F(RunSheetTest, AFailedConnectionShowsItsErrorAndCountsNothing) {
    const QuickCommand cmd = saved("true");
    _RunCommandSheet *sheet = screen->_showRunSheet(cmd);
    ConnectionProfile closed = profile();
    closed.port = testpeers::closedPort();
    sheet->chooseServer(closed);
    sheet->_runCommand();
    ASSERT_TRUE(ended(sheet, 30000));
    EXPECT_TRUE(sheet->output().startsWith("Error: ")) << sheet->output().toStdString();
    EXPECT_GT(sheet->output().size(), 7);
    EXPECT_EQ(sheet->exitCode(), -1);
    EXPECT_EQ(sheet->badgeText(), "✗ exit -1");
    QTest::qWait(100);
    EXPECT_EQ(runsOf(cmd.id), 0);
}

TEST_F(RunSheetTest, ClosingMidRunCountsNothingAndTheConnectionEndsWithTheCommand) {
    const QuickCommand cmd = saved("sleep 2; echo late");
    _RunCommandSheet *sheet = run(cmd);
    ASSERT_TRUE(serverSessionsBecome(1, 20000));
    QPointer<_RunCommandSheet> gone(sheet);
    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(gone);
    EXPECT_EQ(serverSessions(), 1) << "the command goes on";
    ASSERT_TRUE(serverSessionsBecome(0, 20000)) << "closed once the command ended";
    QTest::qWait(100);
    EXPECT_EQ(runsOf(cmd.id), 0);
}

TEST_F(RunSheetTest, BrowseFillsTheFolderThroughThePicker) {
    tree->folder("sub");
    const SshProfile h = harnessHost("browse-host");
    _EditCommandSheet *sheet = screen->_showEditSheet(std::nullopt);
    sheet->chooseServer(h.id);
    sheet->folderField()->setText(tree->path());
    QFuture<void> browsed = sheet->_browseDirectory();
    SftpPickerSheet *picker = window->findChild<SftpPickerSheet *>();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(spinUntil([&] { return !picker->isConnecting() && !picker->isLoading(); }, 30000));
    ASSERT_TRUE(picker->error().isEmpty()) << picker->error().toStdString();
    EXPECT_EQ(picker->currentPath(), tree->path());
    picker->enter("sub", true);
    ASSERT_TRUE(spinUntil([&] { return !picker->isLoading(); }, 30000));
    picker->selectCurrentDir();
    await(browsed, 10000);
    EXPECT_EQ(sheet->folderField()->text(), tree->path() + "/sub");
}

// With WF_SCREENSHOT set: the screen, the edit sheet and the run sheet during a run, in both
// themes at 1280 x 860, for a person to look at.
TEST_F(RunSheetTest, ScreenAndSheetsAreSavedForAPersonToLookAt) {
    if (qEnvironmentVariable("WF_SCREENSHOT").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT not set";
    await(store->recordRun("tpl_git_status"));
    const QString shot = qEnvironmentVariable("WF_SCREENSHOT");
    QDir().mkpath(QFileInfo(shot).absolutePath());
    auto save = [&](const QString &what, bool dark) {
        QTest::qWait(300);
        window->grab().save(QString(shot).replace(".png", "-" + what + (dark ? "-dark.png" : "-light.png")));
    };
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        QTest::qWait(200);
        save("screen", dark);
        _EditCommandSheet *edit = screen->_showEditSheet(std::nullopt);
        edit->nameField()->setText("Deploy API");
        edit->commandField()->setPlainText("git pull && pm2 reload api");
        edit->folderField()->setText("~/apps/my api");
        save("edit", dark);
        edit->close();
        _RunCommandSheet *sheet = run(saved("for i in 1 2 3 4 5 6; do echo \"step $i: ok\"; done; sleep 3; echo done"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->output().contains("step 6"); }, 20000));
        save("run", dark);
        ASSERT_TRUE(ended(sheet));
        save("run-ended", dark);
        sheet->close();
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace run_command_sheet_test
