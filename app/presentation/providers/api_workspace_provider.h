#pragma once
// The API workspace: collections, nested folders, saved requests, environments with {{name}}
// variables, the active environment and the order of the collection list.
//
// Stored forms (a contract with the backup file, which reads and writes these entries
// directly, and with cloud sync's "rest_collection" record, which is collectionBundleJson):
//   "api_collections", "api_folders", "api_requests", "api_environments"
//       one compact JSON array text each, records as in domain/models/api_collection.h, in
//       stored order
//   "api_active_env_id"  plain text, the active id or "" for none
//   "api_col_sort_mode"  plain text, "manual" or "byName"
// The collection group is the first three keys, the environment group the next two; a change
// writes its whole group, key by key in that order, then notifies.
//
// Loading (started by the creator, not awaited; call load() again after writing the entries
// from outside, as a backup restore does): every list key is read all or nothing. A key that
// does not read (not JSON, not an array, one record unreadable) leaves its list as it was and
// its text is kept under key + "_unreadable_backup" before anything can overwrite it. With no
// environments the two defaults ("Development", "Production") are created and stored with
// "api_active_env_id" = "". The active id is the stored text; only when that entry is absent
// does the first environment count as active (not written back). Collections all at
// sortOrder 0 (two or more) are numbered 0, 1, 2, … in stored order. Loading notifies.
//
// Changes asked for while a load runs wait for it, then run in the order they were asked.
// Each changes the lists at once, writes, notifies and then finishes; when a write fails the
// change stays in memory, nobody is notified and the future carries the error. Operations that
// find nothing by id do nothing, except deleteCollection, deleteFolder, deleteRequest and
// deleteEnvironment, which write and notify anyway. Nothing checks that a folder given as a
// parent or target lies in the same collection, or that a collection id exists.
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/utils/json.h"
#include "core/utils/store.h"
#include "domain/models/api_collection.h"
#include "domain/services/security/stored_list.h"

class ApiWorkspaceProvider : public Store {
    Q_OBJECT
public:
    ApiWorkspaceProvider();
    ~ApiWorkspaceProvider() override;

    // Reads every entry; a fresh future each call, finished once this (or a later) load has
    // ended and notified.
    QFuture<void> load();
    bool isLoaded() const { return m_loaded; }

    // ---- reading ----
    // Sorted: manual by sortOrder, byName by the lower-cased names (code-unit order).
    QList<ApiCollection> collections() const;
    QList<ApiFolder> allFolders() const { return m_folders; }
    const QList<ApiRequest> &requests() const { return m_requests; }
    const QList<ApiEnvironment> &environments() const { return m_environments; }
    // None, "" or an id that names no environment: nothing is active.
    const std::optional<QString> &activeEnvId() const { return m_activeEnvId; }
    CollectionSortMode collectionSortMode() const { return m_sortMode; }

    // Top-level folders of a collection, stored order.
    QList<ApiFolder> foldersOf(const QString &collectionId) const;
    // Folders whose parent is the id, from any collection, stored order.
    QList<ApiFolder> subFoldersOf(const QString &folderId) const;
    std::optional<ApiFolder> folderById(const QString &id) const;
    // The requests of a collection in that folder (none: at its root), by name, case-sensitive.
    QList<ApiRequest> requestsOf(const QString &collectionId, const std::optional<QString> &folderId = std::nullopt) const;
    std::optional<ApiEnvironment> activeEnv() const;
    VariableMap activeVars() const;
    // Each active variable in order replaces every "{{key}}" exactly (no spaces tolerated, no
    // second pass); unknown names stay as written.
    QString replaceVariables(const QString &text) const;
    // {"collection", "folders", "requests"} of one collection, from the current lists.
    Json collectionBundleJson(const ApiCollection &collection) const;

