#include "presentation/screens/browser/browser_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/web_view/web_view.h"
#include "support/loopback_http_server.h"

namespace browser_screen_test {

using browser_screen::SidePanel;

constexpr int kPageMs = 30000;

// Pages on loopback: "/home" and "/a" with titles, "/notitle" without, "/slow" after a pause,
// "/search?q=" echoing its query. Every request's user agent is kept.
HttpAnswer browserFixturePage(const HttpExchange &ex) {
    HttpAnswer a;
    a.contentType = "text/html; charset=utf-8";
    if (ex.path == "/notitle") a.body = "<html><body>no title here</body></html>";
    else if (ex.path == "/search") a.body = "<html><head><title>Search</title></head><body>" + ex.query.queryItemValue("q", QUrl::FullyDecoded).toHtmlEscaped().toUtf8() + "</body></html>";
    else if (ex.path == "/slow") {
        a.delayMs = 1500;
        a.body = "<html><head><title>Slow</title></head></html>";
    } else if (ex.path == "/favicon.ico") a.status = 404;
    else a.body = "<html><head><title>Page " + ex.path.toUtf8() + "</title></head><body>hi</body></html>";
    return a;
}

class BrowserScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.home = server.baseUrl() + "/home";
        options.search = server.baseUrl() + "/search";
        options.storageRoot = dir.path();
    }
    std::unique_ptr<BrowserScreen> make() {
        auto screen = std::make_unique<BrowserScreen>(options);
        screen->resize(1280, 860);
        screen->show();
        return screen;
    }
    static bool idle(const BrowserScreen &s, int index = -1) {
        const auto &tab = s.tabs()[index < 0 ? s.activeIndex() : index];
        return !tab.isLoading && tab.title != "New Tab";
    }
    static QPushButton *button(BrowserScreen &s, const char *name) { return s.findChild<QPushButton *>(name); }

    LoopbackHttpServer server{browserFixturePage};
    QTemporaryDir dir;
    BrowserScreen::Options options;
};

TEST_F(BrowserScreenTest, APageLoadsIntoItsTabWithTheChromeUserAgent) {
    auto s = make();
    ASSERT_EQ(s->tabs().size(), 1);
    EXPECT_EQ(s->tabs()[0].title, "New Tab");
    EXPECT_EQ(s->addressText(), options.home);
    if (!s->tabs()[0].controller->isAvailable()) GTEST_SKIP() << WebViews::loadError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(*s); }, kPageMs));
    EXPECT_EQ(s->tabs()[0].title, "Page /home");
    EXPECT_EQ(s->tabs()[0].progress, 100);
    EXPECT_EQ(s->history(), QStringList({options.home}));
    bool sawPage = false;
    for (const HttpExchange &ex : server.requests()) {
        EXPECT_EQ(ex.header("User-Agent"), browser_screen::kChromeUserAgent.toUtf8()) << ex.path.toStdString();
        sawPage |= ex.path == "/home";
    }
    EXPECT_TRUE(sawPage);

    // A page without a title is named by its address; a search goes to the endpoint.
    s->navigate(server.baseUrl() + "/notitle");
    EXPECT_EQ(s->tabs()[0].url, server.baseUrl() + "/notitle"); // the address asked for, at once
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->tabs()[0].isLoading; }, kPageMs));
    EXPECT_EQ(s->addressText(), server.baseUrl() + "/notitle");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(*s); }, kPageMs));
    EXPECT_EQ(s->tabs()[0].title, server.baseUrl() + "/notitle");
    s->navigate("two words");
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(*s) && s->tabs()[0].title == "Search"; }, kPageMs));
    EXPECT_EQ(s->tabs()[0].url, server.baseUrl() + "/search?q=two%20words");
    EXPECT_EQ(server.requests().last().query.queryItemValue("q", QUrl::FullyDecoded), "two words");
}

TEST_F(BrowserScreenTest, WhileLoadingTheReloadButtonIsStopAndAFailedLoadEndsLoading) {
    auto s = make();
    if (!s->tabs()[0].controller->isAvailable()) GTEST_SKIP();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(*s); }, kPageMs));
    QPushButton *reload = button(*s, "browserReload");
    EXPECT_EQ(reload->toolTip(), "Reload");
    s->navigate(server.baseUrl() + "/slow");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->tabs()[0].isLoading; }, kPageMs));
    EXPECT_EQ(reload->toolTip(), "Stop");
    EXPECT_EQ(s->addressText(), server.baseUrl() + "/slow");
    EXPECT_TRUE(s->findChild<QWidget *>("browserProgress")->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->tabs()[0].isLoading && s->tabs()[0].title == "Slow"; }, kPageMs));
    EXPECT_EQ(reload->toolTip(), "Reload");
    EXPECT_FALSE(s->findChild<QWidget *>("browserProgress")->isVisible());

    LoopbackHttpServer closed{[](const HttpExchange &) { return HttpAnswer{.closeWithoutAnswer = true}; }};
    s->navigate(closed.baseUrl() + "/gone");
    ASSERT_TRUE(QTest::qWaitFor([&] { return s->tabs()[0].isLoading; }, kPageMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s->tabs()[0].isLoading; }, kPageMs));
}

