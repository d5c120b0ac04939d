// The local terminal's SSH panes, split picker and saved layouts offscreen: dialogs answered as a
// user would, fake pseudo-terminals where only the typed bytes matter, and the harness's sshd
// behind the SSH panes with the real SSH and connection stores.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/local_terminal/layout_store.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/ssh_pane_session.h"
#include "domain/services/local_terminal/tab.h"
#include "domain/services/security/secure_store.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/local_terminal/local_pane_view.h"
#include "presentation/screens/local_terminal/local_terminal_dialogs.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"
#include "../../../domain/services/local_terminal/local_terminal_fakes.h"

namespace local_terminal_layouts_test {

using namespace lterm;

namespace {

QString screenText(Pty *p) { return p && p->terminal() ? TerminalCopyUtil::terminalScreenText(*p->terminal()) : QString(); }
ltermtest::FakePty *fakeOf(Pty *p) { return p ? dynamic_cast<ltermtest::FakePty *>(p->pty()) : nullptr; }

template <typename W = OverlayPanel> W *shown(QWidget *window, const QString &name, int ms = 3000) {
    W *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (W *w : window->findChildren<W *>(name))
                if (w->isVisible()) {
                    found = w;
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

bool gone(QWidget *window, const QString &name) {
    return QTest::qWaitFor(
        [&] {
            for (OverlayPanel *w : window->findChildren<OverlayPanel *>(name))
                if (w->isVisible()) return false;
            return true;
        },
        3000);
}

// Answers the open text prompt; none cancels it. Gives the prompt's title and proposed text.
QPair<QString, QString> answerPrompt(QWidget *window, const std::optional<QString> &text) {
    OverlayPanel *p = shown(window, "ltermPrompt");
    if (!p) {
        ADD_FAILURE() << "no prompt";
        return {};
    }
    auto *field = p->findChild<QLineEdit *>("ltermPromptField");
    const QPair<QString, QString> seen{p->findChild<QLabel *>("ltermPromptTitle")->text(), field->text()};
    if (text) {
        field->setText(*text);
        p->findChild<QPushButton *>("ltermPromptOk")->click();
    } else {
        p->findChild<QPushButton *>("ltermDialogCancel")->click();
    }
    gone(window, "ltermPrompt");
    return seen;
}

QWidget *restoreTile(OverlayPanel *dialog, const QString &value) {
    for (QWidget *w : dialog->findChildren<QWidget *>())
        if (w->property("restoreValue").toString() == value) return w;
    return nullptr;
}

QStringList menuActions(QMenu *menu) {
    QStringList out;
    for (QAction *a : menu->actions())
        if (!a->isSeparator()) out << a->data().toString();
    return out;
}

class LayoutsFixture : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        ASSERT_TRUE(keys.isValid());
        Keychain::setInstance(std::make_unique<FileKeychain>(keys.path()));
        SecureStore::resetForTesting();
        hosts = std::make_unique<SshProfileProvider>();
        connections = std::make_unique<ConnectionProvider>();
        ASSERT_TRUE(async::waitFor(hosts->load(), 5000));
        ASSERT_TRUE(async::waitFor(connections->load(), 5000));
    }
    void TearDown() override {
        window.reset();
        for (const auto &t : globalTabs()) t->dispose();
        globalTabs().clear();
        paneSshSessionFactory() = nullptr;
        hosts.reset();
        connections.reset();
        Keychain::setInstance(nullptr); // the default again: later tests must not find this run's keys
        SecureStore::resetForTesting();
    }
    LocalTerminalScreen::Options options() {
        LocalTerminalScreen::Options o;
        o.shell = ltermtest::fakeContext(fakeLog);
        o.home = QStringLiteral("/work/home");
        o.sshProfiles = hosts.get();
        o.connections = connections.get();
        o.startupDelayMs = 50;
        o.startupPollMs = 100;
        o.startupWaitMs = 1500;
        return o;
    }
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
    LocalTerminalScreen *open() { return open(options()); }
    void addHost(const QString &id, const QString &alias, const QString &host, int port, const QString &user = "u",
                 const QString &password = "p", std::optional<QString> orgId = std::nullopt) {
        SshProfile p;
        p.id = id;
        p.alias = alias;
        p.host = host;
        p.port = port;
        p.username = user;
        p.password = password;
        p.orgId = orgId;
        p.sortOrder = ++sortOrder;
        (void)async::waitFor(hosts->add(p), 5000);
        const QList<SshProfile> all = hosts->profiles();
        ASSERT_TRUE(std::any_of(all.begin(), all.end(), [&](const SshProfile &h) { return h.id == id; }));
    }
    // Saves every tab through the layouts dialog's prompt under the name.
    void saveAll(LocalTerminalScreen *screen, const QString &name) {
        auto done = screen->saveCurrentLayout(false);
        answerPrompt(window.get(), name);
        ASSERT_TRUE(async::waitFor(done, 5000));
    }
    static bool splitLocal(LocalTerminalScreen *screen, const QString &paneId, Dir dir) {
        const int before = screen->currentTab()->paneCount();
        screen->splitPane(paneId, dir);
        return QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == before + 1; }, 3000);
    }
    static QStringList names(const LocalTerminalScreen *screen) {
        QStringList out;
        for (const auto &t : screen->tabs()) out << t->name;
        return out;
    }
    // Restores through the restore dialog's tile; the dialog's texts are handed back.
    QString restore(LocalTerminalScreen *screen, const SavedLayout &layout, const QString &how, QString *commands = nullptr) {
        auto done = screen->restoreLayout(layout);
        OverlayPanel *dialog = shown(window.get(), "ltermRestoreDialog");
        if (!dialog) {
            ADD_FAILURE() << "no restore dialog";
            return {};
        }
        QString texts;
        for (QLabel *l : dialog->findChildren<QLabel *>("ltermRestoreExplain")) texts += l->text() + "\n";
        if (commands)
            if (auto *c = dialog->findChild<QLabel *>("ltermRestoreCommands")) *commands = c->text();
        QTest::mouseClick(restoreTile(dialog, how), Qt::LeftButton);
        EXPECT_TRUE(async::waitFor(done, 5000));
        return texts;
    }

