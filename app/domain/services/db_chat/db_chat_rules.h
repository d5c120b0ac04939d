#pragma once
// The database chat's texts and checks as plain functions: the dialect named in the prompt,
// the two prompts, reading the query and its reason out of the model's answer, the read-only
// guard, and the cell text of the result table. The answer comes from an outside service
// steered by names and rows others wrote, so the readers here are fuzzed.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "core/utils/row.h"

namespace DbChatRules {

inline constexpr int kMaxTables = 25;
inline constexpr int kMaxSchemaChars = 6000;
inline constexpr int kMaxEarlierTurns = 6;
inline constexpr int kKeptRows = 50;
inline constexpr int kMaxRowsJsonChars = 4000;
inline constexpr int kMaxCellChars = 60;

extern const QString kSqlSystemPrompt;
extern const QString kSummarySystemPrompt;

// "PostgreSQL", "Microsoft SQL Server (T-SQL)", "SQLite", "MariaDB" or "MySQL".
QString dialectFor(const QString &engine);

// One table's line of the schema text: name(col TYPE, ...) and a line break.
struct SchemaTable {
    QString name;
    Rows columns; // getTableSchema's rows; empty when they could not be read
};
// The entry of one column row: "name TYPE", the name alone without a type, empty without a name.
QString columnEntry(const Row &column);
QString tableLine(const SchemaTable &table);
// Appends lines until the text passes the limit, then cuts it to kMaxSchemaChars.
QString schemaText(const QList<SchemaTable> &tables);

// An earlier question with the query it got (empty when none).
struct EarlierTurn {
    QString question;
    QString sql;
};
QString buildSqlPrompt(const QString &dialect, const QString &database, const QString &schema,
                       const QList<EarlierTurn> &earlier, const QString &question);

QString extractSql(const QString &answer);
std::optional<QString> tryExtractExplain(const QString &answer);
// The cleaned query to run, or none when it is not one read-only SELECT/WITH.
std::optional<QString> sanitizeReadOnly(const QString &sql, const QString &engine);
// Whether the forbidden-word pattern matches anywhere in the text.
bool hasForbiddenWord(const QString &text);

// The kept rows as compact JSON (a plain rendering when a value has no JSON form), cut.
QString rowsText(const Rows &rows);
QString buildSummaryPrompt(const QString &question, const QString &sql, const Rows &rows);

// The error's text with the first "Exception: " removed.
QString clean(const QString &errorText);
QString fmtCell(const QVariant &value);

} // namespace DbChatRules
