#pragma once
// The system monitor's records: what the readers give and the screens show.
#include <QString>
#include <optional>

// Where the Linux readers look: the folders of /proc and /sys (fixture folders in tests).
struct SysRoots {
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
    // Both under one folder: root + "/proc" and root + "/sys".
    static SysRoots under(const QString &root);
};

struct CpuStats {
    double user = 0; // percent
    double sys = 0;
    double idle = 0;
};

struct MemoryStats {
    qint64 totalBytes = 0;
    qint64 usedBytes = 0; // within 0 … total
    qint64 appBytes = 0;
    qint64 wiredBytes = 0;
    qint64 compressedBytes = 0;
    double pressurePercent = 0;
};

struct BatteryStats {
    qint64 percent = 0;
    bool isCharging = false;
    bool onAcPower = false;
    QString timeRemaining; // "H:MM", empty when none
    std::optional<qint64> cycleCount;
};

// The monitor chooses labels and colours by this order: it is fixed.
enum class ThermalPressure { nominal, light, moderate, heavy, trapping, sleeping, unknown };

// A temperature as the screens use it; the channel carries maps {"name", "value"}.
struct TemperatureReading {
    QString name;
    double value = 0; // degrees Celsius
};

struct FanInfo {
    int index = 0;
    QString name;
    int currentRpm = 0;
    std::optional<int> minRpm, maxRpm, targetRpm;
    int mode = 0; // 1 manual, 0 automatic
    // Where the current speed lies between minimum and maximum, within 0 … 1; absent without
    // both or when the maximum is not above the minimum.
    std::optional<double> loadRatio() const;
};

// The answer of a fan write made with administrator rights.
struct AdminWriteResult {
    bool ok = false;
    int exitCode = -99;
    QString output;
    QString cmd;
};

class QDebug;
QDebug operator<<(QDebug debug, ThermalPressure pressure);
