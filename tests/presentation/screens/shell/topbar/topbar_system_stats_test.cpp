#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "presentation/screens/shell/topbar/topbar_system_stats.h"
#include "presentation/widgets/floating_message.h"
#include "hwmon_key_store.h"
#include "runner/runner_fixtures.h"
#include "sensor_plugin.h"

namespace topbar_system_stats_test {

namespace {

TEST(SystemStatsLook, PillTextsColoursAndSliderSteps) {
    for (const auto &[rpm, text] :
         std::vector<std::pair<int, QString>>{{999, "999"}, {1000, "1.0k"}, {2400, "2.4k"}, {12345, "12.3k"}})
        EXPECT_EQ(SystemStats::fanText(rpm), text) << rpm;

    const QColor red(0xFFEF5350), orange(0xFFFB8C00), amber(0xFFFFA000), green(0xFF43A047), primary(0x123456);
    struct Temp {
        double t;
        QColor color;
    };
    for (const Temp &c :
         std::vector<Temp>{{59.9, green}, {60.0, amber}, {74.9, amber}, {75.0, orange}, {89.9, orange}, {90.0, red}})
        EXPECT_EQ(SystemStats::tempColor(c.t), c.color) << c.t;
    struct Usage {
        double f;
        QColor color;
    };
    for (const Usage &c : std::vector<Usage>{{0.7499, primary}, {0.75, orange}, {0.896, orange}, {0.9, red}, {1.0, red}})
        EXPECT_EQ(SystemStats::usageColor(c.f, primary), c.color) << c.f;

    EXPECT_EQ(SystemStats::sliderDivisions(1200, 6000), 48);
    EXPECT_EQ(SystemStats::sliderDivisions(1000, 1500), 10);
    EXPECT_EQ(SystemStats::sliderDivisions(0, 50000), 100);
}

// The real reader over a machine folder of our own, counting the sensor reads.
class CountingService : public SystemMonitorService {
public:
    using SystemMonitorService::SystemMonitorService;
    QFuture<QList<QVariantMap>> readNativeTemperatures() override {
        ++temperatureReads;
        return SystemMonitorService::readNativeTemperatures();
    }
    QFuture<QList<FanInfo>> readNativeFans() override {
        ++fanReads;
        return SystemMonitorService::readNativeFans();
    }
    int temperatureReads = 0, fanReads = 0;
};

class TopbarStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write("proc/stat", "cpu  1000 0 500 8000 0 0 0 0 0 0\n");
        write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
        QDir(dir.path()).mkpath("sys/class/hwmon");
    }
    void TearDown() override {
        SensorPlugin::uninstall();
        SensorPlugin::setRoots(std::nullopt);
        SMCService::shared().setTransport(nullptr);
    }
    void write(const QString &rel, const QByteArray &bytes) {
        const QString p = dir.path() + "/" + rel;
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The runner's sensor channel over the same tree.
    void addSensors(int fanRpm) {
        write("sys/class/hwmon/hwmon0/name", "coretemp");
        write("sys/class/hwmon/hwmon0/temp1_input", "67600");
        write("sys/class/hwmon/hwmon0/temp1_label", "Package id 0");
        write("sys/class/hwmon/hwmon1/name", "thinkpad");
        write("sys/class/hwmon/hwmon1/fan1_input", QByteArray::number(fanRpm));
        write("sys/class/hwmon/hwmon1/fan1_max", "6000"); // a stopped fan is still listed
        SensorPlugin::setRoots(SysRoots::under(dir.path()));
        SensorPlugin::install();
        SMCService::shared().setTransport(std::make_shared<SoftSmcTransport>(
            std::make_shared<HwmonKeyStore>((dir.path() + "/sys/class/hwmon").toStdString())));
    }
    // Builds the capsule and waits for its probe and first sample.
    TopbarSystemStats *makeCapsule() {
        service = std::make_unique<CountingService>(SysRoots::under(dir.path()));
        auto *capsule = new TopbarSystemStats([this] { ++fullViews; }, &window, service.get());
        QSignalSpy refreshed(capsule, &TopbarSystemStats::refreshed);
        window.resize(600, 200);
        window.show();
        EXPECT_TRUE(refreshed.wait(5000));
        return capsule;
    }
    static QStringList texts(const QList<TopbarSystemStats::Pill> &pills) {
        QStringList out;
        for (const auto &p : pills) out << p.text;
        return out;
    }
    QTemporaryDir dir;
    std::unique_ptr<CountingService> service;
    QWidget window;
    int fullViews = 0;
};

TEST_F(TopbarStatsTest, WithSensorsAllFourPillsShow) {
    addSensors(2400);
    TopbarSystemStats *capsule = makeCapsule();
    EXPECT_TRUE(capsule->hasNativeSensors());
    EXPECT_EQ(capsule->cpuTemp(), 67.6);
    EXPECT_EQ(capsule->fanRpm(), 2400);
    EXPECT_EQ(capsule->memoryFraction(), 0.75);
    // The first CPU sample of an unchanging counter has no load: no CPU pill yet.
    EXPECT_EQ(texts(capsule->pills()), QStringList({"68°", "2.4k", "75%"}));
    EXPECT_EQ(capsule->pills()[0].color, QColor(0xFFFFA000));
    EXPECT_EQ(capsule->pills()[2].color, QColor(0xFFFB8C00));

    write("proc/stat", "cpu  1100 25 550 8800 0 15 10 0 0 0\n");
    QSignalSpy refreshed(capsule, &TopbarSystemStats::refreshed);
    capsule->refresh();
    ASSERT_TRUE(refreshed.wait(5000));
    EXPECT_EQ(capsule->cpuUsage(), 20.0);
    EXPECT_EQ(texts(capsule->pills()), QStringList({"68°", "2.4k", "20%", "75%"}));
    EXPECT_EQ(capsule->toolTip(), "System Monitor — klik untuk detail & fan control");
}

TEST_F(TopbarStatsTest, ATightCapsuleDropsLeadingPillsAndKeepsMemory) {
    addSensors(2400);
    TopbarSystemStats *capsule = makeCapsule();
    ASSERT_EQ(capsule->pills().size(), 3);
    EXPECT_LT(capsule->minimumSizeHint().width(), capsule->sizeHint().width());
    capsule->resize(capsule->sizeHint());
    EXPECT_EQ(texts(capsule->shownPills()), QStringList({"68°", "2.4k", "75%"}));
    capsule->resize(capsule->sizeHint().width() - 1, capsule->height());
    EXPECT_EQ(texts(capsule->shownPills()), QStringList({"2.4k", "75%"}));
    capsule->resize(capsule->minimumSizeHint());
    EXPECT_EQ(texts(capsule->shownPills()), QStringList({"75%"}));
    capsule->resize(1, capsule->height());
    EXPECT_EQ(texts(capsule->shownPills()), QStringList({"75%"}));
}

TEST_F(TopbarStatsTest, WithoutSensorsOnlyLoadAndMemoryAndNoSensorReads) {
    TopbarSystemStats *capsule = makeCapsule();
    EXPECT_FALSE(capsule->hasNativeSensors());
    EXPECT_EQ(texts(capsule->pills()), QStringList({"75%"}));
    EXPECT_EQ(service->temperatureReads, 0);
    EXPECT_EQ(service->fanReads, 0);
}

TEST_F(TopbarStatsTest, AStoppedFanHasNoPill) {
    addSensors(0);
    TopbarSystemStats *capsule = makeCapsule();
    EXPECT_EQ(capsule->fanRpm(), 0);
    EXPECT_EQ(texts(capsule->pills()), QStringList({"68°", "75%"}));
}

TEST_F(TopbarStatsTest, TickerRunsOnlyWhileShownAndInTheForeground) {
    TopbarSystemStats *capsule = makeCapsule();
    EXPECT_TRUE(capsule->tickerRunning());
    window.hide();
    EXPECT_FALSE(capsule->tickerRunning());
    window.show();
    EXPECT_TRUE(capsule->tickerRunning());
    capsule->setApplicationActive(false);
    EXPECT_FALSE(capsule->tickerRunning());
    capsule->setApplicationActive(true);
    EXPECT_TRUE(capsule->tickerRunning());
}

TEST_F(TopbarStatsTest, AnEmptyCapsuleStillOpensThePopup) {
    write("proc/stat", "");
    write("proc/meminfo", "");
    TopbarSystemStats *capsule = makeCapsule();
    EXPECT_TRUE(capsule->pills().isEmpty());
    QTest::mouseClick(capsule, Qt::LeftButton);
    ASSERT_NE(capsule->popup(), nullptr);
    QSignalSpy refreshed(capsule->popup(), &SystemMonitorPopup::refreshed);
    ASSERT_TRUE(refreshed.wait(5000));
    EXPECT_NE(capsule->popup()->findChild<QLabel *>("noFans"), nullptr);
    QTest::mouseClick(capsule->popup()->findChild<QWidget *>("openMonitor"), Qt::LeftButton);
    EXPECT_EQ(fullViews, 1);
}

// Fans and write answers scripted per fan index.
class ScriptedService : public SystemMonitorService {
public:
    QList<FanInfo> fans;
    QList<TemperatureReading> temps;
    QHash<int, bool> direct;            // missing: false
    QHash<int, AdminWriteResult> admin; // missing: not ok, "denied"
    QStringList calls;

