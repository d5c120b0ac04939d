#pragma once
// The code editor workspace's state: one record the screen owns, its open tabs, and the pure
// rules of the tab strip (which tab is active after a close or a move, which menu entries apply).
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/code_editor/remote_workspace.h"
#include "presentation/screens/code_editor/code_editor_tables.h"
#include "presentation/screens/code_editor/code_editor_tree_rules.h"

class CodeScrollController;
class CodeSymbolIndex;
class CodeTextController;
class GlobalSearchPanel;
class QTextDocument;
class StreamingProcess;
class QWidget;
class SyntaxCodeEditor;

// One line of the run log: the text of a child's output line, its colour codes removed.
struct TermLine {
    QString text;
};

enum class SaveChoice { save, discard, cancel };

// One open editor tab. It owns its text controller; its editor (made by the screen) holds the
// document whose undo stack is the tab's undo history and whose text area takes its focus.
class OpenTab {
public:
    OpenTab(EditorMode mode, QString path, std::optional<ConnectionProfile> profile);
    ~OpenTab();
    OpenTab(const OpenTab &) = delete;
    OpenTab &operator=(const OpenTab &) = delete;

    const EditorMode mode;
    const std::optional<ConnectionProfile> profile;
    QString path;
    std::unique_ptr<CodeTextController> controller;
    QPointer<SyntaxCodeEditor> editorKey;
    bool isModified = false;
    QString savedContent;
    bool utf8Bom = false; // the file began with a UTF-8 byte-order mark: a save writes it again
    bool degraded = false; // a huge text shown read-only until the user asks to edit it anyway

    QWidget *focusNode() const;
    QTextDocument *undoController() const;
    // The last "/" segment of the path, "Untitled" for an empty path.
    QString name() const;
    void setContent(const QString &text);
    void markSaved();
    // After a write of `written`: that text is the saved one; edits made since keep the tab
    // modified.
    void markSaved(const QString &written);
    // Releases the editor (with its document) and the controller.
    void dispose();
};

struct CodeEditorScreenState {
    CodeEditorScreenState();
    ~CodeEditorScreenState();

    std::vector<std::unique_ptr<OpenTab>> tabs;
    int activeTab = -1;
    std::unique_ptr<CodeTextController> scratchController;
    std::optional<ConnectionProfile> remoteProfile;
    QString remoteFilePath;
    std::optional<ConnectionProfile> remoteProjectProfile;
    std::optional<QString> remoteRoot;
    QHash<QString, QList<RemoteEntry>> remoteDirCache;
    QSet<QString> remoteExpanded;
    bool remoteTreeLoading = false;
    std::optional<QString> localRoot;
    std::optional<QString> localFilePath;
    std::optional<QString> selectedLocalDir;
    QList<LocalEntry> localEntries;
    QSet<QString> localExpanded;
    bool localTreeLoading = false;
    QStringList recentLocal;
    QStringList recentRemote;
    double explorerWidth = 220;
    double terminalHeight = 220;
    std::unique_ptr<CodeScrollController> treeScroll;
    QList<TermLine> runLog;
    // The one process slot: a run of the run sheet or the scaffolding step of a new project.
    QPointer<StreamingProcess> serverProcess;
    bool serverRunning = false;
    bool showTerminal = true;
    // The terminal panel's area shows the run log instead of the shell.
    bool showRunLog = false;
    std::unique_ptr<CodeScrollController> runLogScroll;
    bool showAiPanel = false;
    double aiPanelWidth = 300;
    bool showGitPanel = false;
    QPointer<QWidget> gitPanelKey;
    bool showGlobalSearch = false;
    QPointer<GlobalSearchPanel> globalSearchKey;
    bool saving = false;
    bool loadingFile = false;
    EditorMode mode = EditorMode::remote;
    std::unique_ptr<CodeSymbolIndex> symbolIndex;

    bool hasActiveTab() const { return activeTab >= 0 && activeTab < int(tabs.size()); }
    OpenTab *active() const { return hasActiveTab() ? tabs[size_t(activeTab)].get() : nullptr; }
    int indexOf(const OpenTab *tab) const;
    // The derived values, worked out at every read.
    QString currentFilePath() const;
    bool hasCurrentFile() const { return !currentFilePath().isEmpty(); }
    CodeTextController *activeController() const;
    QString fileName() const;
    bool isModified() const;
    int lineCount() const;
    int charCount() const;
    QString language() const;
};

namespace CodeEditorTabRules {
// The active index after a close left `remaining` tabs: the same number, limited to the last
// index; -1 when none remain.
int activeAfterClose(int active, int remaining);

struct Move {
    int to = 0;     // where the tab lands
    int active = 0; // the active index after the move
};
// A tab dragged from p to the drop position q (counted before the tab is taken out).
Move reorder(int p, int q, int active);

struct MenuState {
    bool closeOthers = false;
    bool closeToRight = false;
    bool closeToLeft = false;
};
MenuState menuState(int index, int count);
} // namespace CodeEditorTabRules
