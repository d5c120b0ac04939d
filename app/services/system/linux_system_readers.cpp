#include "services/system/linux_system_readers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>

namespace LinuxSystem {

namespace {

std::optional<QByteArray> readBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

std::optional<qint64> readNumber(const QString &path) {
    const auto bytes = readBytes(path);
    if (!bytes) return std::nullopt;
    bool ok = false;
    const qint64 v = bytes->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString readLine(const QString &path) {
    const auto bytes = readBytes(path);
    if (!bytes) return {};
    QByteArray b = *bytes;
    b.replace('\0', "");
    return QString::fromUtf8(b.trimmed());
}

// N of the files "<prefix>N_input" of a folder, in numeric order.
QList<int> inputNumbers(const QString &folder, const QString &prefix) {
    static const QRegularExpression re(QStringLiteral("^([a-z]+)(\\d+)_input$"));
    QList<int> out;
    for (const QString &f : QDir(folder).entryList(QDir::Files | QDir::System)) {
        const auto m = re.match(f);
        if (m.hasMatch() && m.captured(1) == prefix) out << m.captured(2).toInt();
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString hoursAndMinutes(double hours) {
    if (!std::isfinite(hours) || hours < 0 || hours > 1e6) return {};
    const qint64 minutes = qint64(std::llround(hours * 60.0));
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool counted(double v) { return v > 0 && v < 150; }

// Files can hold any number: sums and products are held within 64 bits.
qint64 held(__int128 v) {
    return qint64(std::clamp<__int128>(v, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
}

} // namespace

QStringList numberedEntries(const QString &folder, const QString &prefix) {
    QDir dir(folder);
    const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(prefix) + QStringLiteral("(\\d+)$"));
    QList<std::pair<qint64, QString>> found;
    for (const QString &n : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const auto m = re.match(n);
        if (m.hasMatch()) found.append({m.captured(1).toLongLong(), n});
    }
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto &f : found) out << dir.filePath(f.second);
    return out;
}

std::optional<CpuSample> cpuSample(const SysRoots &roots) {
    const auto bytes = readBytes(roots.proc + QStringLiteral("/stat"));
    if (!bytes) return std::nullopt;
    const QList<QByteArray> parts = bytes->left(bytes->indexOf('\n')).simplified().split(' ');
    if (parts.size() < 5 || parts[0] != "cpu") return std::nullopt;
    quint64 v[7] = {}; // user nice system idle iowait irq softirq
    CpuSample s;
    for (int i = 1; i < parts.size(); ++i) {
        const quint64 n = parts[i].toULongLong();
        if (i <= 7) v[i - 1] = n;
        s.total += n;
    }
    s.user = v[0] + v[1];
    s.sys = v[2] + v[5] + v[6];
    s.idle = v[3] + v[4];
    return s;
}

std::optional<CpuStats> cpuShare(const CpuSample &before, const CpuSample &after) {
    if (after.total <= before.total) return std::nullopt;
    const double total = double(after.total - before.total);
    auto share = [&](quint64 a, quint64 b) { return a >= b ? 100.0 * double(a - b) / total : 0.0; };
    return CpuStats{share(after.user, before.user), share(after.sys, before.sys), share(after.idle, before.idle)};
}

std::optional<MemoryStats> memory(const SysRoots &roots) {
    const auto bytes = readBytes(roots.proc + QStringLiteral("/meminfo"));
    if (!bytes) return std::nullopt;
    QMap<QByteArray, qint64> kib;
    for (const QByteArray &line : bytes->split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2 || !parts[0].endsWith(':')) continue;
        bool ok = false;
        const qint64 v = parts[1].toLongLong(&ok);
        if (ok) kib.insert(parts[0].chopped(1), v);
    }
    if (!kib.contains("MemTotal") || kib.value("MemTotal") <= 0) return std::nullopt;
    auto b = [&](const char *key) { return held(__int128(std::max<qint64>(kib.value(key, 0), 0)) * 1024); };
    MemoryStats m;
    m.totalBytes = b("MemTotal");
    const qint64 available = kib.contains("MemAvailable") ? b("MemAvailable") : b("MemFree");
    m.usedBytes = std::clamp(m.totalBytes - available, qint64(0), m.totalBytes);
    m.appBytes = b("AnonPages");
    m.wiredBytes = held(__int128(b("Unevictable")) + b("SUnreclaim") + b("KernelStack") + b("PageTables"));
    m.compressedBytes = b("Zswap");
    m.pressurePercent = 100.0 - double(available) / double(m.totalBytes) * 100.0;
    return m;
}

std::optional<BatteryStats> battery(const SysRoots &roots) {
    const QString folder = roots.sys + QStringLiteral("/class/power_supply");
    QDir dir(folder);
    QStringList names = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    std::optional<QString> battery;
    bool onAc = false;
    for (const QString &n : names) {
        const QString path = dir.filePath(n);
        const QString type = readLine(path + QStringLiteral("/type"));
        if (type == QLatin1String("Battery") && !battery) battery = path;
        if ((type == QLatin1String("Mains") || type == QLatin1String("USB")) && readNumber(path + QStringLiteral("/online")) == 1)
            onAc = true;
    }
    if (!battery) return std::nullopt;
    const QString &b = *battery;
    BatteryStats s;
    s.percent = readNumber(b + QStringLiteral("/capacity")).value_or(0);
    const QString status = readLine(b + QStringLiteral("/status"));
    s.isCharging = status == QLatin1String("Charging");
    s.onAcPower = onAc;
    s.cycleCount = readNumber(b + QStringLiteral("/cycle_count"));
    // Energy over power, or charge over current: hours to empty, or to full while charging.
    auto estimate = [&](const char *now, const char *full, const char *rate) -> std::optional<double> {
        const auto n = readNumber(b + QLatin1Char('/') + QLatin1String(now));
        const auto r = readNumber(b + QLatin1Char('/') + QLatin1String(rate));
        if (!n || !r || *r == 0) return std::nullopt;
        const double perHour = std::abs(double(*r));
        if (s.isCharging) {
            const auto f = readNumber(b + QLatin1Char('/') + QLatin1String(full));
            if (!f || *f < *n) return std::nullopt;
            return (double(*f) - double(*n)) / perHour;
        }
        if (status != QLatin1String("Discharging")) return std::nullopt;
        return double(*n) / perHour;
    };
    std::optional<double> hours = estimate("energy_now", "energy_full", "power_now");
    if (!hours) hours = estimate("charge_now", "charge_full", "current_now");
    if (hours) s.timeRemaining = hoursAndMinutes(*hours);
    return s;
}

ThermalPressure pressureForLimit(double limit) {
    if (limit >= 100) return ThermalPressure::nominal;
    if (limit >= 75) return ThermalPressure::light;
    if (limit >= 50) return ThermalPressure::moderate;
    return ThermalPressure::heavy;
}

ThermalPressure thermalPressure(const SysRoots &roots) {
    const QString folder = roots.sys + QStringLiteral("/class/thermal");
    if (!QDir(folder).isReadable()) return ThermalPressure::unknown;
    std::optional<double> lowest;
    for (const QString &dev : numberedEntries(folder, QStringLiteral("cooling_device"))) {
        if (readLine(dev + QStringLiteral("/type")) != QLatin1String("Processor")) continue;
        const auto cur = readNumber(dev + QStringLiteral("/cur_state"));
        const auto max = readNumber(dev + QStringLiteral("/max_state"));
        if (!cur || !max || *max <= 0) continue;
        const double limit = 100.0 - 100.0 * double(*cur) / double(*max);
        if (!lowest || limit < *lowest) lowest = limit;
    }
    return lowest ? pressureForLimit(*lowest) : ThermalPressure::nominal;
}

QMap<QString, QString> hardware(const SysRoots &roots) {
    QMap<QString, QString> out;
    QString model = readLine(roots.sys + QStringLiteral("/class/dmi/id/product_name"));
    if (model.isEmpty()) model = readLine(roots.sys + QStringLiteral("/firmware/devicetree/base/model"));
    if (!model.isEmpty()) out.insert(QStringLiteral("model"), model);
    if (const auto info = readBytes(roots.proc + QStringLiteral("/cpuinfo"))) {
        int processors = 0;
        QString brand;
        for (const QByteArray &raw : info->split('\n')) {
            const int colon = raw.indexOf(':');
            if (colon < 0) continue;
            const QByteArray key = raw.left(colon).trimmed();
            if (key == "processor") ++processors;
            if (key == "model name" && brand.isEmpty()) brand = QString::fromUtf8(raw.mid(colon + 1).trimmed());
        }
        if (processors > 0) out.insert(QStringLiteral("ncpu"), QString::number(processors));
        if (!brand.isEmpty()) out.insert(QStringLiteral("brand"), brand);
    }
    return out;
}

QString driverFamily(const QString &driver) {
    static const QStringList cpu = {QStringLiteral("coretemp"), QStringLiteral("k10temp"), QStringLiteral("zenpower"),
                                    QStringLiteral("x86_pkg_temp"), QStringLiteral("cpu_thermal")};
    static const QStringList gpu = {QStringLiteral("amdgpu"), QStringLiteral("radeon"), QStringLiteral("nouveau"),
                                    QStringLiteral("i915")};
    if (cpu.contains(driver)) return QStringLiteral("CPU");
    if (gpu.contains(driver)) return QStringLiteral("GPU");
    return {};
}

QList<QVariantMap> temperatures(const SysRoots &roots) {
    QList<QVariantMap> out;
    auto add = [&out](const QString &family, const QString &name, std::optional<qint64> milli) {
        if (!milli) return;
        const double value = double(*milli) / 1000.0;
        if (!counted(value)) return;
        out.append({{QStringLiteral("name"), family.isEmpty() ? name : family + QLatin1Char(' ') + name},
                    {QStringLiteral("value"), value}});
    };
    for (const QString &chip : numberedEntries(roots.sys + QStringLiteral("/class/hwmon"), QStringLiteral("hwmon"))) {
        const QString driver = readLine(chip + QStringLiteral("/name"));
        for (int n : inputNumbers(chip, QStringLiteral("temp"))) {
            const QString base = chip + QStringLiteral("/temp%1").arg(n);
            QString label = readLine(base + QStringLiteral("_label"));
            if (label.isEmpty()) label = QStringLiteral("temp%1").arg(n);
            add(driverFamily(driver), driver.isEmpty() ? label : driver + QLatin1Char(' ') + label,
                readNumber(base + QStringLiteral("_input")));
        }
    }
    for (const QString &zone : numberedEntries(roots.sys + QStringLiteral("/class/thermal"), QStringLiteral("thermal_zone"))) {
        const QString type = readLine(zone + QStringLiteral("/type"));
        add(driverFamily(type), type, readNumber(zone + QStringLiteral("/temp")));
    }
    return out;
}

QStringList fanCoolingDevices(const SysRoots &roots) {
    QStringList out;
    for (const QString &dev : numberedEntries(roots.sys + QStringLiteral("/class/thermal"), QStringLiteral("cooling_device"))) {
        const QString type = readLine(dev + QStringLiteral("/type"));
        if (type.contains(QLatin1String("fan"), Qt::CaseInsensitive)) out << type;
    }
    return out;
}

QList<FanInfo> hwmonFans(const SysRoots &roots) {
    QList<FanInfo> out;
    for (const QString &chip : numberedEntries(roots.sys + QStringLiteral("/class/hwmon"), QStringLiteral("hwmon"))) {
        for (int n : inputNumbers(chip, QStringLiteral("fan"))) {
            const QString base = chip + QStringLiteral("/fan%1").arg(n);
            FanInfo f;
            f.index = int(out.size());
            f.name = QStringLiteral("Fan %1").arg(f.index + 1);
            f.currentRpm = int(readNumber(base + QStringLiteral("_input")).value_or(0));
            if (const auto v = readNumber(base + QStringLiteral("_min"))) f.minRpm = int(*v);
            if (const auto v = readNumber(base + QStringLiteral("_max"))) f.maxRpm = int(*v);
            out << f;
        }
    }
    return out;
}

} // namespace LinuxSystem
