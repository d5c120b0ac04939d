#pragma once
// Machine readings for the top-bar statistics, the system monitor pop-up and the system
// monitor tool. CPU, memory, battery, thermal level and hardware identity come from /proc and
// /sys on Linux (under `SysRoots`) and from the macOS tools (top, sysctl, vm_stat,
// memory_pressure, pmset, ioreg) elsewhere. Temperatures, fans and fan writes come from the
// runner over the in-process channel "app/sensors"; without the runner there are no native
// sensors.
//
// No operation fails: a reading that cannot be made comes back absent, empty or `unknown`;
// file reads and child processes run off the UI thread.
#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "platform/process_runner.h"

#include "services/system/powermetrics_text.h"
#include "services/system/system_records.h"

class SystemMonitorService {
public:
    // Linux reads /proc and /sys; Tools runs the macOS programs (chosen on macOS, and by tests
    // against fake programs).
    enum class Source { Linux, Tools };
    static Source platformSource();

    SystemMonitorService();
    explicit SystemMonitorService(SysRoots roots, Source source = platformSource());
    virtual ~SystemMonitorService();
    SystemMonitorService(const SystemMonitorService &) = delete;
    SystemMonitorService &operator=(const SystemMonitorService &) = delete;

    // The application's reader of this machine; it (and every reader made without roots)
    // reads the default roots as they are at each call.
    static SystemMonitorService &instance();
    static void setDefaultRoots(SysRoots roots);
    static SysRoots defaultRoots();
    SysRoots roots() const { return m_followsDefault ? defaultRoots() : m_roots; }

    // The program by name on the search path with an argument list; at the time-out exit 124
    // and "timeout" (the child is killed). A program that cannot start fails the future.
    static QFuture<ProcessResult> _run(const QString &program, const QStringList &arguments, int timeoutMs);

    virtual QFuture<std::optional<CpuStats>> getCpuUsage();
    virtual QFuture<std::optional<MemoryStats>> getMemoryStats();
    virtual QFuture<std::optional<BatteryStats>> getBattery();
    virtual QFuture<ThermalPressure> getThermalPressure();
    // At most "model", "ncpu" and "brand": only the keys found.
    virtual QFuture<QMap<QString, QString>> getHardwareInfo();
    // Asked once per run: an arm64 processor.
    static QFuture<bool> isAppleSilicon();
    // Tests and screenshots: the answer of isAppleSilicon (nullopt: the processor's).
    static void setAppleSiliconForTests(std::optional<bool> arm);

    // The runner's sensor channel.
    virtual QFuture<bool> hasNativeSensors();
    virtual QFuture<QList<QVariantMap>> readNativeTemperatures();
    virtual QFuture<QList<FanInfo>> readNativeFans();
    // Fans without the runner: the hwmon fan files on Linux, ioreg elsewhere.
    virtual QFuture<QList<FanInfo>> getFans();
    virtual QFuture<bool> setFanMode(int index, int mode);
    virtual QFuture<bool> setFanSpeed(int index, int rpm);
    virtual QFuture<AdminWriteResult> setFanModeAdmin(int index, int mode);
    virtual QFuture<AdminWriteResult> setFanSpeedAdmin(int index, int rpm);

    // The one powermetrics run of the application, started through the administrator prompt
    // (on Linux the stand-in wrenfold-powermetrics, which reads RAPL, cpufreq and hwmon).
    // Callbacks run on the event loop until the run ends; a run that was stopped reports
    // nothing more. A second start while one runs returns true and starts nothing.
    static QFuture<bool> startPowermetrics(std::function<void(const QString &)> onError,
                                           std::function<void(const PowermetricsSample &)> onSample);
    // Kills what it can and closes the pipes without waiting; nothing running: nothing.
    static void stopPowermetrics();
    static bool powermetricsRunning();
    // The shell line run as root: the stand-in beside this program with the samplers of the
    // processor kind. setPowermetricsCommand replaces it (empty: back to this one).
    static QString powermetricsCommand(bool appleSilicon);
    static void setPowermetricsCommand(const QString &line);
    static std::optional<PowermetricsSample> _parseIntelSample(const QString &text) {
        return PowermetricsText::parseIntelSample(text);
    }
    static std::optional<PowermetricsSample> _parseAppleSiliconSample(const QString &text) {
        return PowermetricsText::parseAppleSiliconSample(text);
    }

    static QList<FanInfo> _parseFansFromIoreg(const QString &text);
    static AdminWriteResult _parseAdminResult(const QVariant &answer);
    // The fan maps of a "getFans" answer; absent when a value has the wrong type.
    static std::optional<QList<FanInfo>> fansFromAnswer(const QVariant &answer);

    // Tests: every tool time-out becomes this many milliseconds (0 keeps the real ones).
    void setToolTimeoutForTests(int ms) { m_toolTimeoutMs = ms; }

    // Sensor names: CPU sensors by their Apple and hwmon names, GPU sensors among the others.
    static bool isCpuSensor(const QString &name);
    static bool isGpuSensor(const QString &name);
    static QList<TemperatureReading> temperatureReadings(const QList<QVariantMap> &maps);
    // The highest counted value (above 0, at most 150) of the CPU or GPU sensors.
    static std::optional<double> hottestCpu(const QList<TemperatureReading> &readings);
    static std::optional<double> hottestGpu(const QList<TemperatureReading> &readings);

private:
    int toolTimeout(int ms) const { return m_toolTimeoutMs > 0 ? m_toolTimeoutMs : ms; }

    struct CpuMemory;
    SysRoots m_roots;
    bool m_followsDefault = false;
    Source m_source;
    int m_toolTimeoutMs = 0;
    std::shared_ptr<CpuMemory> m_cpu;
};
