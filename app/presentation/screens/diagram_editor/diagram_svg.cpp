#include "presentation/screens/diagram_editor/diagram_svg.h"

#include <QColor>
#include <QStringList>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/theme/app_theme.h"
#include "presentation/screens/diagram_editor/diagram_exchange.h"
#include "presentation/screens/diagram_editor/diagram_routing.h"

namespace diagram {

namespace {

QString svgShortest(double v) {
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return QString::fromLatin1(buf.data(), r.ptr - buf.data());
}

QString svgAttr(const char *name, const QString &value) {
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + value + QLatin1Char('"');
}

QString svgPt(QPointF p) { return _n(p.x()) + QLatin1Char(',') + _n(p.y()); }

QString svgPoints(const QList<QPointF> &pts) {
    QStringList out;
    for (const QPointF &p : pts) out.append(svgPt(p));
    return out.join(QLatin1Char(' '));
}

QString svgEscape(const QString &text) {
    QString s;
    s.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            s += c;
            s += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) continue;
        s += c;
    }
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

} // namespace

QString _n(double v) {
    const double r = std::round(v * 100) / 100;
    if (r == std::floor(r) && std::fabs(r) < 1e15) return QString::number(qint64(r));
    return svgShortest(r);
}

QString svgHex(qint64 color) {
    return QStringLiteral("#") + QStringLiteral("%1").arg(quint32(color) & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

QString svgOffset(double v) {
    QString s = svgShortest(v);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1Char('n'))) s += QStringLiteral(".0");
    return s;
}

bool exportIsDark(const Document &doc) {
    const QColor bg = QColor::fromRgba(QRgb(doc.bg.value_or(0xFFFFFFFF)));
    return AppTheme::relativeLuminance(bg) < 0.45;
}

QString _svgText(const QString &text, const QString &fill, const QString &anchor, double x, double y, double size, bool bold,
                 bool italic) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    const double lh = 1.25 * size;
    const qsizetype n = lines.size();
    QString out;
    for (qsizetype i = 0; i < n; ++i) {
        const double yy = y - double(n - 1) * lh / 2 + double(i) * lh + 0.35 * size;
        out += QStringLiteral("<text") + svgAttr("x", _n(x)) + svgAttr("y", _n(yy)) + svgAttr("text-anchor", anchor) +
               svgAttr("font-size", _n(size)) + svgAttr("fill", fill) + svgAttr("font-weight", bold ? "600" : "400");
        if (italic) out += svgAttr("font-style", QStringLiteral("italic"));
        out += QLatin1Char('>') + svgEscape(lines[i]) + QStringLiteral("</text>\n");
    }
    return out;
}

