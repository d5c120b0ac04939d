#include "presentation/widgets/kit/elided_label.h"

#include <QEvent>

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent), m_full(text) {}

void ElidedLabel::setFullText(const QString &text) {
    m_full = text;
    m_hint = {};
    QLabel::setText(text);
    elide();
}

QSize ElidedLabel::sizeHint() const {
    // Measured on the full text, so cutting it never changes what the layout is asked for.
    if (!m_hint.isValid()) {
        const QMargins m = contentsMargins();
        const QSize text = fontMetrics().size(Qt::TextSingleLine, m_full);
        m_hint = QSize(text.width() + m.left() + m.right() + 2 * margin() + 1,
                       qMax(QLabel::minimumSizeHint().height(), text.height() + m.top() + m.bottom() + 2 * margin()));
    }
    return m_hint;
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode) {
    m_mode = mode;
    elide();
}

void ElidedLabel::setMinimumVisibleWidth(int pixels) {
    m_minimumWidth = qMax(0, pixels);
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const { return QSize(m_minimumWidth, sizeHint().height()); }

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_hint = {};
        updateGeometry();
        elide();
    }
}

void ElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(m_full, m_mode, qMax(0, contentsRect().width() - 2 * margin()));
    if (shown != text()) QLabel::setText(shown);
    setToolTip(shown == m_full ? QString() : m_full);
}
