#pragma once
// The code editor workspace (tool "code_editor"): a top bar, the tab strip, a thin progress bar,
// the body (explorer, editor column with its terminal, AI panel in wide windows; the editor
// column or the welcome view in narrow ones) and the status bar, all drawn from one
// CodeEditorScreenState. Every change of the state ends in rebuild(), which remakes the bars and
// shows or hides the kept parts; the editors (one per tab, all alive), the find-in-files panel
// and the terminal are kept between rebuilds.
//
// Local files are read on a worker and must be valid UTF-8; they are written through QSaveFile
// (temporary file renamed over the target, so an interrupted save leaves the old file whole), to
// the target of a symbolic link, keeping the file's permissions. The project's DurableFile is not
// used for the user's own files: its "<file>.bak" would litter the project.
//
// Shortcuts (Ctrl+S, Ctrl+F, Ctrl+H, Ctrl+Shift+F; Cmd is Ctrl here) live only while a tab is
// open and the focus is inside the editor body; the terminal panel lies outside that scope, so
// its own keys and the shell's Ctrl chords win there.
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/code_editor/code_symbol.h"
#include "domain/services/code_editor/code_symbol_index.h"
#include "domain/services/code_editor/remote_workspace.h"
#include "domain/services/local_terminal/local_shell.h"
#include "presentation/screens/code_editor/code_editor_state.h"
#include "presentation/screens/code_editor/new_project_commands.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/unsaved_changes.h"

class CodeEditorAiPanel;
class CodeEditorRunLog;
class CodeEditorDragBar;
class CodeEditorFileTree;
class EditorGitPanel;
class QDrag;
class CodeEditorTabStrip;
class LocalTerminalScreen;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QShortcut;
class QStackedWidget;
class QToolButton;
class QWidgetAction;
enum class SftpPickerMode;
class StreamingProcess;
class QVBoxLayout;

class CodeEditorScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    // What tests and the benchmark replace. Every member may stay empty.
    struct Hooks {
        // The waits: (milliseconds, step); 0 is "after the next frame".
        std::function<void(int ms, QObject *context, std::function<void()> step)> wait;
        // The write of a local save (worker thread); false with a reason fails the save.
        std::function<bool(const QString &path, const QByteArray &bytes, QString *error)> writeFile;
        // How the terminal panel starts its shells.
        std::optional<lterm::LocalShellContext> terminalShell;
        // Leaving the screen (the home shell's back navigation); empty: backRequested().
        std::function<void()> leave;
        bool canLeave = true;
        // The explorer's listing of one local folder (worker thread); throws AppException.
        std::function<QList<LocalEntry>(const QString &path)> listFolder;
        // The direct rename of a local entry (worker thread); false with a reason fails it, and
        // `mv` is tried next.
        std::function<bool(const QString &from, const QString &to, QString *error)> renameEntry;
        // The SSH connection of every remote step.
        RemoteWorkspace::Connect sshConnect;
        // The remote file picker (SftpPickerSheet in the file mode when empty): (start folder,
        // profile) -> the chosen path, or none.
        std::function<QFuture<std::optional<QString>>(QWidget *context, const QString &start, const ConnectionProfile &)>
            pickRemoteFile;
        // The remote folder picker of the open-project sheet's choice (SftpPickerSheet in the
        // directory mode when empty), alike.
        std::function<QFuture<std::optional<QString>>(QWidget *context, const QString &start, const ConnectionProfile &)>
            pickRemoteFolder;
        // Runs a drag the local tree started (QDrag::exec when empty).
        std::function<Qt::DropAction(QDrag *)> dragExec;
        // The walk of the workspace's symbol index.
        CodeSymbolIndex::Walk symbolWalk;
        // How long Stop waits after SIGTERM before it kills what is left (5 s when 0).
        int stopGraceMs = 0;
        // Where a new project's run looks for its tools, its PATH and HOME (this system's when
        // empty).
        std::optional<NewProject::Places> newProjectPlaces;
        int tabFadeMs = 150;
        int modeFadeMs = 180;
    };

    explicit CodeEditorScreen(QWidget *parent = nullptr);
    explicit CodeEditorScreen(Hooks hooks, QWidget *parent = nullptr);
    ~CodeEditorScreen() override;

    // Modified tabs are unsaved work: the close question names their files, saving writes
    // them one after the other, discarding leaves the files as they are on disk.
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

    const CodeEditorScreenState &state() const { return m_state; }
    CodeEditorScreenState &mutableState() { return m_state; }

    // Part of the state operations, public for the later workspace parts and for tests.
    void showSnack(const QString &message, bool isError = false);
    void setMode(EditorMode mode);
    void setLocalRoot(const std::optional<QString> &root);
    // A huge file's tab, shown read-only, becomes an ordinary editable one.
    void editAnyway(OpenTab *tab);
    OpenTab *openFileInTab(EditorMode mode, const QString &path, const std::optional<QString> &existingContent = std::nullopt,
                           const std::optional<ConnectionProfile> &profile = std::nullopt);
    QFuture<void> openLocalFile(const QString &path);
    void syncTabToState(OpenTab *tab);
    void switchTab(int index);
    QFuture<void> saveFile();
    QFuture<void> saveLocalFile();
    QFuture<void> closeTab(int index);
    QFuture<void> closeAllTabs();
    QFuture<void> closeTabsToLeft(int count);
    QFuture<void> closeTabsToRight(int index);
    QFuture<void> closeOtherTabs(int index);
    void reorderTab(int from, int dropPosition);
    // The tab menu with its enabled states; shown by showTabContextMenu.
    QMenu *buildTabContextMenu(int index);
    void showTabContextMenu(const QPoint &globalPos, int index);
    void openFindOnActiveTab(bool withReplace);
    void toggleGlobalSearch();
    QFuture<void> openSearchResult(const QString &path, int line, int column, int length);
    QList<CodeSymbol> resolveDefinition(const DefinitionQuery &query, int tabIndex) const;
    QFuture<void> goToDefinition(const CodeSymbol &symbol, int tabIndex);
    void goBack();

    // The explorer (local tree, file operations, remote workspace).
    QFuture<void> loadLocalFileTree(const QString &path);
    QMenu *buildFileContextMenu(const QString &path, bool isDir);
    void showFileContextMenu(const QPoint &globalPos, const QString &path, bool isDir);
    QFuture<void> showDeleteConfirm(const QString &path, const QString &name, bool isDir);
    QFuture<void> showRenameDialog(const QString &path, const QString &name);
    QFuture<void> createNewLocalFile(const std::optional<QString> &inDir = std::nullopt);
    QFuture<void> createNewLocalFolder(const std::optional<QString> &inDir = std::nullopt);
    QFuture<void> moveFileTo(const QString &sourcePath, const QString &targetFolder);
    QList<ConnectionProfile> getSshProfiles() const;
    QFuture<void> openRemoteFolder(const ConnectionProfile &profile, const QString &path);
    QFuture<void> loadRemoteTreeDir(const QString &path);
    QFuture<void> openRemoteFileDialog();
    QFuture<void> loadRemoteFileForTab(OpenTab *tab, const ConnectionProfile &profile, const QString &path);
    QFuture<void> saveRemoteFile();
    void tapRemoteFolder(const QString &path);
    void tapRemoteFile(const QString &path);
    // The run sheet, the run log and the one process slot.
    QFuture<void> showRunSheet();
    QFuture<void> showCustomCmdDialog();
    // Ends when the run ends (or at once when a run was active: that one is only stopped).
    QFuture<void> runServer(const QString &command, const QString &folder);
    // SIGTERM to the slot's process group, SIGKILL to what is left after the grace.
    void stopServer();
    void addTermLine(const QString &text);
    // The wizard, then the scaffolding run (in the process slot, so Stop ends it), the
    // database and the recent list; ends when the run is done (or the screen goes).
    QFuture<void> showNewProjectWizard();
    // The recent local and remote project lists ("local_dev_recents", "remote_dev_recents").
    void loadRecentProjects();
    void saveRecentProjects();
    // Getting a project in: the open-project sheet and its choice carried out (a local folder
    // opened, or a server file or folder picked and opened), one local file, re-opening and
    // removing recent entries. Opening a local folder leaves no tab active and every tab's text
    // as it was.
    QFuture<void> openLocalFolderDialog();
    QFuture<void> openProjectResult(const QString &result, const QList<ConnectionProfile> &profiles);
    QFuture<void> openSingleLocalFileDialog();
    QFuture<void> openRecentLocal(const QString &path, bool fromEmptyState);
    QFuture<void> openRecentRemote(const QString &entry);
    void removeRecentLocal(const QString &path);
    void removeRecentRemote(const QString &entry);
    // Code from the AI panel into the active tab: "replace" (after a confirmation) sets the whole
    // text, any other mode inserts at the selection; one undoable edit, nothing written to disk.
    QFuture<void> insertAiCodeToEditor(const QString &code, const QString &mode);
    // Drags, as the bars report them.
    void dragExplorerBy(double dx);
    void dragAiPanelBy(double dx);
    void dragTerminalBy(double dy);

    // The kept parts, for hosts and tests.
    bool wideLayout() const;
    QWidget *topBar() const { return m_topBar; }
    QWidget *statusBar() const { return m_statusBar; }
    CodeEditorTabStrip *tabStrip() const { return m_tabStrip; }
    QWidget *editorBody() const { return m_body; }
    QWidget *explorerPanel() const { return m_explorer; }
    QWidget *welcomeView() const { return m_welcome; }
    QWidget *fileBrowserEmptyView() const { return m_fileBrowserEmpty; }
    // The Open menu of the top bar as it stands now.
    QMenu *openMenu() const;
    CodeEditorFileTree *localTree() const { return m_localTree; }
    CodeEditorFileTree *remoteTree() const { return m_remoteTree; }
    EditorGitPanel *gitPanel() const;
    LocalTerminalScreen *terminal() const { return m_terminal; }
    CodeEditorRunLog *runLogView() const { return m_runLog; }
    const QString &terminalIdentity() const { return m_terminalIdentity; }
    QMenu *themeMenu() const;
    // Made at each showing of the AI panel and dropped when it hides; null while hidden.
    CodeEditorAiPanel *aiPanel() const;

    void rebuild();

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void wait(int ms, std::function<void()> step);
    bool isDark() const;
    QWidget *buildTopBar();
    QWidget *buildStatusBar();
    QWidget *buildThemePicker(QWidget *parent);
    void buildEditorHeader();
    void syncEditorHeader();
    void syncBody();
    void syncTerminal(bool shown);
    void syncTabStrip();
    void syncLayout();
    void syncAiPanel(bool shown);
    void refreshCounts();
    SyntaxCodeEditor *makeEditor(OpenTab *tab);
    void onTextChanged();
    void disposeTab(OpenTab *tab);
    QFuture<std::optional<SaveChoice>> showSaveOnCloseDialog(const QString &name);
    QFuture<bool> confirmCloseEditor(const QStringList &names);
    QWidget *buildRunButton(QWidget *bar);
    QWidget *buildRunArea(QWidget *parent);
    void syncRunArea();
    // Runs the command, after stopping the active run and waiting 400 ms when one is active.
    void startAfterStop(const QString &command, const QString &folder);
    QWidget *buildExplorer(QWidget *parent);
    QWidget *buildFileBrowserEmpty(QWidget *parent);
    void syncFileBrowserEmpty();
    QWidget *buildWelcome(QWidget *parent);
    void syncWelcome();
    QToolButton *buildOpenMenu(QWidget *bar);
    QWidgetAction *openMenuItem(QMenu *menu, const QString &value, const QString &icon, const QString &label,
                                const QColor &iconColor = QColor());
    QFuture<void> openLocalProject(const QString &path);
    QFuture<void> showFolderNotFoundDialog(const QString &path);
    void syncExplorer();
    void syncLocalTree(bool relist);
    void syncRemoteTree();
    void listSubFolder(const QString &path);
    void tapLocalFolder(const QString &path);
    QFuture<std::optional<QString>> askNewName(const QString &title, const QString &hint, const QString &dialogName);
    QFuture<std::optional<QString>> askRename(const QString &name);
    QFuture<std::optional<ConnectionProfile>> chooseServer(const QList<ConnectionProfile> &profiles);
    // The SFTP picker (or its hook) on the profile from `start`; picking a file opens it in a tab.
    QFuture<std::optional<QString>> pickRemote(SftpPickerMode mode, const QString &start, const ConnectionProfile &profile);
    QFuture<void> pickAndOpenRemoteFile(const QString &start, const ConnectionProfile &profile);
    void saveRecentRemoteProjects();
    QFuture<void> createProject(const NewProject::WizardResult &result, const NewProject::Places &places);
    // One follow-up command (an argument list) in the folder; its exit status, 1 when it cannot
    // start, 0 for an optional one.
    QFuture<int> runShellStep(const PostCreateCommand &command, const QString &folder,
                              const std::function<void(const QString &)> &addLine, const QProcessEnvironment &environment);
    QFuture<void> setupProjectDatabase(const std::function<void(const QString &)> &addLine, const QMap<QString, QString> &tools,
                                       const QString &projectPath, const NewProject::WizardResult &result,
                                       const QProcessEnvironment &environment);
    QFuture<void> closeTabsFrom(std::function<int()> next, int times);
    void releaseAllTabs();

    // The context of every continuation of the screen's asynchronous steps. It goes first when
    // the screen goes: a continuation still queued then is dropped instead of running on a
    // screen whose members are already gone (Qt 6.4 turns the cancelled step that destroying
    // a queued continuation leaves into a finished one, so the next step would still run).
    QObject *m_life = nullptr;
    Hooks m_hooks;
    CodeEditorScreenState m_state;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_topBar = nullptr;
    CodeEditorTabStrip *m_tabStrip = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_explorer = nullptr;
    QWidget *m_explorerSwitch = nullptr;
    QPushButton *m_filesButton = nullptr;
    QPushButton *m_gitButton = nullptr;
    QWidget *m_gitDivider = nullptr;
    QWidget *m_gitHost = nullptr;
    QPointer<EditorGitPanel> m_gitPanel;
    QWidget *m_explorerHeader = nullptr;
    QLabel *m_explorerIcon = nullptr;
    QLabel *m_explorerTitle = nullptr;
    QPushButton *m_newFileButton = nullptr;
    QPushButton *m_newFolderButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QWidget *m_remoteLine = nullptr;
    QLabel *m_remoteRootLabel = nullptr;
    QWidget *m_explorerDivider = nullptr;
    QStackedWidget *m_explorerBody = nullptr;
    QWidget *m_localSpinner = nullptr;
    QWidget *m_remoteSpinner = nullptr;
    QWidget *m_fileBrowserEmpty = nullptr;
    QVBoxLayout *m_fileBrowserEmptyColumn = nullptr;
    QString m_fileBrowserEmptyKey;
    QWidget *m_remoteEmpty = nullptr;
    CodeEditorFileTree *m_localTree = nullptr;
    CodeEditorFileTree *m_remoteTree = nullptr;
    // The last listing of each expanded local sub-folder, kept on screen until the next arrives,
    // and the number of the newest request per folder.
    QHash<QString, QList<LocalEntry>> m_subListings;
    QHash<QString, quint64> m_subListingRequest;
    quint64 m_listingCounter = 0;
    // Counts the remote folders opened, so a listing of an earlier one is not cached for this one.
    quint64 m_remoteGeneration = 0;
    quint64 m_localTreeGeneration = 0;
    CodeEditorDragBar *m_explorerBar = nullptr;
    QWidget *m_editorColumn = nullptr;
    QWidget *m_editorHeader = nullptr;
    QLabel *m_headerIcon = nullptr;
    QLabel *m_headerName = nullptr;
    QLabel *m_headerDot = nullptr;
    QWidget *m_headerChip = nullptr;
    QLabel *m_headerChoose = nullptr;
    QLabel *m_headerLanguage = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_emptyState = nullptr;
    QStackedWidget *m_editors = nullptr;
    QHBoxLayout *m_bodyRow = nullptr;
    QWidget *m_terminalBox = nullptr;
    CodeEditorDragBar *m_terminalBar = nullptr;
    QPointer<LocalTerminalScreen> m_terminal;
    QString m_terminalIdentity;
    QWidget *m_runArea = nullptr;
    QPushButton *m_terminalTab = nullptr;
    QPushButton *m_runLogTab = nullptr;
    CodeEditorRunLog *m_runLog = nullptr;
    // A run between its start and its process's start, before it holds the slot.
    QPointer<StreamingProcess> m_startingRun;
    bool m_disposing = false;
    CodeEditorDragBar *m_aiBar = nullptr;
    QWidget *m_aiPanel = nullptr;
    QPointer<CodeEditorAiPanel> m_aiPanelView;
    QWidget *m_welcome = nullptr;
    QVBoxLayout *m_welcomeColumn = nullptr;
    QString m_welcomeKey;
    QPointer<QToolButton> m_openMenuButton;
    bool m_topBarAfterMenu = false; // a rebuild of the bar waits for the Open menu to close
    QWidget *m_statusBar = nullptr;
    QLabel *m_counts = nullptr;
    QPointer<QWidget> m_themeButton;
    QList<QShortcut *> m_shortcuts;
    std::optional<QString> m_searchRoot;
    bool m_builtDark = false;
};
