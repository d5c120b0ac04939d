// The monitor's decisions: signal colours and labels, memory and battery tables, the grid,
// the CPU and GPU maxima and the hottest readings, and the fan card's placeholder and slider.
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/screens/system_monitor/system_monitor_rules.h"
#include "support/qt_printers.h"

namespace system_monitor_rules_test {

namespace {

using namespace SystemMonitorRules;

const QColor kPrimary(0x12, 0x34, 0x56);

TEST(SystemMonitorRules, TemperatureColours) {
    const struct {
        std::optional<double> celsius;
        QColor color;
    } cases[] = {{std::nullopt, kPrimary}, {59.9, kGreen}, {60, kAmber}, {74.9, kAmber}, {75, kOrange}, {89.9, kOrange}, {90, kRed}};
    for (const auto &c : cases) EXPECT_EQ(tempColor(c.celsius, kPrimary), c.color) << c.celsius.value_or(-1);
    EXPECT_EQ(kRed, QColor(0xF4, 0x43, 0x36));
    EXPECT_EQ(kGreen.name(), QStringLiteral("#43a047"));
}

TEST(SystemMonitorRules, ThermalLevelsTheirLabelsAndColours) {
    const struct {
        ThermalPressure level;
        const char *label;
        QColor color;
    } table[] = {{ThermalPressure::nominal, "Nominal", kGreen},   {ThermalPressure::light, "Ringan", kAmber},
                 {ThermalPressure::moderate, "Sedang", kOrange},  {ThermalPressure::heavy, "Berat", kRed},
                 {ThermalPressure::trapping, "Trapping", kRed},   {ThermalPressure::sleeping, "Sleep", kGrey},
                 {ThermalPressure::unknown, "Unknown", kGrey}};
    for (const auto &row : table) {
        EXPECT_EQ(thermalLabel(row.level), QLatin1String(row.label));
        EXPECT_EQ(thermalColor(row.level), row.color) << row.label;
    }
    const struct {
        const char *word;
        ThermalPressure level;
    } words[] = {{"Nominal", ThermalPressure::nominal},   {"light", ThermalPressure::light},
                 {"Fair", ThermalPressure::light},        {"MODERATE", ThermalPressure::moderate},
                 {"heavy", ThermalPressure::heavy},       {"SeRiOuS", ThermalPressure::heavy},
                 {"trapping", ThermalPressure::trapping}, {"Critical", ThermalPressure::trapping},
                 {"sleeping", ThermalPressure::sleeping}, {"sleep", ThermalPressure::unknown},
                 {"", ThermalPressure::unknown}};
    for (const auto &w : words) EXPECT_EQ(mapThermalLevel(QLatin1String(w.word)), w.level) << w.word;
}

TEST(SystemMonitorRules, MemorySizesAndColours) {
    const qint64 gb = qint64(1) << 30;
    const auto used = [&](double g) {
        MemoryStats m;
        m.totalBytes = 16 * gb;
        m.usedBytes = qint64(g * double(gb));
        return m;
    };
    const struct {
        double usedGb;
        const char *shown;
        QColor color;
    } cases[] = {{15.9, "15.9 GB", kRed}, {12, "12.0 GB", kPrimary}, {12.5, "12.5 GB", kOrange}, {9.5, "9.50 GB", kPrimary}};
    for (const auto &c : cases) {
        const MemoryStats m = used(c.usedGb);
        EXPECT_EQ(fmtGB(m.usedBytes), QLatin1String(c.shown));
        EXPECT_EQ(memoryColor(m, kPrimary), c.color) << c.usedGb;
    }
    EXPECT_EQ(fmtGB(16 * gb), QStringLiteral("16.0 GB"));
    EXPECT_EQ(memoryShare(MemoryStats{}), 0) << "no total: an empty bar";
}

TEST(SystemMonitorRules, BatteryColoursAndStatus) {
    EXPECT_EQ(batteryColor(19), kRed);
    EXPECT_EQ(batteryColor(20), kOrange);
    EXPECT_EQ(batteryColor(49), kOrange);
    EXPECT_EQ(batteryColor(50), kGreen);
    BatteryStats b;
    EXPECT_EQ(batteryStatus(b), QStringLiteral("Battery"));
    b.onAcPower = true;
    EXPECT_EQ(batteryStatus(b), QStringLiteral("AC"));
    b.isCharging = true;
    EXPECT_EQ(batteryStatus(b), QStringLiteral("Charging"));
}

TEST(SystemMonitorRules, GridColumnsAndCardWidths) {
    const struct {
        int width, columns;
        double card;
    } cases[] = {{479, 1, 479}, {480, 2, 234}, {899, 2, 443.5}, {900, 3, 292}, {1000, 3, (1000.0 - 24) / 3}};
    for (const auto &c : cases) {
        EXPECT_EQ(gridColumns(c.width), c.columns) << c.width;
        EXPECT_DOUBLE_EQ(cardWidth(c.width), c.card) << c.width;
    }
}

QVariantMap reading(const QString &name, const QVariant &value) { return {{"name", name}, {"value", value}}; }

TEST(SystemMonitorRules, GroupedMaximaLeaveOutValuesOutOfRangeButListThem) {
    const QList<QVariantMap> readings = {reading("PMU TDIE1", 58),    reading("gpu cluster", 44), reading("CPU hot", 151),
                                         reading("pacc core 0", 0),   reading("Battery", 70),     reading("eAcc 1", 51.5),
                                         reading("GPU no value", {}), reading("gpu 2", "x")};
    const GroupedTemps g = groupedTemps(readings);
    EXPECT_EQ(g.cpuMax, 58);
    EXPECT_EQ(g.gpuMax, 44);
    const QList<QVariantMap> top = hottest(readings, 3);
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0].value("name"), QStringLiteral("CPU hot")) << "151 is still among the hottest";
    EXPECT_EQ(top[1].value("name"), QStringLiteral("Battery"));
    EXPECT_EQ(top[2].value("name"), QStringLiteral("PMU TDIE1"));
    EXPECT_EQ(hottest(readings).last().value("value").toInt(), 0) << "no value counts as 0";
    EXPECT_FALSE(groupedTemps({reading("Battery", 40)}).cpuMax);
    EXPECT_FALSE(groupedTemps({}).gpuMax);
}

