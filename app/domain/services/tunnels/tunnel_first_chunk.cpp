#include "domain/services/tunnels/tunnel_first_chunk.h"

#include <QStringList>
#include <algorithm>

namespace tunnel_chunks {

std::optional<TunnelRequestLog> _parseRequest(const char *data, qsizetype size) {
    const QString text = QString::fromUtf8(data, std::clamp<qsizetype>(size, 0, kRequestBytes));
    const QString line = text.section(QStringLiteral("\r\n"), 0, 0);
    const QStringList parts = line.split(QLatin1Char(' '));
    if (parts.size() < 3 || !parts[2].startsWith(QLatin1String("HTTP/"))) return std::nullopt;
    TunnelRequestLog entry;
    entry.time = QDateTime::currentDateTime();
    entry.method = parts[0];
    entry.path = parts[1];
    return entry;
}

int _parseStatus(const char *data, qsizetype size) {
    const QString text = QString::fromUtf8(data, std::clamp<qsizetype>(size, 0, kStatusBytes));
    if (!text.startsWith(QLatin1String("HTTP/"))) return 0;
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() < 2) return 0;
    bool ok = false;
    const int code = parts[1].toInt(&ok, 10);
    return ok ? code : 0;
}

} // namespace tunnel_chunks
