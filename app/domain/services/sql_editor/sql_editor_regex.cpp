#include "domain/services/sql_editor/sql_editor_regex.h"

namespace SqlEditorRegex {

namespace {
// What the script engine's "\s" matches, as the body of a character class.
const QString kSpaceClass = QStringLiteral("\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                                           "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
} // namespace

QRegularExpression make(const QString &pattern, bool ignoreCase) {
    QString out;
    out.reserve(pattern.size() + 64);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            const QChar next = pattern[i + 1];
            // Inside a class "\s" only ever stands next to "\S" here ([\s\S]: any character),
            // which means the same under both engines.
            if (next == QLatin1Char('s') && !inClass) {
                out += QLatin1Char('[') + kSpaceClass + QLatin1Char(']');
            } else {
                out += c;
                out += next;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('[')) inClass = true;
        if (c == QLatin1Char(']')) inClass = false;
        out += c;
    }
    QRegularExpression re(out, ignoreCase ? QRegularExpression::CaseInsensitiveOption : QRegularExpression::NoPatternOption);
    re.optimize();
    return re;
}

} // namespace SqlEditorRegex
