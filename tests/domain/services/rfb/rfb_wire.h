#pragma once
// Server-side RFB bytes for the tests: greetings, security answers, ServerInit and the
// messages of the receive loop, built as a real server would send them.
#include <QByteArray>
#include <QString>
#include <initializer_list>

namespace rfbwire {

inline QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(char(v & 0xFF));
    return out;
}
inline QByteArray u16(int v) { return bytes({v >> 8, v}); }
inline QByteArray u32(quint32 v) { return u16(int(v >> 16)) + u16(int(v & 0xFFFF)); }

inline QByteArray greeting(int minor = 8) { return QByteArrayLiteral("RFB 003.00") + QByteArray::number(minor) + '\n'; }
// Version 3.8, None offered and accepted.
inline QByteArray noneHandshake() { return greeting() + QByteArray("\x01\x01", 2) + u32(0); }
inline QByteArray serverInit(int w, int h, const QByteArray &name = "fake") {
    return u16(w) + u16(h) + QByteArray(16, '\0') + u32(quint32(name.size())) + name;
}
inline QByteArray connected(int w = 4, int h = 3) { return noneHandshake() + serverInit(w, h); }

inline QByteArray updateHeader(int rects) { return QByteArray(2, '\0') + u16(rects); } // type 0, padding
inline QByteArray rect(int x, int y, int w, int h, quint32 encoding) { return u16(x) + u16(y) + u16(w) + u16(h) + u32(encoding); }
// w x h Raw pixels of one colour, on the wire as blue, green, red, ignored.
inline QByteArray rawPixels(int w, int h, uchar r, uchar g, uchar b) {
    QByteArray out;
    for (int i = 0; i < w * h; ++i) out += bytes({b, g, r, 0x7F});
    return out;
}
inline QByteArray cutText(const QByteArray &text) { return QByteArray(1, '\x03') + QByteArray(3, '\0') + u32(quint32(text.size())) + text; }

} // namespace rfbwire
