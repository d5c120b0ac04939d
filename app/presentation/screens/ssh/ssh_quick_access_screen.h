#pragma once
// The "ssh" tool: one searchable list of the saved SSH hosts and of the database connections
// that reach a server over SSH, filed into nested groups. From it the user opens a host in the
// terminal (the desktop shell's session tab when onOpenSession is given), opens several in the
// hub, adds, edits, deletes, sorts and reorders hosts and moves entries between groups. It also
// opens the terminal for the host the command palette leaves in pendingSshProfileId.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/connection_profile.h"
#include "presentation/screens/ssh/ssh_list_model.h"
#include "presentation/widgets/saved_profile_screen.h"

class ConnectionProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class SshListBody;
class SshProfileProvider;

class SshQuickAccessScreen : public SavedProfileScreen {
    Q_OBJECT
public:
    using OpenSession = std::function<void(const ConnectionProfile &)>;

    // withBack: a back arrow that emits backRequested (the screen is a pushed page).
    explicit SshQuickAccessScreen(OpenSession onOpenSession = {}, bool withBack = false, QWidget *parent = nullptr);
    ~SshQuickAccessScreen() override;

    // State, as the screen shows it.
    const QString &query() const { return m_query; }
    const QSet<QString> &selectedKeys() const { return m_selected; }
    const QSet<QString> &collapsedGroupIds() const { return m_collapsed; }
    const std::optional<QString> &dragHoverGroupId() const { return m_dragHover; }
    // The full entry list of the last redraw.
    const QList<SshList::Entry> &entries() const { return m_entries; }
    SshListBody *listBody() const { return m_body; }
    QLineEdit *searchField() const { return m_search; }
    QWidget *selectionBar() const { return m_selectionBar; }
    QWidget *emptyState() const { return m_empty; }
    QLabel *emptyTitle() const { return m_emptyTitle; }

    // What the controls do.
    void setQuery(const QString &query);
    void openEntry(const QString &key);
    void editEntry(const QString &key);
    void addHost();
    // fromSwipe only changes nothing else here: a card that is refused slides back.
    void requestDelete(const QString &key);
    void removeFromGroup(const QString &key);
    void toggleSelect(const QString &key);
    void clearSelection();
    void openHub();
    void dropOnGroup(const QString &key, const QString &groupId);
    void toggleGroup(const QString &groupId);
    void reorderUngrouped(int oldIndex, int newIndex);
    void showSortSheet();
    void showGroupManager();
    void showAddGroupDialog(const std::optional<QString> &parentId);

Q_SIGNALS:
    void backRequested();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void restyle() override;
    void rebuild() override;
    QString addText() const override;
    void handlePending();
    void openTerminalPage(const ConnectionProfile &profile);

    OpenSession m_onOpenSession;
    bool m_withBack;
    SshProfileProvider &m_store;
    ConnectionProvider &m_connections;

    QString m_query;
    QSet<QString> m_selected;
    QSet<QString> m_collapsed;
    bool m_collapsedOnce = false;
    std::optional<QString> m_dragHover;
    QList<SshList::Entry> m_entries;

    QWidget *m_appBar = nullptr;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QToolButton *m_sortButton = nullptr;
    QToolButton *m_groupsButton = nullptr;
    QPushButton *m_selectionChip = nullptr;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    SshListBody *m_body = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptyHint = nullptr;
    QWidget *m_selectionBar = nullptr;
    QLabel *m_selectionCount = nullptr;
    QLabel *m_selectionHint = nullptr;
    QPushButton *m_openAll = nullptr;
};
