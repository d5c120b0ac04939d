// The code editor workspace offscreen over a small project made at test time: the real editor
// control, symbol index, find-in-files panel and embedded terminal, driven by synthetic keys
// and clicks.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_screen_base.h"
#include "domain/services/code_editor/code_symbol_index.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "platform/pseudo_terminal.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/code_editor_tab_strip.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/code_editor_control/code_find_bar.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/global_search_panel.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "support/await.h"
#include "support/test_env.h"

namespace code_editor_screen_test {

namespace {

void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList visibleNames(QWidget *bar) {
    QStringList out;
    for (QWidget *w : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!w->objectName().isEmpty() && w->isVisibleTo(bar)) out << w->objectName();
    return out;
}

// Clicks a button of the card dialog once it shows; "" dismisses it with Escape.
void answerCard(const QString &dialog, const QString &button, QString *text = nullptr, const QString &textName = {}) {
    QTimer::singleShot(0, [=] {
        QWidget *card = nullptr;
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == dialog && w->isVisible()) card = w;
        if (!card) return answerCard(dialog, button, text, textName);
        if (text) *text = card->findChild<QLabel *>(textName)->text();
        if (button.isEmpty())
            QTest::keyClick(card, Qt::Key_Escape);
        else
            card->findChild<QPushButton *>(button)->click();
    });
}

class CodeEditorScreenTest : public codeeditortest::ProjectFolderTest {
protected:
    void SetUp() override {
        ProjectFolderTest::SetUp();
        if (HasFatalFailure()) return;
        writeFile(root + "/src/UserController.php",
                  "<?php\nclass UserController {\n    public function index() {\n        return $this->render();\n    }\n"
                  "    private function render() { return 'ok'; }\n}\n");
        writeFile(root + "/src/helpers.php", "<?php\nfunction render_page($x) {\n    return $x;\n}\n");
        writeFile(root + "/src/page.php", "<?php\nrender_page(1);\n");
        writeFile(root + "/notes.txt", "render\n");
        writeFile(root + "/a.js", "const a = 1;\n");
        writeFile(root + "/b.js", "const b = 2;\n");
        writeFile(root + "/c.js", "const c = 3;\n");
        writeFile(root + "/d.js", "const d = 4;\n");
    }
    CodeEditorScreen *open(int width = 1100, CodeEditorScreen::Hooks hooks = {}) {
        if (!hooks.leave) hooks.leave = [this] { ++leaves; };
        hooks = codeeditortest::quietHooks(std::move(hooks), fakeLog);
        screen = new CodeEditorScreen(std::move(hooks));
        screen->resize(width, 760);
        screen->show();
        QApplication::setActiveWindow(screen);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        QCoreApplication::processEvents();
        return screen;
    }
    OpenTab *openLocal(const QString &relative) {
        testawait::await(screen->openLocalFile(root + "/" + relative));
        return screen->state().active();
    }
    SyntaxCodeEditor *activeEditor() const {
        return screen->state().active() ? screen->state().active()->editorKey.data() : nullptr;
    }
    bool focusEditor() {
        SyntaxCodeEditor *e = activeEditor();
        if (!e) return false;
        e->textArea()->setFocus();
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == e->textArea(); }, 3000);
    }
    QStringList tabNames() const {
        QStringList out;
        for (const auto &t : screen->state().tabs) out << t->name();
        return out;
    }
    void buildIndex() { testawait::await(screen->mutableState().symbolIndex->build(root)); }

    int leaves = 0;
};

} // namespace

