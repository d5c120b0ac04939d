#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "domain/services/notes/note_export_service.h"
#include "core/utils/async.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/block_page_editor.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/ai_loopback.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/notes_files.h"

namespace block_page_editor_ai_test {

using testawait::await;

NoteBlock blk(BlockType type, const char *content) {
    NoteBlock b;
    b.id = newNoteId();
    b.type = type;
    b.content = QString::fromUtf8(content);
    return b;
}

bool waitUntil(const std::function<bool()> &done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QTest::qWait(10);
    return done();
}

class EditorAiTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        ASSERT_TRUE(async::waitFor(ai().init(), 10000));
        ASSERT_TRUE(async::waitFor(ai().setActiveType(AiProviderType::openai), 10000));
        testnotes::clearNotesFiles();
        fs = std::make_unique<testnotes::CountingNotesFs>();
        provider = std::make_unique<NotesProvider>(std::make_shared<NotesStorageService>(fs.get()));
        timers = std::make_shared<testenv::ManualPoolTimers>();
        server = std::make_unique<LoopbackHttpServer>([this](const HttpExchange &r) {
            if (failing) return HttpAnswer{500, R"({"error":{"message":"boom"}})"};
            return aitest::answer(*aitest::kindOf(r), reply);
        });
        route = std::make_unique<aitest::AiRoute>(*server);
    }
    void TearDown() override {
        delete editor.data();
        await(provider->flush());
        FilePicker::setAnswerForTesting({});
        route.reset();
        server.reset();
        AppStoresTest::TearDown();
    }
    AiAssistantProvider &ai() { return stores<AiAssistantProvider>(); }
    void setKey(const QString &key) { ASSERT_TRUE(async::waitFor(ai().updateConfig(ai().activeConfig().copyWith(key)), 10000)); }
    BlockPageEditor *open(const QString &title, QList<NoteBlock> blocks) {
        Note n;
        n.id = QStringLiteral("page-1");
        n.title = title;
        n.blocks = std::move(blocks);
        n.createdAt = n.updatedAt = *NoteTime::parse("2024-01-01T00:00:00");
        await(provider->restoreAll({n}));
        editor = new BlockPageEditor(
            *provider->byId(n.id),
            [this](const QString &t, const QList<NoteBlock> &b, const QString &icon, const std::optional<QString> &cover, bool coverSet) {
                return provider->updateBlocks("page-1", b, {t, icon, cover, coverSet});
            },
            {}, nullptr, provider.get(), timers);
        editor->resize(900, 600);
        editor->show();
        QApplication::processEvents();
        return editor;
    }
    QString message() const { return FloatingMessage::current(editor); }
    QString userText(int i) const {
        const Json body = aitest::bodyOf(server->requests().at(i));
        if (body.contains("messages"))
            for (const Json &m : body["messages"])
                if (m["role"] == "user") return QString::fromStdString(m["content"].get<std::string>());
        ADD_FAILURE() << body.dump();
        return {};
    }
    OverlayPanel *overlay(const char *name) const { return editor->window()->findChild<OverlayPanel *>(QString::fromLatin1(name)); }

    std::unique_ptr<testnotes::CountingNotesFs> fs;
    std::unique_ptr<NotesProvider> provider;
    std::shared_ptr<testenv::ManualPoolTimers> timers;
    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<aitest::AiRoute> route;
    QPointer<BlockPageEditor> editor;
    QString reply = QStringLiteral("## Result\n\nDone.");
    bool failing = false;
};

TEST_F(EditorAiTest, WithoutAKeyNothingIsSent) {
    open("Plan", {blk(BlockType::paragraph, "enough text to process")});
    editor->_runAiAction(NoteAiAction::summarize, "Summary");
    EXPECT_EQ(message(), "Set your AI API Key in Settings → AI Assistant first.");
    editor->_runExtractActionItems();
    QTest::qWait(100);
    EXPECT_EQ(server->requests().size(), 0);
}

TEST_F(EditorAiTest, AShortPageIsRefusedExceptForTheFreeFormAction) {
    setKey("sk-1");
    open("", {blk(BlockType::paragraph, "")});
    editor->_runAiAction(NoteAiAction::summarize, "Summary");
    EXPECT_EQ(message(), "The page is still empty — nothing to process yet.");
    EXPECT_EQ(server->requests().size(), 0);
    QFuture<void> f = editor->_runAiAction(NoteAiAction::custom, "AI", std::nullopt);
    EXPECT_TRUE(editor->aiLoading());
    ASSERT_TRUE(editor->aiLoadingDialog());
    EXPECT_FALSE(editor->aiLoadingDialog()->isDismissible());
    EXPECT_EQ(editor->aiLoadingDialog()->findChild<QLabel *>("aiLoadingText")->text(), "AI: AI…");
    ASSERT_TRUE(async::waitFor(f, 10000));
    ASSERT_EQ(server->requests().size(), 1);
    EXPECT_EQ(userText(0), "Process:\n\n# Untitled\n");
    EXPECT_FALSE(editor->aiLoading());
    EXPECT_TRUE(overlay("aiResultDialog"));
}

