// The local terminal screen's find and broadcast bars, command palette, recording and log
// saving offscreen: real shells where the printed lines matter, fake pseudo-terminals and SSH
// sessions where only the typed bytes do, the harness's sshd behind the application's SSH
// terminal tabs, and the save dialog answered through FilePicker's test seam. With
// WF_SCREENSHOT_DIR set, the bars, the palette and the font dialog are saved there (in the dark
// theme when WF_SCREENSHOT_DARK is set too).
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/local_terminal/layout_store.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/tab.h"
#include "domain/services/security/secure_store.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_snippet_store.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "platform/keychain.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/local_terminal/local_pane_view.h"
#include "presentation/screens/local_terminal/local_terminal_palette.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/terminal/ai_command_help.h"
#include "presentation/widgets/terminal/snippets_panel.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/ai_loopback.h"
#include "support/test_env.h"
#include "../../../domain/services/local_terminal/local_terminal_fakes.h"

namespace local_terminal_features_test {

using namespace lterm;

namespace {

QString screenText(Pty *p) {
    if (!p || !p->terminal()) return {};
    p->terminal()->flush();
    return TerminalCopyUtil::terminalScreenText(*p->terminal());
}
ltermtest::FakePty *fakeOf(Pty *p) { return p ? dynamic_cast<ltermtest::FakePty *>(p->pty()) : nullptr; }

// The selected text of the pane, or none.
std::optional<QString> selected(Pty *p) {
    if (!p->controller()->hasSelection()) return std::nullopt;
    return TerminalCopyUtil::terminalSelectionText(*p->terminal(), *p->controller()->selection());
}

QWidget *shownNamed(QWidget *window, const QString &name, int ms = 3000) {
    QWidget *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : window->findChildren<QWidget *>(name))
                if (w->isVisible()) found = w;
            return found != nullptr;
        },
        ms);
    return found;
}

bool noneShown(QWidget *window, const QString &name) {
    return QTest::qWaitFor(
        [&] {
            for (QWidget *w : window->findChildren<QWidget *>(name))
                if (w->isVisible()) return false;
            return true;
        },
        3000);
}

class FeaturesTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(keys.isValid());
        Keychain::setInstance(std::make_unique<FileKeychain>(keys.path()));
        SecureStore::resetForTesting();
        hosts = std::make_unique<SshProfileProvider>();
        connections = std::make_unique<ConnectionProvider>();
        ASSERT_TRUE(async::waitFor(hosts->load(), 5000));
        ASSERT_TRUE(async::waitFor(connections->load(), 5000));
        registry = std::make_unique<ActiveSessionProvider>();
    }
    void TearDown() override {
        FilePicker::setRequestAnswerForTesting({});
        window.reset();
        for (const auto &t : globalTabs()) t->dispose();
        globalTabs().clear();
        registry.reset();
        hosts.reset();
        connections.reset();
        Keychain::setInstance(nullptr);
        SecureStore::resetForTesting();
    }
    LocalShellContext realShell() const {
        LocalShellContext c = LocalShellContext::system();
        c.environment.insert("HOME", home.path());
        c.environment.insert("SHELL", "/bin/sh");
        c.environment.insert("ENV", QString());
        return c;
    }
    LocalTerminalScreen::Options options(const LocalShellContext &shell) {
        LocalTerminalScreen::Options o;
        o.shell = shell;
        o.home = home.path();
        o.sshProfiles = hosts.get();
        o.connections = connections.get();
        o.sessions = registry.get();
        return o;
    }
    LocalTerminalScreen::Options fake() { return options(ltermtest::fakeContext(fakeLog)); }
    LocalTerminalScreen *open(LocalTerminalScreen::Options o) {
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *screen = new LocalTerminalScreen(std::move(o), window.get());
        layout->addWidget(screen);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000));
        QCoreApplication::processEvents();
        return screen;
    }
    bool focus(LocalTerminalScreen *screen, const QString &paneId) {
        PaneView *v = screen->paneView(paneId);
        if (!v) return false;
        v->terminalView()->setFocus();
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == v->terminalView(); }, 3000);
    }
    static bool split(LocalTerminalScreen *screen, const QString &paneId, Dir dir) {
        const int before = screen->currentTab()->paneCount();
        screen->splitPane(paneId, dir);
        return QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == before + 1; }, 3000);
    }
    static bool waitFor(const std::function<bool()> &done, int ms = 10000) { return QTest::qWaitFor(done, ms); }
    static QString counter(LocalTerminalScreen *screen) { return screen->searchBar()->findChild<QLabel *>("ltermSearchCounter")->text(); }

    QTemporaryDir home, keys;
    std::shared_ptr<ltermtest::FakePtyLog> fakeLog = std::make_shared<ltermtest::FakePtyLog>();
    std::unique_ptr<SshProfileProvider> hosts;
    std::unique_ptr<ConnectionProvider> connections;
    std::unique_ptr<ActiveSessionProvider> registry;
    std::unique_ptr<QWidget> window;
};

} // namespace

// ---- find ---------------------------------------------------------------------------------

TEST_F(FeaturesTest, FindMatchesLinesCaseBlindStepsRoundAndForgetsOnClose) {
    LocalTerminalScreen *screen = open(options(realShell()));
    Pty *pane = screen->currentTab()->pane("t0");
    // Octal escapes, so the echoed command line holds none of the texts looked for.
    pane->writeLine("printf '\\144eploy ok\\n\\104eploy\\040\\163tarted\\n\\163tarted fresh\\n\\104EPLOY done\\nother\\n'");
    ASSERT_TRUE(waitFor([&] { return screenText(pane).contains("DEPLOY done"); })) << screenText(pane).toStdString();

    ASSERT_TRUE(focus(screen, "t0"));
    QTest::keyClick(screen->paneView("t0")->terminalView(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(screen->searchShown());
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == screen->searchField(); }, 3000));
    EXPECT_EQ(counter(screen), tr_("sshterm_search_no_match")) << "opening does not search";
    QLineEdit *field = screen->searchField();

    struct Step {
        const char *what;
        std::function<void()> act;
        QString counter;
        std::optional<QString> line; // the selected line
    };
    const std::vector<Step> steps = {
        {"capitals find every case, the newest selected", [&] { field->setText("DEPLOY"); }, "3/3", "DEPLOY done"},
        {"down from the last wraps to the first", [&] { screen->gotoMatch(+1); }, "1/3", "deploy ok"},
        {"up from the first wraps to the last", [&] { screen->gotoMatch(-1); }, "3/3", "DEPLOY done"},
        {"up again", [&] { screen->searchBar()->findChild<QPushButton *>("ltermSearchPrev")->click(); }, "2/3", "Deploy started"},
        {"down with the button", [&] { screen->searchBar()->findChild<QPushButton *>("ltermSearchNext")->click(); }, "3/3", "DEPLOY done"},
        {"to the first again", [&] { screen->gotoMatch(+1); }, "1/3", "deploy ok"},
        {"Enter searches anew instead of stepping",
         [&] { QTest::keyClick(field, Qt::Key_Return); }, "3/3", "DEPLOY done"},
        {"a leading blank takes part", [&] { field->setText(" started"); }, "1/1", "Deploy started"},
        {"without it both lines", [&] { field->setText("started"); }, "2/2", "started fresh"},
        {"blanks only find nothing", [&] { field->setText("   "); }, tr_("sshterm_search_no_match"), std::nullopt},
    };
    for (const Step &s : steps) {
        pane->controller()->clear();
        s.act();
        EXPECT_EQ(counter(screen), s.counter) << s.what;
        EXPECT_EQ(selected(pane), s.line) << s.what;
        const bool any = s.counter != tr_("sshterm_search_no_match");
        EXPECT_EQ(screen->searchBar()->findChild<QPushButton *>("ltermSearchNext")->isEnabled(), any) << s.what;
        EXPECT_EQ(screen->searchBar()->findChild<QPushButton *>("ltermSearchPrev")->isEnabled(), any) << s.what;
    }

    // Closing drops the selection and the matches; the query stays, and reopening does not search.
    field->setText("deploy");
    ASSERT_TRUE(selected(pane));
    screen->searchBar()->findChild<QPushButton *>("ltermSearchClose")->click();
    EXPECT_FALSE(screen->searchShown());
    EXPECT_FALSE(screen->searchBar()->isVisible());
    EXPECT_FALSE(pane->controller()->hasSelection());
    screen->toggleSearch();
    EXPECT_EQ(field->text(), "deploy");
    EXPECT_TRUE(screen->matches().isEmpty());
    EXPECT_EQ(counter(screen), tr_("sshterm_search_no_match"));
    field->setText("deplo");
    EXPECT_EQ(counter(screen), "3/3");
}

