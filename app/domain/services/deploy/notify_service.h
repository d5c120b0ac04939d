#pragma once
// Posts one chat message to one notification target: one POST of a JSON body, a 15 s limit on
// the whole request, redirects not followed (a 302 is a failure), certificate checks on. A 2xx
// status is success whatever the body says.
//
// Failures are AppExceptions: a missing setting ("Slack butuh Webhook URL."), the status text
// ("Discord 401: <reason>") or the HTTP client's own text. Every one has the target's token and
// webhook path replaced by "…", and no request address is ever logged.
//
// The Telegram Bot API's base address is an installation setting (kTelegramBaseKey) that
// defaults to the public HTTPS endpoint; tests hand their own to the constructor.
#include <QFuture>
#include <QString>
#include <optional>

#include "domain/models/notify_target.h"

struct NotifyEndpoints {
    QString telegram;
    int limitMs = 15000;

    static constexpr const char *kTelegramBaseKey = "notify_telegram_base_url";
    // The setting, else https://api.telegram.org.
    static NotifyEndpoints installed();
};

class NotifyService {
public:
    explicit NotifyService(NotifyEndpoints endpoints = NotifyEndpoints::installed());

    QFuture<void> send(const NotifyTarget &target, const QString &message) const;

    static QString buildDeployMessage(const QString &alias, const QString &branch, const QString &serverHost, bool success,
                                      const QString &summary);
    static QString buildUptimeMessage(const QString &alias, std::optional<int> latencyMs, bool up, const QString &address);

private:
    NotifyEndpoints m_endpoints;
};
