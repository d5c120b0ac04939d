#include "domain/services/sql_editor/sql_assist.h"

#include <QRegularExpressionMatch>
#include <QRegularExpressionMatchIterator>

#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 0 // every width declared, none chosen: the calls name _16
#endif
#include <pcre2.h>

#include "domain/services/sql_editor/sql_editor_regex.h"

namespace SqlAssist {

namespace {

const QString kTokenPattern = QStringLiteral("(--[^\\n]*|/\\*.*?\\*/)|('(?:[^']|'')*'|\"(?:[^\"]|\"\")*\")|(\\b\\d+(?:\\.\\d+)?\\b)|"
                                             "(\\b[A-Za-z_][A-Za-z0-9_]*\\b)");

// The token pattern compiled once for PCRE2's JIT with one reusable match block per call: the
// same expression QRegularExpression runs, without a match object per token (a 1 MB script has
// a few hundred thousand). Code units are matched one by one; the pattern's classes and
// boundaries are ASCII, so offsets equal those of the UTF-16 match.
class TokenMatcher {
public:
    TokenMatcher() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(kTokenPattern.utf16()), PCRE2_SIZE(kTokenPattern.size()),
                                  PCRE2_DOTALL, &error, &offset, nullptr);
        if (m_code) m_jit = pcre2_jit_compile_16(m_code, PCRE2_JIT_COMPLETE) == 0;
    }
    ~TokenMatcher() { pcre2_code_free_16(m_code); }
    TokenMatcher(const TokenMatcher &) = delete;
    TokenMatcher &operator=(const TokenMatcher &) = delete;

    // Calls f(start, end, group) per match, left to right.
    template <typename F> void each(const QString &text, F f) const {
        if (!m_code) return;
        pcre2_match_data_16 *md = pcre2_match_data_create_from_pattern_16(m_code, nullptr);
        pcre2_jit_stack_16 *stack = m_jit ? pcre2_jit_stack_create_16(32 * 1024, 4 * 1024 * 1024, nullptr) : nullptr;
        pcre2_match_context_16 *context = pcre2_match_context_create_16(nullptr);
        if (stack) pcre2_jit_stack_assign_16(context, nullptr, stack);
        const auto *subject = reinterpret_cast<PCRE2_SPTR16>(text.utf16());
        const PCRE2_SIZE length = PCRE2_SIZE(text.size());
        PCRE2_SIZE from = 0;
        while (from <= length) {
            int rc = m_jit ? pcre2_jit_match_16(m_code, subject, length, from, 0, md, context) : PCRE2_ERROR_JIT_BADOPTION;
            // A literal too long for the JIT's stack: the interpreter tries the same place.
            if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) rc = pcre2_match_16(m_code, subject, length, from, 0, md, context);
            if (rc < 0) break;
            const PCRE2_SIZE *ov = pcre2_get_ovector_pointer_16(md);
            int group = 4;
            for (int g = 1; g < rc; ++g)
                if (ov[2 * g] != PCRE2_UNSET) {
                    group = g;
                    break;
                }
            f(int(ov[0]), int(ov[1]), group);
            from = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
        }
        pcre2_match_context_free_16(context);
        if (stack) pcre2_jit_stack_free_16(stack);
        pcre2_match_data_free_16(md);
    }

private:
    pcre2_code_16 *m_code = nullptr;
    bool m_jit = false;
};

const TokenMatcher &tokenMatcher() {
    static const TokenMatcher matcher;
    return matcher;
}

// Whether the word, upper-cased, is a keyword word, without building a string per word.
bool isKeywordWord(QStringView word) {
    static const int longest = [] {
        int n = 0;
        for (const QString &w : keywordWords()) n = qMax(n, int(w.size()));
        return n;
    }();
    if (word.size() > longest) return false;
    QChar buffer[32];
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        buffer[i] = QChar(c >= u'a' && c <= u'z' ? char16_t(c - 32) : c);
    }
    return keywordWords().contains(QString::fromRawData(buffer, word.size()));
}

const QSet<QString> &aliasStopWords() {
    static const QSet<QString> words = {
        QStringLiteral("on"),    QStringLiteral("using"),  QStringLiteral("where"), QStringLiteral("group"),
        QStringLiteral("order"), QStringLiteral("limit"),  QStringLiteral("inner"), QStringLiteral("left"),
        QStringLiteral("right"), QStringLiteral("outer"),  QStringLiteral("cross"), QStringLiteral("join"),
        QStringLiteral("natural"), QStringLiteral("having"), QStringLiteral("set"), QStringLiteral("as"),
        QStringLiteral("union"), QStringLiteral("and"),    QStringLiteral("or"),    QStringLiteral("select"),
        QStringLiteral("offset"), QStringLiteral("for"),   QStringLiteral("into"),
    };
    return words;
}

