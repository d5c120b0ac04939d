#include "domain/services/terminal/terminal_input_scanner.h"

#include <cstring>

namespace {
// A device control string is held back up to this many bytes; a longer one that is no status
// request passes on, a longer status request is dropped.
constexpr qsizetype kHoldLimit = 64;
constexpr qsizetype kCommandLimit = 8;
constexpr char kEsc = 0x1B;

bool isKnownRequest(const QByteArray &command) {
    // What follows "$q" in the requests libvterm 0.1.4 answers safely.
    static const char *known[] = {"", "m", "r", "s", " q", "\"q"};
    for (const char *k : known)
        if (command.size() == qsizetype(2 + std::strlen(k)) && command.endsWith(k)) return true;
    return false;
}
} // namespace

void TerminalInputScanner::scan(QByteArrayView bytes, Sink &sink) {
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype seg = 0;    // bytes from here to the reading position pass on unchanged
    qsizetype escAt = -1; // the ESC being read, when it lies in this chunk
    auto passTo = [&](qsizetype end) {
        if (m_escapeHeld) {
            sink.forward(QByteArrayView("\x1b", 1));
            m_escapeHeld = false;
        }
        if (end > seg) sink.forward(bytes.sliced(seg, end - seg));
        seg = end;
    };
    auto toEscape = [&](qsizetype at) {
        m_state = State::escape;
        escAt = at;
    };

    qsizetype i = 0;
    while (i < size) {
        switch (m_state) {
        case State::ground: {
            // Most bytes are text: jump to the next escape.
            const void *esc = std::memchr(data + i, kEsc, size_t(size - i));
            if (!esc) {
                i = size;
                break;
            }
            const qsizetype at = static_cast<const char *>(esc) - data;
            toEscape(at);
            i = at + 1;
            break;
        }
        case State::escape: {
            const char c = data[i++];
            if (c == '[') {
                m_state = State::csiStart;
            } else if (c == 'c') {
                passTo(i);
                m_sgrMouse = false;
                m_bracketedPaste = false;
                sink.reset();
                m_state = State::ground;
            } else if (c == 'P') {
                // A device control string: held until its end shows what it is.
                if (escAt >= 0)
                    passTo(escAt);
                else
                    m_escapeHeld = false; // the held ESC starts the string
                m_held = QByteArray("\x1bP", 2);
                m_command.clear();
                m_longRequest = false;
                seg = i;
                m_state = State::dcs;
            } else if (c == kEsc) {
                toEscape(i - 1);
            } else {
                m_state = State::ground;
            }
            break;
        }
        case State::csiStart: {
            const char c = data[i++];
            if (c == '?') {
                m_state = State::privateParams;
                m_count = 0;
                m_current = -1;
            } else if (c == kEsc) {
                toEscape(i - 1);
            } else {
                m_state = State::ground;
            }
            break;
        }
        case State::privateParams: {
            const char c = data[i++];
            if (c >= '0' && c <= '9') {
                // Large numbers are no mode of interest; keep them from overflowing.
                m_current = m_current < 0 ? c - '0' : (m_current > 100000 ? m_current : m_current * 10 + (c - '0'));
            } else if (c == ';') {
                if (m_count < int(m_params.size())) m_params[size_t(m_count++)] = m_current;
                m_current = -1;
            } else if (c == 'h' || c == 'l') {
                if (m_count < int(m_params.size())) m_params[size_t(m_count++)] = m_current;
                applyModes(c == 'h');
                m_state = State::ground;
            } else if (c == kEsc) {
                toEscape(i - 1);
            } else {
                m_state = State::ground;
            }
            break;
        }
        case State::dcs: {
            const unsigned char c = static_cast<unsigned char>(data[i++]);
            seg = i;
            if (c == 0x1B) {
                m_state = State::dcsEscape;
            } else if (c == 0x07) {
                finishControlString(QByteArrayView("\x07", 1), sink);
                m_state = State::ground;
            } else if (c == 0x18 || c == 0x1A) {
                // Cancelled: libvterm drops the string unanswered.
                sink.forward(m_held);
                m_held.clear();
                seg = i - 1;
                m_state = State::ground;
            } else {
                if (!m_longRequest) m_held += char(c);
                // libvterm reads the string without its control characters.
                if (c >= 0x20 && c != 0x7F && m_command.size() < kCommandLimit) m_command += char(c);
                if (!m_longRequest && m_held.size() > kHoldLimit) {
                    if (isStatusRequest()) {
                        m_longRequest = true; // dropped at its end
                        m_held.clear();
                    } else {
                        sink.forward(m_held);
                        m_held.clear();
                        m_state = State::ground;
                    }
                }
            }
            break;
        }
        case State::dcsEscape: {
            if (data[i] == '\\') {
                ++i;
                seg = i;
                finishControlString(QByteArrayView("\x1b\\", 2), sink);
                m_state = State::ground;
            } else {
                // A new sequence ends the string unanswered; the ESC belongs to that sequence.
                if (!m_longRequest) sink.forward(m_held);
                m_held.clear();
                m_escapeHeld = true;
                seg = i;
                toEscape(-1);
            }
            break;
        }
        }
    }
    if (m_state == State::dcs || m_state == State::dcsEscape) return; // held
    if (m_state == State::escape && escAt < 0) return;                 // still only the held ESC
    if (m_state == State::escape && escAt >= 0 && escAt == size - 1) {
        // An ESC at the end: it may start a string to hold back.
        passTo(escAt);
        m_escapeHeld = true;
        seg = size;
        return;
    }
    passTo(size);
}

void TerminalInputScanner::finishControlString(QByteArrayView terminator, Sink &sink) {
    if (isStatusRequest() && (m_longRequest || !isKnownRequest(m_command))) {
        m_held.clear();
        return;
    }
    m_held += terminator;
    sink.forward(m_held);
    m_held.clear();
}

void TerminalInputScanner::applyModes(bool set) {
    for (int k = 0; k < m_count; ++k) {
        if (m_params[size_t(k)] == 1006) m_sgrMouse = set;
        if (m_params[size_t(k)] == 2004) m_bracketedPaste = set;
    }
}
