#include "presentation/screens/tunnels/tunnel_formats.h"

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"

namespace TunnelFormats {

namespace {
const QColor kTunnelGrey{0x9E, 0x9E, 0x9E};
const QColor kTunnelOrange{0xFF, 0x98, 0x00};
} // namespace

QString _fmtDuration(std::chrono::milliseconds d) {
    const qint64 s = d.count() / 1000;
    const qint64 m = s / 60;
    const qint64 h = m / 60;
    if (s < 1) return QStringLiteral("—");
    if (h > 0) return QStringLiteral("%1j %2m").arg(h).arg(m % 60);
    if (m % 60 == 0) return QStringLiteral("%1d").arg(s % 60);
    return QStringLiteral("%1m %2d").arg(m % 60).arg(s % 60);
}

QString _fmtSize(qint64 n) {
    if (n < 1) return QStringLiteral("0");
    if (n < 1024) return QString::number(n) + QStringLiteral(" B");
    double v = double(n) / 1024;
    const char *units[] = {"KB", "MB", "GB"};
    int unit = 0;
    while (v >= 1024 && unit < 2) {
        v /= 1024;
        ++unit;
    }
    return QString::number(v, 'f', v < 100 ? 1 : 0) + QLatin1String(units[unit]);
}

QString statusText(int status) { return status == 0 ? QStringLiteral("—") : QString::number(status); }

QColor statusColor(int status) {
    if (status >= 500) return AppTheme::colors().error;
    if (status >= 400) return kTunnelOrange;
    if (status < 200) return kTunnelGrey;
    return AccentColors::kGreen;
}

QColor stateColor(const ReverseTunnel *tunnel) {
    if (!tunnel) return kTunnelGrey;
    switch (tunnel->state()) {
    case TunnelState::running: return AccentColors::kGreen;
    case TunnelState::connecting: return kTunnelOrange;
    case TunnelState::error: return AppTheme::colors().error;
    case TunnelState::stopped: break;
    }
    return kTunnelGrey;
}

} // namespace TunnelFormats
