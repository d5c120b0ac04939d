#include "domain/services/dbi/dbi_stores.h"

#include <QObject>

#include "domain/services/security/stored_list_entry.h"

namespace {

template <typename T> class DbiEntry : public StoredListEntry<T> {
public:
    DbiEntry(const char *key, const char *storeName)
        : StoredListEntry<T>(StoredListOptions{.key = QString::fromLatin1(key), .storeName = QString::fromLatin1(storeName)},
                             [](const T &item) { return item.toJson(); }, &T::fromJson) {}
};

// Made on first use and kept for the life of the process, like the preference store.
DbiEntry<DbiWorksheet> &worksheets() {
    static auto *entry = new DbiEntry<DbiWorksheet>("dbi_worksheets_v1", "DbiWorksheetStore");
    return *entry;
}
DbiEntry<DbiDashboard> &dashboards() {
    static auto *entry = new DbiEntry<DbiDashboard>("dbi_dashboards_v1", "DbiDashboardStore");
    return *entry;
}

} // namespace

QFuture<QList<DbiWorksheet>> DbiWorksheetStore::loadAll() { return worksheets().load(); }

QFuture<void> DbiWorksheetStore::saveAll(const QList<DbiWorksheet> &list) { return worksheets().saveAll(list); }

QFuture<void> DbiWorksheetStore::save(const DbiWorksheet &worksheet) {
    return worksheets().update([worksheet](QList<DbiWorksheet> &items) {
        items.removeIf([&worksheet](const DbiWorksheet &w) { return w.name == worksheet.name && w.table == worksheet.table; });
        items << worksheet;
    });
}

QFuture<QList<DbiDashboard>> DbiDashboardStore::loadAll() { return dashboards().load(); }

QFuture<void> DbiDashboardStore::saveAll(const QList<DbiDashboard> &list) { return dashboards().saveAll(list); }
