#pragma once
// The SSH terminal of one saved profile: its live shells (held by the session registry) as
// tabs, each tab a tree of split panes, with the find bar, the broadcast bar and the host
// monitor above the panes. The screen owns only the presentation; leaving it keeps the shells
// running and its layouts are kept per profile for the next time it opens.
//
// Start: the registry's sessions of the profile are shown (the last tab selected), unless every
// one of them failed: then they are all discarded and one new tab opens, ignoring the saved
// layout. Without sessions one new tab opens. A split places its new pane once the new
// session's attempt has ended; panes move by their header only within their tab. Closing a
// tab's main pane hands the tab to its first remaining pane, which takes its own place in the
// registry order. When the profile has no session left (closing, disconnect all) the saved
// layout goes and the screen leaves through onClose.
//
// Keys: Ctrl+1..9 select a tab, Ctrl+F and Ctrl+Shift+F open or close the find bar. They are
// kept from the shells and from the home shell's tab jump, which is Ctrl+Shift+digit here.
//
// The find bar searches the active target (the pane last clicked in the shown tab, else the
// tab's main session) from the oldest scroll-back line, newest match first. Broadcast sends a
// line plus "\n" to every connected shell of the profile or of the application. The monitor
// runs one measuring command every 3 s over the active target's connection, beside its shell.
//
// Session tools (ssh_terminal_screen_tools.cpp): recording and saving the log of the active
// target, its port forwards, AI help (explain the output, a command from a request), the
// snippets; the SFTP browser over the first session's client and the pop-out window. Nothing is
// sent to a shell without the user's Run or pick; explaining sends terminal text to the AI
// service only when the user asks.
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "domain/models/ai_provider_config.h"
#include "domain/models/connection_profile.h"
#include "presentation/screens/ssh_terminal/ssh_layout_tree.h"
#include "presentation/widgets/terminal/terminal_key_rule.h"

class ActiveSessionProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QVBoxLayout;
class SshPaneWidget;
class SshTerminalSession;
class LocalMonitorHeader;
class PortForwardSheet;
namespace lterm {
class LocalMonitor;
}

class SSHTerminalScreen : public QWidget, public CtrlChordOwner {
    Q_OBJECT
public:
    SSHTerminalScreen(const ConnectionProfile &profile, std::function<void()> onBack = {}, std::function<void()> onClose = {},
                      ActiveSessionProvider *registry = nullptr, QWidget *parent = nullptr);
    ~SSHTerminalScreen() override;

    bool keepsKey(const QKeyEvent &event) const override;

    // The profile's whole session list, and the tabs (without split-only panes).
    QList<std::shared_ptr<SshTerminalSession>> sessions() const;
    QList<std::shared_ptr<SshTerminalSession>> tabSessions() const;
    int currentTab() const { return m_currentTab; }
    void selectTab(int position);
    const SshLayoutState &layout() const { return m_state; }
    SshPaneWidget *paneOf(int id) const { return m_panes.value(id); }
    SshTerminalSession *activeTarget() const;

    // User actions, as the buttons and pane headers call them.
    void addTab();
    void splitPane(int paneId, SshDir dir);
    void dropPane(int draggedId, int targetId, SshDir dir);
    void closePane(int id);
    void closeWholeTab(int mainId);
    void reorderTab(int movedId, int targetId);
    void confirmDisconnect(); // asks first
    void disconnectAll();     // what a yes does

    // Find.
    bool isFindOpen() const { return m_findOpen; }
    void toggleFind();
    void runSearch(const QString &query);
    void gotoMatch(int delta);
    const QList<int> &matches() const { return m_matches; }
    int matchIndex() const { return m_matchIndex; }
    QString matchCounter() const;

    // Broadcast.
    bool isBroadcastOpen() const { return m_broadcastOpen; }
    void toggleBroadcast();
    void setBroadcastAll(bool all);
    QList<std::shared_ptr<SshTerminalSession>> broadcastTargets() const;
    int sendBroadcast(const QString &text); // the count toasted