    QTemporaryDir keys;
    int sortOrder = 0;
    std::unique_ptr<SshProfileProvider> hosts;
    std::unique_ptr<ConnectionProvider> connections;
    std::shared_ptr<ltermtest::FakePtyLog> fakeLog = std::make_shared<ltermtest::FakePtyLog>();
    std::unique_ptr<QWidget> window;
};

} // namespace

// ---- saving and updating ------------------------------------------------------------------

TEST_F(LayoutsFixture, SavingAllTabsCountsPanesLinksTheTabsAndUpdatesWithTheRestoredOnes) {
    LocalTerminalScreen *screen = open();
    screen->addTab();
    screen->addTab();
    screen->selectTab(1);
    ASSERT_TRUE(splitLocal(screen, "t0", Dir::right));
    auto done = screen->saveCurrentLayout(false);
    const auto [title, proposed] = answerPrompt(window.get(), QString("  Work  "));
    EXPECT_EQ(title, tr_("lterm_save_all_tabs"));
    EXPECT_EQ(proposed, "Layout 1");
    ASSERT_TRUE(async::waitFor(done, 5000));
    ASSERT_EQ(screen->layouts().size(), 1);
    const SavedLayout saved = screen->layouts().first();
    EXPECT_EQ(saved.name, "Work");
    EXPECT_EQ(FloatingMessage::current(screen), "✅ Layout \"Work\" tersimpan (3 tab · 4 pane)");
    for (const auto &t : screen->tabs()) EXPECT_EQ(t->layoutId, saved.id);
    EXPECT_TRUE(Preferences::instance().getString(LayoutStore::kKey)->contains("\"Work\""));
    EXPECT_EQ(screen->layoutsButton()->findChild<QLabel *>("ltermLayoutsBadge")->text(), "1");

    // Opened twice more beside the three: Ctrl+Shift+S updates the layout with all nine linked tabs.
    restore(screen, saved, "newtab");
    restore(screen, screen->layouts().first(), "newtab");
    ASSERT_EQ(screen->tabs().size(), 9u);
    screen->currentTab()->pane("t0")->startupCmd = "make watch";
    TerminalView *view = nullptr;
    for (PaneView *v : screen->paneViews())
        if (v->pty() == screen->currentTab()->pane("t0")) view = v->terminalView();
    ASSERT_TRUE(view);
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }, 3000));
    QTest::keyClick(view, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->layouts().first().tabs.size() == 9; }, 5000));
    EXPECT_EQ(screen->layouts().size(), 1);
    EXPECT_TRUE(FloatingMessage::current(screen).startsWith("💾 Layout \"Work\" diperbarui (9 tab · 12 pane)"));
    EXPECT_EQ(screen->layouts().first().openCount, 2);
    EXPECT_NE(QString::fromStdString(screen->layouts().first().toJson().dump()).indexOf("make watch"), -1);
}

TEST_F(LayoutsFixture, AfterItsLayoutIsDeletedSaveAsksForANewOneAndRenamesTrim) {
    LocalTerminalScreen *screen = open();
    saveAll(screen, "Solo");
    const SavedLayout solo = screen->layouts().first();
    ASSERT_EQ(screen->currentTab()->layoutId, solo.id);

    // Rename: blanks change nothing; a name with spaces around it is stored trimmed.
    auto blank = screen->renameLayout(solo.id);
    EXPECT_EQ(answerPrompt(window.get(), QString("   ")).first, "Rename Layout");
    ASSERT_TRUE(async::waitFor(blank, 5000));
    EXPECT_EQ(screen->layouts().first().name, "Solo");
    auto renamed = screen->renameLayout(solo.id);
    answerPrompt(window.get(), QString("  Duo "));
    ASSERT_TRUE(async::waitFor(renamed, 5000));
    EXPECT_EQ(screen->layouts().first().name, "Duo");

    auto removed = screen->deleteLayout(screen->layouts().first());
    OverlayPanel *confirm = shown(window.get(), "confirmDialog");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->findChild<QLabel *>("confirmTitle")->text(), "Delete \"Duo\"?");
    confirm->findChild<QPushButton *>("confirmOk")->click();
    ASSERT_TRUE(async::waitFor(removed, 5000));
    EXPECT_TRUE(screen->layouts().isEmpty());
    EXPECT_EQ(screen->currentTab()->layoutId, solo.id); // kept until the next save

    auto again = screen->saveOrUpdate();
    const auto [title, proposed] = answerPrompt(window.get(), std::nullopt);
    EXPECT_EQ(title, tr_("lterm_save_active_tab"));
    EXPECT_EQ(proposed, "Terminal 1 · Layout 1");
    ASSERT_TRUE(async::waitFor(again, 5000));
    EXPECT_TRUE(screen->layouts().isEmpty());
}

