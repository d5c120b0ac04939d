#pragma once
// The two pickers of the vibe session form: the SSH host field with its searchable dialog, and
// the remote folder dialog, which logs in on its own connection, walks the host's folders over
// SFTP and hands back the absolute path the user picks. Both only return values.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/ssh_profile.h"
#include "domain/services/ssh/sftp_packet.h"
#include "domain/services/ssh/ssh_connect_params.h"
#include "presentation/widgets/card_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SftpSession;
class SshClient;

namespace VibePickers {

// A dense outlined field showing the chosen host; a tap opens the dialog.
class SshProfilePickerField : public QWidget {
    Q_OBJECT
public:
    SshProfilePickerField(QList<SshProfile> hosts, std::optional<QString> selectedId, std::function<void(const QString &)> onChange,
                          QWidget *parent = nullptr);
    void setHosts(QList<SshProfile> hosts, std::optional<QString> selectedId);
    QString text() const;
    bool showsPlaceholder() const;
    // Opens the dialog; the answer goes to the change callback.
    class SshProfilePickerDialog *open();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void refresh();
    QList<SshProfile> m_hosts;
    std::optional<QString> m_selected;
    std::function<void(const QString &)> m_onChange;
    QLabel *m_text = nullptr;
};

class SshProfilePickerDialog : public CardDialog {
    Q_OBJECT
public:
    SshProfilePickerDialog(QWidget *host, QList<SshProfile> hosts, std::optional<QString> selectedId);
    QLineEdit *search() const { return m_search; }
    // The ids of the rows shown, in order.
    QStringList shownIds() const;
    bool showsNoMatch() const;
    void choose(const QString &id);

Q_SIGNALS:
    void chosen(const QString &id);

private:
    void rebuild();
    QList<SshProfile> m_hosts;
    std::optional<QString> m_selected;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

class RemoteFolderPickerDialog : public CardDialog {
    Q_OBJECT
public:
    // `adjust` lets tests change the login record (limits, known hosts, the host-key question).
    RemoteFolderPickerDialog(QWidget *host, SshProfile profile, QString startPath,
                             std::function<void(SshConnectParams &)> adjust = {});
    ~RemoteFolderPickerDialog() override;

    const QString &currentPath() const { return m_path; }
    bool isLoading() const { return m_loading; }
    const QString &error() const { return m_error; }
    QStringList folderNames() const;
    bool canGoUp() const;
    bool canPick() const;
    // Completes when the listing it starts has ended.
    QFuture<void> navigateTo(const QString &name);
    QFuture<void> goUp();
    QFuture<void> listCurrent();
    // Completes when the first listing (or the failure before it) has ended.
    QFuture<void> started() const { return m_started; }
    void pick();
    const std::shared_ptr<SshClient> &clientForTesting() const { return m_client; }

Q_SIGNALS:
    void picked(const QString &path);

private:
    void connectAndList();
    void showFailure(const QString &text);
    void refresh();
    void closeClients();

    SshProfile m_profile;
    QString m_start;
    std::function<void(SshConnectParams &)> m_adjust;
    std::shared_ptr<SshClient> m_client;
    std::shared_ptr<SftpSession> m_sftp;
    QString m_path = QStringLiteral("/");
    bool m_loading = true;
    QString m_error;
    QList<SftpEntry> m_entries;
    QFuture<void> m_started;
    quint64 m_listing = 0;

    QPushButton *m_up = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_pathLabel = nullptr;
    QVBoxLayout *m_body = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_pick = nullptr;
};

} // namespace VibePickers
