#include "presentation/screens/ssh_terminal/ssh_terminal_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/l10n/key_hint.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/local_terminal/local_monitor.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/ssh_terminal/ssh_pane_upload.h"
#include "presentation/screens/ssh_terminal/ssh_pane_widget.h"
#include "presentation/screens/ssh_terminal/ssh_tab_strip.h"
#include "presentation/screens/ssh_terminal/ssh_terminal_text.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/fade.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"
#include "presentation/widgets/terminal/local_monitor_header.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"

namespace {

// Layouts outlive the screens: written when a screen goes, read when the next one starts.
QHash<QString, SshLayoutState> &savedLayouts() {
    static QHash<QString, SshLayoutState> saved;
    return saved;
}

constexpr int kDivider = 4;

// The bar between two split children: the outline colour at 20 %, the primary at 70 % while
// hovered, changing over 120 ms.
class SshSplitDivider : public QWidget {
public:
    explicit SshSplitDivider(QWidget *parent) : QWidget(parent), m_fade(this, 120) {
        setObjectName(QStringLiteral("sshSplitDivider"));
        setAttribute(Qt::WA_Hover);
    }
    void setHovered(bool on) { m_fade.setOn(on); }
    QColor color() const {
        const auto &c = AppTheme::colors();
        return m_fade.blend(AppTheme::withOpacity(c.outlineVariant, 0.2), AppTheme::withOpacity(c.primary, 0.7));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), color()); }

private:
    Kit::Fade m_fade;
};
constexpr int kMonitorTimeoutMs = 10000;

// Two children with a 4-pixel divider between them; dragging it moves the ratio within 0.1..0.9
// and stores it in the tree node, so the layout keeps it.
class SshResizableSplit : public QWidget {
public:
    SshResizableSplit(SshNodePtr node, QWidget *first, QWidget *second, QWidget *parent)
        : QWidget(parent), m_node(std::move(node)), m_first(first), m_second(second) {
        setObjectName(QStringLiteral("sshSplit"));
        first->setParent(this);
        second->setParent(this);
        m_divider = new SshSplitDivider(this);
        m_divider->setCursor(horizontal() ? Qt::SplitHCursor : Qt::SplitVCursor);
        m_divider->installEventFilter(this);
    }
    bool horizontal() const { return m_node->axis == SshNode::Axis::horizontal; }
    double ratio() const { return m_node->ratio; }
    // Moves the divider by delta pixels along the axis.
    void dragBy(double delta) {
        const double available = (horizontal() ? width() : height()) - kDivider;
        if (available <= 0) return;
        m_node->ratio = std::clamp(m_node->ratio + delta / available, 0.1, 0.9);
        place();
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != m_divider) return false;
        switch (event->type()) {
        case QEvent::HoverEnter: m_divider->setHovered(true); break;
        case QEvent::HoverLeave: m_divider->setHovered(false); break;
        case QEvent::MouseButtonPress: m_last = static_cast<QMouseEvent *>(event)->globalPosition(); return true;
        case QEvent::MouseMove: {
            auto *e = static_cast<QMouseEvent *>(event);
            if (!(e->buttons() & Qt::LeftButton)) break;
            const QPointF now = e->globalPosition();
            dragBy(horizontal() ? now.x() - m_last.x() : now.y() - m_last.y());
            m_last = now;
            return true;
        }
        default: break;
        }
        return false;
    }

private:
    void place() {
        const int full = horizontal() ? width() : height();
        const int available = std::max(0, full - kDivider);
        const int a = int(available * m_node->ratio);
        if (horizontal()) {
            m_first->setGeometry(0, 0, a, height());
            m_divider->setGeometry(a, 0, kDivider, height());
            m_second->setGeometry(a + kDivider, 0, available - a, height());
        } else {
            m_first->setGeometry(0, 0, width(), a);
            m_divider->setGeometry(0, a, width(), kDivider);
            m_second->setGeometry(0, a + kDivider, width(), available - a);
        }
    }

    SshNodePtr m_node;
    QWidget *m_first, *m_second;
    SshSplitDivider *m_divider;
    QPointF m_last;
};

QString hostOf(const ConnectionProfile &p) { return p.sshHost && !p.sshHost->isEmpty() ? *p.sshHost : p.host; }

bool isHostChord(const QKeyEvent &e) {
    const auto mods = e.modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier) return false;
    return (e.key() >= Qt::Key_1 && e.key() <= Qt::Key_9) || e.key() == Qt::Key_F;
}

// The chord that jumps to tab 1..9; the view keeps it from the shell (a host chord).
QKeyCombination tabJumpKey(int digit) { return QKeyCombination(Qt::ControlModifier, Qt::Key(Qt::Key_0 + digit)); }

QList<QKeyCombination> hostChords() {
    QList<QKeyCombination> keys;
    for (int k = Qt::Key_1; k <= Qt::Key_9; ++k) keys << QKeyCombination(Qt::ControlModifier, Qt::Key(k));
    keys << QKeyCombination(Qt::ControlModifier, Qt::Key_F);
    return keys;
}

} // namespace