TEST_F(LayoutsFixture, AStartupCommandIsSetTrimmedShownOnThePaneAndClearedByAnEmptyAnswer) {
    LocalTerminalScreen *screen = open();
    auto set = screen->editStartupCmd("t0");
    const auto [title, initial] = answerPrompt(window.get(), QString("  npm run dev "));
    EXPECT_EQ(title, tr_("lterm_startup_cmd_title"));
    EXPECT_TRUE(initial.isEmpty());
    ASSERT_TRUE(async::waitFor(set, 3000));
    EXPECT_EQ(screen->currentTab()->pane("t0")->startupCmd, "npm run dev");
    EXPECT_EQ(FloatingMessage::current(screen), tr_("lterm_startup_cmd_set") + " — Ctrl+Shift+S");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->paneView("t0") && screen->paneView("t0")->header()->findChild<QPushButton *>("ltermPaneStartup"); }, 3000));
    EXPECT_EQ(screen->paneView("t0")->header()->findChild<QPushButton *>("ltermPaneStartup")->toolTip(),
              tr_("lterm_startup_cmd_title") + ": npm run dev");

    auto cleared = screen->editStartupCmd("t0");
    EXPECT_EQ(answerPrompt(window.get(), QString("   ")).second, "npm run dev");
    ASSERT_TRUE(async::waitFor(cleared, 3000));
    EXPECT_TRUE(screen->currentTab()->pane("t0")->startupCmd.isEmpty());
    EXPECT_EQ(FloatingMessage::current(screen), tr_("lterm_startup_cmd_cleared"));
}

TEST_F(LayoutsFixture, RenamingATabAsksWithItsNameAndKeepsATrimmedAnswer) {
    LocalTerminalScreen *screen = open();
    screen->renameTab(0);
    const auto [title, initial] = answerPrompt(window.get(), QString("   "));
    EXPECT_EQ(title, tr_("lterm_rename_tab"));
    EXPECT_EQ(initial, "Terminal 1");
    QTest::qWait(50);
    EXPECT_EQ(names(screen), QStringList{"Terminal 1"});
    EXPECT_FALSE(screen->currentTab()->customName);
    screen->renameTab(0);
    answerPrompt(window.get(), QString("  Build "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return names(screen) == QStringList{"Build"}; }, 3000));
    EXPECT_TRUE(screen->currentTab()->customName);
    screen->renameTab(5); // outside the list: nothing asks
    QTest::qWait(50);
    EXPECT_FALSE(shown(window.get(), "ltermPrompt", 100));
}

// ---- restoring ----------------------------------------------------------------------------

