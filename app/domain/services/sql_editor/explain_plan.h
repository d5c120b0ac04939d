#pragma once
// The query editor's two ways to see a plan, without widgets. The EXPLAIN action runs the text
// through the run pipeline with every statement prefixed, so nothing runs unexplained. Visual
// Explain asks for one plan of the first statement only (a session that takes several
// statements per call, like SQLite's, would otherwise run the later ones) and never fails:
// a JSON plan drawn as an ExplainNode tree (PostgreSQL family, MySQL and MariaDB), else the
// engine's tabular EXPLAIN with a note saying why, else the error.
//
// The engine is the picked profile's engine name, else the name of the explorer session's
// dialect (QueryEditorRules::engineOfDialect): a PostgreSQL explorer session gets the
// PostgreSQL plan tree, not the MySQL attempt.
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/models/explain_node.h"
#include "domain/services/db/sql_dialect.h"

class BaseSession;

// One plan answer; exactly one shape is filled: root (+ rawJson, note), rows (+ columns,
// note) or error.
struct ExplainResult {
    std::optional<ExplainNode> root;
    std::optional<QString> rawJson; // the decoded plan, indented by two blanks
    std::optional<QString> note;
    std::optional<Rows> rows;
    std::optional<QStringList> columns; // the first row's keys in order; empty without rows
    std::optional<QString> error;
};

namespace ExplainPlan {

using SessionSource = std::function<QFuture<std::shared_ptr<BaseSession>>()>;

inline const QString analyzeNote = QStringLiteral("ANALYZE aktif: query benar-benar dijalankan pada server.");
inline const QString unknownShape = QStringLiteral("Bentuk plan tak dikenal");

// The active query text with one final ";" and the blanks after it removed.
QString statementText(const QString &activeText);
// "PostgreSQL", "CockroachDB" and "Supabase", exactly.
bool isPgFamily(const QString &engine);
// The text with its first "Exception: " removed, wherever it stands.
QString cleanErr(const QString &text);
QString cleanErr(std::exception_ptr error);
// The picked profile's engine, else the explorer session's by its dialect.
QString engineFor(const std::optional<ConnectionProfile> &picked, SqlDialect explorerDialect);

// The EXPLAIN action's override text: each statement of the text (split in the dialect)
// prefixed with "EXPLAIN ", or "EXPLAIN ANALYZE " for a read-only statement of the
// PostgreSQL family; joined with ";\n".
QString explainRunText(const QString &text, const QString &engine, SqlDialect dialect);
// The first statement of the split text (the whole text when the splitter finds none).
QString firstStatement(const QString &text, SqlDialect dialect);

// The plan request; never fails. With analyze on a read-only editor, a statement that is not
// read-only gets the read-only refusal as the error and nothing is sent. Continuations run on
// `context`.
QFuture<ExplainResult> request(QObject *context, const SessionSource &session, const QString &text, const QString &engine,
                               bool analyze, bool readOnly);
// The tabular EXPLAIN with the note; fails when the query fails.
QFuture<ExplainResult> fallback(QObject *context, const std::shared_ptr<BaseSession> &session, const QString &text,
                                const QString &note);

} // namespace ExplainPlan
