#pragma once
// cmark-gfm, the one GitHub Flavored Markdown parser of the Markdown editor (preview and HTML
// export): the table, strikethrough, autolink and tasklist extensions, footnotes, raw HTML
// kept. No widgets, so the fuzz target links it.
//
// previewBlocks cuts a document into what the preview shows: runs of ordinary top-level blocks
// as HTML for one rich-text document each (raw HTML turned into its own text, task boxes as
// ballot signs), every top-level code block as a block of its own, and a paragraph of images
// alone as image blocks.
#include <QList>
#include <QString>

struct cmark_node;
struct cmark_parser;

namespace mdview {

class GfmDocument {
public:
    explicit GfmDocument(const QString &markdown);
    ~GfmDocument();
    GfmDocument(const GfmDocument &) = delete;
    GfmDocument &operator=(const GfmDocument &) = delete;

    cmark_node *root() const { return m_root; }
    QString renderHtml(cmark_node *node = nullptr) const;

private:
    cmark_parser *m_parser = nullptr;
    cmark_node *m_root = nullptr;
};

struct PreviewBlock {
    enum class Kind { rich, code, image };
    Kind kind = Kind::rich;
    QString html; // rich
    // code: the class the renderer gives ("language-js", empty without a word) and the content
    QString codeClass;
    QString code;
    // image
    QString url;
    QString title;
    bool operator==(const PreviewBlock &) const = default;
};

QList<PreviewBlock> previewBlocks(const QString &markdown);

// What the code element builder makes of a code element.
struct CodeElement {
    bool highlighted = false; // false: left to the renderer (inline code, an empty block)
    QString language;         // the fence word, "plaintext" without one
    QString content;          // one final line feed removed
    bool operator==(const CodeElement &) const = default;
};
CodeElement codeElement(const QString &classAttribute, const QString &content);

// The highlighter's language id for a fence word ("js" → "javascript"); an unknown word as given.
QString highlightLanguage(const QString &fenceWord);

} // namespace mdview
