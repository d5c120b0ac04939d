// The code editor's remote workspace offscreen against the harness's sshd: the remote tree, its
// taps, opening a file of a server, reading and saving remote tabs, each over a connection of its
// own, and the notices of a refused login or an unreachable port. The recent folder list and the
// SSH-capable profiles need no server.
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_screen_base.h"
#include "core/utils/store_registry.h"
#include "domain/models/ssh_profile.h"
#include "domain/services/code_editor/remote_workspace_fixture.h"
#include "domain/services/ssh/ssh_connector.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/code_editor/code_editor_file_tree.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/sftp_picker_sheet.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"

namespace code_editor_remote_test {

namespace {

using Kind = FileTreeRow::Kind;
using remotefixture::RemoteTree;
using remotefixture::sshProfile;
using testdialogs::whenShown;

// The remote tree's rows as text, indented by depth.
class RemoteScreenBase : protected codeeditortest::ScreenBase {
protected:
    QStringList rows() const {
        QStringList out;
        for (const FileTreeRow &r : screen->remoteTree()->rows())
            out << QString(r.depth, QLatin1Char(' ')) +
                       (r.kind == Kind::folder    ? "dir:"
                        : r.kind == Kind::file    ? "file:"
                        : r.kind == Kind::spinner ? "spinner:"
                                                  : "?:") +
                       r.name;
        return out;
    }
};

class CodeEditorRemoteListTest : public ::testing::Test, protected RemoteScreenBase {
protected:
    void SetUp() override { startStores(); }
    void TearDown() override { stopStores(); }
};

class CodeEditorRemoteTest : public sshtest::SshServerTest, protected RemoteScreenBase {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        startStores();
        tree = std::make_unique<RemoteTree>(server);
        profile = sshProfile(server);
    }
    void TearDown() override {
        stopStores();
        tree.reset();
        SshServerTest::TearDown();
    }
    void openTree() {
        open();
        testawait::await(screen->openRemoteFolder(profile, tree->root()));
        ASSERT_EQ(bodyPage(), screen->remoteTree()) << snack().toStdString();
    }
    int rowOf(const QString &relative, Kind kind) const {
        return screen->remoteTree()->rowOf(tree->root() + "/" + relative, kind);
    }
    void tap(const QString &relative, Kind kind) {
        const int row = rowOf(relative, kind);
        ASSERT_GE(row, 0) << relative.toStdString();
        auto *view = screen->remoteTree();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(40, view->rowRect(row).center().y()));
    }
    OpenTab *tabOf(const QString &relative) const {
        for (const auto &t : screen->state().tabs)
            if (t->mode == EditorMode::remote && t->path == tree->root() + "/" + relative) return t.get();
        return nullptr;
    }
    bool idle() const { return !screen->state().loadingFile && !screen->state().saving && !screen->state().remoteTreeLoading; }
    void expectNoSessionLeft() {
        EXPECT_TRUE(sshtest::spinUntil([&] { return sshtest::connectionsTo(server.port) == 0; }, 5000));
        EXPECT_EQ(stores<ActiveSessionProvider>().sshSessionCount(), 0);
        EXPECT_EQ(stores<ActiveSessionProvider>().sftpSessionCount(), 0);
        EXPECT_EQ(stores<ActiveSessionProvider>().databaseSessionCount(), 0);
    }

    std::unique_ptr<RemoteTree> tree;
    ConnectionProfile profile{"", "", "", "", 0, "", ""};
};

} // namespace

