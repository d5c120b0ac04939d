#include "presentation/screens/streaming_hub/broker_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"

namespace StreamingHub {

BrokerPanel::BrokerPanel(TunnelMixin::ProfileSource profiles, QWidget *parent)
    : QWidget(parent), m_tunnelChoice(new TunnelMixin(this, std::move(profiles))) {}

PlaceholderPanel::PlaceholderPanel(const QString &label, const QString &icon, QWidget *parent) : BrokerPanel({}, parent) {
    setObjectName(QStringLiteral("placeholderPanel"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);
    auto *title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(Kit::iconLabel(icon, QColor::fromRgba(kAccent), 22));
    title->addWidget(Kit::label(label, AppTheme::colors().onSurface, 16, QFont::DemiBold));
    title->addStretch(1);
    v->addLayout(title);
    m_console = new Console(log(), this);
    m_console->setFixedHeight(260);
    v->addWidget(m_console);
    v->addStretch(1);
}

} // namespace StreamingHub
