#pragma once
// The code-execution services' requests and answers, and the reading of an AI answer into
// code: plain functions over texts and bytes, no network (the fuzz target's readers).
#include <QByteArray>
#include <QString>
#include <optional>

#include "domain/models/code_execution_result.h"

struct CodeRunnerSettings;
struct SupportedLanguage;

namespace CodeRunAnswers {

// Request bodies, members in the services' key order; "stdin" only for a non-empty input.
QByteArray glotBody(const SupportedLanguage &language, const QString &code, const std::optional<QString> &input);
QByteArray judge0Body(const SupportedLanguage &language, const QString &code, const std::optional<QString> &input);
QByteArray pistonBody(const SupportedLanguage &language, const QString &code, const std::optional<QString> &input);
// The Piston base address without trailing white space and one trailing "/", + "/api/v2/execute".
QString pistonEndpoint(const QString &baseUrl);

// The result of an answer that arrived (any status, any body); executionTime is left unset.
CodeExecutionResult readGlot(int status, const QByteArray &body, const CodeRunnerSettings &settings);
CodeExecutionResult readJudge0(int status, const QByteArray &body, const CodeRunnerSettings &settings);
CodeExecutionResult readPiston(int status, const QByteArray &body, const CodeRunnerSettings &settings);

// The inner text of the first fenced block, trimmed; the whole answer trimmed without one.
QString extractCode(const QString &answer);
// The tag of the first fence with one, lower-cased and mapped through the alias table; the
// default without one.
QString detectLang(const QString &answer, const QString &defaultId);

} // namespace CodeRunAnswers
