// The code editor's explorer offscreen over a small project made at test time: the local tree as
// a user sees and taps it, its listings, and every local file operation from the rows, the
// context menu, drag and drop and the header.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMutex>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>
#include <atomic>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_screen_base.h"
#include "platform/file_reveal.h"
#include "presentation/screens/code_editor/code_editor_file_tree.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/editor_git_panel.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace code_editor_explorer_test {

namespace {

using Kind = FileTreeRow::Kind;

void writeFile(const QString &path, const QByteArray &bytes = "x\n") {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using testdialogs::answerConfirm;
using testdialogs::whenShown;

// Types `text` into the name field of the dialog and presses `button` ("" for Enter).
void answerName(const QString &dialog, const QString &text, const QString &button) {
    whenShown(dialog, [=](QWidget *card) {
        auto *field = card->findChild<QLineEdit *>("ceNameField");
        field->setText(text);
        if (button.isEmpty())
            QTest::keyClick(field, Qt::Key_Return);
        else
            card->findChild<QPushButton *>(button)->click();
    });
}

QStringList describe(const QList<FileTreeRow> &rows) {
    QStringList out;
    for (const FileTreeRow &r : rows) {
        const char *kind = r.kind == Kind::folder     ? "dir"
                           : r.kind == Kind::excluded ? "excluded"
                           : r.kind == Kind::file     ? "file"
                                                      : "spinner";
        out << QString(r.depth, QLatin1Char(' ')) + QString::fromLatin1(kind) + QLatin1Char(':') + r.name;
    }
    return out;
}

class CodeEditorExplorerTest : public codeeditortest::ProjectFolderTest {
protected:
    void SetUp() override {
        ProjectFolderTest::SetUp();
        if (HasFatalFailure()) return;
        writeFile(root + "/src/app.js", "const app = 1;\n");
        writeFile(root + "/src/lib/util.js");
        writeFile(root + "/src2/b.js");
        writeFile(root + "/test/t.js");
        writeFile(root + "/README.md");
    }
    void TearDown() override {
        ProjectFolderTest::TearDown();
        FileReveal::setHandlerForTesting({});
    }
    CodeEditorScreen *open(CodeEditorScreen::Hooks hooks = {}) {
        if (!hooks.symbolWalk) hooks.symbolWalk = codeeditortest::noSymbols;
        hooks = codeeditortest::quietHooks(std::move(hooks), fakeLog);
        screen = new CodeEditorScreen(std::move(hooks));
        screen->resize(1100, 760);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        return screen;
    }
    // What opening a project does: the folder alone expanded, then the root listed.
    void openProject(const QString &folder) {
        screen->mutableState().localExpanded = {folder};
        screen->setLocalRoot(folder);
        testawait::await(screen->loadLocalFileTree(folder));
    }
    CodeEditorFileTree *tree() const { return screen->localTree(); }
    QStringList rows() const { return describe(tree()->rows()); }
    // Waits until the tree shows `expected` (listings of expanded folders arrive on their own).
    bool showsRows(const QStringList &expected) {
        return QTest::qWaitFor([&] { return rows() == expected; }, 5000);
    }
    void tapRow(const QString &relative, Kind kind) {
        const int row = tree()->rowOf(root + "/" + relative, kind);
        ASSERT_GE(row, 0) << relative.toStdString();
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, QPoint(40, tree()->rowRect(row).center().y()));
    }
    bool snackIs(const QString &text) {
        // Moves and renames run off the UI thread; a loaded machine can take seconds.
        return QTest::qWaitFor([&] { return FloatingMessage::current(screen) == text; }, 15000);
    }
    QString snack() const { return FloatingMessage::current(screen); }
    OpenTab *tabOf(const QString &path, EditorMode mode = EditorMode::local) const {
        for (const auto &t : screen->state().tabs)
            if (t->path == path && t->mode == mode) return t.get();
        return nullptr;
    }
    OpenTab *openLocal(const QString &relative) {
        testawait::await(screen->openLocalFile(root + "/" + relative));
        return screen->state().active();
    }
};

} // namespace

