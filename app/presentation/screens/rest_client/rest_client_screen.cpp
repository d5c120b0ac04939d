#include "presentation/screens/rest_client/rest_client_screen.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "core/utils/async.h"
#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "domain/services/api_workspace/saved_response_storage.h"
#include "domain/services/rest_client/rest_request_text.h"
#include "platform/preferences.h"
#include "presentation/providers/api_workspace_provider.h"
#include "presentation/screens/api_history/request_history_screen.h"
#include "presentation/screens/rest_client/rest_client_state.h"
#include "presentation/screens/rest_client/rest_collection_exchange.h"
#include "presentation/screens/rest_client/rest_postman_import_dialog.h"
#include "presentation/screens/rest_client/rest_collections_page.h"
#include "presentation/screens/rest_client/rest_environments_panel.h"
#include "presentation/screens/rest_client/rest_folder_name_dialog.h"
#include "presentation/screens/rest_client/rest_save_request_dialog.h"
#include "presentation/screens/rest_client/rest_saved_responses.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/screens/rest_client/rest_curl_sheet.h"
#include "presentation/screens/rest_client/rest_request_sending.h"
#include "presentation/screens/rest_client/rest_request_tab_bar.h"
#include "presentation/screens/rest_client/rest_response_pane.h"
#include "presentation/screens/rest_client/rest_split_area.h"
#include "presentation/screens/rest_client/rest_url_row.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/route_stack.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

// A widget that runs an action when tapped (the scrim).
class TapArea : public QWidget {
public:
    TapArea(QColor fill, std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_fill(fill), m_onTap(std::move(onTap)) {}

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) m_onTap();
    }
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_fill); }

private:
    QColor m_fill;
    std::function<void()> m_onTap;
};

// One entry of "More actions": the icon, the title and a smaller subtitle, 52 pixels high;
// a disabled entry cannot be chosen and is drawn faded.
QWidgetAction *menuItem(QMenu *menu, const QString &value, const QString &icon, const QString &title, const QString &subtitle,
                        bool enabled = true) {
    const auto &c = AppTheme::colors();
    auto *action = new QWidgetAction(menu);
    action->setData(value);
    action->setEnabled(enabled);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("restMenuItem_") + value);
    w->setFixedHeight(52);
    w->setMinimumWidth(240);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(12);
    const qreal fade = enabled ? 1.0 : 0.38;
    row->addWidget(Kit::iconLabel(icon, withOpacity(c.primary, fade), 20, w));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(Kit::label(title, withOpacity(c.onSurface, fade), 13, QFont::DemiBold, w));
    texts->addWidget(Kit::label(subtitle, withOpacity(c.onSurfaceVariant, fade), 11, QFont::Normal, w));
    row->addLayout(texts, 1);
    w->setEnabled(enabled);
    action->setDefaultWidget(w);
    return action;
}

QPushButton *sidebarTabBtn(const QString &icon, const QString &label, bool selected, QWidget *parent) {
    const auto &c = AppTheme::colors();
    const QColor color = selected ? c.primary : c.onSurfaceVariant;
    auto *b = new QPushButton(label, parent);
    b->setCursor(Qt::PointingHandCursor);
    Kit::setButtonIcon(b, icon, color, 14);
    b->setFont(Kit::labelFont(11, QFont::Bold, 0.8));
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 6px 10px; }")
                         .arg(css(color), css(selected ? withOpacity(c.primary, 0.10) : QColor(Qt::transparent))));
    return b;
}

} // namespace

const QString RestClientScreen::kSampleHostPreference = QStringLiteral("rest_sample_api_host");
const QString RestClientScreen::kDefaultSampleHost = QStringLiteral("reqres.in");

QString RestClientScreen::sampleUrl() {
    QString host = Preferences::instance().getString(kSampleHostPreference).value_or(kDefaultSampleHost).trimmed();
    if (host.isEmpty()) host = kDefaultSampleHost;
    return QStringLiteral("https://") + host + QStringLiteral("/api/users?page=2");
}

