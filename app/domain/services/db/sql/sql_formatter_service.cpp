#include "domain/services/db/sql/sql_formatter_service.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "core/utils/utf8.h"
#include "domain/services/db/engine_dialect.h"

SqlDialect sqlDialectForEngine(const QString &engine) {
    const SqlDialect dialect = dialectForEngine(engine);
    return dialect == SqlDialect::noSql ? SqlDialect::generic : dialect;
}

namespace {

struct Rules {
    bool hashComments = false;
    bool dollarQuotes = false;
    bool backslashEscapes = false;   // in '…' and "…"
    bool escapeStringsOnly = false;  // backslash escapes only in E'…' (PostgreSQL)
    bool executableComments = false; // /*! … */ and /*M! … */ run as SQL (MySQL, MariaDB)
    bool delimiterCommands = false;
    bool triggerBodies = false; // CREATE TRIGGER ... BEGIN ...; ... END (SQLite)
    bool psqlLines = false;     // psql meta-command lines and COPY ... FROM stdin data
    bool bracketQuotes = false; // [name] quotes an identifier (SQLite, and MSSQL through Generic)
    bool lineCommands() const { return delimiterCommands || psqlLines; }
};

Rules rulesFor(SqlDialect d, bool script) {
    Rules r;
    switch (d) {
    case SqlDialect::generic:
    case SqlDialect::noSql: // nothing of its own to split: the generic rules
        r.hashComments = r.dollarQuotes = r.backslashEscapes = r.bracketQuotes = true;
        r.delimiterCommands = script;
        break;
    case SqlDialect::mySql:
        r.hashComments = r.backslashEscapes = r.executableComments = true;
        r.delimiterCommands = script;
        break;
    case SqlDialect::postgreSql:
        r.dollarQuotes = r.escapeStringsOnly = true;
        r.psqlLines = script;
        break;
    case SqlDialect::sqlite: r.triggerBodies = r.bracketQuotes = true; break;
    }
    return r;
}

// Only ASCII characters decide where a statement ends. Other characters matter as white space
// or as letters of names and dollar tags, judged per character; one outside the BMP is neither,
// as each of its two UTF-16 halves is neither.
inline bool isWhite(char32_t c) {
    if (c == U' ' || (c >= U'\t' && c <= U'\r')) return true;
    if (c < 0x80 || c > 0xFFFF) return false;
    return c == 0xFEFF || QChar(char16_t(c)).isSpace();
}

inline bool isAsciiIdent(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'_';
}

inline bool isBmpLetterOrNumber(char32_t c) { return c >= 0x80 && c <= 0xFFFF && QChar(char16_t(c)).isLetterOrNumber(); }

// Characters that may continue an identifier; a "$" right after one is part of the name.
inline bool continuesIdentifier(char32_t c) { return isAsciiIdent(c) || c == U'$' || isBmpLetterOrNumber(c); }

inline bool startsDollarTag(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' ||
           (c >= 0x80 && c <= 0xFFFF && QChar(char16_t(c)).isLetter());
}
inline bool continuesDollarTag(char32_t c) { return isAsciiIdent(c) || isBmpLetterOrNumber(c); }

// The two encodings the splitter reads: the code units, and the character at or before a place.
struct Utf16Units {
    using Unit = char16_t;
    // A surrogate stands for itself.
    static char32_t at(const Unit *s, qsizetype i, qsizetype, qsizetype &length) {
        length = 1;
        return s[i];
    }
    static char32_t before(const Unit *s, qsizetype i, qsizetype &length) {
        length = 1;
        return s[i - 1];
    }
    static qsizetype bomLength(const Unit *s, qsizetype n) { return n > 0 && s[0] == 0xFEFF ? 1 : 0; }
};

// Bytes that are not UTF-8 read as U+FFFD, one byte each.
struct Utf8Units {
    using Unit = uchar;
    static char32_t at(const Unit *s, qsizetype i, qsizetype n, qsizetype &length) {
        const uchar lead = s[i];
        length = 1;
        if (lead < 0x80) return lead;
        qsizetype follow;
        char32_t c, least;
        if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3, c = lead & 0x07, least = 0x10000;
        } else {
            return 0xFFFD;
        }
        if (n - i <= follow) return 0xFFFD;
        for (qsizetype k = 1; k <= follow; ++k) {
            const uchar b = s[i + k];
            if ((b & 0xC0) != 0x80) return 0xFFFD;
            c = c << 6 | (b & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
        length = follow + 1;
        return c;
    }
    static char32_t before(const Unit *s, qsizetype i, qsizetype &length) {
        qsizetype j = i - 1;
        while (j > 0 && i - j < 4 && (s[j] & 0xC0) == 0x80) --j;
        const char32_t c = at(s, j, i, length);
        if (j + length == i) return c;
        length = 1;
        return 0xFFFD;
    }
    static qsizetype bomLength(const Unit *s, qsizetype n) {
        return n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF ? 3 : 0;
    }
};

// Characters that end the fast path of the walk outside quotes and comments.
constexpr std::array<bool, 128> makeSpecial() {
    std::array<bool, 128> t{};
    t[u'-'] = t[u'/'] = t[u'\''] = t[u'"'] = t[u'`'] = t[u'#'] = t[u'$'] = t[u'\n'] = t[u'['] = true;
    return t;
}
constexpr std::array<bool, 128> kSpecial = makeSpecial();

// The first index in [i, n) whose code unit is one of a small set, or n. Most of a dump is text
// between such characters, so the search goes a block at a time: eight UTF-16 units with SSE2;
// sixteen or thirty-two bytes through a table of nibbles (any set of up to eight distinct high
// nibbles) where the processor has SSSE3 or AVX2.
template <typename Unit> class UnitSet;

template <> class UnitSet<char16_t> {
public:
    UnitSet(std::initializer_list<char16_t> chars) {
        for (char16_t c : chars) add(c);
    }
    void add(char16_t c) {
        if (m_size < qsizetype(std::size(m_chars))) m_chars[m_size++] = c;
#if defined(__SSE2__)
        m_vec[m_size - 1] = _mm_set1_epi16(short(c));
#endif
    }
    qsizetype find(const char16_t *s, qsizetype i, qsizetype n) const {
#if defined(__SSE2__)
        while (i + 8 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
            __m128i hit = _mm_cmpeq_epi16(v, m_vec[0]);
            for (qsizetype k = 1; k < m_size; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi16(v, m_vec[k]));
            const int mask = _mm_movemask_epi8(hit);
            if (mask) return i + (__builtin_ctz(unsigned(mask)) >> 1);
            i += 8;
        }
#endif
        for (; i < n; ++i)
            for (qsizetype k = 0; k < m_size; ++k)
                if (s[i] == m_chars[k]) return i;
        return n;
    }

private:
    char16_t m_chars[12] = {};
    qsizetype m_size = 0;
#if defined(__SSE2__)
    __m128i m_vec[12];
#endif
};

// What the walk looks for, as bits: the characters that end its fast path (kStops: those of
// kSpecial and the delimiter's first), and the ends of quotes and comments.
enum : unsigned { kStops = 1, kSingle = 2, kDouble = 4, kBacktick = 8, kBackslash = 16, kLineFeed = 32, kStar = 64 };

template <typename Unit> class Scanner;

// UTF-16: a set of units per search.
template <> class Scanner<char16_t> {
public:
    Scanner(const char16_t *s, qsizetype n, char16_t delimiter) : m_s(s), m_n(n) { setDelimiter(delimiter); }
    void setDelimiter(char16_t d) {
        m_stops = UnitSet<char16_t>{u'-', u'/', u'\'', u'"', u'`', u'#', u'$', u'\n', u'['};
        m_stops.add(d);
    }
    qsizetype find(unsigned classes, qsizetype i) const {
        static const UnitSet<char16_t> lineFeed{u'\n'}, star{u'*'}, single{u'\''}, singleEscaped{u'\'', u'\\'}, double_{u'"'},
            doubleEscaped{u'"', u'\\'}, backtick{u'`'};
        switch (classes) {
        case kStops: return m_stops.find(m_s, i, m_n);
        case kLineFeed: return lineFeed.find(m_s, i, m_n);
        case kStar: return star.find(m_s, i, m_n);
        case kSingle: return single.find(m_s, i, m_n);
        case kSingle | kBackslash: return singleEscaped.find(m_s, i, m_n);
        case kDouble: return double_.find(m_s, i, m_n);
        case kDouble | kBackslash: return doubleEscaped.find(m_s, i, m_n);
        default: return backtick.find(m_s, i, m_n);
        }
    }

private:
    const char16_t *m_s;
    qsizetype m_n;
    UnitSet<char16_t> m_stops{};
};

// UTF-8: for 64 bytes at a time, one bit mask per class, made when a search first needs it; a
// search goes from bit to bit and reads each byte once however many stops it holds (an INSERT
// of a dump stops every few bytes). The stops are looked up by nibbles: a byte is one when the
// table entries of its low and its high nibble share a bit.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WF_SPLIT_AVX2 1
__attribute__((target("avx2"))) quint64 equalMaskAvx2(const uchar *p, uchar c) {
    const __m256i want = _mm256_set1_epi8(char(c));
    const __m256i a = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)), want);
    const __m256i b = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32)), want);
    return quint64(quint32(_mm256_movemask_epi8(a))) | quint64(quint32(_mm256_movemask_epi8(b))) << 32;
}
__attribute__((target("avx2"))) quint64 nibbleMaskAvx2(const uchar *p, const uchar *low, const uchar *high) {
    const __m256i lowTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(low)));
    const __m256i highTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(high)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    quint64 out = 0;
    for (int k = 0; k < 64; k += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k));
        const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(lowTable, _mm256_and_si256(v, nibble)),
                                              _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
        out |= quint64(~quint32(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bits, _mm256_setzero_si256())))) << k;
    }
    return out;
}
#endif

