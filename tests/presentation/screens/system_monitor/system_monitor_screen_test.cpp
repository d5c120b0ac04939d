// The monitor screen offscreen over a fixture machine: the narrow layout and the grid, the
// timer's three conditions and the interval menu, the native temperatures, a refresh written
// in place and a new shape rebuilt, a powermetrics sample's level, and powermetrics started,
// cancelled and ended by closing the screen.
// With WF_SCREENSHOT set to a folder, the screen is saved there in both themes and flavours.
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <csignal>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "presentation/screens/system_monitor/system_monitor_card_grid.h"
#include "runner/app/admin_fakes.h"
#include "system_monitor_fixture.h"

namespace system_monitor_screen_test {

namespace {

using namespace sysmonfix;

class SystemMonitorScreenTest : public Machine {};

TEST_F(SystemMonitorScreenTest, NarrowWindowHidesTheSubtitleAndTheGridTakesItsColumns) {
    for (const int width : {699, 700}) {
        auto s = open(width);
        QApplication::processEvents();
        auto *subtitle = s->findChild<QLabel *>(QStringLiteral("sysmonSubtitle"));
        ASSERT_TRUE(subtitle);
        EXPECT_EQ(subtitle->isVisible(), width >= 700) << width;
        EXPECT_EQ(s->isNarrow(), width < 700);
    }
    auto s = open();
    auto *grid = s->findChild<SystemMonitorCardGrid *>(QStringLiteral("sysmonGrid"));
    ASSERT_TRUE(grid);
    const QStringList order = [&] {
        QStringList names;
        for (QWidget *c : grid->cards()) names << c->objectName();
        return names;
    }();
    EXPECT_EQ(order, QStringList({"sysmonCard_temperature", "sysmonCard_fan", "sysmonCard_thermal", "sysmonCard_cpu",
                                  "sysmonCard_memory", "sysmonCard_battery"}));
    // The grid alone, at the widths that change its columns.
    SystemMonitorCardGrid alone;
    for (int i = 0; i < 4; ++i) alone.addCard(new QWidget);
    alone.show();
    for (const auto &[width, columns] : {std::pair{479, 1}, {480, 2}, {900, 3}, {1000, 3}}) {
        alone.resize(width, 800);
        EXPECT_EQ(alone.columns(), columns) << width;
        const int expected = (width - (columns - 1) * 12) / columns;
        EXPECT_EQ(alone.cards()[0]->width(), expected) << width;
        if (columns > 1) {
            EXPECT_EQ(alone.cards()[1]->x(), alone.cards()[0]->width() + 12) << width;
        }
        EXPECT_EQ(alone.cards()[3]->y() > 0, columns < 4) << "a second row below the first";
    }
}

TEST_F(SystemMonitorScreenTest, TimerFollowsTheIntervalPauseApplicationStateAndVisibility) {
    auto s = open();
    // The offscreen platform has no window manager to make the application active.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(s->tickerPeriod(), 3000);
    auto *menu = s->findChild<QMenu *>(QStringLiteral("sysmonIntervalMenu"));
    ASSERT_TRUE(menu);
    for (QAction *a : menu->actions()) EXPECT_FALSE(a->isChecked()) << "3 s is none of the entries";
    QStringList entries;
    for (QAction *a : menu->actions()) entries << a->text();
    EXPECT_EQ(entries, QStringList({"Refresh every 1s", "Refresh every 2s", "Refresh every 5s", "Refresh every 10s"}));
    menu->findChild<QAction *>(QStringLiteral("sysmonEvery10"))->trigger();
    EXPECT_TRUE(spinUntil([&] { return s->tickerPeriod() == 10000; }));
    menu = s->findChild<QMenu *>(QStringLiteral("sysmonIntervalMenu"));
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->findChild<QAction *>(QStringLiteral("sysmonEvery10"))->isChecked());
    EXPECT_EQ(s->findChild<QPushButton *>(QStringLiteral("sysmonIntervalButton"))->text(), QStringLiteral("10s"));

    press(s.get(), "sysmonPause");
    EXPECT_EQ(s->tickerPeriod(), 0);
    QApplication::processEvents();
    EXPECT_EQ(s->findChild<QPushButton *>(QStringLiteral("sysmonPause"))->toolTip(), QStringLiteral("Resume"));
    const int before = s->refreshCount();
    press(s.get(), "sysmonRefresh");
    EXPECT_EQ(s->refreshCount(), before + 1) << "refresh works while paused";
    press(s.get(), "sysmonPause");
    EXPECT_EQ(s->tickerPeriod(), 10000);

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(s->tickerPeriod(), 0);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(s->tickerPeriod(), 10000);
    s->hide();
    EXPECT_EQ(s->tickerPeriod(), 0) << "a hidden tab";
    s->show();
    EXPECT_EQ(s->tickerPeriod(), 10000);