TEST_F(CodeEditorScreenTest, OpeningKeepsOneTabPerModeAndPathAndNamesItByTheLastSegment) {
    open();
    OpenTab *first = openLocal("a.js");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->controller->text(), "const a = 1;\n");
    EXPECT_FALSE(first->isModified);
    openLocal("b.js");
    EXPECT_EQ(openLocal("a.js"), first);
    EXPECT_EQ(tabNames(), (QStringList{"a.js", "b.js"}));
    EXPECT_EQ(screen->state().activeTab, 0);
    EXPECT_TRUE(screen->tabStrip()->itemAt(0)->item().active);
    EXPECT_FALSE(screen->tabStrip()->itemAt(1)->item().active);
    EXPECT_TRUE(screen->tabStrip()->itemAt(0)->isFadingToActive());
    EXPECT_FALSE(screen->tabStrip()->itemAt(1)->isFadingToActive());

    OpenTab *remote = screen->openFileInTab(EditorMode::remote, root + "/a.js", QStringLiteral("remote text"),
                                            ConnectionProfile("p1", "box", "SSH Only", "10.0.0.1", 22, "u", ""));
    EXPECT_NE(remote, first);
    EXPECT_EQ(screen->state().tabs.size(), 3u);
    EXPECT_EQ(screen->state().mode, EditorMode::remote);
    EXPECT_EQ(screen->state().remoteFilePath, root + "/a.js");
    EXPECT_FALSE(screen->state().localFilePath.has_value()) << "the current paths stay exclusive";

    EXPECT_EQ(screen->openFileInTab(EditorMode::local, "/srv/dir/")->name(), "");
    EXPECT_EQ(screen->openFileInTab(EditorMode::local, "")->name(), "Untitled");
}

TEST_F(CodeEditorScreenTest, AFileThatCannotBeReadOrIsNotUtf8OpensNoTabAndSaysWhy) {
    open();
    writeFile(root + "/bad.txt", QByteArray("ok \xC3\x28 no", 9));
    for (const QString &name : {QStringLiteral("bad.txt"), QStringLiteral("missing.txt")}) {
        testawait::await(screen->openLocalFile(root + "/" + name));
        EXPECT_TRUE(screen->state().tabs.empty()) << name.toStdString();
        EXPECT_FALSE(screen->state().loadingFile);
        EXPECT_TRUE(FloatingMessage::current(screen).startsWith("Failed to open file: "))
            << FloatingMessage::current(screen).toStdString();
    }
    EXPECT_TRUE(FloatingMessage::current(screen).size() > QStringLiteral("Failed to open file: ").size());
}

TEST_F(CodeEditorScreenTest, TypingSetsTheModifiedMarksAndDeletingTheCharacterClearsThem) {
    open();
    OpenTab *tab = openLocal("a.js");
    ASSERT_TRUE(focusEditor());
    QTest::keyClick(activeEditor()->textArea(), Qt::Key_X);
    EXPECT_TRUE(tab->isModified);
    EXPECT_TRUE(screen->tabStrip()->itemAt(0)->item().modified);
    EXPECT_NE(screen->topBar()->findChild<QWidget *>("ceTitleModified"), nullptr);
    EXPECT_NE(screen->statusBar()->findChild<QWidget *>("ceStatusModified"), nullptr);
    QTest::keyClick(activeEditor()->textArea(), Qt::Key_Backspace);
    EXPECT_FALSE(tab->isModified);
    EXPECT_EQ(screen->topBar()->findChild<QWidget *>("ceTitleModified"), nullptr);
    EXPECT_EQ(screen->statusBar()->findChild<QWidget *>("ceStatusModified"), nullptr);
}

TEST_F(CodeEditorScreenTest, ClosingKeepsTheActiveNumberAndTheOnlyTabLeavesNoCurrentFile) {
    open();
    for (const char *n : {"a.js", "b.js", "c.js", "d.js"}) openLocal(n);
    screen->switchTab(2);
    testawait::await(screen->closeTab(0));
    EXPECT_EQ(tabNames(), (QStringList{"b.js", "c.js", "d.js"}));
    EXPECT_EQ(screen->state().activeTab, 2);
    EXPECT_EQ(screen->state().localFilePath, root + "/d.js") << "the fourth tab is active now";
    testawait::await(screen->closeAllTabs());
    EXPECT_EQ(screen->state().activeTab, -1);
    EXPECT_FALSE(screen->state().hasCurrentFile());
    EXPECT_EQ(screen->topBar()->findChild<QLabel *>("ceTitle")->text(), "Code Editor");
    EXPECT_FALSE(screen->statusBar()->isVisible());
}

TEST_F(CodeEditorScreenTest, TheTabMenuEnablesByPositionAndCloseOthersOnTheLastClosesTheRest) {
    open();
    for (const char *n : {"a.js", "b.js", "c.js", "d.js"}) openLocal(n);
    const auto enabled = [&](int index) {
        QMenu *menu = screen->buildTabContextMenu(index);
        QStringList out;
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && a->isEnabled()) out << a->objectName();
        delete menu;
        return out;
    };
    EXPECT_EQ(enabled(0), (QStringList{"ce_close", "ce_close_others", "ce_close_to_right", "ce_close_all"}));
    EXPECT_EQ(enabled(3), (QStringList{"ce_close", "ce_close_others", "ce_close_to_left", "ce_close_all"}));
    testawait::await(screen->closeOtherTabs(3));
    EXPECT_EQ(tabNames(), QStringList{"d.js"});
    EXPECT_EQ(screen->state().activeTab, 0);
}

