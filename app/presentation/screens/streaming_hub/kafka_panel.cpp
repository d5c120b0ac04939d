#include "presentation/screens/streaming_hub/kafka_panel.h"

#include <QButtonGroup>
#include <QEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/ssh/ssh_tunnel.h"
#include "domain/services/streaming/kafka_rest/kafka_rest_answers.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace StreamingHub {

namespace {

const QByteArray kJsonV2 = QByteArrayLiteral("application/vnd.kafka.json.v2+json");
const QByteArray kV2 = QByteArrayLiteral("application/vnd.kafka.v2+json");

QString decimal(qint64 v) { return QString::number(v); }

// The client's own text for a request without a connection.
QFuture<void> notConnected() {
    return QtFuture::makeExceptionalFuture(std::make_exception_ptr(KafkaException(QStringLiteral("Belum terkoneksi."))));
}

[[noreturn]] void failStatus(const char *what, const KafkaRestReply &reply) {
    throw KafkaException(QString::fromLatin1(what) + QLatin1Char(' ') + decimal(reply.status) + QStringLiteral(": ") +
                         QString::fromUtf8(reply.body));
}

// The future of `work`, after `cleanup` ran when it failed.
QFuture<void> cleanUpOnFailure(QObject *context, QFuture<void> work, std::function<void()> cleanup) {
    return async::ended(work).then(context, [work, cleanup = std::move(cleanup)] {
        if (async::errorOf(work)) cleanup();
        async::take(work);
    });
}

// A request nobody waits for, on a client of its own that outlives the panel; the tunnel it
// goes through (when any) is closed once it has ended.
void sendDetached(const QByteArray &method, const QUrl &url, const KafkaRestClient::Headers &headers, const KafkaPanelOptions &options,
                  std::optional<KafkaRestClient::Peer> peer, std::shared_ptr<SshTunnel> tunnel) {
    auto *client = new KafkaRestClient(QCoreApplication::instance());
    client->setLimits(options.restLimits);
    client->setExtraCaCertificates(options.extraCaCertificates);
    client->setPeer(std::move(peer));
    QFuture<KafkaRestReply> sent = client->send(method, url, headers);
    async::ended(sent).then(client, [client, tunnel] {
        if (tunnel) (void)tunnel->close().then([tunnel] {});
        client->deleteLater();
    });
}

} // namespace

KafkaPanel::KafkaPanel(Options options, QWidget *parent)
    : BrokerPanel(options.profiles, parent), m_options(std::move(options)), m_rest(new KafkaRestClient(this)) {
    setObjectName(QStringLiteral("kafkaPanel"));
    m_rest->setLimits(m_options.restLimits);
    m_rest->setExtraCaCertificates(m_options.extraCaCertificates);
    m_producedValue = kDefaultValue;
    buildUi();
    connect(&tunnelChoice(), &TunnelMixin::changed, this, &KafkaPanel::changed);
    redraw();
}

KafkaPanel::~KafkaPanel() { dispose(); }

void KafkaPanel::dispose() {
    if (!attached() && !m_client && !m_pendingClient && !m_consumerBaseUri && !tunnelChoice().tunnel()) return;
    BrokerPanel::dispose();
    if (m_client) m_client->close();
    if (m_pendingClient) m_pendingClient->close();
    sendConsumerDelete();
    (void)tunnelChoice().closeTunnel(); // not waited for
}

// ---- derived values ----

QString KafkaPanel::restBase() const { return m_restBaseOverride.value_or(restUrlCtrl()->text().trimmed()); }

KafkaRestClient::Headers KafkaPanel::restAuth() const {
    const QString user = userCtrl()->text().trimmed();
    if (user.isEmpty()) return {};
    return {{QByteArrayLiteral("Authorization"), KafkaRest::basicAuth(user, passCtrl()->text())}};
}

int KafkaPanel::partitionNumber() const {
    bool ok = false;
    const int p = partitionCtrl()->text().trimmed().toInt(&ok, 10);
    return ok ? p : 0;
}

