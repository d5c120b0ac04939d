#pragma once
// A slot connected to a server: the toolbar, the path bar, the listing of one remote folder
// and the operations on its entries (RemotePanel has the pure rules, SftpPanelDataOps the
// server calls). Every server answer is taken on this widget, so an answer that arrives after
// the panel has gone changes nothing.
#include <QColor>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "domain/services/sftp/sftp_panel_data.h"
#include "presentation/screens/sftp_manager/remote_panel_model.h"
#include "presentation/screens/sftp_manager/sftp_manager_types.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QMimeData;
class QListView;
class QStackedWidget;
class QPushButton;
class RemoteRowsModel;
class SftpDropOverlay;
class SftpTransfers;

class SftpFilePanel : public QWidget {
public:
    static constexpr int kRowHeight = 36;

    SftpFilePanel(std::shared_ptr<SftpPanelData> data, SftpTransfers *transfers, std::function<void()> onClose,
                  std::function<void()> onChanged, QWidget *parent = nullptr);
    ~SftpFilePanel() override;

    void setOtherPanel(std::shared_ptr<SftpPanelData> other);
    const std::shared_ptr<SftpPanelData> &data() const { return m_data; }

    // State as the panel shows it.
    const QString &currentPath() const { return m_currentPath; }
    const QStringList &history() const { return m_history; }
    const QList<SftpEntry> &entries() const { return m_entries; }
    bool isLoading() const { return m_loading; }
    const RemotePanel::Selection &selection() const { return m_selection; }
    QString pathFieldText() const;
    QListView *listView() const { return m_view; }
    SftpDropOverlay *dropOverlay() const { return m_dropOverlay; }

    // Navigation and operations; each future ends when the panel has shown the outcome.
    QFuture<void> loadDirectory(const QString &path);
    void navigateTo(const SftpEntry &entry);
    void navigateUp();
    void goRoot();
    void submitPath(const QString &text);
    QString fullPath(const QString &name) const { return RemotePanel::fullPath(m_currentPath, name); }
    QFuture<void> moveToFolder(const SftpEntry &entry, const QString &folder, const QString &sourceFolder);
    QFuture<void> moveToParentDir(const SftpEntry &entry);
    QFuture<void> deleteItem(const SftpEntry &entry);         // asks first
    QFuture<void> createFolderNamed(const QString &rawName);  // after the dialog
    QFuture<void> createFileNamed(const QString &rawName);    // after the dialog
    void copyPath(const SftpEntry &entry);
    void showFileMenu(const SftpEntry &entry);
    void showMoveToDialog(const SftpEntry &entry);

    // Transfers (records in the manager's queue).
    QFuture<void> transferFromOtherPanel(const SftpEntry &entry, std::shared_ptr<SftpPanelData> source);
    QFuture<void> downloadAndShare(const SftpEntry &entry);
    QFuture<void> downloadSelection();
    QFuture<void> uploadLocalPaths(const QStringList &paths);
    QFuture<void> uploadLocalFiles(const QStringList &files);
    void pickAndUpload();
    void copyToClip(const QStringList &names);
    QFuture<void> pasteIntoRemote();

    // Pointer and keys on rows (index into the entries).
    void clickRow(int index, Qt::KeyboardModifiers modifiers);
    void doubleClickRow(int index);
    void selectAll();
    void typeAhead(QChar c);
    void clearSelection();
    void setTypeAheadClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    // The notice the panel showed last (tests).
    const QString &lastError() const { return m_lastError; }
    const QString &lastNotice() const { return m_lastNotice; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void setDragOver(bool over);
    void buildPathBar();
    void refreshView();
    void showError(const QString &message);
    void showNotice(const QString &message, const QColor &color);
    int entryIndexAt(const QPoint &viewportPos, bool *parentRow = nullptr) const;
    bool handleKey(QKeyEvent *event);
    void askName(bool folder);
    void startDrag(int index);
    bool acceptsDrop(const QMimeData *mime, const QPoint &pos, int *folderIndex, bool *parentRow) const;

    std::shared_ptr<SftpPanelData> m_data;
    std::shared_ptr<SftpPanelData> m_other;
    SftpTransfers *m_transfers;
    std::function<void()> m_onClose, m_onChanged;
    QString m_currentPath = QStringLiteral("/");
    QStringList m_history{QStringLiteral("/")};
    QList<SftpEntry> m_entries;
    bool m_loading = false;
    RemotePanel::Selection m_selection;
    RemotePanel::TypeAhead m_typeAhead;
    std::function<qint64()> m_clock;
    QElapsedTimer m_elapsed;
    QString m_dropFolder;
    bool m_parentDropHover = false;
    bool m_dragOver = false;
    QPoint m_pressPos;
    int m_pressIndex = -1;
    QString m_lastError, m_lastNotice;

    QLabel *m_title = nullptr;
    QPushButton *m_back = nullptr;
    QLineEdit *m_pathField = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_selectBar = nullptr;
    QLabel *m_selectCount = nullptr;
    QWidget *m_progress = nullptr;
    QStackedWidget *m_area = nullptr;
    QListView *m_view = nullptr;
    RemoteRowsModel *m_model = nullptr;
    SftpDropOverlay *m_dropOverlay = nullptr;
};
