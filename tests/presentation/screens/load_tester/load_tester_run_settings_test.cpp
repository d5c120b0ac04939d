// The run settings' rules: confirmed numbers and slider positions, the load warning, the scope
// choices and label, and the live figures against a fixed clock.
#include <gtest/gtest.h>

#include "presentation/screens/load_tester/load_tester_run_settings.h"
#include "presentation/screens/load_tester/load_tester_screen_state.h"
#include "support/test_env.h"

namespace load_tester_run_settings_test {

using namespace LoadTesterSettings;
using namespace loadtest;

namespace {
ProjectPtr appWithGroups(const QStringList &groups) {
    auto p = std::make_shared<Project>(QStringLiteral("A"));
    for (const auto &g : groups) p->groups << std::make_shared<Group>(g);
    return p;
}
} // namespace

TEST(LoadTesterRunSettingsTest, ConfirmedNumbersAndSlider) {
    struct Case {
        const char *text;
        int last;
        Bounds bounds;
        int expected;
    } cases[] = {
        {"0", 50, kIterations, 1},          {"99999", 5, kConcurrency, 500}, {"", 42, kIterations, 42},
        {"007", 50, kIterations, 7},        {"0", 3, kRampUp, 0},            {"99999999999999999999", 9, kConcurrency, 9},
        {"3600", 30, kDuration, 3600},
    };
    for (const auto &c : cases) EXPECT_EQ(confirmedNumber(QString::fromLatin1(c.text), c.last, c.bounds), c.expected) << c.text;
    EXPECT_EQ(sliderNumber(2.5, kConcurrency), 3);
    EXPECT_EQ(sliderNumber(2.4, kConcurrency), 2);
    EXPECT_EQ(sliderNumber(0.2, kConcurrency), 1);
}

TEST(LoadTesterRunSettingsTest, LoadWarnings) {
    struct Case {
        const char *mode;
        int c, i, d;
        const char *expected; // empty: no warning
    } cases[] = {
        {"count", 200, 100, 30, "High concurrency (200 VUs) — make sure the target and your network can handle it."},
        {"count", 201, 10, 30,
         "Very high concurrency (201 VUs) can exhaust local sockets and may look like a DoS to the target. Ensure you have permission to "
         "load-test this host."},
        {"count", 50, 401, 30, "This will fire a large number of requests (401 iterations × 50 VUs). Run against staging, not production."},
        {"count", 50, 400, 30, ""},
        {"duration", 100, 5000, 300, ""},
        {"duration", 100, 50, 301, "Long duration (301s) at 100 VUs will generate sustained load — confirm this is a staging target."},
        {"duration", 201, 50, 30, "Very high concurrency (201 VUs) for 30s can exhaust local sockets. Only test hosts you are authorized to load."},
    };
    for (const auto &c : cases) {
        const auto w = loadWarning(QString::fromLatin1(c.mode), c.c, c.i, c.d);
        EXPECT_EQ(w.value_or(QString()), QString::fromUtf8(c.expected)) << c.mode << " " << c.c << " " << c.i << " " << c.d;
    }
}

class LoadTesterScopeTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        state = LoadTesterScreenState::create();
    }
    std::shared_ptr<LoadTesterScreenState> state;
};

TEST_F(LoadTesterScopeTest, OptionsAndLabels) {
    state->_projects = {appWithGroups({"Auth", ""})};
    struct Case {
        const char *scope;
        const char *label;
    } cases[] = {{"app", "This app"}, {"feature:0", "Feature Auth"}, {"feature:1", "Feature unnamed"}, {"feature:2", "This app"},
                 {"feature:x", "This app"}, {"all", "All apps (1)"}};
    for (const auto &c : cases) {
        state->_scope = c.scope;
        EXPECT_EQ(scopeLabel(*state), c.label) << c.scope;
    }
    state->_scope = "app";
    QStringList labels;
    for (const auto &o : scopeOptions(*state)) labels << o.value + "=" + o.label;
    EXPECT_EQ(labels, (QStringList{"app=This app — all features", "feature:0=Feature: Auth", "feature:1=Feature: unnamed"}));
    // One app left with "all" chosen earlier: the choice still shows as current.
    state->_scope = "all";
    EXPECT_EQ(scopeOptions(*state).last().label, "All apps (1)");
    state->_projects << appWithGroups({"X"});
    state->_scope = "app";
    EXPECT_EQ(scopeOptions(*state).last().value, "all");
}

TEST_F(LoadTesterScopeTest, LiveFigures) {
    const QDateTime start(QDate(2026, 1, 1), QTime(10, 0));
    state->_startedAt = start;
    state->_concurrency = 7;
    state->_mode = "count";
    state->_total = 30;
    state->_done = 0;
    auto f = liveFigures(*state, start);
    EXPECT_EQ(f.elapsed, "0.0 s");
    EXPECT_EQ(f.rate, "0.0 req/s");
    EXPECT_EQ(f.progressText, "0 / 30");
    EXPECT_EQ(f.activeUsers, "7");
    // One of three URLs unusable: the run ends at 20 of 30, two thirds.
    state->_done = 20;
    f = liveFigures(*state, start.addMSecs(4000));
    EXPECT_EQ(f.progressText, "20 / 30");
    EXPECT_NEAR(f.progress, 2.0 / 3, 1e-9);
    EXPECT_EQ(f.rate, "5.0 req/s");
    EXPECT_EQ(f.elapsed, "4.0 s");
    // Duration mode: 45 s into a 30 s run holds at 100 %.
    state->_mode = "duration";
    state->_duration = 30;
    f = liveFigures(*state, start.addSecs(45));
    EXPECT_EQ(f.progressText, "100%");
    EXPECT_DOUBLE_EQ(f.progress, 1.0);
    f = liveFigures(*state, start.addMSecs(250));
    EXPECT_EQ(f.elapsed, "0.3 s"); // 0.25 rounds half away from zero
    state->_startedAt.reset();
    EXPECT_EQ(liveFigures(*state, start).elapsedMs, 0);
}

} // namespace load_tester_run_settings_test