TEST_F(CodeEditorScreenTest, ABulkCloseAsksForEachModifiedTabAndADismissedDialogKeepsTheTab) {
    open();
    for (const char *n : {"a.js", "b.js", "c.js"}) openLocal(n);
    screen->switchTab(1);
    screen->state().tabs[1]->controller->setText("changed");
    ASSERT_TRUE(screen->state().tabs[1]->isModified);

    // Cancel: the modified tab stays, the others close.
    QString text;
    answerCard("ceSaveOnCloseDialog", "ceCancel", &text, "ceSaveOnCloseText");
    testawait::await(screen->closeAllTabs());
    EXPECT_EQ(text, "b.js has unsaved changes.\nSave before closing?");
    EXPECT_EQ(tabNames(), QStringList{"b.js"});
    // Dismissed with Escape: kept as well.
    answerCard("ceSaveOnCloseDialog", "");
    testawait::await(screen->closeAllTabs());
    EXPECT_EQ(tabNames(), QStringList{"b.js"});
    // Don't save: closed, the file untouched.
    answerCard("ceSaveOnCloseDialog", "ceDontSave");
    testawait::await(screen->closeAllTabs());
    EXPECT_TRUE(screen->state().tabs.empty());
    EXPECT_EQ(readFile(root + "/b.js"), "const b = 2;\n");
}

TEST_F(CodeEditorScreenTest, SaveFollowsTheModeAndNeverWritesOneTabsTextIntoAnotherFile) {
    open();
    testawait::await(screen->saveFile()); // no file at all
    EXPECT_TRUE(FloatingMessage::current(screen).isEmpty());
    openLocal("a.js");
    screen->openFileInTab(EditorMode::remote, root + "/b.js", QStringLiteral("remote text"));
    screen->state().active()->controller->setText("remote edit");
    screen->setMode(EditorMode::local);
    EXPECT_FALSE(screen->state().hasCurrentFile()) << "the toggle changes only the mode";
    testawait::await(screen->saveFile());
    EXPECT_EQ(readFile(root + "/a.js"), "const a = 1;\n");
    EXPECT_EQ(readFile(root + "/b.js"), "const b = 2;\n");
    EXPECT_TRUE(screen->state().active()->isModified);
}

TEST_F(CodeEditorScreenTest, ALocalSaveKeepsModeAndLinkAndUpdatesTheIndex) {
    open();
    const QString target = root + "/src/run.sh";
    writeFile(target, "echo one\n");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::Permissions(0x7755)));
    ASSERT_TRUE(QFile::link(target, root + "/link.sh"));
    buildIndex();
    openLocal("link.sh");
    screen->state().active()->controller->setText("echo two\n");
    testawait::await(screen->saveFile());
    EXPECT_TRUE(QFileInfo(root + "/link.sh").isSymLink());
    EXPECT_EQ(readFile(target), "echo two\n");
    EXPECT_EQ(QFileInfo(target).permissions() & 0x0777, QFileDevice::Permissions(0x0755) & 0x0777);
    EXPECT_EQ(QFileInfo(target).permissions(), QFileDevice::Permissions(0x7755));
    EXPECT_FALSE(screen->state().active()->isModified);
    EXPECT_EQ(FloatingMessage::current(screen), "File saved ✓");

    openLocal("src/helpers.php");
    screen->state().active()->controller->setText("<?php\nfunction fresh_name() {}\n");
    testawait::await(screen->saveFile());
    EXPECT_EQ(screen->state().symbolIndex->lookup("fresh_name", "php", {}).size(), 1);
}