TEST_F(FeaturesTest, FindReadsTheFullScreenProgramsScreenAndSkipsLinesThatLeftTheScrollback) {
    LocalTerminalScreen *screen = open(options(realShell()));
    Pty *pane = screen->currentTab()->pane("t0");
    pane->writeLine("printf '\\155ainonly\\n'");
    ASSERT_TRUE(waitFor([&] { return screenText(pane).contains("\nmainonly"); }));
    screen->toggleSearch();
    QLineEdit *field = screen->searchField();

    // A full-screen program's screen (the alternate one) is what is searched while it runs.
    pane->writeLine("printf '\\033[?1049h\\033[H\\141ltonly here\\n'");
    ASSERT_TRUE(waitFor([&] { return pane->terminal()->isAltScreen() && screenText(pane).contains("altonly here"); }));
    field->setText("altonly");
    EXPECT_EQ(counter(screen), "1/1");
    EXPECT_EQ(selected(pane), "altonly here");
    field->setText("mainonly");
    EXPECT_EQ(counter(screen), tr_("sshterm_search_no_match"));
    pane->writeLine("printf '\\033[?1049l'");
    ASSERT_TRUE(waitFor([&] { return !pane->terminal()->isAltScreen(); }));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(counter(screen), "1/1");

    // Two marks, then enough lines that both leave a small scroll-back: a step moves the counter
    // and selects nothing (not the line that took the mark's place).
    pane->terminal()->setScrollbackLimit(40);
    pane->writeLine("printf '\\155ark one\\n\\155ark two\\n'");
    ASSERT_TRUE(waitFor([&] { return screenText(pane).contains("\nmark two"); }));
    field->setText("mark ");
    ASSERT_EQ(counter(screen), "2/2");
    pane->writeLine("seq 1 200");
    ASSERT_TRUE(waitFor([&] { return screenText(pane).contains("\n200"); }));
    pane->controller()->clear();
    screen->gotoMatch(-1);
    EXPECT_EQ(counter(screen), "1/2");
    EXPECT_EQ(selected(pane), std::nullopt);
}

TEST_F(FeaturesTest, FindScrollsAMatchOffScreenIntoView) {
    LocalTerminalScreen *screen = open(options(realShell()));
    Pty *pane = screen->currentTab()->pane("t0");
    pane->writeLine("printf '\\157ldmark\\n'; seq 1 300");
    ASSERT_TRUE(waitFor([&] { return screenText(pane).contains("\n300"); })) << screenText(pane).toStdString();
    TerminalView *view = screen->paneView("t0")->terminalView();
    const int rows = pane->terminal()->rows();
    ASSERT_TRUE(waitFor([&] { return view->topLine() == pane->terminal()->lineCount() - rows; }, 5000))
        << "at the bottom before the search: " << view->topLine();
    screen->toggleSearch();
    screen->searchField()->setText("oldmark");
    const QList<int> found = TerminalCopyUtil::findLines(*pane->terminal(), "oldmark");
    ASSERT_EQ(counter(screen), "1/1");
    EXPECT_EQ(selected(pane), "oldmark");
    ASSERT_LT(found[0], pane->terminal()->lineCount() - rows) << "the match lay above the screen";
    EXPECT_GE(found[0], view->topLine());
    EXPECT_LT(found[0], view->topLine() + rows) << "the match shows";
}

// ---- broadcast ----------------------------------------------------------------------------

