#pragma once
// The process's time zone (TZ) for one scope, put back after it.
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

struct TimeZoneForTest {
    explicit TimeZoneForTest(const char *zone) : old(qgetenv("TZ")), had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneForTest() {
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneForTest(const TimeZoneForTest &) = delete;
    TimeZoneForTest &operator=(const TimeZoneForTest &) = delete;
    QByteArray old;
    bool had;
};
