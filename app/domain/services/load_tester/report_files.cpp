#include "domain/services/load_tester/report_files.h"

#include <QStringList>
#include <cmath>
#include <cstdio>
#include <string>

namespace loadtest {

namespace {

QString csvFigures(const LatencyFigures &f) {
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7").arg(f.min).arg(f.avg).arg(f.p50).arg(f.p90).arg(f.p95).arg(f.p99).arg(f.max);
}

void addLine(QString &out, const QString &text) {
    out += text;
    out += QLatin1Char('\n');
}

} // namespace

QString fixedDecimals(double value, int decimals) {
    if (!std::isfinite(value)) return QString::number(value);
    // The exact decimal expansion (glibc prints it), rounded here: printf itself rounds ties to even.
    const double magnitude = std::fabs(value);
    const int precision = decimals + 60;
    std::string digits(size_t(std::snprintf(nullptr, 0, "%.*f", precision, magnitude)) + 1, '\0');
    std::snprintf(digits.data(), digits.size(), "%.*f", precision, magnitude);
    digits.pop_back();
    const size_t point = digits.find('.');
    std::string kept = digits.substr(0, point + 1 + size_t(decimals));
    if (decimals == 0) kept.pop_back();
    if (digits[point + 1 + size_t(decimals)] >= '5') {
        qsizetype i = qsizetype(kept.size()) - 1;
        for (; i >= 0; --i) {
            if (kept[size_t(i)] == '.') continue;
            if (kept[size_t(i)] != '9') {
                ++kept[size_t(i)];
                break;
            }
            kept[size_t(i)] = '0';
        }
        if (i < 0) kept.insert(kept.begin(), '1');
    }
    const bool zero = kept.find_first_not_of("0.") == std::string::npos;
    return (value < 0 && !zero ? QStringLiteral("-") : QString()) + QString::fromStdString(kept);
}

QString reportToJson(const RunReport &report) {
    return QString::fromStdString(report.toJson().dump(2, ' ', false, Json::error_handler_t::replace));
}

QString _csvCell(const QString &text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))) return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString reportToCsv(const RunReport &report) {
    QString out;
    addLine(out, QStringLiteral("app,group,request,method,count,ok,network_fail,assert_fail,error_rate_pct,"
                             "min_ms,avg_ms,p50_ms,p90_ms,p95_ms,p99_ms,max_ms"));
    for (const EndpointReport &e : report.endpoints())
        addLine(out, QStringList{_csvCell(e.app()), _csvCell(e.group()), _csvCell(e.name()), e.method(), QString::number(e.count()),
                              QString::number(e.ok()), QString::number(e.networkFail()), QString::number(e.assertFail()),
                              fixedDecimals(e.errorRatePct(), 2), csvFigures(e.latency())}
                      .join(QLatin1Char(',')));
    addLine(out, QString());
    addLine(out, QStringList{QStringLiteral("TOTAL,,,"), QString::number(report.totalReq()), QString::number(report.totalOk()),
                          QString::number(report.totalNetworkFail()), QString::number(report.totalAssertFail()),
                          fixedDecimals(report.errorRatePct(), 2), csvFigures(report.latency())}
                  .join(QLatin1Char(',')));
    return out;
}