TEST(SystemMonitorRules, FanPlaceholderSliderAndAge) {
    const struct {
        bool native, arm, running;
        const char *key;
    } placeholders[] = {{true, true, false, "sysmon_no_fan_detected"},
                        {true, false, true, "sysmon_no_fan_hardware"},
                        {false, false, false, "sysmon_native_plugin_unavailable_fan"},
                        {false, true, true, "sysmon_no_fan_hardware"}};
    for (const auto &p : placeholders) EXPECT_EQ(noFanKey(p.native, p.arm, p.running), QLatin1String(p.key)) << p.key;

    const auto fan = [](std::optional<int> lo, std::optional<int> hi) {
        FanInfo f;
        f.minRpm = lo;
        f.maxRpm = hi;
        f.currentRpm = 2500;
        return f;
    };
    EXPECT_EQ(sliderSteps(fan(1200, 6000)), 48);
    EXPECT_EQ(sliderSteps(fan(1000, 1500)), 10);
    EXPECT_EQ(sliderSteps(fan(0, 20000)), 100);
    EXPECT_FALSE(hasRange(fan(1200, std::nullopt)));
    FanInfo f = fan(1200, 6000);
    EXPECT_EQ(sliderPosition(f, std::nullopt), 2500) << "the current speed without target or pending";
    f.targetRpm = 3000;
    EXPECT_EQ(sliderPosition(f, std::nullopt), 3000);
    EXPECT_EQ(sliderPosition(f, 4100), 4100) << "a pending position comes first";
    EXPECT_EQ(sliderPosition(f, 9000), 6000) << "held within the range";

    EXPECT_EQ(formatAge(1), QStringLiteral("just now"));
    EXPECT_EQ(formatAge(2), QStringLiteral("2s ago"));
}

} // namespace

} // namespace system_monitor_rules_test
