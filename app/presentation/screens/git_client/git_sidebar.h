#pragma once
// The left column of the git client's workspace (236 wide): "WORKSPACE" with "Changes" and its
// badge, "LOCAL" (the checked-out branch bold and teal), "REMOTE", then "TAGS" and "STASHES"
// when there are any. A tap checks a branch or tag out, applies a stash or selects the working
// changes; the three-dots buttons open the branch, remote and stash menus. It keeps no state of
// its own and is rebuilt only when what it shows changed.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/services/git/git_history_rules.h"
#include "domain/services/git/git_types.h"

class GitClientScreenState;
class GitHistoryActions;
class QLabel;
class QPushButton;
class QVBoxLayout;

class GitSidebar : public QWidget {
    Q_OBJECT
public:
    GitSidebar(GitClientScreenState &state, GitHistoryActions &history, QWidget *parent = nullptr);
    void refresh();
    // The section titles shown, in order.
    QStringList sectionTitles() const;
    // The entries of a section ("LOCAL", ...), as tap-able rows; each has the property "label".
    QList<QPushButton *> entries(const QString &section) const;
    // Opens an entry's menu (the menu button's press).
    void openMenu(QPushButton *entry);

private:
    struct Shown {
        QList<GitRef> local, remote, tags;
        QStringList stashes;
        int changes = 0;
        bool wipSelected = false;
        std::optional<QString> branch;
        bool detached = false;
        bool operator==(const Shown &) const = default;
    };
    void rebuild();
    QWidget *section(const QString &title, const QString &icon, const QList<QWidget *> &rows);
    struct Tile {
        QString icon, label;
        std::function<void()> tap;
        QString badge;
        bool bold = false;
        QColor color;
        std::function<QList<GitHistoryRules::MenuEntry>()> menu; // none: no menu button
        std::function<void(const QString &)> onMenu;
        bool selected = false;
    };
    QPushButton *navTile(const Tile &tile);

    GitClientScreenState &m_state;
    GitHistoryActions &m_history;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_layout = nullptr;
    std::optional<Shown> m_shown;
};
