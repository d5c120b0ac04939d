#pragma once
// The right panel's staging area: the header ("Changes", n file), a scrolling list of the
// conflict group, the unstaged and the staged files with their actions, and the commit box
// fixed below it (AI message, message field, amend toggle, Commit and Commit & Push). Rows are
// made again on every refresh; the message field stays and mirrors GitScreenActions::message().
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "domain/services/git/git_types.h"

class GitClientScreenState;
class GitHistoryActions;
class GitScreenActions;
class BusySpinner;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace GitPanelParts {
// The 38-pixel strip over a right-panel view: teal icon, bold title, monospace subtitle, and
// the trailing element at the far right.
QWidget *panelHeader(const QString &icon, const QString &title, const QString &subtitle, QWidget *trailing = nullptr,
                     QWidget *parent = nullptr);
// The strip over a file list: label + " (" + count + ")", and a teal text button for the action.
QWidget *fileGroupHeader(const QString &label, int count,
                         const std::optional<std::pair<QString, std::function<void()>>> &action = std::nullopt,
                         QWidget *parent = nullptr);
} // namespace GitPanelParts

class GitStagingPanel : public QWidget {
    Q_OBJECT
public:
    // With `history` each file row has the file's history and blame menu.
    GitStagingPanel(GitClientScreenState &state, GitScreenActions &actions, QWidget *parent = nullptr,
                    GitHistoryActions *history = nullptr);
    void refresh();

    QPlainTextEdit *messageField() const { return m_message; }
    QPushButton *commitButton() const { return m_commit; }
    QPushButton *pushButton() const { return m_push; }
    QPushButton *aiButton() const { return m_ai; }
    QPushButton *amendToggle() const { return m_amend; }

private:
    QWidget *fileRow(const FileStatus &entry, bool stagedList, QWidget *parent);
    QWidget *conflictGroup(QWidget *parent);
    QWidget *buildCommitBox();
    void refreshCommitBox();

    GitClientScreenState &m_state;
    GitScreenActions &m_actions;
    GitHistoryActions *m_history;
    QVBoxLayout *m_column;
    QWidget *m_header = nullptr;
    QWidget *m_listHost = nullptr;
    QVBoxLayout *m_list = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QPushButton *m_ai = nullptr, *m_amend = nullptr, *m_commit = nullptr, *m_push = nullptr;
    BusySpinner *m_aiSpinner = nullptr;
    bool m_syncing = false;
};
