#pragma once
// Desktop notifications over the session bus (org.freedesktop.Notifications "Notify"). A
// notification is sent without waiting for the answer; no bus or no notification service
// means it is dropped quietly. The caller's identifier travels in the hint "x-wrenfold-id".
// The application name is the one start-up's messenger notifier sets.
//
// A clickable notification (notifyClickable) carries the "default" action: the server's
// ActionInvoked for it calls the caller's `clicked`. When the server announces "body-markup"
// the body's "&", "<" and ">" are escaped, so page text cannot become links or images. When no
// notification service answers, the tray icon's message shows it instead. Nothing waits: the
// calls go out asynchronously (the bus's 25 s reply limit), so a stalled server holds no one.
#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <functional>

class DesktopNotifier {
public:
    // The session bus by default; tests pass a private bus.
    explicit DesktopNotifier(const QDBusConnection &bus = QDBusConnection::sessionBus());
    void notify(const QString &id, const QString &title, const QString &body) const;
    // The same, and `failed` hears the error's text when no bus, no service or an error answers
    // (or none within 15 s). Called on the caller's thread; nothing waits for it.
    void notify(const QString &id, const QString &title, const QString &body, std::function<void(const QString &error)> failed) const;
    // A notification whose click calls `clicked` (on the UI thread).
    void notifyClickable(const QString &id, const QString &title, const QString &body, std::function<void()> clicked) const;

    // How a notification is shown when no service answers: the tray icon's message by default.
    using Fallback = std::function<void(const QString &title, const QString &body, std::function<void()> clicked)>;
    static void setFallbackForTesting(Fallback fallback); // empty: the tray icon again
    // The name notifications are sent under (empty: "Wrenfold").
    static void setAppName(const QString &name);
    static QString appName();
    // Forgets the servers' capabilities read so far (tests start servers anew).
    static void forgetCapabilities();

    inline static const QString kService = QStringLiteral("org.freedesktop.Notifications");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    inline static const QString kIdHint = QStringLiteral("x-wrenfold-id");
    inline static const QString kDefaultAction = QStringLiteral("default");

private:
    QDBusMessage notifyCall(const QString &id, const QString &title, const QString &body, const QStringList &actions = {}) const;
    void sendClickable(const QString &id, const QString &title, const QString &body, std::function<void()> clicked) const;
    QDBusConnection m_bus;
};
