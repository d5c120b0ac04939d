// The terminal emulator reads whatever a program prints, over SSH or a pseudo-terminal. Bytes
// fed in chunks of any size, with resizes and pastes between them, must never crash it, and its
// buffer must stay inside its bounds.
#include <QString>
#include <cstring>
#include <memory>

#include "domain/services/terminal/terminal_emulator.h"
#include "fuzz_input.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"

namespace {
constexpr int kScrollback = 64;

void checkBounds(const TerminalEmulator &e) {
    fuzz::require(e.columns() >= 1 && e.columns() <= TerminalEmulator::kMaxColumns);
    fuzz::require(e.rows() >= 1 && e.rows() <= TerminalEmulator::kMaxRows);
    fuzz::require(e.scrollbackCount() <= kScrollback);
    fuzz::require(e.lineCount() == e.scrollbackCount() + e.rows());
    const TerminalPosition cursor = e.cursor();
    fuzz::require(cursor.column >= 0 && cursor.column < e.columns() && cursor.row >= 0 && cursor.row < e.rows());
}

// Every cell of the screen: after resizes and at the end, as a full screen costs a lot per chunk.
void checkCells(const TerminalEmulator &e) {
    checkBounds(e);
    for (int i = e.scrollbackCount(); i < e.lineCount(); ++i) {
        const TerminalLine &line = e.line(i);
        fuzz::require(line.length() == e.columns());
        for (int c = 0; c < line.length(); ++c) {
            const TerminalCell &cell = line.cell(c);
            fuzz::require(cell.width <= 2 && cell.marks <= 8);
            // A wide glyph's right half is always there and empty.
            if (cell.width == 2) fuzz::require(c + 1 < line.length() && line.cell(c + 1).width == 0);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t chunkSelector = fuzz::takeSelector(data, size);
    const size_t chunk = 1 + chunkSelector % 97;
    TerminalEmulator e(80, 24);
    e.setScrollbackLimit(kScrollback);
    QByteArray sent;
    QObject::connect(&e, &TerminalEmulator::outputReady, &e, [&](const QByteArray &b) { sent += b; });
    for (size_t off = 0; off < size; off += chunk) {
        const size_t n = std::min(chunk, size - off);
        // Each chunk in a buffer of its own size: a read past the end of a write shows.
        const std::unique_ptr<char[]> own(new char[n]);
        std::memcpy(own.get(), data + off, n);
        e.write(QByteArrayView(own.get(), qsizetype(n)));
        // Some chunks also resize, or paste themselves, as a user would between two outputs.
        const uint8_t first = data[off];
        if (first % 11 == 0 && n >= 3) {
            e.resize(int(data[off + 1]) * 5 - 100, int(data[off + 2]) - 20);
            checkCells(e);
        }
        if (first % 13 == 0) {
            sent.clear();
            e.paste(fuzz::textOf(data + off, n));
            // Nothing pasted can start an escape sequence of its own.
            const QByteArray inside = sent.startsWith("\x1b[200~") ? sent.mid(6, sent.size() - 12) : sent;
            fuzz::require(!inside.contains('\x1b'));
        }
        checkBounds(e);
    }
    checkCells(e);
    (void)TerminalCopyUtil::terminalScreenText(e);
    (void)TerminalCopyUtil::terminalSelectionText(e, {{-5, -5}, {e.columns() + 5, e.lineCount() + 5}});
    return 0;
}
