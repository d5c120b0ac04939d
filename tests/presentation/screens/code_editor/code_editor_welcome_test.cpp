// How a project comes into the code editor, offscreen: the open-project sheet's choice carried
// out (local folders made at test time, server files and folders through the picker's seam and
// the harness's sshd), the welcome view, the explorer's empty state with both recent lists, the
// Open menu by mode, re-opening and removing recent entries, and the tabs a folder open leaves.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>
#include <atomic>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_screen_base.h"
#include "core/utils/store_registry.h"
#include "domain/services/code_editor/remote_workspace_fixture.h"
#include "domain/services/ssh/ssh_connector.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "platform/preferences.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/code_editor/code_editor_action_btn.h"
#include "presentation/screens/code_editor/code_editor_file_tree.h"
#include "presentation/screens/code_editor/code_editor_open_project_sheet.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/code_editor_welcome_parts.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"

namespace code_editor_welcome_test {

namespace {

// Closes the new-project wizard once it shows; false when it did not come.
bool closeWizard() {
    QWidget *wizard = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == "npWizard" && w->isVisible()) wizard = w;
            return wizard != nullptr;
        },
        5000);
    if (!wizard) return false;
    wizard->close();
    return true;
}

using testdialogs::answerConfirm;
using testdialogs::whenShown;

// Answers the next open-project sheet.
void answerSheet(std::function<void(OpenProjectSheet *)> step) {
    whenShown("ceOpenProjectSheet", [step](QWidget *w) { step(qobject_cast<OpenProjectSheet *>(w)); });
}

void typeIntoSheet(const QString &path) {
    answerSheet([path](OpenProjectSheet *sheet) {
        sheet->pathField()->setText(path);
        QTest::keyClick(sheet->pathField(), Qt::Key_Return);
    });
}

QStringList numbered(const QString &prefix, int count) {
    QStringList out;
    for (int i = 1; i <= count; ++i) out << prefix + QString::number(i);
    return out;
}

// The screen with preferences, stores and a project folder of its own.
class WelcomeScreenBase : protected codeeditortest::ScreenBase {
protected:
    void startStores() {
        ScreenBase::startStores();
        ASSERT_TRUE(work.isValid());
    }
    QString folder(const QString &relative) {
        const QString path = work.path() + "/" + relative;
        QDir().mkpath(path);
        return path;
    }
    void writeFile(const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void addProfile(const ConnectionProfile &p) { (void)testawait::failureOf(stores<ConnectionProvider>().addProfile(p)); }
    // The cards and recent rows a view shows, in order.
    QStringList cardTitles(QWidget *view) const {
        QStringList out;
        for (auto *card : view->findChildren<WelcomeActionCard *>())
            if (card->isVisibleTo(view)) out << card->title();
        return out;
    }
    QList<QPushButton *> rows(QWidget *view, const char *name) const {
        QList<QPushButton *> out;
        for (QPushButton *b : view->findChildren<QPushButton *>(name))
            if (b->isVisibleTo(view)) out << b;
        return out;
    }
    QStringList rowTexts(QWidget *view) const {
        QStringList out;
        for (QPushButton *row : rows(view, "ceRecentEntryRow")) {
            QString text = row->findChild<QLabel *>("ceRecentName")->text();
            if (auto *line = row->findChild<QLabel *>("ceRecentLine")) text += " / " + line->text();
            out << text;
        }
        return out;
    }
    // A view's rebuilt parts replace earlier ones that are only hidden until deleted.
    QString shownText(QWidget *view, const char *name) const {
        for (QLabel *l : view->findChildren<QLabel *>(name))
            if (l->isVisibleTo(view)) return l->text();
        return QString();
    }
    bool headingShown(QWidget *view, const QString &text) const {
        for (QLabel *l : view->findChildren<QLabel *>("ceHeading"))
            if (l->isVisibleTo(view) && l->text() == text) return true;
        return false;
    }
    void clickCard(QWidget *view, const QString &title) {
        for (auto *card : view->findChildren<WelcomeActionCard *>())
            if (card->isVisibleTo(view) && card->title() == title) return card->click();
        ADD_FAILURE() << "no card " << title.toStdString();
    }
    QStringList menuValues() const {
        QStringList out;
        for (QAction *a : screen->openMenu()->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->data().toString());
        return out;
    }
    void chooseMenu(const QString &value) {
        for (QAction *a : screen->openMenu()->actions())
            if (a->data().toString() == value) return a->trigger();
        ADD_FAILURE() << "no menu entry " << value.toStdString();
    }
    QStringList storedLocal() const { return Preferences::instance().getStringList("local_dev_recents").value_or(QStringList()); }

    QTemporaryDir work;
};

class CodeEditorWelcomeTest : public ::testing::Test, protected WelcomeScreenBase {
protected:
    void SetUp() override { startStores(); }
    void TearDown() override { stopStores(); }
};

class CodeEditorWelcomeServerTest : public sshtest::SshServerTest, protected WelcomeScreenBase {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        startStores();
        tree = std::make_unique<remotefixture::RemoteTree>(server);
        profile = remotefixture::sshProfile(server);
    }
    void TearDown() override {
        stopStores();
        tree.reset();
        SshServerTest::TearDown();
    }
    std::unique_ptr<remotefixture::RemoteTree> tree;
    ConnectionProfile profile{"", "", "", "", 0, "", ""};
};

} // namespace

