#include "presentation/screens/connections/connections_list_screen.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "domain/models/engine_names.h"
#include "domain/models/group_tree.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/connections/add_connection_screen.h"
#include "presentation/screens/connections/connection_group_dialogs.h"
#include "presentation/screens/connections/connection_list_body.h"
#include "presentation/screens/connections/navicat_import_dialog.h"
#include "presentation/widgets/panel_parts.h"
#include "presentation/screens/connections/pinned_size.h"
#include "presentation/screens/shell/session_screens.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/sort_mode_sheet.h"

using ConnList::displayName;

namespace {
constexpr int kWideWindow = 620;

QToolButton *toolButton(const QString &icon, const QColor &color, const QString &tooltip, const char *name) {
    auto *b = new QToolButton;
    b->setObjectName(QLatin1String(name));
    b->setIcon(MaterialIcons::icon(icon, color, 22));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(38, 38);
    return b;
}

} // namespace

ConnectionsListScreen::ConnectionsListScreen(NavigateWithSession onNavigateWithSession, OpenConnection onOpenConnection,
                                             QWidget *parent)
    : SavedProfileScreen(QStringLiteral("connectionsListMain"), parent),
      m_onNavigateWithSession(std::move(onNavigateWithSession)), m_onOpenConnection(std::move(onOpenConnection)),
      m_store(stores<ConnectionProvider>()) {
    setObjectName(QStringLiteral("connectionsListScreen"));
    buildUi();
    connect(&m_store, &Store::changed, this, &ConnectionsListScreen::rebuild);
    rebuild();
    // The main page, not the whole screen: the form opened over it hides the tutorial.
    CoachMarkOverlay::startWhenReady(mainPage(), TutorialId::dbList);
}

ConnectionsListScreen::~ConnectionsListScreen() = default;

