#pragma once
// The adapter a sync run works through: one source per record type, listing the store's records
// and replacing the store's whole list. The run knows no store; buildSyncSources (sync_sources)
// makes the seven sources over the application's stores.
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>

#include "core/utils/json.h"

class StoreRegistry;

// One record as a sync run sees it: its store id, its store JSON (what is encrypted), and its
// time of last change in milliseconds since the epoch.
struct SyncLocalRecord {
    QString id;
    Json json = Json::object();
    qint64 updatedAt = 0;
};

struct SyncSource {
    QString type;
    std::function<QList<SyncLocalRecord>()> readLocal;
    // The type's complete new list as JSON maps; finishes once the store holds and has saved it.
    std::function<QFuture<void>(const QList<Json> &)> replaceAll;
};

// The seven sources in their fixed order, each store looked up once from the registry.
QList<SyncSource> buildSyncSources(StoreRegistry &registry);
