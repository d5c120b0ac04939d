// Powermetrics: the sample cutting and both parsers on texts; the stream through the fake
// elevator with printf lines in place of the sampler; the Linux stand-in on a fixture sys root.
#include <QElapsedTimer>
#include <QProcess>
#include <cmath>
#include <gtest/gtest.h>

#include "powermetrics_fixtures.h"
#include "runner/app/admin_fakes.h"
#include "runner/runner_fixtures.h"
#include "services/system/system_monitor_service.h"

namespace powermetrics_sampling_test {

namespace {

const QString kMark = QString::fromLatin1(PowermetricsText::kMarker);

TEST(PowermetricsCutting, MarkersCloseSamplesAndTheBufferKeepsOnlyTheOpenOne) {
    PowermetricsText::SampleCutter cut;
    EXPECT_TRUE(cut.feedText(QStringLiteral("Machine model: X\nCPU Power: 9 mW\n")).isEmpty());
    EXPECT_TRUE(cut.feedText(kMark + QStringLiteral(" one\n")).isEmpty()) << "one marker closes nothing";
    const QStringList two = cut.feedText(QStringLiteral("a\n") + kMark + QStringLiteral(" two\n") + kMark + QStringLiteral(" three"));
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0], QStringLiteral(" one\na\n")) << "the text before the first marker is dropped";
    EXPECT_EQ(two[1], QStringLiteral(" two\n"));
    EXPECT_EQ(cut.buffer(), kMark + QStringLiteral(" three"));
    // A marker and a character split over pieces still cut once.
    const QByteArray bytes = (QStringLiteral(" °C\n") + kMark).toUtf8();
    QStringList out;
    for (const char b : bytes) out += cut.feed(QByteArray(1, b));
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0], QStringLiteral(" three °C\n"));
    EXPECT_EQ(cut.buffer(), kMark);
}

TEST(PowermetricsParsing, IntelSamples) {
    const auto fan2 = PowermetricsText::parseIntelSample(QStringLiteral("Fan 2 speed: 1800 RPM\n"));
    ASSERT_TRUE(fan2);
    ASSERT_EQ(fan2->fans.size(), 1);
    EXPECT_EQ(fan2->fans[0].index, 2);
    EXPECT_EQ(fan2->fans[0].name, QStringLiteral("Fan 1"));
    EXPECT_EQ(fan2->fans[0].currentRpm, 1800);
    EXPECT_FALSE(fan2->fans[0].minRpm);

    const auto lower = PowermetricsText::parseIntelSample(QStringLiteral("fan speed: 1200.9 rpm\n"));
    ASSERT_TRUE(lower);
    ASSERT_EQ(lower->fans.size(), 1);
    EXPECT_EQ(lower->fans[0].index, 0);
    EXPECT_EQ(lower->fans[0].currentRpm, 1200);

    const auto other = PowermetricsText::parseIntelSample(QStringLiteral("Battery temperature: 31.5 C\n"));
    ASSERT_TRUE(other) << "another sensor alone still makes a sample";
    EXPECT_FALSE(other->temperatures.cpuDie);
    EXPECT_FALSE(other->temperatures.gpuDie);
    EXPECT_TRUE(other->fans.isEmpty());

    const auto dies = PowermetricsText::parseIntelSample(
        QStringLiteral("CPU die temperature: 61.25 C\nGPU die temperature: 1.2.3 C\nFan: 2000 rpm\nFan 1 speed: 2500 RPM\n"));
    ASSERT_TRUE(dies);
    EXPECT_EQ(dies->temperatures.cpuDie, 61.25);
    EXPECT_FALSE(dies->temperatures.gpuDie) << "two points are no number";
    ASSERT_EQ(dies->fans.size(), 1) << "\"Fan:\" is not the sampler's fan line";
    EXPECT_TRUE(dies->clusterFrequencies.isEmpty());
    EXPECT_FALSE(dies->cpuPowerMw);

    EXPECT_FALSE(PowermetricsText::parseIntelSample(QStringLiteral("CPU Power: 5 mW\n")));
}

