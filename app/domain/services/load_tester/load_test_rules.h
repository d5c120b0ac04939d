#pragma once
// The load tester's text rules, as a run applies them to a step: variables, placeholders, header
// lines, the expected-status text, JSON paths into a response and the response body as text.
// Plain functions without state or widgets; the fuzz target loadtest_responses runs the two that
// read what a target server sends (jsonPath over any body, bodyText over any Content-Type).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <cmath>
#include <functional>
#include <optional>

#include "core/utils/json.h"

namespace loadtest {

using VarMap = QMap<QString, QString>;
using HeaderList = QList<QPair<QString, QString>>;

// Lines split at their first separator when it stands after the line's first character, both
// sides trimmed, in line order; other lines are ignored.
QList<QPair<QString, QString>> splitLines(const QString &text, QChar separator);
// Lines "name = value" as splitLines reads them; a later line of the same name wins, other lines
// are ignored. Also the extract lines.
QList<QPair<QString, QString>> splitAssignments(const QString &text);
VarMap parseVars(const QString &text);

// Every {{name}} (letters, digits, underscores) replaced by its variable, once, left to right;
// an unknown name stays as written, braces included.
QString sub(const QString &text, const VarMap &vars);
// Every such placeholder replaced by what `by` makes of its name; other text unchanged.
QString replacePlaceholders(const QString &text, const std::function<QString(const QString &name)> &by);

// Lines "Name: value": the name trimmed and literal, the value trimmed with placeholders
// replaced; a later line of exactly the same name replaces the earlier one in its place.
HeaderList parseHeaders(const QString &text, const VarMap &vars);

// A header line break would let a value (an extracted one comes from the target) add headers
// of its own: such a header is never sent.
bool headerIsSendable(const QString &name, const QString &value);

// The value at a dot-separated path (numeric segments index arrays); nullopt for nothing.
// JSON null counts as nothing.
std::optional<Json> jsonPath(const Json &root, const QString &path);
// The text an extracted value gives a variable: texts as they are, everything else in its
// compact JSON form (integers as digits, true and false, fractions shortest, objects compact).
QString extractedText(const Json &value);

// Extraction after a response: each "name = path" line of the extract text read from the body's
// JSON into vars; a body that is not JSON or a path leading nowhere sets nothing.
void extractInto(VarMap &vars, const QString &extractText, const QString &bodyText);

// Empty text: 200 to 399. Otherwise any entry of a comma and white-space separated list of
// codes ("201") and classes ("2xx", either case) matching.
bool statusOk(int status, const QString &expected);

// The body decoded by the charset the Content-Type names when it is known; UTF-8 for
// "application/json" without one; Latin-1 otherwise. Bytes that do not decode become
// replacement characters.
QString bodyText(const QByteArray &body, const QByteArray &contentType);

// When virtual user i of n starts, in ms after its entry: rampUp x 1000 x i / n rounded half
// away from zero; 0 without a ramp-up or with a single user.
int rampUpOffsetMs(int rampUpSecs, int i, int n);

// The scope made valid for an app of groupCount groups: "all", a "feature:" position it has,
// or "app".
QString safeScope(const QString &scope, int groupCount);

// Halves away from zero, as every figure of the load tester is rounded.
inline qint64 roundHalfAway(double v) { return qint64(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

} // namespace loadtest