TEST_F(LayoutsFixture, RestoresInTheThreeWaysWithTheLayoutsNamesAndTypesStartupCommands) {
    LocalTerminalScreen *screen = open();
    SavedLayout three;
    three.id = "3";
    three.name = "Trio";
    three.updatedAt = three.createdAt = nowMicros() - 3600 * 1000000LL;
    three.tabs << *json::parse(R"({"name":"x","workingDirectory":"/w1","root":{"type":"leaf","cwd":"/w1","cmd":"echo one"}})")
               << *json::parse(R"({"name":"y","workingDirectory":"/w2","root":{"type":"split","axis":"v","ratio":0.3,)"
                               R"("first":{"type":"leaf","cwd":null},"second":{"type":"leaf","cmd":"npm run dev"}}})")
               << *json::parse(R"({"name":"z","workingDirectory":null,"root":{"type":"leaf"}})");
    SavedLayout one = three;
    one.id = "1";
    one.name = "Uno";
    one.tabs = {three.tabs.first()};
    SavedLayout none = three;
    none.id = "0";
    none.name = "Kosong";
    none.tabs.clear();
    ASSERT_TRUE(async::waitFor(LayoutStore::instance().apply([&](QList<SavedLayout> &l) { l << three << one << none; }), 5000));
    ASSERT_TRUE(async::waitFor(screen->loadLayouts(), 5000));

    QString commands;
    const QString texts = restore(screen, three, "newtab", &commands);
    EXPECT_EQ(commands, "echo one\nnpm run dev"); // shown before anything is typed
    EXPECT_TRUE(texts.contains("Tambah 3 tab dari layout TANPA menutup tab yang ada.")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("Hanya tab \"Terminal 1\" yang diganti. Tab lain tetap. Sisa 2 tab di layout di-skip.")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("Semua 1 tab saat ini ditutup dan diganti dengan 3 tab dari layout.")) << texts.toStdString();
    EXPECT_EQ(names(screen), (QStringList{"Terminal 1", "Trio 1", "Trio 2", "Trio 3"}));
    EXPECT_EQ(screen->currentIndex(), 1);
    EXPECT_EQ(FloatingMessage::current(screen), "✅ Layout \"Trio\" dibuka di tab baru");
    // The counters are written at once and the restored layout comes first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->layouts().first().id == "3" && screen->layouts().first().openCount == 1; }, 3000));
    EXPECT_TRUE(screen->layouts().first().lastOpenedAt);
    // Commands: local panes get a line feed, after the first wait.
    Pty *first = screen->tabs()[1]->pane("t0");
    Pty *dev = screen->tabs()[2]->pane("t1");
    EXPECT_EQ(screen->tabs()[2]->pane("t0")->cwd(), "/w2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakeOf(dev)->written == "npm run dev\n"; }, 3000));
    EXPECT_EQ(fakeOf(first)->written, "echo one\n");

    restore(screen, one, "current");
    EXPECT_EQ(names(screen), (QStringList{"Terminal 1", "Uno", "Trio 2", "Trio 3"}));
    EXPECT_EQ(FloatingMessage::current(screen), "✅ Layout \"Uno\" dimuat ke tab aktif");

    restore(screen, none, "current"); // nothing to put in its place
    EXPECT_EQ(names(screen), (QStringList{"Terminal 1", "Uno", "Trio 2", "Trio 3"}));
    restore(screen, none, "all");
    EXPECT_EQ(names(screen), QStringList{"Terminal 1"});
    EXPECT_EQ(screen->currentTab()->paneCount(), 1);
    restore(screen, three, "all");
    EXPECT_EQ(names(screen), (QStringList{"Trio 1", "Trio 2", "Trio 3"}));
    EXPECT_EQ(FloatingMessage::current(screen), "✅ Layout \"Trio\" dimuat (3 tab)");
}

TEST_F(LayoutsFixture, TheLayoutsDialogSearchesListsAndSavesWithItsButtons) {
    LocalTerminalScreen *screen = open();
    screen->showLayoutsDialog();
    OverlayPanel *dialog = shown(window.get(), "ltermLayoutsDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>("ltermLayoutsEmpty")->text(), tr_("lterm_no_saved_layouts"));
    EXPECT_FALSE(dialog->findChild<QLineEdit *>("ltermLayoutsSearch"));
    EXPECT_EQ(dialog->findChild<QPushButton *>("ltermLayoutsSaveActive")->text(), "Tab Aktif (1 pane)");
    dialog->findChild<QPushButton *>("ltermLayoutsSaveAll")->click();
    answerPrompt(window.get(), QString("Prod deploy"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->layouts().size() == 1; }, 5000));
    saveAll(screen, "Dev box");

    screen->showLayoutsDialog();
    dialog = shown(window.get(), "ltermLayoutsDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel *>("ltermLayoutsSubtitle")->text(), "2 layout · simpan struktur tab + split pane + cwd");
    EXPECT_EQ(dialog->findChildren<QPushButton *>("ltermLayoutRow").size(), 2);
    EXPECT_EQ(dialog->findChild<QLabel *>("ltermLayoutMeta")->text(), "1 tab · 1 pane · " + tr_("lterm_just_now"));
    dialog->findChild<QLineEdit *>("ltermLayoutsSearch")->setText(" PROD ");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto *s = dialog->findChild<QLabel *>("ltermLayoutsSubtitle");
        return s && s->isVisible() && s->text() == "1/2 cocok dengan pencarian";
    }, 3000));
    dialog->findChild<QLineEdit *>("ltermLayoutsSearch")->setText("nothing");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        auto *l = dialog->findChild<QLabel *>("ltermLayoutsNoMatch");
        return l && l->isVisible();
    }, 3000));
    EXPECT_EQ(dialog->findChild<QLabel *>("ltermLayoutsNoMatch")->text(), "Tidak ada layout cocok \"nothing\"");
    dialog->close();
}

// ---- split picker -------------------------------------------------------------------------