TEST_F(FeaturesTest, BroadcastTypesIntoThePanesOfItsScopeEachWithItsLineEnd) {
    ltermtest::FakeSshFactory ssh;
    // The second shell of the screen does not start.
    LocalShellContext shell = ltermtest::fakeContext(fakeLog);
    auto start = shell.start;
    int launches = 0;
    shell.start = [start, &launches](const PtyLaunch &launch) -> std::unique_ptr<PseudoTerminal> {
        if (launches++ == 2) throw AppException("no pseudo-terminal left");
        return start(launch);
    };
    LocalTerminalScreen *screen = open(options(shell));
    Tab *tab = screen->currentTab();
    ASSERT_TRUE(split(screen, "t0", Dir::right));
    tab->split("t1", Dir::bottom, std::nullopt, ConnectionProfile("p", "box", "SSH Only", "h", 22, "u", "x"), QString("ssh_p"));
    ASSERT_EQ(ssh.made.size(), 1);
    ssh.made[0]->settle(true);
    screen->addTab(); // its pane is the one that does not start
    ASSERT_FALSE(screen->tabs()[1]->pane("t0")->pty());
    screen->selectTab(0);

    screen->toggleBroadcast();
    ASSERT_TRUE(screen->broadcastBar()->isVisible());
    auto *label = screen->broadcastBar()->findChild<QLabel *>("ltermBroadcastLabel");
    EXPECT_EQ(label->text(), "Broadcast mode (4)") << "all tabs at the start, the pane without a shell counted";
    QWidget *thisTab = screen->broadcastBar()->findChild<QWidget *>("ltermBcThisTab");
    QWidget *sshChip = screen->broadcastBar()->findChild<QWidget *>("ltermBcSsh");
    EXPECT_FALSE(sshChip->isVisible()) << "no SSH terminal tab is open";
    EXPECT_FALSE(thisTab->property("selected").toBool());
    QTest::mouseClick(thisTab, Qt::LeftButton);
    EXPECT_EQ(screen->bcScope(), LocalTerminalScreen::BcScope::thisTab);
    EXPECT_TRUE(thisTab->property("selected").toBool());
    EXPECT_EQ(label->text(), "Broadcast mode (3)");

    QLineEdit *field = screen->broadcastField();
    field->setText("  make test ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(fakeOf(tab->pane("t0"))->written, "  make test \n");
    EXPECT_EQ(fakeOf(tab->pane("t1"))->written, "  make test \n");
    EXPECT_EQ(ssh.made[0]->written, "  make test \r");
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(FloatingMessage::current(screen), "Sent to 3 sessions");

    // All tabs: the pane without a shell is skipped and not counted as a recipient.
    QTest::mouseClick(screen->broadcastBar()->findChild<QWidget *>("ltermBcAllTabs"), Qt::LeftButton);
    EXPECT_EQ(label->text(), "Broadcast mode (4)");
    ssh.made[0]->connected = false; // the SSH pane lost its connection: skipped too
    field->setText("ls");
    screen->broadcastBar()->findChild<QPushButton *>("ltermBroadcastSend")->click();
    EXPECT_EQ(FloatingMessage::current(screen), "Sent to 2 sessions");
    EXPECT_EQ(ssh.made[0]->written, "  make test \r");

    // A blank line is not sent and stays.
    FloatingMessage::show(screen, "before", 2000);
    field->setText("   ");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "   ");
    EXPECT_EQ(FloatingMessage::current(screen), "before");
    EXPECT_EQ(fakeOf(tab->pane("t0"))->written, "  make test \nls\n");

    // The bar's close button hides it; its choices stay.
    screen->broadcastBar()->findChild<QPushButton *>("ltermBroadcastClose")->click();
    EXPECT_FALSE(screen->broadcastShown());
    screen->toggleBroadcast();
    EXPECT_EQ(screen->bcScope(), LocalTerminalScreen::BcScope::allTabs);
}

TEST_F(FeaturesTest, TheSshChipShowsOnlyWhileSshTabsAreOpenAndItsFlagOutlivesThem) {
    LocalTerminalScreen *screen = open(fake());
    screen->toggleBroadcast();
    QWidget *chip = screen->broadcastBar()->findChild<QWidget *>("ltermBcSsh");
    EXPECT_FALSE(chip->isVisible());
    // Two tabs that never connected: listed, so the chip shows them, but none is a target.
    const ConnectionProfile box("b", "box", "SSH Only", "127.0.0.1", 1, "u", "x");
    registry->addSshSession("b", std::make_shared<SshTerminalSession>(0, box));
    registry->addSshSession("b", std::make_shared<SshTerminalSession>(1, box));
    ASSERT_TRUE(waitFor([&] { return chip->isVisible(); }, 3000));
    EXPECT_EQ(chip->property("selected").toBool(), false);
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_TRUE(screen->bcIncludeSsh());
    EXPECT_TRUE(chip->property("selected").toBool());
    EXPECT_EQ(screen->openSshCount(), 2);
    EXPECT_TRUE(screen->sshBroadcastTargets().isEmpty());
    EXPECT_EQ(screen->broadcastBar()->findChild<QLabel *>("ltermBroadcastLabel")->text(), "Broadcast mode (1)");

    registry->removeSshSession("b");
    ASSERT_TRUE(waitFor([&] { return !chip->isVisible(); }, 3000));
    EXPECT_TRUE(screen->bcIncludeSsh());
    screen->broadcastField()->setText("uptime");
    screen->sendBroadcast();
    EXPECT_EQ(FloatingMessage::current(screen), "Sent to 1 sessions");
}

class BroadcastSshdTest : public FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        if (HasFatalFailure()) return;
        WF_REQUIRE_SERVER(sshd, "sshd");
        server = sshd;
        if (server.password.isEmpty()) GTEST_SKIP() << "the harness sshd without root takes keys only";
        ASSERT_TRUE(dir.isValid());
        knownHosts = std::make_shared<KnownHostsStore>(dir.filePath("known_hosts.json"));
        prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
        registry->setSshSessionFactory([this](int index, const ConnectionProfile &p) {
            auto s = std::make_shared<SshTerminalSession>(index, p);
            s->setParamsHook([store = knownHosts, prompt = prompt](SshConnectParams &params) {
                params.knownHosts = store;
                params.hostKeyPrompt = prompt;
            });
            return s;
        });
    }
    testenv::Server server;
    QTemporaryDir dir;
    std::shared_ptr<KnownHostsStore> knownHosts;
    std::shared_ptr<ProgrammableHostKeyPrompt> prompt;
};

TEST_F(BroadcastSshdTest, TheActiveSshChipAddsTheApplicationsConnectedTerminalTabs) {
    ltermtest::FakeSshFactory paneSessions;
    LocalTerminalScreen *screen = open(fake());
    Tab *tab = screen->currentTab();
    ASSERT_TRUE(split(screen, "t0", Dir::right));
    tab->split("t1", Dir::bottom, std::nullopt, ConnectionProfile("p", "box", "SSH Only", "h", 22, "u", "x"), QString("ssh_p"));
    paneSessions.made[0]->settle(true);
    const ConnectionProfile remote("r", "remote", "SSH Only", server.host, server.port, server.user, server.password);
    QList<std::shared_ptr<SshTerminalSession>> tabs;
    for (int i = 0; i < 2; ++i) {
        auto made = registry->createSshTab(remote);
        ASSERT_TRUE(async::waitFor(made, 30000));
        tabs << made.result();
        ASSERT_TRUE(tabs.last()->isConnected()) << tabs.last()->error().toStdString();
    }
    screen->toggleBroadcast();
    screen->setBcScope(LocalTerminalScreen::BcScope::thisTab);
    QWidget *chip = screen->broadcastBar()->findChild<QWidget *>("ltermBcSsh");
    ASSERT_TRUE(waitFor([&] { return chip->isVisible(); }, 3000));
    EXPECT_EQ(screen->broadcastBar()->findChild<QLabel *>("ltermBroadcastLabel")->text(), "Broadcast mode (3)");

    // Off: the terminal tabs hear nothing.
    screen->broadcastField()->setText("echo off-$((40+2))");
    screen->sendBroadcast();
    EXPECT_EQ(FloatingMessage::current(screen), "Sent to 3 sessions");
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(screen->broadcastBar()->findChild<QLabel *>("ltermBroadcastLabel")->text(), "Broadcast mode (5)");
    screen->broadcastField()->setText("echo bc-$((40+2))");
    screen->sendBroadcast();
    EXPECT_EQ(FloatingMessage::current(screen), "Sent to 5 sessions");
    for (const auto &t : tabs) {
        ASSERT_TRUE(waitFor([&] { return TerminalCopyUtil::terminalScreenText(*t->terminal()).contains("\nbc-42"); }, 15000))
            << TerminalCopyUtil::terminalScreenText(*t->terminal()).toStdString();
        EXPECT_FALSE(TerminalCopyUtil::terminalScreenText(*t->terminal()).contains("off-42"));
    }
    EXPECT_EQ(paneSessions.made[0]->written, "echo off-$((40+2))\recho bc-$((40+2))\r");
    registry->removeSshSession("r");
}

