// The focus controller over the real blocker on a hosts file under the test's root (written
// through the fake prompt), with a clock the test moves and the preference store of the test.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "services/focus/focus_controller.h"
#include "services/focus/hosts_root.h"
#include "support/test_env.h"

namespace focus_controller_test {

namespace {

using adminfakes::FakeElevator;

const QString kKey = QStringLiteral("focus_selected_domains");

class FocusControllerTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        hosts.place("127.0.0.1 localhost\n");
        elevator = std::make_unique<FakeElevator>();
        controller = make();
    }
    void TearDown() override {
        controller.reset();
        elevator.reset();
        hosts.restore();
    }
    std::unique_ptr<FocusController> make() {
        return std::make_unique<FocusController>(Preferences::instance(), FocusController::hostsBackend(),
                                                 [this] { return now; });
    }
    // The prompt's next answers ("" runs the write).
    void answer(const char *code) {
        elevator.reset();
        elevator = std::make_unique<FakeElevator>(code);
    }
    QString failureOf(QFuture<void> f) { return testawait::failureOf(std::move(f), 20000); }
    bool blocked() const { return HostBlockerService::isBlocking(); }
    std::optional<QStringList> saved() { return Preferences::instance().getStringList(kKey); }

    hostsroot::HostsRoot hosts;
    std::unique_ptr<FakeElevator> elevator;
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T09:00:00Z"), Qt::ISODate);
    std::unique_ptr<FocusController> controller;
};

TEST_F(FocusControllerTest, FirstRefreshSelectsTheDefaultsSavedAtTheNextChange) {
    ASSERT_EQ(FocusController::defaultDomains().size(), 13);
    for (const QString &d : FocusController::defaultDomains())
        EXPECT_EQ(HostBlockerService::_normalize({d}), QStringList{d}) << "a bare lower-case domain: " << d.toStdString();
    EXPECT_EQ(failureOf(controller->refresh()), "");
    EXPECT_EQ(controller->selected(), FocusController::defaultDomains());
    EXPECT_FALSE(controller->isActive());
    EXPECT_EQ(saved(), std::nullopt) << "nothing saved before a change";
    controller->toggle("example.org");
    EXPECT_EQ(saved(), FocusController::defaultDomains() + QStringList{"example.org"});
    // Only the first refresh loads.
    Preferences::instance().setStringList(kKey, {"other.com"});
    EXPECT_EQ(failureOf(controller->refresh()), "");
    EXPECT_EQ(controller->selected().last(), "example.org");
}

TEST_F(FocusControllerTest, SavedSelectionAndItsEmptyForm) {
    const struct {
        QStringList stored;
        QStringList selected;
    } cases[] = {
        {QStringList{"b.com", "a.com", "b.com"}, {"b.com", "a.com"}},
        {QStringList{}, FocusController::defaultDomains()},
    };
    for (const auto &c : cases) {
        Preferences::instance().setStringList(kKey, c.stored);
        auto fresh = make();
        EXPECT_EQ(failureOf(fresh->refresh()), "");
        EXPECT_EQ(fresh->selected(), c.selected) << c.stored.join(',').toStdString();
    }
}

TEST_F(FocusControllerTest, StartWithAndWithoutMinutes) {
    controller->setSelectedDomains({"Example.com", "www.b.org"});
    EXPECT_EQ(failureOf(controller->start(0)), "");
    EXPECT_TRUE(controller->isActive());
    EXPECT_TRUE(blocked());
    EXPECT_EQ(HostBlockerService::activeDomains(), (QStringList{"b.org", "example.com"}));
    EXPECT_EQ(controller->endsAt(), std::nullopt);
    EXPECT_EQ(controller->remaining(), std::nullopt);
    EXPECT_EQ(controller->remainingLabel(), "");
    EXPECT_FALSE(controller->countdownRunning());

    EXPECT_EQ(failureOf(controller->start(25)), "");
    EXPECT_EQ(controller->remainingLabel(), "25:00");
    now = now.addMSecs(1);
    EXPECT_EQ(controller->remainingLabel(), "24:59") << "rounded down";
    EXPECT_TRUE(controller->countdownRunning());

    // A second start replaces the countdown.
    EXPECT_EQ(failureOf(controller->start(120)), "");
    EXPECT_EQ(controller->remainingLabel(), "120:00");
    EXPECT_EQ(controller->endsAt(), now.addSecs(7200));
    now = now.addSecs(7200 + 30);
    EXPECT_EQ(controller->remainingLabel(), "00:00");
    EXPECT_EQ(controller->remaining(), std::chrono::milliseconds(0));

    // One without minutes clears the end time.
    EXPECT_EQ(failureOf(controller->start(-3)), "");
    EXPECT_EQ(controller->endsAt(), std::nullopt);
    EXPECT_EQ(controller->remainingLabel(), "");
    EXPECT_FALSE(controller->countdownRunning());
    EXPECT_EQ(elevator->logged().count('\n'), 4) << "every start writes";
}

