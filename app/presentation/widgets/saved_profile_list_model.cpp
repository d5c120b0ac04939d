#include "presentation/widgets/saved_profile_list_model.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <numeric>

#include "domain/models/group_tree.h"

namespace SavedProfileListModel {

bool matches(const QStringList &texts, const QString &query) {
    if (query.isEmpty()) return true;
    const QString q = query.toLower();
    return std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.toLower().contains(q); });
}

namespace {
struct SavedSortNames {
    SortMode mode;
    const char *name, *icon;
};
constexpr SavedSortNames kSavedSortModes[] = {{SortMode::manual, "manual", "drag_handle"},
                                        {SortMode::byName, "byName", "sort_by_alpha"},
                                        {SortMode::byUsage, "byUsage", "trending_up"}};
const SavedSortNames &savedSortNames(SortMode mode) {
    for (const auto &m : kSavedSortModes)
        if (m.mode == mode) return m;
    return kSavedSortModes[0];
}
} // namespace

QString sortModeName(SortMode mode) { return QString::fromLatin1(savedSortNames(mode).name); }

SortMode sortModeFromName(const QString &name) {
    for (const auto &m : kSavedSortModes)
        if (name == QLatin1String(m.name)) return m.mode;
    return SortMode::manual;
}

QString sortIcon(SortMode mode) { return QString::fromLatin1(savedSortNames(mode).icon); }

QList<int> sortedOrder(const QList<SortKeys> &keys, SortMode mode) {
    QList<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    const auto by = [&](auto less) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(keys[a], keys[b]); });
    };
    switch (mode) {
    case SortMode::manual: by([](const SortKeys &a, const SortKeys &b) { return a.order < b.order; }); break;
    case SortMode::byName: by([](const SortKeys &a, const SortKeys &b) { return a.name.toLower() < b.name.toLower(); }); break;
    case SortMode::byUsage: by([](const SortKeys &a, const SortKeys &b) { return a.usage > b.usage; }); break;
    }
    return order;
}

Row gapRow(int height) {
    Row r;
    r.kind = Row::Kind::gap;
    r.height = height;
    return r;
}

namespace {
Row savedCardRow(int record, int depth) {
    Row r;
    r.kind = Row::Kind::card;
    r.record = record;
    r.depth = depth;
    return r;
}

bool isFiled(const Item &item) { return item.groupId && !item.groupId->isEmpty(); }

// The shown records outside the groups, per section.
struct SavedSectionRecords {
    QList<int> unfiled, orphans, all; // all: both, in the laid-out order
};
} // namespace

Layout layout(const Input &in) {
    Layout out;
    QList<int> order(in.items.size());
    std::iota(order.begin(), order.end(), 0);
    if (in.sort) {
        QList<SortKeys> keys;
        keys.reserve(in.items.size());
        for (const auto &item : in.items) keys << item.sort;
        order = sortedOrder(keys, *in.sort);
    }

    QSet<QString> known;
    for (const auto &g : in.groups) known.insert(g.id);
    QHash<QString, QList<int>> members; // shown records per group
    QHash<QString, int> savedIn;        // every record per group, for the counts
    QList<SavedSectionRecords> sections(in.sections.size());
    for (int i : order) {
        const Item &item = in.items[i];
        if (isFiled(item)) ++savedIn[*item.groupId];
        if (!item.shown) continue;
        ++out.shown;
        if (item.section < 0) continue;
        if (isFiled(item) && known.contains(*item.groupId)) {
            members[*item.groupId] << i;
        } else if (item.section < sections.size()) {
            SavedSectionRecords &s = sections[item.section];
            (isFiled(item) ? s.orphans : s.unfiled) << i;
            s.all << i;
        }
    }
    const auto countOf = [&](const QString &groupId) {
        int n = savedIn.value(groupId);
        for (const auto &id : GroupTree::descendantIds(in.groups, groupId)) n += savedIn.value(id);
        return n;
    };

    QSet<QString> visited;
    std::function<void(const SshGroup &, int)> drawGroup = [&](const SshGroup &g, int depth) {
        if (visited.contains(g.id)) return;
        visited.insert(g.id);
        const QList<int> records = members.value(g.id);
        const QList<SshGroup> subs = GroupTree::children(in.groups, g.id);
        if (in.searching && records.isEmpty() && subs.isEmpty()) return;
        Row header;
        header.kind = Row::Kind::header;
        header.depth = depth;
        header.group = g;
        header.count = countOf(g.id);
        header.key = g.id;
        header.collapsed = in.collapsed.contains(g.id);
        out.rows << header;
        if (header.collapsed) return;
        for (int i : records) out.rows << savedCardRow(i, depth + 1);
        for (const auto &sub : subs) drawGroup(sub, depth + 1);
        if (records.isEmpty() && subs.isEmpty()) {
            Row hint;
            hint.kind = Row::Kind::emptyHint;
            hint.depth = depth + 1;
            out.rows << hint;
        }
    };
    for (const auto &f : GroupTree::flattened(in.groups, true)) {
        if (f.depth != 0) continue;
        const auto before = out.rows.size();
        drawGroup(f.group, 0);
        if (out.rows.size() > before && in.treeGap > 0) out.rows << gapRow(in.treeGap);
    }

    for (int s = 0; s < sections.size(); ++s) {
        const Section &section = in.sections[s];
        const SavedSectionRecords &records = sections[s];
        if (records.all.isEmpty()) continue;
        if (!section.dividerWithGroupsOnly || !in.groups.isEmpty()) {
            Row divider;
            divider.kind = Row::Kind::divider;
            divider.title = section.title;
            divider.icon = section.icon;
            out.rows << divider;
        }
        if (section.manualOrder) {
            const bool reorderable = in.manualSort && !in.searching;
            for (int i : records.unfiled) {
                Row card = savedCardRow(i, 0);
                if (reorderable) {
                    card.reorderIndex = int(out.reorderIds.size());
                    out.reorderIds << in.items[i].id;
                }
                out.rows << card;
            }
            for (int i : records.orphans) out.rows << savedCardRow(i, 0);
        } else {
            for (int i : records.all) out.rows << savedCardRow(i, 0);
        }
        if (section.gapAfter > 0) out.rows << gapRow(section.gapAfter);
    }
    return out;
}

} // namespace SavedProfileListModel
