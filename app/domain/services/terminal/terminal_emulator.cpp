#include "domain/services/terminal/terminal_emulator.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <vector>
#include <vterm.h>

#include "domain/services/terminal/terminal_input_scanner.h"

namespace {
// Parsing runs in slices of this many milliseconds, in chunks of this many bytes, so the
// event loop turns between them.
constexpr int kSliceMilliseconds = 8;
constexpr qsizetype kSliceChunk = 16 * 1024;
// Combining marks kept per cell; a flood of them is cut here.
constexpr size_t kMaxMarks = 8;

TerminalColor colorOfValue(const VTermColor &c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return {};
    if (VTERM_COLOR_IS_INDEXED(&c)) return TerminalColor::indexed(c.indexed.idx);
    return TerminalColor::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

void setFlag(TerminalPen &pen, TerminalPen::Flag flag, bool on) {
    pen.flags = on ? uint8_t(pen.flags | flag) : uint8_t(pen.flags & ~flag);
}

// xterm's control codes for Ctrl with a character; none for characters that go as typed.
std::optional<char32_t> controlCodeOf(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    switch (c) {
    case '@':
    case ' ':
    case '2': return 0;
    case '[':
    case '3': return 0x1B;
    case '\\':
    case '4': return 0x1C;
    case ']':
    case '5': return 0x1D;
    case '^':
    case '~':
    case '6': return 0x1E;
    case '_':
    case '/':
    case '7': return 0x1F;
    case '?':
    case '8': return 0x7F;
    default: return std::nullopt;
    }
}

const TerminalLine &emptyLine() {
    static const TerminalLine line;
    return line;
}
} // namespace

struct TerminalEmulator::Impl {
    explicit Impl(TerminalEmulator *owner) : q(owner) {}
    ~Impl() {
        if (vt) vterm_free(vt);
    }

    TerminalEmulator *q;
    VTerm *vt = nullptr;
    VTermState *state = nullptr;
    int cols = 80;
    int rows = 24;
    int wantedCols = 0; // 0: no resize waiting
    int wantedRows = 0;
    // The last glyph put, for repeats.
    int lastGlyphWidth = 0;
    std::array<uint32_t, VTERM_MAX_CHARS_PER_CELL> lastGlyphChars{};
    std::vector<TerminalLine> normal;
    std::vector<TerminalLine> alt;
    std::deque<TerminalLine> scrollback;
    int scrollbackLimit = kDefaultScrollbackLimit;
    quint64 dropped = 0;
    bool altActive = false;
    TerminalPen pen;
    bool cursorVisible = true;
    bool reverseVideo = false;
    TerminalMouseMode mouse = TerminalMouseMode::none;
    TerminalInputScanner scanner;

    // The last glyph written, while the cursor has only followed the glyphs since: a glyph
    // that then lands in column 0 got there by an automatic wrap.
    bool afterGlyph = false;
    VTermPos lastGlyph{0, 0};
    int lastGlyphEnd = 0;

    QByteArray out;
    QByteArray carry; // the start of a character whose last bytes come with the next bytes
    bool changed = false;
    bool bellRung = false;

    std::deque<QByteArray> queue;
    qsizetype queueOffset = 0; // into queue.front()
    qsizetype pending = 0;
    QTimer sliceTimer;

    std::vector<TerminalLine> &screen() { return altActive ? alt : normal; }
    const std::vector<TerminalLine> &screen() const { return altActive ? alt : normal; }

    TerminalCell blankCell() const {
        TerminalCell c;
        c.pen.background = pen.background;
        return c;
    }

    void pushScrollback(const TerminalLine &line) {
        if (scrollbackLimit <= 0) {
            ++dropped;
            return;
        }
        if (int(scrollback.size()) >= scrollbackLimit) {
            // Full: the oldest line drops off and its storage takes the new one.
            TerminalLine recycled = std::move(scrollback.front());
            scrollback.pop_front();
            ++dropped;
            recycled.assignTrimmed(line);
            scrollback.push_back(std::move(recycled));
        } else {
            scrollback.push_back(line.trimmed());
        }
        while (int(scrollback.size()) > scrollbackLimit) {
            scrollback.pop_front();
            ++dropped;
        }
    }

