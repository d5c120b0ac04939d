#include "presentation/screens/ssh_terminal/ssh_tab_strip.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/terminal/pane_chrome.h"

namespace {
const char *const kSshTabMime = "application/x-wrenfold-ssh-tab";
}

SshTabStrip::SshTabStrip(QWidget *parent) : QTabBar(parent) {
    setAcceptDrops(true);
    m_hold.setSingleShot(true);
    m_hold.setInterval(kHoldMs);
    connect(&m_hold, &QTimer::timeout, this, [this] { m_armed = m_pressIndex >= 0; });
}

void SshTabStrip::mousePressEvent(QMouseEvent *e) {
    QTabBar::mousePressEvent(e);
    m_armed = false;
    m_pressIndex = e->button() == Qt::LeftButton ? tabAt(e->position().toPoint()) : -1;
    m_pressAt = e->position().toPoint();
    if (m_pressIndex >= 0) m_hold.start();
}

void SshTabStrip::mouseMoveEvent(QMouseEvent *e) {
    // Before the hold has passed a move is no drag: the tab stays where it is.
    if (!m_armed || !(e->buttons() & Qt::LeftButton)) return;
    m_armed = false;
    startDrag();
}

void SshTabStrip::mouseReleaseEvent(QMouseEvent *e) {
    m_hold.stop();
    m_armed = false;
    m_pressIndex = -1;
    QTabBar::mouseReleaseEvent(e);
}

void SshTabStrip::paintEvent(QPaintEvent *e) {
    QTabBar::paintEvent(e);
    const auto &c = AppTheme::colors();
    QPainter p(this);
    // The dragged tab at 30 %: the strip's own background over it at 70 %.
    if (m_dragIndex >= 0 && m_dragIndex < count()) p.fillRect(tabRect(m_dragIndex), AppTheme::withOpacity(c.surfaceContainerLow, 0.7));
    if (m_dropHover >= 0 && m_dropHover < count()) {
        const QRect r = tabRect(m_dropHover);
        p.fillRect(r, AppTheme::withOpacity(c.primary, 0.08));
        p.fillRect(QRect(r.left(), r.top(), 2, r.height()), c.primary);
    }
}

int SshTabStrip::draggedFrom(const QMimeData *mime) const {
    if (!mime || !mime->hasFormat(QString::fromLatin1(kSshTabMime))) return -1;
    bool ok = false;
    const int from = mime->data(QString::fromLatin1(kSshTabMime)).toInt(&ok);
    return ok && from >= 0 && from < count() ? from : -1;
}

void SshTabStrip::dragEnterEvent(QDragEnterEvent *e) {
    if (draggedFrom(e->mimeData()) < 0) return e->ignore();
    e->acceptProposedAction();
}

void SshTabStrip::dragMoveEvent(QDragMoveEvent *e) {
    const int from = draggedFrom(e->mimeData());
    const int over = tabAt(e->position().toPoint());
    const int hover = from >= 0 && over >= 0 && over != from ? over : -1;
    if (hover != m_dropHover) {
        m_dropHover = hover;
        update();
    }
    if (hover >= 0)
        e->acceptProposedAction();
    else
        e->ignore();
}

void SshTabStrip::dragLeaveEvent(QDragLeaveEvent *) {
    m_dropHover = -1;
    update();
}

void SshTabStrip::dropEvent(QDropEvent *e) {
    m_dropHover = -1;
    update();
    const int from = draggedFrom(e->mimeData());
    const int to = tabAt(e->position().toPoint());
    if (from < 0 || to < 0 || to == from) return e->ignore();
    e->acceptProposedAction();
    if (onDropped) onDropped(from, to);
}

void SshTabStrip::startDrag() {
    const int index = m_pressIndex;
    if (index < 0 || index >= count()) return;
    QPointer<SshTabStrip> self(this);
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kSshTabMime), QByteArray::number(index));
    drag->setMimeData(mime);
    PaneChrome::DragChip chip;
    chip.font = Kit::labelFont(11, QFont::Bold);
    chip.label = QStringLiteral("Tab ") + QString::number(index + 1);
    chip.box = QSizeF(QFontMetrics(chip.font).horizontalAdvance(chip.label) + 40, 28);
    chip.fill = AppTheme::colors().primary;
    chip.shadow = QColor(0, 0, 0, 70);
    chip.icon = QStringLiteral("drag_handle");
    chip.margin = QPointF(4, 4);
    drag->setPixmap(PaneChrome::paintDragChip(chip, devicePixelRatioF()));
    drag->setHotSpot(QPoint(18, 18));
    m_dragIndex = index;
    update();
    drag->exec(Qt::MoveAction);
    if (!self) return;
    m_dragIndex = -1;
    m_pressIndex = -1;
    update();
}
