#include "presentation/screens/diagram_editor/diagram_canvas.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPointingDevice>
#include <QStyle>
#include <QWheelEvent>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/diagram_editor/minimap_painter.h"
#include "presentation/widgets/kit/label.h"

namespace {

constexpr int kLayerMargin = 12;
constexpr QRgb kMinimapAccent = 0xFF6366F1;

Qt::CursorShape diagCanvasShape(diagram::CanvasCursor c) {
    using diagram::CanvasCursor;
    switch (c) {
    case CanvasCursor::grabbing: return Qt::ClosedHandCursor;
    case CanvasCursor::resizeMainDiagonal: return Qt::SizeFDiagCursor;
    case CanvasCursor::resizeAntiDiagonal: return Qt::SizeBDiagCursor;
    case CanvasCursor::resizeVertical: return Qt::SizeVerCursor;
    case CanvasCursor::resizeHorizontal: return Qt::SizeHorCursor;
    case CanvasCursor::crosshair: return Qt::CrossCursor;
    case CanvasCursor::move: return Qt::SizeAllCursor;
    case CanvasCursor::standard: break;
    }
    return Qt::ArrowCursor;
}

} // namespace

// ---- minimap ----

DiagramMinimap::DiagramMinimap(DiagramEditorInteraction &in, QWidget *parent) : QWidget(parent), m_in(in) {
    setObjectName(QStringLiteral("diagramMinimap"));
    setFixedSize(DiagramEditorInteraction::kMinimapSize.toSize());
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8); // elevation 4
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
}

void DiagramMinimap::paintEvent(QPaintEvent *) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 8, 8);
    QColor fill = c.surfaceContainerHighest.isValid() ? c.surfaceContainerHighest : c.surface;
    fill.setAlphaF(0.94f);
    p.fillPath(box, fill);
    p.setClipPath(box);
    const DiagramEditorScreenState &s = m_in.s;
    const QColor frame = c.outlineVariant.isValid() ? c.outlineVariant : c.onBackground;
    diagram::MinimapPainter(s.doc.nodes, s.pan, s.zoom, s.viewSize.value_or(DiagramEditorInteraction::kFallbackView),
                            QColor::fromRgba(kMinimapAccent), frame)
        .paint(p, size());
}

void DiagramMinimap::mousePressEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) m_in.jump(event->position());
}

void DiagramMinimap::mouseMoveEvent(QMouseEvent *event) {
    if (event->buttons() & Qt::LeftButton) m_in.jump(event->position());
}

// ---- canvas ----

DiagramCanvas::DiagramCanvas(DiagramEditorInteraction &in, QWidget *parent) : QWidget(parent), m_in(in) {
    setObjectName(QStringLiteral("diagramCanvas"));
    setMouseTracking(true);
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Layer 2 and 3, the node or connector style bar at (12, 12) and the align toolbar centred
    // at the top, are placed here by "Diagram editor tools".
    m_hint = Kit::badge(QString(), QColor(Qt::white), Kit::pt(12), QFont::DemiBold,
                        Kit::BadgeLook{.background = [] {
                                           QColor c = QColor::fromRgba(kMinimapAccent);
                                           c.setAlphaF(0.92f);
                                           return c;
                                       }(),
                                       .radius = 8,
                                       .padY = 6,
                                       .padX = 10},
                        this);
    m_hint->setObjectName(QStringLiteral("diagramConnectHint"));
    m_minimap = new DiagramMinimap(in, this);
    refresh();
}

diagram::DiagramPainter::Inputs DiagramCanvas::painterInputs() const {
    const DiagramEditorScreenState &s = m_in.s;
    diagram::DiagramPainter::Inputs in;
    in.nodes = s.doc.nodes;
    in.edges = s.doc.edges;
    in.nodeById = [&s](const QString &id) { return s._nodeById(id); };
    in.selectedNodes = QSet<QString>(s.selectedIds.begin(), s.selectedIds.end());
    in.selectedEdge = s.selectedEdgeId;
    in.connectSource = s.connectSourceId;
    in.hoverNode = m_in.hoverNode;
    in.linkFrom = m_in.linkFrom;
    in.linkTo = m_in.linkTo;
    in.marquee = m_in.marquee;
    if (const auto preview = m_in.endDragPreview()) {
        in.previewA = preview->first;
        in.previewB = preview->second;
    }
    in.showGrid = s.doc.grid;
    in.gridSize = s.doc.gridSize;
    in.gridStyle = s.doc.gridStyle;
    in.dark = AppTheme::isDark();
    in.gridColor = m_in._gridColor(in.dark);
    in.guides = s.guides;
    in.images = s._images;
    return in;
}

void DiagramCanvas::refresh() {
    setCursor(diagCanvasShape(m_in._canvasCursor()));
    const DiagramEditorScreenState &s = m_in.s;
    m_hint->setVisible(s.connectMode);
    if (s.connectMode) {
        m_hint->setText(s.connectSourceId ? tr_("diag_connect_hint_target") : tr_("diag_connect_hint_source"));
        m_hint->adjustSize();
    }
    m_minimap->setVisible(!s.doc.nodes.isEmpty());
    placeLayers();
    m_minimap->update();
    update();
}

