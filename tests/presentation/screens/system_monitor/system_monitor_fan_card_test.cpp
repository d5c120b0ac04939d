// The Fan Control card over the runner's sensor channel in this process: its SMC refuses
// direct writes, so every write asks for consent and goes through the root daemon's loop, run
// here in a thread over the same SMC. Also the placeholders, a fan without a range, the slider's steps and
// a screen closed while a write waits.
#include <QSlider>
#include <gtest/gtest.h>

#include "presentation/screens/system_monitor/system_monitor_rules.h"
#include "system_monitor_fixture.h"

namespace system_monitor_fan_card_test {

namespace {

using namespace sysmonfix;

class FanCard : public Machine {
protected:
    // A screen whose channel answers, after the refresh that reads the channel's fans; paused,
    // so no tick's refresh lands between a write and what the test reads.
    std::unique_ptr<SystemMonitorScreen> openWithFan() {
        installSensors();
        auto s = open();
        press(s.get(), "sysmonPause");
        EXPECT_TRUE(spinUntil([&] { return s->state()._nativeSensors; }));
        refresh(*s);
        EXPECT_EQ(s->state()._fans.size(), 1);
        return s;
    }
    static QWidget *fanCard(SystemMonitorScreen &s) { return card(&s, "sysmonCard_fan"); }
    static QSlider *slider(SystemMonitorScreen &s) { return s.findChild<QSlider *>(QStringLiteral("sysmonFanSlider_0")); }
    // Manual through the consent dialogs, with the daemon answering.
    void switchToManual(SystemMonitorScreen &s) {
        const auto root = daemon();
        press(fanCard(s), "sysmonFanManual");
        press(dialog("sysmonManualDialog"), "dialogConfirm");
        press(dialog("sysmonAdminDialog"), "dialogConfirm");
        EXPECT_TRUE(spinUntil([&] { return s.state()._fans.value(0).mode == 1; }));
        // The refresh the mode write started, before the test goes on.
        EXPECT_TRUE(spinUntil([&] { return s.appliedRefreshes() == s.refreshCount(); }));
    }
};

TEST_F(FanCard, PlaceholdersWithoutFans) {
    {
        auto s = open();
        EXPECT_TRUE(texts(fanCard(*s)).contains(QStringLiteral("Native sensor plugin unavailable. Rebuild the app or enable powermetrics.")));
        s->_togglePowermetrics(); // no elevator answers here: the start fails and the text comes back
    }
    SMCService::shared().setTransport(std::make_shared<SoftSmcTransport>(runnerfix::memoryStore(R"({"FNum": {"type": "ui8 ", "hex": "00"}})")));
    SensorPlugin::install();
    for (const bool arm : {false, true}) {
        SystemMonitorService::setAppleSiliconForTests(arm);
        auto s = open();
        EXPECT_TRUE(spinUntil([&] { return s->state()._nativeSensors; }));
        refresh(*s);
        EXPECT_TRUE(s->state()._fans.isEmpty());
        const QString expected = arm ? QStringLiteral("No fan detected. MacBook Air & some M-series Macs are fanless.")
                                     : QStringLiteral("This Mac has no fan, or the driver does not expose it.");
        EXPECT_TRUE(texts(fanCard(*s)).contains(expected)) << arm;
    }
}

TEST_F(FanCard, AFanWithoutARangeHasChipsButNoBarOrSlider) {
    auto s = open();
    PowermetricsSample sample;
    FanInfo f;
    f.index = 0;
    f.name = QStringLiteral("Fan 1");
    f.currentRpm = 1800;
    f.mode = 1;
    sample.fans = {f};
    s->_applySample(sample);
    QWidget *c = fanCard(*s);
    EXPECT_TRUE(c->findChild<QPushButton *>(QStringLiteral("sysmonFanAuto")));
    EXPECT_TRUE(c->findChild<QPushButton *>(QStringLiteral("sysmonFanManual")));
    EXPECT_FALSE(c->findChild<QWidget *>(QStringLiteral("sysmonFanBar")));
    EXPECT_FALSE(slider(*s));
    EXPECT_TRUE(c->findChild<QWidget *>(QStringLiteral("sysmonManualBadge")));
}

TEST_F(FanCard, ManualAsksFirstThenTheAdminPathSetsItAndTheSliderAppears) {
    auto s = openWithFan();
    QWidget *c = fanCard(*s);
    EXPECT_TRUE(c->findChild<QLabel *>(QStringLiteral("sysmonAutoHint")));
    EXPECT_TRUE(c->findChild<QWidget *>(QStringLiteral("sysmonFanBar")));
    EXPECT_TRUE(texts(c).contains(QStringLiteral("min 1200")) && texts(c).contains(QStringLiteral("max 6000")));
    EXPECT_FALSE(slider(*s)) << "automatic: no slider";

    // Declining the override changes nothing.
    press(c, "sysmonFanManual");
    QWidget *ask = dialog("sysmonManualDialog");
    ASSERT_TRUE(ask);
    EXPECT_TRUE(texts(ask).contains(QStringLiteral("Fan 1 · min 1200 RPM · max 6000 RPM"))) << texts(ask).toStdString();
    press(ask, "dialogCancel");
    QApplication::processEvents();
    EXPECT_EQ(s->state()._fans[0].mode, 0);

    switchToManual(*s);
    QSlider *bar = slider(*s);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->maximum(), 48) << "(6000 - 1200) / 100 steps";
    EXPECT_TRUE(fanCard(*s)->findChild<QWidget *>(QStringLiteral("sysmonManualBadge")));

