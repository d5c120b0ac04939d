#pragma once
// The Redis Streams panel of the streaming hub: one stream of one Redis server (the Redis
// client's hiredis connection on the event loop), directly or through the SSH tunnel. XLEN,
// XADD and reading what follows the last entry read (XRANGE, 50 at a time) run one at a time
// under the guard. Connect and every command have 15 s; a connect that fails after the
// connection opened closes it; Disconnect fails a waiting command at once, so busy clears.
// A connection the server ends is logged with its reason and leaves the panel disconnected.
#include <QFuture>
#include <QPointer>
#include <functional>

#include "domain/services/redis/redis_client.h"
#include "presentation/screens/streaming_hub/form_panel.h"

class QLineEdit;
class QPushButton;

namespace StreamingHub {

struct RedisStreamsPanelOptions {
    TunnelMixin::ProfileSource profiles;
    RedisLimits limits{15000, 15000};
};

class RedisStreamsPanel : public FormPanel {
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 6379;

    explicit RedisStreamsPanel(RedisStreamsPanelOptions options = {}, QWidget *parent = nullptr);
    ~RedisStreamsPanel() override;
    void dispose() override;

    QFuture<void> connectNow();
    QFuture<void> info();
    QFuture<void> xadd();
    QFuture<void> xread();
    void disconnectNow();

    bool isBusy() const { return m_busy; }
    QString lastId() const { return m_lastId; }
    RedisClient *client() const { return m_client; }

    QLineEdit *hostCtrl() const { return m_host->edit(); }
    QLineEdit *portCtrl() const { return m_port->edit(); }
    QLineEdit *userCtrl() const { return m_user->edit(); }
    QLineEdit *passCtrl() const { return m_pass->edit(); }
    QLineEdit *keyCtrl() const { return m_key->edit(); }
    QLineEdit *fieldCtrl() const { return m_field->edit(); }
    QLineEdit *valueCtrl() const { return m_value->edit(); }
    QPushButton *xlenButton() const { return m_xlenBtn; }
    QPushButton *xaddButton() const { return m_xaddBtn; }
    QPushButton *readButton() const { return m_readBtn; }

    QFuture<bool> saveUnsavedChanges() override;

protected:
    void redraw() override;

private:
    QFuture<void> guard(std::function<QFuture<void>()> action);
    QFuture<RedisValue> send(const QList<QByteArray> &args);
    FieldBox *field0(const QString &label, const QString &text, bool obscure = false);

    RedisStreamsPanelOptions m_options;
    bool m_busy = false;
    QString m_lastId = QStringLiteral("0");
    QPointer<RedisClient> m_client;
    FieldBox *m_host, *m_port, *m_user, *m_pass, *m_key, *m_field, *m_value;
    QPushButton *m_xlenBtn, *m_xaddBtn, *m_readBtn;
};

} // namespace StreamingHub
