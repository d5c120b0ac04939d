#include "domain/services/db/mongodb_driver.h"

#include "core/utils/app_exception.h"
#include "platform/module_library.h"

namespace {
ModuleLibrary &mongoLibrary() {
    static ModuleLibrary library(QStringLiteral("wrenfold_mongodb.so"), QStringLiteral("pustaka klien MongoDB"));
    return library;
}
} // namespace

namespace MongoDrivers {

MongoDriver &driver() {
    QString error;
    MongoDriver *found = mongoLibrary().get<MongoDriver>(&error);
    if (!found) throw AppException(QStringLiteral("Klien MongoDB tidak dapat dimuat: ") + error);
    return *found;
}

bool isLoaded() { return mongoLibrary().isLoaded(); }

} // namespace MongoDrivers
