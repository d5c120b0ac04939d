#include "core/utils/shell_quote.h"

QString shellQuote(const QString &argument) {
    static const QString safe = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_@%+=:,./-");
    if (argument.isEmpty()) return QStringLiteral("''");
    bool plain = true;
    for (QChar c : argument)
        if (!safe.contains(c)) {
            plain = false;
            break;
        }
    if (plain) return argument;
    return singleQuoted(argument);
}

QString singleQuoted(const QString &text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

QString shellCommand(const QStringList &argv) {
    QStringList quoted;
    for (const QString &a : argv) quoted << shellQuote(a);
    return quoted.join(QLatin1Char(' '));
}
