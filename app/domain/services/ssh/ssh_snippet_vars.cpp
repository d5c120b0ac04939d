#include "domain/services/ssh/ssh_snippet_vars.h"

#include <QRegularExpression>

QStringList extractSnippetVars(const QString &command) {
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{\\s*([a-zA-Z0-9_]+)\\s*\\}\\}"));
    QStringList names;
    for (auto it = placeholder.globalMatch(command); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!names.contains(name)) names << name;
    }
    return names;
}

QString applySnippetVars(const QString &command, const SnippetVarValues &values) {
    QString text = command;
    for (const auto &[name, value] : values) {
        const QRegularExpression placeholder(QStringLiteral("\\{\\{\\s*") + QRegularExpression::escape(name) +
                                             QStringLiteral("\\s*\\}\\}"));
        // Built by hand: QString::replace would read "\1" in a value as a back-reference.
        QString out;
        qsizetype from = 0;
        for (auto it = placeholder.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            out += QStringView(text).mid(from, m.capturedStart() - from);
            out += value;
            from = m.capturedEnd();
        }
        out += QStringView(text).mid(from);
        text = out;
    }
    return text;
}
