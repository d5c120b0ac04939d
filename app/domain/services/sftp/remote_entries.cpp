#include "domain/services/sftp/remote_entries.h"

#include <algorithm>

namespace RemoteEntries {

QList<SftpEntry> sorted(QList<SftpEntry> entries) {
    entries.removeIf([](const SftpEntry &e) { return e.name == QLatin1String(".") || e.name == QLatin1String(".."); });
    std::stable_sort(entries.begin(), entries.end(), [](const SftpEntry &a, const SftpEntry &b) {
        if (a.isDirectory() != b.isDirectory()) return a.isDirectory();
        return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
    });
    return entries;
}

QString fmtSize(quint64 n, bool gigabyteStep) {
    auto oneDecimal = [](quint64 v, quint64 unit) {
        // Rounded in whole tenths so a tie goes up.
        const quint64 tenths = (v * 10 * 2 + unit) / (unit * 2);
        return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
    };
    constexpr quint64 kb = 1024, mb = kb * 1024, gb = mb * 1024;
    if (n < kb) return QString::number(n) + QStringLiteral(" B");
    if (n < mb) return oneDecimal(n, kb) + QStringLiteral(" KB");
    if (!gigabyteStep || n < gb) return oneDecimal(n, mb) + QStringLiteral(" MB");
    return oneDecimal(n, gb) + QStringLiteral(" GB");
}

} // namespace RemoteEntries