// ---- palette ------------------------------------------------------------------------------

namespace {

PaletteItem entry(const QString &label, const QString &group = {}, const QString &keywords = {}) {
    PaletteItem i;
    i.label = label;
    i.group = group;
    i.keywords = keywords;
    i.icon = "bolt";
    i.action = [] { return async::ready(); };
    return i;
}

QStringList labels(const QList<PaletteItem> &items) {
    QStringList out;
    for (const auto &i : items) out << i.label;
    return out;
}

} // namespace

TEST(PaletteFilter, EveryTermIsASubstringOfLabelGroupOrKeywords) {
    const QList<PaletteItem> all = {entry("prod-db · 10.0.0.5:22", "SSH"), entry("staging · 10.0.0.9:22", "SSH"),
                                    entry("Prod deploy", "Layout"), entry("Deploy to prod", "Command Snippets", "ssh deploy@prod ./run.sh"),
                                    entry("New Tab  ⌘T"), entry("Save layout (⌘S)  ⌘S")};
    struct Case {
        const char *query;
        QStringList labels;
    } cases[] = {
        {"", labels(all)},
        {"   ", labels(all)},
        {"ssh prod", {"prod-db · 10.0.0.5:22", "Deploy to prod"}},
        {"  PROD   Ssh ", {"prod-db · 10.0.0.5:22", "Deploy to prod"}},
        {"lay", {"Prod deploy", "Save layout (⌘S)  ⌘S"}},
        {"run.sh", {"Deploy to prod"}},
        {"⌘t", {"New Tab  ⌘T"}},
        {"prod nothing", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(labels(filterPalette(all, c.query)), c.labels) << c.query;
}

TEST_F(FeaturesTest, ThePaletteMovesWrapsScrollsAndTakesLateEntriesWithoutMovingTheHighlight) {
    LocalTerminalScreen *screen = open(fake());
    QList<PaletteItem> items;
    for (int i = 0; i < 20; ++i) items << entry(QString("Action %1").arg(i));
    auto late = std::make_shared<QPromise<QList<PaletteItem>>>();
    late->start();
    std::optional<PaletteItem> picked;
    bool answered = false;
    PaletteDialog::ask(screen, items, late->future()).then([&](const std::optional<PaletteItem> &item) {
        picked = item;
        answered = true;
    });
    auto *dialog = static_cast<PaletteDialog *>(shownNamed(window.get(), "ltermPalette"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == dialog->field(); }, 3000));
    EXPECT_EQ(dialog->findChild<QLabel *>("ltermPaletteKeys")->text(), "↑↓ · Enter · Esc");

    QTest::keyClick(dialog->field(), Qt::Key_Up);
    EXPECT_EQ(dialog->selected(), 19) << "up from the first wraps to the last";
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    EXPECT_EQ(dialog->selected(), 0);
    for (int i = 0; i < 10; ++i) dialog->move(+1);
    QScrollBar *bar = dialog->list()->verticalScrollBar();
    ASSERT_TRUE(waitFor([&] { return bar->value() == std::min(10 * 44 - 88, bar->maximum()); }, 2000)) << bar->value();

    // Snippets arriving now join the end; the highlight and the query stay.
    late->addResult(QList<PaletteItem>{entry("Tail logs", "Command Snippets", "tail -f /var/log/syslog"), entry("Disk usage", "Command Snippets", "df -h")});
    late->finish();
    ASSERT_TRUE(waitFor([&] { return dialog->all().size() == 22; }, 2000));
    EXPECT_EQ(dialog->selected(), 10);
    EXPECT_EQ(dialog->all().last().label, "Disk usage");

    // Typing resets the highlight; the filter keeps three, Down from the last wraps.
    dialog->field()->setText("action 1");
    EXPECT_EQ(dialog->selected(), 0);
    EXPECT_EQ(dialog->filtered().size(), 11); // 1, 10..19
    dialog->field()->setText("syslog");
    ASSERT_EQ(labels(dialog->filtered()), QStringList{"Tail logs"});
    dialog->field()->setText("nothing at all");
    EXPECT_TRUE(dialog->findChild<QLabel *>("ltermPaletteEmpty")->isVisible());
    EXPECT_EQ(dialog->findChild<QLabel *>("ltermPaletteEmpty")->text(), "Nothing matches.");
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_FALSE(answered) << "Enter on an empty list does nothing";
    dialog->field()->setText("action 1");
    QTest::keyClick(dialog->field(), Qt::Key_Down);
    QTest::keyClick(dialog->field(), Qt::Key_Enter); // the keypad's
    ASSERT_TRUE(waitFor([&] { return answered; }, 2000));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->label, "Action 10");
}

