#include "domain/services/load_tester/run_report.h"

#include <algorithm>
#include <map>
#include <numeric>

#include "domain/services/load_tester/load_test_rules.h"

namespace loadtest {

namespace {
QList<int> sortedCopy(QList<int> values) {
    std::sort(values.begin(), values.end());
    return values;
}

int percentileOfSorted(const QList<int> &sorted, int p) {
    if (sorted.isEmpty()) return 0;
    if (p <= 0) return sorted.first();
    if (p >= 100) return sorted.last();
    const qint64 n = sorted.size();
    const qint64 index = std::clamp<qint64>(roundHalfAway(double(p) * double(n - 1) / 100.0), 0, n - 1);
    return sorted[index];
}

int meanOf(const QList<int> &values) {
    if (values.isEmpty()) return 0;
    const double sum = std::accumulate(values.begin(), values.end(), 0.0);
    return int(roundHalfAway(sum / double(values.size())));
}

LatencyFigures figuresOf(const QList<int> &sorted, int avg) {
    return {sorted.isEmpty() ? 0 : sorted.first(),
            avg,
            percentileOfSorted(sorted, 50),
            percentileOfSorted(sorted, 90),
            percentileOfSorted(sorted, 95),
            percentileOfSorted(sorted, 99),
            sorted.isEmpty() ? 0 : sorted.last()};
}

Json latencyJson(const LatencyFigures &f) {
    Json j = Json::object();
    j["min"] = f.min;
    j["avg"] = f.avg;
    j["p50"] = f.p50;
    j["p90"] = f.p90;
    j["p95"] = f.p95;
    j["p99"] = f.p99;
    j["max"] = f.max;
    return j;
}

double ratePct(qint64 part, qint64 whole) { return whole == 0 ? 0.0 : double(part) * 100.0 / double(whole); }
} // namespace

void addStatus(StatusCounts &counts, int code) {
    for (auto &entry : counts)
        if (entry.first == code) {
            ++entry.second;
            return;
        }
    counts.append({code, 1});
}

int percentileOf(QList<int> values, int p) { return percentileOfSorted(sortedCopy(std::move(values)), p); }

Json twoDecimals(double value) { return QString::number(value, 'f', 2).toDouble(); }

EndpointReport::EndpointReport(QString app, QString group, QString name, QString method, QList<int> latencies, int ok,
                               int networkFail, int assertFail, StatusCounts statusCodes)
    : m_app(std::move(app)), m_group(std::move(group)), m_name(std::move(name)), m_method(std::move(method)),
      m_latencies(std::move(latencies)), m_sorted(sortedCopy(m_latencies)), m_ok(ok), m_networkFail(networkFail),
      m_assertFail(assertFail), m_statusCodes(std::move(statusCodes)) {}

double EndpointReport::errorRatePct() const { return ratePct(m_networkFail + m_assertFail, count()); }
int EndpointReport::minMs() const { return m_sorted.isEmpty() ? 0 : m_sorted.first(); }
int EndpointReport::maxMs() const { return m_sorted.isEmpty() ? 0 : m_sorted.last(); }
int EndpointReport::avgMs() const { return meanOf(m_latencies); }
int EndpointReport::percentile(int p) const { return percentileOfSorted(m_sorted, p); }
LatencyFigures EndpointReport::latency() const { return figuresOf(m_sorted, avgMs()); }

Json EndpointReport::toJson() const {
    Json j = Json::object();
    j["app"] = m_app;
    j["group"] = m_group;
    j["name"] = m_name;
    j["method"] = m_method;
    j["count"] = count();
    j["ok"] = m_ok;
    j["networkFail"] = m_networkFail;
    j["assertFail"] = m_assertFail;
    j["errorRatePct"] = twoDecimals(errorRatePct());
    j["latencyMs"] = latencyJson(latency());
    Json codes = Json::object();
    for (const auto &[code, n] : m_statusCodes) codes[std::to_string(code)] = n;
    j["statusCodes"] = codes;
    return j;
}

RunReport::RunReport(QString label, QDateTime startedAt, int startedMicros, qint64 durationMs, int iterations, int concurrency,
                     int rampUpSecs, QString mode, QList<EndpointReport> endpoints, QList<TimePoint> timeline)
    : m_label(std::move(label)), m_startedAt(std::move(startedAt)), m_startedMicros(std::clamp(startedMicros, 0, 999)),
      m_durationMs(durationMs), m_iterations(iterations), m_concurrency(concurrency), m_rampUpSecs(rampUpSecs),
      m_mode(std::move(mode)), m_endpoints(std::move(endpoints)), m_timeline(std::move(timeline)),
      m_sortedAll(sortedCopy(allLatencies())) {}

qint64 RunReport::sumOf(int (EndpointReport::*figure)() const) const {
    qint64 n = 0;
    for (const auto &e : m_endpoints) n += (e.*figure)();
    return n;
}
qint64 RunReport::totalReq() const { return sumOf(&EndpointReport::count); }
qint64 RunReport::totalOk() const { return sumOf(&EndpointReport::ok); }
qint64 RunReport::totalNetworkFail() const { return sumOf(&EndpointReport::networkFail); }
qint64 RunReport::totalAssertFail() const { return sumOf(&EndpointReport::assertFail); }
double RunReport::errorRatePct() const { return ratePct(totalFail(), totalReq()); }
double RunReport::throughput() const { return m_durationMs < 1 ? 0.0 : double(totalReq()) * 1000.0 / double(m_durationMs); }

QList<int> RunReport::allLatencies() const {
    QList<int> all;
    for (const auto &e : m_endpoints) all += e.latencies();
    return all;
}
int RunReport::avgMs() const { return meanOf(allLatencies()); }
int RunReport::minMs() const { return percentileOfSorted(m_sortedAll, 0); }
int RunReport::maxMs() const { return m_sortedAll.isEmpty() ? 0 : m_sortedAll.last(); }
int RunReport::percentile(int p) const { return percentileOfSorted(m_sortedAll, p); }
LatencyFigures RunReport::latency() const { return figuresOf(m_sortedAll, avgMs()); }

QList<QPair<int, qint64>> RunReport::statusDistribution() const {
    std::map<int, qint64> sums;
    for (const auto &e : m_endpoints)
        for (const auto &[code, n] : e.statusCodes()) sums[code] += n;
    QList<QPair<int, qint64>> out;
    for (const auto &[code, n] : sums) out.append({code, n});
    return out;
}

QString RunReport::startedAtText() const {
    QString text = m_startedAt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (m_startedMicros != 0) text += QStringLiteral("%1").arg(m_startedMicros, 3, 10, QLatin1Char('0'));
    return text;
}

Json RunReport::toJson() const {
    Json summary = Json::object();
    summary["totalRequests"] = totalReq();
    summary["successes"] = totalOk();
    summary["failures"] = totalFail();
    summary["networkErrors"] = totalNetworkFail();
    summary["assertionFailures"] = totalAssertFail();
    summary["errorRatePct"] = twoDecimals(errorRatePct());
    summary["throughputReqPerSec"] = twoDecimals(throughput());
    summary["latencyMs"] = latencyJson(latency());
    Json codes = Json::object();
    for (const auto &[code, n] : statusDistribution()) codes[std::to_string(code)] = n;
    Json endpoints = Json::array();
    for (const auto &e : m_endpoints) endpoints.push_back(e.toJson());

    Json j = Json::object();
    j["label"] = m_label;
    j["startedAt"] = startedAtText();
    j["durationMs"] = m_durationMs;
    j["mode"] = m_mode;
    j["iterations"] = m_iterations;
    j["concurrency"] = m_concurrency;
    j["rampUpSecs"] = m_rampUpSecs;
    j["summary"] = summary;
    j["statusCodes"] = codes;
    j["endpoints"] = endpoints;
    return j;
}

} // namespace loadtest
