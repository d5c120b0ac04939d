#include "number_reading.h"

#include <limits>

namespace {
// Sign and magnitude of a signed digit text in `base`; absent for anything else or when the
// magnitude passes `limit`.
struct SignedDigits {
    bool negative = false;
    uint64_t magnitude = 0;
};

int digitValue(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

std::optional<SignedDigits> readDigits(std::string_view text, int base, uint64_t limit) {
    SignedDigits out;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        out.negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        const int v = digitValue(c, base);
        if (v < 0) return std::nullopt;
        if (out.magnitude > (limit - uint64_t(v)) / uint64_t(base)) return std::nullopt;
        out.magnitude = out.magnitude * uint64_t(base) + uint64_t(v);
    }
    return out;
}
} // namespace

std::optional<int64_t> readInt64(std::string_view text) {
    const uint64_t maxNegative = uint64_t(std::numeric_limits<int64_t>::max()) + 1;
    const std::optional<SignedDigits> d = readDigits(text, 10, maxNegative);
    if (!d) return std::nullopt;
    if (!d->negative && d->magnitude == maxNegative) return std::nullopt;
    return d->negative ? int64_t(0 - d->magnitude) : int64_t(d->magnitude);
}

std::optional<uint32_t> readUint32(std::string_view text) {
    const std::optional<SignedDigits> d = readDigits(text, 10, std::numeric_limits<uint32_t>::max());
    if (!d || (d->negative && d->magnitude != 0)) return std::nullopt;
    return uint32_t(d->magnitude);
}

int64_t readInt64OrZero(std::string_view text) { return readInt64(text).value_or(0); }

std::vector<uint8_t> parseHex(std::string_view text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        const std::optional<SignedDigits> d = readDigits(text.substr(i, 2), 16, 255);
        if (d && (!d->negative || d->magnitude == 0)) bytes.push_back(uint8_t(d->magnitude));
    }
    return bytes;
}
