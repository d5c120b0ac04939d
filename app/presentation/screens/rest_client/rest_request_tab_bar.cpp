#include "presentation/screens/rest_client/rest_request_tab_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include "core/theme/app_theme.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::withOpacity;

RequestTabChip::RequestTabChip(const QString &method, const QString &name, bool active, QWidget *parent)
    : QWidget(parent), m_active(active) {
    setObjectName(QStringLiteral("restTabChip"));
    setCursor(Qt::PointingHandCursor);
    setMaximumWidth(RestRequestTabBar::kMaxTabWidth);
    const auto &c = AppTheme::colors();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 4, 2);
    row->setSpacing(6);
    const QColor color = RestStyle::methodColor(method);
    m_badge = Kit::badge(RestStyle::methodBadgeText(method), color, 9, QFont::Bold, {.tint = 0.15, .radius = 4, .padY = 1, .padX = 4},
                         this);
    m_badge->setObjectName(QStringLiteral("restTabBadge"));
    row->addWidget(m_badge);
    m_name = Kit::styled(new ElidedLabel(name, this), active ? c.onSurface : c.onSurfaceVariant, 12,
                         active ? QFont::DemiBold : QFont::Normal);
    m_name->setObjectName(QStringLiteral("restTabName"));
    row->addWidget(m_name, 1);
    m_close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 12, this);
    m_close->setObjectName(QStringLiteral("restTabClose"));
    connect(m_close, &QPushButton::clicked, this, &RequestTabChip::closeRequested);
    row->addWidget(m_close);
}

QString RequestTabChip::badgeText() const { return m_badge->text(); }
QString RequestTabChip::nameText() const { return m_name->fullText(); }

void RequestTabChip::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void RequestTabChip::paintEvent(QPaintEvent *) {
    if (!m_active) return;
    QPainter p(this);
    const auto &c = AppTheme::colors();
    p.fillRect(rect(), c.surface);
    p.fillRect(QRect(0, height() - 2, width(), 2), RestStyle::kAccent);
}

RestRequestTabBar::RestRequestTabBar(RestClientState &state, QWidget *parent) : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("restTabBar"));
    setFixedHeight(kHeight);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row = new QWidget;
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_scroll->setWidget(m_row);
    m_row->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll, 1);
    m_plus = Kit::iconButton(QStringLiteral("add"), AppTheme::colors().onSurfaceVariant, QStringLiteral("New Request"), 18, this);
    m_plus->setObjectName(QStringLiteral("restTabPlus"));
    connect(m_plus, &QPushButton::clicked, this, [this] { m_state.newRequest(); });
    outer->addWidget(m_plus);
    rebuild();
}

void RestRequestTabBar::rebuild() {
    for (RequestTabChip *chip : m_chips) {
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) delete item;
    for (int i = 0; i < int(m_state.tabs.size()); ++i) {
        const TabSnapshot &tab = *m_state.tabs[size_t(i)];
        auto *chip = new RequestTabChip(tab.method, tab.name, i == m_state.activeIndex, m_row);
        connect(chip, &RequestTabChip::tapped, this, [this, i] { m_state.switchToTab(i); });
        connect(chip, &RequestTabChip::closeRequested, this, [this, i] { m_state.askToCloseTab(i); });
        m_rowLayout->addWidget(chip);
        m_chips << chip;
    }
    m_rowLayout->addStretch(1);
    if (RequestTabChip *active = m_chips.value(m_state.activeIndex)) m_scroll->ensureWidgetVisible(active, 0, 0);
}

void RestRequestTabBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const auto &c = AppTheme::colors();
    p.fillRect(rect(), c.surfaceContainerLow);
    p.fillRect(QRect(0, height() - 1, width(), 1), withOpacity(c.outlineVariant, 0.6));
}

void RestRequestTabBar::wheelEvent(QWheelEvent *event) {
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    const QPoint delta = event->angleDelta();
    bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()) / 2);
    event->accept();
}
