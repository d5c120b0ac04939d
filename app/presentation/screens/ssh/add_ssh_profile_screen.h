#pragma once
// The full-page form that creates a saved SSH host (no profile) or edits one. Checks run only
// on save. After a save it emits saved() and closed(); the back arrow emits closed() alone.
// Editing a host closes its open terminal tabs, so the next terminal uses the new settings.
// A failed save shows the store's error and gives the save button back.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/ssh_profile.h"
#include "presentation/screens/ssh/ssh_profile_form.h"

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

class AddSshProfileScreen : public QWidget {
    Q_OBJECT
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
    void pickKeyFile();
    GroupNameDialog *showCreateGroupDialog();
    void selectGroup(const std::optional<QString> &groupId);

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

    std::optional<SshProfile> m_profile;
    SshProfileProvider &m_store;
    std::optional<QString> m_selectedGroupId;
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
