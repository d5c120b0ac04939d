#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/ai_provider_config.h"
#include "domain/models/connection_profile.h"
#include "domain/models/ssh_profile.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/diagram_editor/diagram_editor_screen.h"
#include "presentation/screens/games/games_hub_screen.h"
#include "presentation/screens/learning_hub/learning_hub_screen.h"
#include "presentation/screens/quick_utils/json_formatter_screen.h"
#include "presentation/screens/shell/active_sessions_block.h"
#include "presentation/screens/shell/ai_settings_section.h"
#include "presentation/screens/shell/desktop_home.h"
#include "presentation/screens/shell/home_content.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/screens/shell/home_tools_grid.h"
#include "presentation/screens/shell/lazy_screen.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/screens/shell/narrow_home.h"
#include "presentation/screens/shell/narrow_home_tab.h"
#include "presentation/screens/shell/settings_sheet.h"
#include "presentation/screens/shell/settings_widgets.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/shell/tools_catalogue.h"
#include "presentation/screens/shell/topbar/topbar_system_stats.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/route_stack.h"
#include "hwmon_key_store.h"
#include "sensor_plugin.h"
#include "smc_service.h"
#include "soft_smc_transport.h"
#include "support/machine_tree.h"
#include "support/qt_printers.h"
#include "support/stub_session.h"
#include "support/stub_ssh_tab.h"
#include "support/test_env.h"

namespace home_screen_test {

namespace {

class HomeScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        Preferences::instance().setBool("tutorial_home_done_v1", true);
        registry = buildStoreRegistry();
        ASSERT_TRUE(async::waitFor(stores<ConnectionProvider>().load(), 5000));
        ASSERT_TRUE(async::waitFor(stores<SshProfileProvider>().load(), 5000));
    }
    void TearDown() override {
        home.reset();
        registry.reset();
    }
    HomeScreen *start(std::optional<QString> view, bool compact, std::optional<QString> profile, int width = 1100) {
        home = std::make_unique<HomeScreen>(view, compact, profile);
        home->resize(width, 800);
        home->show();
        QCoreApplication::processEvents();
        return home.get();
    }
    std::unique_ptr<StoreRegistry> registry;
    std::unique_ptr<HomeScreen> home;
};

TEST_F(HomeScreenTest, CompactWindowsShowOneToolOrTheNormalLayout) {
    EXPECT_EQ(HomeScreen::compactToolIds().size(), 34);
    struct Case {
        QString view;
        std::optional<QString> profile;
        HomeScreen::Layout layout;
    };
    const std::vector<Case> cases = {
        {"json", std::nullopt, HomeScreen::Layout::compactTool},
        {"diagram", std::nullopt, HomeScreen::Layout::compactTool},
        {"games", std::nullopt, HomeScreen::Layout::compactTool},
        {"learning", std::nullopt, HomeScreen::Layout::compactTool},
        {"JSON", std::nullopt, HomeScreen::Layout::desktop},  // ids compare exactly
        {"notes", std::nullopt, HomeScreen::Layout::desktop}, // a tool without a compact form
        {"db_explorer", std::nullopt, HomeScreen::Layout::desktop},
        {"db_explorer", QString("p1"), HomeScreen::Layout::profileLoader},
        {"ssh_terminal", QString("p1"), HomeScreen::Layout::profileLoader},
    };
    for (const Case &c : cases) {
        start(c.view, true, c.profile);
        EXPECT_EQ(home->layout(), c.layout) << c.view.toStdString();
        if (c.layout == HomeScreen::Layout::compactTool) {
            if (c.view == "diagram") {
                // The diagram tool has its own screen now.
                EXPECT_NE(qobject_cast<DiagramEditorScreen *>(home->layoutWidget()), nullptr);
            } else if (c.view == "games") {
                EXPECT_NE(qobject_cast<GamesHubScreen *>(home->layoutWidget()), nullptr);
            } else if (c.view == "learning") {
                EXPECT_NE(qobject_cast<LearningHubScreen *>(home->layoutWidget()), nullptr);
            } else if (c.view == "json") {
                // So has the JSON formatter.
                EXPECT_NE(qobject_cast<QuickUtils::JsonFormatterScreen *>(home->layoutWidget()), nullptr);
            } else {
                auto *p = qobject_cast<ToolPlaceholderScreen *>(home->layoutWidget());
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(p->toolId(), c.view);
            }
            home->resize(500, 800); // a compact tool ignores the width
            QCoreApplication::processEvents();
            EXPECT_EQ(home->layout(), HomeScreen::Layout::compactTool);
        }
        home.reset();
    }
    // Not compact: the view only picks the first tool of the desktop layout.
    start(QString("json"), false, std::nullopt);
    EXPECT_EQ(home->layout(), HomeScreen::Layout::desktop);
}

