// The PNG and PDF picture: its size, what it leaves out, the cap on huge pages, and the PDF
// page as poppler reads it (pdfinfo, pdfimages, pdftoppm).
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "presentation/screens/diagram_editor/diagram_image_export.h"
#include "diagram_exchange_tools.h"
#include "diagram_fixture.h"

namespace diagram_image_export_test {

namespace {

using diagram_exchange_tools::runTool;
using diagram_exchange_tools::writeTemp;
using diagram_fixture::Editor;
using diagram_fixture::node;

// Rows and columns of the page render that hold dark ink.
QRect inkOf(const QImage &page) {
    QRect r;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 60) r |= QRect(x, y, 1, 1);
    return r;
}

QImage renderedPage(const QByteArray &pdf, const QTemporaryDir &dir) {
    const QString in = writeTemp(dir, "d.pdf", pdf);
    const auto run = runTool("pdftoppm", {"-r", "72", "-png", "-singlefile", in, dir.filePath("page")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QImage(dir.filePath("page.png"));
}

} // namespace

TEST(DiagramImageExport, PictureSizeAndNothingToDraw) {
    Editor e;
    EXPECT_FALSE(diagram::_renderFullImage(*e.state));
    e->doc.nodes = {node("a", 100, 100, 140, 70)};
    const auto png = diagram::_renderFullImage(*e.state);
    ASSERT_TRUE(png);
    const QImage image = QImage::fromData(*png, "PNG");
    EXPECT_EQ(image.size(), QSize(550, 375));
    EXPECT_EQ(image.pixel(2, 2), 0xFFFFFFFF); // white without a background
}

TEST(DiagramImageExport, EditingMarksAndGridNeverShow) {
    Editor e;
    e->doc.nodes = {node("a", 0, 0), node("b", 300, 40)};
    e->doc.edges = {diagram::Edge("e", "a", "b")};
    const QImage plain = *diagram::renderFullImage(*e.state);
    e->selectedIds = {"a", "b"};
    e->primaryId = "a";
    e->selectedEdgeId = "e";
    e->connectMode = true;
    e->connectSourceId = "b";
    e->guides = {{true, 50}};
    e->doc.grid = true;
    EXPECT_EQ(*diagram::renderFullImage(*e.state), plain);
}

TEST(DiagramImageExport, HugePagesAreCapped) {
    for (const QSizeF page : {QSizeF(200080, 100), QSizeF(9000, 9000), QSizeF(200, 150)}) {
        const double s = diagram::exportScale(page);
        const double w = std::ceil(page.width() * s), h = std::ceil(page.height() * s);
        EXPECT_LE(w, diagram::kExportMaxSide);
        EXPECT_LE(h, diagram::kExportMaxSide);
        EXPECT_LE(w * h, diagram::kExportMaxPixels);
        // Lowered no further than the caps need.
        const double ideal = std::min({2.5, 16384 / page.width(), 16384 / page.height(), std::sqrt(64e6 / (page.width() * page.height()))});
        EXPECT_GT(s, 0.99 * ideal);
    }
    EXPECT_EQ(diagram::exportScale(QSizeF(200, 150)), 2.5);
    Editor e;
    e->doc.nodes = {node("a", -100000, 0), node("b", 100000, 0)};
    const auto image = diagram::renderFullImage(*e.state);
    ASSERT_TRUE(image);
    EXPECT_LE(image->width(), diagram::kExportMaxSide);
}

TEST(DiagramImageExport, PdfPageAsPopplerReadsIt) {
    struct Case {
        const char *name;
        QSizeF box;
        QRectF expected; // points on the page
    };
    const QList<Case> cases = {
        // 220 × 150 units: fitted by the width, centred vertically.
        {"wide", {140, 70}, QRectF(20, 20 + (555.28 - 801.89 * 150 / 220) / 2, 801.89, 801.89 * 150 / 220)},
        // 180 × 1080 units: fitted by the height, centred horizontally.
        {"tall", {100, 1000}, QRectF(20 + (801.89 - 555.28 * 180 / 1080) / 2, 20, 555.28 * 180 / 1080, 555.28)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e->doc.bg = 0xFF000000; // the picture shows as ink on the white page
        e->doc.nodes = {node("a", 100, 100, c.box.width(), c.box.height())};
        const QImage image = *diagram::renderFullImage(*e.state);
        const QByteArray pdf = diagram::pdfWithImage(image);
        QTemporaryDir dir;
        const QString path = writeTemp(dir, "d.pdf", pdf);
        const auto info = runTool("pdfinfo", {path});
        const QString infoText = QString::fromUtf8(info.out);
        EXPECT_TRUE(QRegularExpression("Pages:\\s+1\\n").match(infoText).hasMatch()) << info.out.toStdString();
        // The writer keeps the A4 media box in whole points.
        const QRegularExpressionMatch size = QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(infoText);
        ASSERT_TRUE(size.hasMatch()) << info.out.toStdString();
        EXPECT_NEAR(size.captured(1).toDouble(), 841.89, 0.5);
        EXPECT_NEAR(size.captured(2).toDouble(), 595.28, 0.5);
        const auto images = runTool("pdfimages", {"-list", path});
        const QStringList lines = QString::fromUtf8(images.out).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3) << images.out.toStdString(); // two header lines, one image
        const QStringList cols = lines[2].simplified().split(' ');
        EXPECT_EQ(cols.value(3).toInt(), image.width());
        EXPECT_EQ(cols.value(4).toInt(), image.height());
        const QRect ink = inkOf(renderedPage(pdf, dir));
        EXPECT_NEAR(ink.top(), c.expected.top(), 1.5);
        EXPECT_NEAR(ink.height(), c.expected.height(), 2);
        EXPECT_NEAR(ink.left(), c.expected.left(), 1.5);
        EXPECT_NEAR(ink.width(), c.expected.width(), 2);
    }
}

} // namespace diagram_image_export_test