RestClientScreen::RestClientScreen(bool asPage, QWidget *parent)
    : QWidget(parent), m_asPage(asPage), m_store(stores<ApiWorkspaceProvider>()),
      m_state(new RestClientState(sampleUrl(), this)) {
    setObjectName(QStringLiteral("restClientScreen"));
    setAcceptDrops(true);
    m_sending = new RestRequestSending(
        *m_state, [this](const QString &text) { return m_store.replaceVariables(text); }, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildUi();
    connect(m_state, &RestClientState::changed, this, &RestClientScreen::refresh);
    connect(m_state, &RestClientState::closeWanted, this, &RestClientScreen::askThenCloseTab);
    connect(&m_store, &Store::changed, this, &RestClientScreen::refreshTitleBar);
    reloadSavedResponses();
    qApp->installEventFilter(this);
    CoachMarkOverlay::startWhenReady(this, TutorialId::rest);
}

RestClientScreen::~RestClientScreen() {
    qApp->removeEventFilter(this);
}

QFuture<void> RestClientScreen::reloadSavedResponses() {
    return SavedResponseStorage::load().then(this, [this](const QList<SavedResponse> &list) {
        m_state->savedResponses = list;
        refresh();
        Q_EMIT savedResponsesChanged();
    });
}

void RestClientScreen::buildUi() {
    m_dark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    if (m_root) {
        m_root->hide();
        m_root->deleteLater();
    }
    m_wideOnly.clear();
    m_root = new QWidget(this);
    m_root->setObjectName(QStringLiteral("restRoot"));
    layout()->addWidget(m_root);
    auto *col = new QVBoxLayout(m_root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_titleBar = buildTitleBar();
    col->addWidget(m_titleBar);
    col->addWidget(Kit::divider(m_root));

    auto *body = new QWidget(m_root);
    body->setObjectName(QStringLiteral("restBody"));
    col->addWidget(body, 1);

    m_main = new QWidget(body);
    m_main->setObjectName(QStringLiteral("restMain"));
    auto *main = new QVBoxLayout(m_main);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    m_tabBar = new RestRequestTabBar(*m_state, m_main);
    main->addWidget(m_tabBar);
    auto *band = new QWidget(m_main);
    band->setObjectName(QStringLiteral("restUrlBand"));
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(12, 10, 12, 10);
    m_urlRow = new RestUrlRow(*m_state, [this] { sendRequest(); }, band);
    bandLayout->addWidget(m_urlRow);
    main->addWidget(band);
    TutorialKeys::restUrlBar().attach(band);
    TutorialKeys::restSendBtn().attach(m_urlRow->sendButton());
    m_savedSlot = new QWidget(m_main);
    m_savedSlot->setObjectName(QStringLiteral("restSavedResponsesSlot"));
    m_savedSlot->setLayout(new QVBoxLayout);
    m_savedSlot->layout()->setContentsMargins(0, 0, 0, 0);
    main->addWidget(m_savedSlot);
    main->addWidget(Kit::divider(m_main));
    m_split = new RestSplitArea(*m_state, m_main);
    m_split->responsePane()->setSaveAction([this](const RestResponse &response) { showSaveResponseDialog(response); });
    TutorialKeys::restResponse().attach(m_split->responsePane());
    main->addWidget(m_split, 1);

    m_scrim = new TapArea(QColor(0, 0, 0, 115), [this] { setShowSidebar(false); }, body);
    m_scrim->setObjectName(QStringLiteral("restScrim"));
    m_sidebar = buildSidebar();
    m_sidebar->setParent(body);
    m_dropOverlay = buildDropOverlay();
    m_root->setStyleSheet(QStringLiteral("#restRoot { background: %1; }").arg(css(c.surfaceContainerLowest)));
    body->installEventFilter(this);
    refresh();
}

QWidget *RestClientScreen::buildTitleBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(m_root);
    bar->setObjectName(QStringLiteral("restTitleBar"));
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 10, 0);
    row->setSpacing(2);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, tr_("rest_back"), 20, bar);
    back->setObjectName(QStringLiteral("restBackButton"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_asPage) Q_EMIT backRequested();
    });
    row->addWidget(back);
    m_sidebarToggle = Kit::iconButton(QStringLiteral("view_sidebar"), c.primary, QStringLiteral("Toggle Sidebar"), 20, bar);
    m_sidebarToggle->setObjectName(QStringLiteral("restSidebarToggle"));
    connect(m_sidebarToggle, &QPushButton::clicked, this, [this] { setShowSidebar(!m_state->showSidebar); });
    row->addWidget(m_sidebarToggle);
    auto *title = Kit::label(QStringLiteral("HTTP / REST Client"), c.primary, 16, QFont::Bold, bar);
    title->setObjectName(QStringLiteral("restTitle"));
    title->setAlignment(Qt::AlignCenter);
    // The title gives way first, so the bar never keeps the window from turning narrow.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(0);
    row->addWidget(title, 1);

    m_envButton = new QPushButton(bar);
    m_envButton->setObjectName(QStringLiteral("restEnvButton"));
    m_envButton->setCursor(Qt::PointingHandCursor);
    connect(m_envButton, &QPushButton::clicked, this, &RestClientScreen::showEnvManager);
    row->addWidget(m_envButton);
    m_wideOnly << m_envButton;

    m_saveButton = Kit::iconButton(QStringLiteral("bookmark_add"), c.onSurfaceVariant, QString(), 20, bar);
    m_saveButton->setObjectName(QStringLiteral("restSaveButton"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (m_state->activeTab().sourceRequestId)
            doSaveCurrentRequest();
        else
            showSaveRequestDialog(false);
    });
    row->addWidget(m_saveButton);

    const auto wide = [&](const QString &name, const QString &icon, const QString &tip, std::function<void()> run) {
        auto *b = Kit::iconButton(icon, c.onSurfaceVariant, tip, 20, bar);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, std::move(run));
        row->addWidget(b);
        m_wideOnly << b;
        return b;
    };
    wide(QStringLiteral("restSaveAsButton"), QStringLiteral("save_as"), tr_("rest_save_as_new_tip"),
         [this] { showSaveRequestDialog(true); });
    m_exportButton = wide(QStringLiteral("restExportButton"), QStringLiteral("file_download"), tr_("rest_export_collection_json"),
                          [this] { exportCollections(); });
    wide(QStringLiteral("restImportButton"), QStringLiteral("upload_file"), QStringLiteral("Import Postman Collection"),
         [this] { showImportPostmanDialog(std::nullopt); });
    wide(QStringLiteral("restCurlButton"), QStringLiteral("terminal"), QStringLiteral("Copy as cURL"), [this] { showCurlDialog(); });
    wide(QStringLiteral("restHistoryButton"), QStringLiteral("history"), QStringLiteral("Request History"),
         [this] { openRequestHistory(); });

    m_moreButton = new QToolButton(bar);
    m_moreButton->setObjectName(QStringLiteral("restMoreButton"));
    m_moreButton->setToolTip(QStringLiteral("More actions"));
    m_moreButton->setIcon(MaterialIcons::icon(QStringLiteral("more_vert"), c.onSurfaceVariant, 20));
    m_moreButton->setIconSize(QSize(20, 20));
    m_moreButton->setAutoRaise(true);
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    m_moreButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_moreMenu = new QMenu(m_moreButton);
    m_moreMenu->setObjectName(QStringLiteral("restMoreMenu"));
    m_moreButton->setMenu(m_moreMenu);
    connect(m_moreMenu, &QMenu::aboutToShow, this, &RestClientScreen::refreshTitleBar);
    connect(m_moreMenu, &QMenu::triggered, this, [this](QAction *action) {
        const QString value = action->data().toString();
        // Runs after the menu has closed.
        QTimer::singleShot(0, this, [this, value] {
            if (value == QLatin1String("save_as"))
                showSaveRequestDialog(true);
            else if (value == QLatin1String("export") && !m_store.collections().isEmpty())
                exportCollections();
            else if (value == QLatin1String("import"))
                showImportPostmanDialog(std::nullopt);
            else if (value == QLatin1String("curl"))
                showCurlDialog();
            else if (value == QLatin1String("history"))
                openRequestHistory();
        });
    });
    row->addWidget(m_moreButton);

    auto *newButton = Kit::pill(RestStyle::kAccent, QStringLiteral("add"), QStringLiteral("New"), 0.12, 0.35, bar);
    newButton->setObjectName(QStringLiteral("restNewButton"));
    newButton->setToolTip(QStringLiteral("New Request"));
    connect(newButton, &QPushButton::clicked, this, &RestClientScreen::newRequest);
    row->addSpacing(6);
    row->addWidget(newButton);
    return bar;
}

