#pragma once
// The form that adds a mail account or changes one, pushed by the accounts screen: provider
// chips, the sign-in mode (gmail only), the details, the password or the OAuth note, the custom
// servers or the preset's, and a test of the IMAP sign-in through a fresh EmailService. Fields
// are checked only on Test and Save; Save adds or updates the store and closes the page.
//
// It answers UnsavedChanges while the fields differ from the account as opened: Back, closing
// the tab or the window asks first, and its save runs _save.
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "domain/models/email_account.h"
#include "presentation/screens/mail/mail_screen_rules.h"
#include "presentation/widgets/unsaved_changes.h"

class EmailAccountProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class ToggleSwitch;

class AddEmailAccountScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    AddEmailAccountScreen(EmailAccountProvider &store, std::optional<EmailAccount> existing, QWidget *parent = nullptr);

    MailRules::AccountForm form() const;
    EmailAccount _buildAccount() const;
    void _onProviderChanged(EmailProvider provider);
    QFuture<void> _testConnection();
    // True once saved (the page then closes); false when a check failed or the store refused.
    QFuture<bool> _save();
    bool testing() const { return m_testing; }
    std::optional<QString> testResult() const { return m_testResult; }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override { return _save(); }
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();
    void closeRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refresh();
    void setForm(const MailRules::AccountForm &f);
    bool checkForm();
    QLineEdit *field(const QString &name, const QString &hint);
    QLabel *errorLabel(const QString &name);

    EmailAccountProvider &m_store;
    std::optional<EmailAccount> m_existing;
    MailRules::AccountForm m_opened;
    EmailProvider m_provider = EmailProvider::gmail;
    EmailAuthMode m_authMode = EmailAuthMode::password;
    bool m_testing = false;
    std::optional<QString> m_testResult;
    bool m_saved = false;
    bool m_dark = false;
    QWidget *m_content = nullptr;

    QHash<QString, QLineEdit *> m_fields;
    QHash<QString, QLabel *> m_errors;
    QList<QPushButton *> m_chips;
    QList<QPushButton *> m_modes;
    ToggleSwitch *m_startTls = nullptr;
    QWidget *m_modeBox = nullptr, *m_passwordBox = nullptr, *m_oauthBox = nullptr, *m_customBox = nullptr;
    QWidget *m_presetBox = nullptr, *m_resultBox = nullptr, *m_gmailNote = nullptr, *m_testSpinner = nullptr;
    QLabel *m_passwordHeading = nullptr, *m_presetImap = nullptr, *m_presetSmtp = nullptr, *m_resultText = nullptr;
    QLabel *m_resultIcon = nullptr;
    QPushButton *m_test = nullptr, *m_eye = nullptr;
};
