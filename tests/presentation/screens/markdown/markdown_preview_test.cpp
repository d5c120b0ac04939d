#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "core/theme/app_theme.h"
#include "presentation/screens/markdown/markdown_gfm.h"
#include "presentation/screens/markdown/markdown_preview.h"

namespace markdown_preview_test {

using mdview::CodeElement;
using mdview::PreviewBlock;

TEST(MarkdownPreviewBlocks, CodeElementsFollowTheirFence) {
    const struct {
        const char *name;
        QString markdown;
        CodeElement element;
    } cases[] = {
        {"js fence", "```js\nlet a = 1;\nlet b = 2;\n```", {true, "js", "let a = 1;\nlet b = 2;"}},
        {"no word, two lines", "```\na\nb\n```", {true, "plaintext", "a\nb"}},
        {"no word, one line", "```\na\n```", {true, "plaintext", "a"}},
        {"empty fence is left to the renderer", "```\n```", {false, "", ""}},
        {"a kept final empty line", "```py\nx\n\n```", {true, "py", "x\n"}},
        {"indented block", "    code\n", {true, "plaintext", "code"}},
    };
    for (const auto &c : cases) {
        const QList<PreviewBlock> blocks = mdview::previewBlocks(c.markdown);
        ASSERT_EQ(blocks.size(), 1) << c.name;
        ASSERT_EQ(blocks.first().kind, PreviewBlock::Kind::code) << c.name;
        EXPECT_EQ(mdview::codeElement(blocks.first().codeClass, blocks.first().code), c.element) << c.name;
    }
    // Inline code stays in its paragraph's rich text.
    const QList<PreviewBlock> inlineCode = mdview::previewBlocks("a `b` c");
    ASSERT_EQ(inlineCode.size(), 1);
    EXPECT_EQ(inlineCode.first().kind, PreviewBlock::Kind::rich);
    EXPECT_TRUE(inlineCode.first().html.contains("<code>b</code>"));
    EXPECT_EQ(mdview::codeElement(QString(), "b"), (CodeElement{false, "", "b"}));
    EXPECT_EQ(mdview::highlightLanguage("js"), "javascript");
    EXPECT_EQ(mdview::highlightLanguage("nosuch"), "nosuch");
}

TEST(MarkdownPreviewBlocks, RunsImagesAndRawHtml) {
    const QList<PreviewBlock> blocks = mdview::previewBlocks("# T\n\npara <b>raw</b>\n\n![alt](pic.png \"Logo\")\n\n- [x] done\n\n> q\n");
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].kind, PreviewBlock::Kind::rich);
    EXPECT_TRUE(blocks[0].html.contains("&lt;b&gt;raw&lt;/b&gt;")) << blocks[0].html.toStdString();
    EXPECT_EQ(blocks[1].kind, PreviewBlock::Kind::image);
    EXPECT_EQ(blocks[1].url, "pic.png");
    EXPECT_EQ(blocks[1].title, "Logo");
    EXPECT_TRUE(blocks[2].html.contains(QStringLiteral("\u2611 done")));
    EXPECT_TRUE(mdview::previewBlocks(QString()).isEmpty());
}

class MarkdownPreviewPaneTest : public ::testing::Test {
protected:
    void TearDown() override { AppTheme::apply(false); }
    mdview::MarkdownPreviewPane pane;
    template <typename T> QList<T *> views() const {
        QList<T *> out;
        for (QWidget *w : pane.blockViews())
            if (auto *t = qobject_cast<T *>(w)) out << t;
        return out;
    }
    void waitImages() {
        const auto images = views<mdview::PreviewImage>();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (auto *i : images)
                if (!i->showsPicture() && !i->showsPlaceholder()) return false;
            return true;
        }, 20000));
    }
};

TEST_F(MarkdownPreviewPaneTest, CodeBoxColoursFollowTheTheme) {
    const struct {
        bool dark;
        QColor box;
    } themes[] = {{true, QColor(0x23241F)}, {false, QColor(0xF6F8FA)}};
    for (const auto &t : themes) {
        AppTheme::apply(t.dark);
        pane.resize(600, 400);
        pane.setMarkdown("```js\nconst a = 'x';\n```");
        pane.show();
        QCoreApplication::processEvents();
        const auto blocks = views<mdview::PreviewCodeBlock>();
        ASSERT_EQ(blocks.size(), 1);
        ASSERT_TRUE(blocks.first()->boxColour());
        EXPECT_EQ(*blocks.first()->boxColour(), t.box);
        // Read from the rendered pane: the inner box's corner area shows the colour.
        QTextBrowser *code = blocks.first()->codeView();
        const QImage shot = code->grab().toImage();
        EXPECT_EQ(QColor(shot.pixel(shot.width() - 4, shot.height() / 2)).name(), t.box.name()) << (t.dark ? "dark" : "light");
    }
}

// Rich runs are as high as their text at the width they get, also after the pane narrows and
// after a rebuild of a pane already on screen (whose new views must all show).
TEST_F(MarkdownPreviewPaneTest, RunsFitTheirTextAtEveryWidth) {
    QString text;
    for (int i = 0; i < 40; ++i) text += QStringLiteral("Paragraph %1 with enough words to wrap once the pane is narrow enough.\n\n```\ncode %1\n```\n\n").arg(i);
    pane.resize(900, 500);
    pane.show();
    pane.setMarkdown(text);
    auto fits = [&](const char *when, int views = 80) {
        QCoreApplication::processEvents();
        const QList<QWidget *> shown = pane.blockViews();
        ASSERT_EQ(shown.size(), views) << when;
        for (QWidget *w : shown) {
            ASSERT_TRUE(w->isVisible()) << when;
            auto *run = qobject_cast<QTextBrowser *>(w);
            if (!run) continue;
            run->document()->setTextWidth(run->viewport()->width());
            EXPECT_EQ(run->height(), int(std::ceil(run->document()->size().height()))) << when;
        }
    };
    fits("first build");
    const int wide = pane.blockViews().first()->height();
    pane.resize(260, 500);
    fits("narrowed");
    EXPECT_GT(pane.blockViews().first()->height(), wide);
    pane.verticalScrollBar()->setValue(300);
    pane.setMarkdown(text + "Tail.");
    fits("rebuilt while shown", 81);
    EXPECT_EQ(pane.verticalScrollBar()->value(), 300); // the reader stays where they were
}

