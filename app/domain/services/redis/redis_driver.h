#pragma once
// The Redis client (hiredis) behind a small interface: its code is the module "wrenfold_redis"
// (plugins/redis), loaded the first time a Redis server is reached, so the application
// library does not link hiredis and start-up maps none of it.
//
// Two kinds of connection. RedisConnection (the connection test) is used by one thread at a
// time and answers synchronously; every failure throws AppException: the client's text for a
// connection or I/O error, the server's text for an error reply. RedisLink (the Redis client
// tool) is asynchronous on the thread that opened it, driven by that thread's event loop
// through socket notifiers: replies come in command order through their callbacks.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QtPlugin>
#include <functional>
#include <memory>

#include "domain/services/redis/redis_value.h"

class RedisConnection {
public:
    virtual ~RedisConnection() = default;
    // Sends one command as an argument list; the reply's text (empty for a reply without one).
    virtual QString command(const QList<QByteArray> &args) = 0;
};

class RedisLink {
public:
    // An Error value is the server's error reply; a non-empty `failure` is the client's text
    // when the command got no reply (the connection failed or was closed first).
    using ReplyFn = std::function<void(const RedisValue &reply, const QString &failure)>;
    struct Events {
        std::function<void(const QString &failure)> connected; // empty failure: the TCP connect succeeded
        // The connection is gone: empty reason after close(), else the client's text (the
        // server closed it, a read or write failed). Not called after the link is destroyed.
        std::function<void(const QString &reason)> ended;
    };
    // Destroying the link closes the connection without waiting: pending callbacks are dropped.
    virtual ~RedisLink() = default;
    // Queues one command as an argument vector; commands sent before the connect completes
    // go once it does.
    virtual void send(const QList<QByteArray> &args, ReplyFn done) = 0;
    // Closes after the pending replies have come; then ended("").
    virtual void close() = 0;
};

// What the module exports.
class RedisDriver {
public:
    virtual ~RedisDriver() = default;
    // Connects within `timeoutMs`, which also limits every later command.
    virtual std::unique_ptr<RedisConnection> connect(const QString &host, int port, int timeoutMs) = 0;
    // Starts a non-blocking connect; no limit of its own (the caller keeps the time). Throws
    // AppException when the connection cannot even be started.
    virtual std::unique_ptr<RedisLink> open(const QString &host, int port, RedisLink::Events events) = 0;
};
#define WF_REDIS_DRIVER_IID "org.wrenfold.RedisDriver/2"
Q_DECLARE_INTERFACE(RedisDriver, WF_REDIS_DRIVER_IID)

namespace RedisDrivers {
// The module's driver, loaded now when it is not yet; throws AppException with the reason when
// it cannot be loaded.
RedisDriver &driver();
} // namespace RedisDrivers
