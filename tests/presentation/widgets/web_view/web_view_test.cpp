#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include "presentation/screens/ai_assistant/html_preview_screen.h"
#include "presentation/widgets/web_view/web_view.h"
#include "support/await.h"
#include "support/linked_libraries.h"
#include "support/loopback_http_server.h"

namespace web_view_test {

namespace {

constexpr int kPageMs = 30000; // the engine's first start on a loaded machine

using testlibs::mappedLibraries;
using testlibs::mappedPathOf;
using testlibs::neededLibraries;

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Polls a page value until it is set (scripts finish after the load); empty when it never is.
QString settle(WebView *view, const QString &expression, int ms = 5000) {
    QString value;
    const bool set = QTest::qWaitFor([&] { return !(value = testawait::await(view->runJavaScript(expression), kPageMs).toString()).isEmpty(); }, ms);
    return set ? value : QString();
}

bool waitLoaded(QSignalSpy &spy) { return !spy.isEmpty() || spy.wait(kPageMs); }

// Neither the application library nor this test program links the engine; before a page is
// shown none of it is in the process.
TEST(WebViewLibraryTest, TheEngineIsNeitherLinkedNorLoadedBeforeTheFirstPage) {
    const QString app = mappedPathOf(QStringLiteral("libwrenfold_app.so"));
    ASSERT_FALSE(app.isEmpty());
    for (const QString &file : {app, QCoreApplication::applicationFilePath()}) {
        const QString needed = neededLibraries(file);
        EXPECT_TRUE(needed.contains("libQt6Widgets")) << file.toStdString() << "\n" << needed.toStdString();
        EXPECT_FALSE(needed.contains("WebEngine")) << file.toStdString() << "\n" << needed.toStdString();
        EXPECT_FALSE(needed.contains("WebChannel")) << file.toStdString() << "\n" << needed.toStdString();
    }
    if (WebViews::isLoaded()) GTEST_SKIP() << "an earlier test of this process showed a page";
    EXPECT_FALSE(mappedLibraries().contains("WebEngine"));
    EXPECT_FALSE(mappedLibraries().contains("wrenfold_web_view"));

    std::unique_ptr<WebView> view(WebViews::create());
    ASSERT_TRUE(view->isAvailable()) << WebViews::loadError().toStdString();
    EXPECT_TRUE(mappedLibraries().contains("libQt6WebEngineCore"));
    const int attempts = WebViews::loadAttempts();
    std::unique_ptr<WebView> second(WebViews::create());
    EXPECT_TRUE(second->isAvailable());
    EXPECT_EQ(WebViews::loadAttempts(), attempts); // loaded once
    EXPECT_TRUE(mappedLibraries().contains("/wrenfold_web_view.so"));
}

TEST(WebViewLibraryTest, ABrowsingViewWithoutTheLibraryIsAStandInThatFailsItsLoads) {
    WebViews::setLibraryPathForTesting(QStringLiteral("/nonexistent/wrenfold_web_view.so"));
    std::unique_ptr<BrowsingView> view(WebViews::createBrowsing({}));
    WebViews::setLibraryPathForTesting(QString());
    EXPECT_FALSE(view->isAvailable());
    EXPECT_TRUE(view->findChild<QLabel *>("webViewUnavailableText"));
    QSignalSpy finished(view.get(), &WebView::loadFinished);
    view->loadUrl(QUrl("http://127.0.0.1:9/"));
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_FALSE(view->canGoBack());
}

TEST(WebViewLibraryTest, ALibraryThatCannotBeLoadedShowsWhyInPlaceOfThePage) {
    QTemporaryDir dir;
    const QString notALibrary = dir.filePath("wrenfold_web_view.so");
    ASSERT_TRUE(writeFile(notALibrary, "not a shared object"));
    for (const QString &path : {QStringLiteral("/nonexistent/wrenfold_web_view.so"), notALibrary}) {
        WebViews::setLibraryPathForTesting(path);
        HtmlPreviewScreen preview("<p>hi</p>");
        preview.resize(500, 400);
        preview.show();
        WebView *view = preview.webView();
        EXPECT_FALSE(view->isAvailable()) << path.toStdString();
        auto *text = view->findChild<QLabel *>("webViewUnavailableText");
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->text().startsWith("Halaman web tidak dapat ditampilkan: ")) << text->text().toStdString();
        // The cover goes: the stand-in reports a finished (failed) load.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !preview.isLoading(); }, 2000)) << path.toStdString();
        EXPECT_FALSE(testawait::failureOf(view->runJavaScript("1")).isEmpty());
    }
    WebViews::setLibraryPathForTesting({});
}

// A page of the real engine: its scripts run inside it and reach nothing else.
class ConfinedPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<LoopbackHttpServer>([](const HttpExchange &) {
            return HttpAnswer{200, "<p>outside</p>", "text/html"};
        });
        base = server->baseUrl();
    }
    // Shows `html` and waits for the page to finish.
    WebView *load(const QString &html, const WebViewOptions &options = {}) {
        view.reset(WebViews::create(options));
        view->resize(600, 400);
        view->show();
        if (!view->isAvailable()) return nullptr;
        QSignalSpy finished(view.get(), &WebView::loadFinished);
        view->loadHtml(html);
        if (!waitLoaded(finished)) return nullptr;
        return view.get();
    }
    QVariant js(const QString &script) { return testawait::await(view->runJavaScript(script), kPageMs); }
    QString jsText(const QString &script) { return js(script).toString(); }

    std::unique_ptr<LoopbackHttpServer> server;
    QString base;
    std::unique_ptr<WebView> view;
};