TEST_F(CodeEditorRemoteListTest, TheRecentFoldersKeepTenWithTheNewestFirstAndAreSaved) {
    open();
    ConnectionProfile box("p1", "", "SSH Only", "10.9.9.9", sshtest::closedPort(), "u", "");
    testawait::await(screen->openRemoteFolder(box, "/srv"));
    EXPECT_EQ(screen->state().recentRemote, QStringList{"ssh|p1|/srv|10.9.9.9"}) << "an empty alias records the host";
    EXPECT_EQ(screen->explorerPanel()->findChild<ElidedLabel *>("ceExplorerTitle")->fullText(), "10.9.9.9 · SRV");
    EXPECT_TRUE(snack().startsWith("Failed to load directory: ")) << snack().toStdString();
    EXPECT_EQ(bodyPage()->objectName(), "ceRemoteEmpty") << "a root that could not be listed";

    box.host = "127.0.0.1";
    for (int i = 1; i <= 10; ++i) testawait::await(screen->openRemoteFolder(box, "/f" + QString::number(i)));
    const QStringList ten = screen->state().recentRemote;
    ASSERT_EQ(ten.size(), 10);
    EXPECT_EQ(ten.first(), "ssh|p1|/f10|127.0.0.1");
    EXPECT_FALSE(ten.contains("ssh|p1|/srv|10.9.9.9")) << "the eleventh drops the oldest";
    testawait::await(screen->openRemoteFolder(box, "/f10"));
    EXPECT_EQ(screen->state().recentRemote, ten);
    EXPECT_EQ(Preferences::instance().getStringList("remote_dev_recents"), ten);

    // A new screen goes on from the saved list.
    delete screen.data();
    open();
    testawait::await(screen->openRemoteFolder(box, "/f1"));
    EXPECT_EQ(screen->state().recentRemote.first(), "ssh|p1|/f1|127.0.0.1");
    EXPECT_EQ(screen->state().recentRemote.size(), 10);
}

TEST_F(CodeEditorRemoteListTest, SshHostsComeFirstThenSshReachedConnectionsAndWithoutAnyTheDialogSaysSo) {
    open();
    testawait::await(screen->openRemoteFileDialog());
    EXPECT_EQ(snack(), "No SSH profile available");

    SshProfile host;
    host.id = "h1";
    host.host = "10.0.0.7";
    host.username = "me";
    (void)testawait::failureOf(stores<SshProfileProvider>().add(host)); // without a key the list lives in memory
    ConnectionProfile db("d1", "Shop DB", "MySQL", "db.local", 3306, "root", "");
    db.useSsh = true;
    db.sshHost = QStringLiteral("bastion.local");
    ConnectionProfile plain("d2", "Plain", "PostgreSQL", "pg.local", 5432, "pg", "");
    ConnectionProfile sshOnly("d3", "", "SSH Only", "jump.local", 22, "j", "");
    for (const auto &p : {db, plain, sshOnly}) (void)testawait::failureOf(stores<ConnectionProvider>().addProfile(p));
    QStringList ids;
    for (const ConnectionProfile &p : screen->getSshProfiles()) ids << p.id + ":" + p.engine;
    EXPECT_EQ(ids, (QStringList{"h1:SSH Only", "d1:MySQL", "d3:SSH Only"}));

    // The server choice: the labels, the first chosen, Cancel ends the step silently.
    QStringList labels;
    whenShown("ceChooseServerDialog", [&](QWidget *card) {
        auto *choice = card->findChild<QComboBox *>("ceServerChoice");
        for (int i = 0; i < choice->count(); ++i) labels << choice->itemText(i);
        EXPECT_EQ(choice->currentIndex(), 0);
        card->findChild<QPushButton *>("ceCancel")->click();
    });
    int picks = 0;
    delete screen.data();
    CodeEditorScreen::Hooks hooks;
    hooks.pickRemoteFile = [&](QWidget *, const QString &, const ConnectionProfile &) {
        ++picks;
        return async::ready(std::optional<QString>());
    };
    open(std::move(hooks));
    testawait::await(screen->openRemoteFileDialog());
    EXPECT_EQ(labels, (QStringList{"10.0.0.7", "Shop DB", "jump.local"}));
    EXPECT_EQ(picks, 0);
    EXPECT_TRUE(screen->state().tabs.empty());
}

