#include "presentation/screens/notes/block_page_editor.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store.h"
#include "platform/url_launcher.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/notes_files.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace block_page_editor_test {

using testawait::await;

NoteBlock blk(const char *id, BlockType type, const char *content = "", int indent = 0) {
    NoteBlock b;
    b.id = QString::fromLatin1(id);
    b.type = type;
    b.content = QString::fromUtf8(content);
    b.indent = indent;
    return b;
}

// "kind/indent:content" per block.
QStringList shape(const QList<NoteBlock> &blocks) {
    QStringList out;
    for (const NoteBlock &b : blocks)
        out << BlockTypes::name(b.type) + QLatin1Char('/') + QString::number(b.indent) + QLatin1Char(':') + b.content;
    return out;
}

class EditorTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        testnotes::clearNotesFiles();
        fs = std::make_unique<testnotes::CountingNotesFs>();
        provider = std::make_unique<NotesProvider>(std::make_shared<NotesStorageService>(fs.get()));
        timers = std::make_shared<testenv::ManualPoolTimers>();
        UrlLauncher::setOpenerForTesting([this](const QUrl &u) {
            opened << u.toString();
            return true;
        });
    }
    void TearDown() override {
        close();
        await(provider->flush());
        UrlLauncher::setOpenerForTesting({});
        FilePicker::setAnswerForTesting({});
        AppStrings::setLanguage(QStringLiteral("en"));
    }
    // A stored page with these blocks; the write counter starts from zero after it.
    Note seed(QList<NoteBlock> blocks, const QString &title = QStringLiteral("Page"), QList<Note> others = {}) {
        Note n;
        n.id = QStringLiteral("page-1");
        n.title = title;
        n.blocks = std::move(blocks);
        n.createdAt = n.updatedAt = *NoteTime::parse("2024-01-01T00:00:00");
        others.prepend(n);
        await(provider->restoreAll(others));
        fs->writes = 0;
        return *provider->byId(n.id);
    }
    BlockPageEditor *open(const Note &n, QSize size = QSize(900, 700)) {
        const QString id = n.id;
        editor = new BlockPageEditor(
            n,
            [this, id](const QString &title, const QList<NoteBlock> &blocks, const QString &icon,
                       const std::optional<QString> &cover, bool coverSet) {
                ++saves;
                return provider->updateBlocks(id, blocks, {title, icon, cover, coverSet});
            },
            [this](const QString &pageId) { openedPages << pageId; }, &rename, provider.get(), timers);
        editor->resize(size);
        editor->show();
        editor->activateWindow();
        (void)QTest::qWaitForWindowActive(editor, 2000);
        QCoreApplication::processEvents();
        return editor;
    }
    void close() {
        delete editor;
        editor = nullptr;
    }
    void advance(int ms) {
        timers->advance(std::chrono::milliseconds(ms));
        QCoreApplication::processEvents();
    }
    // The store's writes and every continuation queued behind them.
    void settle() {
        await(provider->flush());
        for (int i = 0; i < 5; ++i) QTest::qWait(10);
        // A loaded machine can run the header's continuation later than the waits above.
        if (editor && editor->statusLabel())
            (void)QTest::qWaitFor([&] { return editor->statusLabel()->text() != QStringLiteral("Saving…"); }, 5000);
    }
    QString idAt(int i) const { return editor->blocks().at(i).id; }
    QTextEdit *field(int i) const { return editor->fieldFor(idAt(i)); }
    MarkdownEditingController *ctrl(int i) const { return editor->controllerFor(idAt(i)); }
    void press(int block, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(field(block), Qt::Key(key), mods);
        QCoreApplication::processEvents();
    }
    // Focus and cursor as a user would set them by clicking.
    void place(int block, int cursor) {
        // A code block shows its field only while it edits: a tap on its view asks for it.
        if (!field(block)) {
            editor->focusNodeFor(idAt(block))->requestFocus();
            QCoreApplication::processEvents();
        }
        field(block)->setFocus();
        QCoreApplication::processEvents();
        ctrl(block)->setCursor(cursor);
    }

    std::unique_ptr<testnotes::CountingNotesFs> fs;
    std::unique_ptr<NotesProvider> provider;
    std::shared_ptr<testenv::ManualPoolTimers> timers;
    OptionalTextNotifier rename;
    BlockPageEditor *editor = nullptr;
    int saves = 0;
    QStringList opened, openedPages;
};

// --- keys ---------------------------------------------------------------------------------------

