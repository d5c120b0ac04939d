#pragma once
// The seven record sources of cloud sync, over the application's stores. Types in this order:
// "snippet", "note", "connection_profile", "query_bookmark", "query_history",
// "rest_collection", "quick_command".
//
// Dates become milliseconds since the epoch, rounded down; a bookmark's "createdAt" that does
// not read as a date gives 0. Every source but "rest_collection" reads every map into a record
// before it calls its store, so one map that does not read fails replaceAll and the store stays
// as it was; the collection bundles go to the store as they come, and it skips one it cannot
// read. Notes replace the live pages only (the trash stays).
#include <QList>

#include "domain/services/cloud_sync/sync_source.h"

class StoreRegistry;

// Each store is looked up once; the callbacks keep the stores they were built with (a store
// gone since lists nothing and refuses a replace).
QList<SyncSource> buildSyncSources(StoreRegistry &registry);
