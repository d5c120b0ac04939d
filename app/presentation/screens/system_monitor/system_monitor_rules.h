#pragma once
// The system monitor's decisions without a widget: colours and labels of the readings, the
// grid's columns, the CPU and GPU maxima of the native temperatures, the hottest readings,
// the fan card's placeholder and the speed slider's steps and position. The screen only draws
// what these answer.
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <optional>

#include "services/system/system_records.h"

namespace SystemMonitorRules {

// The signal colours.
inline const QColor kRed{0xF4, 0x43, 0x36};
inline const QColor kOrange{0xFB, 0x8C, 0x00};
inline const QColor kAmber{0xFF, 0xA0, 0x00};
inline const QColor kGreen{0x43, 0xA0, 0x47};
inline const QColor kGrey{0x9E, 0x9E, 0x9E};

inline constexpr int kNarrowBelow = 700;
inline constexpr int kGridGap = 12;

// Absent: `primary`; 90 and more red, 75 orange, 60 amber, below green.
QColor tempColor(std::optional<double> celsius, const QColor &primary);

ThermalPressure mapThermalLevel(const QString &level);
QString thermalLabel(ThermalPressure level);
QColor thermalColor(ThermalPressure level);

// Bytes in GB: one decimal from 10 on, two below.
QString fmtGB(qint64 bytes);
// Above 0.9 of the total red, above 0.75 orange, else `primary`.
QColor memoryColor(const MemoryStats &m, const QColor &primary);
double memoryShare(const MemoryStats &m);
QColor batteryColor(qint64 percent);
QString batteryStatus(const BatteryStats &b);

// 1 column below 480, 2 below 900, else 3; each card (w − (columns − 1) × 12) / columns.
int gridColumns(int width);
double cardWidth(int width);

struct GroupedTemps {
    std::optional<double> cpuMax, gpuMax;
};
// Readings above 0 and at most 150: the CPU group by "pacc", "eacc", "cpu", "pmu tdie",
// "pcore" and "ecore" in the lower-case name, else the GPU group by "gpu".
GroupedTemps groupedTemps(const QList<QVariantMap> &readings);
// The readings from hot to cold (no value counts as 0), at most `count`.
QList<QVariantMap> hottest(const QList<QVariantMap> &readings, int count = 8);
std::optional<double> readingValue(const QVariantMap &reading);

// The key of the fan card's text when there are no fans.
QString noFanKey(bool nativeSensors, bool appleSilicon, bool powermetricsRunning);
bool hasRange(const FanInfo &fan);
// (max − min) / 100 held within 10 and 100.
int sliderSteps(const FanInfo &fan);
// The pending position, else the target, else the current speed, held within the range.
double sliderPosition(const FanInfo &fan, std::optional<int> pending);

// Whole seconds since the update: "just now" below 2, else "Ns ago".
QString formatAge(qint64 seconds);

} // namespace SystemMonitorRules
