#include "core/utils/utf8.h"

#include <cstdint>
#include <cstring>

namespace utf8 {

bool isValid(const char *data, size_t n) {
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    size_t i = 0;
    while (i < n) {
        while (i + 16 <= n) { // ASCII runs, 16 bytes at a time
            uint64_t a, b;
            std::memcpy(&a, s + i, 8);
            std::memcpy(&b, s + i + 8, 8);
            if ((a | b) & 0x8080808080808080ULL) break;
            i += 16;
        }
        if (i >= n) break;
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c >= 0xE0 && c <= 0xEF)
            len = 3;
        else if (c >= 0xF0 && c <= 0xF4)
            len = 4;
        else
            return false;
        if (i + len > n) return false;
        const unsigned c1 = s[i + 1];
        if ((c1 & 0xC0) != 0x80) return false;
        if (len == 3) {
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return false; // overlong, surrogate
            if ((s[i + 2] & 0xC0) != 0x80) return false;
        } else if (len == 4) {
            if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return false;
            if ((s[i + 2] & 0xC0) != 0x80 || (s[i + 3] & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

} // namespace utf8
