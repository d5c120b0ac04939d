#include "presentation/screens/erd_viewer/erd_canvas.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace erd {

QPointF dragDelta(QPointF screenDelta, qreal scale) { return scale > 0 ? screenDelta / scale : screenDelta; }

qreal scaleOf(const QTransform &t) {
    const qreal sx = std::hypot(t.m11(), t.m12());
    const qreal sy = std::hypot(t.m21(), t.m22());
    return std::max(sx, sy);
}

} // namespace erd

namespace {

QFont erdMonoFont(qreal pixels, bool bold = false) {
    QFont f(QStringLiteral("monospace"));
    f.setStyleHint(QFont::TypeWriter);
    f.setPixelSize(std::max(1, int(std::lround(pixels))));
    f.setBold(bold);
    return f;
}

QFont erdTextFont(int pixels, bool bold) {
    QFont f = Kit::bodyFont(pixels, bold ? QFont::Bold : QFont::Normal);
    f.setPixelSize(pixels);
    return f;
}

} // namespace

// ---- background ----

_ErdPainter::_ErdPainter(QList<_ErdTable> tables, QList<_ErdRelation> relations, bool isDark) {
    setModel(std::move(tables), std::move(relations), isDark);
    setZValue(-1);
}

void _ErdPainter::setModel(QList<_ErdTable> tables, QList<_ErdRelation> relations, bool isDark) {
    prepareGeometryChange();
    m_tables = std::move(tables);
    m_relations = std::move(relations);
    m_dark = isDark;
    m_size = erd::canvasSize(m_tables);
    update();
}

QRectF _ErdPainter::boundingRect() const { return QRectF(QPointF(0, 0), m_size); }

void _ErdPainter::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) {
    paintCanvas(*painter, m_size, m_tables, m_relations, m_dark);
}

