#pragma once
// libcurl as a table of its functions. The module "wrenfold_curl" (plugins/curl) links the
// library, makes its one-time global set-up when it loads and hands the table out the first
// time a transfer or a probe needs curl, so the application library does not link libcurl and
// start-up maps neither it nor what it pulls in (nghttp2, RTMP, LDAP, GnuTLS). Callers write
// curl().easySetopt(h, ...); declarations, types and constants still come from curl/curl.h.
// The members have names of their own: curl.h may define its functions' names as macros.
#include <QtPlugin>
#include <curl/curl.h>

// Every libcurl function the application calls: member, function.
#define WF_CURL_FUNCTIONS(X)                                                                                         \
    X(easyInit, curl_easy_init) X(easyCleanup, curl_easy_cleanup) X(easyReset, curl_easy_reset)                     \
    X(easySetopt, curl_easy_setopt) X(easyPerform, curl_easy_perform) X(easyGetinfo, curl_easy_getinfo)           \
    X(easyStrerror, curl_easy_strerror) X(slistAppend, curl_slist_append) X(slistFreeAll, curl_slist_free_all)     \
    X(multiInit, curl_multi_init) X(multiCleanup, curl_multi_cleanup) X(multiAddHandle, curl_multi_add_handle)     \
    X(multiRemoveHandle, curl_multi_remove_handle) X(multiPerform, curl_multi_perform)                            \
    X(multiPoll, curl_multi_poll) X(multiWakeup, curl_multi_wakeup) X(multiInfoRead, curl_multi_info_read)           \
    X(multiSetopt, curl_multi_setopt) X(multiSocketAction, curl_multi_socket_action) X(multiAssign, curl_multi_assign)

struct CurlFunctions {
#define WF_CURL_FIELD(member, function) decltype(&::function) member = nullptr;
    WF_CURL_FUNCTIONS(WF_CURL_FIELD)
#undef WF_CURL_FIELD
};

// What the module exports.
class CurlModule {
public:
    virtual ~CurlModule() = default;
    virtual const CurlFunctions &functions() const = 0;
};
#define WF_CURL_MODULE_IID "org.wrenfold.CurlModule/1"
Q_DECLARE_INTERFACE(CurlModule, WF_CURL_MODULE_IID)

// The table, the module loaded (and libcurl set up) now when it is not yet; throws
// AppException with the reason when it cannot be loaded. Any thread.
const CurlFunctions &curl();
