#include "presentation/screens/load_tester/load_tester_run_settings.h"

#include <algorithm>

#include "core/l10n/app_strings.h"
#include "domain/services/load_tester/load_test_rules.h"
#include "domain/services/load_tester/report_files.h"
#include "presentation/screens/load_tester/load_tester_screen_state.h"

namespace LoadTesterSettings {

int confirmedNumber(const QString &text, int last, Bounds bounds) {
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    const qlonglong v = ok && !text.isEmpty() ? n : last;
    return int(std::clamp<qlonglong>(v, bounds.min, bounds.max));
}

int sliderNumber(double position, Bounds bounds) {
    return int(std::clamp<qint64>(loadtest::roundHalfAway(position), bounds.min, bounds.max));
}

std::optional<QString> loadWarning(const QString &mode, int c, int i, int d) {
    const QString cs = QString::number(c);
    if (mode == QLatin1String("duration")) {
        if (c > 200)
            return QStringLiteral("Very high concurrency (%1 VUs) for %2s can exhaust local sockets. Only test hosts you are authorized to load.")
                .arg(cs)
                .arg(d);
        if (d > 300)
            return QStringLiteral("Long duration (%1s) at %2 VUs will generate sustained load — confirm this is a staging target.")
                .arg(d)
                .arg(cs);
        return std::nullopt;
    }
    if (c > 200)
        return QStringLiteral("Very high concurrency (%1 VUs) can exhaust local sockets and may look like a DoS to the target. "
                              "Ensure you have permission to load-test this host.")
            .arg(cs);
    if (qint64(i) * c > 20000)
        return QStringLiteral("This will fire a large number of requests (%1 iterations × %2 VUs). Run against staging, not production.")
            .arg(i)
            .arg(cs);
    if (c > 50) return QStringLiteral("High concurrency (%1 VUs) — make sure the target and your network can handle it.").arg(cs);
    return std::nullopt;
}

namespace {
QString allAppsText(const LoadTesterScreenState &state) {
    return AppStrings::of(QStringLiteral("loadtest_all_apps")) + QStringLiteral(" (%1)").arg(state._projects.size());
}
QString groupNameOrUnnamed(const loadtest::GroupPtr &g) {
    const QString name = g ? g->name.text() : QString();
    return name.isEmpty() ? AppStrings::of(QStringLiteral("loadtest_unnamed")) : name;
}
} // namespace

QList<ScopeOption> scopeOptions(const LoadTesterScreenState &state) {
    QList<ScopeOption> options{{QStringLiteral("app"), AppStrings::of(QStringLiteral("loadtest_this_app_all_features"))}};
    if (const auto p = state.selectedProject())
        for (int k = 0; k < p->groups.size(); ++k)
            options << ScopeOption{QStringLiteral("feature:%1").arg(k),
                                   AppStrings::of(QStringLiteral("loadtest_feature_prefix")) + QStringLiteral(": ") + groupNameOrUnnamed(p->groups[k])};
    if (state._projects.size() >= 2 || state._safeScope() == QLatin1String("all"))
        options << ScopeOption{QStringLiteral("all"), allAppsText(state)};
    return options;
}

QString scopeLabel(const LoadTesterScreenState &state) {
    const QString scope = state._safeScope();
    if (scope == QLatin1String("all")) return allAppsText(state);
    if (scope.startsWith(QLatin1String("feature:"))) {
        const auto p = state.selectedProject();
        return AppStrings::of(QStringLiteral("loadtest_feature_word")) + QLatin1Char(' ') + groupNameOrUnnamed(p->groups.value(scope.mid(8).toInt()));
    }
    return AppStrings::of(QStringLiteral("loadtest_this_app"));
}

LiveFigures liveFigures(const LoadTesterScreenState &state, const QDateTime &now) {
    LiveFigures f;
    f.elapsedMs = state._startedAt ? std::max<qint64>(0, state._startedAt->msecsTo(now)) : 0;
    f.throughput = f.elapsedMs <= 0 ? 0.0 : state._done * 1000.0 / double(f.elapsedMs);
    const bool duration = state._mode == QLatin1String("duration");
    const double raw = duration ? (state._duration > 0 ? double(f.elapsedMs) / (state._duration * 1000.0) : 1.0)
                                : double(state._done) / std::max(1, state._total);
    f.progress = std::clamp(raw, 0.0, 1.0);
    f.progressText = duration ? QString::number(loadtest::roundHalfAway(100 * f.progress)) + QLatin1Char('%')
                              : QStringLiteral("%1 / %2").arg(state._done).arg(state._total);
    f.completed = QString::number(state._done);
    f.elapsed = loadtest::fixedDecimals(f.elapsedMs / 1000.0, 1) + QStringLiteral(" s");
    f.rate = loadtest::fixedDecimals(f.throughput, 1) + QStringLiteral(" req/s");
    f.activeUsers = QString::number(state._concurrency);
    return f;
}

} // namespace LoadTesterSettings
