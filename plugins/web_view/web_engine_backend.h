#pragma once
// The QtWebEngine side of WebView (app/presentation/widgets/web_view/web_view.h), built as a
// library of its own and loaded by WebViews::create on first use. The confinement that header
// promises is made here: one off-the-record profile per view, a request filter, a page that
// refuses every navigation it was not asked for, and the local-files handler.
#include <QObject>
#include <QStringList>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include "presentation/widgets/web_view/web_view.h"

class QWebEngineProfile;
class QWebEngineView;

class WebEngineBackend : public QObject, public WebViewBackend {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.wrenfold.WebViewBackend/4")
    Q_INTERFACES(WebViewBackend)
public:
    // Runs once, before the engine starts: the shared OpenGL context, the root-only sandbox
    // switch and the local scheme.
    WebEngineBackend();
    WebView *createView(const WebViewOptions &options, QWidget *parent) override;
    BrowsingView *createBrowsingView(const BrowsingOptions &options, QWidget *parent) override;
};

// Lets through data:, blob: and about: and, for a view with readable files, the local scheme.
class ConfinedInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    ConfinedInterceptor(bool localFiles, bool webAddresses, QObject *parent)
        : QWebEngineUrlRequestInterceptor(parent), m_localFiles(localFiles), m_webAddresses(webAddresses) {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    bool m_localFiles;
    bool m_webAddresses;
};

// Serves the named files and the files inside the named folders, nothing else.
class LocalFilesHandler : public QWebEngineUrlSchemeHandler {
public:
    LocalFilesHandler(const QStringList &paths, QObject *parent);
    void requestStarted(QWebEngineUrlRequestJob *job) override;
    bool allows(const QString &canonicalPath) const;

private:
    QStringList m_files, m_folders; // canonical
};

class ConfinedPage : public QWebEnginePage {
public:
    ConfinedPage(QWebEngineProfile *profile, bool localFiles, bool webAddresses, QObject *parent);
    // The next main-frame navigation is the caller's own load (or reload).
    void expectLoad() { m_expectLoad = true; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    bool m_expectLoad = false;
    bool m_localFiles;
    bool m_webAddresses;
};

// Shows the page in a view that fills the host, and passes the page's load signals on.
QWebEngineView *hostPage(WebView *host, QWebEnginePage *page);
// The script's value in the page's main world.
QFuture<QVariant> runPageScript(QWebEnginePage *page, const QString &script);

class EngineWebView : public WebView {
public:
    EngineWebView(const WebViewOptions &options, QWidget *parent);
    ~EngineWebView() override;

    void loadHtml(const QString &html) override;
    void reload() override;
    void loadLocalFile(const QString &absolutePath) override;
    void loadUrl(const QUrl &url) override;
    QUrl url() const override;
    QFuture<QVariant> runJavaScript(const QString &script) override;
    bool isAvailable() const override { return true; }

private:
    bool m_localFiles;
    bool m_webAddresses;
    QString m_html;
    QString m_localFile; // the page shown is this readable file, not m_html
    QWebEngineProfile *m_profile = nullptr;
    ConfinedPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
};
