#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "services/system/system_monitor_service.h"
#include "services/system/topbar_stats_sampler.h"
#include "support/qt_printers.h"

namespace {

void write(const QString &path, const QByteArray &text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A /proc and /sys tree of our own.
class MachineTree : public ::testing::Test {
protected:
    void SetUp() override {
        proc = dir.filePath("proc");
        sys = dir.filePath("sys");
        write(proc + "/stat", "cpu  100 0 50 850 0 0 0 0 0 0\ncpu0 1 2 3 4\n");
        write(proc + "/meminfo", "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable:    4000000 kB\n");
        SystemMonitorService::setRoots(proc, sys);
    }
    void TearDown() override { SystemMonitorService::setRoots({}, {}); }
    void addHwmon(const QString &name, const QString &chip, QList<QPair<QString, int>> temps, QList<QList<QByteArray>> fans = {}) {
        const QString d = sys + "/class/hwmon/" + name;
        write(d + "/name", chip.toUtf8() + "\n");
        for (int i = 0; i < temps.size(); ++i) {
            write(d + QString("/temp%1_input").arg(i + 1), QByteArray::number(temps[i].second) + "\n");
            if (!temps[i].first.isEmpty()) write(d + QString("/temp%1_label").arg(i + 1), temps[i].first.toUtf8());
        }
        for (int i = 0; i < fans.size(); ++i) {
            const QList<QByteArray> &f = fans[i];  // input, min, max, label, pwm_enable
            write(d + QString("/fan%1_input").arg(i + 1), f[0]);
            if (f.size() > 1 && !f[1].isEmpty()) write(d + QString("/fan%1_min").arg(i + 1), f[1]);
            if (f.size() > 2 && !f[2].isEmpty()) write(d + QString("/fan%1_max").arg(i + 1), f[2]);
            if (f.size() > 3 && !f[3].isEmpty()) write(d + QString("/fan%1_label").arg(i + 1), f[3]);
            if (f.size() > 4) write(d + QString("/pwm%1_enable").arg(i + 1), f[4]);
        }
    }
    QTemporaryDir dir;
    QString proc, sys;
};

TEST(SystemMonitorRules, SensorNamesAndRanges) {
    const QList<TemperatureReading> mac = {{"PMU tdie3", 55.5}, {"pACC MTR Temp Sensor1", 61.0}, {"GPU MTR Temp Sensor4", 70.0}};
    EXPECT_EQ(SystemMonitorService::hottestCpu(mac), 61.0);
    EXPECT_EQ(SystemMonitorService::hottestGpu(mac), 70.0);
    const QList<TemperatureReading> linux = {{"coretemp Package id 0", 48}, {"coretemp Core 1", 52}, {"k10temp Tctl", 66},
                                             {"amdgpu edge", 58}, {"nvme Composite", 90}, {"acpitz temp1", 95}};
    EXPECT_EQ(SystemMonitorService::hottestCpu(linux), 66.0);
    EXPECT_EQ(SystemMonitorService::hottestGpu(linux), 58.0);
    struct Case {
        double value;
        bool counts;
    };
    for (const Case c : {Case{0, false}, Case{-3, false}, Case{0.1, true}, Case{150, true}, Case{150.01, false}, Case{180, false}})
        EXPECT_EQ(SystemMonitorService::counts(c.value), c.counts) << c.value;
    EXPECT_FALSE(SystemMonitorService::hottestCpu({{"cpu", 0}, {"cpu", 180}}));
    EXPECT_FALSE(SystemMonitorService::hottestGpu({{"cpu gpu", 40}}));  // a CPU sensor is never a GPU one
}

TEST(SystemMonitorRules, CpuAndMemoryArithmetic) {
    const auto before = SystemMonitorService::parseCpuLine("cpu  100 0 50 850 0 0 0 0 0 0\n");
    const auto after = SystemMonitorService::parseCpuLine("intr 5\ncpu  200 25 65 1000 10 5 5 0 0 0\n");
    ASSERT_TRUE(before && after);
    const auto cpu = SystemMonitorService::cpuBetween(*before, *after);
    ASSERT_TRUE(cpu);
    // user 125, system 25, idle 160 of 310 ticks.
    EXPECT_NEAR(cpu->user, 100.0 * 125 / 310, 1e-9);
    EXPECT_NEAR(cpu->sys, 100.0 * 25 / 310, 1e-9);
    EXPECT_NEAR(cpu->user + cpu->sys + cpu->idle, 100.0, 1e-9);
    EXPECT_FALSE(SystemMonitorService::cpuBetween(*before, *before));  // no ticks in between
    EXPECT_FALSE(SystemMonitorService::parseCpuLine("cpu0 1 2 3 4\n"));
    EXPECT_FALSE(SystemMonitorService::parseCpuLine("cpu  1 x 3 4\n"));

    struct Case {
        QString text;
        std::optional<std::pair<qint64, qint64>> totalUsed;
    };
    const std::vector<Case> cases = {
        {"MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 400 kB\n", std::pair<qint64, qint64>{1024000, 614400}},
        {"MemTotal: 1000 kB\nMemFree: 100 kB\n", std::pair<qint64, qint64>{1024000, 921600}},
        {"MemTotal: 1000 kB\nMemAvailable: 5000 kB\n", std::pair<qint64, qint64>{1024000, 0}},
        {"MemFree: 100 kB\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto m = SystemMonitorService::parseMeminfo(c.text);
        ASSERT_EQ(m.has_value(), c.totalUsed.has_value()) << c.text.toStdString();
        if (m) {
            EXPECT_EQ(m->totalBytes, c.totalUsed->first);
            EXPECT_EQ(m->usedBytes, c.totalUsed->second);
        }
    }
}

TEST_F(MachineTree, ReadsProcAndHwmon) {
    EXPECT_FALSE(async::take(SystemMonitorService::hasNativeSensors()));
    EXPECT_TRUE(async::take(SystemMonitorService::readNativeTemperatures()).isEmpty());
    const auto mem = async::take(SystemMonitorService::getMemoryStats());
    ASSERT_TRUE(mem);
    EXPECT_EQ(mem->totalBytes, qint64(16000000) * 1024);
    EXPECT_EQ(mem->usedBytes, qint64(12000000) * 1024);

    addHwmon("hwmon0", "coretemp", {{"Package id 0", 61500}, {"Core 0", 58000}});
    addHwmon("hwmon1", "nct6775", {{"", 42000}}, {{"1180\n", "300\n", "2400\n", "", "1\n"}, {"0\n", "", "", "Pump", "2\n"}});
    EXPECT_TRUE(async::take(SystemMonitorService::hasNativeSensors()));
    const auto temps = async::take(SystemMonitorService::readNativeTemperatures());
    ASSERT_EQ(temps.size(), 3);
    EXPECT_EQ(temps[0].name, "coretemp Package id 0");
    EXPECT_DOUBLE_EQ(temps[0].value, 61.5);
    EXPECT_EQ(temps[2].name, "nct6775 temp1");
    EXPECT_EQ(SystemMonitorService::hottestCpu(temps), 61.5);
    const auto fans = async::take(SystemMonitorService::readNativeFans());
    ASSERT_EQ(fans.size(), 2);
    EXPECT_EQ(fans[0].index, 0);
    EXPECT_EQ(fans[0].name, "Fan 1");
    EXPECT_EQ(fans[0].currentRpm, 1180);
    EXPECT_EQ(fans[0].minRpm, 300);
    EXPECT_EQ(fans[0].maxRpm, 2400);
    EXPECT_EQ(fans[0].mode, 1);
    EXPECT_EQ(fans[1].name, "Pump");
    EXPECT_FALSE(fans[1].maxRpm);
    EXPECT_EQ(fans[1].mode, 0);
    const auto admin = async::take(SystemMonitorService::setFanSpeedAdmin(0, 2000));
    EXPECT_FALSE(admin.ok);
    EXPECT_FALSE(admin.output.isEmpty());
}

TEST_F(MachineTree, SamplerRunsOnlyWhileShownAndActive) {
    addHwmon("hwmon0", "coretemp", {{"Package id 0", 71000}}, {{"2400\n"}});
    TopbarStatsSampler sampler;
    ASSERT_TRUE(QTest::qWaitFor([&] { return sampler.samples() == 1; }, 5000));
    EXPECT_TRUE(sampler.hasSensors());
    EXPECT_EQ(sampler.cpuTemp(), 71.0);
    EXPECT_EQ(sampler.fanRpm(), 2400);
    ASSERT_TRUE(sampler.memRatio());
    EXPECT_NEAR(*sampler.memRatio(), 0.75, 1e-9);
    EXPECT_TRUE(sampler.isTicking());
    sampler.setTickerEnabled(false);
    EXPECT_FALSE(sampler.isTicking());
    sampler.setTickerEnabled(true);
    sampler.setAppActive(false);
    EXPECT_FALSE(sampler.isTicking());
    sampler.setAppActive(true);
    EXPECT_TRUE(sampler.isTicking());
    EXPECT_EQ(sampler.samples(), 1);  // a restart takes no immediate sample

    // Without sensors the temperature and fan stay empty.
    SystemMonitorService::setRoots(proc, dir.filePath("nosys"));
    TopbarStatsSampler bare;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bare.samples() == 1; }, 5000));
    EXPECT_FALSE(bare.hasSensors());
    EXPECT_FALSE(bare.cpuTemp());
    EXPECT_FALSE(bare.fanRpm());
    EXPECT_TRUE(bare.memRatio());
}

} // namespace
