#include "presentation/widgets/search_list_overlay.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <algorithm>

SearchListOverlay::SearchListOverlay(QWidget *window) : QWidget(window ? window->window() : nullptr) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
}

void SearchListOverlay::startOverlay(QWidget *focus) {
    if (parentWidget()) {
        parentWidget()->installEventFilter(this);
        setGeometry(parentWidget()->rect());
    }
    place();
    show();
    raise();
    if (focus) focus->setFocus();
}

void SearchListOverlay::place() {
    if (!m_panel || !m_panel->layout()) return;
    const QWidget *host = parentWidget();
    const QSize area = host ? host->size() : size();
    const int width = std::max(0, std::min(480, area.width() - 48));
    const int maxHeight = std::max(0, std::min(540, area.height() - 128));
    const QMargins margins = m_panel->layout()->contentsMargins();
    int chrome = margins.top() + margins.bottom();
    for (int i = 0; i < m_panel->layout()->count(); ++i) {
        QWidget *w = m_panel->layout()->itemAt(i)->widget();
        if (w && w != m_scroll && !w->isHidden()) chrome += w->sizeHint().height();
    }
    if (m_scroll && !m_scroll->isHidden() && m_listHost) {
        const int content = m_listHost->sizeHint().height();
        m_scroll->setFixedHeight(std::max(0, std::min(content, maxHeight - chrome)));
        chrome += m_scroll->height();
    }
    const int height = std::min(chrome, maxHeight);
    m_panel->setFixedSize(width, height);
    m_panel->move((area.width() - width) / 2, std::max(64, (area.height() - height) / 2));
}

bool SearchListOverlay::endOverlay() {
    if (m_ended) return false;
    m_ended = true;
    hide();
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    deleteLater();
    return true;
}

void SearchListOverlay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(0.35 * 255)));
}

void SearchListOverlay::mousePressEvent(QMouseEvent *event) {
    if (m_panel && !m_panel->geometry().contains(event->position().toPoint())) dismiss();
}

void SearchListOverlay::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SearchListOverlay::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        place();
    }
    return QWidget::eventFilter(watched, event);
}
