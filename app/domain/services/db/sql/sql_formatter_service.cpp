#include "domain/services/db/sql/sql_formatter_service.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

inline bool isWhite(char16_t c) {
    if (c == u' ' || (c >= u'\t' && c <= u'\r')) return true;
    if (c < 0x80) return false;
    return c == 0xFEFF || QChar(c).isSpace();
}

inline bool isAsciiIdent(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Characters that may continue an identifier; a "$" right after one is part of the name.
inline bool continuesIdentifier(char16_t c) { return isAsciiIdent(c) || c == u'$' || (c >= 0x80 && QChar(c).isLetterOrNumber()); }

inline bool startsDollarTag(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (c >= 0x80 && QChar(c).isLetter());
}
inline bool continuesDollarTag(char16_t c) { return isAsciiIdent(c) || (c >= 0x80 && QChar(c).isLetterOrNumber()); }

// Characters that end the fast path of the walk outside quotes and comments.
constexpr std::array<bool, 128> makeSpecial() {
    std::array<bool, 128> t{};
    t[u'-'] = t[u'/'] = t[u'\''] = t[u'"'] = t[u'`'] = t[u'#'] = t[u'$'] = t[u'\n'] = t[u'['] = true;
    return t;
}
constexpr std::array<bool, 128> kSpecial = makeSpecial();

// The first index in [i, n) whose character is one of `set` (at most 12), or n. Eight
// characters at a time where SSE2 is there: most of a dump is text between such characters.
class CharSet {
public:
    CharSet(std::initializer_list<char16_t> chars) {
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

// One pass over the text. Statements are slices of the input between terminators, so nothing
// is copied until a statement is emitted.
class Splitter {
public:
    // `atStart`: the text begins the script (byte-order mark, DELIMITER on the first line).
    // `complete`: nothing follows the text. Without it the walk stops where it cannot yet
    // tell how the text goes on, and consumed() tells where the unfinished statement begins.
    // `atLineStart`: the text begins a line (after COPY data), so line commands count there.
    Splitter(const QString &text, Rules rules, bool atStart = true, bool complete = true,
             const QString &delimiter = QStringLiteral(";"), bool atLineStart = false)
        : m_text(text), m_s(reinterpret_cast<const char16_t *>(text.constData())), m_n(text.size()), m_r(rules),
          m_atStart(atStart), m_atLineStart(atLineStart), m_complete(complete), m_delim(delimiter),
          m_delim0(delimiter[0].unicode()) {
        m_stops.add(m_delim0);
    }

    qsizetype consumed() const { return m_start; }
    // The walk stopped after a COPY ... FROM stdin statement: its data lines follow.
    bool copyFollows() const { return m_copyFollows; }
    // Whether the walk got past the byte-order mark and the first line's DELIMITER check.
    bool passedStart() const { return m_start > m_bom || (m_complete && m_n > 0); }
    const QString &delimiter() const { return m_delim; }

    QStringList run() {
        qsizetype i = 0;
        if (m_r.lineCommands() && (m_atStart || m_atLineStart)) {
            if (m_atStart && m_n > 0 && m_s[0] == 0xFEFF) i = m_start = m_bom = 1;
            i = lineCommandAt(i);
        }
        while (i < m_n && !m_stalled) {
            // Once the statement has SQL, ordinary characters need no look of their own.
            if (m_sawSql) {
                i = m_stops.find(m_s, i, m_n);
                if (i >= m_n) break;
            }
            const char16_t c = m_s[i];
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
                if (!m_sawSql && !isWhite(c)) m_sawSql = true;
                ++i;
                continue;
            }
            const char16_t d = i + 1 < m_n ? m_s[i + 1] : 0;
            switch (c) {
            case u'-':
                if (d == u'-') {
                    i = lineEnd(i + 2);
                    continue;
                }
                break;
            case u'#':
                if (m_r.hashComments) {
                    i = lineEnd(i + 1);
                    continue;
                }
                break;
            case u'/':
                if (d == u'*') {
                    if (m_r.executableComments && isExecutableComment(i)) m_sawSql = true;
                    i = blockEnd(i + 2);
                    continue;
                }
                break;
            case u'\'':
            case u'"':
            case u'`':
                m_sawSql = true;
                i = quotedEnd(i, c);
                continue;
            case u'[':
                if (m_r.bracketQuotes) {
                    m_sawSql = true;
                    i = bracketEnd(i);
                    continue;
                }
                break;
            case u'$':
                if (m_r.dollarQuotes && (i == 0 || !continuesIdentifier(m_s[i - 1]))) {
                    const qsizetype tag = dollarTagLength(i);
                    if (tag > 0) {
                        m_sawSql = true;
                        i = dollarEnd(i, tag);
                        continue;
                    }
                }
                break;
            case u'\n':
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
        return m_out;
    }

private:
    // Where the SQL of the statement under way begins, after white space and comments.
    qsizetype firstSql(qsizetype until) const {
        qsizetype j = m_start;
        for (;;) {
            while (j < until && isWhite(m_s[j])) ++j;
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
        while (k < until && isWhite(m_s[k])) ++k;
        if (k + w.size() > until) return false;
        if (QStringView(m_s + k, w.size()).compare(w, Qt::CaseInsensitive) != 0) return false;
        if (k + w.size() < until && isAsciiIdent(m_s[k + w.size()])) return false;
        k += w.size();
        return true;
    }

    // COPY ... FROM stdin: psql sends the lines after it as the statement's data.
    bool isCopyFromStdin(qsizetype terminator) const {
        qsizetype k = firstSql(terminator);
        if (!word(k, QLatin1String("copy"), terminator)) return false;
        static const QRegularExpression re(QStringLiteral("\\bfrom\\s+stdin\\b"), QRegularExpression::CaseInsensitiveOption);
        return re.match(QStringView(m_s + k, terminator - k)).hasMatch();
    }

    // A CREATE TRIGGER statement ends only at "END;": its body holds statements of its own.
    bool insideTriggerBody(qsizetype terminator) {
        if (m_trigger < 0) {
            const qsizetype j = firstSql(terminator);
            auto word = [&](qsizetype &k, QLatin1String w) { return this->word(k, w, terminator); };
            qsizetype k = j;
            bool trigger = word(k, QLatin1String("create"));
            if (trigger) {
                if (!word(k, QLatin1String("temporary"))) (void)word(k, QLatin1String("temp"));
                trigger = word(k, QLatin1String("trigger"));
            }
            m_trigger = trigger ? 1 : 0;
        }
        if (m_trigger == 0) return false;
        qsizetype e = terminator;
        while (e > m_start && isWhite(m_s[e - 1])) --e;
        if (e - m_start < 3) return true;
        const bool end = QStringView(m_s + e - 3, 3).compare(QLatin1String("end"), Qt::CaseInsensitive) == 0 &&
                         (e - 3 == m_start || !isAsciiIdent(m_s[e - 4]));
        return !end;
    }

    void emitStatement(qsizetype end) {
        m_trigger = -1;
        if (m_sawSql) {
            qsizetype b = m_start, e = end;
            while (b < e && isWhite(m_s[b])) ++b;
            while (e > b && isWhite(m_s[e - 1])) --e;
            if (b < e) {
                if (m_countOnly) {
                    ++m_count;
                } else {
                    m_out.append(m_text.mid(b, e - b));
                    if (m_delim.size() != 1 || m_delim0 != u';') m_custom.append(m_out.size() - 1);
                }
            }
        }
        m_sawSql = false;
    }

    bool matchesDelimiter(qsizetype i) const {
        const qsizetype len = m_delim.size();
        if (len == 1) return true;
        if (i + len > m_n) return false;
        for (qsizetype k = 1; k < len; ++k)
            if (m_s[i + k] != m_delim[k].unicode()) return false;
        return true;
    }

    // Index of the line feed that ends a line comment (the walk handles it), or the end.
    qsizetype lineEnd(qsizetype from) const {
        static const CharSet lineFeed{u'\n'};
        return lineFeed.find(m_s, from, m_n);
    }

    qsizetype blockEnd(qsizetype from) const {
        static const CharSet star{u'*'};
        for (qsizetype j = star.find(m_s, from, m_n); j + 1 < m_n; j = star.find(m_s, j + 1, m_n))
            if (m_s[j + 1] == u'/') return j + 2;
        return m_n;
    }

    bool isExecutableComment(qsizetype i) const {
        if (i + 2 < m_n && m_s[i + 2] == u'!') return true;
        return i + 3 < m_n && m_s[i + 2] == u'M' && m_s[i + 3] == u'!';
    }

    qsizetype quotedEnd(qsizetype i, char16_t q) const {
        bool backslash = false;
        if (q != u'`') {
            if (m_r.backslashEscapes)
                backslash = true;
            else if (m_r.escapeStringsOnly && q == u'\'' && i > 0 && (m_s[i - 1] == u'E' || m_s[i - 1] == u'e'))
                backslash = i < 2 || !continuesIdentifier(m_s[i - 2]);
        }
        const CharSet ends = backslash ? CharSet{q, u'\\'} : CharSet{q};
        qsizetype j = i + 1;
        while (j < m_n) {
            j = ends.find(m_s, j, m_n);
            if (j >= m_n) break;
            const char16_t ch = m_s[j];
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
        if (j >= m_n || !startsDollarTag(m_s[j])) return 0;
        ++j;
        while (j < m_n && continuesDollarTag(m_s[j])) ++j;
        return j < m_n && m_s[j] == u'$' ? j - i + 1 : 0;
    }

    qsizetype dollarEnd(qsizetype i, qsizetype tag) const {
        const char16_t *open = m_s + i;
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
        const qsizetype end = lineEnd(lineStart);
        if (!m_complete && end == m_n) {
            m_stalled = true;
            return m_n;
        }
        qsizetype j = lineStart;
        while (j < end && (m_s[j] == u' ' || m_s[j] == u'\t')) ++j;
        if (j >= end || m_s[j] != u'\\') return lineStart;
        qsizetype e = end;
        while (e > j && isWhite(m_s[e - 1])) --e;
        if (m_countOnly)
            ++m_count;
        else
            m_out.append(m_text.mid(j, e - j));
        m_start = end;
        m_sawSql = false;
        m_trigger = -1;
        return end;
    }

    // At the start of a line with no SQL pending: a "DELIMITER x" line sets the terminator and
    // is skipped up to its line feed. Returns where the walk goes on.
    qsizetype delimiterCommandAt(qsizetype lineStart) {
        static const QString word = QStringLiteral("delimiter");
        qsizetype j = lineStart;
        if (!m_complete && lineEnd(lineStart) == m_n) {
            // The line is not all here yet: decide once it is.
            m_stalled = true;
            return m_n;
        }
        while (j < m_n && (m_s[j] == u' ' || m_s[j] == u'\t')) ++j;
        if (j + word.size() >= m_n) return lineStart;
        if (QStringView(m_s + j, word.size()).compare(word, Qt::CaseInsensitive) != 0) return lineStart;
        j += word.size();
        if (m_s[j] != u' ' && m_s[j] != u'\t') return lineStart;
        while (j < m_n && (m_s[j] == u' ' || m_s[j] == u'\t')) ++j;
        qsizetype b = j, e = j;
        if (j < m_n && (m_s[j] == u'\'' || m_s[j] == u'"' || m_s[j] == u'`')) {
            const char16_t q = m_s[j];
            b = e = j + 1;
            while (e < m_n && m_s[e] != q && m_s[e] != u'\n') ++e;
        } else {
            while (e < m_n && !isWhite(m_s[e])) ++e;
        }
        if (e == b) return lineStart;
        m_delim = QString(reinterpret_cast<const QChar *>(m_s + b), e - b);
        m_delim0 = m_delim[0].unicode();
        m_stops = CharSet{u'-', u'/', u'\'', u'"', u'`', u'#', u'$', u'\n', u'['};
        m_stops.add(m_delim0);
        const qsizetype end = lineEnd(e);
        m_start = end;
        m_sawSql = false;
        return end;
    }

    const QString &m_text;
    const char16_t *m_s;
    qsizetype m_n;
    Rules m_r;
    bool m_atStart;
    bool m_atLineStart;
    bool m_complete;
    bool m_stalled = false;
    qsizetype m_bom = 0;
    int m_trigger = -1; // whether the statement under way is a CREATE TRIGGER; -1 not known yet
    bool m_copyFollows = false;
    QString m_delim;
    char16_t m_delim0;
    qsizetype m_start = 0;
    bool m_sawSql = false;
    // Where the fast walk stops: the characters the switch of run() handles, and the delimiter's first.
    CharSet m_stops{u'-', u'/', u'\'', u'"', u'`', u'#', u'$', u'\n', u'['};
    QStringList m_out;
    QList<qsizetype> m_custom; // statements of m_out that ended at a DELIMITER's terminator
    bool m_countOnly = false;
    qsizetype m_count = 0;

public:
    const QList<qsizetype> &customDelimited() const { return m_custom; }
    // Counts the statements instead of copying them out (count()).
    void countOnly() { m_countOnly = true; }
    qsizetype count() const { return m_count; }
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

} // namespace

QStringList SqlFormatterService::splitStatements(const QString &sql, SqlDialect dialect) {
    return Splitter(sql, rulesFor(dialect, false)).run();
}

QStringList SqlFormatterService::splitScript(const QString &sql, SqlDialect dialect) {
    SqlScriptStream stream(dialect);
    return stream.finish(sql);
}

struct SqlScriptStream::State {
    Rules rules;
    QString pending; // the unfinished statement and what follows it
    QString delimiter = QStringLiteral(";");
    bool atStart = true;
    bool copy = false;      // in the data lines of a COPY ... FROM stdin
    bool lineStart = false; // the pending text begins a line (the end of COPY data)
};

SqlScriptStream::SqlScriptStream(SqlDialect dialect) : d(std::make_unique<State>()) { d->rules = rulesFor(dialect, true); }

SqlScriptStream::~SqlScriptStream() = default;

QList<SqlScriptPiece> SqlScriptStream::drain(bool complete, qsizetype *count) {
    QList<SqlScriptPiece> out;
    for (;;) {
        if (d->copy) {
            qsizetype pos = 0;
            for (;;) {
                const qsizetype nl = d->pending.indexOf(u'\n', pos);
                if (nl < 0 && !complete) break;
                qsizetype end = nl < 0 ? d->pending.size() : nl;
                const qsizetype begin = pos;
                pos = nl < 0 ? d->pending.size() : nl + 1;
                if (end > begin && d->pending[end - 1] == u'\r') --end;
                const QStringView line = QStringView(d->pending).mid(begin, end - begin);
                if (line == QLatin1String("\\.")) {
                    d->copy = false;
                    d->lineStart = true;
                    break;
                }
                if (nl < 0 && line.isEmpty()) {
                    d->copy = false;
                    break;
                }
                if (count)
                    ++*count;
                else
                    out.append({line.toString(), true});
                if (nl < 0) {
                    d->copy = false;
                    break;
                }
            }
            d->pending.remove(0, pos);
            if (d->copy) return out;
        }
        Splitter splitter(d->pending, d->rules, d->atStart, complete, d->delimiter, d->lineStart);
        if (count) splitter.countOnly();
        const qsizetype first = out.size();
        for (QString &statement : splitter.run()) out.append({std::move(statement), false});
        for (qsizetype k : splitter.customDelimited()) out[first + k].customDelimiter = true;
        if (count) *count += splitter.count();
        d->delimiter = splitter.delimiter();
        // The start of the script is behind us once a statement or a DELIMITER line was read;
        // until then the byte-order mark stays, so the next walk starts the script again.
        if (splitter.passedStart()) {
            d->atStart = false;
            d->lineStart = false;
            d->pending.remove(0, splitter.consumed());
        }
        if (!splitter.copyFollows()) break;
        d->copy = true;
    }
    if (complete) d->pending.clear();
    return out;
}

QList<SqlScriptPiece> SqlScriptStream::feedPieces(QStringView text) {
    d->pending.append(text);
    return drain(false);
}

QList<SqlScriptPiece> SqlScriptStream::finishPieces() { return drain(true); }

qsizetype SqlScriptStream::feedCount(QStringView text) {
    d->pending.append(text);
    qsizetype n = 0;
    drain(false, &n);
    return n;
}

qsizetype SqlScriptStream::finishCount() {
    qsizetype n = 0;
    drain(true, &n);
    return n;
}

namespace {
QStringList statementsOf(const QList<SqlScriptPiece> &pieces) {
    QStringList out;
    for (const SqlScriptPiece &p : pieces)
        if (!p.copyRow) out << p.text;
    return out;
}
} // namespace

QStringList SqlScriptStream::feed(QStringView text) { return statementsOf(feedPieces(text)); }

QStringList SqlScriptStream::finish() { return statementsOf(finishPieces()); }

qsizetype SqlScriptStream::pendingSize() const { return d->pending.size(); }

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
