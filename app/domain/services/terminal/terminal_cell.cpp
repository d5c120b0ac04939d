#include "domain/services/terminal/terminal_cell.h"

#include <algorithm>

namespace {
bool markColumnLess(const std::pair<int, std::u32string> &m, int column) { return m.first < column; }
} // namespace

QString TerminalLine::cellText(int column) const {
    if (column < 0 || column >= length()) return {};
    const TerminalCell &c = m_cells[size_t(column)];
    if (c.codePoint == 0) return {};
    if (c.marks == 0) return QString::fromUcs4(&c.codePoint, 1);
    std::u32string all(1, c.codePoint);
    all += marksAt(column);
    return QString::fromUcs4(all.data(), qsizetype(all.size()));
}

std::u32string TerminalLine::marksAt(int column) const {
    const auto it = std::lower_bound(m_marks.begin(), m_marks.end(), column, markColumnLess);
    return it != m_marks.end() && it->first == column ? it->second : std::u32string();
}

void TerminalLine::setMarks(int column, std::u32string marks) {
    const uint8_t count = uint8_t(std::min<size_t>(marks.size(), 255));
    auto it = std::lower_bound(m_marks.begin(), m_marks.end(), column, markColumnLess);
    const bool present = it != m_marks.end() && it->first == column;
    if (marks.empty()) {
        if (present) m_marks.erase(it);
    } else if (present) {
        it->second = std::move(marks);
    } else {
        m_marks.insert(it, {column, std::move(marks)});
    }
    if (column >= 0 && column < length()) m_cells[size_t(column)].marks = count;
}

void TerminalLine::clearMarks(int from, int to) {
    if (m_marks.empty() || from >= to) return;
    const auto first = std::lower_bound(m_marks.begin(), m_marks.end(), from, markColumnLess);
    const auto last = std::lower_bound(first, m_marks.end(), to, markColumnLess);
    for (auto it = first; it != last; ++it)
        if (it->first < length()) m_cells[size_t(it->first)].marks = 0;
    m_marks.erase(first, last);
}

namespace {
bool isPlainBlank(const TerminalCell &c) {
    return c.codePoint == 0 && c.width == 1 && c.marks == 0 && c.pen == TerminalPen();
}
} // namespace

void TerminalLine::resize(int length, const TerminalCell &blank) {
    if (length < this->length()) {
        clearMarks(length, this->length());
        m_extent = std::min(m_extent, length);
    } else if (!isPlainBlank(blank)) {
        m_extent = length;
    }
    m_cells.resize(size_t(length), blank);
}

void TerminalLine::reset(int length, const TerminalCell &blank) {
    const bool plain = isPlainBlank(blank);
    if (plain && m_cells.size() == size_t(length))
        std::fill(m_cells.begin(), m_cells.begin() + qsizetype(std::min(m_extent, length)), blank);
    else
        m_cells.assign(size_t(length), blank);
    m_extent = plain ? 0 : length;
    m_marks.clear();
    m_wrapped = false;
}

size_t TerminalLine::trimmedLength() const {
    size_t end = std::min(m_cells.size(), size_t(m_extent));
    while (end > 0) {
        const TerminalCell &c = m_cells[end - 1];
        if (c.codePoint != 0 || c.width == 0 || !c.pen.background.isDefault() || c.pen.flags & TerminalPen::reverse) break;
        --end;
    }
    return end;
}

TerminalLine TerminalLine::trimmed() const {
    TerminalLine out;
    out.assignTrimmed(*this);
    return out;
}

void TerminalLine::assignTrimmed(const TerminalLine &other) {
    const size_t end = other.trimmedLength();
    m_cells.assign(other.m_cells.begin(), other.m_cells.begin() + qsizetype(end));
    m_extent = int(end);
    m_marks = other.m_marks;
    m_wrapped = other.m_wrapped;
}