TEST_F(EditorAiTest, TheResultIsCopiedOrInsertedAndAFailureIsShown) {
    setKey("sk-1");
    open("Standup", {blk(BlockType::paragraph, "We shipped the release.")});
    reply = "| a | b |\n|---|---|\n| 1 | 2 |\nAfter the table";
    ASSERT_TRUE(async::waitFor(editor->_runAiAction(NoteAiAction::meetingNotes, "Meeting Notes"), 10000));
    EXPECT_TRUE(userText(0).endsWith("Raw notes:\n# Standup\n\nWe shipped the release.\n"));
    OverlayPanel *result = overlay("aiResultDialog");
    ASSERT_TRUE(result);
    result->findChild<QPushButton *>("aiResultCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), reply);
    EXPECT_EQ(message(), "Copied to clipboard.");

    ASSERT_TRUE(async::waitFor(editor->_runAiAction(NoteAiAction::summarize, "Summary"), 10000));
    QScrollBar *bar = editor->scrollArea()->verticalScrollBar();
    overlay("aiResultDialog")->findChild<QPushButton *>("aiResultInsert")->click();
    EXPECT_EQ(message(), "Inserted into the page.");
    ASSERT_EQ(editor->blocks().size(), 3);
    EXPECT_EQ(editor->blocks()[1].type, BlockType::table);
    EXPECT_EQ(editor->blocks()[1].data, R"({"rows":[["a","b"],["1","2"]]})");
    EXPECT_EQ(editor->blocks()[2].content, "After the table");
    editor->resize(900, 200);
    QApplication::processEvents();
    timers->advance(std::chrono::milliseconds(60));
    EXPECT_TRUE(waitUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 3000)) << "scrolled to the end";

    failing = true;
    ASSERT_TRUE(async::waitFor(editor->_runAiAction(NoteAiAction::improve, "Writing Improvement"), 10000));
    EXPECT_TRUE(message().startsWith("AI failed: ")) << message().toStdString();
    EXPECT_TRUE(message().contains("boom"));
    EXPECT_FALSE(editor->aiLoading());
    EXPECT_EQ(editor->blocks().size(), 3);
}

TEST_F(EditorAiTest, ExtractedTasksBecomeToDos) {
    setKey("sk-1");
    open("Tasks", {blk(BlockType::paragraph, "Budi calls the vendor; Sari books a room.")});
    reply = "1. Call the vendor — Budi\n- [ ] Book a room\n";
    ASSERT_TRUE(async::waitFor(editor->_runExtractActionItems(), 10000));
    EXPECT_EQ(message(), "2 action items added.");
    const QList<NoteBlock> &b = editor->blocks();
    ASSERT_EQ(b.size(), 4);
    EXPECT_EQ(b[1].type, BlockType::h3);
    EXPECT_EQ(b[1].content, "✅ Action Items");
    EXPECT_EQ(b[2].type, BlockType::todo);
    EXPECT_EQ(b[2].content, "Call the vendor — Budi");
    EXPECT_FALSE(b[3].checked);
    reply = " None ";
    ASSERT_TRUE(async::waitFor(editor->_runExtractActionItems(), 10000));
    EXPECT_EQ(message(), "No action items found.");
    EXPECT_EQ(editor->blocks().size(), 4);
}

TEST_F(EditorAiTest, AnAnswerAfterTheEditorClosedIsDropped) {
    setKey("sk-1");
    server->setHandler([](const HttpExchange &r) {
        HttpAnswer a = aitest::answer(*aitest::kindOf(r), "late");
        a.delayMs = 300;
        return a;
    });
    open("Page", {blk(BlockType::paragraph, "some text on the page")});
    editor->_runAiAction(NoteAiAction::summarize, "Summary");
    delete editor.data();
    QTest::qWait(600);
    EXPECT_EQ(server->requests().size(), 1);
    for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->findChild<OverlayPanel *>("aiResultDialog"));
}

TEST_F(EditorAiTest, TheMenuAndTheAskDialogStartActions) {
    setKey("sk-1");
    open("Page", {blk(BlockType::paragraph, "text")});
    OverlayPanel *menu = editor->_showAiMenu();
    EXPECT_DOUBLE_EQ(menu->heightFraction(), 0.70);
    QList<QPushButton *> entries = menu->findChildren<QPushButton *>(QRegularExpression("^aiAction_"));
    EXPECT_EQ(entries.size(), 11);
    menu->findChild<QPushButton *>("aiAction_custom")->click();
    OverlayPanel *ask = overlay("askAiDialog");
    ASSERT_TRUE(ask);
    ask->findChild<QPlainTextEdit *>("askAiField")->setPlainText("  list the risks ");
    ask->findChild<QPushButton *>("askAiSend")->click();
    EXPECT_TRUE(waitUntil([&] { return server->requests().size() == 1 && overlay("aiResultDialog"); }));
    EXPECT_TRUE(userText(0).startsWith("list the risks:\n\n# Page\n"));
}

