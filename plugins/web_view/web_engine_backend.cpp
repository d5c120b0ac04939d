#include "web_engine_backend.h"

#include "browsing_view.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QOpenGLContext>
#include <QPromise>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <QtGui/private/qopenglcontext_p.h>
#include <memory>
#include <unistd.h>

#include "core/utils/log.h"

namespace {

const QByteArray kLocalScheme(WebViews::kLocalScheme);

bool isInertScheme(const QString &scheme) {
    return scheme == QLatin1String("data") || scheme == QLatin1String("blob") || scheme == QLatin1String("about");
}

bool isWebScheme(const QString &scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ws") ||
           scheme == QLatin1String("wss");
}

} // namespace

WebEngineBackend::WebEngineBackend() {
    // The shared OpenGL context that QGuiApplication makes when Qt::AA_ShareOpenGLContexts is set
    // before it; the application sets the attribute only when it loads this library, so the
    // context is made here, before the engine starts. A context that cannot be created (no
    // OpenGL) leaves the engine drawing in software, as it would have then.
    if (!qt_gl_global_share_context()) {
        auto *context = new QOpenGLContext; // lives as long as the process, like the engine
        context->setFormat(QSurfaceFormat::defaultFormat());
        context->create();
        qt_gl_set_global_share_context(context);
    }
    // Chromium will not start as root with its sandbox ("Running as root without --no-sandbox
    // is not supported"); everywhere else the sandbox stays on.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QWebEngineUrlScheme scheme(kLocalScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // CORS-enabled so a page's style sheets can load its fonts (@font-face) from the named files.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

WebView *WebEngineBackend::createView(const WebViewOptions &options, QWidget *parent) {
    return new EngineWebView(options, parent);
}

BrowsingView *WebEngineBackend::createBrowsingView(const BrowsingOptions &options, QWidget *parent) {
    return new EngineBrowsingView(options, parent);
}

void ConfinedInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info) {
    const QString scheme = info.requestUrl().scheme();
    if (isInertScheme(scheme) || (m_localFiles && scheme == QLatin1String(kLocalScheme))) return;
    if (m_webAddresses && isWebScheme(scheme)) return;
    wfLog("WebView") << "blocked" << info.requestUrl().toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).left(200);
    info.block(true);
}

LocalFilesHandler::LocalFilesHandler(const QStringList &paths, QObject *parent) : QWebEngineUrlSchemeHandler(parent) {
    for (const QString &path : paths) {
        const QFileInfo fi(path);
        const QString canonical = fi.canonicalFilePath();
        if (canonical.isEmpty()) continue; // missing: nothing to read
        (fi.isDir() ? m_folders : m_files) << canonical;
    }
}

bool LocalFilesHandler::allows(const QString &canonicalPath) const {
    if (canonicalPath.isEmpty()) return false;
    if (m_files.contains(canonicalPath)) return true;
    for (const QString &folder : m_folders)
        if (canonicalPath.startsWith(folder + QLatin1Char('/'))) return true;
    return false;
}

void LocalFilesHandler::requestStarted(QWebEngineUrlRequestJob *job) {
    if (job->requestMethod() != "GET") return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    // Links are resolved before the check, so "..", "//" and symbolic links cannot leave the list.
    const QFileInfo fi(WebViews::localPath(job->requestUrl()));
    const QString canonical = fi.canonicalFilePath();
    if (!allows(canonical) || !QFileInfo(canonical).isFile()) return job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    auto *file = new QFile(canonical, job);
    if (!file->open(QIODevice::ReadOnly)) return job->fail(QWebEngineUrlRequestJob::RequestDenied);
    job->reply(QMimeDatabase().mimeTypeForFile(canonical).name().toUtf8(), file);
}

ConfinedPage::ConfinedPage(QWebEngineProfile *profile, bool localFiles, bool webAddresses, QObject *parent)
    : QWebEnginePage(profile, parent), m_localFiles(localFiles), m_webAddresses(webAddresses) {
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    // mailto: and the like would otherwise be handed to the desktop's programs.
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);

    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this, [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
}

