#pragma once
// What the dependency audit screen shows, as plain functions over an AuditResult: the rows a
// filter keeps and their order, the packages the copy button takes, the progress caption and
// the recent-folders update. No widget here, so the rules are tested on their own.
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/services/dependency_audit/dependency_audit_service.h"

enum class DepAuditFilter { all, outdated, vulnerable, major };

namespace DependencyAuditView {
// Filtered (development rows dropped with hideDev), then ordered by worst severity, then gap
// weight (major 3, minor 2, patch 1, else 0), both highest first, then by name.
DependencyList visible(const AuditResult *result, DepAuditFilter filter, bool hideDev);
// The ticked names when any, else every outdated dependency; from the whole result in its name
// order, whatever the filter.
DependencyList upgradeTargets(const AuditResult &result, const QSet<QString> &selected);
// `stage` alone while total is 0, else "stage — done/total".
QString caption(const QString &stage, int done, int total);
// The recents list after browsing to `folder`: none when it is already listed (nothing is
// written then), else the whole list with the folder first (the first 20 are written).
std::optional<QStringList> withBrowsedFolder(const QStringList &recents, const QString &folder);
// The first 320 characters and "…" when longer.
QString shortSummary(const QString &summary);
// The last "/"-separated part of a path.
QString folderName(const QString &path);
bool isOutdated(VersionGap gap);
int gapWeight(VersionGap gap);
} // namespace DependencyAuditView