QFuture<KafkaRestReply> KafkaPanel::rest(const QByteArray &method, const QString &url, KafkaRestClient::Headers headers,
                                         const QByteArray &body) {
    m_rest->setPeer(m_restPeer);
    return m_rest->send(method, QUrl(url), headers + restAuth(), body);
}

// ---- the guard ----

QFuture<void> KafkaPanel::guard(std::function<QFuture<void>()> action) {
    return runBusy(std::move(action), [this](bool busy) {
        m_busy = busy;
        redraw();
    });
}

// ---- connect ----

QFuture<void> KafkaPanel::connectNow() {
    return guard([this] { return m_restMode ? connectRest() : connectNative(); });
}

QFuture<void> KafkaPanel::connectNative() {
    const QString host = hostCtrl()->text().trimmed();
    bool ok = false;
    int port = portCtrl()->text().trimmed().toInt(&ok, 10);
    if (!ok) port = kDefaultPort;
    const QString user = userCtrl()->text().trimmed();
    const std::optional<QString> saslUser = user.isEmpty() ? std::nullopt : std::optional<QString>(user);
    const std::optional<QString> saslPassword = user.isEmpty() ? std::nullopt : std::optional<QString>(passCtrl()->text());
    const bool tls = m_tls;
    QFuture<void> work =
        tunnelChoice()
            .resolveEndpoint(host, port)
            .then(this,
                  [this, host, saslUser, saslPassword, tls](const QPair<QString, int> &endpoint) {
                      m_lastEndpoint = endpoint;
                      auto *client = new KafkaNativeClient(endpoint.first, endpoint.second, tls, saslUser, saslPassword, host, this);
                      client->setLimits(m_options.nativeLimits);
                      client->setExtraCaCertificates(m_options.extraCaCertificates);
                      m_pendingClient = client;
                      return client->connect()
                          .then(this, [client] { return client->metadata(); })
                          .unwrap()
                          .then(this, [this, client, tls, saslUser](const KafkaMetadata &metadata) {
                              m_pendingClient = nullptr;
                              adoptClient(client);
                              m_connected = true;
                              m_topics = metadata.topics;
                              rebuildChips();
                              redraw();
                              add(QStringLiteral("← Native OK — ") + decimal(metadata.brokers.size()) + QStringLiteral(" broker, ") +
                                  decimal(metadata.topics.size()) + QStringLiteral(" topik (controller ") + decimal(metadata.controllerId) +
                                  QLatin1Char(')') + (tls ? QStringLiteral(" [TLS]") : QString()) +
                                  (saslUser ? QStringLiteral(" [SASL/PLAIN]") : QString()) + tunnelChoice().sshSuffix());
                              for (const KafkaBroker &b : metadata.brokers)
                                  add(QStringLiteral("  broker ") + decimal(b.nodeId) + QStringLiteral(": ") + b.host + QLatin1Char(':') +
                                      decimal(b.port));
                          });
                  })
            .unwrap();
    // A failed connect keeps no client and no tunnel.
    return cleanUpOnFailure(this, work, [this] {
        if (m_pendingClient) {
            m_pendingClient->close();
            m_pendingClient->deleteLater();
            m_pendingClient = nullptr;
        }
        (void)tunnelChoice().closeTunnel();
    });
}