QWidget *RestClientScreen::buildSidebar() {
    const auto &c = AppTheme::colors();
    auto *side = new QWidget;
    side->setObjectName(QStringLiteral("restSidebar"));
    side->setAttribute(Qt::WA_StyledBackground);
    side->setStyleSheet(QStringLiteral("#restSidebar { background: %1; border-right: 1px solid %2; }")
                            .arg(css(c.surfaceContainerLow), css(withOpacity(c.outlineVariant, 0.6))));
    auto *col = new QVBoxLayout(side);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *head = new QWidget(side);
    head->setFixedHeight(40);
    auto *row = new QHBoxLayout(head);
    row->setContentsMargins(8, 4, 4, 4);
    row->setSpacing(4);
    const auto pageButton = [&](int index, const QString &icon, const QString &label) {
        auto *b = sidebarTabBtn(icon, label, m_state->sidebarTab == index, head);
        b->setObjectName(QStringLiteral("restSidebarTab%1").arg(index));
        connect(b, &QPushButton::clicked, this, [this, index] {
            m_state->sidebarTab = index;
            // The page buttons' look and the page follow the choice.
            QTimer::singleShot(0, this, &RestClientScreen::buildUi);
        });
        row->addWidget(b);
    };
    pageButton(0, QStringLiteral("folder"), QStringLiteral("COLLECTIONS"));
    pageButton(1, QStringLiteral("tune"), QStringLiteral("ENVIRONMENTS"));
    row->addStretch(1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 16, head);
    close->setObjectName(QStringLiteral("restSidebarClose"));
    connect(close, &QPushButton::clicked, this, [this] { setShowSidebar(false); });
    row->addWidget(close);
    m_sidebarClose = close;
    col->addWidget(head);
    col->addWidget(Kit::divider(side));
    col->addWidget(buildSidebarPage(m_state->sidebarTab), 1);
    return side;
}

