#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/screens/load_tester/load_tester_screen_state.h"
#include "support/await.h"
#include "support/locked_keychain.h"
#include "support/test_env.h"

namespace load_tester_screen_state_test {

using namespace loadtest;
using testawait::await;

namespace {
const QString kKey = LoadTesterScreenState::kProjectsKey;
const QString kSettings = LoadTesterScreenState::kSettingsKey;
const QString kBackup = kKey + "_unreadable_backup";

Preferences &prefs() { return Preferences::instance(); }
std::optional<QString> stored(const QString &key = kKey) { return prefs().getString(key); }

class LoadTesterStorageTest : public testenv::KeyFilesTest {
protected:
    static std::shared_ptr<LoadTesterScreenState> loaded() {
        auto s = LoadTesterScreenState::create();
        await(s->_load(), 5000);
        await(s->_loadSettings(), 5000);
        return s;
    }
    static QString appsJson(const LoadTesterScreenState &s) {
        Json all = Json::array();
        for (const auto &p : s._projects) all.push_back(p->toJson());
        return QString::fromStdString(all.dump());
    }
    static bool isSampleOnly(const LoadTesterScreenState &s) {
        return s._projects.size() == 1 && s._projects[0]->toJson() == defaultProject()->toJson() && s._selected == 0;
    }
};
} // namespace

TEST_F(LoadTesterStorageTest, FirstStartShowsTheSampleAppAndDefaultSettings) {
    auto s = loaded();
    EXPECT_TRUE(isSampleOnly(*s));
    EXPECT_EQ(QList<int>({s->_iterations, s->_concurrency, s->_duration, s->_rampUp}), QList<int>({50, 5, 30, 0}));
    EXPECT_EQ(s->_mode, "count");
    EXPECT_EQ(s->_scope, "app");
    EXPECT_EQ(s->_total, 1);
    EXPECT_FALSE(s->_running || s->_error || s->_report);
    EXPECT_EQ(QStringList({s->_iterCtrl.text(), s->_concCtrl.text(), s->_durCtrl.text(), s->_rampCtrl.text()}),
              QStringList({"50", "5", "30", "0"}));
}

TEST_F(LoadTesterStorageTest, UnusableStoredValuesLoadTheSampleAndUnreadableOnesAreKept) {
    struct Case {
        const char *what;
        QString value;
        bool keptInBackup;
    } cases[] = {
        {"an empty list", "[]", false},
        {"an object", R"({"name":"A"})", true},
        {"one bad step", R"([{"name":"A","groups":[{"name":"G","steps":[{"url":5}]}]},{"name":"B"}])", true},
        {"not JSON", "[{", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prefs().remove(kBackup);
        prefs().setString(kKey, c.value);
        auto s = loaded();
        EXPECT_TRUE(isSampleOnly(*s));
        if (c.keptInBackup) {
            const auto backup = stored(kBackup);
            ASSERT_TRUE(backup.has_value());
            auto revealed = await(SecureStore::reveal(*backup), 5000);
            EXPECT_EQ(revealed, c.value);
        } else {
            EXPECT_FALSE(stored(kBackup).has_value());
        }
    }
}

TEST_F(LoadTesterStorageTest, AppsAreSavedProtectedAndLoadBack) {
    auto s = loaded();
    s->_addProject();
    s->_projects[1]->vars.setText("password = secret-pw");
    s->_addGroup();
    s->_addStep(s->_projects[1]->groups[0]);
    s->_projects[1]->groups[0]->steps[0]->headers.setText("Authorization: Bearer tok-123");
    QSignalSpy saved(s.get(), &LoadTesterScreenState::saved);
    await(s->_save(), 5000);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved[0][0].toString(), AppStrings::of("loadtest_saved") + " (2 app)");
    const QString text = stored().value_or("");
    EXPECT_TRUE(SecureStore::isProtected(text));
    EXPECT_FALSE(text.contains("secret-pw") || text.contains("tok-123"));
    EXPECT_FALSE(s->_error.has_value());

    auto again = loaded();
    EXPECT_EQ(appsJson(*again), appsJson(*s));
    EXPECT_EQ(again->_selected, 0);
    EXPECT_EQ(await(SecureStore::reveal(text), 5000), appsJson(*s)) << "one compact JSON array";
}

TEST_F(LoadTesterStorageTest, APlainStoredListLoadsAndIsWrittenProtected) {
    const QString plain = R"([{"name":"Plain","vars":"token = t","groups":[]}])";
    prefs().setString(kKey, plain);
    auto s = loaded();
    ASSERT_EQ(s->_projects.size(), 1);
    EXPECT_EQ(s->_projects[0]->name.text(), "Plain");
    ASSERT_TRUE(testawait::spinUntil([] { return SecureStore::isProtected(stored().value_or("")); }, 5000));
    EXPECT_EQ(await(SecureStore::reveal(*stored()), 5000), plain);
}

TEST_F(LoadTesterStorageTest, WithoutProtectionSavingFailsAndWritesNothing) {
    SecureStore::resetForTesting();
    Keychain::setInstance(std::make_unique<LockedKeychain>());
    Keychain::setKeyFile(std::make_unique<LockedKeychain>());
    auto s = loaded();
    QSignalSpy saved(s.get(), &LoadTesterScreenState::saved);
    await(s->_save(), 5000);
    EXPECT_EQ(saved.count(), 0);
    ASSERT_TRUE(s->_error.has_value());
    EXPECT_EQ(*s->_error, AppStrings::of("loadtest_save_failed") + ": " + AppStrings::of("loadtest_apps_not_protected"));
    EXPECT_FALSE(stored().has_value());
    for (const char *lang : {"en", "id"}) EXPECT_FALSE(AppStrings::of("loadtest_apps_not_protected", lang).isEmpty());
    EXPECT_NE(AppStrings::of("loadtest_apps_not_protected", "en"), AppStrings::of("loadtest_apps_not_protected", "id"));
}

TEST_F(LoadTesterStorageTest, SettingsLoadTruncatedAndUnclamped) {
    struct Case {
        const char *stored;
        QList<int> numbers;
        QString mode;
    } cases[] = {
        {R"({"iterations":12.7,"concurrency":3,"duration":9,"rampUp":2,"mode":"duration"})", {12, 3, 9, 2}, "duration"},
        {R"({"iterations":-4,"mode":5})", {-4, 5, 30, 0}, "5"},
        {R"({"concurrency":null})", {50, 5, 30, 0}, "count"},
        {R"({"iterations":7,"concurrency":"x","duration":1})", {7, 5, 30, 0}, "count"},
        {"not json", {50, 5, 30, 0}, "count"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        prefs().setString(kSettings, c.stored);
        auto s = loaded();
        EXPECT_EQ(QList<int>({s->_iterations, s->_concurrency, s->_duration, s->_rampUp}), c.numbers);
        EXPECT_EQ(s->_mode, c.mode);
        EXPECT_EQ(s->_iterCtrl.text(), QString::number(c.numbers[0]));
        EXPECT_EQ(s->_rampCtrl.text(), QString::number(c.numbers[3]));
    }
}

TEST_F(LoadTesterStorageTest, SettingsSaveAsPlainCompactJson) {
    auto s = loaded();
    s->_iterations = 7;
    s->_mode = "duration";
    await(s->_saveSettings(), 5000);
    EXPECT_EQ(stored(kSettings), QString(R"({"iterations":7,"concurrency":5,"duration":30,"rampUp":0,"mode":"duration"})"));
}

TEST(LoadTesterScreenStateEdits, AddAndDeleteFollowTheirNamingAndSelectionRules) {
    struct Case {
        const char *what;
        int apps, selected;
        std::function<void(LoadTesterScreenState &)> op;
        QStringList names;
        int selectedAfter;
    } cases[] = {
        {"add an app selects it", 2, 0, [](auto &s) { s._addProject(); }, {"A1", "A2", "App 3"}, 2},
        {"deleting the only app does nothing", 1, 0, [](auto &s) { s._deleteProject(0); }, {"A1"}, 0},
        {"deleting the selected last of three selects the new last", 3, 2, [](auto &s) { s._deleteProject(2); }, {"A1", "A2"}, 1},
        {"deleting the first keeps a valid selection", 3, 1, [](auto &s) { s._deleteProject(0); }, {"A2", "A3"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto s = LoadTesterScreenState::create();
        for (int i = 0; i < c.apps; ++i) s->_projects << std::make_shared<Project>(QString("A%1").arg(i + 1));
        s->_selected = c.selected;
        c.op(*s);
        QStringList names;
        for (const auto &p : s->_projects) names << p->name.text();
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(s->_selected, c.selectedAfter);
    }

    auto s = LoadTesterScreenState::create();
    s->_projects << std::make_shared<Project>("A");
    s->_projects[0]->groups << std::make_shared<Group>("Group 3") << std::make_shared<Group>("X");
    s->_addGroup();
    EXPECT_EQ(s->_projects[0]->groups.last()->name.text(), "Group 3") << "names are not made unique";
    const GroupPtr g = s->_projects[0]->groups.last();
    s->_addStep(g);
    EXPECT_TRUE(g->expanded);
    ASSERT_EQ(g->steps.size(), 1);
    EXPECT_EQ(g->steps[0]->name.text(), "Step 1");
    EXPECT_TRUE(g->steps[0]->expanded);
    EXPECT_EQ(g->steps[0]->method, "GET");
}

TEST(LoadTesterScreenStateEdits, ScopeWithoutStepsShowsTheErrorAndDoesNotRun) {
    auto s = LoadTesterScreenState::create();
    s->_projects << std::make_shared<Project>("A");
    s->_projects[0]->groups << std::make_shared<Group>("Empty");
    for (const QString scope : {"app", "feature:0", "all", "feature:7"}) {
        s->_scope = scope;
        s->_error.reset();
        s->_runScoped();
        EXPECT_FALSE(s->_running);
        EXPECT_EQ(s->_error, AppStrings::of("loadtest_no_step_to_run")) << scope.toStdString();
    }
    EXPECT_EQ(AppStrings::of("loadtest_no_step_to_run", "en"), "No step to run.");
}

// The engine reports every fifth request; a burst of those within one frame redraws once,
// after the burst and not during it, and a screen gone asks for none.
TEST(LoadTesterScreenStateEdits, ProgressOfOneFrameRedrawsOnce) {
    auto s = LoadTesterScreenState::create();
    QSignalSpy redraws(s.get(), &LoadTesterScreenState::changed);
    for (int i = 0; i < 200; ++i) s->progressed();
    EXPECT_EQ(redraws.count(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return redraws.count() == 1; }, 2000));
    QTest::qWait(3 * LoadTesterScreenState::kFrameMs);
    EXPECT_EQ(redraws.count(), 1);
    s->progressed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return redraws.count() == 2; }, 2000)) << "the next frame redraws again";

    s->screenGone();
    s->progressed();
    QTest::qWait(3 * LoadTesterScreenState::kFrameMs);
    EXPECT_EQ(redraws.count(), 2);
}

} // namespace load_tester_screen_state_test