QFuture<void> KafkaPanel::connectRest() {
    const QUrl typed(restUrlCtrl()->text().trimmed());
    const QString host = typed.host();
    const int port = typed.port(typed.scheme() == QLatin1String("https") ? 443 : 80);
    // A refresh keeps the tunnel the connection already has.
    const bool wasConnected = m_connected;
    SshTunnel *held = tunnelChoice().tunnel();
    QFuture<QPair<QString, int>> endpoint = wasConnected && held && held->isOpen()
                                                ? async::ready(qMakePair(SshTunnel::host(), held->localPort()))
                                                : tunnelChoice().resolveEndpoint(host, port);
    QFuture<void> work = endpoint
                             .then(this,
                                   [this, typed, host, port](const QPair<QString, int> &resolved) {
                                       m_lastEndpoint = resolved;
                                       if (!tunnelChoice().sshProfile()) {
                                           m_restBaseOverride.reset();
                                           m_restPeer.reset();
                                       } else {
                                           QUrl local(typed);
                                           local.setHost(resolved.first);
                                           local.setPort(resolved.second);
                                           QString text = local.toString();
                                           if (text.endsWith(QLatin1Char('/'))) text.chop(1);
                                           m_restBaseOverride = text;
                                           m_restPeer = KafkaRestClient::Peer{host, port};
                                       }
                                       return rest("GET", restBase() + QStringLiteral("/topics"), {})
                                           .then(this, [this](const KafkaRestReply &reply) {
                                               if (reply.status >= 400) failStatus("REST", reply);
                                               const QStringList names = KafkaRest::topicNames(reply.body);
                                               m_connected = true;
                                               m_topics.clear();
                                               for (const QString &name : names) m_topics.append(KafkaTopic{name, {}});
                                               rebuildChips();
                                               redraw();
                                               add(QStringLiteral("← REST Proxy OK — ") + decimal(names.size()) + QStringLiteral(" topik") +
                                                   tunnelChoice().sshSuffix());
                                           });
                                   })
                             .unwrap();
    if (wasConnected) return work;
    return cleanUpOnFailure(this, work, [this] {
        m_restBaseOverride.reset();
        m_restPeer.reset();
        (void)tunnelChoice().closeTunnel();
    });
}

// ---- refresh ----

QFuture<void> KafkaPanel::refreshTopics() {
    if (m_restMode) return connectNow();
    return guard([this] {
        QPointer<KafkaNativeClient> client = m_client;
        if (!client) return notConnected();
        return client->metadata().then(this, [this](const KafkaMetadata &metadata) {
            m_topics = metadata.topics;
            rebuildChips();
            redraw();
            add(QStringLiteral("← refresh: ") + decimal(metadata.topics.size()) + QStringLiteral(" topik"));
        });
    });
}

// ---- produce ----

QFuture<void> KafkaPanel::produce() {
    return guard([this] { return m_restMode ? produceRest() : produceNative(); });
}

QFuture<void> KafkaPanel::produceRest() {
    const QString topic = topicCtrl()->text().trimmed();
    const QString keyText = keyCtrl()->text().trimmed();
    const std::optional<QString> key = keyText.isEmpty() ? std::nullopt : std::optional<QString>(keyText);
    const QString value = valueCtrl()->text();
    return rest("POST", restBase() + QStringLiteral("/topics/") + topic, {{QByteArrayLiteral("Content-Type"), kJsonV2}},
                KafkaRest::produceBody(key, value))
        .then(this, [this, topic, value](const KafkaRestReply &reply) {
            if (reply.status > 399) failStatus("REST", reply);
            const qint64 offset = KafkaRest::firstOffset(reply.body);
            m_producedValue = value;
            add(QStringLiteral("→ produced ke ") + topic + QStringLiteral(" — offset ") + decimal(offset));
        });
}

QFuture<void> KafkaPanel::produceNative() {
    const QString topic = topicCtrl()->text().trimmed();
    const QString keyText = keyCtrl()->text().trimmed();
    const std::optional<QString> key = keyText.isEmpty() ? std::nullopt : std::optional<QString>(keyText);
    const QString value = valueCtrl()->text();
    const int partition = partitionNumber();
    if (!m_client) return notConnected();
    return m_client->produce(topic, partition, value, key).then(this, [this, topic, partition, value](qint64 base) {
        m_producedValue = value;
        add(QStringLiteral("→ produced ke ") + topic + QLatin1Char('[') + decimal(partition) + QStringLiteral("] — base offset ") + decimal(base));
    });
}

// ---- consume ----

QFuture<void> KafkaPanel::consume() {
    return guard([this] { return m_restMode ? consumeRest() : consumeNative(); });
}