TEST_F(ConfinedPageTest, PageScriptsRunAndTheirResultReadsBack) {
    ASSERT_TRUE(load("<html><body><div id=out>before</div>"
                     "<script>document.getElementById('out').textContent = 'changed by ' + (6 * 7);</script></body></html>"))
        << WebViews::loadError().toStdString();
    EXPECT_EQ(jsText("document.getElementById('out').textContent"), "changed by 42");
    EXPECT_EQ(js("({a: 1, b: 'two'})").toMap().value("b").toString(), "two");
}

TEST_F(ConfinedPageTest, NothingOutsideThePageIsReached) {
    QTemporaryDir dir;
    const QString secret = dir.filePath("secret.txt");
    ASSERT_TRUE(writeFile(secret, "secret"));
    const QString fileUrl = QUrl::fromLocalFile(secret).toString();
    QUdpSocket udp; // a STUN server the page's WebRTC would ask
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    const QString html = QString(R"(<html><head><link rel="stylesheet" href="%1/style.css"></head><body>
<img id="img" src="%1/image.png" onload="window.img='loaded'" onerror="window.img='blocked'">
<img id="local" src="%2" onload="window.local='loaded'" onerror="window.local='blocked'">
<iframe id="frame" src="%1/frame.html"></iframe>
<script>
fetch('%1/fetch').then(() => window.fetched = 'reached', () => window.fetched = 'blocked');
fetch('%2').then(r => r.text()).then(t => window.fileRead = t, () => window.fileRead = 'blocked');
const ws = new WebSocket('%3/socket'); ws.onerror = () => window.socket = 'blocked'; ws.onopen = () => window.socket = 'open';
navigator.sendBeacon('%1/beacon', 'x');
const pc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:%4'}]});
pc.createDataChannel('d');
pc.createOffer().then(o => pc.setLocalDescription(o));
</script></body></html>)")
                             .arg(base, fileUrl, QString(base).replace("http:", "ws:"))
                             .arg(udp.localPort());
    HtmlPreviewScreen preview(html);
    preview.resize(600, 400);
    preview.show();
    QSignalSpy finished(&preview, &HtmlPreviewScreen::pageFinished);
    ASSERT_TRUE(waitLoaded(finished));
    // The cover goes although the page's every outside request was refused.
    EXPECT_FALSE(preview.isLoading());
    EXPECT_FALSE(preview.findChild<QWidget *>("previewCover")->isVisible());
    view.reset(); // the preview's own view answers the questions below
    auto ask = [&](const QString &expression) { return settle(preview.webView(), expression); };
    EXPECT_EQ(ask("window.fetched || ''"), "blocked");
    EXPECT_EQ(ask("window.img || ''"), "blocked");
    EXPECT_EQ(ask("window.local || ''"), "blocked");
    EXPECT_EQ(ask("window.fileRead || ''"), "blocked");
    EXPECT_EQ(ask("window.socket || ''"), "blocked");
    QTest::qWait(1000);
    EXPECT_TRUE(server->requests().isEmpty()) << server->requests().first().path.toStdString();
    EXPECT_FALSE(udp.hasPendingDatagrams());

    // Refresh covers the page again until it has finished once more.
    finished.clear();
    preview.refresh();
    EXPECT_TRUE(preview.isLoading());
    ASSERT_TRUE(waitLoaded(finished));
    EXPECT_FALSE(preview.isLoading());
    preview.copy();
    EXPECT_EQ(QApplication::clipboard()->text(), html);
}