    // A tick refreshes; 1 s keeps the wait short.
    QApplication::processEvents();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    s->_setInterval(1000);
    const int ticks = s->refreshCount();
    EXPECT_TRUE(spinUntil([&] { return s->refreshCount() > ticks; }, 5000));
}

TEST_F(SystemMonitorScreenTest, NativeTemperaturesShowTheHottestEightAndTheRestCounted) {
    writeTemperatures(12);
    installSensors();
    auto s = open();
    EXPECT_TRUE(spinUntil([&] { return s->state()._nativeSensors; }));
    refresh(*s);
    ASSERT_EQ(s->state()._nativeTemps.size(), 12);
    EXPECT_EQ(s->state()._cpuMaxTemp, 52);
    QWidget *temps = card(s.get(), "sysmonCard_temperature");
    ASSERT_TRUE(temps);
    EXPECT_EQ(temps->findChildren<QLabel *>(QStringLiteral("sysmonSensorName")).size(), 8);
    auto *more = temps->findChild<QLabel *>(QStringLiteral("sysmonMoreSensors"));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), QStringLiteral("+4 more sensors"));
    EXPECT_TRUE(texts(temps).contains(QStringLiteral("52.0 °C")));
    EXPECT_TRUE(s->findChild<QWidget *>(QStringLiteral("sysmonNativeBanner")));
    EXPECT_FALSE(s->findChild<QWidget *>(QStringLiteral("sysmonPowermetricsBanner")));
    // The channel's fans replace the hwmon ones.
    ASSERT_EQ(s->state()._fans.size(), 1);
    EXPECT_EQ(s->state()._fans[0].maxRpm, 6000);
}

TEST_F(SystemMonitorScreenTest, CardsShowTheMachineAndASampleLevelLastsUntilTheNextRefresh) {
    auto s = open();
    const QString cpu = texts(card(s.get(), "sysmonCard_cpu"));
    EXPECT_TRUE(cpu.contains(QStringLiteral("15.0%"))) << cpu.toStdString();
    const QString memory = texts(card(s.get(), "sysmonCard_memory"));
    EXPECT_TRUE(memory.contains(QStringLiteral("12.0 GB / 16.0 GB"))) << memory.toStdString();
    EXPECT_TRUE(memory.contains(QStringLiteral("6.00 GB")));
    const QString battery = texts(card(s.get(), "sysmonCard_battery"));
    EXPECT_TRUE(battery.contains(QStringLiteral("64%")) && battery.contains(QStringLiteral("212")) &&
                battery.contains(QStringLiteral("Battery")));
    EXPECT_TRUE(texts(card(s.get(), "sysmonCard_hardware")).contains(QStringLiteral("Wrenfold Test Machine")));
    EXPECT_TRUE(texts(card(s.get(), "sysmonCard_temperature")).contains(QStringLiteral("Enable powermetrics to view temperature")));
    EXPECT_TRUE(texts(card(s.get(), "sysmonCard_fan")).contains(QStringLiteral("Native sensor plugin unavailable. Rebuild the app or enable powermetrics.")));
    EXPECT_TRUE(texts(card(s.get(), "sysmonCard_thermal")).contains(QStringLiteral("Nominal")));

    PowermetricsSample sample;
    sample.pressureLevel = QStringLiteral("SeRiOuS");
    s->_applySample(sample);
    EXPECT_TRUE(texts(card(s.get(), "sysmonCard_thermal")).contains(QStringLiteral("Berat")));
    EXPECT_TRUE(texts(card(s.get(), "sysmonCard_thermal")).contains(QStringLiteral("System is reducing CPU performance to lower heat.")));
    refresh(*s);
    EXPECT_TRUE(texts(card(s.get(), "sysmonCard_thermal")).contains(QStringLiteral("Nominal")));

    machine.remove("sys/class/power_supply/BAT0");
    machine.remove("proc/meminfo");
    refresh(*s);
    EXPECT_FALSE(card(s.get(), "sysmonCard_battery")) << "no battery: no card";
    EXPECT_TRUE(texts(card(s.get(), "sysmonCard_memory")).contains(QStringLiteral("Cannot read memory")));
}

