#pragma once
// A bottom sheet, 82 % of the window high, that asks the user for one path on a server: a file
// or a folder, chosen by browsing over SFTP on a connection of the sheet's own.
//
//   SftpPickerSheet::show(this, "/var/www", SftpPickerMode::directory, profile)
//       .then(this, [](std::optional<QString> path) { ... });
//
// The sheet connects through SshConnector::connectFromProfile (the host key checked as for
// every SSH connection), opens SFTP and lists the start folder. Paths are built as text ("/" +
// name in the root, else folder + "/" + name) and returned as built, never normalised.
// Closing the sheet in any way closes its SFTP channel, then its SSH client; a connection that
// completes after the sheet closed is closed at once. Nothing is registered as a live session.
#include <QFuture>
#include <QPromise>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/sftp_packet.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/remote_entry_list.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SftpSession;
class SshClient;

enum class SftpPickerMode { file, directory };

class SftpPickerSheet : public OverlayPanel {
    Q_OBJECT
public:
    // The chosen path, or none when the sheet is closed without a choice. An empty start path
    // means "/".
    static QFuture<std::optional<QString>> show(QWidget *context, const QString &startPath, SftpPickerMode mode,
                                                const ConnectionProfile &profile);
    ~SftpPickerSheet() override;

    // State, as the sheet shows it.
    SftpPickerMode mode() const { return m_mode; }
    bool isConnecting() const { return m_walk.connecting; }
    const QString &error() const { return m_walk.error; }
    const QString &currentPath() const { return m_walk.currentPath; }
    const QList<SftpEntry> &entries() const { return m_walk.entries; }
    bool isLoading() const { return m_walk.loading; }
    const QStringList &history() const { return m_walk.history; }
    RemoteEntryList *list() const { return m_list; }

    // What the controls do: connect (also behind "Coba Lagi"), list a folder, tap a row, go
    // back, "Pilih Ini".
    void connectToServer();
    void loadDir(const QString &path);
    void enter(const QString &name, bool isFolder);
    void goUp();
    void selectCurrentDir();

    // "512 B", "1.5 KB", "5120.0 MB": one decimal, no gigabyte step.
    static QString fmtSize(quint64 bytes);
    // The Material icon of a file row, by the lower-cased text after the last ".".
    static QString fileIcon(const QString &name);

protected:
    bool event(QEvent *event) override;

private:
    SftpPickerSheet(QWidget *host, const QString &startPath, SftpPickerMode mode, ConnectionProfile profile);
    void settle(std::optional<QString> result);
    void finish(std::optional<QString> result); // settles, then closes the sheet
    void closeConnection();
    void restyleSheet();
    void buildFrame();
    void rebuild();

    ConnectionProfile m_profile;
    SftpPickerMode m_mode;
    std::shared_ptr<QPromise<std::optional<QString>>> m_promise;
    bool m_finished = false;
    RemoteFolderWalk m_walk;

    QWidget *m_header = nullptr;
    QPushButton *m_choose = nullptr;
    QWidget *m_pathBar = nullptr;
    QPushButton *m_back = nullptr;
    QLabel *m_pathText = nullptr;
    QWidget *m_pathSpinner = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_connectingView = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QPushButton *m_forgetKey = nullptr;
    QWidget *m_emptyView = nullptr;
    RemoteEntryList *m_list = nullptr;
    bool m_dark = false;
};