void ConnectionsListScreen::buildUi() {
    auto *col = new QVBoxLayout(mainPage());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The pinned bar: icon, title and the actions.
    m_toolbar = new QWidget;
    m_toolbar->setObjectName(QStringLiteral("connToolbar"));
    m_toolbar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(m_toolbar);
    bar->setContentsMargins(16, 0, 8, 0);
    bar->setSpacing(10);
    m_toolbarIcon = new QLabel;
    m_toolbarIcon->setFixedSize(28, 28);
    m_toolbarIcon->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_toolbarIcon);
    m_toolbarTitle = new QLabel(QStringLiteral("Database Connections"));
    m_toolbarTitle->setObjectName(QStringLiteral("connToolbarTitle"));
    bar->addWidget(m_toolbarTitle, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(2);
    bar->addLayout(m_actions);
    col->addWidget(m_toolbar);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("connScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("connContent"));
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);

    // The expanded part of the top bar.
    auto *expanded = new QWidget;
    auto *ex = new QHBoxLayout(expanded);
    ex->setContentsMargins(16, 4, 16, 12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_overline = new QLabel(QStringLiteral("DATABASE WORKSPACE"));
    m_bigTitle = new QLabel(QStringLiteral("Database Connections"));
    m_bigTitle->setObjectName(QStringLiteral("connBigTitle"));
    m_countLine = new QLabel;
    m_countLine->setObjectName(QStringLiteral("connCountLine"));
    titles->addWidget(m_overline);
    titles->addWidget(m_bigTitle);
    titles->addWidget(m_countLine);
    ex->addLayout(titles, 1);
    m_newButton = new QPushButton(QStringLiteral("New connection"));
    m_newButton->setObjectName(QStringLiteral("newConnectionButton"));
    m_newButton->setCursor(Qt::PointingHandCursor);
    connect(m_newButton, &QPushButton::clicked, this, &ConnectionsListScreen::addConnection);
    ex->addWidget(m_newButton, 0, Qt::AlignBottom);
    content->addWidget(expanded);

    // Search.
    auto *searchWrap = new QWidget;
    auto *sw = new QHBoxLayout(searchWrap);
    sw->setContentsMargins(16, 0, 16, 10);
    m_searchBox = new QWidget;
    m_searchBox->setObjectName(QStringLiteral("connSearchBox"));
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    m_searchBox->setFixedHeight(48);
    auto *sb = new QHBoxLayout(m_searchBox);
    sb->setContentsMargins(14, 0, 6, 0);
    m_searchIcon = new QLabel;
    m_searchIcon->setFixedSize(20, 20);
    sb->addWidget(m_searchIcon);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("connSearchField"));
    m_search->setFrame(false);
    sb->addWidget(m_search, 1);
    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("connSearchClear"));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setVisible(false);
    sb->addWidget(m_clear);
    sw->addWidget(m_searchBox);
    content->addWidget(searchWrap);
    TutorialKeys::dbSearchBar().attach(m_searchBox);
    connect(m_search, &QLineEdit::textChanged, this, &ConnectionsListScreen::setQuery);
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });

    // Engine chips.
    m_chipScroll = new QScrollArea;
    m_chipScroll->setObjectName(QStringLiteral("connChipScroll"));
    m_chipScroll->setFixedHeight(44);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row scrolls sideways with the ordinary wheel too.
    m_chipScroll->viewport()->installEventFilter(this);
    m_chipRow = new QWidget;
    m_chipRow->setObjectName(QStringLiteral("connChipRow"));
    auto *chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(16, 0, 16, 6);
    chips->setSpacing(8);
    m_chipScroll->setWidget(m_chipRow);
    content->addWidget(m_chipScroll);
    TutorialKeys::dbFilters().attach(m_chipScroll);

    // Section header.
    auto *section = new QWidget;
    auto *sh = new QHBoxLayout(section);
    sh->setContentsMargins(16, 10, 16, 8);
    sh->setSpacing(8);
    m_sectionTitle = new QLabel;
    m_sectionBadge = new QLabel;
    m_sectionBadge->setObjectName(QStringLiteral("connSectionBadge"));
    m_sectionBadge->setAlignment(Qt::AlignCenter);
    sh->addWidget(m_sectionTitle);
    sh->addWidget(m_sectionBadge);
    sh->addStretch(1);
    content->addWidget(section);

    m_body = new ConnectionListBody;
    m_body->setSessions(&stores<ActiveSessionProvider>());
    content->addWidget(m_body);
    // The body names records by id; the actions take the profile as the body holds it.
    const auto withProfile = [this](void (ConnectionsListScreen::*act)(const ConnectionProfile &)) {
        return [this, act](const QString &id) {
            if (const auto *p = m_body->profile(id)) (this->*act)(ConnectionProfile(*p));
        };
    };
    connect(m_body, &SavedProfileList::opened, this, withProfile(&ConnectionsListScreen::openConnection));
    connect(m_body, &SavedProfileList::swipeDeleteRequested, this, withProfile(&ConnectionsListScreen::swipeDelete));
    connect(m_body, &SavedProfileList::actionTriggered, this, [this, withProfile](const QString &id, int action) {
        switch (ConnectionListBody::Tile(action)) {
        case ConnectionListBody::Tile::terminal: return withProfile(&ConnectionsListScreen::openSshTerminal)(id);
        case ConnectionListBody::Tile::edit: return withProfile(&ConnectionsListScreen::editConnection)(id);
        case ConnectionListBody::Tile::duplicate: return withProfile(&ConnectionsListScreen::duplicateProfile)(id);
        case ConnectionListBody::Tile::remove: return withProfile(&ConnectionsListScreen::confirmDelete)(id);
        }
    });
    connect(m_body, &SavedProfileList::selectToggled, this, &ConnectionsListScreen::toggleSelect);
    connect(m_body, &SavedProfileList::folderToggled, this, &ConnectionsListScreen::toggleFolder);
    connect(m_body, &SavedProfileList::addSubgroupRequested, this, [this](const QString &id) { showAddGroupDialog(id); });
    connect(m_body, &SavedProfileList::dragHoverChanged, this, [this](const std::optional<QString> &id) { m_dragHover = id; });
    connect(m_body, &SavedProfileList::droppedOnGroup, this, &ConnectionsListScreen::dropOnGroup);
    connect(m_body, &SavedProfileList::reorderRequested, this, &ConnectionsListScreen::reorderShown);

    // The empty panel stands in for the body when nothing passes.
    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("connEmptyState"));
    auto *ec = new QVBoxLayout(m_empty);
    ec->setContentsMargins(24, 48, 24, 24);
    ec->setSpacing(10);
    m_emptyIcon = new QLabel;
    m_emptyIcon->setFixedSize(64, 64);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    ec->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyTitle = new QLabel;
    m_emptyTitle->setObjectName(QStringLiteral("connEmptyTitle"));
    ec->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptySub = new QLabel;
    m_emptySub->setAlignment(Qt::AlignCenter);
    m_emptySub->setWordWrap(true);
    ec->addWidget(m_emptySub);
    content->addWidget(m_empty);

    content->addSpacing(100);
    content->addStretch(1);
    m_scroll->setWidget(m_content);
    col->addWidget(m_scroll, 1);

    QPushButton *add = makeAddButton(QStringLiteral("connFab"));
    connect(add, &QPushButton::clicked, this, &ConnectionsListScreen::addConnection);
    TutorialKeys::dbFab().attach(add);
    applyStyle();
}

