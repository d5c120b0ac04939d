#include "domain/services/redis/redis_driver.h"

#include "platform/module_library.h"

namespace RedisDrivers {

RedisDriver &driver() {
    static ModuleLibrary library(QStringLiteral("wrenfold_redis.so"), QStringLiteral("pustaka klien Redis"));
    return library.require<RedisDriver>(QStringLiteral("Klien Redis tidak dapat dimuat: "));
}

} // namespace RedisDrivers
