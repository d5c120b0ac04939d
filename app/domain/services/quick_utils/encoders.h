#pragma once
// The encoder and decoder screen's rules, widget-free: Base64 both ways, URI percent-encoding
// both ways, and the JWT reader with the viewer's "_local" times. Decoders answer the text or
// the error line the screen shows.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

#include "utils/json_text.h"

namespace Encoders {

struct Decoded {
    std::optional<QString> text;
    QString error; // set when text is empty: the decoder's own wording, no prefix
};

// The input's UTF-8 bytes as standard, padded Base64 (a lone surrogate as U+FFFD).
QString base64Encode(const QString &input);
// The trimmed input: standard alphabet with "-" and "_" for "+" and "/", padded to a multiple
// of four, no inner white space.
std::optional<QByteArray> base64Bytes(const QString &input, QString *error);
// base64Bytes read as UTF-8, what is not UTF-8 as U+FFFD.
Decoded base64Decode(const QString &input);
// The same two on bytes, for comparing with byte tools: Base64 of the bytes as they are, and
// the bytes of untrimmed Base64 held as ASCII bytes.
QByteArray base64OfBytes(QByteArrayView bytes);
std::optional<QByteArray> bytesOfBase64(QByteArrayView ascii, QString *error);

// encodeURI: letters, digits and !#$&'()*+,-./:;=?@_~ stay; everything else as upper-case
// escapes of its UTF-8 bytes; an unpaired surrogate as the bytes of U+FFFD.
QString urlEncode(const QString &input);
// Every escape decoded, "+" kept; ASCII input only, strict UTF-8.
Decoded urlDecode(const QString &input);

// One base64url part of a token: "-" and "_" mapped, padded by its length mod 4 (1 fails),
// strict UTF-8.
Decoded base64UrlPart(const QString &part);

struct JwtDecoded {
    std::optional<JsonText::Value> header;  // objects only; JSON null is absent
    std::optional<JsonText::Value> payload;
    QString error;                          // the tab's error box, "" when none
};
// The tab's own failures carry "Exception: " before their message.
JwtDecoded decodeJwt(const QString &token);

// Whether the payload has an "exp" or "iat" member (the clock line under it).
bool hasTimeMembers(const JsonText::Value &object);
// The copy the viewer shows: "exp_local" and "iat_local" set for integer "exp" and "iat"
// (seconds since the epoch, local time as yyyy-MM-dd HH:mm:ss.zzz), appended or kept in
// place; an integer outside the representable dates adds nothing.
JsonText::Value withLocalTimes(const JsonText::Value &object);
// withLocalTimes written with two-space indents (or the writer's error).
QString jsonViewerText(const JsonText::Value &object);

} // namespace Encoders