SSHTerminalScreen::SSHTerminalScreen(const ConnectionProfile &profile, std::function<void()> onBack, std::function<void()> onClose,
                                     ActiveSessionProvider *registry, QWidget *parent)
    : QWidget(parent), m_profile(profile), m_onBack(std::move(onBack)), m_onClose(std::move(onClose)),
      m_registry(registry ? registry : &stores<ActiveSessionProvider>()) {
    setObjectName(QStringLiteral("sshSessionScreen"));
    setProperty("profileId", profile.id);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#sshSessionScreen { background: black; }"));

    m_monitor = new lterm::LocalMonitor(
        [this]() -> QFuture<QString> {
            SshTerminalSession *target = activeTarget();
            auto client = target ? target->client() : nullptr;
            if (!client) return async::failed<QString>(QStringLiteral("no client"));
            SshExecOptions options;
            options.timeoutMs = kMonitorTimeoutMs;
            return client->exec(SshTerminalText::kMonitorCommand, options).then([](const SshExecResult &r) {
                return QString::fromUtf8(r.stdOut + r.stdErr); // invalid bytes become U+FFFD
            });
        },
        this);
    m_monitor->setCanSample([this] {
        SshTerminalSession *target = activeTarget();
        return target && target->client() && target->isConnected();
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_appBar = buildAppBar();
    column->addWidget(m_appBar);
    auto *strip = new SshTabStrip(this);
    m_tabBar = strip;
    m_tabBar->setObjectName(QStringLiteral("sshTabStrip"));
    m_tabBar->setFixedHeight(36);
    m_tabBar->setExpanding(false);
    m_tabBar->setTabsClosable(true);
    m_tabBar->setDrawBase(false);
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_tabBar);
    m_monitorHeader = new LocalMonitorHeader(m_monitor, AppTheme::colors(), this);
    m_monitorHeader->setObjectName(QStringLiteral("sshMonitorHeader"));
    column->addWidget(m_monitorHeader);
    m_broadcastBar = buildBroadcastBar();
    column->addWidget(m_broadcastBar);
    m_findBar = buildFindBar();
    column->addWidget(m_findBar);
    m_paneArea = new QWidget(this);
    m_paneArea->setObjectName(QStringLiteral("sshPaneArea"));
    m_paneLayout = new QVBoxLayout(m_paneArea);
    m_paneLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_paneArea, 1);

    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        if (m_tabBarSyncing || index < 0) return;
        m_currentTab = index;
        scheduleRebuild();
    });
    connect(m_tabBar, &QTabBar::tabCloseRequested, this, [this](int index) {
        const auto tabs = tabSessions();
        if (tabs.size() < 2 || index < 0 || index >= tabs.size()) return;
        const int mainId = tabs[index]->index();
        QTimer::singleShot(0, this, [this, mainId] { closeWholeTab(mainId); }); // out of the tab bar's click
    });
    strip->onDropped = [this](int from, int to) {
        const auto tabs = tabSessions(); // still the registry's order
        if (from < 0 || to < 0 || from >= tabs.size() || to >= tabs.size()) return;
        const int moved = tabs[from]->index(), target = tabs[to]->index();
        // Out of the drag before the strip is rebuilt.
        QTimer::singleShot(0, this, [this, moved, target] { reorderTab(moved, target); });
    };
    connect(m_monitor, &lterm::LocalMonitor::changed, this, [this] { m_monitorHeader->setVisible(m_monitor->isShown()); });

    for (int digit = 1; digit <= 9; ++digit) {
        auto *sc = new QShortcut(QKeySequence(tabJumpKey(digit)), this);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, this, [this, digit] {
            if (digit - 1 < tabSessions().size()) selectTab(digit - 1);
        });
    }
    for (auto keys : {QKeySequence(Qt::ControlModifier | Qt::Key_F), QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_F)}) {
        auto *sc = new QShortcut(keys, this);
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        connect(sc, &QShortcut::activated, this, &SSHTerminalScreen::toggleFind);
    }

    connect(m_registry, &Store::changed, this, &SSHTerminalScreen::scheduleRebuild);
    start();
    rebuild();
}

SSHTerminalScreen::~SSHTerminalScreen() {
    m_leaving = true;
    // Writes the layout back for the next screen of the profile, unless its sessions are gone.
    if (m_registry && m_registry->hasSshSession(m_profile.id)) savedLayouts()[m_profile.id] = m_state;
}

void SSHTerminalScreen::start() {
    const QString id = m_profile.id;
    if (m_registry->hasSshSession(id)) {
        const auto list = sessions();
        const bool allFailed = std::all_of(list.begin(), list.end(), [](const auto &s) {
            return !s->isConnecting() && !s->isConnected() && !s->error().isEmpty();
        });
        if (allFailed) {
            m_registry->removeSshSession(id);
            savedLayouts().remove(id);
            m_registry->addRecentSsh(m_profile);
            addTab();
            return;
        }
        m_currentTab = int(tabSessions().size()) - 1;
    } else {
        m_registry->addRecentSsh(m_profile);
        addTab();
    }
    if (savedLayouts().contains(id)) {
        m_state = savedLayouts().value(id);
        m_currentTab = std::max(0, int(tabSessions().size()) - 1);
    }
}

