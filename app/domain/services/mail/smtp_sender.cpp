#include "domain/services/mail/smtp_sender.h"

#include <QFile>
#include <QRegularExpression>

#include "core/utils/app_exception.h"
#include "platform/curl_api.h"

namespace {
struct Transfer {
    QFile *file = nullptr;
    QByteArray serverLines; // what the server said (never what we sent)
};

size_t readChunk(char *buffer, size_t size, size_t count, void *user) {
    auto *t = static_cast<Transfer *>(user);
    const qint64 n = t->file->read(buffer, qint64(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

int debugLine(CURL *, curl_infotype type, char *data, size_t size, void *user) {
    if (type == CURLINFO_HEADER_IN) {
        auto *t = static_cast<Transfer *>(user);
        if (t->serverLines.size() < 64 * 1024) t->serverLines.append(data, qsizetype(size));
    }
    return 0;
}

struct Outcome {
    CURLcode code = CURLE_OK;
    QString error;
    QByteArray serverLines;
};

Outcome attempt(const SmtpJob &job, const QString &mechanism) {
    const CurlFunctions &c = curl();
    CURL *h = c.easyInit();
    if (!h) throw AppException(QStringLiteral("SMTP: libcurl could not start"));
    QFile file(job.messagePath);
    if (!file.open(QIODevice::ReadOnly)) {
        c.easyCleanup(h);
        throw AppException(QStringLiteral("SMTP: the message file cannot be read"));
    }
    Transfer transfer{&file, {}};
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    const QByteArray url = QStringLiteral("%1://%2:%3/%4")
                               .arg(job.startTls ? QStringLiteral("smtp") : QStringLiteral("smtps"), job.host)
                               .arg(job.port)
                               .arg(job.ehloDomain)
                               .toUtf8();
    const QByteArray user = job.user.toUtf8();
    const QByteArray secret = job.secret.toUtf8();
    const QByteArray from = '<' + job.from.toUtf8() + '>';
    const QByteArray options = "AUTH=" + mechanism.toUtf8();
    curl_slist *recipients = nullptr;
    for (const QString &r : job.recipients) recipients = c.slistAppend(recipients, ('<' + r.toUtf8() + '>').constData());

    c.easySetopt(h, CURLOPT_URL, url.constData());
    c.easySetopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    c.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    c.easySetopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    if (job.startTls) c.easySetopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    c.easySetopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    c.easySetopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_blob ca{const_cast<char *>(job.caPem.constData()), size_t(job.caPem.size()), CURL_BLOB_COPY};
    if (!job.caPem.isEmpty()) c.easySetopt(h, CURLOPT_CAINFO_BLOB, &ca);
    c.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(job.connectTimeoutMs));
    c.easySetopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    c.easySetopt(h, CURLOPT_LOW_SPEED_TIME, long(job.stallSeconds));
    c.easySetopt(h, CURLOPT_USERNAME, user.constData());
    if (job.oauth2)
        c.easySetopt(h, CURLOPT_XOAUTH2_BEARER, secret.constData());
    else
        c.easySetopt(h, CURLOPT_PASSWORD, secret.constData());
    c.easySetopt(h, CURLOPT_LOGIN_OPTIONS, options.constData());
    c.easySetopt(h, CURLOPT_MAIL_FROM, from.constData());
    c.easySetopt(h, CURLOPT_MAIL_RCPT, recipients);
    c.easySetopt(h, CURLOPT_UPLOAD, 1L);
    c.easySetopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    c.easySetopt(h, CURLOPT_READFUNCTION, readChunk);
    c.easySetopt(h, CURLOPT_READDATA, &transfer);
    c.easySetopt(h, CURLOPT_VERBOSE, 1L); // the debug callback reads the server's lines only
    c.easySetopt(h, CURLOPT_DEBUGFUNCTION, debugLine);
    c.easySetopt(h, CURLOPT_DEBUGDATA, &transfer);

    Outcome out;
    out.code = c.easyPerform(h);
    if (out.code != CURLE_OK)
        out.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : c.easyStrerror(out.code));
    out.serverLines = transfer.serverLines;
    c.slistFreeAll(recipients);
    c.easyCleanup(h);
    return out;
}

QString lastServerLine(const QByteArray &lines) {
    const QList<QByteArray> all = lines.trimmed().split('\n');
    return all.isEmpty() ? QString() : QString::fromUtf8(all.last().trimmed());
}
} // namespace

QStringList SmtpSender::offeredMechanisms(const QByteArray &ehloAnswer) {
    static const QRegularExpression authLine(QStringLiteral("^250[- ]AUTH[ =](.*)$"),
                                              QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    auto it = authLine.globalMatch(QString::fromLatin1(ehloAnswer).remove(QLatin1Char('\r')));
    while (it.hasNext())
        for (const QString &m : it.next().captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) out << m.toUpper();
    return out;
}

QString SmtpSender::preferredMechanism(const QStringList &offered) {
    for (const char *m : {"PLAIN", "LOGIN", "CRAM-MD5"})
        if (offered.contains(QLatin1String(m))) return QString::fromLatin1(m);
    return {};
}

void SmtpSender::send(const SmtpJob &job) {
    Outcome out = attempt(job, job.oauth2 ? QStringLiteral("XOAUTH2") : QStringLiteral("PLAIN"));
    if (out.code == CURLE_LOGIN_DENIED && !job.oauth2) {
        // PLAIN was not offered: use what the server's EHLO answer allows.
        const QStringList offered = offeredMechanisms(out.serverLines);
        const QString next = preferredMechanism(offered);
        if (!offered.isEmpty() && !offered.contains(QLatin1String("PLAIN")) && !next.isEmpty()) out = attempt(job, next);
    }
    if (out.code == CURLE_OK) return;
    const QString server = lastServerLine(out.serverLines);
    throw AppException(QStringLiteral("SMTP: ") + out.error +
                       (server.isEmpty() || out.error.contains(server) ? QString() : QStringLiteral(" (") + server + QLatin1Char(')')));
}
