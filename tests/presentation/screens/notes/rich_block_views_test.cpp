#include "presentation/screens/notes/rich_block_views.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/block_page_editor.h"
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/web_view/web_view.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/manual_pool_timers.h"
#include "support/notes_files.h"
#include "support/test_env.h"

namespace rich_block_views_test {

using testawait::await;

NoteBlock blk(const char *id, BlockType type, const char *content = "", std::optional<QString> data = std::nullopt) {
    NoteBlock b;
    b.id = QString::fromLatin1(id);
    b.type = type;
    b.content = QString::fromUtf8(content);
    b.data = std::move(data);
    return b;
}

bool waitUntil(const std::function<bool()> &done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(10);
    return done();
}

class RichBlocksTest : public testenv::PreferencesTest {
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
        delete editor;
        editor = nullptr;
        await(provider->flush());
        UrlLauncher::setOpenerForTesting({});
        NoteBookmarkBlock::setFetchLimitForTesting(0);
        NoteBookmarkBlock::setTrustedCertificatesForTesting({});
    }
    BlockPageEditor *open(QList<NoteBlock> blocks, QSize size = QSize(900, 700)) {
        delete editor;
        editor = nullptr;
        Note n;
        n.id = QStringLiteral("page-1");
        n.title = QStringLiteral("Page");
        n.blocks = std::move(blocks);
        n.createdAt = n.updatedAt = *NoteTime::parse("2024-01-01T00:00:00");
        await(provider->restoreAll({n}));
        editor = new BlockPageEditor(
            *provider->byId(n.id),
            [this](const QString &title, const QList<NoteBlock> &b, const QString &icon, const std::optional<QString> &cover, bool coverSet) {
                return provider->updateBlocks("page-1", b, {title, icon, cover, coverSet});
            },
            {}, nullptr, provider.get(), timers);
        editor->resize(size);
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    template <typename View> View *view(const char *id) const { return qobject_cast<View *>(editor->viewFor(QString::fromLatin1(id))); }
    std::optional<QString> dataOf(const char *id) const {
        for (const NoteBlock &b : editor->blocks())
            if (b.id == QLatin1String(id)) return b.data;
        return std::nullopt;
    }
    // The saves scheduled by the views reach the store.
    Note saved() {
        timers->advance(std::chrono::milliseconds(900));
        await(provider->flush());
        return *provider->byId("page-1");
    }

    std::unique_ptr<testnotes::CountingNotesFs> fs;
    std::unique_ptr<NotesProvider> provider;
    std::shared_ptr<testenv::ManualPoolTimers> timers;
    BlockPageEditor *editor = nullptr;
    QStringList opened;
};

// --- table ------------------------------------------------------------------------------------

TEST_F(RichBlocksTest, ANewTableStoresItsFirstEditAsCompactRows) {
    open({blk("t", BlockType::table)});
    auto *table = view<NoteTableBlock>("t");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->cells(), (QList<QStringList>{{"", ""}, {"", ""}}));
    QTest::keyClicks(table->cellField(0, 0), "a");
    EXPECT_EQ(dataOf("t"), R"({"rows":[["a",""],["",""]]})");
    EXPECT_EQ(saved().blocks[0].data, R"({"rows":[["a",""],["",""]]})");
    EXPECT_EQ(view<NoteTableBlock>("t"), table) << "typing keeps the view";
}

TEST_F(RichBlocksTest, ADamagedTableShowsOneRowAndTheFirstEditStoresIt) {
    open({blk("t", BlockType::table, "", QStringLiteral("{not json"))});
    auto *table = view<NoteTableBlock>("t");
    ASSERT_EQ(table->cells().size(), 1);
    QTest::keyClicks(table->cellField(0, 1), "z");
    EXPECT_EQ(dataOf("t"), R"({"rows":[["","z"]]})");
}

