#include "presentation/screens/git_client/git_row_canvas.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

GitRowCanvas::GitRowCanvas(int rowHeight, QWidget *parent) : QWidget(parent), m_rowHeight(rowHeight) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GitRowCanvas::setRowCount(int rows) {
    m_rows = std::max(0, rows);
    setFixedHeight(m_rows * m_rowHeight);
    updateGeometry();
    update();
}

int GitRowCanvas::rowAt(int y) const {
    if (y < 0) return -1;
    const int row = y / m_rowHeight;
    return row < m_rows ? row : -1;
}

QRect GitRowCanvas::rowRect(int row) const { return {0, row * m_rowHeight, width(), m_rowHeight}; }

QSize GitRowCanvas::sizeHint() const { return {400, m_rows * m_rowHeight}; }

void GitRowCanvas::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    const QRect area = event->rect();
    paintUnder(p, area);
    const int first = std::max(0, area.top() / m_rowHeight);
    const int last = std::min(m_rows - 1, area.bottom() / m_rowHeight);
    m_painted = 0;
    for (int r = first; r <= last; ++r) {
        p.save();
        paintRow(p, r, rowRect(r));
        p.restore();
        ++m_painted;
    }
}

void GitRowCanvas::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    if (row < 0) return QWidget::mousePressEvent(event);
    rowPressed(row, pos, event->button());
    event->accept();
}

void GitRowCanvas::mouseMoveEvent(QMouseEvent *event) {
    const int row = rowAt(event->position().toPoint().y());
    setCursor(row >= 0 && clickable(row) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

bool GitRowCanvas::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos().y());
        const QString tip = row >= 0 ? toolTipAt(row, help->pos()) : QString();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}