void DiagramCanvas::placeLayers() {
    m_hint->move(width() - m_hint->width() - kLayerMargin, kLayerMargin);
    m_minimap->move(width() - m_minimap->width() - kLayerMargin, height() - m_minimap->height() - kLayerMargin);
}

void DiagramCanvas::paintEvent(QPaintEvent *event) {
    DiagramEditorScreenState &s = m_in.s;
    QPainter p(this);
    const bool dark = AppTheme::isDark();
    p.fillRect(event->rect(), m_in._canvasBg(dark));
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(s.pan);
    p.scale(s.zoom, s.zoom);
    const QRectF exposed = QRectF(event->rect()).translated(-s.pan);
    const QRectF canvasExposed(exposed.topLeft() / s.zoom, exposed.size() / s.zoom);
    p.setClipRect(canvasExposed & QRectF(0, 0, kSurface, kSurface));
    diagram::DiagramPainter(painterInputs()).paint(p, QSizeF(kSurface, kSurface));
    p.end();
    s.frameDrawn();
}

void DiagramCanvas::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_in.s.viewSize = QSizeF(size());
    placeLayers();
}

void DiagramCanvas::mousePressEvent(QMouseEvent *event) {
    const QPointF pos = event->position();
    if (event->button() == Qt::MiddleButton) {
        m_middleLast = pos;
        m_in.middleDown(1);
        refresh();
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (contextMenuRequested) contextMenuRequested(pos);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_pressPos = pos;
    m_pressTouch = event->pointerType() == QPointingDevice::PointerType::Finger;
    m_dragging = false;
    m_swallowRelease = false;
}

void DiagramCanvas::mouseMoveEvent(QMouseEvent *event) {
    const QPointF pos = event->position();
    if (m_in.panPointer && (event->buttons() & Qt::MiddleButton)) {
        m_in.middleMove(1, pos - m_middleLast);
        m_middleLast = pos;
        return;
    }
    if (m_pressPos && (event->buttons() & Qt::LeftButton)) {
        if (!m_dragging) {
            if ((pos - *m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
            m_dragging = true;
            m_in._onPanStart(diagram::PanDetails{*m_pressPos, m_pressTouch});
        }
        m_in._onPanUpdate(diagram::PanDetails{pos, m_pressTouch});
        return;
    }
    if (event->buttons() == Qt::NoButton) m_in.onHover(pos);
}

void DiagramCanvas::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::MiddleButton) {
        m_in.middleUp(1);
        refresh();
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressPos) return;
    m_pressPos.reset();
    if (m_dragging) {
        m_dragging = false;
        m_in._onPanEnd();
    } else if (!std::exchange(m_swallowRelease, false)) {
        m_in.s._onTapUp(event->position());
    }
}

void DiagramCanvas::mouseDoubleClickEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    m_in._onDoubleTapDown(event->position());
    m_pressPos = event->position();
    m_swallowRelease = true;
}

void DiagramCanvas::wheelEvent(QWheelEvent *event) {
    // Qt's deltas point where the content goes; the scroll delta points where the view goes.
    const QPointF delta = !event->pixelDelta().isNull() ? -QPointF(event->pixelDelta())
                                                        : -QPointF(event->angleDelta()) / 120.0 * 50.0;
    m_in._onScroll(event->position(), delta, event->modifiers().testFlag(Qt::ControlModifier));
    event->accept();
}

bool DiagramCanvas::event(QEvent *event) {
    if (event->type() == QEvent::NativeGesture) {
        auto *g = static_cast<QNativeGestureEvent *>(event);
        switch (g->gestureType()) {
        case Qt::BeginNativeGesture:
            m_pinchScale = 1;
            m_in.pinchStart();
            break;
        case Qt::ZoomNativeGesture:
            m_pinchScale *= 1 + g->value();
            m_in.pinchUpdate(g->position(), QPointF(), m_pinchScale);
            break;
        default: break;
        }
        return true;
    }
    return QWidget::event(event);
}

void DiagramCanvas::dragEnterEvent(QDragEnterEvent *event) {
    const QMimeData *m = event->mimeData();
    if (m->hasFormat(QLatin1String(kShapeMime)) || m->hasFormat(QLatin1String(kIconMime))) event->acceptProposedAction();
}

void DiagramCanvas::dropEvent(QDropEvent *event) {
    const QMimeData *m = event->mimeData();
    std::optional<QString> icon;
    std::optional<diagram::Shape> shape;
    if (m->hasFormat(QLatin1String(kIconMime))) icon = QString::fromUtf8(m->data(QLatin1String(kIconMime)));
    if (m->hasFormat(QLatin1String(kShapeMime))) {
        bool ok = false;
        const int index = QString::fromLatin1(m->data(QLatin1String(kShapeMime))).toInt(&ok);
        if (ok && index >= 0 && index < diagram::kShapeCount) shape = diagram::Shape(index);
    }
    m_in.paletteDrop(event->position(), shape, icon);
    event->acceptProposedAction();
}
