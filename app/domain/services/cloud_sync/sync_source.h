#pragma once
// The adapter a sync run works through: one source per record type, listing the store's records
// and replacing the store's whole list. The run knows no store; buildSyncSources
// (presentation/providers/sync_sources, beside the stores it reads) makes the seven sources.
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>

#include "core/utils/json.h"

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
