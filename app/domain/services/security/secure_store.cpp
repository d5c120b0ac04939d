#include "domain/services/security/secure_store.h"

#include <QMutex>
#include <QPromise>
#include <QStringDecoder>
#include <QtEndian>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/async.h"
#include "core/utils/log.h"
#include "core/utils/utf8.h"
#include "domain/services/security/cipher_util.h"
#include "platform/keychain.h"

namespace {
using cipher::kAes256KeyBytes;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
constexpr qsizetype kCipherChunk = 1 << 30; // EVP lengths are int

using KeyPromise = QPromise<std::optional<QByteArray>>;

// The key state of the run. Callers that arrive while a lookup is pending each get a promise of
// their own (a QFuture takes only one continuation), all settled by that one lookup.
struct KeyState {
    QMutex mutex;
    std::optional<QByteArray> key;
    QList<QByteArray> otherKeys; // open texts of earlier runs that used another key
    bool unavailable = false;
    bool pending = false;
    quint64 generation = 0;
    std::vector<std::shared_ptr<KeyPromise>> waiters;
};

KeyState &keyState() {
    static KeyState s;
    return s;
}

struct CryptoError {
    QString text;
};

using Ctx = cipher::Context;

QByteArray secureRandom(int n) {
    QByteArray out(n, Qt::Uninitialized);
    if (n > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n) != 1) {
        ERR_clear_error();
        throw CryptoError{QStringLiteral("random generator failed")};
    }
    return out;
}

void update(EVP_CIPHER_CTX *ctx, bool encrypting, const QByteArray &in, QByteArray &out) {
    // GCM treats an update without output buffer as additional data, so empty input is skipped.
    qsizetype done = 0;
    while (done < in.size()) {
        const int n = int(std::min(kCipherChunk, in.size() - done));
        int written = 0;
        auto *dst = reinterpret_cast<unsigned char *>(out.data()) + done;
        const auto *src = reinterpret_cast<const unsigned char *>(in.constData()) + done;
        const int ok = encrypting ? EVP_EncryptUpdate(ctx, dst, &written, src, n) : EVP_DecryptUpdate(ctx, dst, &written, src, n);
        if (ok != 1 || written != n) throw CryptoError{QStringLiteral("cipher update failed")};
        done += n;
    }
}

Ctx gcmContext(bool encrypting, const QByteArray &key, const QByteArray &nonce) {
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw CryptoError{QStringLiteral("out of memory")};
    auto init = encrypting ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    if (init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 || nonce.isEmpty() ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        init(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
             reinterpret_cast<const unsigned char *>(nonce.constData())) != 1)
        throw CryptoError{QStringLiteral("invalid nonce")};
    return ctx;
}

QByteArray openSealed(const QByteArray &key, const QByteArray &nonce, const QByteArray &sealed) {
    if (sealed.size() < kTagBytes) throw CryptoError{QStringLiteral("data shorter than the tag")};
    const qsizetype n = sealed.size() - kTagBytes;
    const QByteArray cipher = QByteArray::fromRawData(sealed.constData(), n);
    QByteArray tag = sealed.right(kTagBytes);
    Ctx ctx = gcmContext(false, key, nonce);
    QByteArray out(n, Qt::Uninitialized);
    update(ctx.get(), false, cipher, out);
    int tail = 0;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(out.data()) + n, &tail) != 1) {
        ERR_clear_error();
        throw CryptoError{QStringLiteral("authentication failed")};
    }
    return out;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WF_BASE64_SSSE3 1
