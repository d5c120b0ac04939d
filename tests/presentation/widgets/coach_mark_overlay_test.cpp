#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "support/test_env.h"

namespace coach_mark_overlay_test {

namespace {
class CoachMarkTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
    }
    void TearDown() override {
        window.reset(); // takes a running tutorial with it
        QTest::qWait(10);
        ASSERT_EQ(CoachMarkOverlay::active(), nullptr);
        for (TutorialKey *key : TutorialKeys::all()) key->detach();
    }
    QLabel *counter() const { return window->findChild<QLabel *>("coachCounter"); }
    QPushButton *nextButton() const { return window->findChild<QPushButton *>("coachNext"); }
    // Waits until the card is idle again (fades and scrolls done), then presses a button.
    void press(const char *name) {
        ASSERT_TRUE(QTest::qWaitFor([] { return !CoachMarkOverlay::active() || CoachMarkOverlay::active()->isIdle(); }, 8000));
        auto *b = window->findChild<QPushButton *>(name);
        ASSERT_TRUE(b);
        b->click();
    }
    QWidget *target(TutorialKey &key, const QRect &geometry) {
        auto *w = new QWidget(window.get()); // no style sheet can resize a plain widget
        w->setGeometry(geometry);
        w->show();
        key.attach(w);
        return w;
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(CoachMarkTest, DoneFlagsUseTheCaseKeptIdNamesAndResetRemovesThem) {
    const std::pair<TutorialId, const char *> keys[] = {
        {TutorialId::home, "tutorial_home_done_v1"},       {TutorialId::dbList, "tutorial_dbList_done_v1"},
        {TutorialId::sshList, "tutorial_sshList_done_v1"}, {TutorialId::sftp, "tutorial_sftp_done_v1"},
        {TutorialId::rest, "tutorial_rest_done_v1"},       {TutorialId::addConnection, "tutorial_addConnection_done_v1"},
        {TutorialId::addSsh, "tutorial_addSsh_done_v1"},
    };
    auto &prefs = Preferences::instance();
    for (const auto &[id, key] : keys) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(async::take(isTutorialDone(id)));
        async::take(markTutorialDone(id));
        EXPECT_EQ(prefs.getBool(key), std::optional<bool>(true));
        EXPECT_TRUE(async::take(isTutorialDone(id)));
        async::take(resetTutorial(id));
        EXPECT_FALSE(prefs.contains(key));
        EXPECT_FALSE(async::take(isTutorialDone(id)));
    }
    EXPECT_FALSE(prefs.contains("tutorial_dblist_done_v1"));
    async::take(markHomeTutorialDone());
    EXPECT_TRUE(async::take(isHomeTutorialDone()));
    EXPECT_TRUE(prefs.getBool("tutorial_home_done_v1").value_or(false));
}

TEST_F(CoachMarkTest, EachTutorialPointsAtItsElementsInOrder) {
    const std::pair<TutorialId, QStringList> order[] = {
        {TutorialId::home, {"tutorial_primary_tools", "tutorial_vibe_coding", "tutorial_more_tools", "tutorial_bottom_nav"}},
        {TutorialId::dbList, {"tutorial_db_fab", "tutorial_db_search", "tutorial_db_filters"}},
        {TutorialId::sshList, {"tutorial_ssh_fab", "tutorial_ssh_search"}},
        {TutorialId::sftp, {"tutorial_sftp_local", "tutorial_sftp_remote"}},
        {TutorialId::rest, {"tutorial_rest_url", "tutorial_rest_send", "tutorial_rest_response"}},
        {TutorialId::addConnection, {"tutorial_add_conn_engine", "tutorial_add_conn_alias", "tutorial_add_conn_actions"}},
        {TutorialId::addSsh,
         {"tutorial_add_ssh_alias", "tutorial_add_ssh_host", "tutorial_add_ssh_auth", "tutorial_add_ssh_save"}},
    };
    for (const auto &[id, labels] : order) {
        SCOPED_TRACE(tutorialIdName(id).toStdString());
        QStringList got;
        for (const CoachMarkStep &step : tutorialSteps(id)) {
            ASSERT_TRUE(step.target);
            got << step.target->label();
            EXPECT_FALSE(step.title.isEmpty());
            EXPECT_FALSE(step.description.isEmpty());
            EXPECT_NE(step.title, step.description);
        }
        EXPECT_EQ(got, labels);
    }
    // Fixed texts and string-table texts side by side.
    const auto db = tutorialSteps(TutorialId::dbList);
    EXPECT_EQ(db[0].title, "Add Connection");
    EXPECT_EQ(db[2].title, "Filter by Engine");
    EXPECT_EQ(tutorialSteps(TutorialId::rest)[0].title, "Method + URL");
    EXPECT_EQ(tutorialSteps(TutorialId::home)[3].title, "5 Tab Utama");
    EXPECT_EQ(TutorialKeys::all().size(), 22);
    EXPECT_EQ(tutorialDelayMs(TutorialId::home), 650);
    EXPECT_EQ(tutorialDelayMs(TutorialId::addSsh), 400);
}

TEST_F(CoachMarkTest, CardGoesBelowUpToFiftyFivePercentAndAboveLower) {
    struct Case {
        const char *name;
        QSize window;
        std::optional<QRect> target;
        QRect card;
    };
    const int h = 120;
    const Case cases[] = {
        // centre at 330 = 0.55 * 600: still below
        {"centre exactly at 55 %", {800, 600}, QRect(100, 310, 200, 40), QRect(190, 310 + 40 + 18, 420, h)},
        {"centre just lower", {800, 600}, QRect(100, 311, 200, 40), QRect(190, 311 - 18 - h, 420, h)},
        {"no target", {800, 600}, std::nullopt, QRect(190, 100, 420, h)},
        {"narrow window", {300, 600}, QRect(0, 0, 50, 50), QRect(16, 68, 268, h)},
        // The card never leaves the window: the other side, else pushed inside.
        {"high target, no room below: above", {800, 320}, QRect(100, 160, 200, 30), QRect(190, 22, 420, h)},
        {"tall panel reaching the top: inside the window", {800, 600}, QRect(0, 70, 800, 530), QRect(190, 8, 420, h)},
        {"room on neither side: inside the window", {800, 200}, QRect(100, 120, 200, 40), QRect(190, 8, 420, h)},
        {"target above the window's top", {800, 600}, QRect(100, -200, 200, 40), QRect(190, 8, 420, h)},
        {"target below the window's bottom", {800, 600}, QRect(100, 900, 200, 40), QRect(190, 472, 420, h)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CoachMarkOverlay::cardGeometry(c.window, c.target, h), c.card);
    }
}

TEST_F(CoachMarkTest, EmptyStepsFinishAtOnceAndASecondTutorialIsIgnored) {
    int finished = 0, skipped = 0;
    window->show();
    CoachMarkOverlay::show(
        window.get(), {}, [&] { ++finished; }, [&] { ++skipped; });
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(CoachMarkOverlay::active(), nullptr);

    target(TutorialKeys::dbFab(), QRect(20, 20, 80, 30));
    CoachMarkOverlay::show(
        window.get(), {{&TutorialKeys::dbFab(), "A", "a", "add", Qt::green}}, [&] { ++finished; }, [&] { ++skipped; });
    ASSERT_NE(CoachMarkOverlay::active(), nullptr);
    int otherCalls = 0;
    CoachMarkOverlay::show(
        window.get(), {{&TutorialKeys::dbFab(), "B", "b", "add", Qt::red}}, [&] { ++otherCalls; }, [&] { ++otherCalls; });
    EXPECT_EQ(otherCalls, 0);
    EXPECT_EQ(window->findChild<QLabel *>("coachTitle")->text(), "A");
    // One step: "1/1" and the finishing button.
    EXPECT_EQ(counter()->text(), "1/1");
    EXPECT_EQ(nextButton()->text(), "Selesai");
    press("coachNext");
    nextButton()->click(); // a second tap while it fades out
    ASSERT_TRUE(QTest::qWaitFor([&] { return CoachMarkOverlay::active() == nullptr; }, 8000));
    QTest::qWait(50);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(otherCalls, 0);
}

TEST_F(CoachMarkTest, StepsAdvanceInOrderAndSkippingEndsAsSkipped) {
    window->show();
    target(TutorialKeys::restUrlBar(), QRect(20, 20, 300, 30));
    target(TutorialKeys::restSendBtn(), QRect(340, 20, 80, 30));
    // restResponse is not on screen: that step darkens everything.
    int finished = 0, skipped = 0;
    CoachMarkOverlay::show(
        window.get(), tutorialSteps(TutorialId::rest), [&] { ++finished; }, [&] { ++skipped; });
    auto *view = CoachMarkOverlay::active();
    ASSERT_TRUE(view);
    EXPECT_EQ(counter()->text(), "1/3");
    EXPECT_EQ(nextButton()->text(), "Lanjut");
    EXPECT_EQ(view->targetRect(), QRect(20, 20, 300, 30));
    press("coachNext");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->currentIndex() == 1; }, 8000));
    EXPECT_EQ(counter()->text(), "2/3");
    EXPECT_EQ(view->targetRect(), QRect(340, 20, 80, 30));
    press("coachNext");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->currentIndex() == 2; }, 8000));
    EXPECT_EQ(view->targetRect(), std::nullopt);
    EXPECT_EQ(view->card()->geometry().top(), 100);
    EXPECT_EQ(nextButton()->text(), "Selesai");
    press("coachSkip");
    ASSERT_TRUE(QTest::qWaitFor([&] { return CoachMarkOverlay::active() == nullptr; }, 8000));
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(finished, 0);
}