TEST_F(LayoutsFixture, TheSplitPickerPicksByKeyAndRemembersOnlyWhatWasPicked) {
    LocalTerminalScreen *screen = open();
    auto pickWith = [&](auto act) {
        screen->splitActivePane();
        auto *picker = shown<SplitPickerDialog>(window.get(), "ltermSplitPicker");
        if (!picker) return false;
        act(picker);
        return gone(window.get(), "ltermSplitPicker");
    };
    screen->paneView("t0")->terminalView()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->activePty() != nullptr; }, 3000));

    // Enter at once: the last direction, right at the start. No SSH targets: no chips.
    ASSERT_TRUE(pickWith([](SplitPickerDialog *p) {
        EXPECT_FALSE(p->findChild<QPushButton *>("ltermSplitSshChip"));
        EXPECT_EQ(p->dir(), Dir::right);
        QTest::keyClick(p, Qt::Key_Return);
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == 2; }, 3000));
    EXPECT_EQ(screen->currentTab()->root->asSplit()->axis, Axis::horizontal);
    // An arrow picks at once.
    ASSERT_TRUE(pickWith([](SplitPickerDialog *p) { QTest::keyClick(p, Qt::Key_Down); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == 3; }, 3000));
    EXPECT_EQ(screen->lastSplitDir(), Dir::bottom);
    // Escape and Cancel split nothing and keep the last direction.
    ASSERT_TRUE(pickWith([](SplitPickerDialog *p) { QTest::keyClick(p, Qt::Key_Escape); }));
    ASSERT_TRUE(pickWith([](SplitPickerDialog *p) { p->findChild<QPushButton *>("ltermDialogCancel")->click(); }));
    QTest::qWait(100);
    EXPECT_EQ(screen->currentTab()->paneCount(), 3);
    EXPECT_EQ(screen->lastSplitDir(), Dir::bottom);

    // With a target: "SSH session", then the target cancelled: nothing split, the side kept.
    addHost("h1", "prod-db", "10.0.0.5", 22);
    ASSERT_TRUE(pickWith([](SplitPickerDialog *p) {
        ASSERT_TRUE(p->findChild<QPushButton *>("ltermSplitSshChip"));
        p->findChild<QPushButton *>("ltermSplitSshChip")->click();
        EXPECT_TRUE(p->ssh());
        p->dirButton(Dir::left)->click();
    }));
    auto *target = shown<SshTargetPicker>(window.get(), "ltermSshPicker");
    ASSERT_TRUE(target);
    target->close();
    QTest::qWait(100);
    EXPECT_EQ(screen->currentTab()->paneCount(), 3);
    EXPECT_EQ(screen->lastSplitDir(), Dir::left);
}

// ---- SSH targets and menus ----------------------------------------------------------------

TEST_F(LayoutsFixture, TheTargetPickerMatchesLabelsAndSubtitlesAndShowsTheTeamBadge) {
    addHost("a", "prod-db", "10.0.0.5", 22);
    addHost("b", "", "prod.example.com", 2222);
    addHost("c", "staging", "10.0.0.9", 22, "u", "p", QString("org-1"));
    ConnectionProfile tunnel("k", "", "PostgreSQL", "db.internal", 5432, "pg", "x");
    tunnel.useSsh = true;
    tunnel.sshHost = "jump.example.com";
    tunnel.sshPort = 2200;
    (void)async::waitFor(connections->addProfile(tunnel), 5000);
    ConnectionProfile plain("m", "direct", "MySQL", "db", 3306, "u", "p");
    (void)async::waitFor(connections->addProfile(plain), 5000);
    LocalTerminalScreen *screen = open();
    const QList<SshPick> picks = screen->sshPicks();
    QStringList keys, subtitles;
    for (const SshPick &p : picks) {
        keys << p.key;
        subtitles << p.label + "@" + p.subtitle;
    }
    EXPECT_EQ(keys, (QStringList{"ssh_a", "ssh_b", "ssh_c", "db_k"}));
    EXPECT_EQ(subtitles, (QStringList{"prod-db@10.0.0.5:22", "prod.example.com@prod.example.com:2222", "staging@10.0.0.9:22",
                                      "jump.example.com@jump.example.com:2200"}));

    auto chosen = screen->pickSshProfile();
    auto *picker = shown<SshTargetPicker>(window.get(), "ltermSshPicker");
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->shownKeys().size(), 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == picker->findChild<QLineEdit *>("ltermSshPickSearch"); }, 3000));
    EXPECT_TRUE(picker->findChild<QWidget *>("ltermSshPickBadge"));
    picker->findChild<QLineEdit *>("ltermSshPickSearch")->setText("PROD");
    EXPECT_EQ(picker->shownKeys(), (QStringList{"ssh_a", "ssh_b"}));
    EXPECT_FALSE(picker->findChild<QLabel *>("ltermSshPickNone")->isVisible());
    picker->setQuery("nowhere");
    EXPECT_TRUE(picker->shownKeys().isEmpty());
    EXPECT_TRUE(picker->findChild<QLabel *>("ltermSshPickNone")->isVisible());
    EXPECT_EQ(picker->findChild<QLabel *>("ltermSshPickNone")->text(), tr_("ssh_not_found"));
    picker->setQuery("jump");
    picker->choose("db_k");
    ASSERT_TRUE(async::waitFor(chosen, 3000));
    ASSERT_TRUE(chosen.result());
    EXPECT_EQ(chosen.result()->profile.id, "k");
}

