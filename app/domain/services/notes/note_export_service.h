#pragma once
// A page's exports: its Markdown text (also what the AI actions send), the Markdown file, and
// the PDF document (A4, 36-point margins, laid out in points through a QTextDocument that flows
// across pages; a box taller than a page is split). The readers of the block data texts are
// NoteBlockData's, named here as well.
//
// Fonts: "Helvetica" and "Courier", which fontconfig resolves to metric-compatible faces; the
// signs outside them (☑ ☐ ▸ and the emoji prefixes) come from DejaVu Sans and Symbola. Qt embeds
// the faces it draws with.
//
// Threads: the UI thread (the PDF layout uses the GUI font system).
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "domain/models/note.h"
#include "domain/services/notes/note_block_data.h"

namespace NoteExportService {

using TitleResolver = std::function<QString(const QString &pageId)>;

using NoteBlockData::encodeTable;
using NoteBlockData::parseTable;
inline QStringList _parseColumns(const std::optional<QString> &data) { return NoteBlockData::parseColumns(data); }
inline NoteBlockData::Bookmark _parseBookmark(const std::optional<QString> &data) {
    return NoteBlockData::parseBookmark(data);
}

// The page as Markdown: the title line, every block's lines, one empty line after each; trailing
// white space dropped and one line break at the end.
QString toMarkdown(const Note &note, const TitleResolver &resolver);
QString _tableToMarkdown(const std::optional<QString> &data);
// Writes toMarkdown as UTF-8 over the file at `path`; fails with AppException on a file error.
QFuture<void> saveMarkdown(const Note &note, const QString &path, const TitleResolver &resolver);

// The proposed names: the title ("note" when empty, for Markdown) without characters other than
// ASCII letters and digits, "_", "-" and white space, trimmed, runs of white space as one "_".
// Markdown keeps an emptied name (".md"); the PDF falls back to "note".
QString markdownFileName(const QString &title);
QString pdfFileName(const QString &title);

// The PDF document of the page.
QByteArray pdfBytes(const Note &note, const TitleResolver &resolver);
// Hands the document and its file name to `share` (the platform's stand-in for a share sheet);
// fails with the writer's or the share's error.
using PdfShare = std::function<QFuture<void>(const QByteArray &bytes, const QString &fileName)>;
QFuture<void> sharePdf(const Note &note, const TitleResolver &resolver, const PdfShare &share);

} // namespace NoteExportService
