// The body of an AI provider's answer: the answer reader of each kind (the selector byte picks
// the kind and whether the status is 200), the error message read from a refused request, and
// the cleaning of a reply's text (an HTML error page read as its text). The readers either give a non-empty text or fail with
// AppException.
#include "domain/services/ai/ai_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QByteArray body = fuzz::bytesOf(data, size);
    const AiProviderType type = AiProviders::all()[selector % 4];
    const int status = (selector & 0x80) ? 500 : 200;
    try {
        fuzz::require(!AiService::readAnswer(type, status, body, status == 200 ? QString() : QStringLiteral("Internal Server Error")).isEmpty());
    } catch (const AppException &) {}
    (void)AiService::parseError(body);
    (void)AiService::cleanText(QString::fromUtf8(body));
    return 0;
}
