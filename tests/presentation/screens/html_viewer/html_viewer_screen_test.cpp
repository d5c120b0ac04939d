#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "presentation/screens/html_viewer/html_viewer_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/web_view/web_view.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"

namespace html_viewer_screen_test {

constexpr int kHtmlPageMs = 30000; // the engine's first start on a loaded machine

TEST(HtmlViewerAddressTest, TypedTextBecomesTheAddressLoadUrlLoads) {
    const struct {
        const char *typed;
        const char *address; // nullptr: nothing is loaded
    } cases[] = {
        {"", nullptr},
        {"   \t ", nullptr},
        {"example.com", "https://example.com"},
        {"  example.com/a?b=1  ", "https://example.com/a?b=1"},
        {"http://example.com", "http://example.com"},
        {"https://example.com/x", "https://example.com/x"},
        {"HTTP://example.com", "https://HTTP://example.com"},
        {"httpbin.org", nullptr}, // begins with "http": no prefix, no scheme, refused
        {"https://", nullptr},
    };
    for (const auto &c : cases) {
        const std::optional<QUrl> got = htmlview::addressFor(QString::fromUtf8(c.typed));
        if (!c.address) {
            EXPECT_FALSE(got) << c.typed << " -> " << (got ? got->toString().toStdString() : "");
            continue;
        }
        ASSERT_TRUE(got) << c.typed;
        EXPECT_EQ(got->toString(), QUrl(c.address, QUrl::TolerantMode).toString()) << c.typed;
    }
}

TEST(HtmlViewerAddressTest, TheStarterDocumentIsThePartsText) {
    const QString starter = htmlview::starterDocument();
    EXPECT_EQ(starter.toUcs4().size(), 697);
    EXPECT_EQ(starter.size(), 698);
    EXPECT_EQ(starter.count('\n'), 21);
    EXPECT_FALSE(starter.endsWith('\n'));
    EXPECT_TRUE(starter.startsWith("<!DOCTYPE html>\n<html lang=\"id\">\n"));
    EXPECT_TRUE(starter.contains("  <h1>Halo, Wrenfold! \U0001F44B</h1>\n"));
}

class HtmlViewerScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<LoopbackHttpServer>([](const HttpExchange &e) {
            if (e.path == "/page") return HttpAnswer{200, "<html><body><h1 id=h>From the server</h1></body></html>", "text/html"};
            return HttpAnswer{200, "outside", "text/plain"};
        });
        screen.reset(qobject_cast<HtmlViewerScreen *>(ToolScreens::create("html", {})));
        ASSERT_TRUE(screen);
        screen->resize(1280, 860);
        screen->show();
        if (!screen->currentView()->isAvailable()) GTEST_SKIP() << WebViews::loadError().toStdString();
    }
    QString js(const QString &script) { return testawait::await(screen->currentView()->runJavaScript(script), kHtmlPageMs).toString(); }
    // Polls a page value until it equals `want` or the time is up; the last value read.
    QString settleTo(const QString &script, const QString &want, int ms = 15000) {
        QString value;
        (void)QTest::qWaitFor([&] { return (value = js(script)) == want; }, ms);
        return value;
    }
    void edit(const QString &html) { screen->sourceField()->setPlainText(html); }
    void preview() { screen->findChild<QPushButton *>("htmlViewPreview")->click(); }

    std::unique_ptr<LoopbackHttpServer> server;
    std::unique_ptr<HtmlViewerScreen> screen;
};

TEST_F(HtmlViewerScreenTest, OpensOnPreviewWithTheStarterPage) {
    EXPECT_EQ(screen->currentTab(), 1);
    EXPECT_EQ(screen->sourceField()->toPlainText(), htmlview::starterDocument());
    EXPECT_EQ(settleTo("(document.querySelector('h1') || {}).textContent", QString::fromUtf8("Halo, Wrenfold! \U0001F44B")),
              QString::fromUtf8("Halo, Wrenfold! \U0001F44B"));
    EXPECT_EQ(screen->urlField()->placeholderText(), "Enter URL (optional)...");
    EXPECT_EQ(screen->sourceField()->placeholderText(), "Write HTML here...");
    EXPECT_EQ(screen->findChild<QToolButton *>("htmlViewRefresh")->toolTip(), "Refresh Preview");
}

TEST_F(HtmlViewerScreenTest, RefreshReloadsThePageShownAndPreviewTheEditedSource) {
    settleTo("document.title", "HTML Preview");
    edit("<html><body><p id=p>edited</p></body></html>");
    screen->findChild<QToolButton *>("htmlViewRefresh")->click();
    QTest::qWait(500);
    EXPECT_EQ(settleTo("document.title", "HTML Preview"), "HTML Preview"); // the source is not read again
    preview();
    EXPECT_EQ(settleTo("(document.getElementById('p') || {}).textContent", "edited"), "edited");
    edit("");
    preview();
    EXPECT_EQ(settleTo("String(document.body ? document.body.childNodes.length : 0)", "0"), "0");
}