    static void blankOut(TerminalLine &line, int col) {
        TerminalCell &c = line.cellRef(col);
        c.codePoint = 0;
        c.width = 1;
        if (c.marks != 0) line.clearMarks(col, col + 1);
    }

    // Before a glyph of `width` lands at `col`: a wide glyph it cuts in half loses its other half.
    static void splitWide(TerminalLine &line, int col, int width) {
        if (line.cell(col).width == 0 && col > 0 && line.cell(col - 1).width == 2) blankOut(line, col - 1);
        const int last = col + width - 1;
        if (line.cell(last).width == 2 && last + 1 < line.length()) blankOut(line, last + 1);
    }

    // After cells moved sideways: a wide glyph whose halves were parted goes.
    static void repairWide(TerminalLine &line) {
        const int length = line.length();
        for (int c = 0; c < length; ++c) {
            const TerminalCell &cell = line.cell(c);
            if (cell.width == 2 && (c + 1 >= length || line.cell(c + 1).width != 0)) blankOut(line, c);
            else if (cell.width == 0 && (c == 0 || line.cell(c - 1).width != 2)) blankOut(line, c);
        }
    }

    void fill(TerminalLine &line, int from, int to, const TerminalCell &blank) {
        from = std::max(from, 0);
        to = std::min(to, line.length());
        if (from >= to) return;
        if (line.cell(from).width == 0 && from > 0 && line.cell(from - 1).width == 2) blankOut(line, from - 1);
        if (to < line.length() && line.cell(to).width == 0) blankOut(line, to);
        line.clearMarks(from, to);
        for (int c = from; c < to; ++c) line.cellRef(c) = blank;
    }

    static void resizeLine(TerminalLine &l, int newCols) {
        l.resize(newCols);
        if (newCols > 0 && l.cell(newCols - 1).width == 2) blankOut(l, newCols - 1);
    }

    static int lastUsedRow(const std::vector<TerminalLine> &lines) {
        for (int r = int(lines.size()) - 1; r >= 0; --r) {
            const TerminalLine &l = lines[size_t(r)];
            for (int c = 0; c < l.length(); ++c)
                if (l.cell(c).codePoint != 0) return r;
        }
        return -1;
    }

    // DECCOLM as xterm does it, but at the width the view gives: the margins reset, the screen
    // cleared, the cursor home (a view cannot make its window 80 or 132 columns wide on request).
    void switchColumns() {
        static const QByteArray clear = "\x1b[r\x1b[2J\x1b[H";
        vterm_input_write(vt, clear.data(), size_t(clear.size()));
        scanner.clearMargins();
    }

    void applySize() {
        if (wantedCols == 0 || (wantedCols == cols && wantedRows == rows)) return;
        const bool fewerRows = wantedRows < rows;
        vterm_set_size(vt, wantedRows, wantedCols);
        wantedCols = wantedRows = 0;
        // libvterm 0.1.4 keeps scroll margins past a shrunk screen and then overwrites its
        // memory; xterm resets them on a resize, and so do we, the cursor staying where it is.
        if (fewerRows && scanner.marginsSet()) {
            VTermPos pos;
            vterm_state_get_cursorpos(state, &pos);
            const QByteArray mend = "\x1b[r\x1b[" + QByteArray::number(pos.row + 1) + ';' + QByteArray::number(pos.col + 1) + 'H';
            vterm_input_write(vt, mend.data(), size_t(mend.size()));
            scanner.clearMargins();
        }
        emit q->sizeChanged(cols, rows);
    }

    // As libvterm and tmux do: up to the end of the line, nothing for a glyph with no width.
    void repeatLastGlyph(int count) {
        if (lastGlyphWidth <= 0 || lastGlyphChars[0] == 0) return;
        VTermPos pos;
        vterm_state_get_cursorpos(state, &pos);
        const int room = std::max(1, (cols - pos.col) / lastGlyphWidth);
        count = std::clamp(count, 1, room);
        int n = 0;
        while (n < int(lastGlyphChars.size()) && lastGlyphChars[size_t(n)] != 0) ++n;
        const QByteArray glyph = QString::fromUcs4(reinterpret_cast<const char32_t *>(lastGlyphChars.data()), n).toUtf8();
        const QByteArray run = glyph.repeated(count);
        vterm_input_write(vt, run.data(), size_t(run.size()));
    }

