// A share payload fetched from a URL: decodeBundle either fails with its message or gives a
// JSON object that encodes and decodes to itself. Its requests, scrubbed of secrets once, have
// nothing left to scrub the second time.
#include "domain/services/api_workspace/collection_share_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Json bundle;
    try {
        bundle = CollectionShareService::decodeBundle(fuzz::textOf(data, size));
    } catch (const AppException &) {
        return 0;
    }
    fuzz::require(bundle.is_object());
    const Json again = CollectionShareService::decodeBundle(CollectionShareService::encodeBundle(bundle));
    fuzz::require(again == bundle);
    if (const auto requests = bundle.find("requests"); requests != bundle.end() && requests->is_array()) {
        for (Json request : *requests) {
            QList<CollectionShareService::Replaced> replaced;
            const int count = CollectionShareService::stripCredentials(request, &replaced);
            fuzz::require(count == replaced.size());
            fuzz::require(CollectionShareService::stripCredentials(request) == 0);
        }
    }
    return 0;
}