template <> class Scanner<uchar> {
public:
    Scanner(const uchar *s, qsizetype n, uchar delimiter) : m_s(s), m_n(n) { setDelimiter(delimiter); }
    void setDelimiter(uchar d) {
        m_delimiter = d;
        std::fill(std::begin(m_stop), std::end(m_stop), false);
        std::fill(std::begin(m_low), std::end(m_low), uchar(0));
        std::fill(std::begin(m_high), std::end(m_high), uchar(0));
        int bits = 0;
        for (uchar c : {uchar('-'), uchar('/'), uchar('\''), uchar('"'), uchar('`'), uchar('#'), uchar('$'), uchar('\n'), uchar('['), d}) {
            m_stop[c] = true;
            // At most five high nibbles, so the bits never run out.
            if (!m_high[c >> 4]) m_high[c >> 4] = uchar(1u << bits++);
            m_low[c & 15] |= m_high[c >> 4];
        }
        m_base = -1;
    }
    // The first index from i on whose byte is in one of `classes` (one or two), or the end.
    qsizetype find(unsigned classes, qsizetype i) {
        while (i < m_n) {
            const qsizetype base = i & ~qsizetype(63);
            if (base != m_base) {
                m_base = base;
                m_made = 0;
            }
            if ((m_made & classes) != classes) make(classes & ~m_made);
            quint64 m = m_masks[__builtin_ctz(classes)];
            if (classes & (classes - 1)) m |= m_masks[__builtin_ctz(classes & (classes - 1))];
            m &= ~quint64(0) << (i - base);
            if (m) return base + __builtin_ctzll(m);
            i = base + 64;
        }
        return m_n;
    }

private:
    static constexpr int kClasses = 7;
    static constexpr uchar kChar[kClasses] = {0, '\'', '"', '`', '\\', '\n', '*'};

    void make(unsigned classes) {
        m_made |= classes;
        const qsizetype have = m_n - m_base;
        const uchar *p = m_s + m_base;
        for (; classes; classes &= classes - 1) {
            const int c = __builtin_ctz(classes);
            quint64 m = 0;
            if (have < 64) {
                for (qsizetype k = 0; k < have; ++k)
                    if (c == 0 ? m_stop[p[k]] : p[k] == kChar[c]) m |= quint64(1) << k;
            } else {
#if defined(WF_SPLIT_AVX2)
                static const bool avx2 = __builtin_cpu_supports("avx2");
                if (avx2) {
                    m_masks[c] = c == 0 ? nibbleMaskAvx2(p, m_low, m_high) : equalMaskAvx2(p, kChar[c]);
                    continue;
                }
#endif
#if defined(__SSE2__)
                for (int k = 0; k < 64; k += 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
                    __m128i hit;
                    if (c == 0) {
                        hit = _mm_setzero_si128();
                        for (uchar x : {uchar('-'), uchar('/'), uchar('\''), uchar('"'), uchar('`'), uchar('#'), uchar('$'), uchar('\n'),
                                        uchar('['), m_delimiter})
                            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(char(x))));
                    } else {
                        hit = _mm_cmpeq_epi8(v, _mm_set1_epi8(char(kChar[c])));
                    }
                    m |= quint64(quint16(_mm_movemask_epi8(hit))) << k;
                }
#else
                for (qsizetype k = 0; k < 64; ++k)
                    if (c == 0 ? m_stop[p[k]] : p[k] == kChar[c]) m |= quint64(1) << k;
#endif
            }
            m_masks[c] = m;
        }
    }
    const uchar *m_s;
    qsizetype m_n;
    uchar m_delimiter = ';';
    bool m_stop[256] = {};
    alignas(16) uchar m_low[16] = {};
    alignas(16) uchar m_high[16] = {};
    qsizetype m_base = -1;
    unsigned m_made = 0;
    quint64 m_masks[kClasses] = {};
};

// The bits of one 64-byte window that decide whether a statement under way can be passed over
// in one step: where its quotes, backslashes and terminators are, and the characters that may
// begin something else outside a quote.
struct WindowBits {
    quint64 quote = 0;     // '
    quint64 backslash = 0;
    quint64 delimiter = 0; // the one-character terminator
    quint64 other = 0;     // " ` - / and what the rules make special: # $ [
};

