#include "presentation/screens/browser/browser_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/l10n/key_hint.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/table_tool_support.h"
#include "presentation/widgets/web_view/web_view.h"

namespace browser_screen {

namespace {

const QString kNewTabTitle = QStringLiteral("New Tab");
const QKeyCombination kNewTabKeys(Qt::ControlModifier, Qt::Key_T);

// The address bar's 30 × 30 square: a 16-pixel icon, an "active" tint, an own icon colour.
class NavBtn : public QPushButton {
public:
    NavBtn(const QString &icon, const QString &tooltip, QWidget *parent) : QPushButton(parent) {
        setFixedSize(30, 30);
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        set(icon, tooltip);
    }
    void set(const QString &icon, const QString &tooltip, bool active = false, const QColor &color = QColor()) {
        const auto &c = AppTheme::colors();
        const QColor iconColor = color.isValid() ? color : active ? c.primary : c.onSurfaceVariant;
        setIcon(MaterialIcons::icon(icon, iconColor, 16));
        setIconSize(QSize(16, 16));
        setToolTip(tooltip);
        setProperty("wfIcon", icon);
        setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; background: %1; }"
                                     "QPushButton:hover { background: %2; }")
                          .arg(active ? AppTheme::css(AppTheme::withOpacity(c.primary, 0.12)) : QStringLiteral("transparent"),
                               AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.08))));
    }
};

} // namespace

// The 2-pixel line of the active tab's progress.
class ProgressLine : public QWidget {
public:
    explicit ProgressLine(QWidget *parent) : QWidget(parent) { setFixedHeight(2); }
    void setValue(int percent) {
        m_percent = std::clamp(percent, 0, 100);
        update();
    }
    int value() const { return m_percent; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::withOpacity(AppTheme::colors().primary, 0.15));
        p.fillRect(QRect(0, 0, width() * m_percent / 100, height()), AppTheme::colors().primary);
    }

private:
    int m_percent = 0;
};

// The fully rounded address pill: a tap anywhere focuses the field and selects its text.
class AddressPill : public QFrame {
public:
    explicit AddressPill(QWidget *parent) : QFrame(parent) {
        setObjectName(QStringLiteral("browserAddressPill"));
        setFixedHeight(32);
        setCursor(Qt::IBeamCursor);
    }
    QLineEdit *field = nullptr;
    void setFocused(bool focused) {
        const auto &c = AppTheme::colors();
        setStyleSheet(QStringLiteral("#browserAddressPill { background: %1; border: 1px solid %2; border-radius: 16px; }")
                          .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(focused ? c.primary : c.outlineVariant)));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (field) {
            field->setFocus(Qt::MouseFocusReason);
            field->selectAll();
        }
        event->accept();
    }
};

namespace {

// Watches the field's focus for the pill's border, and selects all on a click into the field.
class BrowserFieldWatcher : public QObject {
public:
    BrowserFieldWatcher(AddressPill *pill, QObject *parent) : QObject(parent), m_pill(pill) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *field = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::FocusIn) {
            m_pill->setFocused(true);
            QMetaObject::invokeMethod(field, [field] { field->selectAll(); }, Qt::QueuedConnection);
        } else if (event->type() == QEvent::FocusOut) {
            m_pill->setFocused(false);
        }
        return false;
    }

private:
    AddressPill *m_pill;
};

} // namespace

} // namespace browser_screen

using namespace browser_screen;

BrowserScreen::BrowserScreen(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("browserScreen"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildToolbar(column);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("browserSidePanel"));
    m_panel->setFixedWidth(260);
    m_panel->setStyleSheet(QStringLiteral("#browserSidePanel { background: %1; border-right: 1px solid %2; }")
                               .arg(AppTheme::css(AppTheme::colors().surfaceContainerLow), AppTheme::css(AppTheme::colors().outlineVariant)));
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    m_panelLayout->setSpacing(0);
    m_panel->hide();
    body->addWidget(m_panel);
    m_pages = new QStackedWidget(this);
    body->addWidget(m_pages, 1);
    column->addLayout(body, 1);

    // The hint of "+" names this key, so it is bound here.
    auto *newTab = new QShortcut(QKeySequence(kNewTabKeys), this);
    newTab->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newTab, &QShortcut::activated, this, [this] { openNewTab(); });

    m_bookmarks = BrowserRules::defaultBookmarks();
    openNewTab();
}

BrowserScreen::~BrowserScreen() {
    // The address field lets go of its focus before its views go.
    if (m_urlField) m_urlField->clearFocus();
}

