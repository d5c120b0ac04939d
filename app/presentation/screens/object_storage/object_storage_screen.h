#pragma once
// The object storage tool: a two-panel file manager, a local folder on the left and the
// buckets and objects of the selected storage account on the right, under the account header
// (picker, edit, delete, Add Account). With no saved account the empty-accounts view stands in
// for the panels. The remote state and its listings live in ObjectStorageBrowser; this screen
// draws it, keeps the local folder, and asks through its own small dialogs.
//
// Transfers and the remote object actions belong to the screen's second share: their buttons
// and gestures call the hooks below, which do nothing until that share sets them.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/s3_profile.h"
#include "presentation/screens/object_storage/object_storage_actions.h"
#include "presentation/screens/object_storage/object_storage_support.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class ObjectStorageBrowser;
class ObjectStorageTransferBar;
class ObjectStorageProfileDialog;
class ObjectStorageRowList;
class S3ProfileProvider;

class ObjectStorageScreen : public QWidget, public ObjectStorageActionHost {
    Q_OBJECT
public:
    explicit ObjectStorageScreen(QWidget *parent = nullptr);
    ~ObjectStorageScreen() override;

    ObjectStorageBrowser *browser() const override { return m_browser; }
    QWidget *hostWidget() override { return this; }
    // Transfers and the remote object actions; the hooks below call these.
    ObjectStorageActions *actions() const { return m_actions; }
    ObjectStorageTransferBar *transferBar() const { return m_transferBar; }

    // Accounts.
    QFuture<void> connectTo(const S3Profile &profile);
    void autoSelectProfile();
    void editProfile(const std::optional<S3Profile> &profile);
    void deleteProfile(const S3Profile &profile);
    ObjectStorageProfileDialog *profileDialog() const;

    // Local panel.
    const QString &localPath() const override { return m_localPath; }
    const QList<ObjectStorage::LocalEntry> &localEntries() const { return m_localEntries; }
    const QStringList &localSelection() const { return m_localSelection; }
    void loadLocal() override;
    void openLocal(const QString &path);
    void localUp();
    void newLocalFolder();
    void deleteSelectedLocal();
    void toggleLocal(const QString &path);
    void setLocalSort(ObjectStorage::SortBy by, bool ascending);
    // The rows as shown now (filtered and sorted).
    QList<ObjectStorage::LocalEntry> shownLocalEntries() const;

    // Remote panel.
    void setRemoteSort(ObjectStorage::SortBy by, bool ascending);
    QList<S3Entry> shownRemoteEntries() const;
    QList<S3Bucket> shownBucketList() const;
    bool dragging() const { return m_dragging; }
    // The texts the body shows instead of a list ("" while a list is shown).
    QString remoteMessage() const;

    // What the buttons and gestures call: set to the actions by the constructor (tests replace
    // them to see what is handed over); none: nothing happens.
    std::function<void(const QStringList &paths)> uploadPaths;
    std::function<void()> pickAndUpload, downloadSelected, deleteSelectedRemote, newRemoteFolder, newBucket;
    std::function<void(const QPoint &globalPos)> remoteContextMenu;

    // The small dialogs every action asks through; `answered` runs after they close.
    void prompt(const QString &title, const QString &label, std::function<void(std::optional<QString>)> answered,
                const QString &initial = {}) override;
    void confirm(const QString &title, const QString &message, std::function<void(bool)> answered) override;
    void toast(const QString &text, bool error = false) override;

    // Parts the tests reach.
    ObjectStorageRowList *localList() const { return m_localList; }
    ObjectStorageRowList *remoteList() const { return m_remoteList; }
    QLineEdit *localFilter() const { return m_localFilter; }
    QLineEdit *remoteFilter() const { return m_remoteFilter; }
    QComboBox *accountPicker() const { return m_picker; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    QWidget *remotePanel() const { return m_remotePanel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void rebuild();
    void rebuildHeader();
    void rebuildLocal();
    void rebuildRemote();
    QWidget *emptyAccounts();
    QWidget *panelHeader(QVBoxLayout *into, const QString &icon, const QColor &accent, QLabel **title, QLabel **subtitle,
                         QBoxLayout **actions);
    QPushButton *tbtn(const QString &icon, const QString &tooltip, std::function<void()> action);
    QPushButton *sortMenu(ObjectStorage::SortBy by, bool ascending, std::function<void(ObjectStorage::SortBy, bool)> chosen);
    QLineEdit *searchRow(QVBoxLayout *into, const QString &hint);

    ObjectStorageBrowser *m_browser;
    ObjectStorageActions *m_actions = nullptr;
    ObjectStorageTransferBar *m_transferBar = nullptr;
    S3ProfileProvider &m_store;
    QPointer<ObjectStorageProfileDialog> m_dialog;
    bool m_shownDark = false;

    QString m_localPath;
    QList<ObjectStorage::LocalEntry> m_localEntries;
    QStringList m_localSelection;
    ObjectStorage::SortBy m_localSortBy = ObjectStorage::SortBy::name;
    bool m_localAscending = true;
    ObjectStorage::SortBy m_remoteSortBy = ObjectStorage::SortBy::name;
    bool m_remoteAscending = true;
    bool m_dragging = false;

    QWidget *m_header = nullptr;
    QComboBox *m_picker = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_panels = nullptr;
    // Local panel.
    QLabel *m_localSubtitle = nullptr;
    QBoxLayout *m_localActions = nullptr;
    QLineEdit *m_localFilter = nullptr;
    QWidget *m_localSelectBar = nullptr;
    QLabel *m_localCount = nullptr;
    QStackedWidget *m_localBody = nullptr;
    ObjectStorageRowList *m_localList = nullptr;
    // Remote panel.
    QWidget *m_remotePanel = nullptr;
    QLabel *m_remoteTitle = nullptr, *m_remoteSubtitle = nullptr;
    QBoxLayout *m_remoteActions = nullptr;
    QWidget *m_crumbs = nullptr;
    QLineEdit *m_remoteFilter = nullptr;
    QWidget *m_remoteSelectBar = nullptr;
    QLabel *m_remoteCount = nullptr;
    QProgressBar *m_progress = nullptr;
    QStackedWidget *m_remoteBody = nullptr;
    QLabel *m_remoteMessage = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    ObjectStorageRowList *m_remoteList = nullptr;
    QPushButton *m_loadMore = nullptr;
    QWidget *m_dropOverlay = nullptr;
};