// Sixty-four UTF-16 units as bytes for the window's bit masks: ASCII as it is, anything else as
// a byte no mask looks for (0xFF, or 0 for units from 0x8000 on, which the terminator never is).
#if defined(WF_SPLIT_AVX2)
__attribute__((target("avx2"))) void narrowAvx2(const char16_t *p, uchar *out) {
    for (int k = 0; k < 64; k += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k + 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + k), _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8));
    }
}
#endif
void narrow64(const char16_t *p, uchar *out) {
#if defined(WF_SPLIT_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return narrowAvx2(p, out);
#endif
    for (int k = 0; k < 64; ++k) out[k] = p[k] < 0x80 ? uchar(p[k]) : uchar(0xFF);
}

quint64 equalBits(const char16_t *p, uchar c) {
    quint64 m = 0;
    for (int k = 0; k < 64; ++k)
        if (p[k] == c) m |= quint64(1) << k;
    return m;
}

// The bits of the bytes equal to c.
quint64 equalBits(const uchar *p, uchar c) {
#if defined(WF_SPLIT_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return equalMaskAvx2(p, c);
#endif
    quint64 m = 0;
    for (int k = 0; k < 64; ++k)
        if (p[k] == c) m |= quint64(1) << k;
    return m;
}

#if defined(WF_SPLIT_AVX2)
__attribute__((target("avx2"))) void windowBitsAvx2(const uchar *p, uchar delimiter, const uchar *otherLow, const uchar *otherHigh,
                                                    WindowBits &w) {
    const __m256i lowTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(otherLow)));
    const __m256i highTable = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(otherHigh)));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i quote = _mm256_set1_epi8('\''), backslash = _mm256_set1_epi8('\\'), terminator = _mm256_set1_epi8(char(delimiter));
    w = WindowBits();
    for (int k = 0; k < 64; k += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + k));
#define bits(m) (quint64(quint32(_mm256_movemask_epi8(m))) << k)
        w.quote |= bits(_mm256_cmpeq_epi8(v, quote));
        w.backslash |= bits(_mm256_cmpeq_epi8(v, backslash));
        w.delimiter |= bits(_mm256_cmpeq_epi8(v, terminator));
        const __m256i classes = _mm256_and_si256(_mm256_shuffle_epi8(lowTable, _mm256_and_si256(v, nibble)),
                                                 _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)));
        w.other |= ~bits(_mm256_cmpeq_epi8(classes, _mm256_setzero_si256())) & (quint64(0xFFFFFFFF) << k);
#undef bits
    }
}
#endif

// Passes over the rest of a statement under way, 64 bytes at a time, while it holds only
// quoted texts of '…' (with their escapes), other characters that need no look and its
// terminator: the quotes are paired by a running parity of the unescaped quote bits. It stops
// at the first terminator outside a quote, or, where a window holds anything else outside a
// quote (a comment, another kind of quote), at the last place the walk knows it is outside a
// quote, from where the walk looks at every stop itself. One-character terminators only.
std::atomic<bool> g_quotePasses{true};

template <typename Unit> class QuoteRunner {
public:
    QuoteRunner(const Unit *s, qsizetype n, const Rules &r) : m_s(s), m_n(n), m_rules(r), m_allowed(g_quotePasses.load()) {
        setDelimiter(';');
    }

    void setDelimiter(char32_t d) {
        m_delimiter = uchar(d);
        m_on = m_allowed && d > 0 && d < 0x80 && !kSpecial[d] && d != '\\' && d != '*' && d != '\'';
        std::fill(std::begin(m_otherLow), std::end(m_otherLow), uchar(0));
        std::fill(std::begin(m_otherHigh), std::end(m_otherHigh), uchar(0));
        int bits = 0;
        auto add = [&](uchar c) {
            if (!m_otherHigh[c >> 4]) m_otherHigh[c >> 4] = uchar(1u << bits++);
            m_otherLow[c & 15] |= m_otherHigh[c >> 4];
        };
        for (uchar c : {uchar('"'), uchar('`'), uchar('-'), uchar('/')}) add(c);
        if (m_rules.hashComments) add('#');
        if (m_rules.dollarQuotes) add('$');
        if (m_rules.bracketQuotes) add('[');
        m_slowUntil = 0;
    }
    void setOff() { m_on = false; }

    // From i, outside any quote with SQL seen: where the walk goes on, outside a quote.
    qsizetype run(qsizetype i) {
        if (!m_on || i < m_slowUntil) return i;
        bool inside = false;      // a quote is open at the window's start
        quint64 escapedCarry = 0; // the window's first byte is escaped
        // The byte before the window is E or e: also the one before i, which a window that
        // starts at i does not see (an E'…' whose quote opens the window).
        bool eBefore = i > 0 && (m_s[i - 1] == Unit('E') || m_s[i - 1] == Unit('e'));
        qsizetype openAt = -1;    // the quote that is open
        qsizetype resume = i;     // the last place known to be outside a quote
        while (m_n - (i & ~qsizetype(63)) >= 64) {
            const qsizetype base = i & ~qsizetype(63);
            const Unit *p = m_s + base;
            WindowBits w;
            bits(p, w);
            const quint64 from = ~quint64(0) << (i - base);
            quint64 quotes = w.quote & from;
            if (m_rules.backslashEscapes) quotes &= ~escaped(w.backslash & from, escapedCarry);
            quint64 in = prefixXor(quotes);
            if (inside) in = ~in;
            in &= from;
            const quint64 openings = quotes & in;
            const quint64 stops = w.delimiter & ~in & from;
            const quint64 before = stops ? (stops & -stops) - 1 : ~quint64(0);
            const quint64 outside = ~in & from & before;
            // An escape outside a quote escapes nothing; a lone "-" or "/" begins no comment.
            bool bad = m_rules.backslashEscapes && (w.backslash & outside);
            if (!bad && (w.other & outside)) {
                const quint64 dash = equalBits(p, '-'), slash = equalBits(p, '/'), star = equalBits(p, '*');
                const quint64 pairs = (dash & (dash >> 1 | quint64(1) << 63)) | (slash & (star >> 1 | quint64(1) << 63));
                bad = ((w.other & ~dash & ~slash) | pairs) & outside;
            }
            // An escape string (E'…') of PostgreSQL.
            quint64 letterE = 0;
            if (!bad && m_rules.escapeStringsOnly) {
                letterE = equalBits(p, 'E') | equalBits(p, 'e');
                bad = openings & (letterE << 1 | quint64(eBefore)) & before;
            }
            if (bad) {
                m_slowUntil = base + 64;
                return resume;
            }
            if (stops) return base + __builtin_ctzll(stops);
            if (openings && (in >> 63)) openAt = base + 63 - __builtin_clzll(openings);
            inside = in >> 63;
            eBefore = letterE >> 63;
            i = base + 64;
            resume = inside ? openAt : i;
        }
        return resume;
    }

private:
    void bits(const char16_t *p, WindowBits &w) const {
        uchar bytes[64];
        narrow64(p, bytes);
        bits(bytes, w);
    }
    void bits(const uchar *p, WindowBits &w) const {
#if defined(WF_SPLIT_AVX2)
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2) return windowBitsAvx2(p, m_delimiter, m_otherLow, m_otherHigh, w);
#endif
        w = WindowBits();
        for (int k = 0; k < 64; ++k) {
            const uchar c = p[k];
            const quint64 bit = quint64(1) << k;
            if (c == '\'') w.quote |= bit;
            if (c == '\\') w.backslash |= bit;
            if (c == m_delimiter) w.delimiter |= bit;
            if (m_otherLow[c & 15] & m_otherHigh[c >> 4]) w.other |= bit;
        }
    }
    static quint64 prefixXor(quint64 x) {
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        return x;
    }
    // The bytes that follow an odd run of backslashes; `carry` says the window's first byte
    // is one, and is set for the next window.
    static quint64 escaped(quint64 backslash, quint64 &carry) {
        constexpr quint64 even = 0x5555555555555555ULL;
        backslash &= ~carry;
        const quint64 followsEscape = backslash << 1 | carry;
        const quint64 oddStarts = backslash & ~even & ~followsEscape;
        quint64 evenSequences;
        carry = __builtin_add_overflow(oddStarts, backslash, &evenSequences) ? 1 : 0;
        const quint64 invert = evenSequences << 1;
        return (even ^ invert) & followsEscape;
    }

    const Unit *m_s;
    qsizetype m_n;
    Rules m_rules;
    bool m_allowed;
    uchar m_delimiter = ';';
    bool m_on = true;
    qsizetype m_slowUntil = 0;
    alignas(16) uchar m_otherLow[16] = {};
    alignas(16) uchar m_otherHigh[16] = {};
};

