#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "services/system/system_monitor_service.h"

namespace system_monitor_service_test {

namespace {

// A /proc and /sys/class/hwmon of our own: two processor and graphics drivers and a board
// driver whose fan has a speed target instead of a duty cycle.
class FakeMachine {
public:
    FakeMachine() {
        EXPECT_TRUE(m_dir.isValid());
        QDir(root()).mkpath("proc");
        QDir(root()).mkpath("hwmon");
    }
    QString root() const { return m_dir.path(); }
    SystemMonitorService::Paths paths() const { return {root() + "/proc", root() + "/hwmon"}; }
    QString path(const QString &rel) const { return root() + "/" + rel; }
    void write(const QString &rel, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path(rel)).path());
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString read(const QString &rel) const {
        QFile f(path(rel));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QStringLiteral("<missing>");
    }
    void addDrivers() {
        write("hwmon/hwmon0/name", "k10temp\n");
        write("hwmon/hwmon0/temp1_input", "61250\n");
        write("hwmon/hwmon0/temp1_label", "Tctl\n");
        write("hwmon/hwmon1/name", "amdgpu\n");
        write("hwmon/hwmon1/temp1_input", "70000\n");
        write("hwmon/hwmon1/temp1_label", "edge\n");
        write("hwmon/hwmon1/fan1_input", "2400\n");
        write("hwmon/hwmon1/fan1_min", "1200\n");
        write("hwmon/hwmon1/fan1_max", "6000\n");
        write("hwmon/hwmon1/fan1_label", "GPU Fan\n");
        write("hwmon/hwmon1/pwm1", "128\n");
        write("hwmon/hwmon1/pwm1_enable", "1\n");
        write("hwmon/hwmon10/name", "nct6775\n");
        write("hwmon/hwmon10/temp2_input", "41000\n"); // no label
        write("hwmon/hwmon10/fan1_input", "800\n");
        write("hwmon/hwmon10/fan1_target", "900\n");
    }

private:
    QTemporaryDir m_dir;
};

QByteArray statLine(quint64 user, quint64 nice, quint64 system, quint64 idle, quint64 iowait, quint64 irq, quint64 softirq) {
    return QStringLiteral("cpu  %1 %2 %3 %4 %5 %6 %7 0 0 0\ncpu0 1 2 3 4 5 6 7 0 0 0\n")
        .arg(user)
        .arg(nice)
        .arg(system)
        .arg(idle)
        .arg(iowait)
        .arg(irq)
        .arg(softirq)
        .toLatin1();
}

TEST(SystemMonitorSensors, CpuAndGpuSensorsAndCountedValues) {
    struct Case {
        const char *name;
        bool cpu, gpu;
    };
    const std::vector<Case> names = {
        {"PMU tdie3", true, false},
        {"pACC MTR Temp Sensor1", true, false},
        {"eACC MTR Temp Sensor0", true, false},
        {"GPU MTR Temp Sensor4", false, true},
        {"k10temp Tctl", true, false},
        {"coretemp Package id 0", true, false},
        {"amdgpu edge", false, true},
        {"nvme Composite", false, false},
        {"acpitz temp1", false, false},
        {"cpu gpu shared", true, false}, // CPU wins
    };
    for (const auto &c : names) {
        EXPECT_EQ(SystemMonitorService::isCpuSensor(c.name), c.cpu) << c.name;
        EXPECT_EQ(SystemMonitorService::isGpuSensor(c.name), c.gpu) << c.name;
    }

    const QList<TemperatureReading> apple = {
        {"PMU tdie3", 55.5}, {"pACC MTR Temp Sensor1", 61.0}, {"GPU MTR Temp Sensor4", 70.0}};
    EXPECT_EQ(SystemMonitorService::hottestCpu(apple), 61.0);
    EXPECT_EQ(SystemMonitorService::hottestGpu(apple), 70.0);

    // Values at or below 0 and above 150 do not count; 150 itself does.
    EXPECT_EQ(SystemMonitorService::hottestCpu({{"cpu a", 0}, {"cpu b", 180}}), std::nullopt);
    EXPECT_EQ(SystemMonitorService::hottestCpu({{"cpu a", 150}, {"cpu b", 180}}), 150.0);
    EXPECT_EQ(SystemMonitorService::hottestGpu({{"nvme", 40}}), std::nullopt);
}

TEST(SystemMonitorReadings, CpuLoadIsTheShareSinceTheLastSample) {
    FakeMachine m;
    SystemMonitorService service(m.paths());
    m.write("proc/stat", statLine(1000, 0, 500, 8000, 0, 0, 0));
    // An unchanged counter gives no reading, but the sample is kept for the next call.
    EXPECT_EQ(async::take(service.getCpuUsage()), std::nullopt);

    m.write("proc/stat", statLine(1100, 25, 550, 8800, 0, 15, 10)); // 1000 ticks later
    const auto cpu = async::take(service.getCpuUsage());
    ASSERT_TRUE(cpu.has_value());
    EXPECT_DOUBLE_EQ(cpu->user, 12.5);
    EXPECT_DOUBLE_EQ(cpu->sys, 7.5);
    EXPECT_DOUBLE_EQ(cpu->idle, 80.0);

    m.write("proc/stat", "intr 1 2 3\n");
    EXPECT_EQ(async::take(service.getCpuUsage()), std::nullopt);
}

TEST(SystemMonitorReadings, MemoryTemperaturesAndFans) {
    FakeMachine m;
    SystemMonitorService service(m.paths());
    EXPECT_EQ(async::take(service.getMemoryStats()), std::nullopt);
    EXPECT_FALSE(async::take(service.hasNativeSensors()));
    EXPECT_TRUE(async::take(service.readNativeTemperatures()).isEmpty());
    EXPECT_TRUE(async::take(service.readNativeFans()).isEmpty());

    m.write("proc/meminfo", "MemTotal:       16384000 kB\nMemFree:  100 kB\nMemAvailable:    4096000 kB\n");
    const auto mem = async::take(service.getMemoryStats());
    ASSERT_TRUE(mem.has_value());
    EXPECT_EQ(mem->totalBytes, 16384000ull * 1024);
    EXPECT_EQ(mem->usedBytes, 12288000ull * 1024);
    m.write("proc/meminfo", "MemTotal: 100 kB\nMemAvailable: 200 kB\n");
    EXPECT_EQ(async::take(service.getMemoryStats())->usedBytes, 0u); // clamped

    m.addDrivers();
    EXPECT_TRUE(async::take(service.hasNativeSensors()));
    const auto temps = async::take(service.readNativeTemperatures());
    ASSERT_EQ(temps.size(), 3);
    EXPECT_EQ(temps[0].name, "k10temp Tctl");
    EXPECT_DOUBLE_EQ(temps[0].value, 61.25);
    EXPECT_EQ(temps[1].name, "amdgpu edge");
    EXPECT_EQ(temps[2].name, "nct6775 temp2");
    EXPECT_EQ(SystemMonitorService::hottestCpu(temps), 61.25);
    EXPECT_EQ(SystemMonitorService::hottestGpu(temps), 70.0);

    const auto fans = async::take(service.readNativeFans());
    ASSERT_EQ(fans.size(), 2); // hwmon1 before hwmon10
    EXPECT_EQ(fans[0].index, 0);
    EXPECT_EQ(fans[0].name, "GPU Fan");
    EXPECT_EQ(fans[0].currentRpm, 2400);
    EXPECT_EQ(fans[0].minRpm, 1200);
    EXPECT_EQ(fans[0].maxRpm, 6000);
    EXPECT_EQ(fans[0].targetRpm, std::nullopt);
    EXPECT_EQ(fans[0].mode, 1);
    EXPECT_EQ(fans[1].index, 1);
    EXPECT_EQ(fans[1].name, "Fan 2");
    EXPECT_EQ(fans[1].targetRpm, 900);
    EXPECT_EQ(fans[1].maxRpm, std::nullopt);
    EXPECT_EQ(fans[1].mode, 0);
}

TEST(SystemMonitorFanWrites, DirectWritesGoToTheDriverFiles) {
    FakeMachine m;
    m.addDrivers();
    SystemMonitorService service(m.paths());

    EXPECT_TRUE(async::take(service.setFanMode(0, 0)));
    EXPECT_EQ(m.read("hwmon/hwmon1/pwm1_enable"), "2");
    EXPECT_TRUE(async::take(service.setFanSpeed(0, 6000))); // full: the top duty cycle
    EXPECT_EQ(m.read("hwmon/hwmon1/pwm1_enable"), "1");
    EXPECT_EQ(m.read("hwmon/hwmon1/pwm1"), "255");
    EXPECT_TRUE(async::take(service.setFanSpeed(0, 3000)));
    EXPECT_EQ(m.read("hwmon/hwmon1/pwm1"), "128");
    EXPECT_TRUE(async::take(service.setFanSpeed(1, 1500))); // a speed target is written as is
    EXPECT_EQ(m.read("hwmon/hwmon10/fan1_target"), "1500");

    EXPECT_FALSE(async::take(service.setFanMode(1, 0)));     // no mode file
    EXPECT_FALSE(async::take(service.setFanSpeed(7, 1000))); // no such fan

    // A file that cannot be written (a folder stands in for a read-only driver file).
    ASSERT_TRUE(QFile::remove(m.path("hwmon/hwmon1/pwm1")));
    ASSERT_TRUE(QDir().mkpath(m.path("hwmon/hwmon1/pwm1")));
    EXPECT_FALSE(async::take(service.setFanSpeed(0, 6000)));
}

TEST(SystemMonitorFanWrites, AdministratorWritesReportTheirOutcome) {
    FakeMachine m;
    m.addDrivers();
    SystemMonitorService service(m.paths());
    service.setAdminCommand({}); // the writer runs as this user

    const AdminWriteResult ok = async::take(service.setFanSpeedAdmin(1, 1700));
    EXPECT_TRUE(ok.ok) << ok.output.toStdString();
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(m.read("hwmon/hwmon10/fan1_target"), "1700");
    EXPECT_TRUE(ok.cmd.contains("fan1_target=1700"));
    EXPECT_TRUE(async::take(service.setFanModeAdmin(0, 0)).ok);
    EXPECT_EQ(m.read("hwmon/hwmon1/pwm1_enable"), "2");

    ASSERT_TRUE(QFile::remove(m.path("hwmon/hwmon10/fan1_target")));
    ASSERT_TRUE(QDir().mkpath(m.path("hwmon/hwmon10/fan1_target")));
    const AdminWriteResult refused = async::take(service.setFanSpeedAdmin(1, 1700));
    EXPECT_FALSE(refused.ok);
    EXPECT_GT(refused.exitCode, 0);
    EXPECT_FALSE(refused.output.isEmpty());

    const AdminWriteResult unknown = async::take(service.setFanModeAdmin(1, 0)); // no mode file
    EXPECT_FALSE(unknown.ok);
    EXPECT_FALSE(unknown.output.isEmpty());

    service.setAdminCommand({m.path("no-such-helper")});
    const AdminWriteResult missing = async::take(service.setFanModeAdmin(0, 0));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.exitCode, -1);
    EXPECT_FALSE(missing.output.isEmpty());
}

} // namespace

} // namespace system_monitor_service_test