// Twelve bytes to sixteen characters per step: a shuffle lays each three bytes' four sextets
// out in four bytes, multiplies move them into place, and a shuffle by range picks the offset
// to each sextet's character. Answers how many bytes it read; the last few it leaves over.
__attribute__((target("ssse3"))) qsizetype encodeBase64Ssse3(const unsigned char *s, qsizetype bytes, char16_t *d) {
    const __m128i spread = _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1);
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    qsizetype i = 0;
    for (; i + 16 <= bytes; i += 12, d += 16) {
        const __m128i in = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i)), spread);
        const __m128i ac = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
        const __m128i bd = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
        const __m128i sextets = _mm_or_si128(ac, bd);
        // 0..25 -> 13, 26..51 -> 0, 52..61 -> 1..10, 62 -> 11, 63 -> 12: where its offset is.
        __m128i range = _mm_subs_epu8(sextets, _mm_set1_epi8(51));
        range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), sextets), _mm_set1_epi8(13)));
        const __m128i chars = _mm_add_epi8(sextets, _mm_shuffle_epi8(offsets, range));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_unpacklo_epi8(chars, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 8), _mm_unpackhi_epi8(chars, _mm_setzero_si128()));
    }
    return i;
}

// The SSSE3 step on both 128-bit lanes: twenty-four bytes to thirty-two characters per step.
__attribute__((target("avx2"))) qsizetype encodeBase64Avx2(const unsigned char *s, qsizetype bytes, char16_t *d) {
    const __m256i spread = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10, 1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7,
                                            10, 9, 11, 10);
    const __m256i offsets = _mm256_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                             '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0, 'a' - 26, '0' - 52,
                                             '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                             '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    qsizetype i = 0;
    for (; i + 28 <= bytes; i += 24, d += 32) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 12));
        const __m256i in = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1), spread);
        const __m256i ac = _mm256_mulhi_epu16(_mm256_and_si256(in, _mm256_set1_epi32(0x0fc0fc00)), _mm256_set1_epi32(0x04000040));
        const __m256i bd = _mm256_mullo_epi16(_mm256_and_si256(in, _mm256_set1_epi32(0x003f03f0)), _mm256_set1_epi32(0x01000010));
        const __m256i sextets = _mm256_or_si256(ac, bd);
        __m256i range = _mm256_subs_epu8(sextets, _mm256_set1_epi8(51));
        range = _mm256_or_si256(range, _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), sextets), _mm256_set1_epi8(13)));
        const __m256i chars = _mm256_add_epi8(sextets, _mm256_shuffle_epi8(offsets, range));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(chars)));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(chars, 1)));
    }
    return i;
}
#endif

// Standard base64 with padding, written straight into the text: saved lists can be megabytes,
// and going through a byte array and a Latin-1 widening costs more than the cipher. Each 12
// bits become two characters at once from a table of pairs.
void appendBase64(QString &out, const unsigned char *s, qsizetype size) {
    static const auto pairs = [] {
        std::array<quint32, 4096> t{};
        for (int i = 0; i < 4096; ++i) {
            const quint32 first = char16_t(kAlphabet[i >> 6]), second = char16_t(kAlphabet[i & 63]);
            // Laid out as two consecutive characters in memory.
            t[i] = std::endian::native == std::endian::little ? first | second << 16 : first << 16 | second;
        }
        return t;
    }();
    const qsizetype start = out.size();
    out.resize(start + (size + 2) / 3 * 4);
    char16_t *d = reinterpret_cast<char16_t *>(out.data()) + start;
    const qsizetype whole = size / 3 * 3;
    qsizetype i = 0;
#if defined(WF_BASE64_SSSE3)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (avx2) {
        i = encodeBase64Avx2(s, size, d);
        d += i / 3 * 4;
    }
    if (ssse3) {
        const qsizetype more = encodeBase64Ssse3(s + i, size - i, d);
        i += more;
        d += more / 3 * 4;
    }
