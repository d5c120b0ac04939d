#include "presentation/screens/markdown/markdown_converters.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <chrono>
#include <memory>

#include "presentation/screens/markdown/markdown_gfm.h"
#include "utils/ecma_regexp.h"

namespace mdview {
namespace {

thread_local bool mdconvBudgetEnded = false;

const EcmaRegExp::Expression *mdconvExpression(const QString &pattern, bool multiline) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const EcmaRegExp::Expression>> cache;
    const QString key = (multiline ? QStringLiteral("m:") : QStringLiteral("s:")) + pattern;
    QMutexLocker lock(&mutex);
    auto it = cache.find(key);
    if (it == cache.end()) {
        EcmaRegExp::Flags flags;
        flags.multiline = multiline;
        it = cache.insert(key, EcmaRegExp::compile(pattern, flags).expression);
    }
    return it->get();
}

EcmaRegExp::Budget mdconvBudget() {
    EcmaRegExp::Budget b;
    b.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    return b;
}

EcmaRegExp::GroupMatchList mdconvMatches(const QString &text, const QString &pattern, bool multiline) {
    const EcmaRegExp::Expression *rx = mdconvExpression(pattern, multiline);
    if (!rx) return {};
    EcmaRegExp::GroupMatchList found = rx->allGroupMatches(text, mdconvBudget());
    if (found.budgetEnded) mdconvBudgetEnded = true;
    return found;
}

bool mdconvStartsWith(const QString &text, const QString &pattern) {
    const EcmaRegExp::GroupMatchList m = mdconvMatches(text, pattern, false);
    return !m.matches.isEmpty() && m.matches.first().whole.start == 0;
}

// Non-ASCII characters as RTF Unicode escapes: the signed UTF-16 unit, "?" for readers
// without Unicode.
QString mdconvRtfUnicode(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) out += ch;
        else out += QStringLiteral("\\u%1?").arg(int(qint16(ch.unicode())));
    }
    return out;
}

} // namespace

bool budgetEnded() { return mdconvBudgetEnded; }
void resetBudgetEnded() { mdconvBudgetEnded = false; }

QString replaceAllEcma(const QString &text, const QString &pattern, const QString &with, bool multiline) {
    const EcmaRegExp::GroupMatchList found = mdconvMatches(text, pattern, multiline);
    if (found.matches.isEmpty()) return text;
    const qsizetype ref = with.indexOf(QStringLiteral("$1"));
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const EcmaRegExp::GroupMatch &m : found.matches) {
        out += QStringView(text).mid(at, m.whole.start - at);
        if (ref < 0) {
            out += with;
        } else {
            QString group;
            if (!m.groups.isEmpty() && m.groups.first().start >= 0)
                group = text.mid(m.groups.first().start, m.groups.first().end - m.groups.first().start);
            out += with.left(ref) + group + with.mid(ref + 2);
        }
        at = m.whole.end;
    }
    out += QStringView(text).mid(at);
    return out;
}

QString MarkdownToHtml::stripMarkdown(const QString &markdown) {
    QString t = markdown;
    t = replaceAllEcma(t, QStringLiteral("```[\\s\\S]*?```"), QString());
    t = replaceAllEcma(t, QStringLiteral("^#{1,6}\\s+"), QString(), true);
    t = replaceAllEcma(t, QStringLiteral("\\*{1,3}(.+?)\\*{1,3}"), QStringLiteral("$1"));
    t = replaceAllEcma(t, QStringLiteral("`{1,3}([^`]*)`{1,3}"), QStringLiteral("$1"));
    t = replaceAllEcma(t, QStringLiteral("~~(.+?)~~"), QStringLiteral("$1"));
    t = replaceAllEcma(t, QStringLiteral("!?\\[([^\\]]+)]\\([^)]+\\)"), QStringLiteral("$1"));
    t = replaceAllEcma(t, QStringLiteral("^\\s*[-*+]\\s\\[[ xX]\\]\\s"), QString(), true);
    t = replaceAllEcma(t, QStringLiteral("^\\s*[-*+]\\s"), QStringLiteral("\u2022 "), true);
    t = replaceAllEcma(t, QStringLiteral("^\\s*\\d+\\.\\s"), QString(), true);
    t = replaceAllEcma(t, QStringLiteral("^>\\s"), QString(), true);
    t = replaceAllEcma(t, QStringLiteral("^-{3,}\\s*$"), QStringLiteral("---"), true);
    t.replace(QLatin1Char('|'), QLatin1Char(' '));
    return t.trimmed();
}

