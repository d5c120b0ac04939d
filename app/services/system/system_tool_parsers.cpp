#include "services/system/system_tool_parsers.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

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

namespace {

// Tool texts can hold any number: sums and products are held within 64 bits.
qint64 held(__int128 v) {
    return qint64(std::clamp<__int128>(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
}

} // namespace

MemoryStats memoryFromVmStat(qint64 totalBytes, const QString &vmStat, std::optional<double> pressurePercent) {
    static const QRegularExpression pageRe(QStringLiteral("page size of (\\d+) bytes"));
    const auto pm = pageRe.match(vmStat);
    const qint64 page = pm.hasMatch() ? pm.captured(1).toLongLong() : 4096;
    auto bytesFor = [&](const QString &label) -> qint64 {
        const QRegularExpression re(QStringLiteral("Pages ") + QRegularExpression::escape(label) + QStringLiteral(":\\s*(\\d+)\\.?"),
                                    QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(vmStat);
        return held(__int128(m.hasMatch() ? m.captured(1).toLongLong() : 0) * page);
    };
    const qint64 freeB = bytesFor(QStringLiteral("free")), active = bytesFor(QStringLiteral("active")),
                 inactive = bytesFor(QStringLiteral("inactive")), wired = bytesFor(QStringLiteral("wired down")),
                 compressed = bytesFor(QStringLiteral("occupied by compressor")),
                 speculative = bytesFor(QStringLiteral("speculative")), purgeable = bytesFor(QStringLiteral("purgeable"));
    MemoryStats m;
    m.totalBytes = totalBytes;
    m.usedBytes = std::clamp(held(__int128(totalBytes) - freeB - inactive), qint64(0), std::max(totalBytes, qint64(0)));
    m.appBytes = std::max(qint64(0), held(__int128(active) + speculative - purgeable));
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

QList<FanInfo> fansFromIoreg(const QString &text) {
    static const QRegularExpression re(QStringLiteral("\"F(\\d+)(Ac|Mn|Mx)\"\\s*=\\s*([\\d.]+)"));
    struct Key {
        int fan;
        QString suffix;
        int value;
    };
    QList<Key> keys;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        bool ok = false;
        const double v = m.captured(3).toDouble(&ok);
        const double whole = ok && std::isfinite(v) ? std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)) : 0.0;
        keys.append({m.captured(1).toInt(), m.captured(2), int(whole)});
    }
    QList<FanInfo> fans;
    for (const Key &k : keys) {
        if (k.suffix != QLatin1String("Ac")) continue;
        FanInfo f;
        f.index = k.fan;
        f.name = QStringLiteral("Fan %1").arg(qint64(k.fan) + 1);
        f.currentRpm = k.value;
        fans << f;
    }
    for (const char *suffix : {"Mn", "Mx"})
        for (const Key &k : keys) {
            if (k.suffix != QLatin1String(suffix)) continue;
            const auto it = std::find_if(fans.begin(), fans.end(), [&](const FanInfo &f) { return f.index == k.fan; });
            if (it == fans.end()) continue;
            (QLatin1String(suffix) == QLatin1String("Mn") ? it->minRpm : it->maxRpm) = k.value;
        }
    return fans;
}

} // namespace SystemTools
