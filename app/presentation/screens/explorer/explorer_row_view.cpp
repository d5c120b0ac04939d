#include "presentation/screens/explorer/explorer_row_view.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

ExplorerRowView::ExplorerRowView(QWidget *parent) : QListView(parent) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(600);
    connect(m_longPress, &QTimer::timeout, this, [this] {
        if (m_pressRow < 0) return;
        m_longPressFired = true;
        longPressRow(m_pressRow, m_pressGlobal);
    });
}

std::pair<int, int> ExplorerRowView::hitAt(const QPoint &pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return {-1, 0};
    return {index.row(), partAt(index.row(), pos)};
}

void ExplorerRowView::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    const auto [row, part] = hitAt(event->position().toPoint());
    m_pressRow = row;
    m_pressPart = part;
    m_pressGlobal = event->globalPosition().toPoint();
    m_longPressFired = false;
    if (row >= 0) m_longPress->start();
}

void ExplorerRowView::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    m_longPress->stop();
    if (event->button() != Qt::LeftButton) return;
    const auto [row, part] = hitAt(event->position().toPoint());
    const bool click = row >= 0 && row == m_pressRow && part == m_pressPart && !m_longPressFired;
    m_pressRow = -1;
    if (click) clickPart(row, part, event->globalPosition().toPoint());
}

void ExplorerRowView::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }

void ExplorerRowView::mouseMoveEvent(QMouseEvent *event) {
    if (m_pressRow >= 0 && (event->globalPosition().toPoint() - m_pressGlobal).manhattanLength() > 8) m_longPress->stop();
    const auto [row, part] = hitAt(event->position().toPoint());
    if (row != m_hoverRow) {
        m_hoverRow = row;
        viewport()->update();
    }
    viewport()->setCursor(part == 0 ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void ExplorerRowView::leaveEvent(QEvent *event) {
    m_hoverRow = -1;
    viewport()->update();
    QListView::leaveEvent(event);
}

void ExplorerRowView::contextMenuEvent(QContextMenuEvent *event) {
    const int row = indexAt(viewport()->mapFrom(this, event->pos())).row();
    if (row >= 0) secondaryClickRow(row, event->globalPos());
}

bool ExplorerRowView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const auto [row, part] = hitAt(help->pos());
        const QString tip = row >= 0 ? tooltipOf(row, part) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}