TEST_F(BrowserScreenTest, ClosingATabActivatesTheOneBeforeAndTheLastIsReplacedByHome) {
    auto s = make();
    s->openNewTab(server.baseUrl() + "/b");
    s->openNewTab(server.baseUrl() + "/c");
    ASSERT_EQ(s->tabs().size(), 3);
    EXPECT_EQ(s->activeIndex(), 2);
    s->closeTab(0);
    ASSERT_EQ(s->tabs().size(), 2);
    EXPECT_EQ(s->activeIndex(), 0);
    EXPECT_EQ(s->tabs()[0].url, server.baseUrl() + "/b");
    EXPECT_EQ(s->addressText(), server.baseUrl() + "/b");
    s->closeTab(1);
    s->closeTab(0);
    ASSERT_EQ(s->tabs().size(), 1);
    EXPECT_EQ(s->activeIndex(), 0);
    EXPECT_EQ(s->tabs()[0].url, options.home);
    EXPECT_EQ(s->tabs()[0].title, "New Tab");
    // The chips follow the list; the one active chip is the only tab's.
    QTest::qWait(0);
    int chips = 0;
    for (auto *chip : s->findChildren<Kit::TapRow *>("browserTabChip")) chips += chip->property("active").toBool() ? 1 : 0;
    EXPECT_EQ(chips, 1);
}

TEST_F(BrowserScreenTest, TheStarAndThePanelsWorkOnTheActiveTabsAddress) {
    auto s = make();
    if (!s->tabs()[0].controller->isAvailable()) GTEST_SKIP();
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(*s); }, kPageMs));
    QPushButton *star = button(*s, "browserStar");
    EXPECT_FALSE(s->isBookmarked());
    star->click();
    EXPECT_TRUE(s->isBookmarked());
    EXPECT_EQ(s->bookmarks().first().title, "Page /home");
    EXPECT_EQ(star->toolTip(), "Remove Bookmark");
    star->click();
    EXPECT_FALSE(s->isBookmarked());
    EXPECT_EQ(s->bookmarks().size(), 8);

    // A history row opens in a new tab and closes the panel.
    button(*s, "browserHistory")->click();
    EXPECT_EQ(s->sidePanel(), SidePanel::history);
    auto rows = s->findChildren<Kit::TapRow *>("browserPanelRow");
    ASSERT_EQ(rows.size(), 1);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    EXPECT_EQ(s->tabs().size(), 2);
    EXPECT_EQ(s->activeIndex(), 1);
    EXPECT_EQ(s->sidePanel(), SidePanel::none);

    // A bookmark's mark removes it; clearing the history leaves the empty text.
    button(*s, "browserBookmarks")->click();
    auto marks = s->findChildren<QPushButton *>("browserBookmarkRemove");
    ASSERT_EQ(marks.size(), 8);
    marks[0]->click();
    EXPECT_EQ(s->bookmarks().size(), 7);
    EXPECT_EQ(s->bookmarks().first().title, "GitHub");
    button(*s, "browserHistory")->click();
    button(*s, "browserClearHistory")->click();
    EXPECT_TRUE(s->history().isEmpty());
    auto *empty = s->findChild<QLabel *>("browserPanelEmpty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), "No history yet");

    button(*s, "browserCopyUrl")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), s->activeTab()->url);
}

TEST_F(BrowserScreenTest, TheNewTabHintNamesTheKeyThatOpensATab) {
    auto s = make();
    auto *plus = button(*s, "browserNewTab");
    EXPECT_EQ(plus->toolTip(), "New Tab (Ctrl+T)");
    QApplication::setActiveWindow(s.get());
    s->findChild<QLineEdit *>("browserUrlField")->setFocus();
    QTest::keyClick(s->findChild<QLineEdit *>("browserUrlField"), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(s->tabs().size(), 2);
}

// Tabs, both panels and a loading page, light and dark (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(BrowserScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    const QString path = qEnvironmentVariable("WF_SCREENSHOT");
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        auto s = make();
        s->openNewTab(server.baseUrl() + "/docs");
        s->openNewTab(server.baseUrl() + "/a-page-with-a-rather-long-name-for-its-title");
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle(*s, 0) && idle(*s, 1) && idle(*s, 2); }, kPageMs));
        s->switchTab(1);
        s->toggleBookmark();
        s->setSidePanel(SidePanel::bookmarks);
        QTest::qWait(300);
        s->grab().save(QString(path).replace(".png", QString("-bookmarks-%1.png").arg(dark ? "dark" : "light")));
        s->setSidePanel(SidePanel::history);
        s->navigate(server.baseUrl() + "/slow");
        ASSERT_TRUE(QTest::qWaitFor([&] { return s->tabs()[1].isLoading; }, kPageMs));
        QTest::qWait(200);
        s->grab().save(QString(path).replace(".png", QString("-history-loading-%1.png").arg(dark ? "dark" : "light")));
        s->resize(760, 600);
        QTest::qWait(200);
        s->grab().save(QString(path).replace(".png", QString("-narrow-%1.png").arg(dark ? "dark" : "light")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s->tabs()[1].isLoading; }, kPageMs));
    }
    AppTheme::apply(false);
}

} // namespace browser_screen_test
