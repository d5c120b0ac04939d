#include "presentation/screens/prompt_engineer/prompt_chip.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include "core/theme/app_theme.h"
#include "presentation/screens/prompt_engineer/prompt_ui.h"
#include "presentation/widgets/kit/label.h"

PromptChip::PromptChip(const QString &text, const QString &hint, QWidget *parent)
    : QAbstractButton(parent), m_hint(hint), m_hintTimer(new QTimer(this)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Kit::labelFont(13, QFont::Medium));
    m_hintTimer->setSingleShot(true);
    m_hintTimer->setInterval(kHintDelayMs);
    connect(m_hintTimer, &QTimer::timeout, this, [this] {
        if (underMouse() && !m_hint.isEmpty()) QToolTip::showText(QCursor::pos(), m_hint, this);
    });
}

void PromptChip::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    update();
}

QSize PromptChip::sizeHint() const {
    // Measured in the selected weight, so selecting a chip never moves its neighbours.
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    const QFontMetrics fm(bold);
    return {fm.horizontalAdvance(text()) + 26, std::max(32, fm.height() + 14)};
}

bool PromptChip::event(QEvent *event) {
    switch (event->type()) {
    case QEvent::Enter:
        if (!m_hint.isEmpty()) m_hintTimer->start();
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
        m_hintTimer->stop();
        QToolTip::hideText();
        break;
    case QEvent::ToolTip: // the hint has its own delay
        return true;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void PromptChip::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    const QColor accent = PromptUi::accent();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_selected ? AppTheme::withOpacity(accent, 0.7) : c.outline, 1));
    p.setBrush(m_selected ? AppTheme::withOpacity(accent, 0.18) : c.surface);
    p.drawRoundedRect(box, 10, 10);
    if (hasFocus()) {
        p.setPen(QPen(AppTheme::withOpacity(accent, 0.6), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 8, 8);
    }
    QFont f = font();
    f.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(m_selected ? accent : c.onSurfaceVariant);
    p.drawText(rect(), Qt::AlignCenter, text());
}
