#include "presentation/screens/rest_client/rest_request_strip.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

#include "core/theme/app_theme.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::withOpacity;

namespace {
constexpr int kPadX = 14;
constexpr int kBadgeGap = 4;
constexpr int kDotGap = 5;
constexpr int kDot = 6;

QFont stripFont(bool bold) { return Kit::labelFont(12, bold ? QFont::Bold : QFont::Normal); }
QFont badgeFont() { return Kit::labelFont(9, QFont::Bold); }
int badgeWidth(int count) { return QFontMetrics(badgeFont()).horizontalAdvance(QString::number(count)) + 10; }
} // namespace

PmTab::PmTab(const QString &key, const QString &label, QWidget *parent) : QAbstractButton(parent), m_key(key) {
    setObjectName(QStringLiteral("restPmTab_") + key);
    setText(label);
    setCursor(Qt::PointingHandCursor);
}

void PmTab::setLook(bool selected, std::optional<int> badge, bool dot) {
    m_selected = selected;
    m_badge = badge;
    m_dot = dot;
    updateGeometry();
    update();
}

QSize PmTab::sizeHint() const {
    int w = kPadX * 2 + QFontMetrics(stripFont(true)).horizontalAdvance(text());
    if (const auto b = shownBadge()) w += kBadgeGap + badgeWidth(*b);
    if (m_dot) w += kDotGap + kDot;
    return {w, 44};
}

void PmTab::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto &c = AppTheme::colors();
    const QColor accent = RestStyle::kAccent;
    if (m_selected) {
        p.fillRect(rect(), withOpacity(accent, 0.06));
        p.fillRect(QRect(0, height() - 2, width(), 2), accent);
    }
    const QFont f = stripFont(m_selected);
    p.setFont(f);
    p.setPen(m_selected ? c.onSurface : c.onSurfaceVariant);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    int x = kPadX;
    p.drawText(QRect(x, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    x += textWidth;
    if (const auto b = shownBadge()) {
        x += kBadgeGap;
        const int bw = badgeWidth(*b);
        const QRectF pill(x, height() / 2.0 - 7, bw, 14);
        p.setPen(Qt::NoPen);
        p.setBrush(m_selected ? accent : withOpacity(c.onSurfaceVariant, 0.2));
        p.drawRoundedRect(pill, 7, 7);
        p.setFont(badgeFont());
        p.setPen(m_selected ? QColor(Qt::white) : c.onSurfaceVariant);
        p.drawText(pill, Qt::AlignCenter, QString::number(*b));
        x += bw;
    }
    if (m_dot) {
        x += kDotGap;
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QRectF(x, height() / 2.0 - kDot / 2.0, kDot, kDot));
    }
}

RestRequestStrip::RestRequestStrip(RestClientState &state, QWidget *parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("restRequestStrip"));
    setFixedHeight(RestClientState::kStripHeight);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->setSpacing(0);
    for (const auto &[key, label] : {std::pair{"params", "Params"}, std::pair{"headers", "Headers"}, std::pair{"body", "Body"},
                                     std::pair{"auth", "Auth"}}) {
        auto *tab = new PmTab(QString::fromLatin1(key), QString::fromLatin1(label), row);
        connect(tab, &QAbstractButton::clicked, this, [this, tab] {
            m_state.activeTab().reqTab = tab->key();
            m_state.notify();
        });
        layout->addWidget(tab);
        m_entries << tab;
    }
    layout->addStretch(1);
    m_scroll->setWidget(row);
    row->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    refresh();
}

PmTab *RestRequestStrip::entry(const QString &key) const {
    for (PmTab *tab : m_entries)
        if (tab->key() == key) return tab;
    return nullptr;
}

void RestRequestStrip::refresh() {
    const QString &reqTab = m_state.activeTab().reqTab;
    entry(QStringLiteral("params"))->setLook(reqTab == QLatin1String("params"), m_state.paramCount(), false);
    entry(QStringLiteral("headers"))->setLook(reqTab == QLatin1String("headers"), m_state.headerCount(), false);
    entry(QStringLiteral("body"))->setLook(reqTab == QLatin1String("body"), std::nullopt, m_state.bodyMark());
    entry(QStringLiteral("auth"))->setLook(reqTab == QLatin1String("auth"), std::nullopt, false);
}

void RestRequestStrip::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(QRect(0, height() - 1, width(), 1), withOpacity(AppTheme::colors().outlineVariant, 0.6));
}
