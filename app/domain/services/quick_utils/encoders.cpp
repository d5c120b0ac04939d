#include "domain/services/quick_utils/encoders.h"

#include <QDateTime>

#include "core/l10n/app_strings.h"
#include "core/utils/utf8.h"
#include "domain/services/quick_utils/timestamp_model.h"

namespace Encoders {

namespace {

// UTF-8 of a text with each unpaired surrogate as U+FFFD (Qt would write "?").
QByteArray encUtf8(const QString &text) {
    QByteArray out;
    out.reserve(text.size() * 3);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text[i].unicode();
        if (QChar::isHighSurrogate(cp) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            cp = QChar::surrogateToUcs4(char16_t(cp), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.append(char(cp));
        } else if (cp < 0x800) {
            out.append(char(0xC0 | (cp >> 6)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.append(char(0xE0 | (cp >> 12)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        } else {
            out.append(char(0xF0 | (cp >> 18)));
            out.append(char(0x80 | ((cp >> 12) & 0x3F)));
            out.append(char(0x80 | ((cp >> 6) & 0x3F)));
            out.append(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

int encSextet(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+' || c == u'-') return 62;
    if (c == u'/' || c == u'_') return 63;
    return -1;
}

// Strict reading of padded Base64 (either alphabet); the error names the fault and where.
std::optional<QByteArray> encDecodePadded(QStringView t, QString *error) {
    if (t.size() % 4 != 0) {
        *error = tr_("qu_b64_err_length").arg(t.size());
        return std::nullopt;
    }
    QByteArray out;
    out.reserve(t.size() / 4 * 3);
    for (qsizetype i = 0; i < t.size(); i += 4) {
        int v[4];
        int pads = 0;
        for (int k = 0; k < 4; ++k) {
            const char16_t c = t[i + k].unicode();
            if (c == u'=') {
                // Padding only in the last group, as its last one or two characters.
                if (i + 4 != t.size() || k < 2 || (k == 2 && t[i + 3].unicode() != u'=')) {
                    *error = tr_("qu_b64_err_padding").arg(i + k + 1);
                    return std::nullopt;
                }
                v[k] = 0;
                ++pads;
                continue;
            }
            v[k] = encSextet(c);
            if (v[k] < 0) {
                *error = tr_("qu_b64_err_char").arg(i + k + 1);
                return std::nullopt;
            }
        }
        const quint32 bits = quint32(v[0]) << 18 | quint32(v[1]) << 12 | quint32(v[2]) << 6 | quint32(v[3]);
        out.append(char(bits >> 16));
        if (pads < 2) out.append(char(bits >> 8 & 0xFF));
        if (pads < 1) out.append(char(bits & 0xFF));
    }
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

QString base64Encode(const QString &input) { return QString::fromLatin1(encUtf8(input).toBase64()); }

std::optional<QByteArray> base64Bytes(const QString &input, QString *error) {
    return encDecodePadded(QStringView(input).trimmed(), error);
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
    const std::optional<QByteArray> bytes = encDecodePadded(t, &error);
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
