#pragma once
// A slot showing this machine's disk: one folder at a time, selection and type-ahead as in the
// remote panel (keyed by paths), drags of local paths to a remote panel, remote rows and
// desktop files dropped in, the item menu with the manager's file clipboard, and uploads of
// the selection to the other slot when it is a server.
#include <QElapsedTimer>
#include <QFuture>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "presentation/screens/sftp_manager/local_panel_model.h"
#include "presentation/screens/sftp_manager/remote_panel_model.h"
#include "presentation/screens/sftp_manager/sftp_manager_types.h"

class QLabel;
class QLineEdit;
class QListView;
class QMimeData;
class QPushButton;
class QStackedWidget;
class LocalRowsModel;
class SftpDropOverlay;
class SftpTransfers;
struct SftpEntry;

class LocalFilePanel : public QWidget {
public:
    static constexpr int kRowHeight = 36;

    LocalFilePanel(SftpTransfers *transfers, std::function<void()> onClose, QWidget *parent = nullptr,
                   std::optional<QString> root = std::nullopt);

    void setOtherPanel(std::shared_ptr<SftpPanelData> other); // none: not a server
    const QString &currentPath() const { return m_currentPath; }
    const QStringList &history() const { return m_history; }
    const QList<LocalPanel::Entry> &entries() const { return m_entries; }
    const RemotePanel::Selection &selection() const { return m_selection; }
    QString pathFieldText() const;
    QListView *listView() const { return m_view; }
    SftpDropOverlay *dropOverlay() const { return m_dropOverlay; }
    const QString &lastError() const { return m_lastError; }
    const QString &lastNotice() const { return m_lastNotice; }

    void loadDirectory(const QString &path);
    void navigateTo(const LocalPanel::Entry &entry);
    void navigateUp();
    void submitPath(const QString &text);
    void clickRow(int index, Qt::KeyboardModifiers modifiers);
    void doubleClickRow(int index);
    void selectAll();
    void clearSelection();
    void typeAhead(QChar c);
    void setTypeAheadClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // Tests put a failing reader in place of the disk's (root reads every folder).
    using Lister = std::function<QList<LocalPanel::Entry>(const QString &folder)>;
    void setListerForTesting(Lister lister) { m_lister = std::move(lister); }
    QStringList dragPaths(int index) const;

    // Remote rows and desktop files coming in.
    QFuture<void> downloadFromRemote(const SftpEntry &entry, std::shared_ptr<SftpPanelData> source);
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void buildPathBar();
    void refreshView();
    void showError(const QString &message);
    void showNotice(const QString &message);
    void showItemMenu(int index);
    void showFileSheet(const LocalPanel::Entry &entry);
    void askName(bool folder);
    void pickRootFolderFallback();
    void startDrag(int index);
    int rowAt(const QPoint &pos) const;

    SftpTransfers *m_transfers;
    std::function<void()> m_onClose;
    std::shared_ptr<SftpPanelData> m_other;
    QString m_currentPath;
    QStringList m_history;
    QList<LocalPanel::Entry> m_entries;
    bool m_loading = true;
    RemotePanel::Selection m_selection;
    RemotePanel::TypeAhead m_typeAhead;
    std::function<qint64()> m_clock;
    Lister m_lister;
    QElapsedTimer m_elapsed;
    QPoint m_pressPos;
    int m_pressIndex = -1;
    QString m_lastError, m_lastNotice;

    QPushButton *m_back = nullptr;
    QLineEdit *m_pathField = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_selectBar = nullptr;
    QLabel *m_selectCount = nullptr;
    QPushButton *m_uploadSelection = nullptr;
    QWidget *m_progress = nullptr;
    QStackedWidget *m_area = nullptr;
    QListView *m_view = nullptr;
    LocalRowsModel *m_model = nullptr;
    SftpDropOverlay *m_dropOverlay = nullptr;
};
