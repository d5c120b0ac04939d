#include "services/notifications/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QTimer>
#include <QVariantMap>

#include "services/notifications/messenger_notifier.h"

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus) : m_bus(bus) {}

QDBusMessage DesktopNotifier::notifyCall(const QString &id, const QString &title, const QString &body) const {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QString app = messengerNotifierAppName();
    if (app.isEmpty()) app = QStringLiteral("Wrenfold");
    QVariantMap hints;
    hints.insert(kIdHint, id);
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << app << uint(0) << QString() << title << body << QStringList() << hints << int(-1);
    // No service on the bus answers with an error nobody waits for.
    call.setAutoStartService(false);
    return call;
}

void DesktopNotifier::notify(const QString &id, const QString &title, const QString &body) const {
    if (!m_bus.isConnected()) return;
    m_bus.send(notifyCall(id, title, body));
}

void DesktopNotifier::notify(const QString &id, const QString &title, const QString &body,
                             std::function<void(const QString &error)> failed) const {
    if (!m_bus.isConnected()) {
        const QString why = m_bus.lastError().isValid() ? m_bus.lastError().message() : QStringLiteral("no session bus");
        QTimer::singleShot(0, [failed, why] {
            if (failed) failed(why);
        });
        return;
    }
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notifyCall(id, title, body), 15000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [failed](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError() && failed) failed(reply.error().message());
        w->deleteLater();
    });
}