TEST_F(CoachMarkTest, EscapeEndsTheTourAsSkipWhereverTheFocusIs) {
    window->show();
    auto *field = new QLineEdit(window.get());
    field->show();
    target(TutorialKeys::restUrlBar(), QRect(20, 20, 300, 30));
    int finished = 0, skipped = 0;
    CoachMarkOverlay::show(
        window.get(), tutorialSteps(TutorialId::rest), [&] { ++finished; }, [&] { ++skipped; });
    ASSERT_TRUE(CoachMarkOverlay::active());
    QApplication::setActiveWindow(window.get());
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active()->isIdle(); }, 8000));
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return CoachMarkOverlay::active() == nullptr; }, 8000));
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(finished, 0);
    // With no tour, Escape is the field's again.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(skipped, 1);
}

TEST_F(CoachMarkTest, ScrollsAFarTargetIntoViewAndTheHoleFollowsIt) {
    auto *layout = new QVBoxLayout(window.get());
    auto *area = new QScrollArea(window.get());
    layout->addWidget(area);
    auto *content = new QWidget;
    content->setFixedSize(700, 3000);
    auto *far = new QPushButton("far", content);
    far->setGeometry(40, 2500, 200, 40);
    TutorialKeys::dbSearchBar().attach(far);
    area->setWidget(content);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    CoachMarkOverlay::show(
        window.get(), {{&TutorialKeys::dbSearchBar(), "Search", "d", "search", Qt::blue}}, [] {}, [] {});
    auto *view = CoachMarkOverlay::active();
    ASSERT_TRUE(view);
    const int viewport = area->viewport()->height();
    const int wanted = qRound(2500 - 0.25 * (viewport - 40));
    ASSERT_LT(wanted, area->verticalScrollBar()->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return qAbs(area->verticalScrollBar()->value() - wanted) <= 1; }, 8000));
    QTest::qWait(50); // the animation's last frame
    // A quarter of the free space above the target.
    const QPoint inViewport = far->mapTo(area->viewport(), QPoint(0, 0));
    EXPECT_NEAR(inViewport.y(), 0.25 * (viewport - 40), 1.0);
    QTest::qWait(50);
    EXPECT_EQ(view->targetRect(), QRect(far->mapTo(window.get(), QPoint(0, 0)), far->size()));
    // Scrolling by hand moves the hole too.
    area->verticalScrollBar()->setValue(wanted - 100);
    QTest::qWait(60);
    EXPECT_EQ(view->targetRect(), QRect(far->mapTo(window.get(), QPoint(0, 0)), far->size()));
}