#endif
    for (; i < whole; i += 3, d += 4) {
        const quint32 v = quint32(s[i]) << 16 | quint32(s[i + 1]) << 8 | s[i + 2];
        const quint32 high = pairs[v >> 12], low = pairs[v & 4095];
        std::memcpy(d, &high, sizeof high);
        std::memcpy(d + 2, &low, sizeof low);
    }
    const qsizetype rest = size - whole;
    if (rest > 0) {
        const quint32 v = quint32(s[whole]) << 16 | (rest == 2 ? quint32(s[whole + 1]) << 8 : 0);
        *d++ = char16_t(kAlphabet[v >> 18]);
        *d++ = char16_t(kAlphabet[(v >> 12) & 63]);
        *d++ = rest == 2 ? char16_t(kAlphabet[(v >> 6) & 63]) : u'=';
        *d++ = u'=';
    }
}

#if defined(WF_BASE64_SSSE3)
// Sixteen characters to twelve bytes per step with byte shuffles: the character's high and low
// nibbles look up whether it is in the alphabet and what to add to reach its sextet. Answers
// how many characters it read; it stops before a block with any other character (the caller's
// own checks then meet it) and leaves the last 24 characters to the caller.
__attribute__((target("ssse3"))) qsizetype decodeBase64Ssse3(const char16_t *s, qsizetype chars, unsigned char *d) {
    const __m128i high = _mm_set1_epi16(short(0xFF80));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i lowClass = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B,
                                           0x1B, 0x1A);
    const __m128i highClass = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
                                            0x10, 0x10);
    const __m128i shift = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    qsizetype i = 0;
    for (; i + 24 <= chars; i += 16, d += 12) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), high), _mm_setzero_si128())) != 0xFFFF) break;
        const __m128i c = _mm_packus_epi16(a, b);
        const __m128i hi = _mm_and_si128(_mm_srli_epi32(c, 4), nibble), lo = _mm_and_si128(c, nibble);
        const __m128i outside = _mm_and_si128(_mm_shuffle_epi8(lowClass, lo), _mm_shuffle_epi8(highClass, hi));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(outside, _mm_setzero_si128())) != 0xFFFF) break;
        const __m128i slash = _mm_cmpeq_epi8(c, _mm_set1_epi8('/'));
        const __m128i x = _mm_add_epi8(c, _mm_shuffle_epi8(shift, _mm_add_epi8(slash, hi)));
        // Per 16-bit lane a << 6 | b, per 32-bit lane those two as 24 bits, then the bytes in order.
        const __m128i pairs = _mm_maddubs_epi16(x, _mm_set1_epi32(0x01400140));
        const __m128i v = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm_shuffle_epi8(v, order));
    }
    return i;
}
#endif

#if defined(WF_BASE64_SSSE3)
// The SSSE3 step on both 128-bit lanes: thirty-two characters to twenty-four bytes per step,
// leaving the last forty characters to the caller.
__attribute__((target("avx2"))) qsizetype decodeBase64Avx2(const char16_t *s, qsizetype chars, unsigned char *d) {
    const __m256i high = _mm256_set1_epi16(short(0xFF80));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i lowClass = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B, 0x1B,
                                              0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A,
                                              0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i highClass = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                                               0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                                               0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i shift = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65, -65, -71,
                                           -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10, 9, 8,
                                           14, 13, 12, -1, -1, -1, -1);
    qsizetype i = 0;
    for (; i + 40 <= chars; i += 32, d += 24) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i + 16));
        if (!_mm256_testz_si256(_mm256_or_si256(a, b), high)) break;
        // The pack works per lane; the permute puts the characters back in order.
        const __m256i c = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
        const __m256i hi = _mm256_and_si256(_mm256_srli_epi32(c, 4), nibble), lo = _mm256_and_si256(c, nibble);
        const __m256i outside = _mm256_and_si256(_mm256_shuffle_epi8(lowClass, lo), _mm256_shuffle_epi8(highClass, hi));
        if (!_mm256_testz_si256(outside, outside)) break;
        const __m256i slash = _mm256_cmpeq_epi8(c, _mm256_set1_epi8('/'));
        const __m256i x = _mm256_add_epi8(c, _mm256_shuffle_epi8(shift, _mm256_add_epi8(slash, hi)));
        const __m256i pairs = _mm256_maddubs_epi16(x, _mm256_set1_epi32(0x01400140));
        const __m256i v = _mm256_shuffle_epi8(_mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000)), order);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 12), _mm256_extracti128_si256(v, 1));
    }
    return i;
}
#endif

