// The focus screen offscreen over a controller of its own, the hosts file under the test's
// root, the fake administrator prompt and (where named) the helper installed under that root.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "presentation/providers/pomodoro_fakes.h"
#include "presentation/screens/focus_mode/focus_mode_screen.h"
#include "presentation/widgets/floating_message.h"
#include "services/focus/focus_categories.h"
#include "services/focus/focus_controller.h"
#include "services/focus/hosts_root.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace focus_mode_screen_test {

namespace {

using adminfakes::FakeElevator;

const QString kDomainsKey = QStringLiteral("focus_selected_domains");

class FocusModeScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        hosts.place("127.0.0.1 localhost\n");
        elevator = std::make_unique<FakeElevator>();
        controller =
            std::make_unique<FocusController>(Preferences::instance(), FocusController::hostsBackend(), [this] { return now; });
    }
    void TearDown() override {
        screen = nullptr;
        window.reset();
        controller.reset();
        elevator.reset();
        hosts.restore();
    }
    void open() {
        window = std::make_unique<QWidget>();
        window->resize(1280, 860);
        screen = new FocusModeScreen(controller.get(), window.get());
        screen->resize(1280, 860);
        window->show();
        ASSERT_TRUE(testawait::spinUntil([&] { return !screen->isLoading(); }, 20000));
    }
    // The prompt's next answers ("" runs the write).
    void answer(const char *code) {
        elevator.reset();
        elevator = std::make_unique<FakeElevator>(code);
    }
    template <typename W = QPushButton> W *find(const QString &name) const {
        // Cards of an earlier drawing wait for their deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        W *w = screen->findChild<W *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const QString &name) const { return find<QLabel>(name)->text(); }
    void click(const QString &name) { find(name)->click(); }
    // Clicks and waits for the busy operation to end; the message it left.
    QString run(const QString &name) {
        click(name);
        EXPECT_TRUE(testawait::spinUntil([&] { return !screen->isBusy(); }, 20000));
        return FloatingMessage::current(screen);
    }
    bool blocked() const { return HostBlockerService::isBlocking(); }

    hostsroot::HostsRoot hosts;
    std::unique_ptr<FakeElevator> elevator;
    QDateTime now = QDateTime::fromString(QStringLiteral("2026-03-01T09:00:00Z"), Qt::ISODate);
    std::unique_ptr<FocusController> controller;
    std::unique_ptr<QWidget> window;
    FocusModeScreen *screen = nullptr; // owned by window
};

TEST_F(FocusModeScreenTest, FirstRunShowsTheDefaultsReadyToBlock) {
    open();
    EXPECT_EQ(controller->selected(), FocusController::defaultDomains());
    EXPECT_EQ(text("focusStatusTitle"), "Focus inactive");
    EXPECT_EQ(text("focusStatusLine"), "13 domains selected, ready to block");
    EXPECT_EQ(find("focusStatusButton")->text(), "Start Focus");
    // The five categories: the first two selected, the others not.
    const QList<FocusCategory> &categories = focusCategories();
    ASSERT_EQ(categories.size(), 5);
    const int counts[] = {5, 8, 4, 4, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(categories[i].domains.size(), counts[i]) << categories[i].name.toStdString();
        EXPECT_EQ(find(QStringLiteral("focusToggleAll_%1").arg(i))->text(), i < 2 ? "Remove all" : "Select all");
        for (const QString &d : categories[i].domains) {
            EXPECT_EQ(HostBlockerService::_normalize({d}), QStringList{d}) << "bare lower-case: " << d.toStdString();
            EXPECT_EQ(find("focusDomain_" + d)->isChecked(), i < 2) << d.toStdString();
        }
    }
    EXPECT_TRUE(screen->customDomains().isEmpty());
    EXPECT_EQ(text("focusHelperTitle"), "Asks for a password on each start/stop");
    EXPECT_EQ(find("focusHelperButton")->text(), "Enable");

    // Select all, then remove all, on one category.
    click("focusToggleAll_3");
    EXPECT_EQ(find("focusToggleAll_3")->text(), "Remove all");
    EXPECT_EQ(text("focusStatusLine"), "17 domains selected, ready to block");
    click("focusToggleAll_0");
    EXPECT_EQ(text("focusStatusLine"), "12 domains selected, ready to block");
    EXPECT_EQ(Preferences::instance().getStringList(kDomainsKey)->size(), 12);
}

