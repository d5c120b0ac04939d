#pragma once
// The stored lists of the BI tools: the worksheets under "dbi_worksheets_v1" and the
// dashboards under "dbi_dashboards_v1", each one JSON array text in the preference store.
//
// - Reading is whole or nothing: text that is not JSON, not an array, or with one element
//   that does not read gives an empty list, without a message. Such a text is first kept
//   under the key + "_unreadable_backup" (StoredList), so the next save cannot lose it.
// - Every operation of one entry (loads included) runs after the ones started before it, so a
//   later save always lands last and a load sees every save started before it.
// - Writing fails (and keeps the previous text) when a range bound is not finite.
// - Continue on the returned futures with .then(context, ...) on the UI thread.
#include <QFuture>
#include <QList>

#include "domain/models/dbi_dashboard.h"
#include "domain/models/dbi_models.h"

struct DbiWorksheetStore {
    static QFuture<QList<DbiWorksheet>> loadAll();
    static QFuture<void> saveAll(const QList<DbiWorksheet> &worksheets);
    // Removes every stored worksheet with the same name and table, then appends this one.
    static QFuture<void> save(const DbiWorksheet &worksheet);
};

struct DbiDashboardStore {
    static QFuture<QList<DbiDashboard>> loadAll();
    static QFuture<void> saveAll(const QList<DbiDashboard> &dashboards);
};
