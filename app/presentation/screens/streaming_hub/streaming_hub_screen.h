#pragma once
// The streaming hub: a rail of five protocols and the panel of the chosen one. All five panels
// are built with the screen and keep their fields, connections and logs while another is
// shown. At 760 px and wider the rail is a 168 px column with a divider; narrower, a row of
// chips across the top. Nothing is saved.
#include <QList>
#include <QString>
#include <QWidget>

#include "presentation/screens/streaming_hub/kafka_panel.h"
#include "presentation/screens/streaming_hub/mqtt_panel.h"
#include "presentation/screens/streaming_hub/nats_panel.h"
#include "presentation/screens/streaming_hub/rabbit_panel.h"
#include "presentation/screens/streaming_hub/redis_streams_panel.h"

class QBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace StreamingHub {

struct Proto {
    QString label;
    QString icon;
};
// Kafka, MQTT, NATS, RabbitMQ, Redis Streams.
const QList<Proto> &protocols();

// The seams of the four other panels (tests).
struct HubPanelOptions {
    MqttPanelOptions mqtt;
    NatsPanelOptions nats;
    RabbitPanelOptions rabbit;
    RedisStreamsPanelOptions redis;
};

} // namespace StreamingHub

class StreamingHubScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 760;
    static constexpr int kRailWidth = 168;

    explicit StreamingHubScreen(StreamingHub::KafkaPanelOptions kafka = {}, StreamingHub::HubPanelOptions others = {},
                                QWidget *parent = nullptr);
    ~StreamingHubScreen() override;

    int selected() const { return m_selected; }
    void select(int index);
    bool wideRail() const { return m_wide; }
    StreamingHub::KafkaPanel *kafkaPanel() const { return m_kafka; }
    StreamingHub::MqttPanel *mqttPanel() const;
    StreamingHub::NatsPanel *natsPanel() const;
    StreamingHub::RabbitPanel *rabbitPanel() const;
    StreamingHub::RedisStreamsPanel *redisStreamsPanel() const;
    StreamingHub::BrokerPanel *panel(int index) const { return m_panels.value(index); }
    QWidget *shownPanel() const;
    QWidget *desktopRail() const { return m_desktopRail; }
    QWidget *mobileRail() const { return m_mobileRail; }
    QList<QPushButton *> railEntries() const { return m_entries; }
    QList<QPushButton *> railChips() const { return m_chips; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyWidth(int width);
    void restyle();

    int m_selected = 0;
    bool m_wide = true;
    bool m_shownDark = false;
    StreamingHub::KafkaPanel *m_kafka;
    QList<StreamingHub::BrokerPanel *> m_panels;
    QBoxLayout *m_body;
    QWidget *m_desktopRail;
    QWidget *m_divider;
    QWidget *m_mobileRail;
    QStackedWidget *m_stack;
    QLabel *m_title;
    QList<QPushButton *> m_entries;
    QList<QPushButton *> m_chips;
};
