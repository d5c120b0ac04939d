#pragma once
// Reads a program's bytes on their way to libvterm, chunk by chunk (a sequence split between
// chunks counts):
// - it follows the private modes libvterm keeps to itself: SGR mouse encoding (DECSET/DECRST
//   ?1006) and bracketed paste (?2004), and the full reset (ESC c) that clears them;
// - it keeps a control sequence (ESC [) to the 16 arguments libvterm 0.1.4 has room for: it
//   stores any further one past its array and corrupts its memory. The rest are dropped. A
//   number past 65535 goes on as 65535, as xterm reads it (libvterm wraps it to a small one);
// - it takes the repeats (REP) from libvterm, which loops for ever on a glyph with no width, and
//   hands them to the sink;
// - it holds back the status requests (DECRQSS, ESC P $ q ... ST) that libvterm 0.1.4 cannot
//   answer: for any request but SGR, the margins and the two cursor settings it formats its
//   reply from a wrong argument and crashes. Such a request is cancelled (CAN), so it goes
//   unanswered as a request a terminal does not know. So is a string longer than 64 bytes: one
//   split between writes libvterm reads as its last part, which can be such a request. Every
//   other string passes on unchanged.
// - it drops the controls inside a string (OSC or DCS): after one libvterm 0.1.4 loses its place
//   in the string and reads past the end of its input at the string's terminator;
// - it notes whether the program has set scroll margins (DECSTBM), which libvterm 0.1.4 keeps
//   past the screen's end when the screen shrinks, and then corrupts its memory;
// - it notes the screen-width switch (DECCOLM), which libvterm ignores, so its host can clear;
// - it can call back at the next point between two sequences, where bytes of our own can go in.
// Controls inside a sequence are followed as libvterm follows them: most leave it going.
#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>
#include <utility>

class TerminalInputScanner {
public:
    struct Sink {
        virtual ~Sink() = default;
        // Bytes for libvterm, in order.
        virtual void forward(QByteArrayView bytes) = 0;
        // A full reset has just been forwarded.
        virtual void reset() = 0;
        // The boundary asked for with callAtBoundary(): everything before it has been forwarded.
        virtual void boundary() {}
        // A repeat of the last glyph (REP), `count` as given (-1 or 0 for one), in its place.
        virtual void repeat(int count) = 0;
    };

    void scan(QByteArrayView bytes, Sink &sink);

    bool sgrMouse() const { return m_sgrMouse; }
    bool bracketedPaste() const { return m_bracketedPaste; }
    bool marginsSet() const { return m_marginsSet; }
    void clearMargins() { m_marginsSet = false; }
    // True between two sequences, where libvterm reads bytes of our own as a sequence of theirs.
    bool atBoundary() const { return m_state == State::ground; }
    // Calls Sink::boundary() as soon as the sequence being read has ended.
    void callAtBoundary() { m_boundaryWanted = true; }
    // A screen-width switch (DECCOLM, ?3 h or l) was read since the last call; the boundary
    // after it has been asked for.
    bool takeColumnSwitch() { return std::exchange(m_columnSwitch, false); }

private:
    // libvterm's own parser states, as far as they matter here.
    // A string is an operating system command, passing on while its end is watched.
    enum class State : uint8_t { ground, escape, csiLeader, csiParams, csiIntermediate, dcs, dcsEscape, string, stringEscape };
    void startControlSequence();
    void applyModes(bool set);
    // The held device control string has ended with `terminator`.
    void finishControlString(QByteArrayView terminator, Sink &sink);
    // It ended some other way, which libvterm leaves unanswered.
    void releaseControlString(Sink &sink);
    bool isStatusRequest() const { return m_command.startsWith("$q"); }

    State m_state = State::ground;
    // The control sequence being read.
    bool m_private = false; // its leader is just "?"
    int m_leaders = 0;
    int m_separators = 0;
    bool m_dropping = false; // past the last argument libvterm has room for
    std::array<int, 16> m_params{};
    int m_count = 0;
    int m_current = -1; // -1: no digit yet in the current parameter
    QByteArray m_digits;  // the current parameter's digits not yet passed on
    bool m_numberCapped = false; // it is past the largest number passed on
    QByteArray m_held;    // a device control string after its ESC P, which libvterm has had
    QByteArray m_command; // its first characters as libvterm reads them (controls left out)
    bool m_longRequest = false;
    bool m_sgrMouse = false;
    bool m_bracketedPaste = false;
    bool m_marginsSet = false;
    bool m_boundaryWanted = false;
    bool m_columnSwitch = false;
};
