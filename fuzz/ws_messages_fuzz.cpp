// What the WebSocket tester shows of any message a peer sends: the JSON check, the formatted
// form (which must read back as the same value) and the byte-message form.
#include "domain/services/websocket/ws_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOrUtf16Of(selector, data, size);
    const QString formatted = WsText::tryFormatJson(text);
    if (WsText::isJson(text)) {
        fuzz::require(WsText::isJson(formatted));
        const QByteArray a = text.toUtf8(), b = formatted.toUtf8();
        fuzz::require(Json::parse(a.begin(), a.end()) == Json::parse(b.begin(), b.end()));
    } else {
        fuzz::require(formatted == text);
    }
    const QString bytes = WsText::binaryText(fuzz::bytesOf(data, size));
    fuzz::require(bytes.startsWith(u'[') && bytes.endsWith(u']'));
    return 0;
}