void ConnectionsListScreen::restyle() {
    const auto &c = AppTheme::colors();
    mainPage()->setStyleSheet(QStringLiteral("#connectionsListMain, #connContent, #connChipRow { background: %1; }"
                                             "#connScroll, #connChipScroll { background: %1; border: none; }")
                                  .arg(AppTheme::css(c.pageBackground)));
    m_toolbar->setStyleSheet(QStringLiteral("#connToolbar { background: %1; }").arg(AppTheme::css(c.pageBackground)));
    m_toolbarIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("storage"), c.primary, 18, devicePixelRatioF()));
    m_toolbarIcon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.14))));
    QFont tf = AppTheme::font(AppTheme::TextRole::titleMedium);
    tf.setBold(true);
    m_toolbarTitle->setFont(tf);
    m_toolbarTitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    QFont of = AppTheme::font(AppTheme::TextRole::labelSmall);
    of.setBold(true);
    of.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    m_overline->setFont(of);
    m_overline->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.primary)));
    QFont bf = AppTheme::font(AppTheme::TextRole::headlineSmall);
    bf.setBold(true);
    m_bigTitle->setFont(bf);
    m_bigTitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    m_countLine->setFont(AppTheme::font(AppTheme::TextRole::bodySmall));
    m_countLine->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    m_newButton->setIcon(MaterialIcons::icon(QStringLiteral("add"), c.onPrimary, 18));
    m_newButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 20px; "
                       "padding: 9px 18px; font-weight: bold; } QPushButton:hover { background: %3; }")
            .arg(AppTheme::css(c.primary), AppTheme::css(c.onPrimary), AppTheme::css(c.primary.darker(110))));
    m_searchBox->setStyleSheet(
        QStringLiteral("#connSearchBox { background: %1; border: 1px solid %2; border-radius: 24px; }")
            .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.6))));
    m_searchIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("search"), c.onSurfaceVariant, 20, devicePixelRatioF()));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; font-size: 14px; }")
                                .arg(AppTheme::css(c.onSurface)));
    m_search->setPlaceholderText(tr_("conn_search"));
    m_clear->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 18));
    QFont stf = AppTheme::font(AppTheme::TextRole::labelMedium);
    stf.setBold(true);
    stf.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    m_sectionTitle->setFont(stf);
    m_sectionTitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    m_sectionBadge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; padding: 1px 8px; "
                                                 "font-size: 11px; font-weight: bold;")
                                      .arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.14)), AppTheme::css(c.primary)));
    m_emptyIcon->setPixmap(MaterialIcons::pixmap(QStringLiteral("storage"), c.primary, 30, devicePixelRatioF()));
    m_emptyIcon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 32px;").arg(AppTheme::css(AppTheme::withOpacity(c.primary, 0.12))));
    QFont etf = AppTheme::font(AppTheme::TextRole::titleMedium);
    etf.setBold(true);
    m_emptyTitle->setFont(etf);
    m_emptyTitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    m_emptySub->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
}

QString ConnectionsListScreen::addText() const { return Kit::buttonText(tr_("conn_add")); }

bool ConnectionsListScreen::eventFilter(QObject *watched, QEvent *event) {
    if (m_chipScroll && watched == m_chipScroll->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().x() != 0 ? wheel->angleDelta().x() : wheel->angleDelta().y();
        QScrollBar *bar = m_chipScroll->horizontalScrollBar();
        bar->setValue(bar->value() - delta / 2);
        return true;
    }
    return SavedProfileScreen::eventFilter(watched, event);
}

void ConnectionsListScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (m_newButton) m_newButton->setVisible(window()->width() >= kWideWindow);
}

QList<ConnectionProfile> ConnectionsListScreen::filtered() const {
    return ConnList::filter(m_store.profiles(), m_query, m_engineFilter);
}