TEST_F(HtmlViewerScreenTest, LoadUrlShowsTheAddressUnderTheLoadingCover) {
    ASSERT_EQ(settleTo("document.title", "HTML Preview"), "HTML Preview");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->isLoading(); }, kHtmlPageMs));
    screen->tabBar()->setCurrentIndex(0);
    ASSERT_EQ(screen->currentTab(), 0);
    screen->urlField()->setText("   ");
    screen->_loadUrl();
    EXPECT_EQ(screen->currentTab(), 0); // blank: nothing
    screen->urlField()->setText("httpbin.invalid");
    screen->_loadUrl();
    EXPECT_EQ(screen->currentTab(), 0); // refused: the tab stays

    QSignalSpy loading(screen.get(), &HtmlViewerScreen::loadingChanged);
    screen->urlField()->setText(server->baseUrl() + "/page");
    screen->_loadUrl();
    EXPECT_EQ(screen->currentTab(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return loading.size() >= 2; }, kHtmlPageMs));
    EXPECT_TRUE(loading[0][0].toBool());
    EXPECT_FALSE(loading.last()[0].toBool());
    EXPECT_FALSE(screen->findChild<QWidget *>("htmlViewCover")->isVisible());
    EXPECT_EQ(settleTo("(document.getElementById('h') || {}).textContent", "From the server"), "From the server");
}

TEST_F(HtmlViewerScreenTest, ALargeSourceRendersFromAPrivateFileRemovedWithTheScreen) {
    QString big = "<html><body><p id=end>";
    big += QString(3 * 1024 * 1024, QChar('x'));
    big += "</p><script>document.title = 'big ' + document.getElementById('end').textContent.length</script></body></html>";
    edit(big);
    preview();
    const QString path = screen->largeSourcePath();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    EXPECT_EQ(settleTo("document.title", "big 3145728", kHtmlPageMs), "big 3145728");
    screen.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(HtmlViewerScreenTest, TheSourcePageReachesNothingOutside) {
    QTemporaryDir dir;
    QFile secret(dir.filePath("secret.html"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("<p>secret</p>");
    secret.close();
    const QString base = server->baseUrl();
    edit(QString(R"(<html><body><div id=marker>here</div>
<script src="%1/script.js"></script>
<img src="%1/image.png" onerror="window.img='blocked'" onload="window.img='loaded'">
<iframe id=remote src="%1/frame"></iframe>
<iframe id=local src="%2"></iframe>
<a id=link href="%1/away">away</a>
<a id=download href="%1/file.bin" download>download</a>
<script>fetch('%1/fetch').then(() => window.fetched = 'reached', () => window.fetched = 'blocked');</script>
</body></html>)")
             .arg(base, QUrl::fromLocalFile(secret.fileName()).toString()));
    preview();
    EXPECT_EQ(settleTo("window.fetched || ''", "blocked"), "blocked");
    EXPECT_EQ(settleTo("window.img || ''", "blocked"), "blocked");
    for (const QString &attempt : {QStringLiteral("document.getElementById('link').click()"),
                                   QStringLiteral("document.getElementById('download').click()"),
                                   QStringLiteral("window.opened = String(window.open('%1/window'))").arg(base)}) {
        js(attempt);
        QTest::qWait(300);
        EXPECT_EQ(js("(document.getElementById('marker') || {}).textContent || 'gone'"), "here") << attempt.toStdString();
    }
    EXPECT_EQ(js("String(window.opened)"), "null");
    // The file frame shows nothing of the file (its document is not readable or is empty).
    EXPECT_NE(js("(function(){ try { return document.getElementById('local').contentDocument.body.textContent; } catch (e) { return 'denied'; } })()"),
              "secret");
    QTest::qWait(500);
    EXPECT_TRUE(server->requests().isEmpty()) << server->requests().first().path.toStdString();
}

// Both tabs in both looks (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(HtmlViewerScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    screen.reset();
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        HtmlViewerScreen s;
        s.resize(1280, 860);
        s.show();
        (void)QTest::qWaitFor([&] { return testawait::await(s.currentView()->runJavaScript("document.title"), kHtmlPageMs).toString() == "HTML Preview"; },
                              kHtmlPageMs);
        QTest::qWait(1500);
        shotfolder::save(s, "htmlview-preview-" + suffix);
        s.tabBar()->setCurrentIndex(0);
        QTest::qWait(100);
        shotfolder::save(s, "htmlview-source-" + suffix);
    });
}

} // namespace html_viewer_screen_test
