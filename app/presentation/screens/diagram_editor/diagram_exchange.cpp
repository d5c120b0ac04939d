#include "presentation/screens/diagram_editor/diagram_exchange.h"

#include <QDebug>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "core/utils/app_exception.h"
#include "domain/services/security/stored_list.h"
#include "platform/preferences.h"
#include "presentation/screens/diagram_editor/diagram_commands.h"
#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"

namespace diagram {

namespace {

// A code point XML 1.0 can carry (tab, LF and CR among the controls).
bool exchangeXmlChar(char32_t c) {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    if (c >= 0xD800 && c <= 0xDFFF) return false;
    return c != 0xFFFE && c != 0xFFFF;
}

// The text without what XML cannot carry (unpaired surrogates included).
QString exchangeXmlSafe(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (exchangeXmlChar(c.unicode())) out += c;
    }
    return out;
}

QString exchangeHex6Upper(qint64 color) {
    return QStringLiteral("#") + QStringLiteral("%1").arg(quint32(color) & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

qint64 exchangeRound(double v) { return qint64(std::round(v)); }

QString exchangeAttr(const char *name, const QString &value) {
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

std::optional<double> exchangeNumber(const QStringView text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt; // a non-finite position would not save
    return v;
}

} // namespace

std::optional<QRectF> _contentBounds(const Document &doc) {
    if (doc.nodes.isEmpty()) return std::nullopt;
    QRectF r = doc.nodes.first().rect();
    for (const Node &n : doc.nodes) r = r.united(n.rect());
    for (const Edge &e : doc.edges)
        for (const QPointF &p : e.points) r = r.united(QRectF(p.x() - 1, p.y() - 1, 2, 2));
    return r;
}

QString _baseName(const QString &name) { return name == QLatin1String("Untitled") ? QStringLiteral("diagram") : name; }

// ---- Mermaid ----

std::optional<MermaidShape> mermaidShapeFor(Shape s) {
    switch (s) {
    case Shape::rounded: case Shape::umlState: return MermaidShape::rounded;
    case Shape::terminator: return MermaidShape::stadium;
    case Shape::ellipse: case Shape::cloud: case Shape::startState: case Shape::endState: case Shape::bpmnEvent:
        return MermaidShape::circle;
    case Shape::diamond: case Shape::bpmnGateway: return MermaidShape::diamond;
    case Shape::hexagon: return MermaidShape::hexagon;
    case Shape::cylinder: return MermaidShape::database;
    case Shape::process: case Shape::umlPackage: case Shape::component: return MermaidShape::subroutine;
    case Shape::parallelogram: return MermaidShape::parallelogram;
    case Shape::text: case Shape::techIcon: case Shape::image: return std::nullopt;
    default: return MermaidShape::rect;
    }
}

QString _toMermaid(const Document &doc) {
    const std::optional<QRectF> b = _contentBounds(doc);
    const bool horizontal = b && b->width() > 1.3 * b->height();
    QList<MermaidNode> nodes;
    QSet<QString> ids;
    for (const Node &n : doc.nodes) {
        const std::optional<MermaidShape> shape = mermaidShapeFor(n.shape);
        if (!shape) continue;
        nodes.append({n.id, n.label.isEmpty() ? n.id : n.label, *shape});
        ids.insert(n.id);
    }
    QList<MermaidEdge> edges;
    for (const Edge &e : doc.edges) {
        if (!ids.contains(e.from) || !ids.contains(e.to)) continue;
        const bool both = e.startCap != cap::none && e.endCap != cap::none;
        const bool open = e.startCap == cap::none && e.endCap == cap::none;
        edges.append({e.from, e.to, e.label, e.dashed, false, both, open});
    }
    return buildMermaid(nodes, edges, horizontal);
}

ImportedGraph mermaidToDiagram(const MermaidGraph &graph, const std::function<QString(const QString &)> &newId) {
    struct Row {
        Shape shape;
        qint64 fill;
    };
    const auto row = [](MermaidShape m) -> Row {
        switch (m) {
        case MermaidShape::rect: return {Shape::rectangle, 0xFF3B82F6};
        case MermaidShape::rounded: return {Shape::rounded, 0xFF3B82F6};
        case MermaidShape::stadium: return {Shape::terminator, 0xFF3B82F6};
        case MermaidShape::circle: return {Shape::ellipse, 0xFF8B5CF6};
        case MermaidShape::diamond: return {Shape::diamond, 0xFFF59E0B};
        case MermaidShape::hexagon: return {Shape::hexagon, 0xFF3B82F6};
        case MermaidShape::database: return {Shape::cylinder, 0xFF22C55E};
        case MermaidShape::subroutine: return {Shape::process, 0xFF3B82F6};
        case MermaidShape::parallelogram: return {Shape::parallelogram, 0xFF3B82F6};
        }
        return {Shape::rectangle, 0xFF3B82F6};
    };
    ImportedGraph out;
    QHash<QString, QString> map;
    for (const MermaidNode &m : graph.nodes) {
        Node n;
        const Row r = row(m.shape);
        n.id = newId(QStringLiteral("n"));
        n.shape = r.shape;
        n.size = defaultSize(r.shape);
        n.color = r.fill;
        n.label = m.label;
        map.insert(m.id, n.id);
        out.nodes.append(n);
    }
    for (const MermaidEdge &m : graph.edges) {
        const auto from = map.constFind(m.from);
        const auto to = map.constFind(m.to);
        if (from == map.constEnd() || to == map.constEnd()) continue;
        out.edges.append(Edge(newId(QStringLiteral("e")), *from, *to,
                              {.label = m.label, .dashed = m.dotted, .startCap = m.arrowAtStart ? cap::arrow : cap::none,
                               .endCap = m.open ? cap::none : cap::arrow, .orthogonal = true, .width = m.thick ? 3.0 : 1.6}));
    }
    return out;
}

void applyMermaidImport(DiagramEditorScreenState &state, const MermaidGraph &graph) {
    // Ids are taken against the diagram being replaced, and among themselves by the counter.
    ImportedGraph g = mermaidToDiagram(graph, [&state](const QString &prefix) { return state._newId(prefix); });
    state._pushUndo();
    state._mutate([&] {
        state.doc.nodes = std::move(g.nodes);
        state.doc.edges = std::move(g.edges);
        state.selectedIds.clear();
        state.primaryId.reset();
        state.selectedEdgeId.reset();
        state.doc.name = QStringLiteral("Mermaid");
    });
    state._autoLayout(graph.horizontal);
}

// ---- draw.io ----

QString _xmlEsc(const QString &text) {
    QString s = exchangeXmlSafe(text);
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    s.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
    // An XML reader turns a raw tab or CR in an attribute into a blank.
    s.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
    s.replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
    return s;
}

QString _drawioStyle(const Node &n) {
    const QString c = exchangeHex6Upper(n.color);
    const QString tail = QStringLiteral("whiteSpace=wrap;html=1;fontColor=#FFFFFF;strokeColor=#334155;fillColor=") + c + QLatin1Char(';');
    const auto t = [&](const char *lead) { return QLatin1String(lead) + tail; };
    switch (n.shape) {
    case Shape::rectangle: case Shape::server: case Shape::firewall: return t("rounded=0;");
    case Shape::rounded: return t("rounded=1;");
    case Shape::ellipse: case Shape::startState: case Shape::bpmnEvent: return t("ellipse;");
    case Shape::diamond: case Shape::bpmnGateway: return t("rhombus;");
    case Shape::text: return QStringLiteral("text;html=1;strokeColor=none;fillColor=none;align=center;verticalAlign=middle;");
    case Shape::parallelogram: return t("shape=parallelogram;perimeter=parallelogramPerimeter;");
    case Shape::actor:
        return QStringLiteral("shape=umlActor;verticalLabelPosition=bottom;verticalAlign=top;html=1;outlineConnect=0;fillColor=") + c +
               QStringLiteral(";strokeColor=") + c + QStringLiteral(";fontColor=#334155;");
    case Shape::cylinder: return t("shape=cylinder3;boundedLbl=1;backgroundOutline=1;");
    case Shape::cloud: return t("ellipse;shape=cloud;");
    case Shape::document: return t("shape=document;boundedLbl=1;");
    case Shape::hexagon: return t("shape=hexagon;perimeter=hexagonPerimeter2;");
    case Shape::triangle: return t("triangle;");
    case Shape::process: return t("shape=process;");
    case Shape::terminator: return t("shape=terminator;");
    case Shape::note: return t("shape=note;");
    case Shape::card: return t("shape=card;");
    case Shape::step: return t("shape=step;perimeter=stepPerimeter;");
    case Shape::manualInput: return t("shape=manualInput;");
    case Shape::star: return t("shape=mxgraph.basic.star;");
    case Shape::callout: return t("shape=callout;perimeter=calloutPerimeter;");
    case Shape::cube: return t("shape=cube;");
    case Shape::pentagon: return t("shape=mxgraph.basic.pentagon;");
    case Shape::octagon: return t("shape=mxgraph.basic.octagon;");
    case Shape::cross: return t("shape=cross;");
    case Shape::internalStorage: return t("shape=internalStorage;");
    case Shape::arrowRight: return t("shape=singleArrow;direction=east;");
    case Shape::umlPackage: return t("shape=folder;tabWidth=40;tabHeight=14;tabPosition=left;");
    case Shape::umlClass: return t("swimlane;startSize=23;");
    case Shape::delay: return t("shape=delay;");
    case Shape::merge: return t("triangle;direction=south;");
    case Shape::orGate: return t("shape=or;");
    case Shape::summingJunction: return t("shape=summing_function;");
    case Shape::offPageConnector: return t("shape=offPageConnector;");
    case Shape::component: return t("shape=component;align=center;");
    case Shape::lifeline: return t("shape=umlLifeline;perimeter=lifelinePerimeter;");
    case Shape::erTable:
        return QStringLiteral("rounded=0;whiteSpace=wrap;html=1;verticalAlign=top;align=left;spacingLeft=4;fillColor=") + c +
               QStringLiteral(";fontColor=#FFFFFF;strokeColor=#334155;");
    case Shape::endState: return t("shape=endState;");
    case Shape::umlState: return t("rounded=1;arcSize=30;");
    case Shape::interfaceLollipop: return t("shape=lollipop;direction=north;");
    case Shape::techIcon:
        return QStringLiteral("rounded=1;whiteSpace=wrap;html=1;fillColor=") + c + QStringLiteral(";fontColor=#FFFFFF;strokeColor=none;");
    case Shape::image:
        return QStringLiteral("shape=image;imageAspect=0;aspect=fixed;image=data:image/png,") + n.image.value_or(QString()) +
               QLatin1Char(';');
    }
    return t("rounded=0;");
}

QString drawioArrowName(int c) {
    switch (c) {
    case cap::none: return QStringLiteral("none");
    case cap::openArrow: return QStringLiteral("open");
    case cap::diamond: return QStringLiteral("diamondThin");
    case cap::circle: return QStringLiteral("oval");
    case cap::crowsFoot: return QStringLiteral("ERmany");
    case cap::erOne: return QStringLiteral("ERone");
    default: return QStringLiteral("classic");
    }
}

int _capFromArrow(const QString &name) {
    const QString n = name.toLower();
    if (n.contains(QLatin1String("ermany")) || n.contains(QLatin1String("crowfoot"))) return cap::crowsFoot;
    if (n.contains(QLatin1String("erone"))) return cap::erOne;
    if (n.contains(QLatin1String("oval"))) return cap::circle;
    if (n.contains(QLatin1String("diamond"))) return cap::diamond;
    if (n.contains(QLatin1String("open"))) return cap::openArrow;
    if (n == QLatin1String("none") || n.isEmpty()) return cap::none;
    return cap::arrow;
}

QString _drawioEdgeStyle(const Edge &e) {
    QString s;
    if (e.orthogonal) s += QStringLiteral("edgeStyle=orthogonalEdgeStyle;");
    s += QStringLiteral("rounded=0;html=1;");
    if (e.dashed) s += QStringLiteral("dashed=1;");
    s += QStringLiteral("startArrow=") + drawioArrowName(e.startCap) + QLatin1Char(';');
    s += QStringLiteral("endArrow=") + drawioArrowName(e.endCap) + QLatin1Char(';');
    return s;
}

Shape _shapeFromStyle(const QString &style) {
    const QString s = style.toLower();
    const auto has = [&](const char *t) { return s.contains(QLatin1String(t)); };
    if (has("umlactor") || has("shape=actor")) return Shape::actor;
    if (has("cylinder")) return Shape::cylinder;
    if (has("cloud")) return Shape::cloud;
    if (has("document")) return Shape::document;
    if (has("hexagon")) return Shape::hexagon;
    if (has("parallelogram")) return Shape::parallelogram;
    if (has("rhombus")) return Shape::diamond;
    if (has("shape=process")) return Shape::process;
    if (has("terminator")) return Shape::terminator;
    if (has("shape=note")) return Shape::note;
    if (has("shape=card")) return Shape::card;
    if (has("shape=step")) return Shape::step;
    if (has("manualinput")) return Shape::manualInput;
    if (has("star") && !has("swimlane")) return Shape::star;
    if (has("callout")) return Shape::callout;
    if (has("shape=cube")) return Shape::cube;
    if (has("pentagon")) return Shape::pentagon;
    if (has("octagon")) return Shape::octagon;
    if (has("shape=cross")) return Shape::cross;
    if (has("internalstorage")) return Shape::internalStorage;
    if (has("singlearrow") || has("shape=arrow")) return Shape::arrowRight;
    if (has("folder")) return Shape::umlPackage;
    if (has("swimlane")) return Shape::umlClass;
    if (has("shape=delay")) return Shape::delay;
    if (has("summing_function")) return Shape::summingJunction;
    if (has("shape=or")) return Shape::orGate;
    if (has("offpageconnector")) return Shape::offPageConnector;
    if (has("component")) return Shape::component;
    if (has("lifeline")) return Shape::lifeline;
    if (has("endstate")) return Shape::endState;
    if (has("lollipop")) return Shape::interfaceLollipop;
    if (has("direction=south") && has("triangle")) return Shape::merge;
    if (has("triangle")) return Shape::triangle;
    if (has("ellipse")) return Shape::ellipse;
    if (s.startsWith(QLatin1String("text;")) || has(";text;")) return Shape::text;
    if (has("rounded=1")) return Shape::rounded;
    return Shape::rectangle;
}

QString _stripHtml(const QString &text) {
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QString s = text;
    s.replace(tag, QStringLiteral(" "));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#10;"), QStringLiteral("\n"));
    s.replace(blanks, QStringLiteral(" "));
    return s.trimmed();
}

std::optional<qint64> _hexColor(const QString &text) {
    QString t = text.trimmed();
    const qsizetype hash = t.indexOf(QLatin1Char('#'));
    if (hash >= 0) t.remove(hash, 1);
    if (t.isEmpty() || t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) return std::nullopt;
    // Only hex digits, within 64 bits (signed): anything else is not a number.
    qsizetype first = 0;
    while (first < t.size() - 1 && t[first] == QLatin1Char('0')) ++first;
    if (t.size() - first > 16) return std::nullopt;
    for (QChar c : t)
        if (c.unicode() > 0x7F || !std::isxdigit(uchar(c.toLatin1()))) return std::nullopt;
    bool ok = false;
    const quint64 v = t.toULongLong(&ok, 16);
    if (!ok || v > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
    if (t.size() > 6) return qint64(v);
    return qint64(v | 0xFF000000u);
}

QString _toDrawioXml(const Document &doc) {
    QString x;
    x += QStringLiteral("<mxfile host=\"tessmark\" type=\"device\">\n");
    x += QStringLiteral("<diagram") + exchangeAttr("id", QStringLiteral("page1")) + exchangeAttr("name", _xmlEsc(doc.name)) + ">\n";
    x += QStringLiteral("<mxGraphModel dx=\"900\" dy=\"700\"") + exchangeAttr("grid", doc.grid ? "1" : "0") +
         exchangeAttr("gridSize", QString::number(exchangeRound(doc.gridSize))) +
         QStringLiteral(" guides=\"1\" tooltips=\"1\" connect=\"1\" arrows=\"1\" fold=\"1\" page=\"1\" pageScale=\"1\" "
                        "pageWidth=\"1169\" pageHeight=\"826\" math=\"0\" shadow=\"0\"");
    if (doc.bg)
        x += exchangeAttr("background", QStringLiteral("#") + QStringLiteral("%1").arg(quint32(*doc.bg) & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    x += QStringLiteral(">\n<root>\n<mxCell id=\"0\" />\n<mxCell id=\"1\" parent=\"0\" />\n");
    for (const Node &n : doc.nodes) {
        x += QStringLiteral("<mxCell") + exchangeAttr("id", n.id) + exchangeAttr("value", _xmlEsc(n.label)) +
             exchangeAttr("style", _drawioStyle(n)) + QStringLiteral(" vertex=\"1\" parent=\"1\">\n");
        x += QStringLiteral("<mxGeometry") + exchangeAttr("x", QString::number(exchangeRound(n.pos.x()))) +
             exchangeAttr("y", QString::number(exchangeRound(n.pos.y()))) +
             exchangeAttr("width", QString::number(exchangeRound(n.size.width()))) +
             exchangeAttr("height", QString::number(exchangeRound(n.size.height()))) + QStringLiteral(" as=\"geometry\" />\n");
        x += QStringLiteral("</mxCell>\n");
    }
    for (const Edge &e : doc.edges) {
        x += QStringLiteral("<mxCell") + exchangeAttr("id", e.id) + exchangeAttr("value", _xmlEsc(e.label)) +
             exchangeAttr("style", _drawioEdgeStyle(e)) + QStringLiteral(" edge=\"1\" parent=\"1\"") + exchangeAttr("source", e.from) +
             exchangeAttr("target", e.to) + QStringLiteral(">\n");
        x += QStringLiteral("<mxGeometry relative=\"1\" as=\"geometry\" />\n</mxCell>\n");
    }
    x += QStringLiteral("</root></mxGraphModel></diagram></mxfile>\n");
    return x;
}

DrawioRead readDrawio(const QString &text, const std::function<QString(const QString &)> &newId) {
    struct PendingEdge {
        Edge edge;
        QString source, target;
    };
    DrawioRead out;
    QXmlStreamReader xml(text);
    QSet<QString> taken;     // ids of every node and connector read so far
    QSet<QString> nodeIds;
    QHash<QString, QString> pageIds; // this page: id in the file → id given
    QList<PendingEdge> pageEdges;
    const auto fresh = [&](const QString &prefix) {
        QString id = newId(prefix);
        while (taken.contains(id)) id = newId(prefix);
        return id;
    };
    const auto takeId = [&](const QString &written, const char *prefix) {
        const QString id = written.isEmpty() || taken.contains(written) ? fresh(QLatin1String(prefix)) : written;
        taken.insert(id);
        if (!written.isEmpty() && !pageIds.contains(written)) pageIds.insert(written, id);
        return id;
    };
    const auto endPage = [&] {
        for (PendingEdge &p : pageEdges) {
            p.edge.from = pageIds.value(p.source);
            p.edge.to = pageIds.value(p.target);
            out.edges.append(p.edge);
        }
        pageEdges.clear();
        pageIds.clear();
    };

    struct OpenCell {
        int depth;
        bool vertex;
        QString id, style, value;
        bool geometry = false;
        QXmlStreamAttributes geo;
        bool edge = false;
        std::optional<QString> source, target;
    };
    std::optional<OpenCell> cell;
    int depth = 0;
    const auto finishCell = [&] {
        OpenCell c = *std::exchange(cell, std::nullopt);
        if (c.vertex) {
            if (!c.geometry) return;
            Node n;
            n.id = takeId(c.id, "n");
            n.shape = _shapeFromStyle(c.style);
            const auto num = [&](const char *k, double fallback) {
                return c.geo.hasAttribute(QLatin1String(k)) ? exchangeNumber(c.geo.value(QLatin1String(k))).value_or(fallback) : fallback;
            };
            n.pos = {num("x", 0), num("y", 0)};
            n.size = {num("width", 120), num("height", 60)};
            static const QRegularExpression fill(QStringLiteral("^[0-9A-Fa-f]{6}"));
            const qsizetype at = c.style.indexOf(QLatin1String("fillColor=#"));
            const QString after = at >= 0 ? c.style.mid(at + 11, 6) : QString();
            if (at >= 0 && fill.match(after).hasMatch()) n.color = qint64(after.toUInt(nullptr, 16) | 0xFF000000u);
            else if (c.style.toLower().contains(QLatin1String("fillcolor=none"))) n.color = 0;
            else n.color = kDefaultNodeColor;
            n.label = c.value;
            nodeIds.insert(n.id);
            out.nodes.append(n);
        } else if (c.edge) {
            if (!c.source || !c.target) return;
            const QString lower = c.style.toLower();
            static const QRegularExpression start(QStringLiteral("startArrow=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
            static const QRegularExpression end(QStringLiteral("endArrow=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch sm = start.match(c.style);
            const QRegularExpressionMatch em = end.match(c.style);
            Edge e(takeId(c.id, "e"), QString(), QString(),
                   {.label = c.value, .dashed = lower.contains(QLatin1String("dashed=1")),
                    .startCap = sm.hasMatch() ? _capFromArrow(sm.captured(1)) : cap::none,
                    .endCap = em.hasMatch() ? _capFromArrow(em.captured(1)) : cap::arrow,
                    .orthogonal = lower.contains(QLatin1String("orthogonaledgestyle"))});
            pageEdges.append({e, *c.source, *c.target});
        }
    };

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::DTD) throw AppException(QStringLiteral("the file declares a document type, which is not read"));
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.name();
            const QXmlStreamAttributes a = xml.attributes();
            if (name == QLatin1String("diagram")) endPage();
            if (name == QLatin1String("mxGraphModel") && !out.page.found) {
                out.page.found = true;
                out.page.background = a.hasAttribute(QLatin1String("background"))
                                          ? _hexColor(a.value(QLatin1String("background")).toString())
                                          : std::nullopt;
                if (a.hasAttribute(QLatin1String("grid"))) out.page.grid = a.value(QLatin1String("grid")) != QLatin1String("0");
                if (a.hasAttribute(QLatin1String("gridSize"))) {
                    const std::optional<double> g = exchangeNumber(a.value(QLatin1String("gridSize")));
                    if (g && *g >= 4) out.page.gridSize = std::clamp(*g, 8.0, 200.0);
                }
            }
            if (name == QLatin1String("mxCell")) {
                if (cell) finishCell(); // a cell inside a cell: the outer one is complete enough
                OpenCell c{depth, a.value(QLatin1String("vertex")) == QLatin1String("1"), a.value(QLatin1String("id")).toString(),
                           a.value(QLatin1String("style")).toString(), _stripHtml(a.value(QLatin1String("value")).toString())};
                c.edge = !c.vertex && a.value(QLatin1String("edge")) == QLatin1String("1");
                if (a.hasAttribute(QLatin1String("source"))) c.source = a.value(QLatin1String("source")).toString();
                if (a.hasAttribute(QLatin1String("target"))) c.target = a.value(QLatin1String("target")).toString();
                cell = std::move(c);
            } else if (name == QLatin1String("mxGeometry") && cell && depth == cell->depth + 1 && !cell->geometry) {
                cell->geometry = true;
                cell->geo = a;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (cell && depth == cell->depth) finishCell();
            --depth;
        }
    }
    if (xml.hasError()) throw AppException(xml.errorString());
    if (cell) finishCell();
    endPage();
    // Connectors kept only when both their ends were read as nodes.
    QList<Edge> kept;
    for (const Edge &e : std::as_const(out.edges))
        if (nodeIds.contains(e.from) && nodeIds.contains(e.to)) kept.append(e);
    out.edges = kept;
    return out;
}

DrawioRead _loadDrawioXml(DiagramEditorScreenState &state, const QString &text) {
    DrawioRead r = readDrawio(text, [&state](const QString &prefix) { return state._newId(prefix); });
    if (r.nodes.isEmpty()) return r;
    state._pushUndo();
    state._mutate([&] {
        if (r.page.found) {
            state.doc.bg = r.page.background;
            if (r.page.grid) state.doc.grid = *r.page.grid;
            if (r.page.gridSize) state.doc.gridSize = *r.page.gridSize;
        }
        state.doc.nodes = r.nodes;
        state.doc.edges = r.edges;
        state.selectedIds.clear();
        state.primaryId.reset();
        state.selectedEdgeId.reset();
        state.doc.name = QStringLiteral("Imported");
    });
    return r;
}

// ---- the library ----

Library _readLibrary() {
    Preferences &prefs = Preferences::instance();
    const QString key = QString::fromLatin1(kLibraryKey);
    Library lib;
    if (!prefs.contains(key)) return lib;
    const std::optional<QString> text = prefs.getString(key);
    std::optional<QString> keep; // the text to keep aside
    if (!text) {
        keep = prefs.rawEntry(key).value_or(QString());
    } else if (!text->isEmpty()) {
        const auto parsed = json::parse(*text);
        if (parsed && parsed->is_object()) lib.members = *parsed;
        else keep = *text;
    }
    if (!keep) return lib;
    lib.unreadable = true;
    // The first free backup key, unless the same text is kept already.
    for (int n = 1;; ++n) {
        const QString backup = StoredListCore::backupKey(key, n);
        if (!prefs.contains(backup)) {
            prefs.setString(backup, *keep);
            qWarning().noquote() << "DiagramLibrary: the saved diagrams did not read; the stored text is kept under" << backup;
            break;
        }
        if (prefs.getString(backup) == *keep) break;
    }
    return lib;
}

bool writeLibrary(const Library &library, QString *error) {
    const bool ok = Preferences::instance().setString(QString::fromLatin1(kLibraryKey), json::dump(library.members));
    if (!ok && error) *error = QStringLiteral("the preference store could not be written");
    return ok;
}

} // namespace diagram
