#include "domain/services/db/mongodb_driver.h"

#include "platform/module_library.h"

namespace MongoDrivers {

MongoDriver &driver() {
    static ModuleLibrary library(QStringLiteral("wrenfold_mongodb.so"), QStringLiteral("pustaka klien MongoDB"));
    return library.require<MongoDriver>(QStringLiteral("Klien MongoDB tidak dapat dimuat: "));
}

} // namespace MongoDrivers
