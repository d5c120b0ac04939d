// The Markdown editor's PDF reading (lines into blocks, inline marks into spans, table cells)
// over any text: it ends, spans give back the text they cover, and a fence that never closes
// makes the rest one code block. The page layout is not run here.
#include "fuzz_input.h"
#include "presentation/screens/markdown/markdown_pdf.h"

using mdview::MarkdownToPdf;
using mdview::PdfBlock;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    const QList<PdfBlock> blocks = MarkdownToPdf::_blocks(text);
    fuzz::require(!blocks.isEmpty());
    fuzz::require(blocks.size() <= 2 * (text.count(QLatin1Char('\n')) + 1)); // a level-1 heading adds its line
    mdview::PdfTextStyle base;
    for (const PdfBlock &b : blocks) {
        const QList<mdview::PdfSpan> spans = MarkdownToPdf::_inline(b.text, base);
        fuzz::require(!spans.isEmpty());
        qsizetype length = 0;
        for (const mdview::PdfSpan &s : spans) length += s.text.size();
        fuzz::require(length <= b.text.size());
        for (const mdview::PdfListItem &item : b.items) (void)MarkdownToPdf::_inline(item.text, base);
    }
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList cells = MarkdownToPdf::_cells(line);
        fuzz::require(!cells.isEmpty());
        fuzz::require(cells.size() <= line.count(QLatin1Char('|')) + 1);
    }

    // No backtick after the opening fence: one code block holding everything after it.
    QString body = text;
    body.replace(QLatin1Char('`'), QLatin1Char('\''));
    const QList<PdfBlock> code = MarkdownToPdf::_blocks(QStringLiteral("```\n") + body);
    fuzz::require(code.size() == 1 && code.first().kind == PdfBlock::Kind::code && code.first().text == body);
    return 0;
}
