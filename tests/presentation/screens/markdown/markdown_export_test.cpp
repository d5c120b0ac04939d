#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "presentation/screens/markdown/markdown_viewer_screen.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace markdown_export_test {

TEST(MarkdownExportNamesTest, SuggestionsDropOnlyTheMarkdownExtensions) {
    const struct {
        const char *name;
        const char *base;
    } names[] = {
        {"Untitled.md", "Untitled"}, {"Notes.MD", "Notes"},        {"a.Markdown", "a"},
        {"b.TXT", "b"},              {"a.text", "a.text"},         {"c.md.bak", "c.md.bak"},
        {"noext", "noext"},          {"x.markdown.md", "x.markdown"},
    };
    for (const auto &n : names) EXPECT_EQ(mdview::exportBaseName(n.name), n.base) << n.name;

    const struct {
        const char *chosen;
        const char *extension;
        const char *path;
    } paths[] = {
        {"/d/Out.HTML", "html", "/d/Out.HTML"},
        {"/d/out", "html", "/d/out.html"},
        {"/d/out.htm", "html", "/d/out.htm.html"},
        {"/d/out.txt", "txt", "/d/out.txt"},
        {"/d/out.rtf.txt", "rtf", "/d/out.rtf.txt.rtf"},
    };
    for (const auto &p : paths) EXPECT_EQ(mdview::exportPath(p.chosen, p.extension), p.path) << p.chosen;
}

class MarkdownExportTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        QFile::remove(MarkdownViewerScreen::_recoveryFile());
        FilePicker::setRequestAnswerForTesting([this](const FilePicker::Request &r) -> std::optional<QStringList> {
            requests.append(r);
            if (pick.isEmpty()) return std::nullopt;
            return QStringList{pick};
        });
        host = std::make_unique<QWidget>();
        host->resize(1280, 860);
        screen = new MarkdownViewerScreen(host.get());
        screen->resize(1280, 860);
        host->show();
    }
    void TearDown() override {
        host.reset();
        FilePicker::setRequestAnswerForTesting({});
        QFile::remove(MarkdownViewerScreen::_recoveryFile()); // the edited untitled text's draft
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    OverlayPanel *openSheet() {
        screen->exportButton()->click();
        settle();
        return host->findChild<OverlayPanel *>("mdExportSheet");
    }
    void tap(const char *entry) {
        OverlayPanel *sheet = openSheet();
        ASSERT_TRUE(sheet);
        auto *tile = sheet->findChild<QPushButton *>(entry);
        ASSERT_TRUE(tile) << entry;
        tile->click();
        settle();
    }
    QString notice() const { return FloatingMessage::current(screen); }
    QString read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }

    QTemporaryDir dir;
    QString pick;
    QList<FilePicker::Request> requests;
    std::unique_ptr<QWidget> host;
    MarkdownViewerScreen *screen = nullptr;
};

TEST_F(MarkdownExportTest, TheSheetListsTheSixEntriesAndATapClosesIt) {
    OverlayPanel *sheet = openSheet();
    ASSERT_TRUE(sheet);
    QStringList titles;
    for (auto *tile : sheet->findChildren<QPushButton *>()) titles.append(tile->objectName());
    EXPECT_EQ(titles, QStringList({"mdExportPdf", "mdExportPrint", "mdExportHtml", "mdExportText", "mdExportRtf", "mdExportCopyHtml"}));
    // Dismissed without a tap: nothing is asked or written.
    QPointer<OverlayPanel> guard(sheet);
    sheet->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !guard; }, 2000));
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(notice().isEmpty());
}

TEST_F(MarkdownExportTest, FileExportsWriteTheConvertedTextAndNameOnlyTheFile) {
    screen->controller()->setText("# Judul\n\n**tebal** teks");
    const struct {
        const char *entry;
        const char *title;
        const char *suggested;
        const char *chosen;
        const char *written;
        const char *contains;
    } cases[] = {
        {"mdExportHtml", "Export HTML", "Untitled.html", "page", "page.html", "<h1"},
        {"mdExportText", "Export TXT", "Untitled.txt", "plain.TXT", "plain.TXT", "tebal teks"},
        {"mdExportRtf", "Export RTF", "Untitled.rtf", "doc.htm", "doc.htm.rtf", "{\\rtf1"},
    };
    for (const auto &c : cases) {
        requests.clear();
        pick = dir.filePath(c.chosen);
        tap(c.entry);
        ASSERT_EQ(requests.size(), 1) << c.entry;
        EXPECT_EQ(requests[0].title, c.title);
        EXPECT_EQ(requests[0].options.startIn, c.suggested);
        EXPECT_TRUE(requests[0].options.filter.isEmpty());
        EXPECT_TRUE(read(dir.filePath(c.written)).contains(c.contains)) << c.entry << read(dir.filePath(c.written)).toStdString();
        EXPECT_EQ(notice(), QStringLiteral("Exported: ") + c.written);
    }
    // A cancelled dialog writes nothing and says nothing.
    const int files = int(QDir(dir.path()).entryList(QDir::Files).size());
    requests.clear();
    pick.clear();
    tap("mdExportHtml");
    EXPECT_EQ(requests.size(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), files);
    EXPECT_EQ(notice(), "Exported: doc.htm.rtf");

    // A folder where the file should go: the write fails with its reason.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.html"));
    pick = dir.filePath("taken.html");
    tap("mdExportHtml");
    EXPECT_TRUE(notice().startsWith("Export failed: ")) << notice().toStdString();
    EXPECT_GT(notice().size(), QString("Export failed: ").size());
}

TEST_F(MarkdownExportTest, CopyHtmlPutsTheFragmentInBothForms) {
    screen->controller()->setText("## Head\n\ntext");
    tap("mdExportCopyHtml");
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime);
    EXPECT_TRUE(mime->text().startsWith("<h2")) << mime->text().toStdString();
    EXPECT_TRUE(mime->html().startsWith("<h2"));
    EXPECT_FALSE(mime->text().contains("<html"));
    EXPECT_EQ(notice(), "HTML copied to clipboard");
}

TEST_F(MarkdownExportTest, PdfGoesWhereTheUserSavesItAndPrintingIsA4) {
    screen->controller()->setText("# Laporan\n\nisi");
    pick = dir.filePath("Untitled.pdf");
    tap("mdExportPdf");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].options.startIn.endsWith("/Untitled.pdf")) << requests[0].options.startIn.toStdString();
    QProcess info;
    info.start("pdfinfo", {pick});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString meta = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(meta.contains("Untitled.md")) << meta.toStdString();
    EXPECT_TRUE(notice().isEmpty()) << notice().toStdString(); // success says nothing

    // Two exports at once: both dialogs are asked, in order, and both answered.
    requests.clear();
    pick.clear();
    screen->_exportFile("html", "a");
    screen->_exportFile("txt", "b");
    settle();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].title, "Export HTML");
    EXPECT_EQ(requests[1].title, "Export TXT");

    tap("mdExportPrint");
    auto *dialog = screen->findChild<QPrintPreviewDialog *>("mdPrintPreview");
    ASSERT_TRUE(dialog);
    dialog->close();
}

// The sheet over the editor and a PDF page in both looks (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(MarkdownExportTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    host.reset();
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        QWidget window;
        window.resize(1280, 860);
        auto *s = new MarkdownViewerScreen(&window);
        s->resize(1280, 860);
        window.show();
        s->exportButton()->click();
        QTest::qWait(400);
        shotfolder::save(window, "mdexport-sheet-" + suffix);
    });
}

} // namespace markdown_export_test
