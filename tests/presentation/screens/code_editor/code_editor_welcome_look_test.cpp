// The ways into a project as a user sees them, in the light and the dark theme: the welcome view
// of both modes in a narrow window, the explorer's empty state with both recent lists in a wide
// one, and the open-project sheet's two tabs. Cards, rows and tiles get the room their contents
// need. With WF_SCREENSHOT_DIR set, each state is saved there as a PNG.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

#include "../../../domain/services/local_terminal/local_terminal_fakes.h"
#include "code_editor_test_hooks.h"
#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/code_editor/code_editor_open_project_sheet.h"
#include "presentation/screens/code_editor/code_editor_screen.h"
#include "presentation/screens/code_editor/code_editor_welcome_parts.h"
#include "presentation/widgets/code_editor_control/editor_theme.h"
#include "support/app_stores_test.h"
#include "support/await.h"

namespace code_editor_welcome_look_test {

namespace {

class WelcomeLookTest : public testenv::AppStoresTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        AppTheme::apply(GetParam());
        editor_theme_testing::reset();
        ASSERT_TRUE(work.isValid());
        for (const char *name : {"laravel-shop", "vue-dashboard", "go-api"}) {
            QDir().mkpath(work.path() + "/Sites/" + name);
            recent << work.path() + "/Sites/" + name;
        }
        Preferences::instance().setStringList("local_dev_recents", recent);
        Preferences::instance().setStringList("remote_dev_recents",
                                              {"ssh|prod|/var/www/shop|Production", "ssh|stage|/home/deploy/app/"});
    }
    void TearDown() override {
        if (sheet) sheet->close();
        screen.reset();
        AppTheme::apply(false);
        editor_theme_testing::reset();
        AppStoresTest::TearDown();
    }
    void openScreen(QSize size) {
        CodeEditorScreen::Hooks hooks;
        hooks.symbolWalk = codeeditortest::noSymbols;
        hooks = codeeditortest::quietHooks(std::move(hooks));
        screen = std::make_unique<CodeEditorScreen>(std::move(hooks));
        screen->resize(size);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    }
    void shoot(const char *state, QWidget *what = nullptr) const {
        QApplication::processEvents();
        const QPixmap frame = (what ? what : screen.get())->grab();
        ASSERT_FALSE(frame.isNull());
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        EXPECT_TRUE(frame.save(QStringLiteral("%1/code-editor-%2-%3.png").arg(dir, state, GetParam() ? "dark" : "light")));
    }
    // Every card and row inside `view` as wide and high as its contents ask at least.
    void expectRoomFor(QWidget *view) const {
        for (QPushButton *b : view->findChildren<QPushButton *>()) {
            if (!b->isVisibleTo(view) || !b->layout()) continue;
            EXPECT_GE(b->height(), b->layout()->minimumSize().height()) << b->objectName().toStdString();
            EXPECT_GE(b->width(), b->layout()->minimumSize().width()) << b->objectName().toStdString();
        }
    }
    void showSheet() {
        (void)screen->openLocalFolderDialog();
        for (QWidget *w : QApplication::allWidgets())
            if (auto *s = qobject_cast<OpenProjectSheet *>(w); s && s->isVisible()) sheet = s;
        ASSERT_TRUE(sheet);
        QApplication::processEvents();
    }

    QTemporaryDir work;
    QStringList recent;
    std::unique_ptr<CodeEditorScreen> screen;
    QPointer<OpenProjectSheet> sheet;
};

} // namespace

TEST_P(WelcomeLookTest, WelcomeViewInBothModes) {
    openScreen(QSize(640, 820));
    ASSERT_TRUE(screen->welcomeView()->isVisible());
    shoot("welcome-remote");
    expectRoomFor(screen->welcomeView());
    screen->setMode(EditorMode::local);
    shoot("welcome-local");
    expectRoomFor(screen->welcomeView());
    QMenu *menu = screen->openMenu();
    menu->popup(screen->mapToGlobal(QPoint(400, 50)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    shoot("open-menu", menu);
    menu->close();
    // The column stands in the middle of the view.
    auto *inner = screen->welcomeView()->findChild<QWidget *>("ceWelcomeInner");
    const int left = inner->mapTo(screen->welcomeView(), QPoint(0, 0)).x();
    const int right = screen->welcomeView()->width() - left - inner->width();
    EXPECT_NEAR(left, right, 20);
}

TEST_P(WelcomeLookTest, ExplorerEmptyStateWithBothRecentLists) {
    openScreen(QSize(1100, 760));
    ASSERT_TRUE(screen->fileBrowserEmptyView()->isVisible());
    shoot("empty-state");
    expectRoomFor(screen->fileBrowserEmptyView());
}

TEST_P(WelcomeLookTest, OpenProjectSheetBothTabs) {
    for (const char *id : {"a", "b", "c"}) {
        ConnectionProfile p(id, QString(), "SSH Only", QStringLiteral("10.0.0.%1").arg(id[0] - 'a' + 2), 22, "deploy", "");
        if (id[0] == 'a') p.alias = QStringLiteral("Production web");
        if (id[0] == 'b') {
            p = ConnectionProfile(id, "Shop database", "MySQL", "db.internal", 3306, "root", "");
            p.useSsh = true;
            p.sshHost = QStringLiteral("bastion.example.com");
            p.sshPort = 2200;
        }
        (void)testawait::failureOf(registry->get<ConnectionProvider>().addProfile(p));
    }
    openScreen(QSize(1100, 760));
    showSheet();
    shoot("sheet-local");
    expectRoomFor(sheet);
    sheet->tabs()->setCurrentIndex(1);
    shoot("sheet-server");
    sheet->searchField()->setText("Prod ");
    shoot("sheet-server-search");
    for (ServerTile *tile : sheet->tiles()) EXPECT_GE(tile->height(), tile->minimumSizeHint().height());
}

INSTANTIATE_TEST_SUITE_P(Themes, WelcomeLookTest, ::testing::Bool());

} // namespace code_editor_welcome_look_test