    // Manual again writes without the override question: straight to the consent.
    press(fanCard(*s), "sysmonFanManual");
    QWidget *consent = dialog("sysmonAdminDialog");
    ASSERT_TRUE(consent);
    EXPECT_FALSE(dialog("sysmonManualDialog", 300));
    press(consent, "dialogCancel");
}

TEST_F(FanCard, ASpeedThroughTheAdminPathShowsItsTargetAndAFailureShowsTheDialog) {
    auto s = openWithFan();
    switchToManual(*s);
    const auto root = daemon();
    QSlider *bar = slider(*s);
    ASSERT_TRUE(bar);
    // A drag to step 20 of 48: 1200 + 4800 × 20 / 48 = 3200.
    bar->setSliderDown(true);
    bar->setValue(20);
    EXPECT_EQ(s->state()._pendingFanTargets.value(0), 3200);
    EXPECT_EQ(s->findChild<QLabel *>(QStringLiteral("sysmonFanSliderValue"))->text(), QStringLiteral("3200 RPM"));
    EXPECT_EQ(s->findChild<QLabel *>(QStringLiteral("sysmonFanSliderBadge"))->text(), QStringLiteral("3200"));
    const int refreshes = s->refreshCount();
    bar->setSliderDown(false);
    press(dialog("sysmonAdminDialog"), "dialogConfirm");
    EXPECT_TRUE(spinUntil([&] { return s->state()._fans[0].targetRpm == 3200; }));
    EXPECT_EQ(s->state()._fans[0].mode, 1);
    EXPECT_EQ(s->refreshCount(), refreshes) << "a speed write starts no refresh";
    auto *target = fanCard(*s)->findChild<QLabel *>(QStringLiteral("sysmonFanTarget"));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->text(), QStringLiteral("Target: 3200 RPM"));
    EXPECT_EQ(smc->read(smcCode("F0Md")).value_or(std::vector<uint8_t>{}), std::vector<uint8_t>{1}) << "the daemon wrote the SMC";
    refresh(*s);
    EXPECT_EQ(s->state()._fans[0].targetRpm, 3200) << "the channel reads the target the daemon wrote";
}

TEST_F(FanCard, AFailedAdminWriteShowsExitCodeOutputCommandAndNotes) {
    auto s = openWithFan();
    const auto refusing = daemon(false);
    press(fanCard(*s), "sysmonFanManual");
    press(dialog("sysmonManualDialog"), "dialogConfirm");
    press(dialog("sysmonAdminDialog"), "dialogConfirm");
    QWidget *failed = dialog("sysmonAdminErrorDialog");
    ASSERT_TRUE(failed);
    const QString shown = texts(failed);
    EXPECT_TRUE(shown.contains(QStringLiteral("Failed to set fan mode"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Exit code: 1")));
    auto *output = failed->findChild<QLabel *>(QStringLiteral("sysmonErrorOutput"));
    auto *command = failed->findChild<QLabel *>(QStringLiteral("sysmonErrorCommand"));
    ASSERT_TRUE(output && command);
    EXPECT_TRUE(output->text().startsWith(QStringLiteral("FAIL"))) << output->text().toStdString();
    EXPECT_EQ(command->text(), QStringLiteral("daemon: FANSET 0 1"));
    EXPECT_TRUE(output->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(shown.contains(QStringLiteral("General notes:\n• Exit 1 = osascript canceled / wrong password")));
    press(failed, "dialogConfirm");
    QApplication::processEvents();
    EXPECT_EQ(s->state()._fans[0].mode, 0) << "the fan keeps its mode";
}

TEST_F(FanCard, DecliningKeepsThePendingPositionAndAutoRemovesItAndRefreshes) {
    auto s = openWithFan();
    switchToManual(*s);
    QSlider *bar = slider(*s);
    ASSERT_TRUE(bar);
    bar->setSliderDown(true);
    bar->setValue(30); // 1200 + 4800 × 30 / 48 = 4200
    bar->setSliderDown(false);
    press(dialog("sysmonAdminDialog"), "dialogCancel");
    EXPECT_TRUE(spinUntil([&] { return !dialog("sysmonAdminDialog", 0); }, 2000));
    s->_applySample({}); // any rebuild
    ASSERT_TRUE(slider(*s));
    EXPECT_EQ(slider(*s)->value(), 30) << "the slider shows the pending position, not the target";
    EXPECT_EQ(s->state()._pendingFanTargets.value(0), 4200);

    const auto root = daemon();
    const int refreshes = s->refreshCount();
    press(fanCard(*s), "sysmonFanAuto");
    press(dialog("sysmonAdminDialog"), "dialogConfirm");
    EXPECT_TRUE(spinUntil([&] { return s->refreshCount() > refreshes; }));
    EXPECT_FALSE(s->state()._pendingFanTargets.contains(0));
}

TEST_F(FanCard, AScreenClosedDuringAWriteShowsAndChangesNothing) {
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 860);
    installSensors();
    auto *s = new SystemMonitorScreen(*service, window.get());
    s->resize(1280, 860);
    window->show();
    EXPECT_TRUE(spinUntil([&] { return s->state()._nativeSensors && s->appliedRefreshes() >= 1; }));
    refresh(*s);
    ASSERT_EQ(s->state()._fans.size(), 1);
    const auto root = daemon();
    s->_applyFanSpeed(s->state()._fans[0], 3000);
    QWidget *consent = dialog("sysmonAdminDialog");
    ASSERT_TRUE(consent);
    delete s;
    press(consent, "dialogConfirm");
    QApplication::processEvents();
    EXPECT_TRUE(smc->writes().empty()) << "no write after the screen closed";
    EXPECT_FALSE(dialog("sysmonAdminErrorDialog", 300));
}

} // namespace

} // namespace system_monitor_fan_card_test