TEST_F(CodeEditorWelcomeTest, OpeningAFolderLeavesEveryTabItsTextAndFlagsAndNoTabActive) {
    const QString project = folder("site");
    writeFile(project + "/index.php", "<?php echo 1;\n");
    open();
    OpenTab *first = screen->openFileInTab(EditorMode::local, work.path() + "/notes.txt", QStringLiteral("saved text"));
    OpenTab *edited = screen->openFileInTab(EditorMode::local, work.path() + "/draft.txt", QStringLiteral("draft"));
    edited->controller->setText("draft with unsaved edits");
    ASSERT_TRUE(edited->isModified);
    ASSERT_EQ(screen->state().active(), edited);

    typeIntoSheet(project);
    testawait::await(screen->openLocalFolderDialog());
    EXPECT_EQ(screen->state().localRoot, project);
    EXPECT_EQ(screen->state().localExpanded, QSet<QString>{project});
    EXPECT_EQ(screen->state().mode, EditorMode::local);
    EXPECT_EQ(screen->state().activeTab, -1);
    EXPECT_FALSE(screen->state().hasCurrentFile());
    EXPECT_FALSE(screen->state().localFilePath);
    ASSERT_EQ(screen->state().tabs.size(), 2u);
    EXPECT_EQ(first->controller->text(), "saved text");
    EXPECT_FALSE(first->isModified);
    EXPECT_EQ(edited->controller->text(), "draft with unsaved edits");
    EXPECT_TRUE(edited->isModified);
    EXPECT_TRUE(screen->editorBody()->findChild<QWidget *>("ceEmptyState")->isVisible()) << "the editor's empty state";
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen->localTree()->rowOf(project + "/index.php", FileTreeRow::Kind::file) >= 0; }, 5000));
    EXPECT_EQ(screen->state().recentLocal, QStringList{project});
    EXPECT_EQ(storedLocal(), QStringList{project});

    // The tab is still there to go back to.
    screen->switchTab(1);
    EXPECT_EQ(screen->state().localFilePath, work.path() + "/draft.txt");
}

TEST_F(CodeEditorWelcomeTest, AMissingOrTildePathIsReportedAndChangesNothing) {
    const QString home = QDir::homePath() + "/wf-ce-tilde-" + QString::number(QCoreApplication::applicationPid());
    QDir().mkpath(home);
    const QString literal = folder("~/kept"); // a folder whose name is a tilde
    open();
    screen->mutableState().recentLocal = {"/older"};
    for (const QString &missing : {work.path() + "/no/such", "~/" + home.mid(home.lastIndexOf('/') + 1)}) {
        typeIntoSheet(missing);
        testawait::await(screen->openLocalFolderDialog());
        EXPECT_EQ(snack(), "Folder not found: " + missing);
        EXPECT_EQ(screen->state().recentLocal, QStringList{"/older"});
        EXPECT_EQ(screen->state().mode, EditorMode::remote);
        EXPECT_FALSE(screen->state().localRoot);
        EXPECT_EQ(bodyPage(), screen->fileBrowserEmptyView());
    }
    QDir(home).removeRecursively();

    typeIntoSheet(literal);
    testawait::await(screen->openLocalFolderDialog());
    EXPECT_EQ(screen->state().localRoot, literal) << "a tilde inside a path is an ordinary name";
}

