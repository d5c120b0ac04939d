#pragma once
// What the mail screens show and decide, without widgets: the accounts' cards, the editor's
// form, the inbox's sidebar and rows, the message view's header lines and body, the compose
// screen's addresses, reply prefill and attachment chips. Dates use English month and weekday
// names in both languages.
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/email_account.h"
#include "domain/services/mail/email_service.h"

struct MailContent;

namespace MailRules {

// Accounts screen.
QColor providerColor(EmailProvider p);
QString providerIcon(EmailProvider p);
QString accountTitle(const EmailAccount &a); // alias, else the address
QString accountBadge(const EmailAccount &a); // "OAuth" / "PWD"
QString accountHostLine(const EmailAccount &a);
QString deleteQuestion(const EmailAccount &a, const QString &confirmText);

// Account editor.
struct AccountForm {
    QString alias, email, displayName, password;
    QString imapHost, imapPort, smtpHost, smtpPort;
    EmailProvider provider = EmailProvider::gmail;
    EmailAuthMode authMode = EmailAuthMode::password;
    bool smtpStartTls = false;

    static AccountForm from(const std::optional<EmailAccount> &existing);
    bool operator==(const AccountForm &) const = default;
};
void _onProviderChanged(AccountForm &form, EmailProvider provider);
EmailAccount _buildAccount(const AccountForm &form, const std::optional<EmailAccount> &existing);
// The string-table key of the field's message, or none when it passes.
struct FormErrors {
    std::optional<QString> email, password, imapHost, smtpHost;
    bool any() const { return email || password || imapHost || smtpHost; }
};
FormErrors validate(const AccountForm &form);
bool isValidEmail(const QString &trimmed);
QString presetImapLine(EmailProvider p);
QString presetSmtpLine(EmailProvider p);
QString passwordHeading(EmailProvider p);
QString passwordHint(EmailProvider p);

// Inbox.
struct FolderEntry {
    MailMailbox mailbox;
    QString label;
    QString icon;
};
struct FolderSections {
    QList<FolderEntry> special; // in the fixed order, only those found
    QList<MailMailbox> others;  // under "Labels"
};
std::optional<MailMailbox> _byFlag(const QList<MailMailbox> &mailboxes, const char *flag);
FolderSections folderSections(const QList<MailMailbox> &mailboxes);
std::optional<QString> _folderLabel(const std::optional<MailMailbox> &mailbox);
QString senderText(const QList<MailAddress> &from);
QString subjectText(const QString &subject);
bool isUnread(const QStringList &flags);
QColor _avatarColor(const QString &sender);
QString avatarInitial(const QString &sender);
QString rowDate(const QDateTime &date);  // "dd MMM HH:mm"
QString viewDate(const QDateTime &date); // "EEE, dd MMM yyyy HH:mm"

// Message view.
QString fromValue(const QList<MailAddress> &from);
QString toValue(const QList<MailAddress> &to);
QString bodyText(const std::optional<QString> &plain, const std::optional<QString> &html);

// Compose.
QStringList _parseAddresses(const QString &text);
QString _iconForFile(const QString &fileName);
QString sizeText(qint64 bytes);
QString fromLine(const EmailAccount &a);
struct ReplyPrefill {
    QString to, subject, body;
};
ReplyPrefill replyPrefill(const QList<MailAddress> &from, const QString &subject, const QString &plain);

} // namespace MailRules
