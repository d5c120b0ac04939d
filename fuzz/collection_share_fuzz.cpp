// A share payload fetched from a URL: decodeBundle either fails with its message or gives a
// JSON object that encodes and decodes to itself.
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
    return 0;
}