    void resizeBuffers(int newRows, int newCols, VTermPos *delta) {
        VTermPos cursor;
        vterm_state_get_cursorpos(state, &cursor);
        // Normal screen: rows cut from the top go to the scroll-back; new rows come back from it.
        {
            const int old = int(normal.size());
            if (newRows < old) {
                const int keepUpTo = altActive ? lastUsedRow(normal) : cursor.row;
                const int cut = std::clamp(keepUpTo + 1 - newRows, 0, old - newRows);
                for (int r = 0; r < cut; ++r) pushScrollback(normal[size_t(r)]);
                normal.erase(normal.begin(), normal.begin() + cut);
                normal.resize(size_t(newRows));
                if (!altActive) delta->row = -cut;
            } else if (newRows > old) {
                int back = 0;
                if (!altActive) {
                    back = std::min<int>(newRows - old, int(scrollback.size()));
                    for (int k = 0; k < back; ++k) {
                        normal.insert(normal.begin(), std::move(scrollback.back()));
                        scrollback.pop_back();
                    }
                    delta->row = back;
                }
                normal.resize(size_t(newRows));
            }
            for (TerminalLine &l : normal) resizeLine(l, newCols);
        }
        {
            const int old = int(alt.size());
            if (newRows < old) {
                const int cut = altActive ? std::clamp(cursor.row + 1 - newRows, 0, old - newRows) : 0;
                alt.erase(alt.begin(), alt.begin() + cut);
                alt.resize(size_t(newRows));
                if (altActive) delta->row = -cut;
            } else {
                alt.resize(size_t(newRows));
            }
            for (TerminalLine &l : alt) resizeLine(l, newCols);
        }
        rows = newRows;
        cols = newCols;
        afterGlyph = false;
        changed = true;
    }

    // --- libvterm's state callbacks ---------------------------------------------------------

    static Impl *of(void *user) { return static_cast<Impl *>(user); }

    static int onPutGlyph(VTermGlyphInfo *info, VTermPos pos, void *user) {
        Impl *d = of(user);
        d->lastGlyphWidth = info->width;
        std::copy_n(info->chars, d->lastGlyphChars.size(), d->lastGlyphChars.begin());
        if (pos.row < 0 || pos.row >= d->rows || pos.col < 0 || pos.col >= d->cols) return 1;
        TerminalLine &line = d->screen()[size_t(pos.row)];
        const bool redraw = d->afterGlyph && pos.row == d->lastGlyph.row && pos.col == d->lastGlyph.col;
        if (d->afterGlyph && pos.col == 0 && !redraw) line.setWrapped(true);
        int width = std::clamp(info->width, 1, 2);
        if (pos.col + width > d->cols) width = 1;
        d->afterGlyph = true;
        d->lastGlyph = pos;
        d->lastGlyphEnd = pos.col + std::max(info->width, 1);

        splitWide(line, pos.col, width);
        TerminalCell &cell = line.cellRef(pos.col);
        cell.codePoint = info->chars[0];
        cell.width = uint8_t(width);
        cell.pen = d->pen;
        if (info->chars[0] != 0 && info->chars[1] != 0) {
            std::u32string marks;
            for (int k = 1; info->chars[k] != 0 && marks.size() < kMaxMarks; ++k) marks.push_back(info->chars[k]);
            line.setMarks(pos.col, std::move(marks));
        } else if (cell.marks != 0) {
            line.setMarks(pos.col, {});
        }
        if (width == 2) {
            TerminalCell &right = line.cellRef(pos.col + 1);
            if (right.marks != 0) line.setMarks(pos.col + 1, {});
            right.codePoint = 0;
            right.width = 0;
            right.pen = d->pen;
        }
        d->changed = true;
        return 1;
    }

    static int onMoveCursor(VTermPos pos, VTermPos, int, void *user) {
        Impl *d = of(user);
        // At the end of a run of text libvterm reports the cursor where the glyphs left it
        // (or, past the last column, on the last glyph): that is no move of the program's.
        const bool follows = d->afterGlyph && pos.row == d->lastGlyph.row &&
                             (pos.col == d->lastGlyphEnd || (d->lastGlyphEnd >= d->cols && pos.col == d->lastGlyph.col));
        if (!follows) d->afterGlyph = false;
        d->changed = true;
        return 1;
    }

