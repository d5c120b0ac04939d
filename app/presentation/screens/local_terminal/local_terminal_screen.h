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
#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "domain/services/local_terminal/local_shell.h"
#include "domain/services/local_terminal/split_tree.h"
#include "presentation/widgets/terminal/terminal_key_rule.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QShortcut;
class QStackedWidget;
class QVBoxLayout;
class LocalMonitorHeader;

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
    QList<QWidget *> m_headers;
    QList<lterm::PaneView *> m_paneViews;
    QList<QPair<lterm::Tab *, QWidget *>> m_tabPages;
    QList<QShortcut *> m_shortcuts;
    bool m_shortcutsLive = false;
};
