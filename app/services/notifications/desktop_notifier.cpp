#include "services/notifications/desktop_notifier.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVariantMap>

#include "domain/services/messenger_hub/web_notification.h"

namespace {

// Which callback a server's notification id calls, per bus connection.
class NotifierActions : public QObject {
    Q_OBJECT
public:
    QHash<uint, std::function<void()>> clicks;

public Q_SLOTS:
    void actionInvoked(uint id, const QString &action) {
        if (action != DesktopNotifier::kDefaultAction) return;
        const auto click = clicks.take(id);
        if (click) click();
    }
    void closed(uint id, uint) { clicks.remove(id); }
};

QHash<QString, NotifierActions *> &notifierActions() {
    static QHash<QString, NotifierActions *> byBus;
    return byBus;
}

NotifierActions *actionsOf(QDBusConnection &bus) {
    NotifierActions *&actions = notifierActions()[bus.name()];
    if (!actions) {
        actions = new NotifierActions;
        bus.connect(DesktopNotifier::kService, DesktopNotifier::kPath, DesktopNotifier::kService, QStringLiteral("ActionInvoked"), actions,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(DesktopNotifier::kService, DesktopNotifier::kPath, DesktopNotifier::kService, QStringLiteral("NotificationClosed"),
                    actions, SLOT(closed(uint, uint)));
    }
    return actions;
}

QHash<QString, QStringList> &notifierCapabilities() {
    static QHash<QString, QStringList> byBus;
    return byBus;
}

DesktopNotifier::Fallback &notifierFallback() {
    static DesktopNotifier::Fallback fallback;
    return fallback;
}

void showInTray(const QString &title, const QString &body, std::function<void()> clicked) {
    if (notifierFallback()) return notifierFallback()(title, body, std::move(clicked));
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    static QPointer<QSystemTrayIcon> tray;
    static std::function<void()> lastClick;
    if (!tray) {
        tray = new QSystemTrayIcon(QApplication::windowIcon(), qApp);
        QObject::connect(tray, &QSystemTrayIcon::messageClicked, tray, [] {
            if (lastClick) std::exchange(lastClick, nullptr)();
        });
    }
    lastClick = std::move(clicked);
    tray->show();
    tray->showMessage(title, body);
}

bool noNotificationService(const QDBusError &error) {
    return error.type() == QDBusError::ServiceUnknown || error.type() == QDBusError::NoServer || error.type() == QDBusError::Disconnected ||
           error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus) : m_bus(bus) {}

void DesktopNotifier::setFallbackForTesting(Fallback fallback) { notifierFallback() = std::move(fallback); }

void DesktopNotifier::forgetCapabilities() { notifierCapabilities().clear(); }

namespace {
QMutex g_notifierAppNameMutex;
QString g_notifierAppName;
} // namespace

void DesktopNotifier::setAppName(const QString &name) {
    QMutexLocker lock(&g_notifierAppNameMutex);
    g_notifierAppName = name;
}

QString DesktopNotifier::appName() {
    QMutexLocker lock(&g_notifierAppNameMutex);
    return g_notifierAppName;
}

QDBusMessage DesktopNotifier::notifyCall(const QString &id, const QString &title, const QString &body, const QStringList &actions) const {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QString app = appName();
    if (app.isEmpty()) app = QStringLiteral("Wrenfold");
    QVariantMap hints;
    hints.insert(kIdHint, id);
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << app << uint(0) << QString() << title << body << actions << hints << int(-1);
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

void DesktopNotifier::notifyClickable(const QString &id, const QString &title, const QString &body, std::function<void()> clicked) const {
    if (!m_bus.isConnected()) {
        QTimer::singleShot(0, qApp, [title, body, clicked] { showInTray(title, body, clicked); });
        return;
    }
    const auto known = notifierCapabilities().constFind(m_bus.name());
    if (known != notifierCapabilities().constEnd()) {
        sendClickable(id, title, known->contains(QLatin1String("body-markup")) ? WebNotification::escapeMarkup(body) : body, std::move(clicked));
        return;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("GetCapabilities"));
    ask.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask));
    const DesktopNotifier self = *this;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [self, id, title, body, clicked](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError() && noNotificationService(reply.error())) return showInTray(title, body, clicked);
        // A server that cannot tell its capabilities is taken to read no markup.
        const QStringList caps = reply.isError() ? QStringList() : reply.value();
        notifierCapabilities().insert(self.m_bus.name(), caps);
        self.sendClickable(id, title, caps.contains(QLatin1String("body-markup")) ? WebNotification::escapeMarkup(body) : body, clicked);
    });
}

void DesktopNotifier::sendClickable(const QString &id, const QString &title, const QString &body, std::function<void()> clicked) const {
    QDBusConnection bus = m_bus;
    NotifierActions *actions = actionsOf(bus);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notifyCall(id, title, body, {kDefaultAction, QString()})));
    QPointer<NotifierActions> guard(actions);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [guard, title, body, clicked](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            if (noNotificationService(reply.error())) showInTray(title, body, clicked);
            return;
        }
        if (guard && clicked) guard->clicks.insert(reply.value(), clicked);
    });
}

#include "desktop_notifier.moc"
