#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/providers/pomodoro_fakes.h"
#include "presentation/screens/shell/topbar/focus_indicator.h"
#include "presentation/screens/shell/topbar/pomodoro_indicator.h"
#include "presentation/widgets/floating_message.h"
#include "services/focus/focus_controller.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace topbar_indicators_test {

namespace {

// A blocker that keeps its state in memory and can be told to fail.
struct FakeBlocker {
    bool blocking = false;
    int applies = 0;
    std::optional<QString> blockerError;
    std::optional<QString> removeError;
    bool otherError = false;
    FocusController::Backend backend() {
        FocusController::Backend b;
        b.isBlocking = [this] { return async::ready(blocking); };
        b.apply = [this](const QStringList &) -> QFuture<void> {
            ++applies;
            if (blockerError) return async::failed(HostBlockerException(*blockerError));
            if (otherError) return async::failed(AppException("disk full"));
            blocking = true;
            return async::ready();
        };
        b.remove = [this] {
            if (removeError) return async::failed(HostBlockerException(*removeError));
            blocking = false;
            return async::ready();
        };
        return b;
    }
};

class FocusIndicatorTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        controller = std::make_unique<FocusController>(Preferences::instance(), blocker.backend(), [this] { return now; });
        window.resize(800, 500);
        capsule = new TopbarFocus([this] { ++fullViews; }, &window, controller.get());
        window.show();
    }
    FocusPopup *openPopup() {
        capsule->openPopup();
        return capsule->popup();
    }
    void pressToggle(FocusPopup *popup) {
        popup->findChild<QPushButton *>("focusToggle")->click();
        QCoreApplication::processEvents();
    }
    FakeBlocker blocker;
    QDateTime now = QDateTime::currentDateTimeUtc();
    std::unique_ptr<FocusController> controller;
    QWidget window;
    TopbarFocus *capsule = nullptr;
    int fullViews = 0;
};

TEST(FocusControllerFormat, RemainingLabel) {
    const std::vector<std::pair<qint64, QString>> cases = {{0, "00:00"},    {59, "00:59"},    {1500, "25:00"},
                                                           {5400, "90:00"}, {6000, "100:00"}, {-5, "00:00"}};
    for (const auto &[seconds, text] : cases) EXPECT_EQ(FocusController::formatRemaining(seconds), text) << seconds;
}

TEST_F(FocusIndicatorTest, StartWithTimerThenStop) {
    EXPECT_EQ(capsule->text(), "Focus");
    EXPECT_EQ(capsule->toolTip(), "Focus Mode — blokir situs pengganggu");
    FocusPopup *popup = openPopup();
    EXPECT_EQ(popup->bigText(), "Nonaktif");
    EXPECT_EQ(popup->findChild<QLabel *>("focusDomains")->text(), "13 situs dipilih");
    popup->findChild<QPushButton *>("durationChip_25")->click();
    pressToggle(popup);
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(capsule->text(), "25:00");
    EXPECT_EQ(popup->bigText(), "25:00");
    EXPECT_EQ(popup->findChild<QLabel *>("focusBigText")->property("textPixelSize").toInt(), 34);
    EXPECT_EQ(popup->findChild<QLabel *>("focusDomains")->text(), "13 situs diblokir");
    EXPECT_EQ(popup->findChild<QPushButton *>("focusToggle")->text(), "Stop Fokus");

    pressToggle(popup);
    EXPECT_FALSE(controller->isActive());
    EXPECT_EQ(capsule->text(), "Focus");
    EXPECT_FALSE(controller->endsAt().has_value());
}

TEST_F(FocusIndicatorTest, NoTimerAndFreshChoiceOnReopen) {
    FocusPopup *popup = openPopup();
    popup->chooseMinutes(50);
    capsule->openPopup(); // reopened without starting
    popup = capsule->popup();
    EXPECT_EQ(popup->chosenMinutes(), 0);
    pressToggle(popup);
    EXPECT_EQ(capsule->text(), "Fokus");
    EXPECT_EQ(capsule->toolTip(), "Focus aktif — klik untuk kontrol");
    EXPECT_EQ(popup->bigText(), "Aktif");
    EXPECT_EQ(popup->findChild<QLabel *>("focusBigText")->property("textPixelSize").toInt(), 20);
    EXPECT_TRUE(popup->findChild<QPushButton *>("durationChip_0")->isHidden() ||
                !popup->findChild<QPushButton *>("durationChip_0")->isVisible());
}

