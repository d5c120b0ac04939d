#include "presentation/screens/shell/desktop_home.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/connection_profile.h"
#include "domain/services/usage/usage_stats.h"
#include "platform/preferences.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/app_values.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/shell/command_palette_dialog.h"
#include "presentation/screens/shell/desktop_sidebar.h"
#include "presentation/screens/shell/desktop_tab_bar.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/screens/shell/home_content.h"
#include "presentation/screens/shell/lazy_screen.h"
#include "presentation/screens/shell/live_sessions.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/screens/shell/session_screens.h"
#include "presentation/screens/shell/settings_sheet.h"
#include "presentation/screens/shell/shell_keys.h"
#include "presentation/screens/shell/tab_switcher_dialog.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/shell/topbar/topbar_indicators.h"
#include "presentation/widgets/close_guard.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/route_stack.h"
#include "presentation/widgets/terminal/terminal_key_rule.h"
#include "presentation/widgets/unsaved_changes.h"

namespace {
// A question's answer; a question that ended without one (failed, cancelled) answers no.
bool answerOf(const QFuture<bool> &done) {
    try {
        return done.resultCount() > 0 && done.result();
    } catch (...) {
        return false;
    }
}
const QString kNavUsageKey = QStringLiteral("nav_usage_v1");
constexpr int kActiveTickMs = UsageStats::kActiveTickSeconds * 1000;
} // namespace

DesktopHome::DesktopHome(std::optional<QString> viewId, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("desktopHome"));
    m_navItems = Nav::resolvedItems();

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_sidebar = new DesktopSidebar([this](int i) { navigate(i); }, [this] { toggleSidebar(); }, nullptr, this);
    row->addWidget(m_sidebar);
    QWidget *edge = Kit::divider(this, QColor(), Qt::Vertical);
    edge->setObjectName(QStringLiteral("sidebarEdge"));
    row->addWidget(edge);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_indicators = new TopbarIndicators([this](int i) { navigate(i); });
    DesktopTabBarActions actions;
    actions.onSelectTab = [this](int i) { selectTab(i); };
    actions.onCloseTab = [this](int i) { closeTab(i); };
    actions.onCloseOthers = [this](int i) { closeOtherTabs(i); };
    actions.onCloseToRight = [this](int i) { closeTabsToRight(i); };
    actions.onCloseAll = [this] { closeAll(); };
    actions.onHome = [this] { goHome(); };
    actions.onSelectSession = [this](int id) { selectSession(id); };
    actions.onCloseSession = [this](int id) { closeSessionTab(id); };
    actions.onNavigate = [this](int i) { navigate(i); };
    actions.onReorderTabs = [this](int f, int t) { reorderOpenedTabs(f, t); };
    actions.onReorderSessions = [this](int f, int t) { reorderSessionTabs(f, t); };
    m_tabBar = new DesktopTabBar(std::move(actions), m_indicators, this);
    column->addWidget(m_tabBar);
    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("desktopContent"));
    m_toolLayer = new QStackedWidget(m_content);
    m_toolLayer->setObjectName(QStringLiteral("toolLayer"));
    m_emptyTool = new QWidget(m_toolLayer);
    m_toolLayer->addWidget(m_emptyTool);
    m_sessionLayer = new QStackedWidget(m_content);
    m_sessionLayer->setObjectName(QStringLiteral("sessionLayer"));
    m_content->addWidget(m_toolLayer);
    m_content->addWidget(m_sessionLayer);
    column->addWidget(m_content, 1);
    row->addLayout(column, 1);

    // Start-up, in order: palette listener, key handler, usage counts, usage statistics, timer,
    // launch view.
    connect(&commandPaletteNotifier(), &IntNotifier::changed, this, &DesktopHome::onPaletteTrigger);
    qApp->installEventFilter(this);
    m_model.loadNavUsage(Preferences::instance().getString(kNavUsageKey).value_or(QString()));
    UsageStats::instance().load();
    m_activeTimer = new QTimer(this);
    m_activeTimer->setInterval(kActiveTickMs);
    connect(m_activeTimer, &QTimer::timeout, this, &DesktopHome::recordActiveTick);
    m_activeTimer->start();
    // "--view=a,b,c" opens those tools as tabs, the last in front.
    if (viewId && !viewId->isEmpty()) {
        for (const QString &id : viewId->split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (auto index = Nav::indexOfId(id.trimmed()); index && *index > 0) {
                const int target = *index;
                QTimer::singleShot(0, this, [this, target] { navigate(target); });
            }
    }
    connect(&stores<ThemeProvider>(), &Store::changed, this, [this] {
        apply();
        update();
    });
    apply();
}

