// The rich blocks' data texts (table, columns, bookmark) as pages from backups and sync carry
// them, and AI answers read back into blocks: no reader fails, and what one writes it reads back.
#include "domain/services/notes/note_block_data.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOrUtf16Of(selector, data, size);
    const QList<QStringList> rows = NoteBlockData::parseTable(text);
    fuzz::require(!rows.isEmpty());
    fuzz::require(NoteBlockData::parseTable(NoteBlockData::encodeTable(rows)) == rows);
    const QStringList cols = NoteBlockData::parseColumns(text);
    fuzz::require(!cols.isEmpty());
    fuzz::require(NoteBlockData::parseColumnsForView(text).size() >= 2);
    const NoteBlockData::Bookmark b = NoteBlockData::parseBookmark(text);
    if (b.title) {
        const NoteBlockData::Bookmark again = NoteBlockData::parseBookmark(NoteBlockData::encodeBookmark(b.url, *b.title));
        fuzz::require(again.url == b.url && again.title == b.title);
    }
    for (const NoteBlock &block : NoteBlockData::markdownToBlocks(text))
        if (block.type == BlockType::table) fuzz::require(!NoteBlockData::parseTable(block.data).isEmpty());
    return 0;
}
