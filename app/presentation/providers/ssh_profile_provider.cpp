#include "presentation/providers/ssh_profile_provider.h"

#include <algorithm>
#include <memory>

#include "core/utils/async.h"
#include "domain/services/security/secure_store.h"
#include "platform/preferences.h"
#include "presentation/providers/notify_after_save.h"

namespace {
const QString kSshProfilesKey = QStringLiteral("ssh_only_profiles");
const QString kSshGroupsKey = QStringLiteral("ssh_groups");
const QString kSshSortModeKey = QStringLiteral("ssh_sort_mode");

bool isUngrouped(const SshProfile &p) { return !p.isGrouped(); }
} // namespace

SshProfileProvider::SshProfileProvider()
    : m_profileStore(
          {.key = kSshProfilesKey,
           .storeName = QStringLiteral("SshProfileProvider"),
           .protect = true,
           .keepGoodElements = true,
           .revealFailedLog = QStringLiteral("SshProfileProvider: profil tidak bisa didekripsi — ")},
          [](const SshProfile &p) { return p.toJson(); }, &SshProfile::fromJson),
      m_groupStore(
          {.key = kSshGroupsKey, .storeName = QStringLiteral("SshProfileProvider groups"), .keepGoodElements = true},
          [](const SshGroup &g) { return g.toJson(); }, &SshGroup::fromJson) {
    load();
}

SshProfileProvider::~SshProfileProvider() = default;

QFuture<void> SshProfileProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    m_profileStore.load().then(this, [this](const StoredListLoad<SshProfile> &profiles) {
        m_profiles = profiles.items;
        m_groupStore.load().then(this, [this](const StoredListLoad<SshGroup> &groups) {
            m_groups = groups.items;
            m_sortMode = sshSortModeFromName(Preferences::instance().getString(kSshSortModeKey, QString()));
            normaliseSortOrder();
            m_loaded = true;
            notifyListeners();
            m_gate.open();
        });
    });
    return m_gate.whenOpen();
}

QFuture<void> SshProfileProvider::whenSaved() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_gate.whenOpen().then(this, [this, promise] {
        m_profileStore.whenIdle().then(this,
                                       [this, promise] { m_groupStore.whenIdle().then(this, [promise] { promise->finish(); }); });
    });
    return promise->future();
}

QFuture<void> SshProfileProvider::saveProfilesThenNotify() {
    return StoreSaves::notifyAfter(m_profileStore.save(m_profiles), this, [this] { notifyListeners(); });
}

QFuture<void> SshProfileProvider::saveGroupsThenNotify() {
    return StoreSaves::notifyAfter(m_groupStore.save(m_groups), this, [this] { notifyListeners(); });
}

void SshProfileProvider::normaliseSortOrder() {
    if (m_profiles.size() < 2) return;
    if (!std::all_of(m_profiles.begin(), m_profiles.end(), [](const auto &p) { return p.sortOrder == 0; })) return;
    for (int i = 0; i < m_profiles.size(); ++i) m_profiles[i].sortOrder = i;
}

int SshProfileProvider::indexOf(const QString &id) const {
    for (int i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i].id == id) return i;
    return -1;
}

// ---- reading ----

QList<SshProfile> SshProfileProvider::profiles() const {
    QList<SshProfile> out = m_profiles;
    switch (m_sortMode) {
    case SshSortMode::manual:
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.sortOrder < b.sortOrder; });
        break;
    case SshSortMode::byName:
        std::stable_sort(out.begin(), out.end(),
                         [](const auto &a, const auto &b) { return a.alias.toLower() < b.alias.toLower(); });
        break;
    case SshSortMode::byUsage:
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.usageCount > b.usageCount; });
        break;
    }
    return out;
}

QList<SshGroup> SshProfileProvider::rootGroups() const { return GroupTree::roots(m_groups); }

QList<SshGroup> SshProfileProvider::childGroups(const QString &groupId) const { return GroupTree::children(m_groups, groupId); }

QList<SshProfile> SshProfileProvider::profilesInGroup(const QString &groupId) const {
    QList<SshProfile> out;
    for (const auto &p : m_profiles)
        if (p.groupId && *p.groupId == groupId) out << p;
    return out;
}

QStringList SshProfileProvider::allDescendantGroupIds(const QString &groupId) const {
    return GroupTree::descendantIds(m_groups, groupId);
}

int SshProfileProvider::totalProfilesInGroupTree(const QString &groupId) const {
    int n = int(profilesInGroup(groupId).size());
    for (const auto &id : allDescendantGroupIds(groupId)) n += int(profilesInGroup(id).size());
    return n;
}

QString SshProfileProvider::groupBreadcrumb(const std::optional<QString> &groupId) const {
    return GroupTree::breadcrumb(m_groups, groupId);
}