void ConnectionsListScreen::rebuild() {
    const QList<SshGroup> &groups = m_store.connectionGroups();
    if (!m_groupsInitialised && !groups.isEmpty()) {
        // The groups that exist when the screen first sees them start collapsed.
        m_groupsInitialised = true;
        for (const auto &g : groups) m_collapsed.insert(g.id);
    }
    const QList<ConnectionProfile> all = m_store.profiles();
    const QList<ConnectionProfile> shown = ConnList::filter(all, m_query, m_engineFilter);
    m_countLine->setText(trCount_(all.size(), "connlist_profiles_saved") + QStringLiteral(" • ") +
                         QString::number(groups.size()) +
                         (groups.size() == 1 ? QStringLiteral(" group") : QStringLiteral(" groups")));
    m_newButton->setVisible(window()->width() >= kWideWindow);
    m_sectionTitle->setText(tr_("conn_title").toUpper());
    m_sectionBadge->setText(QString::number(shown.size()));
    m_emptyTitle->setText(tr_("conn_no_connections"));
    m_emptySub->setText(tr_("conn_no_connections_sub"));
    m_empty->setVisible(shown.isEmpty());
    m_body->setVisible(!shown.isEmpty());
    m_body->setBody(
        ConnList::buildBody({shown, all, groups, m_collapsed, m_query, m_store.sortMode() == ProfileSortMode::manual}),
        m_selectMode, m_selected, m_dragHover);
    // Removing a focused button hands focus to the next control, and the chip row would
    // scroll that chip into view: the row keeps where the user left it.
    const int chipScroll = m_chipScroll->horizontalScrollBar()->value();
    rebuildToolbar();
    rebuildChips();
    m_chipScroll->horizontalScrollBar()->setValue(chipScroll);
    QTimer::singleShot(0, m_chipScroll, [bar = QPointer<QScrollBar>(m_chipScroll->horizontalScrollBar()), chipScroll] {
        if (bar) bar->setValue(chipScroll);
    });
}

void ConnectionsListScreen::rebuildToolbar() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_actions);
    const QList<ConnectionProfile> all = m_store.profiles();
    if (!m_selectMode) {
        auto *import = toolButton(QStringLiteral("upload_file"), c.onSurfaceVariant, tr_("navicat_import"), "navicatButton");
        connect(import, &QToolButton::clicked, this, &ConnectionsListScreen::showNavicatImport);
        m_actions->addWidget(import);
        const bool allCollapsed = ConnList::allGroupsCollapsed(m_store.connectionGroups(), m_collapsed);
        auto *expand =
            toolButton(allCollapsed ? QStringLiteral("unfold_more") : QStringLiteral("unfold_less"), c.onSurfaceVariant,
                       allCollapsed ? tr_("connlist_expand_all_groups") : tr_("connlist_collapse_all_groups"), "expandAllButton");
        connect(expand, &QToolButton::clicked, this, &ConnectionsListScreen::toggleExpandAll);
        m_actions->addWidget(expand);
        const ProfileSortMode mode = m_store.sortMode();
        const QColor sortInk = mode == ProfileSortMode::manual ? c.onSurfaceVariant : c.primary;
        auto *sort = toolButton(savedProfileSortIcon(profileSortModeName(mode)), sortInk, tr_("connlist_sort"), "sortButton");
        connect(sort, &QToolButton::clicked, this, &ConnectionsListScreen::showSortSheet);
        m_actions->addWidget(sort);
        auto *select =
            toolButton(QStringLiteral("checklist"), c.onSurfaceVariant, tr_("connlist_select_connections"), "selectButton");
        connect(select, &QToolButton::clicked, this, &ConnectionsListScreen::toggleSelectMode);
        m_actions->addWidget(select);
        auto *groups =
            toolButton(QStringLiteral("folder"), c.onSurfaceVariant, QStringLiteral("Manage Groups"), "manageGroupsButton");
        connect(groups, &QToolButton::clicked, this, &ConnectionsListScreen::showGroupManager);
        m_actions->addWidget(groups);
        return;
    }
    auto *selectAll = new QPushButton(
        Kit::buttonText(ConnList::allSelected(all, m_selected) ? tr_("connlist_cancel_all") : tr_("connlist_select_all")));
    selectAll->setObjectName(QStringLiteral("selectAllButton"));
    selectAll->setCursor(Qt::PointingHandCursor);
    selectAll->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1; font-weight: bold; "
                                            "padding: 6px 10px; }")
                                 .arg(AppTheme::css(c.primary)));
    connect(selectAll, &QPushButton::clicked, this, &ConnectionsListScreen::toggleSelectAll);
    m_actions->addWidget(selectAll);
    const bool any = !m_selected.isEmpty();
    const QString n = QString::number(m_selected.size());
    auto *del = toolButton(QStringLiteral("delete_sweep"), any ? c.error : c.onSurfaceVariant,
                           tr_("connlist_delete") + QLatin1Char(' ') + n + QLatin1Char(' ') + tr_("connlist_selected"),
                           "deleteSelectedButton");
    del->setEnabled(any);
    connect(del, &QToolButton::clicked, this, &ConnectionsListScreen::deleteSelected);
    m_actions->addWidget(del);
    auto *move = toolButton(QStringLiteral("drive_file_move"), any ? c.primary : c.onSurfaceVariant,
                            tr_("connlist_move") + QLatin1Char(' ') + n + QLatin1Char(' ') + tr_("connlist_to_group"),
                            "moveSelectedButton");
    move->setEnabled(any);
    connect(move, &QToolButton::clicked, this, &ConnectionsListScreen::moveSelectedToGroup);
    m_actions->addWidget(move);
    auto *cancel =
        toolButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("connlist_cancel_selection"), "cancelSelectionButton");
    connect(cancel, &QToolButton::clicked, this, &ConnectionsListScreen::toggleSelectMode);
    m_actions->addWidget(cancel);
}

