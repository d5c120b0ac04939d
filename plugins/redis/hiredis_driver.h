#pragma once
// The Redis client of RedisDriver (app/domain/services/redis/redis_driver.h) over hiredis, built
// as a library of its own and loaded the first time a Redis server is reached.
#include <QObject>

#include "domain/services/redis/redis_driver.h"

class HiredisDriver : public QObject, public RedisDriver {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.wrenfold.RedisDriver/2")
    Q_INTERFACES(RedisDriver)
public:
    std::unique_ptr<RedisConnection> connect(const QString &host, int port, int timeoutMs) override;
    std::unique_ptr<RedisLink> open(const QString &host, int port, RedisLink::Events events) override;
};