TEST_F(EditorTest, KeysEditBlocksAndCrossBetweenThem) {
    struct Case {
        const char *name;
        QList<NoteBlock> blocks;
        int block, cursor, key;
        Qt::KeyboardModifiers mods;
        QStringList after;
        int focus; // block index, -1 the title
        int cursorAfter;
    };
    const auto P = BlockType::paragraph;
    const Case cases[] = {
        {"split in the middle", {blk("a", P, "abcdefghij")}, 0, 5, Qt::Key_Return, {}, {"paragraph/0:abcde", "paragraph/0:fghij"}, 1, 0},
        {"end of a to-do", {blk("a", BlockType::todo, "task")}, 0, 4, Qt::Key_Return, {}, {"todo/0:task", "todo/0:"}, 1, 0},
        {"empty to-do ends the list", {blk("a", BlockType::todo, "")}, 0, 0, Qt::Key_Return, {}, {"paragraph/0:"}, 0, 0},
        {"start of a bullet", {blk("a", BlockType::bullet, "item")}, 0, 0, Qt::Key_Return, {}, {"bullet/0:", "bullet/0:item"}, 1, 0},
        {"heading adds a paragraph", {blk("a", BlockType::h1, "Title")}, 0, 5, Qt::Key_Return, {}, {"h1/0:Title", "paragraph/0:"}, 1, 0},
        {"code ends at the cursor", {blk("a", BlockType::code, "x = 1y")}, 0, 5, Qt::Key_Return, {}, {"code/0:x = 1", "paragraph/0:y"}, 1, 0},
        {"indented item adds indent 0", {blk("a", BlockType::bullet, "deep", 2)}, 0, 4, Qt::Key_Return, {}, {"bullet/2:deep", "bullet/0:"}, 1, 0},
        {"shift+enter breaks the line", {blk("a", P, "ab")}, 0, 1, Qt::Key_Return, Qt::ShiftModifier, {"paragraph/0:a\nb"}, 0, 2},
        {"backspace joins", {blk("a", P, "one"), blk("b", P, "two")}, 1, 0, Qt::Key_Backspace, {}, {"paragraph/0:onetwo"}, 0, 3},
        {"backspace on the first block", {blk("a", P, "one"), blk("b", P, "two")}, 0, 0, Qt::Key_Backspace, {}, {"paragraph/0:one", "paragraph/0:two"}, 0, 0},
        {"backspace removes an empty block", {blk("a", P, "one"), blk("b", P, "")}, 1, 0, Qt::Key_Backspace, {}, {"paragraph/0:one"}, 0, 3},
        {"no join into a divider", {blk("a", BlockType::divider), blk("b", P, "two")}, 1, 0, Qt::Key_Backspace, {}, {"divider/0:", "paragraph/0:two"}, 1, 0},
        {"no join into an image path", {blk("a", BlockType::image, "/x/p.png"), blk("b", P, "two")}, 1, 0, Qt::Key_Backspace, {}, {"image/0:/x/p.png", "paragraph/0:two"}, 1, 0},
        {"empty block after a sub-page still goes", {blk("a", BlockType::subpage, "gone"), blk("b", P, "")}, 1, 0, Qt::Key_Backspace, {}, {"subpage/0:gone"}, -2, 0},
        {"up from the first block", {blk("a", P, "one")}, 0, 0, Qt::Key_Up, {}, {"paragraph/0:one"}, -1, 0},
        {"up into the block above", {blk("a", P, "one"), blk("b", P, "two")}, 1, 0, Qt::Key_Up, {}, {"paragraph/0:one", "paragraph/0:two"}, 0, 3},
        {"down into the block below", {blk("a", P, "one"), blk("b", P, "two")}, 0, 3, Qt::Key_Down, {}, {"paragraph/0:one", "paragraph/0:two"}, 1, 0},
        {"down from the last block", {blk("a", P, "one")}, 0, 3, Qt::Key_Down, {}, {"paragraph/0:one"}, 0, 3},
        {"tab in a paragraph", {blk("a", P, "one")}, 0, 1, Qt::Key_Tab, {}, {"paragraph/0:one"}, 0, 1},
        {"shift+tab at indent 0", {blk("a", BlockType::bullet, "one")}, 0, 1, Qt::Key_Backtab, Qt::ShiftModifier, {"bullet/0:one"}, 0, 1},
        {"tab on a to-do", {blk("a", BlockType::todo, "one")}, 0, 1, Qt::Key_Tab, {}, {"todo/1:one"}, 0, 1},
        {"ctrl+b without selection", {blk("a", P, "word")}, 0, 2, Qt::Key_B, Qt::ControlModifier, {"paragraph/0:word"}, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(seed(c.blocks));
        place(c.block, c.cursor);
        press(c.block, c.key, c.mods);
        advance(60);
        EXPECT_EQ(shape(editor->blocks()), c.after);
        if (c.focus == -1) {
            EXPECT_EQ(QApplication::focusWidget(), editor->titleField());
        } else if (c.focus >= 0) {
            EXPECT_EQ(QApplication::focusWidget(), field(c.focus));
            EXPECT_EQ(ctrl(c.focus)->selectionStart(), c.cursorAfter);
        }
        close();
        settle();
    }
}

TEST_F(EditorTest, TabSixTimesStopsAtIndentFive) {
    open(seed({blk("a", BlockType::bullet, "x")}));
    place(0, 0);
    for (int i = 0; i < 6; ++i) press(0, Qt::Key_Tab);
    EXPECT_EQ(editor->blocks()[0].indent, 5);
    press(0, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(editor->blocks()[0].indent, 4);
}

TEST_F(EditorTest, CtrlBInCodeIsLeftToTheField) {
    open(seed({blk("a", BlockType::code, "int x")}));
    place(0, 0);
    ctrl(0)->setSelection(0, 3);
    press(0, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(ctrl(0)->text(), "int x");
    EXPECT_FALSE(ctrl(0)->markdownEnabled());
}

TEST_F(EditorTest, PastedLinesStayInTheirBlock) {
    open(seed({blk("a", BlockType::paragraph, "")}));
    place(0, 0);
    QApplication::clipboard()->setText(QStringLiteral("a\nb"));
    press(0, Qt::Key_V, Qt::ControlModifier);
    advance(60);
    EXPECT_EQ(shape(editor->blocks()), QStringList({"paragraph/0:a\nb"}));
}

// --- formatting and links -------------------------------------------------------------------------

TEST_F(EditorTest, FormatWrapsAndUnwrapsTheSelection) {
    open(seed({blk("a", BlockType::paragraph, "a word here")}));
    place(0, 0);
    ctrl(0)->setSelection(2, 6);
    press(0, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(ctrl(0)->text(), "a **word** here");
    EXPECT_EQ(std::pair(ctrl(0)->selectionStart(), ctrl(0)->selectionEnd()), std::pair(2, 10));
    press(0, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(ctrl(0)->text(), "a word here");
    EXPECT_EQ(std::pair(ctrl(0)->selectionStart(), ctrl(0)->selectionEnd()), std::pair(2, 6));

    ctrl(0)->setText(QStringLiteral("**word**"));
    ctrl(0)->setSelection(2, 6);
    press(0, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(ctrl(0)->text(), "****word****");
    ctrl(0)->setText(QStringLiteral("x y"));
    ctrl(0)->setSelection(2, 3);
    press(0, Qt::Key_U, Qt::ControlModifier);
    press(0, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(ctrl(0)->text(), "x *__y__*");
    // The typed marks reach the block and a save.
    advance(800);
    settle();
    EXPECT_EQ(provider->byId("page-1")->blocks[0].content, "x *__y__*");
}

TEST_F(EditorTest, LinkUnderTheSelectionTouchesItsEnds) {
    open(seed({blk("a", BlockType::paragraph, "see [x](http://e.com) end")}));
    const QString id = idAt(0);
    struct Case {
        int cursor;
        bool found;
    };
    const Case cases[] = {{3, false}, {4, true}, {10, true}, {21, true}, {22, false}};
    for (const Case &c : cases) {
        ctrl(0)->setCursor(c.cursor);
        EXPECT_EQ(editor->_linkUrlAtSelection(id), c.found ? std::optional<QString>("http://e.com") : std::nullopt) << c.cursor;
    }
    ctrl(0)->setCursor(21);
    QMenu *menu = editor->_formatContextMenu(field(0), id);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().first()->text(), "Open link");
    menu->actions().first()->trigger();
    EXPECT_EQ(opened, QStringList({"http://e.com"}));
    delete menu;
    ctrl(0)->setSelection(0, 3);
    menu = editor->_formatContextMenu(field(0), id);
    QStringList front;
    for (int i = 0; i < 6; ++i) front << menu->actions()[i]->text();
    EXPECT_EQ(front, QStringList({"Bold", "Italic", "Underline", "Strike", "Code", "Link"}));
    delete menu;
}

TEST_F(EditorTest, InsertLinkPutsTheSchemeInFront) {
    const std::pair<const char *, const char *> cases[] = {
        {"example.com", "go [here](https://example.com)!"},
        {"ftp://files.org", "go [here](ftp://files.org)!"},
        {" mailto:a@b.c ", "go [here](mailto:a@b.c)!"},
        {"   ", "go here!"},
    };
    for (const auto &[typed, text] : cases) {
        SCOPED_TRACE(typed);
        open(seed({blk("a", BlockType::paragraph, "go here!")}));
        ctrl(0)->setSelection(3, 7);
        QFuture<void> done = editor->_insertLink(idAt(0));
        auto *url = editor->window()->findChild<QLineEdit *>("linkUrlField");
        ASSERT_NE(url, nullptr);
        url->setText(QString::fromLatin1(typed));
        QTest::mouseClick(editor->window()->findChild<QPushButton *>("linkOk"), Qt::LeftButton);
        await(done);
        EXPECT_EQ(ctrl(0)->text(), QString::fromLatin1(text));
        close();
        settle();
    }
}

TEST(NoteUrlLaunch, OpensOnlyWebAndMailAddresses) {
    QStringList opened;
    UrlLauncher::setOpenerForTesting([&](const QUrl &u) {
        opened << u.toString();
        return true;
    });
    const std::pair<const char *, const char *> cases[] = {
        {"http://a.com", "http://a.com"}, {"https://b.org/x", "https://b.org/x"}, {"mailto:x@y.z", "mailto:x@y.z"},
        {" example.com ", "https://example.com"}, {"file:///etc/passwd", nullptr}, {"myapp://run?x=1", nullptr},
        {"", nullptr}, {"ssh://host", nullptr},
    };
    for (const auto &[address, expected] : cases) {
        opened.clear();
        BlockPageEditor::_launchNoteUrl(QString::fromLatin1(address));
        EXPECT_EQ(opened, expected ? QStringList({QString::fromLatin1(expected)}) : QStringList()) << address;
    }
    UrlLauncher::setOpenerForTesting({});
}

// --- command menu -------------------------------------------------------------------------------

TEST_F(EditorTest, SlashOpensTheMenuAndItsKeysMoveTheHighlight) {
    open(seed({blk("a", BlockType::paragraph, "")}));
    place(0, 0);
    QTest::keyClicks(field(0), "/");
    ASSERT_EQ(editor->slashBlockId(), idAt(0));
    ASSERT_TRUE(editor->commandMenu() && editor->commandMenu()->isVisible());
    EXPECT_TRUE(editor->isSaved()); // the "/" is not a change yet
    for (int i = 0; i < 19; ++i) press(0, Qt::Key_Down);
    EXPECT_EQ(editor->slashIndex(), 0);
    press(0, Qt::Key_Up);
    EXPECT_EQ(editor->_allCommandsFlat()[editor->slashIndex()].label, "Bookmark");

    QTest::keyClicks(field(0), "head");
    EXPECT_EQ(editor->slashQuery(), "head");
    EXPECT_EQ(editor->slashIndex(), 0);
    press(0, Qt::Key_Down);
    press(0, Qt::Key_Return);
    advance(60);
    EXPECT_EQ(shape(editor->blocks()), QStringList({"h2/0:"}));
    EXPECT_FALSE(editor->slashBlockId());

    // Escape closes and leaves the text; "/" after other text opens nothing.
    QTest::keyClicks(field(0), "/");
    press(0, Qt::Key_Escape);
    EXPECT_FALSE(editor->slashBlockId());
    EXPECT_EQ(ctrl(0)->text(), "/");
    ctrl(0)->setText(QStringLiteral("a"));
    place(0, 1);
    QTest::keyClicks(field(0), "/");
    EXPECT_FALSE(editor->slashBlockId());
}

TEST_F(EditorTest, NoMatchIgnoresEnterAndAClickOutsideKeepsTheHighlight) {
    open(seed({blk("a", BlockType::paragraph, "")}));
    place(0, 0);
    QTest::keyClicks(field(0), "/zzz");
    ASSERT_TRUE(editor->slashBlockId());
    EXPECT_NE(editor->commandMenu()->findChild<QLabel *>("noMatch"), nullptr);
    press(0, Qt::Key_Return);
    EXPECT_TRUE(editor->slashBlockId());
    EXPECT_EQ(shape(editor->blocks()), QStringList({"paragraph/0:"}));

    ctrl(0)->setText(QStringLiteral("/"));
    press(0, Qt::Key_Down);
    press(0, Qt::Key_Down);
    QTest::mouseClick(editor->titleField(), Qt::LeftButton);
    EXPECT_FALSE(editor->slashBlockId());
    EXPECT_EQ(editor->slashIndex(), 2);
    EXPECT_EQ(ctrl(0)->text(), "/");
}

TEST_F(EditorTest, ColumnsGetTwoEmptyColumnsOnlyWithoutData) {
    NoteBlock withData = blk("b", BlockType::table);
    withData.data = QStringLiteral("{\"rows\":[[\"a\"]]}");
    open(seed({blk("a", BlockType::paragraph, "x"), withData}));
    editor->_changeBlockType("a", BlockType::columns);
    editor->_changeBlockType("b", BlockType::columns);
    EXPECT_EQ(editor->blocks()[0].data, "{\"cols\":[\"\",\"\"]}");
    EXPECT_EQ(editor->blocks()[0].content, "");
    EXPECT_EQ(editor->blocks()[1].data, "{\"rows\":[[\"a\"]]}");
}

TEST_F(EditorTest, InsertionsInTheLastBlock) {
    QTemporaryDir dir;
    const QString png = dir.filePath("pic.png");
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));

    open(seed({blk("a", BlockType::paragraph, "/")}));
    // Bookmark: a paragraph follows.
    QFuture<void> bm = editor->_insertBookmark("a");
    editor->window()->findChild<QLineEdit *>("bookmarkUrlField")->setText(QStringLiteral("  https://qt.io  "));
    QTest::mouseClick(editor->window()->findChild<QPushButton *>("bookmarkAdd"), Qt::LeftButton);
    await(bm);
    ASSERT_EQ(editor->blocks().size(), 2);
    EXPECT_EQ(editor->blocks()[0].type, BlockType::bookmark);
    EXPECT_EQ(editor->blocks()[0].data, "https://qt.io");
    advance(60);
    EXPECT_EQ(QApplication::focusWidget(), field(1));

    // Sub-page: a child page, linked, and a paragraph below.
    const QString last = idAt(1);
    await(editor->_insertSubpage(last));
    ASSERT_EQ(editor->blocks().size(), 3);
    const QString child = editor->blocks()[1].content;
    ASSERT_TRUE(provider->byId(child).has_value());
    EXPECT_EQ(provider->byId(child)->parentId, "page-1");

    // A cancelled image choice keeps the "/"; a chosen one adds nothing below.
    const QString tail = idAt(2);
    ctrl(2)->setText(QStringLiteral("/"));
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) { return std::nullopt; });
    await(editor->_insertImageBlock(tail));
    EXPECT_EQ(ctrl(2)->text(), "/");
    EXPECT_EQ(editor->blocks()[2].type, BlockType::paragraph);
    FilePicker::setAnswerForTesting([png](FilePicker::Kind, const QString &) { return std::optional<QString>(png); });
    await(editor->_insertImageBlock(tail));
    settle();
    ASSERT_EQ(editor->blocks().size(), 3);
    EXPECT_EQ(editor->blocks()[2].type, BlockType::image);
    EXPECT_TRUE(editor->blocks()[2].content.contains("notes-assets"));
    EXPECT_TRUE(QFileInfo::exists(editor->blocks()[2].content));

    // Saved blocks keep the page id and the image path.
    advance(800);
    settle();
    const Note stored = *provider->byId("page-1");
    EXPECT_EQ(stored.blocks[1].content, child);
    EXPECT_EQ(stored.blocks[2].content, editor->blocks()[2].content);
}

TEST_F(EditorTest, FailedImageCopyLeavesTheBlock) {
    open(seed({blk("a", BlockType::paragraph, "/")}));
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) { return std::optional<QString>("/no/such/file.png"); });
    await(editor->_insertImageBlock("a"));
    settle();
    EXPECT_EQ(shape(editor->blocks()), QStringList({"paragraph/0:/"}));
    EXPECT_EQ(FloatingMessage::current(editor), "Image could not be saved.");
}