void BrowserScreen::buildToolbar(QVBoxLayout *column) {
    const auto &c = AppTheme::colors();
    auto *tabBar = new QWidget(this);
    tabBar->setObjectName(QStringLiteral("browserTabBar"));
    tabBar->setFixedHeight(36);
    auto *tabRow = new QHBoxLayout(tabBar);
    tabRow->setContentsMargins(6, 4, 6, 0);
    tabRow->setSpacing(4);
    auto *scroll = new QScrollArea(tabBar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QScrollBar:horizontal { height: 3px; }"));
    auto *chipsHost = new QWidget;
    chipsHost->setObjectName(QStringLiteral("browserChips"));
    m_chips = new QHBoxLayout(chipsHost);
    m_chips->setContentsMargins(0, 0, 0, 0);
    m_chips->setSpacing(2);
    scroll->setWidget(chipsHost);
    tabRow->addWidget(scroll, 1);
    auto *plus = Kit::iconButton(QStringLiteral("add"), c.onSurfaceVariant,
                                 tr_("browser_new_tab") + QStringLiteral(" (") + KeyHint::of(kNewTabKeys) + QLatin1Char(')'), 18, tabBar);
    plus->setObjectName(QStringLiteral("browserNewTab"));
    connect(plus, &QPushButton::clicked, this, [this] { openNewTab(); });
    tabRow->addWidget(plus);
    column->addWidget(tabBar);
    column->addWidget(Kit::divider(this));

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("browserAddressBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    auto add = [&](const QString &name, const QString &icon, const QString &tip, auto onClick) {
        auto *b = new NavBtn(icon, tip, bar);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, onClick);
        row->addWidget(b);
        return b;
    };
    add(QStringLiteral("browserBack"), QStringLiteral("arrow_back"), tr_("browser_back"), [this] {
        if (auto *t = activeTab()) t->controller->back();
    });
    add(QStringLiteral("browserForward"), QStringLiteral("arrow_forward"), tr_("browser_forward"), [this] {
        if (auto *t = activeTab()) t->controller->forward();
    });
    m_reloadButton = add(QStringLiteral("browserReload"), QStringLiteral("refresh"), tr_("browser_reload"), [this] {
        // Reloads in both states, as the button's Stop face also does.
        if (auto *t = activeTab()) t->controller->reload();
    });
    add(QStringLiteral("browserHome"), QStringLiteral("home"), tr_("browser_home"), [this] { navigate(m_options.home); });

    m_pill = new AddressPill(bar);
    auto *pillRow = new QHBoxLayout(m_pill);
    pillRow->setContentsMargins(12, 0, 12, 0);
    pillRow->setSpacing(6);
    m_lock = new QLabel(m_pill);
    m_lock->setObjectName(QStringLiteral("browserLock"));
    pillRow->addWidget(m_lock);
    m_urlField = new QLineEdit(m_pill);
    m_urlField->setObjectName(QStringLiteral("browserUrlField"));
    m_urlField->setFrame(false);
    // The pill draws the frame; the field's own (the application's style) would clip the text.
    m_urlField->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; margin: 0; min-height: 0;"
                                             " color: %1; }")
                                  .arg(AppTheme::css(c.onSurface)));
    m_urlField->setFixedHeight(26);
    m_urlField->setFont(Kit::bodyFont(Kit::pt(10)));
    m_urlField->installEventFilter(new BrowserFieldWatcher(m_pill, m_urlField));
    connect(m_urlField, &QLineEdit::returnPressed, this, [this] { navigate(m_urlField->text()); });
    pillRow->addWidget(m_urlField, 1);
    m_pill->field = m_urlField;
    m_pill->setFocused(false);
    row->addWidget(m_pill, 1);

    m_starButton = add(QStringLiteral("browserStar"), QStringLiteral("star_border"), tr_("browser_add_bookmark"), [this] { toggleBookmark(); });
    m_bookmarksButton = add(QStringLiteral("browserBookmarks"), QStringLiteral("bookmarks"), QStringLiteral("Bookmark"), [this] {
        setSidePanel(m_sidePanel == SidePanel::bookmarks ? SidePanel::none : SidePanel::bookmarks);
    });
    m_historyButton = add(QStringLiteral("browserHistory"), QStringLiteral("history"), tr_("browser_history"), [this] {
        setSidePanel(m_sidePanel == SidePanel::history ? SidePanel::none : SidePanel::history);
    });
    add(QStringLiteral("browserCopyUrl"), QStringLiteral("content_copy"), tr_("browser_copy_url"), [this] {
        const BrowserTab *t = activeTab();
        QApplication::clipboard()->setText(t ? t->url : QString());
    });
    column->addWidget(bar);
    m_progress = new ProgressLine(this);
    m_progress->setObjectName(QStringLiteral("browserProgress"));
    m_progress->hide();
    column->addWidget(m_progress);
}