QString reportToMarkdown(const RunReport &report) {
    const LatencyFigures f = report.latency();
    QString out;
    addLine(out, QStringLiteral("# Load Test Report — ") + report.label());
    addLine(out, QString());
    addLine(out, QStringLiteral("- **Started:** ") + report.startedAtText().replace(QLatin1Char('T'), QLatin1Char(' ')));
    addLine(out, QStringLiteral("- **Duration:** ") + fixedDecimals(double(report.durationMs()) / 1000.0, 2) + QStringLiteral(" s"));
    addLine(out, QStringLiteral("- **Mode:** ") + (report.mode() == QLatin1String("duration")
                                                    ? QStringLiteral("Duration (%1s target)").arg(report.iterations())
                                                    : QStringLiteral("Fixed iterations")));
    addLine(out, QStringLiteral("- **Concurrent users:** %1").arg(report.concurrency()) +
                  (report.rampUpSecs() >= 1 ? QStringLiteral(" (ramp-up %1s)").arg(report.rampUpSecs()) : QString()));
    addLine(out, QString());
    addLine(out, QStringLiteral("## Summary"));
    addLine(out, QString());
    addLine(out, QStringLiteral("| Metric | Value |"));
    addLine(out, QStringLiteral("| --- | --- |"));
    addLine(out, QStringLiteral("| Total requests | %1 |").arg(report.totalReq()));
    addLine(out, QStringLiteral("| Successes | %1 |").arg(report.totalOk()));
    addLine(out, QStringLiteral("| Failures | %1 (%2 network, %3 assertion) |")
                  .arg(report.totalFail())
                  .arg(report.totalNetworkFail())
                  .arg(report.totalAssertFail()));
    addLine(out, QStringLiteral("| Error rate | ") + fixedDecimals(report.errorRatePct(), 2) + QStringLiteral(" % |"));
    addLine(out, QStringLiteral("| Throughput | ") + fixedDecimals(report.throughput(), 1) + QStringLiteral(" req/s |"));
    addLine(out, QStringLiteral("| Latency min / avg | %1 / %2 ms |").arg(f.min).arg(f.avg));
    addLine(out, QStringLiteral("| Latency p50 / p90 / p95 / p99 | %1 / %2 / %3 / %4 ms |").arg(f.p50).arg(f.p90).arg(f.p95).arg(f.p99));
    addLine(out, QStringLiteral("| Latency max | %1 ms |").arg(f.max));
    addLine(out, QString());
    addLine(out, QStringLiteral("## Per-endpoint"));
    addLine(out, QString());
    addLine(out, QStringLiteral("| Request | Method | Count | OK | Fail | Err % | Avg | p95 | Max |"));
    addLine(out, QStringLiteral("| --- | --- | --- | --- | --- | --- | --- | --- | --- |"));
    // Names go in whole: QString::arg would read "%1" inside a name as a marker.
    for (const EndpointReport &e : report.endpoints())
        addLine(out, QStringLiteral("| ") + QStringList{e.name(), e.method(), QString::number(e.count()), QString::number(e.ok()),
                              QString::number(e.networkFail() + e.assertFail()), fixedDecimals(e.errorRatePct(), 1),
                              QString::number(e.avgMs()), QString::number(e.percentile(95)), QString::number(e.maxMs())}
                                                 .join(QStringLiteral(" | ")) +
                      QStringLiteral(" |"));
    addLine(out, QString());
    addLine(out, QStringLiteral("## Status codes"));
    addLine(out, QString());
    const auto codes = report.statusDistribution();
    if (codes.isEmpty()) {
        addLine(out, QStringLiteral("_No responses received._"));
    } else {
        addLine(out, QStringLiteral("| Code | Count |"));
        addLine(out, QStringLiteral("| --- | --- |"));
        for (const auto &[code, count] : codes)
            addLine(out, QStringLiteral("| ") + (code == 0 ? QStringLiteral("no response") : QString::number(code)) +
                          QStringLiteral(" | ") + QString::number(count) + QStringLiteral(" |"));
    }
    return out;
}

QList<ReportFormat> reportFormats() {
    return {{QStringLiteral("JSON"), QStringLiteral("loadtest-report.json")},
            {QStringLiteral("CSV"), QStringLiteral("loadtest-report.csv")},
            {QStringLiteral("Markdown"), QStringLiteral("loadtest-report.md")}};
}

QString reportText(const QString &label, const RunReport &report) {
    if (label == QLatin1String("CSV")) return reportToCsv(report);
    if (label == QLatin1String("Markdown")) return reportToMarkdown(report);
    return reportToJson(report);
}

} // namespace loadtest
