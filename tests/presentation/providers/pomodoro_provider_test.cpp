// The pomodoro store ticked by hand with a fixed clock over the test's preference store: the
// countdown and its completion, the history entry and its text, blocking through a recording
// focus controller (and once through the real one over a hosts file under the test's root),
// and the desktop notifications on a private session bus.
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

#include "platform/preferences.h"
#include "presentation/providers/pomodoro_fakes.h"
#include "presentation/providers/pomodoro_provider.h"
#include "services/focus/focus_controller.h"
#include "services/focus/hosts_root.h"
#include "services/notifications/desktop_notifier.h"
#include "services/notifications/private_session_bus.h"
#include "support/await.h"
#include "support/test_env.h"

namespace pomodoro_provider_test {

namespace {

using pomodorofakes::RecordingFocus;
using pomodorofakes::Shown;

const QString kHistory = QStringLiteral("pomodoro_history");

class PomodoroProviderTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        provider = make();
    }
    std::unique_ptr<PomodoroProvider> make() {
        PomodoroProvider::Options o = pomodorofakes::inertOptions(focus, shown);
        o.clock = [this] { return now; };
        return std::make_unique<PomodoroProvider>(std::move(o));
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) provider->tick();
    }
    // Runs the current period to its end and waits for the completion.
    void runToEnd() {
        const int before = provider->sessions().size();
        provider->start();
        ticks(provider->remaining() + 1);
        ASSERT_TRUE(testawait::spinUntil([&] {
            return provider->sessions().size() > before && !provider->isRunning() &&
                   provider->remaining() == provider->duration();
        }));
    }
    void settle() { ASSERT_NO_THROW(testawait::await(provider->whenFocusSettled(), 5000)); }
    Json stored() { return Json::parse(Preferences::instance().getString(kHistory).value_or("null").toStdString()); }

    RecordingFocus focus;
    QList<Shown> shown;
    QDateTime now = QDateTime(QDate(2025, 5, 5), QTime(9, 30, 15, 250));
    std::unique_ptr<PomodoroProvider> provider;
};

TEST_F(PomodoroProviderTest, AFreshRunCompletesOnTheTickAfterZero) {
    EXPECT_EQ(provider->mode(), PomodoroState::work);
    EXPECT_EQ(provider->formattedTime(), "25:00");
    provider->start();
    EXPECT_TRUE(provider->timerActive());
    ticks(1500);
    EXPECT_EQ(provider->formattedTime(), "00:00");
    EXPECT_TRUE(provider->isRunning());
    EXPECT_TRUE(provider->sessions().isEmpty());
    provider->tick();
    EXPECT_FALSE(provider->timerActive()) << "the timer is cancelled before the write is waited for";
    ASSERT_TRUE(testawait::spinUntil([&] { return provider->remaining() == 1500; }));
    ASSERT_EQ(provider->sessions().size(), 1);
    const PomodoroSession s = provider->sessions().first();
    EXPECT_EQ(s.type, "work");
    EXPECT_EQ(s.durationSeconds, 1500);
    EXPECT_EQ(s.timestamp, now);
    EXPECT_EQ(QUuid::fromString(s.id).version(), QUuid::Random);
    EXPECT_EQ(provider->mode(), PomodoroState::work);
    EXPECT_FALSE(provider->isRunning());
    const QList<Shown> expected = {{"Pomodoro Started", "Time to focus! 25 minutes on the clock."},
                                   {"Pomodoro Complete!", "Great work — time for a break."}};
    EXPECT_EQ(shown, expected);

    // The entry's text: four keys in order, local time with milliseconds.
    const Json saved = stored();
    ASSERT_TRUE(saved.is_array());
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(
        saved[0].dump(),
        Json({{"id", s.id.toStdString()}, {"timestamp", "2025-05-05T09:30:15.250"}, {"durationSeconds", 1500}, {"type", "work"}})
            .dump());
}