// A byte-order mark is not part of the text but comes back on save; a file without one gets none.
TEST_F(CodeEditorScreenTest, ASaveKeepsTheFilesByteOrderMark) {
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {{"bom.txt", QByteArray("\xEF\xBB\xBFone\n")}, {"plain.txt", QByteArray("one\n")}};
    open();
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        writeFile(root + "/" + f.name, f.bytes);
        testawait::await(screen->openLocalFile(root + "/" + f.name));
        ASSERT_NE(screen->state().active(), nullptr);
        EXPECT_EQ(screen->state().active()->controller->text(), "one\n") << "the mark is not shown as text";
        screen->state().active()->controller->setText("two\n");
        testawait::await(screen->saveFile());
        EXPECT_EQ(readFile(root + "/" + f.name), f.bytes.left(f.bytes.size() - 4) + "two\n");
    }
}

// A file with a line too long to lay out opens read-only at once, says so in the status bar and
// becomes an ordinary editable tab on "Edit anyway"; an ordinary file is editable from the start.
TEST_F(CodeEditorScreenTest, AHugeLineOpensReadOnlyUntilEditAnyway) {
    const QByteArray json = "{\"a\":[" + QByteArray("1,").repeated(40 * 1024) + "1]}";
    writeFile(root + "/min.json", json);
    open();
    OpenTab *plain = openLocal("a.js");
    EXPECT_FALSE(plain->degraded);
    EXPECT_FALSE(activeEditor()->textArea()->isReadOnly());
    EXPECT_EQ(screen->statusBar()->findChild<QWidget *>("ceLargeFileNote"), nullptr);

    OpenTab *huge = openLocal("min.json");
    ASSERT_TRUE(huge->degraded);
    EXPECT_TRUE(activeEditor()->textArea()->isReadOnly());
    EXPECT_FALSE(activeEditor()->isColoured());
    EXPECT_GT(activeEditor()->textArea()->document()->blockCount(), 1) << "shown in pieces";
    EXPECT_EQ(huge->controller->text(), QString::fromUtf8(json)) << "the file's text itself is whole";
    auto *edit = screen->statusBar()->findChild<QPushButton *>("ceEditAnyway");
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(screen->statusBar()->findChild<QWidget *>("ceLargeFileNote"), nullptr);
    edit->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(huge->degraded);
    ASSERT_NE(activeEditor(), nullptr);
    EXPECT_FALSE(activeEditor()->textArea()->isReadOnly());
    EXPECT_EQ(activeEditor()->textArea()->document()->blockCount(), 1);
    EXPECT_EQ(screen->statusBar()->findChild<QWidget *>("ceLargeFileNote"), nullptr);
}

TEST_F(CodeEditorScreenTest, AFailedWriteKeepsTheTabModifiedAndSaysWhy) {
    CodeEditorScreen::Hooks hooks;
    hooks.writeFile = [](const QString &, const QByteArray &, QString *error) {
        *error = QStringLiteral("disk full");
        return false;
    };
    open(1100, hooks);
    openLocal("a.js");
    screen->state().active()->controller->setText("lost?");
    testawait::await(screen->saveFile());
    EXPECT_TRUE(screen->state().active()->isModified);
    EXPECT_EQ(screen->state().active()->controller->text(), "lost?");
    EXPECT_FALSE(screen->state().saving);
    EXPECT_EQ(FloatingMessage::current(screen), "Failed to save: disk full");
    QWidget *snack = screen->findChild<QWidget *>("floatingMessage", Qt::FindDirectChildrenOnly);
    ASSERT_NE(snack, nullptr);
    EXPECT_NE(snack->findChild<QLabel *>("floatingMessageIcon"), nullptr) << "an error carries its icon";
    EXPECT_EQ(readFile(root + "/a.js"), "const a = 1;\n");
}

