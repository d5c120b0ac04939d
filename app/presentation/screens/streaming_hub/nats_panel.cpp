#include "presentation/screens/streaming_hub/nats_panel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "platform/preferences.h"

namespace StreamingHub {

NatsPanel::NatsPanel(NatsPanelOptions options, QWidget *parent)
    : FormPanel(QStringLiteral("natsPanel"), options.profiles, parent), m_options(std::move(options)) {
    const QString demo = Preferences::instance().getString(QString::fromLatin1(kDemoHostKey), QStringLiteral("demo.nats.io"));
    m_host = field(QStringLiteral("NATS host"), demo);
    m_port = field(QStringLiteral("Port"), QString::number(kDefaultPort));
    auto *hostRow = new QHBoxLayout;
    hostRow->setSpacing(8);
    hostRow->addWidget(m_host, 3);
    hostRow->addWidget(m_port, 1);
    rows()->addLayout(hostRow);
    m_user = field(tr_("stream_user_optional"));
    m_pass = field(QStringLiteral("Pass"), QString(), FieldOptions{true, true});
    m_token = field(tr_("stream_token_optional"));
    auto *credRow = new QHBoxLayout;
    credRow->setSpacing(8);
    credRow->addWidget(m_user, 1);
    credRow->addWidget(m_pass, 1);
    credRow->addWidget(m_token, 1);
    rows()->addLayout(credRow);

    auto *section = new QWidget;
    auto *s = new QVBoxLayout(section);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(8);
    s->addWidget(sectionLabel(QStringLiteral("SUBSCRIBE")));
    auto *subRow = new QHBoxLayout;
    m_subSubject = field(QStringLiteral("Subject"), QStringLiteral("wrenfold.demo"));
    subRow->addWidget(m_subSubject, 1);
    subRow->addWidget(btn(QStringLiteral("Subscribe"), QStringLiteral("add_alert"), [this] { subscribe(); },
                          ButtonOptions{QColor::fromRgba(kAccent), false}));
    s->addLayout(subRow);
    s->addWidget(sectionLabel(QStringLiteral("PUBLISH")));
    auto *pubRow = new QHBoxLayout;
    pubRow->setSpacing(8);
    m_pubSubject = field(QStringLiteral("Subject"), QStringLiteral("wrenfold.demo"));
    m_message = field(QStringLiteral("Message"), QStringLiteral("hello from Wrenfold"), FieldOptions{false, false});
    pubRow->addWidget(m_pubSubject, 1);
    pubRow->addWidget(m_message, 2);
    s->addLayout(pubRow);
    auto *pubButtons = new QHBoxLayout;
    pubButtons->addWidget(btn(QStringLiteral("Publish"), QStringLiteral("send"), [this] { publish(); }));
    pubButtons->addStretch(1);
    s->addLayout(pubButtons);
    finishForm([this] { (void)connectNow(); }, [this] { (void)disconnectNow(); }, section);
    m_published = m_message->edit()->text();
    redraw();
}

NatsPanel::~NatsPanel() { dispose(); }

void NatsPanel::dispose() {
    BrokerPanel::dispose();
    if (m_client) {
        (void)m_client->close();
        m_client->deleteLater();
        m_client = nullptr;
    }
    (void)tunnelChoice().closeTunnel();
}

QFuture<void> NatsPanel::connectNow() {
    if (m_connecting || m_connected) return async::ready();
    m_connecting = true;
    redraw();
    const QString typedHost = hostCtrl()->text();
    const QString typedPort = portCtrl()->text();
    const int port = portOr(typedPort, kDefaultPort);
    const QString user = userCtrl()->text().trimmed();
    const QString pass = passCtrl()->text();
    const QString token = tokenCtrl()->text().trimmed();
    std::optional<NatsLink::Options> options;
    if (!user.isEmpty() || !token.isEmpty()) {
        NatsLink::Options o;
        if (!user.isEmpty()) o.user = user;
        if (!pass.isEmpty()) o.password = pass;
        if (!token.isEmpty()) o.token = token;
        options = o;
    }
    QFuture<void> work = tunnelChoice()
                             .resolveEndpoint(typedHost.trimmed(), port)
                             .then(this,
                                   [this, options, typedHost, typedPort](const QPair<QString, int> &endpoint) {
                                       auto *link = new NatsLink(this);
                                       QFuture<void> done = link->connect(endpoint.first, endpoint.second, options);
                                       return async::ended(done).then(this, [this, link, done, typedHost, typedPort] {
                                           if (std::exception_ptr e = async::errorOf(done)) {
                                               link->deleteLater();
                                               std::rethrow_exception(e);
                                           }
                                           connect(link, &NatsLink::message, this,
                                                   [this](int, const QString &subject, const QByteArray &payload) {
                                                       add(QStringLiteral("← [") + subject + QStringLiteral("] ") + QString::fromUtf8(payload));
                                                   });
                                           connect(link, &NatsLink::ended, this, [this, link](const QString &reason) {
                                               if (link != m_client) return;
                                               add(QStringLiteral("✖ ") + reason);
                                               m_subscriptions.clear();
                                               (void)m_client->close();
                                               m_client->deleteLater();
                                               m_client = nullptr;
                                               (void)tunnelChoice().closeTunnel();
                                               if (attached()) {
                                                   m_connected = false;
                                                   redraw();
                                               }
                                           });
                                           m_client = link;
                                           m_subscriptions.clear();
                                           m_connected = true;
                                           redraw();
                                           add(QStringLiteral("← connected ke ") + typedHost + QLatin1Char(':') + typedPort +
                                               tunnelChoice().sshSuffix());
                                       });
                                   })
                             .unwrap();
    return settleConnect(work, [this] {
        m_connecting = false;
        redraw();
    });
}

void NatsPanel::subscribe() {
    const QString subject = subSubjectCtrl()->text().trimmed();
    try {
        if (!m_client) throw AppException(tr_("stream_not_connected"));
        m_subscriptions.append(m_client->subscribe(subject));
        add(QStringLiteral("→ subscribe ") + subject);
    } catch (...) {
        add(QStringLiteral("✖ ") + displayMessage(std::current_exception()));
    }
}

void NatsPanel::publish() {
    const QString subject = pubSubjectCtrl()->text().trimmed();
    const QString text = messageCtrl()->text();
    try {
        if (!m_client) throw AppException(tr_("stream_not_connected"));
        m_client->publish(subject, text.toUtf8());
        m_published = text;
        add(QStringLiteral("→ [") + subject + QStringLiteral("] ") + text);
    } catch (...) {
        add(QStringLiteral("✖ ") + displayMessage(std::current_exception()));
    }
}

QFuture<void> NatsPanel::disconnectNow() {
    for (int id : std::as_const(m_subscriptions))
        if (m_client && m_client->knows(id)) m_client->unsubscribe(id);
    m_subscriptions.clear();
    QFuture<void> closed = async::ready();
    if (m_client) {
        closed = m_client->close();
        m_client->deleteLater();
    }
    (void)tunnelChoice().closeTunnel();
    m_client = nullptr;
    m_connected = false;
    redraw();
    add(QStringLiteral("✖ disconnected"));
    return async::ended(closed);
}

void NatsPanel::redraw() { redrawFrame(m_connected, m_connecting); }

bool NatsPanel::hasUnsavedChanges() const { return m_connected && messageCtrl()->text() != m_published; }
QString NatsPanel::unsavedSummary() const { return QStringLiteral("NATS: ") + pubSubjectCtrl()->text().trimmed(); }
QFuture<bool> NatsPanel::saveUnsavedChanges() {
    publish();
    return async::ready(!hasUnsavedChanges());
}
void NatsPanel::discardUnsavedChanges() { messageCtrl()->setText(m_published); }

} // namespace StreamingHub
