#pragma once
// The statements of a generated script as the dialogs that run it offer them. The script is
// cut by the quote-aware splitter in the target's dialect, so a ";" and a line break inside a
// quoted default, a comment or a quoted name never cut a statement; then every line comment
// outside quotes ("--", and "#" where the dialect reads it as a comment) is dropped from each
// statement, with the lines it leaves blank, as the scripts' commented drops and notes must
// never run. Empty and comment-only pieces are no statements. Statements carry no ";".
#include <QString>
#include <QStringList>

#include "domain/services/db/sql_dialect.h"

QStringList cutScriptStatements(const QString &script, SqlDialect dialect);

// One statement without its line comments outside quotes; a line left blank by a removed
// comment goes with it, blank lines inside quotes stay. Trimmed.
QString dropLineComments(const QString &statement, SqlDialect dialect);