QString MarkdownToHtml::escapeHtml(const QString &text) {
    QString s = text;
    s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    return s;
}

QString MarkdownToHtml::convert(const QString &markdown) {
    GfmDocument doc(markdown);
    if (!doc.root()) return QStringLiteral("<pre>") + escapeHtml(markdown) + QStringLiteral("</pre>");
    QString html = doc.renderHtml();
    if (!html.endsWith(QLatin1Char('\n'))) html += QLatin1Char('\n');
    return html;
}

QString MarkdownToHtml::convertFull(const QString &markdown, const QString &title) {
    QString safeTitle = title;
    safeTitle.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    safeTitle.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    safeTitle.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    const QStringList head = {
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html lang=\"id\">"),
        QStringLiteral("<head>"),
        QStringLiteral("  <meta charset=\"UTF-8\">"),
        QStringLiteral("  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">"),
        QStringLiteral("  <title>") + safeTitle + QStringLiteral("</title>"),
        QStringLiteral("  <style>"),
        QStringLiteral("    :root { --accent: #6366f1; }"),
        QStringLiteral("    * { box-sizing: border-box; margin: 0; padding: 0; }"),
        QStringLiteral("    body { font-family: -apple-system, BlinkMacSystemFont, \"Segoe UI\", sans-serif;"),
        QStringLiteral("           font-size: 16px; line-height: 1.7; color: #1e293b;"),
        QStringLiteral("           max-width: 820px; margin: 40px auto; padding: 0 20px; }"),
        QStringLiteral("    h1,h2,h3,h4,h5,h6 { font-weight: 700; margin: 1.4em 0 0.5em;"),
        QStringLiteral("                          color: #0f172a; line-height: 1.3; }"),
        QStringLiteral("    h1 { font-size: 2rem; border-bottom: 2px solid var(--accent); padding-bottom: 8px; }"),
        QStringLiteral("    h2 { font-size: 1.4rem; } h3 { font-size: 1.1rem; }"),
        QStringLiteral("    p { margin: 0.8em 0; }"),
        QStringLiteral("    a { color: var(--accent); text-decoration: none; }"),
        QStringLiteral("    a:hover { text-decoration: underline; }"),
        QStringLiteral("    code { background: #f1f5f9; border-radius: 4px; padding: 2px 6px;"),
        QStringLiteral("           font-family: \"JetBrains Mono\", \"Fira Code\", monospace; font-size: 0.9em; }"),
        QStringLiteral("    pre { background: #0d1117; border-radius: 10px; padding: 18px;"),
        QStringLiteral("          overflow-x: auto; margin: 1em 0; }"),
        QStringLiteral("    pre code { background: none; color: #e2e8f0; padding: 0; font-size: 0.88em; }"),
        QStringLiteral("    blockquote { border-left: 4px solid var(--accent); margin: 1em 0;"),
        QStringLiteral("                 padding: 8px 16px; background: #f8fafc; border-radius: 0 8px 8px 0; }"),
        QStringLiteral("    ul, ol { margin: 0.8em 0 0.8em 1.6em; }"),
        QStringLiteral("    li { margin: 0.3em 0; }"),
        QStringLiteral("    table { border-collapse: collapse; width: 100%; margin: 1em 0; }"),
        QStringLiteral("    th { background: var(--accent); color: white; padding: 10px 14px; text-align: left; }"),
        QStringLiteral("    td { padding: 9px 14px; border-bottom: 1px solid #e2e8f0; }"),
        QStringLiteral("    tr:nth-child(even) { background: #f8fafc; }"),
        QStringLiteral("    hr { border: none; border-top: 2px solid #e2e8f0; margin: 1.5em 0; }"),
        QStringLiteral("    img { max-width: 100%; border-radius: 8px; }"),
        QStringLiteral("    strong { font-weight: 700; }"),
        QStringLiteral("    em { font-style: italic; }"),
        QStringLiteral("    del { text-decoration: line-through; color: #94a3b8; }"),
        QStringLiteral("    input[type=checkbox] { margin-right: 6px; }"),
        QStringLiteral("    .footer { margin-top: 40px; padding-top: 16px; border-top: 1px solid #e2e8f0;"),
        QStringLiteral("              font-size: 12px; color: #94a3b8; text-align: center; }"),
        QStringLiteral("  </style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
    };
    const QStringList tail = {
        QStringLiteral("<div class=\"footer\">Diekspor dengan Vu Rovadu \u2014 Wrenfold</div>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return head.join(QLatin1Char('\n')) + QLatin1Char('\n') + convert(markdown) + QLatin1Char('\n') + tail.join(QLatin1Char('\n'));
}

QString MarkdownToRtf::_escRtf(const QString &text) {
    QString s = text;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('{'), QStringLiteral("\\{"));
    s.replace(QLatin1Char('}'), QStringLiteral("\\}"));
    return mdconvRtfUnicode(s);
}

QString MarkdownToRtf::_rtfInline(const QString &text) {
    QString s = _escRtf(text);
    s = replaceAllEcma(s, QStringLiteral("\\*\\*(.+?)\\*\\*"), QStringLiteral("\\b $1\\b0 "));
    s = replaceAllEcma(s, QStringLiteral("\\*(.+?)\\*"), QStringLiteral("\\i $1\\i0 "));
    s = replaceAllEcma(s, QStringLiteral("`([^`]+)`"), QStringLiteral("\\f1 $1\\f0 "));
    s = replaceAllEcma(s, QStringLiteral("~~(.+?)~~"), QStringLiteral("\\strike $1\\strike0 "));
    return s;
}

QString MarkdownToRtf::convert(const QString &markdown) {
    QString out = QStringLiteral("{\\rtf1\\ansi\\deff0\n"
                                 "{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\n"
                                 "{\\colortbl ;\\red99\\green102\\blue241;}\n"
                                 "\\f0\\fs24\n");
    bool inCode = false;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString trimmed = line.trimmed();
        if (line.startsWith(QStringLiteral("```"))) {
            inCode = !inCode;
            out += inCode ? QStringLiteral("\\f1\\fs20") : QStringLiteral("\\f0\\fs24");
        } else if (inCode) {
            out += _escRtf(line) + QStringLiteral("\\line");
        } else if (line.startsWith(QStringLiteral("# "))) {
            out += QStringLiteral("\\fs36\\b ") + _rtfInline(line.mid(2)) + QStringLiteral("\\b0\\fs24\\par");
        } else if (line.startsWith(QStringLiteral("## "))) {
            out += QStringLiteral("\\fs30\\b ") + _rtfInline(line.mid(3)) + QStringLiteral("\\b0\\fs24\\par");
        } else if (line.startsWith(QStringLiteral("### "))) {
            out += QStringLiteral("\\fs26\\b ") + _rtfInline(line.mid(4)) + QStringLiteral("\\b0\\fs24\\par");
        } else if (mdconvStartsWith(trimmed, QStringLiteral("^-{3,}$"))) {
            out += QStringLiteral("\\brdrb\\brdrs\\par");
        } else if (line.startsWith(QStringLiteral("> "))) {
            out += QStringLiteral("\\li720\\i ") + _rtfInline(line.mid(2)) + QStringLiteral("\\i0\\li0\\par");
        } else if (mdconvStartsWith(line, QStringLiteral("^[-*+]\\s"))) {
            out += QStringLiteral("\\li360\\bullet ") + _rtfInline(line.mid(2)) + QStringLiteral("\\par");
        } else if (trimmed.isEmpty()) {
            out += QStringLiteral("\\par");
        } else {
            out += _rtfInline(line) + QStringLiteral("\\par");
        }
        out += QLatin1Char('\n');
    }
    out += QStringLiteral("}\n");
    return out;
}

DocumentStats DocumentStats::of(const QString &markdown) {
    DocumentStats s;
    s.plainText = MarkdownToHtml::stripMarkdown(markdown);
    s.charCount = int(s.plainText.size());
    const QString trimmed = s.plainText.trimmed();
    if (!trimmed.isEmpty()) {
        const EcmaRegExp::GroupMatchList gaps = mdconvMatches(trimmed, QStringLiteral("\\s+"), false);
        qsizetype at = 0;
        for (const EcmaRegExp::GroupMatch &g : gaps.matches) {
            if (g.whole.start > at) ++s.wordCount;
            at = g.whole.end;
        }
        if (trimmed.size() > at) ++s.wordCount;
    }
    if (s.wordCount > 0) s.readingMinutes = std::clamp((s.wordCount + 199) / 200, 1, 999);
    return s;
}

} // namespace mdview