// --- rows -----------------------------------------------------------------------------------------

TEST_F(EditorTest, NumbersFollowTheIndentAwareWalk) {
    const auto N = BlockType::numbered;
    struct Case {
        QList<NoteBlock> blocks;
        QStringList numbers;
    };
    const Case cases[] = {
        {{blk("a", N, "x"), blk("b", BlockType::paragraph, "y"), blk("c", N, "z")}, {"1.", "", "1."}},
        {{blk("a", N, "x", 0), blk("b", N, "y", 1), blk("c", N, "z", 1), blk("d", N, "w", 0)}, {"1.", "1.", "2.", "2."}},
        {{blk("a", N, "x", 1), blk("b", N, "y", 0), blk("c", N, "z", 1)}, {"1.", "1.", "1."}},
    };
    for (const Case &c : cases) {
        open(seed(c.blocks));
        QStringList numbers;
        for (const NoteBlock &b : editor->blocks()) numbers << editor->numberLabelOf(b.id);
        EXPECT_EQ(numbers, c.numbers);
        close();
        settle();
    }
}

TEST_F(EditorTest, DeleteKeepsTheLastBlockAndMovesTheFocusUp) {
    const auto P = BlockType::paragraph;
    open(seed({blk("a", P, "one"), blk("b", P, "two"), blk("c", P, "three")}));
    place(2, 0);
    editor->_deleteBlock("a");
    advance(60);
    EXPECT_EQ(QApplication::focusWidget(), field(1)); // the first block has none above: no move
    editor->_deleteBlock("c");
    advance(60);
    EXPECT_EQ(shape(editor->blocks()), QStringList({"paragraph/0:two"}));
    EXPECT_EQ(QApplication::focusWidget(), field(0));
    EXPECT_EQ(ctrl(0)->selectionStart(), 3);
    editor->_deleteBlock("b");
    EXPECT_EQ(shape(editor->blocks()), QStringList({"paragraph/0:"}));
    EXPECT_EQ(ctrl(0)->text(), "");
}