TEST(PowermetricsParsing, AppleSiliconSamples) {
    EXPECT_FALSE(PowermetricsText::parseAppleSiliconSample(QStringLiteral("Combined Power (CPU + GPU + ANE): 900 mW\n")))
        << "a combined power alone makes no sample";
    const auto p0 = PowermetricsText::parseAppleSiliconSample(QStringLiteral("P0-Cluster HW active frequency: 2100 MHz\n"));
    ASSERT_TRUE(p0);
    ASSERT_EQ(p0->clusterFrequencies.size(), 1);
    EXPECT_EQ(p0->clusterFrequencies[0], qMakePair(QStringLiteral("P0"), 2100));
    EXPECT_FALSE(p0->cpuPowerMw);

    const auto full = PowermetricsText::parseAppleSiliconSample(QStringLiteral(
        "E-Cluster HW active frequency: 1000 MHz\nP1-Cluster HW active frequency: 3000 MHz\n"
        "E-Cluster HW active frequency: 1100 MHz\nCPU Power: 1234.5 mW\nGPU Power: 80 mW\n"
        "Combined Power (CPU + GPU + ANE): 1400 mW\nCurrent pressure level: Nominal\n"));
    ASSERT_TRUE(full);
    const QList<QPair<QString, int>> clusters = {{QStringLiteral("E"), 1100}, {QStringLiteral("P1"), 3000}};
    EXPECT_EQ(full->clusterFrequencies, clusters) << "a repeated cluster keeps its place and takes the later value";
    EXPECT_EQ(full->cpuPowerMw, 1234.5);
    EXPECT_EQ(full->gpuPowerMw, 80);
    EXPECT_EQ(full->combinedPowerMw, 1400);
    EXPECT_EQ(full->pressureLevel, QStringLiteral("Nominal"));
    EXPECT_TRUE(full->fans.isEmpty());
}

// ---- the stream ------------------------------------------------------------------------------

struct StreamRun {
    QStringList errors;
    QList<PowermetricsSample> samples;
    bool started = false;
};

class PowermetricsStream : public ::testing::Test {
protected:
    void TearDown() override {
        SystemMonitorService::stopPowermetrics();
        SystemMonitorService::setPowermetricsCommand({});
    }
    // Starts `line` as the sampler and waits until it has ended (stopped by the service).
    StreamRun run(const QString &line) {
        SystemMonitorService::setPowermetricsCommand(line);
        StreamRun r;
        r.started = SystemMonitorService::startPowermetrics([&r](const QString &e) { r.errors << e; },
                                                             [&r](const PowermetricsSample &s) { r.samples << s; })
                        .result();
        EXPECT_TRUE(pmfix::spinUntil([] { return !SystemMonitorService::powermetricsRunning(); }));
        return r;
    }
};

TEST_F(PowermetricsStream, SamplesAndTheExitsThatEndARun) {
    adminfakes::FakeElevator elevator;
    const bool arm = SystemMonitorService::isAppleSilicon().result();
    // The processor kind picks the parser: one body each that only that parser reads.
    const QString body = arm ? QStringLiteral("CPU Power: 5 mW\\n") : QStringLiteral("Fan 2 speed: 1800 RPM\\n");
    const QString m = kMark;
    const StreamRun three = run(pmfix::printfLine(QStringLiteral("before ") + body + m + body + m + body + m + body, 3));
    EXPECT_TRUE(three.started);
    EXPECT_EQ(three.samples.size(), 2) << "three markers: two samples, the third part stays open";
    ASSERT_EQ(three.errors.size(), 1);
    EXPECT_EQ(three.errors[0], QStringLiteral("powermetrics exit code 1")) << "the shell line ends a failure with 1";

    struct Case {
        const char *what;
        const char *answer; // the fake elevator's own exit code, "" to run the line
        QString line;
        QString error;
    };
    const Case cases[] = {
        {"dismissed prompt", "126", pmfix::printfLine(body), QStringLiteral("Dibatalkan oleh user (auth ditolak).")},
        {"refused prompt", "127", pmfix::printfLine(body), QStringLiteral("Dibatalkan oleh user (auth ditolak).")},
        {"error output", "", pmfix::printfLine({}, 1, QStringLiteral("\\n  \\nno RAPL here \\nsecond\\n")),
         QStringLiteral("powermetrics: no RAPL here")},
        {"no error output", "", pmfix::printfLine({}, 1), QStringLiteral("powermetrics exit code 1")},
    };
    for (const Case &c : cases) {
        adminfakes::FakeElevator answering(c.answer);
        const StreamRun r = run(c.line);
        EXPECT_TRUE(r.started) << c.what;
        EXPECT_EQ(r.errors, QStringList{c.error}) << c.what;
    }
    const StreamRun clean = run(pmfix::printfLine(m + body + m));
    EXPECT_TRUE(clean.errors.isEmpty()) << "an exit with 0 reports nothing";
    EXPECT_EQ(clean.samples.size(), 1);
}