TEST_F(CodeEditorScreenTest, TheWidthChoosesTheLayoutAndANewWorkspaceShowsOnlyItsFixedItems) {
    open(719);
    EXPECT_TRUE(screen->findChild<QWidget *>("ceWelcome")->isVisible());
    EXPECT_FALSE(screen->findChild<QWidget *>("ceExplorerPanel")->isVisible());
    screen->resize(720, 760);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->findChild<QWidget *>("ceWelcome")->isVisible());
    EXPECT_TRUE(screen->findChild<QWidget *>("ceExplorerPanel")->isVisible());
    EXPECT_TRUE(screen->findChild<QWidget *>("ceEmptyState")->isVisible());

    EXPECT_EQ(screen->state().mode, EditorMode::remote);
    EXPECT_EQ(visibleNames(screen->topBar()), (QStringList{"ceBack", "ceCodeIcon", "ceTitle", "ceModeToggle", "ceOpenMenu"}));
    EXPECT_FALSE(screen->statusBar()->isVisible());

    screen->setLocalRoot(root);
    screen->setMode(EditorMode::local);
    openLocal("src/UserController.php");
    EXPECT_EQ(visibleNames(screen->topBar()),
              (QStringList{"ceBack", "ceCodeIcon", "ceTitle", "ceSubtitle", "ceModeToggle", "ceOpenMenu", "ceTerminalToggle",
                           "ceSourceControl", "ceFindInFiles", "ceFindInFile", "ceAiButton", "ceRunButton", "ceSave"}));
    auto *subtitle = dynamic_cast<ElidedLabel *>(screen->topBar()->findChild<QLabel *>("ceSubtitle"));
    ASSERT_NE(subtitle, nullptr);
    EXPECT_EQ(subtitle->fullText(), QFileInfo(root).fileName() + " · UserController.php");
    EXPECT_FALSE(screen->topBar()->findChild<QPushButton *>("ceSave")->isEnabled());
    EXPECT_EQ(visibleNames(screen->statusBar()),
              (QStringList{"ceModeBadge", "ceLanguageBadge", "ceCounts", "ceThemePicker", "ceLocation"}));
    EXPECT_EQ(screen->statusBar()->findChild<QLabel *>("ceCounts")->text(), "8 lines · 146 chars");
    EXPECT_EQ(screen->statusBar()->findChild<QLabel *>("ceLanguageText")->text(), "PHP");
}

TEST_F(CodeEditorScreenTest, TheDragBarsClampThePanelSizes) {
    open();
    screen->dragExplorerBy(-1000);
    EXPECT_EQ(screen->state().explorerWidth, 160);
    screen->dragExplorerBy(5000);
    EXPECT_EQ(screen->state().explorerWidth, 380);
    screen->dragAiPanelBy(-1000);
    EXPECT_EQ(screen->state().aiPanelWidth, 520) << "dragging left widens the AI panel";
    screen->dragAiPanelBy(1000);
    EXPECT_EQ(screen->state().aiPanelWidth, 240);
    screen->dragTerminalBy(-1000);
    EXPECT_EQ(screen->state().terminalHeight, 600) << "dragging up makes the terminal taller";
    screen->dragTerminalBy(1000);
    EXPECT_EQ(screen->state().terminalHeight, 100);

    // The explorer's bar with the pointer: a press, then moves with the button held.
    QCoreApplication::processEvents();
    QWidget *bar = screen->findChild<QWidget *>("ceExplorerDragBar");
    const auto mouse = [bar](QEvent::Type type, int x) {
        QMouseEvent e(type, QPointF(x, 50), bar->mapToGlobal(QPointF(x, 50)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(bar, &e);
    };
    mouse(QEvent::MouseButtonPress, 2);
    mouse(QEvent::MouseMove, 42);
    mouse(QEvent::MouseButtonRelease, 42);
    EXPECT_EQ(screen->state().explorerWidth, 380) << "still clamped";
    mouse(QEvent::MouseButtonPress, 2);
    mouse(QEvent::MouseMove, -38);
    EXPECT_EQ(screen->state().explorerWidth, 340);
}

TEST_F(CodeEditorScreenTest, TheThemePickerShowsTheFirstEntryForAnUnknownIdAndSetsTheChoice) {
    editorThemeNotifier().setValue("no-such-theme");
    open();
    openLocal("a.js");
    auto *picker = screen->statusBar()->findChild<QToolButton *>("ceThemePicker");
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->text().startsWith(editorThemeChoices().first().second));
    QMenu *menu = screen->themeMenu();
    ASSERT_NE(menu, nullptr);
    QList<QAction *> rows = menu->actions();
    ASSERT_EQ(rows.size(), editorThemeChoices().size());
    EXPECT_TRUE(rows[0]->isChecked());
    EXPECT_EQ(static_cast<QWidgetAction *>(rows[1])->defaultWidget()->height(), 34);
    rows[1]->trigger();
    EXPECT_EQ(editorThemeNotifier().value(), editorThemeChoices()[1].first);
    EXPECT_TRUE(
        screen->statusBar()->findChild<QToolButton *>("ceThemePicker")->text().startsWith(editorThemeChoices()[1].second));
}

TEST_F(CodeEditorScreenTest, BackAsksAboutModifiedTabsAndWithNothingOpenLeaves) {
    open();
    openLocal("a.js");
    openLocal("b.js");
    screen->state().tabs[1]->controller->setText("x");
    screen->switchTab(0);
    screen->state().tabs[0]->controller->setText("y");
    ASSERT_TRUE(screen->state().tabs[0]->isModified && screen->state().tabs[1]->isModified);
    QString text;
    answerCard("ceCloseEditorDialog", "ceCancel", &text, "ceCloseEditorText");
    screen->goBack();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(text, "2 unsaved files:\n• a.js\n• b.js");
    EXPECT_EQ(screen->state().tabs.size(), 2u);

    answerCard("ceCloseEditorDialog", "ceCloseWithoutSaving");
    screen->goBack();
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->state().tabs.empty(); }, 5000));
    EXPECT_EQ(screen->state().mode, EditorMode::local);
    EXPECT_EQ(leaves, 0) << "closing the open files keeps the screen";
    screen->goBack();
    EXPECT_EQ(leaves, 1);
}

