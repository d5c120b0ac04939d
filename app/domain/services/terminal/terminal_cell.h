#pragma once
// The cell buffer of a terminal emulator, as views and text helpers read it.
//
// A line is a row of cells. A cell holds one code point (0: never written, or erased), its
// display width and the pen it was written with. A double-width glyph takes its own cell,
// with width 2, and the cell after it, which stays empty (code point 0, width 0). Combining
// marks written after a glyph belong to the glyph's cell (`marks`).
//
// Lines of the screen are as wide as the emulator; lines in the scroll-back keep the width they
// had when they left the screen, less the never-written cells at their end. `isWrapped` tells
// that the line continues the one above it after an automatic wrap.
#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A colour as the program chose it: the default, one of the 256 palette entries, or 24-bit RGB.
class TerminalColor {
public:
    enum class Kind : uint8_t { standard, indexed, rgb };

    constexpr TerminalColor() = default;
    static constexpr TerminalColor indexed(uint8_t index) { return TerminalColor((1u << 24) | index); }
    static constexpr TerminalColor rgb(uint8_t r, uint8_t g, uint8_t b) {
        return TerminalColor((2u << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
    }

    constexpr Kind kind() const { return Kind(m_value >> 24); }
    constexpr bool isDefault() const { return m_value == 0; }
    constexpr uint8_t index() const { return uint8_t(m_value & 0xFF); }
    // 0xRRGGBB of an rgb colour.
    constexpr uint32_t rgbValue() const { return m_value & 0xFFFFFF; }
    constexpr bool operator==(const TerminalColor &o) const { return m_value == o.m_value; }
    constexpr bool operator!=(const TerminalColor &o) const { return m_value != o.m_value; }

private:
    constexpr explicit TerminalColor(uint32_t value) : m_value(value) {}
    uint32_t m_value = 0;
};

struct TerminalPen {
    enum Flag : uint8_t { bold = 1, italic = 2, reverse = 4, strike = 8, blink = 16 };
    enum class Underline : uint8_t { none, single, doubled, curly };

    TerminalColor foreground;
    TerminalColor background;
    uint8_t flags = 0;
    Underline underline = Underline::none;

    bool has(Flag f) const { return flags & f; }
    bool operator==(const TerminalPen &o) const {
        return foreground == o.foreground && background == o.background && flags == o.flags && underline == o.underline;
    }
    bool operator!=(const TerminalPen &o) const { return !(*this == o); }
};

struct TerminalCell {
    char32_t codePoint = 0;
    uint8_t width = 1; // 1, 2 for the left half of a wide glyph, 0 for its right half
    uint8_t marks = 0; // combining marks stored with the line for this cell
    TerminalPen pen;

    bool isEmpty() const { return codePoint == 0; }
};

class TerminalLine {
public:
    TerminalLine() = default;
    explicit TerminalLine(int length, const TerminalCell &blank = {}) { reset(length, blank); }

    int length() const { return int(m_cells.size()); }
    const TerminalCell &cell(int column) const { return m_cells[size_t(column)]; }
    bool isWrapped() const { return m_wrapped; }
    // The glyph of a cell with its combining marks; "" for an empty cell.
    QString cellText(int column) const;
    // The combining marks of a cell (empty for most).
    std::u32string marksAt(int column) const;

    // Writers (the emulator).
    TerminalCell &cellRef(int column) {
        if (column >= m_extent) m_extent = column + 1;
        return m_cells[size_t(column)];
    }
    void setWrapped(bool wrapped) { m_wrapped = wrapped; }
    void setMarks(int column, std::u32string marks);
    void clearMarks(int from, int to); // [from, to)
    void resize(int length, const TerminalCell &blank = {});
    // Every cell `blank`, no marks, not wrapped.
    void reset(int length, const TerminalCell &blank = {});
    // A copy without the never-written, unstyled cells at the end.
    TerminalLine trimmed() const;
    // Becomes `other` trimmed, in this line's storage.
    void assignTrimmed(const TerminalLine &other);
    bool hasMarks() const { return !m_marks.empty(); }
    const std::vector<std::pair<int, std::u32string>> &allMarks() const { return m_marks; }

private:
    size_t trimmedLength() const;
    std::vector<TerminalCell> m_cells;
    std::vector<std::pair<int, std::u32string>> m_marks; // by column, sorted
    // Cells from here on are untouched since they were last made plain blanks: clearing and
    // trimming stop here.
    int m_extent = 0;
    bool m_wrapped = false;
};

// A cell position in the active buffer: column, and row as the line index (0 is the oldest
// scroll-back line).
struct TerminalPosition {
    int column = 0;
    int row = 0;
    bool operator==(const TerminalPosition &o) const { return column == o.column && row == o.row; }
    bool operator!=(const TerminalPosition &o) const { return !(*this == o); }
    // Reading order: row first, then column.
    bool operator<(const TerminalPosition &o) const { return row != o.row ? row < o.row : column < o.column; }
};

// A selection from one cell to another, in either order; the end column is exclusive.
struct TerminalRange {
    TerminalPosition start;
    TerminalPosition end;
    bool operator==(const TerminalRange &o) const { return start == o.start && end == o.end; }
};
