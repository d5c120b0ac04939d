#include "presentation/providers/api_workspace_provider.h"

#include <QSet>
#include <QUuid>
#include <algorithm>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/json_strict.h"
#include "core/utils/restore_scope.h"
#include "platform/preferences.h"

namespace {
const QString kApiCollectionsKey = QStringLiteral("api_collections");
const QString kApiFoldersKey = QStringLiteral("api_folders");
const QString kApiRequestsKey = QStringLiteral("api_requests");
const QString kApiEnvironmentsKey = QStringLiteral("api_environments");
const QString kApiActiveEnvKey = QStringLiteral("api_active_env_id");
const QString kApiSortModeKey = QStringLiteral("api_col_sort_mode");

const QString kApiDevBaseUrl = QStringLiteral("http://localhost:8080");
const QString kApiProdBaseUrl = QStringLiteral("https://api.example.com");

QString newApiId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

StoredListOptions apiListOptions(const QString &key) {
    return {.key = key, .storeName = QStringLiteral("ApiWorkspaceProvider ") + key};
}

ApiEnvironment defaultEnvironment(const QString &name, const QString &baseUrl, const QString &baseUrlDescription) {
    return {newApiId(),
            name,
            {{QStringLiteral("BASE_URL"), baseUrl, true, baseUrlDescription},
             {QStringLiteral("TOKEN"), QString(), true, QStringLiteral("Bearer token")}}};
}

// Every future finished; the first failure, if any, is rethrown.
QFuture<void> allWritten(QList<QFuture<void>> futures) {
    return QtFuture::whenAll(futures.begin(), futures.end()).then([](const QList<QFuture<void>> &done) {
        for (const auto &f : done) QFuture<void>(f).waitForFinished();
    });
}

// Share-bundle readers: a missing or mistyped value is a reading error.
const Json &requiredArrayOrEmpty(const Json &bundle, const char *key, const Json &empty) {
    const Json *v = json::strict::find(bundle, key);
    if (!v) return empty;
    if (!v->is_array()) json::strict::typeError(key, "a list");
    return *v;
}

const Json &requiredMap(const Json &j, const char *key) {
    const Json *v = json::strict::find(j, key);
    if (!v || !v->is_object()) json::strict::typeError(key, "a map");
    return *v;
}

void requireMap(const Json &j, const char *what) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: %1 is not a map").arg(QLatin1String(what)));
}
} // namespace

ApiWorkspaceProvider::ApiWorkspaceProvider()
    : m_collectionStore(
          apiListOptions(kApiCollectionsKey), [](const ApiCollection &c) { return c.toJson(); }, &ApiCollection::fromJson),
      m_folderStore(
          apiListOptions(kApiFoldersKey), [](const ApiFolder &f) { return f.toJson(); }, &ApiFolder::fromJson),
      m_requestStore(
          apiListOptions(kApiRequestsKey), [](const ApiRequest &r) { return r.toJson(); }, &ApiRequest::fromJson),
      m_environmentStore(
          apiListOptions(kApiEnvironmentsKey), [](const ApiEnvironment &e) { return e.toJson(); }, &ApiEnvironment::fromJson) {}

ApiWorkspaceProvider::~ApiWorkspaceProvider() = default;

// ---- loading ----

QFuture<void> ApiWorkspaceProvider::load() {
    auto done = async::startedPromise<void>();
    m_loadWaiters << done;
    if (m_loadRunning)
        m_loadAgain = true; // the running load may have read the entries before they changed
    else
        startLoad();
    return done->future();
}

