#pragma once
// The MQTT panel of the streaming hub: one broker (MQTT 3.1 over libmosquitto), directly or
// through the SSH tunnel; subscribe at QoS 1, publish at QoS 1 not retained. The panel follows
// its connection: an unsolicited end logs "✖ disconnected" and the client's reason and leaves
// the panel ready to connect again. The demonstration broker is the setting "stream_mqtt_demo_host".
#include <QFuture>
#include <QPointer>

#include "domain/services/streaming/mqtt/mqtt_client.h"
#include "presentation/screens/streaming_hub/form_panel.h"

class QLineEdit;
class QPushButton;

namespace StreamingHub {

struct MqttPanelOptions {
    TunnelMixin::ProfileSource profiles;
    QString extraCaFile; // trusted beside the system roots (tests)
    int attempts = 3;
    int attemptMs = 5000;
};

class MqttPanel : public FormPanel {
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 1883;
    static constexpr const char *kDemoHostKey = "stream_mqtt_demo_host";

    explicit MqttPanel(MqttPanelOptions options = {}, QWidget *parent = nullptr);
    ~MqttPanel() override;
    void dispose() override;

    QFuture<void> connectNow();
    void subscribe();
    void publish();
    void disconnectNow();
    void setTls(bool tls);

    bool tls() const { return m_tls; }
    MqttClient *client() const { return m_client; }
    // The host and port given to the client by the last connect.
    QPair<QString, int> lastEndpoint() const { return m_lastEndpoint; }

    QLineEdit *hostCtrl() const { return m_host->edit(); }
    QLineEdit *portCtrl() const { return m_port->edit(); }
    QLineEdit *clientIdCtrl() const { return m_clientId->edit(); }
    QLineEdit *userCtrl() const { return m_user->edit(); }
    QLineEdit *passCtrl() const { return m_pass->edit(); }
    QLineEdit *subTopicCtrl() const { return m_subTopic->edit(); }
    QLineEdit *pubTopicCtrl() const { return m_pubTopic->edit(); }
    QLineEdit *messageCtrl() const { return m_message->edit(); }
    QPushButton *tlsChip() const { return m_tlsChip; }

    QFuture<bool> saveUnsavedChanges() override;

protected:
    void redraw() override;

private:
    void onDisconnected(MqttClient *client, int rc, const QString &reason);

    MqttPanelOptions m_options;
    bool m_tls = false;
    QPointer<MqttClient> m_client;
    QPair<QString, int> m_lastEndpoint;
    FieldBox *m_host, *m_port, *m_clientId, *m_user, *m_pass, *m_subTopic, *m_pubTopic, *m_message;
    QPushButton *m_tlsChip;
};

} // namespace StreamingHub
