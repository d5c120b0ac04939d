#include "domain/services/db_chat/db_chat_rules.h"

#include <QByteArray>
#include <QRegularExpression>
#include <cmath>

#include "core/utils/json.h"

namespace DbChatRules {

const QString kSqlSystemPrompt = QStringLiteral(
    "You are a data analyst. Given a schema and a question, respond with a JSON object {\"sql\": \"<one read-only SELECT "
    "query>\", \"explain\": \"<short reason>\"}. Only SELECT/read queries. No DML/DDL. Use the given dialect. Return ONLY "
    "the JSON object, no prose, no markdown fences.");
const QString kSummarySystemPrompt = QStringLiteral("You are a data analyst summarizing query results for a user.");

namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Compiled once, shared by every chat.
const QRegularExpression &dbChatForbiddenRe() {
    static const QRegularExpression re(
        QStringLiteral("\\b(INSERT|UPDATE|DELETE|DROP|ALTER|TRUNCATE|CREATE|REPLACE|MERGE|GRANT|REVOKE|CALL|EXEC|EXECUTE|ATTACH|"
                       "PRAGMA|VACUUM|INTO|COPY|SET|USE|LOCK|UNLOCK|RENAME|COMMENT|ANALYZE|REINDEX)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &dbChatLimitRe() {
    static const QRegularExpression re(QStringLiteral("\\bLIMIT\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The object from the first "{" to the last "}", when it decodes to a JSON object.
std::optional<Json> dbChatAnswerObject(const QString &trimmed) {
    const qsizetype open = trimmed.indexOf(QLatin1Char('{'));
    const qsizetype close = trimmed.lastIndexOf(QLatin1Char('}'));
    if (open < 0 || close < open) return std::nullopt;
    std::optional<Json> j = json::parse(trimmed.mid(open, close - open + 1));
    if (!j || !j->is_object()) return std::nullopt;
    return j;
}

std::optional<QString> dbChatTextMember(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// A value's JSON form; false when it has none (bytes, NaN, a text that is not UTF-16 clean).
bool dbChatJsonValue(const QVariant &value, Json &out) {
    if (!value.isValid() || value.isNull()) {
        out = nullptr;
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: out = value.toBool(); return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: out = value.toLongLong(); return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong: out = value.toULongLong(); return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return false;
        out = d;
        return true;
    }
    case QMetaType::QByteArray: return false;
    default: break;
    }
    out = value.toString().toStdString();
    return true;
}

QString dbChatPlainValue(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QByteArray) return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    return value.toString();
}

} // namespace

QString dialectFor(const QString &engine) {
    if (engine == QLatin1String("PostgreSQL") || engine == QLatin1String("CockroachDB") || engine == QLatin1String("Supabase"))
        return QStringLiteral("PostgreSQL");
    if (engine == QLatin1String("MSSQL")) return QStringLiteral("Microsoft SQL Server (T-SQL)");
    if (engine == QLatin1String("SQLite")) return QStringLiteral("SQLite");
    if (engine == QLatin1String("MariaDB")) return QStringLiteral("MariaDB");
    return QStringLiteral("MySQL");
}

QString columnEntry(const Row &column) {
    const QString name = column.contains(QStringLiteral("Field")) ? column.text(QStringLiteral("Field"))
                                                                  : column.text(QStringLiteral("column_name"));
    if (name.isEmpty()) return QString();
    const QString type = column.contains(QStringLiteral("Type")) ? column.text(QStringLiteral("Type"))
                                                                 : column.text(QStringLiteral("data_type"));
    return type.isEmpty() ? name : name + QLatin1Char(' ') + type.toUpper();
}

QString tableLine(const SchemaTable &table) {
    QStringList entries;
    for (const Row &c : table.columns) {
        const QString e = columnEntry(c);
        if (!e.isEmpty()) entries << e;
    }
    return table.name + QLatin1Char('(') + entries.join(QStringLiteral(", ")) + QStringLiteral(")\n");
}

QString schemaText(const QList<SchemaTable> &tables) {
    QString text;
    int written = 0;
    for (const SchemaTable &t : tables) {
        if (written == kMaxTables) break;
        if (t.name.isEmpty()) continue;
        text += tableLine(t);
        ++written;
        if (text.size() > kMaxSchemaChars) break;
    }
    return text.left(kMaxSchemaChars);
}

QString buildSqlPrompt(const QString &dialect, const QString &database, const QString &schema,
                       const QList<EarlierTurn> &earlier, const QString &question) {
    QString p;
    p += QStringLiteral("Dialect: ") + dialect + QLatin1Char('\n');
    p += QStringLiteral("Database: ") + database + QLatin1Char('\n');
    p += QLatin1Char('\n');
    p += QStringLiteral("Schema (table(columns)):\n");
    p += (schema.isEmpty() ? QStringLiteral("(schema unavailable)") : schema) + QLatin1Char('\n');
    p += QLatin1Char('\n');
    QString conversation;
    int listed = 0;
    for (const EarlierTurn &t : earlier) {
        if (t.sql.isEmpty()) continue;
        if (listed == kMaxEarlierTurns) break;
        conversation += QStringLiteral("Q: ") + t.question + QLatin1Char('\n');
        conversation += QStringLiteral("SQL: ") + t.sql + QLatin1Char('\n');
        ++listed;
    }
    if (listed > 0) p += QStringLiteral("Conversation so far:\n") + conversation + QLatin1Char('\n');
    p += QStringLiteral("Current question: ") + question.trimmed() + QLatin1Char('\n');
    p += QLatin1Char('\n');
    p += QStringLiteral("Respond with ONLY the JSON object described.\n");
    return p;
}

QString extractSql(const QString &answer) {
    const QString trimmed = answer.trimmed();
    if (const std::optional<Json> object = dbChatAnswerObject(trimmed))
        if (const std::optional<QString> sql = dbChatTextMember(*object, "sql")) return *sql;
    static const QRegularExpression fence(QStringLiteral("```(?:sql)?\\s*([\\s\\S]*?)```"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch f = fence.match(trimmed);
    if (f.hasMatch()) {
        const QString body = f.captured(1).trimmed();
        if (!body.isEmpty()) return body;
    }
    static const QRegularExpression bare(QStringLiteral("^\\s*(WITH|SELECT)\\b"),
                                         QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    const QRegularExpressionMatch b = bare.match(trimmed);
    if (b.hasMatch()) return trimmed.mid(b.capturedStart()).trimmed();
    return QString();
}

std::optional<QString> tryExtractExplain(const QString &answer) {
    if (const std::optional<Json> object = dbChatAnswerObject(answer.trimmed())) return dbChatTextMember(*object, "explain");
    return std::nullopt;
}

bool hasForbiddenWord(const QString &text) { return dbChatForbiddenRe().match(text).hasMatch(); }

std::optional<QString> sanitizeReadOnly(const QString &sql, const QString &engine) {
    static const QRegularExpression lineComment(QStringLiteral("--[^\\n]*"));
    static const QRegularExpression blockComment(QStringLiteral("/\\*[\\s\\S]*?\\*/"));
    static const QRegularExpression finalSemicolon(QStringLiteral(";\\s*$"));
    QString s = sql.trimmed();
    s.replace(lineComment, QStringLiteral(" "));
    s.replace(blockComment, QStringLiteral(" "));
    // "$" alone would also match before a last line break; the whole text's end is meant.
    const QRegularExpressionMatch last = finalSemicolon.match(s);
    if (last.hasMatch() && last.capturedEnd() == s.size()) s.truncate(last.capturedStart());
    s = s.trimmed();
    if (s.isEmpty() || s.contains(QLatin1Char(';'))) return std::nullopt;
    const QString lower = s.toLower();
    if (!lower.startsWith(QLatin1String("select")) && !lower.startsWith(QLatin1String("with"))) return std::nullopt;
    if (hasForbiddenWord(s)) return std::nullopt;
    if (engine != QLatin1String("MSSQL") && !dbChatLimitRe().match(s).hasMatch()) s += QStringLiteral(" LIMIT 200");
    return s;
}

QString rowsText(const Rows &rows) {
    QString text;
    Json array = Json::array();
    bool encodable = true;
    for (const Row &r : rows) {
        Json object = Json::object();
        const QStringList names = r.columns();
        for (int i = 0; i < r.size() && encodable; ++i) {
            Json v;
            encodable = dbChatJsonValue(r.valueAt(i), v);
            object[names.at(i).toStdString()] = std::move(v);
        }
        if (!encodable) break;
        array.push_back(std::move(object));
    }
    if (encodable) {
        try {
            text = QString::fromStdString(array.dump());
        } catch (const std::exception &) {
            encodable = false;
        }
    }
    if (!encodable) {
        // One line per row: column: value, ... (bytes as hex).
        QStringList lines;
        for (const Row &r : rows) {
            QStringList cells;
            const QStringList names = r.columns();
            for (int i = 0; i < r.size(); ++i) cells << names.at(i) + QStringLiteral(": ") + dbChatPlainValue(r.valueAt(i));
            lines << cells.join(QStringLiteral(", "));
        }
        text = lines.join(QLatin1Char('\n'));
    }
    if (text.size() > kMaxRowsJsonChars) text = text.left(kMaxRowsJsonChars) + kEllipsis;
    return text;
}

QString buildSummaryPrompt(const QString &question, const QString &sql, const Rows &rows) {
    QString p;
    p += QStringLiteral("Question: ") + question + QLatin1Char('\n');
    p += QStringLiteral("SQL executed: ") + sql + QLatin1Char('\n');
    p += QStringLiteral("Row count: ") + QString::number(rows.size()) + QLatin1Char('\n');
    p += QLatin1Char('\n');
    p += QStringLiteral("Result rows (JSON, up to 50):\n");
    p += rowsText(rows) + QLatin1Char('\n');
    p += QLatin1Char('\n');
    p += QStringLiteral("Answer the question in clear, concise natural language based on these rows. If empty, say no matching "
                        "data was found. Do not invent numbers beyond the rows.\n");
    return p;
}

QString clean(const QString &errorText) {
    QString s = errorText;
    const qsizetype at = s.indexOf(QLatin1String("Exception: "));
    if (at >= 0) s.remove(at, 11);
    return s;
}

QString fmtCell(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    const QString text = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
    if (text.size() > kMaxCellChars) return text.left(kMaxCellChars) + kEllipsis;
    return text;
}

} // namespace DbChatRules
