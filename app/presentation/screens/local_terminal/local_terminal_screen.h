#pragma once
// The local terminal tool: a row of tabs, each showing its split tree of panes, with the
// screen's shortcuts, a tool bar and the feature bars above the panes.
//
// Two modes. Stand-alone (the home shell's tool, the narrow layout's page, a compact window):
// the tabs are `globalTabs()`, which outlive the screen, so leaving the tool and coming back
// shows the same shells; the screen opens on the first tab. Embedded (the code editor's
// terminal panel): an own list that starts with "Terminal 1" in `home` and whose shells end
// with the screen. The list is never empty while the screen is shown.
//
// Keys. The shortcut table is live only while the screen is shown. In a focused pane every
// Ctrl chord reaches the shell except the table's own; on Linux the table's save, find and new
// tab are Ctrl+Shift+S, F and N (plain Ctrl+S, F and T are the shell's), close tab is
// Ctrl+Shift+Alt+W, and the screen's Ctrl+1..9 and Ctrl+Shift+P win over the home shell's.
//
// Closing a tab or a pane ends its shells through the pane's disposal (hang-up, terminate,
// kill, reaped). The job watch is wired here: its toast, the tab's dot and desktop notices.
//
// Above the panes stand the feature bars, each while it is switched on: the local monitor, the
// broadcast bar (one line typed into the panes of this tab or all tabs, and on request into the
// application's connected SSH terminal tabs) and the find bar (the active pane's buffer, line by
// line). The tool bar's feature actions (snippets, the AI menu, find, the more menu) and the
// command palette reach the rest: recording a pane's output and saving its log, the typeface
// and size of every pane (kept under `local_terminal_font_v1`), and the snippet and AI
// dialogs, whose text this screen types only once the user has accepted it.
#include <QFuture>
#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/utils/json.h"
#include "domain/services/local_terminal/local_shell.h"
#include "domain/services/local_terminal/saved_layout.h"
#include "domain/services/local_terminal/split_tree.h"
#include "domain/services/local_terminal/ssh_pick.h"
#include "presentation/widgets/terminal/terminal_key_rule.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QShortcut;
class QStackedWidget;
class QVBoxLayout;
class QLineEdit;
class LocalMonitorHeader;
class ActiveSessionProvider;
class AiAssistantProvider;
class ConnectionProvider;
class SshProfileProvider;
class SshTerminalSession;

namespace lterm {
class BroadcastChip;
class JobWatch;
class LocalMonitor;
class PaneView;
class Pty;
class Tab;
struct PaletteItem;

using TabList = std::vector<std::unique_ptr<Tab>>;
// The stand-alone screens' tabs; they live as long as the application.
TabList &globalTabs();
} // namespace lterm

class LocalTerminalScreen : public QWidget, public CtrlChordOwner {
    Q_OBJECT
public:
    enum class Intent { tab, save, find, newTab, splitPick, splitDir, focusPane, closePane, closeTab, font, zoomPane, palette };
    Q_ENUM(Intent)
    // Which panes of this screen a broadcast reaches.
    enum class BcScope { thisTab, allTabs };
    struct Shortcut {
        QKeyCombination keys;
        Intent intent;
        int arg = 0; // the tab index, a lterm::Dir, or the font step (1, -1, 0 to reset)
    };
    // The table, for this platform.
    static const QList<Shortcut> &shortcuts();
    // The keys of the table's first row for an intent (and its argument, when given), as the
    // hints show them: "Ctrl+Shift+N" for a new tab on Linux, "⌘T" on macOS.
    static QString keyHint(Intent intent, std::optional<int> arg = std::nullopt);

    struct Options {
        bool embedded = false;
        std::optional<QString> home;
        // How the tabs this screen makes start their shells (the global list's first tab too).
        lterm::LocalShellContext shell = lterm::LocalShellContext::system();
        // The job watch's period and long-job threshold (tests shorten them).
        int pollMs = 3000;
        qint64 longJobMs = 20000;
        // The SSH targets' stores; none: the application's (tests bring their own).
        SshProfileProvider *sshProfiles = nullptr;
        ConnectionProvider *connections = nullptr;
        // The live SSH terminal tabs (the broadcast) and the AI set-up; none: the application's.
        ActiveSessionProvider *sessions = nullptr;
        AiAssistantProvider *ai = nullptr;
        // A restore's start-up commands: the first wait, the poll of an SSH pane and how long
        // one SSH pane is waited for (tests shorten them).
        int startupDelayMs = 900;
        int startupPollMs = 500;
        int startupWaitMs = 25000;
    };
    explicit LocalTerminalScreen(QWidget *parent = nullptr);
    explicit LocalTerminalScreen(Options options, QWidget *parent = nullptr);
    ~LocalTerminalScreen() override;