TEST_F(CodeEditorRemoteTest, TheRootFolderListsSingleSlashPathsAndALinkIsAFileRow) {
    open();
    testawait::await(screen->openRemoteFolder(profile, "/"));
    ASSERT_EQ(bodyPage(), screen->remoteTree()) << snack().toStdString();
    EXPECT_EQ(screen->explorerPanel()->findChild<ElidedLabel *>("ceExplorerTitle")->fullText(), "Harness · ");
    EXPECT_EQ(screen->explorerPanel()->findChild<ElidedLabel *>("ceRemoteRoot")->fullText(), "/");
    for (const FileTreeRow &r : screen->remoteTree()->rows()) {
        EXPECT_TRUE(r.path == "/" + r.name) << r.path.toStdString();
        EXPECT_TRUE(r.name != "." && r.name != "..");
    }
    EXPECT_GE(screen->remoteTree()->rowOf("/etc", Kind::folder), 0);

    testawait::await(screen->openRemoteFolder(profile, tree->root()));
    QStringList expected = {"dir:A", "dir:a"};
    if (tree->canLock())
        expected << "dir:closed"
                 << "dir:readonly";
    expected << "file:b.txt"
             << "file:big.bin"
             << "file:latin1.txt"
             << "file:tolink";
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(screen->state().remoteExpanded, QSet<QString>{tree->root()});
    expectNoSessionLeft();
}

TEST_F(CodeEditorRemoteTest, ExpandingListsOnceAndAFailingFolderKeepsItsSpinnerRowUntilRetried) {
    openTree();
    const int before = connects;
    tap("a", Kind::folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && rows().contains(" file:inner.txt"); }, 15000))
        << rows().join('|').toStdString();
    EXPECT_TRUE(rows().contains(" dir:sub"));
    tap("a", Kind::folder); // collapse: the listing stays cached
    tap("a", Kind::folder);
    EXPECT_TRUE(rows().contains(" file:inner.txt"));
    EXPECT_EQ(connects, before + 1) << "a cached listing goes to no server";

    if (!tree->canLock()) GTEST_SKIP() << "the server runs as the test's own user: no folder is closed to it";
    tap("closed", Kind::folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && snack().startsWith("Failed to load directory: "); }, 15000));
    const int closed = rowOf("closed", Kind::folder);
    ASSERT_LT(closed + 1, screen->remoteTree()->rows().size());
    EXPECT_EQ(screen->remoteTree()->rows()[closed + 1].kind, Kind::spinner);
    EXPECT_EQ(screen->remoteTree()->rowRect(closed + 1).height(), CodeEditorFileTree::kSpinnerRowHeight);
    tap("closed", Kind::folder);
    EXPECT_FALSE(rows().contains("spinner:"));
    const int beforeRetry = connects;
    tap("closed", Kind::folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(); }, 15000));
    EXPECT_EQ(connects, beforeRetry + 1) << "expanding again retries";
    expectNoSessionLeft();
}

TEST_F(CodeEditorRemoteTest, AFileThatIsNotUtf8OpensWithReplacementsAndSavesThemAsUtf8) {
    openTree();
    tap("latin1.txt", Kind::file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && tabOf("latin1.txt"); }, 15000));
    OpenTab *tab = tabOf("latin1.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->controller->text().isEmpty(); }, 15000)) << snack().toStdString();
    const QString text = tab->controller->text();
    EXPECT_EQ(text.count(QChar::ReplacementCharacter), 3);
    EXPECT_FALSE(tab->isModified);
    EXPECT_EQ(tab->profile->id, profile.id);
    const FileTreeRow row = screen->remoteTree()->rows()[rowOf("latin1.txt", Kind::file)];
    EXPECT_TRUE(row.open && row.active);

    tab->controller->setText(text + "more\n");
    ASSERT_TRUE(tab->isModified);
    testawait::await(screen->saveFile());
    EXPECT_EQ(snack(), "File saved: latin1.txt");
    EXPECT_FALSE(tab->isModified);
    EXPECT_EQ(tree->read("latin1.txt"), QString(text + "more\n").toUtf8());
    EXPECT_TRUE(tree->read("latin1.txt").contains("\xEF\xBF\xBD"));
    expectNoSessionLeft();
}

