#pragma once
// One saved chat channel for deploy and uptime messages: a Telegram bot and chat, or a Slack or
// Discord incoming webhook. A target keeps every field whatever its platform, so switching the
// platform back finds the old token again.
#include <QList>
#include <QString>

#include "core/utils/json.h"

enum class NotifyPlatform { telegram, slack, discord };

namespace NotifyPlatformX {
QList<NotifyPlatform> all();
QString name(NotifyPlatform p);
// An unknown name reads as telegram.
NotifyPlatform fromName(const QString &name);
// "Telegram", "Slack", "Discord".
QString displayName(NotifyPlatform p);
} // namespace NotifyPlatformX

struct NotifyTarget {
    QString id;
    QString label = QStringLiteral("Notify");
    NotifyPlatform platform = NotifyPlatform::telegram;
    bool enabled = true;
    QString botToken;   // a credential
    QString chatId;
    QString webhookUrl; // a credential
    bool onSuccess = true;
    bool onFailure = true;

    // "notify_" + microseconds + "_" + 0..99998, labelled with the platform's display name.
    static NotifyTarget create(NotifyPlatform platform);

    Json toJson() const;
    // Missing or null keys take their defaults; a value of another type, or no id, is refused.
    static NotifyTarget fromJson(const Json &j);

    bool operator==(const NotifyTarget &) const = default;
};
