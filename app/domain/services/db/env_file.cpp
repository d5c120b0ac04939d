#include "domain/services/db/env_file.h"

#include <QRegularExpression>

QString envFileWithKey(const QString &content, const QString &key, const QString &value) {
    static const QRegularExpression quoteWorthy(QStringLiteral("[\\s#\"']"));
    QString written = value;
    if (!value.isEmpty() && value.contains(quoteWorthy)) {
        // Escaped so that every dotenv reader gets the value back and a line break inside it
        // cannot start another assignment.
        QString escaped;
        for (const QChar c : value) {
            if (c == QLatin1Char('\\'))
                escaped += QStringLiteral("\\\\");
            else if (c == QLatin1Char('"'))
                escaped += QStringLiteral("\\\"");
            else if (c == QLatin1Char('\n'))
                escaped += QStringLiteral("\\n");
            else if (c == QLatin1Char('\r'))
                escaped += QStringLiteral("\\r");
            else
                escaped += c;
        }
        written = QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    const QString line = key + QLatin1Char('=') + written;
    const QRegularExpression assignment(QStringLiteral("^\\s*#?\\s*") + QRegularExpression::escape(key) +
                                            QStringLiteral("\\s*=.*$"),
                                        QRegularExpression::MultilineOption);
    QString out;
    qsizetype at = 0;
    bool found = false;
    auto it = assignment.globalMatch(content);
    while (it.hasNext()) {
        const auto m = it.next();
        out += content.mid(at, m.capturedStart() - at) + line; // the new line, taken literally
        at = m.capturedEnd();
        found = true;
    }
    if (found) return out + content.mid(at);
    out = content;
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
    return out + line + QLatin1Char('\n');
}