int BrowserScreen::activeIndex() const { return m_tabs.isEmpty() ? 0 : std::clamp(m_activeIndex, 0, int(m_tabs.size()) - 1); }

const BrowserTab *BrowserScreen::activeTab() const { return m_tabs.isEmpty() ? nullptr : &m_tabs[activeIndex()]; }

QString BrowserScreen::addressText() const { return m_urlField->text(); }

QString BrowserScreen::normalizeUrl(const QString &input) const {
    return BrowserRules::normalizeUrl(input, {m_options.home, m_options.search});
}

void BrowserScreen::openNewTab(const QString &url) {
    const QString address = url.isEmpty() ? m_options.home : url;
    BrowsingOptions options;
    options.profileName = QStringLiteral("browser");
    options.storageRoot = m_options.storageRoot;
    options.userAgent = kChromeUserAgent;
    BrowsingView *view = WebViews::createBrowsing(options, m_pages);
    m_pages->addWidget(view);
    m_tabs.append({kNewTabTitle, address, false, 0, view});
    connectTab(view);
    view->loadUrl(QUrl(address));
    m_activeIndex = int(m_tabs.size()) - 1;
    m_urlField->setText(address);
    refresh();
}

void BrowserScreen::connectTab(BrowsingView *view) {
    connect(view, &WebView::loadStarted, this, [this, view] { onStarted(view); });
    connect(view, &BrowsingView::loadProgress, this, [this, view](int percent) {
        const int i = indexOf(view);
        if (i < 0) return;
        m_tabs[i].progress = std::clamp(percent, 0, 100);
        if (i == activeIndex()) m_progress->setValue(m_tabs[i].progress);
    });
    connect(view, &WebView::loadFinished, this, [this, view](bool ok) { onFinished(view, ok); });
    // The engine names the new address after the load has started; it counts as that start's.
    connect(view, &BrowsingView::urlChanged, this, [this, view](const QUrl &address) {
        const int i = indexOf(view);
        const QString url = address.toString(QUrl::FullyEncoded);
        if (i < 0 || !m_tabs[i].isLoading || url.isEmpty() || url == m_tabs[i].url) return;
        m_tabs[i].url = url;
        if (i == activeIndex()) m_urlField->setText(url);
        BrowserRules::recordHistory(m_history, url);
        refresh();
    });
}

int BrowserScreen::indexOf(const BrowsingView *view) const {
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].controller == view) return i;
    return -1;
}

void BrowserScreen::onStarted(BrowsingView *view) {
    const int i = indexOf(view);
    if (i < 0) return;
    // The engine still names the previous page here; the address asked for is the tab's already,
    // and one the page itself goes to arrives through urlChanged.
    BrowserTab &tab = m_tabs[i];
    tab.isLoading = true;
    tab.progress = 0;
    if (i == activeIndex()) m_urlField->setText(tab.url);
    BrowserRules::recordHistory(m_history, tab.url);
    refresh();
}

void BrowserScreen::onFinished(BrowsingView *view, bool ok) {
    const int i = indexOf(view);
    if (i < 0) return;
    if (!ok) {
        // A failed load only ends the loading state; the page shows what it shows.
        m_tabs[i].isLoading = false;
        refresh();
        return;
    }
    // The engine names a page without a title by its address, so the page itself is asked.
    const QString url = view->url().toString(QUrl::FullyEncoded);
    auto apply = [this, view, url](const QString &title) {
        const int at = indexOf(view);
        if (at < 0) return;
        BrowserTab &tab = m_tabs[at];
        if (!url.isEmpty()) tab.url = url;
        tab.title = title.isEmpty() ? tab.url : title;
        tab.isLoading = false;
        tab.progress = 100;
        if (at == activeIndex()) m_urlField->setText(tab.url);
        refresh();
    };
    table_tools::onSettled(
        this, view->runJavaScript(QStringLiteral("document.title")),
        [apply](const QVariant &value) { apply(value.isValid() && !value.isNull() ? value.toString() : kNewTabTitle); },
        [apply](const QString &) { apply(kNewTabTitle); });
}

