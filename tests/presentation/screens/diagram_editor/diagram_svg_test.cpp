// The SVG writer: the page and its numbers, node outlines and labels, connectors with caps and
// dashes, and real readers (xmllint, rsvg-convert, QSvgRenderer) on what it writes.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "presentation/screens/diagram_editor/diagram_svg.h"
#include "diagram_exchange_tools.h"
#include "diagram_fixture.h"

namespace diagram_svg_test {

namespace {

using diagram::Edge;
using diagram::Node;
using diagram::Shape;
using diagram_fixture::node;

Node box(const QString &id, Shape s, double x, double y, double w = 140, double h = 70) {
    Node n = node(id, x, y, w, h);
    n.shape = s;
    return n;
}

const auto hexOf = [](qint64 c) { return diagram::svgHex(c); };

// Every reader opens it and draws something.
void expectReadable(const QString &svg, const char *what) {
    diagram_exchange_tools::expectWellFormed(svg.toUtf8(), what);
    QSvgRenderer renderer(svg.toUtf8());
    EXPECT_TRUE(renderer.isValid()) << what;
    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    renderer.render(&p);
    p.end();
    bool ink = false;
    for (int y = 0; y < image.height() && !ink; ++y)
        for (int x = 0; x < image.width() && !ink; ++x) ink = qAlpha(image.pixel(x, y)) != 0;
    EXPECT_TRUE(ink) << what;
    QTemporaryDir dir;
    const QString in = diagram_exchange_tools::writeTemp(dir, "d.svg", svg.toUtf8());
    const auto run = diagram_exchange_tools::runTool("rsvg-convert", {"-o", dir.filePath("d.png"), in});
    EXPECT_EQ(run.exitCode, 0) << what << ": " << run.err.toStdString();
    EXPECT_FALSE(QImage(dir.filePath("d.png")).isNull()) << what;
}

} // namespace

TEST(DiagramSvg, Numbers) {
    const QList<std::pair<double, const char *>> rows = {{12.3456, "12.35"}, {12.0, "12"}, {-0.004, "0"}, {0.35, "0.35"},
                                                         {-3, "-3"},         {12.5, "12.5"}, {0.125, "0.13"}, {-0.125, "-0.13"}};
    for (const auto &[v, want] : rows) EXPECT_EQ(diagram::_n(v), want) << v;
    EXPECT_EQ(diagram::svgOffset(-40), "-40.0");
    EXPECT_EQ(diagram::svgOffset(-0.0), "-0.0");
    EXPECT_EQ(diagram::svgOffset(-60.25), "-60.25");
    EXPECT_EQ(diagram::svgHex(0x80ABCDEF), "#abcdef");
}

TEST(DiagramSvg, OneRectangleGolden) {
    diagram::Document d;
    Node n = box("a", Shape::rectangle, 100, 100);
    n.label = "Hi";
    d.nodes = {n};
    const QString svg = diagram::_toSvg(d);
    EXPECT_EQ(svg, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"220\" height=\"150\" viewBox=\"0 0 220 150\">\n"
                                  "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n"
                                  "<g transform=\"translate(-60.0,-60.0)\" font-family=\"-apple-system, Segoe UI, Roboto, sans-serif\">\n"
                                  "<rect x=\"100\" y=\"100\" width=\"140\" height=\"70\" rx=\"0\" fill=\"#3b82f6\" fill-opacity=\"1\" "
                                  "stroke=\"#334155\" stroke-width=\"1.4\"/>\n"
                                  "<text x=\"170\" y=\"139.55\" text-anchor=\"middle\" font-size=\"13\" fill=\"#FFFFFF\" "
                                  "font-weight=\"600\">Hi</text>\n"
                                  "</g></svg>\n"));
    expectReadable(svg, "one rectangle");
    d.nodes[0].pos = {-40, -40};
    EXPECT_TRUE(diagram::_toSvg(d).contains("translate(80.0,80.0)"));
    d.nodes[0].pos = {40, 40};
    EXPECT_TRUE(diagram::_toSvg(d).contains("translate(-0.0,-0.0)"));
}

