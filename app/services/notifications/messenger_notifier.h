#pragma once
// Desktop notifications. Minimal until the e-mail and messenger subsystem lands: it only
// records the application name notifications are sent under.
#include <QFuture>
#include <QString>

QFuture<void> initMessengerNotifier(const QString &appName = QStringLiteral("Wrenfold"));
QString messengerNotifierAppName();
