#pragma once
// A slot connected to a server: a FilePanel over RemoteEntrySource (SFTP or FTP) with the
// toolbar, the ".." row, the operations on its entries (RemotePanel has the pure rules,
// SftpPanelDataOps the server calls), drops and transfers. Every server answer is taken on
// this widget, so an answer that arrives after the panel has gone changes nothing.
#include <QColor>
#include <QFuture>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

#include "domain/services/sftp/sftp_panel_data.h"
#include "presentation/screens/sftp_manager/remote_panel_model.h"
#include "presentation/screens/sftp_manager/sftp_manager_types.h"
#include "presentation/widgets/file_panel.h"

class QLabel;
class QMimeData;
class SftpDropOverlay;
class SftpTransfers;

class SftpFilePanel : public FilePanel {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;

    SftpFilePanel(std::shared_ptr<SftpPanelData> data, SftpTransfers *transfers, std::function<void()> onClose,
                  std::function<void()> onChanged, QWidget *parent = nullptr);
    ~SftpFilePanel() override;

    void setOtherPanel(std::shared_ptr<SftpPanelData> other);
    const std::shared_ptr<SftpPanelData> &data() const { return m_data; }
    SftpDropOverlay *dropOverlay() const { return m_dropOverlay; }

    // Navigation and operations; each future ends when the panel has shown the outcome.
    void navigateTo(const FileEntry &entry) override; // a file opens its menu
    void goRoot();
    QString fullPath(const QString &name) const { return RemotePanel::fullPath(currentPath(), name); }
    QFuture<void> moveToFolder(const FileEntry &entry, const QString &folder, const QString &sourceFolder);
    QFuture<void> moveToParentDir(const FileEntry &entry);
    QFuture<void> deleteItem(const FileEntry &entry);         // asks first
    QFuture<void> createFolderNamed(const QString &rawName);  // after the dialog
    QFuture<void> createFileNamed(const QString &rawName);    // after the dialog
    void copyPath(const FileEntry &entry);
    void showFileMenu(const FileEntry &entry);
    void showMoveToDialog(const FileEntry &entry);

    // Transfers (records in the manager's queue).
    QFuture<void> transferFromOtherPanel(const FileEntry &entry, std::shared_ptr<SftpPanelData> source);
    QFuture<void> downloadAndShare(const FileEntry &entry);
    QFuture<void> downloadSelection();
    QFuture<void> uploadLocalPaths(const QStringList &paths);
    QFuture<void> uploadLocalFiles(const QStringList &files);
    void pickAndUpload();
    void copyToClip(const QStringList &names);
    QFuture<void> pasteIntoRemote();

private:
    void buildToolbar();
    void refreshed() override; // the record keeps the folder shown
    void listingFailed(std::exception_ptr error) override;
    void askName(bool folder);
    void rowMenu(int index) override; // the file menu
    // Rows dragged out, and rows, local paths and desktop files dropped on the list, a folder
    // or the ".." row.
    void startDrag(int index) override;
    bool dragEvent(QEvent *event, bool onViewport) override;
    bool acceptsDrop(const QMimeData *mime, const QPoint &pos, int *folderIndex, bool *parentRow) const;
    void setDragOver(bool over);

    std::shared_ptr<SftpPanelData> m_data;
    std::shared_ptr<SftpPanelData> m_other;
    SftpTransfers *m_transfers;
    std::function<void()> m_onClose, m_onChanged;
    bool m_dragOver = false;
    QLabel *m_title = nullptr;
    SftpDropOverlay *m_dropOverlay = nullptr;
};
