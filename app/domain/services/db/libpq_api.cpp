#include "domain/services/db/libpq_api.h"

#include <atomic>

#include "core/utils/app_exception.h"
#include "platform/module_library.h"

const LibpqFunctions &pq() {
    // Cached after the first load: the calls of a result's rows come through here.
    static std::atomic<const LibpqFunctions *> cached{nullptr};
    if (const LibpqFunctions *functions = cached.load(std::memory_order_acquire)) return *functions;
    static ModuleLibrary library(QStringLiteral("wrenfold_libpq.so"), QStringLiteral("pustaka klien PostgreSQL"));
    QString error;
    const LibpqModule *module = library.get<LibpqModule>(&error);
    if (!module) throw AppException(QStringLiteral("Klien PostgreSQL tidak dapat dimuat: ") + error);
    cached.store(&module->functions(), std::memory_order_release);
    return module->functions();
}
