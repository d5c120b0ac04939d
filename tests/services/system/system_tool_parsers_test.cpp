#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "services/system/system_monitor_service.h"
#include "services/system/system_tool_parsers.h"

namespace system_tool_parsers_test {

namespace {

// The macOS tools cannot run here: fake programs of the same names on a search path of their
// own print fixture texts in the tools' formats (or hang). Nothing else is on that path, so
// the host's own top or sysctl is never run.
class FakeTools {
public:
    FakeTools() : m_path(qgetenv("PATH")) {
        EXPECT_TRUE(m_dir.isValid());
        qputenv("PATH", m_dir.path().toLocal8Bit());
    }
    ~FakeTools() { qputenv("PATH", m_path); }
    // A program printing `text` (whatever its arguments).
    void prints(const QString &name, const QByteArray &text, int exitCode = 0) {
        script(name, "/bin/cat <<'WF_END'\n" + text + "\nWF_END\nexit " + QByteArray::number(exitCode) + "\n");
    }
    // A program that writes its process id and then hangs.
    void hangs(const QString &name) { script(name, "echo $$ > '" + pidFile(name).toLocal8Bit() + "'\nexec /bin/sleep 30\n"); }
    void script(const QString &name, const QByteArray &body) {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("#!/bin/sh\n" + body);
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void remove(const QString &name) { QFile::remove(m_dir.filePath(name)); }
    QString pidFile(const QString &name) const { return m_dir.filePath(name + ".pid"); }
    qint64 pidOf(const QString &name) const {
        QFile f(pidFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_path;
};

const QByteArray kTop = "Processes: 512 total, 2 running, 510 sleeping, 2000 threads\n"
                        "Load Avg: 1.52, 1.61, 1.70\nCPU usage: 5.12% user, 3.40% sys, 91.47% idle \n"
                        "SharedLibs: 400M resident, 80M data, 30M linkedit.\n";
const QByteArray kVmStat = "Mach Virtual Memory Statistics: (page size of 16384 bytes)\n"
                           "Pages free:                               1000.\nPages active:                          4000.\n"
                           "Pages inactive:                           2000.\nPages speculative:                         500.\n"
                           "Pages throttled:                             0.\nPages wired down:                         1500.\n"
                           "Pages purgeable:                           100.\n"
                           "Pages occupied by compressor:              300.\n";

class ToolPathTest : public ::testing::Test {
protected:
    ToolPathTest() : service(SysRoots{}, SystemMonitorService::Source::Tools) {}
    FakeTools tools;
    SystemMonitorService service;
};

TEST_F(ToolPathTest, CpuFromTop) {
    tools.prints("top", kTop);
    const auto cpu = async::take(service.getCpuUsage());
    ASSERT_TRUE(cpu);
    EXPECT_EQ(cpu->user, 5.12);
    EXPECT_EQ(cpu->sys, 3.40);
    EXPECT_EQ(cpu->idle, 91.47);

    tools.prints("top", "Processes: 512 total\nLoad Avg: 1.52\n");
    EXPECT_FALSE(async::take(service.getCpuUsage())) << "no CPU line";
    tools.prints("top", kTop, 1);
    EXPECT_FALSE(async::take(service.getCpuUsage())) << "a failing top";
    tools.remove("top");
    EXPECT_FALSE(async::take(service.getCpuUsage())) << "no top at all";
}

TEST_F(ToolPathTest, MemoryFromSysctlVmStatAndMemoryPressure) {
    const qint64 page = 16384;
    tools.prints("vm_stat", kVmStat);
    tools.prints("memory_pressure", "The system has 17179869184 (1048576 pages with a page size of 16384).\n"
                                    "System-wide memory free percentage: 73%\n");
    struct Case {
        const char *label;
        QByteArray memsize;
        std::optional<qint64> total;
    };
    for (const Case &c : std::vector<Case>{{"a total", "17179869184\n", 17179869184}, {"nothing", "", std::nullopt}, {"zero", "0\n", std::nullopt}}) {
        tools.prints("sysctl", c.memsize);
        const auto m = async::take(service.getMemoryStats());
        ASSERT_EQ(m.has_value(), c.total.has_value()) << c.label;
        if (!m) continue;
        EXPECT_EQ(m->totalBytes, *c.total);
        EXPECT_EQ(m->usedBytes, *c.total - 3000 * page);
        EXPECT_EQ(m->appBytes, 4400 * page);
        EXPECT_EQ(m->wiredBytes, 1500 * page);
        EXPECT_EQ(m->compressedBytes, 300 * page);
        EXPECT_EQ(m->pressurePercent, 27.0);
    }

    tools.prints("sysctl", "17179869184\n");
    tools.prints("memory_pressure", "", 1);
    auto m = async::take(service.getMemoryStats());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->pressurePercent, 0.0) << "a failing memory_pressure";
    EXPECT_EQ(m->wiredBytes, 1500 * page);

    service.setToolTimeoutForTests(300);
    tools.hangs("memory_pressure");
    m = async::take(service.getMemoryStats());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->pressurePercent, 0.0) << "a hanging memory_pressure";
    service.setToolTimeoutForTests(0);

    tools.prints("vm_stat", "Pages free: 10.\nPages inactive: 10.\n", 1);
    EXPECT_FALSE(async::take(service.getMemoryStats())) << "a failing vm_stat";
}

TEST(ToolParsers, VmStatPagesAndClamps) {
    // No page-size line: 4096-byte pages; a missing label counts as 0 pages.
    MemoryStats m = SystemTools::memoryFromVmStat(1 << 30, "Pages free: 10.\nPages ACTIVE: 20.\n", std::nullopt);
    EXPECT_EQ(m.usedBytes, (1 << 30) - 10 * 4096);
    EXPECT_EQ(m.appBytes, 20 * 4096) << "labels match ignoring case";
    EXPECT_EQ(m.wiredBytes, 0);
    // Free plus inactive above the total, purgeable above active plus speculative.
    m = SystemTools::memoryFromVmStat(4096 * 10, "Pages free: 8.\nPages inactive: 8.\nPages active: 1.\nPages purgeable: 5.\n",
                                      std::nullopt);
    EXPECT_EQ(m.usedBytes, 0);
    EXPECT_EQ(m.appBytes, 0);
}

TEST_F(ToolPathTest, BatteryFromPmsetAndIoreg) {
    tools.prints("pmset", "Now drawing from 'Battery Power'\n -InternalBattery-0 (id=4653155)\t85%; discharging; 4:12 "
                          "remaining present: true\n");
    tools.prints("ioreg", "+-o AppleSmartBattery  <class AppleSmartBattery>\n    {\n      \"CycleCount\" = 123\n"
                          "      \"DesignCycleCount9C\" = 1000\n    }\n");
    auto b = async::take(service.getBattery());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->percent, 85);
    EXPECT_FALSE(b->isCharging);
    EXPECT_FALSE(b->onAcPower);
    EXPECT_EQ(b->timeRemaining, "4:12");
    EXPECT_EQ(b->cycleCount, 123);

