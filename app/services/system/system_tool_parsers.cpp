#include "services/system/system_tool_parsers.h"

#include <QRegularExpression>
#include <algorithm>

#include "services/system/linux_system_readers.h"

namespace SystemTools {

std::optional<CpuStats> cpuFromTop(const QString &top) {
    static const QRegularExpression re(
        QStringLiteral("CPU usage:\\s*([\\d.]+)%\\s*user,\\s*([\\d.]+)%\\s*sys,\\s*([\\d.]+)%\\s*idle"));
    const auto m = re.match(top);
    if (!m.hasMatch()) return std::nullopt;
    bool a = false, b = false, c = false;
    CpuStats s{m.captured(1).toDouble(&a), m.captured(2).toDouble(&b), m.captured(3).toDouble(&c)};
    if (!a || !b || !c) return std::nullopt;
    return s;
}

qint64 memsize(const QString &sysctl) {
    bool ok = false;
    const qint64 v = sysctl.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

MemoryStats memoryFromVmStat(qint64 totalBytes, const QString &vmStat, std::optional<double> pressurePercent) {
    static const QRegularExpression pageRe(QStringLiteral("page size of (\\d+) bytes"));
    const auto pm = pageRe.match(vmStat);
    const qint64 page = pm.hasMatch() ? pm.captured(1).toLongLong() : 4096;
    auto bytesFor = [&](const QString &label) -> qint64 {
        const QRegularExpression re(QStringLiteral("Pages ") + QRegularExpression::escape(label) + QStringLiteral(":\\s*(\\d+)\\.?"),
                                    QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(vmStat);
        return (m.hasMatch() ? m.captured(1).toLongLong() : 0) * page;
    };
    const qint64 freeB = bytesFor(QStringLiteral("free")), active = bytesFor(QStringLiteral("active")),
                 inactive = bytesFor(QStringLiteral("inactive")), wired = bytesFor(QStringLiteral("wired down")),
                 compressed = bytesFor(QStringLiteral("occupied by compressor")),
                 speculative = bytesFor(QStringLiteral("speculative")), purgeable = bytesFor(QStringLiteral("purgeable"));
    MemoryStats m;
    m.totalBytes = totalBytes;
    m.usedBytes = std::clamp(totalBytes - freeB - inactive, qint64(0), totalBytes);
    m.appBytes = std::max(qint64(0), active + speculative - purgeable);
    m.wiredBytes = wired;
    m.compressedBytes = compressed;
    m.pressurePercent = pressurePercent.value_or(0);
    return m;
}

std::optional<double> pressureFromMemoryPressure(const QString &text) {
    static const QRegularExpression re(QStringLiteral("System-wide memory free percentage:\\s*(\\d+)%"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return 100.0 - m.captured(1).toDouble();
}

bool isChargingState(const QString &pmset) {
    // The state follows the percentage: "85%; charging; 1:02 remaining".
    static const QRegularExpression re(QStringLiteral("\\d+%;\\s*([^;\\n]+)"));
    const auto m = re.match(pmset);
    if (!m.hasMatch()) return false;
    const QString state = m.captured(1).trimmed().toLower();
    return state == QLatin1String("charging") || state == QLatin1String("finishing charge");
}

std::optional<BatteryStats> batteryFromPmset(const QString &pmset) {
    if (!pmset.contains(QLatin1String("InternalBattery"))) return std::nullopt;
    static const QRegularExpression percentRe(QStringLiteral("(\\d+)%"));
    static const QRegularExpression timeRe(QStringLiteral("(\\d+:\\d+)\\s+(?:remaining|to|till)"));
    BatteryStats s;
    const auto p = percentRe.match(pmset);
    s.percent = p.hasMatch() ? p.captured(1).toLongLong() : 0;
    s.isCharging = isChargingState(pmset);
    s.onAcPower = pmset.contains(QLatin1String("AC Power")) || pmset.contains(QLatin1String("AC attached"));
    const auto t = timeRe.match(pmset);
    if (t.hasMatch()) s.timeRemaining = t.captured(1);
    return s;
}

std::optional<qint64> cycleCountFromIoreg(const QString &ioreg) {
    static const QRegularExpression re(QStringLiteral("\"CycleCount\"\\s*=\\s*(\\d+)"));
    const auto m = re.match(ioreg);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 v = m.captured(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

ThermalPressure thermalFromPmset(const QString &pmset) {
    static const QRegularExpression re(QStringLiteral("CPU_Scheduler_Limit\\s*=\\s*(\\d+)"));
    const auto m = re.match(pmset);
    if (!m.hasMatch()) return ThermalPressure::nominal;
    bool ok = false;
    const qint64 limit = m.captured(1).toLongLong(&ok);
    return LinuxSystem::pressureForLimit(ok ? double(limit) : 100.0);
}

QMap<QString, QString> hardwareFromSysctl(const QString &sysctl) {
    static const QStringList keys = {QStringLiteral("model"), QStringLiteral("ncpu"), QStringLiteral("brand")};
    QMap<QString, QString> out;
    const QStringList lines = sysctl.trimmed().split(QLatin1Char('\n'));
    if (sysctl.trimmed().isEmpty()) return out;
    for (int i = 0; i < lines.size() && i < keys.size(); ++i) out.insert(keys[i], lines[i]);
    return out;
}

} // namespace SystemTools