TEST_F(CodeEditorExplorerTest, TheTreeHidesDotNamesExcludesVendoredFoldersAndSortsByCodeUnits) {
    for (const char *f : {".env", ".env.example", ".x", "vendor", "Zeta.txt", "alpha.txt", "src/lib/node_modules/m.js"})
        writeFile(root + "/" + f);
    QDir(root).mkpath(".git/objects");
    QDir(root).mkpath("Apps");
    ASSERT_TRUE(QFile::link(root + "/src", root + "/linked"));
    ASSERT_TRUE(QFile::link(root + "/gone", root + "/broken"));
    open();
    openProject(root);
    EXPECT_EQ(rows(), (QStringList{"dir:Apps", "dir:linked", "dir:src", "dir:src2", "dir:test", "file:.env", "file:.env.example",
                                   "file:README.md", "file:Zeta.txt", "file:alpha.txt", "file:broken", "excluded:vendor"}));

    tapRow("src", Kind::folder);
    ASSERT_TRUE(
        showsRows({"dir:Apps", "dir:linked", "dir:src", " dir:lib", " file:app.js", "dir:src2", "dir:test", "file:.env",
                   "file:.env.example", "file:README.md", "file:Zeta.txt", "file:alpha.txt", "file:broken", "excluded:vendor"}));
    EXPECT_EQ(screen->state().selectedLocalDir, root + "/src");
    tapRow("src/lib", Kind::folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().contains("  excluded:node_modules"); }, 5000))
        << rows().join('|').toStdString();
    EXPECT_TRUE(rows().contains("  file:util.js"));

    // Excluded rows take no tap; a link to a folder expands like one.
    tapRow("vendor", Kind::excluded);
    tapRow("linked", Kind::folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().contains(" file:app.js") && rows().count(" dir:lib") == 2; }, 5000));
    EXPECT_FALSE(screen->state().localExpanded.contains(root + "/vendor"));

    // A tap on a file opens it and marks its row.
    tapRow("README.md", Kind::file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().localFilePath == root + "/README.md"; }, 5000));
    const FileTreeRow readme = tree()->rows()[tree()->rowOf(root + "/README.md", Kind::file)];
    EXPECT_TRUE(readme.open && readme.active);
}

TEST_F(CodeEditorExplorerTest, TheTreeBoxIs580WideAndGrows14PerLevelWithItsThumbAlwaysShown) {
    open();
    openProject(root);
    EXPECT_EQ(tree()->neededWidth(), 580);
    EXPECT_EQ(tree()->boxWidth(), 580);
    EXPECT_EQ(tree()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn) << "every allowed panel width is narrower";
    tapRow("src", Kind::folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree()->rowOf(root + "/src/lib", Kind::folder) >= 0; }, 5000));
    tapRow("src/lib", Kind::folder);
    EXPECT_EQ(tree()->neededWidth(), 608);
    tree()->horizontalScrollBar()->setValue(30);
    EXPECT_EQ(screen->state().treeScroll->position(), 30);
}

TEST_F(CodeEditorExplorerTest, AFailedRootListingKeepsTheEntriesAndSaysWhy) {
    auto fail = std::make_shared<std::atomic_bool>(false);
    CodeEditorScreen::Hooks hooks;
    hooks.listFolder = [fail](const QString &path) {
        if (*fail) throw AppException(QStringLiteral("Permission denied"));
        return CodeEditorTree::listFolder(path);
    };
    open(std::move(hooks));
    openProject(root);
    const QStringList before = rows();
    *fail = true;
    testawait::await(screen->loadLocalFileTree(root));
    EXPECT_EQ(snack(), "Failed to read folder: Permission denied");
    EXPECT_FALSE(screen->state().localTreeLoading);
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(screen->explorerPanel()->findChild<QStackedWidget *>("ceExplorerBody")->currentWidget(), tree());
}