TEST_F(FeaturesTest, ThePaletteListsTheFixedEntriesLayoutsAndSshTargetsAndEscapeRunsNothing) {
    SshProfile prod;
    prod.id = "p1";
    prod.alias = "prod-api";
    prod.host = "10.1.1.7";
    prod.port = 2222;
    prod.username = "ops";
    ASSERT_TRUE(async::waitFor(hosts->add(prod), 5000));
    SavedLayout a;
    a.id = "l1";
    a.name = "Deploy board";
    a.createdAt = a.updatedAt = 1;
    ASSERT_TRUE(async::waitFor(LayoutStore::instance().apply([&](QList<SavedLayout> &l) { l << a; }), 5000));
    ltermtest::FakeSshFactory ssh;
    LocalTerminalScreen *screen = open(fake());
    ASSERT_TRUE(async::waitFor(screen->loadLayouts(), 5000));

    const QList<PaletteItem> entries = screen->paletteEntries();
    const QStringList expected = {"New Tab  Ctrl+Shift+N",
                                  "Split Terminal  Ctrl+Shift+T",
                                  "Right  Ctrl+Alt+D",
                                  "Bottom  Ctrl+Shift+Alt+D",
                                  "Zoom pane  Ctrl+Shift+Enter",
                                  "Close Panel  Ctrl+Shift+W",
                                  "Find in terminal…  Ctrl+Shift+F",
                                  "Command to run when the layout opens",
                                  "Rename tab",
                                  "Terminal font & size",
                                  "Broadcast",
                                  "Live Monitor",
                                  "Record output",
                                  "Save log",
                                  "Save layout (Ctrl+Shift+S)  Ctrl+Shift+S",
                                  "Deploy board",
                                  "prod-api · 10.1.1.7:2222"};
    EXPECT_EQ(labels(entries), expected);
    EXPECT_EQ(entries[15].group, "Layout");
    EXPECT_EQ(entries[16].group, "SSH");
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(entries[i].group.isEmpty() && entries[i].keywords.isEmpty()) << i;

    // The SSH entry splits the active pane to the right with an SSH pane, which takes the focus.
    ASSERT_TRUE(async::waitFor(entries[16].action(), 3000));
    Tab *tab = screen->currentTab();
    ASSERT_EQ(tab->paneCount(), 2);
    EXPECT_EQ(tab->pane("t1")->sshKey(), "ssh_p1");
    EXPECT_EQ(tab->root->asSplit()->axis, Axis::horizontal);
    EXPECT_TRUE(waitFor([&] { return screen->activePty() == tab->pane("t1") && tab->pane("t1")->focusNode()->hasFocus(); }, 3000));

    // Ctrl+Shift+P opens it; Escape closes it and runs nothing.
    ASSERT_TRUE(focus(screen, "t1"));
    QTest::keyClick(screen->paneView("t1")->terminalView(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    auto *dialog = static_cast<PaletteDialog *>(shownNamed(window.get(), "ltermPalette"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == dialog->field(); }, 3000));
    QTest::keyClick(dialog->field(), Qt::Key_Escape);
    ASSERT_TRUE(noneShown(window.get(), "ltermPalette"));
    EXPECT_EQ(screen->tabs().size(), 1u);
    // Enter takes the highlighted entry: the first, a new tab.
    auto run = screen->openPalette();
    dialog = static_cast<PaletteDialog *>(shownNamed(window.get(), "ltermPalette"));
    ASSERT_TRUE(dialog);
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(async::waitFor(run, 3000));
    EXPECT_EQ(screen->tabs().size(), 2u);
}

TEST_F(FeaturesTest, EachFixedPaletteEntryReachesItsAction) {
    LocalTerminalScreen *screen = open(fake());
    ASSERT_TRUE(split(screen, "t0", Dir::right));
    ASSERT_TRUE(focus(screen, "t0"));
    const auto closeDialog = [&](const QString &name) {
        QWidget *d = shownNamed(window.get(), name);
        if (!d) return false;
        d->close();
        return noneShown(window.get(), name);
    };
    struct Case {
        int index;
        std::function<bool()> reached;
    };
    const std::vector<Case> cases = {
        {0, [&] { return screen->tabs().size() == 2 && screen->currentIndex() == 1; }},
        {1, [&] { return closeDialog("ltermSplitPicker"); }},
        {2, [&] { return waitFor([&] { return screen->currentTab()->paneCount() == 2; }, 3000); }},
        {3, [&] { return waitFor([&] { return screen->currentTab()->paneCount() == 3; }, 3000); }},
        {4, [&] { return screen->zoomedPaneId().has_value(); }},
        {4, [&] { return !screen->zoomedPaneId().has_value(); }},
        {5, [&] { return screen->currentTab()->paneCount() == 2; }},
        {6, [&] { return screen->searchShown(); }},
        {6, [&] { return !screen->searchShown(); }},
        {7, [&] { return closeDialog("ltermPrompt"); }},
        {8, [&] { return closeDialog("ltermPrompt"); }},
        {9, [&] { return closeDialog("ltermFontDialog"); }},
        {10, [&] { return screen->broadcastShown(); }},
        {11, [&] { return screen->monitorShown(); }},
        {12, [&] { return screen->activePty()->recording(); }},
        {13, [&] { return FloatingMessage::current(screen) == tr_("sshterm_record_empty"); }},
        {14, [&] { return closeDialog("ltermPrompt"); }},
    };
    for (const Case &c : cases) {
        const QList<PaletteItem> entries = screen->paletteEntries();
        (void)entries[c.index].action();
        EXPECT_TRUE(c.reached()) << entries[c.index].label.toStdString();
    }
    EXPECT_EQ(screen->paletteEntries()[12].label, tr_("sshterm_record_stop")) << "the label follows the recording";
}

// ---- snippets -----------------------------------------------------------------------------

TEST_F(FeaturesTest, ASnippetAsksForEachNameOnceAndTypesTheFilledCommand) {
    LocalTerminalScreen *screen = open(fake());
    ASSERT_TRUE(focus(screen, "t0"));
    ltermtest::FakePty *pty = fakeOf(screen->currentTab()->pane("t0"));
    const QString command = "ssh {{ host }} -p {{port}} && echo {{host}}";
    const auto prompt = [&]() -> QWidget * { return shownNamed(window.get(), "snippetVarsDialog"); };

    // Cancelled: nothing typed.
    auto cancelled = screen->runSnippetCommand(command);
    QWidget *dialog = prompt();
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton *>("dialogCancel")->click();
    ASSERT_TRUE(async::waitFor(cancelled, 3000));
    EXPECT_TRUE(pty->written.isEmpty());

    auto filled = screen->runSnippetCommand(command);
    dialog = prompt();
    ASSERT_TRUE(dialog);
    QStringList asked;
    for (QLineEdit *f : dialog->findChildren<QLineEdit *>()) asked << f->objectName();
    EXPECT_EQ(asked, (QStringList{"snippetVar_host", "snippetVar_port"}));
    dialog->findChild<QLineEdit *>("snippetVar_host")->setText("db.internal");
    dialog->findChild<QLineEdit *>("snippetVar_port")->setText("2222");
    dialog->findChild<QPushButton *>("dialogConfirm")->click();
    ASSERT_TRUE(async::waitFor(filled, 3000));
    EXPECT_EQ(pty->written, "ssh db.internal -p 2222 && echo db.internal\n");

    // Without names it is typed at once.
    pty->written.clear();
    ASSERT_TRUE(async::waitFor(screen->runSnippetCommand("uptime"), 3000));
    EXPECT_EQ(pty->written, "uptime\n");
}

TEST_F(FeaturesTest, ThePalettesSnippetsAreFoundByTheirCommandAndRunWhenPicked) {
    SshSnippet mine;
    mine.title = "Tail the deploy log";
    mine.command = "journalctl -u deployer -f";
    mine.category = "Ops";
    ASSERT_TRUE(async::waitFor(SshSnippetStore::save({mine}), 5000));
    LocalTerminalScreen *screen = open(fake());
    ASSERT_TRUE(focus(screen, "t0"));
    auto run = screen->openPalette();
    auto *dialog = static_cast<PaletteDialog *>(shownNamed(window.get(), "ltermPalette"));
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitFor([&] { return dialog->all().size() > 15; }, 5000));
    dialog->field()->setText("deployer");
    const QList<PaletteItem> found = dialog->filtered();
    ASSERT_EQ(labels(found), QStringList{"Tail the deploy log"});
    EXPECT_EQ(found[0].group, "Command Snippets");
    EXPECT_TRUE(fakeOf(screen->currentTab()->pane("t0"))->written.isEmpty()) << "nothing runs before it is picked";
    QTest::keyClick(dialog->field(), Qt::Key_Return);
    ASSERT_TRUE(async::waitFor(run, 3000));
    EXPECT_EQ(fakeOf(screen->currentTab()->pane("t0"))->written, "journalctl -u deployer -f\n");

    // The tool bar's button opens the library sheet; a pick is typed like a palette entry.
    fakeOf(screen->currentTab()->pane("t0"))->written.clear();
    screen->snippetsButton()->click();
    auto *sheet = static_cast<SnippetsPanel *>(shownNamed(window.get(), "snippetsSheet"));
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return !sheet->isLoading(); }, 5000));
    qsizetype position = -1;
    for (qsizetype i = 0; i < sheet->library().size(); ++i)
        if (sheet->library()[i].title == mine.title) position = i;
    ASSERT_GE(position, 0);
    EXPECT_TRUE(fakeOf(screen->currentTab()->pane("t0"))->written.isEmpty());
    sheet->pick(position);
    ASSERT_TRUE(waitFor([&] { return !fakeOf(screen->currentTab()->pane("t0"))->written.isEmpty(); }, 3000));
    EXPECT_EQ(fakeOf(screen->currentTab()->pane("t0"))->written, "journalctl -u deployer -f\n");
}

