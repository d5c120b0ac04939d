#include "utils/ecma_regexp.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QHash>
#include <array>
#include <bitset>
#include <limits>
#include <time.h>
#include <optional>
#include <utility>
#include <QSet>
#include <vector>

namespace EcmaRegExp {

namespace {

using UnitSet = std::bitset<65536>;

struct SyntaxFault {
    const char *message;
};

// Canonicalize of the non-Unicode ignoreCase rule, and for every canonical value the
// characters that share it.
struct CaseTables {
    std::array<char16_t, 65536> canon{};
    std::vector<std::vector<char16_t>> sharing; // indexed by canonical value; only filled when > 1
};

const CaseTables &caseTables() {
    static const CaseTables *tables = [] {
        auto *t = new CaseTables;
        t->sharing.resize(65536);
        for (int c = 0; c < 65536; ++c) {
            char16_t cu = char16_t(c);
            const QChar ch(cu);
            if (!ch.isSurrogate()) {
                const QString upper = QString(ch).toUpper(); // full mapping, as toUpperCase
                if (upper.size() == 1) {
                    const char16_t u = upper.at(0).unicode();
                    if (!(c >= 128 && u < 128)) cu = u;
                }
            }
            t->canon[size_t(c)] = cu;
            t->sharing[cu].push_back(char16_t(c));
        }
        return t;
    }();
    return *tables;
}

UnitSet whiteSpaceSet() {
    UnitSet s;
    for (char16_t c = 0x09; c <= 0x0D; ++c) s.set(c);
    for (char16_t c = 0x2000; c <= 0x200A; ++c) s.set(c);
    for (char16_t c : {0x20, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000, 0xFEFF}) s.set(c);
    return s;
}

UnitSet digitSet() {
    UnitSet s;
    for (char16_t c = '0'; c <= '9'; ++c) s.set(c);
    return s;
}

UnitSet wordSet() {
    UnitSet s = digitSet();
    for (char16_t c = 'a'; c <= 'z'; ++c) {
        s.set(c);
        s.set(c - 'a' + 'A');
    }
    s.set('_');
    return s;
}

UnitSet lineTerminatorSet() {
    UnitSet s;
    for (char16_t c : {0x0A, 0x0D, 0x2028, 0x2029}) s.set(c);
    return s;
}

QString unitEscape(char16_t c) {
    return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
}

QString setText(const UnitSet &set) {
    if (set.none()) return QStringLiteral("[]");
    if (set.all()) return QStringLiteral("[^]");
    if (set.count() == 1) {
        for (int c = 0; c < 65536; ++c)
            if (set.test(size_t(c))) return unitEscape(char16_t(c));
    }
    QString out = QStringLiteral("[");
    int c = 0;
    while (c < 65536) {
        if (!set.test(size_t(c))) {
            ++c;
            continue;
        }
        int last = c;
        while (last + 1 < 65536 && set.test(size_t(last + 1))) ++last;
        out += unitEscape(char16_t(c));
        if (last > c) out += QLatin1Char('-') + unitEscape(char16_t(last));
        c = last + 1;
    }
    return out + QLatin1Char(']');
}

bool isHex(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool isOctal(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('7'); }

bool nameStart(QChar c) {
    return c == QLatin1Char('$') || c == QLatin1Char('_') || c.isLetter() || c.category() == QChar::Number_Letter ||
           c.isHighSurrogate();
}

bool namePart(QChar c) {
    return nameStart(c) || c.isLowSurrogate() || c.isDigit() || c.category() == QChar::Mark_NonSpacing ||
           c.category() == QChar::Mark_SpacingCombining || c.category() == QChar::Punctuation_Connector ||
           c.unicode() == 0x200C || c.unicode() == 0x200D;
}

class Translator {
public:
    Translator(const QString &pattern, Flags flags) : m_src(pattern), m_flags(flags) {}

    QString run() {
        scanGroups();
        parseDisjunction();
        if (m_pos < m_src.size()) throw SyntaxFault{"Unmatched ')'"};
        return m_out;
    }

private:
    QChar peek(qsizetype ahead = 0) const {
        const qsizetype at = m_pos + ahead;
        return at < m_src.size() ? m_src.at(at) : QChar();
    }
    bool more(qsizetype ahead = 0) const { return m_pos + ahead < m_src.size(); }

    // Counts the capturing groups and reads the group names ahead of parsing, since a
    // backreference may name a group that comes later.
    void scanGroups() {
        bool inClass = false;
        for (qsizetype i = 0; i < m_src.size(); ++i) {
            const QChar c = m_src.at(i);
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if (inClass) {
                if (c == QLatin1Char(']')) inClass = false;
            } else if (c == QLatin1Char('[')) {
                inClass = true;
            } else if (c == QLatin1Char('(')) {
                if (i + 1 < m_src.size() && m_src.at(i + 1) == QLatin1Char('?')) {
                    if (i + 3 < m_src.size() && m_src.at(i + 2) == QLatin1Char('<') && m_src.at(i + 3) != QLatin1Char('=') &&
                        m_src.at(i + 3) != QLatin1Char('!')) {
                        ++m_groupTotal;
                        m_named = true;
                        const qsizetype close = m_src.indexOf(QLatin1Char('>'), i + 3);
                        if (close > 0) {
                            const QString name = m_src.mid(i + 3, close - i - 3);
                            if (!m_groupOfName.contains(name)) m_groupOfName.insert(name, m_groupTotal);
                        }
                    }
                } else {
                    ++m_groupTotal;
                }
            }
        }
    }

    void parseDisjunction() {
        parseAlternative();
        while (peek() == QLatin1Char('|')) {
            ++m_pos;
            m_out += QLatin1Char('|');
            parseAlternative();
        }
    }

    void parseAlternative() {
        while (more() && peek() != QLatin1Char('|') && peek() != QLatin1Char(')')) parseTerm();
    }

    // A braced quantifier at m_pos: {n}, {n,} or {n,m}. Values saturate.
    bool bracedAt(qsizetype at, qint64 *min, qint64 *max, qsizetype *end) const {
        if (at >= m_src.size() || m_src.at(at) != QLatin1Char('{')) return false;
        auto number = [&](qsizetype &i, qint64 &value) {
            const qsizetype start = i;
            value = 0;
            while (i < m_src.size() && isDigit(m_src.at(i))) {
                value = std::min<qint64>(value * 10 + (m_src.at(i).unicode() - '0'), std::numeric_limits<int>::max());
                ++i;
            }
            return i > start;
        };
        qsizetype i = at + 1;
        qint64 lo = 0;
        qint64 hi = 0;
        if (!number(i, lo)) return false;
        hi = lo;
        if (i < m_src.size() && m_src.at(i) == QLatin1Char(',')) {
            ++i;
            if (!number(i, hi)) hi = -1;
        }
        if (i >= m_src.size() || m_src.at(i) != QLatin1Char('}')) return false;
        *min = lo;
        *max = hi;
        *end = i + 1;
        return true;
    }

    bool quantifierNext() const {
        const QChar c = peek();
        if (c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('?')) return true;
        qint64 a = 0;
        qint64 b = 0;
        qsizetype e = 0;
        return bracedAt(m_pos, &a, &b, &e);
    }

    void parseTerm() {
        const QChar c = peek();
        if (c == QLatin1Char('^') || c == QLatin1Char('$')) {
            ++m_pos;
            m_out += anchor(c == QLatin1Char('^'));
            if (quantifierNext()) throw SyntaxFault{"Nothing to repeat"};
            return;
        }
        if (c == QLatin1Char('\\') && (peek(1) == QLatin1Char('b') || peek(1) == QLatin1Char('B'))) {
            const bool boundary = peek(1) == QLatin1Char('b');
            m_pos += 2;
            const QString w = setText(wordSet());
            m_out += boundary ? QStringLiteral("(?:(?<=%1)(?!%1)|(?<!%1)(?=%1))").arg(w)
                              : QStringLiteral("(?:(?<=%1)(?=%1)|(?<!%1)(?!%1))").arg(w);
            if (quantifierNext()) throw SyntaxFault{"Nothing to repeat"};
            return;
        }
        if (c == QLatin1Char('(') && peek(1) == QLatin1Char('?') && peek(2) == QLatin1Char('<') &&
            (peek(3) == QLatin1Char('=') || peek(3) == QLatin1Char('!'))) {
            const QString head = QStringLiteral("(?<") + peek(3);
            m_pos += 4;
            m_out += group(head);
            if (quantifierNext()) throw SyntaxFault{"Invalid quantifier"};
            return;
        }
        QString atom;
        if (c == QLatin1Char('(') && peek(1) == QLatin1Char('?') && (peek(2) == QLatin1Char('=') || peek(2) == QLatin1Char('!'))) {
            const QString head = QStringLiteral("(?") + peek(2);
            m_pos += 3;
            // Quantified lookaheads are legal here; the group keeps PCRE2 from reading them
            // by its own assertion-repeat rule.
            atom = QStringLiteral("(?:") + group(head) + QLatin1Char(')');
        } else {
            atom = parseAtom();
        }
        m_out += atom;
        parseQuantifier();
    }

    QString anchor(bool start) const {
        if (!m_flags.multiline) return start ? QStringLiteral("\\A") : QStringLiteral("\\z");
        UnitSet other = lineTerminatorSet();
        other.flip();
        return start ? QStringLiteral("(?<!%1)").arg(setText(other)) : QStringLiteral("(?!%1)").arg(setText(other));
    }

    void parseQuantifier() {
        const QChar c = peek();
        QString q;
        if (c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('?')) {
            q = c;
            ++m_pos;
        } else {
            qint64 lo = 0;
            qint64 hi = 0;
            qsizetype end = 0;
            if (!bracedAt(m_pos, &lo, &hi, &end)) return;
            if (hi >= 0 && lo > hi) throw SyntaxFault{"numbers out of order in {} quantifier"};
            q = hi < 0 ? QStringLiteral("{%1,}").arg(lo) : QStringLiteral("{%1,%2}").arg(lo).arg(hi);
            m_pos = end;
        }
        if (peek() == QLatin1Char('?')) {
            q += QLatin1Char('?');
            ++m_pos;
        }
        m_out += q;
    }

    // The body of a group whose opening (head) is already consumed.
    QString group(const QString &head) {
        // The parser recurses per group: a bound keeps a hostile pattern off the stack's end.
        if (++m_depth > kMaxGroupDepth) throw SyntaxFault{"Regular expression too large"};
        QString saved = std::exchange(m_out, QString());
        parseDisjunction();
        --m_depth;
        if (peek() != QLatin1Char(')')) throw SyntaxFault{"Unterminated group"};
        ++m_pos;
        QString body = std::exchange(m_out, saved);
        return head + body + QLatin1Char(')');
    }

    QString parseAtom() {
        const QChar c = peek();
        switch (c.unicode()) {
        case '*':
        case '+':
        case '?':
            throw SyntaxFault{"Nothing to repeat"};
        case '{': {
            qint64 a = 0;
            qint64 b = 0;
            qsizetype e = 0;
            if (bracedAt(m_pos, &a, &b, &e)) throw SyntaxFault{"Nothing to repeat"};
            ++m_pos;
            return literal(c.unicode());
        }
        case '.': {
            ++m_pos;
            if (m_flags.dotAll) return QStringLiteral("[^]");
            UnitSet s = lineTerminatorSet();
            s.flip();
            return setText(s);
        }
        case '(':
            return parseGroupAtom();
        case '[':
            return parseClass();
        case '\\':
            return parseAtomEscape();
        default:
            ++m_pos;
            return literal(c.unicode());
        }
    }

    QString parseGroupAtom() {
        ++m_pos;
        if (peek() != QLatin1Char('?')) {
            return group(QStringLiteral("("));
        }
        if (peek(1) == QLatin1Char(':')) {
            m_pos += 2;
            return group(QStringLiteral("(?:"));
        }
        if (peek(1) == QLatin1Char('<')) {
            m_pos += 2;
            const QString name = parseGroupName();
            if (m_namesSeen.contains(name)) throw SyntaxFault{"Duplicate capture group name"};
            m_namesSeen.insert(name);
            // Renumbered: a plain capture keeps the number ECMAScript gives the group.
            return group(QStringLiteral("("));
        }
        throw SyntaxFault{"Invalid group"};
    }

    // After "<": the name up to ">", which is consumed.
    QString parseGroupName() {
        const qsizetype start = m_pos;
        while (more() && peek() != QLatin1Char('>')) {
            const QChar ch = peek();
            if (m_pos == start ? !nameStart(ch) : !namePart(ch)) throw SyntaxFault{"Invalid capture group name"};
            ++m_pos;
        }
        if (!more() || m_pos == start) throw SyntaxFault{"Invalid capture group name"};
        const QString name = m_src.mid(start, m_pos - start);
        ++m_pos;
        return name;
    }

    QString backreference(int number) const {
        const QString ref = QStringLiteral("\\g{%1}").arg(number);
        return m_flags.ignoreCase ? QStringLiteral("(?i:%1)").arg(ref) : QStringLiteral("(?:%1)").arg(ref);
    }

    // \ followed by octal digits in the legacy form: up to three digits, at most 0377.
    char16_t legacyOctal() {
        int value = peek().unicode() - '0';
        ++m_pos;
        const int maxDigits = value <= 3 ? 3 : 2;
        for (int n = 1; n < maxDigits && isOctal(peek()); ++n) {
            value = value * 8 + (peek().unicode() - '0');
            ++m_pos;
        }
        return char16_t(value);
    }

    // Escapes that mean one character, shared by atoms and classes. m_pos is on the character
    // after the backslash. Returns false (consuming nothing) when it is not one of them.
    bool characterEscape(char16_t *out) {
        const QChar c = peek();
        switch (c.unicode()) {
        case 'f': *out = 0x0C; break;
        case 'n': *out = 0x0A; break;
        case 'r': *out = 0x0D; break;
        case 't': *out = 0x09; break;
        case 'v': *out = 0x0B; break;
        case 'x':
            if (isHex(peek(1)) && isHex(peek(2))) {
                *out = char16_t(m_src.mid(m_pos + 1, 2).toUInt(nullptr, 16));
                m_pos += 3;
                return true;
            }
            *out = 'x';
            break;
        case 'u':
            if (isHex(peek(1)) && isHex(peek(2)) && isHex(peek(3)) && isHex(peek(4))) {
                *out = char16_t(m_src.mid(m_pos + 1, 4).toUInt(nullptr, 16));
                m_pos += 5;
                return true;
            }
            *out = 'u';
            break;
        default:
            return false;
        }
        ++m_pos;
        return true;
    }

    QString parseAtomEscape() {
        ++m_pos; // the backslash
        if (!more()) throw SyntaxFault{"\\ at end of pattern"};
        const QChar c = peek();
        if (const auto set = classEscape(c)) {
            ++m_pos;
            return emitSet(*set);
        }
        if (c >= QLatin1Char('1') && c <= QLatin1Char('9')) {
            qsizetype i = m_pos;
            qint64 number = 0;
            while (i < m_src.size() && isDigit(m_src.at(i))) {
                number = std::min<qint64>(number * 10 + (m_src.at(i).unicode() - '0'), 1 << 30);
                ++i;
            }
            if (number <= m_groupTotal) {
                m_pos = i;
                return backreference(int(number));
            }
            if (c >= QLatin1Char('8')) {
                ++m_pos;
                return literal(c.unicode());
            }
            return literal(legacyOctal());
        }
        if (c == QLatin1Char('0')) {
            if (isOctal(peek(1))) return literal(legacyOctal());
            ++m_pos;
            return literal(0);
        }
        if (c == QLatin1Char('k') && m_named) {
            ++m_pos;
            if (peek() != QLatin1Char('<')) throw SyntaxFault{"Invalid named reference"};
            ++m_pos;
            const QString name = parseGroupName();
            const auto it = m_groupOfName.constFind(name);
            if (it == m_groupOfName.constEnd()) throw SyntaxFault{"Invalid named capture referenced"};
            return backreference(it.value());
        }
        if (c == QLatin1Char('c')) {
            if (isAsciiLetter(peek(1))) {
                const char16_t ctrl = char16_t(peek(1).unicode() % 32);
                m_pos += 2;
                return literal(ctrl);
            }
            // A lone \c is a backslash; the "c" is read next as itself.
            return literal('\\');
        }
        char16_t ch = 0;
        if (characterEscape(&ch)) return literal(ch);
        ++m_pos;
        return literal(c.unicode()); // identity escape
    }

    std::optional<UnitSet> classEscape(QChar c) const {
        switch (c.unicode()) {
        case 'd': return digitSet();
        case 'D': return ~digitSet();
        case 's': return whiteSpaceSet();
        case 'S': return ~whiteSpaceSet();
        case 'w': return wordSet();
        case 'W': return ~wordSet();
        default: return std::nullopt;
        }
    }

    struct ClassAtom {
        std::optional<UnitSet> set;
        char16_t unit = 0;
    };

    ClassAtom parseClassAtom() {
        const QChar c = peek();
        if (c != QLatin1Char('\\')) {
            ++m_pos;
            return {std::nullopt, c.unicode()};
        }
        ++m_pos;
        if (!more()) throw SyntaxFault{"\\ at end of pattern"};
        const QChar e = peek();
        if (const auto set = classEscape(e)) {
            ++m_pos;
            return {set, 0};
        }
        if (e == QLatin1Char('b')) {
            ++m_pos;
            return {std::nullopt, 0x08};
        }
        if (e == QLatin1Char('c')) {
            const QChar n = peek(1);
            if (isAsciiLetter(n) || isDigit(n) || n == QLatin1Char('_')) {
                m_pos += 2;
                return {std::nullopt, char16_t(n.unicode() % 32)};
            }
            return {std::nullopt, '\\'};
        }
        if (isOctal(e)) {
            if (e == QLatin1Char('0') && !isOctal(peek(1))) {
                ++m_pos;
                return {std::nullopt, 0};
            }
            return {std::nullopt, legacyOctal()};
        }
        if (e == QLatin1Char('k') && m_named) throw SyntaxFault{"Invalid escape"};
        char16_t ch = 0;
        if (characterEscape(&ch)) return {std::nullopt, ch};
        ++m_pos;
        return {std::nullopt, e.unicode()};
    }

    QString parseClass() {
        ++m_pos; // [
        bool negate = false;
        if (peek() == QLatin1Char('^')) {
            negate = true;
            ++m_pos;
        }
        UnitSet set;
        auto add = [&set](const ClassAtom &a) {
            if (a.set)
                set |= *a.set;
            else
                set.set(a.unit);
        };
        while (true) {
            if (!more()) throw SyntaxFault{"Unterminated character class"};
            if (peek() == QLatin1Char(']')) {
                ++m_pos;
                break;
            }
            const ClassAtom first = parseClassAtom();
            if (peek() == QLatin1Char('-') && more(1) && peek(1) != QLatin1Char(']')) {
                ++m_pos;
                const ClassAtom last = parseClassAtom();
                if (first.set || last.set) {
                    // A class escape at either end makes the dash a plain character.
                    add(first);
                    set.set('-');
                    add(last);
                    continue;
                }
                if (first.unit > last.unit) throw SyntaxFault{"Range out of order in character class"};
                for (int u = first.unit; u <= last.unit; ++u) set.set(size_t(u));
                continue;
            }
            add(first);
        }
        if (m_flags.ignoreCase) set = caseClosure(set);
        if (negate) set.flip();
        return setText(set);
    }

    static UnitSet caseClosure(const UnitSet &set) {
        const CaseTables &t = caseTables();
        UnitSet canonical;
        for (int c = 0; c < 65536; ++c)
            if (set.test(size_t(c))) canonical.set(t.canon[size_t(c)]);
        UnitSet out;
        for (int c = 0; c < 65536; ++c)
            if (canonical.test(t.canon[size_t(c)])) out.set(size_t(c));
        return out;
    }

    QString emitSet(const UnitSet &set) const { return setText(m_flags.ignoreCase ? caseClosure(set) : set); }

    QString literal(char16_t c) const {
        if (!m_flags.ignoreCase) return unitEscape(c);
        const CaseTables &t = caseTables();
        const auto &same = t.sharing[t.canon[c]];
        if (same.size() <= 1) return unitEscape(c);
        UnitSet s;
        for (char16_t u : same) s.set(u);
        return setText(s);
    }

    static constexpr int kMaxGroupDepth = 1000;
    const QString &m_src;
    Flags m_flags;
    int m_depth = 0;
    qsizetype m_pos = 0;
    QString m_out;
    int m_groupTotal = 0;
    bool m_named = false;
    QHash<QString, int> m_groupOfName;
    QSet<QString> m_namesSeen;
};

QString syntaxError(const QString &pattern, const QString &message) {
    return QStringLiteral("Invalid regular expression: /%1/: %2").arg(pattern, message);
}

// The deadline is checked at every start position and after every match: steady_clock's
// reading costs more than a short attempt itself (a literal search ran three times slower), so
// it is read from the coarse monotonic clock, the same clock a tick behind.
struct SearchGuard {
    explicit SearchGuard(const Budget *b)
        : budget(b), deadlineNs(b->deadline == std::chrono::steady_clock::time_point::max()
                                    ? std::numeric_limits<int64_t>::max()
                                    : int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(b->deadline.time_since_epoch()).count())) {}
    bool ended() const {
        if (budget->cancel && budget->cancel->load(std::memory_order_relaxed)) return true;
        if (deadlineNs == std::numeric_limits<int64_t>::max()) return false;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec >= deadlineNs;
    }
    const Budget *budget;
    int64_t deadlineNs;
};

int onAttempt(pcre2_callout_block_16 *, void *data) {
    return static_cast<const SearchGuard *>(data)->ended() ? PCRE2_ERROR_CALLOUT : 0;
}

} // namespace

struct ExpressionMaker {
    static std::shared_ptr<const Expression> make(pcre2_code_16 *code) {
        return std::shared_ptr<const Expression>(new Expression(code));
    }
};

Expression::Expression(pcre2_real_code_16 *code) : m_code(code) {}

Expression::~Expression() { pcre2_code_free_16(m_code); }

uint32_t compileOptions() {
    return PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF | PCRE2_DOLLAR_ENDONLY | PCRE2_UCP |
           PCRE2_NEVER_UTF | PCRE2_NEVER_BACKSLASH_C;
}

Translation translate(const QString &pattern, Flags flags) {
    try {
        Translator t(pattern, flags);
        // The callout at the front runs at every start position the search tries.
        return {QStringLiteral("(?C1)(?:") + t.run() + QLatin1Char(')'), {}};
    } catch (const SyntaxFault &fault) {
        return {{}, syntaxError(pattern, QString::fromLatin1(fault.message))};
    }
}

Compiled compile(const QString &pattern, Flags flags) {
    const Translation t = translate(pattern, flags);
    if (!t.error.isEmpty()) return {nullptr, t.error};
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_compile_context_16 *context = pcre2_compile_context_create_16(nullptr);
    pcre2_set_parens_nest_limit_16(context, 2500); // above the translator's own bound and its wrapping
    pcre2_code_16 *re = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(t.pcre.utf16()), PCRE2_SIZE(t.pcre.size()),
                                         compileOptions(), &code, &offset, context);
    pcre2_compile_context_free_16(context);
    if (!re) {
        std::array<PCRE2_UCHAR16, 256> buffer{};
        pcre2_get_error_message_16(code, buffer.data(), buffer.size());
        return {nullptr, syntaxError(pattern, QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer.data())))};
    }
    pcre2_jit_compile_16(re, PCRE2_JIT_COMPLETE); // without JIT the interpreter runs
    return {ExpressionMaker::make(re), {}};
}