DesktopHome::~DesktopHome() { qApp->removeEventFilter(this); }

QWidget *DesktopHome::toolScreen(int index) const {
    RouteStack *s = m_shells.value(index, nullptr);
    return s ? s->firstPage() : nullptr;
}

RouteStack *DesktopHome::toolStack(int index) const { return m_shells.value(index, nullptr); }

QWidget *DesktopHome::sessionScreen(int sessionId) const { return m_sessionScreens.value(sessionId, nullptr); }

QWidget *DesktopHome::frontWidget() const {
    if (m_model.activeSessionId()) return sessionScreen(*m_model.activeSessionId());
    return toolStack(qBound(0, m_model.selectedIndex(), Nav::kCount - 1));
}

// --- navigation -----------------------------------------------------------------------------

void DesktopHome::navigate(int index) {
    if (index < 0 || index >= Nav::kCount) return;
    if (index == Nav::kSettings) {
        if (m_openSettings)
            m_openSettings();
        else
            SettingsSheet::show(this);
        return;
    }
    if (RouteStack *root = RouteStack::root(this); root && root->canPop()) {
        // The pages covering the window go; edits on them are settled first.
        QList<QPointer<QWidget>> unsaved;
        for (int i = 0; i < root->count(); ++i)
            if (root->widget(i) != root->firstPage()) unsaved += Unsaved::holders(root->widget(i));
        if (!unsaved.isEmpty()) {
            Unsaved::Question q;
            q.message = tr_("unsaved_navigate_message");
            Unsaved::settle(this, unsaved, q).then(this, [this, index](bool go) {
                if (go) navigate(index);
            });
            return;
        }
        root->popToFirst();
    }
    m_model.navigate(index);
    apply();
    bumpNavUsage(index);
}

void DesktopHome::bumpNavUsage(int index) {
    if (!m_model.bumpNavUsage(index)) return;
    UsageStats::instance().recordOpen(index);
    Preferences::instance().setString(kNavUsageKey, m_model.navUsageText());
}

void DesktopHome::recordActiveTick() {
    const int i = m_model.selectedIndex();
    if (i > 0 && i != Nav::kSettings) UsageStats::instance().recordActive(i);
}

void DesktopHome::selectTab(int index) {
    m_model.selectTab(index);
    apply();
}

void DesktopHome::goHome() {
    m_model.showHome();
    navigate(Nav::kHome);
}

void DesktopHome::closeTab(int index) {
    const auto title = Nav::closeConfirmationTitle(index);
    // Typed work in the tool (modified files, a query, a request) is settled in one question
    // that also names the running processes: saved, discarded, or the tab stays.
    const QList<QPointer<QWidget>> unsaved = Unsaved::holders(m_shells.value(index, nullptr));
    if (!unsaved.isEmpty()) {
        const QList<NavItem> items = Nav::resolvedItems();
        Unsaved::Question q;
        q.title = tr_("unsaved_close_title").arg(title ? *title : index >= 0 && index < items.size() ? items[index].label : QString());
        if (title) q.message = tr_("close_tab_processes");
        q.saveLabel = tr_("unsaved_save_close");
        q.discardLabel = tr_("unsaved_discard_close");
        Unsaved::settle(this, unsaved, q).then(this, [this, index](bool go) {
            if (!go) return;
            m_model.doCloseTab(index);
            apply();
        });
        return;
    }
    if (!title) {
        m_model.doCloseTab(index);
        apply();
        return;
    }
    const QString message = tr_("close_tab_processes");
    QFuture<bool> answer = m_confirm ? m_confirm(*title, message) : confirmCloseTabDialog(this, *title, message);
    answer.then(this, [this, index](QFuture<bool> done) {
        if (!answerOf(done)) return;
        m_model.doCloseTab(index);
        apply();
    });
}

