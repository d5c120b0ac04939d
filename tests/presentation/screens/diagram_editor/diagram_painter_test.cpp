// The diagram painter drawn into images under the offscreen platform: fill, stroke and opacity,
// the handles of one and of several selected shapes, the entity table, the grid, labels cut to
// their line limit, technology icons in both themes, connectors with their dashes, caps,
// labels and handles, and the clip that skips only what it may.
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <gtest/gtest.h>
#include <cmath>
#include <memory>
#include <numbers>

#include "core/theme/app_theme.h"
#include "presentation/screens/diagram_editor/diagram_painter.h"
#include "presentation/screens/diagram_editor/diagram_tech_icons.h"
#include "diagram_fixture.h"

namespace diagram_painter_test {

namespace {

using diagram::DiagramPainter;
using diagram::Edge;
using diagram::Node;
using diagram::Shape;
using diagram_fixture::node;
using Inputs = DiagramPainter::Inputs;

constexpr QRgb kIndigo = 0xFF6366F1;

// Inputs over these nodes and connectors, with the lookup the editor would hand over.
Inputs diagramOf(QList<Node> nodes, QList<Edge> edges = {}) {
    auto held = std::make_shared<QList<Node>>(nodes);
    Inputs in;
    in.nodes = std::move(nodes);
    in.edges = std::move(edges);
    in.nodeById = [held](const QString &id) -> const Node * {
        for (const Node &n : *held)
            if (n.id == id) return &n;
        return nullptr;
    };
    return in;
}

// On a transparent image, antialiasing off so that colours are exact.
QImage paintOf(const Inputs &in, QSize size = {300, 200}, bool antialias = false, std::optional<QRect> clip = {}) {
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setRenderHint(QPainter::TextAntialiasing, antialias);
    if (clip) p.setClipRect(*clip);
    DiagramPainter(in).paint(p, QSizeF(size));
    return img;
}

Node shape(Shape s, const QString &id, double x, double y, double w, double h, const QString &label = {}) {
    Node n = node(id, x, y, w, h);
    n.shape = s;
    n.label = label;
    return n;
}

// The pixels of exactly this colour within a rectangle.
int count(const QImage &img, const QRect &area, QRgb color) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.rect().contains(x, y) && img.pixel(x, y) == color) ++n;
    return n;
}
int inked(const QImage &img, const QRect &area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.rect().contains(x, y) && qAlpha(img.pixel(x, y)) > 0) ++n;
    return n;
}

// Same colour within rounding (the image keeps colours unpremultiplied, the painter blends
// premultiplied).
bool sameRgb(QRgb a, QRgb b) {
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 && qAbs(qBlue(a) - qBlue(b)) <= 2;
}
// Coverage of a run of pixels, in pixels.
double coverage(const QImage &img, const QRect &run) {
    double sum = 0;
    for (int y = run.top(); y <= run.bottom(); ++y)
        for (int x = run.left(); x <= run.right(); ++x) sum += qAlpha(img.pixel(x, y)) / 255.0;
    return sum;
}

} // namespace

