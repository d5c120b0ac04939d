#pragma once
// Reads a program's bytes on their way to libvterm, chunk by chunk (a sequence split between
// chunks counts):
// - it follows the private modes libvterm keeps to itself: SGR mouse encoding (DECSET/DECRST
//   ?1006) and bracketed paste (?2004), and the full reset (ESC c) that clears them;
// - it holds back the status requests (DECRQSS, ESC P $ q ... ST) that libvterm 0.1.4 cannot
//   answer: for any request but SGR, the margins and the two cursor settings it formats its
//   reply from a wrong argument and crashes. Such a request goes nowhere, as a request a
//   terminal does not know; every other device control string passes on unchanged.
#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <cstdint>

class TerminalInputScanner {
public:
    struct Sink {
        virtual ~Sink() = default;
        // Bytes for libvterm, in order.
        virtual void forward(QByteArrayView bytes) = 0;
        // A full reset has just been forwarded.
        virtual void reset() = 0;
    };

    void scan(QByteArrayView bytes, Sink &sink);

    bool sgrMouse() const { return m_sgrMouse; }
    bool bracketedPaste() const { return m_bracketedPaste; }

private:
    enum class State : uint8_t { ground, escape, csiStart, privateParams, dcs, dcsEscape };
    void applyModes(bool set);
    // The held device control string has ended with `terminator`.
    void finishControlString(QByteArrayView terminator, Sink &sink);
    bool isStatusRequest() const { return m_command.startsWith("$q"); }

    State m_state = State::ground;
    // An ESC that ended the previous chunk (or a held string): not forwarded yet.
    bool m_escapeHeld = false;
    std::array<int, 16> m_params{};
    int m_count = 0;
    int m_current = -1; // -1: no digit yet in the current parameter
    QByteArray m_held;    // a device control string from its ESC P on
    QByteArray m_command; // its first characters as libvterm reads them (controls left out)
    bool m_longRequest = false;
    bool m_sgrMouse = false;
    bool m_bracketedPaste = false;
};
