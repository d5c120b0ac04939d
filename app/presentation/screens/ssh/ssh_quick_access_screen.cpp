#include "presentation/screens/ssh/ssh_quick_access_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/shell/session_screens.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/ssh/add_ssh_profile_screen.h"
#include "presentation/screens/ssh/ssh_groups.h"
#include "presentation/screens/ssh/ssh_list_body.h"
#include "presentation/screens/ssh_terminal/multi_terminal_hub_screen.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/sort_mode_sheet.h"
#include "presentation/widgets/panel_parts.h"

namespace {

QToolButton *barButton(const QString &tooltip) {
    auto *b = new QToolButton;
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(36, 36);
    b->setIconSize(QSize(20, 20));
    return b;
}

} // namespace

SshQuickAccessScreen::SshQuickAccessScreen(OpenSession onOpenSession, bool withBack, QWidget *parent)
    : SavedProfileScreen(QStringLiteral("sshMain"), parent), m_onOpenSession(std::move(onOpenSession)), m_withBack(withBack),
      m_store(stores<SshProfileProvider>()), m_connections(stores<ConnectionProvider>()) {
    setObjectName(QStringLiteral("sshQuickAccessScreen"));
    buildUi();
    connect(&m_store, &Store::changed, this, &SshQuickAccessScreen::rebuild);
    connect(&m_connections, &Store::changed, this, &SshQuickAccessScreen::rebuild);
    connect(&pendingSshProfileId(), &OptionalTextNotifier::changed, this, &SshQuickAccessScreen::handlePending);
    CoachMarkOverlay::startWhenReady(this, TutorialId::sshList);
    rebuild();
}

SshQuickAccessScreen::~SshQuickAccessScreen() = default;