bool ConfinedPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) {
    if (m_webAddresses) {
        // A page of the development server may link anywhere on the web, never to a file or a program.
        const QString scheme = url.scheme();
        const bool ok = scheme == QLatin1String("http") || scheme == QLatin1String("https") || (!isMainFrame && isInertScheme(scheme));
        if (!ok) wfLog("WebView") << "navigation refused" << url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).left(200);
        return ok;
    }
    if (isMainFrame) {
        const bool ours = m_expectLoad;
        m_expectLoad = false;
        return ours;
    }
    // Frames inside the page may hold inert content (srcdoc, data:); nothing from outside.
    return isInertScheme(url.scheme()) || (m_localFiles && url.scheme() == QLatin1String(kLocalScheme));
}

QWebEnginePage *ConfinedPage::createWindow(WebWindowType) { return nullptr; }

EngineWebView::EngineWebView(const WebViewOptions &options, QWidget *parent)
    : WebView(parent), m_localFiles(!options.readablePaths.isEmpty()), m_webAddresses(options.webAddresses) {
    setObjectName(QStringLiteral("webView"));
    m_profile = new QWebEngineProfile(this); // no storage name: off the record
    m_profile->setUrlRequestInterceptor(new ConfinedInterceptor(m_localFiles, m_webAddresses, m_profile));
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    if (m_localFiles) m_profile->installUrlSchemeHandler(kLocalScheme, new LocalFilesHandler(options.readablePaths, m_profile));
    connect(m_profile, &QWebEngineProfile::downloadRequested, this, [](QWebEngineDownloadRequest *download) { download->cancel(); });

    // WebRTC sends its UDP (STUN) past the request filter, which never sees it: the page gets
    // no peer connections, in every frame, before its own scripts run.
    QWebEngineScript noRtc;
    noRtc.setName(QStringLiteral("wf-no-webrtc"));
    noRtc.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noRtc.setWorldId(QWebEngineScript::MainWorld);
    noRtc.setRunsOnSubFrames(true);
    noRtc.setSourceCode(QStringLiteral(
        "(() => { for (const n of ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel', 'RTCRtpSender',"
        " 'RTCRtpReceiver', 'RTCIceCandidate', 'RTCSessionDescription'])"
        " { try { Object.defineProperty(window, n, {value: undefined, writable: false, configurable: false}); } catch (e) {} } })();"));
    m_profile->scripts()->insert(noRtc);

    m_page = new ConfinedPage(m_profile, m_localFiles, m_webAddresses, this);
    m_view = hostPage(this, m_page);
}

EngineWebView::~EngineWebView() {
    // A profile must outlive its pages.
    delete m_view;
    delete m_page;
}

void EngineWebView::loadHtml(const QString &html) {
    m_html = html;
    m_localFile.clear();
    m_page->expectLoad();
    m_page->setHtml(html, m_localFiles ? WebViews::localUrl(QStringLiteral("/")) : QUrl());
}

void EngineWebView::reload() {
    if (m_webAddresses) {
        if (m_page->url().isValid() && !m_page->url().isEmpty()) m_page->triggerAction(QWebEnginePage::Reload);
        return;
    }
    if (!m_localFile.isEmpty()) return loadLocalFile(m_localFile);
    loadHtml(m_html);
}

void EngineWebView::loadLocalFile(const QString &absolutePath) {
    if (!m_localFiles || m_webAddresses) {
        QTimer::singleShot(0, this, [this] { Q_EMIT loadFinished(false); });
        return;
    }
    m_localFile = absolutePath;
    m_html.clear();
    m_page->expectLoad();
    m_page->load(WebViews::localUrl(absolutePath));
}

void EngineWebView::loadUrl(const QUrl &url) {
    const QString scheme = url.scheme();
    if (!m_webAddresses || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        QTimer::singleShot(0, this, [this] { Q_EMIT loadFinished(false); });
        return;
    }
    m_page->load(url);
}

QUrl EngineWebView::url() const { return m_page->url(); }

QFuture<QVariant> EngineWebView::runJavaScript(const QString &script) { return runPageScript(m_page, script); }

QWebEngineView *hostPage(WebView *host, QWebEnginePage *page) {
    QObject::connect(page, &QWebEnginePage::loadStarted, host, &WebView::loadStarted);
    QObject::connect(page, &QWebEnginePage::loadFinished, host, &WebView::loadFinished);
    auto *view = new QWebEngineView(host);
    view->setPage(page);
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    return view;
}

QFuture<QVariant> runPageScript(QWebEnginePage *page, const QString &script) {
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    page->runJavaScript(script, QWebEngineScript::MainWorld, [promise](const QVariant &value) {
        promise->addResult(value);
        promise->finish();
    });
    return promise->future();
}
