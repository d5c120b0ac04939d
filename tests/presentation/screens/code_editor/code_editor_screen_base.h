#pragma once
// A workspace screen under test with preferences and stores of its own; its SSH logins are
// real ones against the harness's server, counted in `connects`.
#include <QPointer>
#include <QSize>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

#include "code_editor_test_hooks.h"
#include "core/utils/store_registry.h"
#include "domain/services/ssh/ssh_connector.h"
#include "platform/preferences.h"
#include "presentation/providers/app_stores.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "support/test_env.h"

namespace codeeditortest {

class ScreenBase {
protected:
    void startStores() {
        Preferences::setInstanceFile(prefsDir.filePath("prefs.ini"));
        registry = buildStoreRegistry();
        editor_theme_testing::reset();
        fakeLog = std::make_shared<ltermtest::FakePtyLog>();
    }
    void stopStores() {
        delete screen.data();
        FilePicker::setAnswerForTesting({});
        registry.reset();
        editor_theme_testing::reset();
    }
    CodeEditorScreen *open(CodeEditorScreen::Hooks hooks = {}, QSize size = QSize(1100, 760)) {
        hooks.symbolWalk = noSymbols;
        hooks = quietHooks(std::move(hooks), fakeLog);
        if (!hooks.sshConnect)
            hooks.sshConnect = [this](const ConnectionProfile &p) {
                ++connects;
                return SshConnector::connectFromProfile(p);
            };
        screen = new CodeEditorScreen(std::move(hooks));
        screen->resize(size);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen));
        return screen;
    }
    QString snack() const { return FloatingMessage::current(screen); }
    QWidget *bodyPage() const { return screen->explorerPanel()->findChild<QStackedWidget *>("ceExplorerBody")->currentWidget(); }

    QTemporaryDir prefsDir;
    std::unique_ptr<StoreRegistry> registry;
    std::shared_ptr<ltermtest::FakePtyLog> fakeLog;
    QPointer<CodeEditorScreen> screen;
    std::atomic_int connects{0};
};

// A workspace over a project folder of its own, with the test's own preferences.
class ProjectFolderTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        editor_theme_testing::reset();
        ASSERT_TRUE(project.isValid());
        root = project.path();
        fakeLog = std::make_shared<ltermtest::FakePtyLog>();
    }
    void TearDown() override {
        delete screen.data();
        editor_theme_testing::reset();
    }

    QTemporaryDir project;
    QString root;
    QPointer<CodeEditorScreen> screen;
    std::shared_ptr<ltermtest::FakePtyLog> fakeLog;
};

} // namespace codeeditortest