QWidget *RestClientScreen::buildDropOverlay() {
    const auto &c = AppTheme::colors();
    auto *overlay = new QWidget(m_root);
    overlay->setObjectName(QStringLiteral("restDropOverlay"));
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setAttribute(Qt::WA_StyledBackground);
    overlay->setStyleSheet(QStringLiteral("#restDropOverlay { background: %1; }").arg(css(withOpacity(RestStyle::kAccent, 0.10))));
    auto *col = new QVBoxLayout(overlay);
    col->addStretch(1);
    auto *card = new QWidget(overlay);
    card->setObjectName(QStringLiteral("restDropCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#restDropCard { background: %1; border: 2px solid %2; border-radius: 16px; }")
                            .arg(css(c.surface), css(RestStyle::kAccent)));
    auto *cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(32, 24, 32, 24);
    cardCol->setSpacing(8);
    cardCol->addWidget(Kit::iconLabel(QStringLiteral("file_download"), RestStyle::kAccent, 40, card), 0, Qt::AlignHCenter);
    cardCol->addWidget(Kit::label(tr_("rest_drop_here"), RestStyle::kAccent, 15, QFont::Bold, card), 0, Qt::AlignHCenter);
    cardCol->addWidget(Kit::label(tr_("rest_drop_hint"), c.onSurfaceVariant, 12, QFont::Normal, card), 0, Qt::AlignHCenter);
    col->addWidget(card, 0, Qt::AlignHCenter);
    col->addStretch(1);
    overlay->hide();
    return overlay;
}

void RestClientScreen::refresh() {
    if (!m_root) return;
    m_tabBar->rebuild();
    m_urlRow->refresh();
    m_split->refresh();
    // The saved-responses section: nothing while there is none.
    QLayout *slot = m_savedSlot->layout();
    Kit::clearLayout(slot);
    if (QWidget *section = buildSavedResponsesSection()) slot->addWidget(section);
    m_savedSlot->setVisible(slot->count() > 0);
    m_dropOverlay->setVisible(m_state->screenDragOver);
    refreshTitleBar();
    placeLayout();
}

void RestClientScreen::refreshTitleBar() {
    if (!m_titleBar) return;
    const auto &c = AppTheme::colors();
    const bool shown = m_state->showSidebar;
    Kit::setButtonIcon(m_sidebarToggle, QStringLiteral("view_sidebar"), shown ? c.primary : c.onSurfaceVariant, 20);

    const auto env = m_store.activeEnv();
    const QColor envColor = env ? c.primary : c.onSurfaceVariant;
    m_envButton->setText(env ? env->name : QStringLiteral("No Env"));
    Kit::setButtonIcon(m_envButton, QStringLiteral("tune"), envColor, 16);
    m_envButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                              " border-radius: 8px; padding: 4px 10px; font-weight: 600; }"
                                              "QPushButton:hover { background: %3; }")
                                   .arg(css(envColor), css(withOpacity(envColor, 0.35)), css(withOpacity(envColor, 0.08))));

    const bool linked = m_state->activeTab().sourceRequestId.has_value();
    Kit::setButtonIcon(m_saveButton, linked ? QStringLiteral("save") : QStringLiteral("bookmark_add"),
                       linked ? RestStyle::kGreen : c.onSurfaceVariant, 20);
    m_saveButton->setToolTip(linked ? tr_("rest_save_changes_tip") : tr_("rest_save_to_collection_tip"));

    const bool anyCollection = !m_store.collections().isEmpty();
    m_exportButton->setEnabled(anyCollection);
    m_moreMenu->clear();
    m_moreMenu->addAction(menuItem(m_moreMenu, QStringLiteral("save_as"), QStringLiteral("save_as"), QStringLiteral("Save As…"),
                                   tr_("rest_new_request_shortcut")));
    m_moreMenu->addAction(menuItem(m_moreMenu, QStringLiteral("export"), QStringLiteral("file_download"),
                                   QStringLiteral("Export Collection"), tr_("rest_save_collection_json"), anyCollection));
    m_moreMenu->addAction(menuItem(m_moreMenu, QStringLiteral("import"), QStringLiteral("upload_file"), QStringLiteral("Import Postman"),
                                   QStringLiteral("Import Postman v2.1 JSON")));
    m_moreMenu->addAction(menuItem(m_moreMenu, QStringLiteral("curl"), QStringLiteral("terminal"), QStringLiteral("Copy as cURL"),
                                   QStringLiteral("Generate cURL command")));
    m_moreMenu->addAction(menuItem(m_moreMenu, QStringLiteral("history"), QStringLiteral("history"), QStringLiteral("Request History"),
                                   tr_("rest_previous_requests")));
}