TEST_F(LayoutsFixture, WithoutTargetsTheSshItemsSayNoneAndTheMenuFollowsThePaneKind) {
    ltermtest::FakeSshFactory sessions;
    LocalTerminalScreen *screen = open();
    auto done = screen->splitPaneSsh("t0", Dir::right);
    ASSERT_TRUE(async::waitFor(done, 3000));
    EXPECT_EQ(FloatingMessage::current(screen), tr_("lterm_ssh_none"));
    EXPECT_FALSE(window->findChild<SshTargetPicker *>());
    EXPECT_EQ(screen->currentTab()->paneCount(), 1);

    QMenu *local = screen->paneView("t0")->sshMenu();
    EXPECT_EQ(menuActions(local), (QStringList{"sshRight", "sshDown", "convert"}));
    QStringList labels;
    for (QAction *a : local->actions())
        if (!a->isSeparator()) labels << a->text().trimmed();
    EXPECT_EQ(labels, (QStringList{tr_("lterm_ssh_split_right"), tr_("lterm_ssh_split_down"), tr_("lterm_ssh_convert")}));
    delete local;

    screen->currentTab()->replacePane("t0", ConnectionProfile("x", "box", "SSH Only", "h", 22, "u", "p"), QString("ssh_x"));
    screen->onPaneSshAction("t0", "no-such-action");
    PaneView sshView(screen->currentTab()->pane("t0"), {});
    EXPECT_EQ(menuActions(sshView.sshMenu()), (QStringList{"sshRight", "sshDown", "reconnect", "revert"}));
}

// ---- SSH panes against sshd ---------------------------------------------------------------

class SshPanesTest : public LayoutsFixture {
protected:
    void SetUp() override {
        LayoutsFixture::SetUp();
        if (HasFatalFailure()) return;
        WF_REQUIRE_SERVER(sshd, "sshd");
        server = sshd;
        if (server.password.isEmpty()) GTEST_SKIP() << "the harness sshd without root takes keys only";
        ASSERT_TRUE(dir.isValid());
        knownHosts = std::make_shared<KnownHostsStore>(dir.filePath("known_hosts.json"));
        prompt = std::make_shared<ProgrammableHostKeyPrompt>(true); // the host key is taken once, then known
        useSshTerminalSessions(
            [store = knownHosts, prompt = prompt](SshConnectParams &p) {
                p.knownHosts = store;
                p.hostKeyPrompt = prompt;
            },
            true);
        addHost("good", "box", server.host, server.port, server.user, server.password);
        addHost("wrong", "bad-pass", server.host, server.port, server.user, "not-the-password");
        addHost("closed", "nobody", "127.0.0.1", testpeers::closedPort(), server.user, server.password);
    }
    // Picks the target in the open picker.
    void choose(const QString &key) {
        auto *picker = shown<SshTargetPicker>(window.get(), "ltermSshPicker");
        ASSERT_TRUE(picker);
        picker->choose(key);
    }
    static bool settled(Pty *p, SshPaneState want) {
        return QTest::qWaitFor([&] { return p && p->sshState() == want; }, 30000);
    }
    static bool focused(LocalTerminalScreen *screen, const QString &id) {
        return QTest::qWaitFor([&] { return screen->paneView(id) && QApplication::focusWidget() == screen->paneView(id)->terminalView(); }, 3000);
    }

    testenv::Server server;
    QTemporaryDir dir;
    std::shared_ptr<KnownHostsStore> knownHosts;
    std::shared_ptr<ProgrammableHostKeyPrompt> prompt;
};

TEST_F(SshPanesTest, SplitConvertRetryAndRevertFollowTheConnectionAndTakeTheFocus) {
    LocalTerminalScreen *screen = open();
    // The menu's split: a new SSH pane on the right, amber, then green, focused.
    screen->onPaneSshAction("t0", "sshRight");
    choose("ssh_good");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == 2; }, 3000));
    Pty *ssh = screen->currentTab()->pane("t1");
    ASSERT_TRUE(ssh->sshProfile());
    EXPECT_EQ(ssh->sshKey(), "ssh_good");
    PaneView *view = screen->paneView("t1");
    ASSERT_TRUE(view);
    if (ssh->sshState() == SshPaneState::connecting) {
        EXPECT_EQ(PaneView::statusColor(*ssh), QColor(0xFFF59E0B));
        EXPECT_TRUE(view->sshOverlay()->isVisible());
        EXPECT_EQ(view->sshOverlay()->findChild<QLabel *>("ltermSshStatusText")->text(), tr_("lterm_ssh_connecting"));
    }
    EXPECT_TRUE(focused(screen, "t1"));
    ASSERT_TRUE(settled(ssh, SshPaneState::connected)) << screenText(ssh).toStdString();
    EXPECT_EQ(PaneView::statusColor(*ssh), QColor(0xFF10B981));
    EXPECT_FALSE(screen->paneView("t1")->sshOverlay()->isVisible());

    // Convert the local pane to the wrong password: red, the overlay's texts and Retry.
    screen->onPaneSshAction("t0", "convert");
    choose("ssh_wrong");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currentTab()->pane("t0")->sshProfile().has_value(); }, 3000));
    Pty *bad = screen->currentTab()->pane("t0");
    EXPECT_EQ(bad->label(), "A");
    EXPECT_TRUE(focused(screen, "t0"));
    ASSERT_TRUE(settled(bad, SshPaneState::failed));
    PaneView *badView = screen->paneView("t0");
    EXPECT_EQ(PaneView::statusColor(*bad), QColor(0xFFEF4444));
    EXPECT_TRUE(badView->sshOverlay()->isVisible());
    EXPECT_EQ(badView->sshOverlay()->findChild<QLabel *>("ltermSshStatusText")->text(), tr_("lterm_ssh_failed"));
    EXPECT_EQ(badView->sshOverlay()->findChild<QLabel *>("ltermSshStatusHost")->text(), bad->sshHostLabel());
    ASSERT_TRUE(badView->sshRetry()->isVisible());
    const int attemptsBefore = int(screenText(bad).count("Connecting to"));
    badView->sshRetry()->click();
    EXPECT_EQ(bad->sshState(), SshPaneState::connecting);
    EXPECT_EQ(PaneView::statusColor(*bad), QColor(0xFFF59E0B));
    screen->reconnectPane("t0"); // while connecting: ignored
    ASSERT_TRUE(settled(bad, SshPaneState::failed));
    EXPECT_EQ(int(screenText(bad).count("Connecting to")), attemptsBefore + 1);

    // Back to a local shell: same id and label, the tab's folder, no start-up command.
    bad->startupCmd = "htop";
    screen->currentTab()->workingDirectory = QString("/srv/app");
    fakeLog->launches.clear();
    screen->onPaneSshAction("t0", "revert");
    Pty *local = screen->currentTab()->pane("t0");
    EXPECT_FALSE(local->sshProfile());
    EXPECT_EQ(local->label(), "A");
    EXPECT_TRUE(local->startupCmd.isEmpty());
    ASSERT_EQ(fakeLog->launches.size(), 1);
    EXPECT_EQ(fakeLog->launches[0].workingDirectory, "/srv/app");
    EXPECT_TRUE(focused(screen, "t0"));
}

