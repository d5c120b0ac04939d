#include "services/system/system_monitor_service.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QThread>
#include <QtConcurrent>
#include <algorithm>

#include "core/utils/async.h"

namespace {
QMutex g_mutex;
QString g_proc = QStringLiteral("/proc");
QString g_sys = QStringLiteral("/sys");
// The previous CPU sample, so that a periodic caller measures the load since its last call.
std::optional<QList<qint64>> g_lastCpu;
qint64 g_lastCpuAt = 0;

QString readText(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

std::optional<qint64> readNumber(const QString &path) {
    const QString t = readText(path).trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

QString procRoot() {
    QMutexLocker lock(&g_mutex);
    return g_proc;
}
QString hwmonRoot() {
    QMutexLocker lock(&g_mutex);
    return g_sys + QStringLiteral("/class/hwmon");
}

QStringList hwmonDirs() {
    QDir root(hwmonRoot());
    QStringList out;
    for (const QString &d : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) out << root.filePath(d);
    return out;
}

// "temp3_input" -> 3; files of a kind sorted by their number.
QList<int> channels(const QDir &dir, const QString &prefix, const QString &suffix) {
    QList<int> out;
    static const QRegularExpression re(QStringLiteral("^([a-z]+)(\\d+)_([a-z]+)$"));
    for (const QString &f : dir.entryList(QDir::Files)) {
        const auto m = re.match(f);
        if (m.hasMatch() && m.captured(1) == prefix && m.captured(3) == suffix) out << m.captured(2).toInt();
    }
    std::sort(out.begin(), out.end());
    return out;
}

QList<TemperatureReading> temperaturesNow() {
    QList<TemperatureReading> out;
    for (const QString &path : hwmonDirs()) {
        QDir dir(path);
        const QString chip = readText(dir.filePath(QStringLiteral("name"))).trimmed();
        for (int n : channels(dir, QStringLiteral("temp"), QStringLiteral("input"))) {
            const auto milli = readNumber(dir.filePath(QStringLiteral("temp%1_input").arg(n)));
            if (!milli) continue;
            QString label = readText(dir.filePath(QStringLiteral("temp%1_label").arg(n))).trimmed();
            if (label.isEmpty()) label = QStringLiteral("temp%1").arg(n);
            out.append({chip.isEmpty() ? label : chip + QLatin1Char(' ') + label, double(*milli) / 1000.0});
        }
    }
    return out;
}

struct FanFile {
    QString dir;
    int channel;
};

QList<FanFile> fanFiles() {
    QList<FanFile> out;
    for (const QString &path : hwmonDirs())
        for (int n : channels(QDir(path), QStringLiteral("fan"), QStringLiteral("input"))) out.append({path, n});
    return out;
}

QList<FanInfo> fansNow() {
    QList<FanInfo> out;
    for (const FanFile &f : fanFiles()) {
        QDir dir(f.dir);
        FanInfo fan;
        fan.index = int(out.size());
        QString label = readText(dir.filePath(QStringLiteral("fan%1_label").arg(f.channel))).trimmed();
        fan.name = label.isEmpty() ? QStringLiteral("Fan %1").arg(out.size() + 1) : label;
        fan.currentRpm = int(readNumber(dir.filePath(QStringLiteral("fan%1_input").arg(f.channel))).value_or(0));
        auto opt = [&](const char *suffix) -> std::optional<int> {
            const auto v = readNumber(dir.filePath(QStringLiteral("fan%1_%2").arg(f.channel).arg(QLatin1String(suffix))));
            return v ? std::optional<int>(int(*v)) : std::nullopt;
        };
        fan.minRpm = opt("min");
        fan.maxRpm = opt("max");
        fan.targetRpm = opt("target");
        // pwmN_enable: 1 manual; 0 (full speed) and 2+ (automatic modes) count as automatic.
        fan.mode = readNumber(dir.filePath(QStringLiteral("pwm%1_enable").arg(f.channel))).value_or(2) == 1 ? 1 : 0;
        out << fan;
    }
    return out;
}

std::optional<QList<qint64>> cpuSample() { return SystemMonitorService::parseCpuLine(readText(procRoot() + QStringLiteral("/stat"))); }
} // namespace

void SystemMonitorService::setRoots(const QString &procRootPath, const QString &sysRootPath) {
    QMutexLocker lock(&g_mutex);
    g_proc = procRootPath.isEmpty() ? QStringLiteral("/proc") : procRootPath;
    g_sys = sysRootPath.isEmpty() ? QStringLiteral("/sys") : sysRootPath;
    g_lastCpu.reset();
}

std::optional<QList<qint64>> SystemMonitorService::parseCpuLine(const QString &procStat) {
    for (const QString &line : procStat.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("cpu "))) continue;
        QList<qint64> out;
        for (const QString &part : line.mid(4).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 v = part.toLongLong(&ok);
            if (!ok) return std::nullopt;
            out << v;
        }
        if (out.size() < 4) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

std::optional<CpuStats> SystemMonitorService::cpuBetween(const QList<qint64> &before, const QList<qint64> &after) {
    auto at = [](const QList<qint64> &l, int i) { return i < l.size() ? l[i] : 0; };
    const qint64 user = (at(after, 0) + at(after, 1)) - (at(before, 0) + at(before, 1));
    const qint64 sys = (at(after, 2) + at(after, 5) + at(after, 6) + at(after, 7)) -
                       (at(before, 2) + at(before, 5) + at(before, 6) + at(before, 7));
    const qint64 idle = (at(after, 3) + at(after, 4)) - (at(before, 3) + at(before, 4));
    const qint64 total = user + sys + idle;
    if (total <= 0 || user < 0 || sys < 0 || idle < 0) return std::nullopt;
    return CpuStats{100.0 * user / total, 100.0 * sys / total, 100.0 * idle / total};
}

std::optional<MemoryStats> SystemMonitorService::parseMeminfo(const QString &meminfo) {
    std::optional<qint64> total, available, freeKb;
    for (const QString &line : meminfo.split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2) continue;
        bool ok = false;
        const qint64 kb = parts[1].toLongLong(&ok);
        if (!ok) continue;
        if (parts[0] == QLatin1String("MemTotal:")) total = kb;
        else if (parts[0] == QLatin1String("MemAvailable:")) available = kb;
        else if (parts[0] == QLatin1String("MemFree:")) freeKb = kb;
    }
    if (!total || *total <= 0) return std::nullopt;
    const qint64 spare = available ? *available : freeKb.value_or(0);
    const qint64 totalBytes = *total * 1024;
    return MemoryStats{totalBytes, std::clamp(totalBytes - spare * 1024, qint64(0), totalBytes)};
}

bool SystemMonitorService::isCpuSensor(const QString &name) {
    const QString n = name.toLower();
    // The first six name the Apple silicon sensors; the others the Linux drivers and labels.
    static const QStringList parts = {"pacc", "eacc", "cpu", "pmu tdie", "pcore", "ecore",
                                      "coretemp", "k10temp", "zenpower", "package id", "tctl", "tdie"};
    for (const QString &p : parts)
        if (n.contains(p)) return true;
    return false;
}

bool SystemMonitorService::isGpuSensor(const QString &name) {
    if (isCpuSensor(name)) return false;
    const QString n = name.toLower();
    return n.contains(QLatin1String("gpu")) || n.contains(QLatin1String("nouveau")) || n.contains(QLatin1String("radeon"));
}

std::optional<double> SystemMonitorService::hottestCpu(const QList<TemperatureReading> &readings) {
    std::optional<double> best;
    for (const auto &r : readings)
        if (counts(r.value) && isCpuSensor(r.name) && (!best || r.value > *best)) best = r.value;
    return best;
}

std::optional<double> SystemMonitorService::hottestGpu(const QList<TemperatureReading> &readings) {
    std::optional<double> best;
    for (const auto &r : readings)
        if (counts(r.value) && isGpuSensor(r.name) && (!best || r.value > *best)) best = r.value;
    return best;
}

QFuture<std::optional<CpuStats>> SystemMonitorService::getCpuUsage() {
    return QtConcurrent::run([]() -> std::optional<CpuStats> {
        std::optional<QList<qint64>> before;
        {
            QMutexLocker lock(&g_mutex);
            // A sample of the last half minute serves as the start; otherwise measure 250 ms.
            if (g_lastCpu && QDateTime::currentMSecsSinceEpoch() - g_lastCpuAt < 30000) before = g_lastCpu;
        }
        if (!before) {
            before = cpuSample();
            if (!before) return std::nullopt;
            QThread::msleep(250);
        }
        const auto after = cpuSample();
        if (!after) return std::nullopt;
        {
            QMutexLocker lock(&g_mutex);
            g_lastCpu = after;
            g_lastCpuAt = QDateTime::currentMSecsSinceEpoch();
        }
        return cpuBetween(*before, *after);
    });
}

QFuture<std::optional<MemoryStats>> SystemMonitorService::getMemoryStats() {
    return QtConcurrent::run([] { return parseMeminfo(readText(procRoot() + QStringLiteral("/meminfo"))); });
}

QFuture<bool> SystemMonitorService::hasNativeSensors() {
    return QtConcurrent::run([] { return !temperaturesNow().isEmpty() || !fanFiles().isEmpty(); });
}

QFuture<QList<TemperatureReading>> SystemMonitorService::readNativeTemperatures() {
    return QtConcurrent::run([] { return temperaturesNow(); });
}

QFuture<QList<FanInfo>> SystemMonitorService::readNativeFans() { return QtConcurrent::run([] { return fansNow(); }); }

namespace {
bool writeFanFile(int index, const QString &suffix, const QString &value) {
    const QList<FanFile> fans = fanFiles();
    if (index < 0 || index >= fans.size()) return false;
    QFile f(QDir(fans[index].dir).filePath(QStringLiteral("pwm%1%2").arg(fans[index].channel).arg(suffix)));
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(value.toLatin1()) > 0;
}
AdminWriteResult noHelper() {
    return {false, -100, QStringLiteral("Kontrol fan butuh helper sistem yang belum tersedia."), QString()};
}
} // namespace

QFuture<bool> SystemMonitorService::setFanMode(int index, int mode) {
    // hwmon: pwmN_enable 1 is manual, 2 automatic.
    return QtConcurrent::run([index, mode] { return writeFanFile(index, QStringLiteral("_enable"), mode == 1 ? "1" : "2"); });
}

QFuture<bool> SystemMonitorService::setFanSpeed(int index, int rpm) {
    // hwmon drives fans by duty cycle, not by speed; a direct speed write is not possible.
    Q_UNUSED(index);
    Q_UNUSED(rpm);
    return async::ready(false);
}

QFuture<AdminWriteResult> SystemMonitorService::setFanModeAdmin(int, int) { return async::ready(noHelper()); }
QFuture<AdminWriteResult> SystemMonitorService::setFanSpeedAdmin(int, int) { return async::ready(noHelper()); }