TEST_F(FocusControllerTest, TheEndStopsTheSession) {
    controller->setSelectedDomains({"a.com"});
    EXPECT_EQ(failureOf(controller->start(1)), "");
    QSignalSpy changes(controller.get(), &FocusController::changed);
    now = now.addSecs(30);
    controller->tick();
    EXPECT_EQ(changes.count(), 1) << "a tick before the end only notifies";
    EXPECT_TRUE(controller->isActive());
    now = now.addSecs(31);
    controller->tick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isActive(); }, 20000));
    EXPECT_FALSE(blocked());
    EXPECT_EQ(controller->endsAt(), std::nullopt);
    EXPECT_FALSE(controller->countdownRunning());
    EXPECT_EQ(controller->lastError(), "");
}

TEST_F(FocusControllerTest, AFailedAutomaticStopIsReported) {
    controller->setSelectedDomains({"a.com"});
    EXPECT_EQ(failureOf(controller->start(1)), "");
    answer("126");
    QSignalSpy changes(controller.get(), &FocusController::changed);
    now = now.addSecs(90);
    controller->tick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->lastError().isEmpty(); }, 20000));
    EXPECT_EQ(controller->lastError(), "Dibatalkan — password admin tidak dimasukkan.");
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(controller->remainingLabel(), "00:00");
    EXPECT_FALSE(controller->countdownRunning());
    EXPECT_TRUE(blocked());

    // A stop the user makes lifts the block and clears the message.
    answer("");
    EXPECT_EQ(failureOf(controller->stop()), "");
    EXPECT_FALSE(controller->isActive());
    EXPECT_EQ(controller->lastError(), "");
    EXPECT_FALSE(blocked());
}

TEST_F(FocusControllerTest, AFailedStartOrStopChangesNothing) {
    controller->setSelectedDomains({"localhost", "nodot"});
    QFuture<void> refused = controller->start(25);
    EXPECT_EQ(failureOf(refused), "Tidak ada domain untuk diblokir.");
    EXPECT_THROW(refused.waitForFinished(), HostBlockerException);
    EXPECT_FALSE(controller->isActive());
    EXPECT_EQ(controller->endsAt(), std::nullopt);

    controller->setSelectedDomains({"a.com"});
    EXPECT_EQ(failureOf(controller->start(25)), "");
    const auto endsAt = controller->endsAt();
    controller->setSelectedDomains({"nodot"});
    EXPECT_EQ(failureOf(controller->start(0)), "Tidak ada domain untuk diblokir.");
    answer("127");
    EXPECT_EQ(failureOf(controller->stop()), "Dibatalkan — password admin tidak dimasukkan.");
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(controller->endsAt(), endsAt);
    EXPECT_TRUE(controller->countdownRunning());
    EXPECT_TRUE(blocked());
    EXPECT_EQ(controller->lastError(), "") << "the caller shows these itself";
}

TEST_F(FocusControllerTest, SelectionChangesSaveAndNotify) {
    EXPECT_EQ(failureOf(controller->refresh()), "");
    controller->setSelectedDomains({"a.com", "b.com"});
    QSignalSpy changes(controller.get(), &FocusController::changed);
    const struct {
        const char *name;
        std::function<void()> change;
        QStringList selected;
    } steps[] = {
        {"toggle adds", [&] { controller->toggle("c.com"); }, {"a.com", "b.com", "c.com"}},
        {"toggle removes", [&] { controller->toggle("a.com"); }, {"b.com", "c.com"}},
        {"toggleAll adds the missing ones", [&] { controller->toggleAll({"c.com", "d.com", "e.com"}, true); },
         {"b.com", "c.com", "d.com", "e.com"}},
        {"addCustom trims and lowers", [&] { controller->addCustom("  My.Site.IO \t"); },
         {"b.com", "c.com", "d.com", "e.com", "my.site.io"}},
        {"toggleAll(false) keeps custom entries", [&] { controller->toggleAll({"b.com", "c.com", "d.com", "x.com"}, false); },
         {"e.com", "my.site.io"}},
        {"addCustom of a selected domain still saves", [&] { controller->addCustom("E.COM"); }, {"e.com", "my.site.io"}},
    };
    int notified = 0;
    for (const auto &s : steps) {
        Preferences::instance().remove(kKey);
        s.change();
        EXPECT_EQ(controller->selected(), s.selected) << s.name;
        EXPECT_EQ(saved(), s.selected) << s.name;
        EXPECT_EQ(changes.count(), ++notified) << s.name;
    }
    Preferences::instance().remove(kKey);
    controller->addCustom("   ");
    EXPECT_EQ(changes.count(), notified) << "a blank entry does nothing";
    EXPECT_EQ(saved(), std::nullopt);
}

TEST_F(FocusControllerTest, ANotificationEverySecondWhileCounting) {
    controller->setSelectedDomains({"a.com"});
    EXPECT_EQ(failureOf(controller->start(25)), "");
    QSignalSpy changes(controller.get(), &FocusController::changed);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(changes.wait(3000));
    ASSERT_TRUE(changes.wait(3000));
    EXPECT_GE(clock.elapsed(), 1500) << "two ticks are a second apart";
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(failureOf(controller->stop()), "");
    changes.clear();
    QTest::qWait(1300);
    EXPECT_EQ(changes.count(), 0) << "no ticks without a session";
}

} // namespace

} // namespace focus_controller_test
