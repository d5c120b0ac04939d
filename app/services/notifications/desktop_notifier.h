#pragma once
// Desktop notifications over the session bus (org.freedesktop.Notifications "Notify"). A
// notification is sent without waiting for the answer; no bus or no notification service
// means it is dropped quietly. The caller's identifier travels in the hint "x-wrenfold-id".
// Sits beside the messenger notifier, whose application name it uses.
#include <QDBusConnection>
#include <QString>
#include <functional>

class DesktopNotifier {
public:
    // The session bus by default; tests pass a private bus.
    explicit DesktopNotifier(const QDBusConnection &bus = QDBusConnection::sessionBus());
    void notify(const QString &id, const QString &title, const QString &body) const;
    // The same, and `failed` hears the error's text when no bus, no service or an error answers
    // (or none within 15 s). Called on the caller's thread; nothing waits for it.
    void notify(const QString &id, const QString &title, const QString &body, std::function<void(const QString &error)> failed) const;

    inline static const QString kService = QStringLiteral("org.freedesktop.Notifications");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    inline static const QString kIdHint = QStringLiteral("x-wrenfold-id");

private:
    QDBusMessage notifyCall(const QString &id, const QString &title, const QString &body) const;
    QDBusConnection m_bus;
};
