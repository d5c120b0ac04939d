#include "domain/services/mail/email_service.h"

#include <QRegularExpression>
#include <algorithm>
#include <climits>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/mail/imap_client.h"
#include "domain/services/mail/imap_utf7.h"
#include "domain/services/mail/mime_driver.h"

namespace {
constexpr int kConnectMs = 20000;
constexpr int kEnvelopeFetchMs = 20000;
constexpr int kWholeFetchMs = 60000;

QList<QSslCertificate> &caSet() {
    static QList<QSslCertificate> set;
    return set;
}

QByteArray quotedName(const MailMailbox &m) {
    // Names the server wrote are 7-bit (modified UTF-7); anything else is refused here.
    const auto q = ImapWire::quoted(m.wirePath);
    if (!q) throw AppException(QStringLiteral("IMAP: a mailbox name that cannot be sent"));
    return *q;
}

// "UID " and the UID when the message has one, else its sequence number.
QByteArray address(const MailMessage &m, const char *command) {
    if (m.uid > 0) return "UID " + QByteArray(command) + ' ' + QByteArray::number(m.uid);
    return QByteArray(command) + ' ' + QByteArray::number(m.sequence);
}

QByteArray flagList(const QStringList &flags) {
    QList<QByteArray> atoms;
    for (const QString &f : flags)
        if (const auto atom = ImapWire::flag(f)) atoms << *atom;
    return '(' + atoms.join(' ') + ')';
}

// Encoded words of envelope texts, decoded by GMime; the text as it came when it has none or
// the MIME module cannot be loaded.
QString decoded(const QString &text) {
    if (!text.contains(QLatin1String("=?"))) return text;
    try {
        return MailMime::driver().decodeHeader(text.toUtf8());
    } catch (const AppException &) {
        return text;
    }
}

MailMessage messageOf(const ImapFetch &f) {
    MailMessage m;
    m.sequence = f.sequence;
    m.uid = f.uid;
    m.flags = f.flags;
    m.size = f.size;
    if (f.envelope) {
        m.envelope = *f.envelope;
        m.envelope.subject = decoded(m.envelope.subject);
        for (auto *list : {&m.envelope.from, &m.envelope.sender, &m.envelope.replyTo, &m.envelope.to, &m.envelope.cc})
            for (MailAddress &a : *list) a.name = decoded(a.name);
    }
    if (f.body) m.raw = *f.body;
    return m;
}

// Runs `step` once `first` succeeded, with its result; the failure of either is the result's.
template <typename T, typename R, typename F> QFuture<R> after(QObject *context, QFuture<T> first, F step) {
    auto promise = async::startedPromise<R>();
    async::ended(first).then(context, [first, step, promise]() mutable {
        try {
            QFuture<R> next;
            if constexpr (std::is_void_v<T>) {
                QFuture<T>(first).waitForFinished();
                next = step();
            } else {
                next = step(QFuture<T>(first).result());
            }
            async::ended(next).then([next, promise] { async::settle(*promise, next); });
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
        }
    });
    return promise->future();
}
} // namespace

EmailService::EmailService(QObject *parent) : QObject(parent) {}
EmailService::~EmailService() = default;

QString EmailService::notConnectedText() { return QStringLiteral("Email client belum terhubung. Panggil connect() dulu."); }

void EmailService::setCaCertificates(QList<QSslCertificate> certificates) { caSet() = std::move(certificates); }
QList<QSslCertificate> EmailService::caCertificates() { return caSet(); }

MailAccountSettings EmailService::_buildMailAccount(const EmailAccount &a) {
    const EmailProviderInfo &preset = EmailProviders::info(a.provider);
    MailAccountSettings s;
    s.name = a.alias.isEmpty() ? a.email : a.alias;
    s.email = a.email;
    s.displayName = a.displayName;
    s.imapHost = a.imapHost();
    s.imapPort = a.imapPort.value_or(993);
    s.smtpHost = a.smtpHost();
    s.smtpPort = a.smtpPort.value_or(preset.defaultSmtpPort);
    s.smtpStartTls = a.smtpUseStartTls.value_or(preset.defaultSmtpStartTls);
    s.userName = a.email;
    s.oauth2 = a.authMode == EmailAuthMode::oauth2;
    s.secret = s.oauth2 ? a.oauthAccessToken.value_or(QString()) : a.password;
    if (s.oauth2) s.refreshToken = a.oauthRefreshToken.value_or(QString());
    return s;
}

ImapClientPtr EmailService::makeClient(const MailAccountSettings &s) {
    return ImapClientPtr(new ImapClient(ImapClient::Settings{s.imapHost, s.imapPort, caSet(), kConnectMs}));
}

QFuture<void> EmailService::openClient(ImapClient &client, const MailAccountSettings &s) {
    return client.open(s.userName, s.secret, s.oauth2);
}

bool EmailService::isConnected() const { return m_client && m_client->isConnected(); }