TEST_F(CodeEditorWelcomeTest, AnEleventhFolderThroughTheSheetDropsTheOldestAndAKnownOneMovesUp) {
    QStringList ten;
    for (int i = 1; i <= 10; ++i) ten << folder("p" + QString::number(i));
    Preferences::instance().setStringList("local_dev_recents", ten);
    open();
    ASSERT_EQ(screen->state().recentLocal, ten);
    typeIntoSheet(ten[4]);
    testawait::await(screen->openLocalFolderDialog());
    EXPECT_EQ(screen->state().recentLocal.first(), ten[4]);
    EXPECT_EQ(screen->state().recentLocal.size(), 10);

    const QString eleventh = folder("p11");
    typeIntoSheet(eleventh);
    testawait::await(screen->openLocalFolderDialog());
    const QStringList now = screen->state().recentLocal;
    EXPECT_EQ(now.size(), 10);
    EXPECT_EQ(now.first(), eleventh);
    EXPECT_FALSE(now.contains(ten[9])) << "the oldest is dropped";
    EXPECT_EQ(storedLocal(), now);
}

TEST_F(CodeEditorWelcomeTest, ALongStoredListShowsWholeInTheEmptyStateAsSixWelcomeRowsAndIsCutOnlyBySheetAdditions) {
    QStringList twenty;
    for (int i = 1; i <= 20; ++i) twenty << folder("p" + QString::number(i));
    Preferences::instance().setStringList("local_dev_recents", twenty);
    open();
    EXPECT_EQ(bodyPage(), screen->fileBrowserEmptyView());
    EXPECT_EQ(rows(screen->fileBrowserEmptyView(), "ceRecentEntryRow").size(), 20);
    EXPECT_TRUE(headingShown(screen->fileBrowserEmptyView(), "RECENT"));

    screen->resize(640, 760);
    screen->setMode(EditorMode::local);
    ASSERT_TRUE(screen->welcomeView()->isVisible());
    QStringList welcomeRows;
    for (QPushButton *row : rows(screen->welcomeView(), "ceRecentFolderRow")) welcomeRows << row->property("path").toString();
    EXPECT_EQ(welcomeRows, twenty.mid(0, 6));
    EXPECT_TRUE(headingShown(screen->welcomeView(), "RECENT PROJECTS"));

    // Re-opening from the welcome view moves the entry up and cuts nothing.
    rows(screen->welcomeView(), "ceRecentFolderRow")[3]->click();
    EXPECT_EQ(screen->state().localRoot, twenty[3]);
    EXPECT_EQ(screen->state().recentLocal.size(), 20);
    EXPECT_EQ(screen->state().recentLocal.first(), twenty[3]);
    EXPECT_EQ(storedLocal().size(), 20);

    typeIntoSheet(twenty[15]);
    testawait::await(screen->openLocalFolderDialog());
    EXPECT_EQ(screen->state().recentLocal.size(), 10);
    EXPECT_EQ(screen->state().recentLocal.mid(0, 2), (QStringList{twenty[15], twenty[3]}));
    EXPECT_EQ(storedLocal().size(), 10);
}