// ---- the tool bar -------------------------------------------------------------------------

TEST_F(FeaturesTest, TheMoreMenuShowsTheStatesOfThisMomentAndRunsItsEntries) {
    LocalTerminalScreen *screen = open(fake());
    ASSERT_TRUE(split(screen, "t0", Dir::right));
    ASSERT_TRUE(focus(screen, "t1"));
    const auto menu = [&] { return std::unique_ptr<QMenu>(screen->moreMenu()); };
    const auto item = [](QMenu *m, const QString &value) -> QAction * {
        for (QAction *a : m->actions())
            if (a->data().toString() == value) return a;
        return nullptr;
    };
    {
        auto m = menu();
        QStringList values;
        for (QAction *a : m->actions()) values << (a->isSeparator() ? QString("|") : a->data().toString());
        EXPECT_EQ(values, (QStringList{"sshpane", "|", "broadcast", "monitor", "record", "savelog", "|", "font", "palette",
                                       "renametab", "notify", "zoom"}));
        EXPECT_FALSE(item(m.get(), "broadcast")->isChecked());
        EXPECT_TRUE(item(m.get(), "notify")->isChecked());
        EXPECT_EQ(item(m.get(), "record")->text(), "Record output");
        EXPECT_EQ(item(m.get(), "font")->text(), "Terminal font & size\tCtrl+= / Ctrl+-");
        EXPECT_EQ(item(m.get(), "palette")->text(), "Command palette\tCtrl+Shift+P");
        EXPECT_EQ(item(m.get(), "zoom")->text(), "Zoom pane\tCtrl+Shift+Enter");
        item(m.get(), "broadcast")->trigger();
        item(m.get(), "record")->trigger();
        item(m.get(), "zoom")->trigger();
        item(m.get(), "notify")->trigger();
    }
    EXPECT_TRUE(screen->broadcastShown());
    EXPECT_TRUE(screen->currentTab()->pane("t1")->recording()) << "the active pane records";
    EXPECT_FALSE(screen->currentTab()->pane("t0")->recording());
    EXPECT_EQ(FloatingMessage::current(screen), tr_("sshterm_record_on"));
    EXPECT_TRUE(screen->recordingIndicator()->isVisible());
    {
        auto m = menu();
        EXPECT_TRUE(item(m.get(), "broadcast")->isChecked());
        EXPECT_FALSE(item(m.get(), "notify")->isChecked());
        EXPECT_EQ(item(m.get(), "record")->text(), "Stop recording");
        EXPECT_EQ(item(m.get(), "zoom")->text(), "Restore pane size\tCtrl+Shift+Enter");
        item(m.get(), "record")->trigger();
        item(m.get(), "monitor")->trigger();
    }
    EXPECT_FALSE(screen->currentTab()->pane("t1")->recording());
    EXPECT_EQ(FloatingMessage::current(screen), tr_("sshterm_record_stop"));
    EXPECT_FALSE(screen->recordingIndicator()->isVisible());
    EXPECT_TRUE(screen->monitorShown());

    // The find button is highlighted while the bar shows; the AI menu has its two entries.
    screen->findButton()->click();
    EXPECT_TRUE(screen->searchShown());
    EXPECT_TRUE(screen->findButton()->property("highlighted").toBool());
    QStringList ai;
    for (QAction *a : screen->aiButton()->menu()->actions()) ai << a->data().toString() + "=" + a->text();
    EXPECT_EQ(ai, (QStringList{"aiCmd=AI → Command", "aiExplain=AI: Explain output"}));
}

// ---- recording and logs -------------------------------------------------------------------

TEST_F(FeaturesTest, ALogIsSavedAsUtf8ReplacingTheFileOrCopiedWhenItCannotBe) {
    LocalTerminalScreen *screen = open(fake());
    ASSERT_TRUE(focus(screen, "t0"));
    Pty *pane = screen->currentTab()->pane("t0");
    int asked = 0;
    FilePicker::Request request;
    std::function<std::optional<QStringList>()> answer = [] { return std::nullopt; };
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) {
        ++asked;
        request = r;
        return answer();
    });

    // Nothing recorded: the toast, no dialog.
    ASSERT_TRUE(async::waitFor(screen->saveActiveLog(), 3000));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(FloatingMessage::current(screen), "Nothing recorded yet");

    screen->toggleRecordActive();
    emit fakeOf(pane)->output("\x1b[32mbuild €ok\x1b[0m\r\n");
    screen->toggleRecordActive();
    emit fakeOf(pane)->output("not kept\r\n");
    const QString log = "\x1b[32mbuild €ok\x1b[0m\r\n";
    ASSERT_EQ(pane->recordedLog(), log);

    // Cancelled: nothing happens.
    FloatingMessage::show(screen, "before", 2000);
    ASSERT_TRUE(async::waitFor(screen->saveActiveLog(), 3000));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(request.kind, FilePicker::Kind::saveFile);
    EXPECT_EQ(request.title, "Save log");
    EXPECT_EQ(request.options.startIn, "local-terminal-A.log");
    EXPECT_TRUE(request.options.filter.isEmpty());
    EXPECT_EQ(FloatingMessage::current(screen), "before");

    // Saved over an older file, as UTF-8.
    const QString path = home.filePath("session.log");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older and much longer text that must not survive");
    }
    answer = [&] { return std::optional<QStringList>(QStringList{path}); };
    ASSERT_TRUE(async::waitFor(screen->saveActiveLog(), 3000));
    EXPECT_EQ(FloatingMessage::current(screen), "Log saved");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), log.toUtf8());
    EXPECT_EQ(pane->recordedLog(), log) << "saving keeps the log";

    // A folder that is a regular file: the write fails, even for root; the log goes to the clipboard.
    QApplication::clipboard()->clear();
    answer = [&] { return std::optional<QStringList>(QStringList{path + "/inside.log"}); };
    ASSERT_TRUE(async::waitFor(screen->saveActiveLog(), 3000));
    EXPECT_EQ(FloatingMessage::current(screen), "Log copied to clipboard");
    EXPECT_EQ(QApplication::clipboard()->text(), log);
    // The dialog itself failing: the same.
    QApplication::clipboard()->clear();
    answer = []() -> std::optional<QStringList> { throw AppException("no portal"); };
    ASSERT_TRUE(async::waitFor(screen->saveActiveLog(), 3000));
    EXPECT_EQ(FloatingMessage::current(screen), "Log copied to clipboard");
    EXPECT_EQ(QApplication::clipboard()->text(), log);
}

