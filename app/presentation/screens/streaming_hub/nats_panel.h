#pragma once
// The NATS panel of the streaming hub: one server over plain TCP (libnats), directly or through
// the SSH tunnel; every Subscribe press a new subscription, publish of the message's UTF-8
// bytes. A refused login fails the connect; a connection that ends later is logged with its
// reason and leaves the panel ready to connect again. The demonstration server is the setting
// "stream_nats_demo_host".
#include <QFuture>
#include <QList>
#include <QPointer>

#include "domain/services/streaming/nats/nats_link.h"
#include "presentation/screens/streaming_hub/form_panel.h"

class QLineEdit;

namespace StreamingHub {

struct NatsPanelOptions {
    TunnelMixin::ProfileSource profiles;
};

class NatsPanel : public FormPanel {
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 4222;
    static constexpr const char *kDemoHostKey = "stream_nats_demo_host";

    explicit NatsPanel(NatsPanelOptions options = {}, QWidget *parent = nullptr);
    ~NatsPanel() override;
    void dispose() override;

    QFuture<void> connectNow();
    void subscribe();
    void publish();
    QFuture<void> disconnectNow();

    NatsLink *client() const { return m_client; }
    const QList<int> &subscriptions() const { return m_subscriptions; }

    QLineEdit *hostCtrl() const { return m_host->edit(); }
    QLineEdit *portCtrl() const { return m_port->edit(); }
    QLineEdit *userCtrl() const { return m_user->edit(); }
    QLineEdit *passCtrl() const { return m_pass->edit(); }
    QLineEdit *tokenCtrl() const { return m_token->edit(); }
    QLineEdit *subSubjectCtrl() const { return m_subSubject->edit(); }
    QLineEdit *pubSubjectCtrl() const { return m_pubSubject->edit(); }
    QLineEdit *messageCtrl() const { return m_message->edit(); }

    QFuture<bool> saveUnsavedChanges() override;

private:
    NatsPanelOptions m_options;
    QPointer<NatsLink> m_client;
    QList<int> m_subscriptions;
    FieldBox *m_host, *m_port, *m_user, *m_pass, *m_token, *m_subSubject, *m_pubSubject, *m_message;
};

} // namespace StreamingHub