// --- sessions --------------------------------------------------------------------------------

QList<std::shared_ptr<SshTerminalSession>> SSHTerminalScreen::sessions() const {
    if (!m_registry) return {};
    return m_registry->getSshTabs(m_profile.id).value_or(QList<std::shared_ptr<SshTerminalSession>>{});
}

QList<std::shared_ptr<SshTerminalSession>> SSHTerminalScreen::tabSessions() const {
    QList<std::shared_ptr<SshTerminalSession>> out;
    for (const auto &s : sessions())
        if (!m_state.splitOnly.contains(s->index())) out << s;
    return out;
}

std::shared_ptr<SshTerminalSession> SSHTerminalScreen::sessionOf(int id) const {
    for (const auto &s : sessions())
        if (s->index() == id) return s;
    return nullptr;
}

SshTerminalSession *SSHTerminalScreen::activeTarget() const {
    const auto all = sessions();
    if (all.isEmpty()) return nullptr;
    const auto tabs = tabSessions();
    if (tabs.isEmpty()) return all.first().get();
    const auto &current = tabs[std::clamp(m_currentTab, 0, int(tabs.size()) - 1)];
    const SshNodePtr tree = SshTree::treeOf(m_state.layouts, current->index());
    const QList<int> ids = tree ? SshTree::collectLeafIds(tree) : QList<int>{current->index()};
    if (m_activePaneId && ids.contains(*m_activePaneId))
        if (auto s = sessionOf(*m_activePaneId)) return s.get();
    return current.get();
}

void SSHTerminalScreen::selectTab(int position) {
    const int count = int(tabSessions().size());
    if (position < 0 || position >= count) return;
    m_currentTab = position;
    rebuild();
}

// --- actions ---------------------------------------------------------------------------------

void SSHTerminalScreen::addTab() {
    QPointer<SSHTerminalScreen> self(this);
    m_registry->createSshTab(m_profile, [self] {
                   if (self) self->scheduleRebuild();
               })
        .then(this, [self](std::shared_ptr<SshTerminalSession>) {
            if (!self || self->m_leaving) return;
            self->m_currentTab = std::max(0, int(self->tabSessions().size()) - 1);
            self->rebuild();
        });
}

void SSHTerminalScreen::splitPane(int paneId, SshDir dir) {
    auto prepared = m_state.prepareSplit(paneId);
    if (!prepared) return;
    QSet<int> before;
    for (const auto &s : sessions()) before.insert(s->index());
    QPointer<SSHTerminalScreen> self(this);
    const auto [mainId, tree] = *prepared;
    m_registry->createSshTab(m_profile, [self] {
                   if (self) self->scheduleRebuild();
               })
        .then(this, [self, before, mainId, tree, paneId, dir](std::shared_ptr<SshTerminalSession>) {
            if (!self || self->m_leaving) return;
            std::optional<int> newId;
            for (const auto &s : self->sessions())
                if (!before.contains(s->index())) {
                    newId = s->index();
                    break;
                }
            if (!newId) return;
            self->m_state.placeSplit(mainId, tree, paneId, *newId, dir);
            self->rebuild();
        });
}

void SSHTerminalScreen::dropPane(int draggedId, int targetId, SshDir dir) {
    if (m_state.movePane(draggedId, targetId, dir)) {
        m_draggingId.reset();
        scheduleRebuild(); // the drop event is still being delivered inside the old tree
    }
}

void SSHTerminalScreen::closePane(int id) {
    m_state.closePane(id);
    m_registry->closeSshTab(m_profile.id, id);
    afterClose();
}

void SSHTerminalScreen::closeWholeTab(int mainId) {
    if (tabSessions().size() < 2) return;
    for (int id : m_state.closeTab(mainId)) m_registry->closeSshTab(m_profile.id, id);
    afterClose();
}

void SSHTerminalScreen::afterClose() {
    if (sessions().isEmpty()) {
        m_registry->removeSshSession(m_profile.id);
        savedLayouts().remove(m_profile.id);
        exitScreen();
        return;
    }
    const int count = std::max(1, int(tabSessions().size()));
    m_currentTab = std::clamp(m_currentTab, 0, count - 1);
    rebuild();
}

void SSHTerminalScreen::reorderTab(int movedId, int targetId) {
    const auto before = tabSessions();
    std::shared_ptr<SshTerminalSession> shown;
    if (m_currentTab >= 0 && m_currentTab < before.size()) shown = before[m_currentTab];
    m_registry->reorderSshTab(m_profile.id, movedId, targetId);
    if (shown) {
        const int at = int(tabSessions().indexOf(shown));
        if (at >= 0) m_currentTab = at;
    }
    rebuild();
}