TEST_F(EditorTest, ReorderCountsTheTargetBeforeTheRemoval) {
    const auto P = BlockType::paragraph;
    struct Case {
        int from, to;
        QStringList order;
    };
    const Case cases[] = {{2, 0, {"3", "1", "2"}}, {0, 3, {"2", "3", "1"}}, {1, 1, {"1", "2", "3"}}, {1, 2, {"1", "2", "3"}}};
    for (const Case &c : cases) {
        open(seed({blk("a", P, "1"), blk("b", P, "2"), blk("c", P, "3")}));
        editor->_onReorder(c.from, c.to);
        QStringList order;
        for (const NoteBlock &b : editor->blocks()) order << b.content;
        EXPECT_EQ(order, c.order) << c.from << "->" << c.to;
        close();
        settle();
    }
}

TEST_F(EditorTest, HandleMenuChangesTheKindOrDeletes) {
    const auto P = BlockType::paragraph;
    open(seed({blk("a", P, "one"), blk("b", P, "two")}));
    QMenu *menu = editor->_buildHandleMenu("a");
    QStringList values;
    for (QAction *a : menu->actions()) values << (a->isSeparator() ? QStringLiteral("|") : a->data().toString());
    EXPECT_EQ(values.size(), 21);
    EXPECT_EQ(values.mid(19), QStringList({"|", "__delete__"}));
    EXPECT_EQ(values.first(), "paragraph");
    EXPECT_EQ(menu->actions().last()->text(), "Delete Block");
    for (QAction *a : menu->actions())
        if (a->data() == "h2") a->trigger();
    delete menu;
    EXPECT_EQ(shape(editor->blocks()), QStringList({"h2/0:", "paragraph/0:two"}));
    menu = editor->_buildHandleMenu("b");
    menu->actions().last()->trigger();
    delete menu;
    EXPECT_EQ(shape(editor->blocks()), QStringList({"h2/0:"}));
}

