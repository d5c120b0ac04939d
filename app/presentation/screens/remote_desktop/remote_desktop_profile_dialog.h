#pragma once
// The form that creates or edits one VNC profile: name, VNC address and password, view-only, and
// the optional SSH tunnel. It stores nothing: the finished profile goes to the caller's save
// callback and the dialog closes. A tap outside or Cancel closes it without saving.
//
// Editing: an emptied VNC password, SSH host, SSH user or SSH password clears the stored value
// (copyWith keeps what it is not given, so the dialog sets these four itself).
#include <QPointer>
#include <functional>
#include <optional>

#include "domain/models/remote_desktop_profile.h"
#include "presentation/widgets/card_dialog.h"

class QLineEdit;
class ToggleSwitch;

class RemoteDesktopProfileDialog : public CardDialog {
    Q_OBJECT
public:
    using SaveCallback = std::function<void(const RemoteDesktopProfile &)>;
    static constexpr int kMaxWidth = 480;
    static constexpr int kMaxHeight = 640;

    RemoteDesktopProfileDialog(QWidget *host, std::optional<RemoteDesktopProfile> existing, SaveCallback onSave);

    // Validates, builds, hands over and closes; false (and nothing happens) for an empty name
    // or host.
    bool _save();
    // The profile the fields make now, or none when the name or host is blank.
    std::optional<RemoteDesktopProfile> build() const;
    // The fields differ from what the dialog opened with.
    bool hasTypedChanges() const;

    // A port text as the form reads it: decimal with an optional sign, surrounding blanks
    // ignored, no range check; the fallback when it does not parse.
    static int parsePort(const QString &text, int fallback);

protected:
    QRect panelGeometry(const QRect &area) const override;

private:
    QLineEdit *field(const QString &name, const QString &label, const QString &icon, const QString &text, bool secret = false);
    void setSshShown(bool on);
    QString snapshot() const;

    std::optional<RemoteDesktopProfile> m_existing;
    SaveCallback m_onSave;
    QLineEdit *m_alias = nullptr, *m_host = nullptr, *m_port = nullptr, *m_password = nullptr;
    QLineEdit *m_sshHost = nullptr, *m_sshPort = nullptr, *m_sshUser = nullptr, *m_sshPass = nullptr;
    ToggleSwitch *m_useSshSwitch = nullptr, *m_viewOnlySwitch = nullptr;
    bool m_useSsh = false, m_viewOnly = false;
    QWidget *m_sshBox = nullptr;
    QWidget *m_sshFields = nullptr;
    QString m_initial;
};
