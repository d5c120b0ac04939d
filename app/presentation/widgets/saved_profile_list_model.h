#pragma once
// The rows of a list of saved records filed into nested groups (the connections list, the SSH
// host list, and the account and profile lists that take the same list), as plain data: the
// search over a record's texts, the sort modes and the order they give, and the layout: each
// group's header with the count of its whole subtree, the records filed in it, a hint under
// an expanded empty group, then the records outside every group in the list's sections, the
// first of which can be put in order by hand.
//
// A list's record type describes each record by an Item (its id, its group, whether it passes
// the list's filters, where it goes outside the groups, its sort keys); the rows point back at
// the records by their position in Input::items, so what a record holds and looks like stays
// the record type's. Nothing here touches a widget; the layout is rebuilt on every redraw.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/ssh_group.h"

namespace SavedProfileListModel {

// Whether one of a record's texts holds the query, ignoring case. The query is not trimmed; an
// empty one passes every record.
bool matches(const QStringList &texts, const QString &query);

// The sort modes of a saved list, named as the stores keep them in the preferences.
enum class SortMode { manual, byName, byUsage };
QString sortModeName(SortMode mode);
// manual for a text that names no mode.
SortMode sortModeFromName(const QString &name);
// The sort button's icon for the mode.
QString sortIcon(SortMode mode);

struct SortKeys {
    QString name;  // byName: compared lower-cased
    int usage = 0; // byUsage: the most used first
    int order = 0; // manual: the position the user gave it
};
// Positions into keys in the mode's order; ties keep the list's order.
QList<int> sortedOrder(const QList<SortKeys> &keys, SortMode mode);

// What the layout knows of one record.
struct Item {
    QString id;
    std::optional<QString> groupId; // none or empty: filed in no group
    bool shown = true;              // passes the list's search and filters
    // The section it shows in when filed in no group (or in one that no longer exists), an
    // index into Input::sections; -1 leaves it out of the layout (the list shows it apart).
    int section = 0;
    SortKeys sort;
};

// A part of the list below the groups.
struct Section {
    QString title, icon; // its divider; the title as shown (in capitals)
    // The divider shows only when the list has groups; else whenever the section has records.
    bool dividerWithGroupsOnly = false;
    // Its records without a group take part in the order set by hand: they carry a reorder
    // index while the sort is manual and nothing is searched, and the records filed in a group
    // that no longer exists follow them. Else its records keep the list's order.
    bool manualOrder = false;
    int gapAfter = 0; // a gap row of this height after its records; 0 for none
};

struct Row {
    enum class Kind {
        header,    // a group: group, count (records in its subtree, hidden ones too), collapsed, key
        card,      // a record: record, reorderIndex, movable
        folder,    // a collapsible folder of the list's own (not a group): key, title, subtitle, icon
        divider,   // a section's title and icon
        emptyHint, // under an expanded group with neither records nor sub-groups
        gap,       // height
    };
    Kind kind = Kind::gap;
    int depth = 0;   // indentation steps
    int record = -1; // card: the position in Input::items
    SshGroup group;
    int count = 0;
    bool collapsed = false;
    QString key; // header and folder: what collapses it (a header's is its group id)
    QString title, subtitle, icon;
    int reorderIndex = -1; // card of the manual order: its position there
    int height = 0;        // gap
    bool movable = true;   // card: can be lifted and dropped on a group
};
Row gapRow(int height);

struct Input {
    QList<Item> items; // every saved record, in list order (the header counts take hidden ones too)
    QList<SshGroup> groups;
    QList<Section> sections;
    QSet<QString> collapsed; // group ids
    // While searching, groups with neither a match nor sub-groups drop out, no hints show and
    // nothing is reordered.
    bool searching = false;
    bool manualSort = true;
    // Orders the records by their keys first; none keeps the order of items (a store that
    // sorts hands them in order).
    std::optional<SortMode> sort;
    int treeGap = 10; // a gap row of this height after each top-level group's tree
};

struct Layout {
    QList<Row> rows;
    // Ids of the records of the manual order as shown, by reorder index.
    QStringList reorderIds;
    int shown = 0; // items shown, in the layout or apart
};

// Top-level groups first, each with its tree; then every group no top-level group leads to
// (a missing parent or a loop of parents in stored data), so that nothing filed in it stays
// hidden; then the sections.
Layout layout(const Input &in);

} // namespace SavedProfileListModel