const QRegularExpression &qualifierPattern() {
    static const QRegularExpression re = SqlEditorRegex::make(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)\\.\\w*$"), false);
    return re;
}

const QRegularExpression &tablePattern() {
    static const QRegularExpression re = SqlEditorRegex::make(
        QStringLiteral("(?:from|join)\\s+`?([A-Za-z_][A-Za-z0-9_]*)`?(?:\\s+(?:as\\s+)?`?([A-Za-z_][A-Za-z0-9_]*)`?)?"), true);
    return re;
}

bool validCaret(const QString &text, int caret) { return caret >= 0 && caret <= text.size(); }

int wordStart(const QString &before) {
    for (qsizetype i = before.size(); i > 0; --i)
        if (isSeparator(before[i - 1])) return int(i);
    return 0;
}

// Entries starting with the word (upper-cased) but not equal to it.
void takeMatching(const QStringList &from, const QString &upperWord, QStringList &into, bool compareAsIs = false) {
    for (const QString &s : from) {
        const QString u = compareAsIs ? s : s.toUpper();
        if (u.startsWith(upperWord) && u != upperWord) into << s;
    }
}

} // namespace

const QStringList &keywords() {
    static const QStringList list = {
        "SELECT", "FROM",     "WHERE",    "AND",      "OR",       "NOT",        "IN",      "IS",       "NULL",
        "INSERT", "INTO",     "VALUES",   "UPDATE",   "SET",      "DELETE",     "CREATE",  "TABLE",    "DATABASE",
        "SCHEMA", "DROP",     "ALTER",    "ADD",      "COLUMN",   "JOIN",       "LEFT",    "RIGHT",    "INNER",
        "OUTER",  "FULL",     "CROSS",    "ON",       "ORDER",    "BY",         "GROUP",   "HAVING",   "LIMIT",
        "OFFSET", "DISTINCT", "AS",       "COUNT",    "SUM",      "AVG",        "MAX",     "MIN",      "COALESCE",
        "IFNULL", "NULLIF",   "CASE",     "WHEN",     "THEN",     "ELSE",       "END",     "LIKE",     "BETWEEN",
        "EXISTS", "UNION",    "ALL",      "INDEX",    "UNIQUE",   "PRIMARY",    "KEY",     "FOREIGN",  "REFERENCES",
        "CONSTRAINT", "DEFAULT", "AUTO_INCREMENT", "NOT NULL", "VARCHAR", "INT", "BIGINT", "TEXT", "BOOLEAN",
        "FLOAT",  "DOUBLE",   "DECIMAL",  "DATE",     "DATETIME", "TIMESTAMP",
    };
    return list;
}

const QSet<QString> &keywordWords() {
    static const QSet<QString> set = [] {
        QSet<QString> out;
        for (const QString &entry : keywords())
            for (const QString &w : entry.split(QLatin1Char(' '), Qt::SkipEmptyParts)) out.insert(w.toUpper());
        return out;
    }();
    return set;
}

const QRegularExpression &tokenPattern() {
    static const QRegularExpression re = [] {
        QRegularExpression r = SqlEditorRegex::make(kTokenPattern, false);
        r.setPatternOptions(r.patternOptions() | QRegularExpression::DotMatchesEverythingOption);
        r.optimize();
        return r;
    }();
    return re;
}

QList<Span> spans(const QString &text) {
    QList<Span> out;
    tokenMatcher().each(text, [&](int start, int end, int group) {
        if (group == 4 && !isKeywordWord(QStringView(text).mid(start, end - start))) return;
        static constexpr Token kTokens[] = {Token::comment, Token::comment, Token::string, Token::number, Token::keyword};
        out.append({start, end - start, kTokens[group]});
    });
    return out;
}

QList<Span> spansByRegularExpression(const QString &text) {
    QList<Span> out;
    const QSet<QString> &kw = keywordWords();
    QRegularExpressionMatchIterator it = tokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        Token token;
        if (m.capturedStart(1) >= 0) {
            token = Token::comment;
        } else if (m.capturedStart(2) >= 0) {
            token = Token::string;
        } else if (m.capturedStart(3) >= 0) {
            token = Token::number;
        } else {
            if (!kw.contains(m.capturedView(4).toString().toUpper())) continue;
            token = Token::keyword;
        }
        out.append({int(m.capturedStart(0)), int(m.capturedLength(0)), token});
    }
    return out;
}