void BrowserScreen::navigate(const QString &input) {
    const QString url = normalizeUrl(input);
    m_urlField->setText(url);
    if (!m_tabs.isEmpty()) {
        BrowserTab &tab = m_tabs[activeIndex()];
        tab.url = url;
        tab.controller->loadUrl(QUrl(url));
    }
    m_urlField->clearFocus();
    refresh();
}

void BrowserScreen::switchTab(int index) {
    if (index < 0 || index >= m_tabs.size()) return;
    m_activeIndex = index;
    m_urlField->setText(m_tabs[index].url);
    refresh();
}

void BrowserScreen::closeTab(int index) {
    if (index < 0 || index >= m_tabs.size()) return;
    if (m_tabs.size() == 1) {
        openNewTab();
        BrowsingView *old = m_tabs.takeAt(0).controller;
        old->deleteLater();
        m_activeIndex = 0;
    } else {
        m_activeIndex = BrowserRules::activeAfterClose(index, int(m_tabs.size()));
        m_tabs.takeAt(index).controller->deleteLater();
    }
    m_urlField->setText(m_tabs[activeIndex()].url);
    refresh();
}

bool BrowserScreen::isBookmarked() const {
    const BrowserTab *t = activeTab();
    return BrowserRules::isBookmarked(m_bookmarks, t ? t->url : QString());
}

void BrowserScreen::toggleBookmark() {
    const BrowserTab *t = activeTab();
    if (!t) return;
    BrowserRules::toggleBookmark(m_bookmarks, t->title, t->url);
    refresh();
}

void BrowserScreen::setSidePanel(SidePanel panel) {
    m_sidePanel = panel;
    refresh();
}

void BrowserScreen::showActive() {
    if (const BrowserTab *t = activeTab()) {
        // A closed tab's view leaves the stack now, though it is deleted later.
        for (int i = m_pages->count() - 1; i >= 0; --i) {
            auto *w = m_pages->widget(i);
            if (indexOf(static_cast<BrowsingView *>(w)) < 0) m_pages->removeWidget(w);
        }
        m_pages->setCurrentWidget(t->controller);
    }
}

void BrowserScreen::refresh() {
    showActive();
    refreshTabBar();
    refreshAddressBar();
    refreshPanel();
}

void BrowserScreen::refreshTabBar() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_chips, Kit::ClearMode::Detach);
    for (int i = 0; i < m_tabs.size(); ++i) {
        const bool active = i == activeIndex();
        auto *chip = new Kit::TapRow([this, i] { switchTab(i); });
        chip->setObjectName(QStringLiteral("browserTabChip"));
        chip->setProperty("active", active);
        chip->setMinimumWidth(100);
        chip->setMaximumWidth(200);
        chip->setFixedHeight(32);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("#browserTabChip { background: %1; border-top-left-radius: 8px; border-top-right-radius: 8px;"
                                           " border-top: 2px solid %2; }")
                                .arg(AppTheme::css(active ? c.surface : c.surfaceContainerHigh),
                                     AppTheme::css(active ? c.primary : QColor(Qt::transparent))));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(8, 0, 4, 0);
        row->setSpacing(6);
        row->addWidget(Kit::iconLabel(QStringLiteral("public"), c.onSurfaceVariant, 14, chip));
        auto *title = new ElidedLabel(m_tabs[i].title, chip);
        title->setObjectName(QStringLiteral("browserTabTitle"));
        Kit::applyStyle(title, active ? c.onSurface : c.onSurfaceVariant, Kit::pt(9.5), active ? QFont::Bold : QFont::Normal);
        row->addWidget(title, 1);
        auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 12, chip);
        close->setObjectName(QStringLiteral("browserTabClose"));
        close->setFixedSize(18, 18);
        connect(close, &QPushButton::clicked, this, [this, i] { closeTab(i); });
        row->addWidget(close);
        m_chips->addWidget(chip);
    }
    m_chips->addStretch(1);
}