// Where a walk found a statement (or a meta-command line): [begin, end) of its text.
struct Span {
    qsizetype begin;
    qsizetype end;
    bool customDelimiter; // ended at a terminator that a DELIMITER line set
};

template <typename Unit> using Delimiter = std::vector<Unit>;

template <typename Unit> Delimiter<Unit> semicolon() {
    return Delimiter<Unit>{Unit(';')};
}

// The text at s is the lower-case ASCII word w, in any case. The words asked for hold no letter
// that a character outside ASCII folds to (the long s, the Kelvin sign), so this is the Unicode
// comparison too.
template <typename Unit> bool equalsNoCase(const Unit *s, QLatin1String w) {
    for (qsizetype k = 0; k < w.size(); ++k) {
        const char32_t c = s[k];
        if ((c >= U'A' && c <= U'Z' ? c + 32 : c) != char32_t(w.at(k).unicode())) return false;
    }
    return true;
}

// One pass over the text. Statements are slices of the input between terminators, so nothing
// is copied: the walk answers where each one lies.
template <typename Enc> class Splitter {
public:
    using Unit = typename Enc::Unit;

    // `atStart`: the text begins the script (byte-order mark, DELIMITER on the first line).
    // `complete`: nothing follows the text. Without it the walk stops where it cannot yet
    // tell how the text goes on, and consumed() tells where the unfinished statement begins.
    // `atLineStart`: the text begins a line (after COPY data), so line commands count there.
    Splitter(const Unit *text, qsizetype size, Rules rules, bool atStart = true, bool complete = true,
             const Delimiter<Unit> &delimiter = semicolon<Unit>(), bool atLineStart = false)
        : m_s(text), m_n(size), m_r(rules), m_atStart(atStart), m_atLineStart(atLineStart), m_complete(complete),
          m_delim(delimiter), m_delim0(delimiter[0]), m_scan(text, size, m_delim0), m_quotes(text, size, m_r) {
        followDelimiter();
    }

    qsizetype consumed() const { return m_start; }
    // The walk stopped after a COPY ... FROM stdin statement: its data lines follow.
    bool copyFollows() const { return m_copyFollows; }
    // Whether the walk got past the byte-order mark and the first line's DELIMITER check.
    bool passedStart() const { return m_start > m_bom || (m_complete && m_n > 0); }
    const Delimiter<Unit> &delimiter() const { return m_delim; }
    const QList<Span> &spans() const { return m_out; }
    // Counts the statements instead of listing them (count()).
    void countOnly() { m_countOnly = true; }
    qsizetype count() const { return m_count; }

    void run() {
        qsizetype i = 0;
        if (m_r.lineCommands() && (m_atStart || m_atLineStart)) {
            if (m_atStart) i = m_start = m_bom = Enc::bomLength(m_s, m_n);
            i = lineCommandAt(i);
        }
        while (i < m_n && !m_stalled) {
            // Once the statement has SQL, ordinary characters need no look of their own.
            if (m_sawSql) {
                i = m_quotes.run(i);
                i = m_scan.find(kStops, i);
                if (i >= m_n) break;
            }
            const char32_t c = m_s[i];
            if (c == m_delim0 && matchesDelimiter(i)) {
                if (m_r.triggerBodies && insideTriggerBody(i)) {
                    ++i;
                    continue;
                }
                if (m_r.psqlLines && isCopyFromStdin(i)) {
                    // The data starts on the next line; the stream reads it.
                    const qsizetype e = lineEnd(i + m_delim.size());
                    if (e == m_n && !m_complete) {
                        m_stalled = true;
                        break;
                    }
                    emitStatement(i);
                    m_start = e < m_n ? e + 1 : m_n;
                    m_copyFollows = true;
                    break;
                }
                emitStatement(i);
                i += m_delim.size();
                m_start = i;
                continue;
            }
            if (c >= 0x80 || !kSpecial[c]) {
                if (m_sawSql) {
                    ++i;
                } else {
                    qsizetype length = 1;
                    if (!isWhite(c < 0x80 ? c : Enc::at(m_s, i, m_n, length))) m_sawSql = true;
                    i += length;
                }
                continue;
            }
            const char32_t d = i + 1 < m_n ? m_s[i + 1] : 0;
            switch (c) {
            case U'-':
                if (d == U'-') {
                    i = lineEnd(i + 2);
                    continue;
                }
                break;
            case U'#':
                if (m_r.hashComments) {
                    i = lineEnd(i + 1);
                    continue;
                }
                break;
            case U'/':
                if (d == U'*') {
                    if (m_r.executableComments && isExecutableComment(i)) m_sawSql = true;
                    i = blockEnd(i + 2);
                    continue;
                }
                break;
            case U'\'':
            case U'"':
            case U'`':
                m_sawSql = true;
                i = quotedEnd(i, Unit(c));
                continue;
            case U'[':
                if (m_r.bracketQuotes) {
                    m_sawSql = true;
                    i = bracketEnd(i);
                    continue;
                }
                break;
            case U'$':
                if (m_r.dollarQuotes && (i == 0 || !continuesIdentifier(charBefore(i)))) {
                    const qsizetype tag = dollarTagLength(i);
                    if (tag > 0) {
                        m_sawSql = true;
                        i = dollarEnd(i, tag);
                        continue;
                    }
                }
                break;
            case U'\n':
                if (m_r.lineCommands() && !m_sawSql) {
                    i = lineCommandAt(i + 1);
                    continue;
                }
                ++i;
                continue;
            default: break;
            }
            m_sawSql = true;
            ++i;
        }
        if (m_complete && !m_copyFollows) {
            emitStatement(m_n);
            m_start = m_n;
        }
    }

private:
    char32_t charAt(qsizetype i, qsizetype &length) const {
        length = 1;
        return m_s[i] < 0x80 ? char32_t(m_s[i]) : Enc::at(m_s, i, m_n, length);
    }
    char32_t charBefore(qsizetype i) const {
        qsizetype length;
        return Enc::before(m_s, i, length);
    }
    // Past the white space that starts at j, up to `until`.
    qsizetype skipWhite(qsizetype j, qsizetype until) const {
        while (j < until) {
            qsizetype length;
            if (!isWhite(charAt(j, length))) break;
            j += length;
        }
        return j;
    }
    // Back over the white space that ends at e, down to `from`.
    qsizetype trimEnd(qsizetype from, qsizetype e) const {
        while (e > from) {
            qsizetype length;
            if (!isWhite(Enc::before(m_s, e, length))) break;
            e -= length;
        }
        return e;
    }

    // Where the SQL of the statement under way begins, after white space and comments.
    qsizetype firstSql(qsizetype until) const {
        qsizetype j = m_start;
        for (;;) {
            j = skipWhite(j, until);
            if (j + 1 < until && m_s[j] == u'-' && m_s[j + 1] == u'-')
                j = lineEnd(j + 2);
            else if (j + 1 < until && m_s[j] == u'/' && m_s[j + 1] == u'*')
                j = blockEnd(j + 2);
            else
                return j;
        }
    }

    // Reads the keyword `w` at k (after white space) up to `until`; moves k past it.
    bool word(qsizetype &k, QLatin1String w, qsizetype until) const {
        k = skipWhite(k, until);
        if (k + w.size() > until) return false;
        if (!equalsNoCase(m_s + k, w)) return false;
        if (k + w.size() < until && isAsciiIdent(m_s[k + w.size()])) return false;
        k += w.size();
        return true;
    }

    // COPY ... FROM stdin: psql sends the lines after it as the statement's data.
    bool isCopyFromStdin(qsizetype terminator) const {
        qsizetype k = firstSql(terminator);
        if (!word(k, QLatin1String("copy"), terminator)) return false;
        static const QRegularExpression re(QStringLiteral("\\bfrom\\s+stdin\\b"), QRegularExpression::CaseInsensitiveOption);
        QString rest;
        if constexpr (std::is_same_v<Unit, char16_t>)
            rest = QString(reinterpret_cast<const QChar *>(m_s + k), terminator - k);
        else
            rest = QString::fromUtf8(reinterpret_cast<const char *>(m_s + k), terminator - k);
        return re.match(rest).hasMatch();
    }

    // A CREATE TRIGGER statement ends only at "END;": its body holds statements of its own.
    bool insideTriggerBody(qsizetype terminator) {
        if (m_trigger < 0) {
            const qsizetype j = firstSql(terminator);
            // Comments between the words count as white space, as SQLite reads them.
            auto word = [&](qsizetype &k, QLatin1String w) {
                qsizetype at = k;
                for (;;) {
                    at = skipWhite(at, terminator);
                    if (at + 1 < terminator && m_s[at] == u'-' && m_s[at + 1] == u'-')
                        at = lineEnd(at + 2);
                    else if (at + 1 < terminator && m_s[at] == u'/' && m_s[at + 1] == u'*')
                        at = blockEnd(at + 2);
                    else
                        break;
                }
                if (!this->word(at, w, terminator)) return false;
                k = at;
                return true;
            };
            qsizetype k = j;
            bool trigger = word(k, QLatin1String("create"));
            if (trigger) {
                if (!word(k, QLatin1String("temporary"))) (void)word(k, QLatin1String("temp"));
                trigger = word(k, QLatin1String("trigger"));
            }
            m_trigger = trigger ? 1 : 0;
        }
        if (m_trigger == 0) return false;
        const qsizetype e = trimEnd(m_start, terminator);
        if (e - m_start < 3) return true;
        const bool end = equalsNoCase(m_s + e - 3, QLatin1String("end")) && (e - 3 == m_start || !isAsciiIdent(m_s[e - 4]));
        if (!end) return true;
        // SQLite's grammar pairs CASE with END: only an END past them all ends the body.
        countCaseWords(terminator);
        return m_ends <= m_cases;
    }

    // The CASE and END words of the trigger under way, outside quotes and comments, read on up
    // to `to` from where the last look stopped (a terminator: outside any quote).
    void countCaseWords(qsizetype to) {
        qsizetype i = m_caseScan < m_start ? m_start : m_caseScan;
        const auto ident = [](char32_t c) { return c >= 0x80 || isAsciiIdent(c); };
        while (i < to) {
            const char32_t c = m_s[i];
            const char32_t d = i + 1 < to ? char32_t(m_s[i + 1]) : 0;
            if (c == u'\'' || c == u'"' || c == u'`') {
                i = quotedEnd(i, Unit(c));
            } else if (c == u'[') {
                i = bracketEnd(i);
            } else if (c == u'-' && d == u'-') {
                i = lineEnd(i + 2);
            } else if (c == u'/' && d == u'*') {
                i = blockEnd(i + 2);
            } else if (ident(c)) {
                qsizetype e = i + 1;
                while (e < to && ident(m_s[e])) ++e;
                if (e - i == 4 && equalsNoCase(m_s + i, QLatin1String("case"))) ++m_cases;
                if (e - i == 3 && equalsNoCase(m_s + i, QLatin1String("end"))) ++m_ends;
                i = e;
            } else {
                ++i;
            }
        }
        m_caseScan = qMax(i, to);
    }

    void emitStatement(qsizetype end) {
        m_trigger = -1;
        m_caseScan = -1;
        m_cases = m_ends = 0;
        if (m_sawSql) {
            const qsizetype b = skipWhite(m_start, end);
            const qsizetype e = trimEnd(b, end);
            if (b < e) {
                if (m_countOnly)
                    ++m_count;
                else
                    m_out.append({b, e, m_delim.size() != 1 || m_delim0 != ';'});
            }
        }
        m_sawSql = false;
    }

    bool matchesDelimiter(qsizetype i) const {
        const qsizetype len = m_delim.size();
        if (len == 1) return true;
        if (i + len > m_n) return false;
        for (qsizetype k = 1; k < len; ++k)
            if (m_s[i + k] != m_delim[k]) return false;
        return true;
    }

    // Index of the line feed that ends a line comment (the walk handles it), or the end.
    qsizetype lineEnd(qsizetype from) const { return m_scan.find(kLineFeed, from); }

    qsizetype blockEnd(qsizetype from) const {
        for (qsizetype j = m_scan.find(kStar, from); j + 1 < m_n; j = m_scan.find(kStar, j + 1))
            if (m_s[j + 1] == u'/') return j + 2;
        return m_n;
    }

    bool isExecutableComment(qsizetype i) const {
        if (i + 2 < m_n && m_s[i + 2] == u'!') return true;
        return i + 3 < m_n && m_s[i + 2] == u'M' && m_s[i + 3] == u'!';
    }

    qsizetype quotedEnd(qsizetype i, Unit q) const {
        bool backslash = false;
        if (q != u'`') {
            if (m_r.backslashEscapes)
                backslash = true;
            else if (m_r.escapeStringsOnly && q == u'\'' && i > 0 && (m_s[i - 1] == u'E' || m_s[i - 1] == u'e'))
                backslash = i < 2 || !continuesIdentifier(charBefore(i - 1));
        }
        const unsigned ends = unsigned(q == u'`' ? kBacktick : q == u'\'' ? kSingle : kDouble) | (backslash ? unsigned(kBackslash) : 0u);
        qsizetype j = i + 1;
        while (j < m_n) {
            j = m_scan.find(ends, j);
            if (j >= m_n) break;
            const Unit ch = m_s[j];
            if (ch == u'\\' && backslash) {
                j += 2;
            } else if (ch == q) {
                if (j + 1 < m_n && m_s[j + 1] == q)
                    j += 2;
                else
                    return j + 1;
            } else {
                ++j;
            }
        }
        return m_n;
    }

    // Past the "]" that closes the bracket-quoted name at i ("]]" stands for one "]").
    qsizetype bracketEnd(qsizetype i) const {
        for (qsizetype j = i + 1; j < m_n; ++j) {
            if (m_s[j] != u']') continue;
            if (j + 1 < m_n && m_s[j + 1] == u']') {
                ++j;
                continue;
            }
            return j + 1;
        }
        return m_n;
    }

    // Length of the opening "$$" or "$tag$" at i, 0 when there is none.
    qsizetype dollarTagLength(qsizetype i) const {
        qsizetype j = i + 1;
        if (j < m_n && m_s[j] == u'$') return 2;
        qsizetype length;
        if (j >= m_n || !startsDollarTag(charAt(j, length))) return 0;
        j += length;
        while (j < m_n && continuesDollarTag(charAt(j, length))) j += length;
        return j < m_n && m_s[j] == u'$' ? j - i + 1 : 0;
    }

    qsizetype dollarEnd(qsizetype i, qsizetype tag) const {
        const Unit *open = m_s + i;
        for (qsizetype j = i + tag; j + tag <= m_n; ++j) {
            if (m_s[j] != u'$') continue;
            qsizetype k = 1;
            while (k < tag && m_s[j + k] == open[k]) ++k;
            if (k == tag) return j + tag;
        }
        return m_n;
    }

    qsizetype lineCommandAt(qsizetype lineStart) {
        if (m_r.psqlLines) return metaCommandAt(lineStart);
        return delimiterCommandAt(lineStart);
    }

    // At the start of a line with no SQL pending: a line that begins with a backslash is a psql
    // meta-command, a statement of its own that ends with the line.
    qsizetype metaCommandAt(qsizetype lineStart) {
        qsizetype j = lineStart;
        while (j < m_n && (m_s[j] == u' ' || m_s[j] == u'\t')) ++j;
        if (j == m_n && !m_complete) {
            m_stalled = true;
            return m_n;
        }
        if (j == m_n || m_s[j] != u'\\') return lineStart;
        // A meta-command: all of its line is needed.
        const qsizetype end = lineEnd(j);
        if (!m_complete && end == m_n) {
            m_stalled = true;
            return m_n;
        }
        const qsizetype e = trimEnd(j, end);
        if (m_countOnly)
            ++m_count;
        else
            m_out.append({j, e, false});
        m_start = end;
        m_sawSql = false;
        m_trigger = -1;
        m_caseScan = -1;
        m_cases = m_ends = 0;
        return end;
    }

    // At the start of a line with no SQL pending: a "DELIMITER x" line sets the terminator and
    // is skipped up to its line feed. Returns where the walk goes on.
    qsizetype delimiterCommandAt(qsizetype lineStart) {
        static const QLatin1String word("delimiter");
        qsizetype j = lineStart;
        while (j < m_n && (m_s[j] == u' ' || m_s[j] == u'\t')) ++j;
        if (!m_complete) {
            // A line that can still become "DELIMITER x" is decided once all of it is here.
            qsizetype k = 0;
            while (k < word.size() && j + k < m_n && (m_s[j + k] | 0x20) == Unit(word.at(k).unicode())) ++k;
            const bool never = (k < word.size() && j + k < m_n) ||
                               (k == word.size() && j + k < m_n && m_s[j + k] != u' ' && m_s[j + k] != u'\t');
            if (!never && lineEnd(j) == m_n) {
                m_stalled = true;
                return m_n;
            }
        }
        if (j + word.size() >= m_n) return lineStart;
        if (!equalsNoCase(m_s + j, word)) return lineStart;
        j += word.size();
        if (m_s[j] != u' ' && m_s[j] != u'\t') return lineStart;
        while (j < m_n && (m_s[j] == u' ' || m_s[j] == u'\t')) ++j;
        qsizetype b = j, e = j;
        if (j < m_n && (m_s[j] == u'\'' || m_s[j] == u'"' || m_s[j] == u'`')) {
            const Unit q = m_s[j];
            b = e = j + 1;
            while (e < m_n && m_s[e] != q && m_s[e] != u'\n') ++e;
        } else {
            while (e < m_n) {
                qsizetype length;
                if (isWhite(charAt(e, length))) break;
                e += length;
            }
        }
        if (e == b) return lineStart;
        m_delim = Delimiter<Unit>(m_s + b, m_s + e);
        m_delim0 = m_delim[0];
        m_scan.setDelimiter(m_delim0);
        followDelimiter();
        const qsizetype end = lineEnd(e);
        m_start = end;
        m_sawSql = false;
        return end;
    }

    const Unit *m_s;
    qsizetype m_n;
    Rules m_r;
    bool m_atStart;
    bool m_atLineStart;
    bool m_complete;
    bool m_stalled = false;
    qsizetype m_bom = 0;
    int m_trigger = -1; // whether the statement under way is a CREATE TRIGGER; -1 not known yet
    qsizetype m_caseScan = -1; // how far countCaseWords read the trigger under way
    qsizetype m_cases = 0, m_ends = 0;
    bool m_copyFollows = false;
    Delimiter<Unit> m_delim;
    Unit m_delim0;
    qsizetype m_start = 0;
    bool m_sawSql = false;
    // Where the fast walk stops: the characters the switch of run() handles, and the delimiter's
    // first; and the ends of quotes and comments. Searching only moves its window.
    mutable Scanner<Unit> m_scan;
    QuoteRunner<Unit> m_quotes;
    void followDelimiter() {
        if (m_delim.size() == 1)
            m_quotes.setDelimiter(m_delim0);
        else
            m_quotes.setOff();
    }
    QList<Span> m_out;
    bool m_countOnly = false;
    qsizetype m_count = 0;
};

