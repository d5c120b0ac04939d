#pragma once
// The query editor's AI help without widgets: the three requests' system prompts and user
// messages (ENGINE names the SQL dialect), the schema context that the first and third send,
// and the SQL read out of an answer. Each request is one AiService::sendMessage exchange of a
// single user message; nothing goes into the chat sessions.
#include <QFuture>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class BaseSession;

namespace AiSqlHelp {

inline constexpr int kMaxTables = 25;
inline constexpr int kMaxContextChars = 6000;

QString nlToSqlSystemPrompt(const QString &engine);
QString explainSystemPrompt(const QString &engine);
QString optimizeSystemPrompt(const QString &engine);

// `schema` is the context text (ending in a line break) or empty.
QString nlToSqlMessage(const QString &request, const QString &engine, const QString &schema);
QString explainMessage(const QString &engine, const QString &query);
QString optimizeMessage(const QString &engine, const QString &schema, const QString &query);

// The SQL of an answer: the first fenced block's content when it has any, from its first line
// that starts with a statement word to the end, trimmed; empty when there is none.
QString stripCodeFences(const QString &answer);

// One line per table: "name(col TYPE, col2)". At most kMaxTables named tables and
// kMaxContextChars characters; tables read one after another; a table whose columns cannot
// be read gives "name()"; no schema, or a failure to list the tables, gives the empty text.
// Never fails. Continuations run on `context`.
QFuture<QString> buildSchemaContext(QObject *context, QFuture<std::shared_ptr<BaseSession>> session,
                                    const std::optional<QString> &schema);

} // namespace AiSqlHelp