void BrowserScreen::refreshAddressBar() {
    const auto &c = AppTheme::colors();
    const BrowserTab *t = activeTab();
    const bool loading = t && t->isLoading;
    static_cast<NavBtn *>(m_reloadButton)->set(loading ? QStringLiteral("close") : QStringLiteral("refresh"),
                                               loading ? QStringLiteral("Stop") : tr_("browser_reload"));
    const bool secure = t && t->url.startsWith(QLatin1String("https"));
    Kit::setIcon(m_lock, secure ? QStringLiteral("lock") : QStringLiteral("lock_open"), secure ? c.primary : c.onSurfaceVariant, 14);
    m_lock->setProperty("secure", secure);
    const bool marked = isBookmarked();
    static_cast<NavBtn *>(m_starButton)->set(marked ? QStringLiteral("star") : QStringLiteral("star_border"),
                                             marked ? tr_("browser_remove_bookmark") : tr_("browser_add_bookmark"), false,
                                             marked ? QColor(0xFFC107) : QColor());
    static_cast<NavBtn *>(m_bookmarksButton)->set(QStringLiteral("bookmarks"), QStringLiteral("Bookmark"), m_sidePanel == SidePanel::bookmarks);
    static_cast<NavBtn *>(m_historyButton)->set(QStringLiteral("history"), tr_("browser_history"), m_sidePanel == SidePanel::history);
    m_progress->setVisible(loading);
    m_progress->setValue(t ? t->progress : 0);
}

void BrowserScreen::refreshPanel() {
    Kit::clearLayout(m_panelLayout, Kit::ClearMode::Detach);
    m_panel->setVisible(m_sidePanel != SidePanel::none);
    if (m_sidePanel == SidePanel::none) return;
    const auto &c = AppTheme::colors();
    const bool bookmarks = m_sidePanel == SidePanel::bookmarks;
    auto *header = new QWidget;
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(12, 8, 6, 8);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(bookmarks ? QStringLiteral("bookmarks") : QStringLiteral("history"), c.primary, 16, header));
    h->addWidget(Kit::label(bookmarks ? QStringLiteral("Bookmark") : tr_("browser_history"), c.onSurface, Kit::pt(10.5), QFont::Bold, header), 1);
    if (!bookmarks && !m_history.isEmpty()) {
        auto *clear = Kit::iconButton(QStringLiteral("delete_sweep"), c.onSurfaceVariant, tr_("browser_clear_all_history"), 16, header);
        clear->setObjectName(QStringLiteral("browserClearHistory"));
        connect(clear, &QPushButton::clicked, this, [this] {
            m_history.clear();
            refresh();
        });
        h->addWidget(clear);
    }
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 16, header);
    close->setObjectName(QStringLiteral("browserPanelClose"));
    connect(close, &QPushButton::clicked, this, [this] { setSidePanel(SidePanel::none); });
    h->addWidget(close);
    m_panelLayout->addWidget(header);
    m_panelLayout->addWidget(Kit::divider());

    QList<BrowserBookmark> rows;
    if (bookmarks) rows = m_bookmarks;
    else
        for (const QString &url : m_history) rows.append({url, url});
    if (rows.isEmpty()) {
        auto *empty = Kit::label(bookmarks ? tr_("browser_no_bookmarks") : tr_("browser_no_history"), c.onSurfaceVariant, Kit::pt(10));
        empty->setObjectName(QStringLiteral("browserPanelEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        m_panelLayout->addWidget(empty, 1);
        return;
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("browserPanelList"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    for (const BrowserBookmark &b : rows) {
        const QString url = b.url;
        auto *row = new Kit::TapRow([this, url] {
            // Opening a row closes the panel first, so the new tab is what shows.
            m_sidePanel = SidePanel::none;
            openNewTab(url);
        });
        row->setObjectName(QStringLiteral("browserPanelRow"));
        row->setProperty("url", url);
        row->setCursor(Qt::PointingHandCursor);
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(12, 6, 6, 6);
        r->setSpacing(8);
        r->addWidget(Kit::iconLabel(QStringLiteral("public"), c.onSurfaceVariant, 14, row), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = new ElidedLabel(b.title, row);
        Kit::applyStyle(title, c.onSurface, Kit::pt(9.5), QFont::Medium);
        auto *line = new ElidedLabel(url, row);
        Kit::applyStyle(line, c.onSurfaceVariant, Kit::pt(8));
        texts->addWidget(title);
        texts->addWidget(line);
        r->addLayout(texts, 1);
        if (bookmarks) {
            auto *remove = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 12, row);
            remove->setObjectName(QStringLiteral("browserBookmarkRemove"));
            remove->setFixedSize(20, 20);
            connect(remove, &QPushButton::clicked, this, [this, url] {
                BrowserRules::removeBookmarks(m_bookmarks, url);
                refresh();
            });
            r->addWidget(remove);
        }
        col->addWidget(row);
    }
    col->addStretch(1);
    scroll->setWidget(list);
    m_panelLayout->addWidget(scroll, 1);
}

WF_TOOL_SCREEN(browser, [](const ToolScreenContext &) -> QWidget * { return new BrowserScreen; });