    tools.prints("ioreg", "", 1);
    b = async::take(service.getBattery());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->cycleCount, std::nullopt) << "a failing ioreg";

    tools.prints("pmset", "Now drawing from 'AC Power'\n");
    EXPECT_FALSE(async::take(service.getBattery())) << "no InternalBattery";
}

TEST(ToolParsers, ChargingStates) {
    struct Case {
        const char *state;
        bool charging;
    };
    for (const Case &c : std::vector<Case>{{"charging", true},
                                           {"finishing charge", true},
                                           {"not charging", false},
                                           {"discharging", false},
                                           {"charged", false},
                                           {"AC attached", false}}) {
        const QString text = QStringLiteral("Now drawing from 'AC Power'\n -InternalBattery-0 (id=1)\t99%; %1; 0:10 remaining "
                                            "present: true\n")
                                 .arg(QLatin1String(c.state));
        EXPECT_EQ(SystemTools::isChargingState(text), c.charging) << c.state;
        ASSERT_TRUE(SystemTools::batteryFromPmset(text));
        EXPECT_TRUE(SystemTools::batteryFromPmset(text)->onAcPower);
    }
}

TEST_F(ToolPathTest, ThermalLevelFromTheSchedulerLimit) {
    struct Case {
        QByteArray text;
        int exitCode;
        ThermalPressure expected;
    };
    const std::vector<Case> cases = {
        {"CPU_Scheduler_Limit \t= 100\nCPU_Available_CPUs = 8\n", 0, ThermalPressure::nominal},
        {"Note: No thermal warning level has been recorded\n", 0, ThermalPressure::nominal},
        {"CPU_Scheduler_Limit = 99\n", 0, ThermalPressure::light},
        {"CPU_Scheduler_Limit = 75\n", 0, ThermalPressure::light},
        {"CPU_Scheduler_Limit = 74\n", 0, ThermalPressure::moderate},
        {"CPU_Scheduler_Limit = 50\n", 0, ThermalPressure::moderate},
        {"CPU_Scheduler_Limit = 49\n", 0, ThermalPressure::heavy},
        {"CPU_Scheduler_Limit = 100\n", 1, ThermalPressure::unknown},
    };
    for (const Case &c : cases) {
        tools.prints("pmset", c.text, c.exitCode);
        EXPECT_EQ(async::take(service.getThermalPressure()), c.expected) << c.text.toStdString();
    }
}

TEST_F(ToolPathTest, AHangingPmsetEndsAfterTheTimeOutAndIsStopped) {
    service.setToolTimeoutForTests(300);
    tools.hangs("pmset");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(async::take(service.getThermalPressure()), ThermalPressure::unknown);
    EXPECT_LT(clock.elapsed(), 5000);
    const qint64 pid = tools.pidOf("pmset");
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid_t(pid), 0), 0) << "the hung pmset is still running";

    const ProcessResult r = async::take(SystemMonitorService::_run("pmset", {"-g", "therm"}, 300));
    EXPECT_EQ(r.exitCode, 124);
    EXPECT_EQ(r.stdOut, "");
    EXPECT_EQ(r.stdErr, "timeout");
}