// A long document makes only the views near what is shown; scrolling makes the ones reached,
// and a view made above the shown part does not move the text being read.
TEST_F(MarkdownPreviewPaneTest, ALongDocumentMakesTheViewsItShows) {
    QString text;
    for (int i = 0; i < 600; ++i)
        text += QStringLiteral("Paragraph %1 with some words.\n\n```js\nconst v = %1;\n```\n\n").arg(i);
    pane.resize(640, 600);
    pane.show();
    pane.setMarkdown(text);
    QCoreApplication::processEvents();
    const int total = int(mdview::previewBlocks(text).size());
    ASSERT_GT(total, mdview::MarkdownPreviewPane::kEagerBlocks);
    EXPECT_GT(pane.builtViews(), 0);
    EXPECT_LT(pane.builtViews(), total / 4);
    QWidget *at = pane.content()->childAt(60, 40);
    while (at && !qobject_cast<QTextBrowser *>(at)) at = at->parentWidget();
    auto *first = qobject_cast<QTextBrowser *>(at);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->toPlainText().startsWith("Paragraph 0")) << first->toPlainText().toStdString();

    // The view at the top of what is shown keeps its place while the views above it are made.
    QScrollBar *bar = pane.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    QWidget *read = pane.content()->childAt(60, bar->value() + 20);
    ASSERT_NE(read, nullptr);
    const int before = read->mapTo(pane.viewport(), QPoint(0, 0)).y();
    const int built = pane.builtViews();
    bar->setValue(bar->value() - 2 * pane.viewport()->height());
    QCoreApplication::processEvents();
    EXPECT_GT(pane.builtViews(), built);
    bar->setValue(bar->value() + 2 * pane.viewport()->height());
    QCoreApplication::processEvents();
    EXPECT_NEAR(read->mapTo(pane.viewport(), QPoint(0, 0)).y(), before, 2);

    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    bar->setValue(bar->maximum()); // the end moves as the last views replace their estimates
    QCoreApplication::processEvents();
    const QList<QWidget *> all = pane.blockViews();
    ASSERT_EQ(all.size(), total);
    auto *last = qobject_cast<mdview::PreviewCodeBlock *>(all.last());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->element().content, "const v = 599;");
    EXPECT_TRUE(pane.viewport()->rect().intersects(QRect(last->mapTo(pane.viewport(), QPoint(0, 0)), last->size())));
}

TEST_F(MarkdownPreviewPaneTest, AnEmptyDocumentIsAnEmptyPaddedPane) {
    pane.setMarkdown(QString());
    EXPECT_TRUE(pane.blockViews().isEmpty());
    const QMargins m = pane.content()->layout()->contentsMargins();
    EXPECT_EQ(m, QMargins(28, 22, 28, 48));
}

// `python3 -m http.server` on a free loopback port, over a folder with a picture.
class MdHttpFolder {
public:
    MdHttpFolder() {
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.save(m_dir.filePath("pic.png"));
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        m_server.setWorkingDirectory(m_dir.path());
        m_server.start("python3", {"-m", "http.server", QString::number(m_port), "--bind", "127.0.0.1"});
        m_server.waitForStarted(10000);
        (void)QTest::qWaitFor([this] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            return s.waitForConnected(200);
        }, 10000);
    }
    ~MdHttpFolder() {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
    QString url(const QString &name) const { return QString("http://127.0.0.1:%1/%2").arg(m_port).arg(name); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    quint16 m_port = 0;
};

TEST_F(MarkdownPreviewPaneTest, ImagesLoadOrShowTheirPlaceholder) {
    MdHttpFolder http;
    QTemporaryDir local;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(local.filePath("my pic.png")));
    const struct {
        const char *name;
        QString markdown;
        bool picture;
        QString placeholder;
    } cases[] = {
        {"web picture", "![a](" + http.url("pic.png") + ")", true, ""},
        {"web 404 with a title", "![a](" + http.url("missing.png") + " \"Company logo\")", false, "Company logo"},
        {"web 404 without a title", "![a](" + http.url("missing.png") + ")", false, "Gambar tidak tersedia"},
        {"absolute existing path", "![a](" + http.file("pic.png") + ")", true, ""},
        {"missing path", "![a](/no/such/pic.png)", false, "Gambar tidak tersedia"},
        {"file address decoded", "![a](file://" + QString(local.filePath("my%20pic.png")) + ")", true, ""},
        {"relative %20 looked up as written", "![a](my%20pic.png)", false, "Gambar tidak tersedia"},
    };
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(local.path());
    for (const auto &c : cases) {
        pane.setMarkdown(c.markdown);
        waitImages();
        const auto images = views<mdview::PreviewImage>();
        ASSERT_EQ(images.size(), 1) << c.name;
        EXPECT_EQ(images.first()->showsPicture(), c.picture) << c.name;
        if (!c.picture) {
            EXPECT_EQ(images.first()->placeholderText(), c.placeholder) << c.name;
        }
    }
    QDir::setCurrent(cwd);
}

} // namespace markdown_preview_test
