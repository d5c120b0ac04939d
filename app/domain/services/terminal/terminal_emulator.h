#pragma once
// A terminal emulator without widgets, shared by every tool that shows a program's terminal
// (SSH shells, local shells, the code editor's terminal panel, vibe sessions). It knows no
// transport: its host hands it the program's bytes, sends what it emits to the program, and
// tells the program the size.
//
// Bytes in. `write` parses at once; `feed` queues and parses on the event loop in slices of a
// few milliseconds, so a burst (yes, cat of a big file) never blocks the window. Both keep the
// order in which bytes arrived: `write` first parses whatever `feed` still holds. Input is
// UTF-8; bytes that are not valid UTF-8 show as U+FFFD, a character split between two chunks
// is kept whole, and unknown escape sequences are skipped. Titles, icon names and clipboard
// requests from the program are ignored.
//
// Bytes out. `outputReady` carries what the program must receive: typed keys, pasted text and
// the terminal's replies (DA, DSR, ...), in order. Nothing is sent anywhere else.
//
// Size. `resize` sets the size in cells (clamped to 1..kMaxColumns, 1..kMaxRows; no reflow) and
// emits `sizeChanged`; the host passes it on to the program's pseudo-terminal. Fewer rows reset
// the scroll margins, as in xterm; while a sequence is half read such a shrink waits for its end.
//
// Buffer. The active buffer is the normal screen below its scroll-back, or the alternate screen
// (no scroll-back) while a full-screen program uses it. Its lines are indexed from 0 (the
// oldest scroll-back line) to lineCount() - 1 (the bottom row of the screen); the screen is the
// last rows() of them. The scroll-back keeps at most scrollbackLimit() lines; each line that
// drops off its top counts in droppedLineCount(), so a reader holding line indices can shift
// them. `contentChanged` tells that cells, lines, the cursor or a mode changed (at most once per
// parse or slice). References returned by line() are valid until the next parse or resize.
//
// Everything runs on the thread that owns the object (the UI thread).
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <memory>

#include "domain/services/terminal/terminal_cell.h"

// The keys that are not text. Values follow libvterm's key order.
enum class TerminalKey {
    enter = 1,
    tab,
    backspace,
    escape,
    up,
    down,
    left,
    right,
    insert,
    del,
    home,
    end,
    pageUp,
    pageDown,
    f1 = 256 + 1, // f1 + n - 1 is the function key n (1..12)
};

// Modifier bits as the emulator encodes them.
enum TerminalModifier : unsigned { terminalNoModifier = 0, terminalShift = 1, terminalAlt = 2, terminalCtrl = 4 };

// What the program asked to hear of the mouse (DECSET 1000, 1002, 1003).
enum class TerminalMouseMode { none, click, drag, move };

class TerminalEmulator : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxColumns = 1000;
    static constexpr int kMaxRows = 500;
    static constexpr int kDefaultScrollbackLimit = 10000;
    // The bytes at the end of `bytes` that begin a UTF-8 character still missing its last bytes.
    static qsizetype incompleteUtf8Tail(QByteArrayView bytes);

    explicit TerminalEmulator(int columns = 80, int rows = 24, QObject *parent = nullptr);
    ~TerminalEmulator() override;

    // --- bytes in ---------------------------------------------------------------------------
    void write(QByteArrayView bytes);
    void feed(const QByteArray &bytes);
    // Bytes fed but not parsed yet. A host whose program writes faster than the emulator
    // parses may stop reading above a mark of its own and resume on `drained`.
    qsizetype pendingBytes() const;
    // Parses everything fed so far, now.
    void flush();

    // --- bytes out --------------------------------------------------------------------------
    void sendKey(TerminalKey key, unsigned modifiers = terminalNoModifier);
    // One typed character. With Ctrl, letters and @[\]^_ and the digits 2..8 give the C0
    // control codes xterm sends (Ctrl+C is 0x03, Ctrl+[ is ESC); other characters go as typed.
    void sendCharacter(char32_t character, unsigned modifiers = terminalNoModifier);
    // Text as typed (input methods), character by character.
    void sendText(const QString &text);
    // Pasted text: between ESC [ 200 ~ and ESC [ 201 ~ while the program has bracketed paste
    // on (mode 2004), as typed otherwise. Line ends become CR; escape and other control
    // characters but tab are dropped, so a paste can neither end the bracket early nor send
    // key sequences of its own.
    void paste(const QString &text);
    // Bytes for the program made elsewhere (mouse reports), passed on in order.
    void sendBytes(const QByteArray &bytes);

    // --- size -------------------------------------------------------------------------------
    int columns() const;
    int rows() const;
    void resize(int columns, int rows);

    // --- buffer -----------------------------------------------------------------------------
    bool isAltScreen() const;
    int lineCount() const;
    const TerminalLine &line(int index) const;
    // Lines of the active buffer above the screen (0 on the alternate screen).
    int scrollbackCount() const;
    int scrollbackLimit() const;
    void setScrollbackLimit(int lines);
    quint64 droppedLineCount() const;
    // The cursor as a cell of the screen (row 0 is the top row of the screen).
    TerminalPosition cursor() const;
    bool isCursorVisible() const;
    // DECSCNM: the whole screen in reverse video.
    bool isReverseVideo() const;

    // --- modes the program set --------------------------------------------------------------
    TerminalMouseMode mouseMode() const;
    // SGR mouse encoding (DECSET 1006).
    bool isMouseSgr() const;
    bool isBracketedPaste() const;

signals:
    void outputReady(const QByteArray &bytes);
    void contentChanged();
    void sizeChanged(int columns, int rows);
    void bell();
    // Everything fed has been parsed.
    void drained();

private:
    struct Impl;
    void parse(QByteArrayView bytes);
    void parseSlice();
    void emitOutput();
    std::unique_ptr<Impl> d;
};
