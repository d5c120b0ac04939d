#include "services/notifications/messenger_notifier.h"

#include "core/utils/async.h"
#include "services/notifications/desktop_notifier.h"

QFuture<void> initMessengerNotifier(const QString &appName) {
    DesktopNotifier::setAppName(appName);
    // Capabilities are read afresh for the servers of this run.
    DesktopNotifier::forgetCapabilities();
    return async::ready();
}

QString messengerNotifierAppName() { return DesktopNotifier::appName(); }
