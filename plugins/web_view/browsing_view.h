#pragma once
// The QtWebEngine side of BrowsingView: a page in a persistent profile shared by name, with
// the caller's user agent, its document script in the main frame and its bridge object on a
// web channel.
#include <QObject>
#include <QWebEnginePage>
#include <functional>

#include "presentation/widgets/web_view/web_view.h"

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

// The bridge's page-side object: `postMessage(text)` from the page.
class BridgeObject : public QObject {
    Q_OBJECT
public:
    explicit BridgeObject(std::function<void(const QString &)> onPost, QObject *parent)
        : QObject(parent), m_onPost(std::move(onPost)) {}
    Q_INVOKABLE void postMessage(const QString &text) { m_onPost(text); }

private:
    std::function<void(const QString &)> m_onPost;
};

class BrowsingPage : public QWebEnginePage {
public:
    BrowsingPage(QWebEngineProfile *profile, QObject *parent);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    // A link for a new window opens in this page.
    QWebEnginePage *createWindow(WebWindowType type) override;
};

class EngineBrowsingView : public BrowsingView {
public:
    EngineBrowsingView(const BrowsingOptions &options, QWidget *parent);
    ~EngineBrowsingView() override;

    void loadHtml(const QString &html) override;
    void loadLocalFile(const QString &absolutePath) override;
    void loadUrl(const QUrl &url) override;
    QUrl url() const override;
    void reload() override;
    QFuture<QVariant> runJavaScript(const QString &script) override;
    bool isAvailable() const override { return true; }
    void back() override;
    void forward() override;
    void stop() override;
    bool canGoBack() const override;
    bool canGoForward() const override;
    QString title() const override;

private:
    QString m_profileKey;
    QWebEngineProfile *m_profile = nullptr;
    BrowsingPage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    QWebChannel *m_channel = nullptr;
};
