#pragma once
// The git client's top bar (52 high): the logo, "Git Client", the open repository's name and
// branch pill; while a repository is open the toolbar (fetch, the pull and push split buttons,
// new branch, stash, compare, refresh, the more menu); the projects toggle and the open button.
// Every control is disabled while a command runs (the more menu too). The bar redraws itself
// from the engine on refresh().
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class GitClientScreenState;
class GitRemoteOps;
class GitScreenActions;
class QHBoxLayout;
class QPushButton;

class GitTopBar : public QWidget {
    Q_OBJECT
public:
    // One menu entry; an empty id is a divider.
    struct Entry {
        QString id, icon, label, sub;
    };
    GitTopBar(GitClientScreenState &state, GitRemoteOps &remote, GitScreenActions &actions, QWidget *parent = nullptr);
    void refresh();

    QList<Entry> pushMenu() const;
    QList<Entry> pullMenu() const;
    static QList<Entry> moreMenu();
    // The menus' handlers: start the entry's action.
    void onPush(const QString &id);
    void onPull(const QString &id);
    void onMore(const QString &id);

private:
    QPushButton *topBtn(const QString &icon, const QString &tooltip, std::function<void()> action, const QString &badge = {},
                        const QString &name = {});
    QWidget *splitBtn(const QString &badge, const QString &icon, std::function<QList<Entry>()> menu,
                      std::function<void(const QString &)> handler, std::function<void()> main, const QString &label,
                      const QString &name);
    QWidget *menuRow(const QString &icon, const QString &label, const QString &sub, QWidget *parent);
    QWidget *moreButton();
    QWidget *branchPill();
    void popup(QWidget *anchor, const QList<Entry> &entries, std::function<void(const QString &)> handler, int minWidth);
    void toolbarButtons(QHBoxLayout *into);

    GitClientScreenState &m_state;
    GitRemoteOps &m_remote;
    GitScreenActions &m_actions;
    QHBoxLayout *m_row = nullptr;
};