// Standard base64 with its padding, nothing else accepted; read straight from the text for the
// same reason as above. Four characters at a time through one small table, with the check for
// characters outside the alphabet gathered and tested once per block rather than per character.
// The bytes of base64 text written at d (room for text.size() / 4 * 3); how many. Padding is
// taken only at the end of the last piece of a text. Throws CryptoError("invalid base64").
qsizetype decodeBase64Into(QStringView text, unsigned char *d, bool last = true) {
    static const auto single = [] {
        std::array<qint8, 128> t;
        t.fill(-1);
        for (int i = 0; i < 64; ++i) t[uchar(kAlphabet[i])] = qint8(i);
        return t;
    }();
    const CryptoError invalid{QStringLiteral("invalid base64")};
    if (text.size() % 4 != 0) throw invalid;
    qsizetype pad = 0;
    if (text.endsWith(u'=')) {
        if (!last) throw invalid;
        pad = text.endsWith(u"==") ? 2 : 1;
    }
    const qsizetype size = text.size() / 4 * 3 - pad;
    const char16_t *s = text.utf16();
    const qsizetype whole = pad ? text.size() - 4 : text.size();
    // All quads but the last write four bytes (the fourth is overwritten by the next quad).
    const qsizetype fast = whole >= 4 ? whole - 4 : 0;
    qint32 bad = 0;
    qsizetype i = 0;
#if defined(WF_BASE64_SSSE3)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (avx2) {
        i = decodeBase64Avx2(s, whole, d);
        d += i / 4 * 3;
    }
    if (ssse3) {
        const qsizetype more = decodeBase64Ssse3(s + i, whole - i, d);
        i += more;
        d += more / 4 * 3;
    }
#endif
#if defined(__SSE2__)
    // Sixteen characters to twelve bytes at a time: narrow to bytes, map each letter class to
    // its sextet with compares, join sextets with shifts and a multiply-add.
    {
        const __m128i high = _mm_set1_epi16(short(0xFF80));
        auto range = [](__m128i c, char lo, char hi) {
            return _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8(char(lo - 1))), _mm_cmpgt_epi8(_mm_set1_epi8(char(hi + 1)), c));
        };
        while (i + 16 <= fast) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i + 8));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(a, b), high), _mm_setzero_si128())) != 0xFFFF)
                throw invalid;
            const __m128i c = _mm_packus_epi16(a, b);
            const __m128i upper = range(c, 'A', 'Z'), lower = range(c, 'a', 'z'), digit = range(c, '0', '9');
            const __m128i plus = _mm_cmpeq_epi8(c, _mm_set1_epi8('+')), slash = _mm_cmpeq_epi8(c, _mm_set1_epi8('/'));
            const __m128i valid = _mm_or_si128(_mm_or_si128(_mm_or_si128(upper, lower), _mm_or_si128(digit, plus)), slash);
            if (_mm_movemask_epi8(valid) != 0xFFFF) throw invalid;
            const __m128i delta = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(upper, _mm_set1_epi8(-65)), _mm_and_si128(lower, _mm_set1_epi8(-71))),
                _mm_or_si128(_mm_and_si128(digit, _mm_set1_epi8(4)),
                             _mm_or_si128(_mm_and_si128(plus, _mm_set1_epi8(19)), _mm_and_si128(slash, _mm_set1_epi8(16)))));
            const __m128i x = _mm_add_epi8(c, delta);
            // Per 16-bit lane a << 6 | b, then per 32-bit lane the two lanes' 24 bits.
            const __m128i pairs = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(x, _mm_set1_epi16(0x00FF)), 6), _mm_srli_epi16(x, 8));
            const __m128i v = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
            alignas(16) quint32 w[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(w), v);
            for (quint32 word : w) {
                qToBigEndian(word << 8, d);
                d += 3;
            }
            i += 16;
        }
    }
