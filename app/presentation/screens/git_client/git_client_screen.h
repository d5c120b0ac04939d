#pragma once
// GitClientScreen: the git client tool. Top to bottom: the top bar (GitTopBar, 52), the busy bar
// while a command runs, the operation banner while a merge, rebase or cherry-pick is in
// progress, then the projects rail (212, with its divider) beside the welcome view (no
// repository) or the workspace (sidebar 236, centre, right panel 360): the sidebar (GitSidebar),
// the history graph (GitHistoryView) or the open diff, and the staging area (the uncommitted
// row) or the commit detail (GitCommitDetail).
//
// The engine (GitClientScreenState), the actions (GitScreenActions), the remote operations
// and tools (GitRemoteOps) and the history and sidebar actions (GitHistoryActions) hold every
// state; the
// screen redraws its parts from them on changed(). It answers the engine's questions through
// GitClientViewAdapter and the actions' dialogs with the git client dialogs, shown over the
// window. It starts on the welcome view; nothing is reopened. A typed commit message is work
// the close question asks about; its "save" keeps it as the repository's draft, never commits.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_history_actions.h"
#include "domain/services/git/git_remote_ops.h"
#include "domain/services/git/git_screen_actions.h"
#include "presentation/widgets/unsaved_changes.h"

class AiAssistantProvider;
class GitClientViewAdapter;
class GitCommitDetail;
class GitDiffView;
class GitHistoryView;
class GitSidebar;
class GitReorderColumn;
class GitStagingPanel;
class GitTopBar;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

class GitClientScreen : public QWidget,
                        public GitScreenDialogs,
                        public GitRemoteDialogs,
                        public GitHistoryDialogs,
                        public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    // The AI store defaults to the application's.
    explicit GitClientScreen(QWidget *parent = nullptr, AiAssistantProvider *ai = nullptr);
    ~GitClientScreen() override;

    GitClientScreenState &state() { return *m_state; }
    GitScreenActions &actions() { return *m_actions; }
    GitRemoteOps &remote() { return *m_remote; }
    GitHistoryActions &history() { return *m_history; }
    GitTopBar *topBar() const { return m_topBar; }
    GitStagingPanel *stagingPanel() const;
    GitSidebar *sidebar() const;
    GitHistoryView *historyView() const;
    GitCommitDetail *commitDetail() const;
    QLineEdit *projectSearch() const { return m_search; }
    // Ends when the start (git found, recent projects read) is done.
    QFuture<void> booted() const { return m_booted; }
    // Redraws now instead of on the next turn of the event loop (tests).
    void refreshNow();

    // GitScreenDialogs
    QFuture<std::optional<QString>> promptText(const QString &title, const QString &label, const QString &hint) override;
    QFuture<std::optional<QString>> resolveConflict(const QString &path, const QString &text, GitWriteText write) override;
    QFuture<std::optional<GitRules::CompareStart>> compareRefs(const QStringList &refs,
                                                               const GitRules::CompareStart &start) override;
    QFuture<std::optional<QString>> pickFolder(const QString &title) override;
    void plainSnack(const QString &text) override;

    // GitRemoteDialogs
    QFuture<std::optional<std::pair<QString, QString>>> promptCreds(const QString &hostLine) override;
    QFuture<std::optional<QString>> promptSecret(const QString &title, const QString &label) override;
    QFuture<void> manageRemotes(GitRemoteOps &ops, const QList<GitRemoteRules::Remote> &remotes) override;
    QFuture<std::optional<PushChoice>> pushBranch(const QString &branch, const QStringList &remotes,
                                                  const QStringList &remoteBranches) override;
    QFuture<std::optional<std::pair<QString, QString>>> pullBranch(const QString &branch, const QStringList &remoteBranches) override;
    QFuture<std::optional<QString>> editGitignore(const QString &text, GitWriteText write) override;
    QFuture<std::optional<QStringList>> pickUntracked(const QStringList &entries) override;
    QFuture<std::optional<GitRemoteRules::ReflogEntry>> reflog(const QList<GitRemoteRules::ReflogEntry> &entries) override;
    QFuture<std::optional<QList<RebaseItem>>> rebasePlan(const QList<RebaseItem> &items) override;

    // GitHistoryDialogs
    QFuture<std::optional<QString>> commitMessage(const QString &title, const QString &message, GitWriteText write) override;
    QFuture<std::optional<QString>> pullMode(const QString &title) override;
    QFuture<std::optional<QString>> fileHistory(const QString &path, const QList<Commit> &entries) override;
    QFuture<void> blame(const BlameView &view) override;
    void copyText(const QString &text) override;

    // UnsavedChanges: the commit message typed.
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void scheduleRefresh();
    QWidget *buildBusyBar();
    QWidget *buildRail();
    void refreshBusyBar();
    void refreshBanner();
    void refreshRail();
    void refreshMain();
    // Shows the wanted side panels that fit (GitRules::panelPlan); true when what shows changed.
    bool applyPanels();
    QWidget *buildWelcome();
    QWidget *buildWorkspace();
    QWidget *buildRightPanel();
    QWidget *projectTile(const QString &path, int dragIndex, QWidget *parent);
    QWidget *bannerButton(const QString &label, const QColor &color, std::function<void()> action, QWidget *parent);
    void openInlineEditor(const QString &path, const QString &text, const QString &language, bool dark,
                          std::function<bool(const QString &)> save, std::shared_ptr<QPromise<void>> done);

    std::unique_ptr<GitClientViewAdapter> m_view;
    std::unique_ptr<GitClientScreenState> m_state;
    std::unique_ptr<GitScreenActions> m_actions;
    std::unique_ptr<GitRemoteOps> m_remote;
    std::unique_ptr<GitHistoryActions> m_history;
    QVBoxLayout *m_root = nullptr;
    GitTopBar *m_topBar = nullptr;
    QWidget *m_busyBar = nullptr;
    QLabel *m_busyLabel = nullptr;
    QWidget *m_banner = nullptr;
    QWidget *m_rail = nullptr;
    QWidget *m_railDivider = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_railList = nullptr;
    QVBoxLayout *m_railListLayout = nullptr;
    QWidget *m_main = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;
    QPointer<GitStagingPanel> m_staging;
    QPointer<GitDiffView> m_diff;
    QPointer<GitSidebar> m_sidebar;
    QPointer<GitHistoryView> m_historyView;
    QPointer<GitCommitDetail> m_detail;
    QString m_mainKey;
    QString m_rightKey;
    QHBoxLayout *m_workspaceRow = nullptr;
    QWidget *m_right = nullptr;
    QPointer<QWidget> m_sidebarDivider, m_rightDivider;
    // Where the graph was scrolled to, for the next one of the same repository.
    QString m_graphScrollRepo;
    int m_graphScroll = 0;
    QFuture<void> m_booted;
    bool m_queued = false;
    bool m_shownDark = false;
};