TEST_F(PomodoroProviderTest, EachModeRecordsItsNameAndSetLength) {
    const struct {
        PomodoroState mode;
        int customMinutes; // 0: the mode's own length
        const char *type;
        int seconds;
        Shown started, ended;
    } cases[] = {
        {PomodoroState::shortBreak,
         10,
         "shortBreak",
         600,
         {"Break Started", "Take a break, you earned it!"},
         {"Break Over", "Back to focus."}},
        {PomodoroState::longBreak,
         0,
         "longBreak",
         900,
         {"Break Started", "Take a break, you earned it!"},
         {"Break Over", "Back to focus."}},
        {PomodoroState::work,
         45,
         "work",
         2700,
         {"Pomodoro Started", "Time to focus! 45 minutes on the clock."},
         {"Pomodoro Complete!", "Great work — time for a break."}},
    };
    for (const auto &c : cases) {
        shown.clear();
        provider->changeMode(c.mode);
        if (c.customMinutes) provider->setCustomDuration(c.customMinutes);
        EXPECT_EQ(provider->mode(), c.mode) << c.type;
        runToEnd();
        EXPECT_EQ(provider->sessions().first().type, c.type);
        EXPECT_EQ(provider->sessions().first().durationSeconds, c.seconds) << c.type;
        EXPECT_EQ(shown, (QList<Shown>{c.started, c.ended})) << c.type;
    }
    // Newest first, in memory and in the entry.
    ASSERT_EQ(stored().size(), 3u);
    EXPECT_EQ(stored()[0]["type"], "work");
    EXPECT_EQ(stored()[2]["type"], "shortBreak");
}

TEST_F(PomodoroProviderTest, CommandsThatDoNotApplyChangeNothing) {
    QSignalSpy changes(provider.get(), &Store::changed);
    provider->pause();
    EXPECT_EQ(changes.size(), 0) << "pause while stopped";
    provider->start();
    ticks(3);
    changes.clear();
    provider->start();
    EXPECT_EQ(changes.size(), 0) << "start while running";
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(provider->remaining(), 1497);

    // The current mode again: stopped, full countdown.
    provider->changeMode(PomodoroState::work);
    EXPECT_FALSE(provider->isRunning());
    EXPECT_FALSE(provider->timerActive());
    EXPECT_EQ(provider->remaining(), 1500);
    provider->tick();
    EXPECT_EQ(provider->remaining(), 1500) << "no tick after the timer is gone";

    // Pause keeps the countdown; reset restores it.
    provider->start();
    ticks(2);
    provider->pause();
    EXPECT_EQ(provider->formattedTime(), "24:58");
    provider->reset();
    EXPECT_EQ(provider->formattedTime(), "25:00");
}

TEST_F(PomodoroProviderTest, FormattedTimeUncappedMinutes) {
    const struct {
        int seconds;
        const char *text;
    } cases[] = {{1500, "25:00"}, {5, "00:05"}, {60, "01:00"}, {3600, "60:00"}, {0, "00:00"}};
    for (const auto &c : cases) {
        provider->setRemainingForTest(c.seconds);
        EXPECT_EQ(provider->formattedTime(), c.text);
    }
}

TEST_F(PomodoroProviderTest, TheStoreBlocksOnlyARunningFocusPeriod) {
    using Step = std::function<void(PomodoroProvider &)>;
    const struct {
        const char *what;
        Step lift;
    } lifts[] = {
        {"pause", [](PomodoroProvider &p) { p.pause(); }},
        {"reset", [](PomodoroProvider &p) { p.reset(); }},
        {"changeMode to work", [](PomodoroProvider &p) { p.changeMode(PomodoroState::work); }},
        {"changeMode to a break", [](PomodoroProvider &p) { p.changeMode(PomodoroState::shortBreak); }},
        {"setBlockDistractions(false)", [](PomodoroProvider &p) { p.setBlockDistractions(false); }},
        {"the end of the period",
         [](PomodoroProvider &p) {
             for (int i = 0; i <= 1500; ++i) p.tick();
             testawait::spinUntil([&] { return p.remaining() == p.duration(); });
         }},
    };
    for (const auto &c : lifts) {
        provider = make();
        focus.calls.clear();
        provider->setBlockDistractions(true);
        settle();
        EXPECT_TRUE(focus.calls.isEmpty()) << "not running: " << c.what;
        provider->start();
        EXPECT_TRUE(provider->focusEngaged()) << "set before the first wait";
        settle();
        EXPECT_TRUE(focus.blocked) << c.what;
        c.lift(*provider);
        EXPECT_FALSE(provider->focusEngaged());
        settle();
        EXPECT_FALSE(focus.blocked) << c.what;
        EXPECT_EQ(focus.calls, (QStringList{"refresh", "start", "stop"})) << c.what;
    }

    // A break never blocks.
    focus.calls.clear();
    provider->changeMode(PomodoroState::longBreak);
    provider->start();
    settle();
    EXPECT_TRUE(focus.calls.isEmpty());
}

