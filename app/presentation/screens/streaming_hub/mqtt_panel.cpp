#include "presentation/screens/streaming_hub/mqtt_panel.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/widgets/kit/buttons.h"

namespace StreamingHub {

MqttPanel::MqttPanel(MqttPanelOptions options, QWidget *parent)
    : FormPanel(QStringLiteral("mqttPanel"), options.profiles, parent), m_options(std::move(options)) {
    const QString demo = Preferences::instance().getString(QString::fromLatin1(kDemoHostKey), QStringLiteral("test.mosquitto.org"));
    m_host = field(QStringLiteral("Broker host"), demo);
    m_port = field(QStringLiteral("Port"), QString::number(kDefaultPort));
    m_tlsChip = Kit::pill(QColor::fromRgba(kAccent), QStringLiteral("lock_open"), QStringLiteral("TLS"));
    m_tlsChip->setObjectName(QStringLiteral("mqttTlsChip"));
    m_tlsChip->setCheckable(true);
    connect(m_tlsChip, &QPushButton::clicked, this, [this] { setTls(!m_tls); });
    fieldRow(rows(), {{m_host, 3}, {m_port, 1}, {m_tlsChip, 0}});

    m_clientId = field(QStringLiteral("Client ID"),
                       QStringLiteral("wrenfold-") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000));
    m_user = field(QStringLiteral("User"));
    m_pass = field(QStringLiteral("Pass"), QString(), FieldOptions{true, true});
    fieldRow(rows(), {{m_clientId, 1}, {m_user, 1}, {m_pass, 1}});

    PubSubFields pubSub;
    QWidget *section = pubSubSection(QStringLiteral("Topic"), QStringLiteral("wrenfold/demo"), [this] { subscribe(); },
                                     [this] { publish(); }, pubSub);
    m_subTopic = pubSub.subscribeName;
    m_pubTopic = pubSub.publishName;
    m_message = pubSub.message;
    finishForm([this] { (void)connectNow(); }, [this] { disconnectNow(); }, section);
    keepDraft(m_message, m_pubTopic, QStringLiteral("MQTT: "));
    redraw();
}

MqttPanel::~MqttPanel() { dispose(); }

void MqttPanel::dispose() {
    BrokerPanel::dispose();
    if (m_client) {
        m_client->disconnect();
        delete m_client.data();
    }
    (void)tunnelChoice().closeTunnel();
}

void MqttPanel::setTls(bool tls) {
    if (!isConnected()) m_tls = tls;
    redraw();
}

QFuture<void> MqttPanel::connectNow() {
    return connectOnce([this] {
        const QString typedHost = hostCtrl()->text();
        const QString host = typedHost.trimmed();
        const int port = portOr(portCtrl()->text(), kDefaultPort);
        const QString clientId = clientIdCtrl()->text().trimmed();
        const QString user = userCtrl()->text().trimmed();
        const QString pass = passCtrl()->text();
        const bool tls = m_tls;
        return tunnelChoice()
            .resolveEndpoint(host, port)
            .then(this,
                  [this, host, typedHost, clientId, user, pass, tls](const QPair<QString, int> &endpoint) {
                      m_lastEndpoint = endpoint;
                      MqttSettings settings;
                      settings.host = endpoint.first;
                      settings.port = endpoint.second;
                      settings.clientId = clientId;
                      settings.tls = tls;
                      settings.peerName = host;
                      settings.extraCaFile = m_options.extraCaFile;
                      if (!user.isEmpty()) settings.user = user;
                      if (!pass.isEmpty()) settings.password = pass;
                      settings.attempts = m_options.attempts;
                      settings.attemptMs = m_options.attemptMs;
                      auto *client = new MqttClient(settings, this);
                      QPointer<MqttClient> guard(client);
                      QFuture<void> done = client->connect();
                      return async::ended(done)
                          .then(this, [this, client, guard, typedHost, endpoint, done] {
                              if (std::exception_ptr e = async::errorOf(done)) {
                                  if (guard) guard->deleteLater();
                                  std::rethrow_exception(e);
                              }
                              if (!guard) throw AppException(QStringLiteral("MQTT client gone"));
                              connect(client, &MqttClient::messages, this, [this](const QList<MqttMessage> &batch) {
                                  for (const MqttMessage &m : batch) {
                                      QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                                      QString text = utf8.decode(m.payload);
                                      if (utf8.hasError()) text.clear();
                                      messageReceived(m.topic, text);
                                  }
                              });
                              connect(client, &MqttClient::disconnected, this,
                                      [this, client](int rc, const QString &reason) { onDisconnected(client, rc, reason); });
                              if (m_client) m_client->deleteLater();
                              m_client = client;
                              setConnected(true);
                              add(QStringLiteral("← connected ke ") + typedHost + QLatin1Char(':') + QString::number(endpoint.second));
                          });
                  })
            .unwrap();
    });
}

void MqttPanel::onDisconnected(MqttClient *client, int rc, const QString &reason) {
    if (client != m_client) return;
    if (attached()) setConnected(false);
    add(QStringLiteral("✖ disconnected"));
    if (rc != 0) {
        add(QStringLiteral("✖ ") + reason);
        (void)tunnelChoice().closeTunnel();
    }
}

void MqttPanel::subscribe() {
    const QString topic = subTopicCtrl()->text().trimmed();
    runLogged(m_client, [&] {
        m_client->subscribe(topic);
        add(QStringLiteral("→ subscribe ") + topic);
    });
}

void MqttPanel::publish() {
    const QString topic = pubTopicCtrl()->text().trimmed();
    const QString text = messageCtrl()->text();
    runLogged(m_client, [&] {
        m_client->publish(topic, MqttClient::payloadOf(text));
        messageSent(topic, text);
    });
}

void MqttPanel::disconnectNow() {
    if (m_client) {
        m_client->disconnect(); // its callback logs the line
        m_client->deleteLater();
    }
    (void)tunnelChoice().closeTunnel();
    m_client = nullptr;
    setConnected(false);
}

void MqttPanel::redraw() {
    {
        const QSignalBlocker block(m_tlsChip);
        m_tlsChip->setChecked(m_tls);
    }
    m_tlsChip->setEnabled(!isConnected());
    Kit::setButtonIcon(m_tlsChip, m_tls ? QStringLiteral("lock") : QStringLiteral("lock_open"), QColor::fromRgba(kAccent));
    FormPanel::redraw();
}

QFuture<bool> MqttPanel::saveUnsavedChanges() {
    publish();
    return async::ready(!hasUnsavedChanges());
}

} // namespace StreamingHub