QFuture<void> EmailService::connect(const EmailAccount &account) {
    const QFuture<void> closed = disconnect();
    const MailAccountSettings settings = _buildMailAccount(account);
    return after<void, void>(this, closed, [this, settings] {
        auto client = makeClient(settings);
        ImapClient *raw = client.get();
        auto holder = std::make_shared<ImapClientPtr>(std::move(client));
        const QFuture<void> opened = openClient(*raw, settings);
        auto promise = async::startedPromise();
        async::ended(opened).then(this, [this, opened, holder, settings, promise] {
            try {
                QFuture<void>(opened).waitForFinished();
            } catch (...) {
                // Kept only on success: after a failure the service holds no client.
                promise->setException(std::current_exception());
                promise->finish();
                return;
            }
            m_client = std::move(*holder);
            m_settings = settings;
            m_lostReason.clear();
            QObject::connect(m_client.get(), &ImapClient::broken, this, [this](const QString &why) {
                m_lostReason = why;
                Q_EMIT connectionLost(why);
            });
            promise->finish();
        });
        return promise->future();
    });
}

QFuture<void> EmailService::disconnect() {
    m_mailboxes.reset();
    m_selected.reset();
    if (!m_client) return async::ready();
    std::shared_ptr<ImapClient> client(m_client.release(), ImapClientDeleter());
    QObject::disconnect(client.get(), nullptr, this, nullptr);
    const QFuture<void> closed = client->close();
    auto promise = async::startedPromise();
    async::ended(closed).then(this, [client, promise] { promise->finish(); }); // errors swallowed
    return promise->future();
}

QFuture<QList<MailMailbox>> EmailService::listMailboxes() {
    if (auto f = _ensureConnected<QList<MailMailbox>>()) return *f;
    return after<ImapReply, QList<MailMailbox>>(this, m_client->run(QByteArray("LIST \"\" \"*\"")), [this](const ImapReply &reply) {
        QList<MailMailbox> list;
        for (const ImapResponse &r : reply.untagged) {
            const auto e = ImapParse::list(r);
            if (!e) continue;
            MailMailbox m;
            m.wirePath = e->wireName;
            m.path = ImapUtf7::decode(e->wireName).value_or(QString::fromLatin1(e->wireName));
            const QString sep = QString::fromLatin1(e->separator);
            m.name = sep.isEmpty() ? m.path : m.path.section(sep, -1);
            m.flags = e->flags;
            if (m.wirePath.compare("INBOX", Qt::CaseInsensitive) == 0 && !m.hasFlag("\\Inbox")) m.flags << QStringLiteral("\\Inbox");
            list << m;
        }
        m_mailboxes = list;
        return async::ready(list);
    });
}

QFuture<QList<MailMailbox>> EmailService::mailboxes() {
    if (m_mailboxes) return async::ready(*m_mailboxes);
    return listMailboxes();
}

void EmailService::noteExists(const QList<ImapResponse> &untagged) {
    for (const ImapResponse &r : untagged)
        if (const auto n = ImapParse::exists(r); n && m_selected) m_selected->messageCount = int(std::min<qint64>(*n, INT_MAX));
}

std::optional<MailMailbox> EmailService::rememberedWithFlag(const char *flag) const {
    if (m_mailboxes)
        for (const MailMailbox &m : *m_mailboxes)
            if (m.hasFlag(flag)) return m;
    return std::nullopt;
}

QFuture<MailMailbox> EmailService::select(const MailMailbox &mailbox) {
    QByteArray name;
    try {
        name = quotedName(mailbox);
    } catch (const AppException &e) {
        return async::failed<MailMailbox>(e);
    }
    return after<ImapReply, MailMailbox>(this, m_client->run("SELECT " + name), [this, mailbox](const ImapReply &reply) {
        m_selected = mailbox;
        m_selected->messageCount = 0;
        noteExists(reply.untagged);
        return async::ready(*m_selected);
    });
}

QFuture<MailMailbox> EmailService::selectInbox() {
    if (auto f = _ensureConnected<MailMailbox>()) return *f;
    return after<QList<MailMailbox>, MailMailbox>(this, mailboxes(), [this](const QList<MailMailbox> &list) {
        auto it = std::find_if(list.begin(), list.end(), [](const MailMailbox &m) { return m.hasFlag("\\Inbox"); });
        if (it == list.end())
            it = std::find_if(list.begin(), list.end(), [](const MailMailbox &m) { return m.name.toLower() == QLatin1String("inbox"); });
        if (it == list.end()) return async::failed<MailMailbox>(QStringLiteral("IMAP: no inbox"));
        return select(*it);
    });
}

QFuture<MailMailbox> EmailService::selectMailboxByPath(const QString &path) {
    if (auto f = _ensureConnected<MailMailbox>()) return *f;
    return after<QList<MailMailbox>, MailMailbox>(this, mailboxes(), [this, path](const QList<MailMailbox> &list) {
        for (const MailMailbox &m : list)
            if (m.path == path) return select(m);
        return async::failed<MailMailbox>(QStringLiteral("IMAP: no mailbox ") + path);
    });
}

