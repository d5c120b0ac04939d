#include "presentation/screens/code_editor/code_editor_tab_strip.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/code_editor/code_editor_tables.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/kit/fade.h"

namespace {
constexpr int kStripHeight = 34;
constexpr int kMinTab = 90;
constexpr int kMaxTab = 200;
constexpr int kClose = 16;
} // namespace

CodeEditorTabItem::CodeEditorTabItem(int fadeMs, QWidget *parent) : QWidget(parent), m_fade(new Kit::Fade(this, fadeMs)) {
    setObjectName(QStringLiteral("ceTabItem"));
    setFixedHeight(kStripHeight);
    setMouseTracking(true);
}

void CodeEditorTabItem::setItem(const TabStripItem &item, bool isDark) {
    const bool sizeChanged = item.name != m_item.name;
    m_item = item;
    m_dark = isDark;
    m_fade->setOn(item.active);
    setToolTip(item.name);
    if (sizeChanged) updateGeometry();
    update();
}

bool CodeEditorTabItem::isFadingToActive() const { return m_fade->isOn(); }

QSize CodeEditorTabItem::sizeHint() const {
    QFont f = SyntaxCodeEditor::codeFont(12);
    f.setWeight(QFont::DemiBold);
    const int w = 12 + 7 + 8 + QFontMetrics(f).horizontalAdvance(m_item.name) + 8 + kClose + 10;
    return {qBound(kMinTab, w, kMaxTab), kStripHeight};
}

QRect CodeEditorTabItem::closeRect() const { return {width() - 10 - kClose, (height() - kClose) / 2, kClose, kClose}; }

void CodeEditorTabItem::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &c = AppTheme::colors();
    const QColor activeBg = m_dark ? QColor::fromRgba(CodeEditorTables::kDarkBackground) : QColor(Qt::white);
    p.fillRect(rect(), m_fade->blend(QColor(Qt::transparent), activeBg));
    QColor top = m_item.accent;
    top.setAlphaF(m_fade->level());
    p.fillRect(QRect(0, 0, width(), 2), top);
    if (m_fade->level() < 1) {
        QColor sep = c.outlineVariant;
        sep.setAlphaF(sep.alphaF() * (1 - m_fade->level()));
        p.fillRect(QRect(width() - 1, 8, 1, height() - 16), sep);
    }
    int x = 12;
    p.setPen(Qt::NoPen);
    p.setBrush(m_item.dotColor);
    p.drawEllipse(QRectF(x, (height() - 7) / 2.0, 7, 7));
    x += 7 + 8;
    QFont f = SyntaxCodeEditor::codeFont(12);
    f.setWeight(m_item.active ? QFont::DemiBold : QFont::Normal);
    p.setFont(f);
    p.setPen(m_item.active ? c.onSurface : c.secondaryText);
    const QRect close = closeRect();
    const QRect text(x, 0, close.left() - 6 - x, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(m_item.name, Qt::ElideRight, text.width()));
    if (m_item.modified) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(CodeEditorTables::kModifiedAmber));
        p.drawEllipse(QRectF(close.center().x() - 3.5, close.center().y() - 3.5, 8, 8));
    } else {
        MaterialIcons::paint(p, QRectF(close).adjusted(2, 2, -2, -2), QStringLiteral("close"), c.secondaryText);
    }
}

CodeEditorTabStrip::CodeEditorTabStrip(int fadeMs, QWidget *parent) : QScrollArea(parent), m_fadeMs(fadeMs) {
    setObjectName(QStringLiteral("ceTabStrip"));
    setFixedHeight(kStripHeight);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("ceTabRow"));
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    setWidget(m_row);
    viewport()->setAutoFillBackground(false);
    m_row->setAutoFillBackground(false);
}