// Opacity scales the fill and the outline but not the label; the outline's colour and width
// follow the selection and connect mode.
TEST(DiagramPainter, FillStrokeAndOpacity) {
    const struct {
        const char *name;
        double opacity, strokeWidth;
        bool selected, source;
        double fillAlpha;
        QRgb outline;           // colour of the outline, 0 for none
        double outsideCoverage; // the outline's half outside the box: width / 2 x its alpha
    } cases[] = {
        {"opaque", 1, 1.4, false, false, 1, 0xFF334155, 0.7},
        {"half opacity halves fill and outline", 0.5, 1.4, false, false, 0.5, 0xFF334155, 0.35},
        {"opacity above 1 is 1", 3, 1.4, false, false, 1, 0xFF334155, 0.7},
        {"width 0: no outline", 1, 0, false, false, 1, 0, 0},
        {"width 0 selected: indigo 2.5", 1, 0, true, false, 1, kIndigo, 1.25},
        {"width 4 selected stays 4", 1, 4, true, false, 1, kIndigo, 2},
        {"connect source: amber over indigo", 1, 1.4, true, true, 1, 0xFFF59E0B, 1.25},
    };
    for (const auto &c : cases) {
        Node n = shape(Shape::rectangle, "a", 20, 20, 160, 80, QStringLiteral("Label"));
        n.opacity = c.opacity;
        n.strokeWidth = c.strokeWidth;
        Inputs in = diagramOf({n});
        if (c.selected) in.selectedNodes = {"a", "other"}; // two selected: no handles in the way
        if (c.source) in.connectSource = QStringLiteral("a");
        const QImage img = paintOf(in, {300, 200}, true);
        EXPECT_NEAR(qAlpha(img.pixel(30, 90)) / 255.0, c.fillAlpha, 0.01) << c.name;
        EXPECT_TRUE(sameRgb(img.pixel(30, 90), 0xFF3B82F6)) << c.name;
        EXPECT_NEAR(coverage(img, QRect(12, 60, 8, 1)), c.outsideCoverage, 0.05) << c.name;
        if (c.outline) {
            EXPECT_TRUE(sameRgb(img.pixel(19, 60), c.outline)) << c.name;
        }
        EXPECT_GT(count(img, QRect(40, 45, 120, 30), 0xFFFFFFFF), 0) << c.name << ": the label stays fully opaque white";
    }
}

// Resize handles belong to the only selected shape; side handles to it and to the hovered one.
TEST(DiagramPainter, HandlesOfOneAndOfSeveralSelectedShapes) {
    const Node a = shape(Shape::rectangle, "a", 30, 40, 80, 50);
    const Node b = shape(Shape::rectangle, "b", 180, 40, 80, 50);
    const auto resizeHandle = [](const QImage &img, const Node &n) { return img.pixel(int(n.pos.x()) - 2, int(n.pos.y()) - 2) == 0xFFFFFFFF; };
    const auto sideHandle = [](const QImage &img, const Node &n) {
        return img.pixel(int(n.center().x()), int(n.pos.y()) - 14) == 0xFFFFFFFF &&
               img.pixel(int(n.center().x()) + 4, int(n.pos.y()) - 14) == kIndigo;
    };

    Inputs one = diagramOf({a, b});
    one.selectedNodes = {"a"};
    QImage img = paintOf(one);
    EXPECT_TRUE(resizeHandle(img, a));
    EXPECT_TRUE(sideHandle(img, a));
    EXPECT_FALSE(resizeHandle(img, b));
    EXPECT_FALSE(sideHandle(img, b));

    Inputs both = diagramOf({a, b});
    both.selectedNodes = {"a", "b"};
    both.hoverNode = QStringLiteral("b");
    img = paintOf(both);
    EXPECT_EQ(img.pixel(30, 65), kIndigo) << "both selected outlines are indigo";
    EXPECT_EQ(img.pixel(180, 65), kIndigo);
    EXPECT_FALSE(resizeHandle(img, a));
    EXPECT_FALSE(resizeHandle(img, b));
    EXPECT_FALSE(sideHandle(img, a));
    EXPECT_TRUE(sideHandle(img, b)) << "the hovered one still shows side handles";
}

// An empty text shape is invisible until selected; an unknown icon keeps label and outline.
TEST(DiagramPainter, ShapesWithoutABox) {
    const Node text = shape(Shape::text, "t", 40, 40, 120, 60);
    EXPECT_EQ(inked(paintOf(diagramOf({text})), QRect(0, 0, 300, 200)), 0);
    Inputs selected = diagramOf({text});
    selected.selectedNodes = {"t", "x"};
    const QImage img = paintOf(selected);
    EXPECT_EQ(img.pixel(40, 70), kIndigo);
    EXPECT_EQ(inked(img, QRect(45, 45, 110, 50)), 0) << "the selection outline alone";

    Node unknown = shape(Shape::techIcon, "i", 40, 40, 74, 90, QStringLiteral("Thing"));
    unknown.icon = QStringLiteral("cobol");
    Inputs in = diagramOf({unknown});
    in.selectedNodes = {"i", "x"};
    const QImage icon = paintOf(in);
    EXPECT_EQ(inked(icon, QRect(45, 50, 64, 60)), 0) << "no glyph";
    EXPECT_GT(count(icon, QRect(20, 110, 114, 20), 0xFF0F172A), 0) << "the label below";
    EXPECT_EQ(icon.pixel(77, 40), kIndigo) << "the selection outline";
}

