#pragma once
// Machine readings for the top-bar statistics, the system monitor pop-up and the system
// monitor tool: CPU load from /proc/stat, memory from /proc/meminfo, temperatures and fans
// from the hwmon drivers under /sys/class/hwmon. Fan writes go straight to the pwm files and,
// when those need root, through an administrator prompt (pkexec) that runs a fixed writer
// script with the paths and values as arguments.
//
// Every reading runs off the UI thread and never fails: a reading that cannot be made comes
// back absent (CPU, memory) or empty (temperatures, fans).
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <optional>

struct CpuStats {
    double user = 0; // percent
    double sys = 0;
    double idle = 0;
};

struct MemoryStats {
    quint64 totalBytes = 0;
    quint64 usedBytes = 0; // total − available, within 0 … total
};

struct TemperatureReading {
    QString name;     // driver name and sensor label, e.g. "k10temp Tctl", "amdgpu edge"
    double value = 0; // degrees Celsius
};

struct FanInfo {
    int index = 0;
    QString name;
    int currentRpm = 0;
    std::optional<int> minRpm, maxRpm, targetRpm;
    int mode = 0; // 1 manual, 0 automatic
};

// The answer of a write made with administrator rights.
struct AdminWriteResult {
    bool ok = false;
    int exitCode = -99;
    QString output;
    QString cmd;
};

class SystemMonitorService {
public:
    struct Paths {
        QString proc = QStringLiteral("/proc");
        QString hwmon = QStringLiteral("/sys/class/hwmon");
    };

    SystemMonitorService();
    explicit SystemMonitorService(Paths paths);
    virtual ~SystemMonitorService();
    SystemMonitorService(const SystemMonitorService &) = delete;
    SystemMonitorService &operator=(const SystemMonitorService &) = delete;

    // The application's reader of this machine.
    static SystemMonitorService &instance();

    // User and system share of the CPU since the previous sample (the first call samples
    // twice, a quarter second apart).
    virtual QFuture<std::optional<CpuStats>> getCpuUsage();
    virtual QFuture<std::optional<MemoryStats>> getMemoryStats();
    // Whether any hwmon driver reports a temperature or a fan.
    virtual QFuture<bool> hasNativeSensors();
    virtual QFuture<QList<TemperatureReading>> readNativeTemperatures();
    // Fans in driver order; a fan without a label is "Fan " + its position from 1.
    virtual QFuture<QList<FanInfo>> readNativeFans();
    // Direct writes: true when every file took the value (normally only as root).
    virtual QFuture<bool> setFanMode(int index, int mode);
    virtual QFuture<bool> setFanSpeed(int index, int rpm);
    // The same writes with administrator rights.
    virtual QFuture<AdminWriteResult> setFanModeAdmin(int index, int mode);
    virtual QFuture<AdminWriteResult> setFanSpeedAdmin(int index, int rpm);

    // The program (and its leading arguments) that grants administrator rights; "pkexec" by
    // default, empty to run the writer as this user.
    void setAdminCommand(QStringList prefix);

    // Sensor names: CPU sensors by their Apple and hwmon names, GPU sensors among the others.
    static bool isCpuSensor(const QString &name);
    static bool isGpuSensor(const QString &name);
    // The highest counted value (above 0, at most 150) of the CPU or GPU sensors.
    static std::optional<double> hottestCpu(const QList<TemperatureReading> &readings);
    static std::optional<double> hottestGpu(const QList<TemperatureReading> &readings);

    // A fan's files, as found by the scan.
    struct FanFiles {
        QString input, min, max, target, pwm, pwmEnable;
    };

private:
    struct Write {
        QString path;
        QString value;
    };
    struct Fan {
        FanInfo info;
        FanFiles files;
    };
    QList<Fan> scanFans() const;
    std::optional<QList<Write>> modeWrites(int index, int mode) const;
    std::optional<QList<Write>> speedWrites(int index, int rpm) const;
    static bool writeDirect(const std::optional<QList<Write>> &writes);
    static AdminWriteResult writeAdmin(const std::optional<QList<Write>> &writes, const QStringList &prefix);

    struct CpuSample {
        quint64 busyUser = 0, busySys = 0, idle = 0, total = 0;
    };
    std::optional<CpuSample> readCpuSample() const;

    Paths m_paths;
    QStringList m_adminPrefix{QStringLiteral("pkexec")};
    mutable QMutex m_cpuMutex;
    std::optional<CpuSample> m_lastCpu;
};