TEST_F(CodeEditorScreenTest, TheShortcutsNeedExactlyTheirModifiersAndTheFocusInTheBody) {
    open();
    screen->setLocalRoot(root);
    openLocal("a.js");
    ASSERT_TRUE(focusEditor());
    QWidget *area = activeEditor()->textArea();
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(activeEditor()->findBar()->isOpen());
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_FALSE(screen->state().showGlobalSearch);
    QTest::keyClick(area, Qt::Key_H, Qt::ControlModifier);
    EXPECT_TRUE(activeEditor()->findBar()->isOpen());
    EXPECT_TRUE(activeEditor()->findBar()->replaceOpen());
    ASSERT_TRUE(focusEditor());
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(screen->state().showGlobalSearch);
    ASSERT_NE(screen->state().globalSearchKey.data(), nullptr);
    EXPECT_EQ(screen->state().globalSearchKey->width(), 360);
    ASSERT_TRUE(focusEditor());
    QTest::keyClick(area, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(screen->state().showGlobalSearch);

    // Ctrl+S saves from the body; with Alt, or with the focus outside the body, nothing is saved.
    ASSERT_TRUE(focusEditor());
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(readFile(root + "/a.js"), "const a = 1;\n");
    screen->state().active()->controller->setText("const a = 9;\n");
    EXPECT_TRUE(screen->state().active()->isModified);
    QWidget *back = screen->topBar()->findChild<QWidget *>("ceBack");
    back->setFocusPolicy(Qt::StrongFocus);
    back->setFocus();
    QTest::keyClick(back, Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->state().active()->isModified);
    ASSERT_TRUE(focusEditor());
    QTest::keyClick(area, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->state().active()->isModified; }, 5000));
    EXPECT_EQ(readFile(root + "/a.js"), "const a = 9;\n");

    // A held chord repeats.
    ASSERT_TRUE(focusEditor());
    const bool before = screen->state().showGlobalSearch;
    for (int i = 0; i < 2; ++i)
        QTest::simulateEvent(area, true, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, QString(), i > 0);
    QTest::simulateEvent(area, false, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, QString(), false);
    EXPECT_EQ(screen->state().showGlobalSearch, before) << "the press and its repeat toggled twice";
}

TEST_F(CodeEditorScreenTest, FindInFilesWaitsForATabAndAResultOpensLocallyAtTheMatch) {
    open();
    screen->setLocalRoot(root);
    screen->toggleGlobalSearch();
    EXPECT_EQ(screen->findChild<GlobalSearchPanel *>(), nullptr) << "the panel belongs to the body of open tabs";
    screen->setMode(EditorMode::remote);
    screen->openFileInTab(EditorMode::remote, "/srv/x.php", QStringLiteral("<?php\n"));
    ASSERT_NE(screen->state().globalSearchKey.data(), nullptr);
    EXPECT_TRUE(screen->state().globalSearchKey->isVisible());

    testawait::await(screen->openSearchResult(root + "/src/UserController.php", 4, 22, 6));
    EXPECT_EQ(screen->state().mode, EditorMode::local);
    OpenTab *tab = screen->state().active();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->path, root + "/src/UserController.php");
    const TextSelection sel = activeEditor()->editorSelection();
    EXPECT_EQ(activeEditor()->editorText().mid(qMin(sel.base, sel.extent), 6), "render");

    // The panel's own close, then the top-bar toggle, which focuses the query after the next frame.
    QPointer<GlobalSearchPanel> panel = screen->state().globalSearchKey.data();
    panel->findChild<QAbstractButton *>("searchClose")->click();
    EXPECT_FALSE(screen->state().showGlobalSearch);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.isNull(); }, 3000));
    screen->toggleGlobalSearch();
    ASSERT_NE(screen->state().globalSearchKey.data(), nullptr);
    QWidget *query = screen->state().globalSearchKey->findChild<QWidget *>("searchQuery");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == query; }, 3000));
}

