#include "presentation/widgets/web_view/web_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "platform/module_library.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QString kWebViewLocalHost = QStringLiteral("files");

ModuleLibrary &webViewLibrary() {
    static ModuleLibrary library(QStringLiteral("wrenfold_web_view.so"), QStringLiteral("pustaka tampilan web"));
    return library;
}

QtMessageHandler g_previousHandler = nullptr;

// Passes on every message but Qt's advice to set the attribute before the QApplication.
void withoutLateAttributeAdvice(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (message.startsWith(QLatin1String("Attribute Qt::AA_ShareOpenGLContexts must be set before"))) return;
    if (g_previousHandler) g_previousHandler(type, context, message);
}

WebViewBackend *loadBackend(QString *error) {
    // The engine shares its OpenGL contexts with ours. The attribute is set only now, so start-up
    // makes no OpenGL context and loads no driver; the module makes the shared context that the
    // attribute set early would have made, hence Qt's advice is not for us.
    if (!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts)) {
        g_previousHandler = qInstallMessageHandler(withoutLateAttributeAdvice);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        qInstallMessageHandler(g_previousHandler);
    }
    return webViewLibrary().get<WebViewBackend>(error);
}

// Shown in place of the page when the library cannot be loaded.
template <typename Base> class UnavailableView : public Base {
public:
    UnavailableView(const QString &reason, QWidget *parent) : Base(parent) {
        this->setObjectName(QStringLiteral("webViewUnavailable"));
        const auto &c = AppTheme::colors();
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(24, 24, 24, 24);
        col->addStretch(1);
        auto *icon = Kit::iconLabel(QStringLiteral("web_asset_off"), c.onSurfaceVariant, 40, this);
        col->addWidget(icon, 0, Qt::AlignHCenter);
        m_message = Kit::paragraph(QStringLiteral("Halaman web tidak dapat ditampilkan: ") + reason, c.onSurfaceVariant, 13, 500, this);
        m_message->setObjectName(QStringLiteral("webViewUnavailableText"));
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
        col->addWidget(m_message);
        col->addStretch(2);
    }
    void loadHtml(const QString &) override { finishLater(); }
    void reload() override { finishLater(); }
    void loadLocalFile(const QString &) override { finishLater(); }
    void loadUrl(const QUrl &) override { finishLater(); }
    QUrl url() const override { return {}; }
    QFuture<QVariant> runJavaScript(const QString &) override {
        return async::failed<QVariant>(QStringLiteral("tampilan web tidak tersedia"));
    }
    bool isAvailable() const override { return false; }

private:
protected:
    // A caller connects to loadFinished after loadHtml(), so the answer waits for a later turn.
    void finishLater() {
        QTimer::singleShot(0, this, [this] { Q_EMIT this->loadFinished(false); });
    }

private:
    QLabel *m_message;
};

using UnavailableWebView = UnavailableView<WebView>;

class UnavailableBrowsingView : public UnavailableView<BrowsingView> {
public:
    using UnavailableView<BrowsingView>::UnavailableView;
    void back() override {}
    void forward() override {}
    void stop() override {}
    bool canGoBack() const override { return false; }
    bool canGoForward() const override { return false; }
    QString title() const override { return {}; }
};

} // namespace

namespace WebViews {

WebView *create(const WebViewOptions &options, QWidget *parent) {
    QString error;
    if (WebViewBackend *b = loadBackend(&error)) {
        if (WebView *view = b->createView(options, parent)) return view;
        error = QStringLiteral("mesin web tidak dapat dijalankan");
    }
    return new UnavailableWebView(error, parent);
}

BrowsingView *createBrowsing(const BrowsingOptions &options, QWidget *parent) {
    QString error;
    if (WebViewBackend *b = loadBackend(&error)) {
        if (BrowsingView *view = b->createBrowsingView(options, parent)) return view;
        error = QStringLiteral("mesin web tidak dapat dijalankan");
    }
    return new UnavailableBrowsingView(error, parent);
}

QUrl localUrl(const QString &absolutePath) {
    QUrl url;
    url.setScheme(QString::fromLatin1(kLocalScheme));
    url.setHost(kWebViewLocalHost);
    url.setPath(QDir::cleanPath(absolutePath));
    return url;
}

QString localPath(const QUrl &url) {
    if (url.scheme() != QLatin1String(kLocalScheme) || url.host() != kWebViewLocalHost) return {};
    const QString path = QDir::cleanPath(url.path());
    return path.startsWith(QLatin1Char('/')) ? path : QString();
}

bool isLoaded() { return webViewLibrary().isLoaded(); }
QString loadError() { return webViewLibrary().loadError(); }
int loadAttempts() { return webViewLibrary().loadAttempts(); }
QStringList libraryCandidates() { return webViewLibrary().candidates(); }
void setLibraryPathForTesting(const QString &path) { webViewLibrary().setPathForTesting(path); }

} // namespace WebViews
