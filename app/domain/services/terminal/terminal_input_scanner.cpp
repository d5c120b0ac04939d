#include "domain/services/terminal/terminal_input_scanner.h"

#include <cstring>

namespace {
// A device control string is held back up to this many bytes; a longer one is cancelled.
// libvterm 0.1.4 reads nothing but status requests from these strings, and one that reaches it
// in two writes it reads as what the last write holds: "x...x" then "$q z" is a request.
constexpr qsizetype kHoldLimit = 64;
constexpr qsizetype kCommandLimit = 8;
// The arguments libvterm 0.1.4 keeps for a control sequence.
constexpr int kMaxArguments = 16;
// xterm's limit for a number in a control sequence.
constexpr int kMaxNumber = 65535;
constexpr char kCappedNumber[] = "65535";
constexpr char kEsc = 0x1B;
constexpr char kCancel = 0x18;

bool isKnownRequest(const QByteArray &command) {
    // What follows "$q" in the requests libvterm 0.1.4 answers safely.
    static const char *known[] = {"", "m", "r", "s", " q", "\"q"};
    for (const char *k : known)
        if (command.size() == qsizetype(2 + std::strlen(k)) && command.endsWith(k)) return true;
    return false;
}

// CAN and SUB abort any sequence or string.
bool cancels(unsigned char c) {
    return c == 0x18 || c == 0x1A;
}

// Controls libvterm carries out (or ignores) in the middle of a sequence, which goes on.
bool leavesSequenceGoing(unsigned char c) {
    return (c < 0x20 && c != 0x1B && !cancels(c)) || c == 0x7F;
}

// After an ESC libvterm skips intermediates and any byte from 0x80 up: an ESC [ behind them
// still starts a control sequence, whose arguments must be counted.
bool keepsEscapeGoing(unsigned char c) {
    return (c >= 0x20 && c <= 0x2F) || c >= 0x80;
}
} // namespace