TEST_F(PomodoroProviderTest, CustomDurationLeavesTheBlockUntilALaterResync) {
    provider->setBlockDistractions(true);
    provider->start();
    settle();
    provider->setCustomDuration(10);
    settle();
    EXPECT_TRUE(focus.blocked) << "no re-sync";
    EXPECT_TRUE(provider->focusEngaged());
    provider->start(); // still engaged: nothing new
    settle();
    EXPECT_EQ(focus.calls, (QStringList{"refresh", "start"}));
    provider->pause();
    settle();
    EXPECT_FALSE(focus.blocked);
}

TEST_F(PomodoroProviderTest, EmptySelectionAndFailuresNeverBlockAndTheTimerGoesOn) {
    focus.empty = true;
    provider->setBlockDistractions(true);
    provider->start();
    settle();
    EXPECT_EQ(focus.calls, QStringList{"refresh"});
    EXPECT_FALSE(provider->focusEngaged());
    provider->pause();
    settle();
    EXPECT_EQ(focus.calls, QStringList{"refresh"}) << "nothing to lift";

    focus.empty = false;
    focus.failStart = true;
    provider->start();
    settle();
    EXPECT_FALSE(provider->focusEngaged());
    EXPECT_FALSE(focus.blocked);
    provider->tick();
    EXPECT_TRUE(provider->isRunning());
    EXPECT_EQ(provider->formattedTime(), "24:59");
    provider->pause();
    settle();
    EXPECT_EQ(focus.calls.count("stop"), 0) << "no block of the store's to lift";
}

TEST_F(PomodoroProviderTest, ABlockFromTheFocusScreenIsAppliedAgainAndLiftedAtTheEnd) {
    focus.blocked = true; // started elsewhere
    provider->setBlockDistractions(true);
    provider->setCustomDuration(1);
    runToEnd();
    settle();
    EXPECT_EQ(focus.calls, (QStringList{"refresh", "start", "stop"}));
    EXPECT_FALSE(focus.blocked);
}

// Start and pause while the controller's calls wait: they reach it in the order decided,
// and the final state is what the condition says.
TEST_F(PomodoroProviderTest, OverlappingResyncsEndInTheWantedState) {
    const struct {
        int presses; // start, pause, start, ... alternately
        bool blocked;
        QStringList calls;
    } cases[] = {
        {2, false, {"refresh", "start", "stop"}},
        {3, true, {"refresh", "start", "stop", "refresh", "start"}},
        {4, false, {"refresh", "start", "stop", "refresh", "start", "stop"}},
    };
    for (const auto &c : cases) {
        provider = make();
        focus = RecordingFocus();
        focus.hold = true;
        provider->setBlockDistractions(true);
        for (int i = 0; i < c.presses; ++i) {
            if (i % 2 == 0)
                provider->start();
            else
                provider->pause();
        }
        QFuture<void> settled = provider->whenFocusSettled();
        ASSERT_TRUE(testawait::spinUntil([&] {
            focus.release();
            return settled.isFinished();
        }));
        EXPECT_EQ(focus.blocked, c.blocked) << c.presses;
        EXPECT_EQ(focus.calls, c.calls) << c.presses;
    }
}