TEST_F(RichBlocksTest, RowsAndColumnsAreAddedAndRemovedWithTheirRefusals) {
    open({blk("t", BlockType::table, "", QStringLiteral(R"({"rows":[["a","b","c","d"],["e"],["f","g"]]})"))});
    auto *table = view<NoteTableBlock>("t");
    EXPECT_EQ(table->deleteColumnButtons().size(), 4);
    EXPECT_EQ(table->deleteRowButtons().size(), 3);
    table->_deleteColumn(1);
    EXPECT_EQ(dataOf("t"), R"({"rows":[["a","c","d"],["e"],["f"]]})") << "a shorter row keeps what it has";
    table->addRowButton()->click();
    EXPECT_EQ(table->cells().last(), (QStringList{"", "", ""})) << "as many cells as the first row";
    table->addColumnButton()->click();
    EXPECT_EQ(table->cells()[1], (QStringList{"e", ""}));

    open({blk("one", BlockType::table, "", QStringLiteral(R"({"rows":[["only"]]})"))});
    auto *single = view<NoteTableBlock>("one");
    single->deleteRowButtons().first()->click();
    single->deleteColumnButtons().first()->click();
    EXPECT_EQ(single->cells(), (QList<QStringList>{{"only"}}));
    EXPECT_EQ(dataOf("one"), R"({"rows":[["only"]]})");
}

// --- columns ----------------------------------------------------------------------------------

TEST_F(RichBlocksTest, ColumnsOpenWithTwoAndShrinkingDropsText) {
    open({blk("c", BlockType::columns, "", QStringLiteral(R"({"cols":["lonely"]})"))});
    auto *cols = view<NoteColumnsBlock>("c");
    EXPECT_EQ(cols->columns(), (QStringList{"", ""}));
    cols->chip(3)->click();
    cols->fields()[2]->setPlainText("third");
    EXPECT_EQ(dataOf("c"), R"({"cols":["","","third"]})");
    cols->chip(2)->click();
    cols->chip(3)->click();
    EXPECT_EQ(dataOf("c"), R"({"cols":["","",""]})");
    EXPECT_TRUE(cols->chip(3)->isChecked());
    EXPECT_FALSE(cols->chip(2)->isChecked());
}

TEST_F(RichBlocksTest, ColumnsStandSideBySideFromSixHundredPixels) {
    for (int width : {599, 600}) {
        open({blk("c", BlockType::columns)}, QSize(width, 600));
        QApplication::processEvents();
        EXPECT_EQ(view<NoteColumnsBlock>("c")->sideBySide(), width >= 600) << width;
        delete editor;
        editor = nullptr;
    }
}

// --- toggle -----------------------------------------------------------------------------------

TEST_F(RichBlocksTest, AToggleStartsOpenAndStoresItsBodyAsText) {
    open({blk("g", BlockType::toggle, "Title", QStringLiteral("old"))});
    auto *toggle = view<NoteToggleBlock>("g");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isOpen());
    EXPECT_EQ(toggle->bodyField()->toPlainText(), "old");
    EXPECT_EQ(toggle->titleField()->placeholderText(), "Toggle");
    toggle->bodyField()->setPlainText("line 1\nline 2");
    EXPECT_EQ(dataOf("g"), "line 1\nline 2");
    toggle->arrow()->click();
    EXPECT_FALSE(toggle->isOpen());
    EXPECT_FALSE(toggle->bodyField()->isVisible());
    // The title field carries no block keys: Enter stays in the title.
    toggle->titleField()->setFocus();
    QTest::keyClick(toggle->titleField(), Qt::Key_Return);
    EXPECT_EQ(editor->blocks().size(), 1);
}

// --- code -------------------------------------------------------------------------------------

TEST_F(RichBlocksTest, CodeLanguagesAndModes) {
    NoteBlock sql = blk("s", BlockType::code, "select 1");
    sql.language = "SQL ";
    NoteBlock md = blk("m", BlockType::code, "# x");
    md.language = "markdown";
    open({sql, md, blk("e", BlockType::code, ""), blk("p", BlockType::paragraph, "x")});
    EXPECT_EQ(view<NoteCodeBlock>("s")->languageBox()->currentText(), "sql");
    EXPECT_EQ(view<NoteCodeBlock>("m")->languageBox()->currentText(), "plaintext");
    EXPECT_EQ(NoteCodeBlock::languageOf(std::nullopt), "plaintext");
    EXPECT_TRUE(view<NoteCodeBlock>("e")->inEditMode()) << "an empty block edits";
    auto *code = view<NoteCodeBlock>("s");
    EXPECT_FALSE(code->inEditMode());
    ASSERT_TRUE(code->viewer());
    EXPECT_EQ(code->viewer()->toPlainText(), "select 1");
    // "select" is a keyword of the highlighter: Monokai Sublime's pink.
    QTextCursor at(code->viewer()->document());
    at.setPosition(2);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(0xF9, 0x26, 0x72));

    editor->focusNodeFor("s")->requestFocus();
    QApplication::processEvents();
    EXPECT_TRUE(code->inEditMode());
    ASSERT_TRUE(code->field());
    EXPECT_TRUE(waitUntil([&] { return code->field()->hasFocus(); }, 2000));
    editor->fieldFor("p")->setFocus();
    EXPECT_TRUE(waitUntil([&] { return !code->inEditMode(); }, 2000)) << "back to the view once the focus left";

    code->languageBox()->setCurrentIndex(4);
    Q_EMIT code->languageBox()->activated(4);
    EXPECT_EQ(editor->blocks()[0].language, "python");
    code->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "select 1");
}

