#include "platform/file_reveal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QPromise>
#include <QUrl>
#include <memory>

namespace FileReveal {

namespace {
QMutex g_handlerMutex;
Handler g_handler;
QString g_busName;

Outcome openFolder(const QString &path, const QString &busError) {
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()))) return {true, {}};
    QString why = QStringLiteral("no file manager could be started");
    if (!busError.isEmpty()) why += QStringLiteral(" (") + busError + u')';
    return {false, why};
}

QFuture<Outcome> ready(Outcome outcome) {
    QPromise<Outcome> p;
    p.start();
    p.addResult(std::move(outcome));
    p.finish();
    return p.future();
}
void askFileManager(const std::shared_ptr<QPromise<Outcome>> &promise, const QString &path, const QString &busName) {
    QDBusConnection bus = busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName);
    if (!bus.isConnected()) {
        promise->addResult(openFolder(path, bus.lastError().message()));
        promise->finish();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [promise, path](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<> reply = *w;
        promise->addResult(reply.isError() ? openFolder(path, reply.error().message()) : Outcome{true, {}});
        promise->finish();
        w->deleteLater();
    });
}
} // namespace

void setHandlerForTesting(Handler handler) {
    QMutexLocker lock(&g_handlerMutex);
    g_handler = std::move(handler);
}

void setBusForTesting(const QString &connectionName) {
    QMutexLocker lock(&g_handlerMutex);
    g_busName = connectionName;
}

QFuture<Outcome> reveal(const QString &path) {
    Handler handler;
    QString busName;
    {
        QMutexLocker lock(&g_handlerMutex);
        handler = g_handler;
        busName = g_busName;
    }
    if (handler) return ready(handler(path));
    if (busName.isEmpty() && QGuiApplication::platformName() == QLatin1String("offscreen"))
        return ready({false, QStringLiteral("no desktop on the offscreen platform")});
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    // Export jobs reveal from their worker; the bus call and its watcher live on the UI thread.
    QMetaObject::invokeMethod(qApp, [promise, path, busName] { askFileManager(promise, path, busName); });
    return promise->future();
}

} // namespace FileReveal
