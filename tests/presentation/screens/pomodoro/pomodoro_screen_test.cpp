// The pomodoro screen offscreen over a store ticked by hand and a clock the test sets: the
// statistics periods and totals, the history rows, the chips, the ring and the title action.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "presentation/providers/pomodoro_fakes.h"
#include "presentation/screens/pomodoro/pomodoro_screen.h"
#include "presentation/screens/pomodoro/pomodoro_stats.h"
#include "support/await.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"

namespace pomodoro_screen_test {

namespace {

PomodoroSession pomodoroScreenSession(const QString &id, const QDateTime &at, int seconds, const QString &type) {
    PomodoroSession s;
    s.id = id;
    s.timestamp = at;
    s.durationSeconds = seconds;
    s.type = type;
    return s;
}

QStringList idsOf(const QList<PomodoroSession> &list) {
    QStringList ids;
    for (const auto &s : list) ids << s.id;
    return ids;
}

TEST(PomodoroStatsTest, PeriodsStartStrictlyAfterMidnightAndOnMonday) {
    const QDate monday(2025, 5, 5), thursday(2025, 5, 8);
    auto at = [](QDate d, int h, int m = 0) { return QDateTime(d, QTime(h, m)); };
    const QList<PomodoroSession> history = {
        pomodoroScreenSession("thu-noon", at(thursday, 12), 1500, "work"),
        pomodoroScreenSession("thu-midnight", at(thursday, 0), 300, "shortBreak"),
        pomodoroScreenSession("tue", at(thursday.addDays(-2), 9), 900, "longBreak"),
        pomodoroScreenSession("mon-midnight", at(monday, 0), 1500, "work"),
        pomodoroScreenSession("mon-early", at(monday, 0, 1), 1500, "work"),
        pomodoroScreenSession("sun", at(monday.addDays(-1), 23, 59), 1500, "work"),
    };
    const struct {
        QDateTime now;
        QString period;
        QStringList kept;
    } cases[] = {
        {at(thursday, 18), PomodoroStats::kToday, {"thu-noon"}},
        {at(thursday, 18), PomodoroStats::kWeek, {"thu-noon", "thu-midnight", "tue", "mon-early"}},
        {at(thursday, 18), PomodoroStats::kAll, {"thu-noon", "thu-midnight", "tue", "mon-midnight", "mon-early", "sun"}},
        {at(monday, 10), PomodoroStats::kToday, {"mon-early"}},
        {at(monday, 10), PomodoroStats::kWeek, {"mon-early"}},
        // Sunday is the week's last day.
        {at(monday.addDays(6), 10), PomodoroStats::kWeek, {"thu-noon", "thu-midnight", "tue", "mon-early"}},
    };
    for (const auto &c : cases) {
        QList<PomodoroSession> past; // what had completed by then
        for (const auto &s : history)
            if (s.timestamp <= c.now) past << s;
        const QList<PomodoroSession> kept = PomodoroStats::filter(past, c.period, c.now);
        EXPECT_EQ(idsOf(kept), c.kept) << c.period.toStdString() << " at " << c.now.toString().toStdString();
    }
    const PomodoroStats::Totals t = PomodoroStats::totals(history);
    EXPECT_EQ(t.work, 4 * 1500);
    EXPECT_EQ(t.rest, 1200);
}

TEST(PomodoroStatsTest, TotalsAndRowTexts) {
    const struct {
        int seconds;
        const char *text;
    } totals[] = {{5400, "1j 30m"}, {1500, "25m"}, {7200, "2j 0m"}, {0, "0m"}, {59, "0m"}, {3659, "1j 0m"}};
    for (const auto &c : totals) EXPECT_EQ(PomodoroStats::formatTotal(c.seconds), c.text) << c.seconds;
    const struct {
        QDate date;
        const char *text;
    } days[] = {
        {QDate(2025, 5, 5), "Senin, 5 Mei 2025"},   {QDate(2025, 8, 17), "Minggu, 17 Ags 2025"},
        {QDate(2025, 1, 1), "Rabu, 1 Jan 2025"},    {QDate(2024, 12, 27), "Jumat, 27 Des 2024"},
        {QDate(2025, 10, 4), "Sabtu, 4 Okt 2025"},  {QDate(2025, 9, 2), "Selasa, 2 Sep 2025"},
        {QDate(2025, 6, 12), "Kamis, 12 Jun 2025"},
    };
    for (const auto &c : days) EXPECT_EQ(PomodoroStats::dayText(c.date), c.text);
    EXPECT_EQ(PomodoroStats::clockText(QTime(9, 5, 59)), "09:05");
    EXPECT_EQ(PomodoroStats::clockText(QTime(23, 40)), "23:40");
}

class PomodoroScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        PomodoroProvider::Options o = pomodorofakes::inertOptions(focus, shown);
        o.clock = [this] { return now; };
        provider = std::make_unique<PomodoroProvider>(std::move(o));
    }
    void open() {
        screen = std::make_unique<PomodoroScreen>(provider.get(), [this] { return now; });
        screen->resize(1280, 860);
        screen->show();
    }
    template <typename W = QPushButton> W *find(const QString &name) const {
        // Rows of an earlier drawing wait for their deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        W *w = screen->findChild<W *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString text(const QString &name) const { return find<QLabel>(name)->text(); }
    bool selected(const QString &name) const { return find(name)->property("selected").toBool(); }
    void complete(PomodoroState mode, int minutes) {
        provider->changeMode(mode);
        provider->setCustomDuration(minutes);
        provider->start();
        for (int i = 0; i <= minutes * 60; ++i) provider->tick();
        ASSERT_TRUE(
            testawait::spinUntil([&] { return !provider->isRunning() && provider->remaining() == provider->duration(); }));
    }
    bool historyShown() const {
        return find<QLabel>("pomodoroHistoryHeading")->isVisibleTo(screen.get()) &&
               find<QWidget>("pomodoroHistoryCard")->isVisibleTo(screen.get());
    }

    pomodorofakes::RecordingFocus focus;
    QList<pomodorofakes::Shown> shown;
    QDateTime now = QDateTime(QDate(2025, 5, 5), QTime(10, 0));
    std::unique_ptr<PomodoroProvider> provider;
    std::unique_ptr<PomodoroScreen> screen;
};

TEST_F(PomodoroScreenTest, WithoutPeriodsThereIsNoHistoryAndTheTotalsReadZero) {
    open();
    EXPECT_EQ(screen->period(), "Hari Ini");
    EXPECT_FALSE(historyShown());
    EXPECT_EQ(text("pomodoroWorkTotal"), "0m");
    EXPECT_EQ(text("pomodoroBreakTotal"), "0m");
    auto *period = find<QComboBox>("pomodoroPeriod");
    QStringList items;
    for (int i = 0; i < period->count(); ++i) items << period->itemText(i);
    EXPECT_EQ(items, (QStringList{"Hari Ini", "Minggu Ini", "Semua Waktu"}));
}

TEST_F(PomodoroScreenTest, CompletedPeriodsFillTheRowsAndTotals) {
    open();
    complete(PomodoroState::work, 25);
    complete(PomodoroState::work, 60);
    complete(PomodoroState::work, 5);
    complete(PomodoroState::shortBreak, 10);
    EXPECT_TRUE(historyShown());
    EXPECT_EQ(text("pomodoroHistoryHeading"), "Riwayat Sesi (Hari Ini)");
    EXPECT_EQ(text("pomodoroWorkTotal"), "1j 30m");
    EXPECT_EQ(text("pomodoroBreakTotal"), "10m");
    const QList<QLabel *> dates = find<QWidget>("pomodoroHistoryCard")->findChildren<QLabel *>("pomodoroRowDate");
    ASSERT_EQ(dates.size(), 4);
    EXPECT_EQ(dates.first()->text(), "Senin, 5 Mei 2025");
    EXPECT_EQ(find<QWidget>("pomodoroHistoryCard")->findChildren<QLabel *>("pomodoroRowTime").first()->text(), "10:00");
    QStringList minutes;
    for (QLabel *l : find<QWidget>("pomodoroHistoryCard")->findChildren<QLabel *>("pomodoroRowMinutes")) minutes << l->text();
    EXPECT_EQ(minutes, (QStringList{"10m", "5m", "60m", "25m"})) << "newest first";

    // The next day: nothing today, all of it this week.
    now = now.addDays(1);
    provider->reset();
    EXPECT_FALSE(historyShown());
    EXPECT_EQ(text("pomodoroWorkTotal"), "0m");
    find<QComboBox>("pomodoroPeriod")->setCurrentIndex(1);
    EXPECT_EQ(screen->period(), "Minggu Ini");
    EXPECT_EQ(text("pomodoroHistoryHeading"), "Riwayat Sesi (Minggu Ini)");
    EXPECT_EQ(text("pomodoroWorkTotal"), "1j 30m");
}

TEST_F(PomodoroScreenTest, ChipsModesRingAndControls) {
    open();
    EXPECT_TRUE(selected("pomodoroChip_25"));
    EXPECT_TRUE(selected("pomodoroMode_0"));
    QStringList chips;
    for (int m : {1, 2, 5, 10, 15, 25, 45, 60}) chips << find(QStringLiteral("pomodoroChip_%1").arg(m))->text();
    EXPECT_EQ(chips, (QStringList{"1m", "2m", "5m", "10m", "15m", "25m", "45m", "60m"}));

    find("pomodoroChip_10")->click();
    EXPECT_TRUE(selected("pomodoroChip_10"));
    EXPECT_FALSE(selected("pomodoroChip_25"));
    EXPECT_TRUE(selected("pomodoroMode_0")) << "the mode stays";
    EXPECT_EQ(provider->duration(), 600);

    find("pomodoroMode_1")->click();
    EXPECT_TRUE(selected("pomodoroChip_5"));
    EXPECT_TRUE(selected("pomodoroMode_1"));
    auto *ring = find<PomodoroRing>("pomodoroRing");
    EXPECT_EQ(ring->labelText(), "SHORT BREAK");
    EXPECT_EQ(ring->timeText(), "05:00");
    EXPECT_DOUBLE_EQ(ring->progress(), 0.0);

    find<QAbstractButton>("pomodoroMain")->click();
    EXPECT_TRUE(provider->isRunning());
    EXPECT_TRUE(find<QAbstractButton>("pomodoroMain")->property("running").toBool());
    for (int i = 0; i < 75; ++i) provider->tick();
    EXPECT_EQ(ring->timeText(), "03:45");
    EXPECT_DOUBLE_EQ(ring->progress(), 0.25);
    find<QAbstractButton>("pomodoroMain")->click();
    EXPECT_FALSE(provider->isRunning());
    EXPECT_EQ(ring->timeText(), "03:45") << "pause keeps the countdown";
    find<QAbstractButton>("pomodoroStop")->click();
    EXPECT_EQ(ring->timeText(), "05:00");

    find("pomodoroBlockRow")->click();
    EXPECT_TRUE(provider->blockDistractions());
    EXPECT_TRUE(find("pomodoroBlockRow")->property("ticked").toBool());
    EXPECT_EQ(find("pomodoroBlockRow")->text(), "Blokir distraksi (Focus Mode) saat fokus");
    // A change from elsewhere (the top bar) redraws the row too.
    provider->setBlockDistractions(false);
    EXPECT_FALSE(find("pomodoroBlockRow")->property("ticked").toBool());
    EXPECT_DOUBLE_EQ(PomodoroProvider::progressOf(0, 0), 0.0);
}

TEST_F(PomodoroScreenTest, TheTitleActionStopsARunningPeriodAndKeepsTheHistory) {
    open();
    complete(PomodoroState::work, 1);
    provider->start();
    for (int i = 0; i < 10; ++i) provider->tick();
    auto *action = find<QToolButton>("pomodoroResetSession");
    EXPECT_EQ(action->toolTip(), "Reset Session Data");
    action->click();
    EXPECT_FALSE(provider->isRunning());
    EXPECT_EQ(provider->formattedTime(), "01:00");
    EXPECT_EQ(provider->sessions().size(), 1);
    EXPECT_TRUE(historyShown());
    screen.reset();
    EXPECT_EQ(provider->sessions().size(), 1) << "closing the screen changes nothing";
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives the screen in both themes.
TEST_F(PomodoroScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    complete(PomodoroState::work, 25);
    complete(PomodoroState::shortBreak, 5);
    provider->changeMode(PomodoroState::work);
    provider->setBlockDistractions(true);
    provider->start();
    for (int i = 0; i < 400; ++i) provider->tick();
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        open();
        QTest::qWait(400);
        shotfolder::save(*screen, dark ? "pomodoro-dark" : "pomodoro-light");
        screen.reset();
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace pomodoro_screen_test