void RestClientScreen::placeLayout() {
    if (!m_main) return;
    QWidget *body = m_main->parentWidget();
    const QRect area = body->rect();
    const bool wide = isWide();
    for (QWidget *w : m_wideOnly) w->setVisible(wide);
    m_moreButton->setVisible(!wide);
    m_sidebarClose->setVisible(!wide);
    const bool shown = m_state->showSidebar;
    if (wide) {
        const int side = shown ? kSidebarWidth : 0;
        m_sidebar->setVisible(shown);
        m_sidebar->setGeometry(0, 0, side, area.height());
        m_main->setGeometry(side, 0, area.width() - side, area.height());
        m_scrim->hide();
    } else {
        m_main->setGeometry(area);
        m_scrim->setGeometry(area);
        m_scrim->setVisible(shown);
        m_sidebar->setVisible(shown);
        m_sidebar->setGeometry(0, 0, qMin(320, int(width() * 0.82)), area.height());
        m_scrim->raise();
        m_sidebar->raise();
    }
    m_dropOverlay->setGeometry(m_root->rect());
    m_dropOverlay->raise();
}

QWidget *RestClientScreen::titleAction(const QString &objectName) const {
    return m_titleBar ? m_titleBar->findChild<QWidget *>(objectName) : nullptr;
}

void RestClientScreen::setShowSidebar(bool show) {
    m_state->showSidebar = show;
    refreshTitleBar();
    placeLayout();
}

QFuture<void> RestClientScreen::sendRequest() {
    return m_sending->sendRequest();
}

void RestClientScreen::newRequest() {
    m_state->newRequest();
}

void RestClientScreen::replayFromHistory(const RequestHistoryEntry &entry) {
    m_state->replayFromHistory(entry);
}

void RestClientScreen::openRequestHistory() {
    const QPointer<RestClientScreen> self(this);
    RouteStack::pushFrom(this, new RequestHistoryScreen([self](const RequestHistoryEntry &entry) {
                             if (self) self->replayFromHistory(entry);
                         }));
}

void RestClientScreen::startRestTutorial() {
    CoachMarkOverlay::show(this, tutorialSteps(TutorialId::rest), [] { markTutorialDone(TutorialId::rest); },
                           [] { markTutorialDone(TutorialId::rest); });
}

void RestClientScreen::dropFiles(const QStringList &paths) {
    m_state->screenDragOver = false;
    m_dropOverlay->hide();
    for (const QString &path : paths)
        if (path.toLower().endsWith(QLatin1String(".json"))) return showImportPostmanDialog(path);
    FloatingMessage::show(this, tr_("rest_drop_only_json"));
}

bool RestClientScreen::handleKeyEvent(QKeyEvent *event) {
    if (!isVisible() || !window()->isActiveWindow()) return false;
    if (event->key() == Qt::Key_Escape && m_sending->isRunning(m_state->activeTab().id)) {
        m_sending->cancel(m_state->activeTab().id);
        return true;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->key() != Qt::Key_S || !(mods & (Qt::ControlModifier | Qt::MetaModifier)) || event->isAutoRepeat()) return false;
    if (m_state->saveShortcutBusy) return true;
    const QPointer<RestClientScreen> self(this);
    if (mods & Qt::ShiftModifier) {
        m_state->saveShortcutBusy = true;
        QTimer::singleShot(0, this, [self] {
            if (!self) return;
            self->showSaveRequestDialog(true);
            self->clearGuardLater();
        });
        return true;
    }
    QTimer::singleShot(0, this, [self] {
        if (self) self->saveFromShortcut();
    });
    return true;
}

