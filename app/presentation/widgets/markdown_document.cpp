#include "presentation/widgets/markdown_document.h"

#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QTextTable>
#include <algorithm>
#include <optional>

namespace markdown_style {

namespace {

struct Fragment {
    int position = 0;
    int length = 0;
    QTextCharFormat format;
};

QList<Fragment> fragmentsOf(const QTextBlock &block) {
    QList<Fragment> out;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (f.isValid()) out << Fragment{f.position(), f.length(), f.charFormat()};
    }
    return out;
}

// Images become text before anything is laid out, so no layout asks for them.
void dropImages(QTextDocument &document, const MarkdownLook &look) {
    QList<Fragment> images;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        for (const Fragment &f : fragmentsOf(b))
            if (f.format.isImageFormat()) images << f;
    QTextCursor cursor(&document);
    for (auto it = images.crbegin(); it != images.crend(); ++it) {
        const QTextImageFormat image = it->format.toImageFormat();
        QString text = image.stringProperty(QTextFormat::ImageAltText);
        if (text.isEmpty()) text = image.name();
        QTextCharFormat plain;
        plain.setForeground(look.dim);
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        cursor.insertText(text, plain);
    }
}

void collectTables(QTextFrame *frame, QList<QTextTable *> &out) {
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) out << table;
        collectTables(child, out);
    }
}

QString codeFamily(const MarkdownLook &look) {
    return look.codeFamily.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family() : look.codeFamily;
}

void styleTables(QTextDocument &document, const MarkdownLook &look) {
    QList<QTextTable *> tables;
    collectTables(document.rootFrame(), tables);
    for (QTextTable *table : tables) {
        QTextTableFormat f = table->format();
        f.setBorder(1);
        f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        f.setBorderBrush(look.border);
        f.setBorderCollapse(true);
        f.setCellSpacing(0);
        f.setCellPadding(6);
        if (f.headerRowCount() < 1) f.setHeaderRowCount(1);
        table->setFormat(f);
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(0, column);
            QTextCursor c = cell.firstCursorPosition();
            c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            c.mergeCharFormat(bold);
        }
    }
}

} // namespace

bool isCodeBlock(const QTextBlock &block) {
    const QTextBlockFormat f = block.blockFormat();
    return f.hasProperty(QTextFormat::BlockCodeFence) || f.hasProperty(QTextFormat::BlockCodeLanguage) || f.nonBreakableLines();
}

bool isQuote(const QTextBlock &block) { return block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0; }

void _mdStyle(QTextDocument &document, const MarkdownLook &look) {
    dropImages(document, look);
    const QString code = codeFamily(look);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor at(block);
        const bool inTable = at.currentTable() != nullptr;
        const int heading = block.blockFormat().headingLevel();
        const bool codeBlock = isCodeBlock(block);
        const bool quote = isQuote(block);

        QTextBlockFormat bf;
        if (codeBlock) {
            const bool first = !block.previous().isValid() || !isCodeBlock(block.previous());
            const bool last = !block.next().isValid() || !isCodeBlock(block.next());
            bf.setLeftMargin(12);
            bf.setRightMargin(12);
            bf.setTopMargin(first ? 10 : 0);
            bf.setBottomMargin(last ? 10 : 0);
        } else if (heading >= 1 && heading <= 3) {
            bf.setTopMargin(heading == 1 ? 14 : 10);
            bf.setBottomMargin(6);
        } else if (!inTable) {
            bf.setLineHeight(kLineHeight * 100, QTextBlockFormat::ProportionalHeight);
            bf.setBottomMargin(6);
        }
        if (quote) bf.setLeftMargin(16 * block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel));
        at.mergeBlockFormat(bf);

        qreal px = inTable ? kTableBodyPx : kParagraphPx;
        int weight = -1;
        if (heading >= 1 && heading <= 3) {
            px = kHeadingPx[heading - 1];
            weight = heading == 1 ? QFont::ExtraBold : QFont::Bold;
        }
        for (const Fragment &f : fragmentsOf(block)) {
            QTextCharFormat cf;
            const bool fixed = f.format.fontFixedPitch() || codeBlock;
            if (fixed)
                cf.setFontFamilies({code});
            else if (!look.bodyFamily.isEmpty())
                cf.setFontFamilies({look.bodyFamily});
            cf.setFontPointSize(points(fixed ? kCodePx : px));
            if (weight >= 0) cf.setFontWeight(weight);
            if (fixed && !codeBlock) {
                cf.setForeground(look.primary);
                cf.setBackground(look.codeBackground);
            } else if (f.format.isAnchor()) {
                cf.setForeground(look.primary);
            } else {
                cf.setForeground(look.text);
            }
            at.setPosition(f.position);
            at.setPosition(f.position + f.length, QTextCursor::KeepAnchor);
            at.mergeCharFormat(cf);
        }
    }
    cursor.endEditBlock();
    styleTables(document, look);
}

QList<Run> _mdRuns(const QTextDocument &document) {
    QList<Run> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor at(block);
        if (at.currentTable()) continue;
        std::optional<Run::Kind> kind;
        if (isCodeBlock(block))
            kind = Run::Kind::codeBlock;
        else if (isQuote(block))
            kind = Run::Kind::quote;
        if (!kind) continue;
        if (!runs.isEmpty() && runs.last().kind == *kind && runs.last().last.next() == block)
            runs.last().last = block;
        else
            runs << Run{*kind, block, block};
    }
    return runs;
}

} // namespace markdown_style

void MarkdownDocument::setSource(const QString &markdown, const MarkdownLook &look) {
    // Read and styled in a document nothing lays out, so no image is asked for before the pass
    // has turned it into text; this document then takes the styled copy.
    QTextDocument staging;
    staging.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    markdown_style::_mdStyle(staging, look);
    clear();
    QTextCursor(this).insertFragment(QTextDocumentFragment(&staging));
}

QVariant MarkdownDocument::loadResource(int type, const QUrl &name) {
    (void)type;
    (void)name;
    ++m_requests;
    return {};
}
