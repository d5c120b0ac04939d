// The run sheet over a Laravel project and a run's log as a user sees them, in the light and the
// dark theme; with WF_SCREENSHOT_DIR set the frames are saved there to be looked at.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_test_hooks.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/code_editor/code_editor_run_log.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/await.h"
#include "support/test_env.h"

namespace code_editor_run_look_test {

namespace {

class RunLookTest : public testenv::PreferencesTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        editor_theme_testing::reset();
        AppTheme::apply(GetParam());
        for (const char *name : {"artisan", "package.json", "composer.json"}) {
            QFile f(project.path() + "/" + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        CodeEditorScreen::Hooks hooks;
        hooks.symbolWalk = codeeditortest::noSymbols;
        hooks = codeeditortest::quietHooks(std::move(hooks));
        screen = std::make_unique<CodeEditorScreen>(std::move(hooks));
        screen->resize(1200, 760);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        screen->mutableState().mode = EditorMode::local;
        screen->mutableState().localExpanded = {project.path()};
        screen->setLocalRoot(project.path());
        (void)testawait::await(screen->loadLocalFileTree(project.path()));
    }
    void TearDown() override {
        screen.reset();
        AppTheme::apply(false);
        editor_theme_testing::reset();
    }
    QPixmap shoot(const char *state) const {
        QTest::qWait(250); // the log's frame and its eased scroll
        const QPixmap frame = screen->grab();
        EXPECT_FALSE(frame.isNull());
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(frame.save(QStringLiteral("%1/code-editor-%2-%3.png").arg(dir, state, GetParam() ? "dark" : "light")));
        }
        return frame;
    }
    QTemporaryDir project;
    std::unique_ptr<CodeEditorScreen> screen;
};

} // namespace

TEST_P(RunLookTest, TheRunSheetAndARunningLog) {
    (void)screen->showRunSheet();
    OverlayPanel *sheet = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == "ceRunSheet" && w->isVisible()) sheet = static_cast<OverlayPanel *>(w);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChildren<QPushButton *>("ceRunOption").size(), 8);
    shoot("run-sheet");
    sheet->close();

    QFile script(project.path() + "/serve.sh");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '\\033[32mINFO\\033[0m  Server running on [http://127.0.0.1:8000].\\n'\n"
                 "echo '  Press Ctrl+C to stop the server'\necho 'WARNING: a warning line' >&2\nexec sleep 30\n");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    (void)screen->runServer("./serve.sh", project.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->state().runLog.size() >= 6; }, 10000));
    ASSERT_TRUE(screen->runLogView()->isVisible());
    const QPixmap frame = shoot("running-log");
    // The log's first line is drawn over its background.
    const QImage log = screen->runLogView()->grab().toImage();
    int inked = 0;
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 200; ++x) inked += log.pixel(x, y) != log.pixel(0, 0);
    EXPECT_GT(inked, 50) << "nothing drawn in the first line";
    screen->stopServer();
}

INSTANTIATE_TEST_SUITE_P(Themes, RunLookTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Dark" : "Light"; });

} // namespace code_editor_run_look_test
