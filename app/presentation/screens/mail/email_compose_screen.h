#pragma once
// Writes and sends one message from an account on the inbox's borrowed EmailService: a new
// message, or a reply prefilled from the message answered (its first sender, "Re: " and the
// quoted plain text). The body is a QTextEdit whose document becomes the sent HTML through
// MailDelta; attachments are local paths. Send checks To, then Subject, connects the service
// when it is not, reads the fields after that, and closes on success; a failure stays in the
// error box with everything kept.
//
// It answers UnsavedChanges while a field or an attachment holds what the user added (for a
// reply: more than the prefill). With no drafts store its save keeps the screen open (answers
// false) for the user to send; only discard drops the message.
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "domain/models/email_account.h"
#include "domain/services/mail/email_service.h"
#include "domain/services/mail/mime_driver.h"
#include "presentation/widgets/unsaved_changes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

struct ReplyTo {
    MailMessage message; // fully fetched
    MailContent content;
};

class EmailComposeScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    EmailComposeScreen(EmailAccount account, EmailService &service, std::optional<ReplyTo> replyTo = std::nullopt,
                       QWidget *parent = nullptr);

    QTextEdit *editor() const { return m_editor; }
    const QStringList &attachments() const { return m_attachments; }
    std::optional<QString> errorText() const { return m_error; }
    bool sending() const { return m_sending; }
    QString bodyHtml() const;

    QFuture<void> _pickAttachments();
    void addAttachments(const QStringList &paths);
    void _removeAttachment(int index);
    QFuture<void> _send();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();
    void closeRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *toolbar();
    void redraw();
    void setError(std::optional<QString> text);

    EmailAccount m_account;
    QPointer<EmailService> m_service;
    std::optional<ReplyTo> m_replyTo;
    bool m_sending = false;
    bool m_done = false;
    bool m_dark = false;
    QWidget *m_content = nullptr;
    std::optional<QString> m_error;
    QStringList m_attachments;
    QString m_prefillTo, m_prefillSubject, m_prefillBody;

    QLineEdit *m_to = nullptr, *m_cc = nullptr, *m_subject = nullptr;
    QTextEdit *m_editor = nullptr;
    QPushButton *m_attach = nullptr, *m_send = nullptr;
    QLabel *m_badge = nullptr, *m_errorText = nullptr, *m_attachCaption = nullptr;
    QWidget *m_errorBox = nullptr, *m_chips = nullptr, *m_attachBox = nullptr;
};
