#pragma once
// The {{name}} placeholders of a query-editor run: a name of ASCII letters, digits and
// underscores between two pairs of braces, white space allowed inside the braces, letter case
// significant. Placeholders count wherever they stand, comments and literals included, and are
// replaced by the typed text as it is: no quoting, no escaping (the values are the user's own).
#include <QMap>
#include <QString>
#include <QStringList>

using ParamAnswers = QMap<QString, QString>;

namespace QueryParams {

// The distinct names in order of their first appearance.
QStringList extract(const QString &text);
// Every placeholder replaced by the answer for its name; one without an answer stays as written.
QString substitute(const QString &text, const ParamAnswers &answers);

} // namespace QueryParams