QFuture<void> KafkaPanel::consumeRest() {
    const QString topic = topicCtrl()->text().trimmed();
    const QString group = groupCtrl()->text().trimmed();
    QFuture<void> subscribed = async::ready();
    if (!m_consumerBaseUri) {
        subscribed = rest("POST", restBase() + QStringLiteral("/consumers/") + group, {{QByteArrayLiteral("Content-Type"), kV2}},
                          KafkaRest::consumerBody())
                         .then(this,
                               [this, topic, group](const KafkaRestReply &reply) {
                                   if (reply.status > 399) failStatus("consumer", reply);
                                   QString base = KafkaRest::baseUri(reply.body);
                                   if (tunnelChoice().sshProfile()) {
                                       // The proxy names an address of its own, which the tunnel does not reach.
                                       QUrl named(base);
                                       const QUrl ours(restBase());
                                       named.setScheme(ours.scheme());
                                       named.setHost(ours.host());
                                       named.setPort(ours.port());
                                       base = named.toString();
                                   }
                                   m_consumerBaseUri = base;
                                   QFuture<KafkaRestReply> subscription =
                                       rest("POST", base + QStringLiteral("/subscription"), {{QByteArrayLiteral("Content-Type"), kV2}},
                                            KafkaRest::subscriptionBody(topic));
                                   // Its answer is not read.
                                   return async::ended(subscription).then(this, [this, topic, group] {
                                       add(QStringLiteral("← subscribe ") + topic + QStringLiteral(" (group ") + group + QLatin1Char(')'));
                                   });
                               })
                         .unwrap();
    }
    return subscribed
        .then(this,
              [this] {
                  return rest("GET", *m_consumerBaseUri + QStringLiteral("/records"), {{QByteArrayLiteral("Accept"), kJsonV2}})
                      .then(this, [this](const KafkaRestReply &reply) {
                          if (reply.status > 399) failStatus("records", reply);
                          const QList<KafkaRestRecord> records = KafkaRest::records(reply.body);
                          if (records.isEmpty()) add(QStringLiteral("← (poll: belum ada record baru)"));
                          for (const KafkaRestRecord &r : records)
                              add(QStringLiteral("← [") + decimal(r.partition) + QLatin1Char('@') + decimal(r.offset) + QStringLiteral("] ") + r.value);
                      });
              })
        .unwrap();
}

QFuture<void> KafkaPanel::consumeNative() {
    const QString topic = topicCtrl()->text().trimmed();
    const int partition = partitionNumber();
    QPointer<KafkaNativeClient> client = m_client;
    if (!client) return notConnected();
    return client->listOffset(topic, partition)
        .then(this,
              [this, client, topic, partition](qint64 earliest) {
                  if (!client) throw KafkaException(QStringLiteral("Belum terkoneksi."));
                  return client->fetch(topic, partition, earliest).then(this, [this, partition, earliest](const QList<KafkaRecord> &records) {
                      if (records.isEmpty()) add(QStringLiteral("← (fetch dari earliest=") + decimal(earliest) + QStringLiteral(": kosong)"));
                      for (qsizetype i = 0; i < records.size() && i < kMaxRecords; ++i) {
                          const KafkaRecord &r = records.at(i);
                          add(QStringLiteral("← [") + decimal(partition) + QLatin1Char('@') + decimal(r.offset) + QLatin1Char(']') +
                              (r.key ? QStringLiteral(" key=") + *r.key : QString()) + QLatin1Char(' ') + r.value);
                      }
                  });
              })
        .unwrap();
}

// ---- disconnect and the end of a connection ----

void KafkaPanel::sendConsumerDelete() {
    if (!m_consumerBaseUri) return;
    const QUrl url(*m_consumerBaseUri);
    m_consumerBaseUri.reset();
    // With the Basic-auth header: an authenticated proxy refuses the DELETE without it.
    KafkaRestClient::Headers headers = {{QByteArrayLiteral("Accept"), kV2}};
    headers += restAuth();
    // Through a tunnel the DELETE takes the tunnel with it and closes it when done.
    std::shared_ptr<SshTunnel> tunnel = m_restBaseOverride ? tunnelChoice().releaseTunnel() : nullptr;
    sendDetached("DELETE", url, headers, m_options, m_restBaseOverride ? m_restPeer : std::nullopt, std::move(tunnel));
}

void KafkaPanel::adoptClient(KafkaNativeClient *client) {
    m_client = client;
    connect(client, &KafkaNativeClient::ended, this, &KafkaPanel::onClientEnded);
}