// Title, a primary-key row with its amber badge and, 17 units lower, a foreign-key row with
// its cyan badge; the empty line takes no room and rows stop above B - 6.
TEST(DiagramPainter, EntityTable) {
    const Node table = shape(Shape::erTable, "t", 20, 10, 180, 120, QStringLiteral("Users\nid PK\n\nemail FK"));
    const QImage img = paintOf(diagramOf({table}));
    constexpr QRgb amber = 0xFFFBBF24, cyan = 0xFF67E8F9;
    const QRect badges(176, 0, 24, 200);
    const QRect firstRow(176, 41, 24, 15), secondRow(176, 58, 24, 15), thirdRow(176, 75, 24, 40);
    EXPECT_GT(count(img, firstRow, amber), 0);
    EXPECT_EQ(count(img, firstRow, cyan), 0);
    EXPECT_GT(count(img, secondRow, cyan), 0);
    EXPECT_EQ(count(img, thirdRow, cyan), 0) << "the empty line took no room";
    EXPECT_EQ(count(img, badges, amber), count(img, firstRow, amber));
    EXPECT_GT(count(img, QRect(20, 10, 180, 26), 0xFFFFFFFF), 0) << "the title";
    EXPECT_EQ(img.pixel(100, 36), 0xFF334155) << "the line under the title at T + 26";
    EXPECT_GT(count(img, QRect(28, 41, 140, 15), 0xFFFFFFFF), 0) << "the id row";
    EXPECT_GT(count(img, QRect(28, 58, 140, 15), 0xFFFFFFFF), 0) << "the email row";
    EXPECT_EQ(count(img, QRect(150, 41, 26, 32), 0xFFFFFFFF), 0) << "the key words are not in the row text";

    // Rows that do not fit above B - 6 are not drawn.
    const Node small = shape(Shape::erTable, "s", 20, 10, 180, 50, QStringLiteral("T\nid PK\nemail FK"));
    const QImage cut = paintOf(diagramOf({small}));
    EXPECT_GT(count(cut, firstRow, amber), 0);
    EXPECT_EQ(count(cut, QRect(176, 41, 24, 40), cyan), 0) << "y = T + 48 is not above B - 6";
}

TEST(DiagramPainter, Grid) {
    const struct {
        const char *name;
        double size;
        int style;
        QPoint onGrid, offGrid;
        double dot; // coverage of one dot: pi r^2 at alpha 0.9
    } cases[] = {
        {"dots of 40: radius 1.6", 40, 1, {80, 80}, {60, 60}, 3.14159 * 1.6 * 1.6 * 0.9},
        {"dots of 36: radius 1.1", 36, 1, {72, 72}, {54, 54}, 3.14159 * 1.1 * 1.1 * 0.9},
        {"size 2 is drawn with a step of 4", 2, 1, {8, 8}, {6, 6}, 3.14159 * 1.1 * 1.1 * 0.9},
        {"lines of 24", 24, 0, {48, 13}, {36, 13}, 0},
    };
    for (const auto &c : cases) {
        Inputs in = diagramOf({});
        in.showGrid = true;
        in.gridSize = c.size;
        in.gridStyle = c.style;
        const QImage img = paintOf(in, {300, 200}, true);
        EXPECT_GT(qAlpha(img.pixel(c.onGrid)), 0) << c.name;
        EXPECT_EQ(qAlpha(img.pixel(c.offGrid)), 0) << c.name;
        if (c.style == 1) {
            // The dot is centred on the grid point, across four pixels.
            EXPECT_NEAR(coverage(img, QRect(c.onGrid - QPoint(2, 2), QSize(4, 4))), c.dot, c.dot * 0.15)
                << c.name;
        } else {
            // Black at 0x1A, one unit wide, split over the two pixels it straddles.
            EXPECT_NEAR(coverage(img, QRect(c.onGrid.x() - 2, c.onGrid.y(), 4, 1)), 0x1A / 255.0, 0.01) << c.name;
        }
    }
    Inputs big = diagramOf({});
    big.showGrid = true;
    big.gridSize = 40;
    big.gridStyle = 1;
    EXPECT_EQ(qAlpha(paintOf(big, {300, 200}, true).pixel(80, 80)), 230) << "alpha 0.9 where the dot covers the pixel";
    Inputs off = diagramOf({});
    off.gridSize = 24;
    EXPECT_EQ(inked(paintOf(off), QRect(0, 0, 300, 200)), 0) << "no grid unless asked";
}

