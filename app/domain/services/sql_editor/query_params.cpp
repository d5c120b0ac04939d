#include "domain/services/sql_editor/query_params.h"

#include <QRegularExpression>
#include <QSet>

#include "domain/services/sql_editor/sql_editor_regex.h"

namespace QueryParams {

namespace {
const QRegularExpression &placeholder() {
    static const QRegularExpression re = SqlEditorRegex::make(QStringLiteral("\\{\\{\\s*(\\w+)\\s*\\}\\}"), false);
    return re;
}
} // namespace

QStringList extract(const QString &text) {
    QStringList names;
    QSet<QString> seen;
    for (auto it = placeholder().globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    return names;
}

QString substitute(const QString &text, const ParamAnswers &answers) {
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (auto it = placeholder().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const auto answer = answers.constFind(m.captured(1));
        if (answer == answers.constEnd()) continue;
        out += QStringView(text).mid(at, m.capturedStart() - at);
        out += *answer;
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace QueryParams
