#include "domain/services/quick_utils/sql_formatter.h"

#include <QSet>

namespace SqlFormat {

const QStringList &keywords() {
    static const QStringList words = {
        QStringLiteral("SELECT"), QStringLiteral("FROM"),     QStringLiteral("WHERE"),   QStringLiteral("INSERT"),
        QStringLiteral("INTO"),   QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),  QStringLiteral("SET"),
        QStringLiteral("VALUES"), QStringLiteral("JOIN"),     QStringLiteral("INNER"),   QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),  QStringLiteral("OUTER"),    QStringLiteral("ON"),      QStringLiteral("AND"),
        QStringLiteral("OR"),     QStringLiteral("GROUP"),    QStringLiteral("BY"),      QStringLiteral("ORDER"),
        QStringLiteral("HAVING"), QStringLiteral("LIMIT"),    QStringLiteral("OFFSET"),  QStringLiteral("UNION"),
        QStringLiteral("ALL"),    QStringLiteral("AS"),       QStringLiteral("DISTINCT"), QStringLiteral("COUNT"),
        QStringLiteral("SUM"),    QStringLiteral("AVG"),      QStringLiteral("MIN"),     QStringLiteral("MAX"),
        QStringLiteral("NULL"),   QStringLiteral("NOT"),      QStringLiteral("IN"),      QStringLiteral("LIKE"),
        QStringLiteral("BETWEEN"), QStringLiteral("IS"),      QStringLiteral("ASC"),     QStringLiteral("DESC"),
        QStringLiteral("CREATE"), QStringLiteral("TABLE"),    QStringLiteral("ALTER"),   QStringLiteral("DROP"),
        QStringLiteral("PRIMARY"), QStringLiteral("KEY"),     QStringLiteral("FOREIGN"), QStringLiteral("REFERENCES"),
        QStringLiteral("DEFAULT"), QStringLiteral("INDEX")};
    return words;
}

const QStringList &clauses() {
    static const QStringList entries = {
        QStringLiteral("SELECT"),     QStringLiteral("FROM"),       QStringLiteral("WHERE"),
        QStringLiteral("INNER JOIN"), QStringLiteral("LEFT JOIN"),  QStringLiteral("RIGHT JOIN"),
        QStringLiteral("OUTER JOIN"), QStringLiteral("JOIN"),       QStringLiteral("GROUP BY"),
        QStringLiteral("ORDER BY"),   QStringLiteral("HAVING"),     QStringLiteral("LIMIT"),
        QStringLiteral("OFFSET"),     QStringLiteral("UNION ALL"),  QStringLiteral("UNION"),
        QStringLiteral("VALUES"),     QStringLiteral("SET"),        QStringLiteral("INSERT INTO"),
        QStringLiteral("UPDATE"),     QStringLiteral("DELETE FROM"), QStringLiteral("ON"),
        QStringLiteral("AND"),        QStringLiteral("OR")};
    return entries;
}

namespace {

bool sqlWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

QString recaseKeywords(const QString &text, bool upper) {
    static const QSet<QString> set(keywords().begin(), keywords().end());
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (!sqlWordChar(text.at(i))) {
            out += text.at(i++);
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && sqlWordChar(text.at(j))) ++j;
        const QString word = text.mid(i, j - i);
        const QString up = word.toUpper();
        if (set.contains(up)) out += upper ? up : word.toLower();
        else out += word;
        i = j;
    }
    return out;
}

// The first words of the two-word entries whose second word is an entry of its own.
QStringList firstWordsBefore(const QString &entry) {
    QStringList firsts;
    for (const QString &e : clauses()) {
        const QStringList parts = e.split(QLatin1Char(' '));
        if (parts.size() == 2 && parts.at(1) == entry) firsts.append(parts.at(0));
    }
    return firsts;
}

} // namespace

QString format(const QString &input, bool upper) {
    QString text = input.simplified();
    text = recaseKeywords(text, upper);

    for (const QString &entryUpper : clauses()) {
        const QString entry = upper ? entryUpper : entryUpper.toLower();
        QStringList firsts = firstWordsBefore(entryUpper);
        for (QString &f : firsts) f = upper ? f : f.toLower();
        const QString needle = QLatin1Char(' ') + entry + QLatin1Char(' ');
        const QString replacement = QLatin1Char('\n') + entry + QLatin1Char(' ');
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = text.indexOf(needle, from);
            if (at < 0) break;
            bool whole = false;
            for (const QString &f : firsts) {
                const qsizetype fs = at - f.size();
                if (fs >= 0 && QStringView(text).mid(fs, f.size()) == f && (fs == 0 || !sqlWordChar(text.at(fs - 1)))) {
                    whole = true;
                    break;
                }
            }
            if (whole) {
                from = at + 1;
                continue;
            }
            text.replace(at, needle.size(), replacement);
            from = at + replacement.size();
        }
    }

    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        line = line.trimmed();
        const QString up = line.toUpper();
        if (up.startsWith(QLatin1String("AND ")) || up.startsWith(QLatin1String("OR ")) || up.startsWith(QLatin1String("ON ")))
            line.prepend(QLatin1String("  "));
    }
    text = lines.join(QLatin1Char('\n'));
    text.replace(QLatin1String(", "), QLatin1String(",\n  "));
    return text;
}

} // namespace SqlFormat
