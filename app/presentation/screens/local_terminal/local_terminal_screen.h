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
class LocalMonitorHeader;
class ConnectionProvider;
class SshProfileProvider;

namespace lterm {
class JobWatch;
class LocalMonitor;
class PaneView;
class Pty;
class Tab;

using TabList = std::vector<std::unique_ptr<Tab>>;
// The stand-alone screens' tabs; they live as long as the application.
TabList &globalTabs();
} // namespace lterm

class LocalTerminalScreen : public QWidget, public CtrlChordOwner {
    Q_OBJECT
public:
    enum class Intent { tab, save, find, newTab, splitPick, splitDir, focusPane, closePane, closeTab, font, zoomPane, palette };
    Q_ENUM(Intent)
    struct Shortcut {
        QKeyCombination keys;
        Intent intent;
        int arg = 0; // the tab index, a lterm::Dir, or the font step (1, -1, 0 to reset)
    };
    // The table, for this platform.
    static const QList<Shortcut> &shortcuts();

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
    // The local monitor's header above the panes (its palette entry comes with the third share).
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
    // The font keys come with the third share; until then the screen's face at 13.
    qreal m_fontSize = 13;
    QString m_fontFamily;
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
