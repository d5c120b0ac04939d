#include <QHash>
#include <QMutex>
#include <chrono>
#include <memory>

#include "presentation/screens/markdown/markdown_pdf.h"
#include "utils/ecma_regexp.h"

namespace mdview {
namespace {

const EcmaRegExp::Expression *mdpdfExpression(const QString &pattern) {
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const EcmaRegExp::Expression>> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.find(pattern);
    if (it == cache.end()) it = cache.insert(pattern, EcmaRegExp::compile(pattern, {}).expression);
    return it->get();
}

EcmaRegExp::GroupMatchList mdpdfMatches(const QString &text, const QString &pattern) {
    const EcmaRegExp::Expression *rx = mdpdfExpression(pattern);
    if (!rx) return {};
    EcmaRegExp::Budget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    return rx->allGroupMatches(text, budget);
}

// The first match, for the anchored line patterns.
std::optional<EcmaRegExp::GroupMatch> mdpdfMatch(const QString &text, const QString &pattern) {
    EcmaRegExp::GroupMatchList m = mdpdfMatches(text, pattern);
    if (m.matches.isEmpty()) return std::nullopt;
    return m.matches.first();
}

QString mdpdfGroup(const QString &text, const EcmaRegExp::GroupMatch &m, int n) {
    if (n < 1 || n > m.groups.size() || m.groups[n - 1].start < 0) return {};
    return text.mid(m.groups[n - 1].start, m.groups[n - 1].end - m.groups[n - 1].start);
}

bool mdpdfTested(const QString &text, const QString &pattern) {
    const EcmaRegExp::Expression *rx = mdpdfExpression(pattern);
    if (!rx) return false;
    EcmaRegExp::Budget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    return rx->test(text, budget) == EcmaRegExp::Expression::Search::found;
}

const QString kMdpdfFence = QStringLiteral("```");
const QString kMdpdfRule = QStringLiteral("^(-{3,}|\\*{3,}|_{3,})\\s*$");
const QString kMdpdfHeading = QStringLiteral("^(#{1,6})\\s+(.+)$");
const QString kMdpdfSeparator = QStringLiteral("^[\\s|:\\-]+$");
const QString kMdpdfListLine = QStringLiteral("^\\s*([-*+]|\\d+\\.)\\s");
const QString kMdpdfTask = QStringLiteral("^(\\s*)[-*+]\\s+\\[([ xX])\\]\\s+(.*)$");
const QString kMdpdfNumbered = QStringLiteral("^(\\s*)(\\d+)\\.\\s+(.*)$");
const QString kMdpdfBullet = QStringLiteral("^(\\s*)[-*+]\\s+(.*)$");
const QString kMdpdfInline = QStringLiteral(
    "(\\*\\*\\*(.+?)\\*\\*\\*)|(\\*\\*(.+?)\\*\\*)|(\\*(.+?)\\*)|(~~(.+?)~~)|(`([^`]+)`)|(\\[([^\\]]+)\\]\\(([^)]+)\\))");

PdfListItem mdpdfItem(const QString &line) {
    if (auto m = mdpdfMatch(line, kMdpdfTask)) {
        const QString box = mdpdfGroup(line, *m, 2);
        return {box == QStringLiteral(" ") ? QStringLiteral("\u2610") : QStringLiteral("\u2611"), mdpdfGroup(line, *m, 3),
                int(mdpdfGroup(line, *m, 1).size() / 2)};
    }
    if (auto m = mdpdfMatch(line, kMdpdfNumbered))
        return {mdpdfGroup(line, *m, 2) + QLatin1Char('.'), mdpdfGroup(line, *m, 3), int(mdpdfGroup(line, *m, 1).size() / 2)};
    if (auto m = mdpdfMatch(line, kMdpdfBullet))
        return {QStringLiteral("\u2022"), mdpdfGroup(line, *m, 2), int(mdpdfGroup(line, *m, 1).size() / 2)};
    // The list-line pattern admits "1.\t" etc. that the item patterns also take; anything else
    // stays as written.
    return {QString(), line, 0};
}

} // namespace

bool MarkdownToPdf::isTrimSpace(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x09 || u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F || u == 0x3000 || u == 0xFEFF;
}

QString MarkdownToPdf::leftTrimmed(const QString &s) {
    qsizetype i = 0;
    while (i < s.size() && isTrimSpace(s[i])) ++i;
    return s.mid(i);
}

QString MarkdownToPdf::rightTrimmed(const QString &s) {
    qsizetype n = s.size();
    while (n > 0 && isTrimSpace(s[n - 1])) --n;
    return s.left(n);
}

QList<PdfBlock> MarkdownToPdf::_blocks(const QString &markdown) {
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    QList<PdfBlock> out;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QString &line = lines[i];
        if (leftTrimmed(line).startsWith(kMdpdfFence)) {
            QStringList code;
            qsizetype j = i + 1;
            while (j < lines.size() && !leftTrimmed(lines[j]).startsWith(kMdpdfFence)) code.append(lines[j++]);
            PdfBlock b;
            b.kind = PdfBlock::Kind::code;
            b.text = code.join(QLatin1Char('\n'));
            out.append(b);
            i = j < lines.size() ? j + 1 : j;
            continue;
        }
        if (mdpdfTested(rightTrimmed(line), kMdpdfRule)) {
            out.append(PdfBlock{PdfBlock::Kind::rule});
            ++i;
            continue;
        }
        if (auto m = mdpdfMatch(line, kMdpdfHeading)) {
            PdfBlock b;
            b.kind = PdfBlock::Kind::heading;
            b.level = int(mdpdfGroup(line, *m, 1).size());
            b.text = mdpdfGroup(line, *m, 2);
            out.append(b);
            if (b.level == 1) out.append(PdfBlock{PdfBlock::Kind::headingLine});
            ++i;
            continue;
        }
        if (line.startsWith(QStringLiteral("> "))) {
            PdfBlock b;
            b.kind = PdfBlock::Kind::quote;
            b.text = line.mid(2);
            out.append(b);
            ++i;
            continue;
        }
        if (line.contains(QLatin1Char('|')) && i + 1 < lines.size() && lines[i + 1].contains(QLatin1Char('-')) &&
            mdpdfTested(lines[i + 1], kMdpdfSeparator)) {
            PdfBlock b;
            b.kind = PdfBlock::Kind::table;
            b.header = _cells(line);
            qsizetype j = i + 2;
            while (j < lines.size() && lines[j].contains(QLatin1Char('|')) && !leftTrimmed(rightTrimmed(lines[j])).isEmpty())
                b.rows.append(_cells(lines[j++]));
            out.append(b);
            i = j;
            continue;
        }
        if (mdpdfTested(line, kMdpdfListLine)) {
            PdfBlock b;
            b.kind = PdfBlock::Kind::list;
            while (i < lines.size() && mdpdfTested(lines[i], kMdpdfListLine)) b.items.append(mdpdfItem(lines[i++]));
            out.append(b);
            continue;
        }
        PdfBlock b;
        if (!rightTrimmed(line).isEmpty()) {
            b.kind = PdfBlock::Kind::paragraph;
            b.text = line;
        }
        out.append(b);
        ++i;
    }
    return out;
}

