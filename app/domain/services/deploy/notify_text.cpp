#include "domain/services/deploy/notify_text.h"

#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <vector>

namespace NotifyText {

QString buildDeployMessage(const QString &alias, const QString &branch, const QString &serverHost, bool success,
                           const QString &summary) {
    const QChar tick(u'`');
    return (success ? QStringLiteral("✅") : QStringLiteral("❌")) + QStringLiteral(" *") +
           (success ? QStringLiteral("DEPLOY SUKSES") : QStringLiteral("DEPLOY GAGAL")) + QStringLiteral("* — ") + alias +
           QStringLiteral("\nServer: ") + tick + serverHost + tick + QStringLiteral("\nBranch: ") + tick + branch + tick +
           QLatin1Char('\n') + summary;
}

QString buildUptimeMessage(const QString &alias, std::optional<int> latencyMs, bool up, const QString &address) {
    QString text = (up ? QStringLiteral("🟢") : QStringLiteral("🔴")) + QStringLiteral(" *UPTIME ") +
                   (up ? QStringLiteral("KEMBALI UP") : QStringLiteral("DOWN")) + QStringLiteral("* — ") + alias +
                   QStringLiteral("\nURL: ") + address;
    if (latencyMs) text += QStringLiteral("\nLatency: ") + QString::number(*latencyMs) + QStringLiteral("ms");
    return text;
}

namespace {

QString notifyJsonTextForm(const Json &v) {
    if (v.is_string()) return QString::fromStdString(v.get<std::string>());
    return json::dump(v);
}

} // namespace

QString reason(const QString &body) {
    if (const auto doc = json::parse(body); doc && doc->is_object()) {
        for (const char *member : {"description", "error"}) {
            const auto it = doc->find(member);
            if (it != doc->end() && !it->is_null()) return notifyJsonTextForm(*it);
        }
    }
    return body.left(120);
}

QString decodeBody(const QByteArray &body, const QByteArray &contentType) {
    QByteArray charset;
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) charset = charset.mid(1, charset.size() - 2);
        }
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

Request request(const NotifyTarget &target, const QString &message, const QString &telegramBase) {
    Request r;
    Json body = Json::object();
    switch (target.platform) {
    case NotifyPlatform::telegram: {
        const QString token = target.botToken.trimmed();
        const QString chat = target.chatId.trimmed();
        if (token.isEmpty() || chat.isEmpty()) {
            r.missing = QStringLiteral("Telegram butuh Bot Token + Chat ID.");
            return r;
        }
        QString base = telegramBase;
        while (base.endsWith(u'/')) base.chop(1);
        r.url = base + QStringLiteral("/bot") + token + QStringLiteral("/sendMessage");
        body["chat_id"] = chat;
        body["text"] = message;
        body["parse_mode"] = "Markdown";
        body["disable_web_page_preview"] = true;
        break;
    }
    case NotifyPlatform::slack:
    case NotifyPlatform::discord: {
        const bool slack = target.platform == NotifyPlatform::slack;
        r.url = target.webhookUrl.trimmed();
        if (r.url.isEmpty()) {
            r.missing = slack ? QStringLiteral("Slack butuh Webhook URL.") : QStringLiteral("Discord butuh Webhook URL.");
            return r;
        }
        body[slack ? "text" : "content"] = message;
        break;
    }
    }
    r.body = json::dump(body).toUtf8();
    return r;
}

QStringList secretsOf(const NotifyTarget &target) {
    QStringList out;
    auto add = [&out](const QString &s) {
        if (s.size() > 1 && !out.contains(s)) out << s; // a lone "/" or letter is no credential
    };
    add(target.botToken.trimmed());
    const QString hook = target.webhookUrl.trimmed();
    add(hook);
    const QUrl url(hook, QUrl::TolerantMode);
    for (const auto format : {QUrl::FullyEncoded, QUrl::PrettyDecoded, QUrl::FullyDecoded}) {
        add(url.path(format));
        add(url.query(format));
    }
    return out;
}

namespace {

// One pass: every character inside an occurrence of a secret, overlapping ones included,
// becomes part of a run that is written as one mark.
QString notifyCoverSecrets(const QString &text, const QStringList &secrets) {
    std::vector<bool> covered(size_t(text.size()), false);
    bool any = false;
    for (const QString &s : secrets) {
        for (qsizetype at = text.indexOf(s); at >= 0; at = text.indexOf(s, at + 1)) {
            std::fill(covered.begin() + at, covered.begin() + at + s.size(), true);
            any = true;
        }
    }
    if (!any) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!covered[size_t(i)]) {
            out += text[i];
        } else if (i == 0 || !covered[size_t(i - 1)]) {
            out += QChar(0x2026);
        }
    }
    return out;
}

bool notifyHoldsSecret(const QString &text, const QStringList &secrets) {
    return std::any_of(secrets.begin(), secrets.end(), [&text](const QString &s) { return text.contains(s); });
}

} // namespace

QString redact(const QString &text, const QStringList &secrets) {
    QString out = text;
    for (int round = 0; round < 3 && notifyHoldsSecret(out, secrets); ++round) out = notifyCoverSecrets(out, secrets);
    return notifyHoldsSecret(out, secrets) ? QString(QChar(0x2026)) : out;
}

QString statusFailure(const NotifyTarget &target, int status, const QByteArray &body, const QByteArray &contentType) {
    const QString text = NotifyPlatformX::displayName(target.platform) + QLatin1Char(' ') + QString::number(status) +
                         QStringLiteral(": ") + reason(decodeBody(body, contentType));
    return redact(text, secretsOf(target));
}

} // namespace NotifyText
