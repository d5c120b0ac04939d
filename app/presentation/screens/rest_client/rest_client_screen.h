#pragma once
// The HTTP / REST client tool ("rest"): request tabs, the URL row, the request sections and
// the response, split by a divider; the collections sidebar; the title bar's actions.
//
// Layout: 560 pixels of width and more is wide (the sidebar of 260 pixels beside the main
// column, every title-bar action); narrower, the title bar gathers the wide-only actions in
// "More actions" and the sidebar lies over the main column (82 % of the width, at most 320)
// on a scrim that hides it when tapped. The split, the sidebar and the response view belong to
// the screen, not to a tab. A file dragged over the screen shows the drop highlight; a dropped
// .json file (any letter case) opens the Postman import, any other gives rest_drop_only_json.
//
// Start: one tab "New Request" on the sample API (host from the preference
// "rest_sample_api_host", default reqres.in), the saved responses loaded, the screen's key
// handler installed for its lifetime (it acts only while the screen is shown; Escape stops
// the active tab's request), the tutorial once, 500 ms after the first frame.
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/api_collection.h"
#include "domain/models/request_history_entry.h"
#include "domain/models/saved_response.h"
#include "presentation/screens/rest_client/rest_save_request_dialog.h"
#include "presentation/screens/rest_client/rest_tree_host.h"
#include "presentation/widgets/unsaved_changes.h"
#include "domain/services/rest_client/rest_response.h"

class QLabel;
class QPushButton;
class QToolButton;
class QMenu;
class ApiWorkspaceProvider;
class RestClientState;
class RestCollectionsPage;
class RestEnvironmentsPanel;
class RestRequestSending;
class RestRequestTabBar;
class RestSplitArea;
class RestUrlRow;

class RestClientScreen : public QWidget, public RestTreeHost, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr int kNarrowWidth = 560;
    static constexpr int kSidebarWidth = 260;
    static const QString kSampleHostPreference;
    static const QString kDefaultSampleHost;
    // "https://" + host + "/api/users?page=2".
    static QString sampleUrl();

    // asPage: the screen is a pushed page, so Back closes it.
    explicit RestClientScreen(bool asPage = false, QWidget *parent = nullptr);
    ~RestClientScreen() override;

    RestClientState &state() const override { return *m_state; }
    QWidget *hostWidget() override { return this; }
    RestRequestSending &sending() const { return *m_sending; }
    bool isWide() const { return width() >= kNarrowWidth; }

    // The operations the buttons run.
    QFuture<void> sendRequest();
    void newRequest();
    void replayFromHistory(const RequestHistoryEntry &entry);
    void openRequestHistory();
    void startRestTutorial();
    // The screen-wide drop of files (local paths).
    void dropFiles(const QStringList &paths);
    void setShowSidebar(bool show);
    // The active tab as a curl command: URL, method, its header rows as JSON and the raw body.
    QString generateCurl();
    void showCurlDialog();
    // Every collection and saved response into one Postman file; the Postman import dialog,
    // with a dropped file when given.
    void exportCollections();
    void showImportPostmanDialog(const std::optional<QString> &initialPath);

    // ---- saved requests ----
    ApiWorkspaceProvider &store() const { return m_store; }
    // Opens a saved request in a tab (an open tab of the same name and URL is only made active).
    void loadSavedRequest(const ApiRequest &request) override;
    // Opens the request and, after the next frame, shows the example as its response.
    void loadExampleResponse(const ApiRequest &request, const SavedResponse &example) override;
    QFuture<void> reloadSavedResponses() override;
    // Opens the request; with a response in its tab, "Save as Example" for it, else a hint.
    void addExampleFromTree(const ApiRequest &request) override;
    // Updates the linked saved request (nothing for an unlinked tab) and re-links the tab to
    // what the store returned.
    QFuture<void> doSaveCurrentRequest();
    RestSaveRequestDialog *showSaveRequestDialog(bool saveAsNew);

    // Request tabs changed since they were opened or saved: the close question names them;
    // saving updates a linked request and asks where to keep an unlinked one (closing that
    // dialog keeps the tab unsaved), discarding asks no more.
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;
    void showSaveResponseDialog(const RestResponse &response);
    void showEnvManager();
    RestCollectionsPage *collectionsPage() const { return m_collectionsPage; }
    RestEnvironmentsPanel *environmentsPanel() const { return m_envPanel; }

    // Parts of the frame, for tests.
    RestRequestTabBar *tabBar() const { return m_tabBar; }
    RestUrlRow *urlRow() const { return m_urlRow; }
    RestSplitArea *splitArea() const { return m_split; }
    QWidget *sidebar() const { return m_sidebar; }
    QWidget *scrim() const { return m_scrim; }
    QWidget *titleBar() const { return m_titleBar; }
    QWidget *dropOverlay() const { return m_dropOverlay; }
    QMenu *moreMenu() const { return m_moreMenu; }
    // The title-bar action of an object name ("restEnvButton", "restSaveButton", …).
    QWidget *titleAction(const QString &objectName) const;

Q_SIGNALS:
    void backRequested();
    void savedResponsesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildUi();
    QWidget *buildTitleBar();
    QWidget *buildSidebar();
    QWidget *buildDropOverlay();
    void refresh();
    void refreshTitleBar();
    void placeLayout();
    bool handleKeyEvent(QKeyEvent *event);
    void saveFromShortcut();
    QFuture<void> saveActiveAs(const QString &tabId, const RestSaveRequestDialog::Choice &choice, bool update);
    // Saves one tab (made active); true once nothing of it is left unsaved.
    QFuture<bool> saveTabForClose(const QString &tabId);
    void askThenCloseTab(int index);
    void clearGuardLater();

    // ---- the places the later REST issues fill ----
    QWidget *buildSidebarPage(int sidebarTab);
    QWidget *buildSavedResponsesSection();

    bool m_asPage;
    bool m_dark = false;
    bool m_rebuildQueued = false;
    ApiWorkspaceProvider &m_store;
    RestClientState *m_state;
    RestRequestSending *m_sending;

    QWidget *m_root = nullptr;
    QWidget *m_titleBar = nullptr;
    QWidget *m_main = nullptr;
    QWidget *m_sidebar = nullptr;
    QWidget *m_sidebarClose = nullptr;
    QWidget *m_scrim = nullptr;
    QWidget *m_dropOverlay = nullptr;
    QWidget *m_savedSlot = nullptr;
    RestRequestTabBar *m_tabBar = nullptr;
    RestUrlRow *m_urlRow = nullptr;
    RestSplitArea *m_split = nullptr;
    QPushButton *m_sidebarToggle = nullptr;
    QPushButton *m_envButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QToolButton *m_moreButton = nullptr;
    QMenu *m_moreMenu = nullptr;
    QList<QWidget *> m_wideOnly;
    RestTreeMemory m_treeMemory;
    bool m_savedSectionOpen = false;
    RestCollectionsPage *m_collectionsPage = nullptr;
    RestEnvironmentsPanel *m_envPanel = nullptr;
};