void KafkaPanel::dropClient() {
    if (!m_client) return;
    KafkaNativeClient *client = m_client;
    m_client = nullptr;
    client->disconnect(this);
    client->close();
    client->deleteLater();
}

void KafkaPanel::onClientEnded(const QString &reason) {
    // A request that was waiting logs the same reason through the guard.
    if (!m_busy) add(QStringLiteral("✖ ") + reason);
    dropClient();
    (void)tunnelChoice().closeTunnel();
    m_connected = false;
    m_topics.clear();
    rebuildChips();
    redraw();
}

QFuture<void> KafkaPanel::disconnectNow() {
    // During a connect it cancels the attempt: the guard logs how the attempt ended.
    if (m_pendingClient) m_pendingClient->close();
    m_rest->abortAll();
    dropClient();
    sendConsumerDelete();
    return tunnelChoice().closeTunnel().then(this, [this] {
        m_restBaseOverride.reset();
        m_restPeer.reset();
        m_connected = false;
        m_topics.clear();
        rebuildChips();
        redraw();
        add(QStringLiteral("✖ disconnected"));
    });
}

// ---- mode and TLS ----

void KafkaPanel::setRestMode(bool rest) {
    if (m_connected) return;
    m_restMode = rest;
    redraw();
}

void KafkaPanel::setTls(bool tls) {
    if (m_connected) return;
    m_tls = tls;
    redraw();
}

// ---- unsaved work ----

bool KafkaPanel::hasUnsavedChanges() const { return m_connected && valueCtrl()->text() != m_producedValue; }

QString KafkaPanel::unsavedSummary() const { return QStringLiteral("Kafka: ") + topicCtrl()->text().trimmed(); }

QFuture<bool> KafkaPanel::saveUnsavedChanges() {
    return produce().then(this, [this] { return !hasUnsavedChanges(); });
}

void KafkaPanel::discardUnsavedChanges() { valueCtrl()->setText(m_producedValue); }

// ---- the page ----

