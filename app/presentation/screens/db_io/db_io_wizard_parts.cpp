#include "presentation/screens/db_io/db_io_wizard_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace DbIoUi {

using AppTheme::css;
using AppTheme::withOpacity;

namespace {
// A label that cuts its text with an ellipsis to the width it gets.
} // namespace

QWidget *wizardHeader(const QColor &colour, const QString &icon, const QString &title, const QString &subtitle,
                      QWidget *trailing) {
    const auto &c = AppTheme::colors();
    auto *band = new QWidget;
    band->setObjectName(QStringLiteral("wizardHeader"));
    band->setAttribute(Qt::WA_StyledBackground);
    band->setStyleSheet(QStringLiteral("#wizardHeader { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(css(withOpacity(colour, 0.10)), css(withOpacity(colour, 0.25))));
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto *square = new QLabel(band);
    square->setObjectName(QStringLiteral("wizardIcon"));
    square->setFixedSize(38, 38);
    square->setAlignment(Qt::AlignCenter);
    Kit::setIcon(square, icon, colour, 22);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(css(withOpacity(colour, 0.16))));
    row->addWidget(square);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *t = Kit::label(title, c.onSurface, Kit::pt(11.5), 700, band);
    t->setObjectName(QStringLiteral("wizardTitle"));
    texts->addWidget(t);
    auto *s = new ElidedLabel(QString(), band);
    s->setElideMode(Qt::ElideMiddle);
    s->setMinimumVisibleWidth(40);
    s->setObjectName(QStringLiteral("wizardSubtitle"));
    s->setFont(AppTheme::monospaceFont(8.5));
    Kit::setTextColor(s, colour);
    s->setFullText(subtitle);
    texts->addWidget(s);
    row->addLayout(texts, 1);
    if (trailing) row->addWidget(trailing, 0, Qt::AlignVCenter);
    return band;
}

QWidget *summaryRow(const QString &label, const QString &value) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("summaryRow"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 1, 0, 1);
    row->setSpacing(8);
    auto *l = Kit::label(label, c.onSurfaceVariant, Kit::pt(8.5), 400, w);
    l->setFixedWidth(80);
    row->addWidget(l, 0, Qt::AlignTop);
    auto *v = new QLabel(value, w);
    v->setObjectName(QStringLiteral("summaryValue"));
    v->setFont(AppTheme::monospaceFont(8.5));
    v->setWordWrap(true);
    Kit::setTextColor(v, c.onSurface);
    row->addWidget(v, 1);
    return w;
}

QWidget *infoBox(const QColor &colour, const QString &icon, const QString &text) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("infoBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#infoBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                           .arg(css(withOpacity(colour, 0.10)), css(withOpacity(colour, 0.30))));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(icon, colour, 18, box), 0, Qt::AlignTop);
    auto *l = Kit::label(text, c.onSurface, Kit::pt(8.5), 400, box);
    l->setObjectName(QStringLiteral("infoText"));
    l->setWordWrap(true);
    row->addWidget(l, 1);
    return box;
}

TapFrame::TapFrame(QWidget *parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void TapFrame::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

FormatCard::FormatCard(const QString &value, const QString &title, const QString &icon, const QString &description,
                       const QColor &accent, QWidget *parent)
    : QFrame(parent), m_value(value), m_accent(accent) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("formatCard_") + value);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(112);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 12, 10, 12);
    col->setSpacing(6);
    col->addWidget(Kit::iconLabel(icon, accent, 24, this), 0, Qt::AlignHCenter);
    auto *t = Kit::label(title, c.onSurface, Kit::pt(9.5), 700, this);
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    auto *d = Kit::label(description, c.onSurfaceVariant, Kit::pt(7.5), 400, this);
    d->setAlignment(Qt::AlignCenter);
    d->setWordWrap(true);
    col->addWidget(d);
    col->addStretch();
}

void FormatCard::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    auto *anim = new QVariantAnimation(this);
    anim->setDuration(150);
    anim->setStartValue(m_highlight);
    anim->setEndValue(selected ? 1.0 : 0.0);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_highlight = v.toReal();
        update();
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void FormatCard::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = 1.0 + 0.5 * m_highlight;
    QRectF r = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QColor fill = c.surfaceContainerHighest;
    fill.setAlphaF(0.35);
    QColor tint = withOpacity(m_accent, 0.12);
    QColor mixed;
    mixed.setRgbF(fill.redF() * (1 - m_highlight) + tint.redF() * m_highlight,
                  fill.greenF() * (1 - m_highlight) + tint.greenF() * m_highlight,
                  fill.blueF() * (1 - m_highlight) + tint.blueF() * m_highlight,
                  fill.alphaF() * (1 - m_highlight) + tint.alphaF() * m_highlight);
    QColor line = c.outlineVariant;
    QColor accent = m_accent;
    QColor edge;
    edge.setRgbF(line.redF() * (1 - m_highlight) + accent.redF() * m_highlight,
                 line.greenF() * (1 - m_highlight) + accent.greenF() * m_highlight,
                 line.blueF() * (1 - m_highlight) + accent.blueF() * m_highlight);
    p.setPen(QPen(edge, border));
    p.setBrush(mixed);
    p.drawRoundedRect(r, 12, 12);
}

void FormatCard::mouseReleaseEvent(QMouseEvent *event) {
    if (rect().contains(event->position().toPoint())) Q_EMIT chosen(m_value);
    QFrame::mouseReleaseEvent(event);
}

QHBoxLayout *backAction(QHBoxLayout *actions, QObject *context, std::function<void()> onBack) {
    actions->addStretch();
    auto *back = Kit::textButton(QStringLiteral("← ") + AppStrings::of(QStringLiteral("dbx_back")));
    back->setObjectName(QStringLiteral("wizardBack"));
    QObject::connect(back, &QPushButton::clicked, context, std::move(onBack));
    actions->addWidget(back);
    return actions;
}

QPushButton *startAction(QHBoxLayout *actions, QObject *context, const QColor &colour, const QString &icon, const QString &text,
                         std::function<void()> onStart) {
    auto *start = Kit::filledButton(colour, icon, text);
    start->setObjectName(QStringLiteral("wizardStart"));
    QObject::connect(start, &QPushButton::clicked, context, std::move(onStart));
    actions->addWidget(start);
    return start;
}


QWidget *switchTile(const QString &title, const QString &subtitle, bool value, std::function<void(bool)> onChange,
                    QCheckBox **box) {
    const auto &c = AppTheme::colors();
    auto *tile = new QWidget;
    tile->setObjectName(QStringLiteral("switchTile"));
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(
        QStringLiteral("#switchTile { background: %1; border-radius: 10px; }").arg(css(withOpacity(c.onSurface, 0.04))));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 6, 10, 6);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(Kit::label(title, c.onSurface, Kit::pt(9), 600, tile));
    texts->addWidget(Kit::label(subtitle, c.onSurfaceVariant, Kit::pt(7.5), 400, tile));
    row->addLayout(texts, 1);
    auto *check = new QCheckBox(tile);
    check->setChecked(value);
    check->setCursor(Qt::PointingHandCursor);
    QObject::connect(check, &QCheckBox::toggled, tile, [onChange](bool on) { onChange(on); });
    row->addWidget(check);
    if (box) *box = check;
    return tile;
}

} // namespace DbIoUi