// --- table of contents and callouts ----------------------------------------------------------

TEST_F(RichBlocksTest, TheTableOfContentsListsHeadingsAndJumps) {
    open({blk("toc", BlockType::toc), blk("p", BlockType::paragraph, "text")});
    EXPECT_TRUE(view<NoteTocBlock>("toc")->findChild<QLabel *>("tocEmpty"));
    EXPECT_EQ(view<NoteTocBlock>("toc")->findChild<QLabel *>("tocEmpty")->text(), "No headings yet");

    open({blk("h1", BlockType::h1, " Top "), blk("toc", BlockType::toc), blk("h2", BlockType::h2, "  "), blk("h3", BlockType::h3, "Deep")});
    const QList<NoteTocBlock::Entry> entries = NoteTocBlock::entriesOf(editor->blocks());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].text, "Top");
    EXPECT_EQ(entries[1].text, "Untitled");
    EXPECT_EQ((QList<int>{entries[0].indent, entries[1].indent, entries[2].indent}), (QList<int>{4, 20, 36}));
    QList<QPushButton *> buttons = view<NoteTocBlock>("toc")->entryButtons();
    ASSERT_EQ(buttons.size(), 3);
    buttons[2]->click();
    QApplication::processEvents();
    EXPECT_TRUE(editor->focusNodeFor("h3")->hasFocus() || editor->focusNodeFor("h3")->isPending() ||
                editor->fieldFor("h3")->hasFocus());
}

TEST_F(RichBlocksTest, ACalloutIconPickChangesOnlyABlockThatStillExists) {
    open({blk("c", BlockType::callout, "note"), blk("d", BlockType::callout, "gone")});
    OverlayPanel *sheet = editor->_showCalloutIconPicker("c");
    QList<QToolButton *> choices = sheet->findChildren<QToolButton *>("calloutChoice");
    ASSERT_EQ(choices.size(), 16);
    EXPECT_EQ(choices[1]->text(), QString::fromUtf8("\u26A0\uFE0F"));
    choices[1]->click();
    EXPECT_EQ(editor->blocks()[0].calloutIcon, QString::fromUtf8("\u26A0\uFE0F"));
    EXPECT_EQ(editor->rowFor("c")->findChild<QToolButton *>("calloutIcon")->text(), QString::fromUtf8("\u26A0\uFE0F"));

    QPointer<OverlayPanel> second = editor->_showCalloutIconPicker("d");
    editor->_deleteBlock("d");
    const QList<NoteBlock> before = editor->blocks();
    second->findChildren<QToolButton *>("calloutChoice")[5]->click();
    EXPECT_EQ(editor->blocks(), before);
}

// --- bookmarks ----------------------------------------------------------------------------------

class BookmarkTest : public RichBlocksTest {
protected:
    void SetUp() override {
        RichBlocksTest::SetUp();
        std::optional<LoopbackTls> made = makeLoopbackTls(certs.path());
        ASSERT_TRUE(made);
        tls = *made;
        NoteBookmarkBlock::setTrustedCertificatesForTesting({tls.certificate});
    }
    void serve(LoopbackHttpServer::Handler handler) { server = std::make_unique<LoopbackHttpServer>(std::move(handler), tls.server); }
    QString hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(server->port()); }
    NoteBookmarkBlock *ended(const char *id) {
        auto *b = view<NoteBookmarkBlock>(id);
        EXPECT_TRUE(waitUntil([b] { return b->fetchDone(); }, 20000));
        return b;
    }
    QTemporaryDir certs;
    LoopbackTls tls;
    std::unique_ptr<LoopbackHttpServer> server;
};

