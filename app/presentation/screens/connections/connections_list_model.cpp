#include "presentation/screens/connections/connections_list_model.h"

#include <QMap>
#include <functional>

#include "core/l10n/app_strings.h"
#include "domain/models/engine_names.h"
#include "domain/models/group_tree.h"

namespace ConnList {

const QList<EngineChip> &engineChips() {
    static const QList<EngineChip> chips = {
        {EngineNames::mysql, QStringLiteral("storage"), QColor::fromRgba(0xFF3B82F6), true},
        {EngineNames::postgresql, QStringLiteral("storage"), QColor::fromRgba(0xFF6366F1), true},
        {EngineNames::mongodb, QStringLiteral("hub"), QColor::fromRgba(0xFF10B981), true},
        {EngineNames::redis, QStringLiteral("bolt"), QColor::fromRgba(0xFFEF4444), true},
        {EngineNames::sqlite, QStringLiteral("sd_card"), QColor::fromRgba(0xFFF59E0B), true},
        {EngineNames::mssql, QStringLiteral("window"), QColor::fromRgba(0xFFCC2927), true},
        {EngineNames::firestore, QStringLiteral("cloud"), QColor::fromRgba(0xFFFFA000), true},
        {EngineNames::cockroachdb, QStringLiteral("bug_report"), QColor::fromRgba(0xFF6933FF), true},
        {EngineNames::supabase, QStringLiteral("flash_on"), QColor::fromRgba(0xFF3ECF8E), true},
        {EngineNames::mariadb, QStringLiteral("storage"), QColor::fromRgba(0xFF8B5CF6), false},
        {EngineNames::oracle, QStringLiteral("storage"), QColor::fromRgba(0xFFF97316), false},
        {EngineNames::clickhouse, QStringLiteral("storage"), QColor::fromRgba(0xFFEC4899), false},
    };
    return chips;
}

QString canonicalEngine(const QString &e) {
    const auto has = [&](const char *part) { return e.contains(QLatin1String(part)); };
    if (has("mysql")) return EngineNames::mysql;
    if (has("postgres")) return EngineNames::postgresql;
    if (has("mongo")) return EngineNames::mongodb;
    if (has("redis")) return EngineNames::redis;
    if (has("sqlite")) return EngineNames::sqlite;
    if (has("mssql") || has("sqlserver") || has("microsoft")) return EngineNames::mssql;
    if (has("firestore") || has("firebase")) return EngineNames::firestore;
    if (has("cockroach")) return EngineNames::cockroachdb;
    if (has("supabase")) return EngineNames::supabase;
    if (has("mariadb")) return EngineNames::mariadb;
    if (has("oracle")) return EngineNames::oracle;
    if (has("clickhouse")) return EngineNames::clickhouse;
    return e;
}

QString engineIconByName(const QString &chipName) {
    for (const auto &c : engineChips())
        if (c.name == chipName) return c.icon;
    return QStringLiteral("storage");
}

QColor engineColorByName(const QString &chipName, const QColor &primary) {
    for (const auto &c : engineChips())
        if (c.name == chipName) return c.color;
    return primary;
}

QString displayName(const ConnectionProfile &p) { return p.alias.isEmpty() ? p.host : p.alias; }
bool isCompanyManaged(const ConnectionProfile &p) { return p.orgId && !p.orgId->isEmpty(); }
bool hasNoGroup(const ConnectionProfile &p) { return !p.groupId || p.groupId->isEmpty(); }

bool passesSearch(const ConnectionProfile &p, const QString &query) {
    if (query.isEmpty()) return true;
    const QString q = query.toLower();
    return p.alias.toLower().contains(q) || p.host.toLower().contains(q) || p.engine.toLower().contains(q);
}

bool passesEngine(const ConnectionProfile &p, const QSet<QString> &engineFilter) {
    return engineFilter.isEmpty() || engineFilter.contains(canonicalEngine(p.engine.toLower()).toLower());
}

QList<ConnectionProfile> filter(const QList<ConnectionProfile> &profiles, const QString &query,
                                const QSet<QString> &engineFilter) {
    QList<ConnectionProfile> out;
    for (const auto &p : profiles)
        if (passesSearch(p, query) && passesEngine(p, engineFilter)) out << p;
    return out;
}

QList<ChipState> chipRow(const QList<ConnectionProfile> &all, const QSet<QString> &engineFilter) {
    QHash<QString, int> counts;
    for (const auto &p : all) ++counts[canonicalEngine(p.engine.toLower())];
    QList<ChipState> row;
    row << ChipState{QString(), QString(), int(all.size()), engineFilter.isEmpty()};
    for (const auto &c : engineChips()) {
        const int n = counts.value(c.name);
        if (!c.alwaysShown && n < 1) continue;
        const QString key = c.name.toLower();
        row << ChipState{key, c.name, n, engineFilter.contains(key)};
    }
    return row;
}

QSet<QString> toggleChip(const QSet<QString> &engineFilter, const QString &key) {
    if (key.isEmpty()) return {};
    QSet<QString> out = engineFilter;
    if (out.contains(key))
        out.remove(key);
    else
        out.insert(key);
    return out;
}

bool allGroupsCollapsed(const QList<SshGroup> &groups, const QSet<QString> &collapsed) {
    if (groups.isEmpty()) return false;
    for (const auto &g : groups)
        if (!collapsed.contains(g.id)) return false;
    return true;
}

QSet<QString> toggleExpandAll(const QList<SshGroup> &groups, const QSet<QString> &collapsed) {
    if (allGroupsCollapsed(groups, collapsed)) return {};
    QSet<QString> out = collapsed;
    for (const auto &g : groups) out.insert(g.id);
    return out;
}

bool allSelected(const QList<ConnectionProfile> &all, const QSet<QString> &selected) {
    if (all.isEmpty()) return false;
    for (const auto &p : all)
        if (!selected.contains(p.id)) return false;
    return true;
}

QSet<QString> toggleSelectAll(const QList<ConnectionProfile> &all, const QSet<QString> &selected) {
    if (allSelected(all, selected)) return {};
    QSet<QString> out = selected;
    for (const auto &p : all) out.insert(p.id);
    return out;
}

QString profileCountText(int n) {
    return QString::number(n) + QLatin1Char(' ') + AppStrings::of(QStringLiteral("conn_profile")) +
           (n == 1 ? QString() : QStringLiteral("s"));
}

QString teamFolderKey(const QString &orgName) { return QStringLiteral("__team__") + orgName; }
QString teamGroupKey(const QString &orgName, const QString &orgGroupName) {
    return QStringLiteral("__team__") + orgName + QStringLiteral("__") + orgGroupName;
}

int totalInTree(const QList<SshGroup> &groups, const QList<ConnectionProfile> &all, const QString &groupId) {
    QSet<QString> ids{groupId};
    for (const auto &id : GroupTree::descendantIds(groups, groupId)) ids.insert(id);
    int n = 0;
    for (const auto &p : all)
        if (p.groupId && ids.contains(*p.groupId)) ++n;
    return n;
}

namespace {
void appendTeamSection(Body &body, const QList<int> &company, const QSet<QString> &collapsed) {
    if (company.isEmpty()) return;
    const QString unnamed = AppStrings::of(QStringLiteral("team_owner_company"));
    QMap<QString, QList<int>> byOrg; // QMap orders keys by code units
    for (int i : company) {
        const auto &p = body.profiles[i];
        byOrg[p.orgName && !p.orgName->isEmpty() ? *p.orgName : unnamed] << i;
    }
    const QString hint = AppStrings::of(QStringLiteral("team_folder_hint"));
    for (auto it = byOrg.begin(); it != byOrg.end(); ++it) {
        const QString &org = it.key();
        Row folder;
        folder.kind = RowKind::teamFolder;
        folder.title = org;
        folder.subtitle = profileCountText(int(it.value().size())) + QStringLiteral(" · ") + hint;
        folder.key = teamFolderKey(org);
        folder.collapsed = collapsed.contains(folder.key);
        folder.icon = QStringLiteral("domain");
        body.rows << folder;
        if (folder.collapsed) {
            body.rows << Row{};
            continue;
        }
        QMap<QString, QList<int>> byGroup;
        for (int i : it.value()) {
            const QString g = body.profiles[i].orgGroupName.value_or(QString());
            if (g.isEmpty()) {
                Row card;
                card.kind = RowKind::teamCard;
                card.depth = 1;
                card.profileIndex = i;
                body.rows << card;
            } else {
                byGroup[g] << i;
            }
        }
        for (auto g = byGroup.begin(); g != byGroup.end(); ++g) {
            Row sub;
            sub.kind = RowKind::teamGroupFolder;
            sub.depth = 1;
            sub.title = g.key();
            sub.subtitle = profileCountText(int(g.value().size()));
            sub.key = teamGroupKey(org, g.key());
            sub.collapsed = collapsed.contains(sub.key);
            sub.icon = QStringLiteral("folder_shared");
            body.rows << sub;
            if (sub.collapsed) continue;
            for (int i : g.value()) {
                Row card;
                card.kind = RowKind::teamCard;
                card.depth = 2;
                card.profileIndex = i;
                body.rows << card;
            }
        }
        body.rows << Row{};
    }
    Row divider;
    divider.kind = RowKind::divider;
    divider.title = AppStrings::of(QStringLiteral("team_folder_personal")).toUpper();
    divider.icon = QStringLiteral("person");
    body.rows << divider;
}
} // namespace

Body buildBody(const BodyInput &in) {
    Body body;
    body.profiles = in.filtered;
    QSet<QString> groupIds;
    for (const auto &g : in.groups) groupIds.insert(g.id);

    QList<int> company, ungrouped, orphans;
    QHash<QString, QList<int>> byGroup;
    for (int i = 0; i < body.profiles.size(); ++i) {
        const auto &p = body.profiles[i];
        if (isCompanyManaged(p))
            company << i;
        else if (hasNoGroup(p))
            ungrouped << i;
        else if (groupIds.contains(*p.groupId))
            byGroup[*p.groupId] << i;
        else
            orphans << i; // filed in a group that no longer exists: shown with the ungrouped ones
    }

    appendTeamSection(body, company, in.collapsed);

    // Saved profiles per group, counted once: a folder's total sums its subtree from these.
    QHash<QString, int> savedIn;
    for (const auto &p : in.all)
        if (p.groupId && !p.groupId->isEmpty()) ++savedIn[*p.groupId];
    const auto totalOf = [&](const QString &groupId) {
        int n = savedIn.value(groupId);
        for (const auto &id : GroupTree::descendantIds(in.groups, groupId)) n += savedIn.value(id);
        return n;
    };

    QSet<QString> rendered;
    std::function<void(const SshGroup &, int)> renderGroup = [&](const SshGroup &g, int depth) {
        if (rendered.contains(g.id)) return;
        rendered.insert(g.id);
        const QList<int> members = byGroup.value(g.id);
        const QList<SshGroup> children = GroupTree::children(in.groups, g.id);
        if (!in.query.isEmpty() && members.isEmpty() && children.isEmpty()) return;
        Row folder;
        folder.kind = RowKind::groupFolder;
        folder.depth = depth;
        folder.group = g;
        folder.total = totalOf(g.id);
        folder.key = g.id;
        folder.collapsed = in.collapsed.contains(g.id);
        body.rows << folder;
        if (folder.collapsed) return;
        for (int i : members) {
            Row card;
            card.kind = RowKind::card;
            card.depth = depth + 1;
            card.profileIndex = i;
            body.rows << card;
        }
        for (const auto &child : children) renderGroup(child, depth + 1);
        if (members.isEmpty() && children.isEmpty() && in.query.isEmpty()) {
            Row hint;
            hint.kind = RowKind::emptyHint;
            hint.depth = depth + 1;
            body.rows << hint;
        }
    };
    // Top-level groups first; then any group no top-level group leads to (a missing parent
    // or a loop of parents in stored data), so that nothing filed in it stays hidden.
    for (const auto &f : GroupTree::flattened(in.groups, true)) {
        if (f.depth != 0) continue;
        const bool wasRendered = rendered.contains(f.group.id);
        renderGroup(f.group, 0);
        if (!wasRendered && rendered.contains(f.group.id)) body.rows << Row{};
    }

    if (ungrouped.isEmpty() && orphans.isEmpty()) return body;
    if (!in.groups.isEmpty()) {
        Row divider;
        divider.kind = RowKind::divider;
        divider.title = AppStrings::of(QStringLiteral("conn_filter_all")).toUpper();
        divider.icon = QStringLiteral("inbox");
        body.rows << divider;
    }
    const bool reorderable = in.manualSort && in.query.isEmpty();
    for (int i : ungrouped) {
        Row card;
        card.kind = RowKind::card;
        card.profileIndex = i;
        if (reorderable) {
            card.reorderIndex = int(body.reorderIds.size());
            body.reorderIds << body.profiles[i].id;
        }
        body.rows << card;
    }
    for (int i : orphans) {
        Row card;
        card.kind = RowKind::card;
        card.profileIndex = i;
        body.rows << card;
    }
    return body;
}

QStringList ungroupedIdsBySortOrder(const QList<ConnectionProfile> &manualOrder) {
    QStringList out;
    for (const auto &p : manualOrder)
        if (hasNoGroup(p)) out << p.id;
    return out;
}

std::optional<std::pair<int, int>> translateReorder(const QStringList &shownIds, const QStringList &storeIds, int from, int to) {
    const int n = int(shownIds.size());
    if (from < 0 || from >= n || to < 0 || to > n) return std::nullopt;
    const int storeFrom = int(storeIds.indexOf(shownIds[from]));
    if (storeFrom < 0) return std::nullopt;
    int storeTo;
    if (to == n) {
        const int last = int(storeIds.indexOf(shownIds.last()));
        if (last < 0) return std::nullopt;
        storeTo = last + 1;
    } else {
        storeTo = int(storeIds.indexOf(shownIds[to]));
        if (storeTo < 0) return std::nullopt;
    }
    return std::pair{storeFrom, storeTo};
}

} // namespace ConnList
