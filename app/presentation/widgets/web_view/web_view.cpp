#include "presentation/widgets/web_view/web_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPluginLoader>
#include <QTimer>
#include <QVBoxLayout>
#include <dlfcn.h>

#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "presentation/widgets/kit/label.h"

namespace {

const QString kWebViewLibraryFile = QStringLiteral("wrenfold_web_view.so");
const QString kWebViewLocalHost = QStringLiteral("files");

struct LoaderState {
    QString testPath;
    QString loadedPath;
    WebViewBackend *backend = nullptr;
    QString failedPath; // the last path that did not load, and why
    QString error;
    int attempts = 0;
};

LoaderState &loaderState() {
    static LoaderState s;
    return s;
}

QString applicationLibraryFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&WebViews::libraryCandidates), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

// Loads the first candidate that exists (the test path alone when set); the reason when none.
WebViewBackend *loadBackend(QString *error) {
    LoaderState &s = loaderState();
    const QStringList candidates = WebViews::libraryCandidates();
    for (const QString &path : candidates) {
        if (s.backend && path == s.loadedPath) return s.backend;
    }
    QString path;
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        *error = QStringLiteral("pustaka %1 tidak ditemukan (dicari di %2)").arg(kWebViewLibraryFile, candidates.join(QStringLiteral(", ")));
        return nullptr;
    }
    if (path == s.failedPath) {
        *error = s.error;
        return nullptr;
    }
    ++s.attempts;
    // Never unloaded: the engine keeps threads and handlers of its own for the process's life.
    auto *loader = new QPluginLoader(path, qApp);
    QObject *instance = loader->instance();
    auto *found = qobject_cast<WebViewBackend *>(instance);
    if (!found) {
        s.failedPath = path;
        s.error = instance ? QStringLiteral("%1 bukan pustaka tampilan web").arg(path) : loader->errorString();
        wfLog("WebView") << "cannot load" << path << ":" << s.error;
        *error = s.error;
        return nullptr;
    }
    s.loadedPath = path;
    s.backend = found;
    s.error.clear();
    return found;
}

// Shown in place of the page when the library cannot be loaded.
class UnavailableWebView : public WebView {
public:
    UnavailableWebView(const QString &reason, QWidget *parent) : WebView(parent) {
        setObjectName(QStringLiteral("webViewUnavailable"));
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
    QFuture<QVariant> runJavaScript(const QString &) override {
        return async::failed<QVariant>(QStringLiteral("tampilan web tidak tersedia"));
    }
    bool isAvailable() const override { return false; }

private:
    // A caller connects to loadFinished after loadHtml(), so the answer waits for a later turn.
    void finishLater() {
        QTimer::singleShot(0, this, [this] { Q_EMIT loadFinished(false); });
    }
    QLabel *m_message;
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

bool isLoaded() { return loaderState().backend != nullptr; }
QString loadError() { return loaderState().error; }
int loadAttempts() { return loaderState().attempts; }

QStringList libraryCandidates() {
    if (!loaderState().testPath.isEmpty()) return {loaderState().testPath};
    QStringList out;
    if (QCoreApplication::instance()) out << QDir(QCoreApplication::applicationDirPath()).filePath(kWebViewLibraryFile);
    const QString folder = applicationLibraryFolder();
    if (!folder.isEmpty()) {
        const QString beside = QDir(folder).filePath(kWebViewLibraryFile);
        if (!out.contains(beside)) out << beside;
    }
    return out;
}

void setLibraryPathForTesting(const QString &path) { loaderState().testPath = path; }

} // namespace WebViews