void _ErdPainter::paintCanvas(QPainter &p, const QSizeF &size, const QList<_ErdTable> &tables,
                              const QList<_ErdRelation> &relations, bool isDark) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(QPointF(0, 0), size), isDark ? QColor(0x1A, 0x1A, 0x2E) : QColor(0xFA, 0xFB, 0xFC));
    // The dot grid from one tile: the same dots as drawing each one, at a fraction of the cost.
    {
        const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        QImage tile(QSize(int(std::ceil(24 * ratio)), int(std::ceil(24 * ratio))), QImage::Format_ARGB32_Premultiplied);
        tile.setDevicePixelRatio(ratio);
        tile.fill(Qt::transparent);
        {
            QPainter t(&tile);
            t.setRenderHint(QPainter::Antialiasing);
            t.setPen(Qt::NoPen);
            QColor dot = isDark ? Qt::white : Qt::black;
            dot.setAlphaF(0.03);
            t.setBrush(dot);
            t.drawEllipse(QPointF(0, 0), 0.6, 0.6);
            t.drawEllipse(QPointF(24, 0), 0.6, 0.6);
            t.drawEllipse(QPointF(0, 24), 0.6, 0.6);
            t.drawEllipse(QPointF(24, 24), 0.6, 0.6);
        }
        p.drawTiledPixmap(QRectF(QPointF(0, 0), size), QPixmap::fromImage(tile));
    }
    QColor line = erd::kFkColor;
    line.setAlphaF(0.45);
    QColor mark = erd::kFkColor;
    mark.setAlphaF(0.7);
    for (const auto &relation : relations) {
        const auto curve = erd::relationCurve(tables, relation);
        if (!curve) continue;
        QPainterPath path(curve->from);
        path.cubicTo(curve->control1, curve->control2, curve->to);
        p.setPen(QPen(line, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        p.drawEllipse(curve->from, 3, 3);
        const QPointF e = curve->to;
        const QPointF diamond[4] = {{e.x(), e.y() - 5}, {e.x() + 5, e.y()}, {e.x(), e.y() + 5}, {e.x() - 5, e.y()}};
        p.drawPolygon(diamond, 4);
    }
    p.restore();
}

// ---- cards ----

ErdCardItem::ErdCardItem(_ErdTable table, bool isDark) : m_table(std::move(table)), m_dark(isDark) {
    setPos(m_table.position);
    setAcceptedMouseButtons(Qt::LeftButton);
    setCursor(Qt::OpenHandCursor);
    setToolTip(tr_("erd_double_tap_open"));
}

void ErdCardItem::setTable(const _ErdTable &table, bool isDark) {
    if (table.columns.size() != m_table.columns.size()) prepareGeometryChange();
    m_table = table;
    m_dark = isDark;
    setPos(table.position);
    update();
}

QRectF ErdCardItem::boundingRect() const {
    return QRectF(-4, -4, erd::kCardWidth + 8, erd::_estimateCardHeight(m_table) + 8);
}

void ErdCardItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) {
    const auto &c = AppTheme::colors();
    const qreal w = erd::kCardWidth;
    const qreal h = erd::_estimateCardHeight(m_table) - 8;
    // On the dark header the accent is lifted, so the icon and the count stay readable.
    const QColor accent = m_dark ? erd::accentColor(m_table.name).lighter(165) : erd::accentColor(m_table.name);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // A soft shadow, then the body and its accent border.
    for (int i = 3; i >= 1; --i) {
        QColor shade(0, 0, 0, m_dark ? 30 : 12);
        p->setPen(Qt::NoPen);
        p->setBrush(shade);
        p->drawRoundedRect(QRectF(0, i, w, h).adjusted(-i / 2.0, 0, i / 2.0, 0), 10, 10);
    }
    const QRectF body(0, 0, w, h);
    QPainterPath clip;
    clip.addRoundedRect(body, 10, 10);
    p->setPen(Qt::NoPen);
    p->setBrush(m_dark ? QColor(0x24, 0x24, 0x3A) : QColor(Qt::white));
    p->drawPath(clip);
    p->save();
    p->setClipPath(clip);
    p->fillRect(QRectF(0, 0, w, erd::kHeaderHeight), erd::headerColor(m_table.name, m_dark));
    p->restore();

    // Header: icon, name, count badge, open mark.
    MaterialIcons::paint(*p, QRectF(10, 9, 18, 18), QStringLiteral("table_chart"), accent);
    const QString count = QString::number(m_table.columns.size());
    QFont badgeFont = erdTextFont(10, true);
    const qreal badgeW = QFontMetricsF(badgeFont).horizontalAdvance(count) + 12;
    const QRectF badge(w - 30 - badgeW, 10, badgeW, 16);
    QColor tint = accent;
    tint.setAlphaF(0.15);
    p->setBrush(tint);
    p->drawRoundedRect(badge, 8, 8);
    p->setFont(badgeFont);
    p->setPen(accent);
    p->drawText(badge, Qt::AlignCenter, count);
    MaterialIcons::paint(*p, QRectF(w - 24, 11, 14, 14), QStringLiteral("open_in_new"), c.secondaryText);
    const QFont nameFont = erdTextFont(13, true);
    p->setFont(nameFont);
    p->setPen(c.mainText);
    const QRectF nameRect(34, 0, badge.left() - 40, erd::kHeaderHeight);
    p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetricsF(nameFont).elidedText(m_table.name, Qt::ElideRight, nameRect.width()));

    // Rows: icon, then the name on 55 parts and the type on 45 of what is left.
    QColor hairline = c.divider;
    hairline.setAlphaF(0.5);
    const int shown = int(std::min<qsizetype>(m_table.columns.size(), erd::kMaxRows));
    for (int i = 0; i < shown; ++i) {
        const auto &col = m_table.columns[i];
        const qreal y = erd::kHeaderHeight + i * erd::kRowHeight;
        QString icon = QStringLiteral("remove");
        QColor iconColor = c.secondaryText;
        iconColor.setAlphaF(0.3);
        if (col.isPk) {
            icon = QStringLiteral("vpn_key");
            iconColor = erd::kPkColor;
        } else if (col.isFk) {
            icon = QStringLiteral("link");
            iconColor = erd::kFkColor;
        }
        MaterialIcons::paint(*p, QRectF(10, y + 4, 14, 14), icon, iconColor);
        const qreal left = 30, room = w - left - 10;
        const QRectF nameBox(left, y, room * 0.55, erd::kRowHeight);
        const QRectF typeBox(left + room * 0.55, y, room * 0.45, erd::kRowHeight);
        const QFont rowFont = erdMonoFont(11, col.isPk);
        p->setFont(rowFont);
        p->setPen(c.mainText);
        p->drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(rowFont).elidedText(col.name, Qt::ElideRight, nameBox.width() - 4));
        const QFont typeFont = erdMonoFont(9.5);
        p->setFont(typeFont);
        p->setPen(c.secondaryText);
        p->drawText(typeBox, Qt::AlignVCenter | Qt::AlignRight,
                    QFontMetricsF(typeFont).elidedText(erd::_truncateType(col.type), Qt::ElideRight, typeBox.width()));
        p->setPen(QPen(hairline, 0.5));
        p->drawLine(QPointF(0, y + erd::kRowHeight), QPointF(w, y + erd::kRowHeight));
    }
    if (m_table.columns.size() > erd::kMaxRows) {
        const QRectF strip(0, erd::kHeaderHeight + erd::kMaxRows * erd::kRowHeight, w, 24);
        QColor faint = accent;
        faint.setAlphaF(0.06);
        p->save();
        p->setClipPath(clip);
        p->fillRect(strip, faint);
        p->restore();
        p->setFont(erdTextFont(10, false));
        p->setPen(c.secondaryText);
        p->drawText(strip, Qt::AlignCenter,
                    QStringLiteral("+ ") + QString::number(m_table.columns.size() - erd::kMaxRows) + QLatin1Char(' ') +
                        tr_("erd_more_columns"));
    }
    QColor border = accent;
    border.setAlphaF(0.35);
    p->setPen(QPen(border, 1.2));
    p->setBrush(Qt::NoBrush);
    p->drawRoundedRect(body, 10, 10);
    p->restore();
}