void SSHTerminalScreen::confirmDisconnect() {
    table_tools::ConfirmSpec spec;
    spec.objectName = QStringLiteral("sshDisconnectDialog");
    spec.iconName = QStringLiteral("power_settings_new");
    spec.iconColor = AppTheme::colors().error;
    spec.title = tr_("sshterm_disconnect_title");
    spec.text = tr_("sshterm_disconnect_msg_prefix") + QLatin1Char('"') + hostOf(m_profile) + QLatin1Char('"') +
                tr_("sshterm_disconnect_msg_suffix");
    spec.cancelText = tr_("sshterm_cancel");
    spec.confirmText = QStringLiteral("Disconnect");
    spec.danger = true;
    QPointer<SSHTerminalScreen> self(this);
    table_tools::confirm(this, spec).then(this, [self](bool yes) {
        if (yes && self) self->disconnectAll();
    });
}

void SSHTerminalScreen::disconnectAll() {
    m_registry->removeSshSession(m_profile.id);
    savedLayouts().remove(m_profile.id);
    m_state = {};
    exitScreen();
}

void SSHTerminalScreen::exitScreen() {
    if (m_leaving) return;
    m_leaving = true;
    m_monitor->setCanSample([] { return false; });
    if (m_onClose)
        m_onClose();
    else
        Q_EMIT backRequested();
}

// --- drawing ---------------------------------------------------------------------------------

void SSHTerminalScreen::scheduleRebuild() {
    if (m_rebuildQueued) return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        rebuild();
    });
}

SshPaneWidget *SSHTerminalScreen::paneFor(const std::shared_ptr<SshTerminalSession> &session, int slot, bool canClose) {
    const int id = session->index();
    QPointer<SshPaneWidget> pane = m_panes.value(id);
    if (pane && pane->session() == session.get() && m_paneKeys.value(id) == std::make_pair(slot, canClose)) {
        pane->setDragState(m_draggingId.has_value(), m_draggingId == id);
        pane->refresh();
        return pane;
    }
    if (pane) pane->deleteLater();
    QPointer<SSHTerminalScreen> self(this);
    SshPaneOptions o;
    o.slot = slot;
    o.dragActive = m_draggingId.has_value();
    o.isDragSource = m_draggingId == id;
    o.canClose = canClose;
    o.onDragStart = [self, id] {
        if (!self) return;
        self->m_draggingId = id;
        self->scheduleRebuild();
    };
    o.onDragEnd = [self] {
        if (!self) return;
        self->m_draggingId.reset();
        self->scheduleRebuild();
    };
    o.onClose = [self, id] {
        if (self) QTimer::singleShot(0, self, [self, id] { if (self) self->closePane(id); });
    };
    o.onDropAt = [self, id](SshDir dir) {
        if (!self || !self->m_draggingId) return;
        const int dragged = *self->m_draggingId;
        if (const auto main = self->m_state.mainOf(id); main && !SshTree::treeOf(self->m_state.layouts, *main))
            self->m_state.ensureTree(*main);
        self->dropPane(dragged, id, dir);
    };
    o.onSplit = [self, id](SshDir dir) {
        if (self) self->splitPane(id, dir);
    };
    o.onActivate = [self, id] {
        if (self) self->m_activePaneId = id;
    };
    auto *made = new SshPaneWidget(session.get(), o);
    made->setHostKeys(hostChords());
    new SshPaneUpload(made, session.get());
    m_panes.insert(id, made);
    m_paneKeys.insert(id, {slot, canClose});
    return made;
}

QWidget *SSHTerminalScreen::renderNode(const SshNodePtr &node, QWidget *parent) {
    if (node->isLeaf()) {
        const auto all = sessions();
        for (int i = 0; i < all.size(); ++i)
            if (all[i]->index() == node->id) {
                SshPaneWidget *pane = paneFor(all[i], std::clamp(i, 0, 7), all.size() > 1);
                pane->setParent(parent);
                return pane;
            }
        return new QWidget(parent); // a session closed elsewhere: empty space
    }
    auto *holder = new QWidget(parent);
    QWidget *a = renderNode(node->first, holder);
    QWidget *b = renderNode(node->second, holder);
    auto *split = new SshResizableSplit(node, a, b, parent);
    holder->deleteLater();
    return split;
}

