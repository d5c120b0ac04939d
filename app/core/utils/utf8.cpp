#include "core/utils/utf8.h"

#include <QStringDecoder>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define WF_UTF8_AVX2 1
#endif

namespace utf8 {

namespace {
// How many bytes from the start of s are ASCII, counted in blocks of 64 (the rest is left).
size_t asciiBlocks(const unsigned char *s, size_t n);
} // namespace

bool isValid(const char *data, size_t n) {
    const auto *s = reinterpret_cast<const unsigned char *>(data);
    size_t i = 0;
    while (i < n) {
        i += asciiBlocks(s + i, n - i);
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

namespace {

#if defined(WF_UTF8_AVX2)
__attribute__((target("avx2"))) qsizetype widenAvx2(const uchar *s, qsizetype n, char16_t *d) {
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        if (_mm256_movemask_epi8(v)) break;
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(v)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(v, 1)));
    }
    return i;
}

__attribute__((target("avx2"))) qsizetype narrowAvx2(const char16_t *s, qsizetype n, uchar *d) {
    const __m256i high = _mm256_set1_epi16(short(0xFF80));
    qsizetype i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + 16));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), high)) break;
        // The pack works per 128-bit lane; the permute puts the four quarters back in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
    }
    return i;
}

bool hasAvx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

__attribute__((target("avx2"))) size_t asciiBlocksAvx2(const unsigned char *s, size_t n) {
    size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + 32));
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b))) break;
    }
    return i;
}
#endif

size_t asciiBlocks(const unsigned char *s, size_t n) {
#if defined(WF_UTF8_AVX2)
    if (hasAvx2()) return asciiBlocksAvx2(s, n);
#endif
    (void)s;
    (void)n;
    return 0;
}

// The ASCII bytes at the start of s, widened into d; how many.
qsizetype widenAscii(const uchar *s, qsizetype n, char16_t *d) {
    qsizetype i = 0;
#if defined(WF_UTF8_AVX2)
    if (hasAvx2()) i = widenAvx2(s, n, d);
#endif
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        if (_mm_movemask_epi8(v)) break;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + i + 8), _mm_unpackhi_epi8(v, _mm_setzero_si128()));
    }
#endif
    for (; i < n && s[i] < 0x80; ++i) d[i] = s[i];
    return i;
}

// The ASCII characters at the start of s, narrowed into d; how many.
qsizetype narrowAscii(const char16_t *s, qsizetype n, uchar *d) {
    qsizetype i = 0;
#if defined(WF_UTF8_AVX2)
    if (hasAvx2()) i = narrowAvx2(s, n, d);
#endif
    for (; i < n && s[i] < 0x80; ++i) d[i] = uchar(s[i]);
    return i;
}

QString decodeWhole(QByteArrayView bytes, bool *valid) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString out = decoder(bytes);
    if (valid) *valid = !decoder.hasError();
    return out;
}

} // namespace

char16_t *decodeInto(char16_t *d, QByteArrayView bytes) {
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    // Each run of other characters ends before an ASCII byte, so no character is cut.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    qsizetype i = 0;
    while (i < n) {
        const qsizetype ascii = widenAscii(s + i, n - i, d);
        i += ascii;
        d += ascii;
        if (i >= n) break;
        qsizetype j = i + 1;
        while (j < n && s[j] >= 0x80) ++j;
        d = reinterpret_cast<char16_t *>(decoder.appendToBuffer(reinterpret_cast<QChar *>(d), QByteArrayView(s + i, j - i)));
        if (decoder.hasError()) return nullptr;
        i = j;
    }
    return d;
}

qsizetype cutCharacter(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, n); ++back) {
        const uchar b = uchar(bytes[n - back]);
        if ((b & 0xC0) == 0x80) continue; // a continuation byte: look further back
        const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

QString toText(QByteArrayView bytes, bool *valid) {
    QString out(bytes.size(), Qt::Uninitialized); // never more characters than bytes
    char16_t *begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *end = decodeInto(begin, bytes);
    if (!end) return decodeWhole(bytes, valid); // a decoder of the whole text decides
    out.truncate(end - begin);
    if (valid) *valid = true;
    return out;
}

uchar *encodeInto(uchar *d, QStringView text) {
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype ascii = narrowAscii(s + i, n - i, d);
        i += ascii;
        d += ascii;
        for (; i < n && s[i] >= 0x80; ++i) {
            const char16_t c = s[i];
            if (c < 0x800) {
                *d++ = uchar(0xC0 | (c >> 6));
                *d++ = uchar(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                    const char32_t u = 0x10000 + (char32_t(c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                    *d++ = uchar(0xF0 | (u >> 18));
                    *d++ = uchar(0x80 | ((u >> 12) & 0x3F));
                    *d++ = uchar(0x80 | ((u >> 6) & 0x3F));
                    *d++ = uchar(0x80 | (u & 0x3F));
                    ++i;
                } else {
                    *d++ = '?'; // as toUtf8 writes a lone surrogate
                }
            } else {
                *d++ = uchar(0xE0 | (c >> 12));
                *d++ = uchar(0x80 | ((c >> 6) & 0x3F));
                *d++ = uchar(0x80 | (c & 0x3F));
            }
        }
    }
    return d;
}

QByteArray fromText(QStringView text) {
    QByteArray out(text.size() * 3, Qt::Uninitialized);
    uchar *begin = reinterpret_cast<uchar *>(out.data());
    out.truncate(encodeInto(begin, text) - begin);
    return out;
}

namespace {

constexpr char16_t kKeptByte = 0xDC80; // + the byte, for 0x80..0xFF
// A lone low surrogate in that range; the same unit after a high surrogate is half of a real
// character beyond the first plane (U+1F0A0 is 0xD83C 0xDCA0).
bool isKeptByte(QStringView s, qsizetype i) {
    const char16_t u = s[i].unicode();
    return u >= kKeptByte && u <= kKeptByte + 0x7F && (i == 0 || !s[i - 1].isHighSurrogate());
}

} // namespace

QString nameOfBytes(QByteArrayView bytes) {
    bool valid = false;
    QString whole = toText(bytes, &valid);
    if (valid) return whole;
    QString out;
    out.reserve(bytes.size());
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = s[i];
        qsizetype len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        // One whole valid character is taken as text, anything else byte by byte.
        if (len > 0 && i + len <= n && isValid(bytes.data() + i, size_t(len))) {
            out.append(toText(bytes.sliced(i, len)));
            i += len;
        } else {
            out.append(QChar(char16_t(kKeptByte + (c - 0x80))));
            ++i;
        }
    }
    return out;
}

QByteArray bytesOfName(QStringView name) {
    bool kept = false;
    for (qsizetype i = 0; i < name.size() && !kept; ++i) kept = isKeptByte(name, i);
    if (!kept) return name.toUtf8();
    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= name.size(); ++i) {
        if (i < name.size() && !isKeptByte(name, i)) continue;
        out.append(name.mid(start, i - start).toUtf8());
        if (i < name.size()) out.append(char(0x80 + (name[i].unicode() - kKeptByte)));
        start = i + 1;
    }
    return out;
}

QString shownName(QStringView name) {
    QString out = name.toString();
    for (qsizetype i = 0; i < out.size(); ++i)
        if (isKeptByte(name, i)) out[i] = QChar::ReplacementCharacter;
    return out;
}

bool keepsBytes(QStringView name) {
    for (qsizetype i = 0; i < name.size(); ++i)
        if (isKeptByte(name, i)) return true;
    return false;
}

} // namespace utf8