void RestClientScreen::clearGuardLater() {
    const QPointer<RestClientScreen> self(this);
    QTimer::singleShot(500, this, [self] {
        if (self) self->m_state->saveShortcutBusy = false;
    });
}

void RestClientScreen::saveFromShortcut() {
    TabSnapshot &tab = m_state->activeTab();
    const bool linked = tab.sourceRequestId && tab.sourceCollectionId;
    if (!linked) {
        m_state->saveShortcutBusy = true;
        showSaveRequestDialog(false);
        clearGuardLater();
        return;
    }
    const QString name = tab.name.trimmed();
    if (!name.isEmpty() && name != TabSnapshot::kNewRequestName) {
        doSaveCurrentRequest();
        return;
    }
    m_state->saveShortcutBusy = true;
    const QString tabId = tab.id;
    const QPointer<RestClientScreen> self(this);
    auto *dialog = new RestFolderNameDialog(this, tr_("rest_name_request"), tr_("rest_save"), QString(), tr_("rest_request_name"),
                                            [self, tabId](const QString &chosen) {
                                                if (!self) return;
                                                TabSnapshot *t = self->m_state->tabById(tabId);
                                                if (!t) return;
                                                t->name = chosen;
                                                self->m_state->notify();
                                                if (&self->m_state->activeTab() == t) self->doSaveCurrentRequest();
                                            });
    dialog->setObjectName(QStringLiteral("restNameRequestDialog"));
    connect(dialog, &ModalOverlay::closed, this, [self] {
        if (self) self->m_state->saveShortcutBusy = false;
    });
    dialog->open();
}

bool RestClientScreen::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && handleKeyEvent(static_cast<QKeyEvent *>(event)))
        return true;
    if (m_main && watched == m_main->parentWidget() && event->type() == QEvent::Resize) placeLayout();
    return QWidget::eventFilter(watched, event);
}

void RestClientScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeLayout();
}

void RestClientScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (!AppTheme::asksRestyle(event, m_dark) || m_rebuildQueued) return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        buildUi();
    });
}

void RestClientScreen::dragEnterEvent(QDragEnterEvent *event) {
    if (!event->mimeData()->hasUrls()) return;
    event->acceptProposedAction();
    m_state->screenDragOver = true;
    m_dropOverlay->show();
    m_dropOverlay->raise();
}

void RestClientScreen::dragLeaveEvent(QDragLeaveEvent *) {
    m_state->screenDragOver = false;
    m_dropOverlay->hide();
}

void RestClientScreen::dropEvent(QDropEvent *event) {
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    dropFiles(paths);
}

// ---- places the later REST issues fill ----

void RestClientScreen::showEnvManager() {
    const QPointer<RestClientScreen> self(this);
    RestEnvironmentsPanel::showEnvManager(this, m_store, [self] {
        if (!self) return;
        self->m_state->sidebarTab = 1;
        self->m_state->showSidebar = true;
        QTimer::singleShot(0, self, &RestClientScreen::buildUi);
    });
}

namespace {

void showSavedMessage(QWidget *anchor, const QString &name, const QString &ending) {
    FloatingMessage::show(anchor, QStringLiteral("✓ \"") + name + QStringLiteral("\" ") + ending, 2000, RestStyle::kGreen);
}

} // namespace

QFuture<void> RestClientScreen::doSaveCurrentRequest() {
    TabSnapshot &tab = m_state->activeTab();
    if (!tab.sourceRequestId || !tab.sourceCollectionId) return async::ready();
    const RestClientState::SavedTexts texts = m_state->savedTextsOfActive();
    ApiWorkspaceProvider::SaveRequestArgs args;
    args.collectionId = *tab.sourceCollectionId;
    args.name = tab.name;
    args.method = texts.method;
    args.url = texts.url;
    args.headers = texts.headers;
    args.body = texts.body;
    args.existingId = tab.sourceRequestId;
    const QString tabId = tab.id;
    const QString name = tab.name;
    const QString print = m_state->fingerprintOf(tab);
    const QPointer<RestClientScreen> self(this);
    return m_store.saveRequest(args).then(this, [self, tabId, name, print](const ApiRequest &stored) {
        if (!self) return;
        // A request deleted meanwhile was made anew: later saves update that one.
        if (TabSnapshot *t = self->m_state->tabById(tabId)) {
            t->sourceRequestId = stored.id;
            self->m_state->baselines[tabId] = print;
        }
        self->refreshTitleBar();
        showSavedMessage(self, name, tr_("rest_saved"));
    });
}

