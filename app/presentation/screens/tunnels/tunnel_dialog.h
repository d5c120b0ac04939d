#pragma once
// The two modal views of the tunnel screen: the tunnel dialog, which makes or edits one
// TunnelConfig on a working copy, and the recipes sheet with the nginx and sshd texts.
//
// The dialog closes with its configuration (Save) or with nothing (Cancel, a tap outside,
// Escape). While its fields differ from those it opened with it holds unsaved work, so closing
// the window asks first.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "domain/models/ssh_profile.h"
#include "domain/models/tunnel_config.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/unsaved_changes.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class ToggleSwitch;

class TunnelDialog : public CardDialog, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr int kWidth = 520;

    // config: the caller's copy to edit, or none for a new tunnel; profiles is never empty.
    TunnelDialog(QWidget *host, std::optional<TunnelConfig> config, QList<SshProfile> profiles, int suggestedRemotePort);

    // Called once with the saved configuration; never on cancel.
    void onSaved(std::function<void(const TunnelConfig &)> saved) { m_saved = std::move(saved); }
    const TunnelConfig &working() const { return m_c; }
    // The save rules: trimmed label or "Tunnel", ports read as decimals or 8000 and 9000.
    void save();

    // A port field's text with every character but 0-9 dropped.
    static QString digitsOnly(const QString &text);

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

private:
    QLineEdit *field(const QString &labelKey, const QString &hint, bool number);
    void updateHint();
    QStringList state() const;

    TunnelConfig m_c;
    bool m_new;
    QList<SshProfile> m_profiles;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_localPort = nullptr;
    QLineEdit *m_remotePort = nullptr;
    QLineEdit *m_publicUrl = nullptr;
    QComboBox *m_profile = nullptr;
    QButtonGroup *m_bind = nullptr;
    QLabel *m_bindHint = nullptr;
    ToggleSwitch *m_inspect = nullptr;
    QStringList m_opened;
    std::function<void(const TunnelConfig &)> m_saved;
};

namespace TunnelRecipeSheet {
// The sheet for the configuration: "nginx" then "sshd" tabs; each copy button puts its text on
// the clipboard and calls copied().
CardDialog *show(QWidget *host, const TunnelConfig &config, std::function<void()> copied);
} // namespace TunnelRecipeSheet
