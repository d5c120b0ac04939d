#include "presentation/screens/snippets/snippet_chip.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/label.h"

namespace {
constexpr int kChipIcon = 16;

QColor chipMix(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
} // namespace

namespace SnippetPage {

QVBoxLayout *replaceRoot(QWidget *host, QWidget *&root) {
    if (root) {
        host->layout()->removeWidget(root);
        root->hide();
        root->deleteLater();
    }
    root = new QWidget(host);
    host->layout()->addWidget(root);
    auto *col = new QVBoxLayout(root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return col;
}

QHBoxLayout *topBar(QVBoxLayout *column, const QString &icon, const char *buttonName, QToolButton **button) {
    auto *bar = new QWidget(column->parentWidget());
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(8);
    auto *b = new QToolButton(bar);
    b->setObjectName(QLatin1String(buttonName));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(MaterialIcons::icon(icon, AppTheme::colors().onSurface, 20));
    b->setIconSize(QSize(20, 20));
    row->addWidget(b);
    column->addWidget(bar);
    *button = b;
    return row;
}

QFont codeFont(int pixelSize) {
    QFont f(AppTheme::robotoMonoFamily());
    f.setPixelSize(pixelSize);
    f.setStyleHint(QFont::Monospace);
    return f;
}

QPushButton *primaryButton(const QString &icon, const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Kit::labelFont(14, QFont::Bold));
    if (!icon.isEmpty()) {
        b->setIcon(MaterialIcons::icon(icon, c.onPrimary, 18));
        b->setIconSize(QSize(18, 18));
    }
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 14px;"
                       " padding: 9px 18px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:disabled { color: %4; background: %5; }")
            .arg(AppTheme::css(c.onPrimary), AppTheme::css(c.primary), AppTheme::css(c.primary.lighter(c.dark ? 110 : 115)),
                 AppTheme::css(AppTheme::withOpacity(c.onPrimary, 0.7)), AppTheme::css(AppTheme::withOpacity(c.primary, 0.55))));
    return b;
}

} // namespace SnippetPage

SnippetChip::SnippetChip(const QString &text, const QColor &color, Idle idle, const QString &icon, QWidget *parent)
    : QAbstractButton(parent), m_color(color), m_idle(std::move(idle)), m_icon(icon), m_fade(new QVariantAnimation(this)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFont(Kit::labelFont(12, QFont::Bold, 0.5));
    m_fade->setDuration(150);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
}

void SnippetChip::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    m_fade->stop();
    m_fade->setStartValue(m_progress);
    m_fade->setEndValue(selected ? 1.0 : 0.0);
    m_fade->start();
}

QSize SnippetChip::sizeHint() const {
    const QFontMetrics fm(font());
    int w = fm.horizontalAdvance(text()) + 28;
    if (!m_icon.isEmpty()) w += kChipIcon + 8;
    return {w, std::max(32, fm.height() + 14)};
}

void SnippetChip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_progress;
    const QColor fill = chipMix(m_idle.fill, AppTheme::withOpacity(m_color, 0.15), t);
    const QColor border = chipMix(m_idle.border, m_color, t);
    const QColor label = chipMix(m_idle.label, m_color, t);
    const qreal stroke = 1 + 0.5 * t;
    const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    p.setPen(QPen(border, stroke));
    p.setBrush(fill);
    p.drawRoundedRect(box, 10, 10);
    if (hasFocus()) {
        p.setPen(QPen(AppTheme::withOpacity(m_color, 0.6), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 8, 8);
    }

    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const int contentWidth = textWidth + (m_icon.isEmpty() ? 0 : kChipIcon + 8);
    int x = (width() - contentWidth) / 2;
    if (!m_icon.isEmpty()) {
        p.drawPixmap(x, (height() - kChipIcon) / 2, MaterialIcons::pixmap(m_icon, label, kChipIcon, devicePixelRatioF()));
        x += kChipIcon + 8;
    }
    p.setFont(font());
    p.setPen(label);
    p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