void ConnectionsListScreen::rebuildChips() {
    const auto &c = AppTheme::colors();
    auto *row = static_cast<QHBoxLayout *>(m_chipRow->layout());
    Kit::clearLayout(row);
    for (const auto &chip : ConnList::chipRow(m_store.profiles(), m_engineFilter)) {
        auto *b = new QPushButton;
        b->setObjectName(QStringLiteral("engineChip"));
        b->setProperty("chipKey", chip.key);
        b->setCursor(Qt::PointingHandCursor);
        PinnedSize::pinHeight(b, 32);
        QString style;
        if (chip.key.isEmpty()) {
            b->setText(Kit::buttonText(tr_("connlist_all")) + QStringLiteral(" (") + QString::number(chip.count) +
                       QLatin1Char(')'));
            if (chip.on) b->setIcon(MaterialIcons::icon(QStringLiteral("check"), c.onSecondaryContainer, 14));
            style = QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                                   "padding: 0 12px; font-size: 12px; %4 }")
                        .arg(AppTheme::css(chip.on ? c.secondaryContainer : c.surfaceContainerLow),
                             AppTheme::css(chip.on ? c.onSecondaryContainer : c.onSurfaceVariant),
                             AppTheme::css(chip.on ? c.secondaryContainer : AppTheme::withOpacity(c.outlineVariant, 0.7)),
                             chip.on ? QStringLiteral("font-weight: bold;") : QString());
        } else {
            const QColor engine = ConnList::engineColorByName(chip.name, c.primary);
            const QColor ink = chip.on ? engine : c.onSurfaceVariant;
            b->setText(chip.name + QStringLiteral(" (") + QString::number(chip.count) + QLatin1Char(')'));
            b->setIcon(MaterialIcons::icon(ConnList::engineIconByName(chip.name), ink, 13));
            b->setIconSize(QSize(13, 13));
            style =
                QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                               "padding: 0 12px; font-size: 12px; %4 }")
                    .arg(AppTheme::css(chip.on ? AppTheme::withOpacity(engine, 0.12) : c.surfaceContainerLow), AppTheme::css(ink),
                         AppTheme::css(chip.on ? AppTheme::withOpacity(engine, 0.55)
                                               : AppTheme::withOpacity(c.outlineVariant, 0.7)),
                         chip.on ? QStringLiteral("font-weight: bold;") : QString());
        }
        b->setStyleSheet(style);
        connect(b, &QPushButton::clicked, this, [this, key = chip.key] { tapChip(key); });
        row->addWidget(b);
    }
    row->addStretch(1);
}

// ---- state changes ----

void ConnectionsListScreen::setQuery(const QString &query) {
    if (m_search->text() != query) m_search->setText(query);
    m_query = query;
    m_clear->setVisible(!query.isEmpty());
    rebuild();
}

void ConnectionsListScreen::tapChip(const QString &key) {
    m_engineFilter = ConnList::toggleChip(m_engineFilter, key);
    rebuild();
}

void ConnectionsListScreen::toggleExpandAll() {
    m_collapsed = ConnList::toggleExpandAll(m_store.connectionGroups(), m_collapsed);
    rebuild();
}

void ConnectionsListScreen::toggleSelectMode() {
    m_selectMode = !m_selectMode;
    m_selected.clear();
    rebuild();
}

void ConnectionsListScreen::endSelectMode() {
    m_selectMode = false;
    m_selected.clear();
    rebuild();
}

void ConnectionsListScreen::toggleSelect(const QString &profileId) {
    if (m_selected.contains(profileId))
        m_selected.remove(profileId);
    else
        m_selected.insert(profileId);
    rebuild();
}

void ConnectionsListScreen::toggleSelectAll() {
    m_selected = ConnList::toggleSelectAll(m_store.profiles(), m_selected);
    rebuild();
}

