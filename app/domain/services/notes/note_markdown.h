#pragma once
// The inline Markdown of a notes block: links, bold, underline, strike, italic and code, found in
// one pass over the text as the editor styles it. A plain function of the text, so the pages
// that arrive from backups and sync are read the same way by the fuzz target.
#include <QList>
#include <QRegularExpression>
#include <QString>

// One styled run of the styling pass.
struct MarkdownSpan {
    enum class Kind { faint, link, bold, underline, strike, italic, code };
    int start = 0;
    int length = 0;
    Kind kind = Kind::faint;
    bool operator==(const MarkdownSpan &) const = default;
};

struct MarkdownLink {
    int start = 0; // the label's range in the text
    int end = 0;
    QString url;
    bool operator==(const MarkdownLink &) const = default;
};

namespace NoteMarkdown {
// The six alternatives of the inline styling, and the link form alone; compiled once.
const QRegularExpression &_pattern();
const QRegularExpression &_mdLinkRegex();
// The spans of one pass over the whole text: first alternative wins at each position, no
// nesting; unmatched markers stay plain. Links also go to `links` when given.
QList<MarkdownSpan> spans(const QString &text, QList<MarkdownLink> *links = nullptr);
// "https://" in front unless the address has a scheme or starts with "mailto:".
QString withScheme(const QString &address);
} // namespace NoteMarkdown