TEST_F(PowermetricsStream, AStopEndsTheRunSilentlyAndASecondStartRunsNothing) {
    adminfakes::FakeElevator elevator;
    SystemMonitorService::setPowermetricsCommand(QStringLiteral("sleep 0.3; exit 4"));
    StreamRun r;
    auto onError = [&r](const QString &e) { r.errors << e; };
    auto onSample = [&r](const PowermetricsSample &s) { r.samples << s; };
    EXPECT_TRUE(SystemMonitorService::startPowermetrics(onError, onSample).result());
    EXPECT_TRUE(SystemMonitorService::startPowermetrics(onError, onSample).result());
    EXPECT_TRUE(pmfix::spinUntil([&] { return !elevator.logged().isEmpty(); }));
    SystemMonitorService::stopPowermetrics();
    EXPECT_FALSE(SystemMonitorService::powermetricsRunning());
    // Past the line's own exit: nothing is reported for the stopped run.
    QElapsedTimer t;
    t.start();
    pmfix::spinUntil([&] { return t.elapsed() > 600; }, 2000);
    EXPECT_TRUE(r.errors.isEmpty());
    EXPECT_EQ(elevator.logged().count(QLatin1Char('\n')), 1) << "one elevator call: " << elevator.logged().toStdString();
}

TEST_F(PowermetricsStream, AMissingElevatorFailsTheStart) {
    AdminElevator::shared().setCommand({QStringLiteral("/nonexistent/pkexec")});
    AdminElevator::shared().setRunsAsRoot(false);
    SystemMonitorService::setPowermetricsCommand(pmfix::printfLine({}));
    QStringList errors;
    EXPECT_FALSE(SystemMonitorService::startPowermetrics([&](const QString &e) { errors << e; }, {}).result());
    EXPECT_EQ(errors, QStringList{QStringLiteral("/nonexistent/pkexec: not found")});
    EXPECT_FALSE(SystemMonitorService::powermetricsRunning());
    AdminElevator::shared().setCommand({});
    AdminElevator::shared().setRunsAsRoot(std::nullopt);
}

// ---- the stand-in ----------------------------------------------------------------------------

QString standIn() { return QString::fromStdString(runnerfix::builtProgram("wrenfold-powermetrics")); }