TEST_F(FeaturesTest, AnSshPanesRecordingIsItsSessions) {
    ltermtest::FakeSshFactory ssh;
    LocalTerminalScreen *screen = open(fake());
    screen->currentTab()->replacePane("t0", ConnectionProfile("p", "box", "SSH Only", "h", 22, "u", "x"), QString("ssh_p"));
    ASSERT_EQ(ssh.made.size(), 1);
    ltermtest::FakeSshSession *session = ssh.made[0];
    screen->toggleRecordActive();
    EXPECT_TRUE(session->recording);
    EXPECT_EQ(screen->paletteEntries()[12].label, "Stop recording");
    session->record = "remote ✓\n";
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &) { return std::optional<QStringList>(QStringList{home.filePath("r.log")}); });
    ASSERT_TRUE(async::waitFor(screen->saveActiveLog(), 3000));
    QFile f(home.filePath("r.log"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "remote ✓\n");
    screen->toggleRecordActive();
    EXPECT_FALSE(session->recording);
}

// ---- AI -----------------------------------------------------------------------------------

class AiFeaturesTest : public FeaturesTest {
protected:
    void SetUp() override {
        FeaturesTest::SetUp();
        if (HasFatalFailure()) return;
        ai = std::make_unique<AiAssistantProvider>();
        ASSERT_TRUE(async::waitFor(ai->init(), 10000));
        ASSERT_TRUE(async::waitFor(ai->setActiveType(AiProviderType::groq), 10000));
    }
    void TearDown() override {
        FeaturesTest::TearDown();
        ai.reset();
    }
    void setKey(const QString &key) { ASSERT_TRUE(async::waitFor(ai->updateConfig(ai->activeConfig().copyWith(key)), 10000)); }
    LocalTerminalScreen::Options withAi() {
        LocalTerminalScreen::Options o = fake();
        o.ai = ai.get();
        return o;
    }
    struct Sent {
        QString system, user;
    };
    QList<Sent> sent() const {
        QList<Sent> out;
        for (const HttpExchange &r : server.requests()) {
            const Json body = aitest::bodyOf(r);
            Sent one;
            for (const auto &m : body["messages"]) (m["role"] == "system" ? one.system : one.user) = QString::fromStdString(m["content"].get<std::string>());
            out << one;
        }
        return out;
    }

    QString reply = "ls -la";
    LoopbackHttpServer server{[this](const HttpExchange &r) { return aitest::answer(aitest::kindOf(r).value_or(AiProviderType::groq), reply); }};
    aitest::AiRoute route{server, 5000, 2000};
    std::unique_ptr<AiAssistantProvider> ai;
};

TEST_F(AiFeaturesTest, WithoutAKeyTheAiActionsSayItAndSendNothing) {
    LocalTerminalScreen *screen = open(withAi());
    ASSERT_FALSE(ai->hasApiKey());
    ASSERT_TRUE(async::waitFor(screen->openAiCommand(), 3000));
    EXPECT_EQ(FloatingMessage::current(screen), "Set an AI API key first in Settings → AI Assistant");
    FloatingMessage::show(screen, "before", 2000);
    ASSERT_TRUE(async::waitFor(screen->explainOutput(), 3000));
    EXPECT_EQ(FloatingMessage::current(screen), "Set an AI API key first in Settings → AI Assistant");
    EXPECT_FALSE(window->findChild<QWidget *>("aiCommandDialog")) << "no dialog opens";
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AiFeaturesTest, ACommandIsAskedForWithTheShellPromptAndTheRequestAsTyped) {
    setKey("gsk-test");
    LocalTerminalScreen *screen = open(withAi());
    auto answer = screen->generateCommand("  list all files, hidden too ");
    ASSERT_TRUE(async::waitFor(answer, 10000));
    EXPECT_EQ(answer.result(), "ls -la");
    const QList<Sent> requests = sent();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].user, "  list all files, hidden too ");
    EXPECT_EQ(requests[0].system,
              "You are a shell expert. Reply with ONLY a single safe shell command for Linux (bash) that accomplishes the user "
              "request. No explanation, no markdown, no backticks, no comments — just the command on one line.");
}

TEST_F(AiFeaturesTest, AGeneratedCommandIsTypedOnlyOnceTheUserRunsIt) {
    setKey("gsk-test");
    LocalTerminalScreen *screen = open(withAi());
    ASSERT_TRUE(focus(screen, "t0"));
    ltermtest::FakePty *pty = fakeOf(screen->currentTab()->pane("t0"));
    const auto ask = [&](const QString &request) -> AiCommandDialog * {
        auto *d = static_cast<AiCommandDialog *>(shownNamed(window.get(), "aiCommandDialog"));
        if (!d) return nullptr;
        d->requestField()->setText(request);
        d->generate();
        if (!waitFor([&] { return !d->isBusy(); }, 10000)) return nullptr;
        return d;
    };

    reply = "```bash\ndf -h /\n```";
    auto dismissed = screen->openAiCommand();
    AiCommandDialog *d = ask("disk space");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->commandField()->toPlainText(), "df -h /");
    EXPECT_TRUE(pty->written.isEmpty()) << "shown, not typed";
    d->close();
    ASSERT_TRUE(async::waitFor(dismissed, 3000));
    EXPECT_TRUE(pty->written.isEmpty());

    auto accepted = screen->openAiCommand();
    d = ask("disk space");
    ASSERT_TRUE(d);
    d->run();
    ASSERT_TRUE(async::waitFor(accepted, 3000));
    EXPECT_EQ(pty->written, "df -h /\n");

    // A failed request shows in the dialog and types nothing.
    server.setHandler([](const HttpExchange &) { return HttpAnswer{500, R"({"error":{"message":"kuota habis"}})"}; });
    pty->written.clear();
    auto failed = screen->openAiCommand();
    d = ask("disk space");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->errorText().contains("kuota habis")) << d->errorText().toStdString();
    d->close();
    ASSERT_TRUE(async::waitFor(failed, 3000));
    EXPECT_TRUE(pty->written.isEmpty());
}