void KafkaPanel::buildUi() {
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("kafkaPanelScroll"));
    outer->addWidget(scroll.area);
    auto *v = new QVBoxLayout(scroll.page);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(12);

    // Status row and the mode switch.
    auto *status = new QHBoxLayout;
    status->setSpacing(8);
    m_dot = statusDot(false);
    status->addWidget(m_dot);
    m_statusText = Kit::label(QString(), c.onSurface, 13, QFont::DemiBold);
    status->addWidget(m_statusText);
    status->addStretch(1);
    auto *segments = new QButtonGroup(this);
    auto *segmentRow = new QHBoxLayout;
    segmentRow->setSpacing(0);
    for (auto [button, label] : {std::pair{&m_nativeSeg, "Native"}, std::pair{&m_restSeg, "REST"}}) {
        *button = new QPushButton(QString::fromLatin1(label));
        (*button)->setCheckable(true);
        (*button)->setObjectName(QStringLiteral("kafkaModeSegment"));
        segments->addButton(*button);
        segmentRow->addWidget(*button);
    }
    status->addLayout(segmentRow);
    connect(m_nativeSeg, &QPushButton::clicked, this, [this] { setRestMode(false); });
    connect(m_restSeg, &QPushButton::clicked, this, [this] { setRestMode(true); });
    v->addLayout(status);

    // Address: the proxy URL, or bootstrap host, port and TLS.
    m_restRow = new QWidget;
    auto *restRow = new QHBoxLayout(m_restRow);
    restRow->setContentsMargins(0, 0, 0, 0);
    m_restUrl = field(QStringLiteral("REST Proxy URL"), QStringLiteral("http://localhost:8082"));
    restRow->addWidget(m_restUrl);
    v->addWidget(m_restRow);
    m_nativeRow = new QWidget;
    auto *nativeRow = new QHBoxLayout(m_nativeRow);
    nativeRow->setContentsMargins(0, 0, 0, 0);
    nativeRow->setSpacing(8);
    m_host = field(QStringLiteral("Bootstrap host"), QStringLiteral("localhost"));
    m_port = field(QStringLiteral("Port"), QString::number(kDefaultPort));
    nativeRow->addWidget(m_host, 3);
    nativeRow->addWidget(m_port, 1);
    m_tlsChip = Kit::pill(QColor::fromRgba(kAccent), QStringLiteral("lock"), QStringLiteral("TLS"));
    m_tlsChip->setObjectName(QStringLiteral("kafkaTlsChip"));
    m_tlsChip->setCheckable(true);
    m_tlsChip->setToolTip(QStringLiteral("TLS / SSL"));
    connect(m_tlsChip, &QPushButton::toggled, this, [this](bool on) { setTls(on); });
    nativeRow->addWidget(m_tlsChip);
    v->addWidget(m_nativeRow);

    // Credentials.
    auto *creds = new QHBoxLayout;
    creds->setSpacing(8);
    m_user = field(QString());
    m_pass = field(QStringLiteral("Password"), QString(), FieldOptions{true, true});
    creds->addWidget(m_user, 1);
    creds->addWidget(m_pass, 1);
    v->addLayout(creds);

    v->addWidget(tunnelChoice().sshDropdown());

    m_note = Kit::paragraph(tr_("stream_kafka_native_note"), c.onSurfaceVariant, 11);
    v->addWidget(m_note);

    // Buttons.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_connectBtn = btn(QStringLiteral("Connect"), QStringLiteral("power"), [this] { (void)connectNow(); });
    m_disconnectBtn = btn(QStringLiteral("Disconnect"), QStringLiteral("power_off"), [this] { (void)disconnectNow(); },
                          ButtonOptions{c.error, false});
    m_refreshBtn = btn(tr_("stream_refresh_topics"), QStringLiteral("refresh"), [this] { (void)refreshTopics(); },
                       ButtonOptions{QColor::fromRgba(kAccent), false});
    buttons->addWidget(m_connectBtn);
    buttons->addWidget(m_disconnectBtn);
    buttons->addWidget(m_refreshBtn);
    buttons->addStretch(1);
    v->addLayout(buttons);

    // Topics.
    m_topicsBox = new QWidget;
    auto *topics = new QVBoxLayout(m_topicsBox);
    topics->setContentsMargins(0, 0, 0, 0);
    topics->setSpacing(6);
    m_topicsLabel = sectionLabel(QString());
    topics->addWidget(m_topicsLabel);
    auto *chips = new QWidget;
    m_chipFlow = new FlowLayout(chips, 6);
    topics->addWidget(chips);
    v->addWidget(m_topicsBox);

    // Produce and consume.
    m_produceSection = new QWidget;
    auto *pc = new QVBoxLayout(m_produceSection);
    pc->setContentsMargins(0, 0, 0, 0);
    pc->setSpacing(8);
    pc->addWidget(sectionLabel(QStringLiteral("PRODUCE / CONSUME")));
    auto *topicRow = new QHBoxLayout;
    topicRow->setSpacing(8);
    m_topic = field(QStringLiteral("Topic"), QStringLiteral("my-topic"));
    m_partition = field(tr_("stream_partition"), QStringLiteral("0"));
    topicRow->addWidget(m_topic, 2);
    topicRow->addWidget(m_partition, 1);
    pc->addLayout(topicRow);
    m_groupRow = m_group = field(QStringLiteral("Consumer group"), QStringLiteral("wrenfold-consumer"));
    pc->addWidget(m_group);
    auto *recordRow = new QHBoxLayout;
    recordRow->setSpacing(8);
    m_key = field(tr_("stream_key_optional"));
    m_value = field(QStringLiteral("Value"), kDefaultValue);
    recordRow->addWidget(m_key, 1);
    recordRow->addWidget(m_value, 3);
    pc->addLayout(recordRow);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_produceBtn = btn(QStringLiteral("Produce"), QStringLiteral("send"), [this] { (void)produce(); });
    m_consumeBtn = btn(QStringLiteral("Consume"), QStringLiteral("download"), [this] { (void)consume(); },
                       ButtonOptions{QColor::fromRgba(kAccent), false});
    actions->addWidget(m_produceBtn);
    actions->addWidget(m_consumeBtn);
    actions->addStretch(1);
    pc->addLayout(actions);
    v->addWidget(m_produceSection);

    m_console = new Console(log());
    m_console->setFixedHeight(260);
    v->addWidget(m_console);
    v->addStretch(1);

    restyle();
}