// Opening another folder while the last one is still being read: only the newest listing lands.
TEST_F(CodeEditorExplorerTest, AnOlderFoldersListingFinishingLastIsDropped) {
    auto gate = std::make_shared<QSemaphore>(0);
    CodeEditorScreen::Hooks hooks;
    hooks.listFolder = [gate, this](const QString &path) {
        if (path == root + "/src") gate->acquire();
        return CodeEditorTree::listFolder(path);
    };
    open(std::move(hooks));
    QFuture<void> older = screen->loadLocalFileTree(root + "/src");
    testawait::await(screen->loadLocalFileTree(root));
    gate->release();
    testawait::await(older);
    QStringList paths;
    for (const LocalEntry &e : screen->state().localEntries) paths << e.path;
    EXPECT_TRUE(paths.contains(root + "/README.md")) << paths.join(' ').toStdString();
    EXPECT_FALSE(paths.contains(root + "/src/app.js")) << paths.join(' ').toStdString();
}

TEST_F(CodeEditorExplorerTest, ExpandedFoldersAreListedAgainAtEachRebuildKeepingTheLastListingUntilThen) {
    // The listings of src wait at a gate the test opens.
    auto gate = std::make_shared<QSemaphore>(0);
    auto holding = std::make_shared<std::atomic_bool>(false);
    auto failSrc = std::make_shared<std::atomic_bool>(false);
    CodeEditorScreen::Hooks hooks;
    hooks.listFolder = [gate, holding, failSrc, this](const QString &path) {
        if (path == root + "/src" && *holding) gate->acquire();
        if (path == root + "/src" && *failSrc) throw AppException(QStringLiteral("gone"));
        return CodeEditorTree::listFolder(path);
    };
    open(std::move(hooks));
    openProject(root);
    tapRow("src", Kind::folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().contains(" file:app.js"); }, 5000));

    writeFile(root + "/src/made_outside.js");
    *holding = true;
    screen->rebuild();
    QTest::qWait(50);
    EXPECT_FALSE(rows().contains(" file:made_outside.js"));
    EXPECT_TRUE(rows().contains(" file:app.js")) << "the last listing stays until the new one arrives";
    gate->release(8);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows().contains(" file:made_outside.js"); }, 5000));
    *holding = false;

    *failSrc = true;
    screen->rebuild();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows().contains(" file:app.js"); }, 5000)) << "a failed listing shows no children";
    EXPECT_TRUE(rows().contains("dir:src"));
    EXPECT_TRUE(snack().isEmpty()) << "a sub-folder says nothing";
}

TEST_F(CodeEditorExplorerTest, TheSymbolIndexIsBuiltOncePerNewRoot) {
    auto walks = std::make_shared<QStringList>();
    auto mutex = std::make_shared<QMutex>();
    CodeEditorScreen::Hooks hooks;
    hooks.symbolWalk = [walks, mutex](const SymbolIndexParams &p, const std::atomic_bool *) {
        QMutexLocker lock(mutex.get());
        *walks << p.root;
        return SymbolIndexResult{};
    };
    open(std::move(hooks));
    openProject(root);
    testawait::await(screen->loadLocalFileTree(root));
    openProject(root + "/src");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->state().symbolIndex->isBuilding(); }, 5000));
    QMutexLocker lock(mutex.get());
    EXPECT_EQ(*walks, (QStringList{root, root + "/src"}));
}