TEST_F(CodeEditorRemoteTest, ATapOnAnOpenFileOnlySwitchesAndTheDialogReloadsIt) {
    openTree();
    ConnectionProfile other("other", "Other", "SSH Only", "10.1.1.1", 22, "x", "");
    OpenTab *foreign = screen->openFileInTab(EditorMode::remote, tree->root() + "/b.txt", QStringLiteral("elsewhere"), other);
    screen->openFileInTab(EditorMode::local, "/tmp/none.txt", QStringLiteral("local"));
    const int before = connects;
    tap("b.txt", Kind::file);
    EXPECT_EQ(screen->state().active(), foreign) << "another server's tab of the path";
    EXPECT_EQ(foreign->controller->text(), "elsewhere");
    EXPECT_EQ(connects, before) << "nothing is read";

    // Through the dialog: the current server, the current file's folder, and the file read again
    // into that server's own tab.
    QString start;
    CodeEditorScreen::Hooks hooks;
    hooks.pickRemoteFile = [&](QWidget *, const QString &from, const ConnectionProfile &p) {
        start = from + "|" + p.id;
        return async::ready(std::optional<QString>(tree->root() + "/b.txt"));
    };
    delete screen.data();
    (void)testawait::failureOf(stores<ConnectionProvider>().addProfile(profile));
    open(std::move(hooks));
    testawait::await(screen->openRemoteFolder(profile, tree->root()));
    tap("b.txt", Kind::file);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return idle() && tabOf("b.txt") && tabOf("b.txt")->controller->text() == "hello\n"; }, 15000));
    OpenTab *mine = tabOf("b.txt");
    tree->file("b.txt", "changed on the server\n");
    testawait::await(screen->openRemoteFileDialog());
    EXPECT_EQ(start, tree->root() + "/|" + profile.id) << "no server choice while a remote file is current";
    EXPECT_EQ(screen->state().tabs.size(), 1u);
    EXPECT_EQ(mine->controller->text(), "changed on the server\n");
    // A current path without "/" (a new file's name) leaves the start to the picker's "/".
    screen->mutableState().remoteFilePath = "draft.js";
    testawait::await(screen->openRemoteFileDialog());
    EXPECT_EQ(start, "|" + profile.id);

    // No current file at all: the save does nothing and says nothing.
    testawait::await(screen->closeAllTabs());
    screen->mutableState().remoteProfile = profile;
    screen->mutableState().remoteFilePath.clear();
    const int beforeSave = connects;
    const QString shown = snack();
    testawait::await(screen->saveRemoteFile());
    EXPECT_EQ(connects, beforeSave);
    EXPECT_EQ(snack(), shown);
    EXPECT_FALSE(screen->state().saving);
    expectNoSessionLeft();
}

TEST_F(CodeEditorRemoteTest, TheDialogChoosesAServerAndOpensTheFileTappedInThePicker) {
    (void)testawait::failureOf(stores<ConnectionProvider>().addProfile(profile));
    open();
    whenShown("ceChooseServerDialog", [](QWidget *card) { card->findChild<QPushButton *>("ceBrowse")->click(); });
    QFuture<void> opening = screen->openRemoteFileDialog();
    const auto picker = [] {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *sheet = qobject_cast<SftpPickerSheet *>(w)) return sheet;
        return static_cast<SftpPickerSheet *>(nullptr);
    };
    const auto ready = [&] { return picker() && !picker()->isConnecting() && !picker()->isLoading(); };
    ASSERT_TRUE(sshtest::spinUntil(ready, 30000));
    EXPECT_EQ(picker()->mode(), SftpPickerMode::file);
    EXPECT_EQ(picker()->currentPath(), "/") << "no current remote file";
    picker()->loadDir(tree->root());
    ASSERT_TRUE(sshtest::spinUntil([&] { return ready() && picker()->currentPath() == tree->root(); }, 30000));
    picker()->enter("b.txt", false);
    testawait::await(opening);
    ASSERT_NE(tabOf("b.txt"), nullptr);
    EXPECT_EQ(tabOf("b.txt")->controller->text(), "hello\n");
    EXPECT_EQ(tabOf("b.txt")->profile->id, profile.id);
    // The picker closes on the tap; its own connection ends when the closed sheet is deleted.
    EXPECT_FALSE(picker() && picker()->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(picker(), nullptr);
    expectNoSessionLeft();
}