TEST_F(SshPanesTest, AShellThatEndsShowsWhyOverItsScreenWithReconnectAndClose) {
    LocalTerminalScreen *screen = open();
    screen->onPaneSshAction("t0", "sshRight");
    choose("ssh_good");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == 2; }, 3000));
    Pty *ssh = screen->currentTab()->pane("t1");
    ASSERT_TRUE(settled(ssh, SshPaneState::connected)) << screenText(ssh).toStdString();
    ssh->writeLine("echo kept-$((40+2))");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(ssh).contains("kept-42"); }, 20000));
    ssh->writeLine("exit 6");
    ASSERT_TRUE(settled(ssh, SshPaneState::ended)) << screenText(ssh).toStdString();
    EXPECT_TRUE(ssh->hasEnded());
    EXPECT_EQ(ssh->endReason(), tr_("sshterm_ended_status").arg(6));
    EXPECT_TRUE(screenText(ssh).contains("kept-42"));
    PaneView *view = screen->paneView("t1");
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->sshOverlay()->isVisible());
    EXPECT_EQ(view->sshOverlay()->findChild<QLabel *>("ltermSshStatusText")->text(), tr_("lterm_ssh_ended"));
    EXPECT_EQ(view->sshOverlay()->findChild<QLabel *>("ltermSshEndReason")->text(), ssh->endReason());
    auto *close = view->sshOverlay()->findChild<QPushButton *>("ltermSshEndClose");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isVisible());
    ASSERT_TRUE(view->sshRetry()->isVisible());
    EXPECT_EQ(view->sshRetry()->text(), tr_("sshterm_reconnect"));

    view->sshRetry()->click();
    ASSERT_TRUE(settled(ssh, SshPaneState::connected)) << screenText(ssh).toStdString();
    EXPECT_FALSE(screen->paneView("t1")->sshOverlay()->isVisible());
    ssh->writeLine("echo again-$((2+2))");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenText(ssh).contains("again-4"); }, 20000));

    ssh->writeLine("exit");
    ASSERT_TRUE(settled(ssh, SshPaneState::ended));
    screen->paneView("t1")->sshOverlay()->findChild<QPushButton *>("ltermSshEndClose")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == 1; }, 3000));
}

