// The Markdown editor's readers of document text: the preview's blocks from cmark-gfm's tree,
// the outline's heading parser, the plain text with its counts, and the HTML and RTF converters.
#include <QString>

#include "fuzz_input.h"
#include "presentation/screens/markdown/markdown_converters.h"
#include "presentation/screens/markdown/markdown_editing.h"
#include "presentation/screens/markdown/markdown_gfm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    mdview::resetBudgetEnded();

    for (const mdview::PreviewBlock &b : mdview::previewBlocks(text)) {
        if (b.kind == mdview::PreviewBlock::Kind::code) {
            const mdview::CodeElement e = mdview::codeElement(b.codeClass, b.code);
            fuzz::require(!e.highlighted || !e.language.isEmpty());
        }
    }
    for (const mdview::Heading &h : mdview::parseHeadings(text)) {
        fuzz::require(h.level >= 1 && h.level <= 6);
        fuzz::require(h.offset >= 0 && h.offset <= text.size());
    }
    const mdview::DocumentStats stats = mdview::DocumentStats::of(text);
    fuzz::require(stats.readingMinutes >= 0 && stats.readingMinutes <= 999);
    fuzz::require((stats.wordCount == 0) == (stats.readingMinutes == 0));

    fuzz::require(mdview::MarkdownToHtml::convert(text).endsWith(QLatin1Char('\n')));
    fuzz::require(mdview::MarkdownToHtml::convertFull(text, text.left(40)).endsWith(QStringLiteral("</html>")));
    const QString rtf = mdview::MarkdownToRtf::convert(text);
    for (const QChar ch : rtf) fuzz::require(ch.unicode() < 0x80);
    fuzz::require(!mdview::budgetEnded());
    return 0;
}
