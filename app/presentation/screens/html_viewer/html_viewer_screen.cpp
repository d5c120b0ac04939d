#include "presentation/screens/html_viewer/html_viewer_screen.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/web_view/web_view.h"

namespace htmlview {

QString starterDocument() {
    return QStringLiteral(
        "<!DOCTYPE html>\n"
        "<html lang=\"id\">\n"
        "<head>\n"
        "<meta charset=\"UTF-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
        "<title>HTML Preview</title>\n"
        "<style>\n"
        "  body { font-family: system-ui, -apple-system, sans-serif; padding: 24px; max-width: 800px; margin: 0 auto; }\n"
        "  h1 { color: #6366f1; }\n"
        "  p { color: #374151; line-height: 1.6; }\n"
        "</style>\n"
        "</head>\n"
        "<body>\n"
        "  <h1>Halo, Wrenfold! \U0001F44B</h1>\n"
        "  <p>Tulis atau paste HTML Anda di sini, lalu tekan <strong>Preview</strong> untuk melihat hasilnya.</p>\n"
        "  <ul>\n"
        "    <li>Mendukung HTML, CSS, dan JavaScript</li>\n"
        "    <li>Bisa digunakan untuk preview email template</li>\n"
        "    <li>Bisa preview komponen UI sebelum dicoding</li>\n"
        "  </ul>\n"
        "</body>\n"
        "</html>");
}

std::optional<QUrl> addressFor(const QString &typed) {
    QString text = typed.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Case-sensitive on purpose: "HTTP://x" gets the prefix as well.
    if (!text.startsWith(QLatin1String("http"))) text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    // The address view loads only these, and only with a host.
    if ((url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace htmlview

namespace {

constexpr int kHtmlViewSourceTab = 0;
constexpr int kHtmlViewPreviewTab = 1;

// On the tab bar itself, before its tabs exist, so their sizes include the padding.
QString htmlViewTabCss(const AppTheme::ColorScheme &c) {
    return QStringLiteral("QTabBar::tab { padding: 8px 28px; border: none; border-bottom: 2px solid transparent; color: %1; }"
                          "QTabBar::tab:selected { border-bottom-color: #6366F1; color: %2; }")
        .arg(AppTheme::css(c.onSurfaceVariant), AppTheme::css(c.onSurface));
}

} // namespace

HtmlViewerScreen::HtmlViewerScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("htmlViewerScreen"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = AppTheme::colors();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QGridLayout;
    bar->setContentsMargins(12, 8, 8, 4);
    auto *title = Kit::label(QStringLiteral("HTML Viewer"), c.onSurface, 17, QFont::DemiBold, this);
    title->setObjectName(QStringLiteral("htmlViewTitle"));
    bar->addWidget(title, 0, 0, Qt::AlignCenter);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("htmlViewRefresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(QStringLiteral("Refresh Preview"));
    m_refresh->setIconSize(QSize(20, 20));
    connect(m_refresh, &QToolButton::clicked, this, &HtmlViewerScreen::_refreshPreview);
    bar->addWidget(m_refresh, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    col->addLayout(bar);

    // Step 1: the tabs, Source selected.
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("htmlViewTabs"));
    m_tabs->setExpanding(false);
    m_tabs->setDrawBase(false);
    m_tabs->setUsesScrollButtons(false);
    m_tabs->setElideMode(Qt::ElideNone);
    m_tabs->setStyleSheet(htmlViewTabCss(c));
    m_tabs->addTab(QStringLiteral("Source"));
    m_tabs->addTab(QStringLiteral("Preview"));
    auto *tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(0, 0, 0, 0);
    tabRow->addStretch(1);
    tabRow->addWidget(m_tabs);
    tabRow->addStretch(1);
    col->addLayout(tabRow);
    col->addWidget(Kit::divider(this));
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(_buildSourceEditor());
    // Step 2: the web view (the source's own; the others come when first needed).
    m_pages->addWidget(_buildPreview());
    col->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
    setTab(kHtmlViewSourceTab);
    restyle();

    // Steps 3 and 4: the starter page, shown on Preview.
    m_html->setPlainText(htmlview::starterDocument());
    _loadHtml();
}

HtmlViewerScreen::~HtmlViewerScreen() {
    // The views go before the file they may be reading, and report nothing more.
    for (WebView *view : {m_sourceView, m_fileView, m_addressView})
        if (view) disconnect(view, nullptr, this, nullptr);
    delete m_views;
    m_views = nullptr;
}

QWidget *HtmlViewerScreen::_buildSourceEditor() {
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("htmlViewSource"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("htmlViewPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    auto *panelCol = new QVBoxLayout(panel);
    panelCol->setContentsMargins(12, 10, 12, 8);
    panelCol->setSpacing(8);
    auto *urlRow = new QHBoxLayout;
    urlRow->setSpacing(8);
    m_url = new QLineEdit(panel);
    m_url->setObjectName(QStringLiteral("htmlViewUrl"));
    m_url->setPlaceholderText(tr_("htmlview_enter_url_optional"));
    m_linkAction = m_url->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_url->setMinimumHeight(40);
    connect(m_url, &QLineEdit::returnPressed, this, &HtmlViewerScreen::_loadUrl);
    urlRow->addWidget(m_url, 1);
    auto *loadUrl = Kit::filledButton(QColor(0x6366F1), QStringLiteral("open_in_browser"), QStringLiteral("Load URL"), panel);
    loadUrl->setObjectName(QStringLiteral("htmlViewLoadUrl"));
    connect(loadUrl, &QPushButton::clicked, this, &HtmlViewerScreen::_loadUrl);
    urlRow->addWidget(loadUrl);
    panelCol->addLayout(urlRow);
    auto *sourceRow = new QHBoxLayout;
    auto *heading = Kit::label(QStringLiteral("HTML SOURCE"), AppTheme::colors().onSurfaceVariant, 11, QFont::Bold, panel);
    heading->setObjectName(QStringLiteral("htmlViewSourceLabel"));
    sourceRow->addWidget(heading);
    sourceRow->addStretch(1);
    auto *preview = Kit::filledButton(QColor(0x22C55E), QStringLiteral("play_arrow"), QStringLiteral("Preview"), panel);
    preview->setObjectName(QStringLiteral("htmlViewPreview"));
    connect(preview, &QPushButton::clicked, this, &HtmlViewerScreen::_loadHtml);
    sourceRow->addWidget(preview);
    panelCol->addLayout(sourceRow);
    col->addWidget(panel);
    col->addWidget(Kit::divider(page));

    m_html = new QPlainTextEdit(page);
    m_html->setObjectName(QStringLiteral("htmlViewSourceField"));
    m_html->setFrameShape(QFrame::NoFrame);
    m_html->setPlaceholderText(tr_("htmlview_write_html_here"));
    m_html->setFont(AppTheme::monospaceFont(10)); // restyle() sets the 13-pixel size
    m_html->setLineWrapMode(QPlainTextEdit::NoWrap);
    col->addWidget(m_html, 1);
    return page;
}

QWidget *HtmlViewerScreen::_buildPreview() {
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("htmlViewPreviewTab"));
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    m_views = new QStackedWidget(area);
    grid->addWidget(m_views, 0, 0);
    viewFor(m_sourceView, false);
    m_cover = new QWidget(area);
    m_cover->setObjectName(QStringLiteral("htmlViewCover"));
    m_cover->setAttribute(Qt::WA_StyledBackground);
    auto *coverCol = new QVBoxLayout(m_cover);
    coverCol->addStretch(1);
    coverCol->addWidget(new BusySpinner(32, QColor(0x6366F1), m_cover), 0, Qt::AlignHCenter);
    coverCol->addStretch(1);
    grid->addWidget(m_cover, 0, 0);
    m_cover->hide();
    return area;
}

WebView *HtmlViewerScreen::viewFor(WebView *&slot, bool webAddresses, const QString &readable) {
    if (slot) return slot;
    WebViewOptions options;
    options.webAddresses = webAddresses;
    if (!readable.isEmpty()) options.readablePaths = {readable};
    slot = WebViews::create(options, m_views);
    m_views->addWidget(slot);
    connect(slot, &WebView::loadStarted, this, [this, slot] {
        if (m_views->currentWidget() == slot) setLoading(true);
    });
    connect(slot, &WebView::loadFinished, this, [this, slot](bool) {
        if (m_views->currentWidget() == slot) setLoading(false);
    });
    return slot;
}

void HtmlViewerScreen::showView(WebView *view) {
    if (m_views->currentWidget() != view) {
        m_views->setCurrentWidget(view);
        setLoading(false); // the other view's reports no longer count
    }
}

void HtmlViewerScreen::_loadHtml() {
    const QString text = m_html->toPlainText();
    if (text.toUtf8().size() <= htmlview::kInlineHtmlLimit) {
        showView(m_sourceView);
        m_sourceView->loadHtml(text);
    } else {
        if (!m_largeSource) {
            m_largeSource = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/wrenfold-html-XXXXXX.html"));
            if (!m_largeSource->open()) { // created 0600
                m_largeSource.reset();
                return;
            }
        }
        m_largeSource->resize(0);
        m_largeSource->seek(0);
        m_largeSource->write(text.toUtf8());
        m_largeSource->flush();
        WebView *view = viewFor(m_fileView, false, m_largeSource->fileName());
        showView(view);
        view->loadLocalFile(m_largeSource->fileName());
    }
    setTab(kHtmlViewPreviewTab);
}

void HtmlViewerScreen::_loadUrl() {
    const std::optional<QUrl> url = htmlview::addressFor(m_url->text());
    if (!url) return;
    WebView *view = viewFor(m_addressView, true);
    showView(view);
    view->loadUrl(*url);
    setTab(kHtmlViewPreviewTab);
}

void HtmlViewerScreen::_refreshPreview() {
    if (auto *view = currentView()) view->reload();
}

int HtmlViewerScreen::currentTab() const { return m_tabs->currentIndex(); }

WebView *HtmlViewerScreen::currentView() const { return m_views ? qobject_cast<WebView *>(m_views->currentWidget()) : nullptr; }

QString HtmlViewerScreen::largeSourcePath() const { return m_largeSource ? m_largeSource->fileName() : QString(); }

void HtmlViewerScreen::setLoading(bool loading) {
    if (m_isLoading == loading) return;
    m_isLoading = loading;
    m_cover->setVisible(loading);
    if (loading) m_cover->raise();
    Q_EMIT loadingChanged(loading);
}

void HtmlViewerScreen::setTab(int index) {
    m_tabs->setCurrentIndex(index);
    m_pages->setCurrentIndex(index);
}

void HtmlViewerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_builtDark)) restyle();
}

void HtmlViewerScreen::restyle() {
    const auto &c = AppTheme::colors();
    m_builtDark = c.dark;
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), c.onSurface, 20));
    m_tabs->setTabIcon(kHtmlViewSourceTab, MaterialIcons::icon(QStringLiteral("code"), c.onSurfaceVariant, 18));
    m_tabs->setTabIcon(kHtmlViewPreviewTab, MaterialIcons::icon(QStringLiteral("web"), c.onSurfaceVariant, 18));
    m_linkAction->setIcon(MaterialIcons::icon(QStringLiteral("link"), c.onSurfaceVariant, 18));
    QFont mono = m_html->font();
    mono.setPixelSize(13);
    m_html->setFont(mono);
    setStyleSheet(QStringLiteral("#htmlViewerScreen { background: %1; }"
                                 "#htmlViewPanel { background: %2; }"
                                 "#htmlViewCover { background: %3; }"
                                 "#htmlViewSourceField { background: %1; color: %4; border: none; }")
                      .arg(AppTheme::css(c.surface), AppTheme::css(c.surfaceContainerLow),
                           AppTheme::css(AppTheme::withAlpha(c.surface, 0.7)), AppTheme::css(c.onSurface)));
    m_tabs->setStyleSheet(htmlViewTabCss(c));
}

WF_TOOL_SCREEN(html, [](const ToolScreenContext &) -> QWidget * { return new HtmlViewerScreen; });
