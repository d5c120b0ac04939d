#pragma once
// One fetched message of the inbox as text: subject, From, To, Date and the body (the plain
// part unless blank, else the HTML part's text, else "(empty body)"). Reply opens the compose
// screen on the inbox's borrowed service; Delete runs at once and closes the view, a failure
// shows a snack bar and keeps it. No attachments are listed and no HTML is rendered.
#include <QPointer>
#include <QWidget>

#include "domain/models/email_account.h"
#include "domain/services/mail/email_service.h"
#include "domain/services/mail/mime_driver.h"

namespace mail_screens {

class MessageDetailScreen : public QWidget {
    Q_OBJECT
public:
    MessageDetailScreen(EmailAccount account, MailMessage message, EmailService &service, QWidget *parent = nullptr);

    const MailMessage &message() const { return m_message; }
    QString bodyText() const;
    QFuture<void> deleteMessage();
    void reply();

Q_SIGNALS:
    void backRequested();
    void closeRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();

    EmailAccount m_account;
    MailMessage m_message;
    MailContent m_content;
    QPointer<EmailService> m_service;
    bool m_dark = false;
    QWidget *m_page = nullptr;
};

} // namespace mail_screens
