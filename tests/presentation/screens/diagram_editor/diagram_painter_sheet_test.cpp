// A sheet of everything the painter draws, for looking at (WF_SCREENSHOT=/tmp/x.png): the 46
// shapes plain and selected, one shape with its handles and one hovered, every cap, the 27
// technology icons, both grid styles, the overlays and a minimap, light and dark.
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "presentation/screens/diagram_editor/diagram_painter.h"
#include "presentation/screens/diagram_editor/minimap_painter.h"
#include "diagram_fixture.h"
#include "support/screenshot_folder.h"

namespace diagram_painter_sheet_test {

namespace {

using diagram::DiagramPainter;
using diagram::Edge;
using diagram::Node;
using diagram::Shape;

const char *const kNames[] = {"rectangle", "rounded", "ellipse", "diamond", "text", "parallelogram", "actor", "cylinder",
                              "cloud", "document", "hexagon", "triangle", "process", "terminator", "note", "card",
                              "step", "manualInput", "star", "callout", "cube", "pentagon", "octagon", "cross",
                              "internalStorage", "arrowRight", "umlPackage", "umlClass", "delay", "merge", "orGate",
                              "summingJunction", "offPageConnector", "component", "lifeline", "erTable", "startState",
                              "endState", "umlState", "interfaceLollipop", "bpmnEvent", "bpmnGateway", "server",
                              "firewall", "techIcon", "image"};

class Sheet : public QWidget {
public:
    explicit Sheet(bool dark) : m_dark(dark) {
        const QList<QRgb> fills = {0xFF3B82F6, 0xFF10B981, 0xFFF59E0B, 0xFFEF4444, 0xFF8B5CF6, 0xFF64748B};
        for (int copy = 0; copy < 2; ++copy)
            for (int i = 0; i < diagram::kShapeCount; ++i) {
                const int cell = copy * diagram::kShapeCount + i;
                Node n = diagram_fixture::node(QStringLiteral("s%1").arg(cell), 30 + (cell % 12) * 102, 24 + (cell / 12) * 76, 80, 52);
                n.shape = Shape(i);
                n.label = QLatin1String(kNames[i]);
                n.color = fills[i % fills.size()];
                n.fontSize = 10;
                if (n.shape == Shape::erTable) n.label = QStringLiteral("Users\nid PK\nemail FK");
                if (n.shape == Shape::techIcon) n.icon = QStringLiteral("docker");
                if (n.shape == Shape::image && copy == 1) {
                    QImage pic(40, 20, QImage::Format_ARGB32);
                    pic.fill(QColor(0xFF22C55E));
                    m_images.insert(n.id, {pic, QStringLiteral("x")});
                }
                if (copy == 1) m_selected.insert(n.id);
                m_nodes << n;
            }
        // One shape alone selected (its handles) and one hovered, on the right.
        m_only = node("only", 1010, 636, 100, 60, Shape::rounded, "only selected");
        m_nodes << m_only << node("hover", 1150, 636, 100, 60, Shape::ellipse, "hovered");
        // A pair of boxes for every cap kind, the caps at both ends.
        for (int kind = 0; kind <= 6; ++kind) {
            const QString a = QStringLiteral("ca%1").arg(kind), b = QStringLiteral("cb%1").arg(kind);
            m_nodes << node(a, 30 + kind * 140, 640, 36, 26, Shape::rectangle, "") << node(b, 126 + kind * 140, 640, 36, 26, Shape::rectangle, "");
            m_edges << Edge(QStringLiteral("c%1").arg(kind), a, b,
                            {.label = kind == 3 ? QStringLiteral("label") : QString(), .dashed = kind % 2 == 1, .startCap = kind,
                             .endCap = kind, .orthogonal = false});
        }
        m_nodes << node("oa", 30, 700, 60, 30, Shape::rectangle, "") << node("ob", 260, 740, 60, 30, Shape::rectangle, "")
                << node("cu", 380, 700, 60, 30, Shape::rectangle, "") << node("cv", 600, 760, 60, 30, Shape::rectangle, "");
        m_edges << Edge("ortho", "oa", "ob", {.label = QStringLiteral("orthogonal")})
                << Edge("curve", "cu", "cv", {.points = {{520, 690}}, .dashed = true, .orthogonal = false, .curved = true});
        // The icons in one row.
        int i = 0;
        for (const diagram::TechIcon &icon : diagram::_techIcons()) {
            Node n = node(QStringLiteral("ic%1").arg(i), 30 + i * 39, 800, 36, 44, Shape::techIcon, "");
            n.icon = icon.key;
            n.color = icon.color;
            m_nodes << n;
            ++i;
        }
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.fillRect(rect(), QColor::fromRgba(m_dark ? 0xFF0F172A : 0xFFF8FAFC));
        const QColor gridColor = m_dark ? QColor::fromRgba(0x21FFFFFF) : QColor::fromRgba(0x1A000000);
        for (const int style : {0, 1}) {
            DiagramPainter::Inputs grid;
            grid.showGrid = true;
            grid.gridStyle = style;
            grid.gridSize = style ? 40 : 24;
            grid.gridColor = gridColor;
            p.save();
            p.setClipRect(style ? QRect(width() / 2, 0, width() / 2, height()) : QRect(0, 0, width() / 2, height()));
            DiagramPainter(grid).paint(p, size());
            p.restore();
        }
        const QList<Node> nodes = m_nodes;
        DiagramPainter::Inputs in;
        in.nodes = nodes;
        in.edges = m_edges;
        in.nodeById = [nodes](const QString &id) -> const Node * {
            for (const Node &n : nodes)
                if (n.id == id) return &n;
            return nullptr;
        };
        in.selectedNodes = m_selected;
        in.selectedEdge = QStringLiteral("ortho");
        in.connectSource = QStringLiteral("s0");
        in.hoverNode = QStringLiteral("hover");
        in.linkFrom = QStringLiteral("hover");
        in.linkTo = QPointF(1200, 780);
        in.marquee = QRectF(700, 700, 120, 70);
        in.previewA = QPointF(860, 720);
        in.previewB = QPointF(960, 770);
        in.guides = {{true, 1130}};
        in.dark = m_dark;
        in.images = m_images;
        // The only selected shape must be alone in the selection to show resize handles, so
        // it gets a second painter.
        DiagramPainter(in).paint(p, size());
        DiagramPainter::Inputs only = in;
        only.nodes = {m_only};
        only.edges = {};
        only.selectedNodes = {m_only.id};
        only.connectSource.reset();
        only.hoverNode.reset();
        only.linkFrom.reset();
        only.marquee.reset();
        only.previewA.reset();
        only.guides = {};
        DiagramPainter(only).paint(p, size());

        const AppTheme::ColorScheme scheme = m_dark ? AppTheme::darkColors() : AppTheme::lightColors();
        p.translate(width() - 168 - 12, height() - 116 - 12);
        QColor panel = scheme.surfaceContainerHighest;
        panel.setAlphaF(0.94f);
        p.setPen(Qt::NoPen);
        p.setBrush(panel);
        p.drawRoundedRect(QRectF(0, 0, 168, 116), 8, 8);
        diagram::MinimapPainter(nodes, QPointF(-200, -100), 1.5, QSizeF(800, 500), QColor::fromRgba(0xFF6366F1), scheme.outlineVariant)
            .paint(p, QSizeF(168, 116));
    }

private:
    static Node node(const QString &id, double x, double y, double w, double h, Shape s, const char *label) {
        Node n = diagram_fixture::node(id, x, y, w, h);
        n.shape = s;
        n.label = QLatin1String(label);
        return n;
    }

    bool m_dark;
    Node m_only;
    QList<Node> m_nodes;
    QList<Edge> m_edges;
    QSet<QString> m_selected;
    DiagramPainter::Pictures m_images;
};

} // namespace

TEST(DiagramPainterSheet, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        Sheet sheet(dark);
        sheet.resize(1280, 860);
        sheet.show();
        shotfolder::save(sheet, dark ? QStringLiteral("dark") : QStringLiteral("light"));
    }
    AppTheme::apply(false);
}

} // namespace diagram_painter_sheet_test