void SSHTerminalScreen::rebuild() {
    if (m_leaving) return;
    const auto all = sessions();
    const auto tabs = tabSessions();
    m_currentTab = tabs.isEmpty() ? 0 : std::clamp(m_currentTab, 0, int(tabs.size()) - 1);

    // Take the panes out of the old tree before it goes.
    for (const auto &pane : std::as_const(m_panes))
        if (pane) {
            pane->hide();
            pane->setParent(this);
        }
    if (m_paneRoot) {
        m_paneLayout->removeWidget(m_paneRoot);
        const bool isPane = std::any_of(m_panes.begin(), m_panes.end(), [this](const auto &p) { return p == m_paneRoot; });
        if (!isPane) delete m_paneRoot; // splits and empty space; the panes were taken out above
        m_paneRoot = nullptr;
    }
    // Panes of sessions that went.
    for (auto it = m_panes.begin(); it != m_panes.end();) {
        const bool alive = it.value() && std::any_of(all.begin(), all.end(), [&](const auto &s) { return s.get() == it.value()->session(); });
        if (!alive) {
            if (it.value()) it.value()->deleteLater();
            m_paneKeys.remove(it.key());
            it = m_panes.erase(it);
        } else
            ++it;
    }

    if (!tabs.isEmpty()) {
        const int mainId = tabs[m_currentTab]->index();
        const SshNodePtr tree = SshTree::treeOf(m_state.layouts, mainId);
        const SshNodePtr shown = tree && SshTree::containsId(tree, mainId) ? tree : SshNode::leaf(mainId);
        m_paneRoot = renderNode(shown, m_paneArea);
        m_paneLayout->addWidget(m_paneRoot);
        for (const int id : SshTree::collectLeafIds(shown))
            if (auto pane = m_panes.value(id)) pane->show();
        m_paneRoot->show();
    }
    rebuildTabStrip();
    refreshBars();
    Q_EMIT layoutChanged();
}

void SSHTerminalScreen::rebuildTabStrip() {
    const auto tabs = tabSessions();
    m_tabBarSyncing = true;
    while (m_tabBar->count() > tabs.size()) m_tabBar->removeTab(m_tabBar->count() - 1);
    while (m_tabBar->count() < tabs.size()) m_tabBar->addTab(QString());
    const auto &c = AppTheme::colors();
    for (int i = 0; i < tabs.size(); ++i) {
        const bool split = [&] {
            const SshNodePtr t = SshTree::treeOf(m_state.layouts, tabs[i]->index());
            return t && !t->isLeaf();
        }();
        QString text = tabs[i]->label();
        if (i < 9) text += QStringLiteral("   ") + KeyHint::of(tabJumpKey(i + 1));
        m_tabBar->setTabText(i, text);
        QPixmap dot(12, 12);
        dot.fill(Qt::transparent);
        {
            QPainter p(&dot);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(split ? AccentColors::kGreen : AppTheme::withOpacity(c.onSurfaceVariant, 0.5));
            p.drawEllipse(QRectF(3, 3, 6, 6));
        }
        m_tabBar->setTabIcon(i, QIcon(dot));
        m_tabBar->setTabData(i, tabs[i]->index());
    }
    if (!tabs.isEmpty()) m_tabBar->setCurrentIndex(m_currentTab);
    m_tabBar->setVisible(tabs.size() >= 2);
    m_tabBarSyncing = false;
}

void SSHTerminalScreen::refreshBars() {
    const auto all = sessions();
    const bool anyConnected = std::any_of(all.begin(), all.end(), [](const auto &s) { return s->isConnected(); });
    const bool anyRecording = std::any_of(all.begin(), all.end(), [](const auto &s) { return s->isRecording(); });
    const auto &c = AppTheme::colors();
    const QColor dot = anyConnected ? AccentColors::kGreen : c.outline;
    m_statusDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppTheme::css(dot)));
    m_recordBadge->setVisible(anyRecording);
    Kit::setButtonIcon(m_findButton, QStringLiteral("search"), m_findOpen ? c.primary : c.onSurface, 18);
    m_findBar->setVisible(m_findOpen);
    m_broadcastBar->setVisible(m_broadcastOpen);
    m_monitorHeader->setVisible(m_monitor->isShown());
    int connected = 0;
    for (const auto &t : broadcastTargets())
        if (t->isConnected()) ++connected;
    m_broadcastLabel->setText(tr_("sshterm_broadcast_on") + QStringLiteral(" (") + QString::number(connected) + QStringLiteral(")"));
    const QColor amber = AccentColors::kAmber;
    m_scopeChip->setText(tr_(m_broadcastAll ? "sshterm_broadcast_scope_all" : "sshterm_broadcast_scope_this"));
    m_scopeChip->setIcon(MaterialIcons::icon(m_broadcastAll ? QStringLiteral("dns") : QStringLiteral("storage"),
                                             m_broadcastAll ? QColor(Qt::black) : amber, 14));
    m_scopeChip->setStyleSheet(m_broadcastAll ? QStringLiteral("QPushButton { background: %1; color: black; border-radius: 10px; padding: 2px 10px; }")
                                                    .arg(AppTheme::css(amber))
                                              : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; border-radius: 10px; padding: 2px 10px; }")
                                                    .arg(AppTheme::css(amber)));
    m_findCounter->setText(matchCounter());
    m_prev->setEnabled(!m_matches.isEmpty());
    m_next->setEnabled(!m_matches.isEmpty());
}

void SSHTerminalScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        if (!focusWidget()) setFocus(Qt::OtherFocusReason);
    }
}

bool SSHTerminalScreen::keepsKey(const QKeyEvent &event) const { return isHostChord(event); }

