#pragma once
// libcurl's process-wide set-up, made once before the first handle of a caller that drives
// libcurl itself (the load tester's client). The curl module makes it when it loads, so this
// loads the module; throws AppException with the reason when it cannot.
#include "platform/curl_api.h"

class CurlGlobal {
public:
    CurlGlobal() = delete;
    static const CurlFunctions &ensureInit() { return curl(); }
};