    static int onScrollRect(VTermRect rect, int downward, int rightward, void *user) {
        Impl *d = of(user);
        // Whole rows only; anything narrower goes through moverect and erase.
        if (rightward != 0 || rect.start_col != 0 || rect.end_col < d->cols) return 0;
        auto &lines = d->screen();
        const int top = std::max(rect.start_row, 0);
        const int bottom = std::min(rect.end_row, d->rows);
        const int height = bottom - top;
        if (height <= 0 || downward == 0) return 1;
        const int n = std::min(std::abs(downward), height);
        const TerminalCell blank = d->blankCell();
        if (downward > 0) {
            if (top == 0 && !d->altActive)
                for (int r = 0; r < n; ++r) d->pushScrollback(lines[size_t(r)]);
            std::rotate(lines.begin() + top, lines.begin() + top + n, lines.begin() + bottom);
            for (int r = bottom - n; r < bottom; ++r) lines[size_t(r)].reset(d->cols, blank);
        } else {
            std::rotate(lines.begin() + top, lines.begin() + bottom - n, lines.begin() + bottom);
            for (int r = top; r < top + n; ++r) lines[size_t(r)].reset(d->cols, blank);
        }
        d->changed = true;
        return 1;
    }

    static int onMoveRect(VTermRect dest, VTermRect src, void *user) {
        Impl *d = of(user);
        auto &lines = d->screen();
        const int height = src.end_row - src.start_row;
        const int width = src.end_col - src.start_col;
        if (height <= 0 || width <= 0) return 1;
        const bool wholeRows = src.start_col == 0 && width >= d->cols;
        const bool down = dest.start_row > src.start_row;
        struct Copied {
            std::vector<TerminalCell> cells;
            std::vector<std::pair<int, std::u32string>> marks;
        };
        for (int i = 0; i < height; ++i) {
            const int k = down ? height - 1 - i : i;
            const int fromRow = src.start_row + k, toRow = dest.start_row + k;
            if (fromRow < 0 || fromRow >= d->rows || toRow < 0 || toRow >= d->rows) continue;
            TerminalLine &from = lines[size_t(fromRow)];
            Copied copied;
            for (int c = 0; c < width; ++c) {
                const int col = src.start_col + c;
                copied.cells.push_back(col < from.length() ? from.cell(col) : TerminalCell());
                if (col < from.length() && from.cell(col).marks) copied.marks.emplace_back(c, from.marksAt(col));
            }
            const bool wrapped = from.isWrapped();
            TerminalLine &to = lines[size_t(toRow)];
            const int first = std::max(dest.start_col, 0), last = std::min(dest.start_col + width, to.length());
            to.clearMarks(first, last);
            for (int c = 0; c < width; ++c) {
                const int col = dest.start_col + c;
                if (col < 0 || col >= to.length()) continue;
                TerminalCell cell = copied.cells[size_t(c)];
                cell.marks = 0;
                to.cellRef(col) = cell;
            }
            for (auto &[c, m] : copied.marks) {
                const int col = dest.start_col + c;
                if (col >= 0 && col < to.length()) to.setMarks(col, std::move(m));
            }
            if (wholeRows)
                to.setWrapped(wrapped);
            else
                repairWide(to);
        }
        d->changed = true;
        return 1;
    }

    static int onErase(VTermRect rect, int, void *user) {
        Impl *d = of(user);
        auto &lines = d->screen();
        const TerminalCell blank = d->blankCell();
        const int top = std::max(rect.start_row, 0), bottom = std::min(rect.end_row, d->rows);
        const bool wholeRows = rect.start_col <= 0 && rect.end_col >= d->cols;
        for (int r = top; r < bottom; ++r) {
            if (wholeRows)
                lines[size_t(r)].reset(d->cols, blank);
            else
                d->fill(lines[size_t(r)], rect.start_col, rect.end_col, blank);
        }
        // A reset or a cleared screen: the next glyph starts afresh, not as a wrap.
        if (wholeRows && top == 0 && bottom == d->rows) d->afterGlyph = false;
        d->changed = true;
        return 1;
    }

