#include "presentation/screens/streaming_hub/nats_panel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "platform/preferences.h"

namespace StreamingHub {

NatsPanel::NatsPanel(NatsPanelOptions options, QWidget *parent)
    : FormPanel(QStringLiteral("natsPanel"), options.profiles, parent), m_options(std::move(options)) {
    const QString demo = Preferences::instance().getString(QString::fromLatin1(kDemoHostKey), QStringLiteral("demo.nats.io"));
    m_host = field(QStringLiteral("NATS host"), demo);
    m_port = field(QStringLiteral("Port"), QString::number(kDefaultPort));
    fieldRow(rows(), {{m_host, 3}, {m_port, 1}});
    m_user = field(tr_("stream_user_optional"));
    m_pass = field(QStringLiteral("Pass"), QString(), FieldOptions{true, true});
    m_token = field(tr_("stream_token_optional"));
    fieldRow(rows(), {{m_user, 1}, {m_pass, 1}, {m_token, 1}});

    PubSubFields pubSub;
    QWidget *section = pubSubSection(QStringLiteral("Subject"), QStringLiteral("wrenfold.demo"), [this] { subscribe(); },
                                     [this] { publish(); }, pubSub);
    m_subSubject = pubSub.subscribeName;
    m_pubSubject = pubSub.publishName;
    m_message = pubSub.message;
    finishForm([this] { (void)connectNow(); }, [this] { (void)disconnectNow(); }, section);
    keepDraft(m_message, m_pubSubject, QStringLiteral("NATS: "));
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
    return connectOnce([this] {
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
        return tunnelChoice()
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
                          connect(link, &NatsLink::message, this, [this](int, const QString &subject, const QByteArray &payload) {
                              messageReceived(subject, QString::fromUtf8(payload));
                          });
                          followEnd(link, m_client, [this] {
                              m_subscriptions.clear();
                              (void)m_client->close();
                          });
                          m_client = link;
                          m_subscriptions.clear();
                          setConnected(true);
                          add(QStringLiteral("← connected ke ") + typedHost + QLatin1Char(':') + typedPort +
                              tunnelChoice().sshSuffix());
                      });
                  })
            .unwrap();
    });
}

void NatsPanel::subscribe() {
    const QString subject = subSubjectCtrl()->text().trimmed();
    runLogged(m_client, [&] {
        m_subscriptions.append(m_client->subscribe(subject));
        add(QStringLiteral("→ subscribe ") + subject);
    });
}

void NatsPanel::publish() {
    const QString subject = pubSubjectCtrl()->text().trimmed();
    const QString text = messageCtrl()->text();
    runLogged(m_client, [&] {
        m_client->publish(subject, text.toUtf8());
        messageSent(subject, text);
    });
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
    setConnected(false);
    add(QStringLiteral("✖ disconnected"));
    return async::ended(closed);
}

QFuture<bool> NatsPanel::saveUnsavedChanges() {
    publish();
    return async::ready(!hasUnsavedChanges());
}

} // namespace StreamingHub
