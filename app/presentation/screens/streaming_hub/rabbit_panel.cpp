#include "presentation/screens/streaming_hub/rabbit_panel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "platform/preferences.h"

namespace StreamingHub {

RabbitPanel::RabbitPanel(RabbitPanelOptions options, QWidget *parent)
    : FormPanel(QStringLiteral("rabbitPanel"), options.profiles, parent), m_options(std::move(options)) {
    m_host = field(QStringLiteral("Host"), QStringLiteral("localhost"));
    m_port = field(QStringLiteral("Port"), QString::number(kDefaultPort));
    m_vhost = field(QStringLiteral("vHost"), QStringLiteral("/"));
    fieldRow(rows(), {{m_host, 3}, {m_port, 1}, {m_vhost, 1}});
    m_user = field(QStringLiteral("User"), QStringLiteral("guest"));
    m_pass = field(QStringLiteral("Pass"), Preferences::instance().getString(QString::fromLatin1(kPasswordKey), QStringLiteral("plumb")),
                   FieldOptions{true, true});
    fieldRow(rows(), {{m_user, 1}, {m_pass, 1}});

    QWidget *section = nullptr;
    QVBoxLayout *s = sectionColumn(section);
    s->addWidget(sectionLabel(QStringLiteral("QUEUE")));
    m_queue = field(QStringLiteral("Queue"), QStringLiteral("wrenfold.queue"));
    m_message = field(QStringLiteral("Message"), QStringLiteral("hello from Wrenfold"), FieldOptions{false, false});
    fieldRow(s, {{m_queue, 1}, {m_message, 2}});
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(btn(QStringLiteral("Publish"), QStringLiteral("send"), [this] { (void)publish(); }));
    actions->addWidget(btn(QStringLiteral("Consume"), QStringLiteral("download"), [this] { (void)consume(); },
                           ButtonOptions{QColor::fromRgba(kAccent), false}));
    actions->addStretch(1);
    s->addLayout(actions);
    finishForm([this] { (void)connectNow(); }, [this] { (void)disconnectNow(); }, section);
    keepDraft(m_message, m_queue, QStringLiteral("RabbitMQ: "));
    redraw();
}

RabbitPanel::~RabbitPanel() { dispose(); }

void RabbitPanel::dispose() {
    BrokerPanel::dispose();
    if (m_client) {
        (void)m_client->close(); // not waited for: the link's worker ends it alone
        m_client->deleteLater();
        m_client = nullptr;
    }
    (void)tunnelChoice().closeTunnel();
}

QFuture<void> RabbitPanel::logged(QFuture<void> work) {
    auto finished = async::startedPromise<void>();
    async::ended(work).then(this, [this, work, finished] {
        if (std::exception_ptr e = async::errorOf(work)) add(QStringLiteral("✖ ") + displayMessage(e));
        finished->finish();
    });
    return finished->future();
}

QFuture<void> RabbitPanel::connectNow() {
    return connectOnce([this] {
        const QString typedHost = hostCtrl()->text();
        const QString typedPort = portCtrl()->text();
        const QString typedVhost = vhostCtrl()->text();
        AmqpSettings settings;
        settings.vhost = typedVhost.trimmed().isEmpty() ? QStringLiteral("/") : typedVhost.trimmed();
        settings.user = userCtrl()->text().trimmed();
        settings.password = passCtrl()->text();
        settings.connectMs = m_options.connectMs;
        settings.rpcMs = m_options.rpcMs;
        return tunnelChoice()
            .resolveEndpoint(typedHost.trimmed(), portOr(typedPort, kDefaultPort))
            .then(this,
                  [this, settings, typedHost, typedPort, typedVhost](const QPair<QString, int> &endpoint) mutable {
                      settings.host = endpoint.first;
                      settings.port = endpoint.second;
                      auto *link = new AmqpLink(this);
                      QFuture<void> done = link->connect(settings);
                      return async::ended(done).then(this, [this, link, done, typedHost, typedPort, typedVhost] {
                          if (std::exception_ptr e = async::errorOf(done)) {
                              link->deleteLater();
                              std::rethrow_exception(e);
                          }
                          connect(link, &AmqpLink::delivery, this, [this](const QString &key, const QByteArray &body) {
                              messageReceived(key, QString::fromUtf8(body));
                          });
                          followEnd(link, m_client);
                          m_client = link;
                          setConnected(true);
                          add(QStringLiteral("← connected ke ") + typedHost + QLatin1Char(':') + typedPort + QStringLiteral(" (vhost ") +
                              typedVhost + QLatin1Char(')') + tunnelChoice().sshSuffix());
                      });
                  })
            .unwrap();
    });
}

QFuture<void> RabbitPanel::publish() {
    const QString queue = queueCtrl()->text().trimmed();
    const QString text = messageCtrl()->text();
    if (!m_client) return logged(async::failed(tr_("stream_amqp_not_connected")));
    QPointer<AmqpLink> link = m_client;
    // Both go to the link's worker in order: the publish runs only after a declare that held.
    QFuture<void> declared = link->declare(queue);
    QFuture<void> work = declared.then(this, [this, link, queue, text] {
                                   if (!link) throw AppException(tr_("stream_amqp_not_connected"));
                                   return link->publish(queue, text.toUtf8()).then(this, [this, queue, text] {
                                       messageSent(queue, text);
                                   });
                               }).unwrap();
    return logged(work);
}

QFuture<void> RabbitPanel::consume() {
    const QString queue = queueCtrl()->text().trimmed();
    if (!m_client) return logged(async::failed(tr_("stream_amqp_not_connected")));
    QPointer<AmqpLink> link = m_client;
    QFuture<void> work = link->declare(queue)
                             .then(this,
                                   [this, link, queue] {
                                       if (!link) throw AppException(tr_("stream_amqp_not_connected"));
                                       return link->consume(queue).then(this, [this, queue] {
                                           add(QStringLiteral("→ consume antrian ") + queue);
                                       });
                                   })
                             .unwrap();
    return logged(work);
}

QFuture<void> RabbitPanel::disconnectNow() {
    QFuture<void> closed = async::ready();
    if (m_client) {
        closed = m_client->close();
        m_client->deleteLater();
        m_client = nullptr;
    }
    auto finished = async::startedPromise<void>();
    async::ended(closed).then(this, [this, finished] {
        tunnelChoice().closeTunnel().then(this, [this, finished] {
            setConnected(false);
            add(QStringLiteral("✖ disconnected"));
            finished->finish();
        });
    });
    return finished->future();
}

QFuture<bool> RabbitPanel::saveUnsavedChanges() {
    return publish().then(this, [this] { return !hasUnsavedChanges(); });
}

} // namespace StreamingHub
