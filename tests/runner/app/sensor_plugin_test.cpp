#include <QLoggingCategory>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

#include "runner/runner_fixtures.h"
#include "sensor_plugin.h"
#include "support/await.h"
#include "support/machine_tree.h"

namespace sensor_plugin_test {

namespace {

using runnerfix::hexOf;
using testsupport::MachineTree;

// What the channel answered: a value, or an error code and message.
struct Answer {
    QVariant value;
    QString code, message;
};

Answer call(const QString &method, const QVariant &arguments = {}) {
    QFuture<QVariant> f = MethodChannel(QStringLiteral("app/sensors")).invokeMethod(method, arguments);
    EXPECT_TRUE(async::waitFor(f, 10000)) << method.toStdString();
    try {
        return {f.result(), {}, {}};
    } catch (const ChannelError &e) {
        return {{}, e.code(), e.message()};
    }
}

// Log lines of the "[SensorPlugin]" tag while alive.
class LogLines {
public:
    LogLines() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            if (text.startsWith(QLatin1String("[SensorPlugin]"))) s_lines->append(text);
        });
    }
    ~LogLines() {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }
    bool has(const QString &part) const {
        return std::any_of(m_lines.begin(), m_lines.end(), [&](const QString &l) { return l.contains(part); });
    }

private:
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    static inline QStringList *s_lines = nullptr;
};

class SensorChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SensorPlugin::setRoots(machine.roots());
        SensorPlugin::install();
        useKeys(R"({"FNum": {"type": "ui8 ", "hex": "00"}})");
    }
    void TearDown() override {
        SensorPlugin::uninstall();
        SensorPlugin::setRoots(std::nullopt);
        SensorPlugin::setAdminWriter({});
        SMCService::shared().setTransport(nullptr);
    }
    void useKeys(const std::string &json) {
        store = runnerfix::memoryStore(json);
        SMCService::shared().setTransport(std::make_shared<SoftSmcTransport>(store));
    }
    static std::string flt(float v) { return hexOf(runnerfix::fltBytes(v)); }
    MachineTree machine;
    std::shared_ptr<MemoryKeyStore> store;
};

const QVariantMap kNoArgs;

TEST_F(SensorChannelTest, ArgumentsAndUnknownMethods) {
    struct Case {
        const char *method;
        QVariant arguments;
        QVariant value;
        const char *code, *message;
    };
    const QString modeError = "Expected {index, mode}", rpmError = "Expected {index, rpm}";
    const std::vector<Case> cases = {
        {"ping", QVariantMap{{"x", 1}}, QString("pong"), "", ""},
        {"ping", QVariantList{1, 2}, QString("pong"), "", ""},
        {"setFanMode", QVariantMap{{"index", 0}}, {}, "BAD_ARGS", "Expected {index, mode}"},
        {"setFanMode", QVariantMap{{"index", "0"}, {"mode", 1}}, {}, "BAD_ARGS", "Expected {index, mode}"},
        {"setFanModeAdmin", QVariantList{0, 1}, {}, "BAD_ARGS", "Expected {index, mode}"},
        {"setFanSpeedAdmin", QVariant(), {}, "BAD_ARGS", "Expected {index, rpm}"},
        {"setFanSpeed", QVariantMap{{"index", 0}, {"mode", 1}}, {}, "BAD_ARGS", "Expected {index, rpm}"},
        {"setFanSpeed", QVariantMap{{"index", 0}, {"rpm", 1500.0}}, {}, "BAD_ARGS", "Expected {index, rpm}"},
        {"reboot", kNoArgs, {}, "NOT_IMPLEMENTED", "Method not implemented: reboot"},
    };
    for (const Case &c : cases) {
        const Answer a = call(c.method, c.arguments);
        EXPECT_EQ(a.value, c.value) << c.method;
        EXPECT_EQ(a.code, c.code) << c.method;
        EXPECT_EQ(a.message, c.message) << c.method;
    }
    EXPECT_TRUE(store->writes().empty());
}

