#include "presentation/screens/vibe_session/vibe_session_list_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWidgetAction>
#include <QVBoxLayout>

#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/vibe_session_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/vibe_session/add_vibe_session_screen.h"
#include "presentation/screens/vibe_session/vibe_session_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/route_stack.h"

using namespace VibeList;

namespace {
const QString kVibeListIcon = QStringLiteral("auto_awesome_motion");

QLabel *vibeListCountPill(int n, QWidget *parent) {
    const auto &c = AppTheme::colors();
    Kit::BadgeLook look;
    look.tint = 0.12;
    look.radius = 9;
    look.padX = 8;
    QLabel *pill = Kit::badge(QString::number(n), c.primary, 11, QFont::Bold, look, parent);
    pill->setObjectName(QStringLiteral("vibeCountPill"));
    return pill;
}

QLabel *vibeListGradientTile(int box, int icon, QWidget *parent) {
    auto *tile = Kit::iconLabel(kVibeListIcon, Qt::white, icon, parent);
    tile->setFixedSize(box, box);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #8B5CF6, stop:1 #EC4899);"
                                       " border-radius: %1px;")
                            .arg(box / 4));
    return tile;
}

QString vibeListSortShort(VibeSort s) {
    switch (s) {
    case VibeSort::name: return QStringLiteral("Name");
    case VibeSort::manual: return QStringLiteral("Manual");
    case VibeSort::recent: break;
    }
    return QStringLiteral("Recent");
}
QString vibeListSortLong(VibeSort s) {
    switch (s) {
    case VibeSort::name: return QStringLiteral("Name (A–Z)");
    case VibeSort::manual: return QStringLiteral("Manual (drag)");
    case VibeSort::recent: break;
    }
    return QStringLiteral("Recently used");
}
QString vibeListSortIcon(VibeSort s) {
    switch (s) {
    case VibeSort::name: return QStringLiteral("sort_by_alpha");
    case VibeSort::manual: return QStringLiteral("drag_indicator");
    case VibeSort::recent: break;
    }
    return QStringLiteral("schedule");
}
} // namespace

VibeSessionListScreen::VibeSessionListScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("vibeSessionListScreen"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(buildAppBar());
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(20, 8, 20, 0);
    m_bodyLayout->setSpacing(10);
    m_toolbar = buildToolbar();
    m_bodyLayout->addWidget(m_toolbar);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("vibeListScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_listHost = new QWidget;
    m_listHost->setObjectName(QStringLiteral("vibeListHost"));
    auto *hostLayout = new QVBoxLayout(m_listHost);
    hostLayout->setContentsMargins(0, 0, 0, 20);
    hostLayout->setSpacing(0);
    m_list = new QVBoxLayout;
    m_list->setContentsMargins(0, 0, 0, 0);
    hostLayout->addLayout(m_list);
    m_cards = new VibeListBody(m_listHost);
    hostLayout->addWidget(m_cards);
    hostLayout->addStretch(1);
    m_scroll->setWidget(m_listHost);
    connect(m_cards, &SavedProfileList::actionTriggered, this,
            [this](const QString &id, int action) { runAction(id, VibeListBody::Action(action)); });
    connect(m_cards, &SavedProfileList::folderToggled, this, [this](const QString &key) { toggleCollapsed(key); });
    // A host group has no sub-groups: its header's add spot only toggles it too.
    connect(m_cards, &SavedProfileList::addSubgroupRequested, this, [this](const QString &key) { toggleCollapsed(key); });
    // Queued: the drop returns to the drag before the rows it came from are replaced.
    connect(m_cards, &SavedProfileList::reorderRequested, this, [this](int from, int to) { moveCard(from, to); },
            Qt::QueuedConnection);
    m_bodyLayout->addWidget(m_scroll, 1);
    v->addWidget(m_body, 1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text == m_searchText) return;
        m_searchText = text;
        rebuild();
    });
    auto later = [this] {
        if (m_rebuildQueued) return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    };
    connect(&stores<VibeSessionProvider>(), &Store::changed, this, later);
    connect(&stores<ActiveSessionProvider>(), &Store::changed, this, later);
    rebuild();
    loadPrefs();
}

VibeSessionListScreen::~VibeSessionListScreen() = default;