void DesktopHome::settleToolsThen(const QList<int> &closing, std::function<void()> close) {
    QList<QPointer<QWidget>> unsaved;
    for (int index : closing) unsaved += Unsaved::holders(m_shells.value(index, nullptr));
    if (unsaved.isEmpty()) return close();
    Unsaved::Question q;
    q.message = tr_("unsaved_leave_message");
    q.saveLabel = tr_("unsaved_save_close");
    q.discardLabel = tr_("unsaved_discard_close");
    Unsaved::settle(this, unsaved, q).then(this, [close](bool go) {
        if (go) close();
    });
}

void DesktopHome::closeOtherTabs(int index) {
    QList<int> closing = m_model.openedTabs();
    closing.removeAll(index);
    settleToolsThen(closing, [this, index] {
        m_model.closeOtherTabs(index);
        apply();
    });
}

void DesktopHome::closeTabsToRight(int index) {
    const QList<int> opened = m_model.openedTabs();
    const qsizetype at = opened.indexOf(index);
    settleToolsThen(at < 0 ? QList<int>{} : opened.mid(at + 1), [this, index] {
        m_model.closeTabsToRight(index);
        apply();
    });
}

void DesktopHome::closeAll() {
    settleToolsThen(m_model.openedTabs(), [this] {
        m_model.closeAll();
        apply();
    });
}

void DesktopHome::reorderOpenedTabs(int from, int to) {
    if (m_model.reorderOpenedTabs(from, to)) apply();
}

void DesktopHome::toggleSidebar() {
    m_sidebarCollapsed = !m_sidebarCollapsed;
    apply();
}

// --- session tabs ---------------------------------------------------------------------------

void DesktopHome::openSshSession(const ConnectionProfile &profile) {
    const auto result = m_model.openSession(profile, SessionTabs::kSsh);
    if (result.created) {
        const int id = result.id;
        QWidget *screen = createSshSessionScreen(
            profile,
            [this] {
                m_model.showHome();
                apply();
            },
            [this, id] { doCloseSessionTab(id); });
        screen->setObjectName(screen->objectName().isEmpty() ? QStringLiteral("ssh_session_%1").arg(id) : screen->objectName());
        screen->setProperty("sessionKey", QStringLiteral("ssh_session_%1").arg(id));
        m_sessionScreens.insert(id, screen);
        m_sessionLayer->addWidget(screen);
    }
    apply();
}

void DesktopHome::openDbSession(const ConnectionProfile &profile) {
    const auto result = m_model.openSession(profile, SessionTabs::kDb);
    if (result.created) {
        const int id = result.id;
        // After the explorer's own Disconnect the session is gone: close the tab without asking
        // a second time (a cancelled second question left the tab on a disposed session).
        QWidget *screen = createDatabaseSessionScreen(profile, nullptr, [this, id, pid = profile.id] {
            if (stores<ActiveSessionProvider>().getByProfileId(pid))
                closeSessionTab(id);
            else
                doCloseSessionTab(id);
        });
        screen->setProperty("sessionKey", QStringLiteral("db_session_%1").arg(id));
        m_sessionScreens.insert(id, screen);
        m_sessionLayer->addWidget(screen);
    }
    apply();
}

void DesktopHome::selectSession(int id) {
    m_model.selectSession(id);
    apply();
}

void DesktopHome::closeSessionTab(int id) {
    if (!m_model.sessionTab(id)) return;
    if (!m_sessionCloseQueue.contains(id)) m_sessionCloseQueue.append(id);
    processSessionCloseQueue();
}