QFuture<QList<MailMessage>> EmailService::fetchMessages(std::optional<MailMailbox> mailbox) {
    if (auto f = _ensureConnected<QList<MailMessage>>()) return *f;
    if (!mailbox && !m_selected) return async::failed<QList<MailMessage>>(QStringLiteral("IMAP: no mailbox selected"));
    const MailMailbox target = mailbox.value_or(*m_selected);
    const bool current = m_selected && m_selected->wirePath == target.wirePath;
    const QFuture<MailMailbox> selected = current ? async::ready(*m_selected) : select(target);
    return after<MailMailbox, QList<MailMessage>>(this, selected, [this](const MailMailbox &box) {
        const int n = box.messageCount;
        if (n <= 0) return async::ready(QList<MailMessage>());
        const QByteArray command =
            "FETCH " + QByteArray::number(std::max(1, n - 29)) + ":* (UID FLAGS RFC822.SIZE ENVELOPE)";
        return after<ImapReply, QList<MailMessage>>(this, m_client->run(command, kEnvelopeFetchMs), [this](const ImapReply &reply) {
            noteExists(reply.untagged);
            QList<MailMessage> list;
            for (const ImapResponse &r : reply.untagged)
                if (const auto f = ImapParse::fetch(r); f && f->envelope) list << messageOf(*f);
            std::sort(list.begin(), list.end(), [](const MailMessage &a, const MailMessage &b) { return a.sequence < b.sequence; });
            return async::ready(list);
        });
    });
}

QFuture<MailMessage> EmailService::fetchMessageContents(const MailMessage &message) {
    if (auto f = _ensureConnected<MailMessage>()) return *f;
    const QByteArray command = address(message, "FETCH") + " (UID FLAGS RFC822.SIZE BODY.PEEK[])";
    return after<ImapReply, MailMessage>(this, m_client->run(command, kWholeFetchMs), [message](const ImapReply &reply) {
        for (const ImapResponse &r : reply.untagged) {
            const auto f = ImapParse::fetch(r);
            if (!f || !f->body) continue;
            if (message.uid > 0 ? f->uid != message.uid : f->sequence != message.sequence) continue;
            MailMessage m = messageOf(*f);
            m.envelope = message.envelope;
            if (m.uid == 0) m.uid = message.uid;
            if (m.sequence == 0) m.sequence = message.sequence;
            return async::ready(m);
        }
        return async::failed<MailMessage>(QStringLiteral("IMAP: the message was not found"));
    });
}

QFuture<void> EmailService::markAsSeen(const MailMessage &message) {
    if (auto f = _ensureConnected<void>()) return *f;
    QStringList flags = message.flags;
    if (!flags.contains(QStringLiteral("\\Seen"), Qt::CaseInsensitive)) flags << QStringLiteral("\\Seen");
    flags.removeIf([](const QString &f) { return f.compare(QLatin1String("\\Recent"), Qt::CaseInsensitive) == 0; });
    return after<ImapReply, void>(this, m_client->run(address(message, "STORE") + " FLAGS.SILENT " + flagList(flags)),
                                  [](const ImapReply &) { return async::ready(); });
}

QFuture<void> EmailService::deleteMessage(const MailMessage &message) {
    if (auto f = _ensureConnected<void>()) return *f;
    const std::optional<MailMailbox> trash = rememberedWithFlag("\\Trash");
    const QByteArray markDeleted = address(message, "STORE") + " +FLAGS.SILENT (\\Deleted)";
    const auto done = [](const ImapReply &) { return async::ready(); };
    if (!trash || (m_selected && m_selected->wirePath == trash->wirePath))
        return after<ImapReply, void>(this, m_client->run(markDeleted), done);
    QByteArray name;
    try {
        name = quotedName(*trash);
    } catch (const AppException &e) {
        return async::failed(e);
    }
    if (m_client->hasCapability("MOVE")) return after<ImapReply, void>(this, m_client->run(address(message, "MOVE") + ' ' + name), done);
    return after<ImapReply, void>(this, m_client->run(address(message, "COPY") + ' ' + name), [this, markDeleted](const ImapReply &) {
        return after<ImapReply, void>(this, m_client->run(markDeleted), [](const ImapReply &) { return async::ready(); });
    });
}

QFuture<std::optional<QString>> EmailService::testConnection(const EmailAccount &account) {
    const MailAccountSettings settings = _buildMailAccount(account);
    std::shared_ptr<ImapClient> client(makeClient(settings).release(), ImapClientDeleter());
    const QFuture<void> opened = openClient(*client, settings);
    auto promise = async::startedPromise<std::optional<QString>>();
    async::ended(opened).then(this, [this, client, opened, promise] {
        std::optional<QString> failure;
        try {
            QFuture<void>(opened).waitForFinished();
        } catch (const AppException &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        const QFuture<void> closed = client->close();
        async::ended(closed).then(this, [client, failure, promise] {
            promise->addResult(failure);
            promise->finish();
        });
    });
    return promise->future();
}

QString EmailService::_stripHtml(const QString &html) {
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString text = html;
    text.remove(tags);
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}