    static int onInitPen(void *user) {
        of(user)->pen = TerminalPen();
        return 1;
    }

    static int onSetPenAttr(VTermAttr attr, VTermValue *val, void *user) {
        TerminalPen &pen = of(user)->pen;
        switch (attr) {
        case VTERM_ATTR_BOLD: setFlag(pen, TerminalPen::bold, val->boolean); break;
        case VTERM_ATTR_ITALIC: setFlag(pen, TerminalPen::italic, val->boolean); break;
        case VTERM_ATTR_BLINK: setFlag(pen, TerminalPen::blink, val->boolean); break;
        case VTERM_ATTR_REVERSE: setFlag(pen, TerminalPen::reverse, val->boolean); break;
        case VTERM_ATTR_STRIKE: setFlag(pen, TerminalPen::strike, val->boolean); break;
        case VTERM_ATTR_UNDERLINE: pen.underline = TerminalPen::Underline(std::clamp(val->number, 0, 3)); break;
        case VTERM_ATTR_FOREGROUND: pen.foreground = colorOfValue(val->color); break;
        case VTERM_ATTR_BACKGROUND: pen.background = colorOfValue(val->color); break;
        default: break;
        }
        return 1;
    }

    static int onSetTermProp(VTermProp prop, VTermValue *val, void *user) {
        Impl *d = of(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: d->cursorVisible = val->boolean; break;
        case VTERM_PROP_ALTSCREEN:
            d->altActive = val->boolean;
            d->afterGlyph = false;
            break;
        case VTERM_PROP_REVERSE: d->reverseVideo = val->boolean; break;
        case VTERM_PROP_MOUSE:
            d->mouse = TerminalMouseMode(std::clamp(val->number, 0, int(VTERM_PROP_MOUSE_MOVE)));
            break;
        default: break; // titles and icon names are not shown; cursor shape and blink stay ours
        }
        d->changed = true;
        return 1;
    }

    static int onBell(void *user) {
        of(user)->bellRung = true;
        return 1;
    }

    static int onResize(int newRows, int newCols, VTermPos *delta, void *user) {
        of(user)->resizeBuffers(newRows, newCols, delta);
        return 1;
    }

    static int onSetLineInfo(int, const VTermLineInfo *, const VTermLineInfo *, void *) { return 1; }

    static void onOutput(const char *bytes, size_t len, void *user) { of(user)->out.append(bytes, qsizetype(len)); }