TEST_F(CodeEditorRemoteTest, ASaveWritesTheTextOfTheTabItStartedForThoughTheTabsSwitchMeanwhile) {
    auto hold = std::make_shared<std::atomic_bool>(false);
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    CodeEditorScreen::Hooks hooks;
    hooks.sshConnect = [this, hold, gate](const ConnectionProfile &p) {
        ++connects;
        if (!*hold) return SshConnector::connectFromProfile(p);
        return gate->future().then([p] { return SshConnector::connectFromProfile(p); }).unwrap();
    };
    open(std::move(hooks));
    testawait::await(screen->openRemoteFolder(profile, tree->root()));
    tap("b.txt", Kind::file);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return idle() && tabOf("b.txt") && !tabOf("b.txt")->controller->text().isEmpty(); }, 15000));
    OpenTab *first = tabOf("b.txt");
    first->controller->setText("first tab's text\n");
    tap("a", Kind::folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && rowOf("a/inner.txt", Kind::file) >= 0; }, 15000));
    tap("a/inner.txt", Kind::file);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return idle() && tabOf("a/inner.txt") && !tabOf("a/inner.txt")->controller->text().isEmpty(); }, 15000));
    OpenTab *second = tabOf("a/inner.txt");
    second->controller->setText("second tab's text\n");

    screen->switchTab(screen->state().indexOf(first));
    *hold = true;
    QFuture<void> saving = screen->saveFile();
    screen->switchTab(screen->state().indexOf(second));
    gate->finish();
    testawait::await(saving);
    EXPECT_EQ(tree->read("b.txt"), "first tab's text\n");
    EXPECT_EQ(tree->read("a/inner.txt"), "inner\n");
    EXPECT_FALSE(first->isModified);
    EXPECT_TRUE(second->isModified);
    EXPECT_EQ(snack(), "File saved: b.txt");
    expectNoSessionLeft();
}

TEST_F(CodeEditorRemoteTest, AStepThatEndsAfterTheScreenIsGoneChangesNothingAndStillCloses) {
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    CodeEditorScreen::Hooks hooks;
    hooks.sshConnect = [gate](const ConnectionProfile &p) {
        return gate->future().then([p] { return SshConnector::connectFromProfile(p); }).unwrap();
    };
    open(std::move(hooks));
    QFuture<void> listing = screen->openRemoteFolder(profile, tree->root());
    OpenTab *tab = screen->openFileInTab(EditorMode::remote, tree->root() + "/b.txt", QString(), profile);
    QFuture<void> reading = screen->loadRemoteFileForTab(tab, profile, tree->root() + "/b.txt");
    delete screen.data();
    gate->finish();
    (void)async::waitFor(listing, 15000);
    (void)async::waitFor(reading, 15000);
    expectNoSessionLeft();
}

TEST_F(CodeEditorRemoteTest, ARefusedLoginOrAClosedPortGivesTheNoticesAndKeepsTheText) {
    ConnectionProfile wrong = profile;
    wrong.useSshKey = false;
    wrong.password = "not-the-password";
    ConnectionProfile closed = profile;
    closed.port = sshtest::closedPort();
    open();
    testawait::await(screen->openRemoteFolder(wrong, tree->root()));
    EXPECT_TRUE(snack().startsWith("Failed to load directory: ")) << snack().toStdString();
    EXPECT_EQ(bodyPage()->objectName(), "ceRemoteEmpty");

    OpenTab *tab = screen->openFileInTab(EditorMode::remote, tree->root() + "/b.txt", QStringLiteral("kept"), closed);
    tab->controller->setText("kept, edited");
    testawait::await(screen->loadRemoteFileForTab(tab, closed, tree->root() + "/b.txt"));
    EXPECT_TRUE(snack().startsWith("Failed to open file: ")) << snack().toStdString();
    EXPECT_EQ(tab->controller->text(), "kept, edited");
    EXPECT_TRUE(tab->isModified);
    testawait::await(screen->saveFile());
    EXPECT_TRUE(snack().startsWith("Failed to save: ")) << snack().toStdString();
    EXPECT_TRUE(tab->isModified);
    EXPECT_FALSE(screen->state().saving);
    EXPECT_EQ(tree->read("b.txt"), "hello\n");

    if (tree->canLock()) {
        OpenTab *ro = screen->openFileInTab(EditorMode::remote, tree->root() + "/readonly/new.txt", QStringLiteral(""), profile);
        ro->controller->setText("cannot land");
        testawait::await(screen->saveFile());
        EXPECT_TRUE(snack().startsWith("Failed to save: SFTP")) << snack().toStdString();
        EXPECT_TRUE(ro->isModified);
    }
    expectNoSessionLeft();
}

} // namespace code_editor_remote_test
