#pragma once
// Building and reading MIME messages, done by GMime in the module "wrenfold_gmime" (plugins/gmime),
// loaded the first time a message is built or read, so start-up maps neither GMime nor GIO.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtPlugin>

struct MailAttachmentFile {
    QString path;
    QString contentType; // "type/subtype"
};

struct MailDraft {
    QString fromEmail;
    QString fromName;
    QStringList to;
    QStringList cc;
    QString subject;
    QString htmlBody;
    QString plainBody; // the text/plain alternative of a new message
    QList<MailAttachmentFile> attachments;
    bool reply = false; // one text/html part inside multipart/mixed, no plain alternative
    QString inReplyTo;  // headers of a reply, as they are to be written
    QString references;
    QString messageId; // without angle brackets
    QDateTime date;
};

struct MailAttachmentInfo {
    QString fileName;
    QString contentType;
    qint64 size = 0;
};

// A fetched message read into what the screens show.
struct MailContent {
    QString subject;
    QString fromName;
    QString fromEmail;
    QStringList to;
    QStringList cc;
    QDateTime date;
    QString messageId;  // without angle brackets
    QString inReplyTo;  // as written
    QString references; // as written
    QString plainText;  // the first text/plain part that is not an attachment
    QString htmlText;   // the first text/html part that is not an attachment
    QList<MailAttachmentInfo> attachments;
};

class MimeDriver {
public:
    virtual ~MimeDriver() = default;
    // Writes the message to path (CRLF line ends); attachments are read from their files as the
    // message is written. Throws AppException on failure.
    virtual void writeMessage(const MailDraft &draft, const QString &path) = 0;
    // Never fails: what cannot be read stays empty.
    virtual MailContent read(const QByteArray &message) = 0;
    // Encoded words (RFC 2047) decoded; other text as UTF-8.
    virtual QString decodeHeader(const QByteArray &raw) = 0;
};
#define WF_MIME_DRIVER_IID "org.wrenfold.MimeDriver/1"
Q_DECLARE_INTERFACE(MimeDriver, WF_MIME_DRIVER_IID)

namespace MailMime {
// Throws AppException when the module cannot be loaded.
MimeDriver &driver();
// The content type for a file name by its lower-cased extension; application/octet-stream for
// no extension, an empty one or one that is not known.
QString contentTypeFor(const QString &fileName);
} // namespace MailMime