void ApiWorkspaceProvider::startLoad() {
    m_loadRunning = true;
    m_loadAgain = false;
    if (m_gate.isOpen()) m_gate = LoadGate(); // an open gate holds nothing; changes wait again
    auto waiters = std::exchange(m_loadWaiters, {});
    // All four entries are read now, as one picture of what is stored.
    auto collections = m_collectionStore.load();
    auto folders = m_folderStore.load();
    auto requests = m_requestStore.load();
    auto environments = m_environmentStore.load();
    collections.then(this, [=, this](const StoredListLoad<ApiCollection> &c) {
        if (c.state == StoredListState::Loaded) m_collections = c.items;
        QFuture<StoredListLoad<ApiFolder>>(folders).then(this, [=, this](const StoredListLoad<ApiFolder> &f) {
            if (f.state == StoredListState::Loaded) m_folders = f.items;
            QFuture<StoredListLoad<ApiRequest>>(requests).then(this, [=, this](const StoredListLoad<ApiRequest> &r) {
                if (r.state == StoredListState::Loaded) m_requests = r.items;
                QFuture<StoredListLoad<ApiEnvironment>>(environments)
                    .then(this, [=, this](const StoredListLoad<ApiEnvironment> &e) {
                        if (e.state == StoredListState::Loaded) m_environments = e.items;
                        finishLoad();
                        for (const auto &w : waiters) w->finish();
                    });
            });
        });
    });
}

void ApiWorkspaceProvider::finishLoad() {
    auto &prefs = Preferences::instance();
    if (m_environments.isEmpty()) {
        m_environments = {
            defaultEnvironment(QStringLiteral("Development"), kApiDevBaseUrl, QStringLiteral("URL API lokal")),
            defaultEnvironment(QStringLiteral("Production"), kApiProdBaseUrl, QStringLiteral("URL API production"))};
        m_activeEnvId = std::nullopt;
        (void)saveEnvironments();
    }
    if (const auto active = prefs.getString(kApiActiveEnvKey))
        m_activeEnvId = *active;
    else
        m_activeEnvId = m_environments.isEmpty() ? std::nullopt : std::optional<QString>(m_environments.first().id);
    m_sortMode = collectionSortModeFromName(prefs.getString(kApiSortModeKey, QString()));
    normalizeCollectionOrder();
    m_loaded = true;
    m_loadRunning = false;
    notifyListeners();
    m_gate.open();
    if (m_loadAgain) startLoad();
}

QFuture<void> ApiWorkspaceProvider::whenSaved() {
    auto promise = async::startedPromise<void>();
    m_gate.whenOpen().then(this, [this, promise] {
        allWritten(
            {m_collectionStore.whenIdle(), m_folderStore.whenIdle(), m_requestStore.whenIdle(), m_environmentStore.whenIdle()})
            .then(this, [promise] { promise->finish(); });
    });
    return promise->future();
}

// ---- writing ----

template <typename R> QFuture<R> ApiWorkspaceProvider::gated(std::function<QFuture<R>()> op) {
    return m_gate.run<R>(this, std::move(op));
}

template <typename R> QFuture<R> ApiWorkspaceProvider::writeThenNotify(QFuture<void> written, R value) {
    return written.then(this, [this, value](QFuture<void> done) {
        done.waitForFinished(); // rethrows a failed write: no notification
        notifyListeners();
        return value;
    });
}

QFuture<void> ApiWorkspaceProvider::writeThenNotify(QFuture<void> written) {
    return written.then(this, [this](QFuture<void> done) {
        done.waitForFinished();
        notifyListeners();
    });
}

QFuture<void> ApiWorkspaceProvider::saveCollections() {
    return allWritten({m_collectionStore.save(m_collections), m_folderStore.save(m_folders), m_requestStore.save(m_requests)});
}

QFuture<void> ApiWorkspaceProvider::saveEnvironments() {
    QFuture<void> list = m_environmentStore.save(m_environments);
    const QString active = m_activeEnvId.value_or(QString());
    return list.then(this, [active](QFuture<void> done) {
        done.waitForFinished();
        Preferences::instance().setString(kApiActiveEnvKey, active);
    });
}

void ApiWorkspaceProvider::touchCollection(const QString &collectionId) {
    for (auto &c : m_collections)
        if (c.id == collectionId) {
            c.updatedAt = ApiTime::now();
            return;
        }
}

