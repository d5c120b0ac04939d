#include "domain/services/rfb/rfb_failure.h"

QString RfbFailure::text() const {
    return timeoutMs > 0 ? RfbFailures::timeoutText(timeoutMs, message) : QStringLiteral("Exception: ") + message;
}

namespace RfbFailures {

QString durationText(int ms) {
    const qint64 micros = qint64(ms) * 1000;
    const qint64 hours = micros / 3600000000LL, minutes = micros / 60000000LL % 60, seconds = micros / 1000000 % 60;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(micros % 1000000, 6, 10, QLatin1Char('0'));
}

QString timeoutText(int ms, const QString &message) {
    return QStringLiteral("TimeoutException after ") + durationText(ms) + QStringLiteral(": ") + message;
}

} // namespace RfbFailures