RestSaveRequestDialog *RestClientScreen::showSaveRequestDialog(bool saveAsNew) {
    TabSnapshot &tab = m_state->activeTab();
    const bool update = !saveAsNew && tab.sourceRequestId.has_value();
    const QString tabId = tab.id;
    const QPointer<RestClientScreen> self(this);
    auto *dialog = new RestSaveRequestDialog(
        this, m_store, tab.name, tab.sourceCollectionId, update, saveAsNew,
        [self, tabId, update](const RestSaveRequestDialog::Choice &choice) -> QFuture<void> {
            return self ? self->saveActiveAs(tabId, choice, update) : async::ready();
        });
    dialog->open();
    return dialog;
}

QFuture<void> RestClientScreen::saveActiveAs(const QString &tabId, const RestSaveRequestDialog::Choice &choice, bool update) {
    TabSnapshot *t = m_state->tabById(tabId);
    if (!t || &m_state->activeTab() != t) return async::ready();
    const RestClientState::SavedTexts texts = m_state->savedTextsOfActive();
    const QString print = m_state->fingerprintOf(*t);
    ApiWorkspaceProvider::SaveRequestArgs args;
    args.collectionId = choice.collectionId;
    args.name = choice.name;
    args.method = texts.method;
    args.url = texts.url;
    args.headers = texts.headers;
    args.body = texts.body;
    if (update) args.existingId = t->sourceRequestId;
    args.folderId = choice.folderId;
    const QPointer<RestClientScreen> self(this);
    return m_store.saveRequest(args).then(this, [self, tabId, choice, update, print](const ApiRequest &stored) {
        if (!self) return;
        if (TabSnapshot *t = self->m_state->tabById(tabId)) {
            t->name = choice.name;
            t->sourceRequestId = stored.id;
            // The stored request's own collection: an update keeps it whatever was chosen.
            t->sourceCollectionId = stored.collectionId;
            self->m_state->baselines[tabId] = print;
        }
        self->m_state->notify();
        showSavedMessage(self, choice.name, update ? tr_("rest_updated") : tr_("rest_saved_to_collection"));
    });
}

bool RestClientScreen::hasUnsavedChanges() const {
    for (const auto &tab : m_state->tabs)
        if (m_state->tabModified(*tab)) return true;
    return false;
}

QString RestClientScreen::unsavedSummary() const {
    QStringList names;
    for (const auto &tab : m_state->tabs)
        if (m_state->tabModified(*tab)) names << tab->name;
    return tr_("unsaved_request_tab") + u' ' + names.join(QStringLiteral(", "));
}

QFuture<bool> RestClientScreen::saveUnsavedChanges() {
    for (const auto &tab : m_state->tabs) {
        if (!m_state->tabModified(*tab)) continue;
        const QPointer<RestClientScreen> self(this);
        return saveTabForClose(tab->id)
            .then(qApp, [self](bool saved) { return saved && self ? self->saveUnsavedChanges() : async::ready(saved); })
            .unwrap();
    }
    return async::ready(true);
}

void RestClientScreen::discardUnsavedChanges() {
    for (const auto &tab : m_state->tabs) m_state->markPristine(*tab);
}

QFuture<bool> RestClientScreen::saveTabForClose(const QString &tabId) {
    TabSnapshot *t = m_state->tabById(tabId);
    if (!t) return async::ready(true);
    for (int i = 0; i < int(m_state->tabs.size()); ++i)
        if (m_state->tabs[size_t(i)].get() == t) m_state->switchToTab(i);
    const QPointer<RestClientScreen> self(this);
    const auto settled = [self, tabId] {
        TabSnapshot *tab = self ? self->m_state->tabById(tabId) : nullptr;
        return tab && !self->m_state->tabModified(*tab);
    };
    if (t->sourceRequestId && t->sourceCollectionId) {
        const QFuture<void> saved = doSaveCurrentRequest();
        return async::ended(saved).then(qApp, [saved, settled] {
            return !saved.isCanceled() && !async::errorOf(saved) && settled();
        });
    }
    // Not kept anywhere yet: the save dialog picks the collection; closing it keeps the tab.
    auto promise = async::startedPromise<bool>();
    RestSaveRequestDialog *dialog = showSaveRequestDialog(false);
    connect(dialog, &ModalOverlay::closed, this, [promise, settled] {
        promise->addResult(settled());
        promise->finish();
    });
    return promise->future();
}