void ApiWorkspaceProvider::normalizeCollectionOrder() {
    if (m_collections.size() < 2) return;
    if (!std::all_of(m_collections.begin(), m_collections.end(), [](const auto &c) { return c.sortOrder == 0; })) return;
    for (int i = 0; i < m_collections.size(); ++i) m_collections[i].sortOrder = i;
}

// ---- reading ----

QList<ApiCollection> ApiWorkspaceProvider::collections() const {
    QList<ApiCollection> out = m_collections;
    if (m_sortMode == CollectionSortMode::byName)
        std::stable_sort(out.begin(), out.end(),
                         [](const auto &a, const auto &b) { return a.name.toLower() < b.name.toLower(); });
    else
        std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.sortOrder < b.sortOrder; });
    return out;
}

QList<ApiFolder> ApiWorkspaceProvider::foldersOf(const QString &collectionId) const {
    QList<ApiFolder> out;
    for (const auto &f : m_folders)
        if (f.collectionId == collectionId && !f.parentFolderId) out << f;
    return out;
}

QList<ApiFolder> ApiWorkspaceProvider::subFoldersOf(const QString &folderId) const {
    QList<ApiFolder> out;
    for (const auto &f : m_folders)
        if (f.parentFolderId == folderId) out << f;
    return out;
}

std::optional<ApiFolder> ApiWorkspaceProvider::folderById(const QString &id) const {
    for (const auto &f : m_folders)
        if (f.id == id) return f;
    return std::nullopt;
}

QList<ApiRequest> ApiWorkspaceProvider::requestsOf(const QString &collectionId, const std::optional<QString> &folderId) const {
    QList<ApiRequest> out;
    for (const auto &r : m_requests)
        if (r.collectionId == collectionId && r.folderId == folderId) out << r;
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    return out;
}

std::optional<ApiEnvironment> ApiWorkspaceProvider::activeEnv() const {
    if (!m_activeEnvId) return std::nullopt;
    for (const auto &e : m_environments)
        if (e.id == *m_activeEnvId) return e;
    return std::nullopt;
}

VariableMap ApiWorkspaceProvider::activeVars() const {
    const auto env = activeEnv();
    return env ? env->activeMap() : VariableMap();
}

QString ApiWorkspaceProvider::replaceVariables(const QString &text) const {
    if (text.isEmpty()) return text;
    const VariableMap vars = activeVars();
    QString out = text;
    for (const auto &[key, value] : vars) out.replace(QStringLiteral("{{") + key + QStringLiteral("}}"), value);
    return out;
}

Json ApiWorkspaceProvider::collectionBundleJson(const ApiCollection &collection) const {
    Json folders = Json::array();
    for (const auto &f : m_folders)
        if (f.collectionId == collection.id) folders.push_back(f.toJson());
    Json requests = Json::array();
    for (const auto &r : m_requests)
        if (r.collectionId == collection.id) requests.push_back(r.toJson());
    Json bundle = Json::object();
    bundle["collection"] = collection.toJson();
    bundle["folders"] = std::move(folders);
    bundle["requests"] = std::move(requests);
    return bundle;
}

QStringList ApiWorkspaceProvider::allDescendantIds(const QString &folderId) const {
    QStringList work{folderId};
    QSet<QString> found;
    QStringList out;
    while (!work.isEmpty()) {
        const QString id = work.takeLast();
        for (const auto &f : m_folders) {
            if (f.parentFolderId != id || found.contains(f.id)) continue;
            found.insert(f.id);
            out << f.id;
            work << f.id;
        }
    }
    return out;
}

// ---- collections and folders ----

QFuture<ApiCollection> ApiWorkspaceProvider::createCollection(const QString &name) {
    return gated<ApiCollection>([this, name] {
        int next = 0;
        if (!m_collections.isEmpty())
            next = std::max_element(m_collections.begin(), m_collections.end(),
                                    [](const auto &a, const auto &b) { return a.sortOrder < b.sortOrder; })
                       ->sortOrder +
                   1;
        ApiCollection c{newApiId(), name, std::nullopt, next, ApiTime::now()};
        m_collections << c;
        return writeThenNotify(saveCollections(), c);
    });
}

