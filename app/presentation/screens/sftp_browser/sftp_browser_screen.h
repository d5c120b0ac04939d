#pragma once
// A one-list browser of one server's files over SFTP, opened as a full page from the SSH
// terminal. It reuses the terminal's SSH client when handed one (and never closes it) or
// connects by itself with SftpBrowserParams (and closes that client when it goes). It lists
// folders, enters them and goes back, refreshes, downloads a file into the documents folder,
// deletes a file after a confirmation and uploads picked files into the folder shown.
//
// Work that ends after the screen has gone changes nothing; a client the browser opened that
// way is closed at once, and a retry closes the browser's own client of the failed attempt.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/sftp_packet.h"
#include "presentation/widgets/remote_entry_list.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class SftpSession;
class SshClient;

class SftpBrowserScreen : public QWidget {
    Q_OBJECT
public:
    // Browses over `client` (a terminal's authenticated client), or connects by itself when
    // it is null.
    SftpBrowserScreen(ConnectionProfile profile, std::shared_ptr<SshClient> client, QWidget *parent = nullptr);
    // Connects by itself.
    explicit SftpBrowserScreen(ConnectionProfile profile, QWidget *parent = nullptr);
    ~SftpBrowserScreen() override;

    // State, as the screen shows it.
    bool isConnecting() const { return m_walk.connecting; }
    const QString &error() const { return m_walk.error; }
    const QString &currentPath() const { return m_walk.currentPath; }
    const QList<SftpEntry> &entries() const { return m_walk.entries; }
    const QStringList &history() const { return m_walk.history; }
    bool isLoading() const { return m_walk.loading; }
    bool isUploading() const { return m_uploading; }
    const QString &uploadingName() const { return m_uploadingName; }
    bool ownsClient() const { return m_ownsClient; }
    std::shared_ptr<SshClient> client() const { return m_walk.client; }
    RemoteEntryList *list() const { return m_list; }
    // Every snack bar text shown so far, oldest first.
    const QStringList &notices() const { return m_notices; }

    // What the controls do.
    void connectToServer(); // also behind the retry button
    void loadDirectory(const QString &path);
    void navigateTo(const QString &name, bool isFolder);
    void navigateUp();
    void showFileOptions(const QString &name, const QString &path);
    void confirmDelete(const QString &name, const QString &path);
    QFuture<void> downloadFile(const QString &name, const QString &path);
    QFuture<void> uploadFile();

    // The child path of a name: current path + name when it ends in "/", else with a "/".
    QString childPath(const QString &name) const;
    // The Material icon of a file row, by the lower-cased text after the last ".".
    static QString fileIcon(const QString &name);

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void rebuild();
    void notice(const QString &text, const QColor &background, int durationMs = 2000);
    void placeUploadButton();

    ConnectionProfile m_profile;
    std::shared_ptr<SshClient> m_given;
    bool m_uploading = false;
    QString m_uploadingName;
    bool m_ownsClient = false;
    QStringList m_notices;
    RemoteFolderWalk m_walk;
    bool m_dark = false;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_connectingView = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_forgetKey = nullptr;
    QWidget *m_folderView = nullptr;
    QWidget *m_backButton = nullptr;
    QLabel *m_pathText = nullptr;
    QWidget *m_progress = nullptr;
    QStackedWidget *m_listStack = nullptr;
    QWidget *m_emptyView = nullptr;
    RemoteEntryList *m_list = nullptr;
    QPushButton *m_upload = nullptr;
};
