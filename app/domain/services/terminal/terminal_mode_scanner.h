#pragma once
// Follows the few private modes libvterm keeps to itself: SGR mouse encoding (DECSET/DECRST
// ?1006) and bracketed paste (?2004), and the full reset (ESC c) that clears them. It reads
// the same bytes as the parser, chunk by chunk, so a sequence split between chunks counts.
#include <QByteArrayView>
#include <array>
#include <cstdint>

class TerminalModeScanner {
public:
    // Reads `bytes` from `from` on and stops right after a full reset, if one comes; returns
    // the offset where it stopped (bytes.size() when none came). resetSeen() tells which.
    qsizetype scan(QByteArrayView bytes, qsizetype from = 0);
    bool resetSeen() const { return m_resetSeen; }

    bool sgrMouse() const { return m_sgrMouse; }
    bool bracketedPaste() const { return m_bracketedPaste; }

private:
    enum class State : uint8_t { ground, escape, csiStart, privateParams };
    void apply(bool set);

    State m_state = State::ground;
    std::array<int, 16> m_params{};
    int m_count = 0;
    int m_current = -1; // -1: no digit yet in the current parameter
    bool m_sgrMouse = false;
    bool m_bracketedPaste = false;
    bool m_resetSeen = false;
};