QString _svgCap(QPointF p, int kind, const QString &color, double a) {
    if (kind == cap::none) return {};
    const double s = 11;
    const QPointF u(std::cos(a), std::sin(a));
    const QPointF nn(std::cos(a + M_PI / 2), std::sin(a + M_PI / 2));
    const QPointF w1 = p - s * QPointF(std::cos(a - 0.42), std::sin(a - 0.42));
    const QPointF w2 = p - s * QPointF(std::cos(a + 0.42), std::sin(a + 0.42));
    switch (kind) {
    case cap::openArrow:
        return QStringLiteral("<path") + svgAttr("d", QStringLiteral("M") + svgPt(w1) + QStringLiteral(" L") + svgPt(p) + QStringLiteral(" L") + svgPt(w2)) +
               svgAttr("fill", QStringLiteral("none")) + svgAttr("stroke", color) + svgAttr("stroke-width", QStringLiteral("1.8")) +
               svgAttr("stroke-linecap", QStringLiteral("round")) + QStringLiteral("/>\n");
    case cap::diamond: {
        const QPointF g = p - 0.8 * s * u;
        const QPointF d1 = g + 0.5 * s * nn;
        const QPointF t = p - 1.6 * s * u;
        const QPointF d2 = g - 0.5 * s * nn;
        return QStringLiteral("<polygon") + svgAttr("points", svgPoints({p, d1, t, d2})) + svgAttr("fill", color) + QStringLiteral("/>\n");
    }
    case cap::circle: {
        const QPointF c = p - 0.55 * s * u;
        return QStringLiteral("<circle") + svgAttr("cx", _n(c.x())) + svgAttr("cy", _n(c.y())) + svgAttr("r", QStringLiteral("5.5")) +
               svgAttr("fill", QStringLiteral("#FFFFFF")) + svgAttr("stroke", color) + svgAttr("stroke-width", QStringLiteral("1.8")) +
               QStringLiteral("/>\n");
    }
    case cap::crowsFoot: {
        const QPointF b = p - s * u;
        const QPointF e1 = p + 0.55 * s * nn;
        const QPointF e2 = p - 0.55 * s * nn;
        const QString d = QStringLiteral("M") + svgPt(b) + QStringLiteral(" L") + svgPt(p) + QStringLiteral(" M") + svgPt(b) +
                          QStringLiteral(" L") + svgPt(e1) + QStringLiteral(" M") + svgPt(b) + QStringLiteral(" L") + svgPt(e2);
        return QStringLiteral("<path") + svgAttr("d", d) + svgAttr("fill", QStringLiteral("none")) + svgAttr("stroke", color) +
               svgAttr("stroke-width", QStringLiteral("1.8")) + QStringLiteral("/>\n");
    }
    case cap::erOne: {
        const QPointF b = p - 0.9 * s * u;
        const QPointF e1 = b + 0.5 * s * nn;
        const QPointF e2 = b - 0.5 * s * nn;
        return QStringLiteral("<line") + svgAttr("x1", _n(e1.x())) + svgAttr("y1", _n(e1.y())) + svgAttr("x2", _n(e2.x())) +
               svgAttr("y2", _n(e2.y())) + svgAttr("stroke", color) + svgAttr("stroke-width", QStringLiteral("1.8")) + QStringLiteral("/>\n");
    }
    default:
        return QStringLiteral("<polygon") + svgAttr("points", svgPoints({p, w1, w2})) + svgAttr("fill", color) + QStringLiteral("/>\n");
    }
}