void ConnectionsListScreen::toggleFolder(const QString &key) {
    if (m_collapsed.contains(key))
        m_collapsed.remove(key);
    else
        m_collapsed.insert(key);
    rebuild();
}

// ---- pages ----

void ConnectionsListScreen::addConnection() { pushPage(new AddConnectionScreen(std::nullopt)); }
void ConnectionsListScreen::editConnection(const ConnectionProfile &profile) { pushPage(new AddConnectionScreen(profile)); }

void ConnectionsListScreen::openConnection(const ConnectionProfile &profile) {
    if (profile.isSshOnly()) {
        stores<ActiveSessionProvider>().addRecentSsh(profile);
        if (m_onOpenConnection) {
            m_onOpenConnection(profile, true);
            return;
        }
        openSshTerminal(profile);
        return;
    }
    if (m_onOpenConnection) {
        m_onOpenConnection(profile, false);
        return;
    }
    const auto open = stores<ActiveSessionProvider>().getByProfileId(profile.id);
    pushPage(createDatabaseSessionScreen(profile, open ? open->session : nullptr, popLater()));
}

void ConnectionsListScreen::openSshTerminal(const ConnectionProfile &profile) {
    pushPage(createSshSessionScreen(profile, popLater(), popLater()));
}

// ---- card actions ----

void ConnectionsListScreen::duplicateProfile(const ConnectionProfile &profile) {
    ConnectionProfile copy = profile.copyWith({.alias = profile.alias + QStringLiteral(" copy")});
    // A time-based id, moved on while it names a saved connection.
    qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const QList<ConnectionProfile> all = m_store.profiles();
    auto taken = [&](const QString &id) {
        return std::any_of(all.begin(), all.end(), [&](const ConnectionProfile &p) { return p.id == id; });
    };
    while (taken(QString::number(ms))) ++ms;
    copy.id = QString::number(ms);
    copy.usageCount = 0;
    (void)m_store.addProfile(copy);
    // Edit the stored copy, so the form keeps the sort order the store gave it.
    for (const auto &p : m_store.profiles())
        if (p.id == copy.id) copy = p;
    pushPage(new AddConnectionScreen(copy));
}

void ConnectionsListScreen::confirmDelete(const ConnectionProfile &profile) {
    ConfirmSpec spec;
    spec.icon = QStringLiteral("delete");
    spec.title = tr_("connlist_delete_connection_q");
    spec.text = tr_("connlist_connection") + QStringLiteral(" \"") + displayName(profile) + QStringLiteral("\" ") +
                tr_("connlist_will_be_deleted");
    spec.cancelText = tr_("connlist_cancel");
    spec.confirmText = tr_("connlist_delete");
    askConfirm(this, spec).then(this, [this, id = profile.id](bool yes) {
        if (yes) (void)m_store.removeProfile(id);
    });
}

void ConnectionsListScreen::swipeDelete(const ConnectionProfile &profile) {
    QString question = tr_("conn_delete_confirm");
    const int mark = int(question.indexOf(QLatin1Char('?')));
    if (mark >= 0) question.remove(mark, 1);
    ConfirmSpec spec;
    spec.title = tr_("conn_delete_confirm");
    spec.text =
        question + QStringLiteral(" \"") + displayName(profile) + QStringLiteral("\"?\n") + tr_("conn_delete_confirm_sub");
    spec.cancelText = tr_("btn_cancel");
    spec.confirmText = tr_("btn_delete");
    askConfirm(this, spec).then(this, [this, id = profile.id](bool yes) {
        if (!yes) return;
        (void)m_store.removeProfile(id);
        FloatingMessage::show(this, tr_("conn_disconnected"), 2000);
    });
}

void ConnectionsListScreen::dropOnGroup(const QString &profileId, const QString &groupId) {
    m_dragHover.reset();
    std::optional<ConnectionProfile> profile;
    for (const auto &p : m_store.profiles())
        if (p.id == profileId) profile = p;
    const auto group = GroupTree::find(m_store.connectionGroups(), groupId);
    if (!profile || !group || ConnList::isCompanyManaged(*profile) || (profile->groupId && *profile->groupId == groupId)) {
        rebuild();
        return;
    }
    m_collapsed.remove(groupId);
    (void)m_store.moveProfileToGroup(profileId, groupId);
    rebuild();
    FloatingMessage::show(this,
                          QStringLiteral("\"") + displayName(*profile) + QStringLiteral("\" ") + tr_("connlist_moved_to") +
                              QLatin1Char(' ') + group->name,
                          2000);
}

