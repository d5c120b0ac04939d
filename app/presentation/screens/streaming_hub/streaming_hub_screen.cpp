#include "presentation/screens/streaming_hub/streaming_hub_screen.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>

#include "core/theme/app_theme.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"

using namespace StreamingHub;

namespace StreamingHub {

const QList<Proto> &protocols() {
    static const QList<Proto> list = {
        {QStringLiteral("Kafka"), QStringLiteral("account_tree")},
        {QStringLiteral("MQTT"), QStringLiteral("sensors")},
        {QStringLiteral("NATS"), QStringLiteral("bolt")},
        {QStringLiteral("RabbitMQ"), QStringLiteral("inbox")},
        {QStringLiteral("Redis Streams"), QStringLiteral("waves")},
    };
    return list;
}

} // namespace StreamingHub

StreamingHubScreen::StreamingHubScreen(KafkaPanelOptions kafka, HubPanelOptions others, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("streamingHub"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("streamingHubBar"));
    bar->setFixedHeight(48);
    auto *barRow = new QHBoxLayout(bar);
    m_title = Kit::label(QStringLiteral("Streaming"), AppTheme::colors().onSurface, 16, QFont::DemiBold);
    m_title->setAlignment(Qt::AlignCenter);
    barRow->addWidget(m_title, 1);
    outer->addWidget(bar);
    outer->addWidget(Kit::divider());

    auto *body = new QWidget;
    m_body = new QBoxLayout(QBoxLayout::LeftToRight, body);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    outer->addWidget(body, 1);

    // The desktop rail.
    m_desktopRail = new QWidget;
    m_desktopRail->setObjectName(QStringLiteral("hubDesktopRail"));
    m_desktopRail->setFixedWidth(kRailWidth);
    auto *rail = new QVBoxLayout(m_desktopRail);
    rail->setContentsMargins(10, 14, 10, 10);
    rail->setSpacing(4);
    rail->addWidget(Kit::caption(QStringLiteral("PROTOCOLS"), AppTheme::colors().secondaryText, 11, QFont::Bold, 0.8));
    rail->addSpacing(4);
    // The mobile rail.
    Kit::ScrollPage chips = Kit::scrollPage(this, QStringLiteral("hubMobileRail"), Qt::Horizontal);
    m_mobileRail = chips.area;
    m_mobileRail->setFixedHeight(52);
    auto *chipRow = new QHBoxLayout(chips.page);
    chipRow->setContentsMargins(10, 8, 10, 8);
    chipRow->setSpacing(8);

    m_kafka = new KafkaPanel(std::move(kafka));
    m_panels.append(m_kafka);
    m_panels.append(new MqttPanel(std::move(others.mqtt)));
    m_panels.append(new NatsPanel(std::move(others.nats)));
    m_panels.append(new RabbitPanel(std::move(others.rabbit)));
    m_panels.append(new RedisStreamsPanel(std::move(others.redis)));
    m_stack = new QStackedWidget;
    for (BrokerPanel *panel : std::as_const(m_panels)) m_stack->addWidget(panel);
    for (int i = 0; i < protocols().size(); ++i) {
        const Proto &p = protocols().at(i);
        auto *entry = new QPushButton(p.label);
        entry->setObjectName(QStringLiteral("hubRailEntry"));
        entry->setCursor(Qt::PointingHandCursor);
        connect(entry, &QPushButton::clicked, this, [this, i] { select(i); });
        rail->addWidget(entry);
        m_entries.append(entry);
        auto *chip = new QPushButton(p.label);
        chip->setObjectName(QStringLiteral("hubRailChip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, i] { select(i); });
        chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    rail->addStretch(1);
    chipRow->addStretch(1);
    for (BrokerPanel *panel : std::as_const(m_panels)) panel->attach();

    m_divider = Kit::divider(nullptr, QColor(), Qt::Vertical);
    m_body->addWidget(m_desktopRail);
    m_body->addWidget(m_divider);
    m_body->addWidget(m_mobileRail);
    m_body->addWidget(m_stack, 1);
    restyle();
    applyWidth(width());
}

StreamingHubScreen::~StreamingHubScreen() {
    for (BrokerPanel *panel : std::as_const(m_panels)) panel->dispose();
}

MqttPanel *StreamingHubScreen::mqttPanel() const { return qobject_cast<MqttPanel *>(m_panels.value(1)); }
NatsPanel *StreamingHubScreen::natsPanel() const { return qobject_cast<NatsPanel *>(m_panels.value(2)); }
RabbitPanel *StreamingHubScreen::rabbitPanel() const { return qobject_cast<RabbitPanel *>(m_panels.value(3)); }
RedisStreamsPanel *StreamingHubScreen::redisStreamsPanel() const { return qobject_cast<RedisStreamsPanel *>(m_panels.value(4)); }

QWidget *StreamingHubScreen::shownPanel() const { return m_stack->currentWidget(); }

void StreamingHubScreen::select(int index) {
    if (index < 0 || index >= m_panels.size()) return;
    m_selected = index;
    m_stack->setCurrentIndex(index);
    restyle();
}

void StreamingHubScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth(event->size().width());
}

void StreamingHubScreen::applyWidth(int width) {
    m_wide = width >= kWideFrom;
    m_body->setDirection(m_wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_desktopRail->setVisible(m_wide);
    m_divider->setVisible(m_wide);
    m_mobileRail->setVisible(!m_wide);
}

void StreamingHubScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) restyle();
}

void StreamingHubScreen::restyle() {
    m_shownDark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    const QColor accent = QColor::fromRgba(kAccent);
    setStyleSheet(QStringLiteral("#streamingHub, #streamingHubBar { background: %1; }").arg(AppTheme::css(c.surface)));
    Kit::setTextColor(m_title, c.onSurface);
    for (int i = 0; i < m_entries.size(); ++i) {
        const bool on = i == m_selected;
        QPushButton *e = m_entries[i];
        Kit::setButtonIcon(e, protocols().at(i).icon, on ? accent : c.onSurfaceVariant, 18);
        e->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; border-radius: 8px; color: %1; "
                                        "font-weight: %2; background: %3; border: 1px solid %4; }")
                             .arg(AppTheme::css(c.onSurface), on ? QStringLiteral("bold") : QStringLiteral("normal"),
                                  on ? AppTheme::css(AppTheme::withOpacity(accent, 0.12)) : QStringLiteral("transparent"),
                                  on ? AppTheme::css(AppTheme::withOpacity(accent, 0.40)) : QStringLiteral("transparent")));
        QPushButton *chip = m_chips[i];
        chip->setChecked(on);
        Kit::setButtonIcon(chip, protocols().at(i).icon, on ? accent : c.onSurfaceVariant, 16);
        chip->setStyleSheet(QStringLiteral("QPushButton { padding: 5px 12px; border-radius: 8px; color: %1; background: %2; "
                                           "border: 1px solid %3; }")
                                .arg(AppTheme::css(c.onSurface),
                                     on ? AppTheme::css(AppTheme::withOpacity(accent, 0.20)) : QStringLiteral("transparent"),
                                     on ? AppTheme::css(AppTheme::withOpacity(accent, 0.40)) : AppTheme::css(c.outlineVariant)));
    }
}

WF_TOOL_SCREEN(streaming, [](const ToolScreenContext &) -> QWidget * { return new StreamingHubScreen; });