// The clause keywords that begin a line in format(), single words and pairs alike.
const QSet<QString> &clauseKeywords() {
    static const QSet<QString> k = {
        "SELECT",       "FROM",        "WHERE",      "JOIN",        "LEFT JOIN", "RIGHT JOIN", "INNER JOIN", "OUTER JOIN",
        "FULL JOIN",    "CROSS JOIN",  "GROUP BY",   "ORDER BY",    "HAVING",    "LIMIT",      "OFFSET",     "UNION",
        "UNION ALL",    "INTERSECT",   "EXCEPT",     "INSERT INTO", "VALUES",    "UPDATE",     "SET",        "DELETE FROM",
        "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "ON",          "AND",       "OR",
    };
    return k;
}

const QSet<QString> &upperKeywords() {
    static const QSet<QString> k = {
        "select",  "from",       "where",      "and",      "or",     "not",    "in",       "is",       "null",    "insert",
        "into",    "values",     "update",     "set",      "delete", "create", "table",    "database", "schema",  "drop",
        "alter",   "add",        "join",       "left",     "right",  "inner",  "outer",    "full",     "cross",   "on",
        "order",   "by",         "group",      "having",   "limit",  "offset", "distinct", "as",       "count",   "sum",
        "avg",     "max",        "min",        "coalesce", "ifnull", "nullif", "case",     "when",     "then",    "else",
        "end",     "like",       "between",    "exists",   "union",  "all",    "index",    "unique",   "primary", "key",
        "foreign", "references", "constraint", "default",
    };
    return k;
}