TEST_F(CodeEditorScreenTest, DefinitionsComeFromTheTabsTextAndTheIndexByTheReceiverRules) {
    open();
    buildIndex();
    // 25 functions of one name over several files.
    for (int i = 0; i < 25; ++i) writeFile(root + QString("/many/f%1.php").arg(i), "<?php\nfunction dup() {}\n");
    // A class with many methods of one name through its own receiver.
    QByteArray big = "<?php\n";
    for (int i = 0; i < 22; ++i) big += "class K" + QByteArray::number(i) + " {\n  function go() {}\n}\n";
    QByteArray box = "<?php\n";
    for (int i = 0; i < 22; ++i) box += "class Box {\n  function go() {}\n}\n";
    writeFile(root + "/classes.php", big);
    writeFile(root + "/box.php", box);
    buildIndex();

    const auto resolve = [&](const QString &file, const DefinitionQuery &q) {
        testawait::await(screen->openLocalFile(root + "/" + file));
        return screen->resolveDefinition(q, screen->state().activeTab);
    };
    EXPECT_TRUE(resolve("notes.txt", {"render", 1, std::nullopt}).isEmpty()) << "family other";
    OpenTab *page = nullptr;
    {
        auto found = resolve("src/page.php", {"render_page", 2, std::nullopt});
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].path, root + "/src/helpers.php");
        page = screen->state().active();
    }
    page->controller->setText("<?php\nfunction twice() {} function twice() {}\ntwice();\n");
    EXPECT_EQ(screen->resolveDefinition({"twice", 3, std::nullopt}, screen->state().activeTab).size(), 1) << "one per line";
    EXPECT_EQ(resolve("src/page.php", {"dup", 9, std::nullopt}).size(), 20);
    {
        auto found = resolve("src/UserController.php", {"render", 4, QStringLiteral("$this")});
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found[0].line, 6);
    }
    {
        auto found = resolve("src/page.php", {"go", 9, QStringLiteral("Box")});
        EXPECT_EQ(found.size(), 22) << "a class receiver keeps all of its candidates";
        for (const auto &s : found) EXPECT_EQ(s.container, QStringLiteral("Box"));
    }
    // A remote tab sees only its own text.
    screen->openFileInTab(EditorMode::remote, "/srv/page.php",
                          QStringLiteral("<?php\nrender_page(1);\nfunction local_one() {}\n"));
    const int remote = screen->state().activeTab;
    EXPECT_TRUE(screen->resolveDefinition({"render_page", 2, std::nullopt}, remote).isEmpty());
    EXPECT_EQ(screen->resolveDefinition({"local_one", 2, std::nullopt}, remote).size(), 1);
    EXPECT_TRUE(screen->resolveDefinition({"x", 1, std::nullopt}, 99).isEmpty());
}

TEST_F(CodeEditorScreenTest, GoToDefinitionJumpsInPlaceOrIntoTheOtherFile) {
    open();
    buildIndex();
    openLocal("src/UserController.php");
    const int tab = screen->state().activeTab;
    auto inPlace = screen->resolveDefinition({"render", 4, QStringLiteral("$this")}, tab);
    ASSERT_EQ(inPlace.size(), 1);
    testawait::await(screen->goToDefinition(inPlace[0], tab));
    EXPECT_EQ(screen->state().tabs.size(), 1u);
    EXPECT_EQ(activeEditor()->currentLine(), 5) << "0-based line of the definition";

    openLocal("src/page.php");
    const int pageTab = screen->state().activeTab;
    auto other = screen->resolveDefinition({"render_page", 2, std::nullopt}, pageTab);
    ASSERT_EQ(other.size(), 1);
    testawait::await(screen->goToDefinition(other[0], pageTab));
    ASSERT_EQ(screen->state().active()->path, root + "/src/helpers.php");
    const TextSelection sel = activeEditor()->editorSelection();
    EXPECT_EQ(activeEditor()->editorText().mid(qMin(sel.base, sel.extent), qAbs(sel.extent - sel.base)), "render_page");
}

