#pragma once
// The figures of the tunnel screen, widget-free: durations and sizes as the statistics and
// the request log show them, and the colours of states and status codes.
#include <QColor>
#include <QString>
#include <chrono>

#include "domain/services/tunnels/reverse_tunnel_service.h"

namespace TunnelFormats {
// "—" below a second; "1j 5m" from an hour; "42d" within a whole minute; else "3m 7d". The
// letters are Indonesian (jam, menit, detik) in both languages.
QString _fmtDuration(std::chrono::milliseconds d);
// "0", "1023 B", then KB, MB and GB with one decimal below 100 (1.5KB, 120MB); no TB.
QString _fmtSize(qint64 n);
// A log entry's status pill: the code, or "—" for 0.
QString statusText(int status);
QColor statusColor(int status);
// The list's dot of a live tunnel (grey when there is none).
QColor stateColor(const ReverseTunnel *tunnel);
} // namespace TunnelFormats
