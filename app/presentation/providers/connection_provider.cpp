#include "presentation/providers/connection_provider.h"

#include <algorithm>

#include "core/utils/async.h"
#include "core/utils/restore_scope.h"
#include "domain/services/security/encryption_service.h"
#include "platform/preferences.h"

namespace {
const QString kProfilesKey = QStringLiteral("saved_profiles");
const QString kGroupsKey = QStringLiteral("db_connection_groups");
const QString kSortModeKey = QStringLiteral("db_sort_mode");

bool isUngrouped(const std::optional<QString> &groupId) { return !groupId || groupId->isEmpty(); }

template <typename R> void forward(QFuture<R> from, std::shared_ptr<QPromise<R>> to, QObject *context) {
    from.then(context, [to](QFuture<R> done) {
        async::settle(*to, done);
    });
}
} // namespace

QString profileSortModeName(ProfileSortMode mode) {
    switch (mode) {
    case ProfileSortMode::byName: return QStringLiteral("byName");
    case ProfileSortMode::byUsage: return QStringLiteral("byUsage");
    case ProfileSortMode::manual: break;
    }
    return QStringLiteral("manual");
}

ProfileSortMode profileSortModeFromName(const QString &name) {
    if (name == QLatin1String("byName")) return ProfileSortMode::byName;
    if (name == QLatin1String("byUsage")) return ProfileSortMode::byUsage;
    return ProfileSortMode::manual;
}

ConnectionProvider::ConnectionProvider()
    : m_profileStore(
          {.key = kProfilesKey,
           .storeName = QStringLiteral("ConnectionProvider"),
           .protect = true,
           .revealFailedLog = QStringLiteral("ConnectionProvider: profil tidak bisa didekripsi — ")},
          [](const ConnectionProfile &p) { return EncryptionService::encryptProfile(p.toJson()); },
          [](const Json &j) { return ConnectionProfile::fromJson(EncryptionService::decryptProfile(j)); }),
      m_groupStore(
          {.key = kGroupsKey, .storeName = QStringLiteral("ConnectionProvider groups")},
          [](const SshGroup &g) { return g.toJson(); }, &SshGroup::fromJson) {
    load();
}

ConnectionProvider::~ConnectionProvider() = default;

QFuture<void> ConnectionProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    m_profileStore.load().then(this, [this](const StoredListLoad<ConnectionProfile> &profiles) {
        m_profiles = profiles.items;
        m_groupStore.load().then(this, [this](const StoredListLoad<SshGroup> &groups) {
            m_groups = groups.items;
            m_sortMode = profileSortModeFromName(Preferences::instance().getString(kSortModeKey, QString()));
            normaliseSortOrder();
            m_loaded = true;
            notifyListeners();
            m_gate.open();
        });
    });
    return m_gate.whenOpen();
}

QFuture<void> ConnectionProvider::saveProfiles() { return m_profileStore.save(m_profiles); }
QFuture<void> ConnectionProvider::saveGroups() { return m_groupStore.save(m_groups); }

QFuture<void> ConnectionProvider::whenSaved() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_gate.whenOpen().then(this, [this, promise] {
        m_profileStore.whenIdle().then(this, [this, promise] { forward(m_groupStore.whenIdle(), promise, this); });
    });
    return promise->future();
}

void ConnectionProvider::normaliseSortOrder() {
    if (m_profiles.size() < 2) return;
    if (!std::all_of(m_profiles.begin(), m_profiles.end(), [](const auto &p) { return p.sortOrder == 0; })) return;
    for (int i = 0; i < m_profiles.size(); ++i) m_profiles[i].sortOrder = i;
}

int ConnectionProvider::indexOf(const QString &id) const {
    for (int i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i].id == id) return i;
    return -1;
}

// ---- reading ----