TEST_F(CodeEditorScreenTest, TheTerminalFollowsItsIdentityAndStartsInTheProjectFolder) {
    QTemporaryDir home;
    CodeEditorScreen::Hooks hooks;
    lterm::LocalShellContext shell = lterm::LocalShellContext::system();
    shell.environment.insert("HOME", home.path());
    shell.environment.insert("SHELL", "/bin/sh");
    shell.environment.insert("ENV", QString());
    hooks.terminalShell = shell;
    open(1100, hooks);
    screen->setLocalRoot(root);
    openLocal("a.js");
    const auto pid = [&]() -> qint64 {
        lterm::Pty *p = screen->terminal() ? screen->terminal()->activePty() : nullptr;
        return p && p->pty() ? p->pty()->processId() : -1;
    };
    ASSERT_NE(screen->terminal(), nullptr);
    EXPECT_EQ(screen->terminalIdentity(), "mterm_local_" + root);
    const qint64 first = pid();
    ASSERT_GT(first, 0);
    lterm::Pty *p = screen->terminal()->activePty();
    p->writeLine("echo \"at:$(pwd)\"");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return TerminalCopyUtil::terminalScreenText(*p->terminal()).contains("at:" + root); }, 8000));

    openLocal("b.js");
    EXPECT_EQ(pid(), first) << "the same identity keeps the shell";
    screen->openFileInTab(EditorMode::remote, "/srv/x.php", QStringLiteral("<?php\n"));
    EXPECT_EQ(screen->terminalIdentity(), "mterm_ssh_stub");
    const qint64 second = pid();
    screen->switchTab(0);
    const qint64 third = pid();
    EXPECT_EQ(screen->terminalIdentity(), "mterm_local_" + root);
    EXPECT_TRUE(first != second && second != third && first != third) << first << " " << second << " " << third;
}

} // namespace code_editor_screen_test

namespace code_editor_screen_test {

TEST_F(CodeEditorScreenTest, TheStripSwitchesClosesAndMovesTabsWithThePointer) {
    open();
    for (const char *n : {"a.js", "b.js", "c.js"}) openLocal(n);
    QCoreApplication::processEvents();
    CodeEditorTabStrip *strip = screen->tabStrip();
    EXPECT_EQ(strip->height(), 34);
    const auto send = [](QWidget *w, QEvent::Type type, QPoint at) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(w, &e);
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(strip->itemAt(i)->width(), 90);
        EXPECT_LE(strip->itemAt(i)->width(), 200);
    }
    // A click switches.
    CodeEditorTabItem *first = strip->itemAt(0);
    send(first, QEvent::MouseButtonPress, {20, 17});
    send(first, QEvent::MouseButtonRelease, {20, 17});
    EXPECT_EQ(screen->state().activeTab, 0);
    EXPECT_EQ(screen->state().localFilePath, root + "/a.js");
    // A drag starts at once and drops the first tab after the last; the active tab follows.
    const QPoint start(20, 17);
    send(first, QEvent::MouseButtonPress, start);
    send(first, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 1, 0));
    EXPECT_EQ(strip->draggingIndex(), 0);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(first->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.85);
    CodeEditorTabItem *last = strip->itemAt(2);
    const QPoint end = first->mapFromGlobal(last->mapToGlobal(QPoint(last->width() - 2, 17)));
    send(first, QEvent::MouseMove, end);
    send(first, QEvent::MouseButtonRelease, end);
    EXPECT_EQ(tabNames(), (QStringList{"b.js", "c.js", "a.js"}));
    EXPECT_EQ(screen->state().activeTab, 2);
    EXPECT_EQ(first->graphicsEffect(), nullptr);
    // The close area closes that tab.
    CodeEditorTabItem *middle = strip->itemAt(1);
    const QPoint close = middle->closeRect().center();
    send(middle, QEvent::MouseButtonPress, close);
    send(middle, QEvent::MouseButtonRelease, close);
    EXPECT_EQ(tabNames(), (QStringList{"b.js", "a.js"}));
}

} // namespace code_editor_screen_test
