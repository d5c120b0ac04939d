// The bytes as text through every reader of the encoder and timestamp tools: the Base64 and URL
// decoders, the JWT reader with its viewer, and the timestamp panel's two readers. Decoding
// what the encoders wrote gives the input back, and no reader overflows (an instant is always
// within the limit, and formats of it never fail).
#include "domain/services/quick_utils/encoders.h"
#include "domain/services/quick_utils/timestamp_model.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);

    (void)Encoders::base64Decode(text);
    const Encoders::Decoded url = Encoders::urlDecode(text);
    fuzz::require(url.text.has_value() != !url.error.isEmpty());
    const Encoders::JwtDecoded jwt = Encoders::decodeJwt(text);
    if (jwt.header) (void)Encoders::jsonViewerText(*jwt.header);
    if (jwt.payload) (void)Encoders::jsonViewerText(*jwt.payload);
    fuzz::require(jwt.error.isEmpty() || (!jwt.header && !jwt.payload));

    // textOf holds no lone surrogate, so both encoders round-trip exactly.
    const std::optional<QString> b64 = Encoders::base64Decode(Encoders::base64Encode(text)).text;
    fuzz::require(b64 && *b64 == text);
    const std::optional<QString> back = Encoders::urlDecode(Encoders::urlEncode(text)).text;
    fuzz::require(back && *back == text);

    for (bool millis : {false, true}) {
        if (const std::optional<qint64> instant = Timestamp::instantOf(text, millis)) {
            fuzz::require(*instant >= -Timestamp::kMaxInstantMs && *instant <= Timestamp::kMaxInstantMs);
            (void)Timestamp::allFormats(*instant, int(size % Timestamp::kZones.size()), 0);
            (void)Timestamp::dateFieldText(*instant, Timestamp::kZones[size % Timestamp::kZones.size()].offsetMinutes);
        }
    }
    for (const Timestamp::Zone &zone : Timestamp::kZones) {
        if (const std::optional<qint64> instant = Timestamp::readDate(text, zone.offsetMinutes)) {
            fuzz::require(*instant >= -Timestamp::kMaxInstantMs && *instant <= Timestamp::kMaxInstantMs);
            (void)Timestamp::dateFieldText(*instant, zone.offsetMinutes);
        }
    }
    return 0;
}