void VibeSessionListScreen::loadPrefs() {
    auto &prefs = Preferences::instance();
    m_order = prefs.getStringList(QString::fromLatin1(kOrderKey)).value_or(QStringList());
    m_sort = sortFromName(prefs.getString(QString::fromLatin1(kSortKey), QString()));
    m_group = prefs.getBool(QString::fromLatin1(kGroupKey), false);
    rebuild();
}

QWidget *VibeSessionListScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("vibeListAppBar"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(20, 14, 20, 10);
    h->setSpacing(10);
    h->addWidget(vibeListGradientTile(30, 18, bar));
    h->addWidget(Kit::label(QStringLiteral("Vibe Session"), c.mainText, 18, QFont::Bold, bar));
    m_countPill = vibeListCountPill(0, bar);
    h->addWidget(m_countPill);
    h->addStretch(1);
    QPushButton *add = Kit::pill(c.primary, QStringLiteral("add"), QStringLiteral("New"), 0.14, 0.0, bar);
    add->setObjectName(QStringLiteral("vibeNew"));
    connect(add, &QPushButton::clicked, this, [this] { openAdd(); });
    h->addWidget(add);
    return bar;
}

QWidget *VibeSessionListScreen::buildToolbar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("vibeToolbar"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    m_search = new QLineEdit(bar);
    m_search->setObjectName(QStringLiteral("vibeSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search name, server or path…"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.secondaryText, 16), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(34);
    h->addWidget(m_search, 1);
    m_sortButton = Kit::outlinedButton(c.onSurfaceVariant, vibeListSortIcon(m_sort), vibeListSortShort(m_sort) + QStringLiteral("  ▾"), bar);
    m_sortButton->setObjectName(QStringLiteral("vibeSort"));
    m_sortButton->setToolTip(QStringLiteral("Sort"));
    connect(m_sortButton, &QPushButton::clicked, this, [this] {
        const auto &col = AppTheme::colors();
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("vibeSortMenu"));
        for (VibeSort s : {VibeSort::recent, VibeSort::name, VibeSort::manual}) {
            const bool current = s == m_sort;
            QAction *a = menu.addAction(MaterialIcons::icon(vibeListSortIcon(s), current ? col.primary : col.onSurfaceVariant, 16),
                                        vibeListSortLong(s) + (current ? QStringLiteral("   ✓") : QString()));
            a->setData(int(s));
            if (current) {
                QFont f = a->font();
                f.setWeight(QFont::DemiBold);
                a->setFont(f);
            }
        }
        if (QAction *chosen = menu.exec(m_sortButton->mapToGlobal(QPoint(0, m_sortButton->height()))))
            setSortMode(VibeSort(chosen->data().toInt()));
    });
    h->addWidget(m_sortButton);
    m_groupButton = Kit::iconButton(QStringLiteral("dns"), c.onSurfaceVariant, QStringLiteral("Group by server"), 18, bar);
    m_groupButton->setObjectName(QStringLiteral("vibeGroupToggle"));
    m_groupButton->setFixedSize(34, 34);
    connect(m_groupButton, &QPushButton::clicked, this, [this] { toggleGroup(); });
    h->addWidget(m_groupButton);
    return bar;
}

