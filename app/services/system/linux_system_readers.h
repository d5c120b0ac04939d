#pragma once
// The Linux sources of the system readings, each over the folders of `SysRoots`: /proc/stat,
// /proc/meminfo, class/power_supply, class/thermal, class/dmi/id, /proc/cpuinfo and
// class/hwmon. Plain synchronous reads; the service runs them off the UI thread.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

#include "services/system/system_records.h"

namespace LinuxSystem {

// The first "cpu" line of proc/stat, folded as the readings count it.
struct CpuSample {
    quint64 user = 0;  // user + nice
    quint64 sys = 0;   // system + irq + softirq
    quint64 idle = 0;  // idle + iowait
    quint64 total = 0; // every column
};
std::optional<CpuSample> cpuSample(const SysRoots &roots);
// The shares between two samples; absent when no tick passed.
std::optional<CpuStats> cpuShare(const CpuSample &before, const CpuSample &after);

std::optional<MemoryStats> memory(const SysRoots &roots);
std::optional<BatteryStats> battery(const SysRoots &roots);
ThermalPressure thermalPressure(const SysRoots &roots);
// The scheduler-limit thresholds shared with the tool path: 100 or more nominal, 75 light,
// 50 moderate, below heavy.
ThermalPressure pressureForLimit(double limit);
QMap<QString, QString> hardware(const SysRoots &roots);

// "CPU" or "GPU" for the drivers of processors and graphics cards, else empty.
QString driverFamily(const QString &driver);
// hwmon temperatures, then the thermal zones, each in numeric order, as maps {"name",
// "value"}; only values above 0 and below 150.
QList<QVariantMap> temperatures(const SysRoots &roots);
// The types of the cooling devices whose type names a fan, in numeric order.
QStringList fanCoolingDevices(const SysRoots &roots);
// The hwmon fan files: index, "Fan " + (index + 1), current, minimum and maximum, mode 0.
QList<FanInfo> hwmonFans(const SysRoots &roots);

// Numbered entries "<prefix>N" of a folder (hwmon2 before hwmon10), as full paths; empty when
// the folder cannot be listed.
QStringList numberedEntries(const QString &folder, const QString &prefix);

} // namespace LinuxSystem