QFuture<ApiCollection> ApiWorkspaceProvider::createCollectionWith(const QString &name, QList<ApiFolder> folders,
                                                                  QList<ApiRequest> requests) {
    return gated<ApiCollection>([this, name, folders, requests]() mutable {
        int next = 0;
        for (const auto &c : m_collections) next = std::max(next, c.sortOrder + 1);
        const ApiCollection c{newApiId(), name, std::nullopt, next, ApiTime::now()};
        QHash<QString, QString> newIds;
        for (ApiFolder &f : folders) {
            const QString oldId = f.id;
            f.id = newApiId();
            f.collectionId = c.id;
            f.parentFolderId = f.parentFolderId && newIds.contains(*f.parentFolderId) ? std::optional(newIds.value(*f.parentFolderId))
                                                                                   : std::nullopt;
            newIds.insert(oldId, f.id);
        }
        const ApiTime now = ApiTime::now();
        for (ApiRequest &r : requests) {
            r.id = newApiId();
            r.collectionId = c.id;
            r.folderId = r.folderId && newIds.contains(*r.folderId) ? std::optional(newIds.value(*r.folderId)) : std::nullopt;
            r.updatedAt = now;
        }
        m_collections << c;
        m_folders << folders;
        m_requests << requests;
        return writeThenNotify(saveCollections(), c);
    });
}

QFuture<void> ApiWorkspaceProvider::deleteCollection(const QString &id) {
    const bool byUser = !RestoreScope::instance().active();
    return gated<void>([this, id, byUser] {
        const bool removed = m_collections.removeIf([&](const auto &c) { return c.id == id; }) > 0;
        if (removed && byUser && !RestoreScope::instance().active()) Q_EMIT removedByUser({id});
        m_folders.removeIf([&](const auto &f) { return f.collectionId == id; });
        m_requests.removeIf([&](const auto &r) { return r.collectionId == id; });
        return writeThenNotify(saveCollections());
    });
}

QFuture<ApiFolder> ApiWorkspaceProvider::createFolder(const QString &collectionId, const QString &name,
                                                      const std::optional<QString> &parentFolderId) {
    return gated<ApiFolder>([this, collectionId, name, parentFolderId] {
        ApiFolder f{newApiId(), name, collectionId, parentFolderId};
        m_folders << f;
        touchCollection(collectionId);
        return writeThenNotify(saveCollections(), f);
    });
}

QFuture<void> ApiWorkspaceProvider::renameFolder(const QString &folderId, const QString &newName) {
    return gated<void>([this, folderId, newName] {
        for (auto &f : m_folders) {
            if (f.id != folderId) continue;
            f.name = newName;
            touchCollection(f.collectionId);
            return writeThenNotify(saveCollections());
        }
        return async::ready();
    });
}

QFuture<void> ApiWorkspaceProvider::deleteFolder(const QString &folderId) {
    return gated<void>([this, folderId] {
        const auto folder = folderById(folderId);
        QSet<QString> doomed{folderId};
        for (bool grew = true; grew;) {
            grew = false;
            for (const auto &f : m_folders)
                if (f.parentFolderId && doomed.contains(*f.parentFolderId) && !doomed.contains(f.id)) {
                    doomed.insert(f.id);
                    grew = true;
                }
        }
        m_requests.removeIf([&](const auto &r) { return r.folderId && doomed.contains(*r.folderId); });
        m_folders.removeIf([&](const auto &f) { return doomed.contains(f.id); });
        if (folder) touchCollection(folder->collectionId);
        return writeThenNotify(saveCollections());
    });
}