    // Monitor.
    void toggleMonitor();
    bool isMonitorOpen() const;
    lterm::LocalMonitor *monitor() const { return m_monitor; }
    QStringList monitorValues() const;
    void setMonitorPeriodMs(int ms);

    // Session tools of the app bar, on the active target unless said otherwise. Each finishes
    // when its dialogs or sheets have answered and its work is done.
    void toggleRecordActive();
    QFuture<void> saveActiveLog();
    // The port-forward manager sheet (null when the target is not connected).
    PortForwardSheet *openPortForwardManager();
    // SftpBrowserScreen as a page, over the first session's client.
    void openSftpBrowser();
    QFuture<void> popOut();
    QFuture<void> explainOutput();
    QFuture<void> openAiCommand();
    QFuture<void> openSnippets();
    // UTF-8 text and "\n" to a connected session's shell; nothing otherwise.
    static void sendToSession(SshTerminalSession &session, const QString &text);

    // The exact prompts sent to the AI service.
    static const QString kExplainPrompt;
    static const QString kExplainSystemPrompt;
    static const QString kCommandSystemPrompt;
    static constexpr int kExplainLimit = 6000;

Q_SIGNALS:
    void backRequested(); // no callback given: the route pops
    void layoutChanged(); // after each rebuild of the pane area

protected:
    void showEvent(QShowEvent *event) override;

private:
    void start();
    void scheduleRebuild();
    void rebuild();
    void rebuildTabStrip();
    QWidget *buildAppBar();
    QWidget *buildFindBar();
    QWidget *buildBroadcastBar();
    QWidget *renderNode(const SshNodePtr &node, QWidget *parent);
    SshPaneWidget *paneFor(const std::shared_ptr<SshTerminalSession> &session, int slot, bool canClose);
    std::shared_ptr<SshTerminalSession> sessionOf(int id) const;
    void afterClose();
    void exitScreen();
    void applyMatch(SshTerminalSession *session);
    void toast(const QString &text);
    // The toast as a function that outlives the screen safely.
    std::function<void(const QString &)> toaster();
    void refreshBars();
    // The active AI configuration when it has a key; toasts and gives none otherwise.
    std::optional<AiProviderConfig> aiOrToast();

    ConnectionProfile m_profile;
    std::function<void()> m_onBack, m_onClose;
    QPointer<ActiveSessionProvider> m_registry;
    SshLayoutState m_state;
    int m_currentTab = 0;
    std::optional<int> m_draggingId;
    std::optional<int> m_activePaneId;
    bool m_rebuildQueued = false;
    bool m_leaving = false;
    bool m_focusedOnce = false;

    QWidget *m_appBar = nullptr;
    QLabel *m_statusDot = nullptr;
    QLabel *m_recordBadge = nullptr;
    QPushButton *m_findButton = nullptr;
    QTabBar *m_tabBar = nullptr;
    bool m_tabBarSyncing = false;
    QWidget *m_findBar = nullptr;
    QLineEdit *m_findField = nullptr;
    QLabel *m_findCounter = nullptr;
    QPushButton *m_prev = nullptr, *m_next = nullptr;
    QWidget *m_broadcastBar = nullptr;
    QLineEdit *m_broadcastField = nullptr;
    QLabel *m_broadcastLabel = nullptr;
    QPushButton *m_scopeChip = nullptr;
    LocalMonitorHeader *m_monitorHeader = nullptr;
    lterm::LocalMonitor *m_monitor = nullptr;
    QWidget *m_paneArea = nullptr;
    QVBoxLayout *m_paneLayout = nullptr;
    QWidget *m_paneRoot = nullptr;
    QHash<int, QPointer<SshPaneWidget>> m_panes;
    QHash<int, std::pair<int, bool>> m_paneKeys; // slot and canClose each pane was made with

    bool m_findOpen = false;
    QList<int> m_matches;
    int m_matchIndex = -1;
    bool m_broadcastOpen = false;
    bool m_broadcastAll = false;
};