TEST_F(EditorTest, HoverShowsTheControlsAndTheAddButtonKeepsListKinds) {
    open(seed({blk("a", BlockType::todo, "t"), blk("b", BlockType::h1, "H")}));
    editor->_setHovered(QStringLiteral("a"));
    QWidget *row = editor->rowFor("a");
    auto *add = row->findChild<QToolButton *>("addButton");
    EXPECT_TRUE(add->isVisible());
    EXPECT_FALSE(editor->rowFor("b")->findChild<QToolButton *>("addButton")->isVisible());
    add->click();
    editor->_setHovered(QStringLiteral("b"));
    editor->rowFor("b")->findChild<QToolButton *>("addButton")->click();
    EXPECT_EQ(shape(editor->blocks()), QStringList({"todo/0:t", "todo/0:", "h1/0:H", "paragraph/0:"}));
}

TEST_F(EditorTest, SubpageAndImageRows) {
    Note child;
    child.id = QStringLiteral("child");
    child.title = QStringLiteral("Child");
    child.icon = QStringLiteral("🧪");
    child.parentId = QStringLiteral("page-1");
    child.createdAt = child.updatedAt = NoteTime::now();
    open(seed({blk("a", BlockType::subpage, "gone"), blk("b", BlockType::image, "/gone/pic.png"), blk("c", BlockType::subpage, "child")},
              QStringLiteral("Page"), {child}));
    EXPECT_EQ(editor->rowFor("a")->findChild<QLabel *>("subpageTitle")->text(), "Page not found");
    editor->rowFor("a")->findChild<QPushButton *>("subpageLink")->click();
    EXPECT_TRUE(openedPages.isEmpty());
    EXPECT_EQ(editor->rowFor("b")->findChild<QLabel *>("imageMissing")->text(), "File not found: pic.png");
    EXPECT_EQ(editor->rowFor("c")->findChild<QLabel *>("subpageTitle")->text(), "Child");
    editor->rowFor("c")->findChild<QPushButton *>("subpageLink")->click();
    EXPECT_EQ(openedPages, QStringList({"child"}));
    EXPECT_EQ(editor->_titleResolver("nope"), "Sub-page");
    EXPECT_EQ(editor->_titleResolver("child"), "Child");
    // A later rename in the store reaches the row.
    await(provider->rename("child", QStringLiteral("Renamed")));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->rowFor("c")->findChild<QLabel *>("subpageTitle")->text(), "Renamed");
}