void ConnectionsListScreen::reorderShown(int from, int to) {
    if (m_store.sortMode() != ProfileSortMode::manual || !m_query.isEmpty()) return;
    const QStringList shown = m_body->body().reorderIds;
    const auto positions = ConnList::translateReorder(shown, ConnList::ungroupedIdsBySortOrder(m_store.profiles()), from, to);
    if (positions) (void)m_store.reorderUngroupedProfiles(positions->first, positions->second);
}

// ---- bulk actions ----

QList<ConnectionProfile> ConnectionsListScreen::bulkSelection() const {
    QList<ConnectionProfile> out;
    for (const auto &p : m_store.profiles())
        if (m_selected.contains(p.id) && !ConnList::isCompanyManaged(p)) out << p;
    return out;
}

void ConnectionsListScreen::moveSelectedToGroup() {
    const QList<ConnectionProfile> selection = bulkSelection();
    if (selection.isEmpty()) return;
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(this, OverlayPanel::Placement::bottomSheet, QSize(720, 2000), 0.55, 24);
    sheet->setObjectName(QStringLiteral("moveToGroupSheet"));
    auto *col = sheet->bodyLayout();
    col->addWidget(new SheetHandle(sheet, 0.3, 0.55));
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 0, 12, 10);
    header->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("drive_file_move"), c.primary, 22, devicePixelRatioF()));
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(tr_("connlist_move_to_group"));
    QFont tf = AppTheme::font(AppTheme::TextRole::titleMedium);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    titles->addWidget(title);
    auto *sub = new QLabel(trCount_(selection.size(), "connlist_connections_selected"));
    sub->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::css(c.onSurfaceVariant)));
    titles->addWidget(sub);
    header->addLayout(titles, 1);
    auto *close = new QToolButton;
    close->setAutoRaise(true);
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 20));
    connect(close, &QToolButton::clicked, sheet, &QWidget::close);
    header->addWidget(close);
    col->addLayout(header);
    col->addWidget(Kit::divider(nullptr, AppTheme::withOpacity(c.outlineVariant, 0.5)));

    QPointer<ConnectionsListScreen> self(this);
    const QStringList ids = [&] {
        QStringList out;
        for (const auto &p : selection) out << p.id;
        return out;
    }();
    auto choose = [self, sheet, ids](const QString &answer) {
        sheet->close();
        if (!self) return;
        ConnectionsListScreen &s = *self;
        std::optional<QString> target;
        QString targetName = QStringLiteral("Ungrouped");
        if (answer != QLatin1String("__ungrouped__")) {
            target = answer;
            if (const auto g = GroupTree::find(s.m_store.connectionGroups(), answer)) targetName = g->name;
        }
        for (const auto &id : ids) (void)s.m_store.moveProfileToGroup(id, target);
        if (target) s.m_collapsed.remove(*target);
        s.endSelectMode();
        FloatingMessage::show(&s,
                              QStringLiteral("✓ ") + QString::number(ids.size()) + QLatin1Char(' ') +
                                  tr_("connlist_connections_moved_to") + QLatin1Char(' ') + targetName,
                              2000);
    };
    auto rowButton = [&](const QString &iconName, const QColor &color, const QString &text, const QString &subText, int indent,
                         const QString &answer) {
        auto *b = new QPushButton;
        b->setObjectName(QStringLiteral("moveTarget"));
        b->setProperty("target", answer);
        b->setCursor(Qt::PointingHandCursor);
        PinnedSize::pinHeight(b, 56);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; } "
                                        "QPushButton:hover { background: %1; }")
                             .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.05))));
        auto *h = new QHBoxLayout(b);
        h->setContentsMargins(16 + indent, 6, 16, 6);
        h->setSpacing(12);
        auto *tile = new QLabel;
        tile->setFixedSize(34, 34);
        tile->setAlignment(Qt::AlignCenter);
        tile->setPixmap(MaterialIcons::pixmap(iconName, color, 18, 2.0));
        tile->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 9px;").arg(AppTheme::css(AppTheme::withOpacity(color, 0.15))));
        tile->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(tile);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *t = new QLabel(text);
        t->setAttribute(Qt::WA_TransparentForMouseEvents);
        t->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(AppTheme::css(c.onSurface)));
        auto *st = new QLabel(subText);
        st->setAttribute(Qt::WA_TransparentForMouseEvents);
        st->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(c.onSurfaceVariant)));
        texts->addWidget(t);
        texts->addWidget(st);
        h->addLayout(texts, 1);
        QObject::connect(b, &QPushButton::clicked, sheet, [choose, answer] { choose(answer); });
        return b;
    };
    col->addWidget(rowButton(QStringLiteral("inbox"), c.onSurfaceVariant, tr_("connlist_ungrouped_option"),
                             tr_("connlist_remove_from_folder"), 0, QStringLiteral("__ungrouped__")));
    const auto flat = GroupTree::flattened(m_store.connectionGroups(), true);
    if (!flat.isEmpty()) {
        QVBoxLayout *lc = nullptr;
        QScrollArea *scroll = PanelParts::scrollColumn(QStringLiteral("moveTargets"), &lc);
        for (const auto &f : flat)
            lc->addWidget(rowButton(QStringLiteral("folder"), QColor::fromRgba(QRgb(f.group.colorValue)), f.group.name,
                                    QString::number(m_store.profilesInGroup(f.group.id).size()) + QLatin1Char(' ') +
                                        tr_("connlist_connections"),
                                    20 * f.depth, f.group.id));
        lc->addStretch(1);
        col->addWidget(scroll, 1);
    }
    col->addSpacing(16);
    sheet->setFitContent(true);
    sheet->open();
}