QWidget *VibeSessionListScreen::buildEmptyState() {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(m_listHost);
    box->setObjectName(QStringLiteral("vibeEmptyState"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(24, 60, 24, 24);
    v->setSpacing(12);
    v->addWidget(vibeListGradientTile(72, 38, box), 0, Qt::AlignHCenter);
    QLabel *title = Kit::label(tr_("vibelist_empty_title"), c.mainText, 18, QFont::Bold, box);
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(title);
    QLabel *desc = Kit::paragraph(tr_("vibelist_empty_desc"), c.secondaryText, 13, QFont::Normal, box);
    desc->setAlignment(Qt::AlignCenter);
    desc->setMaximumWidth(420);
    v->addWidget(desc, 0, Qt::AlignHCenter);
    QPushButton *create = Kit::filledButton(c.primary, QStringLiteral("add"), tr_("vibelist_create_first"), box);
    create->setObjectName(QStringLiteral("vibeCreateFirst"));
    connect(create, &QPushButton::clicked, this, [this] { openAdd(); });
    v->addWidget(create, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return box;
}

QWidget *VibeSessionListScreen::buildNoMatch() {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(m_listHost);
    box->setObjectName(QStringLiteral("vibeNoMatch"));
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(24, 48, 24, 24);
    v->setSpacing(10);
    v->addWidget(Kit::iconLabel(QStringLiteral("search_off"), c.secondaryText, 40, box), 0, Qt::AlignHCenter);
    QLabel *t = Kit::label(QStringLiteral("No sessions match your search"), c.secondaryText, 14, QFont::Medium, box);
    t->setAlignment(Qt::AlignCenter);
    v->addWidget(t);
    QPushButton *clear = Kit::textButton(QStringLiteral("Clear search"), box);
    clear->setObjectName(QStringLiteral("vibeClearSearch"));
    clear->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.primary, 16));
    connect(clear, &QPushButton::clicked, this, [this] { m_search->clear(); });
    v->addWidget(clear, 0, Qt::AlignHCenter);
    return box;
}

bool VibeSessionListScreen::reorderable() const {
    return m_sort == VibeSort::manual && !m_group && m_searchText.trimmed().isEmpty();
}

QList<VibeProfileRef> VibeSessionListScreen::shownProfiles() const {
    const QList<SshProfile> hosts = stores<SshProfileProvider>().profiles();
    return applySort(filter(stores<VibeSessionProvider>().profiles(), m_searchText, hosts), m_sort, m_order);
}

QList<VibeListBody::Card> VibeSessionListScreen::cards() const {
    QList<VibeListBody::Card> out;
    for (int row = 0; row < m_cards->rows().size(); ++row)
        if (const VibeListBody::Card *c = m_cards->cardAt(row)) out << *c;
    return out;
}

void VibeSessionListScreen::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_list, Kit::ClearMode::Detach);
    const int total = int(stores<VibeSessionProvider>().profiles().size());
    m_countPill->setText(QString::number(total));
    m_countPill->setVisible(total > 0);
    m_toolbar->setVisible(total > 2);
    Kit::setButtonIcon(m_sortButton, vibeListSortIcon(m_sort), c.onSurfaceVariant);
    m_sortButton->setText(vibeListSortShort(m_sort) + QStringLiteral("  ▾"));
    Kit::setButtonIcon(m_groupButton, QStringLiteral("dns"), m_group ? c.primary : c.onSurfaceVariant, 18);
    m_groupButton->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; background: %2; }")
                                     .arg(AppTheme::css(m_group ? c.primary : c.outlineVariant),
                                          AppTheme::css(m_group ? AppTheme::withOpacity(c.primary, 0.12) : QColor(Qt::transparent))));
    const QList<VibeProfileRef> sorted = total == 0 ? QList<VibeProfileRef>() : shownProfiles();
    if (total == 0) m_list->addWidget(buildEmptyState());
    else if (sorted.isEmpty()) m_list->addWidget(buildNoMatch());
    QList<VibeListBody::Card> cards;
    QList<SavedProfileList::Row> rows;
    auto addCard = [&](const VibeProfileRef &p, int reorderIndex) {
        SavedProfileList::Row r;
        r.kind = SavedProfileList::Row::Kind::card;
        r.record = int(cards.size());
        r.reorderIndex = reorderIndex;
        r.movable = false;
        rows << r;
        cards << card(p);
    };
    if (m_group) {
        const QList<SshProfile> hosts = stores<SshProfileProvider>().profiles();
        for (const Group &g : groups(sorted)) {
            SavedProfileList::Row h;
            h.kind = SavedProfileList::Row::Kind::header;
            h.group.id = g.sshProfileId;
            h.group.name = groupLabel(sshFor(*g.profiles.first(), hosts));
            h.group.colorValue = c.primary.rgba();
            h.count = int(g.profiles.size());
            h.collapsed = m_collapsed.contains(g.sshProfileId);
            h.key = g.sshProfileId;
            rows << h;
            if (!h.collapsed)
                for (const VibeProfileRef &p : g.profiles) addCard(p, -1);
            rows << SavedProfileListModel::gapRow(10);
        }
    } else {
        const bool handles = reorderable();
        for (int i = 0; i < sorted.size(); ++i) addCard(sorted.at(i), handles ? i : -1);
    }
    m_cards->setContent(cards, rows);
}

