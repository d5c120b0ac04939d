#include "domain/services/notes/note_export_service.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "support/await.h"

namespace note_export_service_test {

NoteBlock blk(BlockType type, const QString &content = {}, std::optional<QString> data = std::nullopt) {
    NoteBlock b;
    b.id = newNoteId();
    b.type = type;
    b.content = content;
    b.data = std::move(data);
    return b;
}

Note page(const QString &title, QList<NoteBlock> blocks) {
    Note n;
    n.id = QStringLiteral("p");
    n.title = title;
    n.blocks = std::move(blocks);
    return n;
}

QString resolve(const QString &id) { return id == QLatin1String("known") ? QStringLiteral("Child") : QStringLiteral("Sub-page"); }

TEST(NoteExportMarkdownTest, BlocksBecomeTheirLines) {
    NoteBlock ticked = blk(BlockType::todo, "done");
    ticked.checked = true;
    NoteBlock code = blk(BlockType::code, "x = 1");
    code.language = "python";
    NoteBlock icon = blk(BlockType::callout, "mind");
    icon.calloutIcon = "⚠️";
    struct Case {
        const char *name;
        QList<NoteBlock> blocks;
        const char *body; // after "# T\n\n"
    };
    const Case cases[] = {
        {"headings and text", {blk(BlockType::h1, "A"), blk(BlockType::h2, "B"), blk(BlockType::h3, "C"), blk(BlockType::paragraph, "p *x*")},
         "# A\n\n## B\n\n### C\n\np *x*\n"},
        {"to-dos", {ticked, blk(BlockType::todo, "open")}, "- [x] done\n\n- [ ] open\n"},
        {"numbering restarts after another kind",
         {blk(BlockType::numbered, "a"), blk(BlockType::numbered, "b"), blk(BlockType::numbered, "c"), blk(BlockType::paragraph, "p"),
          blk(BlockType::numbered, "d"), blk(BlockType::numbered, "e")},
         "1. a\n\n2. b\n\n3. c\n\np\n\n1. d\n\n2. e\n"},
        {"code with and without language", {code, blk(BlockType::code, "y")}, "```python\nx = 1\n```\n\n```\ny\n```\n"},
        {"quote, divider, callouts", {blk(BlockType::quote, "q"), blk(BlockType::divider), blk(BlockType::callout, "c"), icon},
         "> q\n\n---\n\n> 💡 c\n\n> ⚠️ mind\n"},
        {"image and sub-pages", {blk(BlockType::image, "/a/b.png"), blk(BlockType::subpage, "known"), blk(BlockType::subpage, "gone")},
         "![image](/a/b.png)\n\n- 📄 Child\n\n- 📄 Sub-page\n"},
        {"toggles", {blk(BlockType::toggle, "T", "  \n "), blk(BlockType::toggle, "U", "one\ntwo\n")}, "▸ **T**\n\n▸ **U**\n  one\n  two\n"},
        {"new table", {blk(BlockType::table)}, "|   |   |\n| --- | --- |\n|   |   |\n"},
        {"unequal rows take the first row's width", {blk(BlockType::table, "", R"({"rows":[["h1","h2"],["a"],["b","c","d"]]})")},
         "| h1 | h2 |\n| --- | --- |\n| a |   |\n| b | c |\n"},
        {"toc and math", {blk(BlockType::toc), blk(BlockType::math, "e = mc^2")}, "**Table of contents**\n\n$$\ne = mc^2\n$$\n"},
        {"columns skip blank ones", {blk(BlockType::columns, "", R"({"cols":[" left\nmore","  "]})")}, " left\nmore\n"},
        {"bookmarks", {blk(BlockType::bookmark, "", "a.b/c"), blk(BlockType::bookmark, "", R"({"url":"u","title":""})")},
         "[a.b/c](a.b/c)\n\n[](u)\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NoteExportService::toMarkdown(page("T", c.blocks), resolve), QStringLiteral("# T\n\n") + QString::fromUtf8(c.body))
            << c.name;
    EXPECT_EQ(NoteExportService::toMarkdown(page("", {}), resolve), "# Untitled\n");
    EXPECT_EQ(NoteExportService::toMarkdown(page("", {blk(BlockType::paragraph, "")}), resolve), "# Untitled\n");
}

TEST(NoteExportMarkdownTest, FileNames) {
    struct Case {
        const char *title, *markdown, *pdf;
    };
    const Case cases[] = {
        {"", "note.md", "note.pdf"},
        {"Meeting: Q3 plan / review", "Meeting_Q3_plan_review.md", "Meeting_Q3_plan_review.pdf"},
        {"🚀🔥", ".md", "note.pdf"},
        {"?!", ".md", "note.pdf"},
        {"  a_b-c  d ", "a_b-c_d.md", "a_b-c_d.pdf"},
        {"Café", "Caf.md", "Caf.pdf"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NoteExportService::markdownFileName(QString::fromUtf8(c.title)), c.markdown) << c.title;
        EXPECT_EQ(NoteExportService::pdfFileName(QString::fromUtf8(c.title)), c.pdf) << c.title;
    }
}

TEST(NoteExportMarkdownTest, SaveWritesUtf8OverTheFileAndReportsFileErrors) {
    QTemporaryDir dir;
    const QString path = dir.filePath("p.md");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer text that must not survive");
    old.close();
    testawait::await(NoteExportService::saveMarkdown(page("Ünïcode", {blk(BlockType::paragraph, "日本")}), path, resolve));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QString::fromUtf8("# Ünïcode\n\n日本\n"));

    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QFuture<void> failed = NoteExportService::saveMarkdown(page("x", {}), dir.filePath("file/inside.md"), resolve);
    async::waitFor(failed, 5000);
    EXPECT_TRUE(async::errorOf(failed));
}

// --- Markdown, read back with cmark-gfm ----------------------------------------------------------

// The blocks cmark-gfm reads from a text: "heading", "row" per table row with its cells'
// texts joined by "¦", "code" with the code block's text.
QStringList cmarkBlocks(const QString &markdown) {
    QProcess p;
    p.start("cmark-gfm", {"-e", "table", "-t", "xml"});
    if (!p.waitForStarted(10000)) return {"<cmark-gfm did not start>"};
    p.write(markdown.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {"<cmark-gfm failed>"};
    QXmlStreamReader xml(p.readAllStandardOutput());
    QStringList out, cells;
    QString cell;
    int depthInCell = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        const QString name = xml.name().toString();
        if (xml.isStartElement()) {
            if (name == "heading" || name == "paragraph") {
                if (!depthInCell) out << name;
            } else if (name == "code_block") {
                out << "code:" + xml.readElementText();
            } else if (name == "table_cell") {
                depthInCell = 1;
                cell.clear();
            } else if (depthInCell && (name == "text" || name == "code")) {
                cell += xml.readElementText();
            }
        } else if (xml.isEndElement()) {
            if (name == "table_cell") {
                depthInCell = 0;
                cells << cell;
            } else if (name == "table_header" || name == "table_row") {
                out << "row:" + cells.join(QChar(0xA6));
                cells.clear();
            }
        }
    }
    return out;
}

// The exports parse as what was typed: a "|" stays in its cell, a line break in a cell does not
// end the row, and a code block holding back-tick runs keeps every line of its code.
TEST(NoteExportMarkdownTest, CmarkReadsTheExportAsItWasTyped) {
    NoteBlock fenced = blk(BlockType::code, "before\n```\nafter\n````x");
    fenced.language = "md";
    const struct {
        const char *name;
        QList<NoteBlock> blocks;
        QStringList expected;
    } cases[] = {
        {"pipes and breaks in cells",
         {blk(BlockType::table, "", R"({"rows":[["a|b","c"],["x\ny","|"]]})")},
         {"heading", QString::fromUtf8("row:a|b¦c"), QString::fromUtf8("row:x y¦|")}},
        {"a fence inside code", {fenced, blk(BlockType::paragraph, "tail")}, {"heading", "code:before\n```\nafter\n````x\n", "paragraph"}},
        {"inline back-ticks", {blk(BlockType::code, "a `b` c")}, {"heading", "code:a `b` c\n"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cmarkBlocks(NoteExportService::toMarkdown(page("T", c.blocks), resolve)), c.expected) << c.name;
}

// --- PDF, read back with poppler's tools ---------------------------------------------------------

QString run(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return QStringLiteral("<failed: ") + program + ">";
    return QString::fromUtf8(p.readAllStandardOutput());
}

class NoteExportPdfTest : public ::testing::Test {
protected:
    QString write(const Note &note, const NoteExportService::TitleResolver &resolver = resolve) {
        const QByteArray bytes = NoteExportService::pdfBytes(note, resolver);
        const QString path = dir.filePath(QString::number(++count) + ".pdf");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString text(const QString &path) { return run("pdftotext", {"-layout", path, "-"}); }
    int pages(const QString &path) {
        const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {path}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    QTemporaryDir dir;
    int count = 0;
};

// Copying or searching the PDF gives the characters typed, not look-alikes that share a glyph
// in the font (日 is also the Kangxi radical ⽇).
TEST_F(NoteExportPdfTest, TextExtractsAsTheCharactersTyped) {
    const QString typed = QString::fromUtf8("日本語の文 月 火 水 木 金 土 人");
    const QString extracted = text(write(page("T", {blk(BlockType::paragraph, typed)})));
    EXPECT_TRUE(extracted.contains(typed)) << extracted.toStdString();
    for (const QChar c : extracted) EXPECT_FALSE(c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) << "radical U+" << std::hex << int(c.unicode());
}

TEST_F(NoteExportPdfTest, PagesAreA4AndLongBoxesFlowOntoMorePages) {
    QStringList lines;
    for (int i = 1; i <= 300; ++i) lines << QStringLiteral("line %1 of the code").arg(i);
    const QString path = write(page("Long", {blk(BlockType::code, lines.join('\n')), blk(BlockType::paragraph, "after")}));
    const QString info = run("pdfinfo", {path});
    EXPECT_TRUE(info.contains("595.28 x 841.89 pts")) << info.toStdString();
    EXPECT_GE(pages(path), 4);
    const QString t = text(path);
    EXPECT_TRUE(t.contains("line 1 of the code") && t.contains("line 300 of the code"));
    EXPECT_LT(t.indexOf("line 300 of the code"), t.indexOf("after"));
}

TEST_F(NoteExportPdfTest, TheElementTableInPageOrder) {
    QTemporaryDir images;
    const QString gone = images.filePath("removed.png");
    NoteBlock ticked = blk(BlockType::todo, "shipped");
    ticked.checked = true;
    const QString path = write(page("", {blk(BlockType::numbered, "alpha"), blk(BlockType::numbered, "beta"), blk(BlockType::paragraph, "mid"),
                                         blk(BlockType::numbered, "gamma"), blk(BlockType::table), blk(BlockType::subpage, "trashed"),
                                         blk(BlockType::image, gone), ticked, blk(BlockType::toc),
                                         blk(BlockType::bookmark, "", R"({"url":"u","title":"Site"})"),
                                         blk(BlockType::columns, "", R"({"cols":["only column"]})"), blk(BlockType::math, "x^2")}),
                               [](const QString &) { return QStringLiteral("Sub-page"); });
    const QString t = text(path);
    // Qt 6.4 maps no text to the drawn signs beyond the first plane (📄 🖼 🔖): they are drawn
    // from Symbola, which the font list shows, but read back as blanks.
    const QStringList wanted = {"Untitled", "1. alpha", "2. beta", "mid", "1. gamma", " Sub-page", " [image]", "☑ shipped",
                                "Table of contents", " Site", "only column", "x^2"};
    qsizetype at = 0;
    for (const QString &w : wanted) {
        const qsizetype found = t.indexOf(w, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << w.toStdString() << "\n" << t.toStdString();
        if (found >= 0) at = found + w.size();
    }
    EXPECT_TRUE(run("pdffonts", {path}).contains("Symbola"));
}

TEST_F(NoteExportPdfTest, TablesShowEveryRowWithTheFirstBold) {
    const QString path = write(page("T", {blk(BlockType::table, "", R"({"rows":[["Head A","Head B"],["cell 1","cell 2"],["cell 3"]]})")}));
    const QString t = text(path);
    const qsizetype head = t.indexOf("Head A"), c1 = t.indexOf("cell 1"), c3 = t.indexOf("cell 3");
    EXPECT_TRUE(head >= 0 && head < c1 && c1 < c3) << t.toStdString();
    EXPECT_TRUE(t.mid(head, t.indexOf('\n', head) - head).contains("Head B"));
    const QString fonts = run("pdffonts", {path});
    EXPECT_TRUE(fonts.contains("NimbusSans-Bold")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("NimbusSans-Regular")) << fonts.toStdString();
}

TEST_F(NoteExportPdfTest, ImagesThatExistAreDrawnAndCodeIsInCourier) {
    QTemporaryDir images;
    QImage img(400, 100, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(images.filePath("a.png")));
    const QString path = write(page("I", {blk(BlockType::image, images.filePath("a.png")), blk(BlockType::code, "mono")}));
    EXPECT_FALSE(text(path).contains("[image]"));
    EXPECT_TRUE(run("pdfimages", {"-list", path}).contains("image"));
    EXPECT_TRUE(run("pdffonts", {path}).contains("NimbusMonoPS"));
}

// A page as pdftoppm draws it, at 4 pixels a point.
QImage render(const QString &path, int page) {
    QProcess p;
    p.start("pdftoppm", {"-r", "288", "-png", "-f", QString::number(page), "-l", QString::number(page), path});
    if (!p.waitForFinished(20000) || p.exitCode() != 0) return {};
    return QImage::fromData(p.readAllStandardOutput(), "PNG");
}

TEST_F(NoteExportPdfTest, DividersAreThinRulesAcrossTheWidthClearOfTheirNeighbours) {
    // After text and before a box, after a box and before text, between two boxes.
    const QString path = write(page("R", {blk(BlockType::paragraph, "text"), blk(BlockType::divider), blk(BlockType::callout, "note"),
                                          blk(BlockType::divider), blk(BlockType::paragraph, "more"), blk(BlockType::quote, "q"),
                                          blk(BlockType::divider), blk(BlockType::code, "x")}));
    const QImage img = render(path, 1);
    ASSERT_FALSE(img.isNull());
    constexpr int px = 4;
    // The text width of A4 inside 36-point margins (the image is a fraction of a point wider).
    const int left = 36 * px, right = int((595.28 - 36) * px) - 1;
    auto near = [](QRgb c, int r, int g, int b) { return std::abs(qRed(c) - r) <= 2 && std::abs(qGreen(c) - g) <= 2 && std::abs(qBlue(c) - b) <= 2; };
    // The rule's colour from one edge of the text width to the other.
    auto ruleRow = [&](int y) {
        for (int x : {left + 1, img.width() / 2, right - 1})
            if (!near(img.pixel(x, y), 0xE0, 0xE0, 0xE0)) return false;
        return true;
    };
    auto blankRow = [&](int y) {
        for (int x = left; x <= right; ++x)
            if (qRed(img.pixel(x, y)) < 0xF8 || qGreen(img.pixel(x, y)) < 0xF8) return false;
        return true;
    };
    // Rows of blank page from `y` on, stepping by `step`; the rule's blended edge row is skipped.
    auto clear = [&](int y, int step) {
        int n = 0;
        for (y += step; y >= 0 && y < img.height() && blankRow(y); y += step) ++n;
        return n;
    };
    int rules = 0;
    for (int y = 0; y < img.height(); ++y) {
        if (!ruleRow(y)) continue;
        const int top = y;
        while (y < img.height() && ruleRow(y)) ++y;
        ++rules;
        SCOPED_TRACE(QStringLiteral("divider %1 at %2 pt").arg(rules).arg(top / px).toStdString());
        EXPECT_LE(y - top, 3 * px / 2) << "thicker than a thin rule";
        EXPECT_GE(clear(top - 1, -1), 3 * px) << "crowds what is above it";
        EXPECT_GE(clear(y, 1), 3 * px) << "crowds what is below it";
    }
    EXPECT_EQ(rules, 3);
}

TEST(NoteExportShareTest, TheShareGetsTheBytesAndTheNameAndItsFailurePassesThrough) {
    QByteArray got;
    QString name;
    testawait::await(NoteExportService::sharePdf(page("Plan: A", {}), resolve, [&](const QByteArray &b, const QString &n) {
        got = b;
        name = n;
        return async::ready();
    }));
    EXPECT_TRUE(got.startsWith("%PDF-"));
    EXPECT_EQ(name, "Plan_A.pdf");
    QFuture<void> f = NoteExportService::sharePdf(page("x", {}), resolve, [](const QByteArray &, const QString &) {
        return async::failed(QStringLiteral("disk full"));
    });
    async::waitFor(f, 5000);
    ASSERT_TRUE(async::errorOf(f));
}

} // namespace note_export_service_test