#endif
    auto quad = [&](qsizetype k) {
        const char16_t a = s[k], b = s[k + 1], c = s[k + 2], e = s[k + 3];
        const qint32 va = single[a & 127], vb = single[b & 127], vc = single[c & 127], ve = single[e & 127];
        bad |= (va | vb | vc | ve) | qint32((a | b | c | e) & 0xFF80) << 16;
        return quint32(va) << 18 | quint32(vb) << 12 | quint32(vc) << 6 | quint32(ve);
    };
    for (; i < fast; i += 4, d += 3) {
        const quint32 v = quint32(quad(i)) << 8;
        qToBigEndian(v, d);
        if ((i & 1023) == 0 && bad < 0) throw invalid;
    }
    for (; i < whole; i += 4) {
        const quint32 v = quad(i);
        *d++ = uchar(v >> 16);
        *d++ = uchar(v >> 8);
        *d++ = uchar(v);
    }
    if (bad < 0) throw invalid;
    if (pad) {
        auto sextet = [&](qsizetype k) {
            const char16_t c = s[k];
            const int v = c < 128 ? single[c] : -1;
            if (v < 0) throw invalid;
            return quint32(v);
        };
        const quint32 v = sextet(i) << 18 | sextet(i + 1) << 12 | (pad == 1 ? sextet(i + 2) << 6 : 0);
        *d++ = uchar(v >> 16);
        if (pad == 1) *d++ = uchar(v >> 8);
    }
    return size;
}

QByteArray strictBase64Text(QStringView text) {
    QByteArray out(text.size() / 4 * 3, Qt::Uninitialized);
    out.truncate(decodeBase64Into(text, reinterpret_cast<unsigned char *>(out.data())));
    return out;
}

constexpr qsizetype kStepChars = 1 << 16; // base64 characters of one step of openQuickly: 48 KiB
constexpr qsizetype kStepUnits = 1 << 14; // text characters of one step of sealQuickly

// protect's text in one pass of steps that each turn a piece of the text into UTF-8, encrypt it
// in place and write its base64 while it is in the cache: the bytes of a whole-text toUtf8,
// seal and base64.
QString sealQuickly(const QByteArray &key, const QByteArray &nonce, QStringView text) {
    Ctx ctx = gcmContext(true, key, nonce);
    QString out;
    out.reserve(qsizetype(std::strlen(SecureStore::kPrefix)) + (nonce.size() + 2) / 3 * 4 + 1 +
                (text.size() + kTagBytes + 2) / 3 * 4);
    out.append(QLatin1String(SecureStore::kPrefix));
    appendBase64(out, reinterpret_cast<const unsigned char *>(nonce.constData()), nonce.size());
    out.append(QLatin1Char('.'));
    std::vector<unsigned char> buffer(size_t(3 * (kStepUnits + 1) + 2 + kTagBytes));
    unsigned char *b = buffer.data();
    qsizetype carry = 0; // ciphertext bytes short of a group of three, at the buffer's start
    for (qsizetype at = 0; at < text.size();) {
        qsizetype take = qMin(kStepUnits, text.size() - at);
        if (at + take < text.size() && text[at + take - 1].isHighSurrogate()) ++take; // a pair stays whole
        unsigned char *step = b + carry;
        const qsizetype bytes = utf8::encodeInto(step, text.sliced(at, take)) - step;
        if (bytes > 0) {
            int written = 0;
            if (EVP_EncryptUpdate(ctx.get(), step, &written, step, int(bytes)) != 1 || written != bytes)
                throw CryptoError{QStringLiteral("cipher update failed")};
        }
        const qsizetype all = carry + bytes, whole = all / 3 * 3;
        appendBase64(out, b, whole);
        std::memmove(b, b + whole, size_t(all - whole));
        carry = all - whole;
        at += take;
    }
    int tail = 0;
    if (EVP_EncryptFinal_ex(ctx.get(), b + carry, &tail) != 1 || tail != 0 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, b + carry) != 1)
        throw CryptoError{QStringLiteral("encryption failed")};
    appendBase64(out, b, carry + kTagBytes);
    return out;
}