QList<ConnectionProfile> ConnectionProvider::profiles() const {
    QList<ConnectionProfile> out = m_profiles;
    switch (m_sortMode) {
    case ProfileSortMode::manual:
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.sortOrder < b.sortOrder; });
        break;
    case ProfileSortMode::byName:
        std::stable_sort(out.begin(), out.end(),
                         [](const auto &a, const auto &b) { return a.alias.toLower() < b.alias.toLower(); });
        break;
    case ProfileSortMode::byUsage:
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.usageCount > b.usageCount; });
        break;
    }
    return out;
}

QList<SshGroup> ConnectionProvider::rootGroups() const { return GroupTree::roots(m_groups); }

QList<SshGroup> ConnectionProvider::childGroups(const QString &groupId) const { return GroupTree::children(m_groups, groupId); }

QList<FlattenedGroup> ConnectionProvider::flattenedGroups() const { return GroupTree::flattened(m_groups); }

QString ConnectionProvider::groupBreadcrumb(const std::optional<QString> &groupId) const {
    return GroupTree::breadcrumb(m_groups, groupId);
}

QList<ConnectionProfile> ConnectionProvider::profilesInGroup(const QString &groupId) const {
    QList<ConnectionProfile> out;
    for (const auto &p : m_profiles)
        if (p.groupId && *p.groupId == groupId) out << p;
    return out;
}

int ConnectionProvider::totalProfilesInGroupTree(const QString &groupId) const {
    int n = int(profilesInGroup(groupId).size());
    for (const auto &id : GroupTree::descendantIds(m_groups, groupId)) n += int(profilesInGroup(id).size());
    return n;
}

bool ConnectionProvider::canDeleteGroup(const QString &groupId) const {
    return profilesInGroup(groupId).isEmpty() && childGroups(groupId).isEmpty();
}

QString ConnectionProvider::deleteBlockReason(const QString &groupId) const {
    const int profiles = int(profilesInGroup(groupId).size());
    const int groups = int(childGroups(groupId).size());
    QStringList parts;
    if (profiles > 0) parts << QString::number(profiles) + QStringLiteral(" koneksi");
    if (groups > 0) parts << QString::number(groups) + QStringLiteral(" sub-group");
    return QStringLiteral("Masih ada ") + parts.join(QStringLiteral(" dan ")) +
           QStringLiteral(" di dalam group ini.\nPindahkan atau hapus terlebih dahulu.");
}

// ---- changing ----

QFuture<void> ConnectionProvider::addProfile(ConnectionProfile profile) {
    return m_gate.run<void>(this, [this, profile]() mutable {
        int highest = -1;
        for (const auto &p : m_profiles) highest = std::max(highest, p.sortOrder);
        profile.sortOrder = m_profiles.isEmpty() ? 0 : highest + 1;
        profile.updatedAt = QDateTime::currentDateTime();
        m_profiles << profile;
        auto saved = saveProfiles();
        notifyListeners();
        return saved;
    });
}

QFuture<void> ConnectionProvider::updateProfile(ConnectionProfile profile) {
    return m_gate.run<void>(this, [this, profile]() mutable {
        const int i = indexOf(profile.id);
        if (i < 0) return async::ready();
        profile.updatedAt = QDateTime::currentDateTime();
        m_profiles[i] = profile;
        auto saved = saveProfiles();
        notifyListeners();
        return saved;
    });
}

QFuture<void> ConnectionProvider::removeProfile(const QString &id) {
    const bool byUser = !RestoreScope::instance().active();
    return m_gate.run<void>(this, [this, id, byUser] {
        const bool removed = m_profiles.removeIf([&](const auto &p) { return p.id == id; }) > 0;
        if (removed && byUser && !RestoreScope::instance().active()) Q_EMIT removedByUser({id});
        auto saved = saveProfiles();
        notifyListeners();
        return saved;
    });
}

QFuture<void> ConnectionProvider::moveProfileToGroup(const QString &profileId, const std::optional<QString> &groupId) {
    return m_gate.run<void>(this, [this, profileId, groupId] {
        const int i = indexOf(profileId);
        if (i < 0) return async::ready();
        m_profiles[i] =
            m_profiles[i].copyWith({.groupId = groupId.value_or(QString()), .updatedAt = QDateTime::currentDateTime()});
        auto saved = saveProfiles();
        notifyListeners();
        return saved;
    });
}