void TerminalInputScanner::scan(QByteArrayView bytes, Sink &sink) {
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype seg = 0; // bytes from here to the reading position pass on unchanged
    auto passTo = [&](qsizetype end) {
        if (end > seg) sink.forward(bytes.sliced(seg, end - seg));
        seg = end;
    };

    qsizetype i = 0;
    while (i < size) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        switch (m_state) {
        case State::ground: {
            if (m_boundaryWanted) {
                passTo(i);
                m_boundaryWanted = false;
                sink.boundary();
            }
            // Most bytes are text: jump to the next escape.
            const void *esc = std::memchr(data + i, kEsc, size_t(size - i));
            if (!esc) {
                i = size;
                break;
            }
            i = static_cast<const char *>(esc) - data + 1;
            m_state = State::escape;
            break;
        }
        case State::escape:
            ++i;
            if (c == '[') {
                startControlSequence();
            } else if (c == 'c') {
                passTo(i);
                m_sgrMouse = false;
                m_bracketedPaste = false;
                m_marginsSet = false;
                sink.reset();
                m_state = State::ground;
            } else if (c == 'P') {
                // A device control string: libvterm gets its start, the rest waits until its
                // end shows what it is.
                passTo(i);
                m_held.clear();
                m_command.clear();
                m_longRequest = false;
                m_state = State::dcs;
            } else if (c == ']') {
                m_state = State::string; // an operating system command (title, colours, ...)
            } else if (c != kEsc && !leavesSequenceGoing(c) && !keepsEscapeGoing(c)) {
                m_state = State::ground;
            }
            break;
        case State::csiLeader:
            if (c >= 0x3C && c <= 0x3F) {
                ++i;
                m_private = ++m_leaders == 1 && c == '?';
            } else if (leavesSequenceGoing(c)) {
                // libvterm carries out (or skips) the control and still reads leaders: a
                // NUL between ESC [ and ? must not hide the arguments that follow.
                ++i;
            } else {
                m_state = State::csiParams; // read again there
            }
            break;
        case State::csiParams:
            // Controls leave the number going; anything else ends it.
            if (!(c >= '0' && c <= '9') && !leavesSequenceGoing(c) && (!m_digits.isEmpty() || m_numberCapped)) {
                passTo(i);
                sink.forward(m_numberCapped ? QByteArrayView(kCappedNumber) : QByteArrayView(m_digits));
                m_digits.clear();
                m_numberCapped = false;
            }
            ++i;
            if ((c >= '0' && c <= '9') || c == ';' || c == ':') {
                const bool separator = c == ';' || c == ':';
                if (separator && !m_dropping && m_separators + 1 == kMaxArguments) m_dropping = true;
                if (m_dropping) {
                    passTo(i - 1);
                    seg = i;
                } else if (separator) {
                    ++m_separators;
                    if (m_count < int(m_params.size())) m_params[size_t(m_count++)] = m_current;
                    m_current = -1;
                } else {
                    // A number's digits wait for its end (leading zeros pass): one past what
                    // xterm takes reads as that, where libvterm would wrap it to a small one.
                    if (m_numberCapped || !m_digits.isEmpty() || c != '0') {
                        passTo(i - 1);
                        seg = i;
                        if (!m_numberCapped) m_digits += char(c);
                        if (m_digits.size() > 5 || m_digits.toInt() > kMaxNumber) {
                            m_numberCapped = true;
                            m_digits.clear();
                        }
                    }
                    // Large numbers are no mode of interest; keep them from overflowing.
                    m_current = m_current < 0 ? c - '0' : (m_current > 100000 ? m_current : m_current * 10 + (c - '0'));
                }
            } else if (c >= 0x20 && c <= 0x2F) {
                m_private = false; // with an intermediate it is no mode setting
                m_state = State::csiIntermediate;
            } else if (c >= 0x40 && c <= 0x7E) {
                if (m_private && (c == 'h' || c == 'l')) {
                    if (m_count < int(m_params.size())) m_params[size_t(m_count++)] = m_current;
                    applyModes(c == 'h');
                }
                if (c == 'b' && m_leaders == 0) {
                    // REP: libvterm repeats the last glyph by its width, for ever when that is
                    // zero (nothing printed yet, a lone mark, the alignment pattern). It never
                    // gets one: the sequence is cancelled and the host repeats the glyph.
                    passTo(i - 1);
                    sink.forward(QByteArrayView(&kCancel, 1));
                    seg = i;
                    sink.repeat(m_separators > 0 ? m_params[0] : m_current);
                }
                // Any margins given count as set; only a bare CSI r surely clears them.
                if (c == 'r' && m_leaders == 0) m_marginsSet = m_separators > 0 || m_current >= 0;
                m_state = State::ground;
            } else if (c == kEsc) {
                m_state = State::escape;
            } else if (!leavesSequenceGoing(c)) {
                m_state = State::ground;
            }
            break;
        case State::csiIntermediate:
            ++i;
            if (c == kEsc)
                m_state = State::escape;
            else if (!(c >= 0x20 && c <= 0x2F) && !leavesSequenceGoing(c))
                m_state = State::ground; // its final byte, or a byte that ends it
            break;
        case State::dcs:
            ++i;
            seg = i;
            if (c == kEsc) {
                m_state = State::dcsEscape;
            } else if (c == 0x07) {
                finishControlString(QByteArrayView("\x07", 1), sink);
                m_state = State::ground;
            } else if (cancels(c)) {
                // libvterm drops the string unanswered.
                if (!m_longRequest) sink.forward(m_held);
                m_held.clear();
                seg = i - 1;
                m_state = State::ground;
            } else {
                // libvterm reads the string without its controls (and misreads its end after
                // one): they go.
                if (leavesSequenceGoing(c)) break;
                if (!m_longRequest) m_held += char(c);
                if (m_command.size() < kCommandLimit) m_command += char(c);
                if (!m_longRequest && m_held.size() > kHoldLimit) {
                    m_longRequest = true; // cancelled at its end
                    m_held.clear();
                }
            }
            break;
        case State::string:
            if (leavesSequenceGoing(c) && c != 0x07) {
                // libvterm 0.1.4 loses its place in a string after a control and reads past
                // the end of its input at a terminator that follows: the control goes.
                passTo(i);
                seg = ++i;
                break;
            }
            ++i;
            if (c == kEsc) m_state = State::stringEscape;
            else if (c == 0x07 || cancels(c)) m_state = State::ground;
            break;
        case State::stringEscape:
            if (c == kEsc) {
                ++i;
            } else if (cancels(c)) {
                ++i;
                m_state = State::ground;
            } else if (c < 0x20 || c == 0x7F) {
                passTo(i); // as in the string
                seg = ++i;
            } else if (c == '\\') {
                ++i;
                m_state = State::ground;
            } else {
                m_state = State::escape; // the ESC ended the string and starts a sequence
            }
            break;
        case State::dcsEscape:
            if (c == '\\') {
                ++i;
                seg = i;
                finishControlString(QByteArrayView("\x1b\\", 2), sink);
                m_state = State::ground;
            } else if (cancels(c)) {
                ++i;
                seg = i - 1;
                if (!m_longRequest) sink.forward(m_held);
                m_held.clear();
                m_state = State::ground;
            } else if (c == kEsc || c < 0x20 || c == 0x7F) {
                ++i; // libvterm ignores these between the ESC and the backslash
                seg = i;
            } else {
                // A new sequence ends the string unanswered; the ESC belongs to that sequence.
                releaseControlString(sink);
                sink.forward(QByteArrayView("\x1b", 1));
                seg = i;
                m_state = State::escape;
            }
            break;
        }
    }
    passTo(size);
    if (m_boundaryWanted && m_state == State::ground) {
        m_boundaryWanted = false;
        sink.boundary();
    }
}

void TerminalInputScanner::startControlSequence() {
    m_state = State::csiLeader;
    m_private = false;
    m_leaders = 0;
    m_separators = 0;
    m_dropping = false;
    m_count = 0;
    m_current = -1;
    m_digits.clear();
    m_numberCapped = false;
}

void TerminalInputScanner::finishControlString(QByteArrayView terminator, Sink &sink) {
    if (m_longRequest || (isStatusRequest() && !isKnownRequest(m_command))) {
        // libvterm has had the string's start: cancelling it leaves the request unanswered.
        sink.forward(QByteArrayView(&kCancel, 1));
    } else {
        m_held += terminator;
        sink.forward(m_held);
    }
    m_held.clear();
}

void TerminalInputScanner::releaseControlString(Sink &sink) {
    if (!m_longRequest) sink.forward(m_held);
    m_held.clear();
}

void TerminalInputScanner::applyModes(bool set) {
    for (int k = 0; k < m_count; ++k) {
        if (m_params[size_t(k)] == 1006) m_sgrMouse = set;
        if (m_params[size_t(k)] == 2004) m_bracketedPaste = set;
        // DECCOLM, which libvterm ignores: its clear and margin reset come at the sequence's end.
        if (m_params[size_t(k)] == 3) m_columnSwitch = m_boundaryWanted = true;
    }
}
