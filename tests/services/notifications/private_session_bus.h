#pragma once
// A session bus of the test's own (dbus-daemon --session) with a small notification service
// that owns org.freedesktop.Notifications and records every Notify. No desktop notifier runs
// under the test command, so nothing else answers.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace testbus {

struct Notification {
    QString appName, summary, body;
    QVariantMap hints;
    QStringList actions;
};

// Answers Notify with the notification's number (1, 2, ...), GetCapabilities with
// `capabilities` when set (otherwise the call is unknown, as on a bare server), and can give a
// click back as the ActionInvoked signal.
class NotificationService : public QDBusVirtualObject {
public:
    QList<Notification> received;
    std::optional<QStringList> capabilities;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        m_connection = connection;
        if (message.member() == QLatin1String("GetCapabilities") && capabilities) {
            connection.send(message.createReply(QVariant::fromValue(*capabilities)));
            return true;
        }
        if (message.member() != QLatin1String("Notify")) return false;
        const QList<QVariant> a = message.arguments();
        if (a.size() == 8) {
            received.append({a[0].toString(), a[3].toString(), a[4].toString(), qdbus_cast<QVariantMap>(a[6]), a[5].toStringList()});
        }
        connection.send(message.createReply(QVariant::fromValue(uint(received.size()))));
        return true;
    }
    // The server's signal that notification `id`'s action was invoked.
    bool invoke(uint id, const QString &action = QStringLiteral("default")) {
        if (!m_connection) return false;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        return m_connection->send(signal);
    }

private:
    std::optional<QDBusConnection> m_connection;
};

class PrivateSessionBus {
public:
    PrivateSessionBus() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return;
        m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000)) return;
        QElapsedTimer t;
        t.start();
        while (!m_daemon.canReadLine() && t.elapsed() < 5000) m_daemon.waitForReadyRead(100);
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        for (const QString &name : m_names) QDBusConnection::disconnectFromBus(name);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(3000)) m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }
    bool ok() const { return !address.isEmpty(); }

    QDBusConnection connect() {
        const QString name = QStringLiteral("testbus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        m_names << name;
        return QDBusConnection::connectToBus(address, name);
    }
    // Owns org.freedesktop.Notifications on its own connection.
    bool serveNotifications(NotificationService &service) {
        QDBusConnection c = connect();
        return c.isConnected() && c.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
               c.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service);
    }

    QString address;

private:
    QProcess m_daemon;
    QStringList m_names;
};

inline bool spinUntil(const std::function<bool()> &done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

} // namespace testbus