QFuture<void> ApiWorkspaceProvider::moveFolderToParent(const QString &folderId, const std::optional<QString> &newParentId) {
    return gated<void>([this, folderId, newParentId] {
        if (newParentId && (*newParentId == folderId || allDescendantIds(folderId).contains(*newParentId))) return async::ready();
        for (auto &f : m_folders) {
            if (f.id != folderId) continue;
            f = ApiFolder{f.id, f.name, f.collectionId, newParentId};
            touchCollection(f.collectionId);
            return writeThenNotify(saveCollections());
        }
        return async::ready();
    });
}

// ---- requests ----

QFuture<ApiRequest> ApiWorkspaceProvider::saveRequest(SaveRequestArgs a) {
    return gated<ApiRequest>([this, a] {
        const auto fill = [&a](ApiRequest &r) {
            r.name = a.name;
            r.method = a.method;
            r.url = a.url;
            r.headers = a.headers;
            r.body = a.body;
            r.updatedAt = ApiTime::now();
        };
        if (a.existingId) {
            for (auto &r : m_requests) {
                if (r.id != *a.existingId) continue;
                fill(r);
                touchCollection(r.collectionId);
                return writeThenNotify(saveCollections(), r);
            }
        }
        ApiRequest r;
        r.id = newApiId();
        r.collectionId = a.collectionId;
        r.folderId = a.folderId;
        fill(r);
        m_requests << r;
        touchCollection(a.collectionId);
        return writeThenNotify(saveCollections(), r);
    });
}

QFuture<void> ApiWorkspaceProvider::deleteRequest(const QString &requestId) {
    return gated<void>([this, requestId] {
        const auto it = std::find_if(m_requests.cbegin(), m_requests.cend(), [&](const auto &r) { return r.id == requestId; });
        const std::optional<QString> collectionId = it != m_requests.cend() ? std::optional(it->collectionId) : std::nullopt;
        m_requests.removeIf([&](const auto &r) { return r.id == requestId; });
        if (collectionId) touchCollection(*collectionId);
        return writeThenNotify(saveCollections());
    });
}

QFuture<void> ApiWorkspaceProvider::moveRequestToFolder(const QString &requestId, const std::optional<QString> &folderId) {
    return gated<void>([this, requestId, folderId] {
        for (auto &r : m_requests) {
            if (r.id != requestId) continue;
            r.folderId = folderId;
            r.updatedAt = ApiTime::now();
            touchCollection(r.collectionId);
            return writeThenNotify(saveCollections());
        }
        return async::ready();
    });
}

// ---- environments ----

QFuture<ApiEnvironment> ApiWorkspaceProvider::createEnvironment(const QString &name) {
    return gated<ApiEnvironment>([this, name] {
        ApiEnvironment e{newApiId(), name, {}};
        m_environments << e;
        return writeThenNotify(saveEnvironments(), e);
    });
}

QFuture<void> ApiWorkspaceProvider::updateEnvironment(ApiEnvironment environment) {
    return gated<void>([this, environment] {
        for (auto &e : m_environments) {
            if (e.id != environment.id) continue;
            e = environment;
            return writeThenNotify(saveEnvironments());
        }
        return async::ready();
    });
}

QFuture<void> ApiWorkspaceProvider::deleteEnvironment(const QString &environmentId) {
    return gated<void>([this, environmentId] {
        const bool wasActive = m_activeEnvId == environmentId;
        m_environments.removeIf([&](const auto &e) { return e.id == environmentId; });
        if (wasActive)
            m_activeEnvId = m_environments.isEmpty() ? std::nullopt : std::optional<QString>(m_environments.first().id);
        return writeThenNotify(saveEnvironments());
    });
}

QFuture<void> ApiWorkspaceProvider::setActiveEnvironment(const std::optional<QString> &environmentId) {
    return gated<void>([this, environmentId] {
        m_activeEnvId = environmentId;
        return writeThenNotify(saveEnvironments());
    });
}

QFuture<void> ApiWorkspaceProvider::updateVariableValue(const QString &key, const QString &value) {
    return gated<void>([this, key, value] {
        const auto env = activeEnv();
        if (!env) return async::ready();
        QList<EnvVariable> vars = env->variables;
        for (auto &v : vars)
            if (v.key == key) v = EnvVariable{v.key, value, v.enabled, v.description};
        return updateEnvironment(env->copyWith(vars));
    });
}