// Labels wrap within their maximum width and stop after (line count + 2) lines with "…".
TEST(DiagramPainter, LabelsWrapAndCut) {
    const QString word = QStringLiteral("word ");
    const struct {
        const char *name;
        QString text;
        double maxWidth;
        int lines;
        bool cut;
    } cases[] = {
        {"short", QStringLiteral("Start"), 88, 1, false},
        {"long in one line: three lines", word.repeated(60), 88, 3, true},
        {"two lines: four at most", word.repeated(30) + QLatin1Char('\n') + word.repeated(30), 88, 4, true},
        {"a long word breaks anywhere", QStringLiteral("x").repeated(20), 88, 2, false},
    };
    const QFont font = DiagramPainter::_labelFont(13, true, false);
    for (const auto &c : cases) {
        const diagram::TextBlock block(c.text, font, c.maxWidth, DiagramPainter::_maxLines(c.text));
        EXPECT_EQ(block.lineCount(), c.lines) << c.name;
        EXPECT_EQ(block.cut(), c.cut) << c.name;
        for (int i = 0; i < block.lineCount(); ++i) EXPECT_LE(block.lineWidth(i), c.maxWidth) << c.name << " line " << i;
        EXPECT_EQ(block.lineText(block.lineCount() - 1).endsWith(QChar(0x2026)), c.cut) << c.name;
    }

    // A node's label gets w - 12: a box 100 wide keeps its ink within 6 of each side.
    const Node n = shape(Shape::rectangle, "a", 50, 20, 100, 160, word.repeated(80));
    const QImage img = paintOf(diagramOf({n}));
    EXPECT_EQ(count(img, QRect(51, 21, 4, 158), 0xFFFFFFFF), 0);
    EXPECT_EQ(count(img, QRect(145, 21, 4, 158), 0xFFFFFFFF), 0);
    EXPECT_GT(count(img, QRect(56, 21, 88, 158), 0xFFFFFFFF), 0);
}

