#include "domain/services/quick_utils/uuid_cidr.h"

#include <QRegularExpression>
#include <openssl/rand.h>

#include "core/l10n/app_strings.h"

namespace QuickIds {

QString uuidFromBytes(const unsigned char in[16], bool uppercase, bool hyphens) {
    unsigned char b[16];
    for (int i = 0; i < 16; ++i) b[i] = in[i];
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (hyphens && (i == 4 || i == 6 || i == 8 || i == 10)) out += QLatin1Char('-');
        out += QLatin1Char(hex[b[i] >> 4]);
        out += QLatin1Char(hex[b[i] & 0x0F]);
    }
    return uppercase ? out.toUpper() : out;
}

QString uuidV4(bool uppercase, bool hyphens, const RandomBytes &random) {
    unsigned char bytes[16] = {};
    if (random) random(bytes, 16);
    else if (RAND_bytes(bytes, 16) != 1) qFatal("the secure random source failed");
    return uuidFromBytes(bytes, uppercase, hyphens);
}

QString ipv4Text(uint32_t a) {
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

CidrResult calculateCidr(const QString &input) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})/([0-9]{1,2})")));
    CidrResult result;
    const QRegularExpressionMatch m = pattern.match(input.trimmed());
    if (!m.hasMatch()) {
        result.error = tr_("qu_cidr_err_format");
        return result;
    }
    uint32_t address = 0;
    for (int i = 1; i <= 4; ++i) {
        const int octet = m.captured(i).toInt();
        if (octet > 255) {
            result.error = tr_("qu_cidr_err_range");
            return result;
        }
        address = (address << 8) | uint32_t(octet);
    }
    const int p = m.captured(5).toInt();
    if (p > 32) {
        result.error = tr_("qu_cidr_err_range");
        return result;
    }
    const uint32_t mask = p == 0 ? 0u : uint32_t(0xFFFFFFFFu << (32 - p));
    const uint32_t network = address & mask;
    const uint32_t wildcard = ~mask;
    const uint32_t broadcast = network | wildcard;
    const quint64 total = quint64(1) << (32 - p);
    const bool tiny = p >= 31;
    const QString dash = QStringLiteral("—");
    result.rows = {
        {QStringLiteral("Network"), ipv4Text(network)},
        {QStringLiteral("Broadcast"), ipv4Text(broadcast)},
        {QStringLiteral("Netmask"), ipv4Text(mask)},
        {QStringLiteral("Wildcard"), ipv4Text(wildcard)},
        {tr_("qu_cidr_first_host"), tiny ? dash : ipv4Text(network + 1)},
        {tr_("qu_cidr_last_host"), tiny ? dash : ipv4Text(broadcast - 1)},
        {tr_("qu_cidr_host_count"), QString::number(tiny ? total : quint64(broadcast - network) - 1)},
        {tr_("qu_cidr_total_addr"), QString::number(total)},
        {QStringLiteral("Prefix"), QStringLiteral("/") + QString::number(p)},
    };
    return result;
}

} // namespace QuickIds