TEST_F(EditorTest, RowsOfALongPageAreMadeAsTheyScrollIntoView) {
    QList<NoteBlock> blocks;
    for (int i = 0; i < 200; ++i) blocks << blk(qPrintable(QStringLiteral("b%1").arg(i)), BlockType::paragraph, "line");
    open(seed(blocks));
    EXPECT_NE(editor->rowFor("b0"), nullptr);
    EXPECT_EQ(editor->rowFor("b150"), nullptr);
    EXPECT_NE(editor->controllerFor("b150"), nullptr);
    EXPECT_FALSE(editor->clickToAddArea()->isVisible());
    // Scrolling to the end of the made rows makes the next ones.
    QScrollBar *bar = editor->scrollArea()->verticalScrollBar();
    const int before = int(editor->findChildren<QTextEdit *>().size());
    bar->setValue(bar->maximum());
    QTest::qWait(20);
    EXPECT_GT(int(editor->findChildren<QTextEdit *>().size()), before);
    // A focus request or a scroll to a block far below makes its row at once.
    editor->focusNodeFor("b190")->requestFocus();
    QCoreApplication::processEvents();
    ASSERT_NE(editor->fieldFor("b190"), nullptr);
    EXPECT_TRUE(editor->focusNodeFor("b190")->hasFocus() || QApplication::focusWidget() == editor->fieldFor("b190"));
    EXPECT_TRUE(editor->clickToAddArea()->isVisible());
    // Edits anywhere keep the made rows and the store gets every block.
    editor->_saveNow();
    settle();
    EXPECT_EQ(provider->byId(QStringLiteral("page-1"))->blocks.size(), 200);
}

TEST_F(EditorTest, TodoTickStrikesAndRestores) {
    open(seed({blk("a", BlockType::todo, "task")}));
    auto check = [&] { return editor->rowFor("a")->findChild<QToolButton *>("todoCheck"); };
    check()->click();
    EXPECT_TRUE(editor->blocks()[0].checked);
    EXPECT_TRUE(field(0)->font().strikeOut());
    check()->click();
    EXPECT_FALSE(editor->blocks()[0].checked);
    EXPECT_FALSE(field(0)->font().strikeOut());
}

// --- save cycle ---------------------------------------------------------------------------------

TEST_F(EditorTest, TypingSavesOnce800MsAfterTheLastKey) {
    open(seed({blk("a", BlockType::paragraph, "")}));
    place(0, 0);
    saves = 0;
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(field(0), Qt::Key_A);
        advance(100);
    }
    EXPECT_EQ(saves, 0);
    EXPECT_FALSE(editor->isSaved());
    advance(699);
    EXPECT_EQ(saves, 0);
    advance(1);
    EXPECT_EQ(saves, 1);
    settle();
    EXPECT_EQ(provider->byId("page-1")->blocks[0].content, "aaaaaaaaaa");
    EXPECT_TRUE(editor->isSaved());
    EXPECT_EQ(fs->writes, 1);
}

