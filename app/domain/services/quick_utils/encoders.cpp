#include "domain/services/quick_utils/encoders.h"

#include <QDateTime>
#include <algorithm>
#include <array>

#include "core/l10n/app_strings.h"
#include "core/utils/utf8.h"
#include "domain/services/quick_utils/timestamp_model.h"

namespace Encoders {

namespace {

// UTF-8 of a text with each unpaired surrogate as U+FFFD (Qt would write "?").
QByteArray encUtf8(const QString &text) {
    const qsizetype n = text.size();
    QByteArray out(n * 3, Qt::Uninitialized); // never more than three bytes per UTF-16 unit
    uchar *d = reinterpret_cast<uchar *>(out.data());
    const char16_t *s = QStringView(text).utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = s[i];
        if (cp < 0x80) {
            *d++ = uchar(cp);
            continue;
        }
        if (QChar::isHighSurrogate(cp) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            cp = QChar::surrogateToUcs4(char16_t(cp), s[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            *d++ = uchar(0xC0 | (cp >> 6));
            *d++ = uchar(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *d++ = uchar(0xE0 | (cp >> 12));
            *d++ = uchar(0x80 | ((cp >> 6) & 0x3F));
            *d++ = uchar(0x80 | (cp & 0x3F));
        } else {
            *d++ = uchar(0xF0 | (cp >> 18));
            *d++ = uchar(0x80 | ((cp >> 12) & 0x3F));
            *d++ = uchar(0x80 | ((cp >> 6) & 0x3F));
            *d++ = uchar(0x80 | (cp & 0x3F));
        }
    }
    out.truncate(d - reinterpret_cast<uchar *>(out.data()));
    return out;
}

// UTF-8 length of a text without surrogates, or -1 when it holds one (whose bytes depend on
// its pairing). One pass the compiler can vectorise.
qsizetype encUtf8LengthNoSurrogates(const char16_t *s, qsizetype n) {
    qsizetype bytes = n;
    qsizetype surrogates = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        bytes += (c >= 0x80) + (c >= 0x800);
        surrogates += (c & 0xF800) == 0xD800;
    }
    return surrogates ? -1 : bytes;
}

constexpr char kEncAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two characters of every 12-bit value, so three bytes take two look-ups.
const std::array<std::array<char, 2>, 4096> &encPairs() {
    static const auto table = [] {
        std::array<std::array<char, 2>, 4096> t{};
        for (int v = 0; v < 4096; ++v) t[size_t(v)] = {kEncAlphabet[v >> 6], kEncAlphabet[v & 63]};
        return t;
    }();
    return table;
}

// Padded Base64 of n bytes written at d (room for 4 * ceil(n / 3)); where it ends.
template <typename C> C *encBase64Into(C *d, const uchar *s, qsizetype n) {
    const auto &pairs = encPairs();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3, d += 4) {
        const quint32 v = quint32(s[i]) << 16 | quint32(s[i + 1]) << 8 | s[i + 2];
        const auto &hi = pairs[v >> 12];
        const auto &lo = pairs[v & 0xFFF];
        d[0] = C(hi[0]);
        d[1] = C(hi[1]);
        d[2] = C(lo[0]);
        d[3] = C(lo[1]);
    }
    if (i < n) {
        const quint32 v = quint32(s[i]) << 16 | (i + 1 < n ? quint32(s[i + 1]) << 8 : 0);
        d[0] = C(kEncAlphabet[v >> 18]);
        d[1] = C(kEncAlphabet[(v >> 12) & 63]);
        d[2] = i + 1 < n ? C(kEncAlphabet[(v >> 6) & 63]) : C('=');
        d[3] = C('=');
        d += 4;
    }
    return d;
}

constexpr qsizetype encBase64Length(qsizetype bytes) { return (bytes + 2) / 3 * 4; }

int encSextet(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+' || c == u'-') return 62;
    if (c == u'/' || c == u'_') return 63;
    return -1;
}

// Each byte's sextet shifted to its place in a group of four characters; kEncBad marks what
// is outside both alphabets (and "=", which the groups before the last never hold).
constexpr quint32 kEncBad = 0x01000000;
const std::array<std::array<quint32, 256>, 4> &encDecodeTables() {
    static const auto tables = [] {
        std::array<std::array<quint32, 256>, 4> t{};
        for (int c = 0; c < 256; ++c) {
            const int v = encSextet(char16_t(c));
            for (int k = 0; k < 4; ++k) t[size_t(k)][size_t(c)] = v < 0 ? kEncBad : quint32(v) << (18 - 6 * k);
        }
        return t;
    }();
    return tables;
}

// The n characters at s (a multiple of four, no padding) decoded at d; false at the first
// character that is not in the alphabet, which the strict reader then names.
template <typename C> bool encDecodeFast(const C *s, qsizetype n, uchar *d) {
    const auto &t = encDecodeTables();
    for (qsizetype i = 0; i < n; i += 4, d += 3) {
        const auto a = s[i], b = s[i + 1], c = s[i + 2], e = s[i + 3];
        if constexpr (sizeof(C) > 1)
            if ((a | b | c | e) > 0xFF) return false;
        const quint32 v = t[0][uchar(a)] | t[1][uchar(b)] | t[2][uchar(c)] | t[3][uchar(e)];
        if (v & kEncBad) return false;
        d[0] = uchar(v >> 16);
        d[1] = uchar(v >> 8);
        d[2] = uchar(v);
    }
    return true;
}

// Strict reading of the groups of padded Base64 (either alphabet) from `from` on, appended to
// out; the error names the fault and where.
template <typename C> bool encDecodeGroups(const C *t, qsizetype n, qsizetype from, QByteArray &out, QString *error) {
    for (qsizetype i = from; i < n; i += 4) {
        int v[4];
        int pads = 0;
        for (int k = 0; k < 4; ++k) {
            const char16_t c = t[i + k];
            if (c == u'=') {
                // Padding only in the last group, as its last one or two characters.
                if (i + 4 != n || k < 2 || (k == 2 && t[i + 3] != C('='))) {
                    *error = tr_("qu_b64_err_padding").arg(i + k + 1);
                    return false;
                }
                v[k] = 0;
                ++pads;
                continue;
            }
            v[k] = encSextet(c);
            if (v[k] < 0) {
                *error = tr_("qu_b64_err_char").arg(i + k + 1);
                return false;
            }
        }
        const quint32 bits = quint32(v[0]) << 18 | quint32(v[1]) << 12 | quint32(v[2]) << 6 | quint32(v[3]);
        out.append(char(bits >> 16));
        if (pads < 2) out.append(char(bits >> 8 & 0xFF));
        if (pads < 1) out.append(char(bits & 0xFF));
    }
    return true;
}

// Padded Base64 read strictly: every group but the last through the fast table (the strict
// reader names the fault when one fails), the last, which may hold padding, by the strict one.
template <typename C> std::optional<QByteArray> encDecodePadded(const C *s, qsizetype n, QString *error) {
    if (n % 4 != 0) {
        *error = tr_("qu_b64_err_length").arg(n);
        return std::nullopt;
    }
    const qsizetype body = n == 0 ? 0 : n - 4;
    QByteArray out(n / 4 * 3, Qt::Uninitialized);
    const bool fast = encDecodeFast(s, body, reinterpret_cast<uchar *>(out.data()));
    out.truncate(fast ? body / 4 * 3 : 0);
    if (!encDecodeGroups(s, n, fast ? body : 0, out, error)) return std::nullopt;
    return out;
}

int encHex(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool encIsUriKept(uchar c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::strchr("!#$&'()*+,-./:;=?@_~", c) != nullptr && c != 0;
}

bool encIsIntegerLexeme(const QString &lexeme) {
    if (lexeme.isEmpty()) return false;
    for (qsizetype i = lexeme[0] == QLatin1Char('-') ? 1 : 0; i < lexeme.size(); ++i)
        if (!lexeme[i].isDigit()) return false;
    return lexeme != QLatin1String("-");
}

// Local date and time of whole seconds since the epoch, or nothing outside the dates a
// timestamp may hold.
std::optional<QString> encLocalTime(const QString &lexeme) {
    bool ok = false;
    const qint64 seconds = lexeme.toLongLong(&ok);
    qint64 ms = 0;
    if (!ok || __builtin_mul_overflow(seconds, qint64(1000), &ms)) return std::nullopt;
    if (ms > Timestamp::kMaxInstantMs || ms < -Timestamp::kMaxInstantMs) return std::nullopt;
    const int offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
    const Timestamp::Civil c = Timestamp::civilOf(ms + qint64(offset) * 1000);
    return Timestamp::yearText(c.year) + QLatin1Char('-') + Timestamp::pad(c.month) + QLatin1Char('-') +
           Timestamp::pad(c.day) + QLatin1Char(' ') + Timestamp::pad(c.hour) + QLatin1Char(':') +
           Timestamp::pad(c.minute) + QLatin1Char(':') + Timestamp::pad(c.second) + QLatin1Char('.') +
           Timestamp::pad(c.millisecond, 3);
}

const JsonText::Value *encMember(const JsonText::Value &object, QLatin1String name) {
    for (const JsonText::Member &m : object.members)
        if (m.name == name) return &m.value;
    return nullptr;
}

void encSetMember(JsonText::Value &object, const QString &name, JsonText::Value value) {
    for (JsonText::Member &m : object.members)
        if (m.name == name) {
            m.value = std::move(value);
            return;
        }
    object.members.push_back({name, std::move(value)});
}

} // namespace

QString base64Encode(const QString &input) {
    const char16_t *s = QStringView(input).utf16();
    const qsizetype n = input.size();
    const qsizetype bytes = encUtf8LengthNoSurrogates(s, n);
    if (bytes < 0) {
        const QByteArray utf8 = encUtf8(input);
        QString out(encBase64Length(utf8.size()), Qt::Uninitialized);
        encBase64Into(reinterpret_cast<char16_t *>(out.data()), reinterpret_cast<const uchar *>(utf8.constData()),
                      utf8.size());
        return out;
    }
    // No surrogates: the UTF-8 is what toUtf8 writes, made a cache-sized piece at a time and
    // encoded straight on, with the bytes short of a group carried to the next piece.
    QString out(encBase64Length(bytes), Qt::Uninitialized);
    char16_t *d = reinterpret_cast<char16_t *>(out.data());
    constexpr qsizetype kPiece = 8192;
    uchar buffer[2 + 3 * kPiece];
    qsizetype carried = 0;
    for (qsizetype i = 0; i < n; i += kPiece) {
        const qsizetype m = std::min(kPiece, n - i);
        const qsizetype have = utf8::encodeInto(buffer + carried, QStringView(s + i, m)) - buffer;
        const qsizetype whole = have / 3 * 3;
        d = encBase64Into(d, buffer, whole);
        carried = have - whole;
        for (qsizetype k = 0; k < carried; ++k) buffer[k] = buffer[whole + k];
    }
    encBase64Into(d, buffer, carried);
    return out;
}

QByteArray base64OfBytes(QByteArrayView bytes) {
    QByteArray out(encBase64Length(bytes.size()), Qt::Uninitialized);
    encBase64Into(out.data(), reinterpret_cast<const uchar *>(bytes.data()), bytes.size());
    return out;
}

std::optional<QByteArray> base64Bytes(const QString &input, QString *error) {
    const QStringView t = QStringView(input).trimmed();
    return encDecodePadded(t.utf16(), t.size(), error);
}

std::optional<QByteArray> bytesOfBase64(QByteArrayView ascii, QString *error) {
    return encDecodePadded(reinterpret_cast<const uchar *>(ascii.data()), ascii.size(), error);
}

Decoded base64Decode(const QString &input) {
    QString error;
    const std::optional<QByteArray> bytes = base64Bytes(input, &error);
    if (!bytes) return {std::nullopt, error};
    return {utf8::toText(*bytes), {}};
}

QString urlEncode(const QString &input) {
    const QByteArray bytes = encUtf8(input);
    QString out;
    out.reserve(bytes.size());
    static const char digits[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const uchar c = uchar(ch);
        if (encIsUriKept(c)) {
            out.append(QLatin1Char(char(c)));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(digits[c >> 4]));
            out.append(QLatin1Char(digits[c & 15]));
        }
    }
    return out;
}

Decoded urlDecode(const QString &input) {
    QByteArray bytes;
    bytes.reserve(input.size());
    for (qsizetype i = 0; i < input.size(); ++i) {
        const char16_t c = input[i].unicode();
        if (c > 0x7F) return {std::nullopt, tr_("qu_url_err_non_ascii").arg(i + 1)};
        if (c != u'%') {
            bytes.append(char(c));
            continue;
        }
        if (i + 2 >= input.size()) return {std::nullopt, tr_("qu_url_err_incomplete").arg(i + 1)};
        const int hi = encHex(input[i + 1].unicode());
        const int lo = encHex(input[i + 2].unicode());
        if (hi < 0 || lo < 0) return {std::nullopt, tr_("qu_url_err_hex").arg(i + 1)};
        bytes.append(char(hi << 4 | lo));
        i += 2;
    }
    bool valid = false;
    QString text = utf8::toText(bytes, &valid);
    if (!valid) return {std::nullopt, tr_("qu_err_utf8")};
    return {std::move(text), {}};
}

Decoded base64UrlPart(const QString &part) {
    QString t = part;
    t.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    switch (t.size() % 4) {
    case 1:
        return {std::nullopt, QStringLiteral("Exception: Illegal base64url string!")};
    case 2:
        t += QStringLiteral("==");
        break;
    case 3:
        t += QLatin1Char('=');
        break;
    default:
        break;
    }
    QString error;
    const std::optional<QByteArray> bytes = encDecodePadded(QStringView(t).utf16(), t.size(), &error);
    if (!bytes) return {std::nullopt, error};
    bool valid = false;
    QString text = utf8::toText(*bytes, &valid);
    if (!valid) return {std::nullopt, tr_("qu_err_utf8")};
    return {std::move(text), {}};
}

JwtDecoded decodeJwt(const QString &token) {
    const QString t = token.trimmed();
    if (t.isEmpty()) return {};
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {std::nullopt, std::nullopt,
                QStringLiteral("Exception: Token JWT harus memiliki 3 bagian yang dipisahkan titik.")};
    JwtDecoded out;
    for (int i = 0; i < 2; ++i) {
        const Decoded text = base64UrlPart(parts[i]);
        if (!text.text) return {std::nullopt, std::nullopt, text.error};
        const JsonText::ReadResult json = JsonText::read(*text.text);
        if (!json.value) return {std::nullopt, std::nullopt, json.error.describe()};
        if (json.value->kind == JsonText::Value::Kind::Null) continue;
        if (json.value->kind != JsonText::Value::Kind::Object)
            return {std::nullopt, std::nullopt, tr_("qu_jwt_err_not_object")};
        (i == 0 ? out.header : out.payload) = *json.value;
    }
    return out;
}

bool hasTimeMembers(const JsonText::Value &object) {
    return encMember(object, QLatin1String("exp")) || encMember(object, QLatin1String("iat"));
}

JsonText::Value withLocalTimes(const JsonText::Value &object) {
    JsonText::Value copy = object;
    for (const char *name : {"exp", "iat"}) {
        const JsonText::Value *v = encMember(object, QLatin1String(name));
        if (!v || v->kind != JsonText::Value::Kind::Number || !encIsIntegerLexeme(v->text)) continue;
        const std::optional<QString> local = encLocalTime(v->text);
        if (!local) continue;
        JsonText::Value text;
        text.kind = JsonText::Value::Kind::String;
        text.text = *local;
        encSetMember(copy, QString::fromLatin1(name) + QStringLiteral("_local"), std::move(text));
    }
    return copy;
}

QString jsonViewerText(const JsonText::Value &object) {
    const JsonText::WriteResult w = JsonText::write(withLocalTimes(object), JsonText::Style::Beautify);
    return w.error.isEmpty() ? w.text : w.error;
}

} // namespace Encoders
