#include "curl_module.h"

CurlTable::CurlTable() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
#define WF_CURL_SET(member, function) m_functions.member = &::function;
    WF_CURL_FUNCTIONS(WF_CURL_SET)
#undef WF_CURL_SET
}
