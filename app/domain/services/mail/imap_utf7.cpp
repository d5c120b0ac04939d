#include "domain/services/mail/imap_utf7.h"
#include <cctype>

namespace {
bool printable(char16_t c) { return c >= 0x20 && c <= 0x7e; }
} // namespace

QByteArray ImapUtf7::encode(const QString &name) {
    QByteArray out;
    qsizetype i = 0;
    while (i < name.size()) {
        const char16_t c = name[i].unicode();
        if (printable(c)) {
            out += char(c);
            if (c == u'&') out += '-';
            ++i;
            continue;
        }
        QByteArray units;
        while (i < name.size() && !printable(name[i].unicode())) {
            const char16_t u = name[i].unicode();
            units += char(u >> 8);
            units += char(u & 0xff);
            ++i;
        }
        QByteArray b64 = units.toBase64(QByteArray::OmitTrailingEquals);
        b64.replace('/', ',');
        out += '&' + b64 + '-';
    }
    return out;
}

std::optional<QString> ImapUtf7::decode(const QByteArray &wire) {
    QString out;
    qsizetype i = 0;
    while (i < wire.size()) {
        const char c = wire[i];
        if (!printable(char16_t(uchar(c)))) return std::nullopt;
        if (c != '&') {
            out += QLatin1Char(c);
            ++i;
            continue;
        }
        const qsizetype end = wire.indexOf('-', i + 1);
        if (end < 0) return std::nullopt;
        const QByteArray run = wire.mid(i + 1, end - i - 1);
        i = end + 1;
        if (run.isEmpty()) {
            out += QLatin1Char('&');
            continue;
        }
        for (char r : run)
            if (!(std::isalnum(uchar(r)) || r == '+' || r == ',')) return std::nullopt;
        QByteArray b64 = run;
        b64.replace(',', '/');
        const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() % 2 != 0 || decoded.decoded.isEmpty()) return std::nullopt;
        // The encoder never leaves a printable character inside a run, nor stray bits.
        if (decoded.decoded.toBase64(QByteArray::OmitTrailingEquals) != b64) return std::nullopt;
        for (qsizetype k = 0; k < decoded.decoded.size(); k += 2) {
            const char16_t u = char16_t((uchar(decoded.decoded[k]) << 8) | uchar(decoded.decoded[k + 1]));
            if (printable(u)) return std::nullopt;
            out += QChar(u);
        }
    }
    return out;
}