// --- exports ------------------------------------------------------------------------------------

TEST_F(EditorAiTest, MarkdownExportProposesTheNameAndReportsTheOutcome) {
    QTemporaryDir dir;
    open("Meeting: Q3", {blk(BlockType::paragraph, "body")});
    QString proposed;
    QString answer = dir.filePath("Notes.MD");
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) -> std::optional<QStringList> {
        proposed = r.options.startIn;
        EXPECT_EQ(r.title, "Export Markdown");
        EXPECT_TRUE(r.options.filter.isEmpty());
        return QStringList{answer};
    });
    ASSERT_TRUE(async::waitFor(editor->_exportMarkdown(), 5000));
    EXPECT_TRUE(proposed.endsWith("/Meeting_Q3.md")) << proposed.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("Notes.MD.md")));
    EXPECT_EQ(message(), "Saved: " + dir.filePath("Notes.MD.md"));

    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    answer = dir.filePath("file/inside.md");
    ASSERT_TRUE(async::waitFor(editor->_exportMarkdown(), 5000));
    EXPECT_TRUE(message().startsWith("Export failed: ")) << message().toStdString();

    FilePicker::setRequestAnswerForTesting([](const FilePicker::Request &) { return std::nullopt; });
    FloatingMessage::show(editor, "before", 10000);
    ASSERT_TRUE(async::waitFor(editor->_exportMarkdown(), 5000));
    EXPECT_EQ(message(), "before") << "a cancel says nothing";
}

TEST_F(EditorAiTest, PdfExportWritesTheChosenFileOrReportsWhy) {
    QTemporaryDir dir;
    open("", {blk(BlockType::h1, "Heading")});
    QString proposed;
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &r) -> std::optional<QStringList> {
        proposed = r.options.startIn;
        return QStringList{dir.filePath("out.pdf")};
    });
    ASSERT_TRUE(async::waitFor(editor->_exportPdf(), 10000));
    EXPECT_TRUE(proposed.endsWith("/note.pdf"));
    QFile f(dir.filePath("out.pdf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("%PDF-"));

    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &) -> std::optional<QStringList> {
        return QStringList{dir.filePath("missing-folder/out.pdf")};
    });
    ASSERT_TRUE(async::waitFor(editor->_exportPdf(), 10000));
    EXPECT_TRUE(message().startsWith("Export PDF failed: ")) << message().toStdString();
}

} // namespace block_page_editor_ai_test

namespace block_page_editor_ai_test {

// Pictures for a person to look at: WF_NOTES_SHOTS=<folder>.
TEST_F(EditorAiTest, Pictures) {
    const QByteArray folder = qgetenv("WF_NOTES_SHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "set WF_NOTES_SHOTS to write the pictures";
    setKey("sk-1");
    reply = "## Summary\n\n- The release shipped on time.\n- Budi calls the vendor.";
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        open("Standup", {blk(BlockType::paragraph, "We shipped the release. Budi calls the vendor.")});
        const QString tag = dark ? "dark" : "light";
        OverlayPanel *menu = editor->_showAiMenu();
        QTest::qWait(100);
        editor->grab().save(QString::fromLatin1(folder) + "/ai_menu_" + tag + ".png");
        menu->close();
        async::waitFor(editor->_runAiAction(NoteAiAction::summarize, "Summary"), 10000);
        QTest::qWait(100);
        editor->grab().save(QString::fromLatin1(folder) + "/ai_result_" + tag + ".png");
        delete editor.data();
    }
    AppTheme::apply(false);
    NoteBlock t = blk(BlockType::table, "");
    t.data = R"({"rows":[["Task","Owner"],["Ship","Budi"]]})";
    NoteBlock c = blk(BlockType::code, "int main() {\n  return 0;\n}");
    const QByteArray pdf = NoteExportService::pdfBytes(
        [&] {
            Note n;
            n.title = "Sprint review";
            n.blocks = {blk(BlockType::h1, "Agenda"), blk(BlockType::todo, "Check the build"), blk(BlockType::bullet, "A point"),
                        blk(BlockType::numbered, "First"), blk(BlockType::numbered, "Second"), blk(BlockType::quote, "A quote"),
                        blk(BlockType::divider, ""), blk(BlockType::callout, "Careful"), t, c, blk(BlockType::math, "e = mc^2"),
                        blk(BlockType::toggle, "Toggle")};
            return n;
        }(),
        [](const QString &) { return QStringLiteral("Sub-page"); });
    QFile f(QString::fromLatin1(folder) + "/page.pdf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
}

} // namespace block_page_editor_ai_test
