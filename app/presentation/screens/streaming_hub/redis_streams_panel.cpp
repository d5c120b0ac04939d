#include "presentation/screens/streaming_hub/redis_streams_panel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/streaming/redis_streams/redis_stream_replies.h"

namespace StreamingHub {

RedisStreamsPanel::RedisStreamsPanel(RedisStreamsPanelOptions options, QWidget *parent)
    : FormPanel(QStringLiteral("redisStreamsPanel"), options.profiles, parent), m_options(std::move(options)) {
    m_host = field0(QStringLiteral("Host"), QStringLiteral("localhost"));
    m_port = field0(QStringLiteral("Port"), QString::number(kDefaultPort));
    fieldRow(rows(), {{m_host, 3}, {m_port, 1}});
    m_user = field0(tr_("stream_acl_user_optional"), QString());
    m_pass = field0(QStringLiteral("Password"), QString(), true);
    fieldRow(rows(), {{m_user, 1}, {m_pass, 1}});

    QWidget *section = nullptr;
    QVBoxLayout *s = sectionColumn(section);
    s->addWidget(sectionLabel(QStringLiteral("STREAM")));
    m_key = field0(QStringLiteral("Stream key"), QStringLiteral("mystream"));
    m_xlenBtn = btn(QStringLiteral("XLEN"), QStringLiteral("straighten"), [this] { (void)info(); },
                    ButtonOptions{QColor::fromRgba(kAccent), false});
    fieldRow(s, {{m_key, 1}, {m_xlenBtn, 0}});
    m_field = field0(QStringLiteral("Field"), QStringLiteral("data"));
    m_value = field0(QStringLiteral("Value"), QStringLiteral("hello"));
    fieldRow(s, {{m_field, 1}, {m_value, 2}});
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_xaddBtn = btn(QStringLiteral("XADD"), QStringLiteral("add"), [this] { (void)xadd(); });
    m_readBtn = btn(tr_("stream_read_new_xrange"), QStringLiteral("download"), [this] { (void)xread(); },
                    ButtonOptions{QColor::fromRgba(kAccent), false});
    actions->addWidget(m_xaddBtn);
    actions->addWidget(m_readBtn);
    actions->addStretch(1);
    s->addLayout(actions);
    finishForm([this] { (void)connectNow(); }, [this] { disconnectNow(); }, section);
    keepDraft(m_value, m_key, QStringLiteral("Redis Streams: "));
    redraw();
}

RedisStreamsPanel::~RedisStreamsPanel() { dispose(); }

FieldBox *RedisStreamsPanel::field0(const QString &label, const QString &text, bool obscure) {
    return field(label, text, FieldOptions{true, obscure});
}

void RedisStreamsPanel::dispose() {
    BrokerPanel::dispose();
    if (m_client) {
        m_client->closeNow(tr_("stream_not_connected"));
        m_client->deleteLater();
        m_client = nullptr;
    }
    (void)tunnelChoice().closeTunnel();
}

QFuture<void> RedisStreamsPanel::guard(std::function<QFuture<void>()> action) {
    return runBusy(std::move(action), [this](bool busy) {
        m_busy = busy;
        redraw();
    });
}

QFuture<RedisValue> RedisStreamsPanel::send(const QList<QByteArray> &args) {
    if (!m_client) return async::failed<RedisValue>(tr_("stream_not_connected"));
    return m_client->command(args);
}

QFuture<void> RedisStreamsPanel::connectNow() {
    if (m_busy || isConnected()) return async::ready();
    return guard([this] {
        const QString typedHost = hostCtrl()->text();
        const QString typedPort = portCtrl()->text();
        const QString user = userCtrl()->text().trimmed();
        const QString pass = passCtrl()->text();
        QList<QByteArray> auth;
        if (!user.isEmpty()) auth = {user.toUtf8(), pass.toUtf8()};
        else if (!pass.isEmpty()) auth = {pass.toUtf8()};
        QFuture<void> work =
            tunnelChoice()
                .resolveEndpoint(typedHost.trimmed(), portOr(typedPort, kDefaultPort))
                .then(this,
                      [this, auth, typedHost, typedPort](const QPair<QString, int> &endpoint) {
                          auto *client = new RedisClient(m_options.limits, this);
                          QFuture<void> opened = client->openWithAuth(endpoint.first, endpoint.second, auth);
                          return async::ended(opened).then(this, [this, client, opened, typedHost, typedPort] {
                              if (std::exception_ptr e = async::errorOf(opened)) {
                                  client->deleteLater(); // what the attempt opened is closed already
                                  std::rethrow_exception(e);
                              }
                              followEnd(client, m_client);
                              m_client = client;
                              setConnected(true);
                              add(QStringLiteral("← connected ke ") + typedHost + QLatin1Char(':') + typedPort + tunnelChoice().sshSuffix());
                          });
                      })
                .unwrap();
        return async::ended(work).then(this, [this, work] {
            if (std::exception_ptr e = async::errorOf(work)) {
                (void)tunnelChoice().closeTunnel();
                std::rethrow_exception(e);
            }
        });
    });
}

QFuture<void> RedisStreamsPanel::info() {
    return guard([this] {
        const QString key = keyCtrl()->text().trimmed();
        return send({"XLEN", key.toUtf8()}).then(this, [this, key](const RedisValue &reply) { add(RedisStreams::lengthLine(key, reply)); });
    });
}

QFuture<void> RedisStreamsPanel::xadd() {
    return guard([this] {
        const QString key = keyCtrl()->text().trimmed();
        const QString value = valueCtrl()->text();
        return send({"XADD", key.toUtf8(), "*", fieldCtrl()->text().trimmed().toUtf8(), value.toUtf8()})
            .then(this, [this, key, value](const RedisValue &reply) {
                draftSent(value);
                add(RedisStreams::addLine(key, reply));
            });
    });
}

QFuture<void> RedisStreamsPanel::xread() {
    return guard([this] {
        const QString key = keyCtrl()->text().trimmed();
        const QString start = RedisStreams::exclusive(m_lastId.trimmed());
        return send({"XRANGE", key.toUtf8(), start.toUtf8(), "+", "COUNT", "50"}).then(this, [this](const RedisValue &reply) {
            const RedisStreams::ReadResult read = RedisStreams::readRange(reply, m_lastId);
            for (const QString &line : read.lines) add(line);
            m_lastId = read.lastId;
        });
    });
}

void RedisStreamsPanel::disconnectNow() {
    if (m_client) {
        // A command still waiting fails now (and clears busy) instead of holding the panel.
        m_client->closeNow(tr_("stream_not_connected"));
        m_client->deleteLater();
        m_client = nullptr;
    }
    (void)tunnelChoice().closeTunnel();
    setConnected(false);
    add(QStringLiteral("✖ disconnected"));
}

void RedisStreamsPanel::redraw() {
    redrawFrame(isConnected(), m_busy && !isConnected());
    for (QPushButton *b : {m_xlenBtn, m_xaddBtn, m_readBtn}) b->setEnabled(!m_busy);
}

QFuture<bool> RedisStreamsPanel::saveUnsavedChanges() {
    return xadd().then(this, [this] { return !hasUnsavedChanges(); });
}

} // namespace StreamingHub
