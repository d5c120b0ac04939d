#include "presentation/screens/shell/narrow_home.h"

#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/bottom_nav_provider.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/shell/bouncy_bottom_nav.h"
#include "presentation/screens/shell/command_palette_dialog.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/screens/shell/live_sessions.h"
#include "presentation/screens/shell/narrow_home_tab.h"
#include "presentation/screens/shell/narrow_settings_tab.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/coach_mark_overlay.h"
#include "presentation/widgets/route_stack.h"

NarrowHome::NarrowHome(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("narrowHome"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("narrowPages"));
    for (int i = 0; i < NarrowLayout::kPageCount; ++i) {
        auto *empty = new QWidget(m_pages);
        m_pages->addWidget(empty);
        m_slots << empty;
    }
    v->addWidget(m_pages, 1);
    m_bar = new BouncyBottomNav(
        {}, 0, [this](int p) { onNavTap(p); }, AppTheme::colors().primary, this);
    TutorialKeys::bottomNav().attach(m_bar);
    v->addWidget(m_bar);

    connect(&commandPaletteNotifier(), &IntNotifier::changed, this, [this] {
        if (!isHidden() && window() && window()->isVisible() && !m_paletteOpen) openPalette();
    });
    connect(&stores<BottomNavProvider>(), &Store::changed, this, &NarrowHome::rebuild);
    connect(&stores<ThemeProvider>(), &Store::changed, this, &NarrowHome::rebuild);
    rebuild();
    // The tutorial belongs to the home tab: another tab in front hides it.
    CoachMarkOverlay::startWhenReady(m_slots[NarrowLayout::kHomePage], TutorialId::home);
}

NarrowHome::~NarrowHome() { TutorialKeys::bottomNav().detach(m_bar); }

QWidget *NarrowHome::page(int index) const {
    if (index < 0 || index >= m_slots.size() || !m_visited.contains(index)) return nullptr;
    return m_slots[index];
}

int NarrowHome::shownPage() const {
    auto &nav = stores<BottomNavProvider>();
    return NarrowLayout::shownPage(m_index, NarrowLayout::barSlots([&nav](const QString &id) { return nav.isEnabled(id); }));
}

QWidget *NarrowHome::buildPage(int index) {
    if (index == NarrowLayout::kHomePage) return new NarrowHomeTab;
    if (index == NarrowLayout::kSettingsPage) {
        auto *settings = new NarrowSettingsTab;
        connect(settings, &NarrowSettingsTab::replayOnboardingRequested, this, &NarrowHome::replayOnboardingRequested);
        connect(settings, &NarrowSettingsTab::homeTutorialRequested, this, &NarrowHome::replayHomeTutorial);
        connect(settings, &NarrowSettingsTab::pageRequested, this, &NarrowHome::switchTab);
        return settings;
    }
    ToolScreenContext ctx;
    ctx.host = ToolScreenContext::Host::narrowTab;
    return ToolScreens::create(NarrowLayout::pageToolId(index), ctx);
}

void NarrowHome::rebuild() {
    // Pages: every visited page is built once and kept.
    for (int i : m_visited) {
        if (i < 0 || i >= m_slots.size() || m_slots[i]->property("built").toBool()) continue;
        QWidget *old = m_slots[i];
        QWidget *built = buildPage(i);
        built->setProperty("built", true);
        m_pages->insertWidget(i, built);
        m_pages->removeWidget(old);
        old->deleteLater();
        m_slots[i] = built;
    }
    auto &nav = stores<BottomNavProvider>();
    const QList<BottomSlot> bar = NarrowLayout::barSlots([&nav](const QString &id) { return nav.isEnabled(id); });
    const int shown = NarrowLayout::shownPage(m_index, bar);
    if (shown != m_index && !m_fallbackQueued) {
        // A page whose slot left the bar falls back to Home after this frame.
        m_fallbackQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_fallbackQueued = false;
            auto &n = stores<BottomNavProvider>();
            if (NarrowLayout::shownPage(m_index, NarrowLayout::barSlots([&n](const QString &id) { return n.isEnabled(id); })) !=
                m_index) {
                m_index = NarrowLayout::kHomePage;
                rebuild();
            }
        });
    }
    m_pages->setCurrentWidget(m_slots[shown]);
    QList<BouncyNavItem> items;
    int position = 0;
    for (int i = 0; i < bar.size(); ++i) {
        items.append({bar[i].icon, bar[i].selectedIcon, bar[i].label});
        if (bar[i].page == shown) position = i;
    }
    m_bar->setItems(items, position, AppTheme::colors().primary);
}

void NarrowHome::switchTab(int index) {
    if (index < 0 || index >= NarrowLayout::kPageCount) return;
    m_index = index;
    m_visited.insert(index);
    rebuild();
}

void NarrowHome::onNavTap(int position) {
    auto &nav = stores<BottomNavProvider>();
    const QList<BottomSlot> bar = NarrowLayout::barSlots([&nav](const QString &id) { return nav.isEnabled(id); });
    if (position < 0 || position >= bar.size()) return;
    switchTab(bar[position].page);
}

void NarrowHome::back() {
    if (m_index != NarrowLayout::kHomePage) switchTab(NarrowLayout::kHomePage);
}

void NarrowHome::openPalette() {
    if (m_paletteOpen) return;
    m_paletteOpen = true;
    QPointer<NarrowHome> self(this);
    auto holder = std::make_shared<QPointer<CommandPaletteDialog>>();
    auto closeIt = [holder] {
        if (*holder) (*holder)->close();
    };
    auto &registry = stores<ActiveSessionProvider>();
    auto *dialog = new CommandPaletteDialog(
        this, Nav::resolvedItems(), 0,
        [self, closeIt](int index) {
            closeIt();
            if (self) self->dispatchPaletteSelection(index);
        },
        [self, closeIt](const QString &profileId) {
            closeIt();
            pendingSshProfileId().setValue(profileId);
            if (self) self->switchTab(2);
        },
        [self, closeIt](const QString &) {
            closeIt();
            if (self) self->switchTab(1);
        },
        {}, [] { return LiveSessions::forPalette(stores<ActiveSessionProvider>()); }, &registry);
    *holder = dialog;
    connect(dialog, &ModalOverlay::closed, this, [this] { m_paletteOpen = false; });
    dialog->open();
}

void NarrowHome::dispatchPaletteSelection(int navIndex) {
    if (navIndex < 0 || navIndex >= Nav::kCount) return;
    const QString id = Nav::idAt(navIndex);
    if (auto page = NarrowLayout::pageForPaletteId(id)) {
        switchTab(*page);
        return;
    }
    if (!NarrowLayout::pushesScreen(id)) return;
    ToolScreenContext ctx;
    ctx.host = ToolScreenContext::Host::page;
    RouteStack::pushFrom(this, ToolScreens::create(id, ctx));
}

void NarrowHome::replayHomeTutorial() {
    if (!isVisible()) return;
    switchTab(NarrowLayout::kHomePage);
    QTimer::singleShot(400, this, [this] {
        if (isVisible()) startHomeTutorial();
    });
}

void NarrowHome::startHomeTutorial() {
    auto done = [] { markHomeTutorialDone(); };
    CoachMarkOverlay::show(m_slots[NarrowLayout::kHomePage], tutorialSteps(TutorialId::home), done, done);
}

void NarrowHome::keyPressEvent(QKeyEvent *event) {
    // The layout itself is never left by a back request.
    if (event->matches(QKeySequence::Back)) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NarrowHome::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) HomeCards::refreshLater(this, m_rebuildQueued, [this] { rebuild(); });
}