// reveal's text in one pass of steps that each decode a piece of base64, decrypt it in place and
// read its UTF-8 while it is in the cache; none when anything about the text is wrong (the full
// reading then says what). The same text as the full reading gives when it succeeds.
std::optional<QString> openQuickly(const QByteArray &key, QStringView nonceText, QStringView sealedText) {
    const qsizetype chars = sealedText.size();
    if (chars == 0 || chars % 4 != 0) return std::nullopt;
    const qsizetype pad = sealedText.endsWith(u"==") ? 2 : sealedText.endsWith(u'=') ? 1 : 0;
    const qsizetype total = chars / 4 * 3 - pad;
    if (total < kTagBytes) return std::nullopt;
    const qsizetype cipherBytes = total - kTagBytes;
    try {
        Ctx ctx = gcmContext(false, key, strictBase64Text(nonceText));
        QString out(cipherBytes, Qt::Uninitialized); // never more characters than bytes
        char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
        char16_t *o = begin;
        std::vector<unsigned char> buffer(size_t(kStepChars / 4 * 3 + 3));
        unsigned char *b = buffer.data();
        unsigned char tag[kTagBytes];
        qsizetype tagBytes = 0, decoded = 0;
        qsizetype carry = 0; // plain bytes of a character the last step cut, at the buffer's start
        for (qsizetype at = 0; at < chars; at += kStepChars) {
            const qsizetype n = qMin(kStepChars, chars - at);
            const bool last = at + n == chars;
            unsigned char *step = b + carry;
            const qsizetype got = decodeBase64Into(sealedText.sliced(at, n), step, last);
            const qsizetype cipher = qBound<qsizetype>(0, cipherBytes - decoded, got);
            if (cipher > 0) {
                int written = 0;
                if (EVP_DecryptUpdate(ctx.get(), step, &written, step, int(cipher)) != 1 || written != cipher) return std::nullopt;
            }
            for (qsizetype k = cipher; k < got; ++k) tag[tagBytes++] = step[k];
            decoded += got;
            const qsizetype plain = carry + cipher;
            const qsizetype cut = last ? 0 : utf8::cutCharacter(QByteArrayView(b, plain));
            o = utf8::decodeInto(o, QByteArrayView(b, plain - cut));
            if (!o) return std::nullopt;
            std::memmove(b, b + plain - cut, size_t(cut));
            carry = cut;
        }
        int tail = 0;
        if (tagBytes != kTagBytes || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag) != 1 ||
            EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(tag), &tail) != 1) {
            ERR_clear_error();
            return std::nullopt;
        }
        out.truncate(o - begin);
        return out;
    } catch (const CryptoError &) {
        return std::nullopt;
    }
}

QString utf8OrThrow(const QByteArray &bytes) {
    auto text = cipher::strictUtf8(bytes);
    if (!text) throw CryptoError{QStringLiteral("invalid UTF-8")};
    return *text;
}

// Ends a lookup: records the outcome (unless the state was reset meanwhile) and answers every
// caller that waited for it. `others` are further keys that older texts may be protected under.
void settle(quint64 generation, const std::optional<QByteArray> &key, const QList<QByteArray> &others = {}) {
    auto &s = keyState();
    std::vector<std::shared_ptr<KeyPromise>> waiters;
    {
        QMutexLocker lock(&s.mutex);
        if (generation != s.generation) return;
        if (key)
            s.key = key;
        else
            s.unavailable = true;
        s.otherKeys = others;
        s.pending = false;
        waiters.swap(s.waiters);
    }
    for (auto &p : waiters) {
        p->addResult(key);
        p->finish();
    }
}

