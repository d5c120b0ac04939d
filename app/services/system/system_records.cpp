#include "services/system/system_records.h"

#include <QDebug>
#include <algorithm>

SysRoots SysRoots::under(const QString &root) { return {root + QStringLiteral("/proc"), root + QStringLiteral("/sys")}; }

std::optional<double> FanInfo::loadRatio() const {
    if (!minRpm || !maxRpm || *maxRpm <= *minRpm) return std::nullopt;
    return std::clamp(double(currentRpm - *minRpm) / double(*maxRpm - *minRpm), 0.0, 1.0);
}

QDebug operator<<(QDebug debug, ThermalPressure pressure) {
    static const char *const names[] = {"nominal", "light", "moderate", "heavy", "trapping", "sleeping", "unknown"};
    return debug << names[int(pressure)];
}
