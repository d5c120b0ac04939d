#include "domain/services/db/sql/script_cutter.h"

#include "domain/services/db/sql/sql_formatter_service.h"

namespace {

// The lexical rules of the splitter that decide what is quoted, for the dialects it knows.
struct CutterRules {
    bool hashComments = false;
    bool backslashEscapes = false; // in '…' and "…"
    bool escapeStrings = false;    // backslash escapes in E'…' only
    bool dollarQuotes = false;
    bool bracketQuotes = false;
};

CutterRules cutterRules(SqlDialect d) {
    CutterRules r;
    switch (d) {
    case SqlDialect::generic:
    case SqlDialect::noSql: r.hashComments = r.backslashEscapes = r.dollarQuotes = r.bracketQuotes = true; break;
    case SqlDialect::mySql: r.hashComments = r.backslashEscapes = true; break;
    case SqlDialect::postgreSql: r.escapeStrings = r.dollarQuotes = true; break;
    case SqlDialect::sqlite: r.bracketQuotes = true; break;
    }
    return r;
}

// White space as the splitter reads it: a byte-order mark counts too.
bool white(QChar c) { return c.isSpace() || c.unicode() == 0xFEFF; }
QString trimWhite(QStringView text) {
    qsizetype from = 0, to = text.size();
    while (from < to && white(text[from])) ++from;
    while (to > from && white(text[to - 1])) --to;
    return text.sliced(from, to - from).toString();
}

bool asciiIdent(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}
bool letterOrNumber(QChar c) { return c.unicode() >= 0x80 && !c.isSurrogate() && c.isLetterOrNumber(); }
// As the splitter reads names: a "$" right after a name's character belongs to the name.
bool continuesName(QChar c) { return asciiIdent(c) || c == u'$' || letterOrNumber(c); }
bool startsTag(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || (u >= 0x80 && !c.isSurrogate() && c.isLetter());
}
bool continuesTag(QChar c) { return asciiIdent(c) || letterOrNumber(c); }

class CommentDropper {
public:
    CommentDropper(const QString &text, CutterRules rules) : s(text), n(text.size()), r(rules) {}

    QString run() {
        qsizetype i = 0;
        while (i < n) {
            const QChar c = s[i];
            const QChar d = i + 1 < n ? s[i + 1] : QChar();
            if ((c == u'-' && d == u'-') || (c == u'#' && r.hashComments)) {
                i = s.indexOf(u'\n', i);
                if (i < 0) i = n;
                hadComment = true;
                continue;
            }
            if (c == u'\n') {
                endLine(true);
                ++i;
                continue;
            }
            qsizetype end = i + 1;
            if (c == u'/' && d == u'*') {
                end = s.indexOf(QLatin1String("*/"), i + 2);
                end = end < 0 ? n : end + 2;
            } else if (c == u'\'' || c == u'"' || c == u'`') {
                end = quotedEnd(i, c);
            } else if (c == u'[' && r.bracketQuotes) {
                end = bracketEnd(i);
            } else if (c == u'$' && r.dollarQuotes && (i == 0 || !continuesName(s[i - 1]))) {
                if (const qsizetype tag = tagLength(i); tag > 0) end = dollarEnd(i, tag);
            }
            if (end > i + 1) keep(i, end);
            else out += c;
            i = end;
        }
        endLine(false);
        return trimWhite(out);
    }

private:
    // Copies a quoted text or a block comment whole; it may hold line breaks.
    void keep(qsizetype from, qsizetype to) {
        out += QStringView(s).sliced(from, to - from);
        quoted = true;
    }
    // A line that held only blanks and a comment goes, line break and all.
    void endLine(bool lineBreak) {
        if (hadComment && !quoted && trimWhite(QStringView(out).sliced(lineStart)).isEmpty())
            out.truncate(lineStart);
        else if (lineBreak)
            out += u'\n';
        lineStart = out.size();
        hadComment = quoted = false;
    }
    qsizetype quotedEnd(qsizetype i, QChar q) const {
        bool backslash = false;
        if (q != u'`') {
            if (r.backslashEscapes)
                backslash = true;
            else if (r.escapeStrings && q == u'\'' && i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e'))
                backslash = i < 2 || !continuesName(s[i - 2]);
        }
        for (qsizetype j = i + 1; j < n; ++j) {
            if (backslash && s[j] == u'\\') {
                ++j;
            } else if (s[j] == q) {
                if (j + 1 < n && s[j + 1] == q)
                    ++j;
                else
                    return j + 1;
            }
        }
        return n;
    }
    qsizetype bracketEnd(qsizetype i) const {
        for (qsizetype j = i + 1; j < n; ++j) {
            if (s[j] != u']') continue;
            if (j + 1 < n && s[j + 1] == u']') {
                ++j;
                continue;
            }
            return j + 1;
        }
        return n;
    }
    qsizetype tagLength(qsizetype i) const {
        qsizetype j = i + 1;
        if (j < n && s[j] == u'$') return 2;
        if (j >= n || !startsTag(s[j])) return 0;
        while (++j < n && continuesTag(s[j])) {}
        return j < n && s[j] == u'$' ? j - i + 1 : 0;
    }
    qsizetype dollarEnd(qsizetype i, qsizetype tag) const {
        const qsizetype at = s.indexOf(QStringView(s).sliced(i, tag), i + tag);
        return at < 0 ? n : at + tag;
    }

    const QString &s;
    const qsizetype n;
    const CutterRules r;
    QString out;
    qsizetype lineStart = 0; // where the line under way begins in `out`
    bool hadComment = false;
    bool quoted = false;
};

} // namespace

QString dropLineComments(const QString &statement, SqlDialect dialect) { return CommentDropper(statement, cutterRules(dialect)).run(); }

QStringList cutScriptStatements(const QString &script, SqlDialect dialect) {
    QStringList out;
    for (const QString &piece : SqlFormatterService::splitStatements(script, dialect)) {
        QString statement = dropLineComments(piece, dialect);
        if (!statement.isEmpty()) out << statement;
    }
    return out;
}