void CodeEditorTabStrip::setItems(const QList<TabStripItem> &items, bool isDark) {
    // Later: the item may be the one whose click closed its tab.
    while (m_items.size() > items.size()) {
        CodeEditorTabItem *gone = m_items.takeLast();
        gone->hide();
        gone->deleteLater();
    }
    while (m_items.size() < items.size()) {
        auto *item = new CodeEditorTabItem(m_fadeMs, m_row);
        item->installEventFilter(this);
        m_layout->insertWidget(int(m_items.size()), item);
        item->show();
        m_items << item;
    }
    for (int i = 0; i < items.size(); ++i) m_items[i]->setItem(items[i], isDark);
}

int CodeEditorTabStrip::dropPositionAt(int x) const {
    for (int i = 0; i < m_items.size(); ++i)
        if (x < m_items[i]->geometry().center().x()) return i;
    return int(m_items.size());
}

void CodeEditorTabStrip::endDrag() {
    if (m_dragEffect) {
        if (auto *w = m_items.value(m_pressIndex)) w->setGraphicsEffect(nullptr); // deletes the effect
        m_dragEffect = nullptr;
    }
    m_dragging = false;
}

bool CodeEditorTabStrip::eventFilter(QObject *watched, QEvent *event) {
    auto *item = qobject_cast<CodeEditorTabItem *>(watched);
    const int index = item ? int(m_items.indexOf(item)) : -1;
    if (index < 0) return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            m_pressIndex = index;
            m_pressPos = e->position().toPoint();
            m_dragging = false;
        } else if (e->button() == Qt::RightButton) {
            Q_EMIT contextMenuRequested(e->globalPosition().toPoint(), index);
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_pressIndex < 0 || !(e->buttons() & Qt::LeftButton)) return false;
        if (!m_dragging && (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            if (auto *w = m_items.value(m_pressIndex)) {
                m_dragEffect = new QGraphicsOpacityEffect(w);
                m_dragEffect->setOpacity(0.85);
                w->setGraphicsEffect(m_dragEffect);
            }
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton || m_pressIndex < 0) return false;
        const int from = m_pressIndex;
        const bool dragged = m_dragging;
        endDrag();
        m_pressIndex = -1;
        if (dragged) {
            const int x = item->mapTo(m_row, e->position().toPoint()).x();
            Q_EMIT reorderRequested(from, dropPositionAt(x));
        } else if (item->closeRect().contains(e->position().toPoint())) {
            Q_EMIT closeClicked(index);
        } else {
            Q_EMIT tabClicked(index);
        }
        return true;
    }
    default: return QScrollArea::eventFilter(watched, event);
    }
}

CodeEditorDragBar::CodeEditorDragBar(Qt::Orientation orientation, QColor color, QWidget *parent)
    : QWidget(parent), m_orientation(orientation), m_color(color) {
    if (orientation == Qt::Vertical) {
        setFixedWidth(5);
        setCursor(Qt::SplitHCursor);
    } else {
        setFixedHeight(5);
        setCursor(Qt::SplitVCursor);
    }
}

void CodeEditorDragBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), m_color);
    if (m_orientation == Qt::Horizontal) {
        // A small grip in the middle.
        QColor grip = m_color;
        grip.setAlphaF(qMin(1.0, grip.alphaF() * 2.5));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(grip);
        p.drawRoundedRect(QRectF(width() / 2.0 - 16, 1.5, 32, 2), 1, 1);
    }
}

void CodeEditorDragBar::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    m_pressed = true;
    m_last = event->globalPosition();
}

void CodeEditorDragBar::mouseMoveEvent(QMouseEvent *event) {
    if (!m_pressed) return;
    const QPointF now = event->globalPosition();
    const double delta = m_orientation == Qt::Vertical ? now.x() - m_last.x() : now.y() - m_last.y();
    m_last = now;
    if (delta != 0) Q_EMIT dragged(delta);
}

void CodeEditorDragBar::mouseReleaseEvent(QMouseEvent *) { m_pressed = false; }
