#pragma once
// The hub's UUID generator and CIDR calculator, without widgets.
// UUIDs: 16 bytes from OpenSSL's secure source, version 4 and the RFC 4122 variant bits,
// lower-case hex in the 8-4-4-4-12 form (or 32 digits without hyphens), upper-cased on demand.
// CIDR: the trimmed input must be the whole of a.b.c.d/p (ASCII digits, 1-3 per octet, 1-2 for
// the prefix); arithmetic is unsigned 32-bit; /31 and /32 have no first or last host and count
// all their addresses as hosts.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

namespace QuickIds {

// The random source: fills the buffer; the default is OpenSSL's RAND_bytes.
using RandomBytes = std::function<void(unsigned char *, int)>;
QString uuidV4(bool uppercase, bool hyphens, const RandomBytes &random = {});
QString uuidFromBytes(const unsigned char bytes[16], bool uppercase, bool hyphens);

struct CidrRow {
    QString label; // shown as is: fixed English or the string-table text
    QString value;
};
struct CidrResult {
    QString error; // empty on success
    QList<CidrRow> rows;
};
CidrResult calculateCidr(const QString &input);
QString ipv4Text(uint32_t address);

} // namespace QuickIds
