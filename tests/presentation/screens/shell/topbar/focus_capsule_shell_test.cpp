// The top bar's focus capsule in the real home shell drives FocusController::instance(), which
// blocks through a hosts file under the test's root (the fake prompt writes it). With
// WF_SCREENSHOT_DIR set, the shell and the open pop-up are saved there in both themes.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/screens/shell/topbar/focus_indicator.h"
#include "services/focus/focus_controller.h"
#include "services/focus/hosts_root.h"
#include "support/app_stores_test.h"

namespace focus_capsule_shell_test {

namespace {

class FocusCapsuleShellTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        hosts.place("127.0.0.1 localhost\n");
        elevator = std::make_unique<adminfakes::FakeElevator>();
        ASSERT_TRUE(async::waitFor(stores<ConnectionProvider>().load(), 5000));
    }
    void TearDown() override {
        home.reset();
        elevator.reset();
        hosts.restore();
        AppStoresTest::TearDown();
    }
    TopbarFocus *startShell() {
        home = std::make_unique<HomeScreen>(std::nullopt, false, std::nullopt);
        home->resize(1280, 860);
        home->show();
        QCoreApplication::processEvents();
        return home->findChild<TopbarFocus *>("topbarFocus");
    }
    // Presses the pop-up's start or stop button and waits for the session to follow.
    bool press(FocusPopup *popup, bool active) {
        popup->findChild<QPushButton *>("focusToggle")->click();
        return QTest::qWaitFor([&] { return FocusController::instance().isActive() == active && !popup->isBusy(); }, 20000);
    }
    hostsroot::HostsRoot hosts;
    std::unique_ptr<adminfakes::FakeElevator> elevator;
    std::unique_ptr<HomeScreen> home;
};

TEST_F(FocusCapsuleShellTest, CapsuleStartsAndStopsASessionOnTheHostsFile) {
    FocusController &focus = FocusController::instance();
    TopbarFocus *capsule = startShell();
    ASSERT_NE(capsule, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !focus.selected().isEmpty(); }, 5000)) << "the capsule's refresh loads";
    EXPECT_EQ(capsule->text(), "Focus");

    capsule->openPopup();
    FocusPopup *popup = capsule->popup();
    ASSERT_NE(popup, nullptr);
    popup->chooseMinutes(25);
    ASSERT_TRUE(press(popup, true));
    EXPECT_EQ(HostBlockerService::activeDomains(), HostBlockerService::_normalize(focus.selected()));
    EXPECT_TRUE(hosts.hosts().endsWith(HostBlockerService::kEndMarker.toUtf8() + "\n"));
    EXPECT_TRUE(capsule->text().contains(':')) << capsule->text().toStdString();
    EXPECT_EQ(popup->findChild<QPushButton *>("focusToggle")->text(), "Stop Fokus");

    ASSERT_TRUE(press(popup, false));
    EXPECT_EQ(hosts.hosts(), "127.0.0.1 localhost\n");
    EXPECT_EQ(capsule->text(), "Focus");
    EXPECT_EQ(elevator->logged().count('\n'), 2);
}

TEST_F(FocusCapsuleShellTest, LooksAreSavedForAPersonToCompare) {
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        TopbarFocus *capsule = startShell();
        ASSERT_NE(capsule, nullptr);
        capsule->openPopup();
        FocusPopup *popup = capsule->popup();
        popup->chooseMinutes(25);
        ASSERT_TRUE(press(popup, true));
        QTest::qWait(300);
        EXPECT_TRUE(home->grab().save(dir + "/focus_shell_active_" + look + ".png"));
        EXPECT_TRUE(popup->window()->grab().save(dir + "/focus_popup_active_" + look + ".png"));
        ASSERT_TRUE(press(popup, false));
        capsule->openPopup();
        QTest::qWait(300);
        EXPECT_TRUE(capsule->popup()->window()->grab().save(dir + "/focus_popup_idle_" + look + ".png"));
        home.reset();
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace focus_capsule_shell_test
