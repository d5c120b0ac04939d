#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "hwmon_key_store.h"
#include "runner/runner_fixtures.h"
#include "sensor_plugin.h"
#include "services/system/system_monitor_service.h"
#include "support/await.h"
#include "support/machine_tree.h"

namespace system_monitor_service_test {

namespace {

// A /proc and /sys/class/hwmon of our own: two processor and graphics drivers and a board
// driver whose fan has a speed target instead of a duty cycle. The runner's sensor channel
// reads the same tree while `withRunner` is alive.
class FakeMachine {
public:
    FakeMachine() {
        EXPECT_TRUE(m_dir.isValid());
        QDir(root()).mkpath("proc");
        QDir(root()).mkpath("hwmon");
    }
    QString root() const { return m_dir.path(); }
    SysRoots paths() const { return {root() + "/proc", root() + "/sys"}; }
    QString hwmonRoot() const { return root() + "/sys/class/hwmon"; }
    // "hwmon/..." lies in sys/class/.
    QString path(const QString &rel) const {
        return root() + (rel.startsWith("hwmon/") ? "/sys/class/" : "/") + rel;
    }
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

// A fan as "index name current min max target mode", "-" for what is absent.
QString describe(const FanInfo &f) {
    auto opt = [](std::optional<int> v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(f.index)
        .arg(f.name)
        .arg(f.currentRpm)
        .arg(opt(f.minRpm), opt(f.maxRpm), opt(f.targetRpm))
        .arg(f.mode);
}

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

// The runner's sensor channel in this process, over the SMC of the fixture's hwmon tree.
class WithRunner {
public:
    explicit WithRunner(const FakeMachine &m) {
        SensorPlugin::setRoots(m.paths());
        SensorPlugin::install();
        SMCService::shared().setTransport(
            std::make_shared<SoftSmcTransport>(std::make_shared<HwmonKeyStore>(m.hwmonRoot().toStdString())));
    }
    ~WithRunner() {
        SensorPlugin::uninstall();
        SensorPlugin::setRoots(std::nullopt);
        SensorPlugin::setAdminWriter({});
        SMCService::shared().setTransport(nullptr);
    }
};

TEST(SystemMonitorReadings, MemoryTemperaturesAndFans) {
    FakeMachine m;
    SystemMonitorService service(m.paths());
    EXPECT_EQ(async::take(service.getMemoryStats()), std::nullopt);
    // Without the runner there is no sensor channel.
    EXPECT_FALSE(testawait::await(service.hasNativeSensors()));
    EXPECT_TRUE(testawait::await(service.readNativeTemperatures()).isEmpty());
    EXPECT_TRUE(testawait::await(service.readNativeFans()).isEmpty());

    m.write("proc/meminfo", "MemTotal:       16384000 kB\nMemFree:  100 kB\nMemAvailable:    4096000 kB\n");
    const auto mem = async::take(service.getMemoryStats());
    ASSERT_TRUE(mem.has_value());
    EXPECT_EQ(mem->totalBytes, 16384000ll * 1024);
    EXPECT_EQ(mem->usedBytes, 12288000ll * 1024);
    m.write("proc/meminfo", "MemTotal: 100 kB\nMemAvailable: 200 kB\n");
    EXPECT_EQ(async::take(service.getMemoryStats())->usedBytes, 0); // clamped

    m.addDrivers();
    WithRunner runner(m);
    EXPECT_TRUE(testawait::await(service.hasNativeSensors()));
    const auto temps = SystemMonitorService::temperatureReadings(testawait::await(service.readNativeTemperatures()));
    ASSERT_EQ(temps.size(), 3);
    EXPECT_EQ(temps[0].name, "CPU k10temp Tctl");
    EXPECT_DOUBLE_EQ(temps[0].value, 61.25);
    EXPECT_EQ(temps[1].name, "GPU amdgpu edge");
    EXPECT_EQ(temps[2].name, "nct6775 temp2");
    EXPECT_EQ(SystemMonitorService::hottestCpu(temps), 61.25);
    EXPECT_EQ(SystemMonitorService::hottestGpu(temps), 70.0);

    // Fans come from the SMC keys of the hwmon files: the name is the label, else the chip's
    // name and the fan's number; a duty cycle stands in for a missing target.
    const auto fans = testawait::await(service.readNativeFans());
    ASSERT_EQ(fans.size(), 2); // hwmon1 before hwmon10
    EXPECT_EQ(describe(fans[0]), "0 GPU Fan 2400 1200 6000 3609 1"); // pwm 128 of 255 onto [1200, 6000]
    EXPECT_EQ(describe(fans[1]), "1 nct6775 fan 1 800 - - 900 0");

    // The direct writes reach the same files through the SMC.
    EXPECT_TRUE(testawait::await(service.setFanMode(0, 0)));
    EXPECT_EQ(m.read("hwmon/hwmon1/pwm1_enable"), "2");
    EXPECT_TRUE(testawait::await(service.setFanSpeed(0, 6000)));
    EXPECT_EQ(m.read("hwmon/hwmon1/pwm1_enable"), "1");
    EXPECT_EQ(m.read("hwmon/hwmon1/pwm1"), "255");
    EXPECT_FALSE(testawait::await(service.setFanSpeed(7, 1000))); // no such fan

    // Fans without the runner: the hwmon fan files as ioreg's reading gives them.
    const auto plain = testawait::await(service.getFans());
    ASSERT_EQ(plain.size(), 2);
    EXPECT_EQ(describe(plain[0]), "0 Fan 1 2400 1200 6000 - 0");
    EXPECT_EQ(describe(plain[1]), "1 Fan 2 800 - - - 0");
}

// A sensor channel that answers what the case says, for the answers the runner never gives.
class ScriptedChannel {
public:
    explicit ScriptedChannel(std::function<QFuture<QVariant>(const MethodCall &)> handler) {
        m_channel.setMethodCallHandler(std::move(handler));
    }
    ~ScriptedChannel() { m_channel.setMethodCallHandler({}); }

private:
    MethodChannel m_channel{QStringLiteral("app/sensors")};
};

QFuture<QVariant> answer(const QVariant &v) { return async::ready(v); }

TEST(SensorClient, PingTemperaturesAndFanAnswers) {
    SystemMonitorService service(SysRoots{});
    struct PingCase {
        const char *label;
        std::function<QFuture<QVariant>()> reply;
        bool sensors;
    };
    const std::vector<PingCase> pings = {
        {"pong", [] { return answer(QString("pong")); }, true},
        {"another text", [] { return answer(QString("Pong")); }, false},
        {"an error", [] { return async::failed<QVariant>(ChannelError("X", "down")); }, false},
    };
    for (const PingCase &c : pings) {
        ScriptedChannel channel([&](const MethodCall &) { return c.reply(); });
        EXPECT_EQ(testawait::await(service.hasNativeSensors()), c.sensors) << c.label;
    }

    {
        ScriptedChannel channel([](const MethodCall &) {
            return answer(QVariantList{QVariantMap{{"name", "a"}, {"value", 40.5}}, QString("text"), 7,
                                       QVariantMap{{"name", "b"}, {"value", 200}}});
        });
        const auto temps = testawait::await(service.readNativeTemperatures());
        ASSERT_EQ(temps.size(), 2) << "only the maps, unfiltered";
        EXPECT_EQ(temps[0].value("name"), "a");
        EXPECT_EQ(temps[1].value("value"), 200);
    }

    struct FanCase {
        const char *label;
        QVariantList entries;
        QStringList fans; // "index name current min max target mode"
    };
    const std::vector<FanCase> fans = {
        {"a non-map entry is not counted; the first map has no index or name",
         {QString("x"), QVariantMap{{"currentRpm", 1200}}, QVariantMap{{"index", 5}, {"name", ""}, {"minRpm", 100}, {"mode", 1}}},
         {"0 Fan 1 1200 - - - 0", "5 Fan 2 0 100 - - 1"}},
        {"a real number under currentRpm empties the list",
         {QVariantMap{{"index", 0}, {"currentRpm", 1200}}, QVariantMap{{"index", 1}, {"currentRpm", 1200.5}}},
         {}},
        {"a text under an integer key empties the list", {QVariantMap{{"index", "0"}}}, {}},
        {"all keys",
         {QVariantMap{{"index", 2}, {"name", "Left"}, {"currentRpm", 2400}, {"minRpm", 1200}, {"maxRpm", 6000},
                      {"targetRpm", 3000}, {"mode", 1}}},
         {"2 Left 2400 1200 6000 3000 1"}},
    };
    for (const FanCase &c : fans) {
        ScriptedChannel channel([&](const MethodCall &) { return answer(c.entries); });
        QStringList got;
        for (const FanInfo &f : testawait::await(service.readNativeFans())) got << describe(f);
        EXPECT_EQ(got, c.fans) << c.label;
    }
}

TEST(SensorClient, WriteAnswers) {
    SystemMonitorService service(SysRoots{});
    {
        ScriptedChannel channel([](const MethodCall &call) {
            if (call.method == "setFanSpeedAdmin") return answer(QString("done"));
            if (call.method == "setFanModeAdmin")
                return answer(QVariantMap{{"ok", true}, {"exitCode", 0}, {"output", "written"}, {"cmd", "pkexec sh"}});
            return answer(1); // not a truth value
        });
        const AdminWriteResult odd = testawait::await(service.setFanSpeedAdmin(0, 2000));
        EXPECT_FALSE(odd.ok);
        EXPECT_EQ(odd.exitCode, -99);
        EXPECT_EQ(odd.output, "unexpected result");
        EXPECT_EQ(odd.cmd, "");
        const AdminWriteResult ok = testawait::await(service.setFanModeAdmin(0, 0));
        EXPECT_TRUE(ok.ok);
        EXPECT_EQ(ok.exitCode, 0);
        EXPECT_EQ(ok.output, "written");
        EXPECT_EQ(ok.cmd, "pkexec sh");
        EXPECT_FALSE(testawait::await(service.setFanMode(0, 1)));
    }
    const AdminWriteResult partial = SystemMonitorService::_parseAdminResult(QVariantMap{{"ok", true}});
    EXPECT_TRUE(partial.ok);
    EXPECT_EQ(partial.exitCode, -99);
    EXPECT_EQ(partial.output, "");

    ScriptedChannel failing([](const MethodCall &) { return async::failed<QVariant>(ChannelError("E", "socket gone")); });
    const AdminWriteResult failed = testawait::await(service.setFanSpeedAdmin(0, 2000));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.exitCode, -100);
    EXPECT_EQ(failed.output, "socket gone");
    EXPECT_EQ(failed.cmd, "");
    EXPECT_FALSE(testawait::await(service.setFanSpeed(0, 2000)));
}

TEST(SensorClient, LoadRatio) {
    struct Case {
        int current;
        std::optional<int> min, max;
        std::optional<double> ratio;
    };
    const std::vector<Case> cases = {{3000, 1000, 5000, 0.5},         {500, 1000, 5000, 0.0},
                                     {9000, 1000, 5000, 1.0},         {3000, 1000, 1000, std::nullopt},
                                     {3000, std::nullopt, 5000, std::nullopt}, {3000, 1000, std::nullopt, std::nullopt}};
    for (const Case &c : cases) {
        FanInfo f;
        f.currentRpm = c.current;
        f.minRpm = c.min;
        f.maxRpm = c.max;
        EXPECT_EQ(f.loadRatio(), c.ratio) << c.current;
    }
}

TEST(SensorClient, IoregFanKeys) {
    const QString text = "+-o AppleSMC  <class AppleSMC>\n    {\n      \"F0Ac\" = 1200.5\n      \"F0Mn\" = 1000\n"
                         "      \"F0Mx\" = 5000\n      \"F1Mx\" = 6000\n      \"F2Ac\" = 1.2.3\n    }\n";
    const QList<FanInfo> fans = SystemMonitorService::_parseFansFromIoreg(text);
    ASSERT_EQ(fans.size(), 2);
    EXPECT_EQ(describe(fans[0]), "0 Fan 1 1200 1000 5000 - 0");
    EXPECT_EQ(fans[1].index, 2);
    EXPECT_EQ(fans[1].currentRpm, 0) << "two points do not read";

    // The same fan twice: Mn and Mx go to the first.
    const QList<FanInfo> twice = SystemMonitorService::_parseFansFromIoreg("\"F0Ac\"=1\n\"F0Ac\" = 2\n\"F0Mn\" = 3\n");
    ASSERT_EQ(twice.size(), 2);
    EXPECT_EQ(twice[0].minRpm, 3);
    EXPECT_EQ(twice[1].minRpm, std::nullopt);
}

} // namespace

} // namespace system_monitor_service_test