TEST(PowermetricsStandIn, PowerFlavourReadsRaplCpufreqAndCoolingDevices) {
    testsupport::MachineTree machine;
    pmfix::writeMachine(machine, 2);
    const QString sysRoot = machine.roots().sys;
    QProcess p;
    p.start(standIn(), {"--samplers", "cpu_power,gpu_power,thermal", "-i", "50", "-b", "1", "--sys-root", sysRoot});
    ASSERT_TRUE(p.waitForStarted(5000));
    PowermetricsText::SampleCutter cut;
    QList<PowermetricsSample> samples;
    qint64 package = 1000000, core = 500000, uncore = 100000;
    // Each block is followed by one step of the counters: 50 ms at 10 W, 6 W and 1 W.
    auto step = [&] {
        package += 500000;
        core += 300000;
        uncore += 50000;
        machine.write({{"sys/class/powercap/intel-rapl:0/energy_uj", QByteArray::number(package)},
                       {"sys/class/powercap/intel-rapl:0:0/energy_uj", QByteArray::number(core)},
                       {"sys/class/powercap/intel-rapl:0:1/energy_uj", QByteArray::number(uncore)}});
    };
    step();
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
        for (const QString &part : cut.feed(p.readAllStandardOutput()))
            if (const auto s = PowermetricsText::parseAppleSiliconSample(part)) samples << *s;
        step();
    });
    EXPECT_TRUE(pmfix::spinUntil([&] { return samples.size() >= 4; }));
    p.kill();
    p.waitForFinished(5000);
    ASSERT_GE(samples.size(), 4);
    // A slow test may let two steps fall in one interval, and a step written while the stand-in
    // reads the three counters may land in one of them only: each power comes in whole steps
    // of its own, and some interval saw exactly one step of all three.
    bool oneStep = false;
    for (const PowermetricsSample &s : samples) {
        ASSERT_TRUE(s.cpuPowerMw && s.gpuPowerMw && s.combinedPowerMw);
        const double steps = *s.combinedPowerMw / 10000, cpuSteps = *s.cpuPowerMw / 6000, gpuSteps = *s.gpuPowerMw / 1000;
        EXPECT_EQ(steps, std::floor(steps));
        EXPECT_EQ(cpuSteps, std::floor(cpuSteps));
        EXPECT_EQ(gpuSteps, std::floor(gpuSteps));
        oneStep = oneStep || (steps == 1 && cpuSteps == 1 && gpuSteps == 1);
        EXPECT_EQ(s.pressureLevel, QStringLiteral("Fair")) << "2 of 10 leaves 80 % of the processor";
        const QList<QPair<QString, int>> clusters = {{QStringLiteral("P0"), 2400}};
        EXPECT_EQ(s.clusterFrequencies, clusters);
    }
    EXPECT_TRUE(oneStep);
}

TEST(PowermetricsStandIn, SmcFlavourReadsHwmon) {
    testsupport::MachineTree machine;
    pmfix::writeMachine(machine);
    QProcess p;
    p.start(standIn(), {"--samplers", "smc", "-i", "50", "-b", "1", "--sys-root", machine.roots().sys});
    ASSERT_TRUE(p.waitForStarted(5000));
    PowermetricsText::SampleCutter cut;
    std::optional<PowermetricsSample> sample;
    QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] {
        for (const QString &part : cut.feed(p.readAllStandardOutput()))
            if (!sample) sample = PowermetricsText::parseIntelSample(part);
    });
    EXPECT_TRUE(pmfix::spinUntil([&] { return sample.has_value(); }));
    p.kill();
    p.waitForFinished(5000);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->temperatures.cpuDie, 64.5) << "the hottest input of the CPU chip";
    EXPECT_EQ(sample->temperatures.gpuDie, 48);
    ASSERT_EQ(sample->fans.size(), 1);
    EXPECT_EQ(sample->fans[0].currentRpm, 2150);
    EXPECT_FALSE(sample->cpuPowerMw) << "asked for smc only";
}

TEST(PowermetricsStandIn, MissingSourcesAndAClosedPipeEndIt) {
    testsupport::MachineTree empty;
    empty.write("sys/class/hwmon/.keep", "");
    for (const char *samplers : {"cpu_power,gpu_power,thermal", "smc"}) {
        QProcess p;
        p.start(standIn(), {"--samplers", samplers, "-i", "50", "--sys-root", empty.roots().sys});
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_NE(p.exitCode(), 0) << samplers;
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << samplers;
        EXPECT_FALSE(p.readAllStandardError().trimmed().isEmpty()) << samplers;
    }
    // Its output into a pipe whose reader has gone: it ends at the first write.
    testsupport::MachineTree machine;
    pmfix::writeMachine(machine);
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {"-c", QStringLiteral("'%1' --samplers smc -i 50 --sys-root '%2' | true")
                           .arg(standIn(), machine.roots().sys)});
    EXPECT_TRUE(shell.waitForFinished(5000)) << "the stand-in kept running with no reader";
    EXPECT_EQ(shell.exitCode(), 0);
}

} // namespace

} // namespace powermetrics_sampling_test