// One keychain item: its 32-byte key, created when the item is missing. Fails with the reason.
using KeyCallback = std::function<void(std::optional<QByteArray> key, QString error)>;

std::optional<QByteArray> keyFromItemValue(const QByteArray &value, QString *error) {
    auto decoded = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        *error = QStringLiteral("the stored key is not valid base64");
        return std::nullopt;
    }
    // A value of another length is left alone: it may belong to something we do not know.
    if (decoded.decoded.size() != kAes256KeyBytes) {
        *error = QStringLiteral("the stored key is not 32 bytes long");
        return std::nullopt;
    }
    return decoded.decoded;
}

void itemKey(KeychainBackend *backend, const QString &item, bool create, KeyCallback done) {
    try {
        backend->read(item).then([backend, item, create, done](QFuture<std::optional<QByteArray>> read) {
            std::optional<QByteArray> value;
            try {
                read.waitForFinished();
                if (read.resultCount() == 0) return done(std::nullopt, QStringLiteral("no answer"));
                value = read.result();
            } catch (...) {
                return done(std::nullopt, displayMessage(std::current_exception()));
            }
            if (value) {
                QString error;
                auto key = keyFromItemValue(*value, &error);
                return done(key, error);
            }
            if (!create) return done(std::nullopt, QString());
            try {
                const QByteArray fresh = secureRandom(kAes256KeyBytes).toBase64();
                backend->write(item, fresh).then([fresh, done](QFuture<void> written) {
                    try {
                        written.waitForFinished();
                    } catch (...) {
                        return done(std::nullopt, displayMessage(std::current_exception()));
                    }
                    if (written.isCanceled()) return done(std::nullopt, QStringLiteral("no answer"));
                    done(QByteArray::fromBase64(fresh), QString());
                });
            } catch (const CryptoError &e) {
                done(std::nullopt, e.text);
            } catch (...) {
                done(std::nullopt, displayMessage(std::current_exception()));
            }
        });
    } catch (...) {
        done(std::nullopt, displayMessage(std::current_exception()));
    }
}

// The keychain first. When it cannot give a key, the user-only key file keeps one of its own
// (under another item name, so a keychain key that comes back later is never shadowed), and
// texts are protected under that; lists are never stored in clear. Whichever key protects, the
// other one, when it exists, still opens the texts it protected in earlier runs.
void startLookup(quint64 generation) {
    const QString item = QString::fromLatin1(SecureStore::kKeychainItem);
    const QString localItem = item + QStringLiteral("_local");
    KeychainBackend *keychain = &Keychain::instance();
    KeychainBackend *keyFile = &Keychain::keyFile();
    const bool separateFile = keychain != keyFile;

    itemKey(keychain, item, true, [=](std::optional<QByteArray> key, QString error) {
        if (key) {
            if (!separateFile) return settle(generation, key);
            // A key file key from a run without the keychain still opens what that run saved.
            return itemKey(keyFile, localItem, false, [=](std::optional<QByteArray> local, QString) {
                settle(generation, key, local ? QList<QByteArray>{*local} : QList<QByteArray>{});
            });
        }
        if (!separateFile) {
            wfLog("SecureStore") << QStringLiteral("SecureStore: Keychain tidak tersedia (") + error +
                                        QStringLiteral(") — data tidak disimpan.");
            return settle(generation, std::nullopt);
        }
        itemKey(keyFile, localItem, true, [=](std::optional<QByteArray> local, QString fileError) {
            if (local) {
                wfLog("SecureStore") << QStringLiteral("SecureStore: Keychain tidak tersedia (") + error +
                                            QStringLiteral(") — kunci disimpan di file pengguna.");
                return settle(generation, local);
            }
            wfLog("SecureStore") << QStringLiteral("SecureStore: Keychain tidak tersedia (") + error +
                                        QStringLiteral("; file kunci: ") + fileError + QStringLiteral(") — data tidak disimpan.");
            settle(generation, std::nullopt);
        });
    });
}

