#pragma once
// The SSH tunnel choice of every broker panel (TunnelMixin): the "Via SSH" control, the
// searchable picker of the saved profiles that can carry a tunnel, and the tunnel itself,
// opened by a connect (resolveEndpoint) and closed by disconnect or dispose (closeTunnel).
// A pick only decides what the next connect does; it never opens or closes a tunnel.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "presentation/widgets/card_dialog.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class ElidedLabel;
class SshTunnel;

namespace StreamingHub {

// "host:port" of the SSH server a profile's tunnel reaches: host and port of an "SSH Only"
// profile; else sshHost and sshPort, or host and sshPort when sshHost is empty.
QString profileEndpoint(const ConnectionProfile &profile);
// The profiles that can carry a tunnel, in the given order.
QList<ConnectionProfile> eligibleProfiles(const QList<ConnectionProfile> &profiles);
// Whether alias + " " + endpoint + " " + engine, lower-cased, holds the lower-cased query
// (not trimmed: one blank matches every profile).
bool matchesQuery(const ConnectionProfile &profile, const QString &query);

inline const QString kDirectMarker = QStringLiteral("__direct__");

// What the picker closed with: nothing (dismissed), the direct entry's marker, or a profile.
struct SshPick {
    std::optional<ConnectionProfile> profile;
    QString marker; // kDirectMarker for the direct entry
};

class SshPickerDialog : public CardDialog {
    Q_OBJECT
public:
    using Closed = std::function<void(const std::optional<SshPick> &)>;
    SshPickerDialog(QWidget *host, QList<ConnectionProfile> eligible, std::optional<QString> chosenId, Closed closed);

    QLineEdit *searchField() const { return m_search; }
    QListWidget *list() const { return m_list; }
    // Row texts as listed (the direct entry first, then titles, or the no-results text).
    QStringList rowTexts() const;
    void choose(int row);
    void dismiss();

private:
    void refilter();

    QList<ConnectionProfile> m_eligible;
    QList<ConnectionProfile> m_listed;
    std::optional<QString> m_chosenId;
    Closed m_closed;
    std::optional<SshPick> m_result;
    QLineEdit *m_search;
    QListWidget *m_list;
};

// One panel's choice and tunnel.
class TunnelMixin : public QObject {
    Q_OBJECT
public:
    using ProfileSource = std::function<QList<ConnectionProfile>()>;
    // `profiles` is read once each time the picker opens (the saved connections by default).
    explicit TunnelMixin(QWidget *panel, ProfileSource profiles = {});
    ~TunnelMixin() override;

    const std::optional<ConnectionProfile> &sshProfile() const { return m_profile; }
    void setSshProfile(std::optional<ConnectionProfile> profile);
    SshTunnel *tunnel() const { return m_tunnel.get(); }

    // The "Via SSH" control; setEnabled(false) while the panel is connected.
    QWidget *sshDropdown();
    void setEnabled(bool enabled);
    bool enabled() const { return m_enabled; }
    QString choiceText() const;
    bool clearShown() const;
    QPushButton *clearButton() const { return m_clear; }

    // Opens the picker (when enabled) and applies the pick when it closes.
    void pickSsh();
    SshPickerDialog *picker() const { return m_picker; }

    // The endpoint to connect to: (host, port) unchanged without a profile, else the loopback
    // end of a new tunnel through the profile's SSH server to host:port. A tunnel still held
    // from an earlier connect is closed first.
    QFuture<QPair<QString, int>> resolveEndpoint(const QString &host, int port);
    // Closes the tunnel when there is one; completes at once otherwise.
    QFuture<void> closeTunnel();
    // Takes the tunnel out of the panel's hands (a request still on its way through it
    // closes it once it has ended).
    std::shared_ptr<SshTunnel> releaseTunnel();
    // The " (via SSH alias)" suffix of a connect's log line, or nothing.
    QString sshSuffix() const;

signals:
    void changed();

private:
    void restyle();

    QWidget *m_panel;
    ProfileSource m_profiles;
    std::optional<ConnectionProfile> m_profile;
    std::unique_ptr<SshTunnel> m_tunnel;
    bool m_enabled = true;
    QPointer<SshPickerDialog> m_picker;
    QWidget *m_box = nullptr;
    QLabel *m_icon = nullptr;
    ElidedLabel *m_choice = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_chevron = nullptr;
};

} // namespace StreamingHub