TEST_F(HomeScreenTest, ProfileLoaderFindsTheSavedProfile) {
    ConnectionProfile saved("p1", "Prod", "MySQL", "db", 3306, "u", "");
    async::take(stores<ConnectionProvider>().addProfile(saved));
    start(QString("db_explorer"), true, QString("p1"));
    auto *loader = qobject_cast<ProfileLoaderScreen *>(home->layoutWidget());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->state(), ProfileLoaderScreen::State::found);
    EXPECT_EQ(loader->content()->objectName(), "dbSessionScreen");
    EXPECT_EQ(loader->content()->property("profileId").toString(), "p1");
    home.reset();

    // An SSH host of the SSH store opens in an SSH window, never in a database one.
    SshProfile host = SshProfile::create();
    host.alias = "Jump box";
    host.host = "jump.lan";
    async::take(stores<SshProfileProvider>().add(host));
    start(QString("ssh_terminal"), true, host.id);
    loader = qobject_cast<ProfileLoaderScreen *>(home->layoutWidget());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->state(), ProfileLoaderScreen::State::found);
    EXPECT_EQ(loader->content()->objectName(), "sshSessionScreen");
    home.reset();
    start(QString("db_explorer"), true, host.id);
    EXPECT_EQ(qobject_cast<ProfileLoaderScreen *>(home->layoutWidget())->state(), ProfileLoaderScreen::State::notFound);
    home.reset();

    start(QString("ssh_terminal"), true, QString("missing-id"));
    loader = qobject_cast<ProfileLoaderScreen *>(home->layoutWidget());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->state(), ProfileLoaderScreen::State::notFound);
    EXPECT_EQ(loader->findChild<QLabel *>("notFoundText")->text(), "Connection profile not found");
    EXPECT_EQ(loader->findChild<QLabel *>("notFoundId")->text(), "missing-id");
}

TEST_F(HomeScreenTest, DesktopHomePageCountsAndGreeting) {
    EXPECT_EQ(HomeGreeting::desktop(11), "Good morning, Dev!");
    EXPECT_EQ(HomeGreeting::desktop(12), "Good afternoon, Dev!");
    EXPECT_EQ(HomeGreeting::desktop(17), "Good evening, Dev!");
    EXPECT_EQ(HomeGreeting::narrow(11).first, "Good Morning");
    EXPECT_EQ(HomeGreeting::narrow(12).first, "Good Afternoon");
    EXPECT_EQ(HomeGreeting::narrow(17).first, "Good Afternoon"); // the narrow header turns at 18
    EXPECT_EQ(HomeGreeting::narrow(18).first, "Good Evening");
    EXPECT_EQ(NarrowBadges::db(0, 0), "");
    EXPECT_EQ(NarrowBadges::db(0, 3), "3 conn");
    EXPECT_EQ(NarrowBadges::db(1, 3), "1 active");
    EXPECT_EQ(NarrowBadges::ssh(2), "2 SSH");

    start(std::nullopt, false, std::nullopt);
    auto *content = home->findChild<HomeContent *>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->livePillCount(), 0);
    auto &registry = stores<ActiveSessionProvider>();
    registry.addSession(ConnectionProfile("a", "A", "MySQL", "h", 3306, "u", ""), std::make_shared<StubSession>());
    for (int i = 0; i < 3; ++i)
        registry.addSshSession("s", std::make_shared<StubSshTab>(ConnectionProfile("s", "S", "SSH Only", "h", 22, "u", "")));
    async::take(stores<ConnectionProvider>().addProfile(ConnectionProfile("c1", "C1", "SSH Only", "h", 22, "u", "")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->livePillCount() == 2; }, 2000)); // hosts, not tabs
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->counters().value(0) == 1; }, 2000));
    registry.removeSshSession("s");
}