QList<QByteArray> otherKeys() {
    auto &s = keyState();
    QMutexLocker lock(&s.mutex);
    return s.otherKeys;
}
} // namespace

bool SecureStore::isProtected(const QString &text) { return text.startsWith(QLatin1String(kPrefix)); }

QByteArray SecureStore::_randomBytes(int n) { return secureRandom(n); }

QFuture<std::optional<QByteArray>> SecureStore::_key() {
    auto &s = keyState();
    QMutexLocker lock(&s.mutex);
    if (s.key) return async::ready(s.key);
    if (s.unavailable) return async::ready(std::optional<QByteArray>());
    auto waiter = std::make_shared<KeyPromise>();
    waiter->start();
    s.waiters.push_back(waiter);
    const bool first = !s.pending;
    s.pending = true;
    const quint64 generation = s.generation;
    lock.unlock();
    if (first) startLookup(generation);
    return waiter->future();
}

void SecureStore::resetForTesting() {
    auto &s = keyState();
    std::vector<std::shared_ptr<KeyPromise>> orphans;
    {
        QMutexLocker lock(&s.mutex);
        ++s.generation;
        s.key.reset();
        s.otherKeys.clear();
        s.unavailable = false;
        s.pending = false;
        orphans.swap(s.waiters);
    }
    for (auto &p : orphans) {
        p->addResult(std::nullopt);
        p->finish();
    }
}

QFuture<QString> SecureStore::protect(const QString &text) {
    return _key().then([text](const std::optional<QByteArray> &key) -> QString {
        // Never the clear text: a save that cannot be protected is refused and the stored
        // value stays as it was.
        if (!key) throw SecureStoreException(QStringLiteral("Kunci tidak tersedia."));
        try {
            return sealQuickly(*key, _randomBytes(kNonceBytes), text);
        } catch (const CryptoError &e) {
            wfLog("SecureStore") << QStringLiteral("SecureStore.protect gagal: ") + e.text;
            throw SecureStoreException(QStringLiteral("SecureStore.protect gagal: ") + e.text);
        } catch (const std::exception &e) {
            wfLog("SecureStore") << QStringLiteral("SecureStore.protect gagal: ") + QString::fromUtf8(e.what());
            throw SecureStoreException(QStringLiteral("SecureStore.protect gagal: ") + QString::fromUtf8(e.what()));
        }
    });
}

QFuture<QString> SecureStore::reveal(const QString &text) {
    if (!isProtected(text)) return async::ready(text);
    return _key().then([text](const std::optional<QByteArray> &key) -> QString {
        if (!key) throw SecureStoreException(QStringLiteral("Kunci tidak tersedia."));
        const QStringView body = QStringView(text).mid(qsizetype(std::strlen(kPrefix)));
        const qsizetype dot = body.indexOf(QLatin1Char('.'));
        if (dot <= 0) throw SecureStoreException(QStringLiteral("Format data tidak dikenal."));
        if (auto plain = openQuickly(*key, body.left(dot), body.mid(dot + 1))) return *plain;
        // Anything wrong: read whole, which tells what (and tries the other keys).
        try {
            const QByteArray nonce = strictBase64Text(body.left(dot));
            const QByteArray sealed = strictBase64Text(body.mid(dot + 1));
            try {
                return utf8OrThrow(openSealed(*key, nonce, sealed));
            } catch (const CryptoError &) {
                for (const QByteArray &other : otherKeys()) {
                    try {
                        return utf8OrThrow(openSealed(other, nonce, sealed));
                    } catch (const CryptoError &) {}
                }
                throw;
            }
        } catch (const CryptoError &e) {
            throw SecureStoreException(QStringLiteral("Data tidak bisa dibuka dengan kunci ini: ") + e.text);
        }
    });
}
