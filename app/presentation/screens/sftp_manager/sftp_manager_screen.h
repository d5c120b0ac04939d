#pragma once
// The two-slot file manager: each slot shows the connection picker, a remote panel (SFTP or
// FTP) or the local disk. The slots stand side by side from 600 logical pixels of body width,
// else one above the other. A remote slot's SSH client is listed in the live-session registry
// while it is open (FTP ones are not); closing the slot or the screen removes it and closes
// the connection.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QWidget>
#include <memory>

#include "presentation/screens/sftp_manager/sftp_manager_types.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class PanelWrapper;
class SftpTransfers;

class SftpManagerScreen : public QWidget {
    Q_OBJECT
public:
    explicit SftpManagerScreen(QWidget *parent = nullptr);
    ~SftpManagerScreen() override;

    const PanelState &panel(int slot) const { return slot == 0 ? m_first : m_second; }
    TransferList &transfers();
    SftpTransfers *transferOps() const { return m_transfers; }
    QWidget *queueBar() const { return m_queueBar; }
    bool sideBySide() const { return m_sideBySide; }
    PanelWrapper *wrapper(int slot) const { return slot == 0 ? m_firstWrapper : m_secondWrapper; }
    // The slot callbacks.
    void onConnected(int slot, std::shared_ptr<SftpPanelData> data);
    void onLocal(int slot);
    void onClose(int slot);
    // The number the app bar's badge shows: slots not in mode none.
    // The slots showing a panel, a lost connection not counted.
    int activeSlots() const;
    void watchConnections();
    // "A file of that name is there already": Replace, Skip, Replace all, Cancel ("sftpReplaceDialog").
    static QFuture<ReplaceAnswer> askReplace(QWidget *parent, const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildAppBar();
    void refresh();
    void rebuildQueueBar();
    void applyLayout();
    PanelState &slotState(int slot) { return slot == 0 ? m_first : m_second; }

    PanelState m_first, m_second;
    SftpTransfers *m_transfers = nullptr;
    bool m_anyLost = false;
    QWidget *m_queueBar = nullptr;
    QWidget *m_queueHead = nullptr;
    QWidget *m_chipRow = nullptr;
    struct ShownChip {
        QWidget *chip = nullptr;
        TransferStatus status = TransferStatus::inProgress;
        QString error;
    };
    QHash<const TransferItem *, ShownChip> m_chips;
    QVBoxLayout *m_root = nullptr;
    bool m_sideBySide = true;
    bool m_dark = false;
    bool m_redrawPending = false;
    QWidget *m_appBar = nullptr;
    QLabel *m_badge = nullptr;
    QWidget *m_hintWide = nullptr;
    QWidget *m_hintNarrow = nullptr;
    QWidget *m_body = nullptr;
    QBoxLayout *m_bodyLayout = nullptr;
    QWidget *m_divider = nullptr;
    PanelWrapper *m_firstWrapper = nullptr;
    PanelWrapper *m_secondWrapper = nullptr;
};
