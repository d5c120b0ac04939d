#include "domain/services/mail/mail_html_text.h"

#include <QRegularExpression>

namespace {

// Drops every "<name[^>]*>…</name>" element, ignoring case, each ending at its first closing
// tag. Searched by hand: once an opening has no ">" or no closing tag after it, no later one
// has either, so the scan stops instead of trying each later opening again.
QString dropElements(const QString &text, QLatin1StringView name) {
    const QString open = QLatin1Char('<') + name;
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    QString out;
    qsizetype from = 0;
    while (true) {
        const qsizetype start = text.indexOf(open, from, Qt::CaseInsensitive);
        if (start < 0) break;
        const qsizetype gt = text.indexOf(QLatin1Char('>'), start + open.size());
        if (gt < 0) break;
        const qsizetype end = text.indexOf(close, gt + 1, Qt::CaseInsensitive);
        if (end < 0) break;
        out += QStringView(text).mid(from, start - from);
        from = end + close.size();
    }
    out += QStringView(text).mid(from);
    return out;
}

// "<[^>]+>" removed: a "<" with no ">" after it ends the matches; "<>" is no tag.
QString dropTags(const QString &text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('<')) {
            const qsizetype gt = text.indexOf(QLatin1Char('>'), i + 1);
            if (gt < 0) {
                out += QStringView(text).mid(i);
                break;
            }
            if (gt > i + 1) {
                i = gt + 1;
                continue;
            }
        }
        out += text[i];
        ++i;
    }
    return out;
}

} // namespace

namespace MailText {

QString _htmlToText(const QString &html) {
    static const QRegularExpression breaks(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blockEnds(QStringLiteral("</(p|div|h[1-6]|li|tr)>"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression blankRuns(QStringLiteral("\\n{3,}"));
    QString text = dropElements(html, QLatin1StringView("style"));
    text = dropElements(text, QLatin1StringView("script"));
    text.replace(breaks, QStringLiteral("\n"));
    text.replace(blockEnds, QStringLiteral("\n"));
    text = dropTags(text);
    // "&amp;" last, so "&amp;lt;" becomes "&lt;" and stays so.
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(blankRuns, QStringLiteral("\n\n"));
    return text.trimmed();
}

} // namespace MailText
