// The chat senders' reading of an error answer over any status, body and charset name, with a
// bot token and a webhook address made of the input: the reason is at most 120 characters
// unless a JSON member gave it, and the failure text never holds the token or the webhook's
// path, even when the body echoes them.
//
// Input: a selector byte (status and platform), then four parts split at '\n': the charset
// name, the token, the webhook path, and the body (the rest, newlines kept).
#include "domain/services/deploy/notify_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QByteArray bytes = fuzz::bytesOf(data, size);
    QList<QByteArray> parts = bytes.split('\n');
    while (parts.size() < 4) parts << QByteArray();
    const QByteArray charset = parts[0];
    const QString token = QString::fromUtf8(parts[1]);
    const QString path = QString::fromUtf8(parts[2]);
    QByteArray body = parts.mid(3).join('\n');
    if (selector & 0x80) body += parts[1] + " /" + parts[2]; // the answer echoes what was sent

    NotifyTarget target;
    target.id = QStringLiteral("notify_fuzz");
    target.platform = NotifyPlatformX::all().value(selector % 3);
    target.botToken = token;
    target.chatId = QStringLiteral("1");
    target.webhookUrl = QStringLiteral("https://hooks.example") + (path.startsWith(u'/') ? path : u'/' + path);
    const int status = 100 + (selector * 7) % 500;

    const QString decoded = NotifyText::decodeBody(body, "text/plain; charset=" + charset);
    const QString reason = NotifyText::reason(decoded);
    const auto doc = json::parse(decoded);
    const bool fromMember = doc && doc->is_object() && (doc->contains("description") || doc->contains("error"));
    fuzz::require(fromMember || reason == decoded.left(120));

    const QStringList secrets = NotifyText::secretsOf(target);
    const QString text = NotifyText::statusFailure(target, status, body, "text/plain; charset=" + charset);
    for (const QString &s : secrets) fuzz::require(!text.contains(s));
    const QString trimmedToken = token.trimmed();
    if (trimmedToken.size() > 1) fuzz::require(!text.contains(trimmedToken));

    // The HTTP client's own texts quote the whole address.
    const NotifyText::Request r = NotifyText::request(target, QString::fromUtf8(body), QStringLiteral("https://api.telegram.org"));
    const QString clientText = NotifyText::redact(QStringLiteral("Error transferring ") + r.url + QStringLiteral(" - server replied: ") +
                                                      QString::fromUtf8(body),
                                                  secrets);
    for (const QString &s : secrets) fuzz::require(!clientText.contains(s));
    return 0;
}