QString _svgNode(const Node &node, const std::function<QString(qint64)> &hex, bool dark) {
    const QRectF r = node.rect();
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom(), w = r.width(), h = r.height();
    const double cx = r.center().x(), cy = r.center().y();
    const QString fill = hex(node.color);
    const QString stroke = node.strokeWidth > 0 ? hex(node.stroke.value_or(0xFF334155)) : QStringLiteral("none");
    const QString common = svgAttr("fill", fill) + svgAttr("fill-opacity", _n(std::clamp(node.opacity, 0.0, 1.0))) +
                           svgAttr("stroke", stroke) + svgAttr("stroke-width", _n(node.strokeWidth));
    const auto rect = [&](double rx) {
        return QStringLiteral("<rect") + svgAttr("x", _n(l)) + svgAttr("y", _n(t)) + svgAttr("width", _n(w)) + svgAttr("height", _n(h)) +
               svgAttr("rx", _n(rx)) + common + QStringLiteral("/>\n");
    };
    const auto polygon = [&](const QList<QPointF> &pts) {
        return QStringLiteral("<polygon") + svgAttr("points", svgPoints(pts)) + common + QStringLiteral("/>\n");
    };
    const auto regular = [&](int count, bool star) {
        QList<QPointF> pts;
        for (int i = 0; i < count; ++i) {
            const double th = 2 * M_PI * i / count - M_PI / 2;
            const double f = star && i % 2 == 1 ? 0.42 : 1.0;
            pts.append({cx + std::cos(th) * w / 2 * f, cy + std::sin(th) * h / 2 * f});
        }
        return polygon(pts);
    };
    QString out;
    switch (node.shape) {
    case Shape::rounded: case Shape::umlState: case Shape::techIcon: out = rect(12); break;
    case Shape::terminator: out = rect(h / 2); break;
    case Shape::ellipse: case Shape::cloud: case Shape::startState: case Shape::bpmnEvent:
        out = QStringLiteral("<ellipse") + svgAttr("cx", _n(cx)) + svgAttr("cy", _n(cy)) + svgAttr("rx", _n(w / 2)) +
              svgAttr("ry", _n(h / 2)) + common + QStringLiteral("/>\n");
        break;
    case Shape::diamond: case Shape::bpmnGateway: out = polygon({{cx, t}, {rt, cy}, {cx, b}, {l, cy}}); break;
    case Shape::parallelogram: {
        const double k = 0.18 * w;
        out = polygon({{l + k, t}, {rt, t}, {rt - k, b}, {l, b}});
        break;
    }
    case Shape::hexagon: {
        const double k = 0.22 * w;
        out = polygon({{l + k, t}, {rt - k, t}, {rt, cy}, {rt - k, b}, {l + k, b}, {l, cy}});
        break;
    }
    case Shape::triangle: out = polygon({{cx, t}, {rt, b}, {l, b}}); break;
    case Shape::merge: out = polygon({{l, t}, {rt, t}, {cx, b}}); break;
    case Shape::pentagon: out = regular(5, false); break;
    case Shape::octagon: out = regular(8, false); break;
    case Shape::star: out = regular(10, true); break;
    case Shape::cylinder: {
        const double e = 0.16 * h;
        const double tt = t + e;
        const QString arc = QStringLiteral(" A") + _n(w / 2) + QLatin1Char(',') + _n(e);
        const QString d = QStringLiteral("M") + svgPt({l, tt}) + arc + QStringLiteral(" 0 0 1 ") + svgPt({rt, tt}) + QStringLiteral(" L") +
                          svgPt({rt, b - e}) + arc + QStringLiteral(" 0 0 1 ") + svgPt({l, b - e}) + QStringLiteral(" Z");
        out = QStringLiteral("<path") + svgAttr("d", d) + common + QStringLiteral("/>\n");
        out += QStringLiteral("<path") + svgAttr("d", QStringLiteral("M") + svgPt({l, tt}) + arc + QStringLiteral(" 0 0 0 ") + svgPt({rt, tt})) +
               svgAttr("fill", QStringLiteral("none")) + svgAttr("stroke", stroke) + svgAttr("stroke-width", _n(node.strokeWidth)) +
               QStringLiteral("/>\n");
        break;
    }
    case Shape::actor: {
        const double m = std::min(w, h);
        const double rr = 0.26 * m;
        out = QStringLiteral("<circle") + svgAttr("cx", _n(cx)) + svgAttr("cy", _n(t + rr)) + svgAttr("r", _n(rr)) + common + QStringLiteral("/>\n");
        const QString d = QStringLiteral("M") + svgPt({cx, t + 2 * rr}) + QStringLiteral(" L") + svgPt({cx, t + 0.66 * h}) + QStringLiteral(" M") +
                          svgPt({l, t + 0.42 * h}) + QStringLiteral(" L") + svgPt({rt, t + 0.42 * h}) + QStringLiteral(" M") +
                          svgPt({cx, t + 0.66 * h}) + QStringLiteral(" L") + svgPt({l + 4, b}) + QStringLiteral(" M") +
                          svgPt({cx, t + 0.66 * h}) + QStringLiteral(" L") + svgPt({rt - 4, b});
        out += QStringLiteral("<path") + svgAttr("d", d) + svgAttr("fill", QStringLiteral("none")) + svgAttr("stroke", fill) +
               svgAttr("stroke-width", QStringLiteral("2")) + QStringLiteral("/>\n");
        break;
    }
    case Shape::endState: {
        const double m = std::min(w, h);
        out = QStringLiteral("<circle") + svgAttr("cx", _n(cx)) + svgAttr("cy", _n(cy)) + svgAttr("r", _n(m / 2)) +
              svgAttr("fill", QStringLiteral("none")) + svgAttr("stroke", fill) + svgAttr("stroke-width", QStringLiteral("2")) + QStringLiteral("/>\n");
        out += QStringLiteral("<circle") + svgAttr("cx", _n(cx)) + svgAttr("cy", _n(cy)) + svgAttr("r", _n(m / 4)) + svgAttr("fill", fill) +
               QStringLiteral("/>\n");
        break;
    }
    case Shape::image:
        if (node.image)
            out = QStringLiteral("<image") + svgAttr("x", _n(l)) + svgAttr("y", _n(t)) + svgAttr("width", _n(w)) + svgAttr("height", _n(h)) +
                  svgAttr("href", QStringLiteral("data:image/png;base64,") + svgEscape(*node.image)) + QStringLiteral("/>\n");
        return out;
    case Shape::text: break;
    default: out = rect(0); break;
    }
    if (node.label.isEmpty()) return out;
    const bool inkLabel = node.shape == Shape::text || node.shape == Shape::actor || node.shape == Shape::techIcon ||
                          node.shape == Shape::interfaceLollipop;
    const QString color = node.fontColor ? hex(*node.fontColor)
                          : inkLabel     ? (dark ? QStringLiteral("#E2E8F0") : QStringLiteral("#0F172A"))
                                         : QStringLiteral("#FFFFFF");
    QString anchor = QStringLiteral("middle");
    double x = cx;
    if (node.align == 0) {
        anchor = QStringLiteral("start");
        x = l + 8;
    } else if (node.align == 2) {
        anchor = QStringLiteral("end");
        x = rt - 8;
    }
    const bool below = node.shape == Shape::actor || node.shape == Shape::techIcon || node.shape == Shape::interfaceLollipop;
    out += _svgText(node.label, color, anchor, x, below ? b - 4 : cy, node.fontSize, node.bold, node.italic);
    return out;
}