TEST_F(PomodoroProviderTest, LoadingTheHistory) {
    QSignalSpy changes(provider.get(), &Store::changed);
    testawait::await(provider->load(), 5000);
    EXPECT_EQ(changes.size(), 0) << "no entry: no notification";

    Preferences::instance().setString(kHistory, "[]");
    provider = make();
    QSignalSpy again(provider.get(), &Store::changed);
    testawait::await(provider->load(), 5000);
    EXPECT_EQ(again.size(), 1) << "an empty array still notifies";

    // Sorted newest first, microseconds kept.
    Preferences::instance().setString(
        kHistory, R"([{"id":"a","timestamp":"2025-05-04T08:00:00.000","durationSeconds":300,"type":"shortBreak"},)"
                  R"({"id":"b","timestamp":"2025-05-05T08:00:00.000123","durationSeconds":1500,"type":"work"}])");
    provider = make();
    testawait::await(provider->load(), 5000);
    ASSERT_EQ(provider->sessions().size(), 2);
    EXPECT_EQ(provider->sessions()[0].id, "b");
    EXPECT_EQ(provider->sessions()[0].toJson()["timestamp"], "2025-05-05T08:00:00.000123");
}

TEST_F(PomodoroProviderTest, AnUnreadableHistoryIsKeptBeforeTheNextPeriodWritesOverIt) {
    const char *unreadable[] = {
        "not json",
        R"({"id":"a"})",
        R"([{"id":"a","timestamp":"2025-05-04T08:00:00.000","durationSeconds":"300","type":"work"}])",
        R"([{"id":"a","timestamp":"yesterday","durationSeconds":300,"type":"work"}])",
        R"([{"id":"a","durationSeconds":300,"type":"work"}])",
    };
    for (const char *text : unreadable) {
        QTemporaryDir fresh;
        Preferences::setInstanceFile(fresh.filePath("prefs.ini"));
        Preferences::instance().setString(kHistory, text);
        provider = make();
        testawait::await(provider->load(), 5000);
        EXPECT_TRUE(provider->sessions().isEmpty()) << text;
        provider->setCustomDuration(1);
        runToEnd();
        EXPECT_EQ(stored().size(), 1u) << text;
        EXPECT_EQ(Preferences::instance().getString(kHistory + "_unreadable_backup"), QString::fromUtf8(text));
        provider.reset();
    }
}

TEST_F(PomodoroProviderTest, AFailedWriteEndsTheCompletionEarly) {
    static QStringList failures;
    failures.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        if (m.startsWith("PomodoroProvider: list not")) failures << m;
    });
    provider->setCustomDuration(1);
    provider->start();
    // A preference file under a plain file cannot be written.
    QFile blocker(m_prefsDir.filePath("plain-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setInstanceFile(m_prefsDir.filePath("plain-file/prefs.ini"));
    ticks(61);
    EXPECT_TRUE(testawait::spinUntil([&] { return !failures.isEmpty(); }, 10000));
    qInstallMessageHandler(previous);
    Preferences::setInstanceFile(m_prefsDir.filePath("prefs.ini"));
    testawait::spinUntil([] { return false; }, 100);
    EXPECT_EQ(provider->sessions().size(), 1);
    EXPECT_EQ(provider->remaining(), 0);
    EXPECT_FALSE(provider->isRunning());
    EXPECT_EQ(shown.size(), 1) << "no completion notification";
    provider->start();
    EXPECT_FALSE(provider->isRunning()) << "nothing to count down";
    provider->reset();
    EXPECT_EQ(provider->formattedTime(), "01:00");
    // The entry stays in memory and goes out with the next period.
    runToEnd();
    EXPECT_EQ(stored().size(), 2u);
}

// The same blocking over the real controller, its hosts file under the test's root and the
// fake administrator prompt.
class PomodoroRealFocusTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        hosts.place("127.0.0.1 localhost\n");
        elevator = std::make_unique<adminfakes::FakeElevator>();
        controller = std::make_unique<FocusController>(Preferences::instance(), FocusController::hostsBackend(),
                                                       [] { return QDateTime::currentDateTimeUtc(); });
        PomodoroProvider::Options o;
        o.focus = PomodoroFocusLink::to(*controller);
        o.notify = pomodorofakes::recordingNotify(shown);
        o.ownTimer = false;
        provider = std::make_unique<PomodoroProvider>(std::move(o));
    }
    void TearDown() override {
        provider.reset();
        controller.reset();
        elevator.reset();
        hosts.restore();
    }
    bool blocked() {
        EXPECT_EQ(testawait::failureOf(provider->whenFocusSettled(), 20000), "");
        return HostBlockerService::isBlocking();
    }

    hostsroot::HostsRoot hosts;
    std::unique_ptr<adminfakes::FakeElevator> elevator;
    std::unique_ptr<FocusController> controller;
    QList<Shown> shown;
    std::unique_ptr<PomodoroProvider> provider;
};