TEST_F(EditorTest, SaveNowCancelsTheTimerAndConfirmsAfterTheStore) {
    open(seed({blk("a", BlockType::paragraph, "")}));
    place(0, 0);
    QTest::keyClick(field(0), Qt::Key_X);
    saves = 0;
    press(0, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
    EXPECT_TRUE(editor->isSaving());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_NE(FloatingMessage::current(editor), "✔ Note saved");
    settle();
    EXPECT_FALSE(editor->isSaving());
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(FloatingMessage::current(editor), "✔ Note saved");
    advance(1000);
    EXPECT_EQ(saves, 1);
    // Save-now hands the page over even when nothing changed.
    editor->saveButton()->click();
    EXPECT_EQ(saves, 2);
}

TEST_F(EditorTest, AChangeDuringASaveSavesAgain) {
    open(seed({blk("a", BlockType::paragraph, "")}));
    place(0, 0);
    saves = 0;
    QTest::keyClick(field(0), Qt::Key_A);
    advance(800);
    EXPECT_EQ(saves, 1);
    QTest::keyClick(field(0), Qt::Key_B);
    settle();
    advance(800);
    EXPECT_EQ(saves, 2);
    settle();
    EXPECT_EQ(provider->byId("page-1")->blocks[0].content, "ab");
}

TEST_F(EditorTest, LeavingTheApplicationSavesAtOnce) {
    open(seed({blk("a", BlockType::paragraph, "")}));
    place(0, 0);
    saves = 0;
    QTest::keyClick(field(0), Qt::Key_A);
    editor->_onApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(saves, 1);
    advance(1000);
    EXPECT_EQ(saves, 1);
    // Nothing new: going away again writes nothing.
    settle();
    editor->_onApplicationStateChanged(Qt::ApplicationHidden);
    EXPECT_EQ(saves, 1);
}

TEST_F(EditorTest, ClosingWithinTheDelayStoresTheKeystroke) {
    open(seed({blk("a", BlockType::paragraph, "")}));
    place(0, 0);
    QTest::keyClick(field(0), Qt::Key_Z);
    advance(300);
    close();
    settle();
    EXPECT_EQ(provider->byId("page-1")->blocks[0].content, "z");
    EXPECT_EQ(fs->writes, 1);
}

TEST_F(EditorTest, AViewedPageIsNotWrittenAgain) {
    const Note page = seed({blk("a", BlockType::paragraph, "text")});
    open(page);
    place(0, 2); // a moved cursor counts as a change, but nothing differs
    advance(800);
    editor->_onApplicationStateChanged(Qt::ApplicationInactive);
    close();
    settle();
    EXPECT_EQ(fs->writes, 0);
    EXPECT_EQ(provider->byId("page-1")->updatedAt, page.updatedAt);

    // A page without blocks opens with one paragraph and is not stored for it.
    const Note empty = seed({});
    open(empty);
    ASSERT_EQ(editor->blocks().size(), 1);
    EXPECT_EQ(editor->blocks()[0].type, BlockType::paragraph);
    close();
    settle();
    EXPECT_EQ(fs->writes, 0);
    EXPECT_TRUE(provider->byId("page-1")->blocks.isEmpty());

    // One real edit: one write.
    open(seed({blk("a", BlockType::paragraph, "text")}));
    place(0, 4);
    QTest::keyClick(field(0), Qt::Key_S);
    advance(800);
    settle();
    close();
    settle();
    EXPECT_EQ(fs->writes, 1);
}

TEST_F(EditorTest, RefusedSaveKeepsTheContentAndShowsTheStoreError) {
    open(seed({blk("a", BlockType::paragraph, "")}));
    place(0, 0);
    fs->fail = true;
    QTest::keyClick(field(0), Qt::Key_Q);
    press(0, Qt::Key_S, Qt::ControlModifier);
    settle();
    EXPECT_EQ(FloatingMessage::current(editor), QString::fromUtf8(NotesProvider::kSaveFailed));
    EXPECT_EQ(ctrl(0)->text(), "q");
    // The refused page goes to the store again at the next trigger.
    fs->fail = false;
    saves = 0;
    editor->_onApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(saves, 1);
}

// The header's mark tells what the store did: "Saved" only once the write landed, and a write
// the store refused says so there too, until a later one lands.
TEST_F(EditorTest, TheHeaderSaysSavedOnlyOnceTheWriteLanded) {
    const struct {
        const char *name;
        bool refuse;
        const char *after;
        bool failed;
    } cases[] = {
        {"write lands", false, "Saved", false},
        {"write refused", true, "Not saved", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(seed({blk("a", BlockType::paragraph, "")}));
        place(0, 0);
        fs->fail = c.refuse;
        fs->hold(true);
        QTest::keyClick(field(0), Qt::Key_Q);
        advance(800);
        EXPECT_EQ(editor->statusLabel()->text(), "Saving…") << "not before the store answered";
        fs->hold(false);
        settle();
        EXPECT_EQ(editor->statusLabel()->text(), c.after);
        EXPECT_EQ(editor->saveFailed(), c.failed);
        EXPECT_EQ(editor->hasUnsavedChanges(), c.failed) << "a refused write is unsaved work";
        fs->fail = false;
        QTest::keyClick(field(0), Qt::Key_W);
        advance(800);
        settle();
        EXPECT_EQ(editor->statusLabel()->text(), "Saved");
        EXPECT_FALSE(editor->hasUnsavedChanges());
        close();
        settle();
    }
}

TEST_F(EditorTest, TitleRenameAndSnapshot) {
    open(seed({blk("a", BlockType::paragraph, "")}, QStringLiteral("Old")));
    rename.setValue(std::nullopt);
    rename.setValue(QStringLiteral("New"));
    EXPECT_EQ(editor->titleField()->text(), "New");
    EXPECT_FALSE(editor->isSaved());
    place(0, 0);
    QTest::keyClicks(field(0), "fresh");
    const Note snap = editor->_snapshotNote();
    EXPECT_EQ(snap.title, "New");
    EXPECT_EQ(snap.blocks[0].content, "fresh");
    EXPECT_FALSE(snap.parentId.has_value());
    EXPECT_FALSE(snap.favorite);
    EXPECT_EQ(snap.sortOrder, 0);
    EXPECT_EQ(snap.id, "page-1");
    advance(800);
    settle();
    EXPECT_EQ(provider->byId("page-1")->title, "New");
}

TEST_F(EditorTest, ClosingFreesEveryControllerAndFocusHandle) {
    const int controllers = MarkdownEditingController::instances(), nodes = BlockFocusNode::instances();
    const auto P = BlockType::paragraph;
    open(seed({blk("a", P, "1"), blk("b", P, "2"), blk("c", BlockType::divider)}));
    editor->_addBlockAfter("a");
    EXPECT_EQ(MarkdownEditingController::instances(), controllers + 4);
    editor->_deleteBlock("b");
    EXPECT_EQ(BlockFocusNode::instances(), nodes + 3);
    close();
    EXPECT_EQ(MarkdownEditingController::instances(), controllers);
    EXPECT_EQ(BlockFocusNode::instances(), nodes);
}

TEST_F(EditorTest, ClickToAddAppendsAfterTheLastBlock) {
    open(seed({blk("a", BlockType::bullet, "x"), blk("b", BlockType::paragraph, "y")}));
    QTest::mouseClick(editor->clickToAddArea(), Qt::LeftButton);
    advance(60);
    EXPECT_EQ(shape(editor->blocks()), QStringList({"bullet/0:x", "paragraph/0:y", "paragraph/0:"}));
    EXPECT_EQ(QApplication::focusWidget(), field(2));
}

// Pictures of the editor for a person to look at: WF_NOTES_SHOTS=<folder>.
TEST_F(EditorTest, Screenshots) {
    const QByteArray folder = qgetenv("WF_NOTES_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set WF_NOTES_SHOTS to write the pictures";
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        const auto T = [](const char *id, BlockType t, const char *text, int indent = 0) { return blk(id, t, text, indent); };
        NoteBlock done = T("t2", BlockType::todo, "Ship the **editor**");
        done.checked = true;
        open(seed({T("h1", BlockType::h1, "Release notes"), T("p1", BlockType::paragraph, "Plain text with **bold**, *italic*, __underline__, ~~strike~~, `code` and a [link](https://qt.io)."),
                   T("h2", BlockType::h2, "Tasks"), T("t1", BlockType::todo, "Write the tests"), done,
                   T("b1", BlockType::bullet, "First point"), T("b2", BlockType::bullet, "Nested point", 1),
                   T("n1", BlockType::numbered, "One"), T("n2", BlockType::numbered, "Two"), T("h3", BlockType::h3, "Details"),
                   T("q1", BlockType::quote, "A quoted line"), T("c1", BlockType::callout, "Remember to save"),
                   T("d1", BlockType::divider, ""), T("k1", BlockType::code, "int main() { return 0; }"),
                   T("e1", BlockType::paragraph, "")}, QStringLiteral("Sprint 12")),
             QSize(1100, 900));
        editor->_setHovered(QStringLiteral("b1"));
        QCoreApplication::processEvents();
        const QString tag = dark ? "dark" : "light";
        editor->grab().save(QString::fromLatin1(folder) + "/editor_" + tag + ".png");
        place(14, 0);
        QTest::keyClicks(field(14), "/");
        QCoreApplication::processEvents();
        editor->grab().save(QString::fromLatin1(folder) + "/slash_" + tag + ".png");
        press(14, Qt::Key_Escape);
        QMenu *menu = editor->_buildHandleMenu("p1");
        menu->popup(editor->mapToGlobal(QPoint(100, 100)));
        QCoreApplication::processEvents();
        menu->grab().save(QString::fromLatin1(folder) + "/handle_" + tag + ".png");
        delete menu;
        close();
        settle();
    }
    AppTheme::apply(false);
}

} // namespace block_page_editor_test
