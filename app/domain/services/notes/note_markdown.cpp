#include "domain/services/notes/note_markdown.h"

namespace {

// Which alternative of the styling expression matched, in its order; the capture groups are
// the whole form and its inner text (a link has two inner groups).
struct MarkdownAlternative {
    int group;
    MarkdownSpan::Kind kind;
    int markerLength;
};
constexpr MarkdownAlternative kMarkdownAlternatives[] = {
    {4, MarkdownSpan::Kind::bold, 2},   {6, MarkdownSpan::Kind::underline, 2}, {8, MarkdownSpan::Kind::strike, 2},
    {10, MarkdownSpan::Kind::italic, 1}, {12, MarkdownSpan::Kind::code, 1},
};

} // namespace

const QRegularExpression &NoteMarkdown::_pattern() {
    static const QRegularExpression re(QStringLiteral(
        "(\\[([^\\]]+)\\]\\(([^)]+)\\))|(\\*\\*(.+?)\\*\\*)|(__(.+?)__)|(~~(.+?)~~)|(\\*(.+?)\\*)|(`(.+?)`)"));
    return re;
}

const QRegularExpression &NoteMarkdown::_mdLinkRegex() {
    static const QRegularExpression re(QStringLiteral("\\[([^\\]]+)\\]\\(([^)]+)\\)"));
    return re;
}

QList<MarkdownSpan> NoteMarkdown::spans(const QString &text, QList<MarkdownLink> *links) {
    QList<MarkdownSpan> out;
    auto it = _pattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart(1) >= 0) {
            const int start = int(m.capturedStart(1));
            const int labelStart = int(m.capturedStart(2)), labelLength = int(m.capturedLength(2));
            out.append({start, 1, MarkdownSpan::Kind::faint});
            out.append({labelStart, labelLength, MarkdownSpan::Kind::link});
            const int tailStart = labelStart + labelLength;
            out.append({tailStart, int(m.capturedEnd(1)) - tailStart, MarkdownSpan::Kind::faint});
            if (links) links->append({labelStart, labelStart + labelLength, m.captured(3)});
            continue;
        }
        for (const MarkdownAlternative &alt : kMarkdownAlternatives) {
            if (m.capturedStart(alt.group) < 0) continue;
            const int start = int(m.capturedStart(alt.group));
            const int inner = int(m.capturedLength(alt.group + 1));
            out.append({start, alt.markerLength, MarkdownSpan::Kind::faint});
            out.append({start + alt.markerLength, inner, alt.kind});
            out.append({start + alt.markerLength + inner, alt.markerLength, MarkdownSpan::Kind::faint});
            break;
        }
    }
    return out;
}

QString NoteMarkdown::withScheme(const QString &address) {
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    if (scheme.match(address).hasMatch() || address.startsWith(QLatin1String("mailto:"))) return address;
    return QStringLiteral("https://") + address;
}