TEST_F(SshPanesTest, ARestoredLayoutTypesItsCommandsAfterTheSshLoginsAndSkipsAHostThatNeverAnswers) {
    // A connection reached through an SSH tunnel to the harness's sshd.
    ConnectionProfile tunnel("pg", "warehouse", "PostgreSQL", "10.9.9.9", 5432, "pg", "x");
    tunnel.useSsh = true;
    tunnel.sshHost = server.host;
    tunnel.sshPort = server.port;
    tunnel.sshUsername = server.user;
    tunnel.sshPassword = server.password;
    tunnel.useSshKey = false;
    ASSERT_TRUE(async::waitFor(connections->addProfile(tunnel), 5000));
    LocalTerminalScreen *screen = open();
    SavedLayout l;
    l.id = "7";
    l.name = "Ops";
    l.createdAt = l.updatedAt = nowMicros();
    l.tabs << *json::parse(R"J({"name":"a","workingDirectory":"/w","root":{"type":"split","axis":"h","ratio":0.5,)J"
                           R"J("first":{"type":"leaf","ssh":"ssh_good","sshAlias":"box","cmd":"echo good-$((6*7))"},)J"
                           R"J("second":{"type":"split","axis":"v","ratio":0.5,"first":{"type":"leaf","ssh":"db_pg","sshAlias":"warehouse","cmd":"echo db-$((7*7))"},)J"
                           R"J("second":{"type":"leaf","ssh":"ssh_closed","sshAlias":"nobody","cmd":"echo never"}}}})J")
           << *json::parse(R"({"name":"b","workingDirectory":"/w","root":{"type":"leaf","cmd":"ls -la"}})");
    restore(screen, l, "all");
    ASSERT_EQ(screen->tabs().size(), 2u);
    Pty *good = screen->tabs()[0]->pane("t0");
    Pty *db = screen->tabs()[0]->pane("t1");
    Pty *closed = screen->tabs()[0]->pane("t2");
    Pty *localPane = screen->tabs()[1]->pane("t0");
    ASSERT_TRUE(good->sshProfile() && db->sshProfile() && closed->sshProfile());
    // The SSH panes get a carriage return once logged in; the unreachable one is skipped after the
    // wait and the local pane after it still gets its line.
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenText(good).contains("good-42"); }, 30000)) << screenText(good).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenText(db).contains("db-49"); }, 30000)) << screenText(db).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakeOf(localPane)->written == "ls -la\n"; }, 10000));
    EXPECT_EQ(closed->sshState(), SshPaneState::failed);
    EXPECT_FALSE(screenText(closed).contains("echo never"));

    // The connection stops using SSH: the same layout opens that pane as a local shell with the warning.
    tunnel.useSsh = false;
    ASSERT_TRUE(async::waitFor(connections->updateProfile(tunnel), 5000));
    restore(screen, l, "newtab");
    Pty *fallback = screen->tabs()[2]->pane("t1");
    EXPECT_FALSE(fallback->sshProfile());
    // The narrow pane cuts the line's end (the whole line is the tree test's).
    EXPECT_TRUE(screenText(fallback).contains("⚠ Profil SSH \"warehouse\" tidak ditemukan"))
        << screenText(fallback).toStdString();
    QTest::qWait(300);
    EXPECT_TRUE(fakeOf(fallback)->written.isEmpty());
}

} // namespace local_terminal_layouts_test

namespace local_terminal_layouts_test {

// Pictures of the dialogs and the SSH pane layers for a person to look at: only with
// WF_LTERM_SHOTS set to a folder.
TEST_F(LayoutsFixture, PicturesForReview) {
    const QString folder = qEnvironmentVariable("WF_LTERM_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set WF_LTERM_SHOTS to a folder to take the pictures";
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString suffix = dark ? "_dark.png" : "_light.png";
        ltermtest::FakeSshFactory sessions;
        addHost(QString("h%1").arg(dark), "prod-db", "10.0.0.5", 22, "deploy", "p", QString("org-1"));
        LocalTerminalScreen *screen = open();
        auto shot = [&](const QString &name) {
            QTest::qWait(150);
            window->grab().save(folder + "/" + name + suffix);
        };
        saveAll(screen, "Backend stack");
        screen->showLayoutsDialog();
        shown(window.get(), "ltermLayoutsDialog");
        shot("layouts_dialog");
        shown(window.get(), "ltermLayoutsDialog")->close();
        gone(window.get(), "ltermLayoutsDialog");

        SavedLayout l = screen->layouts().first();
        l.tabs = {*json::parse(R"({"name":"x","workingDirectory":"/w","root":{"type":"split","axis":"h","ratio":0.5,)"
                               R"("first":{"type":"leaf","cwd":"/w","cmd":"npm run dev"},"second":{"type":"leaf","cmd":"docker compose logs -f"}}})")};
        auto restoring = screen->restoreLayout(l);
        shown(window.get(), "ltermRestoreDialog");
        shot("restore_dialog");
        shown(window.get(), "ltermRestoreDialog")->close();
        (void)async::waitFor(restoring, 3000);

        screen->onPaneSshAction("t0", "sshRight");
        shown<SshTargetPicker>(window.get(), "ltermSshPicker");
        shot("ssh_picker");
        shown<SshTargetPicker>(window.get(), "ltermSshPicker")->choose(QString("ssh_h%1").arg(dark));
        (void)QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == 2; }, 3000);
        screen->onPaneSshAction("t0", "sshDown");
        shown<SshTargetPicker>(window.get(), "ltermSshPicker")->choose(QString("ssh_h%1").arg(dark));
        (void)QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == 3; }, 3000);
        sessions.made.last()->emulator.write("\r\n\x1b[36m▸ Connecting to deploy@10.0.0.5:22 …\x1b[0m\r\n");
        sessions.made.last()->settle(false, "Authentication failed");
        shot("ssh_connecting_failed");

        screen->splitActivePane();
        auto *picker = shown<SplitPickerDialog>(window.get(), "ltermSplitPicker");
        if (picker) picker->setSsh(true);
        shot("split_picker");
        if (picker) picker->close();
        window.reset();
        for (const auto &t : globalTabs()) t->dispose();
        globalTabs().clear();
    }
    AppTheme::apply(false);
}

} // namespace local_terminal_layouts_test