QList<FlattenedGroup> SshProfileProvider::flattenedGroups() const { return GroupTree::flattened(m_groups); }

bool SshProfileProvider::canDeleteGroup(const QString &groupId) const {
    return profilesInGroup(groupId).isEmpty() && childGroups(groupId).isEmpty();
}

QString SshProfileProvider::deleteBlockReason(const QString &groupId) const {
    const int hosts = int(profilesInGroup(groupId).size());
    const int groups = int(childGroups(groupId).size());
    QStringList parts;
    if (hosts > 0) parts << QString::number(hosts) + QStringLiteral(" profil SSH");
    if (groups > 0) parts << QString::number(groups) + QStringLiteral(" sub-group");
    return QStringLiteral("Masih ada ") + parts.join(QStringLiteral(" dan ")) +
           QStringLiteral(" di dalam group ini.\nPindahkan atau hapus terlebih dahulu sebelum menghapus group.");
}

// ---- changing ----

QFuture<void> SshProfileProvider::add(SshProfile profile) {
    return m_gate.run<void>(this, [this, profile] {
        m_profiles << profile;
        return saveProfilesThenNotify();
    });
}

QFuture<void> SshProfileProvider::update(SshProfile profile) {
    return m_gate.run<void>(this, [this, profile] {
        const int i = indexOf(profile.id);
        if (i < 0) return async::ready();
        m_profiles[i] = profile;
        return saveProfilesThenNotify();
    });
}

QFuture<void> SshProfileProvider::remove(const QString &id) {
    return m_gate.run<void>(this, [this, id] {
        m_profiles.removeIf([&](const auto &p) { return p.id == id; });
        return saveProfilesThenNotify();
    });
}

QFuture<void> SshProfileProvider::setSortMode(SshSortMode mode) {
    return m_gate.run<void>(this, [this, mode] {
        m_sortMode = mode;
        Preferences::instance().setString(kSshSortModeKey, sshSortModeName(mode));
        notifyListeners();
        return async::ready();
    });
}

QFuture<void> SshProfileProvider::reorderUngroupedProfiles(int oldIndex, int newIndex) {
    return m_gate.run<void>(this, [this, oldIndex, newIndex] {
        QList<int> ungrouped; // indexes into m_profiles, by sortOrder
        for (int i = 0; i < m_profiles.size(); ++i)
            if (isUngrouped(m_profiles[i])) ungrouped << i;
        std::stable_sort(ungrouped.begin(), ungrouped.end(),
                         [this](int a, int b) { return m_profiles[a].sortOrder < m_profiles[b].sortOrder; });
        const int n = int(ungrouped.size());
        if (oldIndex < 0 || oldIndex >= n || newIndex < 0 || newIndex > n)
            return async::failed(QStringLiteral("reorder position outside the ungrouped hosts (%1 → %2 of %3)")
                                     .arg(oldIndex)
                                     .arg(newIndex)
                                     .arg(n));
        const int moved = ungrouped.takeAt(oldIndex);
        ungrouped.insert(oldIndex < newIndex ? newIndex - 1 : newIndex, moved);
        for (int pos = 0; pos < n; ++pos) m_profiles[ungrouped[pos]].sortOrder = pos;
        return saveProfilesThenNotify();
    });
}

QFuture<void> SshProfileProvider::moveProfileToGroup(const QString &profileId, const std::optional<QString> &groupId) {
    return m_gate.run<void>(this, [this, profileId, groupId] {
        const int i = indexOf(profileId);
        if (i < 0) return async::ready();
        SshProfile moved = m_profiles[i];
        moved.groupId = groupId;
        // The moved copy carries no sharing fields.
        moved.orgId.reset();
        moved.orgName.reset();
        moved.teamResourceId.reset();
        moved.accessLevel.reset();
        m_profiles[i] = moved;
        return saveProfilesThenNotify();
    });
}

QFuture<void> SshProfileProvider::addGroup(SshGroup group) {
    return m_gate.run<void>(this, [this, group] {
        m_groups << group;
        return saveGroupsThenNotify();
    });
}

QFuture<void> SshProfileProvider::updateGroup(SshGroup group) {
    return m_gate.run<void>(this, [this, group] {
        auto it = std::find_if(m_groups.begin(), m_groups.end(), [&](const auto &g) { return g.id == group.id; });
        if (it == m_groups.end()) return async::ready();
        *it = group;
        return saveGroupsThenNotify();
    });
}

QFuture<bool> SshProfileProvider::removeGroup(const QString &groupId) {
    return m_gate.run<bool>(this, [this, groupId] {
        if (!canDeleteGroup(groupId)) return async::ready(false);
        m_groups.removeIf([&](const auto &g) { return g.id == groupId; });
        return saveGroupsThenNotify().then([] { return true; });
    });
}
