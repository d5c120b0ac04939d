// A share payload fetched from a URL: decodeBundle either fails with its message or gives a
// JSON object that encodes and decodes to itself. Its requests, scrubbed of secrets once, have
// nothing left to scrub the second time. Inflating keeps to the cap: an accepted payload opens
// to at most CollectionShareService::kMaxBytes, a payload that opens to more is refused with the
// reader's own "too big" message, and the cap holds at its very edge (a bomb among the seeds).
#include "domain/services/api_workspace/collection_share_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString payload = fuzz::textOf(data, size);
    const auto raw = QByteArray::fromBase64Encoding(payload.toLatin1(),
                                                    QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    bool tooBig = false;
    const std::optional<QByteArray> inflated = raw ? CollectionShareService::gunzip(*raw, CollectionShareService::kMaxBytes, &tooBig)
                                                   : std::nullopt;
    if (inflated && !inflated->isEmpty()) {
        fuzz::require(CollectionShareService::gunzip(*raw, inflated->size()) == inflated);
        bool over = false;
        fuzz::require(!CollectionShareService::gunzip(*raw, inflated->size() - 1, &over) && over);
    }
    Json bundle;
    try {
        bundle = CollectionShareService::decodeBundle(payload);
    } catch (const AppException &e) {
        fuzz::require(!tooBig || e.message().contains(QStringLiteral("terlalu besar")));
        return 0;
    }
    fuzz::require(inflated && inflated->size() <= CollectionShareService::kMaxBytes);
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