void ErdCardItem::mousePressEvent(QGraphicsSceneMouseEvent *event) {
    m_lastScreen = event->screenPos();
    event->accept();
}

void ErdCardItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event) {
    const QPointF now = event->screenPos();
    const QPointF travel = now - m_lastScreen;
    m_lastScreen = now;
    qreal scale = 1;
    if (scene() && !scene()->views().isEmpty()) scale = erd::scaleOf(scene()->views().first()->transform());
    if (onDrag) onDrag(erd::dragDelta(travel, scale));
}

void ErdCardItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event) { event->accept(); }

void ErdCardItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) {
    event->accept();
    if (!scene() || scene()->views().isEmpty() || !onDoubleTap) return;
    // 60 from the card's left edge and 10 above its top.
    QGraphicsView *view = scene()->views().first();
    const QPointF at = mapToScene(QPointF(erd::kCardWidth / 2 - 80, -10));
    onDoubleTap(view->viewport()->mapToGlobal(view->mapFromScene(at)));
}

// ---- view ----

ErdCanvasView::ErdCanvasView(QWidget *parent) : QGraphicsView(parent), m_scene(new QGraphicsScene(this)) {
    setObjectName(QStringLiteral("erdCanvasView"));
    setScene(m_scene);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // Panning is by dragging; the bars would only cover the canvas.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    m_background = new _ErdPainter({}, {}, false);
    m_scene->addItem(m_background);
}

void ErdCanvasView::setModel(const QList<_ErdTable> &tables, const QList<_ErdRelation> &relations, bool isDark) {
    m_tables = tables;
    m_background->setModel(tables, relations, isDark);
    m_size = erd::canvasSize(tables);
    while (m_cards.size() > tables.size()) delete m_cards.takeLast();
    for (int i = 0; i < tables.size(); ++i) {
        if (i < m_cards.size()) {
            m_cards[i]->setTable(tables[i], isDark);
            continue;
        }
        auto *card = new ErdCardItem(tables[i], isDark);
        card->setZValue(i);
        card->onDrag = [this, card](QPointF delta) {
            const int at = int(m_cards.indexOf(card));
            if (at >= 0 && onMove) onMove(at, m_tables[at].position + delta);
        };
        card->onDoubleTap = [this, card](QPoint global) {
            if (onTableActions) onTableActions(card->table().name, global);
        };
        m_scene->addItem(card);
        m_cards.append(card);
    }
    // Panning reaches 3000 beyond each edge of the canvas.
    setSceneRect(QRectF(QPointF(0, 0), m_size).adjusted(-erd::kPanReach, -erd::kPanReach, erd::kPanReach, erd::kPanReach));
}

