#include "services/notifications/desktop_notifier.h"

#include <gtest/gtest.h>

#include "services/notifications/private_session_bus.h"

namespace desktop_notifier_test {

TEST(DesktopNotifierTest, NotifyReachesTheServiceWithItsIdentifier) {
    testbus::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon did not start";
    testbus::NotificationService service;
    ASSERT_TRUE(bus.serveNotifications(service));
    DesktopNotifier notifier(bus.connect());
    notifier.notify("lterm_123", "Command finished", "make · api · A · 25s");
    ASSERT_TRUE(testbus::spinUntil([&] { return !service.received.isEmpty(); }));
    const testbus::Notification &n = service.received.first();
    EXPECT_EQ(n.summary, "Command finished");
    EXPECT_EQ(n.body, "make · api · A · 25s");
    EXPECT_EQ(n.hints.value(DesktopNotifier::kIdHint).toString(), "lterm_123");
    EXPECT_FALSE(n.appName.isEmpty());
}

TEST(DesktopNotifierTest, NoServiceOrNoBusIsIgnored) {
    testbus::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok());
    DesktopNotifier(bus.connect()).notify("lterm_1", "t", "b");
    DesktopNotifier(QDBusConnection(QStringLiteral("no-such-connection"))).notify("lterm_2", "t", "b");
    // Nothing waits and nothing fails; the bus keeps working.
    testbus::NotificationService late;
    ASSERT_TRUE(bus.serveNotifications(late));
    DesktopNotifier(bus.connect()).notify("lterm_3", "t", "b");
    ASSERT_TRUE(testbus::spinUntil([&] { return !late.received.isEmpty(); }));
    EXPECT_EQ(late.received.size(), 1);
}

} // namespace desktop_notifier_test