TEST(DiagramSvg, NodeAttributesAndLabels) {
    Node n = box("a", Shape::rectangle, 0, 0);
    n.opacity = 1.5;
    n.strokeWidth = 0;
    n.label = "a<b\nline two";
    n.italic = true;
    n.bold = false;
    n.align = 0;
    n.fontSize = 12;
    const QString s = diagram::_svgNode(n, hexOf, false);
    EXPECT_TRUE(s.contains("fill-opacity=\"1\" stroke=\"none\" stroke-width=\"0\"/>")) << s.toStdString();
    // Two lines 1.25 × 12 apart, centred on the middle as a block, anchored at the left.
    EXPECT_TRUE(s.contains("<text x=\"8\" y=\"31.7\" text-anchor=\"start\" font-size=\"12\" fill=\"#FFFFFF\" font-weight=\"400\" "
                           "font-style=\"italic\">a&lt;b</text>\n"))
        << s.toStdString();
    EXPECT_TRUE(s.contains("y=\"46.7\"")) << s.toStdString();

    Node t = box("t", Shape::text, 0, 0);
    t.label = "note";
    const QString light = diagram::_svgNode(t, hexOf, false);
    EXPECT_FALSE(light.contains("<rect"));
    EXPECT_TRUE(light.contains("fill=\"#0F172A\""));
    EXPECT_TRUE(diagram::_svgNode(t, hexOf, true).contains("fill=\"#E2E8F0\""));
    t.fontColor = 0xFF102030;
    EXPECT_TRUE(diagram::_svgNode(t, hexOf, true).contains("fill=\"#102030\""));

    Node img = box("i", Shape::image, 0, 0);
    img.label = "ignored";
    EXPECT_EQ(diagram::_svgNode(img, hexOf, false), "");
    img.image = "iVBORw0KGgo=";
    EXPECT_EQ(diagram::_svgNode(img, hexOf, false),
              "<image x=\"0\" y=\"0\" width=\"140\" height=\"70\" href=\"data:image/png;base64,iVBORw0KGgo=\"/>\n");

    Node actor = box("p", Shape::actor, 0, 0, 40, 80);
    actor.label = "User";
    const QString a = diagram::_svgNode(actor, hexOf, false);
    EXPECT_TRUE(a.startsWith("<circle cx=\"20\" cy=\"10.4\" r=\"10.4\"")) << a.toStdString();
    EXPECT_TRUE(a.contains("stroke=\"#3b82f6\" stroke-width=\"2\"/>"));
    EXPECT_TRUE(a.contains("y=\"80.55\"")) << a.toStdString(); // bottom − 4 + 0.35 × 13

    const QString cyl = diagram::_svgNode(box("c", Shape::cylinder, 0, 0, 100, 50), hexOf, false);
    EXPECT_TRUE(cyl.startsWith("<path d=\"M0,8 A50,8 0 0 1 100,8 L100,42 A50,8 0 0 1 0,42 Z\" fill=")) << cyl.toStdString();
    EXPECT_TRUE(cyl.contains("<path d=\"M0,8 A50,8 0 0 0 100,8\" fill=\"none\" stroke=\"#334155\" stroke-width=\"1.4\"/>\n"));
    const QString end = diagram::_svgNode(box("e", Shape::endState, 0, 0, 40, 40), hexOf, false);
    EXPECT_EQ(end, "<circle cx=\"20\" cy=\"20\" r=\"20\" fill=\"none\" stroke=\"#3b82f6\" stroke-width=\"2\"/>\n"
                   "<circle cx=\"20\" cy=\"20\" r=\"10\" fill=\"#3b82f6\"/>\n");
    const QString dia = diagram::_svgNode(box("d", Shape::diamond, 0, 0, 100, 50), hexOf, false);
    EXPECT_TRUE(dia.startsWith("<polygon points=\"50,0 100,25 50,50 0,25\" fill=\"#3b82f6\"")) << dia.toStdString();
}

TEST(DiagramSvg, CapsConnectorsAndEveryShapeReads) {
    EXPECT_EQ(diagram::_svgCap({0, 0}, 0, "#000000", 0), "");
    EXPECT_EQ(diagram::_svgCap({100, 0}, 6, "#000000", 0), "<line x1=\"90.1\" y1=\"5.5\" x2=\"90.1\" y2=\"-5.5\" stroke=\"#000000\" stroke-width=\"1.8\"/>\n");
    EXPECT_EQ(diagram::_svgCap({100, 0}, 5, "#000000", 0),
              "<path d=\"M89,0 L100,0 M89,0 L100,6.05 M89,0 L100,-6.05\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1.8\"/>\n");
    EXPECT_TRUE(diagram::_svgCap({100, 0}, 9, "#000000", 0).startsWith("<polygon points=\"100,0 ")); // beyond 6: an arrow

    diagram::Document d;
    d.bg = 0xFF0F172A; // dark
    for (int i = 0; i < diagram::kShapeCount; ++i) {
        Node n = box(QStringLiteral("n%1").arg(i), Shape(i), (i % 8) * 180, (i / 8) * 120);
        n.label = QStringLiteral("L%1 & <\"x\">\x02").arg(i);
        if (n.shape == Shape::image) n.image = "iVBORw0KGgo=";
        d.nodes.append(n);
    }
    d.edges = {Edge("e1", "n0", "n1", {.label = "go", .dashed = true, .startCap = 6, .endCap = 5}),
               Edge("e2", "n2", "n10", {.curved = true}), Edge("e3", "n0", "missing")};
    const QString svg = diagram::_toSvg(d);
    EXPECT_TRUE(svg.contains("stroke=\"#94a3b8\" stroke-width=\"1.6\" stroke-dasharray=\"7,4\" stroke-linejoin=\"round\"/>\n"));
    EXPECT_TRUE(svg.contains("fill=\"#e2e8f0\" font-weight=\"600\">go</text>\n\n")); // the label's empty line
    EXPECT_TRUE(svg.contains("M")); // crow's foot path
    EXPECT_FALSE(svg.contains("\x02"));
    EXPECT_FALSE(svg.contains(" Q")); // a curved connector is written straight
    EXPECT_EQ(svg.count("<polyline"), 2);
    expectReadable(svg, "every shape");
}

} // namespace diagram_svg_test
