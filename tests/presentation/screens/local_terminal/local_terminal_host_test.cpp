// The job watch and the monitor in a small host, wired as the local terminal screen wires
// them: the toast as a floating message, the tab's dot from a rebuild, desktop notifications
// over a private session bus, the monitor header in the window.
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/local_terminal/job_watch.h"
#include "domain/services/local_terminal/local_monitor.h"
#include "domain/services/local_terminal/tab.h"
#include "presentation/widgets/terminal/local_monitor_header.h"
#include "presentation/widgets/floating_message.h"
#include "services/notifications/desktop_notifier.h"
#include "services/notifications/private_session_bus.h"
#include "support/test_env.h"

namespace local_terminal_host_test {

using namespace lterm;

class LocalTerminalHostTest : public testenv::PreferencesTest {};

TEST_F(LocalTerminalHostTest, ALongJobInARealShellIsNamedAndAnnounced) {
    struct Case {
        bool service;
    } cases[] = {{true}, {false}};
    for (const Case &c : cases) {
        testbus::PrivateSessionBus bus;
        ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
        testbus::NotificationService service;
        if (c.service) {
            ASSERT_TRUE(bus.serveNotifications(service));
        }
        QWidget host;
        host.resize(640, 400);
        auto *dot = new QLabel(&host);
        host.show();
        LocalShellContext shell = LocalShellContext::system();
        shell.environment.insert("HOME", QDir::tempPath());
        shell.environment.insert("SHELL", "/bin/sh");
        Tab tab("sh", std::nullopt, shell);
        Tab *selected = nullptr; // the job's tab is not the selected one: its dot shows
        DesktopNotifier notifier(bus.connect());

        JobWatch::Hooks hooks;
        hooks.tabs = [&] { return QList<Tab *>{&tab}; };
        hooks.selectedTab = [&] { return selected; };
        hooks.toast = [&](const QString &text) { FloatingMessage::show(&host, text, 2000); };
        hooks.rebuild = [&] { dot->setText(tab.jobDone ? QStringLiteral("●") : QString()); };
        hooks.notify = [&](const QString &id, const QString &title, const QString &body) { notifier.notify(id, title, body); };
        JobWatch watch(hooks);
        watch.setPeriodMs(100);
        watch.setLongJobMs(1000);
        watch.start();

        tab.pane("t0")->writeLine("sleep 2");
        ASSERT_TRUE(testbus::spinUntil([&] { return tab.name == "sleep"; }, 5000)) << "the job names the tab";
        ASSERT_TRUE(testbus::spinUntil([&] { return !FloatingMessage::current(&host).isEmpty(); }, 8000));
        EXPECT_TRUE(FloatingMessage::current(&host).startsWith("✅ Command finished — sleep · sleep · A · "))
            << FloatingMessage::current(&host).toStdString();
        EXPECT_EQ(dot->text(), "●");
        if (c.service) {
            ASSERT_TRUE(testbus::spinUntil([&] { return !service.received.isEmpty(); }));
            EXPECT_EQ(service.received.size(), 1);
            EXPECT_EQ(service.received[0].summary, "Command finished");
            EXPECT_TRUE(service.received[0].body.startsWith("sleep · sleep · A · "));
            EXPECT_TRUE(service.received[0].hints.value(DesktopNotifier::kIdHint).toString().startsWith("lterm_"));
        }
        watch.stop();
        tab.dispose();
    }
}

TEST_F(LocalTerminalHostTest, MonitorHeaderLightAndDark) {
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        LocalMonitor monitor([] { return async::ready(QStringLiteral("CPU=12\nRAM=63\nDISK=41\nLOAD=2.15\n")); });
        monitor.setPeriodMs(60000);
        QWidget host;
        host.setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(AppTheme::colors().surface)));
        auto *layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *header = new LocalMonitorHeader(&monitor, AppTheme::colors());
        layout->addWidget(header);
        layout->addStretch(1);
        host.resize(560, 80);
        host.show();
        EXPECT_EQ(header->shownValues(), (QStringList{"—", "—", "—", "—"}));
        monitor.toggle();
        QCoreApplication::processEvents();
        EXPECT_EQ(header->shownValues(), (QStringList{"12%", "63%", "41%", "2.15"}));
        host.resize(260, 80);
        QCoreApplication::processEvents();
        // Too narrow for the chips: the scroll bar appears below them, not over them.
        const auto *scroll = header->findChild<QScrollArea *>();
        ASSERT_TRUE(scroll && scroll->horizontalScrollBar()->isVisible());
        EXPECT_GE(scroll->viewport()->height(), scroll->widget()->sizeHint().height());

        header->findChild<QPushButton *>("localMonitorClose")->click();
        EXPECT_FALSE(monitor.isShown());
        EXPECT_FALSE(monitor.isTimerActive());
        EXPECT_EQ(header->shownValues(), (QStringList{"—", "—", "—", "—"}));
    }
    AppTheme::apply(false);
}

} // namespace local_terminal_host_test
