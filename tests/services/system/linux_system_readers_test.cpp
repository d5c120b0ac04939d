#include <gtest/gtest.h>

#include "services/system/linux_system_readers.h"
#include "support/machine_tree.h"

namespace linux_system_readers_test {

namespace {

using testsupport::MachineTree;

TEST(LinuxCpuReader, SharesOfTwoStatSamples) {
    struct Case {
        const char *label;
        QByteArray before, after;
        std::optional<CpuStats> share;
    };
    // Columns: user nice system idle iowait irq softirq steal guest guest_nice.
    const std::vector<Case> cases = {
        {"nice counts as user, irq and softirq as system, iowait as idle", "cpu  100 0 100 700 100 0 0 0 0 0\n",
         "cpu  150 50 150 850 150 25 25 0 0 0\n", CpuStats{25.0, 25.0, 50.0}},
        {"steal is in the total only", "cpu  0 0 0 0 0 0 0 0\n", "cpu  50 0 0 25 0 0 0 25\n", CpuStats{50.0, 0.0, 25.0}},
        {"no tick between the samples", "cpu  1 2 3 4 5 6 7\n", "cpu  1 2 3 4 5 6 7\n", std::nullopt},
    };
    MachineTree m;
    for (const Case &c : cases) {
        m.write("proc/stat", c.before + "cpu0 9 9 9 9\n");
        const auto before = LinuxSystem::cpuSample(m.roots());
        m.write("proc/stat", c.after);
        const auto after = LinuxSystem::cpuSample(m.roots());
        ASSERT_TRUE(before && after) << c.label;
        const auto share = LinuxSystem::cpuShare(*before, *after);
        ASSERT_EQ(share.has_value(), c.share.has_value()) << c.label;
        if (!share) continue;
        EXPECT_DOUBLE_EQ(share->user, c.share->user) << c.label;
        EXPECT_DOUBLE_EQ(share->sys, c.share->sys) << c.label;
        EXPECT_DOUBLE_EQ(share->idle, c.share->idle) << c.label;
    }
    m.write("proc/stat", "intr 1 2 3\ncpu 1 2 3 4\n");
    EXPECT_FALSE(LinuxSystem::cpuSample(m.roots())) << "the first line is not the cpu line";
    m.remove("proc/stat");
    EXPECT_FALSE(LinuxSystem::cpuSample(m.roots()));
}

TEST(LinuxMemoryReader, MeminfoFields) {
    const QByteArray common = "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 250 kB\nAnonPages: 300 kB\n"
                              "Unevictable: 10 kB\nSUnreclaim: 20 kB\nKernelStack: 5 kB\nPageTables: 15 kB\n";
    struct Case {
        const char *label;
        QByteArray meminfo;
        std::optional<MemoryStats> expected;
    };
    const std::vector<Case> cases = {
        {"with Zswap", common + "Zswap: 40 kB\n", MemoryStats{1024000, 768000, 307200, 51200, 40960, 75.0}},
        {"without Zswap", common, MemoryStats{1024000, 768000, 307200, 51200, 0, 75.0}},
        {"more available than total", "MemTotal: 100 kB\nMemAvailable: 200 kB\n", MemoryStats{102400, 0, 0, 0, 0, -100.0}},
        {"no MemTotal", "MemFree: 100 kB\nMemAvailable: 250 kB\n", std::nullopt},
    };
    MachineTree m;
    for (const Case &c : cases) {
        m.write("proc/meminfo", c.meminfo);
        const auto got = LinuxSystem::memory(m.roots());
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.label;
        if (!got) continue;
        EXPECT_EQ(got->totalBytes, c.expected->totalBytes) << c.label;
        EXPECT_EQ(got->usedBytes, c.expected->usedBytes) << c.label;
        EXPECT_EQ(got->appBytes, c.expected->appBytes) << c.label;
        EXPECT_EQ(got->wiredBytes, c.expected->wiredBytes) << c.label;
        EXPECT_EQ(got->compressedBytes, c.expected->compressedBytes) << c.label;
        EXPECT_DOUBLE_EQ(got->pressurePercent, c.expected->pressurePercent) << c.label;
    }
}

TEST(LinuxBatteryReader, PowerSupplies) {
    struct Case {
        const char *label;
        std::map<QString, QByteArray> files;
        std::optional<BatteryStats> expected;
    };
    const QString bat = "sys/class/power_supply/BAT0/", ac = "sys/class/power_supply/AC/";
    const std::vector<Case> cases = {
        {"no battery, mains online", {{ac + "type", "Mains\n"}, {ac + "online", "1\n"}}, std::nullopt},
        {"charging on mains: energy to full over power",
         {{ac + "type", "Mains\n"},
          {ac + "online", "1\n"},
          {bat + "type", "Battery\n"},
          {bat + "capacity", "40\n"},
          {bat + "status", "Charging\n"},
          {bat + "cycle_count", "321\n"},
          {bat + "energy_now", "20000000\n"},
          {bat + "energy_full", "50000000\n"},
          {bat + "power_now", "20000000\n"}},
         BatteryStats{40, true, true, "1:30", 321}},
        {"discharging: charge over current, no cycle count",
         {{bat + "type", "Battery\n"},
          {bat + "capacity", "75\n"},
          {bat + "status", "Discharging\n"},
          {bat + "charge_now", "3000000\n"},
          {bat + "current_now", "1600000\n"},
          {ac + "type", "Mains\n"},
          {ac + "online", "0\n"}},
         BatteryStats{75, false, false, "1:53", std::nullopt}},
        {"full on a USB supply: no estimate",
         {{bat + "type", "Battery\n"},
          {bat + "capacity", "100\n"},
          {bat + "status", "Full\n"},
          {bat + "cycle_count", "x\n"},
          {bat + "energy_now", "50000000\n"},
          {bat + "power_now", "0\n"},
          {"sys/class/power_supply/usb/type", "USB\n"},
          {"sys/class/power_supply/usb/online", "1\n"}},
         BatteryStats{100, false, true, "", std::nullopt}},
    };
    for (const Case &c : cases) {
        MachineTree m;
        m.write(c.files);
        const auto got = LinuxSystem::battery(m.roots());
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.label;
        if (!got) continue;
        EXPECT_EQ(got->percent, c.expected->percent) << c.label;
        EXPECT_EQ(got->isCharging, c.expected->isCharging) << c.label;
        EXPECT_EQ(got->onAcPower, c.expected->onAcPower) << c.label;
        EXPECT_EQ(got->timeRemaining, c.expected->timeRemaining) << c.label;
        EXPECT_EQ(got->cycleCount, c.expected->cycleCount) << c.label;
    }
}

TEST(LinuxThermalReader, ProcessorCoolingStates) {
    struct Case {
        int cur, max;
        ThermalPressure expected;
    };
    // The limit is 100 - 100 * cur / max: 100, 99, 75, 74, 50 and 49.
    const std::vector<Case> cases = {{0, 100, ThermalPressure::nominal}, {1, 100, ThermalPressure::light},
                                     {25, 100, ThermalPressure::light},  {26, 100, ThermalPressure::moderate},
                                     {50, 100, ThermalPressure::moderate}, {51, 100, ThermalPressure::heavy}};
    for (const Case &c : cases) {
        MachineTree m;
        m.write({{"sys/class/thermal/cooling_device0/type", "Processor\n"},
                 {"sys/class/thermal/cooling_device0/cur_state", QByteArray::number(c.cur)},
                 {"sys/class/thermal/cooling_device0/max_state", QByteArray::number(c.max)},
                 // Only processor devices count, and the lowest limit wins.
                 {"sys/class/thermal/cooling_device1/type", "Fan\n"},
                 {"sys/class/thermal/cooling_device1/cur_state", "10\n"},
                 {"sys/class/thermal/cooling_device1/max_state", "10\n"},
                 {"sys/class/thermal/cooling_device2/type", "Processor\n"},
                 {"sys/class/thermal/cooling_device2/cur_state", "0\n"},
                 {"sys/class/thermal/cooling_device2/max_state", "3\n"}});
        EXPECT_EQ(LinuxSystem::thermalPressure(m.roots()), c.expected) << c.cur << "/" << c.max;
    }
    MachineTree none;
    none.write("sys/class/thermal/thermal_zone0/type", "acpitz\n");
    EXPECT_EQ(LinuxSystem::thermalPressure(none.roots()), ThermalPressure::nominal) << "no processor device";
    MachineTree unreadable;
    EXPECT_EQ(LinuxSystem::thermalPressure(unreadable.roots()), ThermalPressure::unknown) << "no thermal class";
}

TEST(LinuxHardwareReader, DmiDeviceTreeAndCpuinfo) {
    const QByteArray cpuinfo = "processor\t: 0\nmodel name\t: AMD Ryzen 7 5800U\n\nprocessor\t: 1\nmodel name\t: other\n";
    struct Case {
        const char *label;
        std::map<QString, QByteArray> files;
        QMap<QString, QString> expected;
    };
    const std::vector<Case> cases = {
        {"dmi and cpuinfo",
         {{"sys/class/dmi/id/product_name", "ThinkPad T14\n"}, {"proc/cpuinfo", cpuinfo}},
         {{"model", "ThinkPad T14"}, {"ncpu", "2"}, {"brand", "AMD Ryzen 7 5800U"}}},
        {"device-tree model, cpuinfo without a model name",
         {{"sys/firmware/devicetree/base/model", QByteArray("Raspberry Pi 4 Model B\0", 23)},
          {"proc/cpuinfo", "processor\t: 0\nprocessor\t: 1\nprocessor\t: 2\n"}},
         {{"model", "Raspberry Pi 4 Model B"}, {"ncpu", "3"}}},
        {"dmi only", {{"sys/class/dmi/id/product_name", "Box\n"}}, {{"model", "Box"}}},
        {"nothing", {}, {}},
    };
    for (const Case &c : cases) {
        MachineTree m;
        m.write(c.files);
        EXPECT_EQ(LinuxSystem::hardware(m.roots()), c.expected) << c.label;
    }
}

} // namespace

} // namespace linux_system_readers_test
