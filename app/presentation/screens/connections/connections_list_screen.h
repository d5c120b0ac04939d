#pragma once
// The workspace screen of saved connections: search, engine chips, sort modes, company
// folders, the group tree and the cards; select mode with bulk move and delete; the group
// manager; the Navicat import; and the connection form, which it pushes as a page over itself.
//
// The desktop shell builds it with both callbacks. onOpenConnection(profile, isSsh) opens the
// profile as the shell's session tab (an SSH terminal when isSsh, else the database explorer);
// without it the screen pushes the explorer or terminal page over itself.
// onNavigateWithSession is kept for the embedder and never called here.
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "presentation/screens/connections/connections_list_model.h"
#include "presentation/widgets/saved_profile_screen.h"

class BaseSession;
class ConnectionListBody;
class ConnectionProvider;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class ConnectionsListScreen : public SavedProfileScreen {
    Q_OBJECT
public:
    using NavigateWithSession = std::function<void(int toolIndex, std::shared_ptr<BaseSession> session,
                                                   const ConnectionProfile &profile, const QString &dbName)>;
    using OpenConnection = std::function<void(const ConnectionProfile &profile, bool isSsh)>;

    explicit ConnectionsListScreen(NavigateWithSession onNavigateWithSession = {}, OpenConnection onOpenConnection = {},
                                   QWidget *parent = nullptr);
    ~ConnectionsListScreen() override;

    const NavigateWithSession &onNavigateWithSession() const { return m_onNavigateWithSession; }

    // State, as the screen shows it.
    const QString &query() const { return m_query; }
    const QSet<QString> &engineFilter() const { return m_engineFilter; }
    const QSet<QString> &collapsedGroupIds() const { return m_collapsed; }
    bool selectMode() const { return m_selectMode; }
    const QSet<QString> &selectedIds() const { return m_selected; }
    const std::optional<QString> &dragHoverGroupId() const { return m_dragHover; }
    QList<ConnectionProfile> filtered() const;
    ConnectionListBody *listBody() const { return m_body; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QLineEdit *searchField() const { return m_search; }

    // What the controls do.
    void setQuery(const QString &query);
    void tapChip(const QString &key);
    void toggleExpandAll();
    void toggleSelectMode();
    void toggleSelect(const QString &profileId);
    void toggleSelectAll();
    void toggleFolder(const QString &key);
    void openConnection(const ConnectionProfile &profile);
    void openSshTerminal(const ConnectionProfile &profile);
    void editConnection(const ConnectionProfile &profile);
    void addConnection();
    void duplicateProfile(const ConnectionProfile &profile);
    void confirmDelete(const ConnectionProfile &profile);
    void swipeDelete(const ConnectionProfile &profile);
    void dropOnGroup(const QString &profileId, const QString &groupId);
    // A reorder of the cards without a group as the list shows them.
    void reorderShown(int from, int to);
    void moveSelectedToGroup();
    void deleteSelected();
    void showSortSheet();
    void showGroupManager();
    void showAddGroupDialog(const std::optional<QString> &parentId);
    void showNavicatImport();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void rebuild() override;
    void rebuildToolbar();
    void rebuildChips();
    void restyle() override;
    QString addText() const override;
    // The selected profiles a bulk action works on, in sort order. Company connections are
    // not changed from here, so they are left out.
    QList<ConnectionProfile> bulkSelection() const;
    void endSelectMode();

    NavigateWithSession m_onNavigateWithSession;
    OpenConnection m_onOpenConnection;
    ConnectionProvider &m_store;

    QString m_query;
    QSet<QString> m_engineFilter;
    QSet<QString> m_collapsed;
    bool m_groupsInitialised = false;
    bool m_selectMode = false;
    QSet<QString> m_selected;
    std::optional<QString> m_dragHover;

    QWidget *m_toolbar = nullptr;
    QHBoxLayout *m_actions = nullptr;
    QLabel *m_toolbarIcon = nullptr;
    QLabel *m_toolbarTitle = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_overline = nullptr;
    QLabel *m_bigTitle = nullptr;
    QLabel *m_countLine = nullptr;
    QPushButton *m_newButton = nullptr;
    QWidget *m_searchBox = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_searchIcon = nullptr;
    QScrollArea *m_chipScroll = nullptr;
    QWidget *m_chipRow = nullptr;
    QLabel *m_sectionTitle = nullptr;
    QLabel *m_sectionBadge = nullptr;
    ConnectionListBody *m_body = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyIcon = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QLabel *m_emptySub = nullptr;
};
