#include "presentation/screens/diagram_editor/diagram_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/theme/app_theme.h"
#include "presentation/screens/diagram_editor/diagram_shape_geometry.h"

namespace diagram {

namespace {

constexpr QRgb kWhite = 0xFFFFFFFF;

QColor argb(qint64 v) { return QColor::fromRgba(QRgb(quint32(v & 0xFFFFFFFF))); }

// Strokes end flat and join mitred unless a rule says otherwise.
QPen pen(const QColor &color, double width, Qt::PenCapStyle cap = Qt::FlatCap, Qt::PenJoinStyle join = Qt::MiterJoin) {
    QPen p(color, width, Qt::SolidLine, cap, join);
    p.setMiterLimit(4);
    return p;
}

QColor scaledAlpha(QColor c, double o) {
    c.setAlphaF(float(c.alphaF() * o));
    return c;
}

// Diagram units are logical pixels; a label's size is a pixel size.
QFont sizedFont(const QString &family, double pixelSize) {
    QFont f(family);
    f.setPointSizeF(std::max(0.1, pixelSize * 72.0 / 96.0));
    return f;
}

void dot(QPainter &p, QPointF c, double r, const QColor &color) {
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(c, r, r);
}

// The indigo handle with a white centre, on bend points and sides.
void handleDot(QPainter &p, QPointF c) {
    dot(p, c, 5, QColor::fromRgba(kIndigo));
    dot(p, c, 2.4, QColor::fromRgba(kWhite));
}

void ringedCircle(QPainter &p, QPointF c, double r, QRgb fill, double width) {
    p.setPen(pen(QColor::fromRgba(kIndigo), width));
    p.setBrush(QColor::fromRgba(fill));
    p.drawEllipse(c, r, r);
}

void strokeRect(QPainter &p, const QRectF &r, double radius, QRgb color, double width) {
    p.setPen(pen(QColor::fromRgba(color), width));
    p.setBrush(Qt::NoBrush);
    if (radius > 0) p.drawRoundedRect(r, radius, radius);
    else p.drawRect(r);
}

const QRegularExpression &pkWord() {
    static const QRegularExpression re(QStringLiteral("\\bPK\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &fkWord() {
    static const QRegularExpression re(QStringLiteral("\\bFK\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &keyWord() {
    static const QRegularExpression re(QStringLiteral("\\b(PK|FK)\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

// ---- text -------------------------------------------------------------------------------

TextBlock::TextBlock(const QString &text, const QFont &font, double maxWidth, int maxLines) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_layout = std::make_unique<QTextLayout>(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    double y = 0;
    while (m_lines.size() < maxLines) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid()) break;
        line.setLineWidth(maxWidth);
        line.setPosition(QPointF(0, y));
        m_lines.append({line, y});
        y += line.height();
    }
    m_layout->endLayout();
    m_height = y;
    if (!m_lines.isEmpty()) {
        const QTextLine &last = m_lines.last().line;
        m_cut = last.textStart() + last.textLength() < shown.size();
    }
    if (m_cut) {
        const QTextLine &last = m_lines.last().line;
        QString lineText = shown.mid(last.textStart(), last.textLength());
        while (!lineText.isEmpty() && (lineText.back().isSpace() || lineText.back() == QChar::LineSeparator)) lineText.chop(1);
        const QFontMetricsF fm(font);
        const QString ellipsis(QChar(0x2026));
        QString cut = lineText + ellipsis;
        if (fm.horizontalAdvance(cut) > maxWidth) cut = fm.elidedText(lineText + ellipsis + ellipsis, Qt::ElideRight, maxWidth);
        m_lastCut = std::make_unique<QTextLayout>(cut, font);
        m_lastCut->beginLayout();
        QTextLine line = m_lastCut->createLine();
        line.setPosition(QPointF(0, 0));
        m_lastCut->endLayout();
    }
    for (int i = 0; i < lineCount(); ++i) m_width = std::max(m_width, lineWidth(i));
}

QString TextBlock::lineText(int i) const {
    if (m_cut && i == lineCount() - 1) return m_lastCut->text();
    const QTextLine &l = m_lines[i].line;
    return m_layout->text().mid(l.textStart(), l.textLength());
}

double TextBlock::lineWidth(int i) const {
    if (m_cut && i == lineCount() - 1) return m_lastCut->lineAt(0).naturalTextWidth();
    return m_lines[i].line.naturalTextWidth();
}

void TextBlock::draw(QPainter &p, QPointF topLeft, double boxWidth, int align) const {
    const auto dx = [&](int i) {
        const double free = boxWidth - lineWidth(i);
        return align == 0 ? 0.0 : align == 2 ? free : free / 2;
    };
    for (int i = 0; i < lineCount(); ++i) {
        const Line &l = m_lines[i];
        const QPointF at = topLeft + QPointF(dx(i), l.y);
        if (m_cut && i == lineCount() - 1) m_lastCut->draw(&p, at);
        else l.line.draw(&p, at - l.line.position());
    }
}

QFont DiagramPainter::_labelFont(double fontSize, bool bold, bool italic) {
    QFont f = sizedFont(AppTheme::bodyFamily(), fontSize);
    f.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    f.setItalic(italic);
    return f;
}

void DiagramPainter::_text(QPainter &p, const QString &text, QPointF anchor, const QColor &color, double fontSize,
                           double maxWidth, bool bold, bool italic, int align, std::optional<QColor> bg) {
    if (align != 0 && align != 2) align = 1;
    maxWidth = std::max(maxWidth, 8.0);
    const TextBlock block(text, _labelFont(fontSize, bold, italic), maxWidth, _maxLines(text));
    // Centred text is as wide as its widest line, aligned text as wide as it may be.
    const double laidOutWidth = align == 1 ? block.width() : maxWidth;
    const double left = anchor.x() - laidOutWidth / 2;
    const double top = anchor.y() - block.height() / 2;
    if (bg) p.fillRect(QRectF(left - 3, top - 1, laidOutWidth + 6, block.height() + 2), *bg);
    p.setPen(color);
    block.draw(p, QPointF(left, top), laidOutWidth, align);
}

void DiagramPainter::_textLeft(QPainter &p, const QString &text, QPointF topLeft, const QColor &color, double fontSize,
                               double maxWidth) {
    const TextBlock block(text, _labelFont(fontSize, false, false), std::max(maxWidth, 8.0), 1);
    p.setPen(color);
    block.draw(p, topLeft, block.width(), 0);
}

void DiagramPainter::_glyph(QPainter &p, const TechIcon &icon, QPointF centre, const QColor &color, double size) {
    const QString family = icon.solid ? AppTheme::solidIconFamily() : AppTheme::brandIconFamily();
    if (family.isEmpty()) return;
    QFont f = sizedFont(family, size);
    if (icon.solid) f.setWeight(QFont::Black);
    QTextLayout layout(QString::fromUcs4(&icon.glyph, 1), f);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) return;
    p.setPen(color);
    layout.draw(&p, centre - QPointF(line.naturalTextWidth() / 2, line.height() / 2));
}

// ---- shapes -----------------------------------------------------------------------------

std::pair<QPointF, double> DiagramPainter::_labelPlace(const Node &n) {
    const QRectF r = n.rect();
    switch (n.shape) {
    case Shape::actor:
    case Shape::interfaceLollipop:
    case Shape::techIcon:
        return {QPointF(r.center().x(), r.bottom() - 6), r.width() + 40};
    case Shape::umlClass:
    case Shape::umlPackage:
    case Shape::lifeline:
    case Shape::umlState:
        return {QPointF(r.center().x(), r.top() + 0.17 * r.height()), r.width() - 12};
    default:
        return {r.center(), r.width() - 12};
    }
}

QColor DiagramPainter::_labelColor(const Node &n) const {
    if (n.fontColor) return argb(*n.fontColor);
    switch (n.shape) {
    case Shape::text:
    case Shape::actor:
    case Shape::interfaceLollipop:
    case Shape::techIcon:
        return QColor::fromRgba(in.dark ? 0xFFE2E8F0 : 0xFF0F172A);
    default:
        return QColor::fromRgba(kWhite);
    }
}

QColor DiagramPainter::_iconColor(const TechIcon &icon) const {
    const QColor brand = QColor::fromRgba(icon.color);
    return in.dark && AppTheme::relativeLuminance(brand) < 0.28 ? QColor::fromRgba(kWhite) : brand;
}

void DiagramPainter::_node(QPainter &p, const Node &n) const {
    const bool sel = selected(n);
    if (n.shape == Shape::text && n.label.isEmpty() && !sel) return;
    const QRectF r = n.rect();
    const double o = std::clamp(n.opacity, 0.0, 1.0);
    const bool source = in.connectSource && *in.connectSource == n.id;
    const QColor fill = scaledAlpha(argb(n.color), o);
    double strokeWidth = n.strokeWidth;
    if (sel || source) strokeWidth = std::max(strokeWidth, 2.5);
    QPen stroke(Qt::NoPen);
    if (source) stroke = pen(QColor::fromRgba(kAmber), strokeWidth);
    else if (sel) stroke = pen(QColor::fromRgba(kIndigo), strokeWidth);
    else if (n.strokeWidth > 0) stroke = pen(scaledAlpha(argb(n.stroke.value_or(kDefaultStroke)), o), strokeWidth);

    for (const ShapePiece &piece : shapeGeometry(n.shape, r)) {
        const QPainterPath path = piece.path();
        switch (piece.ink) {
        case ShapePiece::Ink::fillAndStroke:
            p.setPen(stroke);
            p.setBrush(fill);
            break;
        case ShapePiece::Ink::fill:
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            break;
        case ShapePiece::Ink::stroke:
            p.setPen(stroke);
            p.setBrush(Qt::NoBrush);
            break;
        case ShapePiece::Ink::dot:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(0xFF22C55E));
            break;
        case ShapePiece::Ink::colorStroke: {
            const double width = n.shape == Shape::actor && sel ? 2.6 : piece.width;
            p.setPen(pen(argb(n.color), width, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            break;
        }
        }
        p.drawPath(path);
    }

    switch (n.shape) {
    case Shape::text:
        if (sel) strokeRect(p, r, 0, kIndigo, 1);
        break;
    case Shape::techIcon:
        if (const TechIcon *icon = n.icon ? techIcon(*n.icon) : nullptr) {
            const QPointF at(r.center().x(), r.top() + (n.label.isEmpty() ? 0.5 : 0.4) * r.height());
            _glyph(p, *icon, at, _iconColor(*icon), std::min(0.7 * r.width(), 0.58 * r.height()));
        }
        if (sel) strokeRect(p, r, 8, kIndigo, 1);
        break;
    case Shape::image: {
        const auto picture = in.images.constFind(n.id);
        if (picture != in.images.constEnd() && !picture->image.isNull()) {
            const bool smooth = p.testRenderHint(QPainter::SmoothPixmapTransform);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(r, picture->image);
            p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        } else {
            p.setPen(stroke);
            p.setBrush(QColor::fromRgba(0xFFE2E8F0));
            p.drawRect(r);
        }
        if (sel) strokeRect(p, r, 0, kIndigo, 2);
        break;
    }
    case Shape::erTable: {
        const QStringList lines = n.label.split(QLatin1Char('\n'));
        const QString title = lines.first().trimmed();
        if (!title.isEmpty())
            _text(p, title, QPointF(r.center().x(), r.top() + 13), QColor::fromRgba(kWhite), 12.5, r.width() - 10);
        double y = r.top() + 31;
        for (qsizetype i = 1; i < lines.size() && y < r.bottom() - 6; ++i) {
            const QString row = lines[i].trimmed();
            if (row.isEmpty()) continue;
            const bool pk = pkWord().match(row).hasMatch();
            const bool fk = !pk && fkWord().match(row).hasMatch();
            const QString shown = QString(row).remove(keyWord()).trimmed();
            _textLeft(p, shown, QPointF(r.left() + 8, y), QColor::fromRgba(kWhite), 11, r.width() - 40);
            if (pk) _textLeft(p, QStringLiteral("PK"), QPointF(r.right() - 24, y), QColor::fromRgba(0xFFFBBF24), 9.5);
            else if (fk) _textLeft(p, QStringLiteral("FK"), QPointF(r.right() - 24, y), QColor::fromRgba(0xFF67E8F9), 9.5);
            y += 17;
        }
        break;
    }
    default:
        break;
    }

    const bool labelled = n.shape != Shape::erTable && n.shape != Shape::startState && n.shape != Shape::endState &&
                          n.shape != Shape::image;
    if (labelled && !n.label.isEmpty()) {
        const auto [anchor, maxWidth] = _labelPlace(n);
        _text(p, n.label, anchor, _labelColor(n), n.fontSize, maxWidth, n.bold, n.italic, n.align);
    }

    if (onlySelected(n)) {
        p.setPen(pen(QColor::fromRgba(kIndigo), 1.6));
        p.setBrush(QColor::fromRgba(kWhite));
        for (const QPointF &c : Routing::_resizePts(r)) p.drawRect(QRectF(c.x() - 4, c.y() - 4, 8, 8));
    }
}

// ---- connectors -------------------------------------------------------------------------

QList<QLineF> DiagramPainter::_dashSegments(QPointF from, QPointF to) {
    QList<QLineF> out;
    const QPointF delta = to - from;
    const double d = std::hypot(delta.x(), delta.y());
    if (d == 0) return out;
    const QPointF u = delta / d;
    for (double s = 0; s < d; s += 11) out.append(QLineF(from + u * s, from + u * std::min(s + 7, d)));
    return out;
}

void DiagramPainter::_dashLine(QPainter &p, QPointF from, QPointF to, const QPen &paint) {
    const QList<QLineF> dashes = _dashSegments(from, to);
    if (dashes.isEmpty()) return;
    p.setPen(paint);
    p.drawLines(dashes);
}

DiagramPainter::CapGeometry DiagramPainter::_capGeometry(QPointF P, int kind, double a) {
    const QPointF u(std::cos(a), std::sin(a));
    const QPointF v(std::cos(a + std::numbers::pi / 2), std::sin(a + std::numbers::pi / 2));
    const auto barb = [&](double turn) { return P - 11 * QPointF(std::cos(a + turn), std::sin(a + turn)); };
    CapGeometry g;
    switch (kind) {
    case cap::arrow:
        g.filled = {P, barb(-0.42), barb(0.42)};
        break;
    case cap::openArrow:
        g.strokes = {QLineF(P, barb(-0.42)), QLineF(P, barb(0.42))};
        break;
    case cap::diamond: {
        const QPointF c = P - 8.8 * u;
        g.filled = {P, c + 5.5 * v, P - 17.6 * u, c - 5.5 * v};
        break;
    }
    case cap::circle:
        g.circleCentre = P - 6.05 * u;
        g.circleRadius = 5.5;
        break;
    case cap::crowsFoot: {
        const QPointF q = P - 11 * u;
        g.strokes = {QLineF(q, P), QLineF(q, P + 6.05 * v), QLineF(q, P - 6.05 * v)};
        break;
    }
    case cap::erOne: {
        const QPointF c = P - 9.9 * u;
        g.strokes = {QLineF(c + 5.5 * v, c - 5.5 * v)};
        break;
    }
    default:
        break;
    }
    return g;
}

void DiagramPainter::_cap(QPainter &p, QPointF tip, int kind, const QColor &color, double angle) {
    const CapGeometry g = _capGeometry(tip, kind, angle);
    const QPen stroke = pen(color, 1.8, Qt::RoundCap);
    if (!g.filled.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(QPolygonF(g.filled));
    }
    if (g.circleCentre) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xFFF8FAFC));
        p.drawEllipse(*g.circleCentre, g.circleRadius, g.circleRadius);
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(*g.circleCentre, g.circleRadius, g.circleRadius);
    }
    if (!g.strokes.isEmpty()) {
        p.setPen(stroke);
        p.drawLines(g.strokes);
    }
}

void DiagramPainter::_arrow(QPainter &p, QPointF from, QPointF to, const QColor &color) {
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    const auto barb = [&](double turn) { return to - 10 * QPointF(std::cos(a + turn), std::sin(a + turn)); };
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF({to, barb(-0.4), barb(0.4)}));
}

void DiagramPainter::_sideHandles(QPainter &p, const QRectF &box) {
    for (const QPointF &c : Routing::_sideHandlePts(box)) handleDot(p, c);
}

QPointF DiagramPainter::_labelAnchor(const Route &route) {
    const qsizetype k = (route.size() - 1) / 2;
    return (route[k] + route[k + 1]) / 2;
}

QList<QRectF> DiagramPainter::_segmentPills(const Route &route) {
    QList<QRectF> out;
    const Route runs = Routing::_reduceCollinear(route);
    for (qsizetype i = 0; i + 1 < runs.size(); ++i) {
        const QPointF a = runs[i], b = runs[i + 1];
        if (std::hypot(b.x() - a.x(), b.y() - a.y()) < 10) continue;
        const bool vertical = std::abs(b.x() - a.x()) < 0.5;
        const QSizeF size = vertical ? QSizeF(16, 7) : QSizeF(7, 16);
        const QPointF mid = (a + b) / 2;
        out.append(QRectF(mid - QPointF(size.width() / 2, size.height() / 2), size));
    }
    return out;
}

QColor DiagramPainter::_edgeColor(const Edge &e) const {
    if (in.selectedEdge && *in.selectedEdge == e.id) return QColor::fromRgba(kIndigo);
    if (e.color) return argb(*e.color);
    return QColor::fromRgba(in.dark ? 0xFF94A3B8 : 0xFF475569);
}

void DiagramPainter::_edge(QPainter &p, const Edge &e, const Route &route) const {
    const bool sel = in.selectedEdge && *in.selectedEdge == e.id;
    const QColor color = _edgeColor(e);
    const QPen line = pen(color, sel ? std::max(e.width, 2.5) : e.width, Qt::FlatCap, Qt::RoundJoin);
    p.setBrush(Qt::NoBrush);
    if (e.curved && route.size() > 2) {
        p.setPen(line);
        p.drawPath(Routing::_smoothPath(route));
    } else if (e.dashed) {
        for (qsizetype j = 0; j + 1 < route.size(); ++j) _dashLine(p, route[j], route[j + 1], line);
    } else {
        QList<QLineF> segments;
        for (qsizetype j = 0; j + 1 < route.size(); ++j) segments.append(QLineF(route[j], route[j + 1]));
        p.setPen(line);
        p.drawLines(segments);
    }
    const QPointF last = route.last(), prev = route[route.size() - 2];
    _cap(p, last, e.endCap, color, std::atan2(last.y() - prev.y(), last.x() - prev.x()));
    const QPointF first = route.first(), second = route[1];
    _cap(p, first, e.startCap, color, std::atan2(first.y() - second.y(), first.x() - second.x()));

    if (!e.label.isEmpty()) {
        const QPointF anchor = _labelAnchor(route);
        _text(p, e.label, anchor, QColor::fromRgba(in.dark ? 0xFFE2E8F0 : 0xFF334155), 11, 200, true, false, 1,
              QColor::fromRgba(in.dark ? 0xFF0F172A : 0xFFF8FAFC));
    }

    if (!sel) return;
    for (const QPointF &bend : e.points) handleDot(p, bend);
    if (e.orthogonal) {
        p.setPen(pen(QColor::fromRgba(kIndigo), 2));
        p.setBrush(QColor::fromRgba(kWhite));
        for (const QRectF &pill : _segmentPills(route)) p.drawRoundedRect(pill, 3, 3);
    } else {
        for (qsizetype j = 0; j + 1 < route.size(); ++j) ringedCircle(p, (route[j] + route[j + 1]) / 2, 4, 0xFFF8FAFC, 1.4);
    }
    ringedCircle(p, route.first(), 6, kWhite, 2);
    ringedCircle(p, route.last(), 6, kWhite, 2);
}

// ---- the frame --------------------------------------------------------------------------

void DiagramPainter::_grid(QPainter &p, QSizeF size, const QRectF &visible) const {
    const double step = std::clamp(in.gridSize, 4.0, 200.0);
    // Only the multiples of the step that can touch the visible area.
    const auto first = [&](double from) { return std::max(0.0, std::floor((from - 2) / step)); };
    const double x0 = first(visible.left()), y0 = first(visible.top());
    const double xEnd = std::min(size.width(), visible.right() + 2), yEnd = std::min(size.height(), visible.bottom() + 2);
    if (in.gridStyle == 1) {
        QColor c = in.gridColor;
        c.setAlphaF(0.9f);
        const double r = step >= 40 ? 1.6 : 1.1;
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        for (double i = x0; i * step < size.width() && i * step <= xEnd; ++i)
            for (double j = y0; j * step < size.height() && j * step <= yEnd; ++j) p.drawEllipse(QPointF(i * step, j * step), r, r);
        return;
    }
    // Each line only across the visible span: its flat ends lie outside, so the pixels are
    // those of the whole line.
    const double top = std::max(0.0, visible.top() - 2), bottom = std::min(size.height(), visible.bottom() + 2);
    const double left = std::max(0.0, visible.left() - 2), right = std::min(size.width(), visible.right() + 2);
    p.setPen(pen(in.gridColor, 1));
    QList<QLineF> lines;
    for (double i = x0; i * step < size.width() && i * step <= xEnd; ++i) lines.append(QLineF(i * step, top, i * step, bottom));
    for (double j = y0; j * step < size.height() && j * step <= yEnd; ++j) lines.append(QLineF(left, j * step, right, j * step));
    p.drawLines(lines);
}

QRectF DiagramPainter::nodeReach(const Node &n) const {
    const QRectF r = n.rect();
    // Handles 14 + 6 outside, the component's tabs, wide strokes; then the label's block.
    const double grow = 22 + std::max(n.strokeWidth, 2.6) + 0.07 * r.width();
    QRectF reach = r.adjusted(-grow, -grow, grow, grow);
    if (!n.label.isEmpty()) {
        const auto [anchor, maxWidth] = _labelPlace(n);
        const double halfW = std::max(maxWidth, 8.0) / 2 + 2 * n.fontSize + 4;
        const double halfH = _maxLines(n.label) * 2 * n.fontSize / 2 + 4;
        reach |= QRectF(anchor - QPointF(halfW, halfH), anchor + QPointF(halfW, halfH));
    }
    return reach;
}

QRectF DiagramPainter::edgeReach(const Edge &e, const Route &route) const {
    QRectF reach = QPolygonF(route).boundingRect();
    for (const QPointF &b : e.points) reach |= QRectF(b, b);
    // Caps reach 17.6 back along the line and the end handles 6 plus their pen.
    const double grow = std::max(e.width, 2.5) / 2 + 20;
    reach.adjust(-grow, -grow, grow, grow);
    if (!e.label.isEmpty()) {
        const QPointF anchor = _labelAnchor(route);
        const double halfH = _maxLines(e.label) * 22 / 2.0 + 4;
        reach |= QRectF(anchor - QPointF(130, halfH), anchor + QPointF(130, halfH));
    }
    return reach;
}

void DiagramPainter::paint(QPainter &p, QSizeF size) const {
    p.save();
    // The area that can change pixels, in diagram units.
    QRectF visible(QPointF(0, 0), size);
    // Bounded by the device only where its logical size is known: a picture being recorded
    // or a printer keeps everything.
    std::optional<QSizeF> deviceSize;
    if (const QPaintDevice *dev = p.device()) {
        if (dev->devType() == QInternal::Image) deviceSize = static_cast<const QImage *>(dev)->deviceIndependentSize();
        else if (dev->devType() == QInternal::Pixmap) deviceSize = static_cast<const QPixmap *>(dev)->deviceIndependentSize();
        else if (dev->devType() == QInternal::Widget) deviceSize = QSizeF(dev->width(), dev->height());
    }
    if (deviceSize) visible &= p.combinedTransform().inverted().mapRect(QRectF(QPointF(0, 0), *deviceSize));
    if (p.hasClipping()) visible &= p.clipBoundingRect();
    const auto shown = [&](const QRectF &r) { return r.intersects(visible); };

    if (in.showGrid) _grid(p, size, visible);

    for (const Edge &e : in.edges) {
        const Node *source = in.nodeById ? in.nodeById(e.from) : nullptr;
        const Node *target = in.nodeById ? in.nodeById(e.to) : nullptr;
        if (!source || !target) continue;
        const Route route = Routing::_routePolyline(e, *source, *target);
        if (route.size() < 2 || !shown(edgeReach(e, route))) continue;
        p.save();
        _edge(p, e, route);
        p.restore();
    }

    if (in.previewA && in.previewB) {
        p.setPen(pen(QColor::fromRgba(kIndigo), 2));
        p.drawLine(*in.previewA, *in.previewB);
        dot(p, *in.previewB, 6, QColor::fromRgba(0x336366F1));
    }

    if (!in.guides.isEmpty()) {
        p.setPen(pen(QColor::fromRgba(kGuideCyan), 1));
        for (const Guide &g : in.guides) {
            if (g.vertical) p.drawLine(QPointF(g.coordinate, 0), QPointF(g.coordinate, size.height()));
            else p.drawLine(QPointF(0, g.coordinate), QPointF(size.width(), g.coordinate));
        }
    }

    for (const Node &n : in.nodes) {
        if (!shown(nodeReach(n))) continue;
        _node(p, n);
    }

    for (const Node &n : in.nodes)
        if (onlySelected(n) || (in.hoverNode && *in.hoverNode == n.id)) _sideHandles(p, n.rect());

    if (in.linkFrom && in.linkTo) {
        if (const Node *from = in.nodeById ? in.nodeById(*in.linkFrom) : nullptr) {
            const QPointF b = Routing::_borderPoint(from->rect(), *in.linkTo);
            p.setPen(pen(QColor::fromRgba(kIndigo), 2));
            p.drawLine(b, *in.linkTo);
            _arrow(p, b, *in.linkTo, QColor::fromRgba(kIndigo));
        }
    }

    if (in.marquee) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0x223B82F6));
        p.drawRect(*in.marquee);
        p.setPen(pen(QColor::fromRgba(0xFF3B82F6), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(*in.marquee);
    }
    p.restore();
}

} // namespace diagram
