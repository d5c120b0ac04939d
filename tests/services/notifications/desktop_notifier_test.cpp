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

#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "services/notifications/messenger_notifier.h"
#include "support/await.h"

namespace desktop_notifier_click_test {

// Each test starts with no capabilities remembered and the tray fallback recorded.
class ClickableNotifierTest : public ::testing::Test {
protected:
    struct Fallen {
        QString title, body;
        std::function<void()> clicked;
    };
    void SetUp() override {
        testawait::await(initMessengerNotifier(QStringLiteral("Wrenfold")));
        DesktopNotifier::setFallbackForTesting([this](const QString &t, const QString &b, std::function<void()> c) { fallen.append({t, b, c}); });
    }
    void TearDown() override {
        DesktopNotifier::setFallbackForTesting({});
        DesktopNotifier::forgetCapabilities();
    }
    QList<Fallen> fallen;
};

TEST_F(ClickableNotifierTest, TheDefaultActionComesBackAsTheClick) {
    testbus::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok());
    testbus::NotificationService service;
    ASSERT_TRUE(bus.serveNotifications(service));
    DesktopNotifier notifier(bus.connect());
    int clicks = 0, otherClicks = 0;
    notifier.notifyClickable("msghub_telegram", "✈️ Alice", "hi", [&] { ++clicks; });
    notifier.notifyClickable("msghub_discord", "🎮 Bob", "yo", [&] { ++otherClicks; });
    ASSERT_TRUE(testbus::spinUntil([&] { return service.received.size() == 2; }));
    const testbus::Notification &n = service.received.first();
    EXPECT_EQ(n.appName, "Wrenfold");
    EXPECT_EQ(n.actions.value(0), "default");
    EXPECT_EQ(n.body, "hi"); // a server that names no capabilities gets the text as it is
    // Let the Notify answers arrive before the signal is sent.
    testbus::spinUntil([] { return false; }, 100);
    ASSERT_TRUE(service.invoke(2, "other")); // not the default action
    ASSERT_TRUE(service.invoke(1));
    ASSERT_TRUE(testbus::spinUntil([&] { return clicks == 1; }));
    testbus::spinUntil([] { return false; }, 100);
    EXPECT_EQ(otherClicks, 0);
    ASSERT_TRUE(service.invoke(1)); // a click is heard once
    testbus::spinUntil([] { return false; }, 100);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(fallen.isEmpty());
}

TEST_F(ClickableNotifierTest, TheBodyIsEscapedOnlyForAServerThatReadsMarkup) {
    const struct {
        QStringList capabilities;
        const char *body;
    } cases[] = {
        {{"body", "body-markup", "actions"}, "&lt;img src=x&gt; &amp; &lt;a href=y&gt;z&lt;/a&gt;"},
        {{"body", "actions"}, "<img src=x> & <a href=y>z</a>"},
    };
    for (const auto &c : cases) {
        DesktopNotifier::forgetCapabilities();
        testbus::PrivateSessionBus bus;
        ASSERT_TRUE(bus.ok());
        testbus::NotificationService service;
        service.capabilities = c.capabilities;
        ASSERT_TRUE(bus.serveNotifications(service));
        DesktopNotifier(bus.connect()).notifyClickable("x", "t", "<img src=x> & <a href=y>z</a>", {});
        ASSERT_TRUE(testbus::spinUntil([&] { return !service.received.isEmpty(); }));
        EXPECT_EQ(service.received.first().body, c.body) << c.capabilities.join(",").toStdString();
    }
}

TEST_F(ClickableNotifierTest, WithoutANotificationServiceTheTrayShowsItAndKeepsTheClick) {
    testbus::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok());
    int clicks = 0;
    DesktopNotifier(bus.connect()).notifyClickable("x", "💬 Carol", "hey", [&] { ++clicks; });
    DesktopNotifier(QDBusConnection(QStringLiteral("no-such-connection"))).notifyClickable("y", "t2", "b2", {});
    ASSERT_TRUE(testbus::spinUntil([&] { return fallen.size() == 2; }));
    // No bus falls back at once, no service after the bus's answer: find Carol's by title.
    const auto carol = std::find_if(fallen.begin(), fallen.end(), [](const Fallen &f) { return f.title == "💬 Carol"; });
    ASSERT_NE(carol, fallen.end());
    EXPECT_EQ(carol->body, "hey");
    ASSERT_TRUE(carol->clicked);
    carol->clicked();
    EXPECT_EQ(clicks, 1);
}