TEST_F(CodeEditorWelcomeTest, AGoneFolderOffersRemovalFromTheEmptyStateAndIsOnlyReportedFromTheWelcomeView) {
    const QString kept = folder("kept");
    const QString gone = work.path() + "/gone";
    Preferences::instance().setStringList("local_dev_recents", {gone, kept});
    open();
    QWidget *empty = screen->fileBrowserEmptyView();
    ASSERT_EQ(rowTexts(empty), (QStringList{"gone", "kept"}));

    QString title, text;
    answerConfirm(false, &title, &text);
    rows(empty, "ceRecentEntryRow")[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty() && !activeConfirm(); }, 5000));
    EXPECT_EQ(title, "Folder Not Found");
    EXPECT_EQ(text, gone + "\n\nRemove from recent list?");
    EXPECT_EQ(screen->state().recentLocal, (QStringList{gone, kept})) << "Cancel keeps it";

    answerConfirm(true);
    rows(empty, "ceRecentEntryRow")[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().recentLocal == QStringList{kept}; }, 5000));
    EXPECT_EQ(storedLocal(), QStringList{kept});
    EXPECT_EQ(rowTexts(screen->fileBrowserEmptyView()), QStringList{"kept"});

    // From the welcome view a gone folder is only reported; the entry stays.
    screen->mutableState().recentLocal.prepend(gone);
    screen->resize(640, 760);
    screen->setMode(EditorMode::local);
    rows(screen->welcomeView(), "ceRecentFolderRow")[0]->click();
    EXPECT_EQ(snack(), "Folder not found");
    EXPECT_EQ(screen->state().recentLocal, (QStringList{gone, kept}));
    EXPECT_FALSE(activeConfirm());
}

TEST_F(CodeEditorWelcomeTest, TheEmptyStateListsRemoteEntriesThatParseAndTheirCloseIconsRemoveThem) {
    const QString local = folder("shop");
    Preferences::instance().setStringList("local_dev_recents", {local});
    Preferences::instance().setStringList("remote_dev_recents",
                                          {"ssh|p1|/srv/app|Prod", "ssh|p2|/srv/www/", "ssh|broken", "ssh|p3|/var/a|b|c"});
    open();
    QWidget *empty = screen->fileBrowserEmptyView();
    EXPECT_EQ(shownText(empty, "ceEmptyExplorerLabel"), "EXPLORER");
    EXPECT_EQ(cardTitles(empty), (QStringList{"Open Folder", "New Project"}));
    EXPECT_EQ(rowTexts(empty), (QStringList{"shop", "app / Prod", "/srv/www/ / p2", "a / b"}));

    // A gone profile is named in the notice and its entry stays.
    rows(empty, "ceRecentEntryRow")[1]->click();
    EXPECT_EQ(snack(), "SSH profile \"Prod\" not found");
    EXPECT_EQ(screen->state().recentRemote.size(), 4);

    // Every close icon removes its entry; the broken one cannot be reached and stays stored.
    while (!rows(screen->fileBrowserEmptyView(), "ceRecentEntryRow").isEmpty())
        rows(screen->fileBrowserEmptyView(), "ceRecentEntryRow")[0]->findChild<QPushButton *>("ceRecentClose")->click();
    EXPECT_TRUE(screen->state().recentLocal.isEmpty());
    EXPECT_EQ(screen->state().recentRemote, QStringList{"ssh|broken"});
    EXPECT_EQ(Preferences::instance().getStringList("remote_dev_recents"), QStringList{"ssh|broken"});
    EXPECT_TRUE(storedLocal().isEmpty());
    EXPECT_TRUE(headingShown(screen->fileBrowserEmptyView(), "RECENT")) << "the stored broken entry still counts";
    screen->removeRecentRemote("ssh|broken");
    EXPECT_FALSE(headingShown(screen->fileBrowserEmptyView(), "RECENT"));
}