void DesktopHome::processSessionCloseQueue() {
    if (m_sessionCloseBusy) return;
    while (!m_sessionCloseQueue.isEmpty()) {
        const int id = m_sessionCloseQueue.takeFirst();
        const auto tab = m_model.sessionTab(id);
        if (!tab) continue;
        // An editor with a transaction open asks its own question first; after a yes it holds
        // nothing and the tab's question follows.
        QList<QPointer<QWidget>> guards;
        for (const QPointer<QWidget> &w : CloseGuards::asking(m_sessionScreens.value(id), true))
            if (!qobject_cast<UnsavedChanges *>(w.data())) guards << w;
        if (!guards.isEmpty()) {
            m_sessionCloseBusy = true;
            CloseGuards::confirmAll(guards).then(this, [this, id](bool go) {
                m_sessionCloseBusy = false;
                if (go) m_sessionCloseQueue.prepend(id);
                processSessionCloseQueue();
            });
            return;
        }
        const auto [title, message] = SessionTabs::closeQuestion(*tab);
        m_sessionCloseBusy = true;
        // Edits not saved in the session's tables are settled in the same question: saved,
        // discarded, or the tab stays.
        const QList<QPointer<QWidget>> unsaved = Unsaved::holders(m_sessionScreens.value(id));
        QFuture<bool> answer;
        if (!unsaved.isEmpty()) {
            Unsaved::Question q;
            q.title = tr_("unsaved_close_title").arg(title);
            q.message = message;
            q.saveLabel = tr_("unsaved_save_close");
            q.discardLabel = tr_("unsaved_discard_close");
            answer = Unsaved::settle(this, unsaved, q);
        } else {
            answer = m_confirm ? m_confirm(title, message) : confirmCloseTabDialog(this, title, message);
        }
        // Every ending of the answer, a cancelled one too, lets the queue move on.
        async::ended(answer).then(this, [this, id, tab = *tab, answer] {
            m_sessionCloseBusy = false;
            if (answerOf(answer) && m_model.sessionTab(id)) {
                doCloseSessionTab(id);
                auto &registry = stores<ActiveSessionProvider>();
                if (tab.kind == SessionTabs::kSsh)
                    registry.removeSshSession(tab.profileId);
                else
                    registry.removeSession(tab.profileId);
            }
            processSessionCloseQueue();
        });
        return;
    }
}

void DesktopHome::doCloseSessionTab(int id) {
    m_model.doCloseSessionTab(id);
    apply();
}

void DesktopHome::reorderSessionTabs(int from, int to) {
    if (m_model.reorderSessionTabs(from, to)) apply();
}

// --- switching ------------------------------------------------------------------------------

void DesktopHome::cycleTab(int step) {
    const QList<SwitchTarget> targets = m_model.switchTargets(m_navItems);
    const auto pos = TabSwitch::cyclePosition(int(targets.size()), m_model.currentSwitchPos(targets), step);
    if (!pos) return;
    applySwitchTarget(targets[*pos]);
}

void DesktopHome::jumpToTab(int n) {
    const QList<SwitchTarget> targets = m_model.switchTargets(m_navItems);
    if (n < 1 || n > targets.size()) return;
    applySwitchTarget(targets[n - 1]);
}

void DesktopHome::openTabSwitcher() {
    if (m_switcherOpen) return;
    const QList<SwitchTarget> targets = m_model.switchTargets(m_navItems);
    if (targets.size() <= 1) return;
    m_switcherOpen = true;
    QPointer<DesktopHome> self(this);
    auto holder = std::make_shared<QPointer<TabSwitcherDialog>>();
    auto *dialog =
        new TabSwitcherDialog(this, targets, m_model.currentSwitchPos(targets), [self, holder](const SwitchTarget &target) {
            if (*holder) (*holder)->close();
            if (self) self->applySwitchTarget(target);
        });
    *holder = dialog;
    connect(dialog, &ModalOverlay::closed, this, [this] { m_switcherOpen = false; });
    dialog->open();
}

