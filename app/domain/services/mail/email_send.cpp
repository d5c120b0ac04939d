// EmailService::sendMessage: the message built by GMime into a temporary file, sent over SMTP
// on a worker thread and, beside it, APPENDed from the same file to the Sent mailbox.
#include <QTemporaryFile>
#include <QUuid>
#include <QtConcurrent>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/mail/email_service.h"
#include "domain/services/mail/imap_client.h"
#include "domain/services/mail/mime_driver.h"
#include "domain/services/mail/smtp_sender.h"

namespace {
bool unsafeAddress(const QString &a) {
    for (const QChar c : a)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0) || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return true;
    return false;
}

QString shown(QString a) {
    a.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    a.replace(QChar(0), QStringLiteral("\\0"));
    return a;
}

QString errorText(const QFuture<void> &f) {
    try {
        QFuture<void>(f).waitForFinished();
    } catch (const AppException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    }
    return {};
}
} // namespace

QFuture<void> EmailService::sendMessage(const MailSendRequest &request) {
    if (auto f = _ensureConnected<void>()) return *f;
    QStringList all = request.to + request.cc;
    all << request.fromEmail;
    for (const QString &a : all)
        if (unsafeAddress(a))
            return async::failed(AppStrings::of(QStringLiteral("emailacc_bad_address")) + QLatin1Char(' ') + shown(a));

    MailDraft draft;
    draft.fromEmail = request.fromEmail;
    draft.fromName = request.fromName;
    draft.to = request.to;
    draft.cc = request.cc;
    draft.subject = request.subject;
    draft.htmlBody = request.htmlBody;
    draft.plainBody = _stripHtml(request.htmlBody);
    draft.date = QDateTime::currentDateTime();
    const QString domain = request.fromEmail.section(QLatin1Char('@'), -1);
    draft.messageId = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') +
                      (request.fromEmail.contains(QLatin1Char('@')) && !domain.isEmpty() ? domain : QStringLiteral("localhost"));
    for (const QString &path : request.attachments) draft.attachments << MailAttachmentFile{path, MailMime::contentTypeFor(path)};
    if (request.replyTo) {
        draft.reply = true;
        const QString id = request.replyTo->envelope.messageId;
        QString references;
        try {
            if (!request.replyTo->raw.isEmpty()) references = MailMime::driver().read(request.replyTo->raw).references;
        } catch (const AppException &e) {
            return async::failed(e);
        }
        draft.inReplyTo = id;
        draft.references = references.isEmpty() ? id : references + QLatin1Char(' ') + id;
    }

    SmtpJob job;
    job.host = m_settings.smtpHost;
    job.port = m_settings.smtpPort;
    job.startTls = m_settings.smtpStartTls;
    job.user = m_settings.userName;
    job.secret = m_settings.secret;
    job.oauth2 = m_settings.oauth2;
    job.from = request.fromEmail;
    job.recipients = request.to + request.cc;
    for (const QSslCertificate &c : caCertificates()) job.caPem += c.toPem();

    const std::optional<MailMailbox> sent = rememberedWithFlag("\\Sent");

    auto file = std::make_shared<QTemporaryFile>();
    if (!file->open()) return async::failed(QStringLiteral("Pesan tidak bisa ditulis: ") + file->errorString());
    file->close();
    job.messagePath = file->fileName();
    const QFuture<void> written = QtConcurrent::run([draft, path = file->fileName()] { MailMime::driver().writeMessage(draft, path); });

    auto promise = async::startedPromise();
    async::ended(written).then(this, [this, written, job, sent, file, promise] {
        const QString notWritten = errorText(written);
        if (!notWritten.isEmpty()) {
            promise->setException(AppException(notWritten));
            promise->finish();
            return;
        }
        const QFuture<void> smtp = QtConcurrent::run([job] { SmtpSender::send(job); });
        QFuture<void> copy = async::ready();
        if (sent && m_client && m_client->isConnected()) {
            const auto name = ImapWire::quoted(sent->wirePath);
            if (name) {
                QList<ImapClient::Piece> pieces{{"APPEND " + *name + " (\\Seen) ", {}, file->fileName()}};
                copy = QFuture<void>(m_client->run(pieces, 60000));
            }
        }
        auto both = std::make_shared<int>(2);
        const auto settleBoth = [smtp, copy, file, promise, both] {
            if (--*both > 0) return;
            const QString smtpError = errorText(smtp);
            const QString copyError = errorText(copy);
            if (!smtpError.isEmpty())
                promise->setException(AppException(smtpError));
            else if (!copyError.isEmpty())
                promise->setException(
                    AppException(AppStrings::of(QStringLiteral("emailacc_sent_copy_failed")) + QLatin1Char(' ') + copyError));
            promise->finish();
        };
        async::ended(smtp).then(this, settleBoth);
        async::ended(copy).then(this, settleBoth);
    });
    return promise->future();
}