TEST_F(FocusModeScreenTest, StartsThatFailShowOnlyTheirMessageAndStayInactive) {
    const struct {
        const char *what;
        QStringList selection;
        const char *prompt; // the fake prompt's answer
        QString message;
    } cases[] = {
        {"empty selection", {}, "", "Pick at least one domain first."},
        {"no usable domain", {"localhost", "nodot"}, "", "Tidak ada domain untuk diblokir."},
        {"dismissed prompt", {"example.com"}, "126", "Dibatalkan — password admin tidak dimasukkan."},
    };
    for (const auto &c : cases) {
        controller->setSelectedDomains(c.selection);
        answer(c.prompt);
        if (!screen) open();
        click("focusStatusButton");
        ASSERT_TRUE(testawait::spinUntil([&] { return !screen->isBusy() && !FloatingMessage::current(screen).isEmpty(); }, 20000))
            << c.what;
        EXPECT_EQ(FloatingMessage::current(screen), c.message) << c.what;
        EXPECT_FALSE(controller->isActive()) << c.what;
        EXPECT_FALSE(blocked()) << c.what;
        EXPECT_EQ(text("focusStatusTitle"), "Focus inactive") << c.what;
        QWidget *message = window->findChild<QWidget *>("floatingMessage");
        ASSERT_NE(message, nullptr);
        EXPECT_NE(message->styleSheet().indexOf("#d32f2f", 0, Qt::CaseInsensitive), -1) << "on red: " << c.what;
        message->close();
        delete message;
    }
}

TEST_F(FocusModeScreenTest, ASessionThroughThePromptWithItsTimerEndsByItself) {
    controller->setSelectedDomains({"example.com", "news.example.org"});
    open();
    click("focusMinutes_25");
    EXPECT_EQ(screen->minutes(), 25);
    EXPECT_TRUE(find("focusMinutes_25")->isChecked());
    EXPECT_EQ(run("focusStatusButton"), "Focus active — 2 domains blocked. 🔒");
    EXPECT_TRUE(blocked());
    EXPECT_EQ(text("focusStatusTitle"), "Focus active");
    EXPECT_EQ(find("focusStatusButton")->text(), "Stop");
    now = now.addSecs(1);
    controller->tick();
    EXPECT_EQ(text("focusStatusLine"), "2 domains being blocked · remaining 24:59");
    EXPECT_EQ(text("focusTimerRemaining"), "remaining 24:59");
    // While active: duration chips off, domain chips on and saved.
    for (int m : {0, 25, 50, 90}) EXPECT_FALSE(find(QStringLiteral("focusMinutes_%1").arg(m))->isEnabled()) << m;
    click("focusDomain_youtube.com");
    EXPECT_TRUE(find("focusDomain_youtube.com")->isChecked());
    EXPECT_TRUE(Preferences::instance().getStringList(kDomainsKey)->contains("youtube.com"));

    now = now.addSecs(25 * 60);
    controller->tick();
    ASSERT_TRUE(testawait::spinUntil([&] { return !controller->isActive(); }, 20000));
    EXPECT_FALSE(blocked());
    EXPECT_EQ(text("focusStatusTitle"), "Focus inactive");
    EXPECT_TRUE(find("focusMinutes_50")->isEnabled());
    EXPECT_TRUE(hosts.leftovers().isEmpty());
}

TEST_F(FocusModeScreenTest, CustomEntriesStayAsTypedAndLeaveWithTheirCloseMark) {
    open();
    auto *input = find<QLineEdit>("focusCustomInput");
    EXPECT_EQ(input->placeholderText(), "e.g. reddit.com");
    input->setText("   ");
    click("focusCustomAdd");
    EXPECT_TRUE(screen->customDomains().isEmpty()) << "blank adds nothing";
    input->setText("  HTTPS://Example.com/Path  ");
    EXPECT_TRUE(screen->hasUnsavedChanges());
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_EQ(input->text(), "");
    EXPECT_EQ(screen->customDomains(), QStringList{"https://example.com/path"});
    EXPECT_EQ(find("focusCustom_https://example.com/path")->text(), "https://example.com/path");
    EXPECT_EQ(text("focusStatusLine"), "14 domains selected, ready to block");
    click("focusCustom_https://example.com/path");
    EXPECT_TRUE(screen->customDomains().isEmpty());
    EXPECT_EQ(screen->findChild<QPushButton *>("focusCustom_https://example.com/path", Qt::FindChildrenRecursively) &&
                  screen->findChild<QPushButton *>("focusCustom_https://example.com/path")->isVisibleTo(screen),
              false);
}

