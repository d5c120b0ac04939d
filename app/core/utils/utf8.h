#pragma once
// Strict UTF-8: what a decoder that fails on malformed input accepts; and conversions between
// UTF-8 and text for large texts, which pass runs of ASCII on 32 characters at a time and leave
// everything else to Qt's own converters, so they give exactly what those give.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstddef>

namespace utf8 {

// False for a stray continuation byte, a truncated sequence, an overlong form, an encoded
// surrogate or a code point above U+10FFFF.
bool isValid(const char *data, size_t size);

// The text of UTF-8 bytes as a stateless decoder reads it that keeps a leading byte-order mark
// (QString::fromUtf8 drops one): what is not UTF-8 becomes U+FFFD, and `valid`, when given, is
// set to whether all of it was UTF-8.
QString toText(QByteArrayView bytes, bool *valid = nullptr);

// The bytes QStringView::toUtf8 gives (a lone surrogate as "?").
QByteArray fromText(QStringView text);

// The same two into buffers of the caller, for texts converted a piece at a time. decodeInto
// writes the text of `bytes` (whole characters, read strictly as toText reads them) at out,
// which has room for bytes.size() characters, and answers where it ends, or null when the
// bytes are not all UTF-8. encodeInto writes fromText's bytes at out, which has room for
// 3 * text.size() bytes, and answers where they end.
char16_t *decodeInto(char16_t *out, QByteArrayView bytes);
uchar *encodeInto(uchar *out, QStringView text);
// How many bytes at the end of `bytes` begin a character that more bytes would complete.
qsizetype cutCharacter(QByteArrayView bytes);

// Names of another system (a server's file names) are bytes that need not be UTF-8. These
// keep every byte through text: what is not UTF-8 (read as isValid reads it) becomes one lone
// low surrogate per byte, U+DC80 + the byte, which no decoded UTF-8 can hold, and
// bytesOfName gives the same bytes back, so a name read from a server names the same file
// when sent back. shownName is the form for the user: each kept byte as U+FFFD.
QString nameOfBytes(QByteArrayView bytes);
QByteArray bytesOfName(QStringView name);
QString shownName(QStringView name);
bool keepsBytes(QStringView name); // holds a byte that is not UTF-8

} // namespace utf8
