// With WF_SCREENSHOT_DIR set, the monitor is saved there at 1,280 × 860 in both themes: the
// Intel flavour without native sensors, the arm64 flavour with powermetrics samples, native
// sensors with a manual fan and its slider, and the three dialogs of the fan card.
#include <QDir>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "runner/app/admin_fakes.h"
#include "system_monitor_fixture.h"

namespace system_monitor_shots_test {

namespace {

using namespace sysmonfix;

class SystemMonitorShots : public Machine {
protected:
    void shoot(QWidget *w, const QString &name, bool dark) {
        ASSERT_TRUE(w) << name.toStdString();
        QApplication::processEvents();
        spinUntil([] { return false; }, 200); // the chips' fade and the posted scroll position
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        QDir().mkpath(dir);
        EXPECT_TRUE(w->window()->grab().save(dir + QStringLiteral("/sysmon-%1-%2.png").arg(name, dark ? "dark" : "light")));
    }
};

TEST_F(SystemMonitorShots, LooksAreSavedForAPersonToCompare) {
    if (qEnvironmentVariable("WF_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        {
            auto s = open();
            shoot(s.get(), "intel", dark);
            s->resize(640, 860);
            shoot(s.get(), "intel-narrow", dark);
        }
        {
            adminfakes::FakeElevator elevator;
            SystemMonitorService::setAppleSiliconForTests(true);
            // One sample, then a sampler that keeps running.
            SystemMonitorService::setPowermetricsCommand(
                QStringLiteral("printf '*** Sampled system activity\\nCurrent pressure level: Fair\\nE-Cluster HW active frequency: "
                               "1020 MHz\\nP0-Cluster HW active frequency: 3228 MHz\\nCPU Power: 4210 mW\\nGPU Power: 380 mW\\n"
                               "Combined Power (CPU + GPU + ANE): 4650 mW\\n*** Sampled system activity\\n'; sleep 20"));
            auto s = open();
            press(s.get(), "sysmonEnablePowermetrics");
            spinUntil([&] { return s->state()._combinedPowerMw.has_value(); });
            shoot(s.get(), "arm64-powermetrics", dark);
            SystemMonitorService::stopPowermetrics();
            SystemMonitorService::setAppleSiliconForTests(false);
        }
        {
            writeTemperatures(11);
            smc = runnerfix::memoryStore(kFanKeys); // automatic again
            installSensors();
            auto s = open();
            spinUntil([&] { return s->state()._nativeSensors; });
            refresh(*s);
            press(card(s.get(), "sysmonCard_fan"), "sysmonFanManual");
            shoot(dialog("sysmonManualDialog"), "dialog-manual", dark);
            press(dialog("sysmonManualDialog"), "dialogConfirm");
            shoot(dialog("sysmonAdminDialog"), "dialog-admin", dark);
            {
                const auto root = daemon();
                press(dialog("sysmonAdminDialog"), "dialogConfirm");
                spinUntil([&] { return s->state()._fans.value(0).mode == 1; });
            }
            s->_applyFanSpeed(s->state()._fans[0], 3600);
            {
                const auto root = daemon();
                press(dialog("sysmonAdminDialog"), "dialogConfirm");
                spinUntil([&] { return s->state()._fans.value(0).targetRpm == 3600; });
            }
            // Counters that moved since the last refresh, for the CPU card.
            machine.write("proc/stat", "cpu 400 0 160 3100 0 0 0\n");
            refresh(*s);
            shoot(s.get(), "native-manual-fan", dark);
            {
                const auto refusing = daemon(false);
                s->_setFanMode(s->state()._fans[0], 1);
                press(dialog("sysmonAdminDialog"), "dialogConfirm");
                shoot(dialog("sysmonAdminErrorDialog"), "dialog-admin-error", dark);
                press(dialog("sysmonAdminErrorDialog"), "dialogConfirm");
            }
            SensorPlugin::uninstall();
        }
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace system_monitor_shots_test