bool isSeparator(QChar c) {
    switch (c.unicode()) {
    case '`': case ',': case '(': case ')': case '.': case '*': case '=': case '<': case '>': case '!': case ';':
        return true;
    default:
        return c.isSpace() || c == QChar(0xFEFF);
    }
}

QString currentWord(const QString &text, int caret) {
    if (!validCaret(text, caret)) return {};
    return text.mid(wordStart(text.left(caret)), caret - wordStart(text.left(caret)));
}

std::optional<QString> dottedQualifier(const QString &text, int caret) {
    if (!validCaret(text, caret)) return std::nullopt;
    const QString before = text.left(caret);
    const QRegularExpressionMatch m = qualifierPattern().match(before);
    // PCRE's "$" also matches before a final line feed; the rule wants the very end.
    if (!m.hasMatch() || m.capturedEnd(0) != before.size()) return std::nullopt;
    return m.captured(1);
}

QHash<QString, QString> aliasMap(const QString &text) {
    QHash<QString, QString> out;
    qsizetype from = 0;
    while (true) {
        const QRegularExpressionMatch m = tablePattern().match(text, from);
        if (!m.hasMatch()) break;
        const QString table = m.captured(1);
        out.insert(table.toLower(), table);
        const QString alias = m.captured(2);
        if (!alias.isEmpty() && !aliasStopWords().contains(alias.toLower())) {
            out.insert(alias.toLower(), table);
            from = m.capturedEnd(0);
        } else {
            // A stop word taken for the alias (FROM a JOIN b) may open the next table.
            from = m.capturedEnd(1);
        }
    }
    return out;
}

std::optional<QString> resolveTable(const QString &name, const QHash<QString, QString> &aliases, const QStringList &tables) {
    const QString lower = name.toLower();
    if (auto it = aliases.constFind(lower); it != aliases.constEnd()) return *it;
    for (const QString &t : tables)
        if (t.toLower() == lower) return t;
    return std::nullopt;
}

bool isKeyword(const QString &suggestion) { return keywords().contains(suggestion); }

Suggestions suggest(const QString &text, int caret, const QStringList &tables, const QHash<QString, QStringList> &columns) {
    Suggestions out;
    const QHash<QString, QString> aliases = aliasMap(text);
    if (const auto qualifier = dottedQualifier(text, caret)) {
        if (const auto table = resolveTable(*qualifier, aliases, tables)) {
            const auto cached = columns.constFind(*table);
            if (cached == columns.constEnd()) {
                out.needColumns << *table;
                return out;
            }
            const QString w = currentWord(text, caret).toUpper();
            for (const QString &c : *cached) {
                const QString u = c.toUpper();
                if (u.startsWith(w) && u != w) out.items << c;
                if (out.items.size() == 12) break;
            }
            return out;
        }
    }
    const QString word = currentWord(text, caret);
    if (word.size() < 2) return out;
    const QString w = word.toUpper();
    QStringList named;
    for (const QString &t : aliases)
        if (!named.contains(t)) named << t;
    QStringList pool;
    for (const QString &t : named) {
        const auto cached = columns.constFind(t);
        if (cached == columns.constEnd()) {
            out.needColumns << t;
            continue;
        }
        for (const QString &c : *cached)
            if (!pool.contains(c)) pool << c;
    }
    QStringList candidates;
    takeMatching(tables, w, candidates);
    takeMatching(pool, w, candidates);
    takeMatching(keywords(), w, candidates, true);
    QSet<QString> seen;
    for (const QString &c : candidates) {
        const QString lower = c.toLower();
        if (seen.contains(lower)) continue;
        seen.insert(lower);
        out.items << c;
        if (out.items.size() == 10) break;
    }
    return out;
}

std::optional<Edit> applySuggestion(const QString &text, int caret, const QString &suggestion) {
    if (!validCaret(text, caret)) return std::nullopt;
    const QString before = text.left(caret);
    const int start = wordStart(before);
    Edit e;
    e.inserted = suggestion + QLatin1Char(' ');
    e.text = before.left(start) + e.inserted + text.mid(caret);
    e.caret = start + int(e.inserted.size());
    e.replaceFrom = start;
    e.replaceTo = caret;
    return e;
}

Edit insertSnippet(const QString &text, int caret, const QString &code) {
    const int p = validCaret(text, caret) ? caret : int(text.size());
    Edit e;
    e.replaceFrom = e.replaceTo = p;
    e.inserted = p == 0 ? code : QStringLiteral("\n") + code;
    e.text = text.left(p) + e.inserted + text.mid(p);
    e.caret = p + int(e.inserted.size());
    return e;
}

} // namespace SqlAssist
