#include "services/notifications/messenger_notifier.h"

#include "core/utils/async.h"

namespace {
QString g_appName;
}

QFuture<void> initMessengerNotifier(const QString &appName) {
    g_appName = appName;
    return async::ready();
}

QString messengerNotifierAppName() { return g_appName; }
