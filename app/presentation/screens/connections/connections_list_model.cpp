#include "presentation/screens/connections/connections_list_model.h"

#include <QMap>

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
    return SavedProfileListModel::matches({p.alias, p.host, p.engine}, query);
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
Row teamFolderRow(const QString &title, const QString &subtitle, const QString &key, const QString &icon, int depth,
                  const QSet<QString> &collapsed) {
    Row folder;
    folder.kind = Row::Kind::folder;
    folder.depth = depth;
    folder.title = title;
    folder.subtitle = subtitle;
    folder.key = key;
    folder.collapsed = collapsed.contains(key);
    folder.icon = icon;
    return folder;
}

// A company connection opens, but is not moved from here.
Row teamCardRow(int profileIndex, int depth) {
    Row card;
    card.kind = Row::Kind::card;
    card.depth = depth;
    card.record = profileIndex;
    card.movable = false;
    return card;
}

void appendTeamSection(Body &body, const QList<int> &company, const QSet<QString> &collapsed) {
    if (company.isEmpty()) return;
    const QString unnamed = AppStrings::of(QStringLiteral("team_owner_company"));
    QMap<QString, QList<int>> byOrg; // QMap orders keys by code units
    for (int i : company) {
        const auto &p = body.profiles[i];
        byOrg[p.orgName && !p.orgName->isEmpty() ? *p.orgName : unnamed] << i;
    }
    const QString hint = AppStrings::of(QStringLiteral("team_folder_hint"));
    constexpr int kGap = 10;
    for (auto it = byOrg.begin(); it != byOrg.end(); ++it) {
        const QString &org = it.key();
        const Row folder = teamFolderRow(org, profileCountText(int(it.value().size())) + QStringLiteral(" · ") + hint,
                                         teamFolderKey(org), QStringLiteral("domain"), 0, collapsed);
        body.rows << folder;
        if (folder.collapsed) {
            body.rows << SavedProfileListModel::gapRow(kGap);
            continue;
        }
        QMap<QString, QList<int>> byGroup;
        for (int i : it.value()) {
            const QString g = body.profiles[i].orgGroupName.value_or(QString());
            if (g.isEmpty()) body.rows << teamCardRow(i, 1);
            else byGroup[g] << i;
        }
        for (auto g = byGroup.begin(); g != byGroup.end(); ++g) {
            const Row sub = teamFolderRow(g.key(), profileCountText(int(g.value().size())), teamGroupKey(org, g.key()),
                                          QStringLiteral("folder_shared"), 1, collapsed);
            body.rows << sub;
            if (sub.collapsed) continue;
            for (int i : g.value()) body.rows << teamCardRow(i, 2);
        }
        body.rows << SavedProfileListModel::gapRow(kGap);
    }
    Row divider;
    divider.kind = Row::Kind::divider;
    divider.title = AppStrings::of(QStringLiteral("team_folder_personal")).toUpper();
    divider.icon = QStringLiteral("person");
    body.rows << divider;
}
} // namespace

Body buildBody(const BodyInput &in) {
    Body body;
    body.profiles = in.all;
    QSet<QString> shown;
    for (const auto &p : in.filtered) shown.insert(p.id);

    SavedProfileListModel::Input layout;
    QList<int> company;
    for (int i = 0; i < body.profiles.size(); ++i) {
        const auto &p = body.profiles[i];
        SavedProfileListModel::Item item;
        item.id = p.id;
        item.groupId = p.groupId;
        item.shown = shown.contains(p.id);
        // Company connections have folders of their own, above the user's groups.
        if (isCompanyManaged(p)) {
            item.section = -1;
            if (item.shown) company << i;
        }
        layout.items << item;
    }
    appendTeamSection(body, company, in.collapsed);

    layout.groups = in.groups;
    SavedProfileListModel::Section ungrouped;
    ungrouped.title = AppStrings::of(QStringLiteral("conn_filter_all")).toUpper();
    ungrouped.icon = QStringLiteral("inbox");
    ungrouped.dividerWithGroupsOnly = true;
    ungrouped.manualOrder = true;
    layout.sections = {ungrouped};
    layout.collapsed = in.collapsed;
    layout.searching = !in.query.isEmpty();
    layout.manualSort = in.manualSort;
    const SavedProfileListModel::Layout laidOut = SavedProfileListModel::layout(layout);
    body.rows << laidOut.rows;
    body.reorderIds = laidOut.reorderIds;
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
