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
    auto *hostRow = new QHBoxLayout;
    hostRow->setSpacing(8);
    hostRow->addWidget(m_host, 3);
    hostRow->addWidget(m_port, 1);
    hostRow->addWidget(m_tlsChip);
    rows()->addLayout(hostRow);

    m_clientId = field(QStringLiteral("Client ID"),
                       QStringLiteral("wrenfold-") + QString::number(QDateTime::currentMSecsSinceEpoch() % 100000));
    m_user = field(QStringLiteral("User"));
    m_pass = field(QStringLiteral("Pass"), QString(), FieldOptions{true, true});
    auto *idRow = new QHBoxLayout;
    idRow->setSpacing(8);
    idRow->addWidget(m_clientId, 1);
    idRow->addWidget(m_user, 1);
    idRow->addWidget(m_pass, 1);
    rows()->addLayout(idRow);

    auto *section = new QWidget;
    auto *s = new QVBoxLayout(section);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(8);
    s->addWidget(sectionLabel(QStringLiteral("SUBSCRIBE")));
    auto *subRow = new QHBoxLayout;
    m_subTopic = field(QStringLiteral("Topic"), QStringLiteral("wrenfold/demo"));
    subRow->addWidget(m_subTopic, 1);
    subRow->addWidget(btn(QStringLiteral("Subscribe"), QStringLiteral("add_alert"), [this] { subscribe(); },
                          ButtonOptions{QColor::fromRgba(kAccent), false}));
    s->addLayout(subRow);
    s->addWidget(sectionLabel(QStringLiteral("PUBLISH")));
    auto *pubRow = new QHBoxLayout;
    pubRow->setSpacing(8);
    m_pubTopic = field(QStringLiteral("Topic"), QStringLiteral("wrenfold/demo"));
    m_message = field(QStringLiteral("Message"), QStringLiteral("hello from Wrenfold"), FieldOptions{false, false});
    pubRow->addWidget(m_pubTopic, 1);
    pubRow->addWidget(m_message, 2);
    s->addLayout(pubRow);
    auto *pubButtons = new QHBoxLayout;
    pubButtons->addWidget(btn(QStringLiteral("Publish"), QStringLiteral("send"), [this] { publish(); }));
    pubButtons->addStretch(1);
    s->addLayout(pubButtons);
    finishForm([this] { (void)connectNow(); }, [this] { disconnectNow(); }, section);
    m_published = m_message->edit()->text();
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
    if (!m_connected) m_tls = tls;
    redraw();
}

QFuture<void> MqttPanel::connectNow() {
    if (m_connecting || m_connected) return async::ready();
    m_connecting = true;
    redraw();
    const QString typedHost = hostCtrl()->text();
    const QString host = typedHost.trimmed();
    const int port = portOr(portCtrl()->text(), kDefaultPort);
    const QString clientId = clientIdCtrl()->text().trimmed();
    const QString user = userCtrl()->text().trimmed();
    const QString pass = passCtrl()->text();
    const bool tls = m_tls;
    QFuture<void> work =
        tunnelChoice()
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
                                      add(QStringLiteral("← [") + m.topic + QStringLiteral("] ") + text);
                                  }
                              });
                              connect(client, &MqttClient::disconnected, this,
                                      [this, client](int rc, const QString &reason) { onDisconnected(client, rc, reason); });
                              if (m_client) m_client->deleteLater();
                              m_client = client;
                              m_connected = true;
                              redraw();
                              add(QStringLiteral("← connected ke ") + typedHost + QLatin1Char(':') + QString::number(endpoint.second));
                          });
                  })
            .unwrap();
    return settleConnect(work, [this] {
        m_connecting = false;
        redraw();
    });
}

void MqttPanel::onDisconnected(MqttClient *client, int rc, const QString &reason) {
    if (client != m_client) return;
    if (attached()) {
        m_connected = false;
        redraw();
    }
    add(QStringLiteral("✖ disconnected"));
    if (rc != 0) {
        add(QStringLiteral("✖ ") + reason);
        (void)tunnelChoice().closeTunnel();
    }
}

void MqttPanel::subscribe() {
    const QString topic = subTopicCtrl()->text().trimmed();
    try {
        if (!m_client) throw AppException(tr_("stream_not_connected"));
        m_client->subscribe(topic);
        add(QStringLiteral("→ subscribe ") + topic);
    } catch (...) {
        add(QStringLiteral("✖ ") + displayMessage(std::current_exception()));
    }
}

void MqttPanel::publish() {
    const QString topic = pubTopicCtrl()->text().trimmed();
    const QString text = messageCtrl()->text();
    try {
        if (!m_client) throw AppException(tr_("stream_not_connected"));
        m_client->publish(topic, MqttClient::payloadOf(text));
        m_published = text;
        add(QStringLiteral("→ [") + topic + QStringLiteral("] ") + text);
    } catch (...) {
        add(QStringLiteral("✖ ") + displayMessage(std::current_exception()));
    }
}

void MqttPanel::disconnectNow() {
    if (m_client) {
        m_client->disconnect(); // its callback logs the line
        m_client->deleteLater();
    }
    (void)tunnelChoice().closeTunnel();
    m_connected = false;
    m_client = nullptr;
    redraw();
}

void MqttPanel::redraw() {
    {
        const QSignalBlocker block(m_tlsChip);
        m_tlsChip->setChecked(m_tls);
    }
    m_tlsChip->setEnabled(!m_connected);
    Kit::setButtonIcon(m_tlsChip, m_tls ? QStringLiteral("lock") : QStringLiteral("lock_open"), QColor::fromRgba(kAccent));
    redrawFrame(m_connected, m_connecting);
}

bool MqttPanel::hasUnsavedChanges() const { return m_connected && messageCtrl()->text() != m_published; }
QString MqttPanel::unsavedSummary() const { return QStringLiteral("MQTT: ") + pubTopicCtrl()->text().trimmed(); }
QFuture<bool> MqttPanel::saveUnsavedChanges() {
    publish();
    return async::ready(!hasUnsavedChanges());
}
void MqttPanel::discardUnsavedChanges() { messageCtrl()->setText(m_published); }

} // namespace StreamingHub