    static const VTermStateCallbacks *callbacks() {
        static const VTermStateCallbacks table = {
            &onPutGlyph, &onMoveCursor, &onScrollRect, &onMoveRect, &onErase,       &onInitPen,
            &onSetPenAttr, &onSetTermProp, &onBell,    &onResize,   &onSetLineInfo,
        };
        return &table;
    }
};

TerminalEmulator::TerminalEmulator(int columns, int rows, QObject *parent) : QObject(parent), d(std::make_unique<Impl>(this)) {
    d->cols = std::clamp(columns, 1, kMaxColumns);
    d->rows = std::clamp(rows, 1, kMaxRows);
    d->normal.assign(size_t(d->rows), TerminalLine(d->cols));
    d->alt.assign(size_t(d->rows), TerminalLine(d->cols));
    d->vt = vterm_new(d->rows, d->cols);
    vterm_set_utf8(d->vt, 1);
    vterm_output_set_callback(d->vt, &Impl::onOutput, d.get());
    d->state = vterm_obtain_state(d->vt);
    vterm_state_set_callbacks(d->state, Impl::callbacks(), d.get());
    vterm_state_set_bold_highbright(d->state, 0);
    vterm_state_reset(d->state, 1);
    d->changed = false;

    d->sliceTimer.setInterval(0);
    connect(&d->sliceTimer, &QTimer::timeout, this, &TerminalEmulator::parseSlice);
}

TerminalEmulator::~TerminalEmulator() = default;

qsizetype TerminalEmulator::incompleteUtf8Tail(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= n; ++back) {
        const uchar b = uchar(bytes[n - back]);
        if ((b & 0xC0) == 0x80) continue;
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

// --- bytes in -----------------------------------------------------------------------------

void TerminalEmulator::parse(QByteArrayView bytes) {
    struct ToLibvterm : TerminalInputScanner::Sink {
        explicit ToLibvterm(Impl *d) : d(d) {}
        // libvterm decodes all the text left in one write into an array on its stack, so a big
        // write overflows it: it gets bounded pieces, cut where no UTF-8 character is split. A
        // character split between two calls waits for its last bytes, or libvterm would show
        // each half as a replacement character.
        void forward(QByteArrayView b) override {
            QByteArray joined;
            if (!d->carry.isEmpty()) {
                joined = std::exchange(d->carry, QByteArray()) + b.toByteArray();
                b = joined;
            }
            const qsizetype tail = TerminalEmulator::incompleteUtf8Tail(b);
            if (tail > 0) {
                d->carry = b.last(tail).toByteArray();
                b.chop(tail);
            }
            constexpr qsizetype kPiece = 4096;
            while (!b.isEmpty()) {
                qsizetype n = std::min(b.size(), kPiece);
                for (qsizetype k = n; n < b.size() && k > n - 4 && k > 0; --k)
                    if ((uchar(b[k]) & 0xC0) != 0x80) {
                        n = k;
                        break;
                    }
                vterm_input_write(d->vt, b.data(), size_t(n));
                b = b.sliced(n);
            }
        }
        // libvterm clears its mouse mode on a full reset without saying so.
        void reset() override { d->mouse = TerminalMouseMode::none; }
        void boundary() override {
            d->applySize();
            if (d->scanner.takeColumnSwitch()) d->switchColumns();
        }
        void repeat(int count) override { d->repeatLastGlyph(count); }
        Impl *d;
    } sink(d.get());
    d->scanner.scan(bytes, sink);
    if (!bytes.isEmpty()) d->changed = true;
}

void TerminalEmulator::emitOutput() {
    if (!d->out.isEmpty()) {
        const QByteArray bytes = std::exchange(d->out, QByteArray());
        emit outputReady(bytes);
    }
    if (std::exchange(d->bellRung, false)) emit bell();
    if (std::exchange(d->changed, false)) emit contentChanged();
}

void TerminalEmulator::write(QByteArrayView bytes) {
    flush();
    parse(bytes);
    emitOutput();
}

void TerminalEmulator::feed(const QByteArray &bytes) {
    if (bytes.isEmpty()) return;
    d->queue.push_back(bytes);
    d->pending += bytes.size();
    if (!d->sliceTimer.isActive()) d->sliceTimer.start();
}

qsizetype TerminalEmulator::pendingBytes() const { return d->pending; }

void TerminalEmulator::flush() {
    if (d->queue.empty()) return;
    while (!d->queue.empty()) {
        const QByteArray chunk = std::move(d->queue.front());
        const qsizetype offset = std::exchange(d->queueOffset, 0);
        d->queue.pop_front();
        parse(QByteArrayView(chunk).sliced(offset));
    }
    d->pending = 0;
    d->sliceTimer.stop();
    emitOutput();
    emit drained();
}

void TerminalEmulator::parseSlice() {
    QElapsedTimer clock;
    clock.start();
    while (!d->queue.empty() && clock.elapsed() < kSliceMilliseconds) {
        const QByteArray &front = d->queue.front();
        const qsizetype n = std::min(kSliceChunk, front.size() - d->queueOffset);
        const QByteArray chunk = front; // parse may reach feed() through a slot; keep it alive
        parse(QByteArrayView(chunk).sliced(d->queueOffset, n));
        d->pending -= n;
        d->queueOffset += n;
        if (d->queueOffset >= chunk.size()) {
            d->queue.pop_front();
            d->queueOffset = 0;
        }
    }
    emitOutput();
    // Checked after the signals: a slot may have fed more.
    if (d->queue.empty()) {
        d->sliceTimer.stop();
        emit drained();
    }
}

// --- bytes out ----------------------------------------------------------------------------

void TerminalEmulator::sendKey(TerminalKey key, unsigned modifiers) {
    unsigned mods = modifiers & (terminalShift | terminalAlt | terminalCtrl);
    switch (key) {
    case TerminalKey::backspace:
        // Ctrl+Backspace is BS, as xterm sends it; Shift changes nothing.
        if (mods & terminalCtrl) {
            vterm_keyboard_unichar(d->vt, 0x08, VTermModifier(mods & terminalAlt));
            emitOutput();
            return;
        }
        mods &= terminalAlt;
        break;
    case TerminalKey::enter:
    case TerminalKey::escape: mods &= terminalAlt; break;
    default: break;
    }
    vterm_keyboard_key(d->vt, VTermKey(int(key)), VTermModifier(mods));
    emitOutput();
}

void TerminalEmulator::sendCharacter(char32_t character, unsigned modifiers) {
    unsigned mods = modifiers & (terminalShift | terminalAlt | terminalCtrl);
    if (mods & terminalCtrl) {
        if (const auto code = controlCodeOf(character)) character = *code;
        mods &= terminalAlt;
    }
    vterm_keyboard_unichar(d->vt, uint32_t(character), VTermModifier(mods));
    emitOutput();
}

void TerminalEmulator::sendText(const QString &text) {
    for (const char32_t c : text.toUcs4()) vterm_keyboard_unichar(d->vt, uint32_t(c), VTERM_MOD_NONE);
    emitOutput();
}

void TerminalEmulator::paste(const QString &text) {
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '\r') {
            clean += QLatin1Char('\r');
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
        } else if (u == '\n') {
            clean += QLatin1Char('\r');
        } else if (u == '\t' || !(u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F))) {
            clean += c;
        }
    }
    vterm_keyboard_start_paste(d->vt);
    d->out.append(clean.toUtf8());
    vterm_keyboard_end_paste(d->vt);
    emitOutput();
}

