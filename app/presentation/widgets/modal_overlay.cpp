#include "presentation/widgets/modal_overlay.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

ModalOverlay::ModalOverlay(QWidget *host) : QWidget(host ? host->window() : nullptr) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    if (parentWidget()) parentWidget()->installEventFilter(this);
    hide();
}

void ModalOverlay::open() {
    relayout();
    show();
    raise();
    activateWindow();
    setFocus();
}

void ModalOverlay::setPanel(QWidget *panel) {
    m_panel = panel;
    panel->setParent(this);
    relayout();
}

void ModalOverlay::relayout() {
    if (!parentWidget()) return;
    setGeometry(parentWidget()->rect());
    if (m_panel) m_panel->setGeometry(panelGeometry(rect()));
}

bool ModalOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) relayout();
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.45)));
}

void ModalOverlay::mousePressEvent(QMouseEvent *event) {
    if (m_dismissible && (!m_panel || !m_panel->geometry().contains(event->position().toPoint()))) close();
    event->accept();
}

QPushButton *ModalOverlay::defaultButton() const {
    if (!m_panel) return nullptr;
    for (QPushButton *b : m_panel->findChildren<QPushButton *>())
        if (b->isDefault() && b->isVisible() && b->isEnabled()) return b;
    return nullptr;
}

void ModalOverlay::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && m_dismissible) {
        close();
        return;
    }
    if (m_enterConfirms && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        if (QPushButton *b = defaultButton()) {
            b->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ModalOverlay::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    if (!m_closedEmitted) {
        m_closedEmitted = true;
        Q_EMIT closed();
    }
}
