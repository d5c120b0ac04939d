#include "presentation/screens/mail/mail_screen_rules.h"

#include <QLocale>
#include <QRegularExpression>

#include "domain/services/mail/mail_html_text.h"

namespace {

struct SpecialFolder {
    const char *flag;
    const char *label;
    const char *icon;
};
// The sidebar's order; the top bar's label takes the first flag found in the same order.
constexpr SpecialFolder kSpecial[] = {
    {"\\Inbox", "Inbox", "inbox"}, {"\\Sent", "Sent", "send"},     {"\\Drafts", "Drafts", "drafts"},
    {"\\Junk", "Spam", "report"},  {"\\Trash", "Trash", "delete"}, {"\\Archive", "Archive", "archive"},
};

bool carries(const MailMailbox &m, const char *flag) { return qstrcmp(flag, "\\Inbox") == 0 ? m.isInbox() : m.hasFlag(flag); }

QString preset(EmailProvider p, bool smtp) {
    const EmailProviderInfo &i = EmailProviders::info(p);
    if (!smtp) return QStringLiteral("IMAP: %1:%2 (SSL)").arg(i.defaultImapHost).arg(i.defaultImapPort);
    return QStringLiteral("SMTP: %1:%2 (%3)")
        .arg(i.defaultSmtpHost)
        .arg(i.defaultSmtpPort)
        .arg(i.defaultSmtpStartTls ? QStringLiteral("STARTTLS") : QStringLiteral("SSL"));
}

std::optional<QString> hostOrNone(const QString &text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

std::optional<int> portOrNone(const QString &text) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

namespace MailRules {

QColor providerColor(EmailProvider p) {
    switch (p) {
    case EmailProvider::gmail: return QColor(0xEA4335);
    case EmailProvider::outlook: return QColor(0x0078D4);
    case EmailProvider::yahoo: return QColor(0x6001D2);
    case EmailProvider::icloud: return QColor(0x999999);
    case EmailProvider::custom: break;
    }
    return QColor(0x8B5CF6);
}

QString providerIcon(EmailProvider p) {
    switch (p) {
    case EmailProvider::gmail: return QStringLiteral("mail_outline");
    case EmailProvider::outlook: return QStringLiteral("markunread_mailbox");
    case EmailProvider::yahoo: return QStringLiteral("alternate_email");
    case EmailProvider::icloud: return QStringLiteral("cloud_queue");
    case EmailProvider::custom: break;
    }
    return QStringLiteral("dns");
}

QString accountTitle(const EmailAccount &a) { return a.alias.isEmpty() ? a.email : a.alias; }

QString accountBadge(const EmailAccount &a) {
    return a.authMode == EmailAuthMode::oauth2 ? QStringLiteral("OAuth") : QStringLiteral("PWD");
}

QString accountHostLine(const EmailAccount &a) {
    return EmailProviders::info(a.provider).label + QStringLiteral(" · ") + a.imapHost();
}

QString deleteQuestion(const EmailAccount &a, const QString &confirmText) {
    return QLatin1Char('"') + accountTitle(a) + QStringLiteral("\" ") + confirmText;
}

AccountForm AccountForm::from(const std::optional<EmailAccount> &existing) {
    AccountForm f;
    if (!existing) return f;
    const EmailAccount &e = *existing;
    f.alias = e.alias;
    f.email = e.email;
    f.displayName = e.displayName;
    f.password = e.password;
    f.provider = e.provider;
    f.authMode = e.authMode;
    f.imapHost = e.storedImapHost.value_or(QString());
    f.smtpHost = e.storedSmtpHost.value_or(QString());
    f.imapPort = e.imapPort ? QString::number(*e.imapPort) : QString();
    f.smtpPort = e.smtpPort ? QString::number(*e.smtpPort) : QString();
    f.smtpStartTls = e.smtpUseStartTls.value_or(EmailProviders::info(e.provider).defaultSmtpStartTls);
    return f;
}

void _onProviderChanged(AccountForm &form, EmailProvider provider) {
    form.provider = provider;
    const EmailProviderInfo &info = EmailProviders::info(provider);
    if (provider != EmailProvider::custom) {
        form.imapHost.clear();
        form.imapPort.clear();
        form.smtpHost.clear();
        form.smtpPort.clear();
        form.smtpStartTls = info.defaultSmtpStartTls;
    }
    if (!info.supportsOAuth && form.authMode == EmailAuthMode::oauth2) form.authMode = EmailAuthMode::password;
}

EmailAccount _buildAccount(const AccountForm &form, const std::optional<EmailAccount> &existing) {
    const EmailAccount base = existing ? *existing : EmailAccount::create();
    EmailAccount a;
    a.id = base.id;
    a.oauthRefreshToken = base.oauthRefreshToken;
    a.oauthAccessToken = base.oauthAccessToken;
    a.oauthExpiry = base.oauthExpiry;
    a.sortOrder = base.sortOrder;
    a.usageCount = base.usageCount;
    a.lastUsedAt = base.lastUsedAt;
    a.alias = form.alias.trimmed();
    a.email = form.email.trimmed();
    a.displayName = form.displayName.trimmed();
    a.provider = form.provider;
    a.authMode = form.authMode;
    a.password = form.password;
    a.storedImapHost = hostOrNone(form.imapHost);
    a.storedSmtpHost = hostOrNone(form.smtpHost);
    a.imapPort = portOrNone(form.imapPort);
    a.smtpPort = portOrNone(form.smtpPort);
    if (form.provider == EmailProvider::custom) a.smtpUseStartTls = form.smtpStartTls;
    return a;
}

bool isValidEmail(const QString &trimmed) {
    // \w as ASCII letters, digits and underscore.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.+-]+@[A-Za-z0-9_-]+\\.[A-Za-z0-9_.-]+\\z"));
    return re.match(trimmed).hasMatch();
}

FormErrors validate(const AccountForm &form) {
    FormErrors e;
    const QString email = form.email.trimmed();
    if (email.isEmpty())
        e.email = QStringLiteral("addemail_required");
    else if (!isValidEmail(email))
        e.email = QStringLiteral("addemail_invalid_email");
    if (form.authMode == EmailAuthMode::password && form.password.isEmpty()) e.password = QStringLiteral("addemail_required");
    if (form.provider == EmailProvider::custom) {
        if (form.imapHost.trimmed().isEmpty()) e.imapHost = QStringLiteral("addemail_required_short");
        if (form.smtpHost.trimmed().isEmpty()) e.smtpHost = QStringLiteral("addemail_required_short");
    }
    return e;
}

QString presetImapLine(EmailProvider p) { return preset(p, false); }
QString presetSmtpLine(EmailProvider p) { return preset(p, true); }

QString passwordHeading(EmailProvider p) {
    return p == EmailProvider::gmail || p == EmailProvider::yahoo ? QStringLiteral("App Password") : QStringLiteral("Password");
}

QString passwordHint(EmailProvider p) {
    return p == EmailProvider::gmail ? QStringLiteral("App Password 16-char Gmail") : QStringLiteral("Password");
}

std::optional<MailMailbox> _byFlag(const QList<MailMailbox> &mailboxes, const char *flag) {
    for (const MailMailbox &m : mailboxes)
        if (carries(m, flag)) return m;
    return std::nullopt;
}

FolderSections folderSections(const QList<MailMailbox> &mailboxes) {
    FolderSections s;
    QStringList specialPaths;
    for (const SpecialFolder &f : kSpecial) {
        if (const auto m = _byFlag(mailboxes, f.flag)) {
            s.special << FolderEntry{*m, QString::fromLatin1(f.label), QString::fromLatin1(f.icon)};
            specialPaths << m->path;
        }
    }
    for (const MailMailbox &m : mailboxes)
        if (!specialPaths.contains(m.path) && !m.hasFlag("\\Noselect")) s.others << m;
    return s;
}

std::optional<QString> _folderLabel(const std::optional<MailMailbox> &mailbox) {
    if (!mailbox) return std::nullopt;
    for (const SpecialFolder &f : kSpecial)
        if (carries(*mailbox, f.flag)) return QString::fromLatin1(f.label);
    return mailbox->name;
}

QString senderText(const QList<MailAddress> &from) {
    if (from.isEmpty()) return QStringLiteral("(no sender)");
    return from.first().name.isEmpty() ? from.first().email : from.first().name;
}

QString subjectText(const QString &subject) { return subject.isEmpty() ? QStringLiteral("(no subject)") : subject; }

bool isUnread(const QStringList &flags) { return !flags.contains(QStringLiteral("\\Seen"), Qt::CaseInsensitive); }

QColor _avatarColor(const QString &sender) {
    static const QColor palette[] = {QColor(0x8B5CF6), QColor(0x10B981), QColor(0xF59E0B),
                                     QColor(0x6366F1), QColor(0xEC4899), QColor(0x0EA5E9)};
    if (sender.isEmpty()) return palette[0];
    return palette[sender.at(0).unicode() % 6];
}

QString avatarInitial(const QString &sender) { return sender.isEmpty() ? QStringLiteral("?") : QString(sender.at(0)).toUpper(); }

QString rowDate(const QDateTime &date) {
    return date.isValid() ? QLocale::c().toString(date.toLocalTime(), QStringLiteral("dd MMM HH:mm")) : QString();
}

QString viewDate(const QDateTime &date) {
    return date.isValid() ? QLocale::c().toString(date.toLocalTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm")) : QString();
}

QString fromValue(const QList<MailAddress> &from) {
    if (from.isEmpty()) return QStringLiteral("(no sender)");
    const MailAddress &a = from.first();
    return a.name.isEmpty() ? a.email : a.name + QStringLiteral(" <") + a.email + QLatin1Char('>');
}

QString toValue(const QList<MailAddress> &to) {
    QStringList out;
    for (const MailAddress &a : to) out << a.email;
    return out.join(QStringLiteral(", "));
}

QString bodyText(const std::optional<QString> &plain, const std::optional<QString> &html) {
    if (plain && !plain->trimmed().isEmpty()) return *plain;
    return html ? MailText::_htmlToText(*html) : QString();
}

QStringList _parseAddresses(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    QStringList out;
    for (const QString &piece : text.split(separators)) {
        const QString t = piece.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

QString _iconForFile(const QString &fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    const auto in = [&ext](std::initializer_list<const char *> list) {
        for (const char *e : list)
            if (ext == QLatin1String(e)) return true;
        return false;
    };
    if (in({"pdf"})) return QStringLiteral("picture_as_pdf");
    if (in({"doc", "docx"})) return QStringLiteral("description");
    if (in({"xls", "xlsx", "csv"})) return QStringLiteral("table_chart");
    if (in({"ppt", "pptx"})) return QStringLiteral("slideshow");
    if (in({"zip", "rar", "7z", "tar", "gz"})) return QStringLiteral("folder_zip");
    if (in({"jpg", "jpeg", "png", "gif", "webp", "svg"})) return QStringLiteral("image");
    if (in({"mp4", "mov", "avi", "mkv"})) return QStringLiteral("video_file");
    if (in({"mp3", "wav", "m4a", "ogg"})) return QStringLiteral("audio_file");
    if (in({"txt", "md"})) return QStringLiteral("text_snippet");
    return QStringLiteral("insert_drive_file");
}

QString sizeText(qint64 bytes) {
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes > 1048575) return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString fromLine(const EmailAccount &a) {
    return a.displayName.isEmpty() ? a.email : a.displayName + QStringLiteral(" <") + a.email + QLatin1Char('>');
}

ReplyPrefill replyPrefill(const QList<MailAddress> &from, const QString &subject, const QString &plain) {
    ReplyPrefill r;
    if (!from.isEmpty()) r.to = from.first().email;
    r.subject = subject.toLower().startsWith(QLatin1String("re:")) ? subject : QStringLiteral("Re: ") + subject;
    if (!plain.isEmpty()) r.body = QStringLiteral("\n\n--- Original message ---\n") + plain;
    return r;
}

} // namespace MailRules