void DesktopHome::applySwitchTarget(const SwitchTarget &target) {
    if (target.sessionId) {
        selectSession(*target.sessionId);
        return;
    }
    m_model.showHome(); // clears the session tab; navigate sets the index and counts
    navigate(target.navIndex);
}

bool DesktopHome::isMounted() const {
    // In place in a shown window; pages covering the window do not unmount the layout.
    return !isHidden() && window() && window()->isVisible();
}

void DesktopHome::onPaletteTrigger() {
    if (isMounted()) openCommandPalette();
}

void DesktopHome::openCommandPalette() {
    if (m_paletteOpen) return;
    m_paletteOpen = true;
    QPointer<DesktopHome> self(this);
    auto holder = std::make_shared<QPointer<CommandPaletteDialog>>();
    auto closeIt = [holder] {
        if (*holder) (*holder)->close();
    };
    auto popRoot = [self] {
        if (!self) return;
        if (RouteStack *root = RouteStack::root(self)) root->popToFirst();
    };
    auto &registry = stores<ActiveSessionProvider>();
    auto *dialog = new CommandPaletteDialog(
        this, m_navItems, m_model.selectedIndex(),
        [self, closeIt, popRoot](int index) {
            closeIt();
            popRoot();
            if (self) self->navigate(index);
        },
        [self, closeIt, popRoot](const QString &profileId) {
            closeIt();
            popRoot();
            if (!self) return;
            self->navigate(Nav::kSsh);
            pendingSshProfileId().setValue(profileId);
        },
        [self, closeIt, popRoot](const QString &) {
            closeIt();
            popRoot();
            if (self) self->navigate(Nav::kDbClient);
        },
        m_model.navUsageMap(), [] { return LiveSessions::forPalette(stores<ActiveSessionProvider>()); }, &registry);
    *holder = dialog;
    connect(dialog, &ModalOverlay::closed, this, [this] { m_paletteOpen = false; });
    dialog->open();
}

// --- widgets --------------------------------------------------------------------------------

QWidget *DesktopHome::buildToolScreen(int index) {
    if (index == Nav::kHome) return new HomeContent([this](int i) { navigate(i); });
    if (index == Nav::kSettings) {
        auto *empty = new QWidget;
        empty->setFixedSize(0, 0);
        return empty;
    }
    ToolScreenContext ctx;
    ctx.host = ToolScreenContext::Host::desktopTab;
    ctx.navigate = [this](int i) { navigate(i); };
    ctx.showHome = [this] {
        m_model.selectTab(Nav::kHome);
        apply();
    };
    ctx.showDbClient = [this] {
        m_model.selectTab(Nav::kDbClient);
        apply();
    };
    ctx.openSession = [this](const ConnectionProfile &profile, bool isSsh) {
        if (isSsh)
            openSshSession(profile);
        else
            openDbSession(profile);
    };
    const QString id = Nav::idAt(index);
    if (index == 38 || index == 39) return new LazyScreen([id, ctx] { return ToolScreens::create(id, ctx); });
    return ToolScreens::create(id, ctx);
}

void DesktopHome::syncToolStack() {
    for (int index : m_model.visited()) {
        const int gen = m_model.generation(index);
        RouteStack *shell = m_shells.value(index, nullptr);
        if (shell && m_shellGeneration.value(index) == gen) continue;
        if (shell) {
            m_toolLayer->removeWidget(shell);
            shell->hide();
            shell->deleteLater();
        }
        shell = new RouteStack(buildToolScreen(index), m_toolLayer);
        shell->setObjectName(QStringLiteral("toolShell_%1_%2").arg(index).arg(gen));
        m_toolLayer->addWidget(shell);
        m_shells.insert(index, shell);
        m_shellGeneration.insert(index, gen);
    }
    const int shown = qBound(0, m_model.selectedIndex(), Nav::kCount - 1);
    RouteStack *front = m_shells.value(shown, nullptr);
    m_toolLayer->setCurrentWidget(front ? static_cast<QWidget *>(front) : m_emptyTool);
}

