#pragma once
// A remote program's standard output and error as one ordered stream of text: each stream is
// decoded as UTF-8 on its own, so a character split over two chunks comes out whole with the
// chunk that completes it, and bytes that are not UTF-8 come out as U+FFFD.
#include <QByteArray>
#include <QString>
#include <QStringDecoder>

class TerminalStreamDecoder {
public:
    QString decode(const QByteArray &bytes, bool isStdErr = false) { return (isStdErr ? m_err : m_out).decode(bytes); }

private:
    QStringDecoder m_out{QStringDecoder::Utf8};
    QStringDecoder m_err{QStringDecoder::Utf8};
};

namespace TerminalInput {
// What a terminal types goes to a remote shell with every CR LF and every lone LF as CR, the
// way a key press ends a line.
inline QByteArray carriageReturns(QByteArray bytes) {
    if (!bytes.contains('\n')) return bytes;
    bytes.replace("\r\n", "\r");
    bytes.replace('\n', '\r');
    return bytes;
}
} // namespace TerminalInput