QFuture<void> ConnectionProvider::restoreAll(QList<ConnectionProfile> profiles) {
    return m_gate.run<void>(this, [this, profiles] {
        m_profiles = profiles;
        normaliseSortOrder();
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        saveProfiles().then(this, [this, promise](QFuture<void> done) {
            notifyListeners();
            forward(done, promise, this);
        });
        return promise->future();
    });
}

QFuture<void> ConnectionProvider::reorderUngroupedProfiles(int oldIndex, int newIndex) {
    return m_gate.run<void>(this, [this, oldIndex, newIndex] {
        QList<int> ungrouped; // indexes into m_profiles, by sortOrder
        for (int i = 0; i < m_profiles.size(); ++i)
            if (isUngrouped(m_profiles[i].groupId)) ungrouped << i;
        std::stable_sort(ungrouped.begin(), ungrouped.end(),
                         [this](int a, int b) { return m_profiles[a].sortOrder < m_profiles[b].sortOrder; });
        const int n = int(ungrouped.size());
        if (oldIndex < 0 || oldIndex >= n || newIndex < 0 || newIndex > n) return async::ready();
        const int target = std::min(oldIndex < newIndex ? newIndex - 1 : newIndex, n - 1);
        ungrouped.move(oldIndex, target);
        for (int pos = 0; pos < n; ++pos) m_profiles[ungrouped[pos]].sortOrder = pos;
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        saveProfiles().then(this, [this, promise](QFuture<void> done) {
            notifyListeners();
            forward(done, promise, this);
        });
        return promise->future();
    });
}

QFuture<void> ConnectionProvider::setSshGroupForDbProfile(const QString &profileId, const std::optional<QString> &sshGroupId) {
    return m_gate.run<void>(this, [this, profileId, sshGroupId] {
        const int i = indexOf(profileId);
        if (i < 0) return async::ready();
        m_profiles[i].sshGroupId = sshGroupId;
        m_profiles[i].updatedAt = QDateTime::currentDateTime();
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        saveProfiles().then(this, [this, promise](QFuture<void> done) {
            notifyListeners();
            forward(done, promise, this);
        });
        return promise->future();
    });
}

QFuture<void> ConnectionProvider::setSortMode(ProfileSortMode mode) {
    return m_gate.run<void>(this, [this, mode] {
        m_sortMode = mode;
        Preferences::instance().setString(kSortModeKey, profileSortModeName(mode));
        notifyListeners();
        return async::ready();
    });
}

QFuture<void> ConnectionProvider::addGroup(SshGroup group) {
    return m_gate.run<void>(this, [this, group] {
        m_groups << group;
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        saveGroups().then(this, [this, promise](QFuture<void> done) {
            notifyListeners();
            forward(done, promise, this);
        });
        return promise->future();
    });
}

QFuture<void> ConnectionProvider::updateGroup(SshGroup group) {
    return m_gate.run<void>(this, [this, group] {
        auto it = std::find_if(m_groups.begin(), m_groups.end(), [&](const auto &g) { return g.id == group.id; });
        if (it == m_groups.end()) return async::ready();
        *it = group;
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        saveGroups().then(this, [this, promise](QFuture<void> done) {
            notifyListeners();
            forward(done, promise, this);
        });
        return promise->future();
    });
}

QFuture<bool> ConnectionProvider::removeGroup(const QString &groupId) {
    return m_gate.run<bool>(this, [this, groupId] {
        if (!canDeleteGroup(groupId)) return async::ready(false);
        m_groups.removeIf([&](const auto &g) { return g.id == groupId; });
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        saveGroups().then(this, [this, promise](QFuture<void> done) {
            notifyListeners();
            try {
                done.waitForFinished();
                promise->addResult(true);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return promise->future();
    });
}
