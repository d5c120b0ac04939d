// The body of an AI provider's answer: the error message read from a refused request, and the
// cleaning of a reply's text.
#include "domain/services/ai/ai_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body = fuzz::bytesOf(data, size);
    (void)AiService::parseError(body);
    (void)AiService::cleanText(QString::fromUtf8(body));
    return 0;
}