void DesktopHome::syncSessionStack() {
    QSet<int> live;
    for (const SessionTab &t : m_model.sessionTabs()) live.insert(t.id);
    for (auto it = m_sessionScreens.begin(); it != m_sessionScreens.end();) {
        if (live.contains(it.key())) {
            ++it;
            continue;
        }
        QWidget *screen = it.value();
        m_sessionLayer->removeWidget(screen);
        screen->hide();
        screen->deleteLater();
        it = m_sessionScreens.erase(it);
    }
    if (m_model.activeSessionId()) {
        if (QWidget *s = m_sessionScreens.value(*m_model.activeSessionId(), nullptr)) m_sessionLayer->setCurrentWidget(s);
    }
}

void DesktopHome::apply() {
    m_navItems = Nav::resolvedItems();
    m_sidebar->setState(m_model.selectedIndex(), m_navItems, m_sidebarCollapsed);
    DesktopTabBarInput in;
    in.openedTabs = m_model.openedTabs();
    in.currentIndex = m_model.selectedIndex();
    in.navItems = m_navItems;
    in.homeActive = m_model.homeActive();
    in.sessionTabs = m_model.sessionTabs();
    in.activeSessionId = m_model.activeSessionId();
    m_tabBar->setInput(in);
    m_tabBar->setVisible(!in.openedTabs.isEmpty() || !in.sessionTabs.isEmpty());
    syncToolStack();
    syncSessionStack();
    const bool sessionFront = m_model.activeSessionId().has_value() && !m_model.sessionTabs().isEmpty();
    m_content->setCurrentWidget(sessionFront ? m_sessionLayer : m_toolLayer);
}

// --- events ---------------------------------------------------------------------------------

bool DesktopHome::eventFilter(QObject *watched, QEvent *event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    auto *target = qobject_cast<QWidget *>(watched);
    if (!target || target->window() != window() || !isMounted() || m_switcherOpen || key->isAutoRepeat())
        return QWidget::eventFilter(watched, event);
    const CtrlChordOwner *terminal = TerminalKeyRule::focusedOwner();
    const ShellKeys::Decision d = terminal ? ShellKeys::classifyInTerminal(*terminal, *key)
                                           : ShellKeys::classify(key->key(), key->text(), key->modifiers());
    if (!d.handled()) return QWidget::eventFilter(watched, event);
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so no shortcut takes it; the key press that follows comes here.
        event->accept();
        return true;
    }
    switch (d.action) {
    case ShellKeys::Action::cycleForward: cycleTab(+1); break;
    case ShellKeys::Action::cycleBackward: cycleTab(-1); break;
    case ShellKeys::Action::openSwitcher: openTabSwitcher(); break;
    case ShellKeys::Action::jump: jumpToTab(d.jumpTo); break;
    case ShellKeys::Action::none: break;
    }
    return true;
}

void DesktopHome::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) HomeCards::refreshLater(this, m_applyQueued, [this] { apply(); });
}

void DesktopHome::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    if (c.dark) {
        g.setColorAt(0, QColor(0x0D1117));
        g.setColorAt(1, QColor(0x161B22));
    } else {
        g.setColorAt(0, QColor(0xF8FAFC));
        g.setColorAt(1, QColor(0xEEF2F7));
    }
    p.fillRect(rect(), g);
}

QFuture<bool> DesktopHome::confirmCloseTabDialog(QWidget *parent, const QString &title, const QString &message) {
    ConfirmSpec spec;
    spec.icon = QStringLiteral("warning_amber");
    spec.iconColor = QColor(0xF59E0B);
    spec.title = QStringLiteral("Tutup ") + title + QStringLiteral("?");
    spec.text = message;
    spec.cancelText = QStringLiteral("Batal");
    spec.confirmText = QStringLiteral("Tutup");
    spec.destructive = true;
    return askConfirm(parent, spec);
}