// The board stores load at start-up; the home page counts their projects and cards (trashed
// cards included).
TEST_F(HomeScreenTest, TheHomePageCountsStoredProjectsAndCards) {
    Preferences::instance().setString(
        "saved_projects",
        R"([{"id":"p1","name":"A","createdAt":"2025-01-01T00:00:00.000"},{"id":"p2","name":"B","createdAt":"2025-01-01"}])");
    QStringList cards;
    for (int i = 0; i < 4; ++i)
        cards << QStringLiteral(R"({"id":"c%1","title":"T","priority":"low","isCompleted":%2,"createdAt":"2025-01-01",)"
                                R"("projectId":"p1","deletedAt":%3})")
                     .arg(i)
                     .arg(i == 0 ? "true" : "false")
                     .arg(i == 3 ? R"("2025-02-01")" : "null");
    Preferences::instance().setStringList("saved_tasks", cards);
    start(std::nullopt, false, std::nullopt);
    auto *content = home->findChild<HomeContent *>();
    ASSERT_NE(content, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->counters().value(2) == 3; }, 5000));
    EXPECT_EQ(content->counters().value(3), 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return HomeCounts::read().projects == 2; }, 5000));
}

// Start-up weight: the home screen builds no tool's screen and creates only the stores it
// shows; a tool's screen and stores wait for the tool's first use.
TEST_F(HomeScreenTest, StartsWithoutToolScreensOrTheStoresOfUnopenedTools) {
    start(std::nullopt, false, std::nullopt);
    QTest::qWait(50); // deferred builds (LazyScreen) would have run by now
    DesktopHome *d = home->desktop();
    ASSERT_NE(d, nullptr);
    for (int i = Nav::kHome + 1; i < Nav::kCount; ++i) EXPECT_EQ(d->toolScreen(i), nullptr) << i;
    EXPECT_TRUE(home->findChildren<LazyScreen *>().isEmpty());
    EXPECT_TRUE(home->findChildren<ToolPlaceholderScreen *>().isEmpty());
    const QStringList created = registry->creationOrder();
    for (const char *name : {"BookmarkProvider", "QueryHistoryProvider", "ApiWorkspaceProvider",
                             "QuickCommandProvider", "AiAssistantProvider", "RemoteDesktopProvider", "BottomNavProvider",
                             "VibeSessionProvider", "EmailAccountProvider", "GitAccountProvider", "S3ProfileProvider",
                             "TunnelProvider"})
        EXPECT_FALSE(created.contains(QLatin1String(name))) << name << " was created by the home screen";
}

TEST_F(HomeScreenTest, SessionCardsResumeIntoTheOpenSession) {
    EXPECT_EQ(LiveCards::vibeSubtitle("boom", false, false, "u", "h"), "Vibe · Error");
    EXPECT_EQ(LiveCards::vibeSubtitle("boom", false, true, "u", "h"), "Vibe · u@h");
    EXPECT_EQ(LiveCards::vibeSubtitle("", true, false, "u", "h"), "Vibe · Connecting…");
    EXPECT_EQ(LiveCards::vibeSubtitle("", false, false, "u", "h"), "Vibe · Disconnected");
    EXPECT_EQ(LiveCards::dbSubtitle("PostgreSQL", std::nullopt), "PostgreSQL");
    // A card whose builder fails is left out; the others still show.
    QWidget host;
    EXPECT_EQ(LiveCards::safeCard([]() -> QWidget * { throw std::runtime_error("bad"); }, &host), nullptr);
    EXPECT_NE(LiveCards::safeCard([] { return new QWidget; }, &host), nullptr);

    start(std::nullopt, false, std::nullopt);
    auto session = std::make_shared<StubSession>();
    stores<ActiveSessionProvider>().addSession(ConnectionProfile("a", "Alpha", "MySQL", "h", 3306, "u", ""), session);
    QCoreApplication::processEvents();
    auto *content = home->findChild<HomeContent *>();
    ASSERT_EQ(content->sessions()->cards().size(), 1);
    content->sessions()->cards().first()->resume();
    // The explorer opens inside the home entry's own page stack.
    RouteStack *stack = home->desktop()->toolStack(0);
    ASSERT_TRUE(stack->canPop());
    EXPECT_EQ(stack->top()->property("profileId").toString(), "a");
    EXPECT_FALSE(home->rootStack()->canPop());
    content->sessions()->cards().first()->closeSession();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stores<ActiveSessionProvider>().sessions().isEmpty(); }, 2000));
    EXPECT_EQ(session->disposes, 1);
}

