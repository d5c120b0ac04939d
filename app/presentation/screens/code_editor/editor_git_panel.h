#pragma once
// The code editor workspace's source-control panel: the branch of the repository the folder lies
// in, its distance to the upstream, the changes in three sections under a commit box with
// Commit, Push and Commit & Push, and the last 80 commits. Stages, discards, commits, pushes
// (setting the upstream when the branch has none), makes a branch that takes the changes along,
// shows diffs and commits, and initialises a plain folder.
#include <QColor>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/git/editor_git_panel_core.h"
#include "domain/services/git/git_runner.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

class EditorGitPanel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString rootPath;
        QColor accent = QColor::fromRgba(0xFFEC4899);
        std::function<void(const QString &)> onOpenFile;
        std::function<void()> onChanged;
        QStringList gitCandidates = GitRunner::defaultCandidates();
    };

    explicit EditorGitPanel(Options options, QWidget *parent = nullptr);

    // Another folder starts again from the loading state; the same one changes nothing.
    void setRootPath(const QString &path);
    EditorGitPanelCore &core() { return *m_core; }

    QFuture<void> stage(const QString &path);
    QFuture<void> unstage(const QString &path);
    QFuture<void> discard(const FileStatus &entry);
    QFuture<void> stageAll();
    QFuture<void> unstageAll();
    QFuture<void> commit();
    QFuture<void> push();
    QFuture<void> commitAndPush();
    QFuture<void> createBranchFlow();
    QFuture<void> initRepo();
    QFuture<void> showDiff(const QString &path, const std::optional<QString> &commit = std::nullopt, bool staged = false);
    QFuture<void> showCommit(const PanelCommit &commit);

    // The parts tests drive.
    QPlainTextEdit *commitBox() const { return m_commitBox; }
    QPushButton *commitButton() const { return m_commitButton; }
    QPushButton *pushButton() const { return m_pushButton; }
    // Null while there is nothing to commit.
    QPushButton *commitAndPushButton() const { return m_commitPush; }
    QTabBar *tabs() const { return m_tabs; }
    // "loading", "notRepo" or "repo".
    QString page() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Busy, the action, the outcome's notice, then a refresh whatever the outcome.
    QFuture<void> run(std::function<QFuture<GitResult>()> action, const QString &okMsg,
                      std::function<void(const GitResult &)> after = {});
    // `committed` is set when the flow ran a commit that succeeded.
    QFuture<void> commitFlow(std::shared_ptr<bool> committed);
    QFuture<GitResult> pushAction();
    QFuture<bool> confirm(const QString &title, const QString &body, bool danger);
    void toast(const QString &text, bool error = false);
    void setBusy(bool on);
    void rebuild();
    void rebuildHeader();
    void rebuildChanges();
    void rebuildHistory();
    QWidget *section(const QString &title, const QList<FileStatus> &rows, const QColor &color, bool stagedSection,
                     std::function<void()> onAction, const QString &actionIcon, const QString &actionTip, QWidget *parent);
    QWidget *fileRow(const FileStatus &entry, bool stagedSection, QWidget *parent);
    QPushButton *rowIcon(const QString &icon, const QString &tip, const QColor &color, std::function<void()> tap, QWidget *parent);

    Options m_options;
    EditorGitPanelCore *m_core;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_loadingPage = nullptr, *m_notRepoPage = nullptr, *m_repoPage = nullptr;
    QPushButton *m_initButton = nullptr;
    QVBoxLayout *m_headerHost = nullptr;
    QWidget *m_header = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_tabPages = nullptr;
    QPlainTextEdit *m_commitBox = nullptr;
    QPushButton *m_commitButton = nullptr, *m_pushButton = nullptr, *m_commitPush = nullptr;
    QVBoxLayout *m_changesHost = nullptr;
    QWidget *m_changesList = nullptr;
    QVBoxLayout *m_historyHost = nullptr;
    QWidget *m_historyList = nullptr;
};