TEST_F(CoachMarkTest, PointerInputOutsideTheCardReachesTheScreen) {
    auto *under = new QPushButton("under", window.get());
    under->setGeometry(600, 500, 150, 60);
    int clicks = 0;
    QObject::connect(under, &QPushButton::clicked, [&] { ++clicks; });
    target(TutorialKeys::sshFab(), QRect(20, 20, 60, 60));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    CoachMarkOverlay::show(
        window.get(), tutorialSteps(TutorialId::sshList), [] {}, [] {});
    QTest::qWait(CoachMarkOverlay::kFadeMs + 100);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(675, 530));
    EXPECT_EQ(clicks, 1);
    // The card takes its own clicks.
    auto *card = CoachMarkOverlay::active()->card();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, card->geometry().center());
    EXPECT_EQ(clicks, 1);
}

TEST_F(CoachMarkTest, AScreenRunsItsTutorialOnceAfterItsDelay) {
    target(TutorialKeys::sshFab(), QRect(20, 20, 60, 60));
    target(TutorialKeys::sshSearchBar(), QRect(100, 20, 300, 40));
    CoachMarkOverlay::startWhenReady(window.get(), TutorialId::sshList);
    QTest::qWait(100);
    EXPECT_EQ(CoachMarkOverlay::active(), nullptr) << "not before the screen shows";
    window->show();
    QTest::qWait(tutorialDelayMs(TutorialId::sshList) / 2);
    EXPECT_EQ(CoachMarkOverlay::active(), nullptr) << "not before the delay";
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() != nullptr; }, 8000));
    press("coachNext");
    press("coachNext");
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() == nullptr; }, 8000));
    EXPECT_TRUE(async::take(isTutorialDone(TutorialId::sshList)));

    // Done: the next visit shows nothing.
    auto second = std::make_unique<QWidget>();
    second->resize(400, 300);
    CoachMarkOverlay::startWhenReady(second.get(), TutorialId::sshList);
    second->show();
    QTest::qWait(tutorialDelayMs(TutorialId::sshList) + 200);
    EXPECT_EQ(CoachMarkOverlay::active(), nullptr);
}
TEST_F(CoachMarkTest, AScreenGoneOrHiddenBeforeItsDelayStartsNothing) {
    // Own delay and steps; the builder runs only when the tutorial starts.
    int built = 0;
    auto steps = [&] {
        ++built;
        return QList<CoachMarkStep>{{&TutorialKeys::restSendBtn(), "Send", "d", "send", Qt::blue}};
    };
    target(TutorialKeys::restSendBtn(), QRect(20, 20, 80, 30));
    window->show();
    CoachMarkOverlay::startWhenReady(window.get(), TutorialId::rest, 300, steps);
    CoachMarkOverlay::startWhenReady(window.get(), TutorialId::rest, 300, steps); // asked twice: one tutorial
    QTest::qWait(100);
    window->hide();
    QTest::qWait(400);
    EXPECT_EQ(CoachMarkOverlay::active(), nullptr);
    EXPECT_EQ(built, 0);
    EXPECT_FALSE(async::take(isTutorialDone(TutorialId::rest))) << "it runs again at the next visit";

    // A new screen instance later: the builder's steps show after the given delay.
    auto screen = std::make_unique<QWidget>(window.get());
    screen->setGeometry(0, 0, 400, 300);
    window->show();
    CoachMarkOverlay::startWhenReady(screen.get(), TutorialId::rest, 300, steps);
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() != nullptr; }, 8000));
    EXPECT_EQ(built, 1);
    EXPECT_EQ(window->findChild<QLabel *>("coachTitle")->text(), "Send");
    press("coachSkip");
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() == nullptr; }, 8000));
    EXPECT_TRUE(async::take(isTutorialDone(TutorialId::rest)));

    // A screen destroyed while it waits starts nothing and does not crash.
    async::take(resetTutorial(TutorialId::rest));
    auto brief = std::make_unique<QWidget>(window.get());
    brief->show();
    CoachMarkOverlay::startWhenReady(brief.get(), TutorialId::rest, 200, steps);
    QTest::qWait(50);
    brief.reset();
    QTest::qWait(300);
    EXPECT_EQ(CoachMarkOverlay::active(), nullptr);
    EXPECT_EQ(built, 1);
}

