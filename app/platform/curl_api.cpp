#include "platform/curl_api.h"

#include "platform/module_library.h"

const CurlFunctions &curl() {
    static ModuleLibrary library(QStringLiteral("wrenfold_curl.so"), QStringLiteral("pustaka klien HTTP dan FTP"));
    // Kept after the first load (a failed one is tried again): every libcurl call comes through here.
    static const CurlFunctions &functions =
        library.require<CurlModule>(QStringLiteral("Klien HTTP/FTP (libcurl) tidak dapat dimuat: ")).functions();
    return functions;
}