template <typename OnMatch>
static bool ecmaSearchAll(pcre2_code_16 *code, const QString &text, const Budget &budget, OnMatch onMatch) {
    bool ended = false;
    SearchGuard guard(&budget);
    pcre2_match_context_16 *context = pcre2_match_context_create_16(nullptr);
    pcre2_set_match_limit_16(context, budget.matchLimit);
    pcre2_set_heap_limit_16(context, budget.heapLimitKiB);
    pcre2_set_callout_16(context, onAttempt, &guard);
    pcre2_jit_stack_16 *stack = pcre2_jit_stack_create_16(32 * 1024, 1024 * 1024, nullptr);
    if (stack) pcre2_jit_stack_assign_16(context, nullptr, stack);
    pcre2_match_data_16 *data = pcre2_match_data_create_from_pattern_16(code, nullptr);

    const auto *subject = reinterpret_cast<PCRE2_SPTR16>(text.utf16());
    const PCRE2_SIZE length = PCRE2_SIZE(text.size());
    PCRE2_SIZE from = 0;
    while (from <= length) {
        if (guard.ended()) {
            ended = true;
            break;
        }
        const int rc = pcre2_match_16(code, subject, length, from, 0, data, context);
        if (rc == PCRE2_ERROR_NOMATCH) break;
        if (rc < 0) {
            // A limit, the deadline or the cancel flag: what was found so far stands.
            ended = true;
            break;
        }
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer_16(data);
        if (!onMatch(ov, pcre2_get_ovector_count_16(data))) break; // the caller has what it needs
        from = ov[1] == ov[0] ? ov[1] + 1 : ov[1];
    }
    pcre2_match_data_free_16(data);
    if (stack) pcre2_jit_stack_free_16(stack);
    pcre2_match_context_free_16(context);
    return ended;
}