VibeListBody::Card VibeSessionListScreen::card(const VibeProfileRef &profile) const {
    VibeListBody::Card card;
    card.profile = profile;
    card.state.sshLabel = sshLabel(sshFor(*profile, stores<SshProfileProvider>().profiles()));
    const auto session = stores<ActiveSessionProvider>().getVibeSession(profile->id);
    card.state.live = session && !session->isDisposed();
    card.state.connecting = card.state.live && session->isConnecting();
    card.state.failed = card.state.live && !session->error().isEmpty() && !session->isConnected();
    return card;
}

void VibeSessionListScreen::runAction(const QString &id, VibeListBody::Action action) {
    VibeProfileRef profile;
    for (const VibeListBody::Card &c : m_cards->cards())
        if (c.profile->id == id) profile = c.profile;
    if (!profile) return;
    switch (action) {
    case VibeListBody::Action::launch: launch(profile); break;
    case VibeListBody::Action::preview: openPreview(profile); break;
    case VibeListBody::Action::copy: copyCommand(profile); break;
    case VibeListBody::Action::disconnect: confirmDisconnect(profile); break;
    case VibeListBody::Action::more:
        openMore(profile, m_cards->actionRect(m_cards->rowOfRecord(id), VibeListBody::Action::more));
        break;
    }
}

void VibeSessionListScreen::openMore(const VibeProfileRef &profile, const QRect &button) {
    const auto &col = AppTheme::colors();
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("vibeMoreMenu"));
    menu.addAction(QStringLiteral("Edit"))->setData(QStringLiteral("edit"));
    menu.addAction(QStringLiteral("Duplicate"))->setData(QStringLiteral("duplicate"));
    // A menu entry has no colour of its own: the danger entry is a flat button in the error colour.
    auto *del = new QWidgetAction(&menu);
    del->setData(QStringLiteral("delete"));
    auto *delButton = new QPushButton(QStringLiteral("Delete"));
    delButton->setObjectName(QStringLiteral("vibeMenuDelete"));
    delButton->setFlat(true);
    delButton->setCursor(Qt::PointingHandCursor);
    delButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; text-align: left; padding: 5px 22px; border: none; }"
                                            "QPushButton:hover { background: %2; }")
                                 .arg(AppTheme::css(col.error), AppTheme::css(AppTheme::withOpacity(col.error, 0.10))));
    del->setDefaultWidget(delButton);
    connect(delButton, &QPushButton::clicked, del, &QAction::trigger);
    connect(delButton, &QPushButton::clicked, &menu, &QMenu::close);
    menu.addAction(del);
    QString entry;
    connect(&menu, &QMenu::triggered, &menu, [&entry](QAction *a) { entry = a->data().toString(); });
    QPointer<VibeSessionListScreen> self(this);
    menu.exec(m_cards->mapToGlobal(button.bottomLeft()));
    if (self && !entry.isEmpty()) self->choose(profile, entry);
}

void VibeSessionListScreen::choose(const VibeProfileRef &profile, const QString &entry) {
    if (entry == QLatin1String("edit")) openAdd(profile);
    else if (entry == QLatin1String("duplicate")) duplicate(profile);
    else if (entry == QLatin1String("delete")) confirmDelete(profile);
}

void VibeSessionListScreen::setSortMode(VibeSort sort) {
    m_sort = sort;
    rebuild();
    Preferences::instance().setString(QString::fromLatin1(kSortKey), sortName(m_sort));
}

void VibeSessionListScreen::toggleGroup() {
    m_group = !m_group;
    rebuild();
    Preferences::instance().setBool(QString::fromLatin1(kGroupKey), m_group);
}

void VibeSessionListScreen::toggleCollapsed(const QString &sshProfileId) {
    if (!m_collapsed.remove(sshProfileId)) m_collapsed.insert(sshProfileId);
    rebuild();
}

void VibeSessionListScreen::moveCard(int from, int to) {
    QStringList ids;
    for (const VibeProfileRef &p : shownProfiles()) ids << p->id;
    m_order = reordered(ids, from, to);
    rebuild();
    Preferences::instance().setStringList(QString::fromLatin1(kOrderKey), m_order);
}

void VibeSessionListScreen::showSnack(const QString &text) {
    if (!isVisible()) return;
    FloatingMessage::show(this, text, 3000);
}

void VibeSessionListScreen::launch(const VibeProfileRef &profile) {
    const std::optional<SshProfile> host = sshFor(*profile, stores<SshProfileProvider>().profiles());
    if (!host) {
        showSnack(tr_("vibelist_ssh_profile_not_found"));
        return;
    }
    stores<VibeSessionProvider>().markUsed(profile->id).onFailed([] {});
    RouteStack::pushFrom(this, new VibeSessionScreen(profile, *host));
}