void ConnectionsListScreen::deleteSelected() {
    const QList<ConnectionProfile> selection = bulkSelection();
    if (selection.isEmpty()) return;
    const auto &c = AppTheme::colors();
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *intro = new QLabel(tr_("connlist_will_delete_perm"));
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    col->addWidget(intro);
    col->addSpacing(8);
    for (int i = 0; i < std::min<qsizetype>(5, selection.size()); ++i) {
        auto *line = new QLabel(QStringLiteral("<span style='color:%1'>●</span>&nbsp;&nbsp;%2")
                                    .arg(AppTheme::css(c.error), displayName(selection[i]).toHtmlEscaped()));
        line->setObjectName(QStringLiteral("deleteName"));
        line->setTextFormat(Qt::RichText);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
        col->addWidget(line);
    }
    if (selection.size() > 5) {
        auto *more = new QLabel(QStringLiteral("...") + tr_("connlist_and") + QLatin1Char(' ') +
                                QString::number(selection.size() - 5) + QLatin1Char(' ') + tr_("connlist_others"));
        more->setObjectName(QStringLiteral("deleteMore"));
        more->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(c.onSurfaceVariant)));
        col->addWidget(more);
    }
    ConfirmSpec spec;
    spec.icon = QStringLiteral("delete_sweep");
    spec.title = tr_("connlist_delete") + QLatin1Char(' ') + QString::number(selection.size()) + QLatin1Char(' ') +
                 tr_("connlist_connections_cap") + QLatin1Char('?');
    spec.bodyWidget = body;
    spec.cancelText = tr_("connlist_cancel");
    spec.confirmText = tr_("connlist_delete_all");
    QStringList ids;
    for (const auto &p : selection) ids << p.id;
    askConfirm(this, spec).then(this, [this, ids](bool yes) {
        if (!yes) return;
        for (const auto &id : ids) (void)m_store.removeProfile(id);
        endSelectMode();
    });
}

// ---- sheets and dialogs ----

void ConnectionsListScreen::showSortSheet() {
    SortModeSheetSpec spec;
    spec.objectName = QStringLiteral("sortSheet");
    spec.title = tr_("connlist_sort_connections");
    spec.choices = savedProfileSortChoices({{{"connlist_sort_manual", "connlist_sort_manual_sub"},
                                             {"connlist_sort_name", "connlist_sort_name_sub"},
                                             {"connlist_sort_usage", "connlist_sort_usage_sub"}}});
    spec.current = [this] { return profileSortModeName(m_store.sortMode()); };
    spec.choose = [this](const QString &mode) { return m_store.setSortMode(profileSortModeFromName(mode)); };
    showSortModeSheet(this, std::move(spec));
}

void ConnectionsListScreen::showGroupManager() { ConnGroups::showGroupManager(this, m_store); }

void ConnectionsListScreen::showAddGroupDialog(const std::optional<QString> &parentId) {
    ConnGroups::showAddGroupDialog(this, m_store, parentId);
}

void ConnectionsListScreen::showNavicatImport() { new NavicatImportDialog(this); }

// The connections tool of the shell; on the desktop a card opens as the shell's session tab.
WF_TOOL_SCREEN(db, [](const ToolScreenContext &ctx) -> QWidget * {
    ConnectionsListScreen::OpenConnection open;
    if (ctx.openSession) open = ctx.openSession;
    return new ConnectionsListScreen({}, open);
});