TEST_F(CodeEditorExplorerTest, ThePanelShowsTheLocalSideUnlessARemoteFolderIsOpenInRemoteMode) {
    open();
    auto *title = screen->explorerPanel()->findChild<ElidedLabel *>("ceExplorerTitle");
    auto *body = screen->explorerPanel()->findChild<QStackedWidget *>("ceExplorerBody");
    auto *files = screen->explorerPanel()->findChild<QPushButton *>("ceExplorerFiles");
    EXPECT_EQ(screen->state().mode, EditorMode::remote) << "a new workspace starts remote";
    EXPECT_EQ(title->fullText(), "EXPLORER");
    EXPECT_EQ(body->currentWidget()->objectName(), "ceFileBrowserEmpty");
    EXPECT_FALSE(files->isVisible());
    EXPECT_FALSE(screen->explorerPanel()->findChild<QWidget *>("ceNewFile")->isVisible());

    openProject(root);
    EXPECT_EQ(title->fullText(), QFileInfo(root).fileName().toUpper());
    EXPECT_TRUE(files->isVisible());
    EXPECT_TRUE(screen->explorerPanel()->findChild<QWidget *>("ceNewFile")->isVisible());
    EXPECT_FALSE(screen->explorerPanel()->findChild<QWidget *>("ceRemoteLine")->isVisible());

    // Git: the source-control panel on the project folder in place of the header and the tree.
    screen->explorerPanel()->findChild<QPushButton *>("ceExplorerGit")->click();
    EXPECT_TRUE(screen->state().showGitPanel);
    ASSERT_NE(screen->gitPanel(), nullptr);
    EXPECT_TRUE(screen->gitPanel()->isVisible());
    EXPECT_EQ(screen->state().gitPanelKey.data(), screen->gitPanel());
    EXPECT_FALSE(screen->explorerPanel()->findChild<QWidget *>("ceExplorerHeader")->isVisible());
    files->click();
    EXPECT_FALSE(screen->state().showGitPanel);
    EXPECT_TRUE(tree()->isVisible());
}

TEST_F(CodeEditorExplorerTest, ADraggedFileLandsOnlyOnFoldersOutsideItsOwnAndItsTabFollows) {
    open();
    openProject(root);
    tapRow("src", Kind::folder);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree()->rowOf(root + "/src/lib", Kind::folder) >= 0; }, 5000));
    OpenTab *tab = openLocal("src/app.js");
    tab->controller->setText("edited, not saved");
    ASSERT_TRUE(tab->isModified);

    QMimeData mime;
    mime.setData(CodeEditorFileTree::kPathMime, QString(root + "/src/app.js").toUtf8());
    const auto hover = [&](const QString &folder) {
        const QPoint at(40, tree()->rowRect(tree()->rowOf(root + "/" + folder, Kind::folder)).center().y());
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree()->viewport(), &move);
        return move.isAccepted() ? tree()->dropHoverPath() : QStringLiteral("<refused>");
    };
    const struct {
        const char *folder;
        bool accepted;
    } cases[] = {{"src", false}, {"", false}, {"src/lib", true}, {"test", true}};
    for (const auto &c : cases) {
        if (!*c.folder) continue; // the project folder has no row of its own
        EXPECT_EQ(hover(c.folder), c.accepted ? root + "/" + c.folder : QStringLiteral("<refused>")) << c.folder;
    }

    const QPoint at(40, tree()->rowRect(tree()->rowOf(root + "/test", Kind::folder)).center().y());
    QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &drop);
    ASSERT_TRUE(snackIs("Moved to test")) << snack().toStdString();
    EXPECT_TRUE(QFileInfo::exists(root + "/test/app.js"));
    EXPECT_FALSE(QFileInfo::exists(root + "/src/app.js"));
    EXPECT_EQ(tab->path, root + "/test/app.js");
    EXPECT_EQ(tab->controller->text(), "edited, not saved");
    EXPECT_TRUE(tab->isModified);
    EXPECT_EQ(screen->state().localFilePath, root + "/test/app.js");
    EXPECT_TRUE(tree()->dropHoverPath().isEmpty());

    // Onto a folder that has the name already: refused, nothing replaced.
    writeFile(root + "/src2/app.js", "other\n");
    testawait::await(screen->moveFileTo(root + "/test/app.js", root + "/src2"));
    EXPECT_EQ(snack(), "File already exists: app.js");
    EXPECT_EQ(readFile(root + "/src2/app.js"), "other\n");
    EXPECT_EQ(tab->path, root + "/test/app.js");
}