TEST_F(CodeEditorWelcomeTest, AnEmptyStateEntryReopensInTheLocalModeWithoutCuttingTheList) {
    const QString project = folder("api");
    writeFile(project + "/main.go", "package main\n");
    QStringList twelve = numbered("/elsewhere/p", 11);
    twelve << project;
    Preferences::instance().setStringList("local_dev_recents", twelve);
    open();
    OpenTab *tab = screen->openFileInTab(EditorMode::remote, "/srv/x.txt", QStringLiteral("remote text"),
                                         ConnectionProfile("p", "P", "SSH Only", "h", 22, "u", ""));
    tab->controller->setText("remote text, edited");
    screen->setMode(EditorMode::remote);
    const QList<QPushButton *> entries = rows(screen->fileBrowserEmptyView(), "ceRecentEntryRow");
    ASSERT_EQ(entries.size(), 12);
    entries.last()->click();
    EXPECT_EQ(screen->state().mode, EditorMode::local);
    EXPECT_EQ(screen->state().localRoot, project);
    EXPECT_EQ(screen->state().recentLocal.size(), 12);
    EXPECT_EQ(screen->state().recentLocal.first(), project);
    EXPECT_EQ(screen->state().active(), tab) << "re-opening leaves the tabs as they were";
    EXPECT_EQ(tab->controller->text(), "remote text, edited");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return screen->localTree()->rowOf(project + "/main.go", FileTreeRow::Kind::file) >= 0; }, 5000));
}

TEST_F(CodeEditorWelcomeTest, TheWelcomeViewOffersWhatTheModeCanOpenAndWriteNewStartsAnUntitledFile) {
    Preferences::instance().setStringList("local_dev_recents", {folder("one")});
    open({}, QSize(640, 760));
    QWidget *welcome = screen->welcomeView();
    ASSERT_TRUE(welcome->isVisible()) << "a narrow window without a file";
    EXPECT_EQ(shownText(welcome, "ceWelcomeSubtitle"), "Edit files from an SSH/SFTP server");
    EXPECT_EQ(cardTitles(welcome), (QStringList{"Open File from Server", "Write New"}));
    EXPECT_TRUE(rows(welcome, "ceRecentFolderRow").isEmpty()) << "no recent list in the remote mode";

    screen->setMode(EditorMode::local);
    EXPECT_EQ(shownText(welcome, "ceWelcomeSubtitle"), "Edit local files, run servers, create projects");
    EXPECT_EQ(cardTitles(welcome), (QStringList{"Open Project Folder", "New Project"}));
    EXPECT_EQ(rows(welcome, "ceRecentFolderRow").size(), 1);
    clickCard(welcome, "New Project");
    EXPECT_TRUE(closeWizard()) << "the new-project wizard opened";

    screen->setMode(EditorMode::remote);
    clickCard(welcome, "Write New");
    EXPECT_EQ(screen->state().remoteFilePath, "untitled.txt");
    EXPECT_FALSE(welcome->isVisible());
    EXPECT_TRUE(screen->findChild<QWidget *>("ceEditorColumn")->isVisible());
    EXPECT_EQ(screen->topBar()->findChild<ElidedLabel *>("ceTitle")->fullText(), "untitled.txt");
}

// Work that finishes while the Open menu is shown (a tree read, a file loaded) rebuilds the
// screen: the menu stays open, and the bar follows once it closes.
TEST_F(CodeEditorWelcomeTest, TheOpenMenuStaysOpenThroughARebuild) {
    open();
    QMenu *menu = screen->openMenu();
    menu->popup(screen->mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    const QPointer<QWidget> bar = screen->topBar();
    screen->setMode(EditorMode::local);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(20);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(screen->topBar(), bar.data());
    menu->hide();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->topBar() != bar.data(); }, 2000));
    EXPECT_EQ(menuValues(), (QStringList{"open_folder", "open_file", "-", "new_project"}));
}