void SshQuickAccessScreen::buildUi() {
    auto *col = new QVBoxLayout(mainPage());
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    m_appBar = new QWidget;
    m_appBar->setObjectName(QStringLiteral("sshAppBar"));
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(8, 8, 12, 4);
    bar->setSpacing(4);
    m_back = barButton(QString());
    m_back->setObjectName(QStringLiteral("sshBack"));
    m_back->setVisible(m_withBack);
    connect(m_back, &QToolButton::clicked, this, &SshQuickAccessScreen::backRequested);
    bar->addWidget(m_back);
    m_title = new QLabel(QStringLiteral("SSH TERMINAL"));
    m_title->setContentsMargins(m_withBack ? 0 : 8, 0, 0, 0);
    bar->addWidget(m_title, 1);
    m_sortButton = barButton(tr_("ssh_sort"));
    m_sortButton->setObjectName(QStringLiteral("sshSortButton"));
    connect(m_sortButton, &QToolButton::clicked, this, &SshQuickAccessScreen::showSortSheet);
    bar->addWidget(m_sortButton);
    m_groupsButton = barButton(QStringLiteral("Manage Groups"));
    m_groupsButton->setObjectName(QStringLiteral("sshGroupsButton"));
    connect(m_groupsButton, &QToolButton::clicked, this, &SshQuickAccessScreen::showGroupManager);
    bar->addWidget(m_groupsButton);
    m_selectionChip = new QPushButton;
    m_selectionChip->setObjectName(QStringLiteral("sshSelectionChip"));
    m_selectionChip->setCursor(Qt::PointingHandCursor);
    connect(m_selectionChip, &QPushButton::clicked, this, &SshQuickAccessScreen::clearSelection);
    bar->addWidget(m_selectionChip);
    col->addWidget(m_appBar);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 4, 16, 8);
    m_searchBox = new QWidget;
    m_searchBox->setObjectName(QStringLiteral("sshSearchBox"));
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    auto *sb = new QHBoxLayout(m_searchBox);
    sb->setContentsMargins(12, 4, 12, 4);
    sb->addWidget(Kit::iconLabel(QStringLiteral("search"), AppTheme::colors().onSurfaceVariant, 18));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("sshSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search SSH profiles…"));
    m_search->setFrame(false);
    connect(m_search, &QLineEdit::textChanged, this, &SshQuickAccessScreen::setQuery);
    sb->addWidget(m_search, 1);
    TutorialKeys::sshSearchBar().attach(m_searchBox);
    searchRow->addWidget(m_searchBox);
    col->addLayout(searchRow);

    m_content = new QStackedWidget;
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("sshScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("sshListHolder"));
    auto *hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 96);
    m_body = new SshListBody;
    hl->addWidget(m_body);
    hl->addStretch(1);
    m_scroll->setWidget(holder);
    m_content->addWidget(m_scroll);

    m_empty = new QWidget;
    m_empty->setObjectName(QStringLiteral("sshEmpty"));
    auto *ec = new QVBoxLayout(m_empty);
    ec->setContentsMargins(32, 40, 32, 96);
    ec->addStretch(1);
    m_emptyIcon = Kit::iconLabel(QStringLiteral("terminal"), AppTheme::colors().outline, 64);
    ec->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyTitle = new QLabel;
    m_emptyTitle->setObjectName(QStringLiteral("sshEmptyTitle"));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    ec->addWidget(m_emptyTitle);
    m_emptyHint = new QLabel;
    m_emptyHint->setObjectName(QStringLiteral("sshEmptyHint"));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    ec->addWidget(m_emptyHint);
    ec->addStretch(2);
    m_content->addWidget(m_empty);
    col->addWidget(m_content, 1);

    m_selectionBar = new QWidget;
    m_selectionBar->setObjectName(QStringLiteral("sshSelectionBar"));
    m_selectionBar->setAttribute(Qt::WA_StyledBackground);
    auto *selRow = new QHBoxLayout(m_selectionBar);
    selRow->setContentsMargins(20, 12, 16, 12);
    auto *selTexts = new QVBoxLayout;
    selTexts->setSpacing(2);
    m_selectionCount = new QLabel;
    m_selectionCount->setObjectName(QStringLiteral("sshSelectionCount"));
    m_selectionHint = new QLabel;
    selTexts->addWidget(m_selectionCount);
    selTexts->addWidget(m_selectionHint);
    selRow->addLayout(selTexts, 1);
    m_openAll = new QPushButton;
    m_openAll->setObjectName(QStringLiteral("sshOpenTerminals"));
    m_openAll->setCursor(Qt::PointingHandCursor);
    connect(m_openAll, &QPushButton::clicked, this, &SshQuickAccessScreen::openHub);
    selRow->addWidget(m_openAll);
    col->addWidget(m_selectionBar);

    QPushButton *add = makeAddButton(QStringLiteral("sshFab"));
    connect(add, &QPushButton::clicked, this, &SshQuickAccessScreen::addHost);
    TutorialKeys::sshFab().attach(add);

    connect(m_body, &SavedProfileList::opened, this, &SshQuickAccessScreen::openEntry);
    connect(m_body, &SavedProfileList::actionTriggered, this, [this](const QString &key, int action) {
        switch (SshListBody::Button(action)) {
        case SshListBody::Button::remove: return requestDelete(key);
        case SshListBody::Button::edit: return editEntry(key);
        case SshListBody::Button::removeFromGroup: return removeFromGroup(key);
        case SshListBody::Button::select: return toggleSelect(key);
        }
    });
    connect(m_body, &SavedProfileList::swipeDeleteRequested, this, &SshQuickAccessScreen::requestDelete);
    // A hold that never moved and lasted the platform's long-press time edits the host.
    connect(m_body, &SavedProfileList::heldInPlace, this, &SshQuickAccessScreen::editEntry);
    connect(m_body, &SavedProfileList::folderToggled, this, &SshQuickAccessScreen::toggleGroup);
    connect(m_body, &SavedProfileList::addSubgroupRequested, this, [this](const QString &id) { showAddGroupDialog(id); });
    connect(m_body, &SavedProfileList::dragHoverChanged, this, [this](const std::optional<QString> &id) { m_dragHover = id; });
    connect(m_body, &SavedProfileList::droppedOnGroup, this, &SshQuickAccessScreen::dropOnGroup);
    connect(m_body, &SavedProfileList::reorderRequested, this, &SshQuickAccessScreen::reorderUngrouped);
    applyStyle();
}

