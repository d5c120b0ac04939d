#include <QTest>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QFile>
#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include "core/theme/app_theme.h"
#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "presentation/widgets/command_palette_dialog.h"
#include "presentation/widgets/tab_switcher_dialog.h"
#include "presentation/widgets/global_search_panel.h"
#include "presentation/widgets/focus_indicator.h"
#include "presentation/widgets/pomodoro_indicator.h"
#include "presentation/screens/menu_management_screen.h"
#include "presentation/screens/about_screen.h"
#include "presentation/providers/menu_visibility_provider.h"
#include "services/focus/focus_controller.h"
#include "support/test_env.h"

class ZzShots : public testenv::PreferencesTest {};

TEST_F(ZzShots, Take) {
    AppTheme::apply(false);
    QWidget host; host.resize(1000, 700); host.setStyleSheet("background: #f1f5f9;"); host.show();
    QList<NavItem> items;
    for (const char *k : {"nav_home","nav_db_client","nav_ssh","nav_rest_client","nav_sftp","nav_schema_diff","nav_data_diff","nav_projects","nav_notes"})
        items << NavItem{"terminal", AppStrings::of(k, "en"), "x", k};
    PaletteSessions s; ConnectionProfile p("s1","Build box","SSH Only","build.example",22,"ci",""); s.ssh.push_back({p,true});
    auto *d = new CommandPaletteDialog(&host, items, 1, [](int){}, [](const QString&){}, [](const QString&){}, {{5,3}}, [s]{return s;});
    d->open(); QTest::qWait(400); QTest::keyClick(d->findChild<QLineEdit*>("paletteSearch"), Qt::Key_Down);
    host.grab().save("/tmp/shots/palette.png"); d->close();
    auto *t = new TabSwitcherDialog(&host, TabSwitch::buildTargets(items, {1,3}, {{7,"Billing","PostgreSQL · 10.0.0.5:5432","dns",QColor(0x6366F1)}}), 1, [](const SwitchTarget&){});
    t->open(); QTest::qWait(50); host.grab().save("/tmp/shots/switcher.png"); t->close();
    MenuVisibilityProvider store; async::take(store.load()); store.setVisibility("ssh", false);
    MenuManagementScreen m(nullptr, &store); m.resize(700, 800); m.show(); QTest::qWait(300); m.grab().save("/tmp/shots/menu.png");
    AboutScreen a; a.resize(600, 1400); a.show(); QTest::qWait(50); a.grab().save("/tmp/shots/about.png");
    QTemporaryDir dir; QDir().mkpath(dir.filePath("lib")); QFile f(dir.filePath("lib/main.dart")); f.open(QIODevice::WriteOnly); f.write("void main() {\n    runApp(MyApp());\n  final app = MyApp();\n}\n"); f.close();
    GlobalSearchPanel g(dir.path(), {}, {}, false); g.resize(360, 500); g.show();
    g.findChild<QLineEdit*>("searchQuery")->setText("myapp"); QSignalSpy sp(&g, &GlobalSearchPanel::searchFinished); g.runSearch(); sp.wait(3000); QTest::qWait(50);
    g.grab().save("/tmp/shots/search.png");
    FocusController fc(FocusController::unavailableBackend());
    QWidget bar; bar.resize(400, 60); bar.show(); auto *cap = new TopbarFocus({}, &bar, &fc); cap->move(20, 15); cap->show();
    PomodoroProvider pp; auto *pc = new TopbarPomodoro({}, &bar, &pp); pc->move(150, 15); pc->show(); QTest::qWait(50);
    bar.grab().save("/tmp/shots/bar.png");
    cap->openPopup(); QTest::qWait(50); cap->popup()->window()->grab().save("/tmp/shots/focus_popup.png");
    pc->openPopup(); QTest::qWait(50); pc->popup()->window()->grab().save("/tmp/shots/pomo_popup.png");
}