    QFuture<bool> hasNativeSensors() override { return async::ready(true); }
    QFuture<QList<QVariantMap>> readNativeTemperatures() override {
        QList<QVariantMap> maps;
        for (const TemperatureReading &t : temps) maps.append({{"name", t.name}, {"value", t.value}});
        return async::ready(maps);
    }
    QFuture<QList<FanInfo>> readNativeFans() override { return async::ready(fans); }
    QPromise<bool> *held = nullptr; // answers the next direct mode write when set

    QFuture<bool> setFanMode(int index, int mode) override {
        calls << QStringLiteral("mode %1 %2").arg(index).arg(mode);
        if (held) return std::exchange(held, nullptr)->future();
        return async::ready(direct.value(index, false));
    }
    QFuture<bool> setFanSpeed(int index, int rpm) override {
        calls << QStringLiteral("speed %1 %2").arg(index).arg(rpm);
        return async::ready(direct.value(index, false));
    }
    QFuture<AdminWriteResult> setFanModeAdmin(int index, int mode) override {
        calls << QStringLiteral("admin-mode %1 %2").arg(index).arg(mode);
        return async::ready(adminFor(index));
    }
    QFuture<AdminWriteResult> setFanSpeedAdmin(int index, int rpm) override {
        calls << QStringLiteral("admin-speed %1 %2").arg(index).arg(rpm);
        return async::ready(adminFor(index));
    }
    AdminWriteResult adminFor(int index) const {
        AdminWriteResult denied;
        denied.exitCode = 126;
        denied.output = QStringLiteral("denied %1").arg(index);
        return admin.value(index, denied);
    }
};

FanInfo fan(int index, int current, std::optional<int> min, std::optional<int> max, std::optional<int> target = {}) {
    FanInfo f;
    f.index = index;
    f.name = QStringLiteral("Fan %1").arg(index + 1);
    f.currentRpm = current;
    f.minRpm = min;
    f.maxRpm = max;
    f.targetRpm = target;
    return f;
}

class MonitorPopupTest : public ::testing::Test {
protected:
    SystemMonitorPopup *open() {
        window.resize(700, 500);
        window.show();
        popup = new SystemMonitorPopup(
            service, [this] { ++fullViews; }, &window, &window);
        popup->show();
        QCoreApplication::processEvents();
        return popup;
    }
    void waitForWalk() {
        QSignalSpy done(popup, &SystemMonitorPopup::writeFinished);
        if (popup->isBusy()) {
            ASSERT_TRUE(done.wait(3000));
        }
        QCoreApplication::processEvents();
    }
    bool presetActive(const char *name) { return popup->findChild<QWidget *>(name)->isEnabled(); }
    ScriptedService service;
    QWidget window;
    SystemMonitorPopup *popup = nullptr;
    int fullViews = 0;
};

TEST_F(MonitorPopupTest, TemperaturesFansAndWhatTheControlsOffer) {
    service.temps = {{"PMU tdie3", 55.5}, {"pACC MTR Temp Sensor1", 61.0}, {"GPU MTR Temp Sensor4", 70.0}};
    service.fans = {fan(0, 2400, 1200, 6000), fan(1, 1800, std::nullopt, 5000)};
    service.fans[1].mode = 1;
    open();
    EXPECT_EQ(popup->cpuTemp(), 61.0);
    EXPECT_EQ(popup->gpuTemp(), 70.0);
    EXPECT_EQ(popup->findChild<QLabel *>("cpuTempValue")->text(), "61.0 °C");
    EXPECT_EQ(popup->findChild<QLabel *>("gpuTempValue")->text(), "70.0 °C");
    EXPECT_EQ(popup->findChildren<QWidget *>("fanRow").size(), 2);
    EXPECT_EQ(popup->findChildren<QLabel *>("manualBadge").size(), 1);
    EXPECT_TRUE(presetActive("presetAuto"));
    EXPECT_EQ(popup->sliderSpeed(), 2400);
    EXPECT_NE(popup->findChild<QSlider *>("fanSlider"), nullptr);
    EXPECT_EQ(popup->findChild<QSlider *>("fanSlider")->maximum(), 48);

    // A first fan without a maximum: presets stay, the slider goes.
    service.fans = {fan(0, 2400, 1200, std::nullopt)};
    popup->refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(popup->findChild<QSlider *>("fanSlider"), nullptr);
    EXPECT_TRUE(presetActive("presetFull"));

    service.fans = {};
    service.temps = {};
    popup->refresh();
    QCoreApplication::processEvents();
    EXPECT_NE(popup->findChild<QLabel *>("noFans"), nullptr);
    EXPECT_EQ(popup->findChild<QLabel *>("cpuTempValue"), nullptr);
    EXPECT_FALSE(presetActive("presetAuto"));
    EXPECT_FALSE(presetActive("presetFull"));
    QTest::mouseClick(popup->findChild<QWidget *>("presetAuto"), Qt::LeftButton);
    EXPECT_TRUE(service.calls.isEmpty());
}

TEST_F(MonitorPopupTest, PresetsTryTheDirectWriteThenTheAdministratorOne) {
    service.fans = {fan(0, 2400, 1200, 6000), fan(1, 1800, 1000, std::nullopt), fan(2, 900, 500, 3000)};
    service.direct = {{0, true}};
    AdminWriteResult ok;
    ok.ok = true;
    ok.exitCode = 0;
    service.admin = {{2, ok}};
    open();
    popup->applyPreset("full");
    waitForWalk();
    // The fan without a maximum is skipped; fan 2 falls back to the administrator write.
    EXPECT_EQ(service.calls, QStringList({"speed 0 6000", "speed 2 3000", "admin-speed 2 3000"}));
    EXPECT_FALSE(popup->isBusy());
    EXPECT_TRUE(FloatingMessage::current(&window).isEmpty());

    service.calls.clear();
    service.direct = {};
    service.admin = {{0, ok}}; // only fan 0 succeeds: partial success is silent
    popup->applyPreset("auto");
    waitForWalk();
    EXPECT_EQ(service.calls,
              QStringList({"mode 0 0", "admin-mode 0 0", "mode 1 0", "admin-mode 1 0", "mode 2 0", "admin-mode 2 0"}));
    EXPECT_TRUE(FloatingMessage::current(&window).isEmpty());

    service.admin = {};
    popup->applyPreset("auto");
    waitForWalk();
    EXPECT_EQ(FloatingMessage::current(&window), "Gagal apply preset: denied 2");
}

TEST_F(MonitorPopupTest, FullBlastWithoutMaximaWritesNothing) {
    service.fans = {fan(0, 2400, 1200, std::nullopt)};
    open();
    popup->applyPreset("full");
    waitForWalk();
    EXPECT_TRUE(service.calls.isEmpty());
    EXPECT_TRUE(FloatingMessage::current(&window).isEmpty());
}

TEST_F(MonitorPopupTest, CustomSpeedGoesToEveryFanAndTheSliderKeepsIt) {
    service.fans = {fan(0, 2400, 1200, 6000, 2500), fan(1, 1800, 1000, 5000)};
    open();
    EXPECT_EQ(popup->sliderSpeed(), 2500); // the target speed before the current one
    popup->dragCustomSpeed(3300);
    EXPECT_EQ(popup->findChild<QLabel *>("sliderBadge")->text(), "3300 RPM");
    popup->applyCustomSpeed(3300);
    waitForWalk();
    EXPECT_EQ(service.calls, QStringList({"speed 0 3300", "admin-speed 0 3300", "speed 1 3300", "admin-speed 1 3300"}));
    EXPECT_EQ(FloatingMessage::current(&window), "Gagal set RPM: denied 1");
    // The fans still report their own target, yet the slider shows the chosen speed.
    popup->refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(popup->sliderSpeed(), 3300);
    EXPECT_EQ(popup->findChild<QLabel *>("sliderBadge")->text(), "3300 RPM");
}

TEST_F(MonitorPopupTest, AWalkFinishesQuietlyAfterThePopupCloses) {
    service.fans = {fan(0, 2400, 1200, 6000), fan(1, 1800, 1000, 5000)};
    QPromise<bool> held;
    held.start();
    service.held = &held; // the first direct write waits
    open();
    popup->applyPreset("auto");
    EXPECT_TRUE(popup->isBusy());
    delete popup;
    held.addResult(false);
    held.finish();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The walk went on to the administrator write and the second fan, and showed nothing.
    EXPECT_EQ(service.calls, QStringList({"mode 0 0", "admin-mode 0 0", "mode 1 0", "admin-mode 1 0"}));
    EXPECT_TRUE(FloatingMessage::current(&window).isEmpty());
}

} // namespace

} // namespace topbar_system_stats_test
