#pragma once
// A slot showing this machine's disk: a FilePanel over LocalEntrySource (selection and
// type-ahead keyed by paths), drags of local paths to a remote panel, remote rows and desktop
// files dropped in, the item menu with the manager's file clipboard, and uploads of the
// selection to the other slot when it is a server.
#include <QFuture>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "presentation/screens/sftp_manager/local_panel_model.h"
#include "presentation/screens/sftp_manager/sftp_manager_types.h"
#include "presentation/widgets/file_panel.h"

class QPushButton;
class LocalEntrySource;
class SftpDropOverlay;
class SftpTransfers;

class LocalFilePanel : public FilePanel {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;

    LocalFilePanel(SftpTransfers *transfers, std::function<void()> onClose, QWidget *parent = nullptr,
                   std::optional<QString> root = std::nullopt);

    void setOtherPanel(std::shared_ptr<SftpPanelData> other); // none: not a server
    SftpDropOverlay *dropOverlay() const { return m_dropOverlay; }

    void navigateTo(const FileEntry &entry) override; // links to folders open their target
    // Tests put a failing reader in place of the disk's (root reads every folder).
    using Lister = std::function<QList<LocalPanel::Entry>(const QString &folder)>;
    void setListerForTesting(Lister lister);
    QStringList dragPaths(int index) const;

    // Remote rows and desktop files coming in.
    QFuture<void> downloadFromRemote(const FileEntry &entry, std::shared_ptr<SftpPanelData> source);
    void dropDesktopFiles(const QStringList &paths);
    // The file clipboard.
    void copyToClip(const QString &path);
    QFuture<void> pasteIntoLocal();
    void copyPath(const QString &path);
    // Create dialogs' effects (after the dialog).
    void createNamed(const QString &rawName, bool folder);
    // Uploads to the other slot's server.
    QFuture<void> uploadToRemote(const QString &file);
    QFuture<void> uploadSelectedToRemote();

private:
    void buildHeader();
    void showFileSheet(const LocalPanel::Entry &entry);
    void askName(bool folder);
    // A folder it may not read asks for one it may.
    void listingFailed(std::exception_ptr error) override;
    void pickRootFolderFallback();
    // The item menu, drags of local paths out, remote rows and desktop files in.
    void rowMenu(int index) override;
    void startDrag(int index) override;
    bool dragEvent(QEvent *event, bool onViewport) override;
    void refreshed() override; // the upload button follows the other slot

    std::shared_ptr<LocalEntrySource> m_disk;
    SftpTransfers *m_transfers;
    std::function<void()> m_onClose;
    std::shared_ptr<SftpPanelData> m_other;
    QPushButton *m_uploadSelection = nullptr;
    SftpDropOverlay *m_dropOverlay = nullptr;
};
