#include "domain/services/dbi/dbi_stores.h"

#include <QObject>

#include "core/utils/async.h"
#include "domain/services/security/stored_list.h"

namespace {

// One list object and one queue per entry for the whole process: StoredList orders the saves
// of one object only, and a worksheet save reads before it writes.
template <typename T> class DbiEntry {
public:
    DbiEntry(const char *key, const char *storeName)
        : m_list(StoredListOptions{.key = QString::fromLatin1(key), .storeName = QString::fromLatin1(storeName)},
                 [](const T &item) { return item.toJson(); }, &T::fromJson) {}

    QFuture<QList<T>> load() {
        return queued<QList<T>>([this] {
            return m_list.load().then(&m_context, [](const StoredListLoad<T> &r) { return r.items; });
        });
    }
    QFuture<void> saveAll(const QList<T> &items) {
        return queued<void>([this, items] { return m_list.save(items); });
    }
    // Reads the list, changes it with `edit` and writes it, with nothing in between.
    template <typename Edit> QFuture<void> update(Edit edit) {
        return queued<void>([this, edit] {
            return m_list.load()
                .then(&m_context,
                      [this, edit](const StoredListLoad<T> &r) {
                          QList<T> items = r.items;
                          edit(items);
                          return m_list.save(items);
                      })
                .unwrap();
        });
    }

private:
    template <typename R, typename Op> QFuture<R> queued(Op op) {
        auto promise = async::startedPromise<R>();
        const QFuture<void> before = m_tail;
        m_tail = async::ended(promise->future());
        async::ended(before).then(&m_context, [this, promise, op] {
            const QFuture<R> done = op();
            async::ended(done).then(&m_context, [promise, done] { async::settle(*promise, done); });
        });
        return promise->future();
    }

    QObject m_context;
    StoredList<T> m_list;
    QFuture<void> m_tail = async::ready();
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