void SshQuickAccessScreen::restyle() {
    const auto &c = AppTheme::colors();
    mainPage()->setStyleSheet(
        QStringLiteral("#sshMain, #sshListHolder, #sshEmpty { background: %1; }").arg(AppTheme::css(c.surface)));
    m_scroll->viewport()->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(c.surface)));
    m_back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
    QFont tf = AppTheme::font(AppTheme::TextRole::titleMedium);
    tf.setBold(true);
    tf.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_title->setFont(tf);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    m_groupsButton->setIcon(MaterialIcons::icon(QStringLiteral("folder"), c.onSurfaceVariant, 20));
    m_searchBox->setStyleSheet(QStringLiteral("#sshSearchBox { background: %1; border: 1px solid %2; border-radius: 12px; }")
                                   .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; padding: 6px 0; }")
                                .arg(AppTheme::css(c.onSurface)));
    m_selectionChip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px; "
                                                  "padding: 5px 10px; font-weight: bold; }")
                                       .arg(AppTheme::css(c.primaryContainer), AppTheme::css(c.onPrimaryContainer)));
    m_selectionChip->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onPrimaryContainer, 16));
    QFont et = AppTheme::font(AppTheme::TextRole::titleMedium);
    et.setBold(true);
    m_emptyTitle->setFont(et);
    m_emptyTitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    m_emptyHint->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    Kit::setIcon(m_emptyIcon, QStringLiteral("terminal"), AppTheme::withOpacity(c.onSurfaceVariant, 0.5), 64);
    m_selectionBar->setStyleSheet(QStringLiteral("#sshSelectionBar { background: %1; border-top: 1px solid %2; }")
                                      .arg(AppTheme::css(c.surfaceContainer), AppTheme::css(c.outlineVariant)));
    QFont cf = AppTheme::font(AppTheme::TextRole::bodyMedium);
    cf.setBold(true);
    m_selectionCount->setFont(cf);
    m_selectionCount->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    m_selectionHint->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(c.onSurfaceVariant)));
    m_openAll->setIcon(MaterialIcons::icon(QStringLiteral("vertical_split"), c.onPrimary, 18));
    m_openAll->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 18px; "
                                            "padding: 8px 16px; font-weight: bold; }")
                                 .arg(AppTheme::css(c.primary), AppTheme::css(c.onPrimary)));
}

QString SshQuickAccessScreen::addText() const { return QStringLiteral("SSH Profile"); }

// An id the palette set before this screen showed is taken now.
void SshQuickAccessScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    handlePending();
}

void SshQuickAccessScreen::rebuild() {
    const auto &c = AppTheme::colors();
    const QList<SshGroup> groups = m_store.sshGroups();
    if (!m_collapsedOnce && !groups.isEmpty()) {
        m_collapsed = SshList::initialCollapse(groups);
        m_collapsedOnce = true;
    }
    m_entries = SshList::build(m_store.profiles(), m_connections.profiles());
    SshList::Input in;
    in.entries = m_entries;
    in.groups = groups;
    in.search = m_query;
    in.collapsed = m_collapsed;
    in.manualSort = m_store.sortMode() == SshSortMode::manual;
    SshList::Model model = SshList::layout(in);
    const bool anything = model.passing > 0;
    m_body->setModel(std::move(model), m_selected, m_dragHover);
    if (anything) {
        m_content->setCurrentWidget(m_scroll);
    } else {
        m_emptyTitle->setText(m_entries.isEmpty() ? tr_("ssh_no_profiles") : tr_("ssh_not_found"));
        m_emptyHint->setText(m_entries.isEmpty() ? tr_("ssh_empty_hint") : tr_("ssh_try_another_keyword"));
        m_content->setCurrentWidget(m_empty);
    }
    const SshSortMode mode = m_store.sortMode();
    m_sortButton->setIcon(MaterialIcons::icon(savedProfileSortIcon(sshSortModeName(mode)),
                                              mode == SshSortMode::manual ? c.onSurfaceVariant : c.primary, 20));
    const int n = int(m_selected.size());
    m_selectionChip->setVisible(n > 0);
    m_selectionChip->setText(QString::number(n) + QStringLiteral(" selected"));
    m_selectionBar->setVisible(n > 0);
    m_selectionCount->setText(trCount_(n, "ssh_profiles_selected"));
    m_selectionHint->setText(tr_("ssh_tap_x_to_cancel"));
    m_openAll->setText(QStringLiteral("Open ") + trCount_(n, "count_terminals"));
    addButton()->setVisible(n == 0);
    if (auto *holder = m_scroll->widget()) holder->layout()->setContentsMargins(0, 0, 0, n > 0 ? 160 : 96);
    placeAddButton();
}

