#pragma once
// The Markdown editor's text converters and header counts; pure functions from text to text.
//
// - Plain text: thirteen ECMAScript pattern steps (EcmaRegExp, so "\s" takes line feeds and
//   "." stops at them); the counts share one stripped text.
// - HTML: cmark-gfm with the table, strikethrough, autolink and tasklist extensions, footnotes
//   and raw HTML; the output always ends with a line feed. convertFull wraps it in the styled
//   page; the title is escaped, so a file name cannot put markup into the page.
// - RTF: line rules of our own; every character outside ASCII becomes "\uN?", so readers do
//   not take UTF-8 bytes as the ANSI code page.
// Every pattern search runs under a budget; budgetEnded() tells whether the last conversion on
// this thread stopped a search early (the fuzz target checks it stays false).
#include <QString>

namespace mdview {

struct MarkdownToHtml {
    static QString stripMarkdown(const QString &markdown);
    static QString convert(const QString &markdown);
    static QString convertFull(const QString &markdown, const QString &title);
    // "&", "<", ">" and the double quote, in that order.
    static QString escapeHtml(const QString &text);
};

struct MarkdownToRtf {
    static QString convert(const QString &markdown);
    static QString _escRtf(const QString &text);
    static QString _rtfInline(const QString &text);
};

// The header's counts, from one stripped text.
struct DocumentStats {
    QString plainText;
    int charCount = 0; // UTF-16 units
    int wordCount = 0;
    int readingMinutes = 0; // 0 without words, else 1..999
    static DocumentStats of(const QString &markdown);
};

// Replaces every match of an ECMAScript pattern; "$1" in `with` stands for the first group.
QString replaceAllEcma(const QString &text, const QString &pattern, const QString &with, bool multiline = false);
bool budgetEnded();
void resetBudgetEnded();

} // namespace mdview
