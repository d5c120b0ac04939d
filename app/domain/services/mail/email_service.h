#pragma once
// The one place that talks to mail servers, for one account: IMAP kept open for reading (one
// exchange at a time, in call order), one SMTP connection per sent message. All calls come from
// the UI event loop; every operation but isConnected is asynchronous.
//
// Every operation but connect, disconnect, isConnected and testConnection fails at once with
// notConnectedText() without a connected client. A connection that breaks makes isConnected
// false; connectionLostReason() keeps why, for the inbox to show.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/utils/async.h"
#include "domain/models/email_account.h"
#include "domain/services/mail/imap_response.h"

#include "domain/services/mail/imap_client.h"


struct MailMailbox {
    QString path;        // decoded
    QString name;        // the last part of the path
    QByteArray wirePath; // as the server writes it
    QStringList flags;
    int messageCount = 0;
    bool hasFlag(const char *flag) const { return flags.contains(QString::fromLatin1(flag), Qt::CaseInsensitive); }
    bool isInbox() const { return hasFlag("\\Inbox") || path.compare(QLatin1String("INBOX"), Qt::CaseInsensitive) == 0; }
};

struct MailMessage {
    qint64 uid = 0;
    int sequence = 0;
    QStringList flags;
    qint64 size = 0;
    MailEnvelope envelope;
    QByteArray raw; // the whole message, once fetched
};

struct MailSendRequest {
    QStringList to; // bare addresses
    QStringList cc;
    QString subject;
    QString htmlBody;
    QStringList attachments; // local files
    QString fromEmail;
    QString fromName;
    std::optional<MailMessage> replyTo; // the message answered (its raw text gives References)
};

// What a client is made of for one account.
struct MailAccountSettings {
    QString name;
    QString email;
    QString displayName;
    QString imapHost;
    int imapPort = 993; // always TLS from the first byte
    QString smtpHost;
    int smtpPort = 465;
    bool smtpStartTls = false;
    bool oauth2 = false;
    QString userName;
    QString secret;       // the password, or the OAuth access token (never refreshed)
    QString refreshToken; // kept with the token, never used to ask for a new one
    int tokenLifetimeSeconds = 3600;
};

class EmailService : public QObject {
    Q_OBJECT
public:
    explicit EmailService(QObject *parent = nullptr);
    ~EmailService() override;

    static QString notConnectedText();
    static MailAccountSettings _buildMailAccount(const EmailAccount &account);
    // The CA set TLS is verified against, for IMAP and SMTP; empty (the default) means the
    // system roots. There is no way to turn verification off.
    static void setCaCertificates(QList<QSslCertificate> certificates);
    static QList<QSslCertificate> caCertificates();

    bool isConnected() const;
    QString connectionLostReason() const { return m_lostReason; }

    QFuture<void> connect(const EmailAccount &account);
    QFuture<void> disconnect();
    QFuture<QList<MailMailbox>> listMailboxes();
    QFuture<MailMailbox> selectInbox();
    QFuture<MailMailbox> selectMailboxByPath(const QString &path);
    QFuture<QList<MailMessage>> fetchMessages(std::optional<MailMailbox> mailbox = std::nullopt);
    QFuture<MailMessage> fetchMessageContents(const MailMessage &message);
    QFuture<void> markAsSeen(const MailMessage &message);
    QFuture<void> deleteMessage(const MailMessage &message);
    // One SMTP connection for the message; beside it, when the remembered listing has a Sent
    // mailbox, the copy is APPENDed there with \Seen. Fails when either fails; a failed copy of a
    // sent message says that the message went out. Addresses holding CR, LF, NUL or angle
    // brackets are refused before any SMTP command.
    QFuture<void> sendMessage(const MailSendRequest &request);
    // None on success, else the failure's own text. Uses a client of its own, IMAP only.
    QFuture<std::optional<QString>> testConnection(const EmailAccount &account);

    // The remembered listing and the selected mailbox of the current connection.
    std::optional<QList<MailMailbox>> rememberedMailboxes() const { return m_mailboxes; }
    std::optional<MailMailbox> selectedMailbox() const { return m_selected; }

    static QString _stripHtml(const QString &html);

Q_SIGNALS:
    // The connection broke (the server closed it, the network went); why is connectionLostReason().
    void connectionLost(const QString &why);

private:
    static ImapClientPtr makeClient(const MailAccountSettings &s);
    static QFuture<void> openClient(ImapClient &client, const MailAccountSettings &s);
    // A failed future with notConnectedText() without a connected client, else none.
    template <typename T> std::optional<QFuture<T>> _ensureConnected() const {
        if (isConnected()) return std::nullopt;
        return async::failed<T>(notConnectedText());
    }
    QFuture<QList<MailMailbox>> mailboxes();
    QFuture<MailMailbox> select(const MailMailbox &mailbox);
    void noteExists(const QList<ImapResponse> &untagged);
    // The first mailbox of the remembered listing with that special-use flag.
    std::optional<MailMailbox> rememberedWithFlag(const char *flag) const;

    ImapClientPtr m_client;
    MailAccountSettings m_settings;
    std::optional<QList<MailMailbox>> m_mailboxes;
    std::optional<MailMailbox> m_selected;
    QString m_lostReason;
};