void SshQuickAccessScreen::setQuery(const QString &query) {
    if (query == m_query) return;
    m_query = query;
    if (m_search->text() != query) m_search->setText(query);
    rebuild();
}

void SshQuickAccessScreen::openTerminalPage(const ConnectionProfile &profile) {
    pushPage(createSshSessionScreen(profile, popLater(), popLater()));
}

void SshQuickAccessScreen::openEntry(const QString &key) {
    const auto *e = SshList::find(m_entries, key);
    if (!e) return;
    const ConnectionProfile profile = e->toProfile();
    if (m_onOpenSession) {
        m_onOpenSession(profile);
        return;
    }
    openTerminalPage(profile);
}

void SshQuickAccessScreen::editEntry(const QString &key) {
    const auto *e = SshList::find(m_entries, key);
    if (!e || !e->isSsh) return;
    const QString id = e->profileId();
    for (const auto &p : m_store.profiles())
        if (p.id == id) return pushPage(new AddSshProfileScreen(p));
}

void SshQuickAccessScreen::addHost() {
    if (!isVisible()) return;
    pushPage(new AddSshProfileScreen(std::nullopt));
}

void SshQuickAccessScreen::requestDelete(const QString &key) {
    const auto *e = SshList::find(m_entries, key);
    if (!e || !e->isSsh) return;
    ConfirmSpec spec;
    spec.title = tr_("ssh_delete_profile_q");
    spec.text = tr_("ssh_delete_word") + QStringLiteral(" \"") + e->title + QStringLiteral("\"?\n") + tr_("ssh_irreversible");
    spec.cancelText = tr_("ssh_cancel");
    spec.confirmText = tr_("ssh_delete_word");
    QPointer<SshQuickAccessScreen> self(this);
    askConfirm(this, spec).then(this, [self, id = e->profileId()](bool yes) {
        if (!yes || !self || !self->isVisible()) return;
        (void)self->m_store.remove(id);
        FloatingMessage::show(self, tr_("ssh_profile_deleted"), 2000);
    });
}

void SshQuickAccessScreen::removeFromGroup(const QString &key) {
    const auto *e = SshList::find(m_entries, key);
    if (!e || !e->dbProfileId) return;
    const QString title = e->title;
    const QString dbId = *e->dbProfileId; // the change notice may rebuild the entries
    (void)m_connections.setSshGroupForDbProfile(dbId, std::nullopt);
    FloatingMessage::show(this, QStringLiteral("\"") + title + QStringLiteral("\" ") + tr_("ssh_moved_to_db_connections"), 2000);
}

void SshQuickAccessScreen::toggleSelect(const QString &key) {
    if (!m_selected.remove(key)) m_selected.insert(key);
    rebuild();
}

void SshQuickAccessScreen::clearSelection() {
    m_selected.clear();
    rebuild();
}

