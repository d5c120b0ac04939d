// The new-project dialogs as a user sees them, in the light and the dark theme: the wizard for
// Laravel, Go in starter mode, the database section with a probe's status, and the progress
// dialog running and done. Buttons get the room their texts need. With WF_SCREENSHOT_DIR set,
// each state is saved there as a PNG.
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_test_hooks.h"
#include "core/theme/app_theme.h"
#include "domain/services/db/project_db_service.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/new_project_db_section.h"
#include "presentation/screens/code_editor/new_project_progress_dialog.h"
#include "presentation/screens/code_editor/new_project_wizard_dialog.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace new_project_look_test {

using namespace NewProject;

namespace {

class NewProjectLookTest : public testenv::PreferencesTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        ASSERT_TRUE(tmp.isValid());
        AppTheme::apply(GetParam());
        editor_theme_testing::reset();
        NewProjectWizardDialog::setFadeMsForTesting(0);
        places = Places::withHome(tmp.path());
        CodeEditorScreen::Hooks hooks;
        hooks = codeeditortest::quietHooks(std::move(hooks));
        hooks.newProjectPlaces = places;
        screen = std::make_unique<CodeEditorScreen>(std::move(hooks));
        screen->resize(1100, 820);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    }
    void TearDown() override {
        screen.reset();
        editor_theme_testing::reset();
        AppTheme::apply(false);
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Every shown button of the panel is at least as wide as its content asks.
    static void expectRoomyButtons(QWidget *panel) {
        for (QPushButton *b : panel->findChildren<QPushButton *>()) {
            if (b->isVisibleTo(panel) && !b->text().isEmpty()) {
                EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString();
            }
        }
    }
    void shoot(const char *state) const {
        settle();
        const QPixmap frame = screen->grab();
        ASSERT_FALSE(frame.isNull());
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        EXPECT_TRUE(frame.save(QStringLiteral("%1/new-project-%2-%3.png").arg(dir, state, GetParam() ? "dark" : "light")));
    }
    NewProjectWizardDialog *wizard() {
        (void)screen->showNewProjectWizard();
        settle();
        return screen->findChild<NewProjectWizardDialog *>();
    }

    QTemporaryDir tmp;
    Places places;
    std::unique_ptr<CodeEditorScreen> screen;
};

} // namespace

TEST_P(NewProjectLookTest, TheWizardForLaravelAndForGoInStarterMode) {
    NewProjectWizardDialog *w = wizard();
    ASSERT_TRUE(w);
    w->setVersion("12.x");
    settle();
    expectRoomyButtons(w->panel());
    shoot("wizard-laravel");
    w->selectFramework(*findFramework("golang"));
    w->setStarterMode(true);
    settle();
    auto *scroll = w->findChild<QScrollArea *>("npScroll");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 3);
    expectRoomyButtons(w->panel());
    shoot("wizard-golang-starter");
    w->close();
}

TEST_P(NewProjectLookTest, TheDatabaseSectionWithAStatus) {
    ProjectDbService::setProgramRoot(tmp.path());
    NewProjectWizardDialog *w = wizard();
    ASSERT_TRUE(w);
    w->dbSection()->selectDbEngine(ProjectDbEngine::postgres);
    w->dbSection()->portField()->setText(QString::number(testpeers::closedPort()));
    testawait::await(w->dbSection()->probeLocalDb());
    settle();
    auto *scroll = w->findChild<QScrollArea *>("npScroll");
    scroll->ensureWidgetVisible(w->dbSection()->findChild<QPushButton *>("npDbTest"), 0, 40);
    expectRoomyButtons(w->panel());
    shoot("wizard-database");
    ProjectDbService::setProgramRoot(QString());
    w->close();
}

TEST_P(NewProjectLookTest, TheProgressDialogRunningAndDone) {
    NewProjectWizardDialog *w = wizard();
    ASSERT_TRUE(w);
    w->selectFramework(*findFramework("custom"));
    w->nameField()->setText("demo-app");
    w->folderField()->setText(tmp.path());
    w->customCommandField()->setText(
        "sh -c 'echo OK step one; echo WARNING slow disk; echo error: sample; sleep 2; mkdir -p \"$0\"'");
    w->create();
    settle();
    NewProjectProgressDialog *p = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (auto *d : screen->findChildren<NewProjectProgressDialog *>()) p = d;
            return p && p->lines().contains("error: sample");
        },
        10000));
    shoot("progress-running");
    ASSERT_TRUE(QTest::qWaitFor([&] { return p->isDone(); }, 15000));
    settle();
    expectRoomyButtons(p->panel());
    shoot("progress-done");
}

INSTANTIATE_TEST_SUITE_P(Themes, NewProjectLookTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace new_project_look_test