TEST_F(AiFeaturesTest, ExplainSendsTheSelectionElseTheScreenCutToItsLast6000Characters) {
    setKey("gsk-test");
    LocalTerminalScreen *screen = open(withAi());
    Pty *pane = screen->currentTab()->pane("t0");
    TerminalEmulator *term = pane->terminal();
    const QString prefix = "Explain this terminal output/error and suggest a fix:\n\n";
    const auto explain = [&](const QString &answer) -> QWidget * {
        reply = answer;
        auto done = screen->explainOutput();
        QWidget *sheet = shownNamed(window.get(), "aiResultSheet");
        if (!sheet) return nullptr;
        if (!waitFor([&] { return sheet->findChild<QPlainTextEdit *>("aiResultText")->isVisible() ||
                                  sheet->findChild<QLabel *>("aiResultError")->isVisible(); }, 10000))
            return nullptr;
        EXPECT_EQ(sheet->findChild<QLabel *>("aiResultTitle")->text(), "AI: Explain output");
        return sheet;
    };

    // Nothing on the screen and nothing selected: the toast, no request.
    ASSERT_TRUE(async::waitFor(screen->explainOutput(), 3000));
    EXPECT_EQ(FloatingMessage::current(screen), "No output selected or on screen to explain");
    EXPECT_TRUE(server.requests().isEmpty());

    // A selection of blanks: the screen is explained.
    term->write("make: *** [all] Error 2\r\n\r\n\r\n");
    pane->controller()->setSelection({{0, 2}, {10, 2}});
    QWidget *sheet = explain("Jalankan make -k.");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QPlainTextEdit *>("aiResultText")->toPlainText(), "Jalankan make -k.");
    sheet->close();
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].user, prefix + "make: *** [all] Error 2");
    EXPECT_EQ(sent()[0].system,
              "You are a Linux/DevOps expert. Explain the terminal output or error concisely and suggest a concrete fix. Use short markdown.");

    // A long selection: its last 6000 characters.
    QByteArray lines;
    for (int i = 0; i < 125; ++i) lines += QByteArray::number(i).rightJustified(4, '0') + QByteArray(76, 'x') + "\r\n";
    term->write(lines);
    const QList<int> rows = TerminalCopyUtil::findLines(*term, "xxxx");
    ASSERT_EQ(rows.size(), 125);
    const TerminalRange all{{0, rows.first()}, {term->columns(), rows.last()}};
    pane->controller()->setSelection(all);
    const QString full = TerminalCopyUtil::terminalSelectionText(*term, all);
    ASSERT_GT(full.size(), 10000);
    sheet = explain("ok");
    ASSERT_TRUE(sheet);
    sheet->close();
    ASSERT_EQ(sent().size(), 2);
    EXPECT_EQ(sent()[1].user, prefix + full.right(6000));
    EXPECT_TRUE(fakeOf(pane)->written.isEmpty()) << "nothing is typed";

    // A failure shows in the sheet.
    server.setHandler([](const HttpExchange &) { return HttpAnswer{500, R"({"error":{"message":"kuota habis"}})"}; });
    sheet = explain("unused");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->findChild<QLabel *>("aiResultError")->text().contains("kuota habis"));
    sheet->close();
}

// ---- look ---------------------------------------------------------------------------------

TEST_F(FeaturesTest, TheBarsThePaletteAndTheFontDialogAsShown) {
    const bool dark = qEnvironmentVariableIsSet("WF_SCREENSHOT_DARK");
    AppTheme::apply(dark);
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    const auto shoot = [&](const QString &name) {
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QTest::qWait(300);
        window->grab().save(dir + "/lterm-" + name + (dark ? "-dark" : "-light") + ".png");
    };
    const ConnectionProfile box("b", "box", "SSH Only", "127.0.0.1", 1, "u", "x");
    registry->addSshSession("b", std::make_shared<SshTerminalSession>(0, box));
    LocalTerminalScreen *screen = open(options(realShell()));
    Pty *pane = screen->currentTab()->pane("t0");
    pane->writeLine("printf '\\105RROR disk full\\nok\\n\\145rror: retry\\n'");
    ASSERT_TRUE(waitFor([&] { return screenText(pane).contains("error: retry"); }));
    screen->toggleBroadcast();
    screen->setBcIncludeSsh(true);
    screen->toggleSearch();
    screen->searchField()->setText("error");
    ASSERT_EQ(counter(screen), "2/2");
    // The stack's order: broadcast above find; the broadcast bar has two rows.
    EXPECT_LT(screen->broadcastBar()->y(), screen->searchBar()->y());
    EXPECT_GT(screen->broadcastBar()->height(), screen->searchBar()->height());
    shoot("bars");

    (void)screen->openPalette();
    QWidget *palette = shownNamed(window.get(), "ltermPalette");
    ASSERT_TRUE(palette);
    QWidget *content = palette->findChild<QWidget *>("ltermPaletteContent");
    EXPECT_EQ(content->size(), QSize(560, 460));
    shoot("palette");
    palette->close();
    ASSERT_TRUE(noneShown(window.get(), "ltermPalette"));

    (void)screen->openFontDialog();
    QWidget *fonts = shownNamed(window.get(), "ltermFontDialog");
    ASSERT_TRUE(fonts);
    shoot("fonts");
    fonts->close();
    registry->removeSshSession("b");
    if (dark) AppTheme::apply(false);
}

// Three panes (two local, one SSH pane whose attempt failed), the first focused, and the find
// bar, light and dark at the two widths the screen is shown at (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(FeaturesTest, ThePanesAndTheFindBarAsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    ltermtest::FakeSshFactory ssh;
    for (const bool dark : {false, true})
        for (const int width : {1280, 860}) {
            AppTheme::apply(dark);
            LocalTerminalScreen *screen = open(fake());
            window->resize(width, 640);
            Tab *tab = screen->currentTab();
            ASSERT_TRUE(split(screen, "t0", Dir::right));
            const QString sshId = tab->lastSplitPaneId.value_or(QString());
            tab->replacePane(sshId, ConnectionProfile("p", "box", "SSH Only", "box.lan", 22, "deploy", "x"), QString("ssh_p"));
            ssh.made.last()->settle(false, "Connection refused");
            ASSERT_TRUE(split(screen, "t0", Dir::bottom));
            const QString lowId = tab->lastSplitPaneId.value_or(QString());
            QByteArray text;
            for (int i = 0; i < 8; ++i) text += "$ grep " + QByteArray(i % 3 == 0 ? "error " : "ok ") + QByteArray::number(i) + " app.log\r\n";
            tab->pane("t0")->terminal()->write(text);
            tab->pane(lowId)->terminal()->write("$ make -j4\r\n[ 50%] Building app\r\n[100%] Linking\r\n$ ");
            screen->toggleSearch();
            screen->searchField()->setText("error");
            QTest::qWait(100);
            ASSERT_TRUE(focus(screen, "t0"));
            QTest::qWait(300);
            QDir().mkpath(QFileInfo(qEnvironmentVariable("WF_SCREENSHOT")).absolutePath());
            window->grab().save(qEnvironmentVariable("WF_SCREENSHOT").replace(".png", QString("-%1-%2.png").arg(width).arg(dark ? "dark" : "light")));
            window.reset();
            for (const auto &t : globalTabs()) t->dispose();
            globalTabs().clear();
        }
    AppTheme::apply(false);
}

} // namespace local_terminal_features_test
