#include "browsing_view.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <memory>

#include "core/utils/log.h"
#include "platform/app_paths.h"
#include "web_engine_backend.h"

namespace {

struct SharedProfile {
    QWebEngineProfile *profile = nullptr;
    int views = 0;
};

// Two profile objects on one storage folder would fight over its files: views of one name share.
QHash<QString, SharedProfile> &browsingProfiles() {
    static QHash<QString, SharedProfile> profiles;
    return profiles;
}

QWebEngineProfile *acquireProfile(const BrowsingOptions &options, QString *key) {
    const QString root = options.storageRoot.isEmpty() ? AppPaths::applicationSupport() : options.storageRoot;
    const QString name = options.profileName.isEmpty() ? QStringLiteral("default") : options.profileName;
    const QString folder = QDir(root).filePath(QStringLiteral("web_profiles/") + name);
    *key = folder;
    SharedProfile &shared = browsingProfiles()[folder];
    if (!shared.profile) {
        QDir().mkpath(folder);
        shared.profile = new QWebEngineProfile(name);
        shared.profile->setPersistentStoragePath(QDir(folder).filePath(QStringLiteral("storage")));
        shared.profile->setCachePath(QDir(folder).filePath(QStringLiteral("cache")));
        shared.profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        QObject::connect(shared.profile, &QWebEngineProfile::downloadRequested, shared.profile,
                         [](QWebEngineDownloadRequest *download) { download->cancel(); });
    }
    if (!options.userAgent.isEmpty()) shared.profile->setHttpUserAgent(options.userAgent);
    ++shared.views;
    return shared.profile;
}

void releaseProfile(const QString &key) {
    auto it = browsingProfiles().find(key);
    if (it == browsingProfiles().end()) return;
    if (--it->views > 0) return;
    it->profile->deleteLater();
    browsingProfiles().erase(it);
}

QString bridgeScript(const QString &name) {
    QFile library(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (library.open(QIODevice::ReadOnly)) source = QString::fromUtf8(library.readAll());
    else wfLog("WebView") << "qwebchannel.js missing";
    const QString quoted = QLatin1Char('\'') + name + QLatin1Char('\'');
    // Posts made before the channel answers wait in a queue; the transport may appear a moment
    // after the document is created.
    source += QStringLiteral(
                  "\n;(function () {"
                  " var name = %1, queue = [], target = null;"
                  " window[name] = { postMessage: function (text) {"
                  "   text = String(text); if (target) target.postMessage(text); else queue.push(text); } };"
                  " function connect(tries) {"
                  "   if (typeof qt === 'undefined' || !qt.webChannelTransport || typeof QWebChannel === 'undefined') {"
                  "     if (tries < 100) setTimeout(function () { connect(tries + 1); }, 20); return; }"
                  "   new QWebChannel(qt.webChannelTransport, function (channel) {"
                  "     target = channel.objects[name]; var waiting = queue; queue = [];"
                  "     waiting.forEach(function (text) { target.postMessage(text); }); });"
                  " }"
                  " connect(0);"
                  "})();\n")
                  .arg(quoted);
    return source;
}

bool browsingScheme(const QString &scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

BrowsingPage::BrowsingPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this, [](QWebEngineFullScreenRequest request) { request.reject(); });
}

bool BrowsingPage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) {
    const QString scheme = url.scheme();
    // Web pages only: no file:, no program schemes; frames may hold inert content.
    if (browsingScheme(scheme)) return true;
    if (!isMainFrame && (scheme == QLatin1String("data") || scheme == QLatin1String("about") || scheme == QLatin1String("blob"))) return true;
    wfLog("WebView") << "navigation refused" << url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo).left(200);
    return false;
}

QWebEnginePage *BrowsingPage::createWindow(WebWindowType) { return this; }

EngineBrowsingView::EngineBrowsingView(const BrowsingOptions &options, QWidget *parent) : BrowsingView(parent) {
    setObjectName(QStringLiteral("browsingView"));
    m_profile = acquireProfile(options, &m_profileKey);
    m_page = new BrowsingPage(m_profile, this);

    QString script;
    if (!options.bridgeName.isEmpty()) {
        m_channel = new QWebChannel(this);
        m_channel->registerObject(options.bridgeName, new BridgeObject([this](const QString &text) {
                                      Q_EMIT bridgeMessage(text, m_page->url());
                                  }, m_channel));
        m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
        script = bridgeScript(options.bridgeName);
    }
    script += options.documentScript;
    if (!script.isEmpty()) {
        QWebEngineScript injected;
        injected.setName(QStringLiteral("wf-document"));
        injected.setInjectionPoint(QWebEngineScript::DocumentCreation);
        injected.setWorldId(QWebEngineScript::MainWorld);
        injected.setRunsOnSubFrames(false);
        injected.setSourceCode(script);
        m_page->scripts().insert(injected);
    }

    connect(m_page, &QWebEnginePage::loadProgress, this, &BrowsingView::loadProgress);
    connect(m_page, &QWebEnginePage::urlChanged, this, &BrowsingView::urlChanged);
    m_view = hostPage(this, m_page);
}

EngineBrowsingView::~EngineBrowsingView() {
    // The profile must outlive its pages.
    delete m_view;
    delete m_page;
    releaseProfile(m_profileKey);
}

void EngineBrowsingView::loadHtml(const QString &html) { m_page->setHtml(html); }

void EngineBrowsingView::loadLocalFile(const QString &) {
    QTimer::singleShot(0, this, [this] { Q_EMIT loadFinished(false); });
}

void EngineBrowsingView::loadUrl(const QUrl &url) {
    if (!browsingScheme(url.scheme()) || url.host().isEmpty()) {
        QTimer::singleShot(0, this, [this] { Q_EMIT loadFinished(false); });
        return;
    }
    m_page->load(url);
}

QUrl EngineBrowsingView::url() const { return m_page->url(); }
void EngineBrowsingView::reload() { m_page->triggerAction(QWebEnginePage::Reload); }
void EngineBrowsingView::back() { m_page->triggerAction(QWebEnginePage::Back); }
void EngineBrowsingView::forward() { m_page->triggerAction(QWebEnginePage::Forward); }
void EngineBrowsingView::stop() { m_page->triggerAction(QWebEnginePage::Stop); }
bool EngineBrowsingView::canGoBack() const { return m_page->history()->canGoBack(); }
bool EngineBrowsingView::canGoForward() const { return m_page->history()->canGoForward(); }
QString EngineBrowsingView::title() const { return m_page->title(); }

QFuture<QVariant> EngineBrowsingView::runJavaScript(const QString &script) { return runPageScript(m_page, script); }
