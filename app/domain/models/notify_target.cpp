#include "domain/models/notify_target.h"

#include <QRandomGenerator>
#include <chrono>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

QList<NotifyPlatform> NotifyPlatformX::all() { return {NotifyPlatform::telegram, NotifyPlatform::slack, NotifyPlatform::discord}; }

QString NotifyPlatformX::name(NotifyPlatform p) {
    switch (p) {
    case NotifyPlatform::slack: return QStringLiteral("slack");
    case NotifyPlatform::discord: return QStringLiteral("discord");
    case NotifyPlatform::telegram: break;
    }
    return QStringLiteral("telegram");
}

NotifyPlatform NotifyPlatformX::fromName(const QString &name) {
    for (NotifyPlatform p : all())
        if (NotifyPlatformX::name(p) == name) return p;
    return NotifyPlatform::telegram;
}

QString NotifyPlatformX::displayName(NotifyPlatform p) {
    switch (p) {
    case NotifyPlatform::slack: return QStringLiteral("Slack");
    case NotifyPlatform::discord: return QStringLiteral("Discord");
    case NotifyPlatform::telegram: break;
    }
    return QStringLiteral("Telegram");
}

NotifyTarget NotifyTarget::create(NotifyPlatform platform) {
    NotifyTarget t;
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    t.id = QStringLiteral("notify_%1_%2").arg(micros).arg(QRandomGenerator::global()->bounded(99999));
    t.label = NotifyPlatformX::displayName(platform);
    t.platform = platform;
    return t;
}

Json NotifyTarget::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["label"] = label;
    j["platform"] = NotifyPlatformX::name(platform);
    j["enabled"] = enabled;
    j["botToken"] = botToken;
    j["chatId"] = chatId;
    j["webhookUrl"] = webhookUrl;
    j["onSuccess"] = onSuccess;
    j["onFailure"] = onFailure;
    return j;
}

NotifyTarget NotifyTarget::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: not an object"));
    using namespace json::strict;
    NotifyTarget t;
    t.id = requiredText(j, "id");
    t.label = optionalText(j, "label").value_or(QStringLiteral("Notify"));
    t.platform = NotifyPlatformX::fromName(optionalText(j, "platform").value_or(QString()));
    t.enabled = boolOr(j, "enabled", true);
    t.botToken = optionalText(j, "botToken").value_or(QString());
    t.chatId = optionalText(j, "chatId").value_or(QString());
    t.webhookUrl = optionalText(j, "webhookUrl").value_or(QString());
    t.onSuccess = boolOr(j, "onSuccess", true);
    t.onFailure = boolOr(j, "onFailure", true);
    return t;
}
