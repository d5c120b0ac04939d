#include "domain/services/terminal/terminal_mode_scanner.h"

#include <cstring>

qsizetype TerminalModeScanner::scan(QByteArrayView bytes, qsizetype from) {
    m_resetSeen = false;
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype i = from;
    while (i < size) {
        if (m_state == State::ground) {
            // Most bytes are text: jump to the next escape.
            const void *esc = std::memchr(data + i, 0x1B, size_t(size - i));
            if (!esc) return size;
            i = static_cast<const char *>(esc) - data + 1;
            m_state = State::escape;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(data[i++]);
        switch (m_state) {
        case State::ground: break;
        case State::escape:
            if (c == '[') {
                m_state = State::csiStart;
            } else if (c == 'c') {
                m_state = State::ground;
                m_sgrMouse = false;
                m_bracketedPaste = false;
                m_resetSeen = true;
                return i;
            } else {
                m_state = c == 0x1B ? State::escape : State::ground;
            }
            break;
        case State::csiStart:
            if (c == '?') {
                m_state = State::privateParams;
                m_count = 0;
                m_current = -1;
            } else {
                m_state = c == 0x1B ? State::escape : State::ground;
            }
            break;
        case State::privateParams:
            if (c >= '0' && c <= '9') {
                // Large numbers are no mode of interest; keep them from overflowing.
                m_current = m_current < 0 ? c - '0' : (m_current > 100000 ? m_current : m_current * 10 + (c - '0'));
            } else if (c == ';') {
                if (m_count < int(m_params.size())) m_params[size_t(m_count++)] = m_current;
                m_current = -1;
            } else if (c == 'h' || c == 'l') {
                if (m_count < int(m_params.size())) m_params[size_t(m_count++)] = m_current;
                apply(c == 'h');
                m_state = State::ground;
            } else {
                m_state = c == 0x1B ? State::escape : State::ground;
            }
            break;
        }
    }
    return size;
}

void TerminalModeScanner::apply(bool set) {
    for (int k = 0; k < m_count; ++k) {
        if (m_params[size_t(k)] == 1006) m_sgrMouse = set;
        if (m_params[size_t(k)] == 2004) m_bracketedPaste = set;
    }
}
