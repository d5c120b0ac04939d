#include "services/notifications/desktop_notifier.h"

#include <QDBusMessage>
#include <QVariantMap>

#include "services/notifications/messenger_notifier.h"

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus) : m_bus(bus) {}

void DesktopNotifier::notify(const QString &id, const QString &title, const QString &body) const {
    if (!m_bus.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QString app = messengerNotifierAppName();
    if (app.isEmpty()) app = QStringLiteral("Wrenfold");
    QVariantMap hints;
    hints.insert(kIdHint, id);
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << app << uint(0) << QString() << title << body << QStringList() << hints << int(-1);
    // No service on the bus answers with an error nobody waits for.
    call.setAutoStartService(false);
    m_bus.send(call);
}