TEST_F(PomodoroRealFocusTest, TheManagedBlockIsThereExactlyWhileItShouldBe) {
    provider->setBlockDistractions(true);
    provider->start();
    ASSERT_TRUE(blocked());
    EXPECT_TRUE(hosts.hosts().contains("127.0.0.1\tyoutube.com\n"));
    EXPECT_FALSE(controller->endsAt().has_value()) << "no end time";
    provider->pause();
    EXPECT_FALSE(blocked());
    EXPECT_EQ(hosts.hosts(), "127.0.0.1 localhost\n");

    provider->start();
    EXPECT_TRUE(blocked());
    provider->changeMode(PomodoroState::shortBreak);
    EXPECT_FALSE(blocked());
    provider->start();
    EXPECT_FALSE(blocked()) << "a break";

    provider->changeMode(PomodoroState::work);
    provider->setCustomDuration(1);
    provider->start();
    EXPECT_TRUE(blocked());
    for (int i = 0; i <= 60; ++i) provider->tick();
    ASSERT_TRUE(testawait::spinUntil([&] { return provider->remaining() == 60; }));
    EXPECT_FALSE(blocked()) << "the end of the period";

    provider->start();
    EXPECT_TRUE(blocked());
    provider->setBlockDistractions(false);
    EXPECT_FALSE(blocked());
    EXPECT_TRUE(hosts.leftovers().isEmpty()) << hosts.leftovers().join(", ").toStdString();
}

// The four notifications on a private session bus, read back from the service that owns the
// notification name there.
class PomodoroNotificationTest : public testenv::PreferencesTest {};

TEST_F(PomodoroNotificationTest, TheFourTextsReachTheDesktopAndAFailureIsOneDebugLine) {
    testbus::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon is not running";
    testbus::NotificationService service;
    ASSERT_TRUE(bus.serveNotifications(service));
    RecordingFocus focus;
    PomodoroProvider::Options o;
    o.focus = focus.link();
    o.ownTimer = false;
    const QDBusConnection connection = bus.connect();
    o.notify = [connection](const QString &id, const QString &title, const QString &body,
                            std::function<void(const QString &)> failed) {
        DesktopNotifier(connection).notify(id, title, body, std::move(failed));
    };
    PomodoroProvider provider(o);
    auto complete = [&provider] {
        provider.start();
        const int n = provider.remaining();
        for (int i = 0; i <= n; ++i) provider.tick();
        ASSERT_TRUE(testbus::spinUntil([&] { return !provider.isRunning() && provider.remaining() == provider.duration(); }));
    };
    provider.setCustomDuration(2);
    complete();
    provider.changeMode(PomodoroState::shortBreak);
    complete();
    ASSERT_TRUE(testbus::spinUntil([&] { return service.received.size() == 4; }));
    const QStringList expected = {"Pomodoro Started|Time to focus! 2 minutes on the clock.",
                                  "Pomodoro Complete!|Great work — time for a break.",
                                  "Break Started|Take a break, you earned it!", "Break Over|Back to focus."};
    QStringList got;
    QSet<QString> ids;
    for (const auto &n : service.received) {
        got << n.summary + "|" + n.body;
        ids << n.hints.value(DesktopNotifier::kIdHint).toString();
        EXPECT_FALSE(n.hints.contains("suppress-sound")) << "not silent";
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(ids.size(), 4) << "a fresh id each";

    // Nobody owns the name on this bus: one debug line, and the countdown goes on.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        if (m.startsWith("Pomodoro notification error: ")) lines << m;
    });
    PomodoroProvider::Options lonely = o;
    testbus::PrivateSessionBus other;
    ASSERT_TRUE(other.ok());
    const QDBusConnection nobody = other.connect();
    lonely.notify = [nobody](const QString &id, const QString &title, const QString &body,
                             std::function<void(const QString &)> failed) {
        DesktopNotifier(nobody).notify(id, title, body, std::move(failed));
    };
    PomodoroProvider alone(lonely);
    alone.start();
    alone.tick();
    const bool logged = testbus::spinUntil([&] { return !lines.isEmpty(); });
    qInstallMessageHandler(previous);
    EXPECT_TRUE(logged);
    EXPECT_EQ(lines.size(), 1);
    EXPECT_EQ(alone.formattedTime(), "24:59");
    EXPECT_TRUE(alone.isRunning());
}

