// Picture bytes of any kind: decoding by content and the size from the header never crash, and a
// picture above the reader's allocation limit is refused rather than allocated.
#include "fuzz_input.h"
#include "utils/image_codec.h"

#include <QImageReader>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const std::optional<QSize> header = ImageCodec::headerSize(bytes);
    if (header) fuzz::require(header->width() > 0 && header->height() > 0);
    const std::optional<QImage> image = ImageCodec::decode(bytes);
    if (image) {
        fuzz::require(!image->isNull());
        fuzz::require(limit <= 0 || image->sizeInBytes() <= limit);
    }
    if (const std::optional<QImage> thumb = ImageCodec::decodeScaled(bytes, QSize(64, 64)))
        fuzz::require(thumb->width() <= 64 && thumb->height() <= 64);
    return 0;
}
