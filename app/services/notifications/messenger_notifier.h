#pragma once
// The messenger hub's desktop notifications: start-up sets the application name once, before
// any notification is shown; DesktopNotifier sends under it.
#include <QFuture>
#include <QString>

QFuture<void> initMessengerNotifier(const QString &appName = QStringLiteral("Wrenfold"));
QString messengerNotifierAppName();
