#pragma once
// The query editor's fixed patterns are written for script-engine regular expressions; this
// builds them so they match the same texts under PCRE: "\s" outside a character class is the
// script engine's white space (ASCII and the Unicode spaces), "\b" and "\w" stay ASCII, and
// nothing is multi-line or dot-all. Callers apply "$" only to texts without a trailing line
// feed, where PCRE's "$" and the script engine's agree.
#include <QRegularExpression>
#include <QString>

namespace SqlEditorRegex {

QRegularExpression make(const QString &pattern, bool ignoreCase);

} // namespace SqlEditorRegex