TEST_F(ToolPathTest, RunPassesArgumentsAndFailsForAMissingProgram) {
    tools.script("echoargs", "for a in \"$@\"; do printf '<%s>' \"$a\"; done\necho >&2 err\nexit 3\n");
    const ProcessResult r = async::take(SystemMonitorService::_run("echoargs", {"a b", "$HOME", "'"}, 3000));
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.stdOut, "<a b><$HOME><'>");
    EXPECT_EQ(r.stdErr.trimmed(), "err");
    EXPECT_THROW(async::take(SystemMonitorService::_run("no-such-tool", {}, 3000)), QException);
}

TEST_F(ToolPathTest, HardwareFromSysctl) {
    struct Case {
        QByteArray text;
        int exitCode;
        QMap<QString, QString> expected;
    };
    const std::vector<Case> cases = {
        {"MacBookPro18,3\n10\nApple M1 Pro\n", 0, {{"model", "MacBookPro18,3"}, {"ncpu", "10"}, {"brand", "Apple M1 Pro"}}},
        {"Macmini9,1\n8\n", 0, {{"model", "Macmini9,1"}, {"ncpu", "8"}}},
        {"Macmini9,1\n", 1, {}},
    };
    for (const Case &c : cases) {
        tools.prints("sysctl", c.text, c.exitCode);
        EXPECT_EQ(async::take(service.getHardwareInfo()), c.expected) << c.text.toStdString();
    }
}

} // namespace

} // namespace system_tool_parsers_test
