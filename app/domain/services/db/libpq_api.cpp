#include "domain/services/db/libpq_api.h"

#include "platform/module_library.h"

const LibpqFunctions &pq() {
    static ModuleLibrary library(QStringLiteral("wrenfold_libpq.so"), QStringLiteral("pustaka klien PostgreSQL"));
    // Kept after the first load (a failed one is tried again): every libpq call comes through here.
    static const LibpqFunctions &functions =
        library.require<LibpqModule>(QStringLiteral("Klien PostgreSQL tidak dapat dimuat: ")).functions();
    return functions;
}
