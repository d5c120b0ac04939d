#include "presentation/screens/system_monitor/system_monitor_rules.h"

#include <QLocale>
#include <algorithm>

#include "core/l10n/app_strings.h"

namespace SystemMonitorRules {

QColor tempColor(std::optional<double> celsius, const QColor &primary) {
    if (!celsius) return primary;
    if (*celsius >= 90) return kRed;
    if (*celsius >= 75) return kOrange;
    if (*celsius >= 60) return kAmber;
    return kGreen;
}

ThermalPressure mapThermalLevel(const QString &level) {
    const QString l = level.toLower();
    if (l == QLatin1String("nominal")) return ThermalPressure::nominal;
    if (l == QLatin1String("light") || l == QLatin1String("fair")) return ThermalPressure::light;
    if (l == QLatin1String("moderate")) return ThermalPressure::moderate;
    if (l == QLatin1String("heavy") || l == QLatin1String("serious")) return ThermalPressure::heavy;
    if (l == QLatin1String("trapping") || l == QLatin1String("critical")) return ThermalPressure::trapping;
    if (l == QLatin1String("sleeping")) return ThermalPressure::sleeping;
    return ThermalPressure::unknown;
}

QString thermalLabel(ThermalPressure level) {
    switch (level) {
    case ThermalPressure::nominal: return QStringLiteral("Nominal");
    case ThermalPressure::light: return QStringLiteral("Ringan");
    case ThermalPressure::moderate: return QStringLiteral("Sedang");
    case ThermalPressure::heavy: return QStringLiteral("Berat");
    case ThermalPressure::trapping: return QStringLiteral("Trapping");
    case ThermalPressure::sleeping: return QStringLiteral("Sleep");
    case ThermalPressure::unknown: break;
    }
    return QStringLiteral("Unknown");
}

QColor thermalColor(ThermalPressure level) {
    switch (level) {
    case ThermalPressure::nominal: return kGreen;
    case ThermalPressure::light: return kAmber;
    case ThermalPressure::moderate: return kOrange;
    case ThermalPressure::heavy:
    case ThermalPressure::trapping: return kRed;
    case ThermalPressure::sleeping:
    case ThermalPressure::unknown: break;
    }
    return kGrey;
}

QString fmtGB(qint64 bytes) {
    const double gb = double(bytes) / double(1LL << 30);
    return QString::number(gb, 'f', gb >= 10 ? 1 : 2) + QStringLiteral(" GB");
}

double memoryShare(const MemoryStats &m) {
    if (m.totalBytes == 0) return 0;
    return std::clamp(double(m.usedBytes) / double(m.totalBytes), 0.0, 1.0);
}

QColor memoryColor(const MemoryStats &m, const QColor &primary) {
    const double share = m.totalBytes == 0 ? 0 : double(m.usedBytes) / double(m.totalBytes);
    if (share > 0.9) return kRed;
    if (share > 0.75) return kOrange;
    return primary;
}

QColor batteryColor(qint64 percent) {
    if (percent < 20) return kRed;
    if (percent < 50) return kOrange;
    return kGreen;
}

QString batteryStatus(const BatteryStats &b) {
    if (b.isCharging) return QStringLiteral("Charging");
    return b.onAcPower ? QStringLiteral("AC") : QStringLiteral("Battery");
}

int gridColumns(int width) { return width < 480 ? 1 : width < 900 ? 2 : 3; }

double cardWidth(int width) {
    const int columns = gridColumns(width);
    return double(width - (columns - 1) * kGridGap) / columns;
}

std::optional<double> readingValue(const QVariantMap &reading) {
    const QVariant v = reading.value(QStringLiteral("value"));
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!v.isValid() || !ok) return std::nullopt;
    return d;
}

GroupedTemps groupedTemps(const QList<QVariantMap> &readings) {
    static const QStringList cpuParts = {QStringLiteral("pacc"),     QStringLiteral("eacc"),  QStringLiteral("cpu"),
                                         QStringLiteral("pmu tdie"), QStringLiteral("pcore"), QStringLiteral("ecore")};
    GroupedTemps g;
    for (const QVariantMap &r : readings) {
        const QString name = r.value(QStringLiteral("name")).toString().toLower();
        const std::optional<double> v = readingValue(r);
        if (!v || *v <= 0 || *v > 150) continue;
        const bool cpu = std::any_of(cpuParts.begin(), cpuParts.end(), [&](const QString &p) { return name.contains(p); });
        std::optional<double> &group = cpu ? g.cpuMax : g.gpuMax;
        if (!cpu && !name.contains(QLatin1String("gpu"))) continue;
        if (!group || *v > *group) group = v;
    }
    return g;
}

QList<QVariantMap> hottest(const QList<QVariantMap> &readings, int count) {
    QList<QVariantMap> sorted = readings;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return readingValue(a).value_or(0) > readingValue(b).value_or(0);
    });
    if (sorted.size() > count) sorted.resize(count);
    return sorted;
}

QString noFanKey(bool nativeSensors, bool appleSilicon, bool powermetricsRunning) {
    if (nativeSensors) return appleSilicon ? QStringLiteral("sysmon_no_fan_detected") : QStringLiteral("sysmon_no_fan_hardware");
    return powermetricsRunning ? QStringLiteral("sysmon_no_fan_hardware") : QStringLiteral("sysmon_native_plugin_unavailable_fan");
}

bool hasRange(const FanInfo &fan) { return fan.minRpm.has_value() && fan.maxRpm.has_value(); }

int sliderSteps(const FanInfo &fan) {
    if (!hasRange(fan)) return 10;
    return std::clamp((*fan.maxRpm - *fan.minRpm) / 100, 10, 100);
}

double sliderPosition(const FanInfo &fan, std::optional<int> pending) {
    const double position = pending ? *pending : fan.targetRpm ? *fan.targetRpm : fan.currentRpm;
    if (!hasRange(fan)) return position;
    const double lo = std::min(*fan.minRpm, *fan.maxRpm), hi = std::max(*fan.minRpm, *fan.maxRpm);
    return std::clamp(position, lo, hi);
}

QString formatAge(qint64 seconds) {
    if (seconds < 2) return tr_("sysmon_just_now");
    return QString::number(seconds) + QStringLiteral("s ") + tr_("sysmon_ago");
}

} // namespace SystemMonitorRules
