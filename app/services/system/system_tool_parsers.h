#pragma once
// The macOS tools' texts read into the system records: top, sysctl, vm_stat, memory_pressure,
// pmset and ioreg. Pure functions, so they are tested on fixture texts anywhere.
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "services/system/system_records.h"

namespace SystemTools {

// "CPU usage: 5.12% user, 3.40% sys, 91.47% idle"; absent without that line.
std::optional<CpuStats> cpuFromTop(const QString &top);
// sysctl -n hw.memsize, trimmed; 0 when it does not read.
qint64 memsize(const QString &sysctl);
// The vm_stat pages over `totalBytes`, with the pressure when memory_pressure answered.
MemoryStats memoryFromVmStat(qint64 totalBytes, const QString &vmStat, std::optional<double> pressurePercent);
// 100 minus the "System-wide memory free percentage"; absent without it.
std::optional<double> pressureFromMemoryPressure(const QString &text);
// pmset -g batt; absent without "InternalBattery". The cycle count is ioreg's.
std::optional<BatteryStats> batteryFromPmset(const QString &pmset);
// The battery's state word: "charging" and "finishing charge" charge; "not charging",
// "discharging", "charged" and every other word do not.
bool isChargingState(const QString &pmset);
std::optional<qint64> cycleCountFromIoreg(const QString &ioreg);
// pmset -g therm: the CPU scheduler limit; nominal without it.
ThermalPressure thermalFromPmset(const QString &pmset);
// sysctl -n hw.model hw.ncpu machdep.cpu.brand_string: one key per line found.
QMap<QString, QString> hardwareFromSysctl(const QString &sysctl);
// ioreg -r -c AppleSMC: a fan per "F<n>Ac" key in order, then the first fan of each "Mn" and
// "Mx" key's number gets its minimum and maximum.
QList<FanInfo> fansFromIoreg(const QString &ioreg);

} // namespace SystemTools