QFuture<void> ApiWorkspaceProvider::setCollectionSortMode(CollectionSortMode mode) {
    return gated<void>([this, mode] {
        m_sortMode = mode;
        Preferences::instance().setString(kApiSortModeKey, collectionSortModeName(mode));
        notifyListeners();
        return async::ready();
    });
}

// ---- bundles ----

QFuture<void> ApiWorkspaceProvider::restoreCollectionBundles(QList<Json> bundles) {
    return gated<void>([this, bundles] {
        QList<ApiCollection> collections;
        QList<ApiFolder> folders;
        QList<ApiRequest> requests;
        const Json empty = Json::array();
        for (const Json &bundle : bundles) {
            try {
                requireMap(bundle, "a bundle");
                collections << ApiCollection::fromJson(requiredMap(bundle, "collection"));
                for (const Json &f : requiredArrayOrEmpty(bundle, "folders", empty)) folders << ApiFolder::fromJson(f);
                for (const Json &r : requiredArrayOrEmpty(bundle, "requests", empty)) requests << ApiRequest::fromJson(r);
            } catch (const AppException &) {
                // The rest of this bundle is skipped; what it gave so far stays.
            } catch (const Json::exception &) {}
        }
        m_collections = collections;
        m_folders = folders;
        m_requests = requests;
        normalizeCollectionOrder();
        return writeThenNotify(saveCollections());
    });
}

QFuture<ApiCollection> ApiWorkspaceProvider::importBundle(Json bundle) {
    return gated<ApiCollection>([this, bundle]() -> QFuture<ApiCollection> {
        using json::strict::optionalText;
        using json::strict::requiredText;
        ApiCollection collection;
        QList<ApiFolder> folders;
        QList<ApiRequest> requests;
        try {
            requireMap(bundle, "the bundle");
            const Json &source = requiredMap(bundle, "collection");
            const Json empty = Json::array();
            const Json &folderMaps = requiredArrayOrEmpty(bundle, "folders", empty);
            const Json &requestMaps = requiredArrayOrEmpty(bundle, "requests", empty);
            collection =
                ApiCollection{newApiId(), requiredText(source, "name"), optionalText(source, "description"), 0, ApiTime::now()};
            QHash<QString, QString> newFolderIds;
            for (const Json &f : folderMaps) {
                requireMap(f, "a folder");
                const QString oldId = requiredText(f, "id");
                ApiFolder folder{newApiId(), requiredText(f, "name"), collection.id, std::nullopt};
                if (const auto parent = optionalText(f, "parentFolderId"); parent && newFolderIds.contains(*parent))
                    folder.parentFolderId = newFolderIds.value(*parent);
                newFolderIds.insert(oldId, folder.id);
                folders << folder;
            }
            for (const Json &m : requestMaps) {
                requireMap(m, "a request");
                ApiRequest r;
                r.id = newApiId();
                r.name = requiredText(m, "name");
                r.method = optionalText(m, "method").value_or(QStringLiteral("GET"));
                r.url = optionalText(m, "url").value_or(QString());
                r.headers = optionalText(m, "headers").value_or(QStringLiteral("{}"));
                r.body = optionalText(m, "body").value_or(QString());
                r.collectionId = collection.id;
                if (const auto folder = optionalText(m, "folderId"); folder && newFolderIds.contains(*folder))
                    r.folderId = newFolderIds.value(*folder);
                if (const auto stamp = optionalText(m, "updatedAt")) r.updatedAt = ApiTime::parse(*stamp);
                requests << r;
            }
        } catch (const AppException &e) {
            return async::failed<ApiCollection>(e);
        }
        m_collections << collection;
        m_folders << folders;
        m_requests << requests;
        return writeThenNotify(saveCollections(), collection);
    });
}