QList<PdfSpan> MarkdownToPdf::_inline(const QString &text, const PdfTextStyle &base) {
    QList<PdfSpan> spans;
    qsizetype at = 0;
    for (const EcmaRegExp::GroupMatch &m : mdpdfMatches(text, kMdpdfInline).matches) {
        if (m.whole.start > at) spans.append({text.mid(at, m.whole.start - at), base});
        PdfTextStyle s = base;
        QString inner;
        if (!mdpdfGroup(text, m, 1).isEmpty()) {
            inner = mdpdfGroup(text, m, 2);
            s.bold = s.italic = true;
        } else if (!mdpdfGroup(text, m, 3).isEmpty()) {
            inner = mdpdfGroup(text, m, 4);
            s.bold = true;
        } else if (!mdpdfGroup(text, m, 5).isEmpty()) {
            inner = mdpdfGroup(text, m, 6);
            s.italic = true;
        } else if (!mdpdfGroup(text, m, 7).isEmpty()) {
            inner = mdpdfGroup(text, m, 8);
            s.strike = true;
        } else if (!mdpdfGroup(text, m, 9).isEmpty()) {
            inner = mdpdfGroup(text, m, 10);
            s.mono = true;
            s.size = (base.size > 0 ? base.size : 11) - 0.5;
            s.color = kPdfInlineCode;
        } else {
            inner = mdpdfGroup(text, m, 12);
            s.color = kPdfLinkText;
            s.underline = true;
        }
        spans.append({inner, s});
        at = m.whole.end;
    }
    if (at < text.size()) spans.append({text.mid(at), base});
    if (spans.isEmpty()) spans.append({text, base});
    return spans;
}

QStringList MarkdownToPdf::_cells(const QString &line) {
    QString t = leftTrimmed(rightTrimmed(line));
    if (t.startsWith(QLatin1Char('|'))) t.remove(0, 1);
    if (t.endsWith(QLatin1Char('|'))) t.chop(1);
    QStringList cells;
    for (const QString &piece : t.split(QLatin1Char('|'))) cells.append(_plainInline(leftTrimmed(rightTrimmed(piece))));
    return cells;
}

QString MarkdownToPdf::_plainInline(const QString &text) {
    QString t = text;
    for (const QString &pattern : {QStringLiteral("\\*{1,3}(.+?)\\*{1,3}"), QStringLiteral("~~(.+?)~~"), QStringLiteral("`([^`]+)`"),
                                   QStringLiteral("\\[([^\\]]+)\\]\\([^)]+\\)")}) {
        const EcmaRegExp::GroupMatchList found = mdpdfMatches(t, pattern);
        if (found.matches.isEmpty()) continue;
        QString out;
        qsizetype at = 0;
        for (const EcmaRegExp::GroupMatch &m : found.matches) {
            out += QStringView(t).mid(at, m.whole.start - at);
            out += mdpdfGroup(t, m, 1);
            at = m.whole.end;
        }
        out += QStringView(t).mid(at);
        t = out;
    }
    return t;
}

} // namespace mdview
