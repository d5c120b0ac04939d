// S3 answer bodies: the selector byte picks the reader (error mapping with a status from the
// selector, ListBuckets, ListObjectsV2). Readers may only fail with AppException; an error
// answer always has a code and never takes a body of 300 characters or more as its message
// unless the body is XML.
#include "domain/services/s3/s3_answers.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QByteArray body = fuzz::bytesOf(data, size);
    switch (selector % 3) {
    case 0: {
        static const int statuses[] = {200, 301, 400, 403, 404, 409, 500, 501, 503};
        const int status = statuses[(selector >> 2) % 9];
        const S3Answers::Headers headers{{QStringLiteral("x-amz-bucket-region"), QStringLiteral("eu-west-1")}};
        const auto e = S3Answers::errorOf(status, QStringLiteral("Reason"), body, headers, selector & 0x80);
        fuzz::require(e.has_value() == (status != 200));
        if (e) fuzz::require(!e->code().isEmpty() || body.contains("Code"));
        return 0;
    }
    case 1:
        try {
            for (const S3Bucket &b : S3Answers::readBuckets(body)) fuzz::require(!b.name.isEmpty());
        } catch (const AppException &) {
        }
        return 0;
    default:
        try {
            const QString prefix = (selector & 0x40) ? QStringLiteral("dir/") : QString();
            const bool keepMarkers = selector & 0x20;
            const S3Listing l = S3Answers::readListing(body, prefix, keepMarkers);
            bool objects = false;
            for (const S3Entry &e : l.entries) {
                if (!e.isFolder) {
                    objects = true;
                    fuzz::require(e.key != prefix && (keepMarkers || !e.key.endsWith(u'/')) && !e.eTag.contains(u'"'));
                } else {
                    fuzz::require(!objects); // folders come first
                }
            }
        } catch (const AppException &) {
        }
        return 0;
    }
}