void TerminalEmulator::sendBytes(const QByteArray &bytes) {
    d->out.append(bytes);
    emitOutput();
}

// --- size ---------------------------------------------------------------------------------

int TerminalEmulator::columns() const { return d->cols; }
int TerminalEmulator::rows() const { return d->rows; }

void TerminalEmulator::resize(int columns, int rows) {
    d->wantedCols = std::clamp(columns, 1, kMaxColumns);
    d->wantedRows = std::clamp(rows, 1, kMaxRows);
    // Margins to mend in the middle of a sequence: the new size waits for its end, where the
    // mending bytes cannot break it.
    if (d->wantedRows < d->rows && d->scanner.marginsSet() && !d->scanner.atBoundary()) {
        d->scanner.callAtBoundary();
        return;
    }
    d->applySize();
    emitOutput();
}

// --- buffer -------------------------------------------------------------------------------

bool TerminalEmulator::isAltScreen() const { return d->altActive; }

int TerminalEmulator::lineCount() const { return scrollbackCount() + d->rows; }

int TerminalEmulator::scrollbackCount() const { return d->altActive ? 0 : int(d->scrollback.size()); }

const TerminalLine &TerminalEmulator::line(int index) const {
    const int back = scrollbackCount();
    if (index < 0 || index >= back + d->rows) return emptyLine();
    if (index < back) return d->scrollback[size_t(index)];
    return d->screen()[size_t(index - back)];
}

int TerminalEmulator::scrollbackLimit() const { return d->scrollbackLimit; }

void TerminalEmulator::setScrollbackLimit(int lines) {
    d->scrollbackLimit = std::max(lines, 0);
    bool trimmed = false;
    while (int(d->scrollback.size()) > d->scrollbackLimit) {
        d->scrollback.pop_front();
        ++d->dropped;
        trimmed = true;
    }
    if (trimmed) emit contentChanged();
}

quint64 TerminalEmulator::droppedLineCount() const { return d->dropped; }

TerminalPosition TerminalEmulator::cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(d->state, &pos);
    return {std::clamp(pos.col, 0, d->cols - 1), std::clamp(pos.row, 0, d->rows - 1)};
}

bool TerminalEmulator::isCursorVisible() const { return d->cursorVisible; }
bool TerminalEmulator::isReverseVideo() const { return d->reverseVideo; }

TerminalMouseMode TerminalEmulator::mouseMode() const { return d->mouse; }
bool TerminalEmulator::isMouseSgr() const { return d->scanner.sgrMouse(); }
bool TerminalEmulator::isBracketedPaste() const { return d->scanner.bracketedPaste(); }