void KafkaPanel::changeEvent(QEvent *event) {
    BrokerPanel::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) restyle();
}

void KafkaPanel::restyle() {
    m_shownDark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    Kit::setTextColor(m_statusText, c.onSurface);
    Kit::setTextColor(static_cast<QLabel *>(m_note), c.onSurfaceVariant);
    Kit::setTextColor(m_topicsLabel, c.secondaryText);
    tunnelChoice().setEnabled(tunnelChoice().enabled()); // redraws the control in the new colours
    const QString segmentCss = QStringLiteral(
        "QPushButton#kafkaModeSegment { padding: 4px 14px; border: 1px solid %1; background: transparent; color: %2; }"
        "QPushButton#kafkaModeSegment:checked { background: %3; color: %4; border-color: %4; }"
        "QPushButton#kafkaModeSegment:disabled { color: %5; }");
    const QColor accent = QColor::fromRgba(kAccent);
    for (QPushButton *s : {m_nativeSeg, m_restSeg})
        s->setStyleSheet(segmentCss.arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.onSurface),
                                        AppTheme::css(AppTheme::withOpacity(accent, 0.15)), AppTheme::css(accent),
                                        AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.38))));
}

void KafkaPanel::rebuildChips() {
    for (QPushButton *chip : std::as_const(m_chips)) chip->deleteLater();
    m_chips.clear();
    for (qsizetype i = 0; i < m_topics.size() && i < kMaxChips; ++i) {
        const KafkaTopic &t = m_topics.at(i);
        const QString text = t.partitions.isEmpty() ? t.name : t.name + QStringLiteral(" · ") + decimal(t.partitions.size()) + QLatin1Char('p');
        QPushButton *chip = Kit::pill(QColor::fromRgba(kAccent), QString(), text);
        chip->setObjectName(QStringLiteral("kafkaTopicChip"));
        const QString name = t.name;
        connect(chip, &QPushButton::clicked, this, [this, name] { topicCtrl()->setText(name); });
        m_chipFlow->addWidget(chip);
        m_chips.append(chip);
    }
}

void KafkaPanel::redraw() {
    setStatusDot(m_dot, m_connected);
    m_statusText->setText(m_connected ? tr_("stream_connected") : tr_("stream_disconnected"));
    m_nativeSeg->setChecked(!m_restMode);
    m_restSeg->setChecked(m_restMode);
    m_nativeSeg->setEnabled(!m_connected);
    m_restSeg->setEnabled(!m_connected);
    m_restRow->setVisible(m_restMode);
    m_nativeRow->setVisible(!m_restMode);
    {
        const QSignalBlocker block(m_tlsChip);
        m_tlsChip->setChecked(m_tls);
    }
    m_tlsChip->setEnabled(!m_connected);
    Kit::setButtonIcon(m_tlsChip, m_tls ? QStringLiteral("lock") : QStringLiteral("lock_open"), QColor::fromRgba(kAccent));
    m_user->setLabel(m_restMode ? tr_("stream_username_basic_optional") : tr_("stream_sasl_user_optional"));
    tunnelChoice().setEnabled(!m_connected);
    m_note->setVisible(!m_restMode);
    m_connectBtn->setVisible(!m_connected);
    m_connectBtn->setEnabled(!m_busy);
    m_connectBtn->setText(m_busy && !m_connected ? tr_("stream_connecting") : QStringLiteral("Connect"));
    m_disconnectBtn->setVisible(m_connected || m_busy); // while connecting it cancels
    m_refreshBtn->setVisible(m_connected);
    m_refreshBtn->setEnabled(!m_busy);
    m_topicsBox->setVisible(!m_topics.isEmpty());
    m_topicsLabel->setText(tr_("stream_topics_label") + QStringLiteral(" (") + decimal(m_topics.size()) + QLatin1Char(')'));
    m_produceSection->setVisible(m_connected);
    m_groupRow->setVisible(m_restMode);
    m_produceBtn->setEnabled(!m_busy);
    m_consumeBtn->setEnabled(!m_busy);
    emit changed();
}

} // namespace StreamingHub