QString collapseBlanksAndLineFeeds(const QString &t) {
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u' ' || c == u'\t') {
            out.append(u' ');
            while (i + 1 < t.size() && (t[i + 1] == u' ' || t[i + 1] == u'\t')) ++i;
        } else if (c == u'\n') {
            out.append(c);
            while (i + 1 < t.size() && t[i + 1] == u'\n') ++i;
        } else {
            out.append(c);
        }
    }
    return out;
}

QStringList statementsOf(const QString &text, const QList<Span> &spans) {
    QStringList out;
    out.reserve(spans.size());
    for (const Span &s : spans) out.append(text.mid(s.begin, s.end - s.begin));
    return out;
}

const uchar *bytesOf(QByteArrayView text) { return reinterpret_cast<const uchar *>(text.data()); }

} // namespace

QStringList SqlFormatterService::splitStatements(const QString &sql, SqlDialect dialect) {
    Splitter<Utf16Units> splitter(reinterpret_cast<const char16_t *>(sql.constData()), sql.size(), rulesFor(dialect, false));
    splitter.run();
    return statementsOf(sql, splitter.spans());
}

QList<QByteArrayView> SqlFormatterService::splitStatementsUtf8(QByteArrayView sql, SqlDialect dialect) {
    Splitter<Utf8Units> splitter(bytesOf(sql), sql.size(), rulesFor(dialect, false));
    splitter.run();
    QList<QByteArrayView> out;
    out.reserve(splitter.spans().size());
    for (const Span &s : splitter.spans()) out.append(sql.sliced(s.begin, s.end - s.begin));
    return out;
}