TEST_F(HomeScreenTest, SettingsSheetFollowsThemeAndLanguage) {
    async::take(stores<LocaleProvider>().setLanguage("en"));
    stores<ThemeProvider>().setDark(true);
    start(std::nullopt, false, std::nullopt);
    home->desktop()->navigate(23);
    QCoreApplication::processEvents();
    QWidget *sheet = home->findChild<QWidget *>("settingsSheet");
    ASSERT_NE(sheet, nullptr);
    auto rowSubtitle = [&](const char *row) -> QString {
        for (QWidget *w : sheet->findChildren<QWidget *>("settingsTile"))
            if (w->property("settingsRow").toString() == row) return w->findChild<QLabel *>("tileSubtitle")->text();
        return {};
    };
    EXPECT_EQ(rowSubtitle("theme"), "Dark mode");
    sheet->findChild<ToggleSwitch *>("sheetDarkSwitch")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowSubtitle("theme") == "Light mode"; }, 2000));
    EXPECT_FALSE(stores<ThemeProvider>().isDark());
    EXPECT_EQ(rowSubtitle("language"), "English");
    for (auto *pill : sheet->findChildren<LangPill *>())
        if (pill->label() == "🇮🇩 ID") pill->tap();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowSubtitle("language") == "Bahasa Indonesia"; }, 2000));
    EXPECT_EQ(rowSubtitle("theme"), "Mode terang");
    EXPECT_EQ(sheet->findChild<QLabel *>("settingsSheetTitle")->text(), "PENGATURAN");
    // The AI chips: the fixed texts stay in every language, a saved key turns its chip to
    // "● Set" without reopening, and a tap makes a kind the active one.
    EXPECT_EQ(AiSettings::shortName("Groq (LLaMA / Gemma)"), "Groq");
    auto chipStatus = [&](const char *kind) {
        QWidget *chip = sheet->findChild<QWidget *>(QString("aiChip_") + kind);
        return chip ? chip->findChild<QLabel *>("aiChipStatus")->text() : QString();
    };
    auto &ai = stores<AiAssistantProvider>();
    EXPECT_EQ(chipStatus("claude"), "○ Belum");
    AiProviderConfig claude = ai.allConfigs().value(AiProviderType::claude);
    async::take(ai.updateConfig(claude.copyWith(QString("sk-test"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chipStatus("claude") == "● Set"; }, 2000));
    sheet->findChild<AiSettingsSection *>()->chooseKind("openai");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ai.activeType() == AiProviderType::openai; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->findChild<QWidget *>("aiChip_openai")->property("active").toBool(); }, 2000));

    // A door closes the sheet and opens its page in the area of the view that opened it.
    for (QWidget *w : sheet->findChildren<QWidget *>("settingsTile"))
        if (w->property("tileTitle").toString() == "Cloud Sync") QTest::mouseClick(w, Qt::LeftButton);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(home->findChild<QWidget *>("settingsSheet"), nullptr);
    EXPECT_TRUE(home->rootStack()->canPop());
}

} // namespace

namespace {

TEST_F(HomeScreenTest, ThemeSwitchRebuildsTheLayoutsInPlace) {
    // A theme switch reaches every widget while the toolkit walks the widget tree; the
    // layouts rebuild afterwards, never inside that walk (which used to delete cards under it).
    for (int width : {1100, 420}) {
        start(std::nullopt, false, std::nullopt, width);
        if (home->desktop()) home->desktop()->navigate(3);
        for (bool dark : {true, false}) {
            AppTheme::apply(dark);
            stores<ThemeProvider>().setDark(dark);
            QTest::qWait(50);
        }
        if (home->desktop()) {
            EXPECT_NE(home->findChild<QWidget *>("sidebarHeader"), nullptr);
            home->desktop()->navigate(0);
        }
        auto *grid = home->findChild<HomeToolsGrid *>();
        ASSERT_NE(grid, nullptr);
        EXPECT_FALSE(grid->cards().isEmpty());
        home.reset();
    }
}

// The smallest window of each layout (720 for the desktop layout; the runner window's minimum
// width of 420 for the narrow one) still holds its scrolling pages without cutting them on the
// right: what a page asks for at least is never more than its view's width.
TEST_F(HomeScreenTest, TheTopBarShowsTheFiguresOfTheMachine) {
    // The application's reader and the runner's sensors over one machine tree, as
    // WRENFOLD_SYS_ROOT sets them up.
    testsupport::MachineTree machine;
    machine.write({{"proc/stat", "cpu  1000 0 500 8000 0 0 0 0 0 0\n"},
                   {"proc/meminfo", "MemTotal: 16000000 kB\nMemAvailable: 5000000 kB\n"},
                   {"sys/class/hwmon/hwmon0/name", "coretemp\n"},
                   {"sys/class/hwmon/hwmon0/temp1_input", "71500\n"},
                   {"sys/class/hwmon/hwmon0/temp1_label", "Package id 0\n"},
                   {"sys/class/hwmon/hwmon1/name", "amdgpu\n"},
                   {"sys/class/hwmon/hwmon1/fan1_input", "2600\n"},
                   {"sys/class/hwmon/hwmon1/fan1_max", "6000\n"}});
    SystemMonitorService::setDefaultRoots(machine.roots());
    SMCService::shared().setTransport(
        std::make_shared<SoftSmcTransport>(std::make_shared<HwmonKeyStore>(machine.hwmon().toStdString())));
    SensorPlugin::install();
    start(std::nullopt, false, std::nullopt);
    TopbarSystemStats *stats = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            stats = home->findChild<TopbarSystemStats *>();
            return stats && stats->pills().size() == 3;
        },
        5000);
    QStringList texts;
    if (stats)
        for (const auto &p : stats->pills()) texts << p.text;
    home.reset();
    SensorPlugin::uninstall();
    SMCService::shared().setTransport(nullptr);
    SystemMonitorService::setDefaultRoots(SysRoots{});
    ASSERT_TRUE(shown) << texts.join(' ').toStdString();
    // The frozen CPU counter gives no load yet.
    EXPECT_EQ(texts, QStringList({"72°", "2.6k", "69%"}));
}