TEST_F(CodeEditorWelcomeTest, TheOpenMenuHasOneServerEntryRemotelyAndThreeEntriesAndADividerLocally) {
    const QString file = folder("docs") + "/readme.md";
    writeFile(file, "# hi\n");
    open();
    EXPECT_EQ(menuValues(), QStringList{"open_server_file"});
    for (QAction *a : screen->openMenu()->actions()) {
        if (auto *w = qobject_cast<QWidgetAction *>(a)) {
            EXPECT_EQ(w->defaultWidget()->height(), 40);
        }
    }
    EXPECT_TRUE(screen->topBar()->findChild<QWidget *>("ceOpenMenu")->toolTip().isEmpty());
    chooseMenu("open_server_file");
    EXPECT_EQ(snack(), "No SSH profile available") << "the server file dialog ran";

    screen->setMode(EditorMode::local);
    EXPECT_EQ(menuValues(), (QStringList{"open_folder", "open_file", "-", "new_project"}));

    QString asked;
    FilePicker::setAnswerForTesting([&](FilePicker::Kind kind, const QString &title) -> std::optional<QString> {
        asked = title;
        EXPECT_EQ(kind, FilePicker::Kind::openFile);
        return asked == "Open File" ? std::optional<QString>(file) : std::nullopt;
    });
    chooseMenu("open_file");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().localFilePath == file; }, 5000));
    EXPECT_EQ(screen->state().active()->controller->text(), "# hi\n");
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) { return std::nullopt; });
    testawait::await(screen->openSingleLocalFileDialog());
    EXPECT_EQ(screen->state().tabs.size(), 1u) << "a cancelled chooser does nothing";

    chooseMenu("new_project");
    EXPECT_TRUE(closeWizard()) << "the new-project wizard opened";

    bool sheetShown = false;
    answerSheet([&](OpenProjectSheet *sheet) {
        sheetShown = true;
        sheet->close();
    });
    chooseMenu("open_folder");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheetShown; }, 5000));
}

TEST_F(CodeEditorWelcomeTest, AServerResultWithoutAUsableIndexFallsBackForFilesAndDoesNothingForFolders) {
    int picks = 0;
    CodeEditorScreen::Hooks hooks;
    hooks.pickRemoteFile = [&](QWidget *, const QString &, const ConnectionProfile &) {
        ++picks;
        return async::ready(std::optional<QString>());
    };
    hooks.pickRemoteFolder = hooks.pickRemoteFile;
    open(std::move(hooks));
    testawait::await(screen->openProjectResult("__server_file__:0", screen->getSshProfiles()));
    EXPECT_EQ(snack(), "No SSH profile available") << "no profile at index 0: the server file dialog";

    addProfile(ConnectionProfile("only", "Only", "SSH Only", "127.0.0.1", sshtest::closedPort(), "u", ""));
    for (const QString &result : {QStringLiteral("__server_file__"), QStringLiteral("__server_file__:1"),
                                  QStringLiteral("__server_file__:x"), QStringLiteral("__server_file__:-1")}) {
        bool chooser = false;
        whenShown("ceChooseServerDialog", [&](QWidget *card) {
            chooser = true;
            card->findChild<QPushButton *>("ceCancel")->click();
        });
        testawait::await(screen->openProjectResult(result, screen->getSshProfiles()));
        EXPECT_TRUE(chooser) << result.toStdString();
    }
    const QString before = snack();
    for (const QString &result : {QStringLiteral("__server_folder__:1"), QStringLiteral("__server_folder__:x")})
        testawait::await(screen->openProjectResult(result, screen->getSshProfiles()));
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(snack(), before);
    EXPECT_FALSE(screen->state().remoteRoot);
    EXPECT_TRUE(screen->state().tabs.empty());
}

TEST_F(CodeEditorWelcomeTest, AFolderIndexPicksAFolderOnThatProfileAndOpensIt) {
    const ConnectionProfile first("a", "First", "SSH Only", "127.0.0.1", sshtest::closedPort(), "u", "");
    const ConnectionProfile second("b", "", "SSH Only", "127.0.0.2", sshtest::closedPort(), "u", "");
    QString asked;
    std::optional<QString> answer = QStringLiteral("/srv/site");
    CodeEditorScreen::Hooks hooks;
    hooks.pickRemoteFolder = [&](QWidget *, const QString &start, const ConnectionProfile &p) {
        asked = start + "|" + p.id;
        return async::ready(answer);
    };
    open(std::move(hooks));
    addProfile(first);
    addProfile(second);
    answerSheet([](OpenProjectSheet *sheet) {
        sheet->tabs()->setCurrentIndex(1);
        sheet->tiles()[1]->openFolderButton()->click();
    });
    testawait::await(screen->openLocalFolderDialog());
    EXPECT_EQ(asked, "/|b");
    EXPECT_EQ(screen->state().remoteRoot, "/srv/site");
    EXPECT_EQ(screen->state().remoteProjectProfile->id, "b");
    EXPECT_EQ(screen->state().mode, EditorMode::remote);
    EXPECT_EQ(screen->state().recentRemote.first(), "ssh|b|/srv/site|127.0.0.2");

    answer.reset();
    testawait::await(screen->openProjectResult("__server_folder__:0", screen->getSshProfiles()));
    EXPECT_EQ(asked, "/|a");
    EXPECT_EQ(screen->state().remoteRoot, "/srv/site") << "a cancelled picker changes nothing";

    // The index names a row of the list the sheet showed, not of the list as it is later.
    testawait::await(screen->openProjectResult("__server_folder__:0", {second}));
    EXPECT_EQ(asked, "/|b");
}

