#pragma once
// The right panel while a commit is selected: the panel header ("Commit", the short hash, the
// detail menu), the selectable subject, author and date, the full hash, then "FILES CHANGED"
// with the commit's files and their added and removed line counts ("—" while none are listed).
// A file row opens that file's diff at the commit; its menu opens the file's history or blame.
// The panel is rebuilt only when the commit or its files changed.
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/services/git/git_types.h"

class GitClientScreenState;
class GitHistoryActions;
class QLabel;
class QPushButton;
class QVBoxLayout;

class GitCommitDetail : public QWidget {
    Q_OBJECT
public:
    GitCommitDetail(GitClientScreenState &state, GitHistoryActions &history, QWidget *parent = nullptr);
    void refresh();
    QPushButton *menuButton() const { return m_menu; }
    void showDetailMenu();

private:
    void rebuild(const Commit *commit);

    GitClientScreenState &m_state;
    GitHistoryActions &m_history;
    QVBoxLayout *m_column;
    QPushButton *m_menu = nullptr;
    std::optional<Commit> m_shown;
    QList<ChangedFile> m_files;
    bool m_built = false;
};