void RestClientScreen::askThenCloseTab(int index) {
    if (index < 0 || index >= int(m_state->tabs.size())) return;
    const QString tabId = m_state->tabs[size_t(index)]->id;
    const QString name = m_state->tabs[size_t(index)]->name;
    Unsaved::Question q;
    q.title = tr_("unsaved_close_title").arg(name);
    q.saveLabel = tr_("unsaved_save_close");
    q.discardLabel = tr_("unsaved_discard_close");
    const QPointer<RestClientScreen> self(this);
    const auto closeIt = [self, tabId] {
        if (!self) return;
        for (int i = 0; i < int(self->m_state->tabs.size()); ++i)
            if (self->m_state->tabs[size_t(i)]->id == tabId) return self->m_state->closeTab(i);
    };
    Unsaved::askAbout(this, {tr_("unsaved_request_tab") + u' ' + name}, q).then(this, [self, tabId, closeIt](Unsaved::Choice c) {
        if (!self || c == Unsaved::Choice::cancel) return;
        if (c == Unsaved::Choice::discard) return closeIt();
        self->saveTabForClose(tabId).then(self, [closeIt](bool saved) {
            if (saved) closeIt();
        });
    });
}

void RestClientScreen::loadSavedRequest(const ApiRequest &request) {
    m_state->loadSavedRequest(request, !isWide());
}

void RestClientScreen::loadExampleResponse(const ApiRequest &request, const SavedResponse &example) {
    loadSavedRequest(request);
    const QPointer<RestClientScreen> self(this);
    QTimer::singleShot(0, this, [self, example] {
        if (self) self->m_state->showExample(example);
    });
}

void RestClientScreen::addExampleFromTree(const ApiRequest &request) {
    loadSavedRequest(request);
    const TabSnapshot &tab = m_state->activeTab();
    if (tab.response) {
        showSaveResponseDialog(*tab.response);
        return;
    }
    FloatingMessage::show(this,
                          tr_("rest_request") + QStringLiteral(" \"") + request.name + QStringLiteral("\" ") +
                              tr_("rest_loaded_press_send_example"),
                          4000, RestStyle::kAccent);
}

void RestClientScreen::exportCollections() { RestCollectionExchange::exportAll(this, m_store, m_state->savedResponses); }

void RestClientScreen::showImportPostmanDialog(const std::optional<QString> &initialPath) {
    const QPointer<RestClientScreen> self(this);
    auto *dialog = new RestPostmanImportDialog(
        this, m_store,
        [self](const QString &name, int count) {
            if (!self) return;
            self->setShowSidebar(true);
            FloatingMessage::show(self,
                                  QLatin1Char('"') + name + QStringLiteral("\" ") + tr_("rest_import_success") +
                                      QStringLiteral(" (%1 request)").arg(count),
                                  3000, RestStyle::kGreen, FloatingMessage::LeadingIcon{QStringLiteral("check_circle"), {}});
        },
        initialPath);
    dialog->open();
}

QString RestClientScreen::generateCurl() {
    const TabSnapshot &tab = m_state->activeTab();
    return RestRequestText::curlCommand(m_state->urlCtrl().text(), tab.method, m_state->rebuildHeadersText(),
                                        m_state->bodyCtrl().text());
}

void RestClientScreen::showCurlDialog() {
    (new RestCurlSheet(this, generateCurl()))->open();
}

void RestClientScreen::showSaveResponseDialog(const RestResponse &response) {
    const TabSnapshot &tab = m_state->activeTab();
    auto *dialog = new RestSaveExampleDialog(this, m_store, m_state->urlCtrl().text().trimmed(), tab.method, response,
                                             int(RestResponseText::wholeMs(tab.responseTimeUs)));
    dialog->open();
}

QWidget *RestClientScreen::buildSidebarPage(int sidebarTab) {
    m_collectionsPage = nullptr;
    m_envPanel = nullptr;
    if (sidebarTab == 0) {
        m_collectionsPage = new RestCollectionsPage(m_store, this, m_treeMemory);
        connect(this, &RestClientScreen::savedResponsesChanged, m_collectionsPage, &RestCollectionsPage::scheduleRebuild);
        return m_collectionsPage;
    }
    return m_envPanel = new RestEnvironmentsPanel(m_store);
}

QWidget *RestClientScreen::buildSavedResponsesSection() {
    return RestSavedResponses::buildSection(this, m_savedSectionOpen);
}

WF_TOOL_SCREEN(rest, [](const ToolScreenContext &ctx) -> QWidget * {
    return new RestClientScreen(ctx.host == ToolScreenContext::Host::page);
});