TEST_F(CodeEditorWelcomeServerTest, AServerFileOpensInATabAndChosenAgainIsReactivatedAndReadAgain) {
    QStringList asked;
    CodeEditorScreen::Hooks hooks;
    hooks.pickRemoteFile = [&](QWidget *, const QString &start, const ConnectionProfile &p) {
        asked << start + "|" + p.id;
        return async::ready(std::optional<QString>(tree->root() + "/b.txt"));
    };
    open(std::move(hooks));
    addProfile(profile);
    answerSheet([](OpenProjectSheet *sheet) {
        sheet->tabs()->setCurrentIndex(1);
        sheet->tiles()[0]->openFileButton()->click();
    });
    testawait::await(screen->openLocalFolderDialog());
    EXPECT_EQ(asked, QStringList{"/|" + profile.id});
    ASSERT_EQ(screen->state().tabs.size(), 1u);
    OpenTab *tab = screen->state().active();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->controller->text(), "hello\n") << snack().toStdString();
    EXPECT_EQ(tab->mode, EditorMode::remote);
    EXPECT_EQ(screen->state().mode, EditorMode::remote);

    // Another tab active and the file changed on the server: choosing it again reads it into
    // its own tab, which becomes active with its profile and path.
    screen->openFileInTab(EditorMode::local, work.path() + "/other.txt", QStringLiteral("local"));
    ASSERT_EQ(screen->state().mode, EditorMode::local);
    tree->file("b.txt", "changed on the server\n");
    testawait::await(screen->openProjectResult("__server_file__:0", screen->getSshProfiles()));
    EXPECT_EQ(screen->state().tabs.size(), 2u);
    EXPECT_EQ(screen->state().active(), tab);
    EXPECT_EQ(tab->controller->text(), "changed on the server\n");
    EXPECT_FALSE(tab->isModified);
    EXPECT_EQ(screen->state().mode, EditorMode::remote);
    EXPECT_EQ(screen->state().remoteFilePath, tree->root() + "/b.txt");
    EXPECT_EQ(screen->state().remoteProfile->id, profile.id);
}

TEST_F(CodeEditorWelcomeServerTest, ARecentRemoteEntryReopensItsFolderOnTheProfileWithThatId) {
    addProfile(profile);
    Preferences::instance().setStringList("remote_dev_recents",
                                          {"ssh|elsewhere|/x|Old", "ssh|" + profile.id + "|" + tree->root() + "|Harness"});
    open();
    const QList<QPushButton *> entries = rows(screen->fileBrowserEmptyView(), "ceRecentEntryRow");
    ASSERT_EQ(entries.size(), 2);
    entries[1]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().remoteTreeLoading && bodyPage() == screen->remoteTree(); }, 30000))
        << snack().toStdString();
    EXPECT_EQ(screen->state().remoteRoot, tree->root());
    EXPECT_GE(screen->remoteTree()->rowOf(tree->root() + "/b.txt", FileTreeRow::Kind::file), 0);
    EXPECT_EQ(screen->state().recentRemote.first(), "ssh|" + profile.id + "|" + tree->root() + "|Harness")
        << "the entry moves to the front";
}

} // namespace code_editor_welcome_test
