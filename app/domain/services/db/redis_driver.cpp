#include "domain/services/db/redis_driver.h"

#include "core/utils/app_exception.h"
#include "platform/module_library.h"

namespace RedisDrivers {

RedisDriver &driver() {
    static ModuleLibrary library(QStringLiteral("wrenfold_redis.so"), QStringLiteral("pustaka klien Redis"));
    QString error;
    RedisDriver *found = library.get<RedisDriver>(&error);
    if (!found) throw AppException(QStringLiteral("Klien Redis tidak dapat dimuat: ") + error);
    return *found;
}

} // namespace RedisDrivers