// dunst, a real notification server, on the private bus; it needs a display, so Xvfb.
class DunstServer {
public:
    explicit DunstServer(testbus::PrivateSessionBus &bus) : m_bus(bus) {
        if (QStandardPaths::findExecutable("dunst").isEmpty() || QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
        m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        m_xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
        if (!m_xvfb.waitForStarted(5000)) return;
        QElapsedTimer t;
        t.start();
        while (!m_xvfb.canReadLine() && t.elapsed() < 10000) m_xvfb.waitForReadyRead(100);
        const QString display = QString::fromUtf8(m_xvfb.readLine()).trimmed();
        if (display.isEmpty()) return;
        QFile rc(m_dir.filePath("dunstrc"));
        if (!rc.open(QIODevice::WriteOnly)) return;
        rc.write("[global]\n    markup = full\n    history_length = 20\n[urgency_normal]\n    timeout = 0\n");
        rc.close();
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("DISPLAY", ":" + display);
        m_env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
        m_env.insert("HOME", m_dir.path());
        m_env.insert("XDG_CONFIG_HOME", m_dir.path());
        m_dunst.setProcessEnvironment(m_env);
        m_dunst.start("dunst", {"-config", rc.fileName()});
        if (!m_dunst.waitForStarted(5000)) return;
        QDBusConnection probe = bus.connect();
        m_ok = testbus::spinUntil([&] { return probe.interface()->isServiceRegistered(DesktopNotifier::kService).value(); }, 10000);
    }
    ~DunstServer() {
        for (QProcess *p : {&m_dunst, &m_xvfb}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(3000);
        }
    }
    bool ok() const { return m_ok; }

    QString ctl(const QStringList &args) {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start("dunstctl", args);
        if (!p.waitForFinished(10000)) return {};
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The newest entry of the history, each member's "data".
    QJsonObject newestInHistory() {
        const QJsonObject history = QJsonDocument::fromJson(ctl({"history"}).toUtf8()).object();
        const QJsonObject entry = history.value("data").toArray().at(0).toArray().at(0).toObject();
        QJsonObject out;
        for (auto it = entry.begin(); it != entry.end(); ++it) out.insert(it.key(), it.value().toObject().value("data"));
        return out;
    }

private:
    testbus::PrivateSessionBus &m_bus;
    QTemporaryDir m_dir;
    QProcess m_xvfb, m_dunst;
    QProcessEnvironment m_env;
    bool m_ok = false;
};

TEST_F(ClickableNotifierTest, DunstShowsTheNotificationAndGivesItsClickBack) {
    testbus::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok());
    DunstServer dunst(bus);
    ASSERT_TRUE(dunst.ok()) << "dunst did not start under Xvfb";
    DesktopNotifier notifier(bus.connect());
    int clicks = 0;
    notifier.notifyClickable("msghub_telegram", "✈️ Alice", "hi <b>there</b> & you", [&] { ++clicks; });
    ASSERT_TRUE(testbus::spinUntil([&] { return dunst.ctl({"count", "displayed"}) == "1"; }, 10000));

    // dunst's click on the default action.
    dunst.ctl({"action", "0"});
    ASSERT_TRUE(testbus::spinUntil([&] { return clicks == 1; }, 10000));

    notifier.notifyClickable("msghub_discord", "🎮 Bob", "second", {});
    ASSERT_TRUE(testbus::spinUntil([&] { return dunst.ctl({"count", "displayed"}).toInt() >= 1 && dunst.ctl({"count", "history"}).toInt() >= 0; }, 10000));
    dunst.ctl({"close-all"});
    ASSERT_TRUE(testbus::spinUntil([&] { return dunst.ctl({"count", "history"}).toInt() >= 1; }, 10000));
    const QJsonObject newest = dunst.newestInHistory();
    EXPECT_EQ(newest.value("appname").toString(), "Wrenfold");
    EXPECT_EQ(newest.value("summary").toString(), "🎮 Bob");
    EXPECT_EQ(newest.value("body").toString(), "second");
    // The first one's body went out escaped: dunst reads markup, so it shows the tags as text.
    // The first one's body went out escaped, since dunst reads markup: its tags stay text.
    const QJsonObject history = QJsonDocument::fromJson(dunst.ctl({"history"}).toUtf8()).object();
    const QJsonObject first = history.value("data").toArray().at(0).toArray().at(1).toObject();
    EXPECT_EQ(first.value("summary").toObject().value("data").toString(), "✈️ Alice");
    EXPECT_EQ(first.value("body").toObject().value("data").toString(), "hi &lt;b&gt;there&lt;/b&gt; &amp; you");
}

} // namespace desktop_notifier_click_test