TEST_F(FocusIndicatorTest, RefusalsAndFailuresShowTheirMessage) {
    controller->setSelectedDomains({});
    FocusPopup *popup = openPopup();
    pressToggle(popup);
    EXPECT_EQ(blocker.applies, 0);
    EXPECT_EQ(FloatingMessage::current(capsule), "Pilih domain dulu di Focus Mode.");

    controller->setSelectedDomains({"example.com"});
    blocker.blockerError = QStringLiteral("Dibatalkan — password admin tidak dimasukkan.");
    pressToggle(popup);
    EXPECT_EQ(FloatingMessage::current(capsule), "Dibatalkan — password admin tidak dimasukkan.");
    EXPECT_FALSE(controller->isActive());
    EXPECT_FALSE(popup->isBusy());
    EXPECT_TRUE(popup->findChild<QPushButton *>("focusToggle")->isEnabled());

    blocker.blockerError.reset();
    blocker.otherError = true;
    pressToggle(popup);
    EXPECT_EQ(FloatingMessage::current(capsule), "Gagal: disk full");
}

// A session whose end could not lift the block: the pop-up tells it as it tells a failed stop,
// at once when it is open, else when it is opened next; a stop that works clears it.
TEST_F(FocusIndicatorTest, AFailedEndOfSessionShowsWhereStopErrorsShow) {
    const QString cancelled = QStringLiteral("Dibatalkan — password admin tidak dimasukkan.");
    for (const bool openAtTheEnd : {false, true}) {
        SCOPED_TRACE(openAtTheEnd ? "pop-up open" : "pop-up closed");
        FloatingMessage::show(capsule, "earlier");
        FocusPopup *popup = openPopup();
        popup->chooseMinutes(25);
        pressToggle(popup);
        ASSERT_TRUE(controller->isActive());
        if (!openAtTheEnd) popup->window()->close();
        blocker.removeError = cancelled;
        now = now.addSecs(25 * 60 + 1);
        controller->tick();
        QCoreApplication::processEvents();
        EXPECT_EQ(controller->lastError(), cancelled);
        EXPECT_EQ(capsule->text(), "00:00");
        EXPECT_EQ(FloatingMessage::current(capsule), openAtTheEnd ? cancelled : QStringLiteral("earlier"));
        if (!openAtTheEnd) {
            popup = openPopup();
            EXPECT_EQ(FloatingMessage::current(capsule), cancelled);
        }
        EXPECT_EQ(popup->findChild<QPushButton *>("focusToggle")->text(), "Stop Fokus");
        blocker.removeError.reset();
        pressToggle(popup);
        EXPECT_FALSE(controller->isActive());
        EXPECT_EQ(controller->lastError(), "");
    }
}

TEST_F(FocusIndicatorTest, RefreshFollowsABlockMadeOutside) {
    blocker.blocking = true;
    async::take(controller->refresh());
    EXPECT_TRUE(controller->isActive());
    EXPECT_EQ(capsule->text(), "Fokus");
}

class PomodoroIndicatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(800, 500);
        capsule = new TopbarPomodoro([this] { ++fullViews; }, &window, &provider);
        window.show();
        capsule->openPopup();
        popup = capsule->popup();
    }
    QString time() const { return popup->findChild<QLabel *>("pomodoroTime")->text(); }
    bool selected(const QString &name) const { return popup->findChild<QPushButton *>(name)->property("selected").toBool(); }
    void click(const QString &name) { popup->findChild<QPushButton *>(name)->click(); }

    // Reaches neither the desktop nor the hosts file.
    pomodorofakes::RecordingFocus focus;
    QList<pomodorofakes::Shown> shown;
    PomodoroProvider provider{pomodorofakes::inertOptions(focus, shown)};
    QWidget window;
    TopbarPomodoro *capsule = nullptr;
    PomodoroPopup *popup = nullptr;
    int fullViews = 0;
};