void SshQuickAccessScreen::openHub() {
    const QList<ConnectionProfile> profiles = SshList::hubProfiles(m_entries, m_selected);
    if (profiles.isEmpty()) return;
    auto *hub = new MultiTerminalHubScreen(profiles);
    QPointer<SshQuickAccessScreen> self(this);
    connect(hub, &QObject::destroyed, this, [self] {
        if (self) self->clearSelection();
    });
    pushPage(hub);
}

void SshQuickAccessScreen::dropOnGroup(const QString &key, const QString &groupId) {
    m_dragHover.reset();
    const auto *found = SshList::find(m_entries, key);
    const auto group = GroupTree::find(m_store.sshGroups(), groupId);
    if (!found || !group || !SshList::acceptsDrop(*found, groupId)) return;
    // A copy: the store's change notice may rebuild the entries under the pointer.
    const SshList::Entry e = *found;
    if (e.isSsh) (void)m_store.moveProfileToGroup(e.profileId(), groupId);
    else if (e.dbProfileId) (void)m_connections.setSshGroupForDbProfile(*e.dbProfileId, groupId);
    m_collapsed.remove(groupId);
    // The folder symbol in the group's colour before the text.
    FloatingMessage::show(this, SshList::dropMessage(e, group->name), 2000, std::nullopt,
                          FloatingMessage::LeadingIcon{QStringLiteral("folder"), QColor::fromRgba(QRgb(group->colorValue))});
    rebuild();
}

void SshQuickAccessScreen::toggleGroup(const QString &groupId) {
    if (!m_collapsed.remove(groupId)) m_collapsed.insert(groupId);
    rebuild();
}

void SshQuickAccessScreen::reorderUngrouped(int oldIndex, int newIndex) { (void)m_store.reorderUngroupedProfiles(oldIndex, newIndex); }

void SshQuickAccessScreen::showSortSheet() {
    SortModeSheetSpec spec;
    spec.objectName = QStringLiteral("sshSortSheet");
    spec.title = tr_("ssh_sort_title");
    spec.choices = savedProfileSortChoices({{{"ssh_sort_manual", "ssh_sort_manual_desc"},
                                             {"ssh_sort_name", "ssh_sort_name_desc"},
                                             {"ssh_sort_usage", "ssh_sort_usage_desc"}}});
    spec.current = [this] { return sshSortModeName(m_store.sortMode()); };
    spec.choose = [this](const QString &mode) { return m_store.setSortMode(sshSortModeFromName(mode)); };
    spec.animateChoice = true;
    showSortModeSheet(this, std::move(spec));
}

void SshQuickAccessScreen::showGroupManager() { new GroupManagerSheet(this, SshGroups::access(m_store)); }

void SshQuickAccessScreen::showAddGroupDialog(const std::optional<QString> &parentId) {
    GroupDialogs::showAddGroupDialog(this, SshGroups::access(m_store), parentId);
}

void SshQuickAccessScreen::handlePending() {
    auto &pending = pendingSshProfileId();
    const std::optional<QString> id = pending.value();
    // A hidden screen (the other layout's) leaves the id to the shown one.
    if (!id || !isVisible()) return;
    pending.setValue(std::nullopt);
    QPointer<SshQuickAccessScreen> self(this);
    QTimer::singleShot(0, this, [self, id = *id] {
        if (!self || !self->isVisible()) return;
        for (const auto &p : self->m_connections.profiles())
            if (p.id == id) return self->openTerminalPage(p);
        for (const auto &p : self->m_store.profiles())
            if (p.id == id) return self->openTerminalPage(p.toConnectionProfile());
    });
}

// The SSH tool of the shell; on the desktop a card opens as the shell's SSH session tab.
WF_TOOL_SCREEN(ssh, [](const ToolScreenContext &ctx) -> QWidget * {
    SshQuickAccessScreen::OpenSession open;
    if (ctx.openSession) {
        auto session = ctx.openSession;
        open = [session](const ConnectionProfile &p) { session(p, true); };
    }
    return new SshQuickAccessScreen(open, ctx.host == ToolScreenContext::Host::page);
});