void SqlFormatterService::setQuotePassesForTesting(bool on) { g_quotePasses = on; }

QStringList SqlFormatterService::splitScript(const QString &sql, SqlDialect dialect) {
    SqlScriptStream stream(dialect);
    return stream.finish(sql);
}

namespace {

// A script stream over one encoding. A feed is walked where it lies when nothing unfinished is
// pending, else joined to what is; the part the walk could not finish is copied aside for the
// next feed. Pieces point into the text walked, which stays as it is until the next call.
template <typename Enc> struct StreamCore {
    using Unit = typename Enc::Unit;
    using Buffer = std::conditional_t<std::is_same_v<Unit, char16_t>, QString, QByteArray>;

    struct Piece {
        qsizetype begin; // in text
        qsizetype end;
        bool copyRow;
        bool customDelimiter;
    };

    Rules rules;
    Buffer pending;           // the unfinished statement and what follows it
    const Unit *text = nullptr; // the text of the last walk: pending's, or a feed's own
    qsizetype size = 0;
    qsizetype base = 0;       // where the unanswered part of text begins
    bool inPending = false;   // text is pending's; its answered part goes at the next feed
    Delimiter<Unit> delimiter = semicolon<Unit>();
    bool atStart = true;
    bool copy = false;      // in the data lines of a COPY ... FROM stdin
    bool lineStart = false; // the pending text begins a line (the end of COPY data)

    const Unit *pendingUnits() const { return reinterpret_cast<const Unit *>(pending.constData()); }

    void dropAnswered() {
        if (inPending && base > 0) pending.remove(0, base);
        inPending = false;
        base = 0;
    }

    void feed(const Unit *units, qsizetype n) {
        dropAnswered();
        if (pending.isEmpty()) {
            text = units;
            size = n;
        } else {
            pending.append(reinterpret_cast<const typename Buffer::value_type *>(units), n);
            text = pendingUnits();
            size = pending.size();
            inPending = true;
        }
    }

    void walkPending() {
        dropAnswered();
        text = pendingUnits();
        size = pending.size();
        inPending = true;
    }

    // After a walk of a feed's own text: what it left is kept for the next one.
    void keepRest() {
        if (inPending) return;
        pending = Buffer(reinterpret_cast<const typename Buffer::value_type *>(text + base), size - base);
        text = pendingUnits();
        size = pending.size();
        base = 0;
        inPending = true;
    }

    // The pieces the text so far completes (all of them when `complete`), or only their count.
    void drain(bool complete, QList<Piece> *out, qsizetype *count) {
        for (;;) {
            if (copy) {
                const Unit *s = text;
                const qsizetype n = size;
                qsizetype pos = base;
                for (;;) {
                    const Unit *hit = std::find(s + pos, s + n, Unit('\n'));
                    const qsizetype nl = hit == s + n ? -1 : hit - s;
                    if (nl < 0 && !complete) break;
                    qsizetype end = nl < 0 ? n : nl;
                    const qsizetype begin = pos;
                    pos = nl < 0 ? n : nl + 1;
                    if (end > begin && s[end - 1] == Unit('\r')) --end;
                    if (end - begin == 2 && s[begin] == Unit('\\') && s[begin + 1] == Unit('.')) {
                        copy = false;
                        lineStart = true;
                        break;
                    }
                    if (nl < 0 && end == begin) {
                        copy = false;
                        break;
                    }
                    if (count)
                        ++*count;
                    else
                        out->append({begin, end, true, false});
                    if (nl < 0) {
                        copy = false;
                        break;
                    }
                }
                base = pos;
                if (copy) return;
            }
            Splitter<Enc> splitter(text + base, size - base, rules, atStart, complete, delimiter, lineStart);
            if (count) splitter.countOnly();
            splitter.run();
            if (count) *count += splitter.count();
            for (const Span &span : splitter.spans())
                out->append({base + span.begin, base + span.end, false, span.customDelimiter});
            delimiter = splitter.delimiter();
            // The start of the script is behind us once a statement or a DELIMITER line was read;
            // until then the byte-order mark stays, so the next walk starts the script again.
            if (splitter.passedStart()) {
                atStart = false;
                lineStart = false;
                base += splitter.consumed();
            }
            if (!splitter.copyFollows()) break;
            copy = true;
        }
        if (complete) {
            base = size;
        } else if (std::is_same_v<Unit, uchar> && !atStart && !copy) {
            dropWhiteRest();
        }
    }

    // What is left of a walk that read no SQL after its last statement is white space only; it
    // goes, so the next feed is walked where it lies instead of being joined to it (the import
    // reads pieces that end after a line feed). All it can still tell is whether the next text
    // begins a line (blanks after a line feed).
    void dropWhiteRest() {
        qsizetype lineFeed = -1;
        for (qsizetype k = base; k < size; ++k) {
            const Unit c = text[k];
            if (c == Unit('\n'))
                lineFeed = k;
            else if (c != Unit(' ') && (c < Unit('\t') || c > Unit('\r')))
                return;
        }
        // Blanks after the last line feed keep a line's start; any other white (a form feed)
        // ends it, also when the line feed came in an earlier piece.
        if (lineFeed >= 0) lineStart = true;
        for (qsizetype k = lineFeed >= 0 ? lineFeed + 1 : base; k < size; ++k)
            if (text[k] != Unit(' ') && text[k] != Unit('\t')) lineStart = false;
        base = size;
    }

    QList<Piece> feedPieces(const Unit *units, qsizetype n) {
        feed(units, n);
        QList<Piece> out;
        drain(false, &out, nullptr);
        return out;
    }
    QList<Piece> finishPieces() {
        walkPending();
        QList<Piece> out;
        drain(true, &out, nullptr);
        return out;
    }
    qsizetype feedCount(const Unit *units, qsizetype n) {
        feed(units, n);
        qsizetype count = 0;
        drain(false, nullptr, &count);
        keepRest();
        return count;
    }
    qsizetype finishCount() {
        walkPending();
        qsizetype count = 0;
        drain(true, nullptr, &count);
        return count;
    }
    qsizetype unanswered() const { return inPending ? pending.size() - base : pending.size(); }
};

} // namespace

