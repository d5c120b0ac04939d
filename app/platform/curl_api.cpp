#include "platform/curl_api.h"

#include <atomic>

#include "core/utils/app_exception.h"
#include "platform/module_library.h"

const CurlFunctions &curl() {
    static std::atomic<const CurlFunctions *> cached{nullptr};
    if (const CurlFunctions *functions = cached.load(std::memory_order_acquire)) return *functions;
    static ModuleLibrary library(QStringLiteral("wrenfold_curl.so"), QStringLiteral("pustaka klien HTTP dan FTP"));
    QString error;
    const CurlModule *module = library.get<CurlModule>(&error);
    if (!module) throw AppException(QStringLiteral("Klien HTTP/FTP (libcurl) tidak dapat dimuat: ") + error);
    cached.store(&module->functions(), std::memory_order_release);
    return module->functions();
}
