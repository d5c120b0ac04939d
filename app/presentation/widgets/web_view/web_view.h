#pragma once
// The embedded web page that tools show (the AI chat's HTML preview; later the notes formulas,
// the Markdown preview, the browser hub). The engine (QtWebEngine) lives in a library of its
// own, "wrenfold_web_view", loaded the first time a view is made, so neither the start-up nor a
// test that shows no page loads it. When the library or its engine cannot be loaded, create()
// gives a stand-in that shows the reason in place of the page: callers need no second road.
//
// Every view is confined: its page runs its own scripts and reaches nothing else.
//   - an off-the-record profile of its own (nothing written to disk, nothing shared between
//     views), no web channel or any other bridge to the application;
//   - requests other than data:, blob: and about: are refused (no network, no file: URL);
//     the one exception is the files the caller named, read through localUrl();
//   - the page never navigates away from what the caller loaded (links, forms, scripts) and
//     opens no windows; downloads are refused and no permission is granted.
// In address mode (`webAddresses`, a development server's preview) the page is a web address:
// http and https (and their web sockets) load and may be navigated between, every other scheme
// (file:, custom ones) is refused, also for a link or script of the page; the rest stays as
// above.
// A browsing view (WebViews::createBrowsing: the browser's tabs, the messenger hub's services)
// is not confined that way: it shows http and https pages of any address and follows their own
// navigations, and keeps cookies and storage in a persistent profile named by the caller. It may
// carry a script injected into the main frame at document creation and one bridge object whose
// postMessage(text) arrives as bridgeMessage() with the page's address at that moment.
// The engine's own sandbox stays on; the library switches it off only when the process runs
// as root, where Chromium refuses to start with it.
//
// Threads: the UI thread only.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <QtPlugin>

struct WebViewOptions {
    // Local files, or folders whose files, the page may read through WebViews::localUrl; they
    // are read as they are at the time of the request. Empty: the page reads nothing on disk.
    QStringList readablePaths;
    // Address mode: loadUrl() shows http and https pages.
    bool webAddresses = false;
};

class WebView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Shows `html` as the page. Without readable paths the page has no base address (relative
    // URLs lead nowhere); with them it is the local root, so localUrl() addresses are its own.
    virtual void loadHtml(const QString &html) = 0;
    // Shows one of the readable files as the page, at its local address (a page too large for
    // loadHtml, which the engine refuses above 2 MB); its relative references name other files
    // and are refused unless those are readable too.
    virtual void loadLocalFile(const QString &absolutePath) = 0;
    // Address mode: loads an http or https address; any other address, or a view not in
    // address mode, loads nothing and reports loadFinished(false).
    virtual void loadUrl(const QUrl &url) = 0;
    // The address of the page shown (address mode), empty before the first load.
    virtual QUrl url() const = 0;
    // Renders the loaded page again.
    virtual void reload() = 0;
    // Runs `script` in the page's own world and yields its value (a JavaScript object arrives
    // as a QVariantMap). Fails with AppException when the view has no engine.
    virtual QFuture<QVariant> runJavaScript(const QString &script) = 0;
    // False for the stand-in that shows why no page can be shown.
    virtual bool isAvailable() const = 0;

Q_SIGNALS:
    // A page began loading (the engine's own report; the stand-in sends none).
    void loadStarted();
    // After every loadHtml(), loadUrl() and reload(): whether the page loaded. The stand-in reports false.
    void loadFinished(bool ok);
};

struct BrowsingOptions {
    // The persistent profile: views that name the same profile share its cookies and storage.
    // It is stored in `storageRoot` (empty: the application-support folder) under "web_profiles".
    QString profileName;
    QString storageRoot;
    QString userAgent; // empty: the engine's own
    // Run in the main frame only, in the page's world, before the page's own scripts.
    QString documentScript;
    // The name of the page-global bridge object's channel name (QWebChannel); empty: no bridge.
    // The page reaches it through qwebchannel.js, which the library puts before documentScript.
    QString bridgeName;
};

class BrowsingView : public WebView {
    Q_OBJECT
public:
    using WebView::WebView;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void stop() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    // The page's own title (the engine gives the address for a page without one).
    virtual QString title() const = 0;

Q_SIGNALS:
    void loadProgress(int percent);
    void urlChanged(const QUrl &url);
    // The page called the bridge's postMessage(text); `pageUrl` is the main frame's address then.
    void bridgeMessage(const QString &text, const QUrl &pageUrl);
};

// What the library exports; only WebViews uses it.
class WebViewBackend {
public:
    virtual ~WebViewBackend() = default;
    virtual WebView *createView(const WebViewOptions &options, QWidget *parent) = 0;
    virtual BrowsingView *createBrowsingView(const BrowsingOptions &options, QWidget *parent) = 0;
};
#define WF_WEB_VIEW_BACKEND_IID "org.wrenfold.WebViewBackend/4"
Q_DECLARE_INTERFACE(WebViewBackend, WF_WEB_VIEW_BACKEND_IID)

namespace WebViews {

// A confined view; the library is loaded now when it is not yet. Never null.
WebView *create(const WebViewOptions &options = {}, QWidget *parent = nullptr);
// A browsing view; its stand-in shows why when the library cannot be loaded. Never null.
BrowsingView *createBrowsing(const BrowsingOptions &options, QWidget *parent = nullptr);
// The address under which a page reads one of its readable files ("wflocal://files" + path).
QUrl localUrl(const QString &absolutePath);
// The file a local address names, empty when it names none (the library's request handler).
QString localPath(const QUrl &url);
inline constexpr const char *kLocalScheme = "wflocal";

// Whether the library is loaded; the reason it could not be, empty when it could.
bool isLoaded();
QString loadError();
// How many times a load of the library was tried in this process.
int loadAttempts();
// Where the library is looked for: beside the executable, then beside the application library.
QStringList libraryCandidates();
// Tests: look only at `path` (empty: the normal places again). A library already loaded stays
// loaded; a view asked for under another path tries that path.
void setLibraryPathForTesting(const QString &path);

} // namespace WebViews
