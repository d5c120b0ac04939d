#pragma once
// Machine readings for the top-bar statistics and the monitor pop-up: CPU load and memory use
// from /proc, temperatures and fans from /sys/class/hwmon (the Linux counterpart of the
// runner's sensor channel). Every reading answers none or an empty list on failure.
#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

struct CpuStats {
    double user = 0, sys = 0, idle = 0;  // percent
};

struct MemoryStats {
    qint64 totalBytes = 0;
    qint64 usedBytes = 0;  // within 0 .. total
};

struct TemperatureReading {
    QString name;
    double value = 0;  // degrees Celsius
};

struct FanInfo {
    int index = 0;
    QString name;
    int currentRpm = 0;
    std::optional<int> minRpm, maxRpm, targetRpm;
    int mode = 0;  // 1 manual, 0 automatic
};

struct AdminWriteResult {
    bool ok = false;
    int exitCode = -99;
    QString output;
    QString cmd;
};

class SystemMonitorService {
public:
    static QFuture<std::optional<CpuStats>> getCpuUsage();
    static QFuture<std::optional<MemoryStats>> getMemoryStats();
    // True when the machine reports at least one temperature or fan.
    static QFuture<bool> hasNativeSensors();
    static QFuture<QList<TemperatureReading>> readNativeTemperatures();
    static QFuture<QList<FanInfo>> readNativeFans();
    // Fan writes: direct writes answer false where the fan control files are not writable; the
    // administrator path answers a result that is not ok until a privileged helper exists.
    static QFuture<bool> setFanMode(int index, int mode);
    static QFuture<bool> setFanSpeed(int index, int rpm);
    static QFuture<AdminWriteResult> setFanModeAdmin(int index, int mode);
    static QFuture<AdminWriteResult> setFanSpeedAdmin(int index, int rpm);

    // Where /proc and /sys are read from (tests hand in a tree of their own); empty restores.
    static void setRoots(const QString &procRoot, const QString &sysRoot);

    // --- the reading rules ------------------------------------------------------------------
    // One /proc/stat "cpu" line: the counters in order (user nice system idle iowait irq softirq steal ...).
    static std::optional<QList<qint64>> parseCpuLine(const QString &procStat);
    // Load between two samples: user (+nice), system (+irq, softirq) and idle (+iowait) shares.
    static std::optional<CpuStats> cpuBetween(const QList<qint64> &before, const QList<qint64> &after);
    // MemTotal and MemAvailable (MemFree when it lacks MemAvailable) of /proc/meminfo.
    static std::optional<MemoryStats> parseMeminfo(const QString &meminfo);
    // Sensor names: a CPU sensor names a CPU die or package; a GPU sensor a graphics chip.
    static bool isCpuSensor(const QString &name);
    static bool isGpuSensor(const QString &name);
    // A reading counts when it lies above 0 and at most 150.
    static bool counts(double value) { return value > 0 && value <= 150; }
    static std::optional<double> hottestCpu(const QList<TemperatureReading> &readings);
    static std::optional<double> hottestGpu(const QList<TemperatureReading> &readings);
};