TEST_F(BookmarkTest, ABareHostIsFetchedOverHttpsAndStoredAsTyped) {
    serve([](const HttpExchange &) { return HttpAnswer{404, "<html><TITLE lang=x>\n  Hello  Page\n</title>", "text/html; charset=utf-8"}; });
    const QString typed = hostPort() + "/docs/page";
    open({blk("b", BlockType::bookmark, "", typed)});
    NoteBookmarkBlock *b = ended("b");
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_EQ(server->requests()[0].path, "/docs/page");
    EXPECT_EQ(b->title(), "Hello  Page");
    EXPECT_EQ(b->titleLine(), "Hello  Page");
    EXPECT_EQ(b->hostLine(), "127.0.0.1");
    EXPECT_EQ(dataOf("b"), QStringLiteral(R"({"url":"%1","title":"Hello  Page"})").arg(typed));
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(100, 20));
    EXPECT_EQ(opened, QStringList{"https://" + typed});
}

TEST_F(BookmarkTest, NoFetchForATitleAVideoOrABlankAddress) {
    serve([](const HttpExchange &) { return HttpAnswer{200, "<title>X</title>", "text/html"}; });
    open({blk("t", BlockType::bookmark, "", QStringLiteral(R"({"url":"%1/a","title":"Kept"})").arg(hostPort())),
          blk("v", BlockType::bookmark, "", hostPort() + "/embed/AbCdEf123"), blk("e", BlockType::bookmark)});
    QTest::qWait(300);
    EXPECT_EQ(server->requests().size(), 0);
    EXPECT_EQ(view<NoteBookmarkBlock>("t")->titleLine(), "Kept");
    EXPECT_EQ(view<NoteBookmarkBlock>("e")->titleLine(), "Bookmark");
    EXPECT_EQ(view<NoteBookmarkBlock>("e")->hostLine(), "");
}

TEST_F(BookmarkTest, APageSlowerThanTheLimitLeavesNoTitle) {
    NoteBookmarkBlock::setFetchLimitForTesting(600);
    serve([](const HttpExchange &) { return HttpAnswer{200, "<title>Late</title>", "text/html", false, {}, 1500}; });
    open({blk("s", BlockType::bookmark, "", hostPort() + "/slow")});
    NoteBookmarkBlock *slow = ended("s");
    EXPECT_FALSE(slow->title());
    EXPECT_EQ(dataOf("s"), hostPort() + "/slow");
}

TEST_F(BookmarkTest, ABigPageIsReadOnlyToItsFirstMebibyte) {
    QByteArray big = "<html><head><title>Early</title></head><body>";
    big.append(QByteArray(50 * 1024 * 1024, 'x'));
    serve([big](const HttpExchange &) { return HttpAnswer{200, big, "text/html"}; });
    open({blk("g", BlockType::bookmark, "", hostPort() + "/big")});
    NoteBookmarkBlock *bigView = ended("g");
    EXPECT_EQ(bigView->title(), "Early");
    EXPECT_EQ(bigView->bytesRead(), NoteBookmarkBlock::kMaxBody);
}