QWidget *SSHTerminalScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("sshAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#sshAppBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.surface), AppTheme::css(c.outlineVariant)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(2);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, tr_("sshterm_back_tooltip"), 20);
    back->setObjectName(QStringLiteral("sshBack"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
        else
            Q_EMIT backRequested();
    });
    row->addWidget(back);
    auto *title = new QVBoxLayout;
    title->setSpacing(1);
    title->addWidget(Kit::caption(QStringLiteral("SSH TERMINAL"), c.primary, Kit::pt(8), QFont::Bold, 1.5));
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    m_statusDot = new QLabel(bar);
    m_statusDot->setObjectName(QStringLiteral("sshStatusDot"));
    m_statusDot->setFixedSize(5, 5);
    line->addWidget(m_statusDot);
    line->addWidget(Kit::label(hostOf(m_profile), c.onSurface, Kit::pt(11), QFont::DemiBold, bar));
    auto *hint = Kit::label(tr_("sshterm_header_hint").arg(KeyHint::range(tabJumpKey(1), tabJumpKey(9))),
                            AppTheme::withOpacity(c.onSurfaceVariant, 0.7), Kit::pt(8), QFont::Normal, bar);
    hint->setObjectName(QStringLiteral("sshHeaderHint"));
    line->addWidget(hint);
    line->addStretch(1);
    title->addLayout(line);
    row->addLayout(title, 1);

    m_recordBadge = Kit::label(QStringLiteral("● ") + tr_("sshterm_record_on"), AccentColors::kRed, Kit::pt(9), QFont::Bold, bar);
    m_recordBadge->setObjectName(QStringLiteral("sshRecordBadge"));
    row->addWidget(m_recordBadge);
    auto *snippets = Kit::iconButton(QStringLiteral("code"), c.onSurface, tr_("sshterm_snippets_title"), 18);
    snippets->setObjectName(QStringLiteral("sshSnippets"));
    connect(snippets, &QPushButton::clicked, this, [this] { (void)openSnippets(); });
    row->addWidget(snippets);
    auto *ai = new QToolButton(bar);
    ai->setObjectName(QStringLiteral("sshAiMenu"));
    ai->setToolTip(tr_("sshterm_ai_cmd_title"));
    ai->setIcon(MaterialIcons::icon(QStringLiteral("auto_awesome"), c.onSurface, 18));
    ai->setAutoRaise(true);
    ai->setPopupMode(QToolButton::InstantPopup);
    auto *aiMenu = new QMenu(ai);
    aiMenu->addAction(tr_("sshterm_ai_cmd_title"))->setData(QStringLiteral("aiCmd"));
    aiMenu->addAction(tr_("sshterm_ai_explain_title"))->setData(QStringLiteral("aiExplain"));
    connect(aiMenu, &QMenu::triggered, this, [this](QAction *a) {
        const QString v = a->data().toString();
        if (v == QLatin1String("aiCmd"))
            (void)openAiCommand();
        else if (v == QLatin1String("aiExplain"))
            (void)explainOutput();
    });
    ai->setMenu(aiMenu);
    row->addWidget(ai);
    m_findButton = Kit::iconButton(QStringLiteral("search"), c.onSurface, tr_("sshterm_search_hint"), 18);
    m_findButton->setObjectName(QStringLiteral("sshFind"));
    connect(m_findButton, &QPushButton::clicked, this, &SSHTerminalScreen::toggleFind);
    row->addWidget(m_findButton);

    auto *more = new QToolButton(bar);
    more->setObjectName(QStringLiteral("sshMore"));
    more->setIcon(MaterialIcons::icon(QStringLiteral("more_vert"), c.onSurface, 18));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(more);
    menu->setObjectName(QStringLiteral("sshMoreMenu"));
    menu->addAction(MaterialIcons::icon(QStringLiteral("folder"), c.onSurface, 16), QStringLiteral("SFTP File Manager"))
        ->setData(QStringLiteral("sftp"));
    auto *broadcast = menu->addAction(tr_("sshterm_broadcast"));
    broadcast->setData(QStringLiteral("broadcast"));
    broadcast->setCheckable(true);
    menu->addAction(MaterialIcons::icon(QStringLiteral("swap_horiz"), c.onSurface, 16), tr_("sshterm_pf_title"))
        ->setData(QStringLiteral("portfwd"));
    auto *monitor = menu->addAction(MaterialIcons::icon(QStringLiteral("monitor_heart"), c.onSurface, 16), tr_("sshterm_monitor"));
    monitor->setData(QStringLiteral("monitor"));
    monitor->setCheckable(true);
    auto *record = menu->addAction(QString());
    record->setData(QStringLiteral("record"));
    menu->addAction(MaterialIcons::icon(QStringLiteral("save"), c.onSurface, 16), tr_("sshterm_record_save"))
        ->setData(QStringLiteral("savelog"));
    connect(menu, &QMenu::aboutToShow, this, [this, broadcast, monitor, record] {
        const auto &cs = AppTheme::colors();
        broadcast->setChecked(m_broadcastOpen);
        broadcast->setIcon(MaterialIcons::icon(QStringLiteral("campaign"), m_broadcastOpen ? cs.primary : cs.onSurface, 16));
        monitor->setChecked(m_monitor->isShown());
        SshTerminalSession *t = activeTarget();
        const bool recording = t && t->isRecording();
        record->setText(tr_(recording ? "sshterm_record_stop" : "sshterm_record"));
        record->setIcon(MaterialIcons::icon(recording ? QStringLiteral("stop") : QStringLiteral("fiber_manual_record"),
                                            recording ? AccentColors::kRed : cs.onSurface, 16));
    });
    connect(menu, &QMenu::triggered, this, [this](QAction *a) {
        const QString v = a->data().toString();
        if (v == QLatin1String("broadcast"))
            toggleBroadcast();
        else if (v == QLatin1String("monitor"))
            toggleMonitor();
        else if (v == QLatin1String("sftp"))
            openSftpBrowser();
        else if (v == QLatin1String("portfwd"))
            openPortForwardManager();
        else if (v == QLatin1String("record"))
            toggleRecordActive();
        else if (v == QLatin1String("savelog"))
            (void)saveActiveLog();
    });
    more->setMenu(menu);
    row->addWidget(more);
    auto *newTab = Kit::iconButton(QStringLiteral("add"), c.onSurface, tr_("sshterm_new_tab_tooltip"), 20);
    newTab->setObjectName(QStringLiteral("sshNewTab"));
    connect(newTab, &QPushButton::clicked, this, &SSHTerminalScreen::addTab);
    row->addWidget(newTab);
    auto *popout = Kit::iconButton(QStringLiteral("open_in_new"), c.onSurface, tr_("sshterm_popout_tooltip"), 18);
    popout->setObjectName(QStringLiteral("sshPopout"));
    connect(popout, &QPushButton::clicked, this, [this] { (void)popOut(); });
    row->addWidget(popout);
    auto *power = Kit::iconButton(QStringLiteral("power_settings_new"), c.error, tr_("sshterm_disconnect_all_tooltip"), 18);
    power->setObjectName(QStringLiteral("sshDisconnectAll"));
    connect(power, &QPushButton::clicked, this, &SSHTerminalScreen::confirmDisconnect);
    row->addWidget(power);
    return bar;
}

