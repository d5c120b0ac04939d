#include "domain/services/sql_editor/sql_safety.h"

#include <QRegularExpression>

#include "core/l10n/app_strings.h"
#include "domain/services/sql_editor/sql_editor_regex.h"

const QString SqlSafety::truncateReason = QStringLiteral("TRUNCATE — mengosongkan seluruh isi tabel (permanen).");
const QString SqlSafety::dropReason = QStringLiteral("DROP — menghapus tabel/database/schema secara permanen.");
const QString SqlSafety::alterDropReason = QStringLiteral("ALTER TABLE … DROP — menghapus kolom/constraint (destruktif).");

namespace {

struct Patterns {
    QRegularExpression guardOp = SqlEditorRegex::make(QStringLiteral("^\\s*(UPDATE|DELETE|TRUNCATE|DROP|ALTER)\\b"), true);
    QRegularExpression guardWhere = SqlEditorRegex::make(QStringLiteral("\\bWHERE\\b"), true);
    QRegularExpression trivialWhere =
        SqlEditorRegex::make(QStringLiteral("\\bWHERE\\b\\s*\\(?\\s*(?:1\\s*=\\s*1|'[^']*'\\s*=\\s*'[^']*'|true)\\s*\\)?\\s*"
                                            "(?:;|$|\\bLIMIT\\b|\\bORDER\\b|\\bRETURNING\\b)"),
                             true);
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
    const auto op = p.guardOp.match(blanked);
    if (!op.hasMatch()) return std::nullopt;
    const QString word = op.captured(1).toUpper();
    if (word == QLatin1String("UPDATE") || word == QLatin1String("DELETE")) {
        if (!p.guardWhere.match(blanked).hasMatch()) return noWhereReason(word);
        if (p.trivialWhere.match(blanked).hasMatch()) return alwaysTrueReason(word);
        return std::nullopt;
    }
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