// The tutorial belongs to its screen: another page in front hides it (and frees that page),
// coming back resumes the same step, and a screen that goes away ends it without its flag.
TEST_F(CoachMarkTest, ATutorialHidesWithItsScreenAndEndsUnmarkedWhenTheScreenGoes) {
    auto *pages = new QStackedWidget(window.get());
    pages->setGeometry(window->rect());
    QPointer<QWidget> screen = new QWidget;
    auto *other = new QPushButton("other page");
    pages->addWidget(screen);
    pages->addWidget(other);
    auto *fab = new QWidget(screen);
    fab->setGeometry(300, 250, 200, 100); // under where the card would sit
    TutorialKeys::sshFab().attach(fab);
    auto *search = new QWidget(screen);
    search->setGeometry(20, 20, 300, 40);
    TutorialKeys::sshSearchBar().attach(search);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    CoachMarkOverlay::startWhenReady(screen, TutorialId::sshList);
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() != nullptr; }, 8000));
    auto *view = CoachMarkOverlay::active();
    press("coachNext");
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->currentIndex() == 1 && view->isIdle(); }, 8000));
    ASSERT_TRUE(view->card()->isVisible());

    const QPoint underCard = view->card()->geometry().center();
    pages->setCurrentWidget(other); // another tab in front
    EXPECT_FALSE(view->isShown());
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(view->card()->isVisible());
    EXPECT_FALSE(view->skipButton()->isVisible());
    const QPoint middle = other->mapFrom(window.get(), underCard);
    EXPECT_EQ(window->childAt(underCard), other) << "nothing of the tutorial covers it";
    int clicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++clicks; });
    QTest::mouseClick(other, Qt::LeftButton, {}, middle);
    EXPECT_EQ(clicks, 1);
    QTest::qWait(100);
    EXPECT_EQ(CoachMarkOverlay::active(), view) << "hidden, not ended";
    EXPECT_FALSE(async::take(isTutorialDone(TutorialId::sshList)));

    pages->setCurrentWidget(screen); // back: the same step again
    EXPECT_TRUE(view->isShown());
    EXPECT_TRUE(view->card()->isVisible());
    EXPECT_TRUE(view->skipButton()->isVisible());
    EXPECT_EQ(view->currentIndex(), 1);
    EXPECT_EQ(counter()->text(), "2/2");

    // The whole window hidden and shown again also keeps it.
    window->hide();
    window->show();
    EXPECT_TRUE(view->card()->isVisible());

    // While hidden, another screen's tutorial takes its place; the hidden one ends unmarked.
    pages->setCurrentWidget(other);
    int otherEnds = 0;
    CoachMarkOverlay::show(
        other, {{&TutorialKeys::restSendBtn(), "Other", "o", "send", Qt::blue}}, [&] { ++otherEnds; }, [&] { ++otherEnds; });
    ASSERT_NE(CoachMarkOverlay::active(), nullptr);
    EXPECT_NE(CoachMarkOverlay::active(), view);
    EXPECT_TRUE(CoachMarkOverlay::active()->isShown());
    QTest::qWait(50);
    EXPECT_EQ(window->findChildren<QWidget *>("coachCard").size(), 1) << "the first one is gone";
    static_cast<QPushButton *>(CoachMarkOverlay::active()->skipButton())->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() == nullptr; }, 8000));
    EXPECT_EQ(otherEnds, 1);
    EXPECT_FALSE(async::take(isTutorialDone(TutorialId::sshList)));

    // The screen closed before its tutorial ended: it ends without setting the flag.
    pages->setCurrentWidget(screen);
    int ends = 0;
    CoachMarkOverlay::show(
        screen, tutorialSteps(TutorialId::sshList), [&] { ++ends; }, [&] { ++ends; });
    ASSERT_NE(CoachMarkOverlay::active(), nullptr);
    pages->setCurrentWidget(other);
    delete screen.data();
    ASSERT_TRUE(QTest::qWaitFor([] { return CoachMarkOverlay::active() == nullptr; }, 8000));
    QTest::qWait(50);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(window->findChild<QWidget *>("coachCard"), nullptr);
    EXPECT_EQ(window->findChild<QPushButton *>("coachSkip"), nullptr);
}
} // namespace

} // namespace coach_mark_overlay_test