TEST_F(CodeEditorExplorerTest, AHeldPressDragsTheFileAndAQuickOneOpensIt) {
    QString dragged, dimmed;
    QSize chip;
    CodeEditorScreen::Hooks hooks;
    hooks.dragExec = [&](QDrag *drag) {
        dragged = QString::fromUtf8(drag->mimeData()->data(CodeEditorFileTree::kPathMime));
        dimmed = tree()->draggingPath();
        chip = drag->pixmap().deviceIndependentSize().toSize();
        return Qt::IgnoreAction;
    };
    open(std::move(hooks));
    openProject(root);
    const QPoint at(40, tree()->rowRect(tree()->rowOf(root + "/README.md", Kind::file)).center().y());
    QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(CodeEditorFileTree::kHoldMs + 100);
    QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(dragged, root + "/README.md");
    EXPECT_EQ(dimmed, root + "/README.md") << "the row fades while it is dragged";
    EXPECT_GT(chip.width(), 40);
    EXPECT_TRUE(tree()->draggingPath().isEmpty());
    EXPECT_TRUE(screen->state().tabs.empty()) << "a drag is no tap";

    dragged.clear();
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabOf(root + "/README.md") != nullptr; }, 5000));
    EXPECT_TRUE(dragged.isEmpty());
}

TEST_F(CodeEditorExplorerTest, TheContextMenuOffersItsEntriesByKindAndCopiesPathsAndReveals) {
    QStringList revealed;
    FileReveal::setHandlerForTesting([&](const QString &path) {
        revealed << path;
        return FileReveal::Outcome{false, QStringLiteral("nothing here")};
    });
    open();
    openProject(root);
    const auto entries = [&](const QString &path, bool isDir) {
        QMenu *menu = screen->buildFileContextMenu(path, isDir);
        QStringList out;
        for (QAction *a : menu->actions()) out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        delete menu;
        return out;
    };
    EXPECT_EQ(entries(root + "/src/app.js", false), (QStringList{"open", "reveal", "-", "copy_path", "copy_relative", "copy_name",
                                                                 "-", "new_file", "new_folder", "-", "rename", "delete"}));
    EXPECT_EQ(entries(root + "/src", true),
              (QStringList{"reveal", "-", "copy_path", "copy_relative", "-", "new_file", "new_folder", "-", "rename", "delete"}));

    const struct {
        const char *value;
        QString clip, notice;
    } copies[] = {
        {"copy_path", root + "/src/app.js", "📋 Path copied: " + root + "/src/app.js"},
        {"copy_relative", "src/app.js", "📋 Relative path copied: src/app.js"},
        {"copy_name", "app.js", "📋 Name copied: app.js"},
    };
    for (const auto &c : copies) {
        QMenu *menu = screen->buildFileContextMenu(root + "/src/app.js", false);
        menu->findChild<QAction *>(c.value)->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clip) << c.value;
        EXPECT_EQ(snack(), c.notice);
        delete menu;
    }
    QMenu *menu = screen->buildFileContextMenu(root + "/src", true);
    menu->findChild<QAction *>("reveal")->trigger();
    delete menu;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !revealed.isEmpty(); }, 3000));
    EXPECT_EQ(revealed, QStringList{root + "/src"});
    EXPECT_EQ(snack(), "📋 Name copied: app.js") << "the reveal reports nothing, even when it could not start";
}

TEST_F(CodeEditorExplorerTest, RenamingAFolderRepointsTheLocalTabsBelowItOnly) {
    writeFile(root + "/src/a.js", "a\n");
    open();
    openProject(root);
    OpenTab *inside = openLocal("src/a.js");
    OpenTab *sibling = openLocal("src2/b.js");
    OpenTab *remote = screen->openFileInTab(EditorMode::remote, root + "/src/a.js", QStringLiteral("remote"),
                                            ConnectionProfile("p1", "box", "SSH Only", "10.0.0.1", 22, "u", ""));
    screen->switchTab(0);
    tapRow("src", Kind::folder);
    const auto expandedBefore = screen->state().localExpanded;

    answerName("ceRenameDialog", "  lib  ", "ceRename");
    testawait::await(screen->showRenameDialog(root + "/src", "src"));
    EXPECT_EQ(snack(), "✏️ Renamed successfully: lib");
    EXPECT_TRUE(QFileInfo(root + "/lib/a.js").isFile());
    EXPECT_EQ(inside->path, root + "/lib/a.js");
    EXPECT_EQ(screen->state().localFilePath, root + "/lib/a.js");
    EXPECT_EQ(sibling->path, root + "/src2/b.js");
    EXPECT_EQ(remote->path, root + "/src/a.js") << "a remote tab of the same text is another server's file";
    EXPECT_EQ(screen->state().localExpanded, expandedBefore);
    EXPECT_EQ(screen->state().selectedLocalDir, root + "/src");
    EXPECT_FALSE(tree()->rows()[tree()->rowOf(root + "/lib", Kind::folder)].expanded) << "the renamed folder shows collapsed";
}

