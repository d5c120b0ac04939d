#pragma once
// The text forms of the RFB client's and the remote desktop store's failures, which reach the
// user as they are: a general failure "Exception: " + M, a time-out
// "TimeoutException after 0:00:15.000000: " + M.
#include <QString>

struct RfbFailure {
    QString message;
    int timeoutMs = 0; // > 0: a time-out of that length

    QString text() const;
};

namespace RfbFailures {
// "H:MM:SS.ffffff", as the time-out texts write their duration.
QString durationText(int ms);
QString timeoutText(int ms, const QString &message);
} // namespace RfbFailures
