#pragma once
// The plain part of sending chat messages: the message texts (Telegram Markdown, sent unchanged
// to Slack and Discord too), the request each platform wants, and the failure text made from an
// answer. Everything that can leave here in a failure text has the target's credentials (the
// bot token, the webhook address's path and query) replaced by "…" first, since the deploy
// console and the targets sheet show those texts.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/notify_target.h"

namespace NotifyText {

// "✅ *DEPLOY SUKSES* — alias\nServer: `host`\nBranch: `branch`\nsummary" ("❌", "DEPLOY GAGAL").
QString buildDeployMessage(const QString &alias, const QString &branch, const QString &serverHost, bool success,
                           const QString &summary);
// "🟢 *UPTIME KEMBALI UP* — alias\nURL: address" ("🔴", "DOWN"), then "\nLatency: Nms" when given.
QString buildUptimeMessage(const QString &alias, std::optional<int> latencyMs, bool up, const QString &address);

// The reason in an error body: its JSON "description", else "error", else its first 120
// characters.
QString reason(const QString &body);
// The body as text in the charset its Content-Type names; UTF-8 when it names none or one
// this build cannot decode.
QString decodeBody(const QByteArray &body, const QByteArray &contentType);

struct Request {
    QString url;
    QByteArray body;   // the JSON object
    QString missing;   // not empty: the setting that is missing, nothing may be sent
};
// The POST for one message. telegramBase: the Bot API's base address, without "/bot".
Request request(const NotifyTarget &target, const QString &message, const QString &telegramBase);

// What must not appear in a failure text of this target: its trimmed token, its trimmed
// webhook address and that address's path and query, encoded and decoded.
QStringList secretsOf(const NotifyTarget &target);
// text with every secret replaced by "…"; when a secret cannot be taken out (the marks
// themselves spell one), just "…".
QString redact(const QString &text, const QStringList &secrets);
// "<display name> <status>: <reason>", redacted.
QString statusFailure(const NotifyTarget &target, int status, const QByteArray &body, const QByteArray &contentType);

} // namespace NotifyText