TEST_F(HomeScreenTest, PagesFitTheNarrowestWindowOfTheirLayout) {
    constexpr int kNarrowestWindow = 420;
    // Pages are built and laid out in later frames: measure once they are (or after a limit).
    auto widest = [](QWidget *root, const char *scrollName) {
        std::pair<int, int> sizes{0, 0};
        (void)QTest::qWaitFor(
            [&] {
                auto *scroll = root->findChild<QScrollArea *>(scrollName);
                if (!scroll || !scroll->widget() || !scroll->isVisible()) return false;
                sizes = {scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width()};
                return sizes.second > 0 && sizes.first <= sizes.second;
            },
            3000);
        EXPECT_NE(root->findChild<QScrollArea *>(scrollName), nullptr) << scrollName;
        return sizes;
    };
    for (bool dark : {false, true}) {
        if (stores<ThemeProvider>().isDark() != dark) stores<ThemeProvider>().toggle();
        QCoreApplication::processEvents();
        start(std::nullopt, false, std::nullopt, HomeScreen::kDesktopMinWidth);
        ASSERT_EQ(home->layout(), HomeScreen::Layout::desktop);
        // The system capsule is at its widest once its first sample is in.
        (void)QTest::qWaitFor(
            [&] {
                auto *stats = home->findChild<TopbarSystemStats *>();
                return stats && !stats->pills().isEmpty();
            },
            3000);
        QCoreApplication::processEvents();
        auto [need, room] = widest(home.get(), "homeScroll");
        EXPECT_LE(need, room) << "desktop home, dark " << dark;

        start(std::nullopt, false, std::nullopt, kNarrowestWindow);
        ASSERT_EQ(home->layout(), HomeScreen::Layout::narrow);
        std::tie(need, room) = widest(home.get(), "narrowHomeScroll");
        EXPECT_LE(need, room) << "narrow home, dark " << dark;
        home->narrow()->switchTab(12);
        QCoreApplication::processEvents();
        std::tie(need, room) = widest(home.get(), "narrowSettingsScroll");
        EXPECT_LE(need, room) << "narrow settings, dark " << dark;
    }
}

} // namespace

} // namespace home_screen_test

namespace home_screen_test {

// A page the narrow layout pushed over the whole window (an explorer opened from the list)
// closes when the window goes wide, so the wide layout shows at once; going narrow again opens
// nothing by itself.
TEST_F(HomeScreenTest, GoingWideClosesTheNarrowLayoutsFullWindowPages) {
    start(std::nullopt, false, std::nullopt, 600);
    ASSERT_EQ(home->layout(), HomeScreen::Layout::narrow);
    auto *page = new QWidget;
    page->setObjectName("pushedFromNarrow");
    bool closed = false;
    RouteStack::pushFrom(home->narrow(), page, [&] { closed = true; });
    ASSERT_TRUE(home->rootStack()->canPop());
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->isVisible()) << "the page covers the window";

    home->resize(1300, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(home->layout(), HomeScreen::Layout::desktop);
    EXPECT_FALSE(home->rootStack()->canPop());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(home->desktop()->isVisible());

    home->resize(600, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(home->layout(), HomeScreen::Layout::narrow);
    EXPECT_FALSE(home->rootStack()->canPop());
}

} // namespace home_screen_test