// Where a label sits, how wide it may run and its automatic colour; four shapes draw none.
TEST(DiagramPainter, LabelPlacesAndColours) {
    const struct {
        Shape shape;
        QPointF anchor;
        double maxWidth;
        QRgb light, dark;
    } cases[] = {
        {Shape::actor, {150, 144}, 140, 0xFF0F172A, 0xFFE2E8F0},
        {Shape::interfaceLollipop, {150, 144}, 140, 0xFF0F172A, 0xFFE2E8F0},
        {Shape::techIcon, {150, 144}, 140, 0xFF0F172A, 0xFFE2E8F0},
        {Shape::text, {150, 100}, 88, 0xFF0F172A, 0xFFE2E8F0},
        {Shape::umlClass, {150, 67}, 88, 0xFFFFFFFF, 0xFFFFFFFF},
        {Shape::umlPackage, {150, 67}, 88, 0xFFFFFFFF, 0xFFFFFFFF},
        {Shape::lifeline, {150, 67}, 88, 0xFFFFFFFF, 0xFFFFFFFF},
        {Shape::umlState, {150, 67}, 88, 0xFFFFFFFF, 0xFFFFFFFF},
        {Shape::diamond, {150, 100}, 88, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    for (const auto &c : cases) {
        const Node n = shape(c.shape, "a", 100, 50, 100, 100, QStringLiteral("x"));
        const auto [anchor, maxWidth] = DiagramPainter::_labelPlace(n);
        EXPECT_EQ(anchor, c.anchor) << int(c.shape);
        EXPECT_EQ(maxWidth, c.maxWidth) << int(c.shape);
        for (const bool dark : {false, true}) {
            Inputs in = diagramOf({n});
            in.dark = dark;
            EXPECT_EQ(DiagramPainter(in)._labelColor(n).rgba(), dark ? c.dark : c.light) << int(c.shape);
        }
    }
    Node own = shape(Shape::text, "a", 0, 0, 100, 100, QStringLiteral("x"));
    own.fontColor = 0xFF123456;
    EXPECT_EQ(DiagramPainter(diagramOf({own}))._labelColor(own).rgba(), 0xFF123456u) << "a set colour wins";

    for (const Shape silent : {Shape::startState, Shape::endState, Shape::image, Shape::erTable}) {
        Node n = shape(silent, "a", 50, 40, 200, 120, QStringLiteral("\nWWWWW WWWWW"));
        n.fontColor = 0xFFFF00FF;
        EXPECT_EQ(count(paintOf(diagramOf({n})), QRect(0, 0, 300, 200), 0xFFFF00FF), 0) << int(silent);
    }
    Node spoken = shape(Shape::rectangle, "a", 50, 40, 200, 120, QStringLiteral("WWWWW"));
    spoken.fontColor = 0xFFFF00FF;
    EXPECT_GT(count(paintOf(diagramOf({spoken})), QRect(0, 0, 300, 200), 0xFFFF00FF), 0);
}

// Every code point of the table is in the built-in faces and draws ink; in dark mode the dark
// brand colours turn white.
TEST(DiagramPainter, TechIcons) {
    ASSERT_FALSE(AppTheme::brandIconFamily().isEmpty());
    ASSERT_FALSE(AppTheme::solidIconFamily().isEmpty());
    QFont solid(AppTheme::solidIconFamily());
    solid.setWeight(QFont::Black);
    const QRawFont brands = QRawFont::fromFont(QFont(AppTheme::brandIconFamily()));
    const QRawFont solids = QRawFont::fromFont(solid);
    ASSERT_EQ(diagram::_techIcons().size(), 27);
    for (const diagram::TechIcon &icon : diagram::_techIcons()) {
        EXPECT_TRUE((icon.solid ? solids : brands).supportsCharacter(uint(icon.glyph))) << icon.key.toStdString();
        QImage img(60, 60, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        DiagramPainter::_glyph(p, icon, QPointF(30, 30), Qt::black, 40);
        p.end();
        EXPECT_GT(inked(img, img.rect()), 100) << icon.key.toStdString();
        EXPECT_EQ(inked(img, QRect(0, 0, 60, 4)) + inked(img, QRect(0, 56, 60, 4)), 0) << icon.key.toStdString() << " is centred";
    }

    const struct {
        const char *key;
        bool whiteWhenDark;
    } cases[] = {{"apple", true}, {"python", true}, {"github", true}, {"docker", false}, {"react", false}, {"js", false}};
    for (const auto &c : cases)
        for (const bool dark : {false, true}) {
            const diagram::TechIcon *icon = diagram::techIcon(QLatin1String(c.key));
            ASSERT_NE(icon, nullptr);
            Node n = shape(Shape::techIcon, "i", 20, 20, 74, 90);
            n.icon = QLatin1String(c.key);
            n.color = 0xFF000000; // the node's own colour is not used
            Inputs in = diagramOf({n});
            in.dark = dark;
            const QImage img = paintOf(in, {120, 130});
            const QRgb want = dark && c.whiteWhenDark ? 0xFFFFFFFF : icon->color;
            EXPECT_GT(count(img, img.rect(), want), 50) << c.key << (dark ? " dark" : " light");
            const QRgb unwanted = want == icon->color ? 0xFFFFFFFF : icon->color;
            EXPECT_EQ(count(img, img.rect(), unwanted), 0) << c.key << (dark ? " dark" : " light");
        }
}

TEST(DiagramPainter, DashesAsData) {
    const struct {
        double length;
        QList<std::pair<double, double>> dashes;
    } cases[] = {
        {20, {{0, 7}, {11, 18}}},
        {12, {{0, 7}, {11, 12}}},
        {7, {{0, 7}}},
        {0, {}},
    };
    for (const auto &c : cases) {
        // Along a diagonal, measured from the start.
        const QPointF from(10, 10), dir(0.6, 0.8);
        const QList<QLineF> got = DiagramPainter::_dashSegments(from, from + dir * c.length);
        ASSERT_EQ(got.size(), c.dashes.size()) << c.length;
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(QLineF(from, got[i].p1()).length(), c.dashes[i].first, 1e-9);
            EXPECT_NEAR(QLineF(from, got[i].p2()).length(), c.dashes[i].second, 1e-9);
        }
    }
}

TEST(DiagramPainter, CapGeometry) {
    using diagram::cap::arrow;
    const QPointF P(100, 100);
    const double k = 11 * std::cos(0.42), s = 11 * std::sin(0.42);
    const struct {
        int kind;
        double angle;
        QList<QPointF> filled;
        QList<QLineF> strokes;
        std::optional<QPointF> circle;
    } cases[] = {
        {diagram::cap::arrow, 0, {P, {100 - k, 100 + s}, {100 - k, 100 - s}}, {}, {}},
        {diagram::cap::arrow, std::numbers::pi / 2, {P, {100 - s, 100 - k}, {100 + s, 100 - k}}, {}, {}},
        {diagram::cap::openArrow, 0, {}, {{P, {100 - k, 100 + s}}, {P, {100 - k, 100 - s}}}, {}},
        {diagram::cap::openArrow, std::numbers::pi / 2, {}, {{P, {100 - s, 100 - k}}, {P, {100 + s, 100 - k}}}, {}},
        {diagram::cap::diamond, 0, {P, {91.2, 105.5}, {82.4, 100}, {91.2, 94.5}}, {}, {}},
        {diagram::cap::diamond, std::numbers::pi / 2, {P, {94.5, 91.2}, {100, 82.4}, {105.5, 91.2}}, {}, {}},
        {diagram::cap::circle, 0, {}, {}, QPointF(93.95, 100)},
        {diagram::cap::circle, std::numbers::pi / 2, {}, {}, QPointF(100, 93.95)},
        {diagram::cap::crowsFoot, 0, {}, {{{89, 100}, P}, {{89, 100}, {100, 106.05}}, {{89, 100}, {100, 93.95}}}, {}},
        {diagram::cap::crowsFoot, std::numbers::pi / 2, {}, {{{100, 89}, P}, {{100, 89}, {93.95, 100}}, {{100, 89}, {106.05, 100}}}, {}},
        {diagram::cap::erOne, 0, {}, {{{90.1, 105.5}, {90.1, 94.5}}}, {}},
        {diagram::cap::erOne, std::numbers::pi / 2, {}, {{{94.5, 90.1}, {105.5, 90.1}}}, {}},
        {diagram::cap::none, 0, {}, {}, {}},
        {7, 0, {}, {}, {}},
        {-1, 0, {}, {}, {}},
    };
    const auto same = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9; };
    for (const auto &c : cases) {
        const auto g = DiagramPainter::_capGeometry(P, c.kind, c.angle);
        const std::string name = std::to_string(c.kind) + " at " + std::to_string(c.angle);
        ASSERT_EQ(g.filled.size(), c.filled.size()) << name;
        for (qsizetype i = 0; i < g.filled.size(); ++i) EXPECT_TRUE(same(g.filled[i], c.filled[i])) << name << " point " << i;
        ASSERT_EQ(g.strokes.size(), c.strokes.size()) << name;
        for (qsizetype i = 0; i < g.strokes.size(); ++i)
            EXPECT_TRUE(same(g.strokes[i].p1(), c.strokes[i].p1()) && same(g.strokes[i].p2(), c.strokes[i].p2())) << name << " line " << i;
        ASSERT_EQ(g.circleCentre.has_value(), c.circle.has_value()) << name;
        if (c.circle) {
            EXPECT_TRUE(same(*g.circleCentre, *c.circle)) << name;
            EXPECT_EQ(g.circleRadius, 5.5);
        }
    }
}

TEST(DiagramPainter, LabelAnchorAndSegmentPills) {
    using Route = DiagramPainter::Route;
    const struct {
        Route route;
        QPointF anchor;
    } anchors[] = {
        {{{0, 0}, {100, 0}}, {50, 0}},
        {{{0, 0}, {0, 40}, {100, 40}}, {50, 40}},
        {{{0, 0}, {0, 40}, {100, 40}, {100, 80}}, {50, 40}},
        {{{0, 0}, {20, 0}, {20, 60}, {80, 60}, {100, 60}}, {50, 60}},
    };
    for (const auto &c : anchors) EXPECT_EQ(DiagramPainter::_labelAnchor(c.route), c.anchor);

    // (0, 30) is merged away; the 5-unit step gets no pill.
    const QList<QRectF> pills = DiagramPainter::_segmentPills({{0, 0}, {0, 30}, {0, 60}, {5, 60}, {5, 100}, {100, 100}});
    ASSERT_EQ(pills.size(), 3);
    EXPECT_EQ(pills[0], QRectF(-8, 26.5, 16, 7)) << "a vertical run gets a pill lying across it";
    EXPECT_EQ(pills[1], QRectF(-3, 76.5, 16, 7));
    EXPECT_EQ(pills[2], QRectF(49, 92, 7, 16));
    EXPECT_TRUE(DiagramPainter::_segmentPills({{0, 0}, {9.9, 0}}).isEmpty());
}

// A straight connector from (110, 100) to (190, 100) between two boxes.
TEST(DiagramPainter, Connectors) {
    const Node a = shape(Shape::rectangle, "a", 10, 70, 100, 60);
    const Node b = shape(Shape::rectangle, "b", 190, 70, 100, 60);
    const auto edgeImage = [&](diagram::EdgeStyle style, bool selected, bool antialias = false) {
        style.orthogonal = false;
        Inputs in = diagramOf({a, b}, {Edge("e", "a", "b", style)});
        in.nodes.clear(); // the connector alone
        if (selected) in.selectedEdge = QStringLiteral("e");
        return paintOf(in, {300, 200}, antialias);
    };
    constexpr QRgb line = 0xFF475569;
    // Coverage across a run of pixels, in pixels.

    // Default caps: a filled arrow at the target, nothing at the source.
    QImage img = edgeImage({}, false);
    EXPECT_EQ(img.pixel(184, 101), line) << "arrow barb";
    EXPECT_EQ(qAlpha(img.pixel(116, 102)), 0) << "no start cap";
    EXPECT_EQ(img.pixel(150, 100), line);

    // The line's width across it, and the one-bar cap's stroke at x = 190 - 9.9 along a row
    // off the line.
    const struct {
        double width;
        bool selected;
        double drawn;
        QRgb color;
    } widths[] = {{1, true, 2.5, kIndigo}, {4, true, 4, kIndigo}, {1, false, 1, line}, {1.6, false, 1.6, line}};
    for (const auto &w : widths) {
        img = edgeImage({.endCap = diagram::cap::erOne, .width = w.width}, w.selected, true);
        // Away from the selection's middle and end handles.
        EXPECT_NEAR(coverage(img, QRect(130, 90, 1, 20)), w.drawn, 0.1) << w.width << (w.selected ? " selected" : "");
        EXPECT_TRUE(sameRgb(img.pixel(130, 100), w.color));
        EXPECT_NEAR(coverage(img, QRect(170, 104, 13, 1)), 1.8, 0.1) << "the cap's stroke at width " << w.width;
    }

    // Dashed: gaps 7 to 11 from each route point; curved with two points is still dashed.
    for (const bool curved : {false, true}) {
        img = edgeImage({.dashed = true, .endCap = diagram::cap::none, .curved = curved}, false);
        EXPECT_EQ(img.pixel(113, 100), line);
        EXPECT_EQ(qAlpha(img.pixel(119, 100)), 0) << "gap, curved " << curved;
        EXPECT_EQ(img.pixel(123, 100), line);
    }
    // Curved with three points: one solid curve, dashed or not.
    img = edgeImage({.points = {{150, 30}}, .dashed = true, .curved = true}, false);
    const QPainterPath curve = diagram::Routing::_smoothPath(diagram::Routing::_routePolyline(
        Edge("e", "a", "b", {.points = {{150, 30}}, .orthogonal = false, .curved = true}), a, b));
    int gaps = 0;
    for (double t = 0.02; t < 0.9; t += 0.01) {
        const QPointF at = curve.pointAtPercent(t);
        if (inked(img, QRect(int(at.x()) - 1, int(at.y()) - 1, 3, 3)) == 0) ++gaps;
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_EQ(qAlpha(img.pixel(150, 32)), 0) << "a curve, not the straight segments through the bend";

    // A label on its background, in the middle of the only segment.
    img = edgeImage({.label = QStringLiteral("uses")}, false);
    EXPECT_EQ(count(img, QRect(140, 90, 20, 20), line), 0) << "the background hides the line";
    EXPECT_GT(count(img, QRect(140, 90, 20, 20), 0xFFF8FAFC), 0);
    EXPECT_GT(count(img, QRect(130, 90, 40, 20), 0xFF334155), 0) << "the text";

    // Selected straight connector: end handles and a midpoint circle.
    img = edgeImage({}, true);
    EXPECT_EQ(img.pixel(110 + 3, 100 - 5), kIndigo) << "end handle ring";
    EXPECT_EQ(img.pixel(150, 100), 0xFFF8FAFC) << "midpoint handle";

    // A connector whose target is missing draws nothing at all.
    Inputs missing = diagramOf({a}, {Edge("e", "a", "zz", {.label = QStringLiteral("x"), .orthogonal = false})});
    missing.selectedEdge = QStringLiteral("e");
    missing.nodes.clear();
    EXPECT_EQ(inked(paintOf(missing), QRect(0, 0, 300, 200)), 0);
}

// Painting under a clip gives the clip's pixels of a full paint, for shapes, labels and
// connectors lying partly inside.
TEST(DiagramPainter, ClipSkipsOnlyWhatLiesOutside) {
    QList<Node> nodes;
    QList<Edge> edges;
    for (int i = 0; i < 12; ++i) {
        Node n = shape(Shape(i * 3 % diagram::kShapeCount), QStringLiteral("n%1").arg(i), 20 + (i % 4) * 110, 20 + (i / 4) * 110,
                       80, 60, QStringLiteral("Node %1 with a longer label").arg(i));
        if (n.shape == Shape::techIcon) n.icon = QStringLiteral("go");
        if (i == 5) n.label.clear(); // the selected one: its handles reach beyond the box
        nodes << n;
        if (i) edges << Edge(QStringLiteral("e%1").arg(i), QStringLiteral("n%1").arg(i - 1), QStringLiteral("n%1").arg(i),
                             {.label = QStringLiteral("link"), .dashed = i % 2 == 0, .startCap = i % 7, .orthogonal = i % 3 != 0});
    }
    Inputs in = diagramOf(nodes, edges);
    in.showGrid = true;
    in.selectedNodes = {"n5"};
    in.selectedEdge = QStringLiteral("e6");
    const QImage full = paintOf(in, {480, 360}, true);
    // The last one holds only the outer corner of a resize handle of the selected shape.
    for (const QRect clip : {QRect(100, 100, 60, 60), QRect(0, 0, 30, 360), QRect(300, 200, 180, 160), QRect(215, 75, 10, 10),
                             QRect(125, 125, 4, 4)}) {
        const QImage part = paintOf(in, {480, 360}, true, clip);
        int differ = 0;
        for (int y = clip.top(); y <= clip.bottom(); ++y)
            for (int x = clip.left(); x <= clip.right(); ++x)
                // The rasteriser may round a clipped span's edge one step apart.
                if (!sameRgb(full.pixel(x, y), part.pixel(x, y)) || qAbs(qAlpha(full.pixel(x, y)) - qAlpha(part.pixel(x, y))) > 2) {
                    if (!differ) ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << full.pixel(x, y) << " vs " << part.pixel(x, y);
                    ++differ;
                }
        EXPECT_EQ(differ, 0) << clip.x() << "," << clip.y();
    }
}

} // namespace diagram_painter_test
