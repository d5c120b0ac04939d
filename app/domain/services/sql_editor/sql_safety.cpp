#include "domain/services/sql_editor/sql_safety.h"

#include <QRegularExpression>
#include <QSet>

#include "core/l10n/app_strings.h"
#include "domain/services/sql_editor/sql_editor_regex.h"

const QString SqlSafety::truncateReason = QStringLiteral("TRUNCATE — mengosongkan seluruh isi tabel (permanen).");
const QString SqlSafety::dropReason = QStringLiteral("DROP — menghapus tabel/database/schema secara permanen.");
const QString SqlSafety::alterDropReason = QStringLiteral("ALTER TABLE … DROP — menghapus kolom/constraint (destruktif).");

namespace {

struct Patterns {
    QRegularExpression guardOp = SqlEditorRegex::make(QStringLiteral("^\\s*(UPDATE|DELETE|TRUNCATE|DROP|ALTER)\\b"), true);
    QRegularExpression dropObj = SqlEditorRegex::make(QStringLiteral("^\\s*DROP\\s+(TABLE|DATABASE|SCHEMA)\\b"), true);
    QRegularExpression alterDrop = SqlEditorRegex::make(QStringLiteral("^\\s*ALTER\\s+TABLE\\b[\\s\\S]*\\bDROP\\b"), true);
    QRegularExpression destructive = SqlEditorRegex::make(QStringLiteral("^\\s*(DELETE|UPDATE|DROP|TRUNCATE|ALTER)\\b"), true);
    QRegularExpression noWhere = SqlEditorRegex::make(QStringLiteral("\\bWHERE\\b"), true);
    QRegularExpression firstWord = SqlEditorRegex::make(QStringLiteral("^\\(?\\s*([A-Za-z]+)"), false);
    // SET … TRANSACTION / CHARACTERISTICS, and the settings and functions that turn a
    // session's read-only mode (MySQL, PostgreSQL, SQLite) on or off.
    QRegularExpression modeChange = SqlEditorRegex::make(
        QStringLiteral("^\\s*SET\\b[\\s\\S]*\\b(?:TRANSACTION|CHARACTERISTICS)\\b|\\b(?:default_transaction_read_only|"
                       "transaction_read_only|tx_read_only|query_only|set_config)\\b"),
        true);
    QRegularExpression writeWord =
        SqlEditorRegex::make(QStringLiteral("\\b(INSERT|UPDATE|DELETE|MERGE|DROP|ALTER|CREATE|TRUNCATE)\\b"), false);
};

const Patterns &patterns() {
    static const Patterns p;
    return p;
}

const QStringList kReadOnlyWords = {QStringLiteral("SELECT"),   QStringLiteral("EXPLAIN"), QStringLiteral("SHOW"),
                                    QStringLiteral("DESCRIBE"), QStringLiteral("DESC"),    QStringLiteral("PRAGMA"),
                                    QStringLiteral("USE"),      QStringLiteral("SET")};

// The blanked copy of a character inside a literal or comment.
QChar blank(QChar c) { return c == QLatin1Char('\n') ? c : QLatin1Char(' '); }

// "$" of the patterns means the end of the text; a text ending in a line feed would let PCRE
// match before it, so the texts it is applied to are trimmed first.
QString leftTrimmed(const QString &text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    return text.mid(i);
}

bool isWordStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isWordPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// A WHERE condition of blanked text that names no column, parameter or variable: numbers,
// literals, operators and the words below only (WHERE 1, WHERE true, WHERE 1=1, 'a'='a').
bool isConstantCondition(const QString &condition) {
    static const QSet<QString> words = {QStringLiteral("TRUE"), QStringLiteral("FALSE"), QStringLiteral("NOT"),
                                        QStringLiteral("AND"),  QStringLiteral("OR"),    QStringLiteral("XOR"),
                                        QStringLiteral("IS"),   QStringLiteral("NULL"),  QStringLiteral("IN"),
                                        QStringLiteral("BETWEEN"), QStringLiteral("LIKE")};
    static const QString plain = QStringLiteral(" \t\r\n.=<>!+-*/%|&^~,();'");
    bool any = false;
    for (qsizetype i = 0; i < condition.size();) {
        const QChar c = condition[i];
        if (c.isDigit()) {
            while (i < condition.size() && isWordPart(condition[i])) ++i; // 1, 1e5, 0x1f
            any = true;
        } else if (isWordStart(c)) {
            const qsizetype from = i;
            while (i < condition.size() && isWordPart(condition[i])) ++i;
            if (!words.contains(condition.mid(from, i - from).toUpper())) return false;
            any = true;
        } else if (c.isSpace() || plain.contains(c)) {
            any = any || c == u'\'';
            ++i;
        } else {
            return false; // a quoted name, a parameter, a variable
        }
    }
    return any;
}

// UPDATE and DELETE, also as the statement of a WITH: without a WHERE of the statement itself
// (one inside a subquery, of the SET list say, does not count), or with a constant one.
std::optional<QString> rowChangeReason(const QString &blanked) {
    int depth = 0;
    QString op;
    bool first = true;
    qsizetype where = -1, end = blanked.size();
    for (qsizetype i = 0; i < blanked.size();) {
        const QChar c = blanked[i];
        if (c == u'(' || c == u')') {
            depth += c == u'(' ? 1 : -1;
            ++i;
            continue;
        }
        if (!isWordStart(c)) {
            ++i;
            continue;
        }
        const qsizetype from = i;
        while (i < blanked.size() && isWordPart(blanked[i])) ++i;
        if (depth != 0) continue;
        const QString word = blanked.mid(from, i - from).toUpper();
        if (first) {
            first = false;
            if (word == QLatin1String("WITH")) continue;
        }
        if (op.isEmpty()) {
            if (word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")) op = word;
            else if (word == QLatin1String("SELECT") || word == QLatin1String("INSERT") || word == QLatin1String("MERGE") ||
                     word == QLatin1String("VALUES") || word == QLatin1String("TABLE"))
                return std::nullopt;
            continue;
        }
        if (where < 0) {
            if (word == QLatin1String("WHERE")) where = i;
        } else if (word == QLatin1String("LIMIT") || word == QLatin1String("ORDER") || word == QLatin1String("RETURNING")) {
            end = from;
            break;
        }
    }
    if (op.isEmpty()) return std::nullopt;
    if (where < 0) return SqlSafety::noWhereReason(op);
    if (isConstantCondition(blanked.mid(where, end - where))) return SqlSafety::alwaysTrueReason(op);
    return std::nullopt;
}

} // namespace

QString SqlSafety::stripSqlLiterals(const QString &text) {
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && text[i] != QLatin1Char('\n')) {
                out += QLatin1Char(' ');
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            out += QStringLiteral("  ");
            i += 2;
            while (i < n) {
                if (text[i] == QLatin1Char('*') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
                    out += QStringLiteral("  ");
                    i += 2;
                    break;
                }
                out += blank(text[i]);
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            out += c;
            ++i;
            while (i < n) {
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        out += QStringLiteral("  ");
                        i += 2;
                        continue;
                    }
                    out += c;
                    ++i;
                    break;
                }
                out += blank(text[i]);
                ++i;
            }
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

bool SqlSafety::changesReadOnlyMode(const QString &statement) {
    return patterns().modeChange.match(leftTrimmed(stripSqlLiterals(statement))).hasMatch();
}

bool SqlSafety::mayCallFunctions(const QString &statement) {
    // Keywords a "(" may follow, and built-ins that write nothing.
    static const QStringList words =
        QStringLiteral("in exists any all some values as from join on using over filter within where and or not select "
                       "lateral when then else by having union intersect except row array distinct limit offset with "
                       "materialized is between like ilike case cast count sum avg min max coalesce nullif greatest "
                       "least lower upper length char_length substring substr trim replace concat round floor ceil abs "
                       "now date_trunc extract to_char array_agg string_agg json_agg jsonb_agg row_number rank "
                       "dense_rank lag lead generate_series")
            .split(u' ');
    static const QSet<QString> harmless(words.begin(), words.end());
    const QString blanked = stripSqlLiterals(statement);
    for (qsizetype i = 0; i < blanked.size();) {
        if (!isWordStart(blanked[i])) {
            ++i;
            continue;
        }
        const qsizetype from = i;
        while (i < blanked.size() && isWordPart(blanked[i])) ++i;
        qsizetype k = i;
        while (k < blanked.size() && blanked[k].isSpace()) ++k;
        if (k >= blanked.size() || blanked[k] != u'(') continue;
        const bool qualified = from > 0 && blanked[from - 1] == u'.';
        const bool catalog = qualified && blanked.mid(0, from - 1).endsWith(QLatin1String("pg_catalog"), Qt::CaseInsensitive);
        if ((qualified && !catalog) || !harmless.contains(blanked.mid(from, i - from).toLower())) return true;
    }
    return false;
}

bool SqlSafety::hasSqliteParameters(const QString &statement) {
    const QString blanked = stripSqlLiterals(statement);
    for (qsizetype i = 0; i < blanked.size(); ++i) {
        const QChar c = blanked[i];
        if (c == u'?') return true;
        if (c != u':' && c != u'@' && c != u'$') continue;
        const QChar before = i > 0 ? blanked[i - 1] : QChar();
        const QChar next = i + 1 < blanked.size() ? blanked[i + 1] : QChar();
        if (isWordPart(before) || before == u':' || next == u':') continue; // a name's own "$", "::"
        if (isWordStart(next) || (c == u'$' && next.isDigit())) return true;
    }
    return false;
}

bool SqlSafety::isReadOnlyStatement(const QString &statement) {
    if (changesReadOnlyMode(statement)) return false;
    const QString blanked = leftTrimmed(stripSqlLiterals(statement));
    const auto m = patterns().firstWord.match(blanked);
    if (!m.hasMatch()) return true;
    const QString word = m.captured(1).toUpper();
    const QString upper = blanked.toUpper();
    static const QRegularExpression analyze = SqlEditorRegex::make(QStringLiteral("\\bANALYZE\\b"), false);
    const bool executes = word == QLatin1String("WITH") || (word == QLatin1String("EXPLAIN") && analyze.match(upper).hasMatch());
    if (!executes) return kReadOnlyWords.contains(word);
    return !patterns().writeWord.match(upper).hasMatch();
}

QString SqlSafety::noWhereReason(const QString &operation) {
    return operation + QStringLiteral(" tanpa WHERE — mengubah SEMUA baris tabel.");
}

QString SqlSafety::alwaysTrueReason(const QString &operation) {
    return operation + QStringLiteral(" dengan WHERE selalu-benar (mis. 1=1) — efeknya SEMUA baris.");
}

std::optional<QString> SqlSafety::dangerReason(const QString &statement) {
    const QString blanked = stripSqlLiterals(statement).trimmed();
    if (blanked.isEmpty()) return std::nullopt;
    const Patterns &p = patterns();
    static const QRegularExpression with = SqlEditorRegex::make(QStringLiteral("^WITH\\b"), true);
    if (with.match(blanked).hasMatch()) return rowChangeReason(blanked);
    const auto op = p.guardOp.match(blanked);
    if (!op.hasMatch()) return std::nullopt;
    const QString word = op.captured(1).toUpper();
    if (word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")) return rowChangeReason(blanked);
    if (word == QLatin1String("TRUNCATE")) return truncateReason;
    if (word == QLatin1String("DROP")) return p.dropObj.match(blanked).hasMatch() ? std::optional(dropReason) : std::nullopt;
    return p.alterDrop.match(blanked).hasMatch() ? std::optional(alterDropReason) : std::nullopt;
}

QList<DangerItem> SqlSafety::dangerItems(const QStringList &statements) {
    QList<DangerItem> items;
    for (const QString &statement : statements)
        if (const auto reason = dangerReason(statement)) items.append({statement.trimmed(), *reason});
    return items;
}

std::optional<QString> SqlSafety::dangerNote(const QString &runText) {
    const Patterns &p = patterns();
    const auto op = p.destructive.match(runText);
    if (!op.hasMatch()) return std::nullopt;
    const QString word = op.captured(1).toUpper();
    if (word == QLatin1String("DELETE") || word == QLatin1String("UPDATE")) {
        if (!p.noWhere.match(runText).hasMatch())
            return word + QLatin1Char(' ') + AppStrings::of(QStringLiteral("cq_danger_no_where"));
        return word + QLatin1Char(' ') + AppStrings::of(QStringLiteral("cq_danger_prod"));
    }
    if (word == QLatin1String("DROP") || word == QLatin1String("TRUNCATE"))
        return word + QLatin1Char(' ') + AppStrings::of(QStringLiteral("cq_danger_permanent"));
    return AppStrings::of(QStringLiteral("cq_danger_alter"));
}