    bool embedded() const { return m_options.embedded; }
    const lterm::TabList &tabs() const { return *m_tabs; }
    int currentIndex() const { return m_index; }
    lterm::Tab *currentTab() const;
    lterm::Pty *activePty() const;
    std::optional<QString> zoomedPaneId() const { return m_zoomedPaneId; }
    std::optional<QString> dragPaneId() const { return m_dragPaneId; }
    lterm::Dir lastSplitDir() const { return m_lastSplitDir; }
    QList<lterm::PaneView *> paneViews() const { return m_paneViews; }
    lterm::PaneView *paneView(const QString &paneId) const;
    QWidget *tabStrip() const { return m_strip; }
    QWidget *tabHeader(int index) const;
    lterm::JobWatch *jobWatch() const { return m_watch.get(); }
    bool shortcutsLive() const { return m_shortcutsLive; }

    // Tabs.
    void addTab();
    void closeTab(int index);
    void renameTab(int index);
    void reorderTab(int from, int to);
    void selectTab(int index);
    // Panes.
    void splitActivePane(std::optional<lterm::Dir> dir = std::nullopt);
    void splitPane(const QString &paneId, lterm::Dir dir);
    void closeActivePane();
    void closePane(const QString &paneId);
    void toggleZoom();
    void focusPane(lterm::Tab *tab, const std::optional<QString> &paneId);
    void focusNeighbor(lterm::Dir dir);
    void onDrop(const QString &targetId, lterm::Dir dir);
    void setDragPane(const std::optional<QString> &paneId);
    // The local monitor's header above the panes.
    void toggleMonitor();
    bool monitorShown() const;
    void popOut();
    void toast(const QString &text);

    // SSH panes.
    void onPaneSshAction(const QString &paneId, const QString &action);
    QList<lterm::SshPick> sshPicks() const;
    QHash<QString, ConnectionProfile> sshPool() const;
    QFuture<std::optional<lterm::SshPick>> pickSshProfile();
    QFuture<void> splitPaneSsh(const QString &paneId, lterm::Dir dir);
    QFuture<void> convertPaneToSsh(const QString &paneId);
    void revertPaneToLocal(const QString &paneId);
    void reconnectPane(const QString &paneId);

    // Saved layouts.
    const QList<lterm::SavedLayout> &layouts() const { return m_layouts; }
    QFuture<void> loadLayouts();
    QFuture<QList<Json>> snapshotTabs(const QList<lterm::Tab *> &tabs);
    QFuture<void> saveCurrentLayout(bool activeOnly);
    QFuture<void> saveOrUpdate();
    QFuture<void> restoreLayout(const lterm::SavedLayout &layout);
    // The panes of the tabs that have a start-up command get it typed, one after another.
    QFuture<void> runStartupCommands(const QList<lterm::Tab *> &tabs);
    QFuture<void> editStartupCmd(const QString &paneId);
    QFuture<void> renameLayout(const QString &id);
    QFuture<void> deleteLayout(const lterm::SavedLayout &layout);
    void showLayoutsDialog();
    std::optional<QString> curLayoutId() const;
    QPushButton *saveButton() const { return m_saveButton; }
    QPushButton *layoutsButton() const { return m_layoutsButton; }

    // Find: the bar, its query and the matching lines of the active pane's buffer (positions
    // taken when searching; -1 for no selected match).
    void toggleSearch();
    bool searchShown() const { return m_showSearch; }
    void runSearch();
    void gotoMatch(int step);
    const QList<int> &matches() const { return m_matches; }
    int matchIndex() const { return m_matchIndex; }
    QWidget *searchBar() const { return m_searchBar; }
    QLineEdit *searchField() const { return m_searchField; }

    // Broadcast.
    void toggleBroadcast();
    void setBroadcastShown(bool shown);
    bool broadcastShown() const { return m_showBroadcast; }
    BcScope bcScope() const { return m_bcScope; }
    void setBcScope(BcScope scope);
    bool bcIncludeSsh() const { return m_bcIncludeSsh; }
    void setBcIncludeSsh(bool on);
    QList<lterm::Pty *> broadcastTargets() const;
    QList<std::shared_ptr<SshTerminalSession>> sshBroadcastTargets() const;
    int openSshCount() const;
    void sendBroadcast();
    QWidget *broadcastBar() const { return m_broadcastBar; }
    QLineEdit *broadcastField() const { return m_bcField; }

    // The command palette and the feature actions.
    QFuture<void> openPalette();
    // The palette's entries known at once: the fixed ones, the saved layouts, the SSH targets.
    QList<lterm::PaletteItem> paletteEntries();
    QFuture<void> runSnippetCommand(const QString &command);
    QFuture<void> openSnippets();
    // The AI store when its active configuration has a key; else the toast and none.
    AiAssistantProvider *aiOrToast();
    QFuture<void> openAiCommand();
    QFuture<QString> generateCommand(const QString &request);
    QFuture<void> explainOutput();
    void toggleRecordActive();
    QFuture<void> saveActiveLog();
    QLabel *recordingIndicator() const { return m_recording; }
    QPushButton *findButton() const { return m_findButton; }
    QPushButton *moreButton() const { return m_moreButton; }
    QPushButton *aiButton() const { return m_aiButton; }
    QPushButton *snippetsButton() const { return m_snippetsButton; }
    // The more menu as it is shown now (check marks and labels of this moment); the caller shows it.
    class QMenu *moreMenu() const;