TEST_F(PomodoroIndicatorTest, DefaultsQuickDurationsAndModes) {
    EXPECT_EQ(capsule->text(), "Pomodoro");
    EXPECT_EQ(time(), "25:00");
    EXPECT_EQ(popup->findChild<QLabel *>("pomodoroLabel")->text(), "Focus Time");
    EXPECT_EQ(popup->findChild<QProgressBar *>("pomodoroProgress")->value(), 0);
    EXPECT_EQ(popup->findChild<QPushButton *>("pomodoroStartPause")->text(), "Start");
    EXPECT_TRUE(selected("quickChip_25"));

    click("quickChip_45");
    EXPECT_EQ(time(), "45:00");
    EXPECT_TRUE(selected("quickChip_45"));
    EXPECT_FALSE(selected("quickChip_25"));
    EXPECT_TRUE(selected("modeChip_0")); // still the work mode

    click("modeChip_1");
    EXPECT_EQ(time(), "05:00");
    EXPECT_EQ(popup->findChild<QLabel *>("pomodoroLabel")->text(), "Short Break");
    EXPECT_TRUE(selected("quickChip_5"));
    EXPECT_TRUE(selected("modeChip_1"));
}

// The running countdown reads on the dark bar (WCAG's 4.5:1 for text) in every mode's colour.
TEST_F(PomodoroIndicatorTest, TheRunningCapsuleReadsOnTheDarkBar) {
    const auto luminance = [](const QColor &c) {
        auto lin = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const auto over = [](const QColor &fill, const QColor &under) {
        const qreal a = fill.alphaF();
        return QColor::fromRgbF(fill.redF() * a + under.redF() * (1 - a), fill.greenF() * a + under.greenF() * (1 - a),
                                fill.blueF() * a + under.blueF() * (1 - a));
    };
    AppTheme::apply(true);
    click("pomodoroStartPause");
    for (const char *mode : {"modeChip_0", "modeChip_1", "modeChip_2"}) {
        click(mode);
        if (!provider.isRunning()) click("pomodoroStartPause");
        ASSERT_TRUE(provider.isRunning()) << mode;
        const TopbarCapsule::Look &look = capsule->look();
        const QColor behind = over(look.fill, AppTheme::colors().surfaceContainerLow);
        const qreal a = luminance(look.textColor), b = luminance(behind);
        EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5) << mode << " " << look.textColor.name().toStdString();
    }
    AppTheme::apply(false);
}

TEST_F(PomodoroIndicatorTest, RunningShowsTheCountdownEverywhere) {
    click("pomodoroStartPause");
    EXPECT_TRUE(provider.isRunning());
    EXPECT_EQ(popup->findChild<QPushButton *>("pomodoroStartPause")->text(), "Pause");
    provider.setRemainingForTest(1125);
    EXPECT_EQ(capsule->text(), "18:45");
    EXPECT_EQ(time(), "18:45");
    EXPECT_EQ(popup->findChild<QProgressBar *>("pomodoroProgress")->value(), 250);

    click("pomodoroBlock");
    EXPECT_TRUE(provider.blockDistractions());
    click("pomodoroStartPause");
    EXPECT_FALSE(provider.isRunning());
    EXPECT_EQ(capsule->text(), "Pomodoro");
    popup->findChild<QToolButton *>("pomodoroReset")->click();
    EXPECT_EQ(time(), "25:00");

    EXPECT_DOUBLE_EQ(PomodoroPopup::progressOf(0, 0), 0.0);
    EXPECT_DOUBLE_EQ(PomodoroPopup::progressOf(0, 300), 1.0);
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives the running pop-up in both themes.
TEST_F(PomodoroIndicatorTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    click("pomodoroStartPause");
    provider.setRemainingForTest(1125);
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        if (dark) {
            popup->window()->close();
            QTest::qWait(100);
            capsule->openPopup();
            QTest::qWait(300);
            popup = capsule->popup();
        }
        ASSERT_NE(popup, nullptr);
        shotfolder::save(*popup->window(), dark ? "pomodoro-popup-dark" : "pomodoro-popup-light");
        window.grab().save(qEnvironmentVariable("WF_SCREENSHOT").replace(".png", dark ? "-topbar-dark.png" : "-topbar-light.png"));
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace topbar_indicators_test
