#include "hiredis_driver.h"

#include <QScopeGuard>
#include <hiredis/hiredis.h>

#include "core/utils/app_exception.h"

namespace {

class HiredisConnection : public RedisConnection {
public:
    explicit HiredisConnection(redisContext *c) : m_c(c) {}
    ~HiredisConnection() override { redisFree(m_c); }

    QString command(const QList<QByteArray> &args) override {
        QList<const char *> argv;
        QList<size_t> lengths;
        for (const QByteArray &a : args) {
            argv << a.constData();
            lengths << size_t(a.size());
        }
        auto *reply = static_cast<redisReply *>(redisCommandArgv(m_c, int(argv.size()), argv.data(), lengths.data()));
        if (!reply) throw AppException(QString::fromUtf8(m_c->errstr));
        auto freeReply = qScopeGuard([reply] { freeReplyObject(reply); });
        const QString text = QString::fromUtf8(reply->str ? QByteArray(reply->str, qsizetype(reply->len)) : QByteArray());
        if (reply->type == REDIS_REPLY_ERROR) throw AppException(text);
        return text;
    }

private:
    redisContext *m_c;
};

} // namespace

std::unique_ptr<RedisConnection> HiredisDriver::connect(const QString &host, int port, int timeoutMs) {
    const QByteArray h = host.toUtf8();
    const timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    redisContext *c = redisConnectWithTimeout(h.constData(), port, tv);
    if (!c) throw AppException(QStringLiteral("Klien Redis tidak bisa dibuat"));
    auto connection = std::make_unique<HiredisConnection>(c);
    if (c->err) throw AppException(QString::fromUtf8(c->errstr));
    redisSetTimeout(c, tv);
    return connection;
}
