#pragma once
// The result of one load test run: the settings it ran with, one EndpointReport per step that
// counted at least one request, and the timeline of completed requests. Every figure is derived
// on demand from these fields; a report never changes after it is made, so each latency list is
// sorted once when the report is made and the percentiles read that copy.
//
// Rounding: averages and percentile indexes halves away from zero. toJson gives the report
// file's object: "two decimals" figures as doubles (0.0, 33.33), every other number an integer.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include "core/utils/json.h"

namespace loadtest {

// Responses per status code in the order each code was first seen; 0 stands for no response.
using StatusCounts = QList<QPair<int, int>>;
void addStatus(StatusCounts &counts, int code);

// The value at the nearest rank p x (n - 1) / 100 of the sorted values (halves away from zero,
// no interpolation); 0 for no values.
int percentileOf(QList<int> values, int p);

struct TimePoint {
    qint64 elapsedMs = 0; // from the run's start to the request's completion, fractions dropped
    int latencyMs = 0;
    bool operator==(const TimePoint &) const = default;
};

// The seven latency figures both tables show.
struct LatencyFigures {
    int min = 0, avg = 0, p50 = 0, p90 = 0, p95 = 0, p99 = 0, max = 0;
};

class EndpointReport {
public:
    EndpointReport(QString app, QString group, QString name, QString method, QList<int> latencies, int ok, int networkFail,
                   int assertFail, StatusCounts statusCodes);

    const QString &app() const { return m_app; }
    const QString &group() const { return m_group; }
    const QString &name() const { return m_name; }
    const QString &method() const { return m_method; }
    const QList<int> &latencies() const { return m_latencies; } // completion order
    int ok() const { return m_ok; }
    int networkFail() const { return m_networkFail; }
    int assertFail() const { return m_assertFail; }
    const StatusCounts &statusCodes() const { return m_statusCodes; }

    int count() const { return m_ok + m_networkFail + m_assertFail; }
    double errorRatePct() const;
    int minMs() const;
    int maxMs() const;
    int avgMs() const;
    int percentile(int p) const;
    LatencyFigures latency() const;
    Json toJson() const;

private:
    QString m_app, m_group, m_name, m_method;
    QList<int> m_latencies;
    QList<int> m_sorted;
    int m_ok, m_networkFail, m_assertFail;
    StatusCounts m_statusCodes;
};

class RunReport {
public:
    // startedMicros: the microseconds within startedAt's millisecond (0 ... 999), which QDateTime
    // does not keep.
    RunReport(QString label, QDateTime startedAt, int startedMicros, qint64 durationMs, int iterations, int concurrency,
              int rampUpSecs, QString mode, QList<EndpointReport> endpoints, QList<TimePoint> timeline);

    const QString &label() const { return m_label; }
    const QDateTime &startedAt() const { return m_startedAt; }
    int startedMicros() const { return m_startedMicros; }
    qint64 durationMs() const { return m_durationMs; }
    int iterations() const { return m_iterations; }
    int concurrency() const { return m_concurrency; }
    int rampUpSecs() const { return m_rampUpSecs; }
    const QString &mode() const { return m_mode; }
    const QList<EndpointReport> &endpoints() const { return m_endpoints; }
    const QList<TimePoint> &timeline() const { return m_timeline; }

    qint64 totalReq() const;
    qint64 totalOk() const;
    qint64 totalNetworkFail() const;
    qint64 totalAssertFail() const;
    qint64 totalFail() const { return totalNetworkFail() + totalAssertFail(); }
    double errorRatePct() const;
    double throughput() const;
    QList<int> allLatencies() const;
    int avgMs() const;
    int minMs() const;
    int maxMs() const;
    int percentile(int p) const;
    LatencyFigures latency() const;
    // Ascending by code.
    QList<QPair<int, qint64>> statusDistribution() const;
    // Local time, no zone: 2026-03-04T05:06:07.089, with three more digits when the
    // microseconds are not zero.
    QString startedAtText() const;
    Json toJson() const;

private:
    qint64 sumOf(int (EndpointReport::*figure)() const) const;

    QString m_label;
    QDateTime m_startedAt;
    int m_startedMicros;
    qint64 m_durationMs;
    int m_iterations, m_concurrency, m_rampUpSecs;
    QString m_mode;
    QList<EndpointReport> m_endpoints;
    QList<TimePoint> m_timeline;
    QList<int> m_sortedAll;
};

// A figure "with two decimals": formatted with two, read back, held as a double.
Json twoDecimals(double value);

} // namespace loadtest
