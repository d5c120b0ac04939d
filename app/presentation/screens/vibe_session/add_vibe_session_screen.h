#pragma once
// The page that creates a vibe session or edits one: name, SSH host, project folder (typed or
// browsed on the host), the AI tool, the forwarded ports and the preview. Its checks run when
// the user saves; edits not saved yet make Back and closing ask.
#include <QFuture>
#include <QWidget>
#include <optional>

#include "domain/models/ssh_profile.h"
#include "domain/models/vibe_session_profile.h"
#include "domain/services/ssh/ssh_connect_params.h"
#include "presentation/widgets/unsaved_changes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ToggleSwitch;
class BusySpinner;

namespace VibePickers {
class RemoteFolderPickerDialog;
class SshProfilePickerField;
} // namespace VibePickers

class AddVibeSessionScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit AddVibeSessionScreen(VibeProfileRef existing = {}, QWidget *parent = nullptr);
    ~AddVibeSessionScreen() override;

    bool isEdit() const { return bool(m_existing); }
    QString title() const;

    // What the page holds, for the tests.
    QLineEdit *aliasField() const { return m_alias; }
    QLineEdit *pathField() const { return m_path; }
    QLineEdit *customCommandField() const { return m_customCmd; }
    QLineEdit *portsField() const { return m_ports; }
    QLineEdit *previewPortField() const { return m_previewPort; }
    QLineEdit *previewUrlField() const { return m_previewUrl; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *folderButton() const { return m_folder; }
    VibePickers::SshProfilePickerField *sshField() const { return m_sshField; }
    const std::optional<QString> &selectedSshId() const { return m_sshId; }
    void selectSsh(const QString &id);
    void selectProvider(VibeAiProvider provider);
    VibeAiProvider provider() const { return m_provider; }
    void setAutoOpen(bool on);
    void setEmbedded(bool on);
    bool isSaving() const { return m_saving; }
    // The check messages shown under the fields, in page order.
    QStringList shownErrors() const;

    // Opens the folder dialog on the selected host; null when there is none.
    VibePickers::RemoteFolderPickerDialog *browseRemotePath();
    // Test seam for the folder dialog's login record.
    void setFolderLoginAdjust(std::function<void(SshConnectParams &)> adjust) { m_folderAdjust = std::move(adjust); }
    // Completes true when the profile was written.
    QFuture<bool> save();
    // The page's own Back: asks first when there are edits.
    void goBack();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();
    // The page closes with the answer true after a save.
    void finished(bool saved);

private:
    struct Values {
        QString alias, path, customCmd, ports, previewPort, previewUrl;
        std::optional<QString> sshId;
        VibeAiProvider provider = VibeAiProvider::claude;
        bool autoOpen = true, embedded = false;
        bool operator==(const Values &) const = default;
    };
    Values values() const;
    void apply(const Values &v);
    QWidget *buildForm();
    void rebuildSsh();
    void rebuildTool();
    void refreshSave();
    bool validate();
    void showSnack(const QString &text);

    VibeProfileRef m_existing;
    VibeProfileRef m_created; // create mode: the record of the last attempt
    Values m_initial;
    std::optional<QString> m_sshId;
    VibeAiProvider m_provider = VibeAiProvider::claude;
    bool m_autoOpen = true, m_embedded = false;
    bool m_saving = false;
    std::function<void(SshConnectParams &)> m_folderAdjust;

    QLineEdit *m_alias = nullptr, *m_path = nullptr, *m_customCmd = nullptr, *m_ports = nullptr, *m_previewPort = nullptr,
              *m_previewUrl = nullptr;
    QLabel *m_aliasError = nullptr, *m_pathError = nullptr, *m_cmdError = nullptr;
    QVBoxLayout *m_sshBox = nullptr;
    VibePickers::SshProfilePickerField *m_sshField = nullptr;
    QPushButton *m_folder = nullptr;
    QList<QPushButton *> m_chips;
    QWidget *m_customBox = nullptr, *m_willRunBox = nullptr;
    QLabel *m_willRunCmd = nullptr;
    ToggleSwitch *m_autoSwitch = nullptr, *m_embedSwitch = nullptr;
    QLabel *m_embedSubtitle = nullptr;
    QPushButton *m_save = nullptr;
    BusySpinner *m_spinner = nullptr;
};