TEST_F(BookmarkTest, VideoLinksShowTheirThumbnailOrAPanel) {
    struct Case {
        const char *link;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ", "dQw4w9WgXcQ"},
        {"HTTPS://WWW.YOUTUBE.COM/WATCH?V=AbCdEfGh", "AbCdEfGh"},
        {"youtu.be/Zz_-09abc", "Zz_-09abc"},
        {"https://example.com/embed/abcdef", "abcdef"},
        {"https://youtu.be/short", std::nullopt},
        {"https://example.com/watch?v=abcdefg", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(NoteBookmarkBlock::youTubeIdOf(c.link), c.id) << c.link;
    EXPECT_EQ(NoteBookmarkBlock::_normalized("  a.b/c "), "https://a.b/c");
    EXPECT_EQ(NoteBookmarkBlock::_normalized("ftp+x://h"), "ftp+x://h");
    EXPECT_EQ(NoteBookmarkBlock::_normalized(" "), "");

    QImage img(32, 18, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray jpg;
    QBuffer buf(&jpg);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG");
    serve([jpg](const HttpExchange &r) {
        if (r.path == "/vi/GoodVideo1/0.jpg") return HttpAnswer{200, jpg, "image/jpeg"};
        return HttpAnswer{404, "no", "text/plain"};
    });
    Preferences::instance().setString("notes_video_thumbnail_host", hostPort());
    open({blk("ok", BlockType::bookmark, "", QStringLiteral("youtu.be/GoodVideo1")),
          blk("no", BlockType::bookmark, "", QStringLiteral("youtu.be/MissingOne"))});
    EXPECT_TRUE(waitUntil([&] { return view<NoteBookmarkBlock>("ok")->thumbnailState() == "image"; }));
    EXPECT_TRUE(waitUntil([&] { return view<NoteBookmarkBlock>("no")->thumbnailState() == "panel"; }));
}

// --- math ---------------------------------------------------------------------------------------

TEST_F(RichBlocksTest, FormulasRenderAndASyntaxErrorShowsRed) {
    const QString page = NoteMathRender::pageHtml("</script><b>x", Qt::black, Qt::white);
    EXPECT_FALSE(page.contains("</script><b>")) << "the source travels as data";
    open({blk("m", BlockType::math, "e = mc^2"), blk("bad", BlockType::math, "\\frac{1"), blk("p", BlockType::paragraph, "x")});
    auto *good = view<NoteMathBlock>("m");
    auto *bad = view<NoteMathBlock>("bad");
    ASSERT_TRUE(good->isRendered());
    ASSERT_TRUE(waitUntil([&] { return good->render()->state() != NoteMathRender::State::pending &&
                                       bad->render()->state() != NoteMathRender::State::pending; }, 60000));
    EXPECT_EQ(good->render()->state(), NoteMathRender::State::rendered);
    EXPECT_EQ(bad->render()->state(), NoteMathRender::State::rejected);
    EXPECT_EQ(bad->render()->findChild<QLabel *>("mathError")->text(), "\\frac{1");
    // A tap edits the source in the field.
    editor->focusNodeFor("m")->requestFocus();
    EXPECT_TRUE(waitUntil([&] { return good->field() != nullptr; }, 2000));
    EXPECT_EQ(good->field()->placeholderText(), "e = mc^2");
}

} // namespace rich_block_views_test

namespace rich_block_views_test {

// Pictures for a person to look at: WF_NOTES_SHOTS=<folder>.
TEST_F(RichBlocksTest, Pictures) {
    const QByteArray folder = qgetenv("WF_NOTES_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set WF_NOTES_SHOTS to write the pictures";
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        NoteBlock code = blk("k", BlockType::code, "SELECT id, name\nFROM users -- active\nWHERE id = 42;");
        code.language = "sql";
        NoteBlock callout = blk("c", BlockType::callout, "Remember the release notes");
        callout.calloutIcon = "🚀";
        open({blk("h", BlockType::h1, "Sprint review"), blk("toc", BlockType::toc),
              blk("g", BlockType::toggle, "Details", QStringLiteral("Hidden body text")),
              blk("t", BlockType::table, "", QStringLiteral(R"({"rows":[["Task","Owner"],["Ship","Budi"]]})")),
              blk("cols", BlockType::columns, "", QStringLiteral(R"({"cols":["Left side","Right side"]})")), code,
              blk("m", BlockType::math, "\\int_0^1 x^2\\,dx = \\frac{1}{3}"),
              blk("b", BlockType::bookmark, "", QStringLiteral(R"({"url":"https://qt.io/docs","title":"Qt Documentation"})")), callout},
             QSize(1100, 1500));
        auto *math = view<NoteMathBlock>("m");
        waitUntil([&] { return math->render() && math->render()->state() != NoteMathRender::State::pending; }, 60000);
        QTest::qWait(500);
        const QString tag = dark ? "dark" : "light";
        editor->grab().save(QString::fromLatin1(folder) + "/rich_" + tag + ".png");
        editor->_showCalloutIconPicker("c");
        QApplication::processEvents();
        editor->grab().save(QString::fromLatin1(folder) + "/callout_" + tag + ".png");
    }
    AppTheme::apply(false);
}

} // namespace rich_block_views_test
