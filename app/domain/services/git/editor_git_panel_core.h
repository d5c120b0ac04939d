#pragma once
// The code editor git panel's model: the repository its folder lies in, the branch and its
// distance to the upstream, the changed files and the latest commits, refreshed through the git
// client's runner and status parser. The folder may lie below the top of its work tree; every
// command runs in the top folder once it is known, because status paths are relative to it.
#include <QColor>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

#include "domain/services/git/editor_git_rules.h"
#include "domain/services/git/git_types.h"


class EditorGitPanelCore : public QObject {
    Q_OBJECT
public:
    // `gitCandidates`: the programs tried in order for the git program.
    explicit EditorGitPanelCore(const QString &rootPath, QStringList gitCandidates, QObject *parent = nullptr);

    QString rootPath() const { return m_root; }
    // Another folder starts the start-up again; the same one changes nothing.
    void setRootPath(const QString &path);
    // The folder repository-relative paths hang from: the work tree's top, or the root before it is known.
    QString baseFolder() const { return m_top.isEmpty() ? m_root : m_top; }
    QString absolutePath(const QString &path) const { return baseFolder() + u'/' + path; }

    QFuture<void> boot();
    QFuture<void> reload();
    // What a run needs, copied: the panel may go away while git runs on the worker.
    struct Runner {
        QString bin, folder;
        // One blocking run with GIT_TERMINAL_PROMPT=0; never fails.
        GitResult operator()(const QStringList &args) const;
    };
    Runner runner() const { return {gitBin, baseFolder()}; }
    // One git run in the base folder on the git worker.
    QFuture<GitResult> git(const QStringList &args) const;
    // A sequence of runs that belong together, on the git worker.
    static QFuture<GitResult> onWorker(std::function<GitResult()> job);

    QString gitBin = QStringLiteral("git");
    bool isRepo = false;
    bool loading = true;
    bool busy = false;
    QString branch;
    int toPush = 0;
    int toPull = 0;
    QList<FileStatus> files;
    QList<PanelCommit> commits;

Q_SIGNALS:
    // The state changed: redraw.
    void changed();
    // A refresh ended.
    void reloaded();

private:
    QString m_root;
    QString m_top;
    QStringList m_candidates;
    quint64 m_bootGeneration = 0;
    quint64 m_reloadGeneration = 0;
};