void VibeSessionListScreen::openPreview(const VibeProfileRef &profile) {
    const QString address = profile->previewUrl();
    const QUrl url(address, QUrl::StrictMode);
    bool opened = false;
    if (url.isValid() && !url.scheme().isEmpty()) {
        try {
            opened = UrlLauncher::open(url);
        } catch (const std::exception &) {
            opened = false;
        }
    }
    if (!opened) showSnack(QStringLiteral("Could not open ") + address);
}

void VibeSessionListScreen::copyCommand(const VibeProfileRef &profile) {
    const auto host = sshFor(*profile, stores<SshProfileProvider>().profiles());
    QGuiApplication::clipboard()->setText(buildSshCommand(*profile, host));
    showSnack(QStringLiteral("SSH command copied to clipboard"));
}

QFuture<void> VibeSessionListScreen::duplicate(const VibeProfileRef &profile) {
    auto copy = std::make_shared<VibeSessionProfile>(VibeList::duplicate(*profile));
    QPointer<VibeSessionListScreen> self(this);
    QFuture<void> added = stores<VibeSessionProvider>().add(copy);
    added.then(this, [self] {
        if (self) self->showSnack(QStringLiteral("Session duplicated"));
    }).onFailed(this, [self](const AppException &e) {
        if (self) self->showSnack(e.message());
    });
    return added;
}

void VibeSessionListScreen::confirmDelete(const VibeProfileRef &profile) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(window() ? window() : this, 420, QStringLiteral("vibeDeleteDialog"));
    dialog->setTitle(QString(), tr_("vibelist_delete_title"));
    dialog->content()->addWidget(Kit::paragraph(QLatin1Char('"') + profile->alias + QStringLiteral("\" ") + tr_("vibelist_delete_desc"),
                                                c.mainText, 13));
    QPushButton *cancel = Kit::textButton(tr_("vibelist_cancel"));
    cancel->setObjectName(QStringLiteral("vibeDeleteCancel"));
    QPushButton *yes = Kit::filledButton(c.error, QString(), tr_("vibelist_delete"));
    yes->setObjectName(QStringLiteral("vibeDeleteConfirm"));
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(yes);
    QPointer<VibeSessionListScreen> self(this);
    const QString id = profile->id;
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    connect(yes, &QPushButton::clicked, dialog, [dialog, self, id] {
        dialog->close();
        if (!self) return;
        stores<VibeSessionProvider>().remove(id).then(self, [] {}).onFailed(self, [self](const AppException &e) {
            if (self) self->showSnack(e.message());
        });
    });
    dialog->open();
}

void VibeSessionListScreen::confirmDisconnect(const VibeProfileRef &profile) {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(window() ? window() : this, 420, QStringLiteral("vibeListDisconnectDialog"));
    dialog->setTitle(QStringLiteral("power_settings_new"),
                     tr_("vibelist_disconnect_title") + QStringLiteral(" \"") + profile->alias + QStringLiteral("\"?"), c.error);
    dialog->content()->addWidget(Kit::paragraph(tr_("vibelist_disconnect_desc"), c.mainText, 13));
    QPushButton *cancel = Kit::textButton(tr_("vibelist_cancel"));
    cancel->setObjectName(QStringLiteral("vibeListDisconnectCancel"));
    QPushButton *yes = Kit::filledButton(c.error, QString(), QStringLiteral("Disconnect"));
    yes->setObjectName(QStringLiteral("vibeListDisconnectConfirm"));
    dialog->actions()->addStretch();
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(yes);
    QPointer<VibeSessionListScreen> self(this);
    const QString id = profile->id;
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    connect(yes, &QPushButton::clicked, dialog, [dialog, self, id] {
        dialog->close();
        if (!self) return;
        stores<ActiveSessionProvider>().removeVibeSession(id);
    });
    dialog->open();
}

void VibeSessionListScreen::openAdd(const VibeProfileRef &existing) {
    RouteStack::pushFrom(this, new AddVibeSessionScreen(existing));
}

WF_TOOL_SCREEN(vibe_session, [](const ToolScreenContext &) -> QWidget * { return new VibeSessionListScreen; });
