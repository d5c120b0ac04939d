#pragma once
// File upload of one SSH terminal pane: files dropped on the terminal, or picked with the round
// attach button in its corner, go over SFTP on the pane session's own connection into
// ".wrenfel-drops" of the login folder (a file of the same name is replaced), and their
// absolute paths, shell-quoted, are typed at the prompt between spaces, without a line end and
// without bracketed paste.
//
// One upload at a time per pane; a batch that comes meanwhile, an empty batch or a session
// without a live shell is ignored silently. Folders in a drop are skipped. A local file that
// cannot be read drops the whole batch before anything is sent. A failure stops the batch:
// the red message shows it, and the files sent before it are still typed, followed by the
// green count. Files are read and written in pieces of 1 MiB, one after the other, so memory
// stays flat and the shell of the same connection keeps answering during a large upload.
#include <QObject>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPushButton;
class QWidget;
class SshPaneWidget;
class SshTerminalSession;
class BusySpinner;

class SshPaneUpload : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPiece = 1 << 20;
    static inline const QString kFolder = QStringLiteral(".wrenfel-drops");

    SshPaneUpload(SshPaneWidget *pane, SshTerminalSession *session);

    bool isUploading() const { return m_uploading; }
    bool isDragOver() const { return m_dragOver; }
    QPushButton *attachButton() const { return m_attach; }
    QWidget *overlay() const { return m_overlay; }

    // The drop road: regular files only, in order.
    void uploadDroppedFiles(const QStringList &localPaths);
    // The attach button's road: nothing while uploading or not connected.
    void pickAndUpload();
    // Both roads end here: (name, local path) pairs.
    void uploadFiles(const QList<std::pair<QString, QString>> &items);

Q_SIGNALS:
    void finished(const QStringList &remotePaths, const QString &error);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUploading(bool on);
    void setDragOver(bool on);
    void refreshOverlay();

    QPointer<SshPaneWidget> m_pane;
    QPointer<SshTerminalSession> m_session;
    QPointer<QWidget> m_overlay; // goes with the page, before the viewport it filters
    QWidget *m_overlayIcon = nullptr;
    BusySpinner *m_overlaySpinner = nullptr;
    QLabel *m_overlayTitle = nullptr;
    QLabel *m_overlayText = nullptr;
    QPushButton *m_attach = nullptr;
    BusySpinner *m_attachSpinner = nullptr;
    bool m_uploading = false;
    bool m_dragOver = false;
};
