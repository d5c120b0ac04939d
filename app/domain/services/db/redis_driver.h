#pragma once
// The Redis client (hiredis) behind a small interface: its code is the module "wrenfold_redis"
// (plugins/redis), loaded the first time a Redis server is reached, so the application
// library does not link hiredis and start-up maps none of it.
//
// A connection is used by one thread at a time and answers synchronously. Every failure
// throws AppException: the client's text for a connection or I/O error, the server's text
// for an error reply.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtPlugin>
#include <memory>

class RedisConnection {
public:
    virtual ~RedisConnection() = default;
    // Sends one command as an argument list; the reply's text (empty for a reply without one).
    virtual QString command(const QList<QByteArray> &args) = 0;
};

// What the module exports.
class RedisDriver {
public:
    virtual ~RedisDriver() = default;
    // Connects within `timeoutMs`, which also limits every later command.
    virtual std::unique_ptr<RedisConnection> connect(const QString &host, int port, int timeoutMs) = 0;
};
#define WF_REDIS_DRIVER_IID "org.wrenfold.RedisDriver/1"
Q_DECLARE_INTERFACE(RedisDriver, WF_REDIS_DRIVER_IID)

namespace RedisDrivers {
// The module's driver, loaded now when it is not yet; throws AppException with the reason when
// it cannot be loaded.
RedisDriver &driver();
} // namespace RedisDrivers