TEST_F(SensorChannelTest, DirectWritesTouchOnlyTheModeAndTargetKeys) {
    useKeys(R"({"F0Md": {"type": "ui8 ", "hex": "00", "writable": true},
                "F0Mn": {"type": "fpe2", "hex": "0fa0"}, "F0Mx": {"type": "fpe2", "hex": "5dc0"},
                "F0Tg": {"type": "fpe2", "hex": "1f40", "writable": true},
                "F1Md": {"type": "ui8 ", "hex": "00", "writable": true}})");
    struct Case {
        const char *method;
        QVariantMap arguments;
        bool answer;
        std::vector<std::string> writes;
    };
    const std::vector<Case> cases = {
        {"setFanMode", {{"index", 0}, {"mode", 2}, {"extra", "ignored"}}, true, {"F0Md=01"}},
        {"setFanMode", {{"index", 0}, {"mode", -1}}, true, {"F0Md=00"}},
        {"setFanSpeed", {{"index", 0}, {"rpm", 3000}}, true, {"F0Md=01", "F0Tg=2ee0"}},
        // No "Tg" to read: false, with the mode already manual.
        {"setFanSpeed", {{"index", 1}, {"rpm", 3000}}, false, {"F1Md=01"}},
        {"setFanMode", {{"index", 12}, {"mode", 1}}, false, {}},
    };
    for (const Case &c : cases) {
        const size_t before = store->writes().size();
        EXPECT_EQ(call(c.method, c.arguments).value, QVariant(c.answer)) << c.method;
        const std::vector<std::string> all = runnerfix::writesOf(*store);
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), c.writes) << c.method;
    }
}

TEST_F(SensorChannelTest, FansFromTheSmcAndTheirFallback) {
    machine.write({{"sys/class/thermal/cooling_device0/type", "Processor\n"},
                   {"sys/class/thermal/cooling_device1/type", "acpi_FAN\n"},
                   {"sys/class/thermal/cooling_device2/type", "Fan\n"}});
    const QVariantList fallback = {
        QVariantMap{{"index", 0}, {"name", "Fan 1"}, {"currentRpm", 0}, {"mode", 0}},
        QVariantMap{{"index", 1}, {"name", "Fan 2"}, {"currentRpm", 0}, {"mode", 0}},
    };
    struct Case {
        const char *label;
        std::string keys;
        QVariantList fans;
    };
    const std::string fan0 = R"("F0Ac": {"type": "flt ", "hex": ")" + flt(1234.7f) + R"("},
        "F0Mn": {"type": "flt ", "hex": ")" + flt(0) + R"("}, "F0Mx": {"type": "fpe2", "hex": "5dc0"},
        "F0Tg": {"type": "fpe2", "hex": "1f40"}, "F0Md": {"type": "ui8 ", "hex": "01"},
        "F0ID": {"type": "ch8*", "hex": "2020"})";
    const std::string fan1Stopped = R"("F1Ac": {"type": "fpe2", "hex": "0000"}, "F1Mx": {"type": "fpe2", "hex": "0000"})";
    const std::vector<Case> cases = {
        {"FNum 0x02 under another type; a fan with both speeds 0 skipped",
         R"({"FNum": {"type": "ui16", "hex": "0200"}, )" + fan0 + ", " + fan1Stopped + "}",
         {QVariantMap{{"index", 0}, {"name", "Fan 1"}, {"currentRpm", 1234}, {"mode", 1}, {"maxRpm", 6000}, {"targetRpm", 2000}}}},
        {"current 0 with a maximum kept",
         R"({"FNum": {"type": "ui8 ", "hex": "01"}, "F0Ac": {"type": "fpe2", "hex": "0000"},
             "F0Mx": {"type": "fpe2", "hex": "5dc0"}, "F0ID": {"type": "ch8*", "hex": "4c6566740000"}})",
         {QVariantMap{{"index", 0}, {"name", "Left"}, {"currentRpm", 0}, {"mode", 0}, {"maxRpm", 6000}}}},
        {"every fan skipped", R"({"FNum": {"type": "ui8 ", "hex": "01"}, "F0Ac": {"type": "fpe2", "hex": "0000"}})", fallback},
        {"FNum 0x00", R"({"FNum": {"type": "ui8 ", "hex": "00"}})", fallback},
        {"no FNum", R"({"F0Ac": {"type": "fpe2", "hex": "1000"}})", fallback},
    };
    for (const Case &c : cases) {
        useKeys(c.keys);
        const QVariant fans = call("getFans").value;
        EXPECT_EQ(fans.toList(), c.fans) << c.label;
    }
    machine.remove("sys/class/thermal");
    EXPECT_EQ(call("getFans").value.toList(), QVariantList()) << "no fan cooling device either";
}