// --- find ------------------------------------------------------------------------------------

QWidget *SSHTerminalScreen::buildFindBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("sshFindBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#sshFindBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 6, 4);
    row->addWidget(Kit::iconLabel(QStringLiteral("search"), c.onSurfaceVariant, 16, bar));
    m_findField = new QLineEdit(bar);
    m_findField->setObjectName(QStringLiteral("sshFindField"));
    m_findField->setFont(AppTheme::monospaceFont(11));
    m_findField->setPlaceholderText(tr_("sshterm_search_hint"));
    connect(m_findField, &QLineEdit::returnPressed, this, [this] { runSearch(m_findField->text()); });
    row->addWidget(m_findField, 1);
    m_findCounter = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(10), QFont::Normal, bar);
    m_findCounter->setObjectName(QStringLiteral("sshFindCounter"));
    row->addWidget(m_findCounter);
    m_prev = Kit::iconButton(QStringLiteral("keyboard_arrow_up"), c.onSurface, QStringLiteral("Prev"), 18);
    m_prev->setObjectName(QStringLiteral("sshFindPrev"));
    connect(m_prev, &QPushButton::clicked, this, [this] { gotoMatch(-1); });
    row->addWidget(m_prev);
    m_next = Kit::iconButton(QStringLiteral("keyboard_arrow_down"), c.onSurface, QStringLiteral("Next"), 18);
    m_next->setObjectName(QStringLiteral("sshFindNext"));
    connect(m_next, &QPushButton::clicked, this, [this] { gotoMatch(+1); });
    row->addWidget(m_next);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("sshterm_close"), 16);
    close->setObjectName(QStringLiteral("sshFindClose"));
    connect(close, &QPushButton::clicked, this, &SSHTerminalScreen::toggleFind);
    row->addWidget(close);
    bar->hide();
    return bar;
}

void SSHTerminalScreen::toggleFind() {
    m_findOpen = !m_findOpen;
    if (!m_findOpen) {
        if (SshTerminalSession *t = activeTarget()) t->terminalController()->clear();
        m_matches.clear();
        m_matchIndex = -1;
    }
    refreshBars();
    if (m_findOpen) {
        QPointer<QLineEdit> field = m_findField;
        QTimer::singleShot(0, this, [field] {
            if (field) field->setFocus(Qt::OtherFocusReason);
        });
    }
}

QString SSHTerminalScreen::matchCounter() const {
    if (m_matches.isEmpty()) return tr_("sshterm_search_no_match");
    return QString::number(m_matchIndex + 1) + QLatin1Char('/') + QString::number(m_matches.size());
}