QImage ErdCanvasView::renderCanvas(qreal ratio) const {
    QImage image((m_size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF canvas(QPointF(0, 0), m_size);
    m_scene->render(&p, canvas, canvas);
    return image;
}

ErdCardItem *ErdCanvasView::card(const QString &tableName) const {
    for (auto *card : m_cards)
        if (card->table().name == tableName) return card;
    return nullptr;
}

void ErdCanvasView::zoomIn() { setTransform(QTransform::fromScale(1.2, 1.2) * transform()); }
void ErdCanvasView::zoomOut() { setTransform(QTransform::fromScale(0.8, 0.8) * transform()); }
void ErdCanvasView::resetZoom() {
    setTransform(QTransform());
    // The canvas origin at the top left again, without panning.
    horizontalScrollBar()->setValue(int(mapFromScene(QPointF(0, 0)).x() + horizontalScrollBar()->value()));
    verticalScrollBar()->setValue(int(mapFromScene(QPointF(0, 0)).y() + verticalScrollBar()->value()));
}

void ErdCanvasView::dragCard(int index, QPointF screenDelta) {
    if (index < 0 || index >= m_tables.size() || !onMove) return;
    onMove(index, m_tables[index].position + erd::dragDelta(screenDelta, erd::scaleOf(transform())));
}

void ErdCanvasView::wheelEvent(QWheelEvent *event) {
    const qreal steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return QGraphicsView::wheelEvent(event);
    const qreal now = erd::scaleOf(transform());
    const qreal wanted = std::clamp(now * std::pow(1.1, steps), erd::kMinZoom, erd::kMaxZoom);
    // Zoom about the pointer: keep the canvas point under it in place.
    const QPointF before = mapToScene(event->position().toPoint());
    setTransform(QTransform::fromScale(wanted / now, wanted / now) * transform());
    const QPointF after = mapToScene(event->position().toPoint());
    const QPointF shift = (after - before) * wanted;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - int(shift.x()));
    verticalScrollBar()->setValue(verticalScrollBar()->value() - int(shift.y()));
    event->accept();
}

// ---- area with zoom buttons and legend ----

ErdCanvasArea::ErdCanvasArea(QWidget *parent) : QWidget(parent), m_view(new ErdCanvasView(this)) {
    setObjectName(QStringLiteral("erdCanvasArea"));
    const auto &c = AppTheme::colors();
    m_zoomColumn = new QWidget(this);
    auto *zoomLayout = new QVBoxLayout(m_zoomColumn);
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomLayout->setSpacing(6);
    const char *icons[3] = {"zoom_in", "zoom_out", "center_focus_strong"};
    for (int i = 0; i < 3; ++i) {
        m_zoom[i] = Kit::iconButton(QString::fromLatin1(icons[i]), c.mainText, QString(), 20, m_zoomColumn);
        m_zoom[i]->setObjectName(QStringLiteral("erdZoom%1").arg(i));
        m_zoom[i]->setFixedSize(36, 36);
        m_zoom[i]->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                     .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant)));
        zoomLayout->addWidget(m_zoom[i]);
    }
    connect(m_zoom[0], &QPushButton::clicked, m_view, &ErdCanvasView::zoomIn);
    connect(m_zoom[1], &QPushButton::clicked, m_view, &ErdCanvasView::zoomOut);
    connect(m_zoom[2], &QPushButton::clicked, m_view, &ErdCanvasView::resetZoom);

    m_legend = new QFrame(this);
    m_legend->setObjectName(QStringLiteral("erdLegend"));
    m_legend->setStyleSheet(QStringLiteral("#erdLegend { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant)));
    auto *legend = new QVBoxLayout(m_legend);
    legend->setContentsMargins(10, 8, 12, 8);
    legend->setSpacing(3);
    legend->addWidget(Kit::caption(QStringLiteral("LEGEND"), c.secondaryText, 9, QFont::Bold, 1.0, m_legend));
    const auto item = [&](const QString &icon, const QString &text, const QColor &color) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(Kit::iconLabel(icon, color, 14, m_legend));
        row->addWidget(Kit::label(text, color, 11, QFont::Normal, m_legend));
        row->addStretch();
        legend->addLayout(row);
    };
    item(QStringLiteral("vpn_key"), QStringLiteral("Primary Key"), erd::kPkColor);
    item(QStringLiteral("link"), QStringLiteral("Foreign Key"), erd::kFkColor);
    item(QStringLiteral("remove"), QStringLiteral("Column"), c.secondaryText);
    place();
}

void ErdCanvasArea::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ErdCanvasArea::place() {
    m_view->setGeometry(rect());
    m_zoomColumn->adjustSize();
    m_legend->adjustSize();
    m_zoomColumn->move(width() - 16 - m_zoomColumn->width(), height() - 16 - m_zoomColumn->height());
    m_legend->move(16, height() - 16 - m_legend->height());
    m_zoomColumn->raise();
    m_legend->raise();
}
