#pragma once
// The widget-free half of the Markdown renderer (MarkdownView, markdown_view.h): Qt's own
// reader (QTextDocument::setMarkdown, GitHub dialect, md4c inside Qt) and one styling pass,
// `_mdStyle`, over what it made.
//
// - Styles, sizes in logical pixels (points = pixels × 0.75): paragraphs 14 at line height
//   1.6; headings of level 1, 2 and 3 at 24 extra bold, 20 bold and 16 bold; inline code
//   monospace 12.5 in the primary colour on the code background; code blocks monospace 12.5;
//   tables with thin borders on every side, bold header cells and 13 body text; links in the
//   primary colour.
// - Nothing is loaded: an image becomes its alt text (else its address) in the dimmed colour,
//   and loadResource answers nothing to whatever still asks (a notebook's text can name any
//   local file). resourceRequests() counts the asks, for tests and the fuzz target.
// - The rounded code-block backgrounds and the block quote's tint and bar are painted behind
//   the text by the view, over the runs `_mdRuns` finds.
#include <QColor>
#include <QList>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

struct MarkdownLook {
    QColor text, dim, primary, codeBackground, border;
    QString bodyFamily; // empty: the document's default
    QString codeFamily; // empty: the system's fixed font
};

namespace markdown_style {
inline constexpr qreal kParagraphPx = 14;
inline constexpr qreal kLineHeight = 1.6;
inline constexpr qreal kHeadingPx[3] = {24, 20, 16};
inline constexpr qreal kCodePx = 12.5;
inline constexpr qreal kTableBodyPx = 13;
inline constexpr qreal kQuoteBarWidth = 3;
inline constexpr qreal kCodeRadius = 6;

// Point size of a logical pixel size.
constexpr qreal points(qreal px) { return px * 0.75; }

// Consecutive code blocks or quote blocks, painted as one box.
struct Run {
    enum class Kind { codeBlock, quote };
    Kind kind = Kind::codeBlock;
    QTextBlock first, last;
};
void _mdStyle(QTextDocument &document, const MarkdownLook &look);
QList<Run> _mdRuns(const QTextDocument &document);
bool isCodeBlock(const QTextBlock &block);
bool isQuote(const QTextBlock &block);
} // namespace markdown_style

class MarkdownDocument : public QTextDocument {
public:
    explicit MarkdownDocument(QObject *parent = nullptr) : QTextDocument(parent) {}
    // Reads `markdown` and styles it.
    void setSource(const QString &markdown, const MarkdownLook &look);
    int resourceRequests() const { return m_requests; }

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    int m_requests = 0;
};