    // The terminal font.
    qreal fontSize() const { return m_fontSize; }
    const QString &fontChoice() const { return m_fontChoice; }
    QString fontFamily() const;
    void loadFontPrefs();
    void saveFontPrefs();
    // +1, -1, or 0 for the default size; a step that changes nothing shows and stores nothing.
    void bumpFont(int step);
    QFuture<void> openFontDialog();
    void setFontChoice(const QString &key);
    void setFontSize(qreal size);

    bool keepsKey(const QKeyEvent &event) const override;

signals:
    // Every intent of the shortcut table as it runs; the hooks of the later shares listen here.
    void intentTriggered(LocalTerminalScreen::Intent intent, int arg);
    void paletteRequested();
    // The app bar's back arrow.
    void backRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void build();
    QWidget *buildAppBar();
    QWidget *buildEmbeddedHeader();
    QList<QPushButton *> toolButtons(bool embedded);
    void installShortcuts();
    void setShortcutsLive(bool live);
    void runIntent(Intent intent, int arg);
    void rebuild();
    void rebuildStrip();
    void renderTab(lterm::Tab *tab);
    void syncPages();
    void showCurrentPage();
    void focusActiveTab();
    void onTabChanged();
    void refreshFeatureBars();
    QWidget *buildSearchBar();
    QWidget *buildBroadcastBar();
    void refreshSearchBar();
    void refreshBroadcastBar();
    void refreshRecording();
    void applyMatch(lterm::Pty *pane);
    QList<QPushButton *> featureActions();
    void runMoreAction(const QString &value);
    void applyFont();
    ActiveSessionProvider *sessionRegistry() const;
    void afterFrame(std::function<void()> step);
    std::unique_ptr<lterm::Tab> makeTab(const QString &name) const;
    QWidget *pageOf(lterm::Tab *tab) const;
    void disposeTab(std::unique_ptr<lterm::Tab> tab);
    bool holds(const lterm::Tab *tab) const;
    void setLayouts(QList<lterm::SavedLayout> layouts);
    QFuture<void> persistChange(std::function<void(QList<lterm::SavedLayout> &)> change);
    void refreshLayoutsBadge();
    void fillLayoutsDialog(class OverlayPanel *dialog, const QString &query);

    Options m_options;
    lterm::TabList m_ownTabs;
    lterm::TabList *m_tabs = nullptr;
    int m_index = 0;
    std::optional<QString> m_dragPaneId;
    std::optional<QString> m_zoomedPaneId;
    lterm::Dir m_lastSplitDir = lterm::Dir::right;
    qreal m_fontSize = 13;
    QString m_fontChoice = QStringLiteral("system");

    bool m_showSearch = false;
    QList<int> m_matches;
    int m_matchIndex = -1;
    quint64 m_matchesDropped = 0; // the buffer's dropped-line count when the matches were taken
    QWidget *m_searchBar = nullptr;
    QLineEdit *m_searchField = nullptr;
    QLabel *m_searchCounter = nullptr;
    QPushButton *m_prev = nullptr;
    QPushButton *m_next = nullptr;

    bool m_showBroadcast = false;
    BcScope m_bcScope = BcScope::allTabs;
    bool m_bcIncludeSsh = false;
    QWidget *m_broadcastBar = nullptr;
    QLineEdit *m_bcField = nullptr;
    QLabel *m_bcLabel = nullptr;
    lterm::BroadcastChip *m_bcThisTab = nullptr;
    lterm::BroadcastChip *m_bcAllTabs = nullptr;
    lterm::BroadcastChip *m_bcSsh = nullptr;
    QWidget *m_bcSshDivider = nullptr;

    QPushButton *m_snippetsButton = nullptr;
    QPushButton *m_aiButton = nullptr;
    QPushButton *m_findButton = nullptr;
    QPushButton *m_moreButton = nullptr;
    bool m_dragging = false;
    bool m_renderAfterDrag = false;

    std::unique_ptr<lterm::JobWatch> m_watch;
    std::unique_ptr<lterm::LocalMonitor> m_monitor;
    QPointer<LocalMonitorHeader> m_monitorHeader;

    QVBoxLayout *m_featureBars = nullptr;
    QWidget *m_strip = nullptr;
    QHBoxLayout *m_stripRow = nullptr;
    QScrollArea *m_stripScroll = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLabel *m_recording = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_layoutsButton = nullptr;
    QLabel *m_layoutsBadge = nullptr;
    QList<lterm::SavedLayout> m_layouts;
    QList<QWidget *> m_headers;
    QList<lterm::PaneView *> m_paneViews;
    QList<QPair<lterm::Tab *, QWidget *>> m_tabPages;
    QList<QShortcut *> m_shortcuts;
    bool m_shortcutsLive = false;
};
