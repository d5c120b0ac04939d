#pragma once
// The HTML viewer (tool "html"): a Source tab with the HTML text and an address field, and a
// Preview tab with the web view. It saves nothing.
//
// Pages: the source goes into a confined view (web_view.h: no request leaves the page, no
// navigation away); a source above the engine's 2 MB limit for HTML text is written to a private
// temporary file (0600, removed with the screen) that a second confined view reads as its one
// file. "Load URL" shows the address in a third view in address mode (http and https only).
// Each view is made when first needed; refresh reloads whichever is shown.
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTemporaryFile;
class QToolButton;
class WebView;

namespace htmlview {

QString starterDocument();
// The address "Load URL" loads for what was typed; empty when it loads nothing.
std::optional<QUrl> addressFor(const QString &typed);
// Above this many UTF-8 bytes the source goes through the temporary file.
inline constexpr qsizetype kInlineHtmlLimit = 2 * 1024 * 1024 - 64 * 1024;

} // namespace htmlview

class HtmlViewerScreen : public QWidget {
    Q_OBJECT
public:
    explicit HtmlViewerScreen(QWidget *parent = nullptr);
    ~HtmlViewerScreen() override;

    void _loadHtml();
    void _loadUrl();
    void _refreshPreview();

    int currentTab() const;
    bool isLoading() const { return m_isLoading; }
    QPlainTextEdit *sourceField() const { return m_html; }
    QLineEdit *urlField() const { return m_url; }
    QTabBar *tabBar() const { return m_tabs; }
    // The view the Preview tab shows now.
    WebView *currentView() const;
    // The temporary file of a large source, empty when there is none.
    QString largeSourcePath() const;

Q_SIGNALS:
    void loadingChanged(bool loading);

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *_buildSourceEditor();
    QWidget *_buildPreview();
    WebView *viewFor(WebView *&slot, bool webAddresses, const QString &readable = {});
    void showView(WebView *view);
    void setLoading(bool loading);
    void setTab(int index);
    void restyle();

    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QStackedWidget *m_views = nullptr;
    QWidget *m_cover = nullptr;
    QPlainTextEdit *m_html = nullptr;
    QLineEdit *m_url = nullptr;
    QAction *m_linkAction = nullptr;
    QToolButton *m_refresh = nullptr;
    WebView *m_sourceView = nullptr;
    WebView *m_fileView = nullptr;
    WebView *m_addressView = nullptr;
    std::unique_ptr<QTemporaryFile> m_largeSource;
    bool m_isLoading = false;
    bool m_builtDark = false;
};