// A real notification server: dunst on the private bus under its own Xvfb, read back with
// dunstctl history.
class DunstOnPrivateBus {
public:
    explicit DunstOnPrivateBus(const QString &busAddress) : m_address(busAddress) {
        if (QStandardPaths::findExecutable("dunst").isEmpty() || QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
        m_x.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp"});
        if (!m_x.waitForStarted(5000)) return;
        QElapsedTimer t;
        t.start();
        while (!m_x.canReadLine() && t.elapsed() < 10000) m_x.waitForReadyRead(100);
        const QString display = QString::fromUtf8(m_x.readLine()).trimmed();
        if (display.isEmpty()) return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", ":" + display);
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        m_dunst.setProcessEnvironment(env);
        m_dunst.start("dunst", {});
        m_started = m_dunst.waitForStarted(5000);
    }
    ~DunstOnPrivateBus() {
        for (QProcess *p : {&m_dunst, &m_x}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(3000);
        }
    }
    bool started() const { return m_started; }
    // dunstctl's answer, or empty after its time limit.
    QByteArray ctl(const QStringList &arguments) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", m_address);
        p.setProcessEnvironment(env);
        p.start("dunstctl", arguments);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(1000);
            return {};
        }
        return p.readAllStandardOutput();
    }
    // "summary|body" of every notification in the history, oldest first.
    QStringList history() const {
        const QJsonArray data = QJsonDocument::fromJson(ctl({"history"})).object().value("data").toArray().at(0).toArray();
        QMap<int, QString> byId;
        for (const QJsonValue &v : data) {
            const QJsonObject n = v.toObject();
            byId.insert(n.value("id").toObject().value("data").toInt(), n.value("summary").toObject().value("data").toString() +
                                                                            "|" +
                                                                            n.value("body").toObject().value("data").toString());
        }
        return byId.values();
    }

private:
    QString m_address;
    QProcess m_x, m_dunst;
    bool m_started = false;
};

TEST_F(PomodoroNotificationTest, DunstShowsTheFourNotifications) {
    testbus::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ok()) << "dbus-daemon is not running";
    DunstOnPrivateBus dunst(bus.address);
    if (!dunst.started()) GTEST_SKIP() << "dunst is not running";
    const QDBusConnection connection = bus.connect();
    ASSERT_TRUE(
        testbus::spinUntil([&] { return connection.interface()->isServiceRegistered(DesktopNotifier::kService).value(); }, 10000))
        << "dunst is not running";
    RecordingFocus focus;
    PomodoroProvider::Options o;
    o.focus = focus.link();
    o.ownTimer = false;
    static QStringList errors;
    errors.clear();
    o.notify = [connection](const QString &id, const QString &title, const QString &body, std::function<void(const QString &)>) {
        DesktopNotifier(connection).notify(id, title, body, [](const QString &e) { errors << e; });
    };
    PomodoroProvider provider(o);
    for (PomodoroState mode : {PomodoroState::work, PomodoroState::longBreak}) {
        provider.changeMode(mode);
        provider.setCustomDuration(2);
        provider.start();
        for (int i = 0; i <= 120; ++i) provider.tick();
        ASSERT_TRUE(testbus::spinUntil([&] { return !provider.isRunning() && provider.remaining() == 120; }));
    }
    const QStringList expected = {"Pomodoro Started|Time to focus! 2 minutes on the clock.",
                                  "Pomodoro Complete!|Great work — time for a break.",
                                  "Break Started|Take a break, you earned it!", "Break Over|Back to focus."};
    // Shown notifications reach the history once closed.
    QStringList seen;
    testbus::spinUntil(
        [&] {
            dunst.ctl({"close-all"});
            seen = dunst.history();
            return seen.size() >= 4;
        },
        15000);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

} // namespace

} // namespace pomodoro_provider_test