TEST_F(SensorChannelTest, PerCallLinesAreOffByDefault) {
    useKeys(R"({"FNum": {"type": "ui8 ", "hex": "01"}, "F0Ac": {"type": "flt ", "hex": ")" + flt(1234.7f) +
            R"("}, "F0Mx": {"type": "fpe2", "hex": "5dc0"}, "F0ID": {"type": "ch8*", "hex": "2020"}})");
    {
        LogLines log;
        ASSERT_EQ(call("getFans").value.toList().size(), 1);
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
    }
    QLoggingCategory::setFilterRules(QStringLiteral("wrenfold.sensors.smc.debug=true"));
    LogLines log;
    call("getFans");
    QLoggingCategory::setFilterRules(QStringLiteral("wrenfold.sensors.smc.debug=false"));
    EXPECT_TRUE(log.has("[SensorPlugin] SMCParamStruct size = 80 bytes (must be 80)"));
    EXPECT_TRUE(log.has("[SensorPlugin] FNum bytes=[1], type=0x75693820"));
    EXPECT_TRUE(log.has("[SensorPlugin] SMC reports 1 fan(s)"));
    EXPECT_TRUE(log.has("[SensorPlugin]   F0Ac: type=flt  bytes=[102, 86, 154, 68] → 1234.699951171875"));
    EXPECT_TRUE(log.has("[SensorPlugin]   F0Mx: type=fpe2 bytes=[93, 192] → 6000.0"));
    // The log shows the raw name; the map has "Fan 1".
    EXPECT_TRUE(log.has("[SensorPlugin] Fan 0: current=1234 min=0 max=6000 target=0 mode=0 name=  "));
}

TEST(SensorNumbers, WholeNumbersAndTheirLogForm) {
    struct Case {
        double value;
        int64_t whole;
        const char *text;
    };
    const std::vector<Case> cases = {
        {1234.7, 1234, "1234.7"},
        {1200, 1200, "1200.0"},
        {-2.5, -2, "-2.5"},
        {1e30, std::numeric_limits<int64_t>::max(), "1e+30"},
        {-1e30, std::numeric_limits<int64_t>::min(), "-1e+30"},
        {std::numeric_limits<double>::quiet_NaN(), 0, "nan"},
        {std::numeric_limits<double>::infinity(), 0, "inf"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SensorPlugin::wholeNumber(c.value), c.whole) << c.text;
        EXPECT_EQ(SensorPlugin::shortestDecimal(c.value), c.text);
    }
}