TEST_F(SystemMonitorScreenTest, ARefreshWritesTheCardsInPlaceAndANewShapeRebuilds) {
    auto s = open();
    const QPointer<QWidget> cpu = card(s.get(), "sysmonCard_cpu");
    const QPointer<QWidget> battery = card(s.get(), "sysmonCard_battery");
    ASSERT_TRUE(cpu && battery);
    machine.write({{"proc/stat", "cpu 300 0 250 1950 0 0 0\n"}, {"sys/class/power_supply/BAT0/capacity", "71\n"}});
    refresh(*s);
    EXPECT_EQ(card(s.get(), "sysmonCard_cpu"), cpu.data()) << "same shape: the card is kept";
    const QString cpuText = texts(cpu);
    for (const char *shown : {"50.0%", "20.0%", "30.0%"}) EXPECT_TRUE(cpuText.contains(QLatin1String(shown))) << cpuText.toStdString();
    auto *used = cpu->findChild<QProgressBar *>(QStringLiteral("sysmonBar"));
    ASSERT_TRUE(used);
    EXPECT_EQ(used->value(), 500);
    EXPECT_TRUE(texts(battery).contains(QStringLiteral("71%"))) << texts(battery).toStdString();

    // A level that recolours the thermal card, then a card going, each rebuild the page.
    PowermetricsSample sample;
    sample.pressureLevel = QStringLiteral("serious");
    s->_applySample(sample);
    EXPECT_NE(card(s.get(), "sysmonCard_cpu"), cpu.data());
    machine.remove("sys/class/power_supply/BAT0");
    refresh(*s);
    EXPECT_FALSE(card(s.get(), "sysmonCard_battery"));
    EXPECT_TRUE(texts(card(s.get(), "sysmonCard_thermal")).contains(QStringLiteral("Nominal")));
}

TEST_F(SystemMonitorScreenTest, ACancelledPromptShowsTheErrorAndBringsTheStartBannerBack) {
    adminfakes::FakeElevator cancelling("126");
    SystemMonitorService::setPowermetricsCommand(pmfix::printfLine({}));
    auto s = open();
    press(s.get(), "sysmonEnablePowermetrics");
    EXPECT_TRUE(spinUntil([&] { return s->state()._error.has_value(); }));
    QApplication::processEvents();
    auto *text = s->findChild<QLabel *>(QStringLiteral("sysmonErrorText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Dibatalkan oleh user (auth ditolak)."));
    EXPECT_TRUE(s->findChild<QWidget *>(QStringLiteral("sysmonPowermetricsBanner")));
    press(s.get(), "sysmonErrorClose");
    QApplication::processEvents();
    EXPECT_FALSE(s->findChild<QWidget *>(QStringLiteral("sysmonErrorBanner")));
}

bool ended(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && line.mid(close + 2, 1) == "Z";
}

TEST_F(SystemMonitorScreenTest, ClosingWhileTheStandInRunsEndsIt) {
    adminfakes::FakeElevator elevator;
    pmfix::writeMachine(machine);
    SystemMonitorService::setAppleSiliconForTests(true);
    const QString pidFile = sockets.filePath(QStringLiteral("pid"));
    const QString standIn = QString::fromStdString(runnerfix::builtProgram("wrenfold-powermetrics"));
    SystemMonitorService::setPowermetricsCommand(
        QStringLiteral("'%1' --samplers cpu_power,gpu_power,thermal -i 50 -b 1 --sys-root '%2' & echo $! > '%3'; wait")
            .arg(standIn, machine.roots().sys, pidFile));
    auto s = open();
    press(s.get(), "sysmonEnablePowermetrics");
    EXPECT_TRUE(spinUntil([&] { return s->state()._combinedPowerMw.has_value(); }));
    EXPECT_TRUE(card(s.get(), "sysmonCard_power")) << "Apple silicon while powermetrics runs";
    EXPECT_FALSE(s->findChild<QWidget *>(QStringLiteral("sysmonPowermetricsBanner")));
    EXPECT_EQ(s->state()._clusterFreq.size(), 1);
    const pid_t pid = pid_t(adminfakes::readAll(pidFile).trimmed().toInt());
    ASSERT_GT(pid, 0);
    s.reset();
    EXPECT_FALSE(SystemMonitorService::powermetricsRunning());
    EXPECT_TRUE(spinUntil([&] { return ended(pid); }, 5000)) << "the stand-in outlived its reader";
    auto again = open();
    QApplication::processEvents();
    EXPECT_FALSE(again->findChild<QWidget *>(QStringLiteral("sysmonErrorBanner")));
    EXPECT_TRUE(again->findChild<QWidget *>(QStringLiteral("sysmonPowermetricsBanner")));
}

} // namespace

} // namespace system_monitor_screen_test