TEST_F(CodeEditorExplorerTest, RenameDoesNothingForTheSameOrAnEmptyNameAndRefusesTakenOrEscapingNames) {
    writeFile(root + "/taken.js", "taken\n");
    open();
    openProject(root);
    const struct {
        const char *answer;
        const char *button;
        QString notice;
    } cases[] = {
        {"README.md", "ceRename", ""},
        {"   ", "ceRename", ""},
        {"changed.md", "ceCancel", ""},
        {"taken.js", "ceRename", "File already exists: taken.js"},
        {"src", "ceRename", "Folder already exists: src"},
        {"a/b", "ceRename", "Failed to rename: A new name cannot contain \"/\"; it would move the entry out of its folder"},
        {"..", "ceRename", "Failed to rename: \".\" and \"..\" are not names of their own"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        answerName("ceRenameDialog", c.answer, c.button);
        testawait::await(screen->showRenameDialog(root + "/README.md", "README.md"));
        EXPECT_EQ(readFile(root + "/README.md"), "x\n");
        EXPECT_EQ(readFile(root + "/taken.js"), "taken\n");
        EXPECT_EQ(snack(), c.notice); // the cases without one come first
    }
    EXPECT_EQ(QDir(root).entryList(QDir::Files), (QStringList{"README.md", "taken.js"}));
}

TEST_F(CodeEditorExplorerTest, AFailedDirectRenameFallsBackToMvAndReportsItsError) {
    auto removeFirst = std::make_shared<std::atomic_bool>(false);
    CodeEditorScreen::Hooks hooks;
    hooks.renameEntry = [removeFirst](const QString &from, const QString &, QString *error) {
        if (*removeFirst) QFile::remove(from); // mv then has nothing to move
        *error = QStringLiteral("Invalid cross-device link");
        return false;
    };
    open(std::move(hooks));
    openProject(root);
    answerName("ceRenameDialog", "-notes.md", "");
    testawait::await(screen->showRenameDialog(root + "/README.md", "README.md"));
    EXPECT_EQ(snack(), "✏️ Renamed successfully: -notes.md") << "mv moved it, a leading \"-\" read as a name";
    EXPECT_TRUE(QFileInfo(root + "/-notes.md").isFile());

    *removeFirst = true;
    answerName("ceRenameDialog", "b2.js", "ceRename");
    testawait::await(screen->showRenameDialog(root + "/src2/b.js", "b.js"));
    EXPECT_TRUE(snack().startsWith("Failed to rename file: ") && snack().contains("mv: cannot stat")) << snack().toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + "/src2/b2.js"));
}

TEST_F(CodeEditorExplorerTest, DeletingAModifiedOpenFileAsksToSaveAndAFolderLeavesItsTabsOpen) {
    open();
    openProject(root);
    OpenTab *app = openLocal("src/app.js");
    app->controller->setText("changed");
    OpenTab *util = openLocal("src/lib/util.js");

    // The confirmation's texts; Cancel keeps everything.
    QString title, text;
    answerConfirm(false, &title, &text);
    testawait::await(screen->showDeleteConfirm(root + "/src/app.js", "app.js", false));
    EXPECT_EQ(title, "Delete app.js?");
    EXPECT_EQ(text, "\"app.js\" will be permanently deleted.");
    EXPECT_TRUE(QFileInfo::exists(root + "/src/app.js"));

    answerConfirm(true);
    whenShown("ceSaveOnCloseDialog", [](QWidget *card) { card->findChild<QPushButton *>("ceDontSave")->click(); });
    testawait::await(screen->showDeleteConfirm(root + "/src/app.js", "app.js", false));
    EXPECT_FALSE(QFileInfo::exists(root + "/src/app.js"));
    EXPECT_EQ(tabOf(root + "/src/app.js"), nullptr);
    EXPECT_EQ(snack(), "🗑 app.js deleted");

    answerConfirm(true);
    testawait::await(screen->showDeleteConfirm(root + "/src", "src", true));
    EXPECT_FALSE(QFileInfo::exists(root + "/src"));
    EXPECT_EQ(tabOf(root + "/src/lib/util.js"), util) << "a folder's tabs stay open with their text";
    EXPECT_EQ(snack(), "🗑 src deleted");
    EXPECT_FALSE(tree()->rowOf(root + "/src", Kind::folder) >= 0);
}