// Closing with a typed domain asks; saving adds it, discarding drops the text only.
TEST_F(FocusModeScreenTest, ClosingWithATypedDomainAsksAndSavesOrDiscards) {
    open();
    EXPECT_TRUE(Unsaved::holders(window.get()).isEmpty());
    const struct {
        const char *typed;
        const char *button;
        QStringList custom;
    } cases[] = {{"Work.example ", "unsavedSave", {"work.example"}}, {"other.example", "unsavedDiscard", {"work.example"}}};
    for (const auto &c : cases) {
        find<QLineEdit>("focusCustomInput")->setText(c.typed);
        const auto holders = Unsaved::holders(window.get());
        ASSERT_EQ(holders.size(), 1);
        EXPECT_TRUE(Unsaved::summaries(holders).first().contains(QString(c.typed).trimmed()));
        QFuture<bool> closing = Unsaved::settle(window.get(), holders, {});
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.button, 5000)) << c.button;
        EXPECT_TRUE(testawait::await(closing, 5000)) << c.button;
        EXPECT_FALSE(screen->hasUnsavedChanges()) << c.button;
        EXPECT_EQ(screen->customDomains(), c.custom) << c.button;
    }
}

TEST_F(FocusModeScreenTest, ABlockFromThePomodoroShowsAtOnceWithTheLastRefreshCount) {
    controller->setSelectedDomains({"example.com", "example.org"});
    open();
    PomodoroProvider::Options o;
    o.focus = PomodoroFocusLink::to(*controller);
    QList<pomodorofakes::Shown> shown;
    o.notify = pomodorofakes::recordingNotify(shown);
    o.ownTimer = false;
    PomodoroProvider pomodoro(o);
    pomodoro.setBlockDistractions(true);
    pomodoro.start();
    ASSERT_TRUE(testawait::spinUntil([&] { return controller->isActive(); }, 20000));
    EXPECT_EQ(text("focusStatusTitle"), "Focus active");
    EXPECT_EQ(text("focusStatusLine"), "0 domains being blocked") << "the count of the last refresh";
    click("focusRefresh");
    ASSERT_TRUE(testawait::spinUntil([&] { return text("focusStatusLine") == "2 domains being blocked"; }, 20000));
    pomodoro.pause();
    ASSERT_TRUE(testawait::spinUntil([&] { return !controller->isActive(); }, 20000));
    EXPECT_EQ(text("focusStatusTitle"), "Focus inactive");
}

TEST_F(FocusModeScreenTest, HelperInstallAndRemovalWithTheBusyGuard) {
    open();
    // While the install's prompt waits, the three buttons are off.
    elevator.reset();
    elevator = std::make_unique<FakeElevator>("", "sleep 1"); // the prompt takes a second
    click("focusHelperButton");
    EXPECT_TRUE(screen->isBusy());
    EXPECT_FALSE(find("focusRefresh")->isEnabled());
    EXPECT_FALSE(find("focusStatusButton")->isEnabled());
    EXPECT_FALSE(find("focusHelperButton")->isEnabled());
    EXPECT_NE(screen->findChild<QWidget *>("focusStatusSpinner"), nullptr);
    ASSERT_TRUE(testawait::spinUntil([&] { return !screen->isBusy(); }, 20000));
    EXPECT_EQ(FloatingMessage::current(screen), "Passwordless mode active — start/stop won't ask for a password anymore. 🎉");
    EXPECT_EQ(text("focusHelperTitle"), "Passwordless mode active");
    EXPECT_EQ(find("focusHelperButton")->text(), "Detach");
    EXPECT_TRUE(find("focusRefresh")->isEnabled());

    // Start and stop now go through the helper.
    EXPECT_EQ(run("focusStatusButton"), "Focus active — 13 domains blocked. 🔒");
    EXPECT_TRUE(blocked());
    EXPECT_EQ(text("focusStatusLine"), "13 domains being blocked");
    EXPECT_EQ(run("focusStatusButton"), "Blocking lifted — all sites are accessible again.");
    EXPECT_FALSE(blocked());

    answer("126");
    EXPECT_EQ(run("focusHelperButton"), "Dibatalkan — password admin tidak dimasukkan.");
    EXPECT_EQ(find("focusHelperButton")->text(), "Detach");
    answer("");
    EXPECT_EQ(run("focusHelperButton"), "Passwordless mode detached. Start/stop will ask for a password again.");
    EXPECT_EQ(find("focusHelperButton")->text(), "Enable");
    EXPECT_FALSE(QFile::exists(hosts.paths.script));
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives the screen in both themes.
TEST_F(FocusModeScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    controller->addCustom("example.dev");
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        screen = nullptr;
        window.reset();
        open();
        QTest::qWait(300);
        shotfolder::save(*window, dark ? "focus-dark" : "focus-light");
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace focus_mode_screen_test
