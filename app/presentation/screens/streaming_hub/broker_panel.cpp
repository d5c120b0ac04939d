#include "presentation/screens/streaming_hub/broker_panel.h"

namespace StreamingHub {

BrokerPanel::BrokerPanel(TunnelMixin::ProfileSource profiles, QWidget *parent)
    : QWidget(parent), m_tunnelChoice(new TunnelMixin(this, std::move(profiles))) {}

} // namespace StreamingHub