TEST_F(CodeEditorExplorerTest, NewFilesGoIntoTheFolderTappedLastAndNewFoldersIntoTheProject) {
    open();
    openProject(root);
    tapRow("test", Kind::folder);
    answerName("ceNewFileDialog", " new.js ", "ceCreate");
    screen->explorerPanel()->findChild<QPushButton *>("ceNewFile")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().localFilePath == root + "/test/new.js"; }, 5000));
    EXPECT_TRUE(QFileInfo(root + "/test/new.js").isFile());
    EXPECT_NE(tabOf(root + "/test/new.js"), nullptr);

    answerName("ceNewFileDialog", "new.js", "");
    testawait::await(screen->createNewLocalFile(root + "/test"));
    EXPECT_EQ(snack(), "File already exists: new.js");
    answerName("ceNewFileDialog", "x/y.js", "ceCreate");
    testawait::await(screen->createNewLocalFile());
    EXPECT_TRUE(snack().startsWith("Failed to create file: ")) << snack().toStdString();

    answerName("ceNewFolderDialog", "a/b", "ceCreate");
    screen->explorerPanel()->findChild<QPushButton *>("ceNewFolder")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(root + "/a/b").isDir(); }, 5000)) << "not in the tapped folder";
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree()->rowOf(root + "/a", Kind::folder) >= 0; }, 5000));
    EXPECT_FALSE(screen->state().localExpanded.contains(root + "/a"));
    answerName("ceNewFolderDialog", "a", "ceCreate");
    testawait::await(screen->createNewLocalFolder());
    EXPECT_EQ(snack(), "Folder already exists: a");

    // The folder row's "+" creates right there.
    const int row = tree()->rowOf(root + "/src2", Kind::folder);
    answerName("ceNewFileDialog", "here.js", "ceCreate");
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->plusRect(row).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(root + "/src2/here.js").isFile(); }, 5000));
}

// Names that would write outside the project are refused before anything touches the disk, and
// a folder dropped into itself is told so.
TEST_F(CodeEditorExplorerTest, NewEntriesAndMovesStayInsideTheProject) {
    open();
    openProject(root);
    const QString outside = QFileInfo(root).dir().filePath("escaped");
    for (const char *name : {"../escaped", "/tmp/escaped", "a\nb"}) {
        SCOPED_TRACE(name);
        answerName("ceNewFileDialog", name, "ceCreate");
        testawait::await(screen->createNewLocalFile(root + "/test"));
        EXPECT_TRUE(snack().startsWith("Failed to create file: ")) << snack().toStdString();
        answerName("ceNewFolderDialog", name, "ceCreate");
        testawait::await(screen->createNewLocalFolder());
        EXPECT_TRUE(snack().startsWith("Failed to create folder: ")) << snack().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_FALSE(QFileInfo::exists(root + "/test/../../escaped"));

    QDir(root).mkpath("src/inner");
    for (const QString &target : {root + "/src", root + "/src/inner"}) {
        testawait::await(screen->moveFileTo(root + "/src", target));
        EXPECT_EQ(snack(), "Failed to move: A folder cannot be moved into itself") << target.toStdString();
    }
    EXPECT_TRUE(QFileInfo(root + "/src/inner").isDir());
}

} // namespace code_editor_explorer_test
