#include "presentation/screens/dependency_audit/dependency_audit_view.h"

#include <algorithm>

namespace DependencyAuditView {

bool isOutdated(VersionGap gap) { return gap == VersionGap::patch || gap == VersionGap::minor || gap == VersionGap::major; }

int gapWeight(VersionGap gap) {
    switch (gap) {
    case VersionGap::major: return 3;
    case VersionGap::minor: return 2;
    case VersionGap::patch: return 1;
    default: return 0;
    }
}

DependencyList visible(const AuditResult *result, DepAuditFilter filter, bool hideDev) {
    DependencyList rows;
    if (!result) return rows;
    for (const auto &d : result->deps) {
        if (hideDev && d->dev) continue;
        const VersionGap gap = d->gap();
        const bool keep = filter == DepAuditFilter::all || (filter == DepAuditFilter::outdated && isOutdated(gap)) ||
                          (filter == DepAuditFilter::vulnerable && d->vulnerable()) ||
                          (filter == DepAuditFilter::major && gap == VersionGap::major);
        if (keep) rows << d;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const DependencyPtr &a, const DependencyPtr &b) {
        if (a->worstSeverity() != b->worstSeverity()) return a->worstSeverity() > b->worstSeverity();
        const int ga = gapWeight(a->gap()), gb = gapWeight(b->gap());
        if (ga != gb) return ga > gb;
        return a->name < b->name;
    });
    return rows;
}

DependencyList upgradeTargets(const AuditResult &result, const QSet<QString> &selected) {
    DependencyList out;
    for (const auto &d : result.deps)
        if (selected.isEmpty() ? isOutdated(d->gap()) : selected.contains(d->name)) out << d;
    return out;
}

QString caption(const QString &stage, int done, int total) {
    if (total == 0) return stage;
    return stage + QStringLiteral(" — ") + QString::number(done) + u'/' + QString::number(total);
}

std::optional<QStringList> withBrowsedFolder(const QStringList &recents, const QString &folder) {
    if (recents.contains(folder)) return std::nullopt;
    QStringList out = recents;
    out.prepend(folder);
    return out;
}

QString shortSummary(const QString &summary) {
    return summary.size() > 320 ? summary.left(320) + QStringLiteral("…") : summary;
}

QString folderName(const QString &path) { return path.section(u'/', -1); }

} // namespace DependencyAuditView