TEST_F(ConfinedPageTest, LinksAndNewWindowsLeaveThePageWhereItIs) {
    const QString page = QString("<html><body><div id=marker>here</div><a id=link href='%1/away'>away</a>"
                                 "<form id=form action='%1/post' method=post><input name=q value=1></form></body></html>")
                             .arg(base);
    // Each on a fresh page. Not in the table: a script that sets location to about:blank empties
    // its own page, which the engine does inside the page without asking; it reaches nothing.
    const QString tries[] = {
        "document.getElementById('link').click()",
        "window.opened = String(window.open('" + base + "/window'))",
        "location.href = '" + base + "/script'",
        "document.getElementById('form').submit()",
    };
    for (const QString &attempt : tries) {
        ASSERT_TRUE(load(page)) << attempt.toStdString();
        js(attempt);
        QTest::qWait(500);
        EXPECT_EQ(jsText("(document.getElementById('marker') || {}).textContent || 'gone'"), "here") << attempt.toStdString();
        EXPECT_EQ(jsText("window.opened || 'not asked'"), attempt.contains("window.open") ? "null" : "not asked");
    }
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(ConfinedPageTest, ThePageReadsTheFilesItWasGivenAndNoOthers) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("shared");
    // Scripts, as the pages that use this load theirs (the engine's fetch() reads no scheme of ours).
    for (const auto &[name, text] : {std::pair{"shared/a.js", "alpha"}, {"b.js", "beta"}, {"named.js", "named"}})
        ASSERT_TRUE(writeFile(dir.filePath(name), QByteArray("window.r = '") + text + "';"));
    WebViewOptions options;
    options.readablePaths = {dir.filePath("shared"), dir.filePath("named.js")};
    ASSERT_TRUE(load("<html><head></head><body>files</body></html>", options));
    auto read = [&](const QString &path) {
        js(QString("window.r = ''; { const s = document.createElement('script'); s.src = '%1';"
                   " s.onerror = () => window.r = 'refused'; document.head.appendChild(s); } 1")
               .arg(WebViews::localUrl(path).toString()));
        return settle(view.get(), "window.r");
    };
    EXPECT_EQ(read(dir.filePath("shared/a.js")), "alpha");
    EXPECT_EQ(read(dir.filePath("named.js")), "named");
    EXPECT_EQ(read(dir.filePath("b.js")), "refused");
    EXPECT_EQ(read(dir.filePath("shared/../b.js")), "refused");
    EXPECT_EQ(read("/etc/hostname"), "refused");
}

} // namespace

} // namespace web_view_test
