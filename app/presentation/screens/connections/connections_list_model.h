#pragma once
// What the connections list shows, as plain data: the search and engine filter, the engine
// chips with their counts, the select-all and expand-all toggles, and the rows of the list
// body (company folders, then the group tree and the connections without a group as the
// shared saved-profile list lays them out). The screen draws these rows; nothing here touches
// a widget.
#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/models/ssh_group.h"
#include "presentation/widgets/saved_profile_list_model.h"

enum class ProfileSortMode;

namespace ConnList {

struct EngineChip {
    QString name; // "MySQL"
    QString icon; // Material icon name
    QColor color;
    bool alwaysShown;
};
// The engine chips in row order.
const QList<EngineChip> &engineChips();
// Lower-cased engine name in, chip name (or the input itself) out.
QString canonicalEngine(const QString &lowerEngine);
QString engineIconByName(const QString &chipName);
QColor engineColorByName(const QString &chipName, const QColor &primary);

// alias, or host when the alias is empty.
QString displayName(const ConnectionProfile &p);
bool isCompanyManaged(const ConnectionProfile &p);
bool hasNoGroup(const ConnectionProfile &p);

bool passesSearch(const ConnectionProfile &p, const QString &query);
bool passesEngine(const ConnectionProfile &p, const QSet<QString> &engineFilter);
// The profiles that pass both, in the given (store) order.
QList<ConnectionProfile> filter(const QList<ConnectionProfile> &profiles, const QString &query,
                                const QSet<QString> &engineFilter);

struct ChipState {
    QString key;  // "" for the "All" chip, else the lower-cased chip name
    QString name; // chip name; empty for "All"
    int count = 0;
    bool on = false;
};
// The "All" chip followed by the engine chips that show, counted over every saved profile.
QList<ChipState> chipRow(const QList<ConnectionProfile> &all, const QSet<QString> &engineFilter);
// Tapping a chip: "All" empties the filter, an engine chip toggles its name.
QSet<QString> toggleChip(const QSet<QString> &engineFilter, const QString &key);

bool allGroupsCollapsed(const QList<SshGroup> &groups, const QSet<QString> &collapsed);
// The expand-or-collapse-all button: empties the whole set when every group is collapsed,
// else adds every group's id (organisation keys stay as they are).
QSet<QString> toggleExpandAll(const QList<SshGroup> &groups, const QSet<QString> &collapsed);
bool allSelected(const QList<ConnectionProfile> &all, const QSet<QString> &selected);
QSet<QString> toggleSelectAll(const QList<ConnectionProfile> &all, const QSet<QString> &selected);

// "profile" / "profiles" in the current language.
QString profileCountText(int n);
QString teamFolderKey(const QString &orgName);
QString teamGroupKey(const QString &orgName, const QString &orgGroupName);

// The body's rows: company folders are folders of the list's own (an organisation at depth 0,
// a group inside it at depth 1) and their connections as cards that do not move; the group tree
// and the connections without a group follow, as the shared list lays them out.
using Row = SavedProfileListModel::Row;

struct BodyInput {
    QList<ConnectionProfile> filtered; // in store order
    QList<ConnectionProfile> all;      // every saved profile (for folder totals)
    QList<SshGroup> groups;            // store order
    QSet<QString> collapsed;
    QString query;
    bool manualSort = true;
};

struct Body {
    QList<ConnectionProfile> profiles; // what Row::record points into: every saved profile
    QList<Row> rows;
    // The reorderable connections in the order shown (their ids), for translating positions.
    QStringList reorderIds;
};

Body buildBody(const BodyInput &in);

// Total profiles in a group and every group below it.
int totalInTree(const QList<SshGroup> &groups, const QList<ConnectionProfile> &all, const QString &groupId);

// A reorder of the rows shown (from, to; to counts the moved row itself, as a reorderable list
// reports it) as positions over every saved profile without a group ordered by sortOrder,
// which the store renumbers. None when either id is not among them.
std::optional<std::pair<int, int>> translateReorder(const QStringList &shownIds, const QStringList &storeIds, int from, int to);
// Ids of the saved profiles without a group, by sortOrder (store's manual order).
QStringList ungroupedIdsBySortOrder(const QList<ConnectionProfile> &manualOrder);

} // namespace ConnList