struct SqlScriptStream::State {
    StreamCore<Utf16Units> text;
    StreamCore<Utf8Units> utf8;
};

SqlScriptStream::SqlScriptStream(SqlDialect dialect) : d(std::make_unique<State>()) {
    d->text.rules = d->utf8.rules = rulesFor(dialect, true);
}

SqlScriptStream::~SqlScriptStream() = default;

namespace {
// The pieces as texts or views; then what the walk left goes aside.
template <typename Core> QList<SqlScriptPiece> textPieces(Core &core, const QList<typename Core::Piece> &pieces) {
    QList<SqlScriptPiece> out;
    out.reserve(pieces.size());
    for (const auto &p : pieces)
        out.append({QString(reinterpret_cast<const QChar *>(core.text + p.begin), p.end - p.begin), p.copyRow, p.customDelimiter});
    core.keepRest();
    return out;
}

template <typename Core> QList<SqlScriptView> utf8Views(Core &core, const QList<typename Core::Piece> &pieces) {
    QList<SqlScriptView> out;
    out.reserve(pieces.size());
    for (const auto &p : pieces)
        out.append({QByteArrayView(reinterpret_cast<const char *>(core.text + p.begin), p.end - p.begin), p.copyRow,
                    p.customDelimiter});
    core.keepRest();
    return out;
}

QStringList statementsOf(const QList<SqlScriptPiece> &pieces) {
    QStringList out;
    for (const SqlScriptPiece &p : pieces)
        if (!p.copyRow) out << p.text;
    return out;
}
} // namespace

QList<SqlScriptPiece> SqlScriptStream::feedPieces(QStringView text) {
    return textPieces(d->text, d->text.feedPieces(text.utf16(), text.size()));
}

QList<SqlScriptPiece> SqlScriptStream::finishPieces() { return textPieces(d->text, d->text.finishPieces()); }

qsizetype SqlScriptStream::feedCount(QStringView text) { return d->text.feedCount(text.utf16(), text.size()); }

qsizetype SqlScriptStream::finishCount() { return d->text.finishCount(); }

QStringList SqlScriptStream::feed(QStringView text) { return statementsOf(feedPieces(text)); }

QStringList SqlScriptStream::finish() { return statementsOf(finishPieces()); }

QList<SqlScriptView> SqlScriptStream::feedUtf8(QByteArrayView text) {
    return utf8Views(d->utf8, d->utf8.feedPieces(bytesOf(text), text.size()));
}

QList<SqlScriptView> SqlScriptStream::finishUtf8() { return utf8Views(d->utf8, d->utf8.finishPieces()); }

qsizetype SqlScriptStream::feedUtf8Count(QByteArrayView text) { return d->utf8.feedCount(bytesOf(text), text.size()); }

qsizetype SqlScriptStream::finishUtf8Count() { return d->utf8.finishCount(); }

QString SqlScriptView::toString() const { return utf8::toText(text); }

qsizetype SqlScriptStream::pendingSize() const { return d->text.unanswered() + d->utf8.unanswered(); }

QString SqlFormatterService::uppercaseKeywords(const QString &sql) {
    const auto &keywords = upperKeywords();
    QString out = sql;
    QChar *s = out.data();
    const qsizetype n = out.size();
    QString word;
    for (qsizetype i = 0; i < n;) {
        if (!isAsciiIdent(s[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype e = i;
        while (e < n && isAsciiIdent(s[e].unicode())) ++e;
        // The longest keyword has ten letters; longer words need no lookup.
        if (e - i <= 10) {
            word = QStringView(s + i, e - i).toString().toLower();
            if (keywords.contains(word))
                for (qsizetype k = i; k < e; ++k) s[k] = s[k].toUpper();
        }
        i = e;
    }
    return out;
}

QString SqlFormatterService::format(const QString &sql) {
    if (sql.trimmed().isEmpty()) return sql;
    const QStringList words = collapseBlanksAndLineFeeds(sql.trimmed()).split(u' ');
    const auto &keywords = clauseKeywords();

    QString buf;
    int level = 0;
    bool first = true;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        const QString u = word.toUpper().trimmed();
        if (u.isEmpty()) continue;

        QString keyword;
        bool pair = false;
        if (i + 1 < words.size()) {
            const QString two = u + u' ' + words[i + 1].toUpper().trimmed();
            if (keywords.contains(two)) {
                keyword = two;
                pair = true;
            }
        }
        if (!pair && keywords.contains(u)) keyword = u;

        if (!keyword.isEmpty()) {
            if (!first) buf += u'\n';
            if (keyword == u"SELECT") level = 0;
            if (keyword == u"AND" || keyword == u"OR") buf += QStringLiteral("  ");
            buf += keyword;
            if (pair) ++i;
            buf += u' ';
        } else if (u == u"(") {
            buf += QStringLiteral("(\n");
            ++level;
            buf += QString(2 * level, u' ');
        } else if (u == u")") {
            level = std::clamp(level - 1, 0, 10);
            buf += u'\n';
            buf += QString(2 * level, u' ');
            buf += QStringLiteral(") ");
        } else if (u.endsWith(u',')) {
            buf += word;
            buf += QStringLiteral("\n  ");
        } else {
            buf += word;
            buf += u' ';
        }
        first = false;
    }

    QStringList lines;
    for (const QString &line : buf.split(u'\n')) {
        qsizetype e = line.size();
        while (e > 0 && line[e - 1].isSpace()) --e;
        if (e > 0) lines << line.left(e);
    }
    return lines.join(u'\n');
}
