#pragma once
// The full-page form that creates a saved SSH host (no profile) or edits one. Checks run only
// on save. After a save it emits saved() and closed(); the back arrow emits closed() alone,
// after asking when the fields differ from what the form opened with (or last saved).
// Editing a host closes its open terminal tabs, so the next terminal uses the new settings.
// A failed save shows the store's error and gives the save button back.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/ssh_profile.h"
#include "presentation/screens/ssh/ssh_profile_form.h"
#include "presentation/widgets/unsaved_changes.h"

class BusySpinner;
class GroupNameDialog;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SshProfileProvider;
class ToggleSwitch;

class AddSshProfileScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit AddSshProfileScreen(std::optional<SshProfile> profile, QWidget *parent = nullptr);
    ~AddSshProfileScreen() override;

    bool isEdit() const { return m_profile.has_value(); }
    bool isSaving() const { return m_saving; }
    // What the fields hold now.
    SshProfileForm form() const;
    const std::optional<QString> &selectedGroupId() const { return m_selectedGroupId; }

    QLineEdit *aliasField() const { return m_alias; }
    QLineEdit *hostField() const { return m_host; }
    QLineEdit *portField() const { return m_port; }
    QLineEdit *userField() const { return m_user; }
    QLineEdit *passwordField() const { return m_pass; }
    QPlainTextEdit *keyField() const { return m_key; }
    QLineEdit *passphraseField() const { return m_passphrase; }
    ToggleSwitch *keySwitch() const { return m_useKey; }
    QComboBox *groupChooser() const { return m_group; }
    QPushButton *saveButton() const { return m_save; }
    QLabel *modeHint() const { return m_modeHint; }
    QToolButton *passwordEye() const { return m_passEye; }
    QToolButton *passphraseEye() const { return m_phraseEye; }
    // The message under a field ("host", "port", "user"), empty when none.
    QString errorOf(const QString &field) const;

    // What the controls do.
    void setUseKey(bool on);
    void save();
    // The back arrow: leaves, asking first when typed work is pending.
    void leave();
    void pickKeyFile();
    GroupNameDialog *showCreateGroupDialog();
    void selectGroup(const std::optional<QString> &groupId);

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    // The form's own save: failed checks or a refused write answer false and keep the form.
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void saved();
    void closed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    void fillGroups();
    void updateModeHint();
    void showErrors();
    void setSaving(bool on);
    // Checks and stores the form; true once the store took it (saved() emitted).
    QFuture<bool> write();

    std::optional<SshProfile> m_profile;
    SshProfileProvider &m_store;
    std::optional<QString> m_selectedGroupId;
    SshProfileForm m_opened; // what the fields opened with, or last saved
    bool m_saving = false;
    bool m_validated = false;
    bool m_dark = false;

    QLineEdit *m_alias = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_pass = nullptr;
    QPlainTextEdit *m_key = nullptr;
    QLineEdit *m_passphrase = nullptr;
    ToggleSwitch *m_useKey = nullptr;
    QLabel *m_authTitle = nullptr;
    QLabel *m_authSub = nullptr;
    QLabel *m_authIcon = nullptr;
    QStackedWidget *m_authBlocks = nullptr;
    QComboBox *m_group = nullptr;
    QLabel *m_modeHint = nullptr;
    QToolButton *m_passEye = nullptr;
    QToolButton *m_phraseEye = nullptr;
    QPushButton *m_save = nullptr;
    BusySpinner *m_spinner = nullptr;
    QLabel *m_hostError = nullptr;
    QLabel *m_portError = nullptr;
    QLabel *m_userError = nullptr;
    QWidget *m_hostBox = nullptr;
    QWidget *m_portBox = nullptr;
    QWidget *m_userBox = nullptr;
};