QString _toSvg(const Document &doc) {
    const QRectF page = _contentBounds(doc).value_or(QRectF()).adjusted(-40, -40, 40, 40);
    const QString W = QString::number(qint64(std::round(page.width())));
    const QString H = QString::number(qint64(std::round(page.height())));
    const bool dark = exportIsDark(doc);
    const auto hex = [](qint64 c) { return svgHex(c); };
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    out += QStringLiteral("<svg") + svgAttr("xmlns", QStringLiteral("http://www.w3.org/2000/svg")) + svgAttr("width", W) +
           svgAttr("height", H) + svgAttr("viewBox", QStringLiteral("0 0 ") + W + QLatin1Char(' ') + H) + QStringLiteral(">\n");
    out += QStringLiteral("<rect width=\"100%\" height=\"100%\"") + svgAttr("fill", hex(doc.bg.value_or(0xFFFFFFFF))) + QStringLiteral("/>\n");
    out += QStringLiteral("<g") + svgAttr("transform", QStringLiteral("translate(") + svgOffset(-page.left()) + QLatin1Char(',') +
                                                          svgOffset(-page.top()) + QLatin1Char(')')) +
           svgAttr("font-family", QStringLiteral("-apple-system, Segoe UI, Roboto, sans-serif")) + QStringLiteral(">\n");
    const auto find = [&](const QString &id) -> const Node * {
        for (const Node &n : doc.nodes)
            if (n.id == id) return &n;
        return nullptr;
    };
    for (const Edge &e : doc.edges) {
        const Node *a = find(e.from);
        const Node *b = find(e.to);
        if (!a || !b) continue;
        const Routing::Route pts = Routing::_routePolyline(e, *a, *b);
        const QString color = hex(e.color.value_or(dark ? 0xFF94A3B8 : 0xFF475569));
        out += QStringLiteral("<polyline") + svgAttr("points", svgPoints(pts)) + svgAttr("fill", QStringLiteral("none")) +
               svgAttr("stroke", color) + svgAttr("stroke-width", _n(e.width));
        if (e.dashed) out += svgAttr("stroke-dasharray", QStringLiteral("7,4"));
        out += svgAttr("stroke-linejoin", QStringLiteral("round")) + QStringLiteral("/>\n");
        const qsizetype k = pts.size();
        out += _svgCap(pts[k - 1], e.endCap, color, std::atan2(pts[k - 1].y() - pts[k - 2].y(), pts[k - 1].x() - pts[k - 2].x()));
        out += _svgCap(pts[0], e.startCap, color, std::atan2(pts[0].y() - pts[1].y(), pts[0].x() - pts[1].x()));
        if (!e.label.isEmpty()) {
            const qsizetype i = (k - 1) / 2;
            const QPointF mid = (pts[i] + pts[i + 1]) / 2;
            out += _svgText(e.label, hex(dark ? 0xFFE2E8F0 : 0xFF334155), QStringLiteral("middle"), mid.x(), mid.y(), 11, true, false);
            out += QLatin1Char('\n');
        }
    }
    for (const Node &n : doc.nodes) out += _svgNode(n, hex, dark);
    out += QStringLiteral("</g></svg>\n");
    return out;
}

} // namespace diagram