void SSHTerminalScreen::runSearch(const QString &query) {
    if (m_findField->text() != query) m_findField->setText(query);
    m_matches.clear();
    m_matchIndex = -1;
    SshTerminalSession *target = activeTarget();
    if (target) m_matches = TerminalCopyUtil::findLines(*target->terminal(), query);
    if (!m_matches.isEmpty()) {
        m_matchIndex = int(m_matches.size()) - 1;
        applyMatch(target);
    }
    refreshBars();
}

void SSHTerminalScreen::gotoMatch(int delta) {
    SshTerminalSession *target = activeTarget();
    if (m_matches.isEmpty() || !target) return;
    const int n = int(m_matches.size());
    m_matchIndex = ((m_matchIndex + delta) % n + n) % n;
    applyMatch(target);
    refreshBars();
}

void SSHTerminalScreen::applyMatch(SshTerminalSession *session) {
    if (!session || m_matchIndex < 0 || m_matchIndex >= m_matches.size()) return;
    const int line = m_matches[m_matchIndex];
    TerminalEmulator *term = session->terminal();
    SshPaneWidget *pane = m_panes.value(session->index());
    if (!pane) return session->terminalController()->setSelection(TerminalRange{{0, line}, {term->columns(), line}});
    pane->showFoundLine(line, SshTerminalText::revealTop(line, term->lineCount(), term->rows()));
}

// --- broadcast -------------------------------------------------------------------------------

QWidget *SSHTerminalScreen::buildBroadcastBar() {
    const auto &c = AppTheme::colors();
    const QColor amber = AccentColors::kAmber;
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("sshBroadcastBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#sshBroadcastBar { background: %1; }").arg(AppTheme::css(AppTheme::withOpacity(amber, 0.16))));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 6, 4);
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(QStringLiteral("campaign"), amber, 18, bar));
    m_broadcastLabel = Kit::label(QString(), amber, Kit::pt(10), QFont::Bold, bar);
    m_broadcastLabel->setObjectName(QStringLiteral("sshBroadcastLabel"));
    row->addWidget(m_broadcastLabel);
    m_scopeChip = new QPushButton(bar);
    m_scopeChip->setObjectName(QStringLiteral("sshBroadcastScope"));
    m_scopeChip->setCursor(Qt::PointingHandCursor);
    m_scopeChip->setFocusPolicy(Qt::NoFocus);
    connect(m_scopeChip, &QPushButton::clicked, this, [this] { setBroadcastAll(!m_broadcastAll); });
    row->addWidget(m_scopeChip);
    m_broadcastField = new QLineEdit(bar);
    m_broadcastField->setObjectName(QStringLiteral("sshBroadcastField"));
    m_broadcastField->setFont(AppTheme::monospaceFont(11));
    m_broadcastField->setPlaceholderText(tr_("sshterm_broadcast_hint"));
    connect(m_broadcastField, &QLineEdit::returnPressed, this, [this] { sendBroadcast(m_broadcastField->text()); });
    row->addWidget(m_broadcastField, 1);
    auto *send = Kit::iconButton(QStringLiteral("send"), amber, QString(), 18);
    send->setObjectName(QStringLiteral("sshBroadcastSend"));
    connect(send, &QPushButton::clicked, this, [this] { sendBroadcast(m_broadcastField->text()); });
    row->addWidget(send);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("sshterm_close"), 16);
    close->setObjectName(QStringLiteral("sshBroadcastClose"));
    connect(close, &QPushButton::clicked, this, [this] {
        m_broadcastOpen = false;
        refreshBars();
    });
    row->addWidget(close);
    bar->hide();
    return bar;
}

void SSHTerminalScreen::toggleBroadcast() {
    m_broadcastOpen = !m_broadcastOpen;
    refreshBars();
}

void SSHTerminalScreen::setBroadcastAll(bool all) {
    m_broadcastAll = all;
    refreshBars();
}

QList<std::shared_ptr<SshTerminalSession>> SSHTerminalScreen::broadcastTargets() const {
    if (m_broadcastAll) return m_registry ? m_registry->allSshSessions() : QList<std::shared_ptr<SshTerminalSession>>{};
    return sessions();
}

int SSHTerminalScreen::sendBroadcast(const QString &text) {
    if (text.trimmed().isEmpty()) return 0;
    int count = 0;
    for (const auto &t : broadcastTargets())
        if (t->sendLine(text)) ++count;
    m_broadcastField->clear();
    toast(tr_("sshterm_broadcast_sent_prefix") + QString::number(count) + tr_("sshterm_broadcast_sent_suffix"));
    return count;
}

void SSHTerminalScreen::toast(const QString &text) {
    if (!m_leaving) FloatingMessage::show(this, text, 2000);
}

// --- monitor ---------------------------------------------------------------------------------

void SSHTerminalScreen::toggleMonitor() {
    m_monitor->toggle();
    refreshBars();
}

bool SSHTerminalScreen::isMonitorOpen() const { return m_monitor->isShown(); }

QStringList SSHTerminalScreen::monitorValues() const { return m_monitorHeader->shownValues(); }

void SSHTerminalScreen::setMonitorPeriodMs(int ms) { m_monitor->setPeriodMs(ms); }