MatchList Expression::allMatches(const QString &text, const Budget &budget) const {
    MatchList result;
    result.budgetEnded = ecmaSearchAll(m_code, text, budget, [&](const PCRE2_SIZE *ov, uint32_t) {
        result.ranges.append({qsizetype(ov[0]), qsizetype(ov[1])});
        return true;
    });
    return result;
}

Expression::Search Expression::test(const QString &text, const Budget &budget) const {
    bool found = false;
    const bool ended = ecmaSearchAll(m_code, text, budget, [&](const PCRE2_SIZE *, uint32_t) {
        found = true;
        return false;
    });
    if (found) return Search::found;
    return ended ? Search::budgetEnded : Search::notFound;
}

GroupMatchList Expression::allGroupMatches(const QString &text, const Budget &budget) const {
    GroupMatchList result;
    result.budgetEnded = ecmaSearchAll(m_code, text, budget, [&](const PCRE2_SIZE *ov, uint32_t pairs) {
        GroupMatch m{{qsizetype(ov[0]), qsizetype(ov[1])}, {}};
        for (uint32_t i = 1; i < pairs; ++i) {
            if (ov[2 * i] == PCRE2_UNSET) m.groups.append({-1, -1});
            else m.groups.append({qsizetype(ov[2 * i]), qsizetype(ov[2 * i + 1])});
        }
        result.matches.append(std::move(m));
        return true;
    });
    return result;
}

} // namespace EcmaRegExp