    // ---- changing ----
    QFuture<ApiCollection> createCollection(const QString &name);
    // A new collection (placed as createCollection places it) holding the folders and requests
    // in one write: each gets a fresh id, and the parents and folders they name by the ids given
    // here are linked to the new ones (a parent must come before its children; an id not in the
    // list means none). Imports of many requests use it instead of one write per record.
    QFuture<ApiCollection> createCollectionWith(const QString &name, QList<ApiFolder> folders, QList<ApiRequest> requests);
    QFuture<void> deleteCollection(const QString &id);
    QFuture<ApiFolder> createFolder(const QString &collectionId, const QString &name,
                                    const std::optional<QString> &parentFolderId = std::nullopt);
    QFuture<void> renameFolder(const QString &folderId, const QString &newName);
    // Also removes the folders below it at any depth and the requests in any of them.
    QFuture<void> deleteFolder(const QString &folderId);
    // Refused (nothing written) when the new parent is the folder or lies below it.
    QFuture<void> moveFolderToParent(const QString &folderId, const std::optional<QString> &newParentId);

    struct SaveRequestArgs {
        QString collectionId;
        QString name;
        QString method;
        QString url;
        QString headers;
        QString body;
        std::optional<QString> existingId;
        std::optional<QString> folderId;
    };
    // An existing id updates name, method, url, headers and body (collection and folder stay);
    // otherwise a new request with a fresh id is appended.
    QFuture<ApiRequest> saveRequest(SaveRequestArgs args);
    QFuture<void> deleteRequest(const QString &requestId);
    QFuture<void> moveRequestToFolder(const QString &requestId, const std::optional<QString> &folderId);

    QFuture<ApiEnvironment> createEnvironment(const QString &name);
    QFuture<void> updateEnvironment(ApiEnvironment environment);
    // When it was active, the first remaining environment becomes active (none when empty).
    QFuture<void> deleteEnvironment(const QString &environmentId);
    QFuture<void> setActiveEnvironment(const std::optional<QString> &environmentId);
    // Every variable of the active environment with exactly this key gets the value.
    QFuture<void> updateVariableValue(const QString &key, const QString &value);
    QFuture<void> setCollectionSortMode(CollectionSortMode mode);

    // Cloud sync's replace-all: the collections, folders and requests of the bundles replace
    // the three lists. A bundle that stops reading contributes what it read before that.
    QFuture<void> restoreCollectionBundles(QList<Json> bundles);
    // Adds a shared collection under fresh ids (sortOrder 0, updatedAt now). Every record is
    // read first: one that does not read fails the future and nothing is added.
    QFuture<ApiCollection> importBundle(Json bundle);

    // Finishes when every write asked for so far has been done (tests, shutdown).
    QFuture<void> whenSaved();

Q_SIGNALS:
    // The collection ids a removal of the user's took out (sync sends them as deletions). Not sent for
    // loads, trims, restores and replaces, nor while a backup restore runs (RestoreScope).
    void removedByUser(const QStringList &ids);

private:
    template <typename R> QFuture<R> gated(std::function<QFuture<R>()> op);
    template <typename R> QFuture<R> writeThenNotify(QFuture<void> written, R value);
    QFuture<void> writeThenNotify(QFuture<void> written);
    QFuture<void> saveCollections();
    QFuture<void> saveEnvironments();
    void startLoad();
    void finishLoad();
    void touchCollection(const QString &collectionId);
    void normalizeCollectionOrder();
    QStringList allDescendantIds(const QString &folderId) const;

    QList<ApiCollection> m_collections;
    QList<ApiFolder> m_folders;
    QList<ApiRequest> m_requests;
    QList<ApiEnvironment> m_environments;
    std::optional<QString> m_activeEnvId;
    CollectionSortMode m_sortMode = CollectionSortMode::manual;

    bool m_loaded = false;
    bool m_loadRunning = false;
    bool m_loadAgain = false;
    QList<std::shared_ptr<QPromise<void>>> m_loadWaiters;
    LoadGate m_gate;
    StoredList<ApiCollection> m_collectionStore;
    StoredList<ApiFolder> m_folderStore;
    StoredList<ApiRequest> m_requestStore;
    StoredList<ApiEnvironment> m_environmentStore;
};
