#include "presentation/screens/ai_assistant/expanding_panel.h"

#include <QEvent>
#include <QVariantAnimation>

ExpandingPanel::ExpandingPanel(QWidget *content, QWidget *parent)
    : QWidget(parent), m_content(content), m_animation(new QVariantAnimation(this)) {
    m_content->setParent(this);
    m_content->hide();
    m_content->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_animation->setDuration(kDurationMs);
    m_animation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { apply(v.toReal()); });
    apply(0);
}

bool ExpandingPanel::isSettled() const { return m_animation->state() != QAbstractAnimation::Running; }

void ExpandingPanel::setExpanded(bool expanded) {
    if (expanded == m_expanded) return;
    m_expanded = expanded;
    m_animation->stop();
    if (expanded) m_content->show();
    m_animation->setStartValue(m_openness);
    m_animation->setEndValue(expanded ? 1.0 : 0.0);
    m_animation->start();
}

int ExpandingPanel::contentHeight() const {
    const int w = width() > 0 ? width() : m_content->sizeHint().width();
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
}

void ExpandingPanel::apply(qreal openness) {
    m_openness = openness;
    const int full = contentHeight();
    setFixedHeight(int(full * openness + 0.5));
    // The content keeps its full height and slides out of view under the panel's edge.
    m_content->setGeometry(0, height() - full, width(), full);
    if (openness <= 0 && !m_expanded) m_content->hide();
}

QSize ExpandingPanel::sizeHint() const { return {m_content->sizeHint().width(), height()}; }
QSize ExpandingPanel::minimumSizeHint() const { return {0, height()}; }

void ExpandingPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    apply(m_openness);
}

bool ExpandingPanel::eventFilter(QObject *watched, QEvent *event) {
    // The content changed its size wish (new rows, another kind's editor): follow it.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) apply(m_openness);
    return QWidget::eventFilter(watched, event);
}