TEST_F(SensorChannelTest, TemperaturesNamedByDriverFamily) {
    machine.write({{"sys/class/hwmon/hwmon0/name", "coretemp\n"},
                   {"sys/class/hwmon/hwmon0/temp1_input", "67600\n"},
                   {"sys/class/hwmon/hwmon0/temp1_label", "Package id 0\n"},
                   {"sys/class/hwmon/hwmon0/temp2_input", "0\n"},
                   {"sys/class/hwmon/hwmon1/name", "amdgpu\n"},
                   {"sys/class/hwmon/hwmon1/temp1_input", "150000\n"},
                   {"sys/class/hwmon/hwmon1/temp1_label", "edge\n"},
                   {"sys/class/hwmon/hwmon1/temp2_input", "149900\n"},
                   {"sys/class/hwmon/hwmon1/temp2_label", "junction\n"},
                   {"sys/class/hwmon/hwmon2/name", "nvme\n"},
                   {"sys/class/hwmon/hwmon2/temp1_input", "40000\n"},
                   {"sys/class/hwmon/hwmon10/name", "k10temp\n"},
                   {"sys/class/hwmon/hwmon10/temp1_input", "51125\n"},
                   {"sys/class/hwmon/hwmon10/temp1_label", "Tctl\n"},
                   {"sys/class/thermal/thermal_zone0/type", "x86_pkg_temp\n"},
                   {"sys/class/thermal/thermal_zone0/temp", "55000\n"},
                   {"sys/class/thermal/thermal_zone1/type", "acpitz\n"},
                   {"sys/class/thermal/thermal_zone1/temp", "27800\n"},
                   {"sys/class/thermal/thermal_zone2/type", "cpu_thermal\n"},
                   {"sys/class/thermal/thermal_zone2/temp", "-5000\n"}});
    QStringList names;
    QList<double> values;
    for (const QVariant &t : call("getTemperatures").value.toList()) {
        names << t.toMap().value("name").toString();
        values << t.toMap().value("value").toDouble();
    }
    EXPECT_EQ(names, QStringList({"CPU coretemp Package id 0", "GPU amdgpu junction", "nvme temp1", "CPU k10temp Tctl",
                                  "CPU x86_pkg_temp", "acpitz"}));
    EXPECT_EQ(values, QList<double>({67.6, 149.9, 40.0, 51.125, 55.0, 27.8}));
}

TEST_F(SensorChannelTest, AdministratorWritesRunOnWorkersAndAnswerOnTheMainThread) {
    QSemaphore started, release;
    QMutex lock;
    QStringList seen;
    QThread *main = QThread::currentThread();
    SensorPlugin::setAdminWriter([&](int64_t index, int64_t mode, std::optional<int64_t> rpm) {
        {
            QMutexLocker l(&lock);
            seen << QStringLiteral("%1 %2 %3 %4")
                        .arg(index)
                        .arg(mode)
                        .arg(rpm ? QString::number(*rpm) : QStringLiteral("-"))
                        .arg(QThread::currentThread() == main ? "main" : "worker");
        }
        started.release();
        // Both writes are in progress before either ends.
        release.tryAcquire(1, 5000);
        return AdminResult{index == 0, int(index), QStringLiteral("out %1").arg(index), QStringLiteral("cmd")};
    });
    MethodChannel channel(QStringLiteral("app/sensors"));
    QFuture<QVariant> mode = channel.invokeMethod("setFanModeAdmin", QVariantMap{{"index", 0}, {"mode", 0}});
    QFuture<QVariant> speed = channel.invokeMethod("setFanSpeedAdmin", QVariantMap{{"index", 1}, {"rpm", 2500}});
    ASSERT_TRUE(started.tryAcquire(2, 5000)) << "the two writes did not run at once";
    EXPECT_FALSE(mode.isFinished());
    release.release(2);
    QThread *replied = nullptr;
    mode.then(QtFuture::Launch::Sync, [&](const QVariant &) { replied = QThread::currentThread(); });
    EXPECT_EQ(testawait::await(mode, 5000).toMap(),
              QVariantMap({{"ok", true}, {"exitCode", 0}, {"output", "out 0"}, {"cmd", "cmd"}}));
    EXPECT_EQ(testawait::await(speed, 5000).toMap(),
              QVariantMap({{"ok", false}, {"exitCode", 1}, {"output", "out 1"}, {"cmd", "cmd"}}));
    EXPECT_EQ(replied, main);
    seen.sort();
    EXPECT_EQ(seen, QStringList({"0 0 - worker", "1 1 2500 worker"}));
}

} // namespace

} // namespace sensor_plugin_test
