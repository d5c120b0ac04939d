#include "services/notifications/messenger_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>

#include "core/utils/async.h"
#include "services/notifications/desktop_notifier.h"

namespace {
QMutex g_appNameMutex;
QString g_appName;
} // namespace

QFuture<void> initMessengerNotifier(const QString &appName) {
    {
        QMutexLocker lock(&g_appNameMutex);
        g_appName = appName;
    }
    // Capabilities are read afresh for the servers of this run.
    DesktopNotifier::forgetCapabilities();
    return async::ready();
}

QString messengerNotifierAppName() {
    QMutexLocker lock(&g_appNameMutex);
    return g_appName;
}
