#pragma once
// The RabbitMQ panel of the streaming hub: one AMQP 0-9-1 broker (librabbitmq on a worker of
// its own), directly or through the SSH tunnel. Publish and Consume each declare the queue
// first (every flag off); every Consume press adds one no-ack consumer. A connection that ends
// after the connect is logged with its reason and leaves the panel ready to connect again.
// The prefilled password is the setting "stream_rabbit_default_password" ("plumb" unless set),
// kept only in the field.
#include <QFuture>
#include <QPointer>

#include "domain/services/streaming/amqp/amqp_link.h"
#include "presentation/screens/streaming_hub/form_panel.h"

class QLineEdit;

namespace StreamingHub {

struct RabbitPanelOptions {
    TunnelMixin::ProfileSource profiles;
    int connectMs = 10000;
    int rpcMs = 15000;
};

class RabbitPanel : public FormPanel {
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 5672;
    static constexpr const char *kPasswordKey = "stream_rabbit_default_password";

    explicit RabbitPanel(RabbitPanelOptions options = {}, QWidget *parent = nullptr);
    ~RabbitPanel() override;
    void dispose() override;

    QFuture<void> connectNow();
    QFuture<void> publish();
    QFuture<void> consume();
    QFuture<void> disconnectNow();

    AmqpLink *client() const { return m_client; }

    QLineEdit *hostCtrl() const { return m_host->edit(); }
    QLineEdit *portCtrl() const { return m_port->edit(); }
    QLineEdit *vhostCtrl() const { return m_vhost->edit(); }
    QLineEdit *userCtrl() const { return m_user->edit(); }
    QLineEdit *passCtrl() const { return m_pass->edit(); }
    QLineEdit *queueCtrl() const { return m_queue->edit(); }
    QLineEdit *messageCtrl() const { return m_message->edit(); }

    QFuture<bool> saveUnsavedChanges() override;

private:
    QFuture<void> logged(QFuture<void> work);

    RabbitPanelOptions m_options;
    QPointer<AmqpLink> m_client;
    FieldBox *m_host, *m_port, *m_vhost, *m_user, *m_pass, *m_queue, *m_message;
};

} // namespace StreamingHub
